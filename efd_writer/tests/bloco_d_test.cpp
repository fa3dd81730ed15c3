/*
 * Checks the block D writer by filling records, writing the block and comparing the text with
 * literal expected lines. The Preenche functions fill one document group per call, the LINHAS
 * constants hold the text that group must give, and Grupos pairs the two in file order so that
 * tests can loop over them. Escrever drives the writer: D001 goes first and takes the records
 * below it along, D990 closes with the line total, and the lines are read back from memory. The
 * remaining tests cover period and situation rules, events, profile A, missing parents and a whole
 * saved file.
 */
#include "efd_writer/bloco_d.h"

#include <gtest/gtest.h>

#include <functional>

#include "efd_writer/bloco_0.h"
#include "efd_writer/zava_spedfiscal.h"
#include "testing/builders.h"
#include "testing/efd_arquivo.h"

namespace {

using tv::testing::Moeda;
using tv::testing::Dia;

// A block D on its own, with the program's settings, lines kept in memory.
struct TBlocoD {
  // Declared before d because d is built from the addresses of b0 and eventos. Members are
  // constructed in this order and destroyed in reverse, so both outlive the writer.
  TBloco_0 b0;
  TEventsBloco_D eventos;
  TBloco_D d{&b0, &eventos};

  // ADT_INI decides the layout of D100: another freight code table from 01/07/2012 and two more
  // fields from 2018. APerfil goes to record 0000 of block 0; B is the default here because
  // profile A refuses the D600 group.
  explicit TBlocoD(TDateTime ADT_INI, TZAVaIndPerfil APerfil = pfPerfilB) {
    d.Delimitador = "|";
    d.TrimString = true;
    d.CurMascara = "#0.00";
    d.DT_INI = ADT_INI;
    b0.Registro0000()->IND_PERFIL = APerfil;
    // A block marked without data writes D001 and D990 alone, so without this line the filled
    // records would be left out.
    d.RegistroD001()->IND_MOV = imComDados;
  }
  // The order matters: writing D001 also writes the records below it and runs up the counters, and
  // D990 then states the total, including D001 and itself.
  std::vector<std::string> Escrever() {
    d.WriteRegistroD001();
    d.WriteRegistroD990();
    return d.Conteudo();
  }
};

// ---- one filled record of every code, group by group

void PreencheD100(TBloco_D& b) {
  // Children attach to the latest parent, so the sequence of the New calls builds the tree: D120
  // goes under the last D110, D161 and D162 under the last D160, D197 under the last D195.
  // Siblings of different codes come out by code: D101 is created after D110 and still prints
  // before it.
  auto* d100 = b.RegistroD100New();
  d100->IND_OPER = tpSaidaPrestacao;
  d100->IND_EMIT = edEmissaoPropria;
  d100->COD_PART = "P1";
  d100->COD_MOD = "57";
  d100->COD_SIT = sdRegular;
  d100->SER = "1";
  d100->NUM_DOC = "123";
  d100->CHV_CTE = "CHV1";
  d100->DT_DOC = Dia(2018, 1, 5);
  d100->DT_A_P = Dia(2018, 1, 6);
  d100->TP_CT_e = "0";
  d100->VL_DOC = Moeda("100");
  d100->IND_FRT = tfPorContaEmitente;
  d100->VL_SERV = Moeda("100");
  d100->VL_BC_ICMS = Moeda("100");
  d100->VL_ICMS = Moeda("12");
  d100->COD_CTA = "CTA";
  d100->COD_MUN_ORIG = "3550308";
  d100->COD_MUN_DEST = "3304557";
  // created in another order than the file's
  auto* d110 = b.RegistroD110New();
  // Padded to three digits on output: "7" becomes 007.
  d110->NUN_ITEM = "7";
  d110->COD_ITEM = "IT1";
  d110->VL_SERV = Moeda("50");
  d110->VL_OUT = Moeda("0.5");
  auto* d120 = b.RegistroD120New();
  d120->COD_MUN_ORIG = "3550308";
  d120->COD_MUN_DEST = "3304557";
  d120->VEIC_ID = "ABC1234";
  d120->UF_ID = "SP";
  d120 = b.RegistroD120New();
  d120->COD_MUN_ORIG = "3304557";
  d120->COD_MUN_DEST = "3550308";
  d120->UF_ID = "RJ";
  auto* d101 = b.RegistroD101New();
  d101->VL_FCP_UF_DEST = Moeda("1");
  d101->VL_ICMS_UF_DEST = Moeda("2.5");
  auto* d130 = b.RegistroD130New();
  d130->COD_PART_CONSG = "P2";
  d130->COD_PART_RED = "P3";
  // frNenhum prints as an empty field, so the expected D130 has nothing between P3 and the origin
  // 1.
  d130->IND_FRT_RED = frNenhum;
  d130->COD_MUN_ORIG = "1";
  d130->COD_MUN_DEST = "2";
  d130->VEIC_ID = "V1";
  d130->VL_LIQ_FRT = Moeda("1");
  d130->VL_SEC_CAT = Moeda("2");
  d130->VL_DESP = Moeda("3");
  d130->VL_PEDG = Moeda("4");
  d130->VL_OUT = Moeda("5");
  d130->VL_FRT = Moeda("6");
  d130->UF_ID = "MG";
  auto* d140 = b.RegistroD140New();
  d140->COD_PART_CONSG = "P4";
  d140->COD_MUN_ORIG = "10";
  d140->COD_MUN_DEST = "20";
  d140->IND_VEIC = tvEmpuradorRebocador;
  d140->VEIC_ID = "BARCA";
  d140->IND_NAV = tnCabotagem;
  d140->VIAGEM = "V9";
  d140->VL_FRT_LIQ = Moeda("1.1");
  d140->VL_DESP_PORT = Moeda("2.2");
  d140->VL_DESP_CAR_DESC = Moeda("3.3");
  d140->VL_OUT = Moeda("4.4");
  d140->VL_FRT_BRT = Moeda("5.5");
  d140->VL_FRT_MM = Moeda("6.6");
  auto* d150 = b.RegistroD150New();
  d150->COD_MUN_ORIG = "11";
  d150->COD_MUN_DEST = "21";
  d150->VEIC_ID = "AV1";
  d150->VIAGEM = "VG";
  d150->IND_TFA = tipOutra;
  d150->VL_PESO_TX = Moeda("1");
  d150->VL_TX_TERR = Moeda("2");
  d150->VL_TX_RED = Moeda("3");
  d150->VL_OUT = Moeda("4");
  d150->VL_TX_ADV = Moeda("5");
  auto* d160 = b.RegistroD160New();
  d160->DESPACHO = "D1";
  d160->CNPJ_CPF_REM = "11111111000191";
  d160->IE_REM = "IE1";
  d160->COD_MUN_ORI = "3550308";
  d160->CNPJ_CPF_DEST = "22222222000191";
  d160->IE_DEST = "IE2";
  d160->COD_MUN_DEST = "3304557";
  // Created ahead of D161 although the file has D161 first; both hang from the same D160.
  auto* d162 = b.RegistroD162New();
  d162->COD_MOD = "55";
  d162->SER = "1";
  d162->NUM_DOC = "9";
  d162->DT_DOC = Dia(2018, 1, 2);
  d162->VL_DOC = Moeda("10");
  d162->VL_MERC = Moeda("9");
  d162->QTD_VOL = 3;
  d162->PESO_BRT = Moeda("1.5");
  d162->PESO_LIQ = Moeda("1.25");
  auto* d161 = b.RegistroD161New();
  d161->IND_CARGA = ttOutros;
  d161->CNPJ_COL = "C1";
  d161->IE_COL = "I1";
  d161->COD_MUN_COL = "M1";
  d161->CNPJ_ENTG = "C2";
  d161->IE_ENTG = "I2";
  d161->COD_MUN_ENTG = "M2";
  auto* d170 = b.RegistroD170New();
  d170->COD_PART_CONSG = "P5";
  d170->COD_PART_RED = "P6";
  d170->COD_MUN_ORIG = "100";
  d170->COD_MUN_DEST = "200";
  d170->OTM = "OTM1";
  d170->IND_NAT_FRT = nfNaoNegociavel;
  d170->VL_LIQ_FRT = Moeda("1");
  d170->VL_GRIS = Moeda("2");
  d170->VL_PDG = Moeda("3");
  d170->VL_OUT = Moeda("4");
  d170->VL_FRT = Moeda("5");
  d170->VEIC_ID = "VX";
  d170->UF_ID = "PR";
  auto* d180 = b.RegistroD180New();
  d180->NUM_SEQ = "1";
  d180->IND_EMIT = edTerceiros;
  d180->CNPJ_EMIT = "E1";
  d180->UF_EMIT = "SP";
  d180->IE_EMIT = "IE";
  d180->COD_MUN_ORIG = "MO";
  d180->CNPJ_CPF_TOM = "T1";
  d180->UF_TOM = "RJ";
  d180->IE_TOM = "IT";
  d180->COD_MUN_DEST = "MD";
  d180->COD_MOD = "57";
  d180->SER = "2";
  d180->SUB = "3";
  d180->NUM_DOC = "44";
  d180->DT_DOC = Dia(2018, 1, 3);
  d180->VL_DOC = Moeda("7");
  auto* d190 = b.RegistroD190New();
  d190->CST_ICMS = "000";
  // The dot is dropped on assignment, so the line carries 5353.
  d190->CFOP = "5.353";
  d190->ALIQ_ICMS = Moeda("12");
  d190->VL_OPR = Moeda("100");
  d190->VL_BC_ICMS = Moeda("100");
  d190->VL_ICMS = Moeda("12");
  d190->COD_OBS = "OB1";
  auto* d195 = b.RegistroD195New();
  d195->COD_OBS = "OB1";
  d195->TXT_COMPL = "Obs";
  auto* d197 = b.RegistroD197New();
  d197->COD_AJ = "SP10090001";
  d197->DESCR_COMPL_AJ = "Aj";
  d197->COD_ITEM = "IT1";
  d197->VL_BC_ICMS = Moeda("10");
  d197->ALIQ_ICMS = Moeda("18");
  d197->VL_ICMS = Moeda("1.8");
}
// Amounts have a decimal comma and two places, and dates are written as day, month and year
// without separators. An amount left unset prints 0,00, as the third one of D101 does, and an
// unset text prints nothing. The D100 line has freight code 0 and the two closing municipality
// fields because the period starts in 2018.
const std::vector<std::string> LINHAS_D100 = {
    "|D100|1|0|P1|57|00|1||123|CHV1|05012018|06012018|0||100,00|0,00|0|100,00|100,00|12,00|0,00||CTA|3550308|3304557|",
    "|D101|1,00|2,50|0,00|",
    "|D110|007|IT1|50,00|0,50|",
    "|D120|3550308|3304557|ABC1234|SP|",
    "|D120|3304557|3550308||RJ|",
    "|D130|P2|P3||1|2|V1|1,00|2,00|3,00|4,00|5,00|6,00|MG|",
    "|D140|P4|10|20|1|BARCA|1|V9|1,10|2,20|3,30|4,40|5,50|6,60|",
    "|D150|11|21|AV1|VG|9|1,00|2,00|3,00|4,00|5,00|",
    "|D160|D1|11111111000191|IE1|3550308|22222222000191|IE2|3304557|",
    "|D161|9|C1|I1|M1|C2|I2|M2|",
    "|D162|55|1|9|02012018|10,00|9,00|3|1,50|1,25|",
    "|D170|P5|P6|100|200|OTM1|1|1,00|2,00|3,00|4,00|5,00|VX|PR|",
    "|D180|1|1|E1|SP|IE|MO|T1|RJ|IT|MD|57|2|3|44|03012018|7,00|",
    "|D190|000|5353|12,00|100,00|100,00|12,00|0,00|OB1|",
    "|D195|OB1|Obs|",
    "|D197|SP10090001|Aj|IT1|10,00|18,00|1,80|0,00|",
};

void PreencheD300(TBloco_D& b) {
  auto* d300 = b.RegistroD300New();
  d300->COD_MOD = "13";
  d300->SER = "A";
  d300->SUB = "1";
  d300->NUM_DOC_INI = "1";
  d300->NUM_DOC_FIN = "50";
  d300->CST_ICMS = "000";
  d300->CFOP = "5357";
  d300->ALIQ_ICMS = Moeda("12");
  d300->DT_DOC = Dia(2018, 1, 4);
  d300->VL_OPR = Moeda("100");
  d300->VL_DESC = Moeda("1");
  d300->VL_SERV = Moeda("99");
  d300->VL_SEG = Moeda("2");
  d300->VL_OUT_DESP = Moeda("3");
  d300->VL_BC_ICMS = Moeda("99");
  d300->VL_ICMS = Moeda("11.88");
  d300->COD_CTA = "C1";
  // D310 is created ahead of the D301 records and prints after them.
  auto* d310 = b.RegistroD310New();
  d310->COD_MUN_ORIG = "3550308";
  d310->VL_SERV = Moeda("99");
  d310->VL_BC_ICMS = Moeda("99");
  d310->VL_ICMS = Moeda("11.88");
  // Two New calls append two records under the same D300, and records of one code keep the order
  // in which they were created: 7, then 8.
  b.RegistroD301New()->NUM_DOC_CANC = "7";
  b.RegistroD301New()->NUM_DOC_CANC = "8";
}
const std::vector<std::string> LINHAS_D300 = {
    "|D300|13|A|1|1|50|000|5357|12,00|04012018|100,00|1,00|99,00|2,00|3,00|99,00|11,88|0,00||C1|",
    "|D301|7|",
    "|D301|8|",
    "|D310|3550308|99,00|99,00|11,88|",
};

// The creation order here is D355, D390, D365, D370, D365, D360. The file order is D355, D360,
// D365 with its D370, the second D365, then D390.
void PreencheD350(TBloco_D& b) {
  auto* d350 = b.RegistroD350New();
  d350->COD_MOD = "2E";
  d350->ECF_MOD = "ECF1";
  d350->ECF_FAB = "FAB123";
  d350->ECF_CX = "001";
  auto* d355 = b.RegistroD355New();
  d355->DT_DOC = Dia(2018, 1, 5);
  // These three are numbers and get zero padding on output: CRO 2 becomes 002, CRZ 150 becomes
  // 000150 and the COO number 98765 becomes 098765.
  d355->CRO = 2;
  d355->CRZ = 150;
  d355->NUM_COO_FIN = 98765;
  d355->GT_FIN = Moeda("1000");
  d355->VL_BRT = Moeda("200");
  auto* d390 = b.RegistroD390New();
  d390->CST_ICMS = "000";
  d390->CFOP = "5357";
  d390->ALIQ_ICMS = Moeda("12");
  d390->VL_OPR = Moeda("200");
  d390->VL_BC_ICMS = Moeda("200");
  d390->VL_ICMS = Moeda("24");
  auto* d365 = b.RegistroD365New();
  d365->COD_TOT_PAR = "T01";
  d365->VLR_ACUM_TOT = Moeda("150");
  d365->NR_TOT = "01";
  d365->DESCR_NR_TOT = "Trecho A";
  // Has to be created before the second D365. It hangs from the latest one, so its line follows
  // T01; created further down it would print under T02 and break the expected order.
  auto* d370 = b.RegistroD370New();
  d370->COD_MUN_ORIG = "3550308";
  d370->VL_SERV = Moeda("150");
  d370->QTD_BILH = 30;
  d370->VL_BC_ICMS = Moeda("150");
  d370->VL_ICMS = Moeda("18");
  d365 = b.RegistroD365New();
  d365->COD_TOT_PAR = "T02";
  d365->VLR_ACUM_TOT = Moeda("50");
  d365->NR_TOT = "02";
  auto* d360 = b.RegistroD360New();
  d360->VL_PIS = Moeda("1.65");
  d360->VL_COFINS = Moeda("7.6");
}
const std::vector<std::string> LINHAS_D350 = {
    "|D350|2E|ECF1|FAB123|001|",
    "|D355|05012018|002|000150|098765|1000,00|200,00|",
    "|D360|1,65|7,60|",
    "|D365|T01|150,00|01|Trecho A|",
    "|D370|3550308|150,00|30|150,00|18,00|",
    "|D365|T02|50,00|02||",
    "|D390|000|5357|12,00|200,00|0,00|0,00|0,00|200,00|24,00||",
};

void PreencheD400(TBloco_D& b) {
  auto* d400 = b.RegistroD400New();
  d400->COD_PART = "P9";
  d400->COD_MOD = "13";
  // Situation 03 does not blank the amounts of D400: the unset ones still print 0,00, unlike those
  // of a D100 or D500 with situation 02.
  d400->COD_SIT = sdCanceladoExtemp;
  d400->SER = "B";
  d400->NUM_DOC = "77";
  d400->DT_DOC = Dia(2018, 1, 6);
  auto* d420 = b.RegistroD420New();
  d420->COD_MUN_ORIG = "3550308";
  d420->VL_SERV = Moeda("100");
  d420->VL_BC_ICMS = Moeda("100");
  d420->VL_ICMS = Moeda("12");
  auto* d410 = b.RegistroD410New();
  d410->COD_MOD = "13";
  d410->SER = "B";
  d410->NUM_DOC_INI = "1";
  d410->NUM_DOC_FIN = "10";
  d410->DT_DOC = Dia(2018, 1, 6);
  d410->CST_ICMS = "000";
  d410->CFOP = "5357";
  d410->ALIQ_ICMS = Moeda("12");
  d410->VL_OPR = Moeda("100");
  d410->VL_SERV = Moeda("100");
  d410->VL_BC_ICMS = Moeda("100");
  d410->VL_ICMS = Moeda("12");
  // Hangs from the D410 just created, so its line stands between D410 and D420 even though the
  // D420 is older.
  b.RegistroD411New()->NUM_DOC_CANC = "5";
}
const std::vector<std::string> LINHAS_D400 = {
    "|D400|P9|13|03|B||77|06012018|0,00|0,00|0,00|0,00|0,00|0,00|0,00||",
    "|D410|13|B||1|10|06012018|000|5357|12,00|100,00|0,00|100,00|100,00|12,00|",
    "|D411|5|",
    "|D420|3550308|100,00|100,00|12,00|",
};

// The children are created as D590, D530, D510, the reverse of their order in the file.
void PreencheD500(TBloco_D& b) {
  auto* d500 = b.RegistroD500New();
  d500->IND_OPER = tpEntradaAquisicao;
  d500->IND_EMIT = edTerceiros;
  d500->COD_PART = "P7";
  d500->COD_MOD = "22";
  d500->COD_SIT = sdRegular;
  d500->SER = "U";
  d500->NUM_DOC = "12345";
  d500->DT_DOC = Dia(2018, 1, 10);
  d500->DT_A_P = Dia(2018, 1, 11);
  d500->VL_DOC = Moeda("80");
  d500->VL_SERV = Moeda("80");
  d500->VL_BC_ICMS = Moeda("80");
  d500->VL_ICMS = Moeda("20");
  // PIS is left unset and COFINS is given, so the line has an empty PIS field followed by 2,40. An
  // unset PIS does not turn into 0,00 here, while unset amounts such as the discount do.
  d500->VL_COFINS = Moeda("2.4");
  d500->COD_CTA = "CTA";
  d500->TP_ASSINANTE = assResidencial;
  auto* d590 = b.RegistroD590New();
  // Padded to three digits on output: "90" becomes 090, here and in D510.
  d590->CST_ICMS = "90";
  d590->CFOP = "5307";
  d590->ALIQ_ICMS = Moeda("25");
  d590->VL_OPR = Moeda("80");
  d590->VL_BC_ICMS = Moeda("80");
  d590->VL_ICMS = Moeda("20");
  auto* d530 = b.RegistroD530New();
  d530->IND_SERV = spOutros;
  d530->DT_INI_SERV = Dia(2018, 1, 1);
  d530->DT_FIN_SERV = Dia(2018, 1, 31);
  d530->PER_FISCAL = "012018";
  d530->COD_AREA = "11";
  d530->TERMINAL = "99999999";
  auto* d510 = b.RegistroD510New();
  d510->NUM_ITEM = "1";
  d510->COD_ITEM = "SRV";
  d510->COD_CLASS = "0101";
  // Quantities of items have three decimals: 1.5 prints as 1,500.
  d510->QTD = Moeda("1.5");
  d510->UNID = "UN";
  d510->VL_ITEM = Moeda("80");
  d510->CST_ICMS = "90";
  d510->CFOP = "5307";
  d510->VL_BC_ICMS = Moeda("80");
  d510->ALIQ_ICMS = Moeda("25");
  d510->VL_ICMS = Moeda("20");
  d510->IND_REC = recTerceiroOutras;
  d510->VL_PIS = Moeda("0.52");
  d510->VL_COFINS = Moeda("2.4");
}
const std::vector<std::string> LINHAS_D500 = {
    "|D500|0|1|P7|22|00|U||12345|10012018|11012018|80,00|0,00|80,00|0,00|0,00|0,00|80,00|20,00|||2,40|CTA|3|",
    "|D510|1|SRV|0101|1,500|UN|80,00|0,00|090|5307|80,00|25,00|20,00|0,00|0,00|9||0,52|2,40||",
    "|D530|9|01012018|31012018|012018|11|99999999|",
    "|D590|090|5307|25,00|80,00|80,00|20,00|0,00|0,00|0,00||",
};

void PreencheD600(TBloco_D& b) {
  auto* d600 = b.RegistroD600New();
  d600->COD_MOD = "21";
  d600->COD_MUN = "3550308";
  d600->SER = "U";
  d600->SUB = "1";
  d600->COD_CONS = "01";
  // Prints as the plain integer 120, while the D610 quantity of the same value prints as 120,000.
  d600->QTD_CONS = 120;
  d600->DT_DOC = Dia(2018, 1, 31);
  d600->VL_DOC = Moeda("1000");
  d600->VL_DESC = Moeda("10");
  d600->VL_SERV = Moeda("990");
  d600->VL_BC_ICMS = Moeda("990");
  d600->VL_ICMS = Moeda("247.5");
  // As in D500, the PIS field before this one is unset and stays empty instead of printing 0,00.
  d600->VL_COFINS = Moeda("30");
  auto* d690 = b.RegistroD690New();
  d690->CST_ICMS = "000";
  d690->CFOP = "5307";
  d690->ALIQ_ICMS = Moeda("25");
  d690->VL_OPR = Moeda("1000");
  d690->VL_BC_ICMS = Moeda("990");
  d690->VL_ICMS = Moeda("247.5");
  auto* d610 = b.RegistroD610New();
  d610->COD_CLASS = "0101";
  d610->COD_ITEM = "SRV";
  d610->QTD = Moeda("120");
  d610->UNID = "UN";
  d610->VL_ITEM = Moeda("1000");
  d610->VL_DESC = Moeda("10");
  d610->CST_ICMS = "000";
  d610->CFOP = "5307";
  d610->ALIQ_ICMS = Moeda("25");
  d610->VL_BC_ICMS = Moeda("990");
  d610->VL_ICMS = Moeda("247.5");
  d610->VL_PIS = Moeda("6.44");
  d610->VL_COFINS = Moeda("29.7");
  d610->COD_CTA = "CTA";
}
const std::vector<std::string> LINHAS_D600 = {
    "|D600|21|3550308|U|1|01|120|31012018|1000,00|10,00|990,00|0,00|0,00|0,00|990,00|247,50||30,00|",
    "|D610|0101|SRV|120,000|UN|1000,00|10,00|000|5307|25,00|990,00|247,50|0,00|0,00|0,00|6,44|29,70|CTA|",
    "|D690|000|5307|25,00|1000,00|990,00|247,50|0,00|0,00|0,00||",
};

void PreencheD695(TBloco_D& b) {
  auto* d695 = b.RegistroD695New();
  d695->COD_MOD = "22";
  d695->SER = "U";
  // Order numbers are padded to nine digits: 1 becomes 000000001 and 250 becomes 000000250.
  d695->NRO_ORD_INI = 1;
  d695->NRO_ORD_FIN = 250;
  d695->DT_DOC_INI = Dia(2018, 1, 1);
  d695->DT_DOC_FIN = Dia(2018, 1, 31);
  d695->NOM_MEST = "MESTRE.001";
  d695->CHV_COD_DIG = "ABCDEF";
  auto* d696 = b.RegistroD696New();
  d696->CST_ICMS = "90";
  d696->CFOP = "5307";
  d696->ALIQ_ICMS = Moeda("25");
  d696->VL_OPR = Moeda("500");
  d696->VL_BC_ICMS = Moeda("500");
  d696->VL_ICMS = Moeda("125");
  auto* d697 = b.RegistroD697New();
  d697->UF = "SP";
  d697->VL_BC_ICMS = Moeda("500");
  d697->VL_ICMS = Moeda("125");
}
const std::vector<std::string> LINHAS_D695 = {
    "|D695|22|U|000000001|000000250|01012018|31012018|MESTRE.001|ABCDEF|",
    "|D696|090|5307|25,00|500,00|500,00|125,00|0,00|0,00|0,00||",
    "|D697|SP|500,00|125,00|",
};

// Linhas points at one of the constants above, which live as long as the program, so the table
// holds no copy of the text.
struct TGrupo {
  const char* Nome;
  std::function<void(TBloco_D&)> Preenche;
  const std::vector<std::string>* Linhas;
};
const std::vector<TGrupo>& Grupos() {
  // The entries stand in file order. Tests that join the expected lines of the groups rely on
  // this, so a new group must go in at its place by code.
  static const std::vector<TGrupo> g = {
      {"D100", PreencheD100, &LINHAS_D100}, {"D300", PreencheD300, &LINHAS_D300},
      {"D350", PreencheD350, &LINHAS_D350}, {"D400", PreencheD400, &LINHAS_D400},
      {"D500", PreencheD500, &LINHAS_D500}, {"D600", PreencheD600, &LINHAS_D600},
      {"D695", PreencheD695, &LINHAS_D695},
  };
  return g;
}

// Puts the opening and closing lines around the body. The total counts those two as well: the
// three lines of the D695 group give |D990|5|.
std::vector<std::string> Bloco(const std::vector<std::string>& ACorpo) {
  std::vector<std::string> r = {"|D001|0|"};
  r.insert(r.end(), ACorpo.begin(), ACorpo.end());
  r.push_back("|D990|" + std::to_string(ACorpo.size() + 2) + "|");
  return r;
}

}  // namespace

TEST(TBloco_D, EveryRecordWritesItsFieldsInLayoutOrder) {
  for (const auto& g : Grupos()) {
    SCOPED_TRACE(g.Nome);
    // A fresh block per group keeps the totals apart, so that D990 counts the lines of one group.
    TBlocoD t(Dia(2018, 1, 1));
    g.Preenche(t.d);
    EXPECT_EQ(t.Escrever(), Bloco(*g.Linhas));
  }
  // D190 keeps its CFOP without the formatting signs
  TBlocoD t(Dia(2018, 1, 1));
  t.d.RegistroD100New();
  auto* d190 = t.d.RegistroD190New();
  d190->CFOP = "5.353";
  EXPECT_EQ(d190->CFOP.str(), "5353");
  // A literal and a std::string are both cleaned on assignment, before anything is written:
  // "(6)-35/3" leaves 6353.
  d190->CFOP = std::string("(6)-35/3");
  EXPECT_EQ(d190->CFOP.str(), "6353");
}

TEST(TBloco_D, GroupsFollowFileOrderAndCountersSumTheirLines) {
  TBlocoD t(Dia(2018, 1, 1));
  // created in reverse order
  for (auto it = Grupos().rbegin(); it != Grupos().rend(); ++it) it->Preenche(t.d);
  // The expected text is joined front to back while the records were created back to front. The
  // groups have 16 + 4 + 7 + 4 + 4 + 3 + 3 = 41 lines, so D990 must say 43.
  std::vector<std::string> corpo;
  for (const auto& g : Grupos()) corpo.insert(corpo.end(), g.Linhas->begin(), g.Linhas->end());
  EXPECT_EQ(t.Escrever(), Bloco(corpo));
  // The counters count written lines, so they have to be read after Escrever. A record that was
  // created and then skipped does not appear in them.
  EXPECT_EQ(t.d.RegistroD120Count(), 2);
  EXPECT_EQ(t.d.RegistroD301Count(), 2);
  EXPECT_EQ(t.d.RegistroD365Count(), 2);
  EXPECT_EQ(t.d.RegistroD600Count(), 1);
  EXPECT_EQ(t.d.RegistroD610Count(), 1);
  EXPECT_EQ(t.d.RegistroD690Count(), 1);
  EXPECT_EQ(t.d.RegistroD990()->QTD_LIN_D, static_cast<int>(corpo.size()) + 2);
  // Clearing resets the counters, empties the record lists and puts D001 back to "without data".
  // IND_MOV must therefore be set again before a reused block can write records.
  t.d.LimpaRegistros();
  EXPECT_EQ(t.d.RegistroD100Count(), 0);
  EXPECT_EQ(t.d.RegistroD697Count(), 0);
  EXPECT_EQ(t.d.RegistroD001()->IND_MOV, imSemDados);
  EXPECT_EQ(t.d.RegistroD001()->RegistroD100()->Count(), 0);
}

TEST(TBloco_D, D100SituationPeriodAndKeyRules) {
  // DtIni is the start of the block's period. The D100 records below carry no date of their own,
  // so the shape of the line follows the period.
  struct TCaso {
    const char* Nome;
    TDateTime DtIni;
    TZAVaCodSit Sit;
    TZAVaIndFrt Frt;
    std::string Linha;
  };
  // Situations 02 and 05 print zero amounts as empty fields, while 00 and 01 print 0,00. Situation
  // 05 also drops the key, although CHV_CTE is set to "K" in each case, and keeps the number 5.
  // From 2018 the line grows by the two municipality fields, seen here as two more closing
  // delimiters.
  const TCaso casos[] = {
      {"cancelled: zero amounts empty; 22 fields before 2018", Dia(2017, 12, 1), sdCancelado,
       tfPorContaEmitente, "|D100|0|0||57|02|1||5|K|||||||0|||||||"},
      {"regular: zero amounts 0,00", Dia(2017, 12, 1), sdRegular, tfNenhum,
       "|D100|0|0||57|00|1||5|K|||||0,00|0,00||0,00|0,00|0,00|0,00|||"},
      {"number voided: no key", Dia(2017, 12, 1), sdDoctoNumInutilizada, tfSemCobrancaFrete,
       "|D100|0|0||57|05|1||5||||||||9|||||||"},
      {"freight code before 01/07/2012", Dia(2012, 6, 1), sdRegular, tfPorContaEmitente,
       "|D100|0|0||57|00|1||5|K|||||0,00|0,00|1|0,00|0,00|0,00|0,00|||"},
      {"freight code from 01/07/2012", Dia(2012, 7, 1), sdRegular, tfPorContaEmitente,
       "|D100|0|0||57|00|1||5|K|||||0,00|0,00|0|0,00|0,00|0,00|0,00|||"},
      {"municipalities from 2018", Dia(2018, 1, 1), sdExtempRegular, tfPorContaTerceiros,
       "|D100|0|0||57|01|1||5|K|||||0,00|0,00|2|0,00|0,00|0,00|0,00|||||"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    TBlocoD t(c.DtIni);
    auto* d100 = t.d.RegistroD100New();
    d100->COD_MOD = "57";
    d100->COD_SIT = c.Sit;
    d100->SER = "1";
    d100->NUM_DOC = "5";
    d100->CHV_CTE = "K";
    d100->IND_FRT = c.Frt;
    EXPECT_EQ(t.Escrever(), Bloco({c.Linha}));
  }
}

// The same digit means different things on either side of 01/07/2012: "0" is tfPorContaTerceiros
// before that day and tfPorContaEmitente from then on. Reading and writing a code therefore both
// need the period's date.
TEST(TBloco_D, FreightCodeMapsBothWaysByPeriod) {
  struct TCaso {
    TZAVaIndFrt Valor;
    const char* Antes;   // period before 01/07/2012
    const char* Depois;  // from 01/07/2012
    TZAVaIndFrt Lido;    // what reading the code gives back
  };
  // Writing loses a distinction: tfProprioPorContaRemetente shares the code of tfPorContaEmitente,
  // and tfProprioPorContaDestinatario that of tfPorContaDestinatario, so reading gives back the
  // plain value. In those two rows Lido differs from Valor; in the others it is the same.
  const TCaso casos[] = {
      {tfPorContaEmitente, "1", "0", tfPorContaEmitente},
      {tfPorContaDestinatario, "2", "1", tfPorContaDestinatario},
      {tfPorContaTerceiros, "0", "2", tfPorContaTerceiros},
      {tfProprioPorContaRemetente, "1", "0", tfPorContaEmitente},
      {tfProprioPorContaDestinatario, "2", "1", tfPorContaDestinatario},
      {tfSemCobrancaFrete, "9", "9", tfSemCobrancaFrete},
      {tfNenhum, "", "", tfNenhum},
  };
  const TDateTime antes = Dia(2012, 6, 1), depois = Dia(2012, 7, 1);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Antes);
    EXPECT_EQ(BlocoD::IndFrtToStr(c.Valor, antes), c.Antes);
    EXPECT_EQ(BlocoD::IndFrtToStr(c.Valor, depois), c.Depois);
    EXPECT_EQ(BlocoD::StrToIndFrt(c.Antes, antes), c.Lido);
    EXPECT_EQ(BlocoD::StrToIndFrt(c.Depois, depois), c.Lido);
  }
  // a number outside the list survives reading and writing
  EXPECT_EQ(BlocoD::IndFrtToStr(BlocoD::StrToIndFrt("12", depois), depois), "12");
}

TEST(TBloco_D, D500SituationAndSubscriberRules) {
  struct TCaso {
    TZAVaCodSit Sit;
    TZAVaTpAssinante Assinante;
    std::string Linha;
  };
  // Situations 02 and 04 leave zero amounts empty. Situation 00 prints eight of them as 0,00, with
  // PIS and COFINS still empty. assNenhum gives an empty subscriber field and assResidencial gives
  // 3; the value 9, forced by a cast, does not reach the line in the 04 case.
  const TCaso casos[] = {
      {sdCancelado, assNenhum, "|D500|0|0||21|02|||||||||||||||||||"},
      {sdRegular, assResidencial, "|D500|0|0||21|00||||||0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|||||3|"},
      {sdDoctoDenegado, static_cast<TZAVaTpAssinante>(9), "|D500|0|0||21|04|||||||||||||||||||"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Linha);
    TBlocoD t(Dia(2018, 1, 1));
    auto* d500 = t.d.RegistroD500New();
    d500->COD_MOD = "21";
    d500->COD_SIT = c.Sit;
    d500->TP_ASSINANTE = c.Assinante;
    EXPECT_EQ(t.Escrever(), Bloco({c.Linha}));
  }
}

TEST(TBloco_D, WriteEventsFireWhereTheBlockSaysAndTheirLinesCount) {
  TBlocoD t(Dia(2018, 1, 1));
  int antesD100 = 0, antesD110 = 0;
  // Fires once ahead of the whole group, so two D100 records raise the counter to 1, not 2.
  t.eventos.OnBeforeWriteRegistroD100 = [&](std::string&) { ++antesD100; };
  t.eventos.OnAfterWriteRegistroD110 = [&](std::string&) { ++antesD110; };
  // The handler receives the line without its closing delimiter. The writer adds that afterwards,
  // so "|X" ends up as |X|.
  t.eventos.OnWriteRegistroD100 = [](std::string& l) { l += "|X"; };
  // Text put into the argument of a before or after event becomes a line of its own. This one
  // appears below D500 although no D510 exists.
  t.eventos.OnBeforeWriteRegistroD510 = [](std::string& l) { l = "|XYZ|1"; };
  t.d.RegistroD100New()->COD_MOD = "57";
  t.d.RegistroD100New()->COD_MOD = "67";
  t.d.RegistroD500New()->COD_MOD = "21";
  auto linhas = t.Escrever();
  EXPECT_EQ(antesD100, 1);
  EXPECT_EQ(antesD110, 2);  // once per D100, also without D110
  // The lines are D001, two D100, D500, the event's line and D990. The assertion is fatal because
  // the indexes below depend on the size.
  ASSERT_EQ(linhas.size(), 6u);
  EXPECT_EQ(linhas[1].substr(linhas[1].size() - 3), "|X|");
  EXPECT_EQ(tv::testing::efd::CodigoDe(linhas[3]), "D500");
  EXPECT_EQ(linhas[4], "|XYZ|1|");
  EXPECT_EQ(linhas[5], "|D990|6|");  // the event's line is a line of the block

  // With no data nothing below D001 is written and no event fires.
  TBlocoD vazio(Dia(2018, 1, 1));
  vazio.eventos.OnBeforeWriteRegistroD100 = [&](std::string&) { ++antesD100; };
  // The record exists but IND_MOV keeps it from being written, so its counter stays 0 and
  // antesD100 keeps the 1 from the first block.
  vazio.d.RegistroD100New();
  vazio.d.RegistroD001()->IND_MOV = imSemDados;
  EXPECT_EQ(vazio.Escrever(), (std::vector<std::string>{"|D001|1|", "|D990|2|"}));
  EXPECT_EQ(antesD100, 1);
  EXPECT_EQ(vazio.d.RegistroD100Count(), 0);
}

TEST(TBloco_D, ConsolidatedDocumentsAreRefusedUnderProfileA) {
  TBlocoD a(Dia(2018, 1, 1), pfPerfilA);
  PreencheD500(a.d);
  PreencheD600(a.d);
  PreencheD695(a.d);
  try {
    // Called directly instead of through Escrever: the exception leaves from here and D990 is not
    // reached.
    a.d.WriteRegistroD001();
    FAIL() << "no exception";
  } catch (const EZAVaSPEDFiscalException& e) {
    EXPECT_STREQ(e.what(),
                 "O RegistroD600, não deve ser gerado em movimentações de entrada nem saída, no PerfilA");
  }
  std::vector<std::string> ate500 = {"|D001|0|"};
  ate500.insert(ate500.end(), LINHAS_D500.begin(), LINHAS_D500.end());
  // The refusal comes while writing, when the D500 group has already gone out, and those lines
  // stay in the content. D695 is missing because it comes after D600, not because profile A
  // forbids it, as the next block shows.
  EXPECT_EQ(a.d.Conteudo(), ate500);  // nothing of the D600 and D695 groups

  // without D600 records profile A writes the block
  TBlocoD b(Dia(2018, 1, 1), pfPerfilA);
  PreencheD695(b.d);
  EXPECT_EQ(b.Escrever(), Bloco(LINHAS_D695));
}

TEST(TBloco_D, MissingParentsRaiseTheMessageOrTheListIndexError) {
  TBlocoD t(Dia(2018, 1, 1));
  try {
    t.d.RegistroD110New();
    FAIL() << "no exception";
  } catch (const EZAVaSPEDFiscalException& e) {
    EXPECT_STREQ(e.what(), "O registro D110 deve ser filho do registro D100, e não existe nenhum D100 pai!");
  }
  // These children look up their parent in an empty list, which raises EListError, while D110
  // above has a message of its own. The lambdas hold t by reference and run in the loop below, on
  // a block to which no parent has been added yet.
  const std::vector<std::pair<const char*, std::function<void()>>> indice = {
      {"D101", [&] { t.d.RegistroD101New(); }},  {"D120", [&] { t.d.RegistroD120New(); }},
      {"D161", [&] { t.d.RegistroD161New(); }},  {"D197", [&] { t.d.RegistroD197New(); }},
      {"D301", [&] { t.d.RegistroD301New(); }},  {"D370", [&] { t.d.RegistroD370New(); }},
      {"D411", [&] { t.d.RegistroD411New(); }},  {"D510", [&] { t.d.RegistroD510New(); }},
      {"D690", [&] { t.d.RegistroD690New(); }},  {"D697", [&] { t.d.RegistroD697New(); }},
  };
  for (const auto& [nome, criar] : indice) {
    SCOPED_TRACE(nome);
    EXPECT_THROW(criar(), EListError);
  }
  // the parent exists, a level under it does not
  t.d.RegistroD100New();
  t.d.RegistroD350New();
  t.d.RegistroD355New();
  // D120 needs a D110, and D370 needs a D365; the D100 and the D355 further up are not enough.
  EXPECT_THROW(t.d.RegistroD120New(), EListError);
  EXPECT_THROW(t.d.RegistroD370New(), EListError);
  EXPECT_NO_THROW(t.d.RegistroD110New());
}

TEST(TBloco_D, FileWithEveryRecordPassesTheRecount) {
  tv::testing::efd::TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  sped.SetDT_INI(Dia(2018, 1, 1));
  sped.SetDT_FIN(Dia(2018, 1, 31));
  // The D600 group depends on this: under profile A the writer would throw when it reached that
  // group.
  sped.Bloco_0()->Registro0000()->IND_PERFIL = pfPerfilB;
  // Fires once because there is one D500. The Preenche functions do not create a D599, so its
  // count in block 9 can come from this line alone.
  sped.EventsBloco_D().OnAfterWriteRegistroD510 = [](std::string& l) { l = "|D599|evento"; };
  sped.Bloco_D()->RegistroD001()->IND_MOV = imComDados;
  for (const auto& g : Grupos()) g.Preenche(*sped.Bloco_D());
  sped.SetPath(pasta.Texto());
  sped.SetArquivo("efd.txt");
  sped.SaveFileTXT();
  auto linhas = tv::testing::efd::LerLinhas(pasta.Caminho() / "efd.txt");
  EXPECT_EQ(tv::testing::efd::Recontar(linhas), "");
  std::vector<std::string> esperado;
  for (const auto& g : Grupos()) esperado.insert(esperado.end(), g.Linhas->begin(), g.Linhas->end());
  auto d001 = std::find(linhas.begin(), linhas.end(), "|D001|0|");
  // Fatal because the loop below starts at d001 + 1.
  ASSERT_NE(d001, linhas.end());
  // every record line in order, with the event's line after the D500 group's D510
  std::vector<std::string> escrito;
  for (auto it = d001 + 1; it != linhas.end() && tv::testing::efd::CodigoDe(*it) != "D990"; ++it)
    if (tv::testing::efd::CodigoDe(*it) != "D599") escrito.push_back(*it);
  EXPECT_EQ(escrito, esperado);
  // Block 9 counts codes as they appear in the file, so the event's line gets an entry too. D120
  // has 2 for the pair made in PreencheD100.
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|9900|D599|1|"), linhas.end());
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|9900|D120|2|"), linhas.end());
}
