/*
 * Checks what the XML writer produces, text and alerts alike, mostly by comparing whole strings.
 * Groups and fields are appended to ArquivoFormatoXML as they are called, while problems with a
 * value go to ListaDeAlertas and usually leave the element written. Options and both outputs live
 * in the TGerador, so they carry over from one call to the next: tables share one writer that is
 * cleared for each case, and option changes come after the cases that need the defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dfe/base/gerador.h"
#include "helpers/date_time.h"
#include "testing/temp_folder.h"

namespace {

using enum TDFeTipoCampo;

struct Campo {
  TDFeTipoCampo tipo;
  // In the order wCampo takes them. With `oc` 0 an empty or zero value is left out silently; with
  // 1 it is written, with an alert if empty text falls short of a minimum above 0; with -1 even a
  // filled value is not written.
  int16_t min, max, oc;
  TDFeVariante valor;
  std::string xml;     // what is written
  std::string alerta;  // the alert line, "" for none
};

// One field written alone, with the default options unless the test sets them.
void Conferir(const Campo& c, TGerador& g) {
  // Only the outputs are cleared; options set by the test stay in force for the next case.
  g.ArquivoFormatoXML.clear();
  g.ListaDeAlertas.clear();
  g.wCampo(c.tipo, "", "X", c.min, c.max, c.oc, c.valor);
  EXPECT_EQ(g.ArquivoFormatoXML, c.xml) << c.valor.AsString();
  const std::string alerta = g.ListaDeAlertas.empty() ? "" : g.ListaDeAlertas.back();
  EXPECT_EQ(alerta, c.alerta) << c.valor.AsString();
  // Together with the check of the last alert, this makes it the only one.
  EXPECT_LE(g.ListaDeAlertas.size(), 1u) << c.valor.AsString();
}

TEST(GeradorTest, GroupAndFieldsGolden) {
  TGerador g;
  g.wGrupo("Rps");
  g.wCampo(tcStr, "", "Numero", 1, 15, 1, 10);
  g.wCampo(tcDe2, "", "Valor", 1, 15, 1, 1500);
  // Empty with occurrence 0, so Obs leaves no trace in the expected text.
  g.wCampo(tcStr, "", "Obs", 0, 255, 0, "");
  g.wGrupo("/Rps");
  EXPECT_EQ(g.ArquivoFormatoXML, "<Rps><Numero>10</Numero><Valor>1500.00</Valor></Rps>");
  EXPECT_TRUE(g.ListaDeAlertas.empty());
  EXPECT_EQ(g.TagNivel, "");
}

TEST(GeradorTest, AlertLineByteForByte) {
  TGerador g;
  g.wGrupo("Rps");
  g.wGrupo("InfRps");
  g.wCampo(tcStr, "", "Numero", 1, 15, 1, "");
  // Stops the test before the list is indexed if the alert is absent.
  ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(g.ListaDeAlertas[0], "TAG:<Rps><InfRps> ID:/Numero() - Nenhum valor informado.");
  // "AB" has two characters against a minimum of 3. The path in the alert is that of the groups
  // still open, and the description is trimmed.
  g.wCampo(tcStr, "E07", "Serie", 3, 5, 1, "AB", " Série do RPS ");
  EXPECT_EQ(g.ListaDeAlertas[1],
            "TAG:<Rps><InfRps> ID:E07/Serie(Série do RPS) - Tamanho menor que o mínimo "
            "permitido [AB].");
}

TEST(GeradorTest, TextFields) {
  TGerador g;
  const std::string setenta(70, 'a');
  // A size alert does not cut or hold back the text: the 70 letters are written whole against a
  // limit of 60. An empty optional field gives no alert even with a minimum of 3. With QuebraLinha
  // at its default, a line break simply vanishes ("Acaofim").
  const Campo casos[] = {
      {tcStr, 1, 5, 1, "A & B", "<X>A &amp; B</X>", ""},  // limit checked before escaping
      {tcStr, 1, 60, 0, "  abc  ", "<X>abc</X>", ""},
      {tcStr, 1, 60, 0, "   ", "", ""},
      {tcStr, 1, 60, 1, "   ", "<X/>", "TAG: ID:/X() - Nenhum valor informado."},
      {tcStr, 0, 60, 1, "", "<X/>", ""},
      {tcStr, 1, 60, -1, "abc", "", ""},
      {tcStr, 1, 60, 0, setenta, "<X>" + setenta + "</X>",
       "TAG: ID:/X() - Tamanho maior que o máximo permitido [" + setenta + "]."},
      {tcStr, 3, 60, 0, "AB", "<X>AB</X>",
       "TAG: ID:/X() - Tamanho menor que o mínimo permitido [AB]."},
      {tcStr, 3, 60, 0, "", "", ""},
      {tcStr, 1, 60, 0, "Ação\r\nfim", "<X>Acaofim</X>", ""},
      {tcStrOrig, 1, 60, 0, " a ", "<X>a</X>", ""},  // untrimmed value, trimmed by the escaping
      {tcNumStr, 5, 9, 0, " 42 ", "<X>00042</X>", ""},
      {tcNumStr, 3, 9, 0, "-5", "<X>-05</X>", ""},
      {tcEsp, 1, 9, 0, "0123", "<X>0123</X>", ""},
      {tcEsp, 1, 9, 0, "12a", "<X>12a</X>", "TAG: ID:/X() - Conteúdo inválido."},
      {tcBoolStr, 1, 5, 0, true, "<X>true</X>", ""},
      {tcStr, 1, 5, 0, 'S', "<X>S</X>", ""},
      {tcBoolStr, 1, 5, 0, "False", "<X>false</X>", ""},
      {tcDatHorCFe, 1, 5, 0, 123, "<X></X>", ""},
  };
  for (const Campo& c : casos) Conferir(c, g);
  g.Opcoes.RetirarAcentos = false;
  g.Opcoes.QuebraLinha = ";";
  Conferir({tcStr, 1, 60, 0, "Ação\nfim", "<X>Ação;fim</X>", ""}, g);
  // This call does not go through Conferir, so the earlier output has to be cleared by hand.
  g.ArquivoFormatoXML.clear();
  g.wCampo(tcStr, "", "X", 1, 60, 0, "<a>&amp;</a>", "", false);
  EXPECT_EQ(g.ArquivoFormatoXML, "<X><a>&amp;</a></X>");  // a fragment the system built
  // Text that is no boolean raises, whereas bad text in a number field only gives an alert and
  // writes zero.
  EXPECT_THROW(g.wCampo(tcBoolStr, "", "X", 1, 5, 0, "talvez"), EConvertError);
}

TEST(GeradorTest, NumberFields) {
  TGerador g;
  // Rounding follows the decimal digits, not the binary value: 1.005 is stored slightly below
  // itself and still gives 1.01. The size limit is measured before decimals are filled in: 12.5
  // counts as the four characters "12,5" and fits 4, though "12.50" is written. The minimum counts
  // the sign for tcInt (-5 at 3 gives -05) but not for decimals (-1.5 at 5 gives -01.50).
  const Campo casos[] = {
      {tcInt, 3, 9, 0, 7, "<X>007</X>", ""},
      {tcInt, 0, 9, 0, 0, "", ""},
      {tcInt, 0, 9, 1, 0, "<X>0</X>", ""},
      {tcInt, 0, 9, 2, 0, "<X>0</X>", ""},  // above 1: a zero is written
      {tcInt, 3, 9, 0, -5, "<X>-05</X>", ""},
      {tcInt, 1, 9, 1, "12", "<X>12</X>", ""},
      {tcInt, 2, 9, 1, "abc", "<X>00</X>", "TAG: ID:/X() - Conteúdo inválido."},
      {tcInt, 1, 15, 1, int64_t{123456789012345}, "<X>123456789012345</X>", ""},  // past 32 bits
      {tcDe2, 1, 15, 1, 1234.5, "<X>1234.50</X>", ""},
      {tcDe2, 1, 15, 1, 0.125, "<X>0.13</X>",
       "TAG: ID:/X() - Numero máximo de casas decimais permitidas 2."},
      {tcDe2, 1, 15, 1, 0.1 + 0.2, "<X>0.30</X>", ""},  // binary noise is no lost decimal
      {tcDe2, 1, 15, 1, 1.005, "<X>1.01</X>",
       "TAG: ID:/X() - Numero máximo de casas decimais permitidas 2."},
      {tcDe2, 1, 15, 1, Currency::FromRaw(12345), "<X>1.23</X>",
       "TAG: ID:/X() - Numero máximo de casas decimais permitidas 2."},
      {tcDe2, 1, 15, 1, Currency::FromRaw(12300), "<X>1.23</X>", ""},
      {tcDe4, 1, 15, 1, 0.5, "<X>0.5000</X>", ""},
      {tcDe2, 1, 4, 1, 12.5, "<X>12.50</X>", ""},  // the limit counts the separator
      {tcDe2, 1, 4, 1, 123.45, "<X>123.45</X>",
       "TAG: ID:/X() - Tamanho maior que o máximo permitido [123,45]."},
      {tcDe2, 1, 15, 0, 0, "", ""},
      {tcDe2, 1, 15, 1, 0, "<X>0.00</X>", ""},
      {tcDe2, 5, 15, 1, -1.5, "<X>-01.50</X>", ""},  // the sign first, then the zeros
      {tcDe2, 1, 15, 1, "12,5", "<X>12.50</X>", ""},
      {tcDe3, 1, 15, 1, "x", "<X>0.000</X>", "TAG: ID:/X() - Conteúdo inválido."},
      {tcDe6, 1, 15, 0, "", "", ""},
  };
  for (const Campo& c : casos) Conferir(c, g);
  g.Opcoes.DecimalChar = ',';
  Conferir({tcDe2, 1, 15, 1, 1234.5, "<X>1234,50</X>", ""}, g);
  Conferir({tcDe3, 1, 15, 1, "x", "<X>0,000</X>", "TAG: ID:/X() - Conteúdo inválido."}, g);
  // The separator is put back first, because the option would otherwise apply to the next cases
  // too.
  g.Opcoes.DecimalChar = '.';
  // Decimals are dropped only when they are all zero: 12 loses them, 12.5 is still written as
  // 12.50.
  g.Opcoes.SuprimirDecimais = true;
  Conferir({tcDe2, 1, 15, 1, 12, "<X>12</X>", ""}, g);
  Conferir({tcDe2, 1, 15, 1, 12.5, "<X>12.50</X>", ""}, g);
}

TEST(GeradorTest, DateAndTimeFields) {
  TGerador g;
  const TDateTime d = tv::EncodeDate(2024, 3, 5);
  // The 750 milliseconds show that the time is cut and not rounded: the seconds stay at 09.
  const TDateTime dh = tv::EncodeDateTime(2024, 3, 5, 14, 7, 9, 750);
  // Day zero counts as no date, whatever the time, and midnight counts as no time, so an optional
  // tcHor field at 00:00:00 is left out. Dates given as text are read day first.
  const Campo casos[] = {
      {tcDat, 10, 10, 1, 0.0, "<X/>", "TAG: ID:/X() - Nenhum valor informado."},
      {tcDat, 10, 10, 1, d, "<X>2024-03-05</X>", ""},
      {tcDatVcto, 10, 10, 1, d, "<X>05/03/2024</X>", ""},
      {tcDatCFe, 8, 8, 1, d, "<X>20240305</X>", ""},
      {tcDatHor, 19, 19, 1, dh, "<X>2024-03-05T14:07:09</X>", ""},
      {tcDatHor, 19, 19, 0, tv::EncodeTime(10, 0, 0, 0), "", ""},  // zero date, any time
      {tcHor, 8, 8, 1, dh, "<X>14:07:09</X>", ""},
      {tcHorCFe, 6, 6, 1, dh, "<X>140709</X>", ""},
      {tcHor, 8, 8, 0, d, "", ""},  // midnight is empty
      {tcDat, 10, 10, 1, "05/03/2024", "<X>2024-03-05</X>", ""},
  };
  for (const Campo& c : casos) Conferir(c, g);
  // A date that does not exist raises instead of giving an alert.
  EXPECT_THROW(g.wCampo(tcDat, "", "X", 1, 10, 1, "31/02/2024"), EConvertError);
}

TEST(GeradorTest, IndentationPrefixAttributesAndPath) {
  TGerador g;
  g.Opcoes.IdentarXML = true;
  g.wGrupo("A");
  g.wGrupo("B");
  // The attribute text is trimmed and set after the name, and an empty element keeps it.
  g.wCampo(tcStr, "", "C", 1, 5, 1, "", "", true, "  x=\"1\" ");
  g.wGrupo("/B");
  g.wGrupo("/A");
  EXPECT_EQ(g.ArquivoFormatoXML, "<A>\r\n   <B>\r\n      <C x=\"1\"/>\r\n   </B>\r\n</A>\r\n");
  // The level must return to zero once every group is closed, or later groups would start
  // indented.
  EXPECT_EQ(g.Opcoes.NivelIdentacao, 0);

  TGerador p;
  // The prefix goes on opening and closing tags and also into the path; callers pass names without
  // it.
  p.Prefixo = "ns1:";
  p.Opcoes.TagVaziaNoFormatoResumido = false;
  p.wGrupo("Rps");
  p.wCampo(tcStr, "", " Numero ", 1, 5, 1, 3);
  p.wCampo(tcStr, "", "Serie", 0, 5, 1, "", "", true, "x=\"1\"");
  EXPECT_EQ(p.TagNivel, "<ns1:Rps>");
  p.wGrupo("/Rps");
  EXPECT_EQ(p.ArquivoFormatoXML,
            "<ns1:Rps><ns1:Numero>3</ns1:Numero><ns1:Serie x=\"1\"></ns1:Serie></ns1:Rps>");
  EXPECT_EQ(p.TagNivel, "");

  TGerador n;
  // The entry matches the start of the tag text, so the NFSe group is written but stays out of the
  // path.
  n.IgnorarTagNivel = "|NFSe xmlns|";
  n.wGrupo("NFSe xmlns=\"urn:x\"");
  n.wGrupo("InfRps Id=\"R1\"");
  n.wGrupo("det nItem=\"1\"");
  n.wGrupo("prod");
  EXPECT_EQ(n.TagNivel, "<InfRps Id=\"R1\"><det nItem=\"1\"><prod>");
  n.wGrupo("/prod");
  n.wGrupo("/det");
  EXPECT_EQ(n.TagNivel, "<InfRps Id=\"R1\">");
  n.wGrupo("/InfRps");  // its entry goes, attributes and all
  EXPECT_EQ(n.TagNivel, "");
  n.wGrupo("/NFSe");
  EXPECT_EQ(n.ArquivoFormatoXML,
            "<NFSe xmlns=\"urn:x\"><InfRps Id=\"R1\"><det nItem=\"1\"><prod></prod></det>"
            "</InfRps></NFSe>");
  TGerador m;  // a closing tag takes its own name's entry, not a longer name's
  m.wGrupo("InfRpsX");
  m.wGrupo("InfRps Id=\"R2\"");
  m.wGrupo("/InfRps");
  EXPECT_EQ(m.TagNivel, "<InfRpsX>");

  TGerador v;
  // In this mode the field is checked and its alert recorded, but its element is not written;
  // group tags still are.
  v.Opcoes.SomenteValidar = true;
  v.wGrupo("A");
  v.wCampo(tcStr, "", "B", 1, 5, 1, "");
  v.wGrupo("/A");
  EXPECT_EQ(v.ArquivoFormatoXML, "<A></A>");
  EXPECT_EQ(v.ListaDeAlertas.size(), 1u);
}

TEST(GeradorTest, CnpjCpf) {
  // The digit count picks the element: 4 and 11 digits give CPF, 12 to 14 give CNPJ, and an empty
  // required number gives CNPJ. Filling with zeros does not make a number valid: 13 digits become
  // 01222333000181 and still raise the alert. Without filling, the wrong length adds a second one.
  struct {
    const char* numero;
    bool obrigatorio, zeros;
    const char* xml;
    std::vector<std::string> alertas;
  } casos[] = {
      {"111.444.777-35", true, true, "<CPF>11144477735</CPF>", {}},
      {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
      {"1222333000181", true, true, "<CNPJ>01222333000181</CNPJ>",
       {"TAG: ID:/CNPJ(CNPJ) - Conteúdo inválido."}},
      {"122233300018", true, false, "<CNPJ>122233300018</CNPJ>",
       {"TAG: ID:/CNPJ(CNPJ) - Conteúdo inválido.", "TAG: ID:-/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido."}},
      {"", true, true, "<CNPJ>00000000000000</CNPJ>", {"TAG: ID:/CNPJ(CNPJ) - Conteúdo inválido."}},
      {"", false, true, "", {}},
      {"1234", true, true, "<CPF>00000001234</CPF>", {"TAG: ID:/CPF(CPF) - Conteúdo inválido."}},
  };
  for (const auto& c : casos) {
    // A new writer for each case keeps the alerts of one number out of the next comparison.
    TGerador g;
    g.wCampoCNPJCPF("", "", c.numero, c.obrigatorio, c.zeros);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml) << c.numero;
    EXPECT_EQ(g.ListaDeAlertas, c.alertas) << c.numero;
  }
  TGerador g;
  g.wCampoCNPJ("C02", "11.222.333/0001-81", 1058, true);
  // Unlike wCampoCNPJCPF above, no zeros are added, so 1234 raises both the size and the content
  // alert. The third argument matters: with 1 instead of 1058 the number is not written and the
  // element is empty, without an alert.
  g.wCampoCPF("C03", "1234", 1058, true);
  g.wCampoCPF("C04", "123", 1, true);
  EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>11222333000181</CNPJ><CPF>1234</CPF><CPF/>");
  EXPECT_EQ(g.ListaDeAlertas,
            (std::vector<std::string>{
                "TAG: ID:C03/CPF(CPF) - Tamanho menor que o mínimo permitido [1234].",
                "TAG: ID:C03/CPF(CPF) - Conteúdo inválido."}));
}

TEST(GeradorTest, TxtFormFillsTheLayoutAndSavesAnsi) {
  // With no layout loaded, the text form stays empty even after a field was written.
  TGerador vazio;
  vazio.wGrupo("A", "A");
  vazio.wCampo(tcStr, "", "B", 0, 5, 1, "x");
  vazio.gtAjustarRegistros("1");
  EXPECT_EQ(vazio.ArquivoFormatoTXT, "");

  TGerador g;
  // The two escaped bytes are one character in UTF-8; it ends a field name in the layout. NUM
  // receives 12, SER was not written and stays empty, and ^ID^ takes the 77 given to
  // gtAjustarRegistros. Group B has no field and leaves no line.
  g.LayoutArquivoTXT = {"<A>NOTA|NUM\xC2\xA8|SER\xC2\xA8|^ID^", "<B>ITEM|COD\xC2\xA8"};
  g.wGrupo("A", "A");
  g.wCampo(tcStr, "", "NUM", 0, 5, 1, "12");
  g.wGrupo("B", "B");
  g.wGrupo("/B");
  g.wGrupo("/A");
  g.gtAjustarRegistros("77");
  EXPECT_EQ(g.ArquivoFormatoTXT, "NOTa|12||77\r\n");

  const tv::testing::TTempFolder pasta("gerador");
  TGerador x;
  x.wCampo(tcStr, "", "N", 0, 9, 1, "Ação", "", true, {});
  // Options apply when a field is written, so the first element has already lost its accents and
  // only the second keeps them.
  x.Opcoes.RetirarAcentos = false;
  x.wCampo(tcStr, "", "N", 0, 9, 1, "Ação", "", true, {});
  ASSERT_TRUE(x.SalvarArquivo((pasta / "a.xml").string()));
  // The file is in Windows-1252, where ç and ã take one byte each (E7 and E3) instead of two, and
  // saving adds a final CR LF.
  EXPECT_EQ(tv::testing::ReadFile(pasta / "a.xml"), "<N>Acao</N><N>A\xE7\xE3o</N>\r\n");
}

}  // namespace
