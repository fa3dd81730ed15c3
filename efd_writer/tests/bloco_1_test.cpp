/*
 * Fills block 1 in memory, writes it and compares the lines, the order of the codes, the counters
 * and the messages. All tests but the last use TAmbiente1, which joins a block 1 to the block 0
 * whose layout and state it reads. Records are created parent first, because a New call attaches
 * to the last parent; Escrever then writes the opening record with everything below it, and the
 * closing total. The last test goes through the whole writer and a file on disk, so the totals of
 * block 9 are covered as well.
 */
#include "efd_writer/bloco_1.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "efd_writer/bloco_0.h"
#include "efd_writer/zava_spedfiscal.h"
#include "testing/builders.h"
#include "testing/efd_arquivo.h"

namespace {

using tv::testing::Dia;
using tv::testing::Moeda;

// A block 1 on its own, with the block 0 it reads the layout and state from.
struct TAmbiente1 {
  // b1 receives the address of b0, so b0 has to be declared first: members are built in this order
  // and destroyed in reverse.
  TBloco_0 b0;
  TBloco_1 b1{&b0};

  // The defaults, layout vlVersao113 and state PE, also let the state reports 1960 to 1980
  // through; tests of those gates pass their own values.
  explicit TAmbiente1(TZAVaVersaoLeiauteSPEDFiscal AVersao = vlVersao113, const char* AUF = "PE") {
    // Both blocks are set through their common base class; the casts give the list a single
    // element type. No TZAVaSPEDFiscal surrounds them here, so the period, delimiter and mask must
    // be given by hand.
    for (TZAVaSPED* b : {static_cast<TZAVaSPED*>(&b0), static_cast<TZAVaSPED*>(&b1)}) {
      b->DT_INI = Dia(2020, 1, 1);
      b->DT_FIN = Dia(2020, 1, 31);
      b->Delimitador = "|";
      b->TrimString = true;
      // Mask for amounts, with two decimals: 1000.5 is written 1000,50 and 0.5 is written 0,50.
      b->CurMascara = "#0.00";
    }
    b0.Registro0000()->COD_VER = AVersao;
    b0.Registro0000()->UF = AUF;
    // With imSemDados the output would be 1001 and 1990 alone, whatever the lists contain.
    b1.Registro1001()->IND_MOV = imComDados;
  }
  // 1001 writes the tree of records below it. 1990 must come after, because it carries the number
  // of lines written, its own included.
  std::vector<std::string> Escrever() {
    b1.WriteRegistro1001();
    b1.WriteRegistro1990();
    return b1.Conteudo();
  }
};

// Reduces lines to their codes, for the tests about order and number in which the fields do not
// matter.
std::vector<std::string> Codigos(const std::vector<std::string>& ALinhas) {
  std::vector<std::string> r;
  for (auto& l : ALinhas) r.push_back(tv::testing::efd::CodigoDe(l));
  return r;
}

// Gives the first line of a code. rfind with position 0 can only match at the start of the line,
// and the delimiter after the code makes it match as a whole. If there is no such line, the
// returned text names the code, so the failure shows what is absent.
std::string LinhaDe(const std::vector<std::string>& ALinhas, const std::string& ACodigo) {
  for (const auto& l : ALinhas)
    if (l.rfind("|" + ACodigo + "|", 0) == 0) return l;
  return "(sem " + ACodigo + ")";
}

// Gives each field its own letter in layout order, so a swap or a wrong cut is visible: layout 012
// ends at I, the ninth, 013 at L, the twelfth, and 014 at M, the thirteenth.
void Preencher1010(TRegistro1010& r) {
  std::string* campos[] = {&r.IND_EXP,  &r.IND_CCRF, &r.IND_COMB,  &r.IND_USINA, &r.IND_VA,
                           &r.IND_EE,   &r.IND_CART, &r.IND_FORM,  &r.IND_AER,   &r.IND_GIAF1,
                           &r.IND_GIAF3, &r.IND_GIAF4, &r.IND_REST_RESSARC_COMPL_ICMS};
  char c = 'A';
  for (auto* p : campos) *p = std::string(1, c++);
}

// Serves both layouts with the same data. Under 013 the line must end at OBS although COD_ITEM and
// QTD_RESIDUO have values; under 014 they appear, with the empty TP_RESIDUO between them.
void Preencher1391(TBloco_1& b) {
  b.Registro1390New()->COD_PROD = "01";
  auto* r = b.Registro1391New();
  r->DT_REGISTRO = Dia(2020, 1, 4);
  r->QTD_MOID = Moeda("1");
  r->OBS = "X";
  r->COD_ITEM = "I";
  r->TP_RESIDUO = "";
  r->QTD_RESIDUO = 2.5;
}

// One record and its expected line. Preencher also makes the parents; their lines are in the
// output too, but LinhaDe picks only the one of Codigo.
struct TCasoLinha {
  const char* Nome;
  TZAVaVersaoLeiauteSPEDFiscal Versao;
  std::function<void(TBloco_1&)> Preencher;
  const char* Codigo;
  const char* Linha;
};

}  // namespace

// Goes through the records below 1001 with few fields set, so the lines also show what unset
// fields give: for example nothing for the dates of 1100, 0,00 for the amounts of 1250 and 0,000
// for the quantities of 1300.
TEST(Bloco1, EachRecordIsWrittenAsItsLine) {
  const TCasoLinha casos[] = {
      {"1010 under 012: nine fields", vlVersao111, [](TBloco_1& b) { Preencher1010(*b.Registro1010New()); }, "1010",
       "|1010|A|B|C|D|E|F|G|H|I|"},
      {"1010 under 013: twelve fields", vlVersao112, [](TBloco_1& b) { Preencher1010(*b.Registro1010New()); },
       "1010", "|1010|A|B|C|D|E|F|G|H|I|J|K|L|"},
      {"1010 under 014: thirteen fields", vlVersao113, [](TBloco_1& b) { Preencher1010(*b.Registro1010New()); },
       "1010", "|1010|A|B|C|D|E|F|G|H|I|J|K|L|M|"},
      {"1100", vlVersao113,
       [](TBloco_1& b) {
         auto* r = b.Registro1100New();
         // Enumerators are written as codes: here 2 for the document, 1 for exIndireta and 99 for
         // ceCOutros. The next case expects 16 for ceComatBL and shows that unset enumerations of
         // this record give 0 while unset dates stay empty.
         r->IND_DOC = docDeclaracaoUnicaExportacao;
         r->NRO_DE = "123";
         r->DT_DE = Dia(2020, 1, 5);
         r->NAT_EXP = exIndireta;
         r->NRO_RE = "RE";
         r->CHC_EMB = "CH";
         r->DT_CHC = Dia(2020, 1, 6);
         r->TP_CHC = ceCOutros;
         r->PAIS = "249";
       },
       "1100", "|1100|2|123|05012020|1|RE||CH|06012020||99|249|"},
      {"1100 TP_CHC after the gap in the codes", vlVersao113,
       [](TBloco_1& b) { b.Registro1100New()->TP_CHC = ceComatBL; }, "1100", "|1100|0|||0||||||16||"},
      {"1105", vlVersao113,
       [](TBloco_1& b) {
         // The 1100 is there only as the parent; without it Registro1105New raises an exception.
         b.Registro1100New();
         auto* r = b.Registro1105New();
         r->COD_MOD = "55";
         r->SERIE = "1";
         r->NUM_DOC = "10";
         r->CHV_NFE = "K";
         r->DT_DOC = Dia(2020, 1, 2);
         r->COD_ITEM = "I";
       },
       "1105", "|1105|55|1|10|K|02012020|I|"},
      {"1110", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1100New();
         b.Registro1105New();
         auto* r = b.Registro1110New();
         r->COD_PART = "P";
         r->COD_MOD = "55";
         r->SER = "2";
         r->NUM_DOC = "11";
         r->NR_MEMO = "M";
         // Quantities like this one have three decimals, so 12.5 gives 12,500, whereas amounts
         // have two.
         r->QTD = 12.5;
         r->UNID = "UN";
       },
       "1110", "|1110|P|55|2|11|||M|12,500|UN|"},
      {"1200", vlVersao113,
       [](TBloco_1& b) {
         auto* r = b.Registro1200New();
         r->COD_AJ_APUR = "SP0001";
         r->SLD_CRED = Moeda("1000.5");
         // Raw units are ten-thousandths: 23450 is 2.3450, exactly between 2,34 and 2,35, and the
         // even last digit 4 wins.
         r->SLD_CRED_FIM = Currency::FromRaw(23450);  // a half: to the even neighbour
       },
       "1200", "|1200|SP0001|1000,50|0,00|0,00|0,00|2,34|"},
      {"1210", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1200New();
         auto* r = b.Registro1210New();
         r->TIPO_UTIL = "SP";
         r->NR_DOC = "N1";
         r->VL_CRED_UTIL = Moeda("10");
         r->CHV_DOCe = "CH";
       },
       "1210", "|1210|SP|N1|10,00|CH|"},
      {"1250", vlVersao100, [](TBloco_1& b) { b.Registro1250New()->VL_CREDITO_ICMS_OP = Moeda("1"); }, "1250",
       "|1250|1,00|0,00|0,00|0,00|0,00|"},
      {"1255", vlVersao100,
       [](TBloco_1& b) {
         // Written under vlVersao100 already, unlike 1960 to 1980, which wait for a later layout.
         b.Registro1250New();
         auto* r = b.Registro1255New();
         r->COD_MOT_REST_COMPL = "SP1";
         r->VL_FCP_ST_COMPL_MOT = Moeda("5");
       },
       "1255", "|1255|SP1|0,00|0,00|0,00|0,00|5,00|"},
      {"1300", vlVersao113,
       [](TBloco_1& b) {
         auto* r = b.Registro1300New();
         r->COD_ITEM = "G";
         r->DT_FECH = Dia(2020, 1, 31);
         r->ESTQ_ABERT = 1.5;
       },
       "1300", "|1300|G|31012020|1,500|0,000|0,000|0,000|0,000|0,000|0,000|0,000|"},
      {"1310", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1300New();
         auto* r = b.Registro1310New();
         r->NUM_TANQUE = "T1";
         r->FECH_FISICO = 2;
       },
       "1310", "|1310|T1|0,000|0,000|0,000|0,000|0,000|0,000|0,000|2,000|"},
      {"1320", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1300New();
         b.Registro1310New();
         auto* r = b.Registro1320New();
         r->NUM_BICO = "B1";
         r->VAL_FECHA = 10;
       },
       "1320", "|1320|B1||||||10,000|0,000|0,000|0,000|"},
      {"1350", vlVersao113,
       [](TBloco_1& b) {
         auto* r = b.Registro1350New();
         r->SERIE = "S";
         r->FABRICANTE = "F";
         r->MODELO = "M";
         r->TIPO_MEDICAO = medDigital;
       },
       "1350", "|1350|S|F|M|1|"},
      {"1360", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1350New();
         auto* r = b.Registro1360New();
         r->NUM_LACRE = "L";
         r->DT_APLICACAO = Dia(2020, 1, 3);
       },
       "1360", "|1360|L|03012020|"},
      {"1370", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1350New();
         auto* r = b.Registro1370New();
         r->NUM_BICO = "B";
         r->COD_ITEM = "I";
         r->NUM_TANQUE = "T";
       },
       "1370", "|1370|B|I|T|"},
      {"1390", vlVersao113, [](TBloco_1& b) { b.Registro1390New()->COD_PROD = "01"; }, "1390", "|1390|01|"},
      {"1391 under 013: sixteen fields", vlVersao112, Preencher1391, "1391",
       "|1391|04012020|1,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|X|"},
      {"1391 under 014: nineteen fields", vlVersao113, Preencher1391, "1391",
       "|1391|04012020|1,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|X|I||2,50|"},
      {"1400", vlVersao113,
       [](TBloco_1& b) {
         auto* r = b.Registro1400New();
         r->COD_ITEM = "I";
         r->MUN = "3550308";
         r->VALOR = Moeda("7.5");
       },
       "1400", "|1400|I|3550308|7,50|"},
      {"1500 with tlNenhum and gtA4", vlVersao113,
       [](TBloco_1& b) {
         auto* r = b.Registro1500New();
         r->IND_OPER = "0";
         r->IND_EMIT = "1";
         r->COD_PART = "P";
         r->COD_MOD = "06";
         // The codes in this line are 02 for sdCancelado, 06 for ccResidencial and 05 for gtA4.
         // tlNenhum gives an empty field and not 0. The next case turns the last two around:
         // tlBifasico is 2 and gtNenhum is empty.
         r->COD_SIT = sdCancelado;
         r->SER = "A";
         r->COD_CONS = ccResidencial;
         r->NUM_DOC = "9";
         r->DT_DOC = Dia(2020, 1, 10);
         r->VL_DOC = Moeda("100");
         r->VL_DESC = Moeda("5");
         r->TP_LIGACAO = tlNenhum;
         r->COD_GRUPO_TENSAO = gtA4;
       },
       "1500", "|1500|0|1|P|06|02|A||06|9|10012020||100,00|5,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00||0,00|0,00||05|"},
      {"1500 with tlBifasico and gtNenhum", vlVersao113,
       [](TBloco_1& b) {
         auto* r = b.Registro1500New();
         // COD_SIT is left unset in this case and comes out as 00.
         r->COD_CONS = ccServicoPublico;
         r->TP_LIGACAO = tlBifasico;
         r->COD_GRUPO_TENSAO = gtNenhum;
       },
       "1500", "|1500|||||00|||08||||0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00||0,00|0,00|2||"},
      {"1510", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1500New();
         auto* r = b.Registro1510New();
         r->NUM_ITEM = "1";
         r->COD_ITEM = "I";
         r->COD_CLASS = "0101";
         r->QTD = 3;
         r->UNID = "KWH";
         r->VL_ITEM = Moeda("50");
         // Padded with zeros to three digits: 0 is written as 000.
         r->CST_ICMS = "0";
         r->CFOP = "5258";
         r->VL_BC_ICMS = Moeda("50");
         r->ALIQ_ICMS = Moeda("18");
         r->VL_ICMS = Moeda("9");
         r->IND_REC = trTerceiro;
         r->COD_PART = "P";
         r->COD_CTA = "C";
       },
       "1510", "|1510|1|I|0101|3,000|KWH|50,00|0,00|000|5258|50,00|18,00|9,00|0,00|0,00|0,00|1|P|0,00|0,00|C|"},
      {"1600", vlVersao113,
       [](TBloco_1& b) {
         auto* r = b.Registro1600New();
         r->COD_PART = "P";
         r->TOT_CREDITO = Moeda("10");
         r->TOT_DEBITO = Moeda("2");
       },
       "1600", "|1600|P|10,00|2,00|"},
      {"1601", vlVersao113,
       [](TBloco_1& b) {
         auto* r = b.Registro1601New();
         r->COD_PART_IP = "IP";
         r->COD_PART_IT = "IT";
         r->TOT_VS = Moeda("1");
         r->TOT_ISS = Moeda("2");
         r->TOT_OUTROS = Moeda("3");
       },
       "1601", "|1601|IP|IT|1,00|2,00|3,00|"},
      {"1700 keeps its fixed widths", vlVersao113,
       [](TBloco_1& b) {
         // Texts are brought to a fixed width with zeros on the left: SER 1 becomes 0001, and the
         // unset field after it becomes 000. A longer text loses its end, so of the thirteen
         // digits of NUM_DOC_INI the first twelve stay, 123456789012.
         auto* r = b.Registro1700New();
         r->COD_DISP = cdaNFe;
         r->COD_MOD = "55";
         r->SER = "1";
         r->NUM_DOC_INI = "1234567890123";
         r->NUM_DOC_FIN = "20";
         r->NUM_AUT = "7";
       },
       "1700", "|1700|02|55|0001|000|123456789012|000000000020|000000000000000000000000000000000000000000000000000000000007|"},
      {"1710", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1700New();
         auto* r = b.Registro1710New();
         // Same width of twelve as the document numbers of 1700: 5 is written 000000000005.
         r->NUM_DOC_INI = "5";
         r->NUM_DOC_FIN = "6";
       },
       "1710", "|1710|000000000005|000000000006|"},
      {"1800 writes zero amounts empty", vlVersao113,
       [](TBloco_1& b) {
         // The other amounts stay unset to show the difference from 1250, where the same zero is
         // written 0,00.
         auto* r = b.Registro1800New();
         r->VL_CARGA = Moeda("1");
         r->IND_RAT = Moeda("0.5");
       },
       "1800", "|1800|1,00|||0,50||||||"},
      {"1900", vlVersao113,
       [](TBloco_1& b) {
         auto* r = b.Registro1900New();
         r->IND_APUR_ICMS = "3";
         r->DESCR_COMPL_OUT_APUR = "DESC";
       },
       "1900", "|1900|3|DESC|"},
      {"1910", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1900New();
         auto* r = b.Registro1910New();
         r->DT_INI = Dia(2020, 1, 1);
         r->DT_FIN = Dia(2020, 1, 31);
       },
       "1910", "|1910|01012020|31012020|"},
      {"1920 in declaration order", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1900New();
         b.Registro1910New();
         auto* r = b.Registro1920New();
         // The pointers follow the order of the fields in the line, and the loop gives them the
         // values 1 to 12. Two swapped fields then show as numbers out of sequence.
         Currency* v[] = {&r->VL_TOT_TRANSF_DEBITOS_OA,  &r->VL_TOT_AJ_DEBITOS_OA,  &r->VL_ESTORNOS_CRED_OA,
                          &r->VL_TOT_TRANSF_CREDITOS_OA, &r->VL_TOT_AJ_CREDITOS_OA, &r->VL_ESTORNOS_DEB_OA,
                          &r->VL_SLD_CREDOR_ANT_OA,      &r->VL_SLD_APURADO_OA,     &r->VL_TOT_DED,
                          &r->VL_ICMS_RECOLHER_OA,       &r->VL_SLD_CREDOR_TRANSP_OA, &r->DEB_ESP_OA};
         for (int i = 0; i < 12; ++i) *v[i] = Currency::FromInt(i + 1);
       },
       "1920", "|1920|1,00|2,00|3,00|4,00|5,00|6,00|7,00|8,00|9,00|10,00|11,00|12,00|"},
      {"1921", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1900New();
         b.Registro1910New();
         b.Registro1920New();
         // 1921 lies below 1900, 1910 and 1920, and each level has to exist before the next one
         // can be made.
         auto* r = b.Registro1921New();
         r->COD_AJ_APUR = "AJ";
         r->DESCR_COMPL_AJ = "D";
         r->VL_AJ_APUR = Moeda("3");
       },
       "1921", "|1921|AJ|D|3,00|"},
      {"1922", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1900New();
         b.Registro1910New();
         b.Registro1920New();
         b.Registro1921New();
         auto* r = b.Registro1922New();
         r->NUM_DA = "DA";
         r->NUM_PROC = "P";
         r->IND_PROC = "1";
         r->PROC = "PR";
         r->TXT_COMPL = "T";
       },
       "1922", "|1922|DA|P|1|PR|T|"},
      {"1923", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1900New();
         b.Registro1910New();
         b.Registro1920New();
         b.Registro1921New();
         // 1922 and 1923 are both children of 1921, so a 1923 needs no 1922.
         auto* r = b.Registro1923New();
         r->COD_PART = "P";
         r->COD_MOD = "55";
         r->SER = "1";
         r->NUM_DOC = "10";
         r->DT_DOC = Dia(2020, 1, 2);
         r->COD_ITEM = "I";
         r->VL_AJ_ITEM = Moeda("4");
         r->CHV_DOCe = "CH";
       },
       "1923", "|1923|P|55|1||10|02012020|I|4,00|CH|"},
      {"1925", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1900New();
         b.Registro1910New();
         b.Registro1920New();
         // 1925 hangs directly on 1920, as 1926 does in the next case, so no 1921 is made.
         auto* r = b.Registro1925New();
         r->COD_INF_ADIC = "INF";
         r->VL_INF_ADIC = Moeda("5");
         r->DESCR_COMPL_AJ = "D";
       },
       "1925", "|1925|INF|5,00|D|"},
      {"1926", vlVersao113,
       [](TBloco_1& b) {
         b.Registro1900New();
         b.Registro1910New();
         b.Registro1920New();
         auto* r = b.Registro1926New();
         r->COD_OR = "000";
         r->VL_OR = Moeda("6");
         // This date lies after the last day of the block, 31/01/2020, and is written unchanged.
         r->DT_VCTO = Dia(2020, 2, 9);
         r->COD_REC = "REC";
         r->NUM_PROC = "NP";
         r->IND_PROC = "1";
         r->PROC = "PR";
         r->TXT_COMPL = "T";
         r->MES_REF = "012020";
       },
       "1926", "|1926|000|6,00|09022020|REC|NP|1|PR|T|012020|"},
      {"1960", vlVersao112,
       [](TBloco_1& b) {
         // vlVersao112 is the earliest layout in these tests that writes 1960; the test of the
         // state reports shows vlVersao111 leaving it out.
         auto* r = b.Registro1960New();
         r->IND_AP = "01";
         Currency* v[] = {&r->G1_01, &r->G1_02, &r->G1_03, &r->G1_04, &r->G1_05, &r->G1_06,
                          &r->G1_07, &r->G1_08, &r->G1_09, &r->G1_10, &r->G1_11};
         for (int i = 0; i < 11; ++i) *v[i] = Currency::FromInt(i + 1);
       },
       "1960", "|1960|01|1,00|2,00|3,00|4,00|5,00|6,00|7,00|8,00|9,00|10,00|11,00|"},
      {"1970 with G3_T before G3_08", vlVersao115,
       [](TBloco_1& b) {
         auto* r = b.Registro1970New();
         r->IND_AP = "02";
         // G3_T is the eighth amount of the line, so it takes 8,00, and G3_08 and G3_09 take 9,00
         // and 10,00.
         Currency* v[] = {&r->G3_01, &r->G3_02, &r->G3_03, &r->G3_04, &r->G3_05,
                          &r->G3_06, &r->G3_07, &r->G3_T,  &r->G3_08, &r->G3_09};
         for (int i = 0; i < 10; ++i) *v[i] = Currency::FromInt(i + 1);
       },
       "1970", "|1970|02|1,00|2,00|3,00|4,00|5,00|6,00|7,00|8,00|9,00|10,00|"},
      {"1975", vlVersao115,
       [](TBloco_1& b) {
         b.Registro1970New();
         auto* r = b.Registro1975New();
         r->ALIQ_IMP_BASE = Moeda("12");
         r->G3_10 = Moeda("1");
         r->G3_11 = Moeda("2");
         r->G3_12 = Moeda("3");
       },
       "1975", "|1975|12,00|1,00|2,00|3,00|"},
      {"1980", vlVersao115, [](TBloco_1& b) { b.Registro1980New()->IND_AP = "03"; }, "1980",
       "|1980|03|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    // New blocks for each case, so lists and counters start empty and the layout is in place
    // before Preencher runs.
    TAmbiente1 a(c.Versao);
    c.Preencher(a.b1);
    EXPECT_EQ(LinhaDe(a.Escrever(), c.Codigo), c.Linha);
  }
}

// IND_MOV of 1001 rules the whole block: with imSemDados, records that are in the lists are
// neither written nor counted. With imComDados and empty lists, the block is still just its
// opening and closing lines.
TEST(Bloco1, OpeningRecordDecidesWhatIsWrittenAndCounts) {
  {
    SCOPED_TRACE("sem dados, with records in the lists");
    TAmbiente1 a;
    a.b1.Registro1010New();
    a.b1.Registro1001()->IND_MOV = imSemDados;
    // 1990 counts itself, so 1001 and 1990 alone make 2.
    EXPECT_EQ(a.Escrever(), (std::vector<std::string>{"|1001|1|", "|1990|2|"}));
    EXPECT_EQ(a.b1.Registro1010Count(), 0);
  }
  {
    SCOPED_TRACE("com dados, empty");
    TAmbiente1 a;
    EXPECT_EQ(a.Escrever(), (std::vector<std::string>{"|1001|0|", "|1990|2|"}));
  }
  {
    SCOPED_TRACE("two 1010 are both written and counted");
    TAmbiente1 a;
    a.b1.Registro1010New();
    a.b1.Registro1010New();
    auto linhas = a.Escrever();
    EXPECT_EQ(Codigos(linhas), (std::vector<std::string>{"1001", "1010", "1010", "1990"}));
    // 1001, two 1010 and 1990 make 4.
    EXPECT_EQ(linhas.back(), "|1990|4|");
    EXPECT_EQ(a.b1.Registro1010Count(), 2);
    // LimpaRegistros takes back the counters, the lists, the written lines and also IND_MOV, which
    // returns to imSemDados. Code that fills the block again has to set it again, as the test of
    // missing parents does.
    a.b1.LimpaRegistros();
    EXPECT_EQ(a.b1.Registro1010Count(), 0);
    EXPECT_EQ(a.b1.Registro1990()->QTD_LIN_1, 0);
    EXPECT_EQ(a.b1.Registro1001()->IND_MOV, imSemDados);
    EXPECT_EQ(a.b1.Registro1001()->Registro1010()->Count(), 0);
    EXPECT_TRUE(a.b1.Conteudo().empty());
  }
}

// 1960, 1970, 1975 and 1980 need two conditions at once: state PE and a layout from vlVersao112
// on. The state is compared with case, so pe does not open the gate. When it is shut, the records
// stay out of both the lines and the counters.
TEST(Bloco1, StateReportsOnlyForPEFromLayout013) {
  struct TCaso {
    const char* UF;
    TZAVaVersaoLeiauteSPEDFiscal Versao;
    bool Escritos;
  };
  const TCaso casos[] = {
      {"PE", vlVersao112, true}, {"PE", vlVersao115, true}, {"pe", vlVersao112, false},
      {"SP", vlVersao115, false}, {"PE", vlVersao111, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.UF) + " " + std::to_string(c.Versao));
    TAmbiente1 a(c.Versao, c.UF);
    // 1900 is not subject to this gate and appears in both results, which shows that only the
    // reports were dropped and not the whole block.
    a.b1.Registro1900New();
    a.b1.Registro1960New();
    a.b1.Registro1970New();
    a.b1.Registro1975New();
    a.b1.Registro1980New();
    auto linhas = a.Escrever();
    if (c.Escritos) {
      EXPECT_EQ(Codigos(linhas), (std::vector<std::string>{"1001", "1900", "1960", "1970", "1975", "1980", "1990"}));
      EXPECT_EQ(linhas.back(), "|1990|7|");
    } else {
      EXPECT_EQ(Codigos(linhas), (std::vector<std::string>{"1001", "1900", "1990"}));
      EXPECT_EQ(linhas.back(), "|1990|3|");
    }
    // The counters follow what was written and not what was created: one record of each kind was
    // made, but the count is 0 when the gate is shut.
    const int n = c.Escritos ? 1 : 0;
    EXPECT_EQ(a.b1.Registro1960Count(), n);
    EXPECT_EQ(a.b1.Registro1970Count(), n);
    EXPECT_EQ(a.b1.Registro1975Count(), n);
    EXPECT_EQ(a.b1.Registro1980Count(), n);
  }
}

// The order of creation chooses the parent, but the writer fixes the order of the kinds. 1350 is
// made after the 1900 group and still comes before it, and 1370, made before 1360, comes after it.
TEST(Bloco1, SubAssessmentNestingOrder) {
  TAmbiente1 a;
  a.b1.Registro1900New();
  a.b1.Registro1910New();
  a.b1.Registro1920New();
  a.b1.Registro1921New();
  // 1923 created first still follows the 1922s.
  a.b1.Registro1923New();
  a.b1.Registro1922New();
  // Starts a second group: a 1922 or 1923 made from here on would go under this 1921 and not under
  // the first.
  a.b1.Registro1921New();
  a.b1.Registro1926New();
  // Made after 1926 and still written before it; both follow the two 1921 groups of their 1920.
  a.b1.Registro1925New();
  a.b1.Registro1350New();
  a.b1.Registro1370New();
  a.b1.Registro1360New();
  auto linhas = a.Escrever();
  EXPECT_EQ(Codigos(linhas), (std::vector<std::string>{"1001", "1350", "1360", "1370", "1900", "1910", "1920",
                                                       "1921", "1922", "1923", "1921", "1925", "1926", "1990"}));
  // The fourteen codes above, 1001 and 1990 included.
  EXPECT_EQ(linhas.back(), "|1990|14|");
}

// There are two kinds of failure. Children such as 1105, 1910 or 1975 raise a message that names
// the parent they need, while 1920 to 1926 let the index error of the list through. If one of
// these gains a message of its own, its nullptr here has to become that text.
TEST(Bloco1, MissingParentGivesItsMessageOrTheIndexError) {
  struct TCaso {
    const char* Nome;
    std::function<void(TBloco_1&)> Antes;
    std::function<void(TBloco_1&)> Criar;
    const char* Mensagem;  // nullptr: the list's index error
  };
  auto nada = [](TBloco_1&) {};
  const TCaso casos[] = {
      {"1105", nada, [](TBloco_1& b) { b.Registro1105New(); }, "O registro 1105 deve ser filho do registro 1100, e não existe nenhum 1100 pai!"},
      {"1110 without 1100", nada, [](TBloco_1& b) { b.Registro1110New(); }, "O registro 1110 deve ser filho do registro 1105, e não existe nenhum 1105 pai!"},
      {"1110 under a new 1100",
       [](TBloco_1& b) {
         b.Registro1100New();
         b.Registro1105New();
         // The new 1100 has no 1105 yet. The 1105 under the first 1100 does not count, because
         // only the last parent is looked at.
         b.Registro1100New();
       },
       [](TBloco_1& b) { b.Registro1110New(); }, "O registro 1110 deve ser filho do registro 1105, e não existe nenhum 1105 pai!"},
      {"1210", nada, [](TBloco_1& b) { b.Registro1210New(); }, "O registro 1210 deve ser filho do registro 1200, e não existe nenhum 1200 pai!"},
      {"1255", nada, [](TBloco_1& b) { b.Registro1255New(); }, "O registro 1255 deve ser filho do registro 1250, e não existe nenhum 1250 pai!"},
      {"1310", nada, [](TBloco_1& b) { b.Registro1310New(); }, "O registro 1310 deve ser filho do registro 1300, e não existe nenhum 1300 pai!"},
      {"1320 without 1300", nada, [](TBloco_1& b) { b.Registro1320New(); }, "O registro 1320 deve ser filho do registro 1310, e não existe nenhum 1310 pai!"},
      {"1320 without 1310", [](TBloco_1& b) { b.Registro1300New(); }, [](TBloco_1& b) { b.Registro1320New(); },
       "O registro 1320 deve ser filho do registro 1310, e não existe nenhum 1310 pai!"},
      {"1360", nada, [](TBloco_1& b) { b.Registro1360New(); }, "O registro 1360 deve ser filho do registro 1350, e não existe nenhum 1350 pai!"},
      {"1370", nada, [](TBloco_1& b) { b.Registro1370New(); }, "O registro 1370 deve ser filho do registro 1350, e não existe nenhum 1350 pai!"},
      {"1391", nada, [](TBloco_1& b) { b.Registro1391New(); }, "O registro 1391 deve ser filho do registro 1390, e não existe nenhum 1390 pai!"},
      {"1510", nada, [](TBloco_1& b) { b.Registro1510New(); }, "O registro 1510 deve ser filho do registro 1500, e não existe nenhum 1500 pai!"},
      {"1710", nada, [](TBloco_1& b) { b.Registro1710New(); }, "O registro 1710 deve ser filho do registro 1700, e não existe nenhum 1700 pai!"},
      {"1910", nada, [](TBloco_1& b) { b.Registro1910New(); }, "O registro 1910 deve ser filho do registro 1900, e não existe nenhum 1900 pai!"},
      {"1975", nada, [](TBloco_1& b) { b.Registro1975New(); }, "O registro 1975 deve ser filho do registro 1970, e não existe nenhum 1970 pai!"},
      {"1920 without 1910", [](TBloco_1& b) { b.Registro1900New(); }, [](TBloco_1& b) { b.Registro1920New(); }, nullptr},
      {"1921 without 1920",
       [](TBloco_1& b) {
         b.Registro1900New();
         b.Registro1910New();
       },
       [](TBloco_1& b) { b.Registro1921New(); }, nullptr},
      {"1922 without 1900", nada, [](TBloco_1& b) { b.Registro1922New(); }, nullptr},
      {"1923 without 1921",
       [](TBloco_1& b) {
         b.Registro1900New();
         b.Registro1910New();
         b.Registro1920New();
       },
       [](TBloco_1& b) { b.Registro1923New(); }, nullptr},
      {"1925 without 1920",
       [](TBloco_1& b) {
         b.Registro1900New();
         b.Registro1910New();
       },
       [](TBloco_1& b) { b.Registro1925New(); }, nullptr},
      {"1926 without 1910", [](TBloco_1& b) { b.Registro1900New(); }, [](TBloco_1& b) { b.Registro1926New(); }, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    TAmbiente1 a;
    c.Antes(a.b1);
    // First pass: writes only what Antes makes, to learn the number of lines before any failed
    // creation.
    auto antes = a.Escrever().size();
    a.b1.LimpaRegistros();
    // Needed again because LimpaRegistros went back to imSemDados; without it the second writing
    // would give two lines whatever had been created.
    a.b1.Registro1001()->IND_MOV = imComDados;
    // Rebuilds the same start, so the call of Criar is the only difference between the two passes.
    c.Antes(a.b1);
    try {
      c.Criar(a.b1);
      ADD_FAILURE() << "no exception";
    } catch (const EListError& e) {
      // This handler has to stand before the one for Exception: the list's error is an Exception
      // too, and the first handler that matches is taken.
      EXPECT_EQ(c.Mensagem, nullptr) << e.Message();
    } catch (const Exception& e) {
      // ASSERT leaves the test at once on failure, so the comparison after it does not receive a
      // null pointer as text.
      ASSERT_NE(c.Mensagem, nullptr) << e.Message();
      EXPECT_EQ(e.Message(), c.Mensagem);
    }
    // Nothing was created.
    EXPECT_EQ(a.Escrever().size(), antes);
  }
}

// The checks run during writing, since the fields are filled only after New. A number with a
// character that is not a digit is reported, yet its line is written with the usual padding: 12A
// gives 00000000012A.
TEST(Bloco1, NumberingChecksReportAndStillWrite) {
  TAmbiente1 a;
  std::vector<std::string> erros;
  // Has to be set before Escrever, because that is where the checks report.
  a.b1.OnError = [&](const std::string& m) { erros.push_back(m); };
  auto* r = a.b1.Registro1700New();
  r->COD_DISP = cdaFormSeguranca;
  r->NUM_DOC_INI = "12A";
  r->NUM_DOC_FIN = "20";
  r->NUM_AUT = "7";
  auto* c = a.b1.Registro1710New();
  // The blank is quoted in the message as it stands, but the line gets twelve zeros.
  c->NUM_DOC_INI = " ";
  c->NUM_DOC_FIN = "9";
  auto linhas = a.Escrever();
  // The numbers 20, 7 and 9 raise no message; since the whole list is compared, an additional
  // report would fail here.
  EXPECT_EQ(erros, (std::vector<std::string>{
                       "(1-1700) Documento Fiscal: Numeração incorreta \"12A\" para Documento Inicial",
                       "(1-1710) Documento Fiscal Cancelado: Numeração incorreta \" \" para Documento Inicial"}));
  EXPECT_EQ(LinhaDe(linhas, "1700"),
            "|1700|00|00|0000|000|00000000012A|000000000020|000000000000000000000000000000000000000000000000000000000007|");
  EXPECT_EQ(LinhaDe(linhas, "1710"), "|1710|000000000000|000000000009|");
}

namespace {

// Every record of block 1, once.
void PreencherTudo(TBloco_1& b) {
  // Parents come before their children from here to the end, and each child goes under the parent
  // just made.
  b.Registro1001()->IND_MOV = imComDados;
  b.Registro1010New();
  b.Registro1100New();
  b.Registro1105New();
  b.Registro1110New();
  b.Registro1200New();
  b.Registro1210New();
  b.Registro1250New();
  b.Registro1255New();
  b.Registro1300New();
  b.Registro1310New();
  b.Registro1320New();
  b.Registro1350New();
  b.Registro1360New();
  b.Registro1370New();
  b.Registro1390New();
  b.Registro1391New();
  b.Registro1400New();
  b.Registro1500New();
  b.Registro1510New();
  b.Registro1600New();
  b.Registro1601New();
  auto* r1700 = b.Registro1700New();
  // These fields get a digit because the numbering checks read them; the other records keep their
  // default values.
  r1700->NUM_DOC_INI = r1700->NUM_DOC_FIN = r1700->NUM_AUT = "1";
  auto* r1710 = b.Registro1710New();
  r1710->NUM_DOC_INI = r1710->NUM_DOC_FIN = "1";
  b.Registro1800New();
  b.Registro1900New();
  b.Registro1910New();
  b.Registro1920New();
  b.Registro1921New();
  b.Registro1922New();
  b.Registro1923New();
  b.Registro1925New();
  b.Registro1926New();
  // The records from here on reach the file only because the caller sets state PE and a layout
  // from vlVersao112 on.
  b.Registro1960New();
  b.Registro1970New();
  b.Registro1975New();
  b.Registro1980New();
}

}  // namespace

// Takes the complete way: the period is set on the writer instead of on each block, SaveFileTXT
// produces the file, and the test reads it back for the recount.
TEST(Bloco1, FileWithEveryRecordPassesTheRecount) {
  tv::testing::efd::TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  sped.SetDT_INI(Dia(2020, 3, 1));
  sped.SetDT_FIN(Dia(2020, 3, 31));
  sped.Bloco_0()->Registro0000()->COD_VER = vlVersao113;
  sped.Bloco_0()->Registro0000()->UF = "PE";
  PreencherTudo(*sped.Bloco_1());
  sped.SetPath(pasta.Texto());
  sped.SetArquivo("efd.txt");
  sped.SaveFileTXT();
  auto linhas = tv::testing::efd::LerLinhas(pasta.Caminho() / "efd.txt");
  EXPECT_EQ(tv::testing::efd::Recontar(linhas), "");
  std::vector<std::string> bloco1;
  // The character after the first delimiter begins the code. This keeps the lines of block 1 and
  // drops the 9900 lines, which carry its codes only in a later field.
  for (auto& l : linhas)
    if (l[1] == '1') bloco1.push_back(tv::testing::efd::CodigoDe(l));
  EXPECT_EQ(bloco1, (std::vector<std::string>{
                        "1001", "1010", "1100", "1105", "1110", "1200", "1210", "1250", "1255", "1300",
                        "1310", "1320", "1350", "1360", "1370", "1390", "1391", "1400", "1500", "1510",
                        "1600", "1601", "1700", "1710", "1800", "1900", "1910", "1920", "1921", "1922",
                        "1923", "1925", "1926", "1960", "1970", "1975", "1980", "1990"}));
  // 38 is the number of codes in the list above, 1990 included.
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|1990|38|"), linhas.end());
  // Block 9 must have an entry for 1975 too, a record that depends on both a 1970 parent and the
  // state gate.
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|9900|1975|1|"), linhas.end());
}
