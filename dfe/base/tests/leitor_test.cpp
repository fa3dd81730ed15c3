#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "dfe/base/leitor.h"
#include "helpers/date_time.h"
#include "testing/temp_folder.h"

namespace {

using enum TDFeTipoCampo;

TEST(LeitorTest, CuttingGroups) {
  TLeitor l;
  l.Arquivo = "<Nfse versao=\"1\"><Numero>5</Numero></Nfse>";
  EXPECT_EQ(l.rExtrai(1, "Nfse"), "<Nfse versao=\"1\"><Numero>5</Numero></Nfse>");
  EXPECT_EQ(l.Grupo, l.Nivel(1));

  l.Arquivo = "<A>1</A><A>2</A>";
  EXPECT_EQ(l.rExtrai(1, "A", "", 2), "<A>2</A>");
  EXPECT_EQ(l.rExtrai(1, "A", "", 0), "<A>1</A>");
  EXPECT_EQ(l.rExtrai(1, "A", "", 3), "");
  EXPECT_EQ(l.rExtrai(1, "a"), "");
  EXPECT_EQ(l.Grupo, "");
  EXPECT_EQ(l.Nivel(1), "<A>1</A>");  // a failed cut keeps the level's text

  l.Arquivo = "<A><A>x</A></A>";
  EXPECT_EQ(l.rExtrai(1, "A"), "<A><A>x</A>");

  l.Arquivo = "<R><ns2:Nfse><ns2:N>1</ns2:N></ns2:Nfse>\r\n  </R>";
  EXPECT_EQ(l.rExtrai(1, "R"), "<R><ns2:Nfse><ns2:N>1</ns2:N></ns2:Nfse>\r\n  </R>");
  EXPECT_EQ(l.rExtrai(2, "ns2:Nfse"), "<ns2:Nfse><ns2:N>1</ns2:N></ns2:Nfse>");
  // A cut at level 2 reads the level 1 group that the last successful cut left.
  l.Arquivo = "<Outro/>";
  EXPECT_EQ(l.rExtrai(1, "R"), "");
  EXPECT_EQ(l.rExtrai(2, "ns2:Nfse"), "<ns2:Nfse><ns2:N>1</ns2:N></ns2:Nfse>");

  // A name followed by any of XML's white space: blank, tab, CR or LF, the
  // attributes on the following lines, before '>' of a closing tag too.
  for (const std::string espaco : {" ", "\t", "\r", "\n", "\r\n  "}) {
    SCOPED_TRACE(testing::PrintToString(espaco));
    const std::string a = "<A" + espaco + "xmlns=\"urn:a\"><B" + espaco + "/><B>1</B" + espaco + "></A" + espaco + ">";
    l.Arquivo = "<R>" + a + "<A>2</A></R>";
    EXPECT_EQ(l.rExtrai(1, "A"), a);
    EXPECT_EQ(l.rExtrai(1, "A", "", 2), "<A>2</A>");
    l.Arquivo = "<R>" + a + "</R" + espaco + ">";
    EXPECT_EQ(l.rExtrai(1, "A", "R"), a + "</R" + espaco + ">");  // the separate searches of both tags
    l.Grupo = a;
    EXPECT_EQ(l.rCampo(tcStr, "b").AsString(), "");  // the empty element stands first
    l.Grupo = "<V" + espaco + "moeda=\"BRL\">10</V" + espaco + "><P>1</P>";
    EXPECT_EQ(l.rCampo(tcStr, "V").AsString(), "10");
    EXPECT_EQ(l.rCampo(tcStr, "V", "P").AsString(), "10");
    EXPECT_EQ(l.rAtributo("moeda"), "BRL");
  }
  // A name that only begins a longer one is no tag of it.
  l.Arquivo = "<Ab>1</Ab><A\n>2</A>";
  EXPECT_EQ(l.rExtrai(1, "A"), "<A\n>2</A>");

  l.Arquivo = "<Lista><Item>1</Item><Item>2";  // the second group is never closed
  EXPECT_EQ(l.rExtrai(1, "Item", "", 2), "");
  l.Arquivo = "<Lista><Item>1";
  EXPECT_EQ(l.rExtrai(1, "Lista"), "");
  EXPECT_THROW(l.rExtrai(0, "Lista"), Exception);
  EXPECT_THROW(l.rExtrai(11, "Lista"), Exception);
}

// Walking a list goes on from where the last item ended; every cut must
// still give what a new reader cutting that item from scratch gives.
// Groups are places in the document, shared: a group kept, the levels and
// the texts returned read what they read even after a new document, a
// reader gone or the document given from a text that no longer exists.
TEST(LeitorTest, GroupsOutliveTheirDocument) {
  TLeitor l;
  TLeitorTexto cortado;
  {
    std::string doc = "<L><A>1</A><B><C>2</C></B></L>";
    l.Arquivo = doc;
    doc.assign(doc.size(), 'x');
    cortado = l.rExtrai(1, "B");
  }
  const TLeitorTexto grupo = l.Grupo;
  ASSERT_EQ(l.rExtrai(2, "C"), "<C>2</C>");
  l.Arquivo = "<L><B><C>9</C></B></L>";
  EXPECT_EQ(cortado, "<B><C>2</C></B>");
  EXPECT_EQ(grupo, "<B><C>2</C></B>");
  EXPECT_EQ(l.Nivel(1), "<B><C>2</C></B>");
  EXPECT_EQ(l.Nivel(2), "<C>2</C>");
  EXPECT_EQ(l.rCampo(tcStr, "C").AsString(), "2");
  l.Grupo = grupo;
  EXPECT_EQ(l.rCampo(tcStr, "C").AsString(), "2");
  l.Grupo = l.Arquivo;
  EXPECT_EQ(l.rCampo(tcStr, "C").AsString(), "9");

  TLeitorTexto deOutro;
  {
    TLeitor breve;
    breve.Arquivo = std::string("<X><Y>3</Y></X>");
    deOutro = breve.rExtrai(1, "X");
  }
  EXPECT_EQ(deOutro, "<X><Y>3</Y></X>");
  l.Grupo = deOutro;
  EXPECT_EQ(l.rCampo(tcInt, "Y").AsInteger(), 3);
}

TEST(LeitorTest, WalkingListsGoesOnFromTheLastItem) {
  const std::string doc = "<L><A>1</A><B>x</B><A>2</A><B>y</B><A>3</A></L>";
  auto doZero = [](const std::string& texto, const char* tag, int item) {
    TLeitor novo;
    novo.Arquivo = texto;
    return novo.rExtrai(1, tag, "", item);
  };
  TLeitor l;
  l.Arquivo = doc;
  const struct {
    const char* tag;
    int item;
  } passos[] = {{"A", 1}, {"B", 1}, {"A", 2}, {"B", 2}, {"A", 3}, {"B", 3}, {"A", 4},
                {"A", 2}, {"A", 1}, {"A", 3}, {"B", 1}, {"A", 5}, {"A", 3}};
  for (const auto& p : passos)
    EXPECT_EQ(l.rExtrai(1, p.tag, "", p.item), doZero(doc, p.tag, p.item)) << p.tag << p.item;

  // A new document, even one of the same length, starts the walk again.
  l.Arquivo = "<L><A>7</A><B>z</B><A>8</A><B>w</B><A>9</A></L>";
  EXPECT_EQ(l.rExtrai(1, "A", "", 2), "<A>8</A>");
  EXPECT_EQ(l.rExtrai(1, "A", "", 3), "<A>9</A>");

  // So does a new group at the parent level, but not the same group cut again.
  l.Arquivo = "<X><A>1</A><A>2</A></X><Y><A>3</A><A>4</A></Y>";
  ASSERT_NE(l.rExtrai(1, "X"), "");
  EXPECT_EQ(l.rExtrai(2, "A", "", 2), "<A>2</A>");
  ASSERT_NE(l.rExtrai(1, "Y"), "");
  EXPECT_EQ(l.rExtrai(2, "A", "", 2), "<A>4</A>");
  EXPECT_EQ(l.rExtrai(2, "A", "", 1), "<A>3</A>");
  ASSERT_NE(l.rExtrai(1, "Y"), "");
  EXPECT_EQ(l.rExtrai(2, "A", "", 2), "<A>4</A>");

  // Clean levels forget the groups and where the walks stood.
  l.LimparNiveis();
  EXPECT_EQ(l.Nivel(1), "");
  EXPECT_EQ(l.Grupo, "");
  EXPECT_EQ(l.rExtrai(2, "A"), "");
  EXPECT_EQ(l.Nivel(0), l.Arquivo.Texto());
}

TEST(LeitorTest, ReadingElements) {
  TLeitor l;
  l.Grupo = "<Numero> 12 </Numero><Valor moeda=\"BRL\">10</Valor><Vazio/>"
            "<Texto>A &amp;amp; B</Texto><Html><![CDATA[<b>x</b>]]></Html>";
  EXPECT_EQ(l.rCampo(tcStr, "numero").AsString(), "12");
  EXPECT_EQ(l.rCampo(tcStr, "Valor").AsString(), "10");
  EXPECT_EQ(l.rCampo(tcStr, "Vazio").AsString(), "");
  EXPECT_EQ(l.rCampo(tcStr, "Ausente").AsString(), "");
  EXPECT_EQ(l.rCampo(tcStr, "Texto").AsString(), "A &amp; B");
  EXPECT_EQ(l.rCampo(tcEsp, "Texto").AsString(), "A &amp;amp; B");
  EXPECT_EQ(l.rCampo(tcStr, "Html").AsString(), "<b>x</b>");

  // An empty element standing before a nested one of the same name is the
  // element read, in any letter case, with or without a blank.
  for (const char* vazio : {"<Numero/>", "<NUMERO/>", "<Numero />"}) {
    l.Grupo = std::string("<Nfse>") + vazio + "<Prestador><Numero>1000</Numero></Prestador></Nfse>";
    EXPECT_EQ(l.rCampo(tcStr, "Numero").AsString(), "") << vazio;
  }
  l.Grupo = "<Nfse><Numero>7</Numero><Prestador><Numero/></Prestador></Nfse>";
  EXPECT_EQ(l.rCampo(tcStr, "Numero").AsString(), "7");

  l.Grupo = "<Tomador><Cnpj>1</Cnpj></Tomador><Prestador><Cnpj>2</Cnpj></Prestador>";
  EXPECT_EQ(l.rCampo(tcStr, "Cnpj", "Prestador").AsString(), "1");
  l.Grupo = "<Prestador><Cnpj>2</Cnpj></Prestador>";
  EXPECT_EQ(l.rCampo(tcStr, "Cnpj", "Prestador").AsString(), "");
  l.Grupo = "<Prestador><Cnpj tipo=\"j\">2</Cnpj></Prestador>";
  EXPECT_EQ(l.rCampo(tcStr, "Cnpj", "Prestador").AsString(), "");  // after the stop tag
  l.Grupo = "<Cnpj tipo=\"j\">3</Cnpj><Prestador><Cnpj>2</Cnpj></Prestador>";
  EXPECT_EQ(l.rCampo(tcStr, "Cnpj", "Prestador").AsString(), "3");
  l.Grupo = "<Cnpj>4</Cnpj>";
  EXPECT_EQ(l.rCampo(tcStr, "Cnpj", "Ausente").AsString(), "4");
  l.Grupo = "<Prestador><Cpf>11144477735</Cpf></Prestador>";
  EXPECT_EQ(l.rCampoCNPJCPF(), "11144477735");
}

// A long document keeps a filter of the names its closing tags hold, so that
// absent names cost no search: it must never hide a name that is closed,
// whether by a closing tag of a prefix, after a "</" that closes nothing or
// in another letter case, and a copy of a part reads as the part.
TEST(LeitorTest, LongDocumentsReadAsShortOnes) {
  const std::string corpo =
      "<R><ns2:Lista><Item><Numero>1</Numero></Item></ns2:Lista>"
      "<Obs>a</x</Obs><CODIGO>9</codigo><Nota><Numero>2</Numero></Nota></R>";
  const std::string longo = corpo + std::string(600, ' ');
  for (const std::string& doc : {corpo, longo}) {
    TLeitor l;
    l.Arquivo = doc;
    // "</ns2:" closes a group of the prefix, up to that ':'.
    EXPECT_EQ(l.rExtrai(1, "ns2"), "<ns2:Lista><Item><Numero>1</Numero></Item></ns2:") << doc.size();
    EXPECT_EQ(l.rExtrai(1, "ns2:Lista"), "<ns2:Lista><Item><Numero>1</Numero></Item></ns2:Lista>");
    EXPECT_EQ(l.rExtrai(1, "Ausente"), "");
    EXPECT_EQ(l.rExtrai(1, "Nota"), "<Nota><Numero>2</Numero></Nota>");
    l.Grupo = l.Arquivo;
    EXPECT_EQ(l.rCampo(tcStr, "codigo").AsString(), "9") << doc.size();
    EXPECT_EQ(l.rCampo(tcEsp, "Obs").AsString(), "a</x");
    EXPECT_EQ(l.rCampo(tcStr, "Ausente").AsString(), "");
    EXPECT_EQ(l.rCampo(tcInt, "Numero").AsInteger(), 1);

    // The NFS-e reader's way: a copy of a part, knowing what the whole knows.
    ASSERT_NE(l.rExtrai(1, "R"), "");
    const TLeitorTexto parte = l.Grupo;
    TLeitor copia;
    copia.Arquivo = parte.Texto();
    copia.HerdarNomesFechados(l, parte);
    EXPECT_EQ(copia.rExtrai(1, "Item"), "<Item><Numero>1</Numero></Item>");
    copia.Grupo = copia.Arquivo;
    EXPECT_EQ(copia.rCampo(tcStr, "CODIGO").AsString(), "9");
  }
}

TEST(LeitorTest, ConversionsByKind) {
  struct {
    TDFeTipoCampo tipo;
    const char* conteudo;
    TDFeVariante esperado;
  } casos[] = {
      {tcInt, "-12", int64_t{-12}},  // the sign is kept
      {tcInt, "1.234", int64_t{1234}},
      {tcInt, "", int64_t{0}},
      {tcInt, "99999999999", int64_t{0}},
      {tcDe2, "1.234,56", 1234.56},
      {tcDe2, "10.5", 10.5},
      {tcDe2, "abc", 0.0},
      {tcDe4, "", 0.0},
      {tcDat, "2024-03-05", tv::EncodeDate(2024, 3, 5)},
      {tcDat, "", 0.0},
      {tcDatHor, "2024-03-05T14:07:09.123", tv::EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)},
      {tcDatHor, "2024-03-05 14:07:09", tv::EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)},
      {tcDatHor, "05/03/202414:07:09", tv::EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)},
      {tcDatHor, "05/03/2024 14:07:09", tv::EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)},
      {tcDatHor, "05/03/2024T14:07:09", tv::EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)},
      {tcHor, "14:07:09", tv::EncodeTime(14, 7, 9, 0)},
      {tcDatCFe, "20240305", tv::EncodeDate(2024, 3, 5)},
      {tcHorCFe, "140709", tv::EncodeTime(14, 7, 9, 0)},
      {tcDatVcto, "05/03/2024", tv::EncodeDate(2024, 3, 5)},
      {tcDatHorCFe, "20240305140709", tv::EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)},
  };
  TLeitor l;
  for (const auto& c : casos) {
    l.Grupo = std::string("<C>") + c.conteudo + "</C>";
    EXPECT_EQ(l.rCampo(c.tipo, "C"), c.esperado) << c.conteudo;
  }
  for (const char* ruim : {"2024-13-01", "2024-02-30", "20x4-01-01"}) {
    l.Grupo = std::string("<C>") + ruim + "</C>";
    EXPECT_THROW(l.rCampo(tcDat, "C"), EConvertError) << ruim;
  }
  l.Grupo = "<C>2024-03-05T25:00:00</C>";
  EXPECT_THROW(l.rCampo(tcDatHor, "C"), EConvertError);
  for (TDFeTipoCampo t : {tcBoolStr, tcStrOrig, tcNumStr}) {
    l.Grupo = "<Ativo></Ativo>";
    try {
      l.rCampo(t, "Ativo");
      ADD_FAILURE();
    } catch (const EConvertError&) {
      ADD_FAILURE() << "the plain exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Tag <ATIVO> com conteúdo inválido. ");
    }
  }
  l.Grupo = "<Ativo>true</Ativo>";
  EXPECT_THROW(l.rCampo(tcBoolStr, "Ativo"), Exception);
}

// A date-time that names its zone is held in the machine's local time, as
// every other date-time; one without a zone stands as written. The zone of
// the machine is set here, so that the cases hold on any machine.
TEST(LeitorTest, DateTimeWithAZoneBecomesLocalTime) {
  const char* antigo = std::getenv("TZ");
  const std::string guardado = antigo ? antigo : "";
  struct {
    const char* tz;
    const char* conteudo;
    TDateTime esperado;
  } casos[] = {
      {"<-03>3", "2016-08-12T20:02:36.000Z", tv::EncodeDateTime(2016, 8, 12, 17, 2, 36, 0)},
      {"<-03>3", "2016-08-12T20:02:36-03:00", tv::EncodeDateTime(2016, 8, 12, 20, 2, 36, 0)},
      {"<-03>3", "2016-08-12T20:02:36+00:00", tv::EncodeDateTime(2016, 8, 12, 17, 2, 36, 0)},
      {"<-03>3", "2016-08-12T20:02:36-0200", tv::EncodeDateTime(2016, 8, 12, 19, 2, 36, 0)},
      {"<-03>3", "2016-08-13T01:30:00Z", tv::EncodeDateTime(2016, 8, 12, 22, 30, 0, 0)},
      {"<-03>3", "13/08/2016 01:30:00Z", tv::EncodeDateTime(2016, 8, 12, 22, 30, 0, 0)},
      {"<-03>3", "2016-08-12T20:02:36", tv::EncodeDateTime(2016, 8, 12, 20, 2, 36, 0)},
      {"<-03>3", "2016-08-12T20:02:36.5", tv::EncodeDateTime(2016, 8, 12, 20, 2, 36, 0)},
      {"<-03>3", "2016-08-12T20:02:36 BRT", tv::EncodeDateTime(2016, 8, 12, 20, 2, 36, 0)},
      {"UTC0", "2016-08-12T20:02:36-03:00", tv::EncodeDateTime(2016, 8, 12, 23, 2, 36, 0)},
      {"UTC0", "2016-08-12T20:02:36Z", tv::EncodeDateTime(2016, 8, 12, 20, 2, 36, 0)},
  };
  TLeitor l;
  for (const auto& c : casos) {
    setenv("TZ", c.tz, 1);
    tzset();
    l.Grupo = std::string("<C>") + c.conteudo + "</C>";
    EXPECT_EQ(l.rCampo(tcDatHor, "C"), TDFeVariante(c.esperado)) << c.tz << " " << c.conteudo;
  }
  if (antigo) setenv("TZ", guardado.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(LeitorTest, AttributesAndPosLast) {
  TLeitor l;
  l.Grupo = "<Nfse versao=\"2.01\"><Confirmacao Id='c1'><X a = \" v &amp; w\"/></Confirmacao>";
  EXPECT_EQ(l.rAtributo("versao"), "2.01");
  EXPECT_EQ(l.rAtributo("Confirmacao Id="), "c1");
  EXPECT_EQ(l.rAtributo("a"), "v & w");
  EXPECT_EQ(l.rAtributo("Ausente"), "");
  EXPECT_EQ(l.rAtributo(""), "");
  l.Grupo = "<L Id=\"1\"><R Id=\"2\"/></L>";
  EXPECT_EQ(l.rAtributo("Id"), "1");
  EXPECT_EQ(l.rAtributo("Id", "<R"), "2");
  l.Grupo = "<L Id=\"\"/>";
  EXPECT_EQ(l.rAtributo("Id"), "");
  EXPECT_EQ(l.PosLast(">", "<a><b>"), 6);
  EXPECT_EQ(l.PosLast("", "<a><b>"), 0);
  EXPECT_EQ(l.PosLast("x", "<a><b>"), 0);
  EXPECT_EQ(l.PosLast("b", "ção b"), 5);
}

TEST(LeitorTest, LoadingFiles) {
  const tv::testing::TTempFolder pasta("leitor");
  struct {
    const char* nome;
    std::string bytes;
  } arquivos[] = {
      {"utf8bom.xml", "\xEF\xBB\xBF<a>ção</a>\n<b/>"},
      {"utf8.xml", "<a>ção</a>\r\n<b/>\r\n"},
      {"ansi.xml", "<a>\xE7\xE3o</a>\r<b/>"},
      {"utf16le.xml", std::string("\xFF\xFE<\0a\0>\0\xE7\0\xE3\0o\0<\0/\0a\0>\0\n\0<\0b\0/\0>\0", 32)},
  };
  for (const auto& a : arquivos) {
    tv::testing::WriteFile(pasta / a.nome, a.bytes);
    TLeitor l;
    ASSERT_TRUE(l.CarregarArquivo((pasta / a.nome).string()));
    EXPECT_EQ(l.Arquivo, "<a>ção</a>\r\n<b/>\r\n") << a.nome;
  }
  TLeitor l;
  EXPECT_THROW(l.CarregarArquivo((pasta / "ausente.xml").string()), Exception);
  std::istringstream s("<x>1</x>");
  ASSERT_TRUE(l.CarregarArquivo(s));
  EXPECT_EQ(l.Arquivo, "<x>1</x>");
}

}  // namespace
