// The RPS INI file read into an invoice record: the typed reads with their
// defaults, the range-checked codes, the items of the layouts that write them.
#include <gtest/gtest.h>

#include <cmath>

#include "helpers/date_time.h"
#include "nfse/nfse_rps_ini.h"
#include "nfse/zava_nfse.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_writers/nfsew.h"
#include "testing/temp_folder.h"

using namespace std::string_literals;
using tv::testing::TTempFolder;
using tv::testing::WriteFile;

namespace {

TMemIniFile Ini(const std::vector<std::string>& linhas) {
  TMemIniFile ini;
  ini.SetStrings(linhas);
  return ini;
}

}  // namespace

// The message a reading raises; empty when it reads.
std::string Recusa(const std::vector<std::string>& linhas, bool itens = false) {
  try {
    TNFSe n;
    NFSeRpsIni::Ler(Ini(linhas), n, itens);
  } catch (const EZAVaNFSeException& e) {
    return e.what();
  }
  return {};
}

TEST(RpsIni, ValoresComSeusPadroes) {
  struct TCaso {
    const char* valor;
    int64_t esperado;
  };
  // Exact decimals, halves to even; absent or empty is 0.
  for (const TCaso& c : {TCaso{"0,01", 100}, {"", 0}, {"0,00015", 2}, {"1,00005", 10000}, {"-12,5", -125000},
                         {"150", 1500000}, {"922337203685477,5807", INT64_MAX}}) {
    TNFSe n;
    NFSeRpsIni::Ler(Ini({"[Servico]", std::string("ValorServicos=") + c.valor}), n, false);
    EXPECT_EQ(n.Servico.Valores.ValorServicos.raw, c.esperado) << c.valor;
  }
  TNFSe n;
  NFSeRpsIni::Ler(Ini({"[RPS]", "Numero=00026", "Serie=A1", "[Servico]", "CodigoMunicipio=3170206", "Aliquota=2,5",
                       "[Tomador]", "RazaoSocial=Ação Ltda", "[Intermediario]", "CodigoMunicipio=3550308"}),
                  n, false);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "26");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "A1");
  EXPECT_EQ(n.Servico.CodigoMunicipio, "3170206");
  EXPECT_EQ(n.Servico.MunicipioIncidencia, 3170206);
  EXPECT_EQ(n.Servico.CodigoPais, 1058);
  EXPECT_EQ(n.Tomador.Endereco.xPais, "BRASIL");
  EXPECT_DOUBLE_EQ(n.Servico.Valores.Aliquota, 2.5);
  EXPECT_EQ(n.Tomador.RazaoSocial, "Ação Ltda");
  EXPECT_EQ(n.IntermediarioServico.CodigoMunicipio, "3550308");
  // Missing codes: the keys' own defaults, which are not the providers' codes.
  EXPECT_EQ(n.OptanteSimplesNacional, TnfseSimNao::snSim);
  EXPECT_EQ(n.Servico.Valores.IssRetido, TnfseSituacaoTributaria::stNormal);
  EXPECT_EQ(n.NaturezaOperacao, TnfseNaturezaOperacao::no0);

  TNFSe vazio;
  NFSeRpsIni::Ler(Ini({}), vazio, false);
  EXPECT_EQ(vazio.IdentificacaoRps.Numero, "0");
  TNFSe longo15;
  NFSeRpsIni::Ler(Ini({"[RPS]", "Numero=123456789012345", "[Prestador]", "cUF=0x1F"}), longo15, false);
  EXPECT_EQ(longo15.IdentificacaoRps.Numero, "123456789012345");  // beyond 32 bits, whole
  EXPECT_EQ(longo15.Prestador.cUF, 31);
  // A long value is read up to its 2047th character.
  TNFSe longo;
  NFSeRpsIni::Ler(Ini({"[Servico]", "Discriminacao=" + std::string(3000, 'x')}), longo, false);
  EXPECT_EQ(longo.Servico.Discriminacao.size(), 2047u);
}

// A value present that does not convert refuses the file, naming the
// section, the key and the text: nothing is read as 0 or as today.
TEST(RpsIni, ValorQueNaoConverteRecusaOArquivo) {
  struct TCaso {
    std::string secao, chave, valor;
  };
  for (const TCaso& c : {
           // A dot is never a decimal separator: "1.500" could be 1.5 or 1500.
           TCaso{"Servico", "ValorServicos", "150.00"},
           {"Servico", "ValorServicos", "1.500,00"},
           {"Servico", "ValorServicos", "1.500"},
           {"Servico", "ValorServicos", "1e30"},
           {"Servico", "ValorServicos", "abc"},
           {"Servico", "ValorServicos", "12,5 reais"},
           {"Servico", "ValorServicos", "922337203685477,5808"},  // beyond the fixed point
           {"Servico", "ValorIss", "1,2,3"},
           {"Servico", "Aliquota", "2.5"},
           {"Servico", "Aliquota", "5E-2"},
           {"Servico", "Aliquota", std::string(400, '9')},  // no finite rate
           {"NotaFiscal", "DataEmissao", "2026-12-19"},
           {"NotaFiscal", "DataEmissao", "31/02/2026"},
           {"NotaFiscal", "NaturezaOperacao", "um"},
           {"Servico", "CodigoMunicipio", "31702O6"},
           {"Servico", "QtdItens", "3,0"},
           {"Prestador", "cUF", "2147483648"},
           {"RPS", "Numero", "1234567890123456"},
       }) {
    SCOPED_TRACE(c.chave + "=" + c.valor);
    const std::string esperado = c.chave == "Numero"
                                     ? "Arquivo RPS: número do RPS inválido em [RPS] Numero: " + c.valor + " (de 1 a 15 dígitos)"
                                     : "Arquivo RPS: valor inválido em [" + c.secao + "] " + c.chave + ": " + c.valor;
    EXPECT_EQ(Recusa({"[" + c.secao + "]", c.chave + "=" + c.valor}), esperado);
  }
  // The item keys are held to the same rules.
  EXPECT_EQ(Recusa({"[Servico]", "QtdItens=1", "[Item_001]", "ValorUnitario=0.5"}, true),
            "Arquivo RPS: valor inválido em [Item_001] ValorUnitario: 0.5");
}

// The items are the sections present, at most kMaximoItens of them: a count
// beyond the sections or above the bound refuses the file before an item is
// made.
TEST(RpsIni, QuantidadeDeItensLimitadaPelasSecoes) {
  std::vector<std::string> cheio = {"[Servico]", "QtdItens=999"};
  for (int i = 1; i <= 999; ++i) cheio.push_back("[" + NFSeRpsIni::SecaoItem(i) + "]");
  TNFSe n;
  NFSeRpsIni::Ler(Ini(cheio), n, true);
  EXPECT_EQ(n.Servico.ItemServico.Count(), 999);
  struct TCaso {
    std::vector<std::string> linhas;
    std::string mensagem;
  };
  for (const TCaso& c : {
           TCaso{{"[Servico]", "QtdItens=1000", "[Item_1000]"}, "Arquivo RPS: [Servico] QtdItens 1000 passa do máximo de 999 itens"},
           {{"[Servico]", "QtdItens=2000000000"}, "Arquivo RPS: [Servico] QtdItens 2000000000 passa do máximo de 999 itens"},
           {{"[Servico]", "QtdItens=3", "[Item_001]", "[Item_003]"}, "Arquivo RPS: [Servico] QtdItens 3, mas sem a seção [Item_002]"},
           {{"[Servico]", "QtdItens=-1"}, "Arquivo RPS: valor inválido em [Servico] QtdItens: -1"},
       }) {
    EXPECT_EQ(Recusa(c.linhas, true), c.mensagem);
    EXPECT_EQ(Recusa(c.linhas, false), "");  // a layout without items reads no item section
  }
}

TEST(RpsIni, CodigosForaDaEnumeracaoFicamNoPadrao) {
  TNFSe n;
  NFSeRpsIni::Ler(Ini({"[RPS]", "Tipo=4", "[NotaFiscal]", "NaturezaOperacao=16", "RegimeEspecialTributacao=15",
                       "OptanteSimplesNacional=1", "Status=-1", "Producao=255", "[Servico]", "IssRetido=300",
                       "ResponsavelRetencao=2"}),
                  n, false);
  EXPECT_EQ(n.IdentificacaoRps.Tipo, TnfseTipoRPS::trRPS);
  EXPECT_EQ(n.NaturezaOperacao, TnfseNaturezaOperacao::no17);  // code 16
  EXPECT_EQ(n.RegimeEspecialTributacao, TnfseRegimeEspecialTributacao::retNenhum);
  EXPECT_EQ(n.OptanteSimplesNacional, TnfseSimNao::snNao);
  EXPECT_EQ(n.Status, TnfseStatusRPS::srNormal);
  EXPECT_EQ(n.Producao, TnfseSimNao::snSim);
  EXPECT_EQ(n.Servico.Valores.IssRetido, TnfseSituacaoTributaria::stNormal);
  EXPECT_EQ(n.Servico.ResponsavelRetencao, TnfseResponsavelRetencao::rtIntermediario);
  TNFSe ultimo;
  NFSeRpsIni::Ler(Ini({"[NotaFiscal]", "NaturezaOperacao=94", "RegimeEspecialTributacao=14"}), ultimo, false);
  EXPECT_EQ(ultimo.NaturezaOperacao, TnfseNaturezaOperacao::no991);
  EXPECT_EQ(ultimo.RegimeEspecialTributacao, TnfseRegimeEspecialTributacao::retOutros);
}

TEST(RpsIni, DataNoFormatoCurtoOuAgora) {
  TNFSe n;
  NFSeRpsIni::Ler(Ini({"[NotaFiscal]", "DataEmissao=19/12/2026"}), n, false);
  EXPECT_EQ(n.DataEmissao, tv::EncodeDate(2026, 12, 19));
  EXPECT_EQ(n.DataEmissaoRps, n.DataEmissao);
  const TDateTime antes = tv::Now();
  TNFSe agora;
  NFSeRpsIni::Ler(Ini({"[NotaFiscal]", "DataEmissao="}), agora, false);
  EXPECT_GE(agora.DataEmissao, antes);
  EXPECT_LT(agora.DataEmissao - antes, 1.0 / 24);
}

TEST(RpsIni, ItensSoQuandoPedidos) {
  const TMemIniFile ini = Ini({"[Servico]", "QtdItens=3", "Aliquota=5", "CodigoTributacaoMunicipio=0107",
                               "ItemListaServico=01.07", "[Item_001]", "Descricao=Hora", "Quantidade=2,5",
                               "ValorUnitario=0,3333", "[Item_002]", "Descricao=Visita", "Quantidade=3",
                               "[Item_003]", "Quantidade=-0,5", "ValorUnitario=0,0001"});
  TNFSe sem;
  NFSeRpsIni::Ler(ini, sem, false);
  EXPECT_EQ(sem.Servico.ItemServico.Count(), 0);
  TNFSe com;
  NFSeRpsIni::Ler(ini, com, true);
  ASSERT_EQ(com.Servico.ItemServico.Count(), 3);
  const auto& a = *com.Servico.ItemServico.Items(0);
  EXPECT_EQ(a.Descricao, "Hora");
  EXPECT_EQ(a.Quantidade.raw, 25000);  // a fraction is kept
  EXPECT_EQ(a.ValorUnitario.raw, 3333);
  EXPECT_DOUBLE_EQ(a.Aliquota, 5);
  EXPECT_EQ(a.CodLCServ, "0107");
  EXPECT_EQ(a.ItemListaServico, "01.07");
  // The total at four decimals, a half away from zero: 0,83325 and -0,00005.
  EXPECT_EQ(a.ValorTotal.raw, 8333);
  EXPECT_EQ(a.ValorServicos.raw, 8333);
  EXPECT_EQ(com.Servico.ItemServico.Items(1)->Quantidade.raw, 30000);
  EXPECT_EQ(com.Servico.ItemServico.Items(1)->ValorTotal.raw, 0);
  EXPECT_EQ(com.Servico.ItemServico.Items(2)->ValorTotal.raw, -1);

  // By provider: the items for a layout that writes them, none for another.
  for (const auto& [provedor, itens] : {std::pair{TnfseProvedor::proSMARAPD, 3}, {TnfseProvedor::proIssDSF, 3},
                                        {TnfseProvedor::proElotech, 3}, {TnfseProvedor::proInfisc, 3},
                                        {TnfseProvedor::proEL, 3}, {TnfseProvedor::proGINFES, 0},
                                        {TnfseProvedor::proBethav2, 0}}) {
    TNFSe n;
    NFSeRpsIni::Ler(ini, n, provedor);
    EXPECT_EQ(n.Servico.ItemServico.Count(), itens) << static_cast<int>(provedor);
  }
  EXPECT_EQ(NFSeRpsIni::SecaoItem(10), "Item_010");
  EXPECT_EQ(NFSeRpsIni::SecaoItem(1000), "Item_1000");
}

TEST(RpsIni, ArquivoAusenteFalhaComCaminho) {
  TTempFolder pasta("rps_ini");
  TMemIniFile ini;
  const std::string ausente = (pasta.Path() / "nao.ini").string();
  try {
    NFSeRpsIni::Abrir(ausente, ini);
    FAIL();
  } catch (const EZAVaNFSeException& e) {
    EXPECT_EQ(std::string(e.what()), "Arquivo RPS não encontrado: " + ausente);
  }
  EXPECT_THROW(NFSeRpsIni::Abrir(pasta.Path(), ini), EZAVaNFSeException);  // a folder
  WriteFile(pasta.Path() / "r.ini", "\xFF\xFE[\0R\0P\0S\0]\0\r\0\n\0N\0u\0m\0e\0r\0o\0=\0\x37\0"s);
  NFSeRpsIni::Abrir(pasta.Path() / "r.ini", ini);
  EXPECT_EQ(ini.ReadString("RPS", "Numero", ""), "7");
}

// The item's values: its own keys where it gives them, else the service's
// rate and its share, by its total, of what the other items leave of the
// service's base and ISS, the last such item taking what the rounding left.
const std::vector<std::string> kItens = {"[Servico]", "QtdItens=3", "ItemListaServico=01.07", "CodigoTributacaoMunicipio=0107", "ValorServicos=150,00", "BaseCalculo=140,00", "Aliquota=5",
                               "ValorIss=7,00", "Discriminacao=Servicos do mes", "[Item_001]", "Descricao=Horas",
                               "Quantidade=2", "ValorUnitario=40", "[Item_002]", "Quantidade=1", "ValorUnitario=40",
                               "[Item_003]", "Descricao=Visita", "Discriminacao=Visita tecnica ao cliente",
                               "Quantidade=1", "ValorUnitario=30", "BaseCalculo=30", "Aliquota=2"};

TEST(RpsIni, ItensComOsValoresDoServicoOuOsSeus) {
  TNFSe n;
  NFSeRpsIni::Ler(Ini(kItens), n, true);
  ASSERT_EQ(n.Servico.ItemServico.Count(), 3);
  struct TEsperado {
    const char *descricao, *discriminacao;
    int64_t base, iss;
    double aliquota;
  };
  const TEsperado esperados[] = {{"Horas", "Horas", 733300, 42700, 5},
                                 {"Servicos do mes", "Servicos do mes", 366700, 21300, 5},
                                 {"Visita", "Visita tecnica ao cliente", 300000, 6000, 2}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& it = *n.Servico.ItemServico.Items(i);
    const TEsperado& e = esperados[i];
    EXPECT_EQ(it.Descricao, e.descricao);
    EXPECT_EQ(it.Discriminacao, e.discriminacao);
    EXPECT_EQ(it.BaseCalculo.raw, e.base);
    EXPECT_EQ(it.ValorIss.raw, e.iss);
    EXPECT_DOUBLE_EQ(it.Aliquota, e.aliquota);
  }
}

// A share and an item's own ISS are rounded to cents once: 1,00 over totals of
// 0,9899 and 1,0101 is 0,49495 and 0,50505 (not 0,4950 and then 0,50), and
// 0,5 % of 0,99 is 0,00495 (not 0,0050 and then 0,01).
TEST(RpsIni, PartesEIssArredondadosUmaVezAosCentavos) {
  TNFSe partes;
  NFSeRpsIni::Ler(Ini({"[Servico]", "QtdItens=2", "ValorServicos=2,00", "BaseCalculo=1,00", "Aliquota=5",
                       "[Item_001]", "Quantidade=1", "ValorUnitario=0,9899", "[Item_002]", "Quantidade=1",
                       "ValorUnitario=1,0101"}),
                  partes, true);
  ASSERT_EQ(partes.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(partes.Servico.ItemServico.Items(0)->BaseCalculo.raw, 4900);
  EXPECT_EQ(partes.Servico.ItemServico.Items(1)->BaseCalculo.raw, 5100);

  TNFSe proprio;
  NFSeRpsIni::Ler(Ini({"[Servico]", "QtdItens=1", "ValorServicos=0,99", "[Item_001]", "Quantidade=1",
                       "ValorUnitario=0,99", "BaseCalculo=0,99", "Aliquota=0,5"}),
                  proprio, true);
  ASSERT_EQ(proprio.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(proprio.Servico.ItemServico.Items(0)->ValorIss.raw, 0);
}

// What each layout that writes items writes of them, from the same file:
// the descriptions and the amounts that used to go out empty or as 0.00.
TEST(RpsIni, ItensNoRpsDeCadaLayout) {
  using P = TnfseProvedor;
  struct TCaso {
    P provedor;
    std::vector<std::string> trechos;
  };
  const TCaso casos[] = {
      {P::proAgili, {"<Discriminacao>Horas</Discriminacao>", "<Discriminacao>Servicos do mes</Discriminacao>",
                     "<Discriminacao>Visita tecnica ao cliente</Discriminacao>"}},
      {P::proEL, {"<Descricao>Horas</Descricao>", "<Descricao>Visita tecnica ao cliente</Descricao>",
                  "<ValorIssqn>4.2700</ValorIssqn>", "<ValorIssqn>0.6000</ValorIssqn>", "<Aliquota>0.0200</Aliquota>"}},
      {P::profintelISS, {"<Discriminacao>Servicos do mes</Discriminacao>", "<BaseCalculo>73.33</BaseCalculo>",
                         "<ValorIss>2.13</ValorIss>", "<Aliquota>2.00</Aliquota>"}},
      {P::proInfisc, {"<vBCISS>73.33</vBCISS>", "<vISS>4.27</vISS>", "<vBCISS>30.00</vBCISS>", "<vISS>0.60</vISS>",
                      "<vBCISS>140.00</vBCISS>", "<vISS>7.00</vISS>"}},
      {P::proEquiplano, {"<vlBaseCalculo>36.67</vlBaseCalculo>", "<vlIssServico>2.13</vlIssServico>",
                         "<dsDiscriminacaoServico>Horas</dsDiscriminacaoServico>",
                         "<dsDiscriminacaoServico>Visita tecnica ao cliente</dsDiscriminacaoServico>"}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.provedor));
    TNFSe n;
    NFSeRpsIni::Ler(Ini(kItens), n, c.provedor);
    TNFSeW w(&n);
    w.SetLayOutXML(NFSeConversao::ProvedorParaLayOutXML(c.provedor));
    w.NFSeWClass().Provedor = c.provedor;
    w.NFSeWClass().VersaoDados = "2.02";
    w.GerarXml();
    const std::string& xml = w.NFSeWClass().Gerador.ArquivoFormatoXML;
    for (const std::string& t : c.trechos) EXPECT_NE(xml.find(t), std::string::npos) << t << "\n" << xml;
  }
}
