// Round trips of the providers' own layouts: an RPS written by the layout's
// writer and read back gives the values the record held, for the fields
// that both the writer and the reader of the layout carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/date_time.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/nfse_municipios.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/tests/suporte/nfse_despejo.h"
#include "nfse_writers/nfsew.h"
#include "testing/builders.h"

namespace {

using P = TnfseProvedor;
using tv::testing::DiaHora;
using tv::testing::Moeda;

// Texts without accents, which some writers would remove.
void Preencher(TNFSe& n) {
  n.IdentificacaoRps.Numero = "123";
  n.IdentificacaoRps.Serie = "A";
  n.IdentificacaoRps.Tipo = TnfseTipoRPS::trRPS;
  n.DataEmissao = DiaHora(2024, 5, 17, 10, 30, 15);
  // Unlike the ABRASF round trip, the RPS date keeps its time here. No case below compares it;
  // DataEmissao is compared for EL.
  n.DataEmissaoRps = n.DataEmissao;
  n.NaturezaOperacao = TnfseNaturezaOperacao::no1;
  n.RegimeEspecialTributacao = TnfseRegimeEspecialTributacao::retEstimativa;
  n.OptanteSimplesNacional = TnfseSimNao::snSim;
  n.Status = TnfseStatusRPS::srNormal;
  n.Prestador.Cnpj = "11222333000181";
  n.Prestador.InscricaoMunicipal = "12345";
  // The provider's document and registration stand in two groups with equal values, so it makes no
  // difference to the result which of the two a writer takes them from.
  n.PrestadorServico.IdentificacaoPrestador.Cnpj = "11222333000181";
  n.PrestadorServico.IdentificacaoPrestador.InscricaoMunicipal = "12345";
  n.PrestadorServico.RazaoSocial = "Prestadora Alfa";
  n.PrestadorServico.NomeFantasia = "Alfa";
  TEndereco& pe = n.PrestadorServico.Endereco;
  pe.Endereco = "Avenida Central";
  pe.Numero = "10";
  pe.Bairro = "Centro";
  pe.CodigoMunicipio = "3550308";
  pe.xMunicipio = NFSeConversao::CodIBGEParaNomeMunicipio(3550308);
  pe.UF = "SP";
  pe.CEP = "01000000";
  n.PrestadorServico.Contato.Telefone = "1133334444";
  n.PrestadorServico.Contato.Email = "alfa@example.com";
  TValores& v = n.Servico.Valores;
  v.ValorServicos = Moeda("1000.00");
  v.ValorPis = Moeda("6.50");
  v.ValorCofins = Moeda("30.00");
  v.ValorIr = Moeda("15.00");
  v.ValorCsll = Moeda("10.00");
  v.ValorIss = Moeda("20.00");
  v.Aliquota = 2;
  v.BaseCalculo = v.ValorServicos;
  v.IssRetido = TnfseSituacaoTributaria::stNormal;
  // 1000.00 - 6.50 - 30.00 - 15.00 - 10.00 = 938.50. The ISS of 20.00, which is 2% of 1000.00, is
  // not taken off, as IssRetido is stNormal.
  v.ValorLiquidoNfse = Moeda("938.50");
  n.Servico.ItemListaServico = "01.07";
  n.Servico.CodigoCnae = "6201501";
  n.Servico.CodigoTributacaoMunicipio = "0107";
  n.Servico.Discriminacao = "Suporte tecnico";
  n.Servico.CodigoMunicipio = "3550308";
  n.Servico.MunicipioIncidencia = 3550308;
  // The item agrees with the totals above: 2 x 500.00 = 1000.00, with a tax of 20.00. Keep it so,
  // because the Agili version 2 reader takes item amounts that do not add up to the note's total
  // as unit prices.
  TItemServicoCollectionItem& i = *n.Servico.ItemServico.New();
  i.Descricao = "Suporte tecnico";
  i.Discriminacao = "Suporte tecnico";
  i.Quantidade = Moeda("2");
  i.ValorUnitario = Moeda("500.00");
  i.ValorTotal = Moeda("1000.00");
  i.ValorServicos = Moeda("1000.00");
  i.Aliquota = 2;
  i.ValorIss = Moeda("20.00");
  i.BaseCalculo = Moeda("1000.00");
  i.CodServ = "0107";
  i.CodLCServ = "01.07";
  i.ItemListaServico = "01.07";
  i.Tributavel = TnfseSimNao::snSim;
  TDadosTomador& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "12345678909";
  t.IdentificacaoTomador.InscricaoMunicipal = "998877";
  t.RazaoSocial = "Jose da Silva";
  t.Endereco.TipoLogradouro = "Rua";
  t.Endereco.Endereco = "Rua das Flores";
  t.Endereco.Numero = "100";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = "4106902";
  t.Endereco.xMunicipio = NFSeConversao::CodIBGEParaNomeMunicipio(4106902);
  t.Endereco.UF = "PR";
  t.Endereco.CEP = "80010000";
  t.Contato.Telefone = "4133334444";
  t.Contato.Email = "jose@example.com";
}

// No data version is passed: VersaoNFSe is derived from the provider. It is set with the provider
// and identifier on the object NFSeWClass() returns, after the layout is chosen and before
// GerarXml. The text is returned whatever GerarXml answers, and the reading that follows judges
// it.
std::string Escrever(TNFSe& n, P provedor) {
  TNFSeW w(&n);
  w.SetLayOutXML(NFSeConversao::ProvedorParaLayOutXML(provedor));
  TNFSeWClass& e = w.NFSeWClass();
  e.Provedor = provedor;
  e.VersaoNFSe = NFSeConversao::ProvedorParaVersaoNFSe(provedor);
  e.Identificador = "Id";
  w.GerarXml();
  return e.Gerador.ArquivoFormatoXML;
}

using NFSeDespejo::Campos;

// One provider and the fields its round trip can vouch for. Fields outside `campos` are dropped
// from both dumps and so are never compared.
struct TIdaEVolta {
  P provedor;
  std::vector<std::string> campos;  // path prefixes that both sides carry
};

// Starts from new records for every case, so nothing passes from one provider to the next. The
// reading is checked with EXPECT, so the dumps are still compared after a failed reading and the
// message carries the whole XML.
void Conferir(const TIdaEVolta& c) {
  TNFSe original;
  Preencher(original);
  const std::string xml = Escrever(original, c.provedor);
  TNFSe lida;
  TNFSeR r(&lida);
  r.Provedor = c.provedor;
  r.Leitor.Arquivo = xml;
  EXPECT_TRUE(r.LerXml()) << xml;
  EXPECT_EQ(NFSeDespejo::Juntar(Campos(lida, c.campos)), NFSeDespejo::Juntar(Campos(original, c.campos)))
      << static_cast<int>(c.provedor) << "\n" << xml;
}

// Taker fields shared by most rows of the table. Menos removes entries by their exact text, so a
// change of spelling here must be repeated in its calls.
const std::vector<std::string> kTomador = {
    "Tomador.RazaoSocial=", "Tomador.IdentificacaoTomador.CpfCnpj=", "Tomador.Endereco.Endereco=",
    "Tomador.Endereco.Numero=", "Tomador.Endereco.Bairro=", "Tomador.Endereco.UF=",
    "Tomador.Endereco.CEP="};

// Works on a copy of the first list, so kTomador can serve row after row.
std::vector<std::string> Mais(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Removes the entries equal to `b` as a whole, the final "=" included. A name that matches no
// entry removes nothing and gives no sign of it.
std::vector<std::string> Menos(std::vector<std::string> a, const std::string& b) {
  std::erase(a, b);
  return a;
}

TEST(NFSeRIdaEVoltaProprios, RpsEscritaELidaDeVolta) {
  // A row lists just what the layout both writes and reads. Adding a field asserts that it
  // survives the trip; Governa does without the taker list altogether. IPM and ISSDSF leave out
  // the state, and CONAM the taker's document.
  const TIdaEVolta casos[] = {
      {P::proEquiplano, Mais(kTomador, {"IdentificacaoRps.Numero=", "Servico.ItemListaServico=",
                                        "Servico.Discriminacao=", "Servico.Valores.ValorServicos=",
                                        "Servico.Valores.Aliquota=", "Servico.Valores.ValorIss=",
                                        "Servico.Valores.ValorPis=", "Servico.Valores.ValorIr="})},
      // The ISSDSF and IPM RPS carry no taker state; the CONAM RPS names the
      // taker's document CpfCnpTom, which the note's reader does not read.
      {P::proIssDSF, Mais(Menos(kTomador, "Tomador.Endereco.UF="), {"IdentificacaoRps.", "Servico.Valores.ValorServicos=",
                                     "Servico.Valores.ValorPis=", "Servico.Valores.ValorCofins=",
                                     "Servico.Valores.Aliquota=", "Servico.CodigoMunicipio="})},
      {P::proAgili, Mais(kTomador, {"IdentificacaoRps.", "Servico.Valores.ValorServicos=",
                                    "Servico.Valores.ValorIss=", "Servico.Valores.Aliquota=",
                                    "Servico.Valores.ValorLiquidoNfse=", "RegimeEspecialTributacao=",
                                    "OptanteSimplesNacional="})},
      {P::proAgiliv2, Mais(kTomador, {"IdentificacaoRps.", "Servico.Valores.ValorServicos=",
                                      "Servico.Valores.ValorIss=", "Servico.Valores.Aliquota=",
                                      "Servico.MunicipioIncidencia="})},
      {P::proSP, Mais(kTomador, {"IdentificacaoRps.", "Servico.Valores.ValorServicos=",
                                 "Servico.Valores.Aliquota=", "Servico.Valores.IssRetido=",
                                 "Servico.Discriminacao="})},
      {P::proEL, Mais(kTomador, {"IdentificacaoRps.", "DataEmissao=", "PrestadorServico.RazaoSocial=",
                                 "Servico.Valores.ValorServicos=", "Servico.Valores.ValorIss=",
                                 "OptanteSimplesNacional="})},
      {P::proCONAM, Mais(Menos(kTomador, "Tomador.IdentificacaoTomador.CpfCnpj="), {"IdentificacaoRps.Numero=", "Servico.Valores.ValorServicos=",
                                    "Servico.Discriminacao="})},
      {P::proGoverna, {"IdentificacaoRps.Numero=", "Prestador.InscricaoMunicipal="}},
      {P::proIPM, Mais(Menos(kTomador, "Tomador.Endereco.UF="), {"IdentificacaoRps.Numero=", "Servico.Valores.ValorServicos="})},
      {P::proInfisc, Mais(kTomador, {"Servico.Valores.ValorServicos=", "Servico.Valores.ValorIss=",
                                     "PrestadorServico.RazaoSocial=", "Prestador.Cnpj="})},
      {P::proInfiscv11, Mais(kTomador, {"Servico.Valores.ValorServicos=", "Servico.Valores.ValorIss=",
                                        "PrestadorServico.RazaoSocial=", "Prestador.Cnpj="})},
      {P::proGiap, Mais(kTomador, {"Servico.Valores.ValorServicos=", "Servico.Discriminacao="})},
  };
  for (const TIdaEVolta& c : casos) Conferir(c);
}

// The form 1.1 writes several regimes as one code; what is read back writes
// that same code again.
TEST(NFSeRIdaEVoltaProprios, InfiscRegimeLidoReescreveOMesmoCodigo) {
  using R = TnfseRegimeEspecialTributacao;
  // Cuts out the text between the tags; 12 is the length of "<regimeTrib>". In
  // "<regimeTrib>2</regimeTrib>" the tags are found at 0 and 13, so one character is taken from
  // position 12. A missing tag gives an empty string.
  auto codigo = [](const std::string& xml) {
    const size_t a = xml.find("<regimeTrib>"), b = xml.find("</regimeTrib>");
    return a == std::string::npos || b == std::string::npos ? std::string() : xml.substr(a + 12, b - a - 12);
  };
  // Codes are compared and not regimes: where several regimes share a code, the reader can give
  // back just one of them, which need not be the one written.
  for (R regime : {R::retNenhum, R::retEstimativa, R::retSimplesNacional,
                   R::retMicroempresarioEmpresaPP, R::retLucroReal, R::retLucroPresumido}) {
    TNFSe original;
    Preencher(original);
    original.RegimeEspecialTributacao = regime;
    const std::string xml = Escrever(original, P::proInfiscv11);
    TNFSe lida;
    TNFSeR r(&lida);
    r.Provedor = P::proInfiscv11;
    r.Leitor.Arquivo = xml;
    // A failed reading ends the whole test here, with the remaining regimes untried.
    ASSERT_TRUE(r.LerXml());
    // A second full record takes the regime that was read and nothing else from `lida`, so the two
    // texts can be compared on the code alone. The assignment must follow Preencher, which sets
    // retEstimativa itself.
    TNFSe de_novo;
    Preencher(de_novo);
    de_novo.RegimeEspecialTributacao = lida.RegimeEspecialTributacao;
    EXPECT_EQ(codigo(Escrever(de_novo, P::proInfiscv11)), codigo(xml)) << static_cast<int>(regime);
    // Without this check, two texts that both lack the element would compare as equal empty
    // strings and pass.
    EXPECT_FALSE(codigo(xml).empty());
  }
}

}  // namespace
