// The ABRASF readers, version 2 and version 1: each case is a fixture read
// with a provider and compared, as a whole, with its expected dump (only
// what the reading changed in a new record).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "nfse_model/nfse_classes.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/tests/suporte/nfse_despejo.h"
#include "platform/process/process.h"
#include "testing/esquemas.h"
#include "testing/temp_folder.h"

namespace {

using P = TnfseProvedor;
namespace fs = std::filesystem;

// Reads RPS and NFS-e documents through TNFSeR into a TNFSe record and judges the result as lines
// of the form "field=value", one for each field that differs from a new record. Whole fixtures go
// through Ler and are compared with dump files; short texts written in the tests go through
// LerTexto and are mostly searched for single lines. In both, the provider and the text are set on
// the reader before LerXml, and the record is turned into lines afterwards. The later tests work
// on TNFSeR directly where they need an exception, a reused reader or a numeric field.
const fs::path kDados = NFSE_READERS_TESTDATA_DIR;

// One fixture may appear in several rows: the version 2 RPS is read as ABRASFv2 and as Fiorilli,
// each with a dump of its own, because the provider changes what the same text yields.
struct TCaso {
  const char* fixture;
  P provedor;
  const char* esperado;
};

// The record is declared before the reader, which holds a pointer to it, so it outlives the
// reader. The lines are returned by value and stay valid once both are gone. A wrong return value
// of LerXml is reported with the fixture's path but does not stop the reading, so the dump
// comparison still runs.
NFSeDespejo::TLinhas Ler(const fs::path& fixture, P provedor, bool esperado = true) {
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = provedor;
  r.Leitor.Arquivo = tv::testing::ReadFile(fixture);
  EXPECT_EQ(r.LerXml(), esperado) << fixture;
  return NFSeDespejo::DespejarAlteracoes(nfse);
}

// The version 2 fixtures are documents of the published schema (the copy the
// writer tests validate against).
TEST(NFSeRABRASF, FixturesDaVersao2SeguemOEsquema) {
  const fs::path esquema = tv::testing::Esquema("abrasf-2.02/nfse.xsd");
  for (const char* f : {"abrasf_v2_rps.xml", "abrasf_v2_nfse.xml"}) {
    std::string saida;
    tv::process::TOpcoesInicio op;
    // The program is given by its bare name, so it has to be looked up on the PATH; the test needs
    // xmllint to be installed there.
    op.ProcurarNoPath = true;
    // An exit status of 0 means that the document is valid. The option --nonet keeps the parser
    // from fetching anything over the network, and --noout keeps the document out of the captured
    // text, which is shown when the check fails.
    EXPECT_EQ(tv::process::ExecutarCapturando(
                  {"xmllint", "--noout", "--nonet", "--schema", esquema.string(),
                   (kDados / f).string()},
                  saida, op),
              0)
        << saida;
  }
}

// Compares every changed field, so a field that is newly read, or no longer read, fails the test
// even when no row was written with it in mind.
TEST(NFSeRABRASF, FixturesDaoSeusDespejos) {
  const TCaso casos[] = {
      {"abrasf_v2_rps.xml", P::proABRASFv2, "abrasf_v2_rps.dump"},
      {"abrasf_v2_rps.xml", P::proFiorilli, "abrasf_v2_rps_fiorilli.dump"},
      {"abrasf_v2_nfse.xml", P::proABRASFv2, "abrasf_v2_nfse.dump"},
      {"abrasf_v2_nfse_plana.xml", P::proABRASFv2, "abrasf_v2_nfse_plana.dump"},
      {"abrasf_v1_rps.xml", P::proGINFES, "abrasf_v1_rps.dump"},
      {"abrasf_v1_nfse.xml", P::proABRASFv1, "abrasf_v1_nfse.dump"},
  };
  for (const TCaso& c : casos) {
    const auto atual = Ler(kDados / c.fixture, c.provedor);
    // A dump to look at: NFSE_GRAVAR_DESPEJOS writes the actual one over the
    // expected file (and the test then fails).
    if (std::getenv("NFSE_GRAVAR_DESPEJOS")) {
      // Binary mode keeps the line ends as they are on every platform. The temporary stream is
      // closed at the end of the statement, so the file is complete before it is read back below.
      std::ofstream(kDados / c.esperado, std::ios::binary)
          << "# What reading " << c.fixture << " changes in a new record.\n"
          << NFSeDespejo::Juntar(atual);
      // A non-fatal failure: the loop goes on, and a single run rewrites the dumps of all the
      // rows.
      ADD_FAILURE() << "written: " << c.esperado;
    }
    // The heading line written above begins with # and is not part of the current lines, so the
    // comparison relies on LerDespejo leaving it out.
    const auto esperado = NFSeDespejo::LerDespejo(kDados / c.esperado);
    // Joined into one text, so that a mismatch is shown as a difference between lines rather than
    // as two long lists.
    EXPECT_EQ(NFSeDespejo::Juntar(atual), NFSeDespejo::Juntar(esperado)) << c.esperado;
  }
}


// A row states only the lines that matter to its provider. Other lines may be present and are not
// checked, unlike in the fixture test.
struct TVariante {
  const char* nome;
  P provedor;
  std::string texto;
  std::vector<const char*> linhas;  // lines the reading must produce
};

// Drops the return value of LerXml, so the callers judge only the record. An exception from the
// reading still passes through to the test.
NFSeDespejo::TLinhas LerTexto(P provedor, const std::string& texto) {
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = provedor;
  r.Leitor.Arquivo = texto;
  r.LerXml();
  return NFSeDespejo::DespejarAlteracoes(nfse);
}

// An NFS-e in the flat form with the given InfNfse content.
std::string Plana(const std::string& conteudo) {
  return "<CompNfse><Nfse><InfNfse>" + conteudo + "</InfNfse></Nfse></CompNfse>";
}

// The amounts agree with each other: 2 percent of 1000.00 is the 20.00 of ValorIss. The retention
// flag is set but no retained amount is given, so a reader has to derive it, and the net value
// becomes 1000.00 - 20.00 = 980.00.
const std::string kServicoRetido =
    "<Servico><Valores><ValorServicos>1000.00</ValorServicos><ValorIss>20.00</ValorIss>"
    "<Aliquota>2</Aliquota></Valores><IssRetido>1</IssRetido></Servico>";

TEST(NFSeRABRASF, VariantesDosProvedores) {
  const TVariante casos[] = {
      {"ISS retido sem valor retido: WebISSv2 move o ISS", P::proWebISSv2, Plana(kServicoRetido),
       {"Servico.Valores.ValorIssRetido=20.00", "Servico.Valores.ValorLiquidoNfse=980.00"}},
      {"Goiania calcula o retido pela aliquota", P::proGoiania,
       Plana("<Servico><Valores><ValorServicos>1000.00</ValorServicos><ValorIss>7.00</ValorIss>"
             "<Aliquota>2</Aliquota></Valores><IssRetido>1</IssRetido></Servico>"),
       {"Servico.Valores.ValorIssRetido=20.00"}},
      {"Actconv202 guarda a aliquota em percentual", P::proActconv202,
       Plana("<Servico><Valores><ValorServicos>10</ValorServicos><Aliquota>0.05</Aliquota>"
             "</Valores></Servico>"),
       {"Servico.Valores.Aliquota=5"}},
      {"SigCorp monta a competencia e le a data com o mes primeiro", P::proSigCorp,
       Plana("<DeclaracaoPrestacaoServico><Competencia>20191</Competencia><Rps><DataEmissao>"
             "12/31/2019 10:20:30 AM</DataEmissao><IdentificacaoRps><Numero>1</Numero>"
             "<Tipo>3</Tipo></IdentificacaoRps></Rps></DeclaracaoPrestacaoServico>"),
       {"Competencia=2019/01", "DataEmissaoRps=2019-12-31 10:20:30", "IdentificacaoRps.Numero=1"}},
      {"SystemPro: um item por Servico, impostos somados", P::proSystemPro,
       Plana("<Servico><Valores><ValorServicos>10</ValorServicos><ValorPis>1.00</ValorPis>"
             "</Valores></Servico><Servico><Valores><ValorServicos>20</ValorServicos>"
             "<ValorPis>2.50</ValorPis></Valores></Servico>"),
       {"Servico.ItemServico.Count=2", "Servico.ItemServico[0].Quantidade=1.00",
        "Servico.ItemServico[1].ValorTotal=20.00", "Servico.Valores.ValorPis=3.50"}},
      {"Centi le a retencao na sua propria tabela", P::proCenti,
       Plana("<Servico><IssRetido>0</IssRetido></Servico>"),
       {"Servico.ResponsavelRetencao=rtPrestador"}},
      {"Centi plana guarda servico, prestador e tomador", P::proCenti,
       Plana("<IssRetido>1</IssRetido><Servico><Valores><ValorServicos>10.00</ValorServicos></Valores>"
             "<Discriminacao>D</Discriminacao></Servico><Prestador><InscricaoMunicipal>5</InscricaoMunicipal>"
             "</Prestador><Tomador><RazaoSocial>T</RazaoSocial></Tomador>"),
       {"Servico.Valores.IssRetido=stRetencao", "Servico.Valores.ValorServicos=10.00",
        "Servico.Discriminacao=D", "Prestador.InscricaoMunicipal=5", "Tomador.RazaoSocial=T"}},
      {"EnderecoPrestadorServico com o codigo do pais", P::proWebISSv2,
       Plana("<EnderecoPrestadorServico><Endereco>Rua A</Endereco><CodigoPais>1058</CodigoPais>"
             "</EnderecoPrestadorServico>"),
       {"PrestadorServico.Endereco.Endereco=Rua A", "PrestadorServico.Endereco.CodigoPais=1058"}},
      {"RJ: item de cinco digitos inteiro", P::proRJ,
       Plana("<Servico><ItemListaServico>14012</ItemListaServico></Servico>"),
       {"Servico.ItemListaServico=14012"}},
      {"RJ: item de quatro digitos", P::proRJ, Plana("<Servico><ItemListaServico>7.02</ItemListaServico></Servico>"),
       {"Servico.ItemListaServico=0702"}},
      {"SisPMJP: item de cinco digitos inteiro", P::proSisPMJP,
       Plana("<Servico><ItemListaServico>14.012</ItemListaServico></Servico>"),
       {"Servico.ItemListaServico=14012"}},
      {"ABase le a data e a situacao na declaracao", P::proABase,
       Plana("<DataEmissao>2024-01-03T10:00:00</DataEmissao><DeclaracaoPrestacaoServico>"
             "<DataEmissao>2024-01-02</DataEmissao><Status>2</Status>"
             "<Servico><Exigibilidade>3</Exigibilidade></Servico></DeclaracaoPrestacaoServico>"),
           
       {"DataEmissaoRps=2024-01-02 00:00:00", "Cancelada=snSim",
        "Servico.ExigibilidadeISS=exiIsencao"}},
      {"ISSJoinville: numero da RPS em NumeroRps", P::proISSJoinville,
       "<CompNfse><Nfse><InfNfse><InfNfse><NumeroRps>88</NumeroRps></InfNfse></InfNfse></Nfse>"
       "</CompNfse>",
       {"IdentificacaoRps.Numero=88"}},
      {"WebISS versao 1: aliquota em fracao", P::proWebISS,
       Plana("<Servico><Valores><ValorServicos>10</ValorServicos><Aliquota>0.05</Aliquota>"
             "</Valores></Servico>"),
       {"Servico.Valores.Aliquota=5"}},
      {"ISSNet: aliquota zero cai em AliquotaServicos", P::proISSNet,
       Plana("<Servico><Valores><Aliquota>0</Aliquota><AliquotaServicos>3</AliquotaServicos>"
             "</Valores><MunicipioPrestacaoServico>4106902</MunicipioPrestacaoServico></Servico>"),
           
       {"Servico.Valores.Aliquota=3", "Servico.CodigoMunicipio=4106902"}},
      {"SimplISS: total dos itens", P::proSimplISS,
       Plana("<Servico><ItensServico><Descricao>a</Descricao><Quantidade>3</Quantidade>"
             "<ValorUnitario>2.50</ValorUnitario></ItensServico></Servico>"),
       {"Servico.ItemServico[0].ValorTotal=7.50"}},
      {"Elotech: a chave de acesso que o cancelamento nomeia", P::proElotech,
       Plana("<Numero>7</Numero><ChaveAcesso>0f1e2d3c4b5a69788796a5b4c3d2e1f0</ChaveAcesso>"),
       {"ChaveNFSe=0f1e2d3c4b5a69788796a5b4c3d2e1f0"}},
      {"Betha: condicao de pagamento e parcelas", P::proBetha,
       Plana("<CondicaoPagamento><Condicao>A_PRAZO</Condicao><QtdParcela>1</QtdParcela>"
             "<Parcelas><Parcela>1</Parcela><DataVencimento>2024-07-01T00:00:00</DataVencimento>"
             "<Valor>50.00</Valor></Parcelas></CondicaoPagamento>"),
       {"CondicaoPagamento.Parcelas.Count=1", "CondicaoPagamento.Parcelas[0].Valor=50.00",
        "CondicaoPagamento.QtdParcela=1"}},
  };
  for (const TVariante& c : casos) {
    const auto linhas = LerTexto(c.provedor, c.texto);
    // Each expected line must equal a whole line, not just a part of one, so "Aliquota=5" would
    // not be met by "Aliquota=50". The failure text lists everything that was read.
    for (const char* esperada : c.linhas)
      EXPECT_NE(std::find(linhas.begin(), linhas.end(), esperada), linhas.end())
          << c.nome << ": " << esperada << "\n" << NFSeDespejo::Juntar(linhas);
  }
}

TEST(NFSeRABRASF, RpsVersao2CasosDeBorda) {
  // Twelve Servico groups in the list give ten items.
  std::string lista = "<Rps><ListaServicos>";
  // Two groups more than the ten items that are kept, so the count shows that the surplus is
  // dropped without an error.
  for (int i = 0; i < 12; ++i) lista += "<Servico><Discriminacao>s</Discriminacao></Servico>";
  lista += "</ListaServicos></Rps>";
  NFSeDespejo::TLinhas foraDosItens;
  // The prefix ends in a bracket, so the lines of the single items are set aside while
  // "Servico.ItemServico.Count" stays in the list and is compared below.
  for (const std::string& l : LerTexto(P::proABRASFv2, lista))
    if (l.rfind("Servico.ItemServico[", 0) != 0) foraDosItens.push_back(l);
  EXPECT_EQ(foraDosItens,
            (NFSeDespejo::TLinhas{"Servico.ItemListaServico=00.01", "Servico.ItemServico.Count=10",
                                  "Servico.ResponsavelRetencao=rtPrestador"}))
      << "a document without a declaration changes only what the list holds";
  // Without IssRetido nothing is retained, also where the retained amount
  // would be the ISS.
  const auto fiorilli = LerTexto(
      P::proFiorilli,
      "<Rps><InfDeclaracaoPrestacaoServico><Servico><Valores><ValorServicos>100.00</ValorServicos>"
      "<ValorPis>0.65</ValorPis><ValorIss>5.00</ValorIss></Valores></Servico>"
      "<Tomador><Endereco><Endereco>Rua</Endereco></Endereco></Tomador>"
      "</InfDeclaracaoPrestacaoServico></Rps>");
  // The net value is 100.00 - 0.65 = 99.35: PIS is taken off, but the ISS of 5.00 is not, since
  // nothing is retained. The address has no municipality code, and its field becomes 00000 instead
  // of staying empty.
  for (const char* l : {"Servico.Valores.ValorLiquidoNfse=99.35", "Tomador.Endereco.Endereco=Rua",
                        "Tomador.Endereco.CodigoMunicipio=00000"})
    EXPECT_NE(std::find(fiorilli.begin(), fiorilli.end(), l), fiorilli.end()) << l;
  // Looks for the name anywhere in a line, so it covers both the retention flag and the retained
  // amount: neither may differ from a new record.
  EXPECT_EQ(std::count_if(fiorilli.begin(), fiorilli.end(),
                          [](const std::string& l) { return l.find("IssRetido") != std::string::npos; }),
            0);
}

// The first part is the Fiorilli document of the previous test with IssRetido set to 1. The second
// shows what a version 1 RPS loses without its InfRps group: NaturezaOperacao 2 comes out as no0
// and the OptanteSimplesNacional of 1 leaves no line, while the date is still read. The full list
// is compared there, so nothing else may change.
TEST(NFSeRABRASF, RpsCasosDeBorda) {
  // Retained: the retained amount is the ISS and leaves the net value.
  const auto retido = LerTexto(
      P::proFiorilli,
      "<Rps><InfDeclaracaoPrestacaoServico><Servico><Valores><ValorServicos>100.00</ValorServicos>"
      "<ValorPis>0.65</ValorPis><ValorIss>5.00</ValorIss></Valores><IssRetido>1</IssRetido>"
      "</Servico></InfDeclaracaoPrestacaoServico></Rps>");
  // 100.00 less the PIS of 0.65 and the retained ISS of 5.00 is 94.35.
  EXPECT_NE(std::find(retido.begin(), retido.end(), "Servico.Valores.ValorLiquidoNfse=94.35"),
            retido.end());
  // Version 1 without InfRps: the date, but no codes.
  EXPECT_EQ(LerTexto(P::proGINFES,
                     "<Rps><DataEmissao>2024-01-05</DataEmissao><NaturezaOperacao>2"
                     "</NaturezaOperacao><OptanteSimplesNacional>1</OptanteSimplesNacional></Rps>"),
            (NFSeDespejo::TLinhas{"DataEmissaoRps=2024-01-05 00:00:00", "NaturezaOperacao=no0"}));
}

// A malformed date is not turned into an empty one: EConvertError leaves LerXml, and whoever reads
// a document has to be ready for it. An empty date element is different and raises nothing.
TEST(NFSeRABRASF, DataMalformadaChegaAQuemLe) {
  // ProTecnos reads its competence as a date and time: a bare date is malformed.
  TNFSe rps;
  TNFSeR leitor(&rps);
  leitor.Provedor = P::ProTecnos;
  leitor.Leitor.Arquivo =
      "<Rps><InfDeclaracaoPrestacaoServico><Competencia>2024-05-01</Competencia>"
      "</InfDeclaracaoPrestacaoServico></Rps>";
  EXPECT_THROW(leitor.LerXml(), EConvertError);

  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = P::proABRASFv2;
  r.Leitor.Arquivo = Plana("<DataEmissao>17/xx/2024 10:00:00</DataEmissao>");
  // The month "xx" is no number, so the text cannot be converted. This goes through the NFS-e
  // form, where the case above goes through the RPS form.
  EXPECT_THROW(r.LerXml(), EConvertError);

  // Absent or empty, a date is the zero date and a competence empty.
  EXPECT_EQ(LerTexto(P::ProTecnos, Plana("<DataEmissao></DataEmissao><Competencia/>")),
            (NFSeDespejo::TLinhas{"NaturezaOperacao=no0"}));
}

// A reader used for a second document reads nothing of the first one: the
// second reading gives what a new reader gives.
TEST(NFSeRABRASF, LeitorReusadoNaoLevaODocumentoAnterior) {
  // Holds almost nothing, so a value left over from the first document would show up in the
  // result.
  const std::string segunda = "<CompNfse><Nfse><Numero>9</Numero></Nfse></CompNfse>";
  TNFSe primeira, reusada;
  TNFSeR r(&primeira);
  r.Provedor = P::proWebISSv2;
  r.Leitor.Arquivo = tv::testing::ReadFile(kDados / "abrasf_v2_nfse.xml");
  ASSERT_TRUE(r.LerXml());
  // Makes sure that the first document did fill the service amounts; had it given nothing, a leak
  // into the second reading could not be noticed.
  ASSERT_FALSE(primeira.Servico.Valores.ValorServicos.IsZero());
  // The reader is pointed at an empty record, so any leftover in it must come from the reader's
  // own state and not from the fields of the first record.
  r.NFSe = &reusada;
  r.Leitor.Arquivo = segunda;
  r.LerXml();
  TNFSe nova;
  TNFSeR n(&nova);
  n.Provedor = P::proWebISSv2;
  n.Leitor.Arquivo = segunda;
  n.LerXml();
  // The two readings happen at different moments, so the receipt time may differ between them and
  // is removed from both sides. The list is taken by value, and only the copy is changed.
  auto semRelogio = [](NFSeDespejo::TLinhas l) {
    std::erase_if(l, [](const std::string& s) { return s.rfind("dhRecebimento=", 0) == 0; });
    return l;
  };
  EXPECT_EQ(NFSeDespejo::Juntar(semRelogio(NFSeDespejo::DespejarAlteracoes(reusada))),
            NFSeDespejo::Juntar(semRelogio(NFSeDespejo::DespejarAlteracoes(nova))));
}

// An empty number does not take the number of the provider's address.
TEST(NFSeRABRASF, NumeroVazioNaoTomaODoEndereco) {
  // The address number 1000 is the next Numero in the text after the empty one, which a search by
  // tag name alone could land on.
  const auto linhas = LerTexto(P::proWebISSv2,
                               Plana("<Numero/><PrestadorServico><Endereco><Endereco>Rua A</Endereco>"
                                     "<Numero>1000</Numero></Endereco></PrestadorServico>"));
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "PrestadorServico.Endereco.Numero=1000"), linhas.end());
  // Only a line that starts with "Numero=" is the note's own number; the address line contains the
  // same word further on and does not match.
  EXPECT_EQ(std::find_if(linhas.begin(), linhas.end(), [](const std::string& l) { return l.rfind("Numero=", 0) == 0; }),
            linhas.end())
      << NFSeDespejo::Juntar(linhas);
}

// Providers that write the rate as a fraction also send it already in percent
// in some documents: 1 or more stands as it is, a fraction is multiplied, and
// the product is the decimal one.
TEST(NFSeRABRASF, AliquotaEmFracaoOuJaEmPercentual) {
  // The two halves of a document around its rate, so that each form can be tried with every rate
  // in the list.
  struct TForma {
    const char* nome;
    P provedor;
    std::string antes, depois;
  };
  const TForma formas[] = {
      {"NFS-e versao 1, Thema", P::proThema, "<CompNfse><Nfse><InfNfse><Servico><Valores><Aliquota>",
       "</Aliquota></Valores></Servico></InfNfse></Nfse></CompNfse>"},
      {"NFS-e versao 1, BHISS", P::proBHISS, "<CompNfse><Nfse><InfNfse><Servico><Valores><Aliquota>",
       "</Aliquota></Valores></Servico></InfNfse></Nfse></CompNfse>"},
      {"RPS versao 1, GINFES", P::proGINFES, "<Rps><InfRps><Servico><Valores><Aliquota>",
       "</Aliquota></Valores></Servico></InfRps></Rps>"},
      {"NFS-e versao 2, Actconv202", P::proActconv202, "<CompNfse><Nfse><InfNfse><Servico><Valores><Aliquota>",
       "</Aliquota></Valores></Servico></InfNfse></Nfse></CompNfse>"},
      {"NFS-e de SP", P::proSP, "<NFe><AliquotaServicos>", "</AliquotaServicos></NFe>"},
  };
  // The text sent and the percentage expected. 0.0275 is below 1 and becomes 2.75, while 2.5 is
  // already a percentage and stays 2.5; "5" and "5.0" must give the same value.
  const std::pair<const char*, double> aliquotas[] = {
      {"0.02", 2}, {"5", 5}, {"5.0", 5}, {"0.035", 3.5}, {"0.0275", 2.75}, {"2.5", 2.5}};
  for (const TForma& f : formas) {
    for (const auto& [texto, esperada] : aliquotas) {
      TNFSe nfse;
      TNFSeR r(&nfse);
      r.Provedor = f.provedor;
      r.Leitor.Arquivo = f.antes + texto + f.depois;
      r.LerXml();
      // Compared without tolerance, so a product that is off in its last binary digit fails. This
      // is why rates such as 0.035, which has no exact binary form, are in the list.
      EXPECT_EQ(nfse.Servico.Valores.Aliquota, esperada) << f.nome << ": " << texto;
    }
  }
}

}  // namespace
