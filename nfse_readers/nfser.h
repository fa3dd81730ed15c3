#pragma once
// The RPS and NFS-e reader front.
//
// TNFSeR fills one TNFSe from an XML text that holds one RPS or one issued
// NFS-e. LerXml tells the two apart by markers in the text, finds the
// provider (the configured one or, when none is set, the one that
// "Cidades.ini" assigns to the municipality named in the text), derives the
// layout and version from it, reads what every NFS-e layout shares and hands
// the rest to the layout's own reader. A layout's readers are functions over
// the state they share, TNFSeRBase (the text, the record being filled, the
// provider and its layout, and the service-item step that every layout
// reader takes), defined in nfser_<layout>.cpp and declared in
// nfser_layouts.cpp, which says which layout is read by which of them.
//
// The text is scanned by TLeitor, not parsed: its cutting rules (the first
// end tag closes a group, levels that keep their text between reads) are
// part of what the readers rely on. A missing element or group is no error;
// a malformed non-empty date or number raises the class library's conversion
// error out of LerXml, and so does a missing "Cidades.ini" when a lookup is
// needed.
#include <filesystem>
#include <string>
#include <string_view>

#include "dfe/base/leitor.h"
#include "nfse_model/nfse_tipos.h"

class TNFSe;

// Reader options; carried for the settings that fill them, read by no reader.
class TLeitorOpcoes {
 public:
  std::string PathArquivoMunicipios;
  std::string PathArquivoTabServicos;
};

class TNFSeRBase {
 public:
  TNFSeRBase() = default;
  explicit TNFSeRBase(TNFSe* AOwner) : NFSe(AOwner) {}
  TNFSeRBase(const TNFSeRBase&) = delete;
  TNFSeRBase& operator=(const TNFSeRBase&) = delete;

  // The service-list item of the current group into Servico.ItemListaServico
  // (normalised to the provider's form) and its description into
  // Servico.xItemListaServico; the layout readers call it inside their
  // service group.
  void LerItemListaServico();

  // The XML reader holding the text (Leitor.Arquivo) and the current group.
  TLeitor Leitor;
  TNFSe* NFSe = nullptr;  // not owned
  TLeitorOpcoes Opcoes;
  std::string VersaoXML;  // the provider's XML version text
  // The provider of the text; kSemProvedor at the start of a reading makes
  // the reading look for it.
  TnfseProvedor Provedor = kSemProvedor;
  // Service descriptions from "TabServicos.txt" instead of the built-in table.
  bool TabServicosExt = false;
  TnfseProvedor ProvedorConf = kSemProvedor;  // used when the text does not tell
  std::string PathIniCidades;
  TVersaoNFSe VersaoNFSe = TVersaoNFSe::ve100;  // set by the reading from Provedor
  TLayOutXML LayoutXML = TLayOutXML::loNone;  // set by the reading from Provedor
  // Whether the environment is production; copied into every NFS-e read.
  TnfseSimNao Producao = TnfseSimNao::snSim;

  // Base level of the NFS-e groups that the common part found: 2 when
  // InfNfse lies inside the Nfse group, 1 when InfNfse or Nfse was found in
  // the whole text, else 0. Set by the front before a layout's NFS-e reader
  // runs; the readers only read it.
  int FNivel = 0;
};

class TNFSeR : public TNFSeRBase {
 public:
  // The record is the caller's: the reader fills it and never frees it.
  explicit TNFSeR(TNFSe* AOwner);
  TNFSeR(const TNFSeR&) = delete;
  TNFSeR& operator=(const TNFSeR&) = delete;

  // Reads Leitor.Arquivo into NFSe; true when the text was recognised and
  // its layout's reader reported success. False leaves the record untouched
  // when no marker is found; an NFS-e of a layout without reader keeps what
  // the common part read.
  bool LerXml();
  bool LerRps();
  bool LerNFSe();
  // The provider that "Cidades.ini" (in PathIniCidades) assigns to a
  // municipality code: the key "Provedor" of the section named by the code,
  // kSemProvedor when the section, the key or the name is unknown. Raises
  // Exception "Arquivo de Parâmetro não encontrado: <path>" without the file.
  TnfseProvedor ProvedorDoMunicipio(std::string_view codigo);
  // The folder of "Cidades.ini": PathIniCidades, or the host program's own
  // folder when that is empty. The file's path never comes from the text.
  std::filesystem::path PastaIniCidades() const;

 private:
  void ProvedorDaRps();
  void ProvedorDaNFSe();
  void LerParteComumNFSe();
  // A group's field as text; empty when the group is missing.
  bool CampoDoGrupo(std::string_view grupo, std::string_view campo, std::string& valor);
};
