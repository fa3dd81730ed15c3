/*
 * Fills block E records in memory, writes them and compares the text with literal expected lines.
 * The Preenche functions build the ICMS, ICMS-ST, DIFAL and IPI groups, Grupos ties them to their
 * LINHAS constants in file order, and Bloco adds the opening and closing lines. TBlocoE takes the
 * layout version and the period because the shape of several records, and whether some are
 * written, depends on them. A record goes under the latest parent, so New calls must run from
 * parent to child. Other tests cover missing parents, events and whole files saved through
 * TZAVaSPEDFiscal.
 */
#include "efd_writer/bloco_e.h"

#include <gtest/gtest.h>

#include <functional>

#include "efd_writer/bloco_0.h"
#include "efd_writer/zava_spedfiscal.h"
#include "testing/builders.h"
#include "testing/efd_arquivo.h"

namespace {

using tv::testing::Moeda;
using tv::testing::Dia;

// A block E on its own, with the program's settings, lines kept in memory.
struct TBlocoE {
  // b0 and eventos must stay ahead of e, whose constructor takes their addresses.
  TBloco_0 b0;
  TEventsBloco_E eventos;
  TBloco_E e{&b0, &eventos};

  // The version goes to record 0000 of block 0 and the period to the block itself. The constants
  // run one behind the layout codes used in the case names: vlVersao102 is 003, vlVersao109 is 010
  // and vlVersao114 is 015.
  TBlocoE(TZAVaVersaoLeiauteSPEDFiscal AVersao, TDateTime ADT_INI, TDateTime ADT_FIN) {
    e.Delimitador = "|";
    e.TrimString = true;
    e.CurMascara = "#0.00";
    e.DT_INI = ADT_INI;
    e.DT_FIN = ADT_FIN;
    b0.Registro0000()->COD_VER = AVersao;
    // Without this the block would write its frame and skip the records.
    e.RegistroE001()->IND_MOV = imComDados;
  }
  // E001 has to be written first because it brings the records below it; E990 can then give the
  // final count.
  std::vector<std::string> Escrever() {
    e.WriteRegistroE001();
    e.WriteRegistroE990();
    return e.Conteudo();
  }
};

// An empty body is valid and gives |E001|0| and |E990|2|: a block marked with data whose records
// were left out by the layout.
std::vector<std::string> Bloco(const std::vector<std::string>& ACorpo) {
  std::vector<std::string> r = {"|E001|0|"};
  r.insert(r.end(), ACorpo.begin(), ACorpo.end());
  r.push_back("|E990|" + std::to_string(ACorpo.size() + 2) + "|");
  return r;
}

// ---- one period of January 2019 under layout "015"

// ICMS: one settlement with a debit adjustment (its process and document), a
// credit adjustment, declaratory information and the payment obligation.
void PreencheE100(TBloco_E& b) {
  auto* e100 = b.RegistroE100New();
  e100->DT_INI = Dia(2019, 1, 1);
  e100->DT_FIN = Dia(2019, 1, 31);
  auto* e110 = b.RegistroE110New();
  e110->VL_TOT_DEBITOS = Moeda("1000");
  e110->VL_AJ_DEBITOS = Moeda("50");
  e110->VL_TOT_AJ_DEBITOS = Moeda("50");
  e110->VL_TOT_CREDITOS = Moeda("600");
  e110->VL_AJ_CREDITOS = Moeda("20");
  e110->VL_TOT_AJ_CREDITOS = Moeda("20");
  e110->VL_SLD_CREDOR_ANT = Moeda("100");
  // The amounts print as assigned. The balance of 380 is given here, not worked out by the writer
  // from the other fields.
  e110->VL_SLD_APURADO = Moeda("380");
  e110->VL_ICMS_RECOLHER = Moeda("380");
  // Created ahead of E111 and E115, and printed after both.
  auto* e116 = b.RegistroE116New();
  e116->COD_OR = "000";
  e116->VL_OR = Moeda("380");
  e116->DT_VCTO = Dia(2019, 2, 9);
  e116->COD_REC = "046-2";
  // opNenhum prints as an empty field. That differs from leaving IND_PROC unset, which prints 0,
  // as the E250 lines of the layout test show.
  e116->IND_PROC = opNenhum;
  e116->MES_REF = "012019";
  auto* e111 = b.RegistroE111New();
  e111->COD_AJ_APUR = "SP010001";
  e111->DESCR_COMPL_AJ = "Ajuste";
  e111->VL_AJ_APUR = Moeda("50");
  auto* e113 = b.RegistroE113New();
  e113->COD_PART = "P1";
  e113->COD_MOD = "55";
  e113->SER = "1";
  e113->NUM_DOC = "10";
  e113->DT_DOC = Dia(2019, 1, 15);
  e113->CHV_NFE = "CHV1";
  e113->COD_ITEM = "IT";
  e113->VL_AJ_ITEM = Moeda("50");
  auto* e112 = b.RegistroE112New();
  e112->NUM_DA = "DA1";
  e112->NUM_PROC = "P1";
  e112->IND_PROC = opNenhum;
  // E112 and E113 already exist and stay with SP010001. This second E111 has no children, so E115
  // follows it directly.
  e111 = b.RegistroE111New();
  e111->COD_AJ_APUR = "SP020001";
  e111->DESCR_COMPL_AJ = "Credito";
  e111->VL_AJ_APUR = Moeda("20");
  auto* e115 = b.RegistroE115New();
  e115->COD_INF_ADIC = "SP000001";
  e115->VL_INF_ADIC = Moeda("5");
  e115->DESCR_COMPL_AJ = "Info";
}
// Under this layout the key is the last field of E113, after the amount, and E116 ends with the
// reference month.
const std::vector<std::string> LINHAS_E100 = {
    "|E100|01012019|31012019|",
    "|E110|1000,00|50,00|50,00|0,00|600,00|20,00|20,00|0,00|100,00|380,00|0,00|380,00|0,00|0,00|",
    "|E111|SP010001|Ajuste|50,00|",
    "|E112|DA1|P1||||",
    "|E113|P1|55|1||10|15012019|IT|50,00|CHV1|",
    "|E111|SP020001|Credito|20,00|",
    "|E115|SP000001|5,00|Info|",
    "|E116|000|380,00|09022019|046-2|||||012019|",
};

// ICMS-ST for two states.
void PreencheE200(TBloco_E& b) {
  auto* e200 = b.RegistroE200New();
  e200->UF = "SP";
  e200->DT_INI = Dia(2019, 1, 1);
  e200->DT_FIN = Dia(2019, 1, 31);
  auto* e210 = b.RegistroE210New();
  e210->IND_MOV_ST = mstComOperacaoST;
  e210->VL_DEVOL_ST = Moeda("10");
  e210->VL_AJ_CREDITOS_ST = Moeda("5");
  e210->VL_RETENCAO_ST = Moeda("200");
  e210->VL_SLD_DEV_ANT_ST = Moeda("185");
  e210->VL_ICMS_RECOL_ST = Moeda("185");
  // The children are again created out of file order: E250 before E220, and E240 before E230.
  auto* e250 = b.RegistroE250New();
  e250->COD_OR = "001";
  e250->VL_OR = Moeda("185");
  e250->DT_VCTO = Dia(2019, 2, 9);
  e250->COD_REC = "063-2";
  // Prints as 1, while opSefaz in the E230 below prints as 0.
  e250->IND_PROC = opJusticaFederal;
  e250->MES_REF = "012019";
  auto* e220 = b.RegistroE220New();
  e220->COD_AJ_APUR = "SP110001";
  e220->DESCR_COMPL_AJ = "Aj ST";
  e220->VL_AJ_APUR = Moeda("5");
  auto* e240 = b.RegistroE240New();
  e240->COD_PART = "P2";
  e240->COD_MOD = "55";
  e240->SER = "2";
  e240->NUM_DOC = "20";
  e240->DT_DOC = Dia(2019, 1, 20);
  e240->CHV_NFE = "CHV2";
  e240->COD_ITEM = "IT2";
  e240->VL_AJ_ITEM = Moeda("5");
  auto* e230 = b.RegistroE230New();
  e230->NUM_DA = "DA2";
  e230->NUM_PROC = "PR2";
  e230->IND_PROC = opSefaz;
  e230->PROC = "Proc";
  e230->TXT_COMPL = "Txt";
  // Starts a new branch, so the E210 created after it belongs to RJ. Its thirteen amounts are
  // unset and print 0,00.
  e200 = b.RegistroE200New();
  e200->UF = "RJ";
  e200->DT_INI = Dia(2019, 1, 1);
  e200->DT_FIN = Dia(2019, 1, 31);
  b.RegistroE210New()->IND_MOV_ST = mstSemOperacaoST;
}
const std::vector<std::string> LINHAS_E200 = {
    "|E200|SP|01012019|31012019|",
    "|E210|1|0,00|10,00|0,00|0,00|5,00|200,00|0,00|0,00|185,00|0,00|185,00|0,00|0,00|",
    "|E220|SP110001|Aj ST|5,00|",
    "|E230|DA2|PR2|0|Proc|Txt|",
    "|E240|P2|55|2||20|20012019|IT2|5,00|CHV2|",
    "|E250|001|185,00|09022019|063-2||1|||012019|",
    "|E200|RJ|01012019|31012019|",
    "|E210|0|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|",
};

// DIFAL and FCP of one state.
void PreencheE300(TBloco_E& b) {
  auto* e300 = b.RegistroE300New();
  e300->UF = "MG";
  e300->DT_INI = Dia(2019, 1, 1);
  e300->DT_FIN = Dia(2019, 1, 31);
  // This period gives the wide E310: an indicator, ten DIFAL amounts and ten FCP amounts. The
  // three values of 30 stand in places 2, 6 and 8, and the three values of 6 ten places later, in
  // 12, 16 and 18.
  auto* e310 = b.RegistroE310New();
  e310->IND_MOV_DIFAL = mDifalComOperacaoICMS;
  e310->VL_TOT_DEBITOS_DIFAL = Moeda("30");
  e310->VL_SLD_DEV_ANT_DIFAL = Moeda("30");
  e310->VL_RECOL_DIFAL = Moeda("30");
  e310->VL_TOT_DEB_FCP = Moeda("6");
  e310->VL_SLD_DEV_ANT_FCP = Moeda("6");
  e310->VL_RECOL_FCP = Moeda("6");
  e310->VL_RECOL = Moeda("99");  // the earlier shape's field, not in this one
  auto* e311 = b.RegistroE311New();
  e311->COD_AJ_APUR = "MG100001";
  e311->DESCR_COMPL_AJ = "Difal";
  e311->VL_AJ_APUR = Moeda("1");
  auto* e313 = b.RegistroE313New();
  e313->COD_PART = "P3";
  e313->COD_MOD = "55";
  e313->SER = "3";
  e313->NUM_DOC = "30";
  // In E313 the key stands between the document number and the date, whereas E113 and E240 have it
  // last under this layout.
  e313->CHV_DOCe = "CHV3";
  e313->DT_DOC = Dia(2019, 1, 25);
  e313->COD_ITEM = "IT3";
  e313->VL_AJ_ITEM = Moeda("1");
  auto* e312 = b.RegistroE312New();
  e312->NUM_DA = "DA3";
  e312->NUM_PROC = "PR3";
  e312->IND_PROC = opNenhum;
  // The third character tells the two codes apart: "000" gets 30 and "006" gets 6, the same
  // amounts as VL_RECOL_DIFAL and VL_RECOL_FCP above. The lines keep the order of creation.
  for (const char* cod : {"000", "006"}) {
    auto* e316 = b.RegistroE316New();
    e316->COD_OR = cod;
    e316->VL_OR = cod[2] == '0' ? Moeda("30") : Moeda("6");
    e316->DT_VCTO = Dia(2019, 2, 9);
    e316->COD_REC = "100099";
    e316->IND_PROC = opNenhum;
    e316->MES_REF = "012019";
  }
}
const std::vector<std::string> LINHAS_E300 = {
    "|E300|MG|01012019|31012019|",
    "|E310|1|0,00|30,00|0,00|0,00|0,00|30,00|0,00|30,00|0,00|0,00|0,00|6,00|0,00|0,00|0,00|6,00|0,00|6,00|0,00|0,00|",
    "|E311|MG100001|Difal|1,00|",
    "|E312|DA3|PR3||||",
    "|E313|P3|55|3||30|CHV3|25012019|IT3|1,00|",
    "|E316|000|30,00|09022019|100099|||||012019|",
    "|E316|006|6,00|09022019|100099|||||012019|",
};

// IPI: CFOP fixed at four characters, an adjustment with its document.
void PreencheE500(TBloco_E& b) {
  auto* e500 = b.RegistroE500New();
  e500->IND_APUR = iaMensal;
  e500->DT_INI = Dia(2019, 1, 1);
  e500->DT_FIN = Dia(2019, 1, 31);
  // Created first, printed after the two E510 lines.
  auto* e520 = b.RegistroE520New();
  e520->VL_DEB_IPI = Moeda("100");
  e520->VL_CRED_IPI = Moeda("20");
  e520->VL_SD_IPI = Moeda("80");
  auto* e510 = b.RegistroE510New();
  e510->CFOP = "5.102";
  e510->CST_IPI = "50";
  e510->VL_CONT_IPI = Moeda("1000");
  e510->VL_BC_IPI = Moeda("1000");
  e510->VL_IPI = Moeda("100");
  e510 = b.RegistroE510New();
  // A short CFOP is padded on the left: "510" prints as 0510. The one above loses its dot and
  // prints as 5102.
  e510->CFOP = "510";
  e510->CST_IPI = "00";
  auto* e530 = b.RegistroE530New();
  e530->IND_AJ = ajCredito;
  e530->VL_AJ = Moeda("20");
  e530->COD_AJ = "001";
  e530->IND_DOC = odOutros;
  e530->NUM_DOC = "N1";
  e530->DESCR_AJ = "Cred";
  // Has to be created before the second E530, since it hangs from the latest one; its line follows
  // the adjustment with document N1.
  auto* e531 = b.RegistroE531New();
  e531->COD_PART = "P4";
  e531->COD_MOD = "55";
  e531->SER = "4";
  e531->NUM_DOC = "40";
  e531->DT_DOC = Dia(2019, 1, 5);
  e531->CHV_NFE = "CHV4";
  e531->COD_ITEM = "IT4";
  e531->VL_AJ_ITEM = Moeda("20");
  // IND_AJ is unset and prints 0, while the unset code, number and description print as empty
  // fields. odDocumentoFiscal gives 3.
  b.RegistroE530New()->IND_DOC = odDocumentoFiscal;
}
const std::vector<std::string> LINHAS_E500 = {
    "|E500|0|01012019|31012019|",
    "|E510|5102|50|1000,00|1000,00|100,00|",
    "|E510|0510|00|0,00|0,00|0,00|",
    "|E520|0,00|100,00|20,00|0,00|0,00|0,00|80,00|",
    "|E530|1|20,00|001|9|N1|Cred|",
    "|E531|P4|55|4||40|05012019|IT4|20,00|CHV4|",
    "|E530|0|0,00||3|||",
};

struct TGrupo {
  const char* Nome;
  std::function<void(TBloco_E&)> Preenche;
  const std::vector<std::string>* Linhas;
};
const std::vector<TGrupo>& Grupos() {
  // Listed in file order, which the tests use both to join the expected lines and, walked
  // backwards, to create the records in the wrong order.
  static const std::vector<TGrupo> g = {
      {"E100", PreencheE100, &LINHAS_E100},
      {"E200", PreencheE200, &LINHAS_E200},
      {"E300", PreencheE300, &LINHAS_E300},
      {"E500", PreencheE500, &LINHAS_E500},
  };
  return g;
}

}  // namespace

TEST(TBloco_E, EveryRecordWritesItsFieldsInLayoutOrder) {
  for (const auto& g : Grupos()) {
    SCOPED_TRACE(g.Nome);
    TBlocoE t(vlVersao114, Dia(2019, 1, 1), Dia(2019, 1, 31));
    g.Preenche(t.e);
    EXPECT_EQ(t.Escrever(), Bloco(*g.Linhas));
  }
  // A single block with the four groups, created back to front. The body has 8 + 8 + 7 + 7 = 30
  // lines, so E990 must read 32.
  TBlocoE t(vlVersao114, Dia(2019, 1, 1), Dia(2019, 1, 31));
  for (auto it = Grupos().rbegin(); it != Grupos().rend(); ++it) it->Preenche(t.e);
  std::vector<std::string> corpo;
  for (const auto& g : Grupos()) corpo.insert(corpo.end(), g.Linhas->begin(), g.Linhas->end());
  EXPECT_EQ(t.Escrever(), Bloco(corpo));
  EXPECT_EQ(t.e.RegistroE111Count(), 2);
  EXPECT_EQ(t.e.RegistroE210Count(), 2);
  EXPECT_EQ(t.e.RegistroE316Count(), 2);
  EXPECT_EQ(t.e.RegistroE510Count(), 2);
  // Clearing also takes IND_MOV back to "without data", so a reused block needs it set again.
  t.e.LimpaRegistros();
  EXPECT_EQ(t.e.RegistroE110Count(), 0);
  EXPECT_EQ(t.e.RegistroE001()->IND_MOV, imSemDados);
}

// Shapes that depend on the layout version and the period.
TEST(TBloco_E, LayoutAndPeriodGates) {
  // Corpo is what must stand between E001 and E990. It is empty where the layout leaves the whole
  // group out.
  struct TCaso {
    const char* Nome;
    TZAVaVersaoLeiauteSPEDFiscal Versao;
    TDateTime Ini, Fim;
    std::function<void(TBloco_E&)> Preenche;
    std::vector<std::string> Corpo;
  };
  // E110New is not called: E100New brings an E110 along, which gives E111 its parent. The document
  // date stays at 05/12/2016 in the three cases that use this, even in the one for January 2017,
  // so the place of the key follows the layout and the block's period, not the date of the
  // document.
  auto e113 = [](TBloco_E& b) {
    b.RegistroE100New();
    b.RegistroE111New();
    auto* r = b.RegistroE113New();
    r->NUM_DOC = "1";
    r->DT_DOC = Dia(2016, 12, 5);
    r->CHV_NFE = "K";
    r->COD_ITEM = "I";
    r->VL_AJ_ITEM = Moeda("1");
  };
  auto e116 = [](TBloco_E& b) {
    b.RegistroE100New();
    auto* r = b.RegistroE116New();
    r->COD_OR = "000";
    r->IND_PROC = opOutros;
    r->MES_REF = "122016";
  };
  // The key and the month are set in each case that uses this, so a line without them shows the
  // layout's rule, not a missing value. E210 has to be created here because E200New does not bring
  // one.
  auto e240e250 = [](TBloco_E& b) {
    b.RegistroE200New()->UF = "PR";
    b.RegistroE210New();
    b.RegistroE220New();
    b.RegistroE240New()->CHV_NFE = "K";
    b.RegistroE250New()->MES_REF = "122016";
  };
  // Sets fields from both shapes of E310. The narrow one prints 2, 3, 7 and 8. The wide one has no
  // place for VL_RECOL and VL_SLD_CRED_TRANSPORTAR, so 7 and 8 disappear, and the 2 moves from the
  // fourth amount to the twelfth.
  auto e310 = [](TBloco_E& b) {
    b.RegistroE300New()->UF = "BA";
    auto* r = b.RegistroE310New();
    r->VL_TOT_DEB_FCP = Moeda("2");
    r->VL_TOT_CRED_FCP = Moeda("3");
    r->VL_RECOL = Moeda("7");
    r->VL_SLD_CRED_TRANSPORTAR = Moeda("8");
  };
  // The amounts of an unset E110. One amount with its delimiter takes five characters, so
  // substr(5) below drops one and leaves the thirteen amounts of E210.
  const std::string zeros14 = "0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|";
  // E116 and E250 are left out under 002. Under 003 E116 still lacks the month, while under 004
  // E250 has it. E240 gains its key under 005 with a period in 2016, whereas E113 under 010 waits
  // for 2017. E500 brings no E520 along, unlike E100 with its E110.
  const TCaso casos[] = {
      {"E100 alone: E110 with fourteen zeros", vlVersao114, Dia(2019, 1, 1), Dia(2019, 1, 31),
       [](TBloco_E& b) { b.RegistroE100New(); }, {"|E100|||", "|E110|" + zeros14}},
      {"E113 under 003: key before the item", vlVersao102, Dia(2016, 12, 1), Dia(2016, 12, 31), e113,
       {"|E100|||", "|E110|" + zeros14, "|E111|||0,00|", "|E113|||||1|05122016|K|I|1,00|"}},
      {"E113 under 010 before 2017: no key", vlVersao109, Dia(2016, 12, 1), Dia(2016, 12, 31), e113,
       {"|E100|||", "|E110|" + zeros14, "|E111|||0,00|", "|E113|||||1|05122016|I|1,00|"}},
      {"E113 under 010 from 2017: key last", vlVersao109, Dia(2017, 1, 1), Dia(2017, 1, 31), e113,
       {"|E100|||", "|E110|" + zeros14, "|E111|||0,00|", "|E113|||||1|05122016|I|1,00|K|"}},
      {"E116 under 002: not written", vlVersao101, Dia(2016, 12, 1), Dia(2016, 12, 31), e116,
       {"|E100|||", "|E110|" + zeros14}},
      {"E116 under 003: no reference month", vlVersao102, Dia(2016, 12, 1), Dia(2016, 12, 31), e116,
       {"|E100|||", "|E110|" + zeros14, "|E116|000|0,00||||9|||"}},
      {"E240 under 004, E250 with month", vlVersao103, Dia(2016, 12, 1), Dia(2016, 12, 31), e240e250,
       {"|E200|PR|||", "|E210|0|" + zeros14.substr(5), "|E220|||0,00|", "|E240||||||||0,00|",
        "|E250||0,00||||0|||122016|"}},
      {"E240 under 005: key last", vlVersao104, Dia(2016, 12, 1), Dia(2016, 12, 31), e240e250,
       {"|E200|PR|||", "|E210|0|" + zeros14.substr(5), "|E220|||0,00|", "|E240||||||||0,00|K|",
        "|E250||0,00||||0|||122016|"}},
      {"E250 under 002: not written", vlVersao101, Dia(2016, 12, 1), Dia(2016, 12, 31), e240e250,
       {"|E200|PR|||", "|E210|0|" + zeros14.substr(5), "|E220|||0,00|", "|E240||||||||0,00|"}},
      {"E300 under 009: not written", vlVersao108, Dia(2016, 12, 1), Dia(2016, 12, 31), e310, {}},
      {"E310 of a period ending 31/12/2016: thirteen fields", vlVersao109, Dia(2016, 12, 1),
       Dia(2016, 12, 31), e310,
       {"|E300|BA|||", "|E310|0|0,00|0,00|0,00|2,00|0,00|3,00|0,00|0,00|0,00|7,00|8,00|0,00|"}},
      {"E310 of a period ending 31/01/2017: twenty-one fields", vlVersao110, Dia(2017, 1, 1),
       Dia(2017, 1, 31), e310,
       {"|E300|BA|||",
        "|E310|0|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|2,00|0,00|3,00|0,00|0,00|0,00|0,00|0,00|0,00|"}},
      {"E500 without a kind of period", vlVersao114, Dia(2019, 1, 1), Dia(2019, 1, 31),
       [](TBloco_E& b) { b.RegistroE500New()->IND_APUR = iaNenhum; }, {"|E500||||"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    TBlocoE t(c.Versao, c.Ini, c.Fim);
    c.Preenche(t.e);
    EXPECT_EQ(t.Escrever(), Bloco(c.Corpo));
  }
}

TEST(TBloco_E, WithoutDataOnlyTheFrameIsWrittenAndEventsAddCountedLines) {
  TBlocoE t(vlVersao114, Dia(2019, 1, 1), Dia(2019, 1, 31));
  // Brings an E110 with it. Both are skipped on writing, so both counters must be 0.
  t.e.RegistroE100New();
  t.e.RegistroE001()->IND_MOV = imSemDados;
  EXPECT_EQ(t.Escrever(), (std::vector<std::string>{"|E001|1|", "|E990|2|"}));
  EXPECT_EQ(t.e.RegistroE100Count(), 0);
  EXPECT_EQ(t.e.RegistroE110Count(), 0);

  TBlocoE ev(vlVersao114, Dia(2019, 1, 1), Dia(2019, 1, 31));
  // The before and after events add whole lines around E990, and the middle one extends E990
  // itself; the writer closes the lines with a delimiter. The total of 4 includes E995, which
  // stands below E990, so that line has to be counted before E990 is put together.
  ev.eventos.OnBeforeWriteRegistroE990 = [](std::string& l) { l = "|E980|antes"; };
  ev.eventos.OnWriteRegistroE990 = [](std::string& l) { l += "|x"; };
  ev.eventos.OnAfterWriteRegistroE990 = [](std::string& l) { l = "|E995|depois"; };
  EXPECT_EQ(ev.Escrever(),
            (std::vector<std::string>{"|E001|0|", "|E980|antes|", "|E990|4|x|", "|E995|depois|"}));
}

TEST(TBloco_E, MissingParentsRaiseTheirMessageOrTheListIndexError) {
  // Mensagem works as a switch: nullptr expects EListError, another value expects a message. The
  // "x" is not compared; the text to match is the second half of the pair in casos.
  struct TCaso {
    const char* Nome;
    std::function<void(TBloco_E&)> Antes;
    std::function<void(TBloco_E&)> Criar;
    const char* Mensagem;  // nullptr: the list's index error
  };
  auto msg = [](const char* f, const char* p) {
    return std::string("O registro ") + f + " deve ser filho do registro " + p + ", e não existe nenhum " + p +
           " pai!";
  };
  auto nada = [](TBloco_E&) {};
  // The lookup goes through the last E100 alone, so the E111 under the first one does not help
  // E112 or E113.
  auto e100comE111 = [](TBloco_E& b) {
    b.RegistroE100New();
    b.RegistroE111New();
    b.RegistroE100New();  // the last E100 has none
  };
  // The error depends on where the chain breaks. E112 without an E100 fails on the empty list;
  // with an E100 but no E111 it gets the message. E111 without an E100 names its direct parent
  // E110 as the missing one. E312 without an E310 is an index error, while E313 without an E311
  // has a message.
  const std::vector<std::pair<TCaso, std::string>> casos = {
      {{"E110", nada, [](TBloco_E& b) { b.RegistroE110New(); }, nullptr}, ""},
      {{"E111", nada, [](TBloco_E& b) { b.RegistroE111New(); }, "x"}, msg("E111", "E110")},
      {{"E115", nada, [](TBloco_E& b) { b.RegistroE115New(); }, "x"}, msg("E115", "E110")},
      {{"E116", nada, [](TBloco_E& b) { b.RegistroE116New(); }, "x"}, msg("E116", "E110")},
      {{"E112 no E100", nada, [](TBloco_E& b) { b.RegistroE112New(); }, nullptr}, ""},
      {{"E113 last E100 without E111", e100comE111, [](TBloco_E& b) { b.RegistroE113New(); }, "x"},
       msg("E113", "E111")},
      {{"E112 last E100 without E111", e100comE111, [](TBloco_E& b) { b.RegistroE112New(); }, "x"},
       msg("E112", "E111")},
      {{"E210", nada, [](TBloco_E& b) { b.RegistroE210New(); }, "x"}, msg("E210", "E200")},
      {{"E220 no E200", nada, [](TBloco_E& b) { b.RegistroE220New(); }, nullptr}, ""},
      {{"E220", [](TBloco_E& b) { b.RegistroE200New(); }, [](TBloco_E& b) { b.RegistroE220New(); }, "x"},
       msg("E220", "E210")},
      {{"E240", [](TBloco_E& b) { b.RegistroE200New(); b.RegistroE210New(); },
        [](TBloco_E& b) { b.RegistroE240New(); }, "x"}, msg("E240", "E220")},
      {{"E250", [](TBloco_E& b) { b.RegistroE200New(); }, [](TBloco_E& b) { b.RegistroE250New(); }, "x"},
       msg("E250", "E210")},
      {{"E310", nada, [](TBloco_E& b) { b.RegistroE310New(); }, "x"}, msg("E310", "E300")},
      {{"E313", [](TBloco_E& b) { b.RegistroE300New(); b.RegistroE310New(); },
        [](TBloco_E& b) { b.RegistroE313New(); }, "x"}, msg("E313", "E311")},
      {{"E316", [](TBloco_E& b) { b.RegistroE300New(); }, [](TBloco_E& b) { b.RegistroE316New(); }, "x"},
       msg("E316", "E310")},
      {{"E312 no E310", [](TBloco_E& b) { b.RegistroE300New(); }, [](TBloco_E& b) { b.RegistroE312New(); },
        nullptr}, ""},
      {{"E520", nada, [](TBloco_E& b) { b.RegistroE520New(); }, "x"}, msg("E520", "E500")},
      {{"E531", [](TBloco_E& b) { b.RegistroE500New(); b.RegistroE520New(); },
        [](TBloco_E& b) { b.RegistroE531New(); }, "x"}, msg("E531", "E530")},
  };
  for (const auto& [c, texto] : casos) {
    SCOPED_TRACE(c.Nome);
    // A new block per case, since Antes and a failed creation must not leave parents behind for
    // the next one.
    TBlocoE t(vlVersao114, Dia(2019, 1, 1), Dia(2019, 1, 31));
    c.Antes(t.e);
    if (!c.Mensagem) {
      EXPECT_THROW(c.Criar(t.e), EListError);
      continue;
    }
    try {
      c.Criar(t.e);
      // ADD_FAILURE records the failure and lets the loop go on to the next case, where FAIL would
      // leave the test.
      ADD_FAILURE() << "no exception";
    } catch (const EZAVaSPEDException&) {
      // This handler stands ahead of the one for Exception so that an exception of this class is
      // reported here even if it is an Exception too.
      ADD_FAILURE() << "a plain exception is expected";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), texto);
    }
  }
}

TEST(TBloco_E, FileWithEveryRecordPassesTheRecount) {
  tv::testing::efd::TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  sped.SetDT_INI(Dia(2019, 1, 1));
  sped.SetDT_FIN(Dia(2019, 1, 31));
  // The version decides which records reach the file: E300 is not written under 009, nor E116
  // under 002, and the expected lines hold both.
  sped.Bloco_0()->Registro0000()->COD_VER = vlVersao114;
  sped.Bloco_E()->RegistroE001()->IND_MOV = imComDados;
  for (const auto& g : Grupos()) g.Preenche(*sped.Bloco_E());
  sped.SetPath(pasta.Texto());
  sped.SetArquivo("efd.txt");
  sped.SaveFileTXT();
  auto linhas = tv::testing::efd::LerLinhas(pasta.Caminho() / "efd.txt");
  EXPECT_EQ(tv::testing::efd::Recontar(linhas), "");
  std::vector<std::string> esperado;
  for (const auto& g : Grupos()) esperado.insert(esperado.end(), g.Linhas->begin(), g.Linhas->end());
  auto e001 = std::find(linhas.begin(), linhas.end(), "|E001|0|");
  // Fatal because the slice below starts at e001 + 1.
  ASSERT_NE(e001, linhas.end());
  // Compares exactly as many lines as expected, 30, so an extra line among the records shifts the
  // slice and fails the test.
  EXPECT_EQ(std::vector<std::string>(e001 + 1, e001 + 1 + esperado.size()), esperado);
  // E110 has a count of 1 from the single ICMS group, and E316 has 2 from the loop in
  // PreencheE300.
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|9900|E110|1|"), linhas.end());
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|9900|E316|2|"), linhas.end());
}

TEST(TBloco_E, SettlementRecordsGetBlock9EntriesOnlyWhenWritten) {
  tv::testing::efd::TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  sped.SetDT_INI(Dia(2019, 1, 1));
  sped.SetDT_FIN(Dia(2019, 1, 31));
  sped.Bloco_E()->RegistroE001()->IND_MOV = imComDados;
  // The block has data but no E100, so neither E100 nor its E110 is written and block 9 must not
  // list them, not even with a count of zero.
  sped.Bloco_E()->RegistroE500New();
  sped.SetPath(pasta.Texto());
  sped.SetArquivo("efd.txt");
  sped.SaveFileTXT();
  auto linhas = tv::testing::efd::LerLinhas(pasta.Caminho() / "efd.txt");
  EXPECT_EQ(tv::testing::efd::Recontar(linhas), "");
  for (const auto& l : linhas) {
    // rfind with position 0 can match at the start of the line alone, so this asks whether the
    // line begins with the text, whatever count follows the code.
    EXPECT_NE(l.rfind("|9900|E100|", 0), 0u) << l;
    EXPECT_NE(l.rfind("|9900|E110|", 0), 0u) << l;
  }
}
