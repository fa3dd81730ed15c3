/*
 * Generates a complete file from a model filled by a callback and gives back its lines and error
 * messages, with ready-made data for blocks 0, G, H and B. Gerar sets the period and the layout
 * version before it calls the filler, and the fillers for blocks 0 and G derive dates from that
 * period. The data sets refer to one another by code: the asset, the invoice and the inventory use
 * items and participants that the block 0 filler registers. Several amounts are chosen to agree
 * with each other or to land on a rounding boundary.
 */
#pragma once
// Shared by the tests of blocks 0, G, H and B: writing a whole file for a
// period and layout version, picking lines by register code, and the records
// of a real-looking industrial company (one filler per block).
#include <functional>
#include <string>
#include <vector>

#include "efd_writer/bloco_0.h"
#include "efd_writer/bloco_b.h"
#include "efd_writer/bloco_g.h"
#include "efd_writer/bloco_h.h"
#include "efd_writer/zava_spedfiscal.h"
#include "testing/builders.h"
#include "testing/efd_arquivo.h"

namespace Bloco0Apoio {

using tv::testing::Dia;
using tv::testing::Moeda;

// Sets the period to one whole calendar month; AMes runs from 1 to 12.
inline void Periodo(TZAVaSPEDFiscal& ASped, int AAno, int AMes) {
  ASped.SetDT_INI(Dia(AAno, AMes, 1));
  // The last day is the first of the next month minus one, which handles month lengths and leap
  // years: February 2024 gives 1 March minus 1, the 29th. December moves on to 1 January of the
  // next year.
  ASped.SetDT_FIN(Dia(AMes == 12 ? AAno + 1 : AAno, AMes == 12 ? 1 : AMes + 1, 1) - 1);
}

// Result of one generation, filled by Gerar and independent of the model, which is gone by the
// time the tests look at it.
struct TArquivo {
  std::vector<std::string> Linhas;
  std::vector<std::string> Erros;  // what OnError received

  // Matches the whole register code and keeps file order; a code that never appears gives an empty
  // vector.
  std::vector<std::string> De(const std::string& ACodigo) const {
    std::vector<std::string> r;
    for (const auto& l : Linhas)
      if (tv::testing::efd::CodigoDe(l) == ACodigo) r.push_back(l);
    return r;
  }
  // Codes of the lines of one block, in file order ("0000 0001 ...").
  std::string Codigos(char ABloco) const {
    // Repeated codes stay in the list, so a block G with two items reads "G001 G110 G125 G130 G140
    // G140 G990" and shows nesting as well as presence.
    std::string r;
    for (const auto& l : Linhas) {
      std::string c = tv::testing::efd::CodigoDe(l);
      // The empty test guards c[0] against lines without a register code. The blank goes in front
      // of each code but the first, so none trails.
      if (!c.empty() && c[0] == ABloco) r += (r.empty() ? "" : " ") + c;
    }
    return r;
  }
};

using TPreencher = std::function<void(TZAVaSPEDFiscal&)>;

// Writes the file of the period with layout AVersao after APreencher has
// filled the model; returns its lines and the check messages.
inline TArquivo Gerar(int AAno, int AMes, TZAVaVersaoLeiauteSPEDFiscal AVersao, const TPreencher& APreencher) {
  // Declared first and so destroyed last: the folder object outlives the component that writes
  // into it.
  tv::testing::efd::TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  TArquivo a;
  // The handler stores into the local a by reference, so it is valid during this call only.
  // Messages are collected in the order they are raised.
  sped.SetOnError([&a](const std::string& m) { a.Erros.push_back(m); });
  // Has to come before APreencher, since fillers read DT_INI and DT_FIN to place their dates.
  Periodo(sped, AAno, AMes);
  // Set before the filler runs, which leaves the filler free to override it.
  sped.Bloco_0()->Registro0000()->COD_VER = AVersao;
  // An empty function is allowed and leaves the model with just the period and the version.
  if (APreencher) APreencher(sped);
  sped.SetPath(pasta.Texto());
  sped.SetArquivo("efd.txt");
  sped.SaveFileTXT();
  // The lines are read back from disk, so the tests see what was really written and not the state
  // of the model.
  a.Linhas = tv::testing::efd::LerLinhas(pasta.Caminho() / "efd.txt");
  return a;
}

// Block 0 of a metalworking company of Sao Paulo: every record of the block.
inline void PreencherBloco0(TZAVaSPEDFiscal& ASped) {
  TBloco_0& b = *ASped.Bloco_0();
  // COD_VER is not assigned here, as Gerar has chosen it already.
  TRegistro0000& r0000 = *b.Registro0000New();
  r0000.COD_FIN = raOriginal;
  r0000.NOME = "METALURGICA TULVO LTDA";
  r0000.CNPJ = "11222333000181";
  r0000.UF = "SP";
  r0000.IE = "110042490114";
  r0000.COD_MUN = 3550308;
  r0000.IM = "12345";
  r0000.IND_PERFIL = pfPerfilA;
  r0000.IND_ATIV = atIndustrial;
  b.Registro0001New()->IND_MOV = imComDados;
  b.Registro0002New()->CLAS_ESTAB_IND = "01";

  TRegistro0005& r0005 = *b.Registro0005New();
  r0005.FANTASIA = "TULVO";
  r0005.CEP = "01310100";
  r0005.ENDERECO = "AV PAULISTA";
  r0005.NUM = "1000";
  r0005.COMPL = "SALA 5";
  r0005.BAIRRO = "BELA VISTA";
  r0005.FONE = "1133334444";
  r0005.EMAIL = "fiscal@tulvo.com.br";

  TRegistro0015& r0015 = *b.Registro0015New();
  r0015.UF_ST = "RJ";
  r0015.IE_ST = "12345678";

  TRegistro0100& r0100 = *b.Registro0100New();
  // The Ã is the one letter outside ASCII in this filler, so this line shows how the text is
  // encoded in the file.
  r0100.NOME = "JOÃO CONTADOR";
  r0100.CPF = "52998224725";
  r0100.CRC = "1SP123456";
  r0100.CEP = "01310100";
  r0100.ENDERECO = "RUA A";
  r0100.NUM = "10";
  r0100.BAIRRO = "CENTRO";
  r0100.FONE = "1130000000";
  r0100.EMAIL = "contador@x.com";
  r0100.COD_MUN = 3550308;

  TRegistro0150& c = *b.Registro0150New();
  // Block G's invoice and block B's document use this code as their participant.
  c.COD_PART = "C001";
  c.NOME = "CLIENTE UM";
  c.COD_PAIS = "01058";
  c.CNPJ = "11444777000161";
  c.COD_MUN = 3304557;
  c.ENDERECO = "RUA B";
  c.NUM = "20";
  c.BAIRRO = "CENTRO";
  TRegistro0175& alt = *b.Registro0175New();
  // Day 15 of the period's month, so the change falls inside the period whichever month the test
  // picks.
  alt.DT_ALT = ASped.DT_INI() + 14;
  alt.NR_CAMPO = "3";
  alt.CONT_ANT = "CLIENTE 1";
  // A second 0150 created after the 0175, which was added while C001 was the latest participant.
  TRegistro0150& f = *b.Registro0150New();
  f.COD_PART = "F900";
  f.NOME = "FORNECEDOR EXTERIOR";
  f.COD_PAIS = "00249";
  f.COD_MUN = 1234567;
  f.ENDERECO = "5TH AVENUE";
  f.NUM = "1";
  f.BAIRRO = "NY";

  // A pointer and not a reference, because it is moved on to the second unit below.
  TRegistro0190* u = b.Registro0190New();
  u->UNID = "UN";
  u->DESCR = "UNIDADE";
  u = b.Registro0190New();
  u->UNID = "KG";
  u->DESCR = "QUILOGRAMA";

  TRegistro0200& p = *b.Registro0200New();
  // Both the G140 and the H010 data refer to this item. WriteRegistroG140 checks the code against
  // the 0200 list, so block G needs this filler, or another one that adds P001.
  p.COD_ITEM = "P001";
  p.DESCR_ITEM = "PARAFUSO";
  p.COD_BARRA = "7890000000017";
  p.UNID_INV = "UN";
  p.TIPO_ITEM = tiProdutoAcabado;
  p.COD_NCM = "73181500";
  p.COD_GEN = "5";
  p.ALIQ_ICMS = 18.0;
  p.CEST = "1000100";
  TRegistro0205& ant = *b.Registro0205New();
  ant.DESCR_ANT_ITEM = "PARAFUSO ANTIGO";
  // Fixed dates, unlike the 0175 above: the old description was valid for two months, whatever
  // period the test uses.
  ant.DT_INI = Dia(2010, 1, 1);
  ant.DT_FIN = Dia(2010, 2, 28);
  b.Registro0206New()->COD_COMB = "820101001";
  TRegistro0210& comp = *b.Registro0210New();
  // Points to the raw material that is registered further down, after this component record.
  comp.COD_ITEM_COMP = "M001";
  comp.QTD_COMP = 0.25;
  comp.PERDA = 1.5;
  TRegistro0220& conv = *b.Registro0220New();
  conv.UNID_CONV = "CX";
  // One CX holds 12 of the item's own unit, UN.
  conv.FAT_CONV = 12;
  conv.COD_BARRA = "17890000000014";
  // Created after the children of P001, so that they are not added while this item is the latest
  // one.
  TRegistro0200& m = *b.Registro0200New();
  m.COD_ITEM = "M001";
  m.DESCR_ITEM = "ACO";
  m.UNID_INV = "KG";
  m.TIPO_ITEM = tiMateriaPrima;
  m.COD_NCM = "72085100";

  TRegistro0300& bem = *b.Registro0300New();
  // The G125 data names the same asset.
  bem.COD_IND_BEM = "BEM01";
  bem.IDENT_MERC = 1;
  bem.DESCR_ITEM = "TORNO CNC";
  bem.COD_CTA = "1.2.3.01";
  // The instalment in block G follows from this: 1206 over 48 parts is 25.125.
  bem.NR_PARC = 48;
  TRegistro0305& uso = *b.Registro0305New();
  // The same cost centre is registered in the 0600 record at the end.
  uso.COD_CCUS = "CC01";
  uso.FUNC = "USINAGEM";
  uso.VIDA_UTIL = 120;

  TRegistro0400& nat = *b.Registro0400New();
  nat.COD_NAT = "5101";
  nat.DESCR_NAT = "VENDA";
  TRegistro0450& inf = *b.Registro0450New();
  inf.COD_INF = "1";
  inf.TXT = "INFORMACAO";
  TRegistro0460& obs = *b.Registro0460New();
  obs.COD_OBS = "OBS1";
  obs.TXT = "OBSERVACAO";
  TRegistro0500& cta = *b.Registro0500New();
  cta.DT_ALT = Dia(2010, 1, 1);
  cta.COD_NAT_CC = "01";
  cta.IND_CTA = "A";
  cta.NIVEL = "4";
  cta.COD_CTA = "1.1.01.001";
  cta.NOME_CTA = "CAIXA";
  TRegistro0600& cc = *b.Registro0600New();
  cc.DT_ALT = Dia(2010, 1, 1);
  cc.COD_CCUS = "CC01";
  cc.CCUS = "USINAGEM";
}

// Block G: one asset entering, its instalment, the invoice and its item.
inline void PreencherBlocoG(TZAVaSPEDFiscal& ASped) {
  TBloco_G& b = *ASped.Bloco_G();
  // Without imComDados, WriteRegistroG001 would write the opening line and leave out all the
  // records below.
  b.RegistroG001New()->IND_MOV = imComDados;
  TRegistroG110& g110 = *b.RegistroG110New();
  g110.DT_INI = ASped.DT_INI();
  g110.DT_FIN = ASped.DT_FIN();
  g110.MODO_CIAP = "C";
  g110.SALDO_IN_ICMS = Currency::FromInt(1000);
  // Opening balance less instalments: 1000 - 50.25 = 949.75.
  g110.SALDO_FN_ICMS = Moeda("949.75");
  g110.SOM_PARC = Moeda("50.25");
  g110.VL_TRIB_EXP = Currency::FromInt(8000);
  g110.VL_TOTAL = Currency::FromInt(10000);
  // The ratio of the two totals above, 8000 / 10000.
  g110.IND_PER_SAI = 0.8;
  // The share of the instalments that may be used: 50.25 x 0.8 = 40.20.
  g110.ICMS_APROP = Moeda("40.2");
  // From here on each record goes under the one just created at the level above, so the order of
  // these calls shapes the tree.
  TRegistroG125& g125 = *b.RegistroG125New();
  g125.COD_IND_BEM = "BEM01";
  // Day 10 of the period's month.
  g125.DT_MOV = ASped.DT_INI() + 9;
  g125.TIPO_MOV = mbcIM;
  g125.VL_IMOB_ICMS_OP = Currency::FromInt(1206);
  g125.NUM_PARC = 7;
  g125.VL_PARC_PASS = Currency::FromRaw(251250);  // 25.125: half to even gives 25,12
  // 25.125 x 0.8 = 20.10, taken from the amount before rounding.
  g125.VL_PARC_APROP = Moeda("20.1");
  TRegistroG126& g126 = *b.RegistroG126New();
  g126.DT_INI = ASped.DT_INI();
  g126.DT_FIN = ASped.DT_FIN();
  g126.NUM_PARC = 7;
  // Here the instalment is already rounded to two decimals, up to 25.13, while the G125 above
  // leaves the rounding of 25.125 to the writer.
  g126.VL_PARC_PASS = Moeda("25.13");
  g126.VL_TRIB_OC = Currency::FromInt(8000);
  g126.VL_TOTAL = Currency::FromInt(10000);
  g126.IND_PER_SAI = 0.8;
  g126.VL_PARC_APROP = Moeda("20.1");
  // Attached to the G125 and not to the G126 before it; the two are sister lists, written one
  // after the other.
  TRegistroG130& g130 = *b.RegistroG130New();
  g130.IND_EMIT = edTerceiros;
  g130.COD_PART = "C001";
  g130.COD_MOD = "55";
  g130.SERIE = "1";
  g130.NUM_DOC = "12345";
  g130.CHV_NFE_CTE = "35210111444777000161550010000123451000123456";
  g130.DT_DOC = ASped.DT_INI() + 4;
  TRegistroG140& g140 = *b.RegistroG140New();
  g140.NUM_ITEM = "1";
  g140.COD_ITEM = "P001";
  g140.QTDE = 1;
  g140.UNID = "UN";
  // The whole tax of the asset comes from this single item, so it equals VL_IMOB_ICMS_OP above.
  g140.VL_ICMS_OP_APLICADO = 1206;
}

// Block H: the year-end inventory with one item and its complements.
inline void PreencherBlocoH(TZAVaSPEDFiscal& ASped) {
  TBloco_H& b = *ASped.Bloco_H();
  b.RegistroH001New()->IND_MOV = imComDados;
  TRegistroH005& h005 = *b.RegistroH005New();
  // A fixed date, not taken from the period. The test's period still decides which of the records
  // below are written.
  h005.DT_INV = Dia(2021, 12, 31);
  // The raw value counts ten-thousandths, so 31250 is 3.125, the same as the value of the only
  // item.
  h005.VL_INV = Currency::FromRaw(31250);
  h005.MOT_INV = miFinalPeriodo;
  TRegistroH010& h010 = *b.RegistroH010New();
  h010.COD_ITEM = "P001";
  h010.UNID = "UN";
  // 2.5 units at 1.25 give exactly 3.125, a tie at two decimals.
  h010.QTD = 2.5;
  h010.VL_UNIT = 1.25;
  h010.VL_ITEM = Currency::FromRaw(31250);  // 3.125: half to even gives 3,12
  h010.IND_PROP = piInformante;
  h010.COD_CTA = "1.1.3.01";
  // Given already rounded, to agree with the 3.12 that VL_ITEM produces.
  h010.VL_ITEM_IR = 3.12;
  b.RegistroH011New()->CNPJ = "11444777000161";
  TRegistroH020& h020 = *b.RegistroH020New();
  h020.CST_ICMS = "000";
  h020.BC_ICMS = Moeda("3.12");
  // 18% of 3.12 is 0.5616, which rounds to 0.56.
  h020.VL_ICMS = Moeda("0.56");
  TRegistroH030& h030 = *b.RegistroH030New();
  // Four decimals on purpose in the data: the value can't be written with two without rounding.
  h030.VL_ICMS_OP = Moeda("0.5612");
  h030.VL_BC_ICMS_ST = Moeda("1.5");
  // 18% of the 1.5 base above.
  h030.VL_ICMS_ST = Moeda("0.27");
  h030.VL_FCP = Moeda("0.03");
}

// Block B of a service provider of the Federal District: every list filled.
inline void PreencherBlocoB(TBloco_B& b) {
  // Takes the block and not the component, so it can also fill a block that stands alone.
  b.RegistroB001New()->IND_MOV = imComDados;
  TRegistroB020& doc = *b.RegistroB020New();
  doc.IND_OPER = tpSaidaPrestacao;
  doc.IND_EMIT = edEmissaoPropria;
  doc.COD_PART = "C001";
  doc.COD_MOD = "03";
  doc.COD_SIT = sdRegular;
  doc.SER = "A";
  doc.NUM_DOC = "101";
  doc.DT_DOC = Dia(2022, 3, 10);
  doc.COD_MUN_SERV = "5300108";
  doc.VL_CONT = Currency::FromInt(1000);
  doc.VL_BC_ISS = Currency::FromInt(1000);
  doc.VL_ISS = Currency::FromInt(50);
  // Counts up with each part, giving the services 1401 and 1402.
  int serv = 1401;
  // The two parts add up to the document: 600 + 400 = 1000 in value and 30 + 20 = 50 in tax.
  for (int v : {600, 400}) {
    TRegistroB025& p = *b.RegistroB025New();
    p.VL_CONT_P = Currency::FromInt(v);
    p.VL_BC_ISS_P = Currency::FromInt(v);
    p.ALIQ_ISS = Currency::FromInt(5);
    // Dividing by 20 takes 5% in whole numbers, exact for 600 and 400; a value that isn't a
    // multiple of 20 would lose its fraction.
    p.VL_ISS_P = Currency::FromInt(v / 20);
    p.COD_SERV = std::to_string(serv++);
  }
  TRegistroB030& res = *b.RegistroB030New();
  res.COD_MOD = "03";
  res.SER = "B";
  res.NUM_DOC_INI = "1";
  res.NUM_DOC_FIN = "50";
  res.DT_DOC = Dia(2022, 3, 31);
  res.QTD_CANC = Currency::FromInt(2);
  res.VL_CONT = Currency::FromInt(150);
  res.VL_BC_ISS = Currency::FromInt(150);
  // 5% of 150, a value with a fraction, so it is built from text and not with FromInt.
  res.VL_ISS = Moeda("7.5");
  // Has one part that repeats the totals of its B030.
  TRegistroB035& rp = *b.RegistroB035New();
  rp.VL_CONT_P = Currency::FromInt(150);
  rp.VL_BC_ISS_P = Currency::FromInt(150);
  rp.ALIQ_ISS = Currency::FromInt(5);
  rp.VL_ISS_P = Moeda("7.5");
  rp.COD_SERV = "1401";
  TRegistroB350& fin = *b.RegistroB350New();
  fin.COD_CTD = "7.1.1";
  fin.CTA_ISS = "ISS01";
  fin.CTA_COSIF = "123";
  fin.QTD_OCOR = Currency::FromInt(3);
  fin.COD_SERV = "1501";
  fin.VL_CONT = Currency::FromInt(300);
  fin.VL_BC_ISS = Currency::FromInt(300);
  fin.ALIQ_ISS = Currency::FromInt(2);
  // 2% of 300, a rate that differs from the 5% used elsewhere in this block.
  fin.VL_ISS = Currency::FromInt(6);
  TRegistroB420& tot = *b.RegistroB420New();
  tot.VL_CONT = Currency::FromInt(1450);
  tot.VL_BC_ISS = Currency::FromInt(1450);
  tot.ALIQ_ISS = Currency::FromInt(5);
  // 5% of 1450.
  tot.VL_ISS = Moeda("72.5");
  tot.COD_SERV = "1401";
  TRegistroB440& ret = *b.RegistroB440New();
  ret.IND_OPER = tpEntradaAquisicao;
  ret.COD_PART = "F001";
  ret.VL_CONT_RT = Currency::FromInt(200);
  ret.VL_BC_ISS_RT = Currency::FromInt(200);
  // 5% of 200.
  ret.VL_ISS_RT = Currency::FromInt(10);
  TRegistroB460& ded = *b.RegistroB460New();
  ded.IND_DED = tidOutros;
  ded.VL_DED = Currency::FromInt(5);
  ded.NUM_PROC = "123/2022";
  ded.IND_PROC = tipJusticaFederal;
  ded.PROC = "MANDADO";
  ded.IND_OBR = tioISSUniprofissionais;
  TRegistroB470& apu = *b.RegistroB470New();
  apu.VL_CONT = Currency::FromInt(1450);
  apu.VL_BC_ISS = Currency::FromInt(1450);
  apu.VL_ISS = Moeda("72.5");
  apu.VL_DED = Currency::FromInt(5);
  // Tax less the deduction of the B460 record: 72.5 - 5 = 67.5.
  apu.VL_ISS_REC = Moeda("67.5");
  TRegistroB500& uni = *b.RegistroB500New();
  uni.VL_REC = Currency::FromInt(20000);
  uni.QTD_PROF = Currency::FromInt(2);
  uni.VL_OR = Currency::FromInt(360);
  // Created right after its B500, the same parent-first order as the rest of the block.
  TRegistroB510& prof = *b.RegistroB510New();
  prof.IND_PROF = "0";
  prof.IND_ESC = "0";
  prof.IND_SOC = "1";
  prof.CPF = "52998224725";
  prof.NOME = "MARIA";
}

}  // namespace Bloco0Apoio
