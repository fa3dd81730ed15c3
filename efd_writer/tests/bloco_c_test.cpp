/*
 * Checks block C of the fiscal file by creating records, writing them and comparing the text with
 * lines spelled out in full. Filler functions such as DocumentoCompleto and Ecf build one family
 * of records each, and Rodar writes them in a fresh TAmbiente per case, so a case can change the
 * start date, layout version or state. Creator methods attach a child to the last parent made,
 * which makes the order of calls in a filler part of the test. Further tests cover what writing
 * changes or frees in the records, checks and events, creation without a parent, and whole files
 * read back and recounted.
 */
#include "efd_writer/bloco_c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "efd_writer/bloco_0.h"
#include "efd_writer/zava_spedfiscal.h"
#include "testing/builders.h"
#include "testing/efd_arquivo.h"

namespace {

using tv::testing::Dia;
using tv::testing::Moeda;

// "|A|B|" from {"A", "B"}.
std::string L(std::initializer_list<std::string> campos) {
  // A bar goes before each field and one more after the last, so an empty last field still shows:
  // {"C110", "I", ""} gives "|C110|I||".
  std::string r;
  for (const auto& c : campos) r += "|" + c;
  return r + "|";
}

// The first added bar closes the last field of the prefix, so n bars add n - 1 empty fields. For
// the cancelled C100 the prefix holds 12 fields and n is 18, which gives 12 + 17 = 29, the length
// of a C100 line.
std::string Vazios(int n, std::string prefixo) {
  for (int i = 0; i < n; ++i) prefixo += "|";
  return prefixo;
}

// Holds a whole component, so that the block sees the period, version, state and profile it reads
// while writing, and gathers in erros the messages sent to OnError. The profile is A unless a test
// asks for another.
struct TAmbiente {
  TZAVaSPEDFiscal sped;
  std::vector<std::string> erros;
  TBloco_C& c() { return *sped.Bloco_C(); }

  TAmbiente(TDateTime inicio, TZAVaVersaoLeiauteSPEDFiscal ver, const char* uf = "SP",
            TZAVaIndPerfil perfil = pfPerfilA) {
    sped.SetDT_INI(inicio);
    // TDateTime counts days, so a start on the 1st ends on the 28th, which stays inside the same
    // month for any month of the year.
    sped.SetDT_FIN(inicio + 27);
    auto* r0000 = sped.Bloco_0()->Registro0000();
    r0000->COD_VER = ver;
    r0000->UF = uf;
    r0000->IND_PERFIL = perfil;
    // The handler keeps a pointer to this object, so a TAmbiente must stay where it was built and
    // must not be copied or moved.
    sped.SetOnError([this](const std::string& m) { erros.push_back(m); });
    // A block starts out as having no data, and records put under it would then be ignored when
    // writing. Opening C001 with imComDados is what lets the fillers' records through.
    c().RegistroC001New()->IND_MOV = imComDados;
  }
  // The block's lines after C001.
  std::vector<std::string> Escrever() {
    // Only C001 and the records below it are written here, so the result has no C990 line. With
    // C001 removed, index 0 is the first record that the test created. The check for an empty list
    // is repeated as an if because EXPECT_FALSE does not stop the function, and l[0] would then be
    // out of range.
    c().WriteRegistroC001();
    auto l = c().Conteudo();
    EXPECT_FALSE(l.empty());
    if (!l.empty()) {
      EXPECT_EQ(l[0], "|C001|0|");
      l.erase(l.begin());
    }
    return l;
  }
};

struct TCaso {
  const char* Nome;
  TDateTime Inicio;
  TZAVaVersaoLeiauteSPEDFiscal Versao;
  const char* UF;
  std::function<void(TBloco_C&)> Preencher;
  std::vector<std::string> Linhas;
};

void Rodar(const std::vector<TCaso>& casos) {
  for (const auto& k : casos) {
    // Adds the case name to any failure below, since all cases of a table share the same
    // comparison line.
    SCOPED_TRACE(k.Nome);
    TAmbiente a(k.Inicio, k.Versao, k.UF);
    k.Preencher(a.c());
    EXPECT_EQ(a.Escrever(), k.Linhas);
  }
}

const std::string kChave = "35180100000000000100550010000001231000001230";

// A C100 of model "01" with every other field left as created.
std::string C100Vazio(bool antes2012 = false) {
  // The only difference before 2012 is the freight code. The value a new record starts with is
  // written "1" up to 2011 and "0" from 2012, which matches the sender's account in both periods.
  // The last four amounts are empty rather than "0,00" when they are zero.
  return L({"C100", "0", "0", "", "01", "00", "", "", "", "", "", "0,00", "0", "0,00", "0,00", "0,00",
            antes2012 ? "1" : "0", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "", "", "", ""});
}
const std::string kC100Vazio = C100Vazio();

// ---------------------------------------------------------------- C100 and complements

void DocumentoCompleto(TBloco_C& c) {
  // Creates one C100 with each of its complements. C111 to C116 must come after C110 and C141
  // after C140, because each creator looks for the last parent made and fails when there is none.
  auto* n = c.RegistroC100New();
  n->IND_OPER = tpSaidaPrestacao;
  n->COD_PART = "P1";
  n->COD_MOD = "55";
  n->SER = "1";
  n->NUM_DOC = "123";
  n->CHV_NFE = kChave;
  n->DT_DOC = Dia(2018, 1, 5);
  n->DT_E_S = Dia(2018, 1, 6);
  n->VL_DOC = Moeda("100.5");
  n->IND_PGTO = tpPrazo;
  n->VL_MERC = Moeda("100.5");
  // This value has its own code, "4", only from 2018. The same value gives "2" in 2011 and "1" in
  // 2012, so the expected line holds just for the 2018 start used with this filler.
  n->IND_FRT = tfProprioPorContaDestinatario;
  n->VL_BC_ICMS = Moeda("100.5");
  n->VL_ICMS = Moeda("18.09");
  n->VL_COFINS = Moeda("1.5");
  auto* c101 = c.RegistroC101New();
  c101->VL_FCP_UF_DEST = Moeda("1");
  c101->VL_ICMS_UF_DEST = Moeda("2");
  c101->VL_ICMS_UF_REM = Moeda("3");
  auto* c105 = c.RegistroC105New();
  c105->OPER = toLeasingVeiculos;
  c105->UF = "SP";
  auto* c110 = c.RegistroC110New();
  c110->COD_INF = "INF1";
  c110->TXT_COMPL = "texto";
  auto* c111 = c.RegistroC111New();
  c111->NUM_PROC = "P9";
  c111->IND_PROC = opSecexRFB;
  auto* c112 = c.RegistroC112New();
  c112->COD_DA = daGNRE;
  c112->UF = "RJ";
  c112->NUM_DA = "DA1";
  c112->COD_AUT = "A1";
  c112->VL_DA = Moeda("5");
  c112->DT_VCTO = Dia(2018, 1, 10);
  auto* c113 = c.RegistroC113New();
  c113->IND_EMIT = edTerceiros;
  c113->COD_PART = "P2";
  c113->COD_MOD = "55";
  c113->SER = "2";
  c113->NUM_DOC = "77";
  c113->DT_DOC = Dia(2018, 1, 2);
  c113->CHV_DOCe = "CHV";
  auto* c114 = c.RegistroC114New();
  c114->COD_MOD = "2D";
  c114->ECF_FAB = "F1";
  c114->ECF_CX = "1";
  c114->NUM_DOC = "9";
  c114->DT_DOC = Dia(2018, 1, 3);
  auto* c115 = c.RegistroC115New();
  c115->IND_CARGA = ttOutros;
  c115->CNPJ_COL = "1";
  c115->IE_COL = "2";
  c115->COD_MUN_COL = "3550308";
  c115->CPF_ENTG = "4";
  c115->COD_MUN_ENTG = "5";
  auto* c116 = c.RegistroC116New();
  c116->COD_MOD = "59";
  c116->NR_SAT = "900";
  c116->CHV_CFE = "K";
  c116->NUM_CFE = "12";
  c116->DT_DOC = Dia(2018, 1, 4);
  auto* c120 = c.RegistroC120New();
  c120->COD_DOC_IMP = diSimplificadaImport;
  c120->NUM_DOC__IMP = "DI1";
  c120->PIS_IMP = Moeda("1");
  c120->COFINS_IMP = Moeda("2");
  auto* c130 = c.RegistroC130New();
  c130->VL_SERV_NT = Moeda("1");
  c130->VL_BC_ISSQN = Moeda("2");
  c130->VL_ISSQN = Moeda("3");
  c130->VL_BC_IRRF = Moeda("4");
  c130->VL_IRRF = Moeda("5");
  c130->VL_BC_PREV = Moeda("6");
  c130->VL_PREV = Moeda("7");
  auto* c140 = c.RegistroC140New();
  c140->IND_TIT = tcOutros;
  c140->DESC_TIT = "d";
  c140->NUM_TIT = "T1";
  // The count is padded to two digits in the line: 3 becomes "03".
  c140->QTD_PARC = 3;
  c140->VL_TIT = Moeda("10");
  auto* c141 = c.RegistroC141New();
  c141->NUM_PARC = "1";
  c141->DT_VCTO = Dia(2018, 2, 1);
  c141->VL_PARC = Moeda("10");
  auto* c160 = c.RegistroC160New();
  c160->COD_PART = "P3";
  c160->VEIC_ID = "ABC1234";
  c160->QTD_VOL = 2;
  c160->PESO_BRT = Moeda("10.5");
  c160->PESO_LIQ = Moeda("10");
  c160->UF_ID = "SP";
  auto* c165 = c.RegistroC165New();
  c165->COD_PART = "P4";
  c165->VEIC_ID = "V";
  c165->COD_AUT = "A";
  c165->NR_PASSE = "N";
  c165->HORA = "1200";
  c165->TEMPER = "5";
  c165->QTD_VOL = 1;
  c165->PESO_BRT = Moeda("1");
  c165->PESO_LIQ = Moeda("1");
  c165->NOM_MOT = "M";
  c165->CPF = "C";
  c165->UF_ID = "MG";
}


TEST(BlocoC, C100AndItsComplementsWriteTheirLinesInLayoutOrder) {
  Rodar({
      {"documento regular de 2018 com todos os complementos", Dia(2018, 1, 1), vlVersao111, "SP",
       DocumentoCompleto,
       {L({"C100", "1", "0", "P1", "55", "00", "1", "123", kChave, "05012018", "06012018", "100,50", "1",
           "0,00", "0,00", "100,50", "4", "0,00", "0,00", "0,00", "100,50", "18,09", "0,00", "0,00", "0,00", "",
           "1,50", "", ""}),
        L({"C101", "1,00", "2,00", "3,00"}), L({"C105", "1", "SP"}), L({"C110", "INF1", "texto"}),
        L({"C111", "P9", "9"}), L({"C112", "1", "RJ", "DA1", "A1", "5,00", "10012018", ""}),
        L({"C113", "0", "1", "P2", "55", "2", "", "77", "02012018", "CHV"}),
        L({"C114", "2D", "F1", "1", "9", "03012018"}),
        L({"C115", "9", "1", "2", "", "3550308", "", "", "4", "5"}),
        L({"C116", "59", "900", "K", "12", "04012018"}), L({"C120", "1", "DI1", "1,00", "2,00", ""}),
        L({"C130", "1,00", "2,00", "3,00", "4,00", "5,00", "6,00", "7,00"}),
        L({"C140", "0", "99", "d", "T1", "03", "10,00"}), L({"C141", "1", "01022018", "10,00"}),
        L({"C160", "P3", "ABC1234", "2", "10,50", "10,00", "SP"}),
        L({"C165", "P4", "V", "A", "N", "1200", "5", "1", "1,00", "1,00", "M", "C", "MG"})}},
      {"documento cancelado: datas e indicadores vazios, zeros vazios", Dia(2012, 1, 1), vlVersao111, "SP",
       [](TBloco_C& c) {
         // A cancelled document keeps its model, series, number, key and any amount that is not
         // zero. Dates, freight and payment codes are filled in here on purpose, to show that the
         // writer drops them, and zero amounts come out empty instead of "0,00".
         auto* n = c.RegistroC100New();
         n->COD_MOD = "55";
         n->COD_SIT = sdCancelado;
         n->SER = "1";
         n->NUM_DOC = "5";
         n->CHV_NFE = "K";
         n->DT_DOC = Dia(2012, 1, 3);
         n->DT_E_S = Dia(2012, 1, 3);
         n->IND_FRT = tfPorContaEmitente;
         n->IND_PGTO = tpVista;
         n->VL_DOC = Moeda("10");
       },
       {Vazios(18, "|C100|0|0||55|02|1|5|K|||10,00")}},
      {"C113 sem CHV_DOCe antes do leiaute 011", Dia(2016, 1, 1), vlVersao109, "SP",
       [](TBloco_C& c) {
         // With vlVersao109 the C113 line ends after the document date. CHV_DOCe is filled to
         // prove that the version, and not an empty value, keeps it out.
         c.RegistroC100New()->COD_MOD = "01";
         c.RegistroC110New()->COD_INF = "I";
         auto* c113 = c.RegistroC113New();
         c113->NUM_DOC = "7";
         c113->CHV_DOCe = "CHV";
       },
       {kC100Vazio, L({"C110", "I", ""}), L({"C113", "0", "0", "", "", "", "", "7", ""})}},
  });
}

// The writer clears the dates and the two codes in the caller's own TRegistroC100, not in a copy
// used for the line. A caller that reads the record after its check has run sees the cleared
// values.
TEST(BlocoC, C100CancelledDocumentIsChangedInTheRecord) {
  TAmbiente a(Dia(2012, 1, 1), vlVersao111);
  auto* n = a.c().RegistroC100New();
  n->COD_SIT = sdDoctoDenegado;
  n->DT_DOC = Dia(2012, 1, 3);
  n->DT_E_S = Dia(2012, 1, 4);
  n->IND_FRT = tfPorContaTerceiros;
  n->IND_PGTO = tpPrazo;
  // These two children carry no data of interest. They exist so that an event fires after the C100
  // line is written and before the document is freed, the one moment when the changed record can
  // be looked at.
  a.c().RegistroC110New();
  a.c().RegistroC111New();
  // The group is freed after writing: look at the record while its children are written.
  TRegistroC100* doc = nullptr;
  // Both start at -1, which neither event can leave behind, so an event that never fires shows up
  // as a failure instead of passing as a zero date.
  TDateTime antes = -1, depois = -1;
  // The check runs before the writer clears anything, so antes must still hold 3 January. Keeping
  // the address is valid only until the document is freed at the end of its group.
  a.sped.ChecksBloco_C().OnCheckRegistroC100 = [&](TRegistroC100& r, bool&) {
    doc = &r;
    antes = r.DT_DOC;
  };
  a.sped.EventsBloco_C().OnWriteRegistroC111 = [&](std::string&) {
    // One sum covers both dates: it is 0 only when each has been cleared, as neither was set to a
    // negative value.
    depois = doc->DT_DOC + doc->DT_E_S;
    EXPECT_EQ(doc->IND_FRT, tfNenhum);
    EXPECT_EQ(doc->IND_PGTO, tpNenhum);
  };
  a.c().WriteRegistroC001();
  EXPECT_EQ(antes, Dia(2012, 1, 3));
  EXPECT_EQ(depois, 0);
  EXPECT_EQ(a.c().RegistroC001()->RegistroC100.Count(), 0);
}

// Each row fixes codes on one side of a date switch. The value for no payment is "9" until June
// 2012 and empty from July, while tpOutros goes the other way, from empty to "2". A zero
// VL_ICMS_ST is written "0,00" for model 55 and left empty for model 65, and a zero VL_PIS is
// empty for both.
TEST(BlocoC, C100ValueFieldsAndCodesByModelAndPeriod) {
  struct TL {
    const char* nome;
    TDateTime inicio;
    const char* mod;
    TZAVaIndFrt frt;
    TZAVaIndPgto pgto;
    std::string frtEsperado, pgtoEsperado, vlIcmsSt, vlPis;
  };
  const TL casos[] = {
      {"55 em 2011-12", Dia(2011, 12, 1), "55", tfProprioPorContaDestinatario, tpSemPagamento, "2", "9", "0,00", ""},
      {"65 em 2012-01", Dia(2012, 1, 1), "65", tfProprioPorContaDestinatario, tpSemPagamento, "1", "9", "", ""},
      {"55 em 2012-06", Dia(2012, 6, 1), "55", tfPorContaTerceiros, tpOutros, "2", "", "0,00", ""},
      {"55 em 2012-07", Dia(2012, 7, 1), "55", tfPorContaEmitente, tpOutros, "0", "2", "0,00", ""},
      {"55 em 2012-07 sem pagamento", Dia(2012, 7, 1), "55", tfSemCobrancaFrete, tpSemPagamento, "9", "", "0,00", ""},
      {"55 em 2018-01", Dia(2018, 1, 1), "55", tfProprioPorContaDestinatario, tpNenhum, "4", "", "0,00", ""},
      {"55 em 2018-01 nenhum", Dia(2018, 1, 1), "55", tfNenhum, tpVista, "", "0", "0,00", ""},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nome);
    TAmbiente a(k.inicio, vlVersao111);
    auto* n = a.c().RegistroC100New();
    n->COD_MOD = k.mod;
    n->CHV_NFE = "K";
    n->IND_FRT = k.frt;
    n->IND_PGTO = k.pgto;
    // Index 0 of the split line is the record code, so position 7 is the document number, 12 the
    // payment code and 16 the freight code. The size is asserted first, with ASSERT, because the
    // lines below would index past the end of a shorter line.
    auto f = tv::testing::efd::Campos(a.Escrever().at(0));
    ASSERT_EQ(f.size(), 29u);
    EXPECT_EQ(f[16], k.frtEsperado);
    EXPECT_EQ(f[12], k.pgtoEsperado);
    EXPECT_EQ(f[11], "0,00");  // VL_DOC
    EXPECT_EQ(f[23], k.vlIcmsSt);
    EXPECT_EQ(f[25], k.vlPis);
  }
}

// The start dates sit right at the edges where the freight table changes: the last month before
// 2012, the first of 2012, and the same around 2018.
TEST(BlocoC, IndFrtPeriodTableReadsBackWhatItWrites) {
  for (TDateTime inicio : {Dia(2011, 12, 1), Dia(2012, 1, 1), Dia(2017, 12, 1), Dia(2018, 1, 1)}) {
    for (const char* cod : {"0", "1", "2", "3", "4", "9", ""}) {
      std::string texto = ZAVaBlocoC::IndFrtToStr(ZAVaBlocoC::StrToIndFrt(cod, inicio), inicio).data();
      // Codes "3" and "4" exist only from 2018. For an earlier start they are still converted, but
      // no result is demanded, since there is no value that would read back as the same code.
      bool existe = std::string(cod).empty() || inicio >= Dia(2018, 1, 1) ||
                    (std::string(cod) != "3" && std::string(cod) != "4");
      if (existe) {
        EXPECT_EQ(texto, cod) << inicio;
      }
    }
  }
  // The round trip alone would also accept a table with its meanings swapped in both directions.
  // These fixed pairs pin the meaning: "0" is the third party's account in 2011 and the sender's
  // from 2012.
  EXPECT_EQ(ZAVaBlocoC::StrToIndFrt("0", Dia(2011, 1, 1)), tfPorContaTerceiros);
  EXPECT_EQ(ZAVaBlocoC::StrToIndFrt("1", Dia(2011, 1, 1)), tfPorContaEmitente);
  EXPECT_EQ(ZAVaBlocoC::StrToIndFrt("0", Dia(2012, 1, 1)), tfPorContaEmitente);
  EXPECT_EQ(ZAVaBlocoC::StrToIndFrt("4", Dia(2018, 1, 1)), tfProprioPorContaDestinatario);
}

// Three documents are offered and the handler refuses only the second. Documents 10 and 12 remain,
// so two lines and a count of 2 are expected. The single error comes from the first document, of
// model 55 with a key of spaces only; the other two have no model and raise none.
TEST(BlocoC, C100ChecksReachOnErrorAndTheSkipFlagIsPerDocument) {
  TAmbiente a(Dia(2018, 1, 1), vlVersao111);
  auto* n1 = a.c().RegistroC100New();
  n1->COD_MOD = "55";
  n1->SER = "1";
  n1->NUM_DOC = "10";
  n1->DT_DOC = Dia(2018, 1, 2);
  n1->CHV_NFE = "  ";
  a.c().RegistroC100New()->NUM_DOC = "11";
  a.c().RegistroC100New()->NUM_DOC = "12";
  int chamada = 0;
  a.sped.ChecksBloco_C().OnCheckRegistroC100 = [&](TRegistroC100&, bool& abortar) {
    EXPECT_FALSE(abortar);
    // The flag has to arrive as false each time, also for the third document after the second was
    // refused. If it carried over, document 12 would be lost as well.
    abortar = ++chamada == 2;
  };
  auto linhas = a.Escrever();
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(tv::testing::efd::Campos(linhas[1])[7], "12");
  EXPECT_EQ(a.c().RegistroC100Count(), 2);
  ASSERT_EQ(a.erros.size(), 1u);
  // The key is quoted in the message as it was given, so the two spaces follow the one after the
  // colon.
  EXPECT_EQ(a.erros[0],
            "(C-C100) Nota: 10\r\n         Série: 1\r\n         Emitida no dia: 02/01/2018\r\n"
            "         Modelo: 55\r\n         ChaveNF:   \r\n");
}

// ---------------------------------------------------------------- C170 and below

void Item(TBloco_C& c) {
  // Fills one item with values whose written form differs from the input: CST_ICMS "10" becomes
  // "010", CST_IPI "5" becomes "05", and the quantity 2.5 gets five decimals, "2,50000".
  c.RegistroC100New()->COD_MOD = "01";
  auto* i = c.RegistroC170New();
  i->NUM_ITEM = "1";
  i->COD_ITEM = "IT1";
  i->QTD = 2.5;
  i->UNID = "UN";
  i->VL_ITEM = Moeda("10");
  i->IND_MOV = mfNao;
  i->CST_ICMS = "10";
  i->CFOP = "5102";
  i->VL_BC_ICMS = Moeda("10");
  i->ALIQ_ICMS = Moeda("18");
  i->VL_ICMS = Moeda("1.8");
  i->IND_APUR = iaNenhum;
  i->CST_IPI = "5";
  i->COD_ENQ = "999";
  i->CST_PIS = "01";
  i->VL_BC_PIS = Moeda("10");
  i->ALIQ_PIS_PERC = Moeda("1.65");
  i->VL_PIS = Moeda("0.17");
  i->COD_CTA = "CTA";
  // Written only from vlVersao112 on, as one more field at the end of the line. It is filled for
  // the older version too, so that the shorter line proves the version switch.
  i->VL_ABAT_NT = Moeda("2");
}


TEST(BlocoC, C170LineByLayoutVersionAndRatePeriod) {
  // The shared text stops right before the PIS rate, the first field that differs between cases.
  // The same 1.65 is written "1,6500" for a start in 2012 and "1,65" for one in 2011, and the
  // switch follows the period, not the layout version.
  const std::string comum = "|C170|1|IT1||2,50000|UN|10,00|0,00|1|010|5102||10,00|18,00|1,80|0,00|0,00|0,00||05|999|"
                            "0,00|0,00|0,00|01|10,00|";
  Rodar({
      {"012 em 2012", Dia(2012, 1, 1), vlVersao111, "SP", Item,
       {kC100Vazio, comum + "1,6500|||0,17|||||||CTA|"}},
      {"013 em 2012: VL_ABAT_NT no fim", Dia(2012, 1, 1), vlVersao112, "SP", Item,
       {kC100Vazio, comum + "1,6500|||0,17|||||||CTA|2,00|"}},
      {"2011: alíquota com duas casas", Dia(2011, 12, 1), vlVersao111, "SP", Item,
       {C100Vazio(true), comum + "1,65|||0,17|||||||CTA|"}},
  });
}

void Complementos(TBloco_C& c) {
  // Creates one of each complement of C170, all under the same item. Fields that a given version
  // or period leaves out are filled as well, so that one filler serves all three cases below.
  c.RegistroC100New()->COD_MOD = "01";
  c.RegistroC170New()->NUM_ITEM = "1";
  auto* c171 = c.RegistroC171New();
  // Padded with zeros to three digits in the line, "001".
  c171->NUM_TANQUE = "1";
  c171->QTDE = 10.5;
  auto* c172 = c.RegistroC172New();
  c172->VL_BC_ISSQN = Moeda("1");
  c172->ALIQ_ISSQN = Moeda("2");
  c172->VL_ISSQN = Moeda("3");
  auto* c173 = c.RegistroC173New();
  c173->LOTE_MED = "L1";
  c173->QTD_ITEM = 2;
  c173->DT_FAB = Dia(2017, 1, 1);
  c173->IND_MED = bmCalListNeutra;
  c173->TP_PROD = tpMarca;
  c173->VL_TAB_MAX = Moeda("9.99");
  auto* c174 = c.RegistroC174New();
  c174->IND_ARM = tafRestrito;
  c174->NUM_ARM = "A1";
  c174->DESCR_COMPL = "arma";
  auto* c175 = c.RegistroC175New();
  c175->IND_VEIC_OPER = tovVendaOutros;
  c175->CNPJ = "X";
  c175->UF = "SP";
  c175->CHASSI_VEIC = "CH";
  // The length of this line depends on the period and version. Up to December 2016 it stops after
  // the first eight values, from 2017 it has 25, and vlVersao112 adds VL_UNIT_RES_FCP_ST as the
  // 26th.
  auto* c176 = c.RegistroC176New();
  c176->COD_MOD_ULT_E = "55";
  c176->NUM_DOC_ULT_E = "1";
  c176->SER_ULT_E = "1";
  c176->DT_ULT_E = Dia(2016, 12, 1);
  c176->COD_PART_ULT_E = "P";
  c176->QUANT_ULT_E = 1;
  c176->VL_UNIT_ULT_E = 2;
  c176->VL_UNIT_BC_ST = 3;
  c176->CHAVE_NFE_ULT_E = "K";
  c176->NUM_ITEM_ULT_E = "1";
  c176->VL_UNIT_BC_ICMS_ULT_E = Moeda("4");
  c176->VL_UNIT_ICMS_ULT_E = Moeda("0.5");
  c176->COD_RESP_RET = "1";
  c176->COD_MOT_RES = mrMotivo2;
  c176->VL_UNIT_RES_FCP_ST = Moeda("1.25");
  // The selo fields and COD_INF_ITEM never appear together: vlVersao111 writes the first two, "S1"
  // and "3,00", while vlVersao112 writes only "INF".
  auto* c177 = c.RegistroC177New();
  c177->COD_SELO_IPI = "S1";
  c177->QT_SELO_IPI = Moeda("3");
  c177->COD_INF_ITEM = "INF";
  auto* c178 = c.RegistroC178New();
  c178->CL_ENQ = "1";
  c178->VL_UNID = Moeda("2");
  c178->QUANT_PAD = 3;
  auto* c179 = c.RegistroC179New();
  c179->BC_ST_ORIG_DEST = Moeda("1");
  c179->ICMS_ST_REP = Moeda("2");
  c179->ICMS_ST_COMPL = Moeda("3");
  c179->BC_RET = Moeda("4");
  c179->ICMS_RET = Moeda("5");
  auto* c180 = c.RegistroC180New();
  c180->COD_RESP_RET = "1";
  c180->QUANT_CONV = Moeda("1.5");
  c180->UNID = "UN";
  c180->VL_UNIT_CONV = Moeda("2");
  auto* c181 = c.RegistroC181New();
  c181->COD_MOT_REST_COMPL = "R";
  c181->QUANT_CONV = Moeda("1");
  c181->UNID = "UN";
  c181->COD_MOD_SAIDA = "55";
  c181->SERIE_SAIDA = "1";
  c181->NUM_DOC_SAIDA = "10";
  c181->CHV_DFE_SAIDA = "K";
  c181->DT_DOC_SAIDA = Dia(2017, 1, 2);
  c181->NUM_ITEM_SAIDA = "1";
  c181->VL_UNIT_CONV_SAIDA = Moeda("1.5");
}

TEST(BlocoC, ItemComplementsWithTheirGates) {
  // The line of an item with nothing but its number. In the vlVersao112 case one more bar is
  // added, for VL_ABAT_NT, which is empty when it is zero.
  const std::string c170 = L({"C170", "1", "", "", "0,00000", "", "0,00", "0,00", "0", "", "", "", "0,00", "0,00",
                              "0,00", "0,00", "0,00", "0,00", "0", "", "", "0,00", "0,00", "0,00", "", "", "", "",
                              "", "", "", "", "", "", "", "", ""});
  const std::vector<std::string> meio1 = {
      L({"C171", "001", "10,500"}), L({"C172", "1,00", "2,00", "3,00"}),
      L({"C173", "L1", "2,000", "01012017", "", "4", "2", "9,99"}), L({"C174", "1", "A1", "arma"}),
      L({"C175", "9", "X", "SP", "CH"})};
  const std::vector<std::string> fim = {
      L({"C178", "1", "2,00", "3,000"}), L({"C179", "1,00", "2,00", "3,00", "4,00", "5,00"}),
      L({"C180", "1", "1,500000", "UN", "2,000000", "0,000000", "0,000000", "0,000000", "0,000000", "", ""}),
      L({"C181", "R", "1,000000", "UN", "55", "1", "", "10", "K", "02012017", "1", "1,500000", "", "", "", "", "",
         "", "", "", ""})};
  // This prefix ends without a bar, because the cases continue it differently. The short form adds
  // just the closing bar; the long form goes on with the key and ends with its bar, ready for
  // "1,250|".
  const std::string c176ate = "|C176|55|1|1|01122016|P|1,000|2,000|3,000";
  const std::string c176de2017 = c176ate + "|K|1|4,00|||0,500|||1|2||||||||";
  // Puts the expected lines together in layout order: C100, C170, C171 to C175, C176, C177, then
  // C178 to C181. C177 is passed as a list so that a case without that line can give an empty one,
  // which inserts nothing.
  auto montar = [&](std::string c176, std::vector<std::string> c177, std::string ultimoC170) {
    std::vector<std::string> r = {kC100Vazio, ultimoC170};
    r.insert(r.end(), meio1.begin(), meio1.end());
    r.push_back(c176);
    r.insert(r.end(), c177.begin(), c177.end());
    r.insert(r.end(), fim.begin(), fim.end());
    return r;
  };
  Rodar({
      {"2017, 013, PE: C176 com 26 campos, C177 só COD_INF_ITEM", Dia(2017, 1, 1), vlVersao112, "PE", Complementos,
       montar(c176de2017 + "1,250|", {L({"C177", "INF"})}, c170 + "|")},
      {"2017, 012, PE: C176 com 25 campos, C177 com o selo", Dia(2017, 1, 1), vlVersao111, "PE", Complementos,
       montar(c176de2017, {L({"C177", "S1", "3,00"})}, c170)},
      {"2016-12, 012, SP: C176 com 8 campos, sem C177", Dia(2016, 12, 1), vlVersao111, "SP", Complementos,
       montar(c176ate + "|", {}, c170)},
  });
}

void Analiticos(TBloco_C& c) {
  // Records that follow the items of a document. The C100 has no C170 at all, which shows that
  // C185, C186, C190 and C195 depend on the document and not on an item.
  c.RegistroC100New()->COD_MOD = "01";
  auto* c185 = c.RegistroC185New();
  c185->NUM_ITEM = "1";
  c185->COD_ITEM = "I";
  c185->CST_ICMS = "060";
  c185->CFOP = "5405";
  c185->COD_MOT_REST_COMPL = "R";
  c185->QUANT_CONV = Moeda("2");
  c185->UNID = "UN";
  c185->VL_UNIT_CONV = Moeda("1");
  // The field before this one in the line was never set and comes out empty, while those after it
  // come out as "0,000000". The expected C185 therefore has an empty field between "1,000000" and
  // "0,500000".
  c185->VL_UNIT_ICMS_OP_CONV = Moeda("0.5");
  auto* c186 = c.RegistroC186New();
  c186->NUM_ITEM = "1";
  c186->COD_ITEM = "I";
  c186->CST_ICMS = "060";
  c186->CFOP = "1409";
  c186->COD_MOT_REST_COMPL = "R";
  c186->QUANT_CONV = Moeda("1");
  c186->UNID = "UN";
  c186->COD_MOD_ENTRADA = "55";
  c186->SERIE_ENTRADA = "1";
  c186->NUM_DOC_ENTRADA = "2";
  c186->CHV_DFE_ENTRADA = "K";
  c186->DT_DOC_ENTRADA = Dia(2017, 1, 3);
  c186->NUM_ITEM_ENTRADA = "1";
  c186->VL_UNIT_CONV_ENTRADA = Moeda("1");
  auto* c190 = c.RegistroC190New();
  c190->CST_ICMS = "000";
  c190->CFOP = "5102";
  c190->ALIQ_ICMS = Moeda("18");
  c190->VL_OPR = Moeda("100");
  c190->VL_BC_ICMS = Moeda("100");
  c190->VL_ICMS = Moeda("18");
  auto* c191 = c.RegistroC191New();
  c191->VL_FCP_OP = Moeda("1");
  c191->VL_FCP_ST = Moeda("2");
  c191->VL_FCP_RET = Moeda("3");
  auto* c195 = c.RegistroC195New();
  c195->COD_OBS = "O1";
  c195->TXT_COMPL = "obs";
  auto* c197 = c.RegistroC197New();
  c197->COD_AJ = "SP10090001";
  c197->DESCR_COMPL_AJ = "d";
  c197->VL_BC_ICMS = Moeda("10");
  c197->ALIQ_ICMS = Moeda("18");
  c197->VL_ICMS = Moeda("1.8");
}

TEST(BlocoC, RestitutionAnalyticAndObservationRecords) {
  const std::vector<std::string> antes = {
      kC100Vazio,
      L({"C185", "1", "I", "060", "5405", "R", "2,000000", "UN", "1,000000", "", "0,500000", "0,000000", "0,000000",
         "0,000000", "0,000000", "0,000000", "", ""}),
      L({"C186", "1", "I", "060", "1409", "R", "1,000000", "UN", "55", "1", "2", "K", "03012017", "1", "1,000000",
         "0,000000", "0,000000", "0,000000", "0,000000"}),
      L({"C190", "000", "5102", "18,00", "100,00", "100,00", "18,00", "0,00", "0,00", "0,00", "0,00", ""})};
  const std::vector<std::string> depois = {L({"C195", "O1", "obs"}),
                                           L({"C197", "SP10090001", "d", "", "10,00", "18,00", "1,80", "0,00"})};
  // C191 sits between C190 and C195, so the expected list is joined from two halves. With
  // vlVersao111 the record is created all the same and must be left out without disturbing its
  // neighbours.
  auto com = [&](bool c191) {
    auto r = antes;
    if (c191) r.push_back(L({"C191", "1,00", "2,00", "3,00"}));
    r.insert(r.end(), depois.begin(), depois.end());
    return r;
  };
  Rodar({
      {"013 escreve C191", Dia(2017, 1, 1), vlVersao112, "SP", Analiticos, com(true)},
      {"012 deixa C191 de fora", Dia(2017, 1, 1), vlVersao111, "SP", Analiticos, com(false)},
  });
}

// ---------------------------------------------------------------- C300 .. C495

void Varejo(TBloco_C& c) {
  // Builds two separate trees: C300 with a chain down to C330, and C350 with C370, C380 and C390.
  // The creators for C320, C321 and C330 each need the level above to exist, so the calls go from
  // the top down.
  auto* c300 = c.RegistroC300New();
  c300->COD_MOD = "2";
  c300->SER = "U";
  c300->NUM_DOC_INI = "1";
  c300->NUM_DOC_FIN = "9";
  c300->DT_DOC = Dia(2013, 1, 10);
  c300->VL_DOC = Moeda("50");
  c.RegistroC310New()->NUM_DOC_CANC = "5";
  auto* c320 = c.RegistroC320New();
  c320->CST_ICMS = "0";
  c320->CFOP = "5102";
  c320->ALIQ_ICMS = Moeda("18");
  c320->VL_OPR = Moeda("50");
  c320->VL_BC_ICMS = Moeda("50");
  c320->VL_ICMS = Moeda("9");
  auto* c321 = c.RegistroC321New();
  c321->COD_ITEM = "I";
  c321->QTD = 2;
  c321->UNID = "UN";
  c321->VL_ITEM = Moeda("50");
  c321->VL_BC_ICMS = Moeda("50");
  c321->VL_ICMS = Moeda("9");
  auto* c330 = c.RegistroC330New();
  c330->COD_MOT_REST_COMPL = "R";
  c330->QUANT_CONV = Moeda("1");
  c330->UNID = "UN";
  c330->VL_UNIT_CONV = Moeda("2.5");
  auto* c350 = c.RegistroC350New();
  c350->SER = "1";
  c350->NUM_DOC = "7";
  c350->DT_DOC = Dia(2013, 1, 11);
  c350->CNPJ_CPF = "C";
  c350->VL_MERC = Moeda("10");
  c350->VL_DOC = Moeda("10");
  auto* c370 = c.RegistroC370New();
  // The item number is padded to three digits here, "001", while C170 writes the same "1"
  // unchanged.
  c370->NUM_ITEM = "1";
  c370->COD_ITEM = "I";
  c370->QTD = 1;
  c370->UNID = "UN";
  c370->VL_ITEM = Moeda("10");
  auto* c380 = c.RegistroC380New();
  c380->COD_MOT_REST_COMPL = "R";
  c380->QUANT_CONV = Moeda("1");
  c380->UNID = "UN";
  c380->CST_ICMS = "060";
  c380->CFOP = "5405";
  auto* c390 = c.RegistroC390New();
  c390->CST_ICMS = "000";
  c390->CFOP = "5102";
  c390->ALIQ_ICMS = Moeda("18");
  c390->VL_OPR = Moeda("10");
  c390->VL_BC_ICMS = Moeda("10");
  c390->VL_ICMS = Moeda("1.8");
}

// Twelve fields shared by C380, C430 and C480: the quantity, the unit and ten zero amounts with
// six decimals. There is no closing bar, because in each of these records the CST and CFOP follow.
// C330 has no such ending and a non-zero price, so its line is written out.
const std::string kRest = "|1,000000|UN|0,000000|0,000000|0,000000|0,000000|0,000000|0,000000|0,000000|0,000000|"
                          "0,000000|0,000000";

TEST(BlocoC, ConsumerSalesSummariesC300AndC350) {
  Rodar({{"C300 e C350 com filhos", Dia(2013, 1, 1), vlVersao111, "SP", Varejo,
          {L({"C300", "02", "U", "", "1", "9", "10012013", "50,00", "0,00", "0,00", ""}), L({"C310", "5"}),
           L({"C320", "000", "5102", "18,00", "50,00", "50,00", "9,00", "0,00", ""}),
           L({"C321", "I", "2,000", "UN", "50,00", "0,00", "50,00", "9,00", "0,00", "0,00"}),
           "|C330|R|1,000000|UN|2,500000|0,000000|0,000000|0,000000|0,000000|0,000000|0,000000|0,000000|"
           "0,000000|0,000000|",
           L({"C350", "1", "", "7", "11012013", "C", "10,00", "10,00", "0,00", "0,00", "0,00", ""}),
           L({"C370", "001", "I", "1,000", "UN", "10,000", "0,000"}), "|C380|R" + kRest + "|060|5405|",
           L({"C390", "000", "5102", "18,00", "10,00", "10,00", "1,80", "0,00", ""})}}});
}

void Ecf(TBloco_C& c) {
  // Builds the whole tree of a fiscal printer: one day under the printer, with totals on one side
  // and a receipt with its item on the other. The creators for C470, C480 and C791 begin with a
  // small letter, unlike the others.
  auto* c400 = c.RegistroC400New();
  c400->COD_MOD = "2D";
  c400->ECF_MOD = "M";
  c400->ECF_FAB = "FAB1";
  c400->ECF_CX = "1";
  auto* c405 = c.RegistroC405New();
  // The date stays in October in both cases. The September case still gets the short numbers,
  // which shows that the start of the period decides their width and not the date of the record.
  c405->DT_DOC = Dia(2013, 10, 1);
  // Counters are padded to a fixed width: CRO 7 becomes "007" and CRZ 12 becomes "000012", in both
  // periods.
  c405->CRO = 7;
  c405->CRZ = 12;
  c405->NUM_COO_FIN = 1234;
  c405->GT_FIN = Moeda("1000");
  c405->VL_BRT = Moeda("100");
  auto* c410 = c.RegistroC410New();
  c410->VL_PIS = Moeda("1");
  c410->VL_COFINS = Moeda("2");
  auto* c420 = c.RegistroC420New();
  c420->COD_TOT_PAR = "T1";
  c420->VLR_ACUM_TOT = Moeda("100");
  c420->NR_TOT = "5";
  auto* c425 = c.RegistroC425New();
  c425->COD_ITEM = "I";
  c425->QTD = 1;
  c425->UNID = "UN";
  c425->VL_ITEM = Moeda("100");
  auto* c430 = c.RegistroC430New();
  c430->COD_MOT_REST_COMPL = "R";
  c430->QUANT_CONV = Moeda("1");
  c430->UNID = "UN";
  c430->CST_ICMS = "060";
  c430->CFOP = "5405";
  auto* c460 = c.RegistroC460New();
  c460->COD_MOD = "2D";
  c460->NUM_DOC = "12345";
  c460->DT_DOC = Dia(2013, 10, 1);
  auto* c470 = c.registroC470New();
  c470->COD_ITEM = "I";
  c470->QTD = 1;
  c470->UNID = "UN";
  c470->VL_ITEM = Moeda("10");
  c470->CST_ICMS = "000";
  c470->CFOP = "5102";
  c470->ALIQ_ICMS = Moeda("18");
  auto* c480 = c.registroC480New();
  c480->COD_MOT_REST_COMPL = "R";
  c480->QUANT_CONV = Moeda("1");
  c480->UNID = "UN";
  c480->CST_ICMS = "060";
  c480->CFOP = "5405";
  auto* c465 = c.RegistroC465New();  // created after C470, written before it
  c465->CHV_CFE = "K";
  c465->NUM_CCF = "1";
  auto* c490 = c.RegistroC490New();
  c490->CST_ICMS = "000";
  c490->CFOP = "5102";
  c490->ALIQ_ICMS = Moeda("18");
  c490->VL_OPR = Moeda("100");
  c490->VL_BC_ICMS = Moeda("100");
  c490->VL_ICMS = Moeda("18");
  auto* c495 = c.RegistroC495New();
  c495->ALIQ_ICMS = Moeda("18");
  c495->COD_ITEM = "I";
  c495->QTD = 1;
  c495->UNID = "UN";
  c495->VL_ITEM = Moeda("10");
}

TEST(BlocoC, FiscalPrinterTreeInLayoutOrderAndItsDateSwitch) {
  // Only two fields change with the date, so they are the parameters. For a start in October 2013
  // the numbers have nine digits, 1234 as "000001234" and 12345 as "000012345"; before that they
  // have six, "001234" and "012345".
  auto linhas = [](const std::string& coo, const std::string& numDoc) {
    return std::vector<std::string>{
        L({"C400", "2D", "M", "FAB1", "1"}), L({"C405", "01102013", "007", "000012", coo, "1000,00", "100,00"}),
        L({"C410", "1,00", "2,00"}), L({"C420", "T1", "100,00", "05", ""}),
        L({"C425", "I", "1,000", "UN", "100,00", "0,00", "0,00"}), "|C430|R" + kRest + "|060|5405|",
        L({"C460", "2D", "00", numDoc, "01102013", "", "", "", "", ""}), L({"C465", "K", "1"}),
        L({"C470", "I", "1,000", "0,000", "UN", "10,00", "000", "5102", "18,00", "0,00", "0,00"}),
        "|C480|R" + kRest + "|060|5405|", L({"C490", "000", "5102", "18,00", "100,00", "100,00", "18,00", ""}),
        L({"C495", "18,00", "I", "1,000", "0,000", "UN", "10,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00",
           "0,00", "0,00"})};
  };
  Rodar({
      {"a partir de 2013-10", Dia(2013, 10, 1), vlVersao111, "SP", Ecf, linhas("000001234", "000012345")},
      {"antes de 2013-10", Dia(2013, 9, 1), vlVersao111, "SP", Ecf, linhas("001234", "012345")},
  });
}

// ---------------------------------------------------------------- C500 .. C690

void Energia(TBloco_C& c) {
  // One energy invoice with an item, an analytic record and an observation, all created under the
  // same C500. The number "123" is written with nine digits, "000000123", in each version tested.
  auto* n = c.RegistroC500New();
  // An outgoing operation is needed for IND_DEST to be written; on an incoming invoice that field
  // stays empty.
  n->IND_OPER = tpSaidaPrestacao;
  n->COD_PART = "P";
  n->COD_MOD = "66";
  n->COD_CONS = "01";
  n->NUM_DOC = "123";
  n->DT_DOC = Dia(2020, 1, 5);
  n->VL_DOC = Moeda("100");
  n->TP_LIGACAO = tlTrifasico;
  n->COD_GRUPO_TENSAO = gtB107;
  n->CHV_DOCe = "K";
  n->FIN_DOCe = fedcNormal;
  n->IND_DEST = iedaNaoContribuinte;
  n->COD_MUN_DEST = "3550308";
  // Only the longest form of the line, with vlVersao115, has this field, as its last. In the
  // shorter forms the value is silently left out.
  n->OUTRAS_DED = 1.5;
  auto* c510 = c.RegistroC510New();
  c510->NUM_ITEM = "1";
  c510->COD_ITEM = "I";
  c510->COD_CLASS = "0101";
  c510->QTD = 100;
  c510->UNID = "KWH";
  c510->VL_ITEM = Moeda("100");
  c510->CST_ICMS = "000";
  c510->CFOP = "5258";
  c510->VL_BC_ICMS = Moeda("100");
  c510->ALIQ_ICMS = Moeda("18");
  c510->VL_ICMS = Moeda("18");
  c510->IND_REC = trTerceiro;
  auto* c590 = c.RegistroC590New();
  c590->CST_ICMS = "000";
  c590->CFOP = "5258";
  c590->ALIQ_ICMS = Moeda("18");
  c590->VL_OPR = Moeda("100");
  c590->VL_BC_ICMS = Moeda("100");
  c590->VL_ICMS = Moeda("18");
  auto* c591 = c.RegistroC591New();
  c591->VL_FCP_OP = Moeda("1");
  c591->VL_FCP_ST = Moeda("2");
  auto* c595 = c.RegistroC595New();
  c595->COD_OBS = "O";
  c595->TXT_COMPL = "t";
  auto* c597 = c.RegistroC597New();
  c597->COD_AJ = "AJ";
  c597->ALIQ_ICMS = Moeda("18");
}

TEST(BlocoC, UtilityInvoiceC500FamilyAndFieldCountsByVersion) {
  // Shared by the three cases and left open at the end, so that each adds its own tail. The counts
  // in the case names leave out the record code: this text has 27 fields, which with a closing bar
  // is the form of 26.
  const std::string c500base = "|C500|1|0|P|66|00|||01|000000123|05012020||100,00|0,00|0,00|0,00|0,00|0,00|0,00|"
                               "0,00|0,00|0,00||||3|07";
  const std::vector<std::string> filhos = {
      L({"C510", "001", "I", "0101", "100,000", "KWH", "100,00", "0,00", "000", "5258", "100,00", "18,00", "18,00",
         "0,00", "0,00", "0,00", "1", "", "0,00", "0,00", ""}),
      L({"C590", "000", "5258", "18,00", "100,00", "100,00", "18,00", "0,00", "0,00", "0,00", ""}),
      L({"C591", "1,00", "2,00"}), L({"C595", "O", "t"}), L({"C597", "AJ", "", "", "0,00", "18,00", "0,00", "0,00"})};
  auto com = [&](std::string c500) {
    std::vector<std::string> r = {c500};
    r.insert(r.end(), filhos.begin(), filhos.end());
    return r;
  };
  Rodar({
      {"016: 39 campos", Dia(2020, 1, 1), vlVersao115, "SP", Energia,
       com(c500base + "|K|1||9|3550308||||||||1,50|")},
      {"014: 32 campos", Dia(2020, 1, 1), vlVersao113, "SP", Energia, com(c500base + "|K|1||9|3550308||")},
      {"013: 26 campos", Dia(2020, 1, 1), vlVersao112, "SP", Energia, com(c500base + "|")},
  });
  struct TV {
    TZAVaVersaoLeiauteSPEDFiscal ver;
    size_t campos;
  };
  // Fills in the version that the table above skips: vlVersao114 still has the 32 fields of
  // vlVersao113, and the growth to 39 comes with vlVersao115.
  for (TV k : {TV{vlVersao112, 26}, TV{vlVersao113, 32}, TV{vlVersao114, 32}, TV{vlVersao115, 39}}) {
    TAmbiente a(Dia(2020, 1, 1), k.ver);
    auto* n = a.c().RegistroC500New();
    n->COD_MOD = "06";           // FIN_DOCe only for model 66
    n->FIN_DOCe = fedcNormal;
    n->IND_DEST = iedaNaoContribuinte;  // incoming: IND_DEST empty
    auto f = tv::testing::efd::Campos(a.Escrever().at(0));
    // One is added because the split line also holds the record code. The positions checked next
    // exist only in the longer forms, so the 27 entries of vlVersao112 must not reach them.
    EXPECT_EQ(f.size(), k.campos + 1) << k.ver;
    if (f.size() > 30) {
      EXPECT_EQ(f[28], "");
      EXPECT_EQ(f[30], "");
    }
  }
}

// Model 66 is needed for this test, since for model 06 the writer leaves FIN_DOCe empty and would
// not look at the value. The cast makes a value for which there is no code, and the exception
// leaves WriteRegistroC001 instead of an empty field being written.
TEST(BlocoC, C500UnknownFinalityEndsTheWriting) {
  TAmbiente a(Dia(2020, 1, 1), vlVersao115);
  auto* n = a.c().RegistroC500New();
  n->COD_MOD = "66";
  n->FIN_DOCe = static_cast<TZAVaFinalidadeEmissaoDocumentoEletronico>(7);
  EXPECT_THROW(a.c().WriteRegistroC001(), EZAVaSPEDFiscalException);
}

void Consolidado(TBloco_C& c) {
  // Several codes are shorter here than in the layout and get zeros on the left: the model "6"
  // becomes "06", the consumption class "1" becomes "01", and the series "U" becomes "000U",
  // letters included.
  auto* c600 = c.RegistroC600New();
  c600->COD_MOD = "6";
  c600->COD_MUN = "3550308";
  c600->SER = "U";
  c600->COD_CONS = "1";
  c600->QTD_CONS = Moeda("10");
  c600->DT_DOC = Dia(2013, 1, 31);
  c600->VL_DOC = Moeda("100");
  c.RegistroC601New()->NUM_DOC_CANC = "5";
  auto* c610 = c.RegistroC610New();
  c610->COD_CLASS = "1";
  c610->COD_ITEM = "I";
  c610->QTD = 2;
  c610->UNID = "KWH";
  c610->VL_ITEM = Moeda("100");
  c610->CST_ICMS = "000";
  c610->CFOP = "5258";
  // C610 writes this rate with three decimals, "18,000", while C690 and C790 write the same 18 as
  // "18,00".
  c610->ALIQ_ICMS = Moeda("18");
  auto* c690 = c.RegistroC690New();
  c690->CST_ICMS = "000";
  c690->CFOP = "5258";
  c690->ALIQ_ICMS = Moeda("18");
  c690->COD_OBS = "OB";
  auto* c700 = c.RegistroC700New();
  c700->COD_MOD = "6";
  c700->SER = "1";
  // The order numbers are integers and come out with nine digits, 15 as "000000015". The letter
  // creator for the next child, C791, works on the last C790, so C790 has to be made first.
  c700->NRO_ORD_INI = 15;
  c700->NRO_ORD_FIN = 20;
  c700->DT_DOC_INI = Dia(2013, 1, 1);
  c700->DT_DOC_FIN = Dia(2013, 1, 31);
  c700->NOM_MEST = "M";
  c700->CHV_COD_DIG = "K";
  auto* c790 = c.RegistroC790New();
  c790->CST_ICMS = "000";
  c790->CFOP = "5258";
  c790->ALIQ_ICMS = Moeda("18");
  auto* c791 = c.registroC791New();
  c791->UF = "SP";
  c791->VL_BC_ICMS_ST = Moeda("1");
  c791->VL_ICMS_ST = Moeda("2");
}

TEST(BlocoC, ConsolidatedUtilityAndElectricityRecords) {
  Rodar({{"C600 e C700", Dia(2013, 1, 1), vlVersao111, "SP", Consolidado,
          // Counts and consumption are whole numbers in the layout.
          {L({"C600", "06", "3550308", "000U", "", "01", "10", "0", "31012013", "100,00", "0,00", "0",
              "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00"}),
           L({"C601", "5"}),
           L({"C610", "0001", "I", "2,00", "KWH", "100,00", "0,00", "000", "5258", "18,000", "0,00", "0,00", "0,00",
              "0,00", "0,00", "0,00", ""}),
           L({"C690", "000", "5258", "18,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "OB"}),
           L({"C700", "06", "0001", "000000015", "000000020", "01012013", "31012013", "M", "K"}),
           L({"C790", "000", "5258", "18,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", ""}),
           L({"C791", "SP", "1,00", "2,00"})}}});
}

// ---------------------------------------------------------------- C800 .. C890

void Cfe(TBloco_C& c) {
  // No date is set, and the expected line has an empty field for it rather than a zero date. The
  // receipt number becomes "000123" and NR_SAT "000012345", but C860 writes its own NR_SAT "900"
  // as given.
  auto* n = c.RegistroC800New();
  n->COD_MOD = "59";
  n->NUM_CFE = "123";
  n->VL_CFE = Moeda("10");
  n->VL_PIS = 0.5;
  n->NR_SAT = "12345";
  n->CHV_CFE = "K";
  n->VL_MERC = Moeda("10");
  n->VL_ICMS = Moeda("1.8");
  auto* c810 = c.RegistroC810New();
  c810->NUM_ITEM = "1";
  c810->COD_ITEM = "I";
  c810->QTD = 1.5;
  c810->UNID = "UN";
  c810->VL_ITEM = Moeda("10");
  c810->CST_ICMS = "000";
  c810->CFOP = "5102";
  // C815 is a single record held inside the C810, not a list with a creator, so it exists for each
  // item. Whether it is written depends on its having been filled.
  auto& c815 = c810->RegistroC815;
  c815.COD_MOT_REST_COMPL = "R";
  c815.QUANT_CONV = 1.5;
  c815.UNID = "UN";
  c815.VL_UNIT_CONV = 2;
  c815.VL_UNIT_ICMS_NA_OPERACAO_CONV = 1.25;
  c.RegistroC810New()->NUM_ITEM = "2";  // its C815 holds nothing: no C815 line
  auto* c850 = c.RegistroC850New();
  c850->CST_ICMS = "000";
  c850->CFOP = "5102";
  c850->ALIQ_ICMS = Moeda("18");
  c850->VL_OPR = Moeda("10");
  auto* c860 = c.RegistroC860New();
  c860->COD_MOD = "59";
  c860->NR_SAT = "900";
  c860->DT_DOC = Dia(2020, 1, 31);
  c860->DOC_INI = "1";
  c860->DOC_FIN = "9";
  // Created straight from the list of its parent, with no creator method of the block in between.
  // It ends up under this C860 whatever other C860 might be made later.
  auto* c870 = c860->RegistroC870.New();
  c870->COD_ITEM = "I";
  c870->QTD = 2;
  c870->UNID = "UN";
  c870->CST_ICMS = "000";
  c870->CFOP = "5102";
  // One filled text is enough for the C880 line to be written, with zero quantities as "0,000000"
  // and the remaining amounts empty.
  c870->RegistroC880.COD_MOT_REST_COMPL = "R";
  auto* c890 = c.RegistroC890New();
  c890->CST_ICMS = "000";
  c890->CFOP = "5102";
  c890->ALIQ_ICMS = Moeda("18");
}

TEST(BlocoC, ElectronicReceiptsC800AndC860) {
  Rodar({{"C800 regular com data zero e C860", Dia(2020, 1, 1), vlVersao113, "SP", Cfe,
          {L({"C800", "59", "00", "000123", "", "10,00", "0,50", "", "", "000012345", "K", "0,00", "10,00", "0,00",
              "1,80", "", ""}),
           L({"C810", "1", "I", "1,50000", "UN", "10,00", "000", "5102"}),
           L({"C815", "R", "1,500000", "UN", "2,000000", "1,25", "", "", "", "", "", "", "", ""}),
           L({"C810", "2", "", "0,00000", "", "0,00", "", ""}),
           L({"C850", "000", "5102", "18,00", "10,00", "0,00", "0,00", ""}),
           L({"C860", "59", "900", "31012020", "1", "9"}), L({"C870", "I", "2,00000", "UN", "000", "5102"}),
           L({"C880", "R", "0,000000", "", "0,000000", "", "", "", "", "", "", "", "", ""}),
           L({"C890", "000", "5102", "18,00", "0,00", "0,00", "0,00", ""})}}});
}

// After a cancellation only the model, the situation, the date and the total remain. VL_PIS is set
// to 1.5 to show that a value actually present is dropped too. An empty receipt number stays empty
// and is not padded to zeros.
TEST(BlocoC, CancelledC800WritesTaxesEmptyAndDropsThem) {
  TAmbiente a(Dia(2020, 1, 1), vlVersao113);
  auto* n = a.c().RegistroC800New();
  n->COD_MOD = "59";
  n->COD_SIT = sdCancelado;
  n->VL_PIS = 1.5;
  n->VL_CFE = Moeda("10");
  n->DT_DOC = Dia(2020, 1, 2);
  EXPECT_EQ(a.Escrever(), std::vector<std::string>{L({"C800", "59", "02", "", "02012020", "10,00", "", "", "",
                                                        "", "", "", "", "", "", "", ""})});
}

// ---------------------------------------------------------------- frame

// A block on its own, with the component's settings.
struct TBlocoAvulso : TBloco_C {
  TBlocoAvulso() {
    Delimitador = "|";
    TrimString = true;
    CurMascara = "#0.00";
  }
};

TEST(BlocoC, OpeningAndClosingLinesAndRepeatedWriting) {
  {
    TBlocoAvulso c;
    c.WriteRegistroC001();
    // Reaches into the list directly, after C001 has already been written as having no data. The
    // record must not produce a line, which leaves a total of two: C001 and C990.
    c.RegistroC001()->RegistroC100.New();  // ignored: no data
    c.WriteRegistroC990();
    EXPECT_EQ(c.Conteudo(), (std::vector<std::string>{"|C001|1|", "|C990|2|"}));
  }
  TBlocoAvulso c;
  // An opened block with no documents keeps "0" in its C001 line, since documents may still arrive
  // in later calls. Block B behaves differently and says 1 when nothing was created.
  c.RegistroC001New()->IND_MOV = imComDados;
  c.WriteRegistroC001();
  EXPECT_EQ(c.Conteudo(), std::vector<std::string>{"|C001|0|"});
  c.RegistroC100New()->NUM_DOC = "1";
  c.RegistroC170New();
  c.WriteRegistroC001();
  c.RegistroC100New()->NUM_DOC = "2";
  // The first document was freed by the previous call and C001 is already out, so this call adds
  // just the second C100. The lines are then C001, C100, C170, C100 and C990, which makes the
  // total of 5.
  c.WriteRegistroC001();
  c.WriteRegistroC990();
  auto l = c.Conteudo();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(tv::testing::efd::CodigoDe(l[1]), "C100");
  EXPECT_EQ(tv::testing::efd::CodigoDe(l[2]), "C170");
  EXPECT_EQ(tv::testing::efd::Campos(l[3])[7], "2");
  EXPECT_EQ(l[4], "|C990|5|");
  EXPECT_EQ(c.RegistroC100Count(), 2);
  EXPECT_EQ(c.RegistroC170Count(), 1);
  // Besides the lists, this resets the record counters, the line total, the indicator in C001 and
  // the lines held in memory, so the block can start over as if new.
  c.LimpaRegistros();
  EXPECT_EQ(c.RegistroC100Count(), 0);
  EXPECT_EQ(c.RegistroC990()->QTD_LIN_C, 0);
  EXPECT_EQ(c.RegistroC001()->IND_MOV, imSemDados);
  EXPECT_EQ(c.RegistroC001()->RegistroC100.Count(), 0);
  EXPECT_TRUE(c.Conteudo().empty());
}

TEST(BlocoC, C400SearchBySerialIsCaseSensitive) {
  TBloco_C c;
  c.RegistroC400New()->ECF_FAB = "ABC123";
  EXPECT_TRUE(c.RegistroC001()->RegistroC400.LocalizaRegistro("ABC123"));
  EXPECT_FALSE(c.RegistroC001()->RegistroC400.LocalizaRegistro("abc123"));
}

// A missing parent gives one of three results, by record: the index error of the list, the
// writer's own exception with a message, or a plain Exception with a message. Each row names which
// one is expected, so changing the kind of exception breaks a row even if the text stays the same.
TEST(BlocoC, CreationUnderAMissingParent) {
  struct TP {
    const char* nome;
    std::function<void(TBloco_C&)> antes;
    std::function<void(TBloco_C&)> criar;
    bool propria;  // the writer's exception (else the plain one or the index error)
    std::string msg;  // empty: the list's index error
  };
  // C330 has three parents above it, and the message names the highest one that is missing. With
  // nothing created it is C300, with only C300 it is C320, and with both of these it is C321.
  const std::string filhoC330 = "O registro C330 deve ser filho ";
  const TP casos[] = {
      {"C101 sem C100", nullptr, [](TBloco_C& c) { c.RegistroC101New(); }, false, ""},
      {"C105 sem C100", nullptr, [](TBloco_C& c) { c.RegistroC105New(); }, true,
       "O registro C105 deve ser filho do registro C100, e não existe nenhum C100 pai!"},
      {"C110 sem C100", nullptr, [](TBloco_C& c) { c.RegistroC110New(); }, true,
       "O registro C110 deve ser filho do registro C100, e não existe nenhum C100 pai!"},
      {"C111 sem C110", [](TBloco_C& c) { c.RegistroC100New(); }, [](TBloco_C& c) { c.RegistroC111New(); }, false,
       ""},
      {"C111 sem C100", nullptr, [](TBloco_C& c) { c.RegistroC111New(); }, false, ""},
      {"C171 sem C170", [](TBloco_C& c) { c.RegistroC100New(); }, [](TBloco_C& c) { c.RegistroC171New(); }, false,
       ""},
      {"C310 sem C300", nullptr, [](TBloco_C& c) { c.RegistroC310New(); }, false,
       "O registro C310 deve ser filho do registro C300, e não existe nenhum C300 pai!"},
      {"C320 sem C300", nullptr, [](TBloco_C& c) { c.RegistroC320New(); }, false,
       "O registro C320 deve ser filho do registro C300, e não existe nenhum C300 pai!"},
      {"C321 sem C300", nullptr, [](TBloco_C& c) { c.RegistroC321New(); }, false,
       "O registro C321 deve ser filho de um registro C320 filho de um registro C300, e não existe nenhum C300 pai!"},
      {"C321 sem C320", [](TBloco_C& c) { c.RegistroC300New(); }, [](TBloco_C& c) { c.RegistroC321New(); }, false,
       "O registro C321 deve ser filho do registro C320, e não existe nenhum C320 pai!"},
      {"C330 sem C300", nullptr, [](TBloco_C& c) { c.RegistroC330New(); }, false,
       filhoC330 + "de um registro C321 filho de um registro C320 filho de um registro C300, e não existe nenhum "
                   "C300 pai!"},
      {"C330 sem C320", [](TBloco_C& c) { c.RegistroC300New(); }, [](TBloco_C& c) { c.RegistroC330New(); }, false,
       filhoC330 + "do registro C321 filho de um registro C320, e não existe nenhum C320 pai!"},
      {"C330 sem C321",
       [](TBloco_C& c) {
         c.RegistroC300New();
         c.RegistroC320New();
       },
       [](TBloco_C& c) { c.RegistroC330New(); }, false,
       filhoC330 + "do registro C321, e não existe nenhum C321 pai!"},
      {"C430 sem C425", [](TBloco_C& c) { c.RegistroC400New(); c.RegistroC405New(); c.RegistroC420New(); },
       [](TBloco_C& c) { c.RegistroC430New(); }, false, ""},
      {"C480 sem C470", [](TBloco_C& c) { c.RegistroC400New(); c.RegistroC405New(); c.RegistroC460New(); },
       [](TBloco_C& c) { c.registroC480New(); }, false, ""},
      {"C791 sem C790", [](TBloco_C& c) { c.RegistroC700New(); }, [](TBloco_C& c) { c.registroC791New(); }, false,
       ""},
      {"C890 sem C860", nullptr, [](TBloco_C& c) { c.RegistroC890New(); }, false, ""},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nome);
    TBloco_C c;
    if (k.antes) k.antes(c);
    // A refused creation must not leave a parent behind. The count is taken after the preparation
    // step, so that parents made there on purpose do not matter.
    int antes = c.RegistroC001()->RegistroC100.Count() + c.RegistroC001()->RegistroC300.Count();
    try {
      k.criar(c);
      // Reached only when the creator returns normally. ADD_FAILURE records the failure without
      // throwing, so the count below is still compared and the next case still runs.
      ADD_FAILURE() << "nada foi lançado";
    } catch (const EListError&) {
      EXPECT_TRUE(k.msg.empty());
    } catch (const EZAVaSPEDFiscalException& e) {
      EXPECT_TRUE(k.propria);
      EXPECT_EQ(e.Message(), k.msg);
    } catch (const Exception& e) {
      // The general type is caught last so that the two specific handlers get the first chance;
      // placed earlier it could take the writer's exception and hide the difference this test
      // looks for.
      EXPECT_FALSE(k.propria);
      EXPECT_FALSE(k.msg.empty());
      EXPECT_EQ(e.Message(), k.msg);
    }
    EXPECT_EQ(c.RegistroC001()->RegistroC100.Count() + c.RegistroC001()->RegistroC300.Count(), antes);
  }
  // Creation goes under the LAST record of each level.
  TBloco_C c;
  c.RegistroC100New();
  // Children go to ultimo alone, and C113 in turn to the last C110 below it. A program must
  // therefore finish one document before it creates the next.
  auto* ultimo = c.RegistroC100New();
  c.RegistroC110New();
  c.RegistroC113New();
  EXPECT_EQ(ultimo->RegistroC110.Last()->RegistroC113.Count(), 1);
  EXPECT_EQ(c.RegistroC001()->RegistroC100[0]->RegistroC110.Count(), 0);
}

// Only "I1" is registered in 0200, so the item "I2" brings the one expected error. Comparing the
// entire list also proves that "I1" raises none.
TEST(BlocoC, ItemOfC425MustBeInBlock0) {
  TAmbiente a(Dia(2013, 1, 1), vlVersao111, "SP", pfPerfilB);
  a.sped.Bloco_0()->Registro0200New()->COD_ITEM = "I1";
  a.c().RegistroC400New();
  a.c().RegistroC405New();
  a.c().RegistroC420New();
  a.c().RegistroC425New()->COD_ITEM = "I1";
  a.c().RegistroC425New()->COD_ITEM = "I2";
  a.Escrever();
  EXPECT_EQ(a.erros, std::vector<std::string>{"(C-C425) ITENS: O código do item \"I2\" não existe no registro 0200!"});
}

TEST(BlocoC, WriteEventsAndProfileChecks) {
  TAmbiente a(Dia(2014, 1, 1), vlVersao111, "BA", pfPerfilB);
  auto& ev = a.sped.EventsBloco_C();
  // The text set here becomes a line of its own before C170, and the writer adds the closing bar:
  // "|XYZ" is written as "|XYZ|". A handler should leave that bar out.
  ev.OnBeforeWriteRegistroC170 = [](std::string& l) { l = "|XYZ"; };
  // This handler receives the C170 line before it is closed, so the added text becomes one more
  // field and the line ends in "|fim|".
  ev.OnWriteRegistroC170 = [](std::string& l) { l += "|fim"; };
  ev.OnAfterWriteRegistroC170 = [](std::string&) {};
  auto* n = a.c().RegistroC100New();
  // The outgoing document is what makes the C180 below it a reportable record.
  n->IND_OPER = tpSaidaPrestacao;
  a.c().RegistroC170New()->NUM_ITEM = "1";
  a.c().RegistroC180New();
  a.c().RegistroC350New();
  auto linhas = a.Escrever();
  a.c().WriteRegistroC990();
  ASSERT_GE(linhas.size(), 4u);
  EXPECT_EQ(linhas[1], "|XYZ|");
  EXPECT_EQ(linhas[2].substr(linhas[2].size() - 5), "|fim|");
  EXPECT_EQ(a.c().RegistroC990()->QTD_LIN_C, 7);  // C001, C100, XYZ, C170, C180, C350, C990
  // The checks only report. C180 and C350 are named in the messages and are still written, as the
  // total of 7 shows. The messages come in the order of writing, and the last one is for a
  // contributor in Bahia with a period from 2014 on.
  EXPECT_EQ(a.erros,
            (std::vector<std::string>{
                "O RegistroC180, não deve ser gerado em movimentações de saída ou PerfilC, conforme ATO COTEPE 09/08",
                "O RegistroC350, não deve ser gerado em movimentações de saída, no PerfilB, conforme ATO COTEPE 09/08",
                "A partir de 01/01/2014, os contribuintes situados na Bahia obrigados a este registro devem apresentar "
                "o registro C425."}));
}

// ---------------------------------------------------------------- whole files

std::vector<std::string> GravarArquivo(TAmbiente& a, const tv::testing::efd::TPastaTemp& pasta) {
  // The folder and the name must be set before saving. The lines are read back from disk, so these
  // tests also cover the path through the output file and not only the lines in memory.
  a.sped.SetPath(pasta.Texto());
  a.sped.SetArquivo("efd.txt");
  a.sped.SaveFileTXT();
  return tv::testing::efd::LerLinhas(pasta.Caminho() / "efd.txt");
}

bool Contem(const std::vector<std::string>& linhas, const std::string& l) {
  return std::find(linhas.begin(), linhas.end(), l) != linhas.end();
}

// Each document gives 1 C100, 10 C170 and 1 C190, that is 12 lines. For 10000 documents this makes
// 120000, and C001 and C990 bring the total to 120002.
TEST(BlocoCArquivo, TenThousandDocumentsOfTenItemsPassTheRecount) {
  tv::testing::efd::TPastaTemp pasta;
  TAmbiente a(Dia(2019, 1, 1), vlVersao112);
  auto& c = a.c();
  for (int d = 0; d < 10000; ++d) {
    auto* n = c.RegistroC100New();
    n->COD_MOD = "01";
    n->NUM_DOC = std::to_string(d + 1);
    n->VL_DOC = Moeda("10");
    for (int i = 0; i < 10; ++i) {
      auto* it = c.RegistroC170New();
      it->NUM_ITEM = std::to_string(i + 1);
      it->COD_ITEM = "ITEM" + std::to_string(i);
      it->QTD = 1;
      it->VL_ITEM = Moeda("1");
      it->CFOP = "5102";
    }
    c.RegistroC190New()->VL_OPR = Moeda("10");
  }
  auto linhas = GravarArquivo(a, pasta);
  EXPECT_EQ(tv::testing::efd::Recontar(linhas), "");
  EXPECT_TRUE(Contem(linhas, "|9900|C100|10000|"));
  EXPECT_TRUE(Contem(linhas, "|9900|C170|100000|"));
  EXPECT_TRUE(Contem(linhas, "|9900|C190|10000|"));
  EXPECT_TRUE(Contem(linhas, "|C990|120002|"));
}

TEST(BlocoCArquivo, BlockWrittenInPortionsKeepsOnlyThePortionInMemory) {
  tv::testing::efd::TPastaTemp pasta;
  TAmbiente a(Dia(2019, 1, 1), vlVersao112);
  a.sped.SetPath(pasta.Texto());
  a.sped.SetArquivo("efd.txt");
  // Generation has to be started by hand here, because portions of the block are written before
  // SaveFileTXT is called.
  a.sped.IniciaGeracao();
  auto& c = a.c();
  for (int parte = 0; parte < 3; ++parte) {
    for (int d = 0; d < 100; ++d) {
      // The number runs on across the portions, from 0 to 299: the fifth document of the last
      // portion has parte 2 and d 4, which gives 204.
      c.RegistroC100New()->NUM_DOC = std::to_string(parte * 100 + d);
      c.RegistroC170New()->NUM_ITEM = "1";
    }
    // Called three times with false, it leaves the block open for more records: C001 appears once
    // in the file, and SaveFileTXT closes what the portions began.
    a.sped.WriteBloco_C(false);
    EXPECT_EQ(c.RegistroC001()->RegistroC100.Count(), 0);
  }
  a.sped.SaveFileTXT();
  auto linhas = tv::testing::efd::LerLinhas(pasta.Caminho() / "efd.txt");
  EXPECT_EQ(tv::testing::efd::Recontar(linhas), "");
  EXPECT_TRUE(Contem(linhas, "|9900|C100|300|"));
  EXPECT_TRUE(Contem(linhas, "|9900|C001|1|"));
  // Three portions of 100 documents with two lines each make 600, plus C001 and C990.
  EXPECT_TRUE(Contem(linhas, "|C990|602|"));
}

TEST(BlocoCArquivo, EveryRecordOfTheBlockPassesTheRecount) {
  tv::testing::efd::TPastaTemp pasta;
  // The period, version and state are chosen so that the conditional records appear: C191 needs a
  // version from vlVersao112 on, and the earlier cases with PE are the ones that write C177.
  TAmbiente a(Dia(2020, 1, 1), vlVersao115, "PE");
  auto& c = a.c();
  // The fillers run one after the other on the same block. The first three each begin with a C100
  // of their own, so their children do not mix with those of the previous filler.
  DocumentoCompleto(c);
  Complementos(c);
  Analiticos(c);
  Varejo(c);
  Ecf(c);
  Energia(c);
  Consolidado(c);
  Cfe(c);
  auto linhas = GravarArquivo(a, pasta);
  EXPECT_EQ(tv::testing::efd::Recontar(linhas), "");
  // A set, so records that occur several times, such as C100 and C810, count once and the size is
  // the number of different codes.
  std::set<std::string> codigos;
  for (const auto& l : linhas)
    if (tv::testing::efd::CodigoDe(l)[0] == 'C') codigos.insert(tv::testing::efd::CodigoDe(l));
  EXPECT_EQ(codigos.size(), 78u);  // C001 .. C990, every register of the block
  EXPECT_TRUE(Contem(linhas, "|9900|C815|1|"));  // the untouched C815 is not written
  EXPECT_TRUE(Contem(linhas, "|9900|C810|2|"));
  // The model is empty afterwards.
  EXPECT_EQ(c.RegistroC001()->RegistroC100.Count(), 0);
}

}  // namespace
