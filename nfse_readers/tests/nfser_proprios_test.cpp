// The readers of the providers' own layouts: each fixture read with its
// provider and compared, as a whole, with its expected dump (what the
// reading changed in a new record), then the edge cases of each layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "helpers/core_types.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/tests/suporte/nfse_despejo.h"
#include "testing/temp_folder.h"

namespace {

using P = TnfseProvedor;
namespace fs = std::filesystem;

const fs::path kDados = fs::path(NFSE_READERS_TESTDATA_DIR) / "proprios";

struct TCaso {
  const char* fixture;
  P provedor;
  const char* esperado;
};

nfseDespejo::TLinhas LerTexto(P provedor, const std::string& texto, bool esperado = true) {
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = provedor;
  r.Leitor.Arquivo = texto;
  EXPECT_EQ(r.LerXml(), esperado) << texto.substr(0, 80);
  return nfseDespejo::DespejarAlteracoes(nfse);
}

// Whether the dump holds the line.
bool Tem(const nfseDespejo::TLinhas& linhas, const std::string& linha) {
  for (const std::string& l : linhas)
    if (l == linha) return true;
  return false;
}

// Whether the dump has a line for the path at all.
bool TemCaminho(const nfseDespejo::TLinhas& linhas, const std::string& caminho) {
  for (const std::string& l : linhas)
    if (l.rfind(caminho + "=", 0) == 0) return true;
  return false;
}

void ConferirCasos(const std::vector<TCaso>& casos) {
  for (const TCaso& c : casos) {
    const auto atual = LerTexto(c.provedor, tv::testing::ReadFile(kDados / c.fixture));
    // NFSE_GRAVAR_DESPEJOS writes the actual dump over the expected file
    // (and the test then fails), for a dump to look at.
    if (std::getenv("NFSE_GRAVAR_DESPEJOS")) {
      std::ofstream(kDados / c.esperado, std::ios::binary)
          << "# What reading " << c.fixture << " changes in a new record.\n"
          << nfseDespejo::Juntar(atual);
      ADD_FAILURE() << "written: " << c.esperado;
    }
    const auto esperado = nfseDespejo::LerDespejo(kDados / c.esperado);
    EXPECT_EQ(nfseDespejo::Juntar(atual), nfseDespejo::Juntar(esperado)) << c.esperado;
  }
}

struct TVariante {
  const char* nome;
  P provedor;
  std::string texto;
  std::vector<std::string> linhas;    // lines the reading must produce
  std::vector<std::string> ausentes;  // paths the reading must leave as in a new record
};

void ConferirVariantes(const std::vector<TVariante>& casos) {
  for (const TVariante& c : casos) {
    const auto atual = LerTexto(c.provedor, c.texto);
    for (const std::string& l : c.linhas) EXPECT_TRUE(Tem(atual, l)) << c.nome << ": " << l << "\n" << nfseDespejo::Juntar(atual);
    for (const std::string& a : c.ausentes) EXPECT_FALSE(TemCaminho(atual, a)) << c.nome << ": " << a;
  }
}

// ---- Infisc -----------------------------------------------------------------

std::string Infisc(const std::string& conteudo) {
  return "<NFS-e><infNFSe versao=\"1\">" + conteudo + "</infNFSe></NFS-e>";
}

TEST(NFSeRInfisc, FixturesDaoSeusDespejos) {
  ConferirCasos({
      {"infisc_v100_nfse.xml", P::proInfisc, "infisc_v100_nfse.dump"},
      {"infisc_v11_nfse.xml", P::proInfiscv11, "infisc_v11_nfse.dump"},
  });
}

TEST(NFSeRInfisc, Variantes) {
  const std::string id = "<Id><dEmi>2020-01-02</dEmi><hEmi>03:04</hEmi>";
  ConferirVariantes({
      {"1.00: anulada fora de N e S e normal", P::proInfisc, Infisc(id + "<anulada>X</anulada></Id>"),
       {"DataEmissao=2020-01-02 03:04:00", "Competencia=2020-01-02"}, {"Status"}},
      {"1.00: vSTISS zero nao retem", P::proInfisc,
       Infisc("<total><vServ>10</vServ><ISS><vSTISS>0.00</vSTISS></ISS></total>"),
       {"Servico.Valores.ValorServicos=10.00"}, {"Servico.Valores.IssRetido", "Servico.MunicipioIncidencia"}},
      {"sem Id: numero e datas como estavam", P::proInfiscv11, Infisc("<prest><CNPJ>1</CNPJ></prest>"),
       {"Prestador.Cnpj=1"}, {"Numero", "DataEmissao"}},
      {"1.1: regimeTrib 5 nao muda o regime", P::proInfiscv11,
       Infisc("<prest><regimeTrib>5</regimeTrib></prest>"), {}, {"RegimeEspecialTributacao"}},
      {"1.1: regimeTrib 2", P::proInfiscv11, Infisc("<prest><regimeTrib>2</regimeTrib></prest>"),
       {"RegimeEspecialTributacao=retMicroempresarioEmpresaPP"}, {}},
      {"1.1: frete fora de 0 e 1 deixa o pagador", P::proInfiscv11,
       Infisc("<transportadora><vTipoFreteTrans>7</vTipoFreteTrans></transportadora>"), {},
       {"Transportadora.vTipoFreteTrans"}},
  });
}

TEST(NFSeRInfisc, DataMalFormadaLevantaOErroDeConversao) {
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = P::proInfisc;
  r.Leitor.Arquivo = Infisc("<Id><nNFS-e>5</nNFS-e><dEmi>2020-xx-01</dEmi><hEmi>10:00</hEmi></Id>");
  EXPECT_THROW(r.LerXml(), EConvertError);
  EXPECT_EQ(nfse.Numero, "5");  // what was read before stays
  r.Leitor.Arquivo = Infisc("<Id><dEmi>2020-02-30</dEmi><hEmi>10:00</hEmi></Id>");
  EXPECT_THROW(r.LerXml(), EConvertError);
  r.Provedor = P::proInfiscv11;
  r.Leitor.Arquivo = Infisc("<det><serv><localTributacao>x</localTributacao></serv></det>");
  EXPECT_THROW(r.LerXml(), EConvertError);
}

// ---- Equiplano ----------------------------------------------------------------

TEST(NFSeREquiplano, FixturesDaoSeusDespejos) {
  ConferirCasos({
      {"equiplano_rps.xml", P::proEquiplano, "equiplano_rps.dump"},
      {"equiplano_nfse_completa.xml", P::proEquiplano, "equiplano_nfse_completa.dump"},
      {"equiplano_nfse_curta.xml", P::proEquiplano, "equiplano_nfse_curta.dump"},
  });
}

TEST(NFSeREquiplano, Variantes) {
  auto servico = [](const std::string& item, const std::string& sub) {
    return "<rps><nrRps>1</nrRps><listaServicos><servico>" + item + sub +
           "</servico></listaServicos></rps>";
  };
  ConferirVariantes({
      {"item 1 subitem 5", P::proEquiplano,
       servico("<nrServicoItem>1</nrServicoItem>", "<nrServicoSubItem>5</nrServicoSubItem>"),
       {"Servico.ItemListaServico=01.05"}, {}},
      {"item 0 subitem 45", P::proEquiplano,
       servico("<nrServicoItem>0</nrServicoItem>", "<nrServicoSubItem>45</nrServicoSubItem>"),
       {"Servico.ItemListaServico=45.01"}, {}},
      {"sem item nem subitem", P::proEquiplano, servico("", ""), {"Servico.ItemListaServico=00.01"}, {}},
      {"RPS sem isIssRetido nao e retido", P::proEquiplano, servico("", ""), {},
       {"Servico.Valores.IssRetido"}},
      {"forma curta sem Sim: so o ISS", P::proEquiplano,
       "<nfs><vlImposto>25.00</vlImposto><isIssRetido>Nao</isIssRetido></nfs>",
       {"Servico.Valores.ValorIss=25.00"}, {"Servico.Valores.ValorIssRetido"}},
  });
  LerTexto(P::proEquiplano, "<nota>sem marcador de NFS-e do layout</nota>", false);
}

// ---- ISSDSF and Siat ------------------------------------------------------------

TEST(NFSeRISSDSF, FixturesDaoSeusDespejos) {
  ConferirCasos({
      {"issdsf_rps.xml", P::proIssDSF, "issdsf_rps.dump"},
      {"issdsf_nfse.xml", P::proIssDSF, "issdsf_nfse.dump"},
      {"issdsf_nfse.xml", P::proSiat, "siat_nfse.dump"},
  });
}

std::string NotaDSF(const std::string& conteudo) { return "<Notas><Nota>" + conteudo + "</Nota></Notas>"; }

TEST(NFSeRISSDSF, Variantes) {
  const std::string itens =
      "<Itens><Item><ValorTotal>1000.00</ValorTotal></Item></Itens><AliquotaAtividade>2</AliquotaAtividade>";
  ConferirVariantes({
      {"ISSDSF completa o ISS retido e o ISS", P::proIssDSF,
       NotaDSF(itens + "<TipoRecolhimento>R</TipoRecolhimento>"),
       {"Servico.Valores.ValorIssRetido=20.00", "Servico.Valores.ValorIss=20.00",
        "Servico.Valores.ValorLiquidoNfse=980.00", "Servico.Valores.BaseCalculo=1000.00"}, {}},
      {"ISSDSF sem retencao: so o ISS", P::proIssDSF, NotaDSF(itens + "<TipoRecolhimento>A</TipoRecolhimento>"),
       {"Servico.Valores.ValorIss=20.00", "Servico.Valores.ValorLiquidoNfse=1000.00"},
       {"Servico.Valores.ValorIssRetido"}},
      {"Siat nao completa", P::proSiat, NotaDSF(itens + "<TipoRecolhimento>R</TipoRecolhimento>"), {},
       {"Servico.Valores.ValorIssRetido", "Servico.Valores.ValorIss"}},
      {"operacao A em outro municipio", P::proIssDSF,
       NotaDSF("<MunicipioPrestacao>6291</MunicipioPrestacao><Operacao>A</Operacao><Tributacao>G</Tributacao>"),
       {"NaturezaOperacao=no2"}, {}},
      {"B com K: no5 e deducao de materiais", P::proIssDSF,
       "<RPS><Operacao>B</Operacao><Tributacao>K</Tributacao></RPS>",
       {"NaturezaOperacao=no5", "Servico.Operacao=toComDeducaoMateriais"}, {}},
      {"A com N: no7", P::proIssDSF, "<RPS><Operacao>A</Operacao><Tributacao>N</Tributacao></RPS>",
       {"NaturezaOperacao=no7"}, {}},
      {"sem DDD: so o telefone; cidade vazia mantida", P::proIssDSF,
       "<RPS><TelefoneTomador>55551234</TelefoneTomador><CidadeTomador></CidadeTomador></RPS>",
       {"Tomador.Contato.Telefone=55551234"}, {"Tomador.Endereco.CodigoMunicipio"}},
  });
}

TEST(NFSeRISSDSF, LerDuasVezesDaOsMesmosValores) {
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = P::proIssDSF;
  r.Leitor.Arquivo = tv::testing::ReadFile(kDados / "issdsf_nfse.xml");
  r.LerXml();
  const Currency servicos = nfse.Servico.Valores.ValorServicos;
  const Currency liquido = nfse.Servico.Valores.ValorLiquidoNfse;
  r.LerXml();
  EXPECT_EQ(nfse.Servico.Valores.ValorServicos, servicos);
  EXPECT_EQ(nfse.Servico.Valores.ValorLiquidoNfse, liquido);
}

TEST(NFSeRISSDSF, CabecalhoSemCodCidadeLevanta) {
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = P::proIssDSF;
  r.Leitor.Arquivo = "<Lote><Cabecalho><CPFCNPJRemetente>1</CPFCNPJRemetente></Cabecalho><RPS><NumeroRPS>2</NumeroRPS></RPS></Lote>";
  EXPECT_THROW(r.LerXml(), EConvertError);
  EXPECT_TRUE(nfse.IdentificacaoRps.Numero.empty());
}

}  // namespace
