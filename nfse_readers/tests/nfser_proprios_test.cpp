// The readers of the providers' own layouts: each fixture read with its
// provider and compared, as a whole, with its expected dump (what the
// reading changed in a new record), then the edge cases of each layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "helpers/date_time.h"

#include "helpers/core_types.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/tests/suporte/nfse_despejo.h"
#include "testing/temp_folder.h"

namespace {

using P = TnfseProvedor;
namespace fs = std::filesystem;

// The base folder is a macro that the build has to define. Fixtures and expected dumps lie side by
// side in the same folder.
const fs::path kDados = fs::path(NFSE_READERS_TESTDATA_DIR) / "proprios";

// Both file names are relative to kDados. `esperado` is an empty string in the tests that read a
// fixture without comparing its dump.
struct TCaso {
  const char* fixture;
  P provedor;
  const char* esperado;
};

// Reads the text into a new record and returns what the reading changed in it. A field set to the
// value a new record already has gives no line, which is why many cases below check for absence.
// `esperado` is the answer LerXml must give; an exception is not caught here and goes on to the
// caller.
NFSeDespejo::TLinhas LerTexto(P provedor, const std::string& texto, bool esperado = true) {
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = provedor;
  r.Leitor.Arquivo = texto;
  EXPECT_EQ(r.LerXml(), esperado) << texto.substr(0, 80);
  return NFSeDespejo::DespejarAlteracoes(nfse);
}

// Whether the dump holds the line.
bool Tem(const NFSeDespejo::TLinhas& linhas, const std::string& linha) {
  // The whole "path=value" line has to match, so a correct path with another value does not count.
  for (const std::string& l : linhas)
    if (l == linha) return true;
  return false;
}

// Whether the dump has a line for the path at all.
bool TemCaminho(const NFSeDespejo::TLinhas& linhas, const std::string& caminho) {
  // rfind with position 0 tests the start of the line only. The "=" keeps "DataEmissao" from
  // matching "DataEmissaoRps=...", and it also means the name of a group matches nothing: the path
  // must be that of a field.
  for (const std::string& l : linhas)
    if (l.rfind(caminho + "=", 0) == 0) return true;
  return false;
}

// The reading's own clock is no value of the document: its line is left out
// of the dumps (and checked apart).
NFSeDespejo::TLinhas SemRelogio(NFSeDespejo::TLinhas linhas) {
  // The time of reading changes from run to run, so a stored dump could never match it.
  std::erase_if(linhas, [](const std::string& l) { return l.rfind("dhRecebimento=", 0) == 0; });
  return linhas;
}

// The comparison covers the whole dump: a field the reader newly fills fails the case just as a
// lost one does, and the expected file must then follow. EXPECT lets the remaining fixtures run
// after a difference.
void ConferirCasos(const std::vector<TCaso>& casos) {
  for (const TCaso& c : casos) {
    const auto atual = SemRelogio(LerTexto(c.provedor, tv::testing::ReadFile(kDados / c.fixture)));
    // NFSE_GRAVAR_DESPEJOS writes the actual dump over the expected file
    // (and the test then fails), for a dump to look at.
    if (std::getenv("NFSE_GRAVAR_DESPEJOS")) {
      // The stream is a temporary, closed at the end of this statement, so LerDespejo below
      // already finds the complete new file. The comparison then passes, and the failure added
      // next is what marks the run.
      std::ofstream(kDados / c.esperado, std::ios::binary)
          << "# What reading " << c.fixture << " changes in a new record.\n"
          << NFSeDespejo::Juntar(atual);
      ADD_FAILURE() << "written: " << c.esperado;
    }
    const auto esperado = NFSeDespejo::LerDespejo(kDados / c.esperado);
    EXPECT_EQ(NFSeDespejo::Juntar(atual), NFSeDespejo::Juntar(esperado)) << c.esperado;
  }
}

// A small input with a partial expectation. Lines in the dump that appear in neither list are not
// looked at, so a case states just the rule its name describes.
struct TVariante {
  const char* nome;
  P provedor;
  std::string texto;
  std::vector<std::string> linhas;    // lines the reading must produce
  std::vector<std::string> ausentes;  // paths the reading must leave as in a new record
};

// Every text here must be read with LerXml answering true; texts to be refused go through LerTexto
// with false. The clock line needs no removal, since only the named lines and paths are looked up.
void ConferirVariantes(const std::vector<TVariante>& casos) {
  for (const TVariante& c : casos) {
    const auto atual = LerTexto(c.provedor, c.texto);
    for (const std::string& l : c.linhas) EXPECT_TRUE(Tem(atual, l)) << c.nome << ": " << l << "\n" << NFSeDespejo::Juntar(atual);
    for (const std::string& a : c.ausentes) EXPECT_FALSE(TemCaminho(atual, a)) << c.nome << ": " << a;
  }
}

// ---- Infisc -----------------------------------------------------------------

std::string Infisc(const std::string& conteudo) {
  // The same wrapper with the same versao attribute serves proInfisc and proInfiscv11, so in these
  // cases it is the provider that tells the two forms apart.
  return "<NFS-e><infNFSe versao=\"1\">" + conteudo + "</infNFSe></NFS-e>";
}

TEST(NFSeRInfisc, FixturesDaoSeusDespejos) {
  ConferirCasos({
      {"infisc_v100_nfse.xml", P::proInfisc, "infisc_v100_nfse.dump"},
      {"infisc_v11_nfse.xml", P::proInfiscv11, "infisc_v11_nfse.dump"},
  });
}

// The date leads: dEmi alone gives midnight, while hEmi alone changes neither DataEmissao nor
// Competencia. Codes outside the known ones, such as anulada X, regimeTrib 5 or freight type 7,
// leave the field as in a new record. A vSTISS of 0.00 counts as no retention and sets no
// municipality of incidence.
TEST(NFSeRInfisc, Variantes) {
  // The Id element is left open on purpose: the case that uses it adds anulada and closes it.
  const std::string id = "<Id><dEmi>2020-01-02</dEmi><hEmi>03:04</hEmi>";
  ConferirVariantes({
      {"1.00: anulada fora de N e S e normal", P::proInfisc, Infisc(id + "<anulada>X</anulada></Id>"),
       {"DataEmissao=2020-01-02 03:04:00", "Competencia=2020-01-02"}, {"Status"}},
      {"1.00: vSTISS zero nao retem", P::proInfisc,
       Infisc("<total><vServ>10</vServ><ISS><vSTISS>0.00</vSTISS></ISS></total>"),
       {"Servico.Valores.ValorServicos=10.00"}, {"Servico.Valores.IssRetido", "Servico.MunicipioIncidencia"}},
      {"so dEmi: meia-noite", P::proInfisc, Infisc("<Id><dEmi>2020-01-02</dEmi></Id>"),
       {"DataEmissao=2020-01-02 00:00:00", "Competencia=2020-01-02"}, {}},
      {"so hEmi: data como estava", P::proInfiscv11, Infisc("<Id><hEmi>03:04</hEmi></Id>"), {},
       {"DataEmissao", "Competencia"}},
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

// A value that cannot be converted raises EConvertError out of LerXml instead of making it answer
// false. Callers have to be ready for both.
TEST(NFSeRInfisc, DataMalFormadaLevantaOErroDeConversao) {
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = P::proInfisc;
  // The number stands before the bad date and is already stored when the error is raised. Nothing
  // is rolled back, so after an exception the record is partly filled.
  r.Leitor.Arquivo = Infisc("<Id><nNFS-e>5</nNFS-e><dEmi>2020-xx-01</dEmi><hEmi>10:00</hEmi></Id>");
  EXPECT_THROW(r.LerXml(), EConvertError);
  EXPECT_EQ(nfse.Numero, "5");  // what was read before stays
  // Well formed, but 2020-02-30 is no day of the calendar, which must be refused as well.
  r.Leitor.Arquivo = Infisc("<Id><dEmi>2020-02-30</dEmi><hEmi>10:00</hEmi></Id>");
  EXPECT_THROW(r.LerXml(), EConvertError);
  r.Provedor = P::proInfiscv11;
  // localTributacao has to be a number in form 1.1; a letter raises the same error as a bad date.
  r.Leitor.Arquivo = Infisc("<det><serv><localTributacao>x</localTributacao></serv></det>");
  EXPECT_THROW(r.LerXml(), EConvertError);
}

// ---- Equiplano ----------------------------------------------------------------

TEST(NFSeREquiplano, FixturesDaoSeusDespejos) {
  // The RPS and two forms of the note, a complete and a short one, are read under the same
  // provider, so the reader tells them apart by the text.
  ConferirCasos({
      {"equiplano_rps.xml", P::proEquiplano, "equiplano_rps.dump"},
      {"equiplano_nfse_completa.xml", P::proEquiplano, "equiplano_nfse_completa.dump"},
      {"equiplano_nfse_curta.xml", P::proEquiplano, "equiplano_nfse_curta.dump"},
  });
}

TEST(NFSeREquiplano, Variantes) {
  // Builds an RPS with a single service. Either argument may be empty, which stands for an element
  // that is absent.
  auto servico = [](const std::string& item, const std::string& sub) {
    return "<rps><nrRps>1</nrRps><listaServicos><servico>" + item + sub +
           "</servico></listaServicos></rps>";
  };
  // Item and subitem make a two-part code of two digits each: 1 and 5 give 01.05. With item 0 the
  // subitem takes the first place and 01 fills the second, so 0 and 45 give 45.01. With both
  // absent, the same rule gives 00.01. In the short note, isIssRetido "Nao" stores the tax of
  // 25.00 as ValorIss and leaves the withheld amount alone.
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
  // Text without a marker the layout knows is refused with false and not with an exception. The
  // dump is of no interest here.
  LerTexto(P::proEquiplano, "<nota>sem marcador de NFS-e do layout</nota>", false);
}

// ---- ISSDSF and Siat ------------------------------------------------------------

TEST(NFSeRISSDSF, FixturesDaoSeusDespejos) {
  // The same note is read as ISSDSF and as Siat against two different dumps, because only ISSDSF
  // completes the tax amounts the note leaves out.
  ConferirCasos({
      {"issdsf_rps.xml", P::proIssDSF, "issdsf_rps.dump"},
      {"issdsf_nfse.xml", P::proIssDSF, "issdsf_nfse.dump"},
      {"issdsf_nfse.xml", P::proSiat, "siat_nfse.dump"},
  });
}

std::string NotaDSF(const std::string& conteudo) { return "<Notas><Nota>" + conteudo + "</Nota></Notas>"; }

TEST(NFSeRISSDSF, Variantes) {
  // One item of 1000.00 at a rate of 2 percent, with no tax amount given: 1000.00 x 2 / 100 =
  // 20.00 is what a completing reader must find.
  const std::string itens =
      "<Itens><Item><ValorTotal>1000.00</ValorTotal></Item></Itens><AliquotaAtividade>2</AliquotaAtividade>";
  // With TipoRecolhimento R the 20.00 is both the tax and the withheld tax, and the net falls to
  // 980.00. With A it is only the tax and the net stays 1000.00. Siat leaves both amounts as they
  // were. NaturezaOperacao comes from Operacao and Tributacao together: B with K gives no5 and the
  // deduction of materials, A with N gives no7.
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

// Reader and record are used again without being cleared. If the items were added to the totals of
// the first reading, the service amount would grow with every call.
TEST(NFSeRISSDSF, LerDuasVezesDaOsMesmosValores) {
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = P::proIssDSF;
  r.Leitor.Arquivo = tv::testing::ReadFile(kDados / "issdsf_nfse.xml");
  r.LerXml();
  // Copied before the second call, which writes into the same record.
  const Currency servicos = nfse.Servico.Valores.ValorServicos;
  const Currency liquido = nfse.Servico.Valores.ValorLiquidoNfse;
  r.LerXml();
  EXPECT_EQ(nfse.Servico.Valores.ValorServicos, servicos);
  EXPECT_EQ(nfse.Servico.Valores.ValorLiquidoNfse, liquido);
}

// An absent or empty CodCidade, and a SIAFI code that is no number, leave
// the municipality empty and the reading goes on.
TEST(NFSeRISSDSF, MunicipiosAusentesOuInvalidosFicamVazios) {
  // Neither "?1" nor "abc" can be converted to a number. The RPS number is there to show that the
  // RPS was read despite them.
  const std::string rps = "<RPS><NumeroRPS>2</NumeroRPS><CidadeTomador>?1</CidadeTomador>"
                          "<MunicipioPrestacao>abc</MunicipioPrestacao></RPS>";
  const std::string vazios[] = {"", "<CodCidade></CodCidade>", "<CodCidade>?</CodCidade>"};
  // Both providers go through the three header forms and then one note. Prestador.Cnpj=1 comes
  // from the same header as the city code, so it shows that a missing code does not cost the other
  // header fields.
  for (const P provedor : {P::proIssDSF, P::proSiat}) {
    for (const std::string& cidade : vazios) {
      ConferirVariantes({
          {"lote", provedor,
           "<Lote><Cabecalho><CPFCNPJRemetente>1</CPFCNPJRemetente>" + cidade + "</Cabecalho>" + rps + "</Lote>",
           {"IdentificacaoRps.Numero=2", "Prestador.Cnpj=1"},
           {"PrestadorServico.Endereco.CodigoMunicipio", "Tomador.Endereco.CodigoMunicipio",
            "Servico.CodigoMunicipio"}},
      });
    }
    ConferirVariantes({
        {"nota", provedor,
         NotaDSF("<NumeroNota>5</NumeroNota><CidadeTomador>?1</CidadeTomador><MunicipioPrestacao>abc</MunicipioPrestacao>"),
         {}, {"Tomador.Endereco.CodigoMunicipio", "Servico.CodigoMunicipio"}},
    });
  }
}

// ---- SP and EL -------------------------------------------------------------------

TEST(NFSeRSPeEL, FixturesDaoSeusDespejos) {
  ConferirCasos({
      {"sp_rps.xml", P::proSP, "sp_rps.dump"},
      {"sp_nfse.xml", P::proSP, "sp_nfse.dump"},
      {"el_rps.xml", P::proEL, "el_rps.dump"},
      {"el_nfse_completa.xml", P::proEL, "el_nfse_completa.dump"},
      {"el_nfse_curta.xml", P::proEL, "el_nfse_curta.dump"},
  });
}

// For SP a lowercase "c" is no cancellation, and a missing ISSRetido means no retention. For EL, a
// text with the markers of both forms is read as the short one. There idNota takes precedence over
// idRps as the verification code, with or without attributes on the tag. An empty idNota still
// wins, so the code stays empty although idRps holds R.
TEST(NFSeRSPeEL, Variantes) {
  ConferirVariantes({
      {"NotaBlu: a aliquota como esta", P::proNotaBlu,
       "<RPS><AliquotaServicos>5.00</AliquotaServicos></RPS>", {"Servico.Valores.Aliquota=5"}, {}},
      {"SP: RPS sem ISSRetido nao e retido", P::proSP, "<RPS><ValorServicos>1</ValorServicos></RPS>", {},
       {"Servico.Valores.IssRetido"}},
      {"SP: status c minusculo, ISSRetido False, sem OpcaoSimples", P::proSP,
       "<NFe><StatusNFe>c</StatusNFe><ISSRetido>False</ISSRetido></NFe>",
       {"Servico.Valores.IssRetido=stRetencao"}, {"Status", "Cancelada", "OptanteSimplesNacional"}},
      {"SP: sem ISSRetido nao e retido", P::proSP, "<NFe><NumeroLote>1</NumeroLote></NFe>", {},
       {"Servico.Valores.IssRetido"}},
      {"EL: marcadores das duas formas leem a curta", P::proEL,
       "<notasFiscais><numero>5</numero><idRps>R</idRps></notasFiscais><Nfse><Id>X</Id></Nfse>",
       {"Numero=5", "CodigoVerificacao=R"}, {"ChaveNFSe"}},
      {"EL: idNota com atributos", P::proEL,
       "<notasFiscais><idRps>R</idRps><idNota xsi:type=\"xsd:string\">N7</idNota></notasFiscais>",
       {"CodigoVerificacao=N7"}, {}},
      {"EL: idNota vazio", P::proEL, "<notasFiscais><numero>5</numero><idRps>R</idRps><idNota/></notasFiscais>",
       {"Numero=5"}, {"CodigoVerificacao"}},
  });
  LerTexto(P::proSP, "<RPS></RPS><Outro/>");  // no NFe or CompNfse: the RPS path, true
  // Tag names are case-sensitive: "nfse" is not the "Nfse" of the complete form, and notasFiscais
  // is absent too, so the text is refused.
  LerTexto(P::proEL, "<nfse/>", false);
}

// What an issued SP note carries beyond the values: deductions, the
// cancellation date, a provider that is a person, the municipality's own
// service code.
TEST(NFSeRSPeEL, NotaDeSPComoEla) {
  // 20500.00 - 5000.00 = 15500.00 is both base and net, and 5% of it is the 775.00 of tax.
  // Servico.Valores and ValoresNfse must hold the same figures. A cancellation date without a time
  // becomes midnight. A provider's CPF is stored in the Cnpj field, there being one field for
  // either document. A municipal service code must not reach ItemListaServico, whose description
  // would then be looked up for the wrong code.
  ConferirVariantes({
      {"deducoes: a base e o liquido sem elas, os mesmos nos dois grupos", P::proSP,
       "<NFe><ValorServicos>20500.00</ValorServicos><ValorDeducoes>5000.00</ValorDeducoes>"
       "<AliquotaServicos>0.05</AliquotaServicos><ValorISS>775.00</ValorISS></NFe>",
       {"Servico.Valores.ValorDeducoes=5000.00", "Servico.Valores.BaseCalculo=15500.00",
        "ValoresNfse.BaseCalculo=15500.00", "Servico.Valores.ValorLiquidoNfse=15500.00",
        "ValoresNfse.ValorLiquidoNfse=15500.00", "ValoresNfse.ValorIss=775.00"},
       {}},
      {"cancelada: a data do cancelamento", P::proSP,
       "<NFe><StatusNFe>C</StatusNFe><DataCancelamento>2021-03-01T10:20:30</DataCancelamento></NFe>",
       {"Cancelada=snSim", "NfseCancelamento.DataHora=2021-03-01 10:20:30"}, {}},
      {"cancelada: so a data", P::proNotaBlu,
       "<NFe><StatusNFe>C</StatusNFe><DataCancelamento>2021-03-01</DataCancelamento></NFe>",
       {"NfseCancelamento.DataHora=2021-03-01 00:00:00"}, {}},
      {"prestador com CPF", P::proSP,
       "<NFe><CPFCNPJPrestador><CPF>11144477735</CPF></CPFCNPJPrestador></NFe>",
       {"PrestadorServico.IdentificacaoPrestador.Cnpj=11144477735"}, {}},
      {"codigo de servico do municipio, nao item da lista nacional", P::proSP,
       "<NFe><CodigoServico>7285</CodigoServico></NFe>", {"Servico.CodigoTributacaoMunicipio=7285"},
       {"Servico.ItemListaServico", "Servico.xItemListaServico", "NfseCancelamento.DataHora"}},
  });
}

TEST(NFSeRSPeEL, InfIDJaPreenchidoFica) {
  TNFSe nfse;
  // Set before the reading: an ID the caller has given is kept, though the fixture is a complete
  // note.
  nfse.InfID.ID = "JA";
  TNFSeR r(&nfse);
  r.Provedor = P::proSP;
  r.Leitor.Arquivo = tv::testing::ReadFile(kDados / "sp_nfse.xml");
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(nfse.InfID.ID, "JA");
}

// ---- CONAM, Governa and SMARAPD ---------------------------------------------------

TEST(NFSeRPlanos, FixturesDaoSeusDespejos) {
  ConferirCasos({
      {"conam_nfse.xml", P::proCONAM, "conam_nfse.dump"},
      {"governa_rps.xml", P::proGoverna, "governa_rps.dump"},
      {"governa_nfse.xml", P::proGoverna, "governa_nfse.dump"},
      {"smarapd_nfse.xml", P::proSMARAPD, "smarapd_nfse.dump"},
      {"ipm_nfse.xml", P::proIPM, "ipm_nfse.dump"},
      {"assessor_publico_nota.xml", P::proAssessorPublico, "assessor_publico_nota.dump"},
      {"giap_nota.xml", P::proGiap, "giap_nota.dump"},
      {"sigiss_nfse.xml", P::proSigIss, "sigiss_nfse.dump"},
  });
}

// The RPS date is present and valid in every text built here, so when the malformed DtEmi case
// raises an error, the cause is DtEmi.
std::string Conam(const std::string& campos) {
  return "<Reg20><Reg20Item><DtEmiRps>01/01/2024</DtEmiRps>" + campos + "</Reg20Item></Reg20>";
}

// CONAM amounts have a decimal comma: "100,00" is read as 100.00, and with VlIssRet 0 the net is
// the full amount. SMARAPD compares texts exactly: "cancelada" in lowercase is a normal note, and
// "True" does not withhold. Its second letterhead line is split at the comma, so "Rua A, 10" gives
// street and number. Without a comma the whole line ends up in Numero.
TEST(NFSeRPlanos, Variantes) {
  // IPM pads the taker's document with zeros on the left, to 14 digits for type J and to 11 for
  // type F: 144477735 becomes 00144477735. A longer document is kept whole, even when it disagrees
  // with the type. In SigISS the ISSRetido field holds either NAO or the amount: with 4.00 the net
  // of 200 is 196.00, while a text such as SIM marks the retention with an amount of 0.
  // AssessorPublico joins its parts even when they are absent, which leaves the bare separators
  // "/" and " , ".
  ConferirVariantes({
      {"CONAM: sem ISS retido", P::proCONAM,
       Conam("<VlNFS>100,00</VlNFS><VlIss>2,00</VlIss><VlIssRet>0</VlIssRet><TipoTribPre>sn</TipoTribPre>"),
       {"Servico.Valores.ValorIss=2.00", "Servico.Valores.ValorLiquidoNfse=100.00",
        "ValoresNfse.ValorLiquidoNfse=100.00"},
       {"Servico.Valores.IssRetido", "OptanteSimplesNacional", "Servico.Valores.ValorIssRetido"}},
      {"CONAM: CompNfse sem Reg20Item", P::proCONAM,
       "<CompNfse><NumNf>9</NumNf><DtEmiRps>01/01/2024</DtEmiRps></CompNfse>", {"Numero=9"}, {}},
      {"Governa: sem Nfse so a identificacao", P::proGoverna,
       "<RetornoConsultaRPS><NumNot>5</NumNot><CodVer>C</CodVer></RetornoConsultaRPS>",
       {"Numero=5", "CodigoVerificacao=C"}, {"Servico.Valores.ValorLiquidoNfse"}},
      {"Governa: dinheiro ausente vale 0", P::proGoverna, "<Nfse><NumNot>6</NumNot></Nfse>",
       {"Numero=6"}, {"Servico.Valores.ValorServicos"}},
      {"SMARAPD: cancelada em outra caixa e normal; imposto True nao retem", P::proSMARAPD,
       "<nfdok><SituacaoNf>cancelada</SituacaoNf><ImpostoRetido>True</ImpostoRetido><ISSQNCliente>5</ISSQNCliente></nfdok>",
       {"Tomador.Endereco.CodigoMunicipio=0"}, {"Status", "Cancelada", "Servico.Valores.ValorIssRetido"}},
      {"SMARAPD: timbre sem separadores", P::proSMARAPD,
       "<nfdok><TimbreContribuinteLinha2>Rua Sem Numero</TimbreContribuinteLinha2>"
       "<TimbreContribuinteLinha3>Cidade</TimbreContribuinteLinha3></nfdok>",
       {"PrestadorServico.Endereco.Numero=Rua Sem Numero"},
       {"PrestadorServico.Endereco.Bairro", "PrestadorServico.Endereco.UF", "PrestadorServico.Endereco.xMunicipio"}},
      {"SMARAPD: numero sem traco", P::proSMARAPD,
       "<nfdok><TimbreContribuinteLinha2>Rua A, 10</TimbreContribuinteLinha2></nfdok>",
       {"PrestadorServico.Endereco.Endereco=Rua A", "PrestadorServico.Endereco.Numero=10"},
       {"PrestadorServico.Endereco.Bairro"}},
      {"IPM: tipo J com 13 digitos, numero preenchido", P::proIPM,
       "<nfse><nf><numero>7</numero><numero_nfse>8</numero_nfse><data_nfse>01/01/2020</data_nfse></nf>"
       "<tomador><tipo>J</tipo><cpfcnpj>1222333000181</cpfcnpj></tomador><itens></itens></nfse>",
       {"Numero=7", "Tomador.IdentificacaoTomador.CpfCnpj=01222333000181"}, {"DataEmissao", "SeriePrestacao"}},
      {"IPM: tipo F com 9 digitos; tipo F nao corta 14", P::proIPM,
       "<nfse><tomador><tipo>F</tipo><cpfcnpj>144477735</cpfcnpj></tomador></nfse>",
       {"Tomador.IdentificacaoTomador.CpfCnpj=00144477735"}, {}},
      {"IPM: documento longo nunca e cortado", P::proIPM,
       "<nfse><tomador><tipo>F</tipo><cpfcnpj>11222333000181</cpfcnpj></tomador></nfse>",
       {"Tomador.IdentificacaoTomador.CpfCnpj=11222333000181"}, {}},
      {"AssessorPublico: sem mes e ano, sem RETIDO", P::proAssessorPublico,
       "<NOTA><RPS>1</RPS></NOTA>", {"Competencia=/", "PrestadorServico.Endereco.Endereco= , "},
       {"Servico.Valores.IssRetido"}},
      {"Giap: sem ISS retido", P::proGiap,
       "<notaFiscal><detalheServico><issRetido>0</issRetido><item><valor>1000</valor><aliquota>2</aliquota></item></detalheServico></notaFiscal>",
       {"Servico.Valores.ValorIss=20.00", "Servico.Valores.BaseCalculo=1000.00"},
       {"Servico.Valores.IssRetido"}},
      {"SigISS: NAO e sem OpcaoSimples", P::proSigIss,
       "<DadosNota><autenticidade>A</autenticidade><valor>10</valor><ISSRetido>NAO</ISSRetido></DadosNota>",
       {"CodigoVerificacao=A"},
       {"Servico.Valores.IssRetido", "OptanteSimplesNacional", "Servico.Valores.ValorIssRetido"}},
      {"SigISS: retido com ponto decimal", P::proSigIss,
       "<DadosNota><autenticidade>A</autenticidade><valor>200</valor><ISSRetido>4.00</ISSRetido></DadosNota>",
       {"Servico.Valores.ValorIssRetido=4.00", "Servico.Valores.ValorLiquidoNfse=196.00"}, {}},
      {"SigISS: texto nao numerico retem com 0", P::proSigIss,
       "<DadosNota><autenticidade>A</autenticidade><valor>10</valor><ISSRetido>SIM</ISSRetido></DadosNota>",
       {"Servico.Valores.IssRetido=stRetencao", "Servico.Valores.ValorLiquidoNfse=10.00"},
       {"Servico.Valores.ValorIssRetido"}},
  });
  // These two readers refuse incomplete markup: opening tags that are never closed, or a closing
  // tag without its opening one, give false.
  LerTexto(P::proGiap, "<notaFiscal><dadosPrestador>", false);
  LerTexto(P::proSigIss, "<x></autenticidade>", false);
}

// Sums come from one reading's items: a second reading into the same record
// gives the same values.
TEST(NFSeRPlanos, LerDuasVezesDaOsMesmosValores) {
  const TCaso casos[] = {
      {"governa_nfse.xml", P::proGoverna, ""},
      {"smarapd_nfse.xml", P::proSMARAPD, ""},
      {"assessor_publico_nota.xml", P::proAssessorPublico, ""},
  };
  for (const TCaso& c : casos) {
    TNFSe nfse;
    TNFSeR r(&nfse);
    r.Provedor = c.provedor;
    r.Leitor.Arquivo = tv::testing::ReadFile(kDados / c.fixture);
    r.LerXml();
    // A copy of the whole group, not a reference, since the next reading overwrites the original.
    const TValores antes = nfse.Servico.Valores;
    r.LerXml();
    EXPECT_EQ(nfse.Servico.Valores.ValorServicos, antes.ValorServicos) << c.fixture;
    EXPECT_EQ(nfse.Servico.Valores.ValorLiquidoNfse, antes.ValorLiquidoNfse) << c.fixture;
    // The withholdings are compared as well, because a sum carried over from the first reading
    // could hide there while the service amount is right.
    EXPECT_EQ(nfse.Servico.Valores.OutrasRetencoes, antes.OutrasRetencoes) << c.fixture;
  }
}

// The two bounds are taken on either side of the reading, so dhRecebimento has to be set by LerXml
// itself. A date taken from the note's text would fall outside them.
TEST(NFSeRPlanos, RecebimentoEOMomentoDaLeitura) {
  for (const TCaso& c : {TCaso{"sp_nfse.xml", P::proSP, ""}, TCaso{"sigiss_nfse.xml", P::proSigIss, ""},
                         TCaso{"governa_nfse.xml", P::proGoverna, ""}}) {
    TNFSe nfse;
    TNFSeR r(&nfse);
    r.Provedor = c.provedor;
    r.Leitor.Arquivo = tv::testing::ReadFile(kDados / c.fixture);
    const TDateTime antes = tv::Date();
    ASSERT_TRUE(r.LerXml()) << c.fixture;
    EXPECT_GE(nfse.dhRecebimento, antes) << c.fixture;
    EXPECT_LE(nfse.dhRecebimento, tv::Now()) << c.fixture;
  }
}

// One case for each kind of value: an impossible date, an amount written as a word, and a bad day
// beside a valid time. Every case has its own record, as an exception may leave one half filled.
TEST(NFSeRPlanos, DatasMalFormadasLevantam) {
  for (const auto& [provedor, texto] : std::vector<std::pair<P, std::string>>{
           {P::proCONAM, Conam("<DtEmi>32/13/2024</DtEmi>")},
           {P::proGoverna, "<Nfse><VlrUnt>dez</VlrUnt></Nfse>"},
           {P::proAssessorPublico, "<NOTA><RPS>1</RPS><DATA>xx/06/2023</DATA><HORA>10:00:00</HORA></NOTA>"}}) {
    TNFSe nfse;
    TNFSeR r(&nfse);
    r.Provedor = provedor;
    r.Leitor.Arquivo = texto;
    EXPECT_THROW(r.LerXml(), EConvertError) << texto;
  }
}

// ---- Agili ------------------------------------------------------------------------

TEST(NFSeRAgili, FixturesDaoSeusDespejos) {
  ConferirCasos({{"agili_nfse.xml", P::proAgiliv2, "agili_nfse.dump"}});
}

// The credentials belong to the caller and are needed after the reading, so Prestador keeps them
// while its Cnpj is filled from the note. The key read with the note goes to PrestadorServico and
// does not replace the caller's.
TEST(NFSeRAgili, CredenciaisDoRegistroFicam) {
  TNFSe nfse;
  nfse.Prestador.Senha = "senha";
  nfse.Prestador.FraseSecreta = "frase";
  nfse.Prestador.ChaveAcesso = "chave";
  TNFSeR r(&nfse);
  r.Provedor = P::proAgiliv2;
  r.Leitor.Arquivo = tv::testing::ReadFile(kDados / "agili_nfse.xml");
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(nfse.Prestador.Senha, "senha");
  EXPECT_EQ(nfse.Prestador.FraseSecreta, "frase");
  EXPECT_EQ(nfse.Prestador.ChaveAcesso, "chave");
  EXPECT_EQ(nfse.PrestadorServico.IdentificacaoPrestador.ChaveAcesso, std::string(32, '*'));
  EXPECT_EQ(nfse.Prestador.Cnpj, "11222333000181");
}

// The issue date matters to the cases: version 1 derives Competencia=03/2020 from it. The case
// without a date therefore builds its own Nfse.
std::string NotaAgili(const std::string& conteudo) {
  return "<Nfse><Numero>1</Numero><DataEmissao>2020-03-05T14:00:00</DataEmissao>" + conteudo + "</Nfse>";
}

TEST(NFSeRAgili, Variantes) {
  // One item with quantity 4 and an amount of 100.00, which can be read as a line total or as a
  // unit price. The note's total decides which.
  const std::string item =
      "<ListaServico><DadosServico><Quantidade>4</Quantidade><ValorServico>100.00</ValorServico>"
      "</DadosServico></ListaServico>";
  // The item's 100.00 does not match the total of 90.00, so it is a unit price and the line comes
  // to 4 x 100.00 = 400.00. Version 1 withholds the tax only when ISSQNRetido is present with 1.
  // In an RPS, the item codes are brought to two digits on each side, so 7.02 becomes 07.02 and 7
  // becomes 07.01. Servico.ItemListaServico instead keeps the text as read, here the 7 of the last
  // item.
  ConferirVariantes({
      {"itens que nao somam o total sao precos unitarios", P::proAgiliv2,
       NotaAgili("<InfDeclaracaoPrestacaoServico><ValorServicos>90.00</ValorServicos>" + item +
                 "</InfDeclaracaoPrestacaoServico>"),
       {"Servico.ItemServico[0].ValorUnitario=100.00", "Servico.ItemServico[0].ValorTotal=400.00"}, {}},
      {"-8 nao cancelada", P::proAgiliv2, NotaAgili("<SituacaoNfse><Codigo>-8</Codigo></SituacaoNfse>"),
       {"Situacao=-8"}, {"Cancelada", "MotivoCancelamento"}},
      {"versao 1 sem ISSQNRetido nao retem; -8 de exigibilidade e exigivel", P::proAgili,
       NotaAgili("<InfDeclaracaoPrestacaoServico><ValorISSQNCalculado>3.00</ValorISSQNCalculado>"
                 "</InfDeclaracaoPrestacaoServico><ExigibilidadeISSQN><Codigo>-8</Codigo></ExigibilidadeISSQN>"),
       {"Servico.Valores.ValorIss=3.00", "Competencia=03/2020"},
       {"Servico.Valores.ValorIssRetido", "Servico.ExigibilidadeISS"}},
      {"versao 1 sem data de emissao: sem competencia", P::proAgili,
       "<Nfse><Numero>1</Numero><InfDeclaracaoPrestacaoServico><ValorISSQNCalculado>3.00"
       "</ValorISSQNCalculado></InfDeclaracaoPrestacaoServico></Nfse>",
       {"Numero=1", "Servico.Valores.ValorIss=3.00"}, {"Competencia", "DataEmissao"}},
      {"versao 1 com ISSQNRetido 1 retem", P::proAgili,
       NotaAgili("<InfDeclaracaoPrestacaoServico><ValorISSQNCalculado>3.00</ValorISSQNCalculado>"
                 "<ISSQNRetido>1</ISSQNRetido></InfDeclaracaoPrestacaoServico>"),
       {"Servico.Valores.ValorIssRetido=3.00"}, {}},
      {"RPS: ItemLei116 reformatado e o texto lido", P::proAgili,
       "<Rps><ListaServico><DadosServico><ItemLei116>14.01</ItemLei116></DadosServico>"
       "<DadosServico><ItemLei116>7.02</ItemLei116></DadosServico><DadosServico><ItemLei116>7</ItemLei116>"
       "</DadosServico></ListaServico><InfDeclaracaoPrestacaoServico><ResponsavelISSQN><Codigo>-2</Codigo>"
       "</ResponsavelISSQN></InfDeclaracaoPrestacaoServico></Rps>",
       {"Servico.ItemServico[0].CodLCServ=14.01", "Servico.ItemServico[1].CodLCServ=07.02",
        "Servico.ItemServico[2].CodLCServ=07.01", "Servico.ItemListaServico=7"}, {}},
  });
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = P::proAgiliv2;
  // A situation code must be a number, negative ones included: -8 above is read, while X raises
  // the error.
  r.Leitor.Arquivo = NotaAgili("<SituacaoNfse><Codigo>X</Codigo></SituacaoNfse>");
  EXPECT_THROW(r.LerXml(), EConvertError);
}

}  // namespace

namespace {

// ---- Amounts outside the fixed-point range ------------------------------------------

// An amount that does not fit is a malformed value: the conversion error
// names the field and its text, in every layout.
TEST(NFSeRValores, ForaDoIntervaloLevantaComONome) {
  // The amount's element is placed between `antes` and `depois`, which open and close the groups
  // around it. The field name is kept apart because the error message is searched for it.
  const struct {
    P provedor;
    const char* antes;
    const char* campo;
    const char* depois;
  } casos[] = {
      {P::proWebISSv2,
       "<CompNfse><Nfse><InfNfse><Numero>1</Numero><DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico>"
       "<Servico><Valores>",
       "ValorServicos", "</Valores></Servico></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico>"
                        "</InfNfse></Nfse></CompNfse>"},
      {P::proGINFES, "<CompNfse><Nfse><InfNfse><Numero>1</Numero><Servico><Valores>", "ValorServicos",
       "</Valores></Servico></InfNfse></Nfse></CompNfse>"},
      {P::proInfisc, "<NFS-e><infNFSe versao=\"1\"><total>", "vServ", "</total></infNFSe></NFS-e>"},
      {P::proSigIss, "<DadosNota><autenticidade>A</autenticidade>", "valor", "</DadosNota>"},
      {P::proAgiliv2, "<Nfse><Numero>1</Numero><InfDeclaracaoPrestacaoServico>", "ValorServicos",
       "</InfDeclaracaoPrestacaoServico></Nfse>"},
  };
  for (const auto& c : casos) {
    // An exponent, a long positive and a long negative number. All three lie beyond a signed
    // 64-bit integer even before any decimals are counted.
    for (const std::string valor : {"1e20", "12345678901234567890", "-99999999999999999999"}) {
      TNFSe nfse;
      TNFSeR r(&nfse);
      r.Provedor = c.provedor;
      r.Leitor.Arquivo = std::string(c.antes) + "<" + c.campo + ">" + valor + "</" + c.campo + ">" + c.depois;
      // Caught by hand because EXPECT_THROW would not give access to the message. An exception of
      // another type is not caught and fails the test.
      try {
        r.LerXml();
        // Reached only when the reading accepted the amount, whether it was cut, wrapped or stored
        // as zero.
        ADD_FAILURE() << c.campo << " " << valor << ": no error";
      } catch (const EConvertError& e) {
        const std::string texto = e.what();
        EXPECT_NE(texto.find(std::string("<") + c.campo + ">"), std::string::npos) << texto;
        // The text has to appear as it stood in the document: a converted or rounded number would
        // not help to find the wrong entry.
        EXPECT_NE(texto.find(valor), std::string::npos) << texto;
      }
    }
    // The largest amount that fits is read as it is.
    TNFSe nfse;
    // A new reader and record, so nothing left by the failed readings can affect this one. It
    // guards against a range check that refuses too much.
    TNFSeR r(&nfse);
    r.Provedor = c.provedor;
    r.Leitor.Arquivo = std::string(c.antes) + "<" + c.campo + ">900000000000000</" + c.campo + ">" + c.depois;
    EXPECT_NO_THROW(r.LerXml()) << c.campo;
  }
}

}  // namespace
