#pragma once
// The RPS writer front and the base of every layout writer.
//
// TNFSeW turns the RPS held in one TNFSe into the RPS XML of the layout that
// the municipality's provider expects: LayOutXML picks a layout writer (a
// TNFSeWClass descendant, one per layout, each in a source of its own) and
// GerarXml hands the work to it. The caller sets the layout and then every
// provider setting on NFSeWClass() before each generation, and takes the
// document and the alert lines from NFSeWClass().Gerador afterwards.
//
// Writers never raise for missing or bad values: every problem is an alert
// line and the document is always complete. Every value that reaches an
// attribute written here is escaped; provider settings that become tag or
// attribute names are checked when the settings are loaded
// (ValidarConfiguracao).
#include <memory>
#include <string>
#include <string_view>

#include "dfe/base/dfe_conversao.h"
#include "dfe/base/gerador.h"
#include "nfse_model/nfse_tipos.h"

class TNFSe;
class TNFSeW;

// A field that holds a credential: written like any other, but no alert
// line repeats its value. Shared by the RPS writers and the request messages.
void wCampoCredencial(TGerador& g, TDFeTipoCampo Tipo, std::string_view ID, std::string_view TAG,
                      int16_t min, int16_t max, int16_t ocorrencias, const TDFeVariante& valor,
                      std::string_view Descricao = {}, std::string_view Atributo = {});

// Whether the RPS of `provedor` carries the intermediary's CodigoMunicipio,
// which every ABRASF 2.03 and 2.04 schema requires and no earlier one has: a
// version 2 provider of that family in the catalogue, or one whose provider
// file gives data version 2.03 or 2.04.
bool IntermediarioComCodigoMunicipio(TnfseProvedor provedor, std::string_view versaoDados);

class TNFSeWClass {
 public:
  // The writer's own options: carried with their defaults for the settings
  // that fill them; no layout writer reads them.
  class TGeradorOpcoes {
   public:
    bool AjustarTagNro = true;
    bool NormatizarMunicipios = false;
    TnfseTagAssinatura GerarTagAssinatura = TnfseTagAssinatura::taSomenteSeAssinada;
    std::string PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
  };

  explicit TNFSeWClass(TNFSeW* ANFSeW);
  virtual ~TNFSeWClass() = default;
  TNFSeWClass(const TNFSeWClass&) = delete;
  TNFSeWClass& operator=(const TNFSeWClass&) = delete;

  // The class name that the "não implementado" errors carry.
  virtual std::string ClassName() const { return "TNFSeWClass"; }
  // The RPS document's file name; the base raises EZAVaDFeException.
  virtual std::string ObterNomeArquivo();
  // Writes the RPS into Gerador; true when no alert was recorded. The base
  // raises EZAVaDFeException.
  virtual bool GerarXml();

  // The settings every layout writer receives (the caller copies them from
  // the provider's settings before each generation).
  TGerador Gerador;
  TGeradorOpcoes Opcoes;
  TNFSe* NFSe = nullptr;  // not owned
  TnfseProvedor Provedor = kSemProvedor;
  std::string Atributo;  // computed by the layouts that declare a namespace
  std::string Prefixo3;
  std::string Prefixo4;
  std::string Identificador;
  std::string URL;
  TVersaoNFSe VersaoNFSe = TVersaoNFSe::ve100;
  std::string DefTipos;
  std::string ServicoEnviar;
  std::string QuebradeLinha = ";";
  std::string VersaoDados = "1.0";
  TDFeTipoAmbiente Ambiente = TDFeTipoAmbiente::taProducao;

  // Settings checks for the loader of the provider settings: a prefix is
  // empty or an XML name followed by ':', an
  // identifier attribute name is empty or an XML name.
  static bool PrefixoValido(std::string_view prefixo);
  static bool IdentificadorValido(std::string_view nome);
  // Raises EZAVaDFeException naming the first setting that fails.
  static void ValidarConfiguracao(std::string_view Prefixo3, std::string_view Prefixo4,
                                  std::string_view Identificador);

 protected:
  // Empties the alerts and the document and sets the line-break text.
  void IniciarDocumento();
  // The namespace attribute of the root: the "/" between URL and DefTipos,
  // then a prefixed or a default declaration. Replaces Atributo.
  void MontarAtributo();
  // A text made safe to stand between the double quotes of an attribute.
  static std::string ValorAtributo(std::string_view valor);
  // ' nome="valor"' with the value escaped.
  static std::string AtributoXml(std::string_view nome, std::string_view valor);
  // A field that holds a credential: written like any other, but no alert
  // line repeats its value.
  void wCampoCredencial(TDFeTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
                        int16_t max, int16_t ocorrencias, std::string_view valor,
                        std::string_view Descricao);
  // The digits of NFSe->InfID.ID followed by ".xml".
  std::string NomeArquivoPeloInfID() const;
  bool SemAlertas() const { return Gerador.ListaDeAlertas.empty(); }

  // Conditions and values that the field tables of more than one layout
  // name (@Nome, =Nome), shared so that each is written once.
  bool ComRegimeEspecial() const;
  bool Simples() const;
  // No document, name, street, telephone or e-mail of the taker.
  bool TomadorVazio() const;
  bool ContatoInformado() const;
  bool ComIntermediario() const;
  // The identifier attribute, or nothing while Identificador is empty:
  // ' ="..."' is no XML.
  std::string AtributoIdentificador(std::string_view valor) const;

  TNFSeW* pNFSeW;  // the creating front; not owned
};

class TNFSeW {
 public:
  // Keeps the record (not owned) and starts with the base writer.
  explicit TNFSeW(TNFSe* AOwner);
  ~TNFSeW();
  TNFSeW(const TNFSeW&) = delete;
  TNFSeW& operator=(const TNFSeW&) = delete;

  // Back to loNone with a fresh base writer, whose NFSe stays unset.
  void Clear();
  TLayOutXML LayOutXML() const { return FLayOutXML; }
  // The same layout keeps the current writer and its settings; another one
  // replaces it with that layout's writer, bound to this front's record.
  void SetLayOutXML(TLayOutXML valor);
  TNFSeWClass& NFSeWClass() const { return *FNFSeWClass; }
  TNFSe* NFSe() const { return FNFSe; }
  bool GerarXml();

 private:
  TLayOutXML FLayOutXML = TLayOutXML::loNone;
  std::unique_ptr<TNFSeWClass> FNFSeWClass;
  TNFSe* FNFSe;
};
