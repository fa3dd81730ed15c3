// The direct number and text writers give byte for byte the texts of the
// general ones they stand in for.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "efd_writer/zava_txt_class.h"

namespace {

// The anonymous namespace keeps this type apart from the TBuffer of the other buffer test. The
// tests below change TrimString and CurMascara after construction, so these values are only the
// starting point.
struct TBuffer : TZAVaTXTClass {
  TBuffer() {
    Delimitador = "|";
    TrimString = true;
    CurMascara = "#0.00";
  }
};

// Amounts in ten-thousandths: spread, small, ties and near ties at every
// rounding position, and the extremes.
std::vector<int64_t> Brutos(std::mt19937_64& g, int AQuantos) {
  // The first values are fixed, so the edge cases are present whatever the generator yields.
  // INT64_MIN matters most: it has no positive counterpart in int64_t, so a writer cannot simply
  // negate it to get the digits.
  std::vector<int64_t> r = {0, 1, -1, 5, -5, 50, -50, 500, -500, 5000, -5000, 15000, 25000, -25000,
                            9999, -9999, 99995, 999950, INT64_MAX, INT64_MIN, INT64_MIN + 1, INT64_MAX - 5000};
  std::uniform_int_distribution<int64_t> amplo(-1000000000000000LL, 1000000000000000LL);
  std::uniform_int_distribution<int64_t> pequeno(-200000, 200000);
  std::uniform_int_distribution<int64_t> qualquer(INT64_MIN, INT64_MAX);
  // Half a unit, in ten-thousandths, when rounding to 3, 2, 1 and 0 decimals.
  const int64_t meios[] = {5, 50, 500, 5000};
  for (int i = 0; i < AQuantos; ++i) {
    switch (i % 5) {
      case 0: r.push_back(amplo(g)); break;
      case 1: r.push_back(pequeno(g)); break;
      case 2: r.push_back(qualquer(g)); break;
      default: {
        const int64_t m = meios[g() % 4];
        // An odd multiple of the half is a tie, and the last term moves it by -1, 0 or +1. With 3
        // from the generator and m = 50 this is 7 * 50 = 350, or 0.0350, halfway between 0.03 and
        // 0.04; 349 and 351 lie just beside it. The cast to a signed type comes before the
        // subtraction so that it can go below zero.
        r.push_back((pequeno(g) * 2 + 1) * m + static_cast<int64_t>(g() % 3) - 1);
      }
    }
  }
  return r;
}

// Doubles: spread over the magnitudes, amounts with few decimals, exact and
// near halves at every decimal position, and the special values.
std::vector<double> Reais(std::mt19937_64& g, int AQuantos) {
  std::vector<double> r = {0.0, -0.0, 0.5, -0.5, 2.345, 2.355, 0.005, -0.005, 1e15, 1e16, 1e20, -1e20,
                           1e300, 1e-300, 5e-324, 0.125, 1.0005, 999999999999999.9, 0.045, 1.005,
                           std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
  std::uniform_real_distribution<double> expo(-12, 17);
  std::uniform_int_distribution<int64_t> centavos(-100000000, 100000000);
  for (int i = 0; i < AQuantos; ++i) {
    const int c = i % 4;
    if (c == 0) {
      // Drawing the exponent instead of the value gives small and large magnitudes the same share;
      // a plain uniform draw would yield almost only large numbers.
      double v = std::pow(10.0, expo(g));
      r.push_back(g() & 1 ? -v : v);
    } else if (c == 1) {
      r.push_back(static_cast<double>(centavos(g)) / static_cast<double>(1 + g() % 10000));
    } else {
      const int d = static_cast<int>(g() % 10);
      // A half at d decimals: 12 with d = 2 gives 12.5 / 100 = 0.125. Few of these halves are
      // exact in binary, so they also cover values that only look like ties.
      const double meio = (static_cast<double>(centavos(g)) + 0.5) / std::pow(10.0, d);
      // One value in five stays as computed; the others move to the next double above or below,
      // the smallest step that can change the rounding.
      const int passo = static_cast<int>(g() % 5) - 2;
      r.push_back(passo == 0 ? meio : std::nextafter(meio, passo > 0 ? INFINITY : -INFINITY));
    }
  }
  return r;
}

}  // namespace

TEST(FormatacaoDireta, MasksGiveTheGeneralTexts) {
  // A fixed seed repeats the same engine sequence in each run, so a reported value can be
  // reproduced.
  std::mt19937_64 g(20261221);
  const std::vector<int64_t> brutos = Brutos(g, 100000);
  const char* mascaras[] = {"#0.00", "#0.0", "#0.000", "#0.0000", "#0.00000", "#0.000000", "#0.00##", "0.#",
                            "#.00", "000.00", "#0", "#0.0000000000", "#0."};
  for (const char* texto : mascaras) {
    // The mask is read once and then used for all amounts. Direta tells whether the direct writer
    // can handle it, so the comparison makes sense only after this check.
    const ZAVaEFD::TMascaraDecimal m = ZAVaEFD::LerMascaraDecimal(texto);
    ASSERT_TRUE(m.Direta) << texto;
    for (int64_t b : brutos) {
      std::string geral, direta;
      // Both writers append to their string, which is why each comparison starts with two empty
      // ones.
      ZAVaEFD::AcrescentarMascara(geral, Currency::FromRaw(b), texto);
      ZAVaEFD::AcrescentarMascaraDireta(direta, Currency::FromRaw(b), m);
      ASSERT_EQ(geral, direta) << texto << " raw " << b;
    }
  }
  // A mask with a thousands separator must be refused here, which leaves it to the general writer.
  EXPECT_FALSE(ZAVaEFD::LerMascaraDecimal("#,##0.00").Direta);
}

TEST(FormatacaoDireta, FixedDecimalsGiveTheGeneralTexts) {
  std::mt19937_64 g(7);
  for (int64_t b : Brutos(g, 60000)) {
    // Goes beyond the four decimals an amount holds, so the zeros added behind them are compared
    // as well.
    for (int d = 0; d <= 9; ++d) {
      std::string geral, direta;
      ZAVaEFD::AcrescentarFixo(geral, Currency::FromRaw(b), d);
      ZAVaEFD::AcrescentarFixoDireto(direta, Currency::FromRaw(b), d);
      ASSERT_EQ(geral, direta) << "raw " << b << " d " << d;
    }
  }
  std::vector<double> reais = Reais(g, 200000);
  reais.push_back(std::nan(""));
  reais.push_back(INFINITY);
  reais.push_back(-INFINITY);
  for (double v : reais) {
    for (int d = 0; d <= 16; ++d) {
      std::string geral, direta;
      ZAVaEFD::AcrescentarFixo(geral, v, d);
      ZAVaEFD::AcrescentarFixoDireto(direta, v, d);
      // The hexadecimal form shows the exact double; a rounded decimal text would hide the
      // neighbours made by nextafter.
      ASSERT_EQ(geral, direta) << std::hexfloat << v << " d " << d;
    }
  }
}

// The text a field had under the character-by-character cleaning.
std::string CampoEsperado(std::string_view v, int ASize, bool ATrim, int& AExcedeu) {
  std::string r;
  for (char c : v) {
    if (c == '|') continue;
    // The cast is needed because the bytes of accented letters may be negative as plain char and
    // would then pass for control characters.
    r.push_back(static_cast<unsigned char>(c) < 32 ? ' ' : c);
  }
  if (ATrim) {
    while (!r.empty() && static_cast<unsigned char>(r.back()) <= 32) r.pop_back();
    size_t k = 0;
    while (k < r.size() && static_cast<unsigned char>(r[k]) <= 32) ++k;
    r.erase(0, k);
  }
  size_t n = 0;
  // Counts the bytes that are not UTF-8 continuation bytes, hence characters: "ÇÃ" has four bytes
  // and counts as 2.
  for (char c : r) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // A width of 0 means no width, and an empty text stays empty. Without trimming, a text of two
  // blanks is not empty, so width 4 gives two zeros followed by the blanks.
  if (ASize > 0 && !r.empty() && n < static_cast<size_t>(ASize)) r.insert(0, static_cast<size_t>(ASize) - n, '0');
  if (ASize > 0 && n > static_cast<size_t>(ASize)) ++AExcedeu;
  return r;
}

TEST(FormatacaoDireta, LineFieldsKeepTheirTexts) {
  std::mt19937_64 g(99);
  const std::vector<std::string> pedacos = {"A", "b", "7", " ", "  ", "|", "\t", "\r\n", "Ç", "ã", "-", ".",
                                            "PRODUTO ", "12345678"};
  // Trimming changes which texts count as empty and how long they are, so fill and length messages
  // are compared in both modes.
  for (bool trim : {true, false}) {
    TBuffer b;
    b.TrimString = trim;
    int erros = 0, esperados = 0;
    b.OnError = [&](const std::string&) { ++erros; };
    for (int i = 0; i < 40000; ++i) {
      std::string v;
      const int partes = static_cast<int>(g() % 6);
      const bool limpo = g() % 2 == 0;  // half of them plain ASCII only
      for (int p = 0; p < partes; ++p) {
        const std::string& s = pedacos[g() % pedacos.size()];
        // Leaves out the pieces that need cleaning or take more than one byte, so that plain texts
        // and mixed ones both get a large share of the rounds.
        if (limpo && (s == "|" || s == "\t" || s == "\r\n" || s == "Ç" || s == "ã")) continue;
        v += s;
      }
      const int tam = static_cast<int>(g() % 12);
      b.Linha("X").T(v, tam);
      // The macro evaluates its arguments once, so the count of expected messages rises at most
      // once per field.
      ASSERT_EQ(b.LinhaAtual().Texto(), "|X|" + CampoEsperado(v, tam, trim, esperados)) << '"' << v << '"';
    }
    // Equal totals show that the length check reports just the texts that exceed their width.
    EXPECT_EQ(erros, esperados);
  }

  // Amounts through the line, against the general texts.
  TBuffer b;
  for (double v : Reais(g, 50000)) {
    if (std::fabs(v) > 1e14) continue;  // the ten-thousandths must fit the fixed point
    const Currency c = Currency::FromDouble(v);
    // The expected line is built in the same order as the chained calls below, so a new field has
    // to be added in both places. Masks work on the amount with four decimals, while the fields
    // with 5 and 6 decimals take the double itself and keep digits the amount has lost.
    std::string esperado = "|X|";
    ZAVaEFD::AcrescentarMascara(esperado, c, "#0.00");
    esperado += '|';
    ZAVaEFD::AcrescentarMascara(esperado, c, "#0.000");
    esperado += '|';
    ZAVaEFD::AcrescentarMascara(esperado, c, "#0.0000");
    esperado += '|';
    ZAVaEFD::AcrescentarFixo(esperado, v, 5);
    esperado += '|';
    ZAVaEFD::AcrescentarFixo(esperado, v, 6);
    esperado += '|';
    ZAVaEFD::AcrescentarFixo(esperado, c, 3);
    b.Linha("X").D(v).DM(v, "#0.000").DM(c, "#0.0000").DF(v, 5).D(v, 6).D(c, 3);
    ASSERT_EQ(b.LinhaAtual().Texto(), esperado) << std::hexfloat << v;
  }

  // The writer's mask changed between fields: each field follows the mask of its moment.
  TBuffer outro;
  // The first mask comes back after others, so a reading of the mask kept from an earlier field
  // would show up as a wrong text.
  const char* mascaras[] = {"#0.00", "#0.0", "#0.000", "#0.00", "0.#", "#0.00"};
  for (int64_t bruto : {int64_t{0}, int64_t{12345}, int64_t{-987655}, int64_t{5}}) {
    const Currency c = Currency::FromRaw(bruto);
    std::string esperado = "|X";
    // The line is started once and continued through LinhaAtual, because the mask has to change
    // between fields of the same line.
    outro.Linha("X");
    for (const char* m : mascaras) {
      outro.CurMascara = m;
      outro.LinhaAtual().D(c);
      esperado += '|';
      ZAVaEFD::AcrescentarMascara(esperado, c, m);
    }
    EXPECT_EQ(outro.LinhaAtual().Texto(), esperado) << bruto;
  }
}

// Timing of a million purchase-item lines; run with --gtest_also_run_disabled_tests.
TEST(FormatacaoDireta, DISABLED_MilhaoDeLinhas) {
  TBuffer b;
  std::mt19937_64 g(1);
  // The size is a power of two, which lets the loop pick an entry with a bit mask. Drawing the
  // values beforehand keeps the random generator out of the measured time.
  std::vector<double> valores(4096);
  for (double& v : valores) v = static_cast<double>(g() % 10000000) / 100.0;
  const auto t0 = std::chrono::steady_clock::now();
  size_t bytes = 0;
  for (int i = 0; i < 1000000; ++i) {
    const double v = valores[static_cast<size_t>(i) & 4095], q = valores[static_cast<size_t>(i * 7) & 4095] / 1000;
    // The item number runs from 1 to 999 and fits its width of 3. The optional zero fields write
    // nothing but their delimiter, so the line mixes empty, text, masked and fixed fields.
    b.Linha("C170")
        .N(i % 999 + 1, 3)
        .T("PRODUTO 0001234")
        .T("CAIXA COM 12 UNIDADES DE 500 G")
        .DF(q, 5)
        .T("UN")
        .D(v)
        .D(0.0)
        .T("0")
        .C("000")
        .N(5102, 4)
        .T("")
        .D(v)
        .D(18.0)
        .D(v * 0.18)
        .D(0.0)
        .D(0.0)
        .D(0.0)
        .T("0")
        .T("")
        .T("")
        .D(0.0)
        .D(0.0)
        .D(0.0)
        .C("01")
        .D(v)
        .DM(1.65, "#0.0000")
        .DM(0.0, "#0.000", true)
        .DM(0.0, "#0.0000", true)
        .D(v * 0.0165)
        .C("01")
        .D(v)
        .DM(7.6, "#0.0000")
        .DM(0.0, "#0.000", true)
        .DM(0.0, "#0.0000", true)
        .D(v * 0.076)
        .T("1.1.01");
    b.GravaLinha();
    // Dropping the lines every 10000 keeps memory bounded during the run; no file name is set, and
    // nothing is meant to reach the disk.
    if (b.LinhasPendentes() >= 10000) {
      // Adds up the number of lines dropped, which the final check uses to confirm that the loop
      // stored its output.
      bytes += static_cast<size_t>(b.LinhasPendentes());
      b.LimparConteudo();
    }
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The time is only printed and has no limit, since it depends on the machine.
  std::printf("1000000 linhas C170: %.3f s\n", s);
  EXPECT_GT(bytes, 0u);
}
