#pragma once
// What the NFS-e tests share: a component, municipality and provider files
// written for one test, an RPS to send, a service run up to its data part,
// and the text of a raised exception.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "helpers/date_time.h"
#include "helpers/win1252.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/nfse_webservices.h"
#include "nfse/zava_nfse.h"
#include "nfse_model/nfse_conversao.h"
#include "testing/temp_folder.h"

namespace NFSeTeste {

constexpr int kCodigo = 1111111;

inline std::unique_ptr<TZAVaNFSe> Componente() { return TZAVaDFe::Criar<TZAVaNFSe>(); }

// "Cidades.ini" with municipality kCodigo served by the provider, and the
// provider's file with that text (Windows-1252, as the host keeps them).
// The ABRASF version 2 file of the loopback scenarios (its "[XML]" lines
// below) served for a provider whose RPS are of another layout declares
// version 1.00: the RPS is cut from the request by its layout's own
// element, and a version 2 element is missing from the others' RPS.
inline std::string ComVersaoDoLayout(const std::string& provedor, std::string texto) {
  static const std::string kXmlV2 = "VersaoXML=2.00\nNameSpace=http://www.abrasf.org.br/nfse.xsd\n";
  bool ok = false;
  const TnfseProvedor p = NFSeConversao::NomeParaProvedor(ok, provedor);
  if (!ok || NFSeConversao::ProvedorParaLayOutXML(p) == TLayOutXML::loABRASFv2) return texto;
  const size_t linha = texto.find(kXmlV2);
  if (linha != std::string::npos) texto.replace(linha, 15, "VersaoXML=1.00\n");
  return texto;
}

inline void EscreverArquivos(const std::filesystem::path& pasta, const std::string& provedor,
                             const std::string& textoProvedor, const std::string& extraCidade = {}) {
  tv::testing::WriteFile(pasta / "Cidades.ini", tv::Utf8ToWin1252("[" + std::to_string(kCodigo) +
                                                                  "]\r\nProvedor=" + provedor +
                                                                  "\r\nNomeURL_H=cidadeh\r\nNomeURL_P=cidadep\r\n" +
                                                                  extraCidade));
  tv::testing::WriteFile(pasta / (provedor + ".ini"), tv::Utf8ToWin1252(ComVersaoDoLayout(provedor, textoProvedor)));
}

inline void Carregar(TZAVaNFSe& c, const std::filesystem::path& pasta, int codigo = kCodigo) {
  c.Configuracoes().Geral().PathIniCidades = pasta.string();
  c.Configuracoes().Geral().PathIniProvedor = pasta.string();
  c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
}

// A component whose provider is loaded from an otherwise empty file.
inline std::unique_ptr<TZAVaNFSe> ComProvedor(const tv::testing::TTempFolder& pasta, const std::string& provedor) {
  auto c = Componente();
  EscreverArquivos(pasta.Path(), provedor, "");
  Carregar(*c, pasta.Path());
  return c;
}

// An RPS the writers accept: number `numero`, series A, issued 19/12/2026
// by the scenarios' issuer 11222333000181 (registration "123").
inline void PreencherRps(TNFSe& n, const std::string& numero = "12") {
  n.IdentificacaoRps.Numero = numero;
  n.IdentificacaoRps.Serie = "A";
  n.DataEmissao = n.DataEmissaoRps = tv::EncodeDate(2026, 12, 19);
  n.Competencia = "2026-12-19";
  n.Prestador.Cnpj = "11222333000181";
  n.Prestador.InscricaoMunicipal = "123";
  n.Servico.ItemListaServico = "01.07";
  n.Servico.Discriminacao = "Suporte";
  n.Servico.CodigoMunicipio = std::to_string(kCodigo);
  n.Servico.Valores.ValorServicos = Currency::FromRaw(1500000);
  n.Tomador.IdentificacaoTomador.CpfCnpj = "11144477735";
  n.Tomador.RazaoSocial = "Fulano";
}

// A service whose steps up to the data part run without posting.
template <class TServico>
class TAteOsDados : public TServico {
 public:
  using TServico::TServico;
  std::string Dados() {
    this->PrepararServico();
    this->DefinirDadosMsg();
    return this->DadosMsg;
  }
};

inline std::string Erro(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nada)";
}

}  // namespace NFSeTeste
