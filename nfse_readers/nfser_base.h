#pragma once
// The state that the RPS and NFS-e reader's parts share: the text, the
// record being filled, the provider and its layout, and the service-item
// step that every layout reader takes. TNFSeR (nfser.h) holds it, and the
// layouts' readers are functions over it (nfser_layouts.cpp lists them).
#include <string>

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
