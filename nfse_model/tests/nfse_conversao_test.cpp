// Code conversions, provider maps and operations, checked against the
// committed data files (read here independently of the generator) and against
// the cases that callers and stored files rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "helpers/utf8.h"
#include "nfse_model/nfse_conversao.h"

using namespace NFSeConversao;

namespace {

// Reads a tab-separated data file into rows of columns, skipping empty lines and those that begin
// with '#'. A file that cannot be opened gives no rows and no failure here; the totals checked by
// the tests are what reveal it.
std::vector<std::vector<std::string>> LerTsv(const std::string& nome) {
  std::ifstream f(std::string(NFSE_MODEL_DATA_DIR) + "/" + nome);
  std::vector<std::vector<std::string>> linhas;
  std::string linha;
  while (std::getline(f, linha)) {
    if (linha.empty() || linha[0] == '#') continue;
    std::vector<std::string> cols;
    std::stringstream ss(linha);
    std::string c;
    while (std::getline(ss, c, '\t')) cols.push_back(c);
    // getline returns no field after a final tab: "a", tab, "b", tab would give two columns. The
    // empty third one is added so that a row ending in an empty column can still be indexed.
    if (!linha.empty() && linha.back() == '\t') cols.emplace_back();
    linhas.push_back(cols);
  }
  return linhas;
}

using TParaCodigo = std::function<std::string(int)>;
using TParaValor = std::function<int(bool&, std::string_view, TnfseProvedor)>;

// Hides the enumeration type behind a plain ordinal, so that writers of different enumerations fit
// in one map. The cast checks no range; the caller keeps to ordinals of the right type.
template <class E>
TParaCodigo PC(std::string (*f)(E)) {
  return [f](int o) { return f(static_cast<E>(o)); };
}
// Wraps a reader that depends on no provider. The provider is accepted and ignored, which gives
// this reader the same signature as those that need it.
template <class E>
TParaValor PV(E (*f)(bool&, std::string_view)) {
  return [f](bool& ok, std::string_view t, TnfseProvedor) { return static_cast<int>(f(ok, t)); };
}
// The counterpart for a reader whose table depends on the provider, which is passed on.
// CodigoParaSituacaoTributaria is the one entry that uses it.
template <class E>
TParaValor PVP(E (*f)(bool&, std::string_view, TnfseProvedor)) {
  return [f](bool& ok, std::string_view t, TnfseProvedor p) { return static_cast<int>(f(ok, t, p)); };
}

// Every conversion by its name, so that the data file names the function to test.
const std::map<std::string, TParaCodigo> kParaCodigo = {
    {"StatusRPSParaCodigo", PC(StatusRPSParaCodigo)},
    {"NaturezaOperacaoParaCodigo", PC(NaturezaOperacaoParaCodigo)},
    {"ExigibilidadeISSParaCodigo", PC(ExigibilidadeISSParaCodigo)},
    {"RegimeEspecialTributacaoParaCodigo", PC(RegimeEspecialTributacaoParaCodigo)},
    {"SimNaoParaCodigo", PC(SimNaoParaCodigo)},
    {"SimNaoParaLetra", PC(SimNaoParaLetra)},
    {"TipoRPSParaCodigo", PC(TipoRPSParaCodigo)},
    {"CondicaoPagamentoParaNome", PC(CondicaoPagamentoParaNome)},
    {"CondicaoPagamentoParaCodigo", PC(CondicaoPagamentoParaCodigo)},
    {"SituacaoTributariaParaCodigo", PC(SituacaoTributariaParaCodigo)},
    {"ResponsavelRetencaoParaCodigo", PC(ResponsavelRetencaoParaCodigo)},
    {"TipoEmissaoParaCodigo", PC(TipoEmissaoParaCodigo)},
    {"EmpreitadaGlobalParaCodigo", PC(EmpreitadaGlobalParaCodigo)},
    {"FreteParaCodigo", PC(FreteParaCodigo)},
    {"TipoTributacaoRPSParaCodigo", PC(TipoTributacaoRPSParaCodigo)},
    {"CanhotoParaCodigo", PC(CanhotoParaCodigo)},
    {"RegRecParaCodigo", PC(RegRecParaCodigo)},
    {"FrmRecParaCodigo", PC(FrmRecParaCodigo)},
    {"OperacaoParaCodigo", PC(OperacaoParaCodigo)},
    {"TributacaoParaCodigo", PC(TributacaoParaCodigo)},
    {"UnidadeParaCodigo", PC(UnidadeParaCodigo)},
};
// The two maps do not mirror each other: CodigoParaSituacaoLote has no writer above, and
// FreteParaCodigo has no reader here. An entry added to either map also needs its name in
// nfse_conversoes.tsv, or the count at the end of the first test fails.
const std::map<std::string, TParaValor> kParaValor = {
    {"CodigoParaStatusRPS", PV(CodigoParaStatusRPS)},
    {"CodigoParaNaturezaOperacao", PV(CodigoParaNaturezaOperacao)},
    {"CodigoParaExigibilidadeISS", PV(CodigoParaExigibilidadeISS)},
    {"CodigoParaRegimeEspecialTributacao", PV(CodigoParaRegimeEspecialTributacao)},
    {"CodigoParaSimNao", PV(CodigoParaSimNao)},
    {"LetraParaSimNao", PV(LetraParaSimNao)},
    {"CodigoParaTipoRPS", PV(CodigoParaTipoRPS)},
    {"CodigoParaSituacaoLote", PV(CodigoParaSituacaoLote)},
    {"NomeParaCondicaoPagamento", PV(NomeParaCondicaoPagamento)},
    {"CodigoParaSituacaoTributaria", PVP(CodigoParaSituacaoTributaria)},
    {"CodigoParaResponsavelRetencao", PV(CodigoParaResponsavelRetencao)},
    {"CodigoParaTipoTributacaoRPS", PV(CodigoParaTipoTributacaoRPS)},
    {"CodigoParaOperacao", PV(CodigoParaOperacao)},
    {"CodigoParaTributacao", PV(CodigoParaTributacao)},
    {"CodigoParaUnidade", PV(CodigoParaUnidade)},
};

// The enumeration and table files joined by value name. `ordinal` is one flat map for all types,
// so a value name must be unique across them: a repeated name would overwrite the earlier ordinal.
struct TDados {
  std::map<std::string, std::vector<std::string>> valores;            // type -> values by ordinal
  std::map<std::string, int> ordinal;                                 // value -> ordinal
  std::map<std::string, std::vector<std::pair<std::string, int>>> tabelas;  // table -> (code, ordinal)
};

// The enumerations have to be loaded first, because the rows of the tables are turned into
// ordinals through them.
TDados Carregar() {
  TDados d;
  for (auto& l : LerTsv("nfse_enumeracoes.tsv")) {
    // The size before the push is the ordinal: the first value of a type finds an empty list and
    // gets 0, the next one 1. The order of the rows in the file must therefore be the order of the
    // enumeration.
    d.ordinal[l[1]] = static_cast<int>(d.valores[l[0]].size());
    d.valores[l[0]].push_back(l[1]);
  }
  // at() throws for a value name that the enumerations do not have, so a misspelled row stops the
  // test instead of quietly becoming ordinal 0.
  for (auto& l : LerTsv("nfse_tabelas.tsv")) d.tabelas[l[0]].push_back({l[2], d.ordinal.at(l[3])});
  return d;
}

}  // namespace

// Each row of the conversions file gives a table, its value type, the writer and the reader, with
// "-" for a direction that does not exist, and possibly a provider with a table of its own.
// Expected results are worked out from the data rows alone, never from the compiled tables.
TEST(ConversoesDeCodigos, EveryPairBothWaysWithFallbacksAndOkFlags) {
  const TDados d = Carregar();
  std::set<std::string> testadas;
  for (auto& conv : LerTsv("nfse_conversoes.tsv")) {
    const std::string& tabela = conv[0];
    const auto& linhas = d.tabelas.at(tabela);
    const int nValores = static_cast<int>(d.valores.at(conv[1]).size());
    testadas.insert(conv[2]);
    testadas.insert(conv[3]);
    if (conv[2] != "-") {
      const TParaCodigo& f = kParaCodigo.at(conv[2]);
      // Goes over the ordinals of the type and not over the rows of the table, so that values
      // without a code are checked as well.
      for (int o = 0; o < nValores; ++o) {
        std::string esperado;  // the last row of the value wins; none gives ""
        for (auto& [c, v] : linhas)
          if (v == o) esperado = c;
        EXPECT_EQ(f(o), esperado) << conv[2] << " ordinal " << o;
      }
    }
    if (conv[3] == "-") continue;
    const TParaValor& f = kParaValor.at(conv[3]);
    // The provider that reads with the variant table, and one that does not.
    std::vector<std::pair<TnfseProvedor, std::string>> leituras = {{TnfseProvedor::proNenhum, tabela}};
    if (conv[4] != "-") {
      // The column reads "provider=table". The part before '=' loses its three-letter prefix to
      // become the name that NomeParaProvedor knows; the part after it names the variant table.
      const std::string nome = conv[4].substr(0, conv[4].find('='));
      bool ok = false;
      const TnfseProvedor p = NomeParaProvedor(ok, nome.substr(3));
      // An unknown name would come back as proNenhum, and the variant table would then be compared
      // with the ordinary reading.
      ASSERT_TRUE(ok) << nome;
      leituras.push_back({p, conv[4].substr(conv[4].find('=') + 1)});
    }
    for (auto& [provedor, nomeTabela] : leituras) {
      const auto& tab = d.tabelas.at(nomeTabela);
      for (auto& [codigo, _] : tab) {
        // The code as written, in lower case and in upper case must all find the same row.
        for (const std::string& texto : {codigo, tv::LowerAscii(codigo), tv::UpperAscii(codigo)}) {
          int esperado = -1;  // the last matching row wins
          for (auto& [c, v] : tab)
            if (tv::SameTextAscii(c, texto)) esperado = v;
          // Starts as the opposite of what is expected, so a reader that never sets the flag
          // fails.
          bool ok = false;
          EXPECT_EQ(f(ok, texto, provedor), esperado) << conv[3] << " '" << texto << "'";
          EXPECT_TRUE(ok) << conv[3] << " '" << texto << "'";
        }
      }
      // No trimming, no reading as a number: the first row's value with ok false.
      for (const std::string& falha : {std::string("zz"), " " + tab[0].first + "x", tab.back().first + " ",
                                       "0" + tab.back().first}) {
        // A text built to miss may happen to be a code: "0" put before "1" gives "01", which
        // another row could hold. Such a text is skipped.
        bool encontrado = false;
        for (auto& [c, v] : tab) encontrado |= tv::SameTextAscii(c, falha);
        if (encontrado) continue;
        bool ok = true;
        // The fallback depends on the order of the rows, so moving a table's first row changes
        // what unknown texts read as. The case list below shows it: "X" gives snSim through
        // CodigoParaSimNao but snNao through LetraParaSimNao.
        EXPECT_EQ(f(ok, falha, provedor), tab[0].second) << conv[3] << " '" << falha << "'";
        EXPECT_FALSE(ok) << conv[3] << " '" << falha << "'";
      }
    }
  }
  // The data file names every conversion of the unit.
  testadas.erase("-");
  // The lookups with at() have already refused names missing from the maps, so equal sizes mean
  // that no entry of either map was left untested.
  EXPECT_EQ(testadas.size(), kParaCodigo.size() + kParaValor.size());
}

// Joins the value and the flag, so that one comparison checks both. The flag starts false: a true
// in the result was set by the reader.
template <class E>
std::pair<int, bool> Ler(E (*f)(bool&, std::string_view), std::string_view texto) {
  bool ok = false;
  const int v = static_cast<int>(f(ok, texto));
  return {v, ok};
}
// The same for the reader that also needs a provider.
std::pair<int, bool> LerST(std::string_view texto, TnfseProvedor p) {
  bool ok = false;
  const int v = static_cast<int>(CodigoParaSituacaoTributaria(ok, texto, p));
  return {v, ok};
}
// Builds the expected side in the same form, from an enumerator and whether the text should be
// found.
template <class E>
std::pair<int, bool> R(E valor, bool ok) {
  return {static_cast<int>(valor), ok};
}

// Fixed expectations written in the test itself, so that an unintended change made in both the
// data files and the compiled tables is still noticed.
TEST(ConversoesDeCodigos, CasesThatReadersAndWritersRelyOn) {
  using P = TnfseProvedor;
  // Codes are compared as texts, so "01" misses where "1" would be found. The provider selects the
  // table: "0" is stNormal for proCenti, but for proGINFES it is a miss that falls back to
  // stRetencao.
  const struct {
    std::pair<int, bool> obtido, esperado;
  } leituras[] = {
      {Ler(CodigoParaStatusRPS, "01"), R(TnfseStatusRPS::srNormal, false)},
      {Ler(CodigoParaStatusRPS, " 1"), R(TnfseStatusRPS::srNormal, false)},
      {Ler(CodigoParaStatusRPS, "2"), R(TnfseStatusRPS::srCancelado, true)},
      {Ler(LetraParaSimNao, "s"), R(TnfseSimNao::snSim, true)},
      {Ler(LetraParaSimNao, "X"), R(TnfseSimNao::snNao, false)},
      {Ler(CodigoParaSimNao, "X"), R(TnfseSimNao::snSim, false)},
      {Ler(CodigoParaNaturezaOperacao, "16"), R(TnfseNaturezaOperacao::no0, false)},
      {Ler(CodigoParaNaturezaOperacao, "17"), {16, true}},
      {Ler(CodigoParaNaturezaOperacao, "101"), {43, true}},
      {Ler(CodigoParaNaturezaOperacao, "991"), {94, true}},
      {Ler(NomeParaCondicaoPagamento, "cArTaO_dEbItO"), R(TnfseCondicaoPagamento::cpCartaoDebito, true)},
      {LerST("0", P::proCenti), R(TnfseSituacaoTributaria::stNormal, true)},
      {LerST("3", P::proCenti), R(TnfseSituacaoTributaria::stNormal, false)},
      {LerST("0", P::proGINFES), R(TnfseSituacaoTributaria::stRetencao, false)},
      {LerST("3", P::proNenhum), R(TnfseSituacaoTributaria::stSubstituicao, true)},
      // Kept as the providers' files have it: "" reads as the provider, nothing gives the intermediary.
      {Ler(CodigoParaResponsavelRetencao, ""), R(TnfseResponsavelRetencao::rtPrestador, true)},
      {Ler(CodigoParaResponsavelRetencao, "3"), R(TnfseResponsavelRetencao::ptTomador, false)},
      {Ler(CodigoParaTipoRPS, ""), R(TnfseTipoRPS::trRPS, false)},
      {Ler(CodigoParaTipoRPS, "0"), R(TnfseTipoRPS::trNone, true)},
      {Ler(CodigoParaTipoTributacaoRPS, "p"), R(TnfseTTributacaoRPS::ttExpServicos, true)},
      {Ler(CodigoParaOperacao, "j"), R(TOperacao::toIntermediacao, true)},
      {Ler(CodigoParaTributacao, "m"), R(TTributacao::ttMEI, true)},
      {Ler(CodigoParaSituacaoLote, "4"), {3, true}},
      {Ler(CodigoParaSituacaoLote, "5"), R(TnfseSituacaoLote::slNaoRecebido, false)},
  };
  // The conversions have already run while the array was built; the number printed on a failure is
  // the position of the case, counted from 0.
  for (size_t i = 0; i < std::size(leituras); ++i) EXPECT_EQ(leituras[i].obtido, leituras[i].esperado) << i;

  // Writing and reading back is not always the same value: rtIntermediario is written as "", and
  // "" is read as rtPrestador with ok true. Leading zeros belong to the code, as in "07".
  const struct {
    std::string obtido, esperado;
  } escritas[] = {
      {NaturezaOperacaoParaCodigo(TnfseNaturezaOperacao::no50), "50"},
      {CondicaoPagamentoParaCodigo(TnfseCondicaoPagamento::cpCartaoCredito), "5"},
      {CondicaoPagamentoParaCodigo(TnfseCondicaoPagamento::cpCartaoDebito), "4"},
      {SituacaoTributariaParaCodigo(TnfseSituacaoTributaria::stNormal), "2"},
      {ResponsavelRetencaoParaCodigo(TnfseResponsavelRetencao::rtIntermediario), ""},
      {RegRecParaCodigo(TnfseRegRec::regNenhum), ""},
      {FrmRecParaCodigo(TnfseFrmRec::frmNenhum), ""},
      {RegRecParaCodigo(TnfseRegRec::regMEI), "12"},
      {FrmRecParaCodigo(TnfseFrmRec::frmFixoMensal), "07"},
      // A value outside its enumeration has no code.
      {StatusRPSParaCodigo(static_cast<TnfseStatusRPS>(7)), ""},
  };
  for (size_t i = 0; i < std::size(escritas); ++i) EXPECT_EQ(escritas[i].obtido, escritas[i].esperado) << i;
}

TEST(ConversoesDeCodigos, OrdinalsThatTheRpsIniStores) {
  // The RPS INI and settings files store these ordinals: they may never move.
  EXPECT_EQ(static_cast<int>(TnfseTipoRPS::trNone), 3);
  EXPECT_EQ(static_cast<int>(TnfseSimNao::snNao), 1);
  EXPECT_EQ(static_cast<int>(TnfseStatusRPS::srCancelado), 1);
  EXPECT_EQ(static_cast<int>(TnfseSituacaoTributaria::stNormal), 1);
  EXPECT_EQ(static_cast<int>(TnfseSituacaoTributaria::stSubstituicao), 2);
  EXPECT_EQ(static_cast<int>(TnfseResponsavelRetencao::rtIntermediario), 2);
  EXPECT_EQ(static_cast<int>(TnfseRegimeEspecialTributacao::retSimplesNacional), 9);
  EXPECT_EQ(static_cast<int>(TnfseRegimeEspecialTributacao::retOutros), 14);
  EXPECT_EQ(static_cast<int>(TnfseNaturezaOperacao::no15), 15);
  // From here on the ordinal no longer follows the number in the name: no15 is 15, but no17 is 16
  // and no50 is 18. Code that has a stored ordinal must not take it for the printed code.
  EXPECT_EQ(static_cast<int>(TnfseNaturezaOperacao::no17), 16);
  EXPECT_EQ(static_cast<int>(TnfseNaturezaOperacao::no50), 18);
  EXPECT_EQ(static_cast<int>(TnfseNaturezaOperacao::no991), 94);
  // One more than the ordinal of no991, the last value: 94 + 1.
  EXPECT_EQ(TNFSeEnumInfo<TnfseNaturezaOperacao>::Count, 95);
  EXPECT_EQ(static_cast<int>(TLayOutXML::loGeisWeb), 21);
  EXPECT_EQ(static_cast<int>(TLayOutNFSe::LayNfseFecharSessao), 10);
  EXPECT_EQ(static_cast<int>(TStatusZAVaNFSe::stNFSeEnvioWebService), 10);
  // One byte holds 0 to 255, enough for the 121 providers and also for the out-of-range value 200
  // used further down.
  EXPECT_EQ(sizeof(TnfseProvedor), 1u);
  // An ordinal from outside that is no value falls back instead of being stored.
  EXPECT_EQ(OrdinalParaEnum<TnfseTipoRPS>(3, TnfseTipoRPS::trRPS), TnfseTipoRPS::trNone);
  // 3 is still a value and is returned; 4 is the first ordinal past the end and gives the
  // fallback.
  EXPECT_EQ(OrdinalParaEnum<TnfseTipoRPS>(4, TnfseTipoRPS::trRPS), TnfseTipoRPS::trRPS);
  EXPECT_EQ(OrdinalParaEnum<TnfseSituacaoTributaria>(-1, TnfseSituacaoTributaria::stNormal),
            TnfseSituacaoTributaria::stNormal);
  EXPECT_EQ(OrdinalParaEnum<TnfseNaturezaOperacao>(94, TnfseNaturezaOperacao::no0), TnfseNaturezaOperacao::no991);
  // Cut down to one byte, 257 would become 1, a valid ordinal. Getting the fallback shows that the
  // range is tested before the number is narrowed.
  EXPECT_EQ(OrdinalParaEnum<TnfseNaturezaOperacao>(256 + 1, TnfseNaturezaOperacao::no0), TnfseNaturezaOperacao::no0);
}

// The totals catch a provider that was moved to another layout or version by accident; the names
// and single cases after them show which one.
TEST(Provedores, TotalsOfTheCompiledMapsAndNames) {
  constexpr int n = TNFSeEnumInfo<TnfseProvedor>::Count;
  // Stops here on a mismatch, because every total below adds up to this count.
  ASSERT_EQ(n, 121);
  std::map<TLayOutXML, int> layouts;
  std::map<TVersaoNFSe, int> versoes;
  for (int o = 0; o < n; ++o) {
    // A counter is created at zero the first time its key appears, so the map ends up holding just
    // the layouts that some provider uses.
    ++layouts[ProvedorParaLayOutXML(static_cast<TnfseProvedor>(o))];
    ++versoes[ProvedorParaVersaoNFSe(static_cast<TnfseProvedor>(o))];
  }
  EXPECT_EQ(layouts[TLayOutXML::loABRASFv1], 34);
  EXPECT_EQ(layouts[TLayOutXML::loABRASFv2], 61);
  EXPECT_EQ(layouts[TLayOutXML::loNone], 4);
  // Asked with count() because reading with [] would insert an entry of zero and disturb the size
  // checked below.
  EXPECT_EQ(layouts.count(TLayOutXML::loElotech), 0u);
  int proprios = 0;
  for (auto& [l, q] : layouts)
    if (l != TLayOutXML::loABRASFv1 && l != TLayOutXML::loABRASFv2 && l != TLayOutXML::loNone) proprios += q;
  // The groups cover all providers: 34 + 61 + 4 + 22 = 121.
  EXPECT_EQ(proprios, 22);
  // Without loABRASFv1, loABRASFv2 and loNone, 18 different layouts remain, shared by those 22
  // providers.
  EXPECT_EQ(layouts.size() - 3, 18u);
  EXPECT_EQ(versoes[TVersaoNFSe::ve100], 56);
  EXPECT_EQ(versoes[TVersaoNFSe::ve110], 2);
  // The versions cover all providers too: 56 + 2 + 63 = 121.
  EXPECT_EQ(versoes[TVersaoNFSe::ve200], 63);

  // Every name of the data file finds its own row in any letter case; 121 distinct names.
  std::set<std::string> nomes;
  int ordinal = 0;
  for (auto& l : LerTsv("provedores.tsv")) {
    // Rows of these kinds are not providers. They must not advance the ordinal, which otherwise
    // follows the order of the file.
    if (l[0] == "trait" || l[0] == "forma" || l[0] == "municipio") continue;
    nomes.insert(tv::LowerAscii(l[1]));
    for (const std::string& nome : {l[1], tv::LowerAscii(l[1]), tv::UpperAscii(l[1])}) {
      bool ok = false;
      EXPECT_EQ(static_cast<int>(NomeParaProvedor(ok, nome)), ordinal) << nome;
      EXPECT_TRUE(ok) << nome;
    }
    ++ordinal;
  }
  EXPECT_EQ(ordinal, 121);
  // The names were put in lower case first, so two that differ only in letter case would count as
  // one; a lookup that ignores case could never reach the second.
  EXPECT_EQ(nomes.size(), 121u);

  bool ok = false;
  EXPECT_EQ(NomeParaProvedor(ok, "gInFeS"), TnfseProvedor::proGINFES);
  EXPECT_EQ(NomeParaProvedor(ok, "infisc-v11"), TnfseProvedor::proInfiscv11);
  EXPECT_TRUE(ok);
  // Close spellings are misses: the enumerator's form without the hyphen, a blank before or after,
  // and the empty text. The flag is true from the check above, so each false seen first was really
  // set.
  for (const char* falha : {"Infiscv11", " Ginfes", "Ginfes ", ""}) {
    EXPECT_EQ(NomeParaProvedor(ok, falha), TnfseProvedor::proNenhum) << falha;
    EXPECT_FALSE(ok) << falha;
  }
  // "Nenhum" is a name of its own and gives the same value as a miss; only the flag tells them
  // apart.
  EXPECT_EQ(NomeParaProvedor(ok, "Nenhum"), TnfseProvedor::proNenhum);
  EXPECT_TRUE(ok);

  struct Caso {
    TnfseProvedor p;
    TLayOutXML l;
    TVersaoNFSe v;
  };
  // Layout and version are independent of each other, so neither can be derived from the other:
  // proNFSeBrasil joins loABRASFv1 with ve200, and proiiBrasilv2 joins loABRASFv2 with ve100.
  const Caso casos[] = {
      {TnfseProvedor::proElotech, TLayOutXML::loABRASFv2, TVersaoNFSe::ve200},
      {TnfseProvedor::proInfiscv11, TLayOutXML::loInfisc, TVersaoNFSe::ve110},
      {TnfseProvedor::proCTA, TLayOutXML::loISSDSF, TVersaoNFSe::ve100},
      {TnfseProvedor::proNotaBlu, TLayOutXML::loSP, TVersaoNFSe::ve100},
      {TnfseProvedor::proAgiliv2, TLayOutXML::loAgili, TVersaoNFSe::ve200},
      {TnfseProvedor::proNFSeBrasil, TLayOutXML::loABRASFv1, TVersaoNFSe::ve200},
      {TnfseProvedor::proiiBrasilv2, TLayOutXML::loABRASFv2, TVersaoNFSe::ve100},
      {TnfseProvedor::proDSFv2, TLayOutXML::loABRASFv2, TVersaoNFSe::ve200},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(ProvedorParaLayOutXML(c.p), c.l) << static_cast<int>(c.p);
    EXPECT_EQ(ProvedorParaVersaoNFSe(c.p), c.v) << static_cast<int>(c.p);
  }
  // 200 lies past the last provider, 120, and must give the defaults instead of reading beyond the
  // maps.
  EXPECT_EQ(ProvedorParaLayOutXML(static_cast<TnfseProvedor>(200)), TLayOutXML::loNone);
  EXPECT_EQ(ProvedorParaVersaoNFSe(static_cast<TnfseProvedor>(200)), TVersaoNFSe::ve100);
}

TEST(Operacoes, VersionsServicesSchemasAndCaptions) {
  bool ok = true;
  EXPECT_EQ(CodigoParaVersaoNFSe(ok, "1.10"), TVersaoNFSe::ve110);
  EXPECT_TRUE(ok);
  // The text is not read as a number: "2.0" matches no version, so the first one comes back with
  // ok false.
  EXPECT_EQ(CodigoParaVersaoNFSe(ok, "2.0"), TVersaoNFSe::ve100);
  EXPECT_FALSE(ok);
  EXPECT_DOUBLE_EQ(VersaoNFSeParaNumero(TVersaoNFSe::ve100), 1.0);
  EXPECT_DOUBLE_EQ(VersaoNFSeParaNumero(TVersaoNFSe::ve110), 1.1);
  EXPECT_DOUBLE_EQ(VersaoNFSeParaNumero(TVersaoNFSe::ve200), 2.0);

  // Every operation of the data file, both ways, with its group and caption.
  int o = 0;
  for (auto& l : LerTsv("nfse_operacoes.tsv")) {
    // Rows carry no ordinal; their order in the file has to be the order of TLayOutNFSe.
    const auto op = static_cast<TLayOutNFSe>(o++);
    EXPECT_EQ(LayOutNFSeParaServico(op), l[1]);
    EXPECT_EQ(LayOutNFSeParaDescricao(op), l[3]);
    // The file writes the schema group with its "sch" prefix and the function returns it without.
    // The prefix is added here and cut off with substr(3) below.
    EXPECT_EQ("sch" + SchemaNFSeParaTexto(LayOutNFSeParaSchemaNFSe(op)), l[2]);
    EXPECT_EQ(ServicoParaLayOutNFSe(ok, tv::LowerAscii(l[1])), op);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ServicoParaSchemaNFSe(l[1]), l[2].substr(3));
  }
  // An unreadable or shortened file would make the loop check little or nothing; the count exposes
  // that.
  EXPECT_EQ(o, 11);
  EXPECT_EQ(LayOutNFSeParaDescricao(TLayOutNFSe::LayNfseConsultaSitLoteRps), "Consultar Situação do Lote");
  EXPECT_EQ(LayOutNFSeParaDescricao(TLayOutNFSe::LayNfseRecepcaoLoteSincrono), "Enviar Lote - Síncrono");
  // An unknown service still yields an operation, LayNfseRecepcaoLote, so a caller has to look at
  // ok before using the result.
  EXPECT_EQ(ServicoParaLayOutNFSe(ok, "Recepcao"), TLayOutNFSe::LayNfseRecepcaoLote);
  EXPECT_FALSE(ok);
  // The schema group of an unknown service is none, not the first operation's.
  EXPECT_EQ(ServicoParaSchemaNFSe("Recepcao"), "");
  const char* textos[] = {"Erro", "NFSe", "ConsNFSe", "CancNFSe", "SubNFSe", "AbrirSessao", "FecharSessao"};
  for (int s = 0; s < 7; ++s) EXPECT_EQ(SchemaNFSeParaTexto(static_cast<TSchemaNFSe>(s)), textos[s]);
  // The operations have ordinals 0 to 10, so 11 is the first value outside them and falls to
  // schErro.
  EXPECT_EQ(LayOutNFSeParaSchemaNFSe(static_cast<TLayOutNFSe>(11)), TSchemaNFSe::schErro);
}
