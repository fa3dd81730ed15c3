#pragma once
// The XML field writer: builds an XML text field by field, in the order its
// caller writes groups and fields, and records an alert line for every field
// whose value breaks its declared rules. It never builds a tree and never
// refuses a value: a broken field is still written (or left out by the
// occurrence rule) and an alert is added.
//
// Every text value written with ParseTextoXML is escaped. ParseTextoXML false
// is only for XML fragments that the system built itself; group tags and
// attributes are markup that the caller builds, with its values already
// escaped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/base/dfe_conversao.h"
#include "dfe/base/dfe_variante.h"

class TGeradorOpcoes {
 public:
  char DecimalChar = '.';
  // Fields are checked and alerts recorded, but nothing of them is written.
  bool SomenteValidar = false;
  // Each group tag and field on its own line, indented, followed by CR LF.
  bool IdentarXML = false;
  bool RetirarEspacos = true;
  bool RetirarAcentos = true;
  int32_t NivelIdentacao = 0;  // working state of the generator
  int32_t TamanhoIdentacao = 3;
  // A whole decimal value written without decimals.
  bool SuprimirDecimais = false;
  // An empty required element as "<X/>" instead of "<X></X>".
  bool TagVaziaNoFormatoResumido = true;
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  // What a line break inside a text field becomes; empty removes it.
  std::string QuebraLinha;
};

class TGerador {
 public:
  std::string ArquivoFormatoXML;
  std::string ArquivoFormatoTXT;
  // The TXT layout; nothing fills it in this system, so the TXT form stays
  // empty.
  std::vector<std::string> LayoutArquivoTXT;
  std::vector<std::string> ListaDeAlertas;
  // Path of the open groups, each as "<tag>", used in alerts.
  std::string TagNivel;
  std::string IDNivel;
  TGeradorOpcoes Opcoes;
  // Namespace prefix put before every element name ("ns1:").
  std::string Prefixo;
  // "|a|b|" lists of tag beginnings that the path skips, and that lower the
  // indentation level by one more.
  std::string IgnorarTagNivel;
  std::string IgnorarTagIdentacao;

  // Opens a group, or closes it when TAG begins with '/'. TAG may carry
  // attributes after a blank and is not trimmed.
  void wGrupo(std::string_view TAG, std::string_view ID = {}, bool Identar = true);
  // One element with simple content. ocorrencias 1: required (written empty
  // if need be); 0 and above 1: optional (an empty field is left out, but a
  // zero number is written when ocorrencias is above 1); negative: off. A
  // date, time or Boolean value that cannot be converted raises
  // EConvertError and nothing of the field is written.
  void wCampo(TDFeTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
              int16_t max, int16_t ocorrencias, const TDFeVariante& valor,
              std::string_view Descricao = {}, bool ParseTextoXML = true,
              std::string_view Atributo = {});
  // A "CPF" element for up to 11 digits, else a "CNPJ" element, with alerts
  // for invalid numbers.
  void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                     bool obrigatorio = true, bool PreencheZeros = true);
  void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int32_t cPais, bool obrigatorio);
  void wCampoCPF(std::string_view ID, std::string_view CPF, int32_t cPais, bool obrigatorio);
  void wTexto(std::string_view Texto) { ArquivoFormatoXML += Texto; }
  // Records the alert line built from FormatoAlerta; nothing for a blank alert.
  void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
               std::string_view Alerta);

  // The TXT form; nothing happens while LayoutArquivoTXT is empty.
  void gtNivel(std::string_view ID);
  void gtCampo(std::string_view Tag, std::string_view ConteudoProcessado);
  void gtAjustarRegistros(std::string_view ID);

  // The TXT form (fgTXT) or the XML as one line and CR LF, in Windows-1252.
  // File errors raise.
  bool SalvarArquivo(const std::string& CaminhoArquivo,
                     TDFeFormatoGravacao FormatoGravacao = TDFeFormatoGravacao::fgXML);

 private:
  void Escrever(std::string_view tag);
  // A Brazilian CNPJ or CPF as digits, or an empty element for another country.
  void wCampoDocumento(std::string_view ID, std::string_view numero, int32_t cPais,
                       bool obrigatorio, std::string_view tag, int16_t tamanho,
                       std::string_view descricao, bool (*valido)(std::string_view));
};
