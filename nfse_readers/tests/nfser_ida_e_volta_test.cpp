// Round trips: an RPS written by the ABRASF writers and read back gives the
// values the record held, for every field that both the writer and the
// reader of the layout carry.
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
using tv::testing::Dia;
using tv::testing::DiaHora;
using tv::testing::Moeda;

// Texts without accents, which the writers would remove. An RPS whose computed values (base, net value, municipality names) agree
// with the rules the readers compute them by.
void PreencherRps(TNFSe& n, TDateTime emissao) {
  n.IdentificacaoRps.Numero = "123";
  n.IdentificacaoRps.Serie = "A";
  n.IdentificacaoRps.Tipo = TnfseTipoRPS::trRPS;
  n.DataEmissao = emissao;
  // The readers take the RPS date from the issue date.
  n.DataEmissaoRps = tv::DateOf(emissao);
  n.NaturezaOperacao = TnfseNaturezaOperacao::no2;
  n.RegimeEspecialTributacao = TnfseRegimeEspecialTributacao::retMicroempresaMunicipal;
  n.OptanteSimplesNacional = TnfseSimNao::snSim;
  n.IncentivadorCultural = TnfseSimNao::snNao;
  n.Status = TnfseStatusRPS::srNormal;
  n.Prestador.Cnpj = "11222333000181";
  n.Prestador.InscricaoMunicipal = "12345";
  TValores& v = n.Servico.Valores;
  v.ValorServicos = Moeda("1500.50");
  v.ValorDeducoes = Moeda("100.00");
  v.ValorPis = Moeda("9.75");
  v.ValorCofins = Moeda("45.00");
  v.ValorInss = Moeda("3.00");
  v.ValorIr = Moeda("22.50");
  v.ValorCsll = Moeda("15.00");
  v.OutrasRetencoes = Moeda("1.25");
  // 5% of the base of 1400.00 would be 70.00. The 70.03 shows whether the reader keeps the written
  // amount or works it out again from the rate.
  v.ValorIss = Moeda("70.03");
  v.Aliquota = 5;
  v.DescontoIncondicionado = Moeda("0.50");
  v.DescontoCondicionado = Moeda("10.00");
  v.IssRetido = TnfseSituacaoTributaria::stNormal;
  // 1500.50 - 100.00 - 0.50 = 1400.00. The conditional discount stays out of the base and enters
  // the net value alone.
  v.BaseCalculo = v.ValorServicos - v.ValorDeducoes - v.DescontoIncondicionado;
  // 1500.50 less 0.50, 10.00, 9.75, 45.00, 22.50, 3.00, 15.00 and 1.25 gives 1393.50. Neither
  // ValorDeducoes nor ValorIss is taken off. A change to an amount above must keep to this rule,
  // or the read side will differ.
  v.ValorLiquidoNfse = v.ValorServicos - v.DescontoIncondicionado - v.DescontoCondicionado -
                       v.ValorPis - v.ValorCofins - v.ValorIr - v.ValorInss - v.ValorCsll -
                       v.OutrasRetencoes;
  n.Servico.ItemListaServico = "01.07";
  n.Servico.CodigoCnae = "6201501";
  n.Servico.CodigoTributacaoMunicipio = "0107";
  n.Servico.Discriminacao = "Suporte tecnico e manutencao";
  n.Servico.CodigoMunicipio = "3550308";
  // These country, exigibility and incidence values are compared in the version 2 test alone.
  // NaturezaOperacao, the intermediary and the construction data are compared in the version 1
  // test alone.
  n.Servico.CodigoPais = 1058;
  n.Servico.ExigibilidadeISS = TnfseExigibilidadeISS::exiIsencao;
  n.Servico.MunicipioIncidencia = 3550308;
  TDadosTomador& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "12345678909";
  t.IdentificacaoTomador.InscricaoMunicipal = "998877";
  t.RazaoSocial = "Jose da Silva";
  t.Endereco.Endereco = "Rua das Flores";
  t.Endereco.Numero = "100";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = "4106902";
  // The name comes from the same table by the same code as CodigoMunicipio, so the two lines have
  // to change together.
  t.Endereco.xMunicipio = NFSeConversao::CodIBGEParaNomeMunicipio(4106902);
  t.Endereco.UF = "PR";
  t.Endereco.CEP = "80010000";
  t.Endereco.CodigoPais = 1058;
  t.Contato.Telefone = "4133334444";
  t.Contato.Email = "jose@example.com";
  n.IntermediarioServico.RazaoSocial = "Agencia Gama";
  n.IntermediarioServico.CpfCnpj = "99888777000166";
  n.IntermediarioServico.InscricaoMunicipal = "777";
  n.ConstrucaoCivil.CodigoObra = "OB-1";
  n.ConstrucaoCivil.Art = "ART-2";
}

// The layout is set first, and the provider, identifier and version go to the object NFSeWClass()
// returns, all before GerarXml. A failed generation is reported with EXPECT because gtest's ASSERT
// macros need a function returning void, so the text is returned in that case too.
std::string Escrever(TNFSe& n, P provedor, const std::string& versao) {
  TNFSeW w(&n);
  w.SetLayOutXML(NFSeConversao::ProvedorParaLayOutXML(provedor));
  TNFSeWClass& e = w.NFSeWClass();
  e.Provedor = provedor;
  e.Identificador = "Id";
  e.VersaoDados = versao;
  EXPECT_TRUE(w.GerarXml()) << e.Gerador.ArquivoFormatoXML;
  return e.Gerador.ArquivoFormatoXML;
}

using NFSeDespejo::Campos;

// Writes a filled record, reads the text into a new one and compares both dumps, cut down to
// `prefixos`. A field the reader misses keeps its new-record value and shows up as a difference. A
// failed ASSERT leaves this function only, so a calling loop goes on with its next provider.
void IdaEVolta(P provedor, const std::string& versao, TDateTime emissao,
               const std::vector<std::string>& prefixos) {
  TNFSe original;
  PreencherRps(original, emissao);
  const std::string xml = Escrever(original, provedor, versao);
  TNFSe lida;
  TNFSeR r(&lida);
  r.Provedor = provedor;
  r.Leitor.Arquivo = xml;
  ASSERT_TRUE(r.LerXml()) << xml;
  EXPECT_EQ(NFSeDespejo::Juntar(Campos(lida, prefixos)),
            NFSeDespejo::Juntar(Campos(original, prefixos)))
      << xml;
}

// An entry ending in "." takes in a whole group and one ending in "=" a single field. Without the
// "=", "DataEmissao" would also match "DataEmissaoRps".
const std::vector<std::string> kComuns = {
    "IdentificacaoRps.", "DataEmissaoRps=", "Status=", "RegimeEspecialTributacao=",
    "OptanteSimplesNacional=", "IncentivadorCultural=", "Servico.Valores.",
    "Servico.ItemListaServico=", "Servico.CodigoCnae=", "Servico.CodigoTributacaoMunicipio=",
    "Servico.Discriminacao=", "Servico.CodigoMunicipio=", "Prestador.Cnpj=",
    "Prestador.InscricaoMunicipal=", "Tomador.RazaoSocial=", "Tomador.Contato.",
    "Tomador.IdentificacaoTomador.CpfCnpj=", "Tomador.IdentificacaoTomador.InscricaoMunicipal=",
    "Tomador.Endereco.Endereco=", "Tomador.Endereco.Numero=", "Tomador.Endereco.Complemento=",
    "Tomador.Endereco.Bairro=", "Tomador.Endereco.CodigoMunicipio=", "Tomador.Endereco.UF=",
    "Tomador.Endereco.CEP=", "Tomador.Endereco.xMunicipio="};

// The first list is taken by value, so kComuns stays unchanged for the other tests.
std::vector<std::string> Mais(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Dia gives a date with no time of day. With a time in it, DataEmissao would come back different
// and the comparison would fail.
TEST(NFSeRIdaEVolta, ABRASFVersao2) {
  // The version 2 RPS carries the issue date without its time.
  IdaEVolta(P::proWebISSv2, "2.02", Dia(2024, 5, 17),
            Mais(kComuns, {"DataEmissao=", "Servico.CodigoPais=", "Servico.ExigibilidadeISS=",
                           "Servico.MunicipioIncidencia=",
                           "Tomador.Endereco.CodigoPais="}));
}

// The time 10:30:15 has to survive in DataEmissao, while DataEmissaoRps is expected as the date
// alone. For GINFES the rate 5 travels as 0.05 and must come back as 5.
TEST(NFSeRIdaEVolta, ABRASFVersao1) {
  // GINFES writes the rate as a fraction; the reader gives it back as a percentage.
  for (P p : {P::proGINFES, P::proISSNet}) {
    // Adds the provider's number to failure messages, which otherwise would not tell the two
    // passes of the loop apart.
    SCOPED_TRACE(static_cast<int>(p));
    IdaEVolta(p, "1.00", DiaHora(2024, 5, 17, 10, 30, 15),
              Mais(kComuns, {"DataEmissao=", "NaturezaOperacao=", "IntermediarioServico.",
                             "ConstrucaoCivil.CodigoObra=", "ConstrucaoCivil.Art="}));
  }
}

}  // namespace
