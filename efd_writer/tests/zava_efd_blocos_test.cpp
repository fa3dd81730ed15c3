/*
 * Checks the enumeration conversions against tab-separated tables read at run time, so the
 * expected values of the first three tests come from data, not from code. LerTsv and Dividir cut
 * the tables into cells and lists, Enumeracoes indexes one table by enumeration name, and
 * OrdinalDe turns value names used in the other two into ordinals. Those tests reach the
 * conversions through functions that take a name; the last one calls the typed functions directly,
 * for odd inputs and for exceptions.
 */
#include "efd_writer/zava_efd_blocos.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <typeinfo>

namespace {

// A fatal assertion needs a void function, so a file that does not open records a failure and
// gives an empty table; the row counts asserted by the callers then stop the test.
std::vector<std::vector<std::string>> LerTsv(const std::string& ANome) {
  std::ifstream f(std::string(EFD_WRITER_DIR) + "/data/" + ANome);
  EXPECT_TRUE(f.good()) << ANome;
  std::vector<std::vector<std::string>> r;
  std::string l;
  while (std::getline(f, l)) {
    if (l.empty() || l[0] == '#') continue;
    // Rows are padded to eight cells because getline gives no cell after a final tab, and the
    // callers index up to c[3] without checking the size.
    std::vector<std::string> c;
    std::stringstream ss(l);
    std::string x;
    while (std::getline(ss, x, '\t')) c.push_back(x);
    while (c.size() < 8) c.emplace_back();
    r.push_back(c);
  }
  return r;
}

std::vector<std::string> Dividir(const std::string& s, char d) {
  std::vector<std::string> r;
  if (s.empty()) return r;
  std::stringstream ss(s);
  std::string x;
  while (std::getline(ss, x, d)) r.push_back(x);
  // getline yields nothing after a final delimiter, so the empty last piece is added here: "a,b,"
  // gives "a", "b" and "", while an empty input gives no pieces at all.
  if (!s.empty() && s.back() == d) r.emplace_back();
  return r;
}

// Parallel lists: index i is the same value in each. Codigos is either empty or must be as long as
// Valores, since the first test indexes it by value.
struct TEnum {
  std::vector<std::string> Valores;
  std::vector<int32_t> Ordinais;
  std::vector<std::string> Codigos;  // empty when written by its writer
};

std::map<std::string, TEnum> Enumeracoes() {
  std::map<std::string, TEnum> r;
  for (auto& c : LerTsv("enumeracoes.tsv")) {
    TEnum e;
    e.Valores = Dividir(c[1], ',');
    for (auto& o : Dividir(c[2], ',')) e.Ordinais.push_back(std::stoi(o));
    // A lone "-" leaves Codigos empty, while "~" is a code that is itself the empty string: "~,0"
    // gives two codes, "" and "0".
    if (c[3] != "-")
      for (auto& x : Dividir(c[3], ',')) e.Codigos.push_back(x == "~" ? "" : x);
    r[c[0]] = e;
  }
  return r;
}

// An unknown enumeration throws from at(); an unknown value name only records a failure and
// returns -1, so the remaining pairs are still checked.
int32_t OrdinalDe(const std::map<std::string, TEnum>& AEnums, const std::string& AEnum, const std::string& AValor) {
  const TEnum& e = AEnums.at(AEnum);
  for (size_t i = 0; i < e.Valores.size(); ++i)
    if (e.Valores[i] == AValor) return e.Ordinais[i];
  ADD_FAILURE() << AValor << " not in " << AEnum;
  return -1;
}

}  // namespace

TEST(ZAVaEFDBlocos, EveryEnumerationMatchesItsCodeTable) {
  auto enums = Enumeracoes();
  ASSERT_EQ(enums.size(), 54u);
  ASSERT_EQ(ZAVaEFDBlocos::QuantidadeEnumeracoes(), 54);
  for (auto& [nome, e] : enums) {
    SCOPED_TRACE(nome);
    const auto* info = ZAVaEFDBlocos::InfoEnumeracao(nome);
    ASSERT_NE(info, nullptr);
    // Fatal, because the loop below indexes the library's arrays up to the table's size.
    ASSERT_EQ(info->Quantidade, static_cast<int>(e.Valores.size()));
    for (size_t i = 0; i < e.Valores.size(); ++i) {
      EXPECT_EQ(info->Valores[i], e.Valores[i]);
      EXPECT_EQ(info->Ordinais[i], e.Ordinais[i]);
      std::string codigo;
      if (e.Codigos.empty()) {
        // The return value, not the text, tells that there is no code table, since an empty text
        // can be a real code.
        EXPECT_FALSE(ZAVaEFDBlocos::CodigoPorNome(nome, e.Ordinais[i], codigo));
      } else {
        ASSERT_TRUE(ZAVaEFDBlocos::CodigoPorNome(nome, e.Ordinais[i], codigo));
        EXPECT_EQ(codigo, e.Codigos[i]) << e.Valores[i];
      }
    }
  }
}

TEST(ZAVaEFDBlocos, ReadersTakeEveryCodeOfTheirTableBackToItsValue) {
  auto enums = Enumeracoes();
  auto leitores = LerTsv("conversoes_texto.tsv");
  ASSERT_EQ(leitores.size(), 37u);  // 23 rules, one of them for 15 routines
  for (auto& c : leitores) {
    const std::string& rotina = c[0];
    const std::string& nome = c[1];
    SCOPED_TRACE(rotina);
    // Each pair is text=value, split at the first "="; nothing before it tests the empty input.
    for (auto& par : Dividir(c[2], ';')) {
      auto p = par.find('=');
      int32_t v = -1;
      ASSERT_TRUE(ZAVaEFDBlocos::LerPorNome(rotina, par.substr(0, p), v));
      EXPECT_EQ(v, OrdinalDe(enums, nome, par.substr(p + 1))) << par;
    }
    const TEnum& e = enums.at(nome);
    // Beyond the listed pairs, each code of the enumeration must read back to its own ordinal.
    // Without codes this loop does nothing.
    for (size_t i = 0; i < e.Codigos.size(); ++i) {
      int32_t v = -1;
      ASSERT_TRUE(ZAVaEFDBlocos::LerPorNome(rotina, e.Codigos[i], v));
      EXPECT_EQ(v, e.Ordinais[i]) << "code \"" << e.Codigos[i] << "\"";
    }
  }
}

TEST(ZAVaEFDBlocos, WritersGiveTheirCodes) {
  auto enums = Enumeracoes();
  auto escritores = LerTsv("conversoes_valor.tsv");
  ASSERT_EQ(escritores.size(), 13u);  // 12 rules, one of them for two routines
  for (auto& c : escritores) {
    SCOPED_TRACE(c[0]);
    // The pairs run the other way here, value=text.
    for (auto& par : Dividir(c[3], ';')) {
      auto p = par.find('=');
      std::string texto;
      ASSERT_TRUE(ZAVaEFDBlocos::EscreverPorNome(c[0], OrdinalDe(enums, c[1], par.substr(0, p)), texto));
      std::string esperado = par.substr(p + 1);
      // An integer result has no empty form, so an empty cell in an "int" row means "0".
      if (c[2] == "int" && esperado.empty()) esperado = "0";
      EXPECT_EQ(texto, esperado) << par;
    }
  }
}

TEST(ZAVaEFDBlocos, EdgeCasesOfTheConversions) {
  using namespace ZAVaEFDBlocos;
  EXPECT_EQ(StrToCodSit("08"), sdRegimeEspecNEsp);
  EXPECT_EQ(StrToCodSit(""), sdRegular);
  EXPECT_EQ(static_cast<int>(StrToCodSit("12")), 12);
  EXPECT_EQ(CodSitToStr(StrToCodSit("12")), "12");
  EXPECT_EQ(Codigo(StrToCodSit("12")), "12");
  EXPECT_EQ(static_cast<int>(StrToCodSit("300")), 300);  // beyond one byte, kept
  EXPECT_EQ(static_cast<int>(StrToCodSit(" 1")), 0);     // strict whole number
  EXPECT_EQ(StrToIndPgto("9"), tpSemPagamento);
  EXPECT_EQ(StrToIndPgto(""), tpNenhum);
  // Text and ordinal differ: the text "9" above reads as tpSemPagamento, while "X" gives the
  // ordinal 9, which has no code.
  EXPECT_EQ(static_cast<int>(StrToIndPgto("X")), 9);
  EXPECT_EQ(Codigo(StrToIndPgto("X")), "");  // outside the list: empty, never an invented code
  EXPECT_EQ(StrToIndPerfil("b"), pfPerfilB);
  EXPECT_EQ(StrToIndPerfil("D"), pfNenhum);
  EXPECT_EQ(StrToIndPerfil(""), pfNenhum);
  EXPECT_EQ(StrToOrigemProcesso("7"), opNenhum);
  EXPECT_EQ(static_cast<int>(StrToTpAssinante("x")), 6);
  EXPECT_EQ(StrToVersaoLeiauteSPEDFiscal("016"), vlVersao115);
  EXPECT_EQ(VersaoLeiauteSPEDFiscalToStr(static_cast<TZAVaVersaoLeiauteSPEDFiscal>(16)), "");
  EXPECT_EQ(MovimentoBensToStr(static_cast<TZAVaMovimentoBens>(20)), "");
  EXPECT_EQ(MotivoRessarcimentoToStr(static_cast<TZAVaMotivoRessarcimento>(7)), "");
  // Unlike the three writers above, which give an empty text for such ordinals, this one writes
  // the number itself.
  EXPECT_EQ(TipoItemToStr(static_cast<TZAVaTipoItem>(14)), "14");
  EXPECT_EQ(GrupoTensaoToStr(gtNenhum), "");
  EXPECT_EQ(TpLigacaoToInt(tlNenhum), 0);
  EXPECT_EQ(Codigo(static_cast<TZAVaCodSit>(-1)), "");

  struct TErro {
    std::function<void()> Chamada;
    std::string Mensagem;
    bool Fiscal;  // EZAVaSPEDFiscalException, else the plain exception
  };
  const TErro erros[] = {
      {[] { StrToVersaoLeiauteSPEDFiscal("017"); }, "Versão desconhecida. Versao \"017\" não é um valor válido.", true},
      {[] { StrToMotInv("1"); }, "O motivo do inventário \"1\" não é um valor válido.", true},
      {[] { StrToTipoTitulo("04"); }, "Valor informado [04] deve estar (00,01,02,03,99)", false},
      {[] { StrToClasseConsumo("09"); },
       "Código de classe de consumo de energia elétrica \"09\" não é um valor válido.", true},
      {[] { StrToDispositivo("06"); }, "Valor informado [06] deve estar entre (01,02,03,04 e 05)", true},
      {[] { StrToTipoTransporte("6"); }, "Valor informado [6] deve estar entre (0,1,2,3,4,5 e 9)", true},
      {[] { StrToMovimentoBens("si"); }, "Movimento Bens \"si\" não é um valor válido.", true},
      {[] { StrToFinalidadeEmissaoDocumentoEletronico("4"); },
       "Valor \"4\" não é válido para TZAVaFinalidadeEmissaoDocumentoEletronico.", true},
      {[] { IntToIndicadorDestinatarioAcessante(3); },
       "Valor \"3\" não é válido para TZAVaIndicadorDestinatarioAcessante.", true},
      {[] { FinalidadeEmissaoDocumentoEletronicoToStr(static_cast<TZAVaFinalidadeEmissaoDocumentoEletronico>(4)); },
       "TZAVaFinalidadeEmissaoDocumentoEletronico com valor inválido.", true},
      {[] { IndicadorDestinatarioAcessanteToInt(static_cast<TZAVaIndicadorDestinatarioAcessante>(3)); },
       "TZAVaIndicadorDestinatarioAcessante com valor inválido.", true},
  };
  for (const auto& e : erros) {
    // The handler that runs shows which type was thrown, and Fiscal is compared with it, so the
    // right message under the wrong type still fails.
    try {
      e.Chamada();
      ADD_FAILURE() << "no exception: " << e.Mensagem;
    } catch (const EZAVaSPEDFiscalException& x) {
      EXPECT_TRUE(e.Fiscal) << e.Mensagem;
      EXPECT_EQ(x.Message(), e.Mensagem);
    } catch (const Exception& x) {
      EXPECT_FALSE(e.Fiscal) << e.Mensagem;
      EXPECT_EQ(x.Message(), e.Mensagem);
    }
  }
}
