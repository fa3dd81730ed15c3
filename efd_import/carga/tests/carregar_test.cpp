// The loading driver and the block loaders on trees built in code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "efd_import/carga/carregar.h"
#include "efd_import/carga/carregar_regras.h"
#include "efd_writer/zava_spedfiscal.h"
#include "sped_model/entidades/sped_entities.h"
#include "testing/builders.h"

using TulvoSFCarregar::Copia;

namespace {

// Fixture for loading trees built in code. A test appends records to raiz, calls Carregar or
// Falha, then reads the result from the writer in sped and the progress texts in textos.
// GoogleTest makes a new fixture for each test, but nothing is reset inside one, so a test that
// loads several trees in a loop must renew raiz and cancel the writer's generation itself.
class Carga : public ::testing::Test {
 public:
  Carga() : raiz(std::make_unique<Tsped_fiscal>(1, tv::testing::Dia(2022, 3, 31))) {}

  // A 0000 of the layout and period given.
  Tspedf_reg0000* Abertura(const char* versao = "016", TDateTime ini = tv::testing::Dia(2022, 3, 1),
                           TDateTime fim = tv::testing::Dia(2022, 3, 31)) {
    // A second call appends another 0000 and leaves the first in place, which is how a test gets a
    // tree with two of them. The record comes back so that a test can change it before loading.
    auto* r = raiz->Append<Tspedf_reg0000>(raiz.get());
    raiz->SetText(r->cod_ver, versao);
    raiz->SetText(r->nome, "EMPRESA");
    raiz->SetText(r->ind_perfil, "B");
    r->dt_ini = ini;
    r->dt_fin = fim;
    return r;
  }
  // The text is set through the tree now in raiz, so a test that replaces raiz must do so before
  // it builds its records.
  void Texto(TText& campo, const char* valor) { raiz->SetText(campo, valor); }

  // The driver is new in each call, but the tree, the writer and textos are the fixture's, so a
  // second call loads on top of what the first one left.
  void Carregar() {
    TTulvoSpedFiscalCarregar carga;
    carga.sped_fiscal = raiz.get();
    carga.ZAVaSPEDFiscal = &sped;
    // The driver passes a view, so the text is copied into a string that outlives the call.
    carga.Progresso = [this](std::string_view t) { textos.emplace_back(t); };
    carga.Carregar(1, tv::testing::Dia(2022, 3, 31));
  }
  // Gives the message of the exception that ended the loading, or an empty string when it ran to
  // the end. An exception with an empty message would therefore look like success.
  std::string Falha() {
    try {
      Carregar();
    } catch (const Exception& e) {
      return e.Message();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  std::unique_ptr<Tsped_fiscal> raiz;
  TZAVaSPEDFiscal sped;
  std::vector<std::string> textos;
};

// The destination's type decides the conversion: Currency rounds to ten-thousandths, int drops the
// fraction, long double keeps everything, and a string gets the plain decimal text.
TEST(CarregarRegras, CopiesByTheTypesOfBothSides) {
  struct {
    double valor;
    int64_t bruto;
  } moedas[] = {{12.34, 123400}, {0.123456, 1235}, {-1.23456, -12346}, {0.00005, 1},
                {0.03125, 312}, {0.09375, 938}, {-0.03125, -312},  // exact halves go to even
                {1234567.8912345, 12345678912}};
  // The second column is the amount times 10000. 0.03125 gives exactly 312.5 and goes to the even
  // 312, while 0.09375 gives 937.5 and goes to 938. 0.00005 is no exact half: the nearest double
  // lies slightly above it, so it rounds up to 1.
  for (const auto& c : moedas) {
    Currency m;
    Copia(m, c.valor);
    EXPECT_EQ(m.raw, c.bruto) << c.valor;
  }
  std::string texto;
  Copia(texto, int32_t{-7});
  EXPECT_EQ(texto, "-7");
  Currency inteiro;
  Copia(inteiro, int32_t{106});
  EXPECT_EQ(inteiro.raw, 1060000);
  int truncado = 0;
  // Truncation is toward zero, so -3.7 gives -3 and not -4; rounding would turn 12.9 into 13.
  Copia(truncado, 12.9);
  EXPECT_EQ(truncado, 12);
  Copia(truncado, -3.7);
  EXPECT_EQ(truncado, -3);
  long double largo = 0;
  Copia(largo, 1.23456789);
  // The expected value is cast from the double on purpose. A long double literal would hold more
  // digits of 1.23456789 than the source ever had, and the comparison would fail where long double
  // is wider.
  EXPECT_EQ(largo, static_cast<long double>(1.23456789));
  EXPECT_EQ(TulvoSFCarregar::InteiroDeTexto("02"), 2);
  EXPECT_EQ(TulvoSFCarregar::InteiroDeTexto(""), 0);
  // Text that is not wholly a number counts as zero, like empty text: the leading 1 is not taken,
  // and nothing is thrown.
  EXPECT_EQ(TulvoSFCarregar::InteiroDeTexto("1a"), 0);
  EXPECT_EQ(TulvoSFCarregar::InteiroDeTexto("-4"), -4);
}

// The quick conversion of amounts gives the extended product's result for
// every value: amounts as read from a file, halves, values of no file, edges.
TEST(CarregarRegras, AmountsConvertAsTheExtendedProductDoes) {
  // The fixed seed makes each run of a build try the same values, so a mismatch can be reproduced.
  std::mt19937_64 gerador(24);
  // The edges include both signs of zero, 2^37 with its nearest lower neighbour, and 9.2e14, whose
  // product with 10000 is 9.2e18, just under the largest signed 64-bit integer.
  std::vector<double> valores = {0.0, -0.0, 0.00005, -0.00005, 0.00015, 0.5, 1e-300, -1e-300, 0x1p37, -0x1p37,
                                 std::nextafter(0x1p37, 0.0), 9.2e14, -9.2e14, 12345678901.2345, 1.0 / 3.0};
  for (int i = 0; i < 200000; ++i) {
    const int escala = static_cast<int>(gerador() % 16);
    // The modulus runs from 2^4 to 2^49, so small and large amounts are equally frequent. Staying
    // below 2^49 also keeps n + 0.5 exact in a double, which the halfway values need.
    const int64_t n = static_cast<int64_t>(gerador() % (uint64_t{1} << (4 + 3 * escala))) * (gerador() % 2 ? 1 : -1);
    valores.push_back(static_cast<double>(n) / 10000.0);            // an amount read from a file
    valores.push_back((static_cast<double>(n) + 0.5) / 10000.0);    // halfway between two
    double bits;
    // The mask keeps a random sign and 52 fraction bits, and the exponent field gets 1000 to 1089.
    // Less the bias of 1023, that is -23 to 66. At the top the product with 10000 no longer fits
    // in 64 bits, and the two conversions must agree there too.
    const uint64_t b = (gerador() & 0x800FFFFFFFFFFFFFull) | ((1000 + gerador() % 90) << 52);
    // Copying the bytes turns the bit pattern into a double without breaking the aliasing rules,
    // as a pointer cast would.
    std::memcpy(&bits, &b, sizeof bits);
    valores.push_back(bits);                                        // any double from 2^-23 to 2^66
  }
  // ASSERT ends the test at the first difference; with over 600000 values, EXPECT could flood the
  // log.
  for (double v : valores)
    ASSERT_EQ(TulvoSFCarregar::MoedaDeDouble(v).raw, TulvoSFCarregar::MoedaDeDoubleEstendido(v).raw) << v;
}

// The order of the checks is part of what is tested: a missing writer is refused before any
// progress text, a missing tree only after the connection text.
TEST_F(Carga, DriverChecksItsInputsAndShowsEachBlock) {
  TTulvoSpedFiscalCarregar semEscritor;
  semEscritor.sped_fiscal = raiz.get();
  semEscritor.Progresso = [this](std::string_view t) { textos.emplace_back(t); };
  // The inner catch checks the message and throws again, because EXPECT_THROW sees only the type
  // and would fail if the exception ended here.
  EXPECT_THROW(
      try { semEscritor.Carregar(1, 0); } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "ZAVaSPEDFiscal não foi informado.");
        throw;
      },
      Exception);
  EXPECT_TRUE(textos.empty());

  TTulvoSpedFiscalCarregar semArvore;
  semArvore.ZAVaSPEDFiscal = &sped;
  semArvore.Progresso = [this](std::string_view t) { textos.emplace_back(t); };
  EXPECT_THROW(
      try { semArvore.Carregar(1, 0); } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Sped informado não existe.");
        throw;
      },
      Exception);
  EXPECT_EQ(textos, std::vector<std::string>{"Conectando com banco de dados"});

  textos.clear();
  Abertura();
  Carregar();
  std::vector<std::string> esperado{"Conectando com banco de dados"};
  // Block 1 comes right after block 0, before C. Each block is announced even though this tree
  // holds nothing but a 0000.
  for (char b : std::string("01CDEGHK"))
    esperado.push_back(std::string("Processando Bloco ") + b + " para o arquivo");
  EXPECT_EQ(textos, esperado);
}

// The two 0000 records differ in layout, period and name, so a loader that took the first one
// would fail on each of those.
TEST_F(Carga, Block0TakesTheLast0000AndGivesTheWriterItsPeriod) {
  Abertura("015", tv::testing::Dia(2021, 1, 1), tv::testing::Dia(2021, 1, 31));
  auto* ultimo = Abertura("016");
  Texto(ultimo->nome, "SEGUNDA");
  ultimo->cod_mun = 3550308;
  auto* r0001 = raiz->Append<Tspedf_reg0001>(raiz.get());
  auto* r0200 = raiz->Append<Tspedf_reg0200>(r0001);
  r0200->tipo_item = 99;
  auto* r0200b = raiz->Append<Tspedf_reg0200>(r0001);
  // The first item never sets aliq_icms and the second sets 18: an unset rate must reach the
  // writer as no value, not as zero.
  r0200b->tipo_item = 4;
  r0200b->aliq_icms.Set(18);
  auto* r0220 = raiz->Append<Tspedf_reg0220>(r0200b);
  r0220->fat_conv = 1.234567;
  Texto(r0220->cod_barra, "7891234567895");
  auto* r0150 = raiz->Append<Tspedf_reg0150>(r0001);
  Texto(r0150->cod_pais, "1058");
  Carregar();

  const TRegistro0000& r = *sped.Bloco_0()->Registro0000();
  // Layout "016" of the last 0000 maps to this enumerator; the number in its name is not the
  // layout's code.
  EXPECT_EQ(r.COD_VER, vlVersao115);
  EXPECT_EQ(r.NOME, "SEGUNDA");
  EXPECT_EQ(r.COD_MUN, 3550308);
  EXPECT_EQ(r.IND_PERFIL, pfPerfilB);
  // The period is read from the writer itself, since conversions such as the freight codes depend
  // on it.
  EXPECT_EQ(sped.DT_INI(), tv::testing::Dia(2022, 3, 1));
  EXPECT_EQ(sped.DT_FIN(), tv::testing::Dia(2022, 3, 31));
  const auto& itens = *sped.Bloco_0()->Registro0001()->Registro0200();
  ASSERT_EQ(itens.Count(), 2);
  EXPECT_EQ(itens[0]->TIPO_ITEM, tiOutras);
  EXPECT_FALSE(itens[0]->ALIQ_ICMS.has_value());
  EXPECT_EQ(itens[1]->TIPO_ITEM, tiProdutoAcabado);
  EXPECT_EQ(itens[1]->ALIQ_ICMS, 18.0);
  ASSERT_EQ(itens[1]->Registro0220()->Count(), 1);
  EXPECT_EQ((*itens[1]->Registro0220())[0]->FAT_CONV, 1.234567);  // more than four decimals, unrounded
  EXPECT_EQ((*itens[1]->Registro0220())[0]->COD_BARRA, "7891234567895");
  EXPECT_EQ((*sped.Bloco_0()->Registro0001()->Registro0150())[0]->COD_PAIS, "1058");
}

// Two failures in block 0: a tree with no 0000, then a layout that is refused. Both must stop the
// loading before block 1 is announced.
TEST_F(Carga, Block0FailuresLeaveThePeriodAlone) {
  EXPECT_EQ(Falha(), "Argument out of range");  // no 0000
  EXPECT_EQ(textos.back(), "Processando Bloco 0 para o arquivo");

  // A date that differs from the one Abertura sets, so the check below would notice if the period
  // were written before the layout was accepted.
  sped.SetDT_INI(tv::testing::Dia(2020, 5, 1));
  Abertura("017");
  EXPECT_NE(Falha(), "");
  EXPECT_EQ(sped.DT_INI(), tv::testing::Dia(2020, 5, 1));
  EXPECT_EQ(textos.back(), "Processando Bloco 0 para o arquivo");  // later blocks not loaded
}

// The records of both C001 entities are gathered in order under one writer record, whose IND_MOV
// is the last entity's: "1" replaces "0".
TEST_F(Carga, SeveralOpeningEntitiesShareTheOneOpeningRecord) {
  Abertura();
  auto* c1 = raiz->Append<Tspedf_regc001>(raiz.get());
  Texto(c1->ind_mov, "0");
  for (int i = 0; i < 3; ++i) raiz->Append<Tspedf_regc100>(c1);
  auto* c2 = raiz->Append<Tspedf_regc001>(raiz.get());
  Texto(c2->ind_mov, "1");
  auto* ultima = raiz->Append<Tspedf_regc100>(c2);
  Texto(ultima->num_doc, "4");
  // The only C170 belongs to the fourth document, the first one of the second C001. If positions
  // restarted with each opening entity, the child would land on document 0, which the last check
  // rules out.
  raiz->Append<Tspedf_regc170>(ultima);
  Carregar();
  const TRegistroC001& c001 = *sped.Bloco_C()->RegistroC001();
  EXPECT_EQ(c001.IND_MOV, imSemDados);
  ASSERT_EQ(c001.RegistroC100.Count(), 4);
  EXPECT_EQ(c001.RegistroC100[3]->NUM_DOC, "4");
  EXPECT_EQ(c001.RegistroC100[3]->RegistroC170.Count(), 1);
  EXPECT_EQ(c001.RegistroC100[0]->RegistroC170.Count(), 0);
}

TEST_F(Carga, BlockCSpecialFields) {
  Abertura("015", tv::testing::Dia(2021, 1, 1), tv::testing::Dia(2021, 1, 31));
  auto* c001 = raiz->Append<Tspedf_regc001>(raiz.get());
  auto* c100 = raiz->Append<Tspedf_regc100>(c001);
  Texto(c100->ind_frt, "1");
  struct {
    double temper;
    const char* texto;
  } temperaturas[] = {{23.46, "23,5"}, {7, "7,0"}, {-0.25, "-0,3"}, {0, "0,0"}};
  for (const auto& t : temperaturas) raiz->Append<Tspedf_regc165>(c100)->temper = t.temper;
  auto* c170 = raiz->Append<Tspedf_regc170>(c100);
  for (int v : {9, 2, 0}) raiz->Append<Tspedf_regc175>(c170)->ind_veic_oper = v;
  Texto(raiz->Append<Tspedf_regc177>(c170)->cod_inf_item, "INF1");
  // An empty oper is accepted and becomes toCombustiveisLubrificantes, whereas an empty mot_inv in
  // H005 ends the loading.
  Texto(raiz->Append<Tspedf_regc105>(c100)->oper, "");
  // Destination 0 stands for a field with no code and must leave the writer's default; 9 must be
  // converted. Both records also fill fields that only layout "016" carries.
  for (int dest : {0, 9}) {
    auto* c500 = raiz->Append<Tspedf_regc500>(c001);
    c500->ind_dest = dest;
    Texto(c500->fin_doce, "1");
    Texto(c500->cod_mod_doc_ref, "06");
    Texto(c500->outras_ded, "12,50");
    raiz->Append<Tspedf_regc510>(c500);
    raiz->Append<Tspedf_regc510>(c500);
    raiz->Append<Tspedf_regc590>(c500);
  }
  Carregar();

  const TRegistroC001& r001 = *sped.Bloco_C()->RegistroC001();
  const TRegistroC100& r100 = *r001.RegistroC100[0];
  EXPECT_EQ(ZAVaBlocoC::IndFrtToStr(r100.IND_FRT, sped.DT_INI()), "1");  // the period's own code
  ASSERT_EQ(r100.RegistroC165.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r100.RegistroC165[i]->TEMPER, temperaturas[i].texto);
  const auto& c175 = r100.RegistroC170[0]->RegistroC175;
  EXPECT_EQ(c175[0]->IND_VEIC_OPER, tovVendaOutros);
  EXPECT_EQ(c175[1]->IND_VEIC_OPER, tovVendaDireta);
  EXPECT_EQ(c175[2]->IND_VEIC_OPER, tovVendaPConcess);
  EXPECT_EQ(r100.RegistroC170[0]->RegistroC177[0]->COD_INF_ITEM, "INF1");
  EXPECT_EQ(r100.RegistroC105[0]->OPER, toCombustiveisLubrificantes);
  // Layout "015": no fields of "016", the children all the same.
  ASSERT_EQ(r001.RegistroC500.Count(), 2);
  const TRegistroC500& semDest = *r001.RegistroC500[0];
  // Comparing with a fresh record keeps the test right if the writer's default changes.
  EXPECT_EQ(semDest.IND_DEST, TRegistroC500{}.IND_DEST);
  EXPECT_EQ(semDest.COD_MOD_DOC_REF, "");
  EXPECT_FALSE(semDest.OUTRAS_DED.has_value());
  EXPECT_EQ(semDest.RegistroC510.Count(), 2);
  EXPECT_EQ(semDest.RegistroC590.Count(), 1);
  EXPECT_EQ(r001.RegistroC500[1]->IND_DEST, iedaNaoContribuinte);
}

// The enumerator for a freight code depends on the period, so the test converts it back with the
// writer's own function and compares the text, not the enumerator.
TEST_F(Carga, FreightCodesKeepTheirMeaningInEveryPeriod) {
  struct {
    const char* versao;
    int ano;
  } periodos[] = {{"004", 2011}, {"010", 2016}, {"015", 2021}};
  const char* codigos[] = {"0", "1", "2", "9"};
  for (const auto& p : periodos) {
    raiz = std::make_unique<Tsped_fiscal>(1, 0);
    // The checks index documents 0 to 3, so the writer's lists must start empty for each period.
    sped.CancelaGeracao();
    // Carregar still passes 31 March 2022 in each round; the period that matters here is the one
    // in this 0000.
    Abertura(p.versao, tv::testing::Dia(p.ano, 1, 1), tv::testing::Dia(p.ano, 1, 31));
    auto* c001 = raiz->Append<Tspedf_regc001>(raiz.get());
    auto* d001 = raiz->Append<Tspedf_regd001>(raiz.get());
    for (const char* c : codigos) {
      Texto(raiz->Append<Tspedf_regc100>(c001)->ind_frt, c);
      Texto(raiz->Append<Tspedf_regd100>(d001)->ind_frt, c);
    }
    Carregar();
    const auto& c100 = sped.Bloco_C()->RegistroC001()->RegistroC100;
    auto& d100 = *sped.Bloco_D()->RegistroD001()->RegistroD100();
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(ZAVaBlocoC::IndFrtToStr(c100[i]->IND_FRT, sped.DT_INI()), codigos[i]) << p.ano;
      EXPECT_EQ(BlocoD::IndFrtToStr(d100[i]->IND_FRT, sped.DT_INI()), codigos[i]) << p.ano;
    }
  }
}

// The counterpart of the layout "015" case: the same reference fields now arrive, the text "12,50"
// becomes 12.5, and ener_injet, never set, stays without a value.
TEST_F(Carga, C500OfLayout016CarriesItsReferenceFields) {
  Abertura("016");
  auto* c500 = raiz->Append<Tspedf_regc500>(raiz->Append<Tspedf_regc001>(raiz.get()));
  Texto(c500->cod_mod_doc_ref, "06");
  Texto(c500->mes_doc_ref, "022022");
  Texto(c500->outras_ded, "12,50");
  Carregar();
  const TRegistroC500& r = *sped.Bloco_C()->RegistroC001()->RegistroC500[0];
  EXPECT_EQ(r.COD_MOD_DOC_REF, "06");
  EXPECT_EQ(r.MES_DOC_REF, "022022");
  EXPECT_FALSE(r.ENER_INJET.has_value());
  EXPECT_EQ(r.OUTRAS_DED, 12.5);
}

// Each case puts one refused code in an otherwise valid tree. The last progress text tells which
// block stopped the loading, so a failure elsewhere does not pass for the expected one.
TEST_F(Carga, RefusedCodesEndTheLoading) {
  struct Caso {
    const char* nome;
    std::function<void(Carga&)> montar;
    char ultimoBloco;
  };
  const Caso casos[] = {
      {"1100 tp_chc 5", [](Carga& t) {
         t.raiz->Append<Tspedf_reg1100>(t.raiz->Append<Tspedf_reg1001>(t.raiz.get()))->tp_chc = 5;
       }, '1'},
      {"1500 empty cod_cons", [](Carga& t) {
         t.raiz->Append<Tspedf_reg1500>(t.raiz->Append<Tspedf_reg1001>(t.raiz.get()));
       }, '1'},
      {"C140 ind_tit 7", [](Carga& t) {
         auto* c100 = t.raiz->Append<Tspedf_regc100>(t.raiz->Append<Tspedf_regc001>(t.raiz.get()));
         t.Texto(t.raiz->Append<Tspedf_regc140>(c100)->ind_tit, "07");
       }, 'C'},
      {"D161 ind_carga 7", [](Carga& t) {
         auto* d100 = t.raiz->Append<Tspedf_regd100>(t.raiz->Append<Tspedf_regd001>(t.raiz.get()));
         t.raiz->Append<Tspedf_regd161>(t.raiz->Append<Tspedf_regd160>(d100))->ind_carga = 7;
       }, 'D'},
      {"G125 tipo_mov XX", [](Carga& t) {
         auto* g110 = t.raiz->Append<Tspedf_regg110>(t.raiz->Append<Tspedf_regg001>(t.raiz.get()));
         t.Texto(t.raiz->Append<Tspedf_regg125>(g110)->tipo_mov, "XX");
       }, 'G'},
      {"H005 empty mot_inv", [](Carga& t) {
         t.raiz->Append<Tspedf_regh005>(t.raiz->Append<Tspedf_regh001>(t.raiz.get()));
       }, 'H'},
  };
  for (const Caso& c : casos) {
    // The tree must be new for each case: the bad 1100 left from the first would stop all the
    // later ones in block 1.
    raiz = std::make_unique<Tsped_fiscal>(1, 0);
    textos.clear();
    sped.CancelaGeracao();
    Abertura();
    c.montar(*this);
    EXPECT_NE(Falha(), "") << c.nome;
    EXPECT_EQ(textos.back(), std::string("Processando Bloco ") + c.ultimoBloco + " para o arquivo")
        << c.nome;
  }
}

TEST_F(Carga, Block1Codes) {
  Abertura();
  auto* r1001 = raiz->Append<Tspedf_reg1001>(raiz.get());
  for (int tp : {1, 6, 14}) {
    auto* r = raiz->Append<Tspedf_reg1100>(r1001);
    r->tp_chc = tp;
    r->ind_doc = 2;
    r->nat_exp = 1;
  }
  Texto(raiz->Append<Tspedf_reg1350>(r1001)->tipo_medicao, "1");
  // An unknown measuring type does not fail: "1" gives medDigital and "x" falls back to
  // medAnalogico.
  Texto(raiz->Append<Tspedf_reg1350>(r1001)->tipo_medicao, "x");
  auto* r1391 = raiz->Append<Tspedf_reg1391>(raiz->Append<Tspedf_reg1390>(r1001));
  Texto(r1391->cod_item, "1001");
  r1391->qtd_residuo = 2.5;
  auto* r1980 = raiz->Append<Tspedf_reg1980>(r1001);
  // Only the first and last fields of the group are set, each to its own number, so a shifted or
  // swapped copy shows up in the raw values 10000 and 120000.
  r1980->g4_01 = 1.0;
  r1980->g4_12 = 12.0;
  Carregar();
  const TRegistro1001& r = *sped.Bloco_1()->Registro1001();
  // The cast drops the const that the reference r added, so that the list getters can be called.
  const auto& l1100 = *const_cast<TRegistro1001&>(r).Registro1100();
  EXPECT_EQ(l1100[0]->TP_CHC, ceAWB);
  EXPECT_EQ(l1100[1]->TP_CHC, ceRExpressas);
  EXPECT_EQ(l1100[2]->TP_CHC, ceDSIC);
  EXPECT_EQ(l1100[0]->IND_DOC, docDeclaracaoUnicaExportacao);
  EXPECT_EQ(l1100[0]->NAT_EXP, exIndireta);
  const auto& l1350 = *const_cast<TRegistro1001&>(r).Registro1350();
  EXPECT_EQ(l1350[0]->TIPO_MEDICAO, medDigital);
  EXPECT_EQ(l1350[1]->TIPO_MEDICAO, medAnalogico);
  const auto& r1391w = *(*(*const_cast<TRegistro1001&>(r).Registro1390())[0]->Registro1391())[0];
  EXPECT_EQ(r1391w.COD_ITEM, "1001");
  EXPECT_EQ(r1391w.QTD_RESIDUO, 2.5);
  const auto& r1980w = *(*const_cast<TRegistro1001&>(r).Registro1980())[0];
  EXPECT_EQ(r1980w.G4_01.raw, 10000);
  EXPECT_EQ(r1980w.G4_12.raw, 120000);
}

TEST_F(Carga, BlocksDEGHAndK) {
  Abertura();
  auto* d001 = raiz->Append<Tspedf_regd001>(raiz.get());
  auto* d100 = raiz->Append<Tspedf_regd100>(d001);
  // The dot must be gone in the writer: "5.353" arrives as "5353".
  Texto(raiz->Append<Tspedf_regd190>(d100)->cfop, "5.353");
  auto* d355 = raiz->Append<Tspedf_regd355>(raiz->Append<Tspedf_regd350>(d001));
  auto* d365 = raiz->Append<Tspedf_regd365>(d355);
  // The ticket count is an integer in the writer, so 12.9 and -3.7 arrive truncated as 12 and -3.
  raiz->Append<Tspedf_regd370>(d365)->qtd_bilh = 12.9;
  raiz->Append<Tspedf_regd370>(d365)->qtd_bilh = -3.7;
  auto* d600 = raiz->Append<Tspedf_regd600>(d001);
  Texto(d600->cod_mod, "21");
  d600->vl_doc = 10.5;
  for (int i = 0; i < 2; ++i) raiz->Append<Tspedf_regd610>(d600)->vl_item = 1 + i;
  raiz->Append<Tspedf_regd690>(d600);
  Texto(raiz->Append<Tspedf_regd500>(d001)->cod_sit, "02");

  auto* e001 = raiz->Append<Tspedf_rege001>(raiz.get());
  auto* e500 = raiz->Append<Tspedf_rege500>(e001);
  e500->ind_apur = 1;
  auto* e530 = raiz->Append<Tspedf_rege530>(raiz->Append<Tspedf_rege520>(e500));
  for (const char* p : {"P1", "P2"}) Texto(raiz->Append<Tspedf_rege531>(e530)->cod_part, p);
  auto* e220 = raiz->Append<Tspedf_rege220>(
      raiz->Append<Tspedf_rege210>(raiz->Append<Tspedf_rege200>(e001)));
  raiz->Append<Tspedf_rege230>(e220)->ind_proc = 9;
  // 5 is not refused: it becomes opNenhum, while 9 becomes opOutros.
  raiz->Append<Tspedf_rege230>(e220)->ind_proc = 5;
  // The amount must reach VL_RECOL_DIFAL only; VL_RECOL is checked to be still zero, because the
  // names are easily confused.
  raiz->Append<Tspedf_rege310>(raiz->Append<Tspedf_rege300>(e001))->vl_recol_difal = 150;

  auto* g110 = raiz->Append<Tspedf_regg110>(raiz->Append<Tspedf_regg001>(raiz.get()));
  // Nine decimals show that this ratio is not squeezed through Currency, which would leave 0.1235.
  g110->ind_per_sai = 0.123456789;
  auto* g125 = raiz->Append<Tspedf_regg125>(g110);
  Texto(g125->tipo_mov, "IM");
  auto* g140 = raiz->Append<Tspedf_regg140>(raiz->Append<Tspedf_regg130>(g125));
  g140->qtde = 3.5;
  Texto(g140->unid, "UN");
  g140->vl_icms_op_aplicado = 7.25;

  auto* h005 = raiz->Append<Tspedf_regh005>(raiz->Append<Tspedf_regh001>(raiz.get()));
  Texto(h005->mot_inv, "01");
  raiz->Append<Tspedf_regh010>(h005)->vl_unit = 1.234567;

  auto* k100 = raiz->Append<Tspedf_regk100>(raiz->Append<Tspedf_regk001>(raiz.get()));
  raiz->Append<Tspedf_regk200>(k100)->ind_est = 2;
  // K290 and K300 are in the tree but are not loaded: their lists stay empty in the writer, while
  // the K200 beside them arrives.
  raiz->Append<Tspedf_regk290>(k100);
  raiz->Append<Tspedf_regk300>(k100);
  Carregar();

  auto* rd001 = sped.Bloco_D()->RegistroD001();
  const auto& rd100 = *(*rd001->RegistroD100())[0];
  EXPECT_EQ(std::string((*const_cast<TRegistroD100&>(rd100).RegistroD190())[0]->CFOP), "5353");
  auto& rd365 = *(*(*(*rd001->RegistroD350())[0]->RegistroD355())[0]->RegistroD365())[0];
  EXPECT_EQ((*rd365.RegistroD370())[0]->QTD_BILH, 12);
  EXPECT_EQ((*rd365.RegistroD370())[1]->QTD_BILH, -3);
  auto& rd600 = *(*rd001->RegistroD600())[0];
  EXPECT_EQ(rd600.COD_MOD, "21");
  EXPECT_EQ(rd600.VL_DOC.raw, 105000);
  EXPECT_EQ(rd600.RegistroD610()->Count(), 2);
  EXPECT_EQ((*rd600.RegistroD610())[1]->VL_ITEM.raw, 20000);
  EXPECT_EQ(rd600.RegistroD690()->Count(), 1);
  EXPECT_EQ((*rd001->RegistroD500())[0]->COD_SIT, sdCancelado);

  auto* re001 = sped.Bloco_E()->RegistroE001();
  auto& re500 = *(*re001->RegistroE500())[0];
  EXPECT_EQ(re500.IND_APUR, iaDecendial);
  auto& re530 = *(*(*re500.RegistroE520())[0]->RegistroE530())[0];
  ASSERT_EQ(re530.RegistroE531()->Count(), 2);
  EXPECT_EQ((*re530.RegistroE531())[1]->COD_PART, "P2");
  auto& re220 = *(*(*(*re001->RegistroE200())[0]->RegistroE210())[0]->RegistroE220())[0];
  EXPECT_EQ((*re220.RegistroE230())[0]->IND_PROC, opOutros);
  EXPECT_EQ((*re220.RegistroE230())[1]->IND_PROC, opNenhum);
  auto& re310 = *(*(*re001->RegistroE300())[0]->RegistroE310())[0];
  EXPECT_EQ(re310.VL_RECOL_DIFAL.raw, 1500000);
  EXPECT_EQ(re310.VL_RECOL.raw, 0);

  auto& rg110 = *(*sped.Bloco_G()->RegistroG001()->RegistroG110())[0];
  EXPECT_EQ(rg110.IND_PER_SAI, static_cast<long double>(0.123456789));
  auto& rg125 = *(*rg110.RegistroG125())[0];
  EXPECT_EQ(rg125.TIPO_MOV, mbcIM);
  auto& rg140 = *(*(*rg125.RegistroG130())[0]->RegistroG140())[0];
  EXPECT_EQ(rg140.QTDE.ToDouble(), 3.5);
  EXPECT_EQ(rg140.UNID, "UN");
  EXPECT_EQ(rg140.VL_ICMS_OP_APLICADO, 7.25);

  auto& rh005 = *(*sped.Bloco_H()->RegistroH001()->RegistroH005())[0];
  EXPECT_EQ((*rh005.RegistroH010())[0]->VL_UNIT, 1.234567);

  auto& rk100 = *(*sped.Bloco_K()->RegistroK001()->RegistroK100())[0];
  ASSERT_EQ(rk100.RegistroK200()->Count(), 1);
  EXPECT_EQ((*rk100.RegistroK200())[0]->IND_EST, estPropTerceirosInformante);
  EXPECT_EQ(rk100.RegistroK290()->Count(), 0);
  EXPECT_EQ(rk100.RegistroK300()->Count(), 0);
}

}  // namespace
