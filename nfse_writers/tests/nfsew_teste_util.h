#pragma once
// Shared by the writer tests: a record filled like a real RPS, the parsed
// document with XPath queries, golden files and the schema check.
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nfse_model/nfse_classes.h"
#include "nfse_writers/nfsew.h"

namespace NFSeWTeste {

// An RPS with every group the ABRASF layouts write: provider, taker with
// address and contact, intermediary, construction, values and one item.
void PreencherRps(TNFSe& nfse);

// The front set up as the component does before a generation, for one
// provider; URL, prefix and identifier come from the arguments.
struct TConfig {
  TnfseProvedor Provedor = TnfseProvedor::proABRASFv2;
  std::string URL;
  std::string Prefixo4;
  std::string Identificador = "Id";
  std::string DefTipos;
  std::string ServicoEnviar;
  std::string QuebradeLinha = ";";
  std::string VersaoDados = "2.02";
};
void Configurar(TNFSeW& w, const TConfig& c);

// A parsed document; the parse refuses DTDs and the network. With `ns` the
// prefix "a" is bound to that namespace for the queries.
class TDoc {
 public:
  explicit TDoc(const std::string& xml, std::string ns = {});
  ~TDoc();
  bool Ok() const { return FDoc != nullptr; }
  std::string Texto(const std::string& xpath) const;  // string(xpath)
  int Contar(const std::string& xpath) const;         // count(xpath)
  bool Existe(const std::string& xpath) const { return Contar(xpath) > 0; }
  // Local names of the element children of the first node of `xpath`.
  std::vector<std::string> Filhos(const std::string& xpath) const;

 private:
  double Numero(const std::string& expr) const;
  xmlDocPtr FDoc = nullptr;
  std::string FNs;
};

// The golden file's text; a missing file is written from `atual` when
// TV_ATUALIZAR_GOLDEN is set (the test then fails, to be looked at).
std::string Golden(const std::string& nome, const std::string& atual);

// xmllint --schema on the text; the tool's messages in `saida`.
bool ValidaXsd(const std::string& esquemaRelativo, const std::string& xml, std::string& saida);

bool TemAlertaCom(const TNFSeWClass& w, std::string_view trecho);

// One generation over the filled record; the record and the front live as
// long as the object.
struct TGeracao {
  TNFSe nfse;
  TNFSeW w{&nfse};
  TConfig cfg;
  bool ok = false;
  std::string xml;

  explicit TGeracao(TnfseProvedor provedor, std::string identificador = "Id");
  TGeracao& Gerar();
  const TNFSeWClass& e() const { return w.NFSeWClass(); }
  TDoc Doc() const { return TDoc(xml); }
};

}  // namespace NFSeWTeste
