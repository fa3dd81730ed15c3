// Block 0: the line of every record, the period and version gates, the
// parent rules of record creation and the check messages.
#include <gtest/gtest.h>

#include "efd_writer/tests/bloco_0_apoio.h"

namespace {

using Bloco0Apoio::Gerar;
using Bloco0Apoio::PreencherBloco0;
using Bloco0Apoio::TArquivo;
using Linhas = std::vector<std::string>;

// One row of the full-block test: a code and the complete list of its lines in file order, so a
// missing, extra or swapped line fails as well as a wrong field.
struct TLinhasDoRegistro {
  const char* Codigo;
  Linhas Esperadas;
};

// Writes the filled block 0 once and checks the text of the records, the order of the codes and
// the totals. The 0990 total of 25 is the number of codes in the order string below, 0990 itself
// included.
TEST(Bloco0, CadaRegistroCheioDaSuaLinha) {
  TArquivo a = Gerar(2022, 3, vlVersao115, PreencherBloco0);
  const TLinhasDoRegistro casos[] = {
      {"0000", {"|0000|016|0|01032022|31032022|METALURGICA TULVO LTDA|11222333000181||SP|110042490114|3550308|12345||A|0|"}},
      {"0001", {"|0001|0|"}},
      {"0002", {"|0002|01|"}},
      {"0005", {"|0005|TULVO|01310100|AV PAULISTA|1000|SALA 5|BELA VISTA|1133334444||fiscal@tulvo.com.br|"}},
      {"0015", {"|0015|RJ|12345678|"}},
      {"0100", {"|0100|JOÃO CONTADOR|52998224725|1SP123456||01310100|RUA A|10||CENTRO|1130000000||contador@x.com|3550308|"}},
      {"0150",
       {"|0150|C001|CLIENTE UM|01058|11444777000161|||3304557||RUA B|20||CENTRO|",
        "|0150|F900|FORNECEDOR EXTERIOR|00249||||9999999||5TH AVENUE|1||NY|"}},
      {"0175", {"|0175|15032022|03|CLIENTE 1|"}},
      {"0190", {"|0190|UN|UNIDADE|", "|0190|KG|QUILOGRAMA|"}},
      {"0200",
       {"|0200|P001|PARAFUSO|7890000000017||UN|04|73181500||05||18,00|1000100|",
        "|0200|M001|ACO|||KG|01|72085100||||||"}},
      {"0205", {"|0205|PARAFUSO ANTIGO|01012010|28022010||"}},
      {"0206", {"|0206|820101001|"}},
      {"0210", {"|0210|M001|0,250000|1,5000|"}},
      {"0220", {"|0220|CX|12,000000|17890000000014|"}},
      {"0300", {"|0300|BEM01|1|TORNO CNC||1.2.3.01|48|"}},
      {"0305", {"|0305|CC01|USINAGEM|120|"}},
      {"0400", {"|0400|5101|VENDA|"}},
      {"0450", {"|0450|1|INFORMACAO|"}},
      {"0460", {"|0460|OBS1|OBSERVACAO|"}},
      {"0500", {"|0500|01012010|01|A|4|1.1.01.001|CAIXA|"}},
      {"0600", {"|0600|01012010|CC01|USINAGEM|"}},
      {"0990", {"|0990|25|"}},
  };
  for (const auto& c : casos) EXPECT_EQ(a.De(c.Codigo), c.Esperadas) << c.Codigo;
  // Children right after their parent, lists in the layout's order.
  EXPECT_EQ(a.Codigos('0'),
            "0000 0001 0002 0005 0015 0100 0150 0175 0150 0190 0190 0200 0205 0206 0210 0220 0200 "
            "0300 0305 0400 0450 0460 0500 0600 0990");
  EXPECT_EQ(tv::testing::efd::Recontar(a.Linhas), "");
}

// One change to the filled block and its effect on a single record. Ano, Mes and Versao give the
// period and layout, Alterar edits the block after it is filled, and an empty Esperadas means that
// the record must not be in the file at all.
struct TVariante {
  const char* Nome;
  int Ano, Mes;
  TZAVaVersaoLeiauteSPEDFiscal Versao;
  std::function<void(TZAVaSPEDFiscal&)> Alterar;
  const char* Codigo;
  Linhas Esperadas;
};

// Each case compares one code and then recounts the file, so a gate that drops a record must also
// leave the totals right. The June and July 2010 cases of 0500 both use vlVersao103: there the
// month alone opens the gate.
TEST(Bloco0, PortasDeDataVersaoEConteudo) {
  auto nada = [](TZAVaSPEDFiscal&) {};
  // The helpers take the writer as a parameter because each case has its own; a record pointer
  // kept from one case would dangle in the next.
  auto r0000 = [](TZAVaSPEDFiscal& s) { return s.Bloco_0()->Registro0000(); };
  auto primeiro0150 = [](TZAVaSPEDFiscal& s) { return s.Bloco_0()->Registro0001()->Registro0150()->Items(0); };
  // With COD_PAIS 1058 the municipality 530010 is written as 0530010, padded to seven digits,
  // while an empty country gives 9999999 as for the supplier abroad. Without data only 0000, 0001,
  // 0002 and 0990 remain, so 0990 says 4; in December 2019 there is no 0002 either and it says 3.
  const TVariante casos[] = {
      {"0200 sem CEST antes de 2017", 2016, 12, vlVersao110, nada, "0200",
       {"|0200|P001|PARAFUSO|7890000000017||UN|04|73181500||05||18,00|", "|0200|M001|ACO|||KG|01|72085100|||||"}},
      {"0200 com CEST em 2017", 2017, 1, vlVersao111, nada, "0200",
       {"|0200|P001|PARAFUSO|7890000000017||UN|04|73181500||05||18,00|1000100|",
        "|0200|M001|ACO|||KG|01|72085100||||||"}},
      {"0220 sem COD_BARRA no leiaute 015", 2021, 1, vlVersao114, nada, "0220", {"|0220|CX|12,000000|"}},
      {"0210 ausente em 2014", 2014, 12, vlVersao108, nada, "0210", {}},
      {"0210 a partir de 2015", 2015, 1, vlVersao109, nada, "0210", {"|0210|M001|0,250000|1,5000|"}},
      {"0300 ausente em junho de 2010", 2010, 6, vlVersao103, nada, "0300", {}},
      {"0305 ausente em junho de 2010", 2010, 6, vlVersao103, nada, "0305", {}},
      {"0500 ausente em junho de 2010", 2010, 6, vlVersao103, nada, "0500", {}},
      {"0500 a partir de julho de 2010", 2010, 7, vlVersao103, nada, "0500",
       {"|0500|01012010|01|A|4|1.1.01.001|CAIXA|"}},
      {"0305 sem FUNC nao e escrito", 2022, 3, vlVersao115,
       [](TZAVaSPEDFiscal& s) { s.Bloco_0()->Registro0001()->Registro0300()->Items(0)->Registro0305()->FUNC = ""; },
       "0305", {}},
      {"0002 ausente em 2019", 2019, 12, vlVersao113, nada, "0002", {}},
      {"0002 ausente para nao industrial", 2022, 3, vlVersao115,
       [=](TZAVaSPEDFiscal& s) { r0000(s)->IND_ATIV = atOutros; }, "0002", {}},
      {"0150 do Brasil como 1058", 2022, 3, vlVersao115,
       [=](TZAVaSPEDFiscal& s) { primeiro0150(s)->COD_PAIS = "1058"; primeiro0150(s)->COD_MUN = 530010; }, "0150",
       {"|0150|C001|CLIENTE UM|1058|11444777000161|||0530010||RUA B|20||CENTRO|",
        "|0150|F900|FORNECEDOR EXTERIOR|00249||||9999999||5TH AVENUE|1||NY|"}},
      {"0150 sem pais vai como exterior", 2022, 3, vlVersao115,
       [=](TZAVaSPEDFiscal& s) { primeiro0150(s)->COD_PAIS = ""; }, "0150",
       {"|0150|C001|CLIENTE UM||11444777000161|||9999999||RUA B|20||CENTRO|",
        "|0150|F900|FORNECEDOR EXTERIOR|00249||||9999999||5TH AVENUE|1||NY|"}},
      {"perfil nenhum fica vazio", 2022, 3, vlVersao115,
       [=](TZAVaSPEDFiscal& s) { r0000(s)->IND_PERFIL = pfNenhum; r0000(s)->COD_FIN = raSubstituto; }, "0000",
       {"|0000|016|1|01032022|31032022|METALURGICA TULVO LTDA|11222333000181||SP|110042490114|3550308|12345|||0|"}},
      {"sem dados: 0001 com 1", 2022, 3, vlVersao115,
       [](TZAVaSPEDFiscal& s) { s.Bloco_0()->Registro0001()->IND_MOV = imSemDados; }, "0001", {"|0001|1|"}},
      {"sem dados: 0990 com 0000, 0001, 0002 e ele", 2022, 3, vlVersao115,
       [](TZAVaSPEDFiscal& s) { s.Bloco_0()->Registro0001()->IND_MOV = imSemDados; }, "0990", {"|0990|4|"}},
      {"sem dados em 2019: 0990 com 3", 2019, 12, vlVersao113,
       [](TZAVaSPEDFiscal& s) { s.Bloco_0()->Registro0001()->IND_MOV = imSemDados; }, "0990", {"|0990|3|"}},
  };
  for (const auto& c : casos) {
    TArquivo a = Gerar(c.Ano, c.Mes, c.Versao, [&](TZAVaSPEDFiscal& s) {
      PreencherBloco0(s);
      // The filling has to come first: some changes reach into Items(0) of lists that are empty
      // before it.
      c.Alterar(s);
    });
    EXPECT_EQ(a.De(c.Codigo), c.Esperadas) << c.Nome;
    EXPECT_EQ(tv::testing::efd::Recontar(a.Linhas), "") << c.Nome;
  }
}

// Writing changes the record itself: a COD_GEN of one digit is padded in the object, 5 to 05, and
// an empty one stays empty instead of becoming 00. Code that reads the field after writing sees
// the padded value.
TEST(Bloco0, CodGeneroPreenchidoEGuardadoNoRegistro) {
  TZAVaSPEDFiscal sped;
  Bloco0Apoio::Periodo(sped, 2022, 3);
  TBloco_0& b = *sped.Bloco_0();
  b.Registro0001New()->IND_MOV = imComDados;
  TRegistro0200* com = b.Registro0200New();
  com->COD_GEN = "5";
  // com is read again after this call, so adding a record must not move the ones already in the
  // list.
  TRegistro0200* sem = b.Registro0200New();
  b.SetLinhasBuffer(0);
  b.Delimitador = "|";
  b.WriteRegistro0001();
  EXPECT_EQ(com->COD_GEN, "05");
  EXPECT_EQ(sem->COD_GEN, "");
}

// Simples is what Classificar gives when neither of the two specific types matches. No row below
// expects it, so a plain exception fails its row.
enum class TFalha { Fiscal, Simples, Indice };

struct TCriacao {
  const char* Nome;
  std::function<void(TBloco_0&)> Preparar;
  std::function<void(TBloco_0&)> Criar;
  TFalha Falha;
  const char* Mensagem;
};

// What a creation without its parent raises: the writer's exception with the
// "deve ser filho" text, or the list's index error.
TFalha Classificar(const std::exception& e) {
  if (dynamic_cast<const EListError*>(&e)) return TFalha::Indice;
  if (dynamic_cast<const EZAVaSPEDFiscalException*>(&e)) return TFalha::Fiscal;
  return TFalha::Simples;
}

// A child needs a parent of its own kind: the 0150 made before 0220 does not stand in for the
// missing 0200. 0305 has no message of its own and lets the list's error through; its index of -1
// is what the last position, count minus one, gives for an empty list.
TEST(Bloco0, CriacaoSemPai) {
  auto nada = [](TBloco_0&) {};
  const TCriacao casos[] = {
      {"0175", nada, [](TBloco_0& b) { b.Registro0175New(); }, TFalha::Fiscal,
       "O registro 0175 deve ser filho do registro 0150, e não existe nenhum 0150 pai!"},
      {"0205", nada, [](TBloco_0& b) { b.Registro0205New(); }, TFalha::Fiscal,
       "O registro 0205 deve ser filho do registro 0200, e não existe nenhum 0200 pai!"},
      {"0206", nada, [](TBloco_0& b) { b.Registro0206New(); }, TFalha::Fiscal,
       "O registro 0206 deve ser filho do registro 0200, e não existe nenhum 0200 pai!"},
      {"0210", nada, [](TBloco_0& b) { b.Registro0210New(); }, TFalha::Fiscal,
       "O registro 0210 deve ser filho do registro 0200, e não existe nenhum 0200 pai!"},
      {"0220 com 0150 mas sem 0200", [](TBloco_0& b) { b.Registro0150New(); },
       [](TBloco_0& b) { b.Registro0220New(); }, TFalha::Fiscal,
       "O registro 0220 deve ser filho do registro 0200, e não existe nenhum 0200 pai!"},
      {"0305", nada, [](TBloco_0& b) { b.Registro0305New(); }, TFalha::Indice, "List index out of bounds (-1)"},
  };
  for (const auto& c : casos) {
    TBloco_0 b;
    // Outside the try, so an exception raised while preparing is not taken for the expected one.
    c.Preparar(b);
    try {
      c.Criar(b);
      ADD_FAILURE() << c.Nome << ": nada foi levantado";
    } catch (const Exception& e) {
      EXPECT_EQ(Classificar(e), c.Falha) << c.Nome;
      EXPECT_EQ(e.Message(), c.Mensagem) << c.Nome;
    }
  }
}

// A New call for a child names no parent: the child goes under the parent created last. With two
// parents of each kind, a child put under the wrong one is noticed.
TEST(Bloco0, FilhosVaoParaOUltimoPai) {
  TBloco_0 b;
  TRegistro0150* p1 = b.Registro0150New();
  TRegistro0150* p2 = b.Registro0150New();
  b.Registro0175New();
  TRegistro0200* i1 = b.Registro0200New();
  TRegistro0200* i2 = b.Registro0200New();
  b.Registro0205New();
  b.Registro0220New();
  b.Registro0300New();
  TRegistro0300* bem = b.Registro0300New();
  EXPECT_EQ(p1->Registro0175()->Count(), 0);
  EXPECT_EQ(p2->Registro0175()->Count(), 1);
  EXPECT_EQ(i1->Registro0205()->Count() + i1->Registro0220()->Count(), 0);
  EXPECT_EQ(i2->Registro0205()->Count() + i2->Registro0220()->Count(), 2);
  // 0305 is a single record inside its 0300, not a list: New returns the object that the parent
  // holds.
  EXPECT_EQ(b.Registro0305New(), bem->Registro0305());
  // 0005 exists once in the block, so a second New gives the same object instead of another one.
  EXPECT_EQ(b.Registro0005New(), b.Registro0005New());
}

// The participant search does not find this record by its own COD_PART, because a key of that
// length is compared with the CNPJ, which is never filled here; the CPF is found. The 0450 search
// tells whether a code exists, with case respected, or, given a second argument, returns the
// position.
TEST(Bloco0, Buscas) {
  TBloco_0 b;
  TRegistro0150* p = b.Registro0150New();
  p->COD_PART = "11444777000161";  // a code of 14 characters is looked up as a CNPJ
  p->CPF = "52998224725";
  TRegistro0450* i = b.Registro0450New();
  i->COD_INF = "A";
  i->TXT = "PRIMEIRA";
  i = b.Registro0450New();
  i->COD_INF = "B";
  i->TXT = "SEGUNDA";
  const TRegistro0001& r = *b.Registro0001();
  EXPECT_FALSE(r.Registro0150()->LocalizaRegistro("11444777000161"));
  EXPECT_TRUE(r.Registro0150()->LocalizaRegistro("52998224725"));
  EXPECT_TRUE(r.Registro0450()->LocalizaRegistro("B"));
  EXPECT_FALSE(r.Registro0450()->LocalizaRegistro("b"));
  // true searches TXT and false searches COD_INF; positions count from 1 and come as text. SEGUNDA
  // is the text of the second record, so the answer is 2. A is a code and not a text, so with true
  // nothing is found.
  EXPECT_EQ(r.Registro0450()->LocalizaRegistro("SEGUNDA", true), "2");
  EXPECT_EQ(r.Registro0450()->LocalizaRegistro("A", false), "1");
  EXPECT_EQ(r.Registro0450()->LocalizaRegistro("A", true), "");
}

// Spoils chosen fields of the filled block and compares the whole list of messages. Their order
// follows the writing: 0175 is reported before 0150 because it belongs to the first participant,
// while the bad 0150 is the second.
TEST(Bloco0, MensagensDasConferencias) {
  TArquivo a = Gerar(2022, 3, vlVersao115, [](TZAVaSPEDFiscal& s) {
    PreencherBloco0(s);
    TBloco_0& b = *s.Bloco_0();
    TRegistro0000& e = *b.Registro0000();
    e.CNPJ = "11222333000100";
    e.CPF = "12345678900";
    // This state also reaches the check of 0005, which is not touched here: its message says that
    // the CEP does not fit XX.
    e.UF = "XX";
    e.COD_MUN = 0;
    b.Registro0002()->CLAS_ESTAB_IND = "";
    b.Registro0001()->Registro0015()->Items(0)->UF_ST = "ZZ";
    // 0100 is already filled and New gives that same record back: the messages carry a name that
    // is not set here.
    TRegistro0100& c = *b.Registro0100New();
    c.CPF = "12345678900";
    c.CNPJ = "11222333000100";
    c.COD_MUN = 1;
    TRegistro0150& p = *b.Registro0001()->Registro0150()->Items(1);
    p.NOME = "";
    p.ENDERECO = "";
    p.CPF = "12345678900";
    b.Registro0001()->Registro0150()->Items(0)->Registro0175()->Items(0)->DT_ALT = tv::testing::Dia(2022, 4, 1);
    b.Registro0001()->Registro0200()->Items(1)->COD_GEN = "ABC";
    TRegistro0500& cta = *b.Registro0001()->Registro0500()->Items(0);
    cta.COD_NAT_CC = "07";
    cta.IND_CTA = "X";
  });
  const Linhas esperadas = {
      "(0-0000) ENTIDADE: O CNPJ \"11222333000100\" digitado é inválido!",
      "(0-0000) ENTIDADE: O CPF \"12345678900\" digitado é inválido!",
      "(0-0000) ENTIDADE: A UF \"XX\" digitada é inválido!",
      "(0-0000) ENTIDADE: A inscrição estadual \"110042490114\" digitada é inválida!",
      "(0-0000) ENTIDADE: O código do município \"0\" digitado é inválido!",
      "(0-0002) Contribuinte Industrial ou equiparado a industrial deve ser informada a classificação do "
      "estabelecimento conforme tabela 4.5.5!",
      "(0-0005) COMPLEMENTO DA ENTIDADE \"TULVO\": O CEP \"01310100\" digitada é inválido para a unidade de "
      "federação \"XX\"!",
      "(0-0015) CONTRIBUINTE SUBSTITUTO: A UF \"ZZ\" digitada é inválido!",
      "(0-0015) CONTRIBUINTE SUBSTITUTO: A Inscrição Estadual \"12345678\" digitada é inválida!",
      "(0-0100) CONTADOR: JOÃO CONTADOR, o CPF \"12345678900\" digitado é inválido!",
      "(0-0100) CONTADOR: JOÃO CONTADOR, o CNPJ \"11222333000100\" digitado é inválido!",
      "(0-0100) CONTADOR: JOÃO CONTADOR, o código do município \"1\" digitado é inválido!",
      "(0-0175) ALTERAÇÃO NO CADASTRO DE CLIENTES/FORNECEDORES: A data da alteração deve estar no intervalo "
      "de: 01/03/2022 a 31/03/2022!",
      "(0-0150) F900-, o CPF \"12345678900\" digitado é inválido!",
      "(0-0150) O nome do participante com CPF/CNPJ 12345678900 é obrigatório!",
      "(0-150) O Endereço do participante \"F900 -  - CPF/CNPJ 12345678900\" é obrigatório!",
      "(0-0200) O código do gênero \"ABC\" digitado é inválido! Produto  ACO",
      "(0-0500) O código da natureza da conta/grupo de contas \"07\" digitado é inválido!",
      "(0-0500) O indicador \"X\" do tipo de conta, deve ser informado  S ou A!",
  };
  EXPECT_EQ(a.Erros, esperadas);
  // The checks only report: the lines are written all the same.
  EXPECT_EQ(a.De("0500"), Linhas{"|0500|01012010|07|X|4|1.1.01.001|CAIXA|"});
}

TEST(Bloco0, EventosDeEscrita) {
  TArquivo a;
  {
    tv::testing::efd::TPastaTemp pasta;
    TZAVaSPEDFiscal sped;
    Bloco0Apoio::Periodo(sped, 2022, 3);
    sped.Bloco_0()->Registro0000()->COD_VER = vlVersao115;
    PreencherBloco0(sped);
    TEventsBloco_0& ev = sped.EventsBloco_0();
    // The before event runs once for the whole 0200 list, so XYZ appears once although there are
    // two items. The after event runs at the end of each item's 0206 list, also for M001, which
    // has no 0206, so DEPOIS appears twice.
    ev.OnBeforeWriteRegistro0200 = [](std::string& l) { l = "|XYZ"; };
    // The handler gets the line without its closing delimiter, which the writer adds afterwards,
    // so this adds exactly one field and the line ends in |EXTRA|.
    ev.OnWriteRegistro0200 = [](std::string& l) { l += "|EXTRA"; };
    ev.OnAfterWriteRegistro0206 = [](std::string& l) { l = "|0206|DEPOIS"; };
    sped.SetPath(pasta.Texto());
    sped.SetArquivo("efd.txt");
    sped.SaveFileTXT();
    a.Linhas = tv::testing::efd::LerLinhas(pasta.Caminho() / "efd.txt");
  }
  EXPECT_EQ(a.Codigos('0'),
            "0000 0001 0002 0005 0015 0100 0150 0175 0150 0190 0190 0200 0205 0206 0206 0210 0220 0200 0206 "
            "0300 0305 0400 0450 0460 0500 0600 0990");
  EXPECT_EQ(a.De("XYZ"), Linhas{"|XYZ|"});
  EXPECT_EQ(a.De("0206"), (Linhas{"|0206|820101001|", "|0206|DEPOIS|", "|0206|DEPOIS|"}));
  EXPECT_EQ(a.De("0200")[1], "|0200|M001|ACO|||KG|01|72085100||||||EXTRA|");
  // Lines put in by the handlers must enter the totals too, otherwise the recount would disagree.
  EXPECT_EQ(tv::testing::efd::Recontar(a.Linhas), "");
}

}  // namespace
