// Reading rules of the importer: where each line lands, how fields convert,
// what a failing line reports.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "efd_import/leitor/tests/efd_import_test_util.h"
#include "efd_import/leitor/tulvo_efd_base.h"
#include "efd_import/leitor/tulvo_efd_blocos.h"
#include "efd_import/leitor/tulvo_efd_conferir.h"
#include "efd_import/leitor/tulvo_efd_leitor.h"
#include "helpers/date_time.h"
#include "helpers/number_parse.h"

using namespace EFDImportTeste;

namespace {

const char* const k0000_016 = "|0000|016|0|01012024|31012024|X|1||SP|1|3550308|||A|0|\r\n";

// The text as UTF-16 with its byte-order mark.
std::string Utf16(std::u16string_view t, bool le) {
  std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t u : t) {
    const char a = static_cast<char>(u & 0xFF), b = static_cast<char>(u >> 8);
    out += le ? a : b;
    out += le ? b : a;
  }
  return out;
}

// A repeatable xorshift draw below `n`, for the random-field cases.
struct TSorteio {
  uint64_t estado;
  uint64_t operator()(uint64_t n) {
    estado ^= estado << 13;
    estado ^= estado >> 7;
    estado ^= estado << 17;
    return estado % n;
  }
};

}  // namespace

TEST(EfdImportRules, LastParentRule) {
  auto r = Importar(
      "|C001|0|\r\n"
      "|C100|0|1|P|55|00|1|10||01012024|01012024|1|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|\r\n"
      "|C170|1|A|||UN|0|0|0|||||||||||||||||||||||||||||0|\r\n"
      "|C190|000|5102|0|0|0|0|0|0|0|0||\r\n"
      "|C170|2|B|||UN|0|0|0|||||||||||||||||||||||||||||0|\r\n"
      "|C100|0|1|P|55|00|1|11||01012024|01012024|1|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|\r\n"
      "|C170|1|C|||UN|0|0|0|||||||||||||||||||||||||||||0|\r\n"
      "|C140|0|00|d|1|1|10|\r\n"
      "|E001|0|\r\n|E100|01012024|15012024|\r\n|E100|16012024|31012024|\r\n"
      "|E110|1|2|3|4|5|6|7|8|9|10|11|12|13|14|\r\n");
  const auto& c100 = r->spedf_regc001List[0]->spedf_regc100List;
  ASSERT_EQ(c100.Count(), 2u);
  ASSERT_EQ(c100[0]->spedf_regc170List.Count(), 2u);
  EXPECT_EQ(c100[0]->spedf_regc170List[1]->cod_item.view(), "B");  // after the C190, still under the first C100
  EXPECT_EQ(c100[1]->spedf_regc170List[0]->cod_item.view(), "C");
  ASSERT_EQ(c100[1]->spedf_regc140List.Count(), 1u);
  EXPECT_EQ(c100[1]->spedf_regc140List[0]->num_tit.view(), "1");
  EXPECT_EQ(c100[1]->spedf_regc140List[0]->vl_tit, 10);
  const auto& e100 = r->spedf_rege001List[0]->spedf_rege100List;
  EXPECT_EQ(e100[0]->spedf_rege110List.Count(), 0u);
  EXPECT_EQ(e100[1]->spedf_rege110List.Count(), 1u);
  // Only 0001 gets a parent reference; the lists carry the tree.
  EXPECT_EQ(c100[0]->sped_fiscal_id.Get(), nullptr);
}

TEST(EfdImportRules, OnceRecordsAndTheRoot) {
  auto r = Importar(std::string(k0000_016) + "|0000|015|1|01022024|29022024|Y|2||RJ|2|3304557|||B|1|\r\n|0001|0|\r\n");
  ASSERT_EQ(r->spedf_reg0000List.Count(), 1u);
  EXPECT_EQ(r->spedf_reg0000List[0]->cod_ver.view(), "015");
  EXPECT_EQ(r->spedf_reg0000List[0]->uf.view(), "RJ");
  EXPECT_EQ(r->spedf_reg0000List[0]->dt_ini, 45323);  // 01/02/2024
  EXPECT_EQ(r->spedf_reg0001List[0]->sped_fiscal_id.Get(), r.get());
  EXPECT_EQ(r->filial, 1);
  EXPECT_EQ(r->data, 45322);  // time of day dropped
}

// A second line of a record its parent holds once would be lost: refused,
// whatever the record (the tree's own, 0000 to H001, take it as before).
TEST(EfdImportRules, RecordsHeldOnceComeOnce) {
  const std::string c100 = "|C001|0|\r\n|C100|0|1|P|55|00|1|10||01012024|01012024|1|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|\r\n";
  const std::string c170 = "|C170|1|A|||UN|0|0|0|||||||||||||||||||||||||||||0|\r\n";
  const struct {
    std::string texto, registro;
  } casos[] = {
      {k0000_016 + c100 + "|C140|0|00|d|1|1|10|\r\n|C141|1|01012024|5|\r\n|C140|1|01|e|2|2|20|\r\n", "C140"},
      {k0000_016 + c100 + c170 + "|C177|INF1|\r\n|C177|INF2|\r\n", "C177"},
      {k0000_016 + c100 + "|C105|1|SP|\r\n|C105|2|RJ|\r\n", "C105"},
      {std::string(k0000_016) + "|0001|0|\r\n|0100|N|1||||||||||||\r\n|0100|M|2||||||||||||\r\n", "0100"},
  };
  for (const auto& c : casos) {
    const std::string f = Falha(c.texto);
    EXPECT_NE(f.find("retorno: O registro " + c.registro + " aparece mais de uma vez sob o mesmo registro pai"),
              std::string::npos)
        << f;
  }
  // Under another parent it is a record of its own.
  auto r = Importar(k0000_016 + c100 + "|C140|0|00|d|1|1|10|\r\n" + c100.substr(10) + "|C140|1|01|e|2|2|20|\r\n");
  const auto& docs = r->spedf_regc001List[0]->spedf_regc100List;
  ASSERT_EQ(docs.Count(), 2u);
  EXPECT_EQ(docs[1]->spedf_regc140List[0]->num_tit.view(), "2");
}

TEST(EfdImportRules, Conversions) {
  struct Caso {
    const char* campo;  // the H010 VL_ITEM field, or the H005 DT_INV field
    double esperado;
  };
  // Values: four decimals, halves to even, on the decimal text itself.
  for (const Caso& c : {Caso{"1234,5", 1234.5}, Caso{"1,23456", 1.2346}, Caso{"", 0}, Caso{"0,00005", 0},
                        Caso{"0,00015", 0.0002}, Caso{"-1,23455", -1.2346}, Caso{"12", 12}, Caso{"1,5E2", 150},
                        Caso{"-12,3456", -12.3456}, Caso{"12,", 12}, Caso{"123456789012345", 123456789012345.0},
                        Caso{"0000000000000001,5", 1.5}, Caso{"7,83", 7.83}, Caso{"-0,99", -0.99}}) {
    auto r = Importar(std::string("|H001|0|\r\n|H005|31122023|0|01|\r\n|H010|A|UN|1|2|") + c.campo + "|0||||0|\r\n");
    EXPECT_DOUBLE_EQ(r->spedf_regh001List[0]->spedf_regh005List[0]->spedf_regh010List[0]->vl_item, c.esperado)
        << c.campo;
  }
  for (const Caso& c : {Caso{"31122023", 45291}, Caso{"", 0}, Caso{"010120245", 45292}, Caso{"0101202", -620180}}) {
    auto r = Importar(std::string("|H001|0|\r\n|H005|") + c.campo + "|0|01|\r\n");
    EXPECT_EQ(r->spedf_regh001List[0]->spedf_regh005List[0]->dt_inv, c.esperado) << c.campo;
  }
}

TEST(EfdImportRules, ShortNumberPathsGiveTheGeneralConversions) {
  // The readers' quick forms against the exact conversions they stand for,
  // over random short fields (digits, separators, signs, blanks), in the
  // middle and at the end of a line; a check without the values accepts
  // what the reading accepts.
  TSorteio sorteio{0x9E3779B97F4A7C15ull};
  const std::string_view alfabeto = "0123456789000000999,,,.-+ e";
  for (int caso = 0; caso < 40000; ++caso) {
    std::string campo;
    for (size_t n = 1 + sorteio(caso % 4 == 0 ? 20 : 10); n > 0; --n) campo += alfabeto[sorteio(alfabeto.size())];
    if (caso % 5 == 0) campo = std::to_string(sorteio(100000000)) + "," + std::to_string(sorteio(100000));
    if (caso % 7 == 0) campo = (sorteio(2) ? "-" : "") + campo;
    for (const std::string& linha : {"|X|" + campo + "|1|", "|X|" + campo}) {
      TDelimitador d;
      ASSERT_TRUE(d.Dividir(linha, true));
      TTulvoSpedFiscalImportar_Base r;
      r.Delimitador = &d;
      // A check-only pass fails exactly where the reading fails.
      auto lido = [&](bool conferir) {
        r.Indice = 1;
        r.SoConferir = conferir;
        try {
          r.LerValor();
          return std::string("ok");
        } catch (const std::exception& e) {
          return std::string(e.what());
        }
      };
      EXPECT_EQ(lido(true), lido(false)) << campo;
      r.SoConferir = false;
      int64_t escalado;
      if (tv::ParseDecimalScaled(campo, ',', 4, escalado)) {
        r.Indice = 1;
        EXPECT_EQ(r.LerValor(), escalado) << campo;
      }
      double real;
      if (tv::ParseDecimal(campo, ',', real)) {
        r.Indice = 1;
        const std::optional<double> lido = r.LerVariant();
        ASSERT_TRUE(lido.has_value()) << campo;
        EXPECT_EQ(std::bit_cast<uint64_t>(*lido), std::bit_cast<uint64_t>(real)) << campo;  // -0 too
      }
    }
  }
  // Dates of eight digits, valid or not: what the pieces give one by one.
  for (int caso = 0; caso < 20000; ++caso) {
    char texto[9];
    std::snprintf(texto, sizeof texto, "%02d%02d%04d", static_cast<int>(sorteio(34)), static_cast<int>(sorteio(14)),
                  static_cast<int>(sorteio(10000)));
    const std::string campo = texto;
    std::string esperado, lido;
    try {
      esperado = std::to_string(tv::EncodeDate(std::stoi(campo.substr(4)), std::stoi(campo.substr(2, 2)),
                                               std::stoi(campo.substr(0, 2))));
    } catch (const std::exception& e) {
      esperado = e.what();
    }
    const std::string linha = "|X|" + campo;
    TDelimitador d;
    d.Dividir(linha, true);
    TTulvoSpedFiscalImportar_Base r;
    r.Delimitador = &d;
    try {
      lido = std::to_string(r.LerData());
    } catch (const std::exception& e) {
      lido = e.what();
    }
    EXPECT_EQ(lido, esperado) << campo;
  }
}

TEST(EfdImportRules, TheSplitGivesEveryDelimitedItem) {
  // Lines of every length past four search widths, from all delimiters to
  // none: the items a plain split gives (a final "|" adds none).
  uint64_t estado = 88172645463325252ull;
  TDelimitador campos;
  for (size_t n = 0; n < 140; ++n) {
    for (int densidade : {0, 1, 4, 8}) {
      std::string linha;
      for (size_t i = 0; i < n; ++i) {
        estado ^= estado << 13;
        estado ^= estado >> 7;
        estado ^= estado << 17;
        linha += densidade == 8 || (densidade > 0 && estado % 8 < static_cast<uint64_t>(densidade)) ? '|' : 'a';
      }
      std::vector<std::string_view> esperado;
      size_t ini = 0;
      for (size_t p; (p = linha.find('|', ini)) != std::string::npos; ini = p + 1)
        esperado.push_back(std::string_view(linha).substr(ini, p - ini));
      const bool tem = !esperado.empty();
      if (tem && ini < linha.size()) esperado.push_back(std::string_view(linha).substr(ini));
      ASSERT_EQ(campos.Dividir(linha, true), tem) << linha;
      if (!tem) continue;
      std::vector<std::string_view> lidos;
      for (int i = 0; i < campos.Count(); ++i) lidos.push_back(campos.Item(i));
      EXPECT_EQ(lidos, esperado) << linha;
    }
  }
}

TEST(EfdImportRules, ValuesWrittenWithMoreDecimalsKeepTheirDigits) {
  auto r = Importar(
      "|0001|0|\r\n|0200|A|D||||0|||||18,00||\r\n|0200|B|D||||0||||||7|\r\n|0220|CX|1,234567|789|\r\n"
      "|H001|0|\r\n|H005|31122023|0|01|\r\n|H010|A|UN|1,00000|2,123456|2,12|0||||0|\r\n"
      "|G001|0|\r\n|G110|01012024|31012024|1|1|1|1|0,12345678|1|1|\r\n");
  const auto& i0200 = r->spedf_reg0001List[0]->spedf_reg0200List;
  EXPECT_TRUE(i0200[0]->aliq_icms.HasValue());
  EXPECT_EQ(i0200[0]->aliq_icms.Value(), 18);
  EXPECT_FALSE(i0200[1]->aliq_icms.HasValue());  // empty: no value, and CEST still read
  EXPECT_EQ(i0200[1]->cest.view(), "7");
  EXPECT_EQ(i0200[1]->spedf_reg0220List[0]->fat_conv, 1.234567);
  EXPECT_EQ(i0200[1]->spedf_reg0220List[0]->cod_barra.view(), "789");
  EXPECT_EQ(r->spedf_regh001List[0]->spedf_regh005List[0]->spedf_regh010List[0]->vl_unit, 2.123456);
  EXPECT_EQ(r->spedf_regg001List[0]->spedf_regg110List[0]->ind_per_sai, 0.12345678);
}

TEST(EfdImportRules, LayoutGatesAndShapes) {
  // C500 in the field list of its file's layout: 26 fields up to 013, 32 in 014
  // and 015, 39 from 016 on; more fail the line, fewer of a later layout's own
  // fields read as empty.
  const std::string base = "|C001|0|\r\n|C500|0|1|P|06|00|1|0|01|5|01012024|01012024|1|0|0|0|0|0|0|0|0|0||0|0|0||";
  const std::string ate014 = "|||0||cta|", ate016 = "M|H|S|N|012024|5|6|";
  auto cabeca = [](const char* v) {
    return std::string("|0000|") + v + "|0|01012024|31012024|X|1||SP|1|1|||A|0|\r\n";
  };
  struct Caso {
    std::string entrada;
    const char* cta;      // COD_CTA, read from layout 014 on
    const char* mod_ref;  // COD_MOD_DOC_REF, read from layout 016 on
    const char* falha;
  };
  const Caso casos[] = {
      {base + "\r\n", "", "", nullptr},
      {cabeca("012") + base + "\r\n", "", "", nullptr},
      {cabeca("013") + base + "\r\n", "", "", nullptr},
      {cabeca("013") + base + ate014 + "\r\n", "", "", "O registro C500 tem 32 campos, mais do que os 26 do leiaute."},
      {cabeca("014") + base + ate014 + "\r\n", "cta", "", nullptr},
      {cabeca("015") + base + "\r\n", "", "", nullptr},
      {cabeca("015") + base + ate014 + ate016 + "\r\n", "", "", "tem 39 campos, mais do que os 32 do leiaute."},
      {k0000_016 + base + ate014 + ate016 + "\r\n", "cta", "M", nullptr},
      {k0000_016 + base + ate014 + "\r\n", "cta", "", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada);
    if (c.falha) {
      try {
        Importar(c.entrada);
        ADD_FAILURE() << "accepted";
      } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(c.falha), std::string::npos) << e.what();
      }
      continue;
    }
    auto r = Importar(c.entrada);
    const auto* e = r->spedf_regc001List[0]->spedf_regc500List[0];
    EXPECT_EQ(e->cod_cta.view(), c.cta);
    EXPECT_EQ(e->cod_mod_doc_ref.view(), c.mod_ref);
  }
  // C177: seal code and quantity up to layout 012, the item information code from 013 on.
  const std::string c170 =
      "|C001|0|\r\n|C100|0|1|P|55|00|1|10||01012024|01012024|1|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|\r\n"
      "|C170|1|A|||UN|0|0|0|||||||||||||||||||||||||||||\r\n";
  auto antigo = Importar("|0000|012|0|01012024|31012024|X|1||SP|1|1|||A|0|\r\n" + c170 + "|C177|S1|2,5|\r\n");
  const auto* c177 = antigo->spedf_regc001List[0]->spedf_regc100List[0]->spedf_regc170List[0]->spedf_regc177List[0];
  EXPECT_EQ(c177->cod_selo_ipi.view(), "S1");
  EXPECT_EQ(c177->qt_selo_ipi, 2.5);
  // The old two-field shape under a newer layout would lose its quantity.
  EXPECT_THROW(Importar("|0000|013|0|01012024|31012024|X|1||SP|1|1|||A|0|\r\n" + c170 + "|C177|S1|2,5|\r\n"),
               Exception);
  auto novo = Importar("|0000|013|0|01012024|31012024|X|1||SP|1|1|||A|0|\r\n" + c170 + "|C177|S1|\r\n");
  c177 = novo->spedf_regc001List[0]->spedf_regc100List[0]->spedf_regc170List[0]->spedf_regc177List[0];
  EXPECT_EQ(c177->cod_inf_item.view(), "S1");
  EXPECT_TRUE(c177->cod_selo_ipi.empty());
}

TEST(EfdImportRules, OlderLayoutsEndBeforeTheirLastFields) {
  // 1010 with nine indicators, C170 without VL_ABAT_NT, G125 without VL_PARC_APROP,
  // 1391 and G140 without their later fields: all read, the missing ones empty.
  auto r = Importar(
      "|1001|0|\r\n|1010|N|N|N|N|N|N|N|N|S|\r\n|1390|P|\r\n|1391|01012024|1|2|3|4|5|6|7|8|9|10|11|12|13|14|obs|\r\n"
      "|C001|0|\r\n|C100|0|1|P|55|00|1|10||01012024|01012024|1|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|\r\n"
      "|C170|1|A||1,5|UN|0|0|0|||||||||||||||||||||||||||||\r\n"
      "|G001|0|\r\n|G110|01012024|31012024|1|1|1|1|1|1|1|\r\n|G125|B|01012024|SI|1|2|3|4|5|6|\r\n"
      "|G130|0|P|55|1|2|K|01012024|\r\n|G140|1|A|\r\n");
  const auto* r1010 = r->spedf_reg1001List[0]->spedf_reg1010List[0];
  EXPECT_EQ(r1010->ind_aer.view(), "S");
  EXPECT_TRUE(r1010->ind_giaf1.empty());
  EXPECT_EQ(r->spedf_reg1001List[0]->spedf_reg1390List[0]->spedf_reg1391List[0]->obs.view(), "obs");
  const auto* c170 = r->spedf_regc001List[0]->spedf_regc100List[0]->spedf_regc170List[0];
  EXPECT_EQ(c170->qtd, 1.5);
  EXPECT_EQ(c170->vl_abat_nt, 0);
  const auto* g125 = r->spedf_regg001List[0]->spedf_regg110List[0]->spedf_regg125List[0];
  EXPECT_EQ(g125->tipo_mov.view(), "SI");
  EXPECT_EQ(g125->vl_parc_pass, 6);
  EXPECT_EQ(g125->spedf_regg130List[0]->spedf_regg140List[0]->cod_item.view(), "A");
}

TEST(EfdImportRules, AnyLineEndingBeforeItsLastFieldsReadsThemEmpty) {
  // Not only fields gated on a layout: 1210 before CHV_DOCe (files before 2017),
  // C120 and C190 of layout "001", and a record cut right after its code.
  auto r = Importar(
      "|0000|001|0|01012008|31012008|X|1||SP|1|3550308|||A|0|\r\n"
      "|C001|0|\r\n|C100|0|1|P|55|00|1|10||01012008|01012008|1|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|\r\n"
      "|C120|0|1234567890|||\r\n|C190|000|5102|0|10|0|0|0|0|0|0|\r\n"
      "|1001|0|\r\n|1200|01|1|2|3|4|5|\r\n|1210|MG01|a|1|\r\n|1010|\r\n");
  const auto* c100 = r->spedf_regc001List[0]->spedf_regc100List[0];
  EXPECT_EQ(c100->spedf_regc120List[0]->num_doc__imp.view(), "1234567890");
  EXPECT_TRUE(c100->spedf_regc120List[0]->num_acdraw.empty());
  EXPECT_EQ(c100->spedf_regc190List[0]->vl_opr, 10);
  EXPECT_TRUE(c100->spedf_regc190List[0]->cod_obs.empty());
  const auto* r1001 = r->spedf_reg1001List[0];
  const auto* r1210 = r1001->spedf_reg1200List[0]->spedf_reg1210List[0];
  EXPECT_EQ(r1210->nr_doc.view(), "a");
  EXPECT_EQ(r1210->vl_cred_util, 1);
  EXPECT_TRUE(r1210->chv_doce.empty());
  EXPECT_TRUE(r1001->spedf_reg1010List[0]->ind_exp.empty());
  // Longer than the field list is still refused.
  EXPECT_NE(Falha("|0001|0|1|").find("tem 2 campos, mais do que os 1 do leiaute"), std::string::npos);
}

TEST(EfdImportRules, FailingLines) {
  // The line as an editor counts it, the record and the field, in Portuguese.
  struct Caso {
    std::string texto;
    std::string mensagem;
  };
  const std::string pre = "Falha ao importar a linha numero: ";
  const std::string c100 = "|C100|0|1|P|55|00|1|10||1|01012024|1|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|";
  const std::string c100lido = "|C100|0|1|P|55|00|1|10||01012024|01012024|1|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|";
  const std::string r0000 = "|0000|016|0|01012024|31012024|X|11222333000181||SP|1|3550308|||A|0|\r\n";
  // A C500 of layout 016 (with its line break) of the given FIN_DOCe, IND_DEST and ENER_INJET.
  const auto c500 = [](const std::string& fin, const std::string& dest, const std::string& injet = "1,5") {
    return "|C500|1|0|F001|66|00|1|1|01|109|20012024|21012024|1|0|1|0|0|0|0|0|0|0|INF1|0|0|1|01||" + fin + "||" + dest +
           "|3509502|1.1.01|06|H|S|N|012024|" + injet + "|2|\r\n";
  };
  const Caso casos[] = {
      {"|0000|016|0|31022024|", pre + "1, texto: |0000|016|0|31022024|, retorno: Registro 0000, campo 3 (DT_INI): "
                                      "o valor \"31022024\" não é uma data que exista (a forma é ddmmaaaa)."},
      {"x\r\n\r\n|0001|1A|", pre + "3, texto: |0001|1A|, retorno: Registro 0001, campo 1 (IND_MOV): o valor \"1A\" "
                                  "não é um número inteiro válido."},
      {"|0001|99999999999|", pre + "1, texto: |0001|99999999999|, retorno: Registro 0001, campo 1 (IND_MOV): o valor "
                                   "\"99999999999\" não é um número inteiro válido."},
      {"|H001|0|\r\n|H005|31122023|1,2,3|01|", pre + "2, texto: |H005|31122023|1,2,3|01|, retorno: Registro H005, "
                                                   "campo 2 (VL_INV): o valor \"1,2,3\" não é um número válido."},
      // A number kept as the file wrote it is refused in the same words.
      {"|1001|0|\r\n|1800|1|2|3|1,2,3|", pre + "2, texto: |1800|1|2|3|1,2,3|, retorno: Registro 1800, campo 4 (IND_RAT): "
                                             "o valor \"1,2,3\" não é um número válido."},
      {"|C001|0|\r\n" + c100, pre + "2, texto: " + c100 + ", retorno: Registro C100, campo 9 (DT_DOC): o valor \"1\" "
                                                         "não é uma data válida (a forma é ddmmaaaa)."},
      {c100, pre + "1, texto: " + c100 + ", retorno: Registro C100: nenhum registro C001 veio antes dele, e ele "
                                         "pertence a um registro C001."},
      {"|H001|0|\r\n|H010|A|UN|1|2|3|0||||0|", pre + "2, texto: |H010|A|UN|1|2|3|0||||0|, retorno: Registro H010: "
                                                     "nenhum registro H005 veio antes dele, e ele pertence a um registro H005."},
      {"|\r\n", pre + "1, texto: |, retorno: a linha não tem o código do registro depois do primeiro \"|\"."},
      {"|0001|\xC7|", pre + "1, texto: |0001|\xC3\x87|, retorno: Registro 0001, campo 1 (IND_MOV): o valor \"\xC3\x87\" "
                            "não é um número inteiro válido."},
      // A code the loaders' converter would refuse, or a number it would not read, fails at its line.
      {"|1001|0|\r\n|1500|0|0|F001|55|00|1|1|11|109|", pre + "2, texto: |1500|0|0|F001|55|00|1|1|11|109|, retorno: "
                                                     "Registro 1500, campo 8 (COD_CONS): o valor \"11\" não é um dos "
                                                     "códigos do campo (01, 02, 03, 04, 05, 06, 07 ou 08)."},
      {r0000 + "|C001|0|\r\n" + c500(" ", "1"),
       pre + "3, texto: " + c500(" ", "1").substr(0, c500(" ", "1").size() - 2) + ", retorno: Registro C500, campo 28 "
             "(FIN_DOCe): o valor \" \" não é um dos códigos do campo (1, 2, 3 ou vazio)."},
      {r0000 + "|C001|0|\r\n" + c500("1", "3"),
       pre + "3, texto: " + c500("1", "3").substr(0, c500("1", "3").size() - 2) + ", retorno: Registro C500, campo 30 "
             "(IND_DEST): o valor \"3\" não é um dos códigos do campo (1, 2 ou 9)."},
      {"|C001|0|\r\n" + c100lido + "\r\n|C110|INF1||\r\n|C115|07|", pre + "4, texto: |C115|07|, retorno: Registro C115, campo 1 "
                                                  "(IND_CARGA): o valor \"07\" não é um dos códigos do campo "
                                                  "(0, 1, 2, 3, 4, 5 ou 9)."},
      {"|1001|0|\r\n|1100|1|DE1|13032022|1|RE1|16032022|CH1|18032022|19032022|05|",
       pre + "2, texto: |1100|1|DE1|13032022|1|RE1|16032022|CH1|18032022|19032022|05|, retorno: Registro 1100, campo 10 "
             "(TP_CHC): o valor \"05\" não é um dos códigos do campo (1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, "
             "17, 18, 19, 20, 91, 92, 93 ou 99)."},
      // MOT_INV may be left out only before layout 005 and July 2012; a line that ends before it reads it empty.
      {r0000 + "|H001|0|\r\n|H005|31012024|1,00|", pre + "3, texto: |H005|31012024|1,00|, retorno: Registro H005, "
                                                       "campo 3 (MOT_INV): o valor \"\" não é um dos códigos do "
                                                       "campo (01, 02, 03, 04, 05 ou 06)."},
      {r0000 + "|1001|0|\r\n|1700|06|00|A|1|10|2|3|", pre + "3, texto: |1700|06|00|A|1|10|2|3|, retorno: Registro 1700, "
                                                          "campo 1 (COD_DISP): o valor \"06\" não é um dos códigos do "
                                                          "campo (00, 01, 02, 03, 04 ou 05)."},
      {r0000 + "|C001|0|\r\n" + c500("1", "1", "1,2,3"),
       pre + "3, texto: " + c500("1", "1", "1,2,3").substr(0, c500("1", "1", "1,2,3").size() - 2) +
           ", retorno: Registro C500, campo 38 (ENER_INJET): o valor \"1,2,3\" não é um número válido."},
      // An amount too large to keep: its value cut as any field's, its reason whole.
      {"|H001|0|\r\n|H005|31122023|" + std::string(300, '9') + "|01|",
       pre + "2, texto: |H005|31122023|" + std::string(185, '9') + "..., retorno: O campo 3 tem o valor \"" +
           std::string(60, '9') + "...\", que o programa não guarda sem alterá-lo (mais algarismos do que os 15 a 16 "
                                  "de um valor, ou além de 922337203685477)."},
      // Refused when 0000 is read: a later layout, another bookkeeping.
      {"|0000|018|0|01012024|31012024|X|1||SP|1|3550308|||A|0|",
       pre + "1, texto: |0000|018|0|01012024|31012024|X|1||SP|1|3550308|||A|0|, retorno: Versão desconhecida. Versao "
             "\"018\" não é um valor válido. O programa lê os leiautes de \"001\" a \"016\"."},
      {"|0000|006|0|||01012024|31012024|EMPRESA|11222333000181|SP|3550308||00|1|",
       pre + "1, texto: |0000|006|0|||01012024|31012024|EMPRESA|11222333000181|SP|3550308||00|1|, retorno: O arquivo "
             "é uma EFD-Contribuições (PIS/Pasep e Cofins), não uma EFD ICMS/IPI: o programa lê somente a EFD ICMS/IPI."},
  };
  for (const Caso& c : casos) EXPECT_EQ(Falha(c.texto), c.mensagem) << c.texto;

  // A huge field: the failure holds a few hundred characters of it, in the text and in the reason.
  const std::string grande = "|H001|0|\r\n|H005|31122023|" + std::string(1 << 20, '9') + "x|01|";
  const std::string m = Falha(grande);
  EXPECT_LT(m.size(), 1000u);
  EXPECT_NE(m.find(pre + "2, texto: |H005|31122023|999"), std::string::npos) << m;
  EXPECT_NE(m.find("...") , std::string::npos) << m;
  EXPECT_NE(m.find("Registro H005, campo 2 (VL_INV)"), std::string::npos) << m;
}

TEST(EfdImportRules, SkippedLines) {
  const std::string dump = Dump(
      "sem delimitador\r\n\r\n|9900|0000|1|\r\n|B001|1|\r\n|K001|0|\r\n|C990|2|\r\n"
      "||vazio|\r\n|0990|5|\r\n|1990|2|\r\n");
  EXPECT_EQ(dump, "");
}

// A line whose data the rewritten file would lose fails with its reason.
TEST(EfdImportRules, UnknownCodesAndLeftoverFieldsFail) {
  struct Caso {
    const char* linha;
    const char* motivo;
  } casos[] = {
      {"|0001|0|\r\n|C777|1|", "Registro C777 desconhecido: não faz parte do leiaute EFD ICMS/IPI."},
      {"|0001|0|\r\n|c001|0|", "Registro c001 desconhecido"},
      {"|0001|0|\r\n|Z100|1|", "Registro Z100 desconhecido"},
      {"|0001|0|\r\nC100|0|1|", "Registro 0 desconhecido: não faz parte do leiaute EFD ICMS/IPI."},
      {"|0001|0|\r\n|0190|UN|UNIDADE|X|", "O registro 0190 tem 3 campos, mais do que os 2 do leiaute."},
      {"\xEF\xBB\xBF|0001|0|\r\n|0190|UN|A\xC7\xC3O|", "tem bytes que não são UTF-8 válido"},
  };
  for (const Caso& c : casos) {
    try {
      Importar(c.linha);
      ADD_FAILURE() << c.linha;
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.motivo), std::string::npos) << e.what();
    }
  }
}

TEST(EfdImportRules, TextEncodings) {
  struct Caso {
    std::string bytes;
    const char* nome;
  };
  const Caso casos[] = {
      {"|0001|0|\r\n|0190|UN|A\xC7\xC3O|", "AÇÃO"},                               // Windows-1252
      {"\xEF\xBB\xBF|0001|0|\n|0190|UN|A\xC3\x87\xC3\x83O|\n", "AÇÃO"},            // UTF-8 with its mark
      {Utf16(u"|0001|0|\r|0190|UN|\u00C7|", true), "Ç"},                              // UTF-16 LE
      {Utf16(u"|0001|0|\n|0190|UN|\U0001F600|", false), "\xF0\x9F\x98\x80"},        // UTF-16 BE, a surrogate pair
  };
  for (const Caso& c : casos) {
    auto r = Importar(c.bytes);
    ASSERT_EQ(r->spedf_reg0001List.Count(), 1u) << c.nome;
    ASSERT_EQ(r->spedf_reg0001List[0]->spedf_reg0190List.Count(), 1u) << c.nome;
    EXPECT_EQ(r->spedf_reg0001List[0]->spedf_reg0190List[0]->descr.view(), c.nome);
  }
}

TEST(EfdImportRules, LineBreaksAcrossChunks) {
  // Lines end at CR LF, LF or CR, also when a chunk ends between CR and LF.
  const std::string longa(150, 'x');  // longer than the smallest buffer: it grows
  const std::string media(40, 'y');   // its break in the second half of 64 bytes
  const std::string texto = media + "\na|1\r\nb|2\nc|3\rd|4\r\n\r\n" + longa + "\re|5";
  const std::vector<std::string> esperado{media, "a|1", "b|2", "c|3", "d|4", "", longa, "e|5"};
  std::string longo;
  std::vector<std::string> linhas_esperadas;
  for (int k = 0; k < 40; ++k) {
    longo += texto + "\r\n";
    linhas_esperadas.insert(linhas_esperadas.end(), esperado.begin(), esperado.end());
  }
  {
    // In memory the lines are views into it, where they lie (a part of a
    // file, whose encoding is known, is split the same way, also inside 16
    // bytes of its end).
    for (int forma = 0; forma < 2; ++forma) {
      for (size_t corte : {longo.size(), longo.size() - 1, longo.size() - 2, longo.size() - 17}) {
        const std::string_view parte(longo.data(), corte);
        std::unique_ptr<TLeitorLinhasEFD> leitor =
            forma == 0 ? std::make_unique<TLeitorLinhasEFD>(parte) : std::make_unique<TLeitorLinhasEFD>(parte, true);
        std::vector<std::string> lidas;
        size_t fim = 0;
        bool quebrada = true;
        for (std::string_view l; leitor->Proxima(l);) {
          EXPECT_EQ(leitor->Posicao(), static_cast<uint64_t>(l.data() - longo.data()));
          lidas.emplace_back(l);
          fim = static_cast<size_t>(l.data() - longo.data()) + l.size();
          quebrada = leitor->Quebrada();
        }
        std::vector<std::string> esperadas = linhas_esperadas;
        if (corte == longo.size() - 17) {
          esperadas.resize(esperadas.size() - 2);
          esperadas.push_back(longa.substr(0, longa.size() - 11));  // cut inside the long line
        }
        EXPECT_EQ(lidas, esperadas) << forma << " " << corte;
        // Only a last line cut before its break has none.
        EXPECT_EQ(quebrada, corte >= longo.size() - 2 && fim < corte) << forma << " " << corte;
      }
    }
  }
  for (size_t bloco : {64u, 65u, 66u, 1u << 20}) {
    std::FILE* f = std::tmpfile();
    std::fwrite(longo.data(), 1, longo.size(), f);
    std::rewind(f);
    TLeitorLinhasEFD leitor(f, bloco);
    std::vector<std::string> lidas;
    for (std::string_view l; leitor.Proxima(l);) lidas.emplace_back(l);
    std::fclose(f);
    EXPECT_EQ(lidas, linhas_esperadas) << bloco;
  }
  // A final CR ends its line; nothing follows it.
  for (const char* fim : {"a|1\r", "a|1\r\n", "a|1\n", "a|1"}) {
    TLeitorLinhasEFD leitor(fim);
    std::vector<std::string> lidas;
    for (std::string_view l; leitor.Proxima(l);) lidas.emplace_back(l);
    EXPECT_EQ(lidas, std::vector<std::string>{"a|1"}) << fim;
  }
  // Last lines of every length up to past two search widths, with each
  // break or none: the break is found wherever it lies.
  for (size_t n = 0; n < 80; ++n) {
    for (const char* quebra : {"\r\n", "\n", "\r", ""}) {
      const std::string bytes = "a|1\r\n" + std::string(n, 'y') + quebra;
      std::vector<std::string> esperadas{"a|1"};
      if (n > 0 || *quebra) esperadas.push_back(std::string(n, 'y'));
      for (int forma = 0; forma < 3; ++forma) {
        std::vector<std::string> lidas;
        std::FILE* f = nullptr;
        std::unique_ptr<TLeitorLinhasEFD> leitor;
        if (forma == 2) {
          f = std::tmpfile();
          std::fwrite(bytes.data(), 1, bytes.size(), f);
          std::rewind(f);
          leitor = std::make_unique<TLeitorLinhasEFD>(f, 64);
        } else {
          leitor = forma == 0 ? std::make_unique<TLeitorLinhasEFD>(bytes) : std::make_unique<TLeitorLinhasEFD>(bytes, true);
        }
        for (std::string_view l; leitor->Proxima(l);) lidas.emplace_back(l);
        leitor.reset();
        if (f) std::fclose(f);
        EXPECT_EQ(lidas, esperadas) << n << " " << forma << " " << (*quebra ? int(quebra[0]) : 0);
      }
    }
  }
  // A part of a file begins with no byte-order mark: such bytes are its text.
  TLeitorLinhasEFD parte("\xEF\xBB\xBF|a|\r\n", false);
  std::string_view l;
  ASSERT_TRUE(parte.Proxima(l));
  EXPECT_EQ(l, "\xEF\xBB\xBF|a|");
  EXPECT_FALSE(parte.Ansi());
}

// Block C's documents checked without being kept (the rewrite's first pass)
// fail as the reading fails, with the same reason, and pass where it passes:
// every field of C100, C170 and C190 in turn takes each awkward value, in
// both encodings, the line held in a buffer of exactly its bytes.
TEST(EfdImportRules, ACheckOnlyReadingFailsAsTheReading) {
  const std::vector<std::string> base = {
      "|C100|0|1|F00233|55|00|1|1|35240110000184512713550010000000011000000013|10012024|10012024|47450,81|1|0,00|"
      "0,00|47450,81|1|0,00|0,00|0,00|47450,81|8541,11|0,00|0,00|0,00|782,93|3606,26|0,00|0,00|",
      "|C170|1|000707||30,00000|UN|1925,10|0,00|0|000|1102||1925,10|18,00|346,51|0,00|0,00|0,00|0||||0,00|0,00|"
      "50|1925,10|1,6500|||31,76|50|1925,10|7,6000|||146,30|1.1.3.01|0,00|",
      "|C171|1|30,000|",
      // Without the last field, which older files leave out.
      "|C170|2|000504||127,00000|UN|6117,59|0,00|0|000|1102||6117,59|18,00|1101,16|0,00|0,00|0,00|0||||0,00|"
      "0,00|50|6117,59|1,6500|||100,94|50|6117,59|7,6000|||464,93|1.1.3.01",
      "|C190|000|1102|18,00|47450,81|47450,81|8541,11|0,00|0,00|0,00|0,00||",
  };
  const std::vector<std::string> valores = {
      "", "0", "0,00", "-0,00", "7", "1925,10", "-1925,10", "1,5", "1,6500", "1,23456", "12,", ",5", "-", "-,5",
      "+1,00", " 1,00", "1,00 ", "1.234,56", "1,2,3", "1,5E2", "00000000001,00", "12345678901,23",
      "123456789012,34", "123456789012345", "123456789012345,67", "1234567890123456", "1234567890123456,7",
      "99999999999999999999", "123456789", "1234567890", "2147483648", "-1", "01012024", "29022024", "29022023",
      "31042024", "00012024", "01010000", "0101202", "010120245", "30,00000", "1,1234567890123", "abc",
      "\xE9", "\xC3\xA9", "\xC3", "1\x01", "A|B"};
  auto ler = [&](const std::vector<std::string>& linhas, bool conferir, bool ansi) -> std::string {
    auto arvore = Importar(std::string(k0000_016) + "|C001|0|\r\n");
    TTulvoSpedFiscalImportarBloco_C imp;
    imp.sped_fiscal = arvore.get();
    imp.SoConferir = conferir;
    TDelimitador d;
    for (size_t i = 0; i < linhas.size(); ++i) {
      std::unique_ptr<char[]> bytes(new char[linhas[i].size()]);  // a read past the line is past the buffer
      std::memcpy(bytes.get(), linhas[i].data(), linhas[i].size());
      d.Dividir(std::string_view(bytes.get(), linhas[i].size()), ansi);
      imp.Indice = 1;
      try {
        imp.AnalisaRegistro(d);
      } catch (const std::exception& e) {
        return std::to_string(i) + ": " + e.what();
      }
    }
    return "ok";
  };
  auto campos = [](const std::string& linha) {
    std::vector<std::string> c;
    for (size_t ini = 0, p;; ini = p + 1) {
      p = linha.find('|', ini);
      c.push_back(linha.substr(ini, p == std::string::npos ? p : p - ini));
      if (p == std::string::npos) return c;
    }
  };
  for (size_t l = 0; l < base.size(); ++l) {
    if (base[l].compare(0, 6, "|C171|") == 0) continue;
    const std::vector<std::string> c = campos(base[l]);
    for (size_t j = 2; j < c.size(); ++j) {
      for (const std::string& v : valores) {
        std::vector<std::string> linhas = base;
        linhas[l].clear();
        for (size_t k = 0; k < c.size(); ++k) linhas[l] += (k ? "|" : "") + (k == j ? v : c[k]);
        for (bool ansi : {true, false}) {
          EXPECT_EQ(ler(linhas, true, ansi), ler(linhas, false, ansi)) << linhas[l] << (ansi ? "" : " (UTF-8)");
        }
      }
    }
  }
  // Lines of a record's other shapes and of its parents and children.
  const std::vector<std::vector<std::string>> sequencias = {
      {base[1]},                                      // no C100 yet
      {base[0], base[2]},                             // a C171 without its C170
      {base[0], base[1], base[2], base[0], base[2]},  // nor under the next C100
      {base[0], "|C191|0,00|0,00|0,00|"},             // a C191 without its C190
      {base[0], base[4], "|C191|0,00|0,00|0,00|", base[0], base[4], base[4], "|C191|1,00|2,00|3,00|"},
      {base[0], base[1] + "|"},                       // more fields than the layout
      {base[0], base[1] + "0,00|"},
      {base[0], "|C170|1|"},                          // fewer
      {base[0].substr(0, base[0].size() - 1)},        // the last field ends the line
      {base[0], base[1].substr(0, base[1].size() - 1)},
      {base[0], base[4].substr(0, base[4].size() - 2)},
  };
  for (const auto& linhas : sequencias)
    for (bool ansi : {true, false}) EXPECT_EQ(ler(linhas, true, ansi), ler(linhas, false, ansi)) << linhas.back();
}

// The check-only quick forms accept only what the readers accept: random
// short fields (digits, separators, signs, blanks, other bytes) as the
// second item of a line and as the ninth, in the middle and at its end.
TEST(EfdImportRules, QuickChecksAcceptOnlyWhatTheReadersAccept) {
  TSorteio sorteio{0x2545F4914F6CDD1Dull};
  const std::string_view alfabeto = "0123456789000000999,,,,.-+ e|\xE9";
  int aceitos = 0;
  for (int caso = 0; caso < 40000; ++caso) {
    std::string campo;
    for (size_t n = sorteio(caso % 4 == 0 ? 20 : 11); n > 0; --n) campo += alfabeto[sorteio(alfabeto.size())];
    if (caso % 3 == 0) campo = std::to_string(sorteio(10000000)) + "," + std::to_string(sorteio(100000));
    if (caso % 11 == 0) campo = std::to_string(sorteio(40) * 1000000 + sorteio(13) * 10000 + sorteio(10000));
    if (caso % 7 == 0) campo = (sorteio(2) ? "-" : "") + campo;
    for (const std::string& linha : {"|X|" + campo + "|1|", "|X|" + campo, "|X|1|22|333|4444|55555|6|7|" + campo + "|",
                                     "|X|1|22|333|4444|55555|6|7|" + campo}) {
      std::unique_ptr<char[]> bytes(new char[linha.size()]);  // a read past the line is past the buffer
      std::memcpy(bytes.get(), linha.data(), linha.size());
      TDelimitador d;
      d.Dividir(std::string_view(bytes.get(), linha.size()), true);
      const int item = linha.size() > 30 ? 9 : 2;
      if (d.Count() <= item || d.ItemApos(item) != campo) continue;  // a "|" in the field
      const TulvoEFDConferir::TLinha l(d, ',');
      TTulvoSpedFiscalImportar_Base r;
      r.Delimitador = &d;
      auto le = [&](auto leitor) {
        r.Indice = item - 1;
        try {
          leitor();
          return true;
        } catch (const std::exception&) {
          return false;
        }
      };
      const std::string_view s = d.ItemApos(item);
      const bool valor = item == 9 ? l.Valor<true>(s) : l.Valor(s), exato = item == 9 ? l.Exato<true>(s) : l.Exato(s);
      EXPECT_TRUE(!valor || le([&] { r.LerValor(); })) << campo;
      EXPECT_TRUE(!exato || le([&] { r.LerVariant(); })) << campo;
      EXPECT_TRUE(!l.Inteiro(s) || le([&] { r.LerInteiro(); })) << campo;
      EXPECT_TRUE(!l.Data(s) || le([&] { r.LerData(); })) << campo;
      aceitos += valor;
    }
  }
  EXPECT_GT(aceitos, 20000);  // the quick forms are taken, not only refused
}
