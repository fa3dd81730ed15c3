// Answer cleaning, the long NFS-e key and "TabServicos.txt".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "helpers/date_time.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_conversao.h"
#include "platform/process/process.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using namespace NFSeConversao;

namespace {

// Binary mode keeps CR and LF exactly as stored, which the cleaning steps depend on. A file that
// cannot be opened gives an empty string and no error, so a missing fixture shows up later, at the
// first xmllint check.
std::string LerArquivo(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// xmllint's exit status and output for the arguments and the document.
int Xmllint(std::vector<std::string> args, const std::string& xml, std::string& saida) {
  const tv::testing::TTempFolder pasta("nfse_model_xmllint");
  const fs::path arq = pasta / "doc.xml";
  tv::testing::WriteFile(arq, xml);
  // The program name goes in front and the document path at the end, so a call with {"--xpath",
  // expr} becomes "xmllint --xpath expr <path>". The list is taken by value and can be changed
  // freely here.
  args.insert(args.begin(), "xmllint");
  args.push_back(arq.string());
  tv::process::TOpcoesInicio op;
  op.ProcurarNoPath = true;
  return tv::process::ExecutarCapturando(args, saida, op);
}

// The cleaning chain of the answer readers.
std::string Limpar(const std::string& xml, TnfseProvedor p) {
  // Each step works on the text the step before it left. The provider reaches only the prefix and
  // xml:lang steps; the other two treat all answers alike. A blank left inside a tag, as in "<A
  // >", survives the last step, which only looks outside the brackets.
  std::string s = RetirarPrefixosNameSpace(xml, p);
  s = RetirarNameSpacesRetorno(s);
  s = RetirarXmlLang(s, p);
  return RetirarEspacosEntreTags(s);
}

// The four replacements repeated until nothing changes, as the answer
// readers have always done it; the one-pass form must give the same text.
std::string EspacosPorRepeticao(std::string s) {
  // One round is not enough: "a \r <" becomes "a \r<" and then "a <" in the first round, and only
  // the second round gives "a<". A third round changes nothing and returns. The loop ends because
  // every replacement shortens the text.
  for (;;) {
    std::string t = ZAVaUtil::SubstituirTodas(s, " <", "<");
    t = ZAVaUtil::SubstituirTodas(t, "\r<", "<");
    t = ZAVaUtil::SubstituirTodas(t, "> ", ">");
    t = ZAVaUtil::SubstituirTodas(t, ">\r", ">");
    if (t == s) return s;
    s = t;
  }
}

// One input with the exact text expected back, for the functions whose table needs no provider.
struct CasoTexto {
  const char* entrada;
  const char* esperado;
};

}  // namespace

TEST(RetirarPrefixos, TagsLoseTheirPrefixesAttributesAndTextKeepThem) {
  struct Caso {
    const char* entrada;
    TnfseProvedor provedor;
    const char* esperado;
  };
  // Provider rules appear twice, once with the provider that has them and once with one that does
  // not, so a rule that leaks to other providers fails. In the CDATA case only the wrapper and
  // "R$" go: the blanks on both sides of "R$" stay, which is why "Valor  10,00" has two.
  // "<ns2:ns1:A/>" keeps "ns1:" because that prefix is tried while "ns2:" still stands between it
  // and the bracket.
  const Caso casos[] = {
      {"<ns2:A><ns2:B>1</ns2:B></ns2:A>", TnfseProvedor::proNenhum, "<A><B>1</B></A>"},
      {"<A xsi:type=\"ns2:T\">ns2:x</A>", TnfseProvedor::proNenhum, "<A xsi:type=\"ns2:T\">ns2:x</A>"},
      // "soap12:" and "soapenv:" are handled before "s:" and "p:" could cut them.
      {"<soap12:Body/><soapenv:Body/><SOAP-ENV:Body/>", TnfseProvedor::proNenhum, "<Body/><Body/><Body/>"},
      {"<s:Body><p:X/></s:Body>", TnfseProvedor::proNenhum, "<Body><X/></Body>"},
      {"<tipos:A/><tin:B/><nfse:C/><env:D/>", TnfseProvedor::proNenhum, "<A/><B/><C/><D/>"},
      // Letter case counts.
      {"<NS2:A/>", TnfseProvedor::proNenhum, "<NS2:A/>"},
      // In the list's order, each once: a later prefix goes after an earlier
      // one, an earlier one after a later one stays.
      {"<ns1:ns2:A></ns1:ns2:A>", TnfseProvedor::proNenhum, "<A></A>"},
      {"<ns2:ns1:A/><ns1:ns1:B/>", TnfseProvedor::proNenhum, "<ns1:A/><ns1:B/>"},
      {"<<ns1:A>x<", TnfseProvedor::proNenhum, "<<A>x<"},
      // Governa: "tc"/"ts" go only where they begin an element name.
      {"<tcNota><tsNumero>tc1ts</tsNumero></tcNota>", TnfseProvedor::proGoverna, "<Nota><Numero>tc1ts</Numero></Nota>"},
      {"<A Id=\"tcts\">Watson</A>", TnfseProvedor::proGoverna, "<A Id=\"tcts\">Watson</A>"},
      {"<tcNota/>", TnfseProvedor::proGINFES, "<tcNota/>"},
      {"<M><![CDATA[Valor R$ 10,00]]></M>", TnfseProvedor::proNFSeBrasil, "<M>Valor  10,00</M>"},
      {"<M><![CDATA[R$1]]></M>", TnfseProvedor::proSigCorp, "<M>1</M>"},
      {"<M><![CDATA[R$1]]></M>", TnfseProvedor::proMegaSoft, "<M>1</M>"},
      {"<M><![CDATA[R$1]]></M>", TnfseProvedor::proNenhum, "<M><![CDATA[R$1]]></M>"},
      {"<L>http//nfse.gov.br</L>", TnfseProvedor::proEgoverneISS, "<L>https://nfse.gov.br</L>"},
      {"<L>http//nfse.gov.br</L>", TnfseProvedor::proNenhum, "<L>http//nfse.gov.br</L>"},
  };
  for (const Caso& c : casos) EXPECT_EQ(RetirarPrefixosNameSpace(c.entrada, c.provedor), c.esperado) << c.entrada;
  // The single-prefix helper, called directly with a prefix of the caller's choice. It cuts "x:"
  // after "<" and after "</", while the "x:" that follows ">" is text and stays.
  EXPECT_EQ(RetirarPrefixoDasTags("<x:A>x:<x:B/></x:A>", "x:"), "<A>x:<B/></A>");
}

TEST(RetirarNameSpaces, KnownDeclarationsGoOthersStay) {
  // A declaration takes exactly one white-space character with it. In "<A\r\n  xmlns=..." the
  // second blank goes and CR, LF and the first blank remain, hence "<A\r\n >". Where no white
  // space stands directly before "xmlns", as in "bxmlns", nothing is cut, and a declaration whose
  // value never ends is left as it is.
  const CasoTexto casos[] = {
      {"<A xmlns=\"\"/>", "<A/>"},
      {"<A xmlns=\"http://www.abrasf.org.br/nfse.xsd\"/>", "<A/>"},
      {"<A xmlns=\"http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd\"/>", "<A/>"},
      {"<A xmlns=\"http://www.issnetonline.com.br/webserviceabrasf/vsd/tipos_complexos.xsd\"/>", "<A/>"},
      {"<A xmlns=\"http://www.issnetonline.com.br/webserviceabrasf/vsd/servico_enviar_lote_rps_resposta.xsd\"/>",
       "<A/>"},
      {"<A xmlns=\"https://nfse.municipio.gov.br/Nfse/arquivos/nfse_3.xsd\"/>", "<A/>"},
      {"<A xmlns=\"FISS-LEX\"/>", "<A/>"},
      // Other namespaces, prefixed declarations and deeper paths stay.
      {"<A xmlns=\"http://tempuri.org/\"/>", "<A xmlns=\"http://tempuri.org/\"/>"},
      {"<A xmlns:n=\"http://www.abrasf.org.br/nfse.xsd\"/>", "<A xmlns:n=\"http://www.abrasf.org.br/nfse.xsd\"/>"},
      {"<A xmlns=\"http://h/x/nfse.xsd\"/>", "<A xmlns=\"http://h/x/nfse.xsd\"/>"},
      {"<A xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><B xmlns=\"\">1</B></A>", "<A><B>1</B></A>"},
      {"<A xmlns=\"", "<A xmlns=\""},
      // Any white space before the declaration, the character before it going with it.
      {"<A\txmlns=\"\"/>", "<A/>"},
      {"<A\r\n  xmlns=\"http://www.abrasf.org.br/nfse.xsd\">1</A>", "<A\r\n >1</A>"},
      {"<A\nxmlns=\"FISS-LEX\"/>", "<A/>"},
      {"<A bxmlns=\"\"/>", "<A bxmlns=\"\"/>"},
  };
  for (const CasoTexto& c : casos) EXPECT_EQ(RetirarNameSpacesRetorno(c.entrada), c.esperado) << c.entrada;
  // Only the value "pt-BR" is removed; another language keeps its attribute.
  EXPECT_EQ(RetirarXmlLang("<T xml:lang=\"pt-BR\">x</T><U xml:lang=\"en\"/>", TnfseProvedor::proNenhum),
            "<T>x</T><U xml:lang=\"en\"/>");
  // Line feed, tab and CR count as the white space before the attribute, and one such character
  // goes with each. Both attributes of the first tag are removed, leaving "\n " from the original
  // "\n  ". The name "axml:lang" is a different attribute and must survive.
  EXPECT_EQ(RetirarXmlLang("<T\n  xml:lang=\"pt-BR\"\txml:lang=\"pt-BR\">x</T><U\rxml:lang=\"pt-BR\"/>"
                           "<V axml:lang=\"pt-BR\"/>",
                           TnfseProvedor::proNenhum),
            "<T\n >x</T><U/><V axml:lang=\"pt-BR\"/>");
  // The two inputs differ only in the first letter of the tag, so the answer depends on letter
  // case: "Cidade" means "1" and "cidade" means "2".
  EXPECT_EQ(VersaoXMLDoRetorno("<a><Cidade>1</Cidade></a>"), "1");
  EXPECT_EQ(VersaoXMLDoRetorno("<a><cidade>1</cidade></a>"), "2");
}

TEST(RetirarEspacosEntreTags, RunsNextToBracketsGoLineFeedsAndTabsStay) {
  // Only blanks and CRs directly before "<" or directly after ">" are removed. In "<a> \n
  // <b/></a>" the line feed ends both runs, so it stays while the blank on each side goes. In
  // "texto   < x" the blank after "<" is inside the tag and stays, and text with no bracket at all
  // is untouched.
  const CasoTexto casos[] = {
      {"", ""},
      {"<a>   \r\r  <b>x y</b> \r </a>", "<a><b>x y</b></a>"},
      {"<a>\n<b/>\t</a>", "<a>\n<b/>\t</a>"},
      {"<a> \n <b/></a>", "<a>\n<b/></a>"},
      {"texto   < x", "texto< x"},
      {"> a <", ">a<"},
      {"   ", "   "},
  };
  for (const CasoTexto& c : casos) EXPECT_EQ(RetirarEspacosEntreTags(c.entrada), c.esperado) << c.entrada;

  // Same text as the repeated passes over random mixtures of the characters that matter.
  std::mt19937 rng(29);
  // The blank is listed twice to make runs of blanks more frequent. This is an array of characters
  // without a terminator, so sizeof gives the number of choices, 8, and the index below stays in
  // range.
  const char alfabeto[] = {' ', ' ', '\r', '\n', '<', '>', 'a', '\t'};
  for (int n = 0; n < 2000; ++n) {
    std::string s;
    // Lengths run from 0 to 39, so empty strings are tried too. The generator has a fixed seed,
    // which gives the same 2000 strings in each run and makes a failure repeatable.
    const int tam = static_cast<int>(rng() % 40);
    for (int i = 0; i < tam; ++i) s += alfabeto[rng() % sizeof(alfabeto)];
    // Stops at the first difference; the square brackets in the message make leading and trailing
    // blanks visible.
    ASSERT_EQ(RetirarEspacosEntreTags(s), EspacosPorRepeticao(s)) << '[' << s << ']';
  }

  // A padded answer of 200 KB stays linear.
  const std::string grande = "<a>" + std::string(100000, ' ') + "<b>" + std::string(100000, 'x') + "</b></a>";
  // A steady clock, so that a change of the system time during the run cannot distort the
  // measurement.
  const auto t0 = std::chrono::steady_clock::now();
  const std::string limpo = RetirarEspacosEntreTags(grande);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  // Only the blanks between the two opening tags may go: 200014 bytes come in and 100014 must come
  // out.
  EXPECT_EQ(limpo.size(), grande.size() - 100000);
  // Dropping one blank per pass would mean 100000 passes over this text, which cannot fit the
  // limit. The time is elapsed time, not processor time, so load on the machine counts as well.
  EXPECT_LT(ms.count(), 50);
}

TEST(LimpezaDoRetorno, FixturesComeOutWellFormedWithoutNamespaces) {
  struct Caso {
    const char* arquivo;
    TnfseProvedor provedor;
    const char* xpath;
    const char* valor;
  };
  // The paths use bare element names. In XPath 1.0 these match only elements in no namespace, so a
  // prefix or default declaration left behind makes a lookup come back empty. Several values
  // contain "ns2:", "soap:", "tc" or "ts" as text, which the cleaning must not touch.
  const Caso casos[] = {
      {"retorno_soap11.xml", TnfseProvedor::proABRASFv2, "string(/Envelope/Body/ConsultarNfseRpsResposta/CompNfse/Nfse/InfNfse/Numero)", "123"},
      {"retorno_soap11.xml", TnfseProvedor::proABRASFv2, "string(//InfNfse/CodigoVerificacao)", "tcts-ns2:ABC"},
      {"retorno_soap11.xml", TnfseProvedor::proABRASFv2, "string(//Observacao)", "Texto com ns2: e soap: dentro"},
      {"retorno_soap12.xml", TnfseProvedor::proISSNet, "string(//Fault/Reason/Text)", "Lote    nao encontrado"},
      {"retorno_soap12.xml", TnfseProvedor::proISSNet, "string(//ListaMensagemRetorno/MensagemRetorno/Codigo)", "E4"},
      {"retorno_soap12.xml", TnfseProvedor::proISSNet, "string(/Envelope/Body/EnviarLoteRpsResposta/Protocolo)", "P-1"},
      {"retorno_governa.xml", TnfseProvedor::proGoverna, "string(/Envelope/Body/RetornoNota/CodVerificacao)", "Watson-tc-ts-Gutsche"},
      {"retorno_governa.xml", TnfseProvedor::proGoverna, "string(//Prestador/Cnpj)", "11222333000181"},
  };
  for (const Caso& c : casos) {
    // The folder is a macro that has to be defined when this test is compiled. Each case cleans
    // its file again, with its own provider.
    const std::string limpo = Limpar(LerArquivo(fs::path(NFSE_MODEL_TESTDATA_DIR) / c.arquivo), c.provedor);
    std::string saida;
    // Well-formedness comes first and ends the test on failure, since an XPath result from a
    // broken document would say nothing. The cleaned text is printed to show where it broke.
    ASSERT_EQ(Xmllint({"--noout"}, limpo, saida), 0) << c.arquivo << "\n" << limpo;
    // Looks for default declarations only; a prefixed one such as xmlns:n= would not be found by
    // this search.
    EXPECT_EQ(limpo.find("xmlns=\""), std::string::npos) << limpo;
    ASSERT_EQ(Xmllint({"--xpath", c.xpath}, limpo, saida), 0) << c.arquivo << " " << c.xpath;
    // Drops the one line feed that xmllint prints after a result. Blanks that belong to the value
    // stay and are compared.
    if (!saida.empty() && saida.back() == '\n') saida.pop_back();
    EXPECT_EQ(saida, c.valor) << c.arquivo << " " << c.xpath;
  }
}

TEST(MontarChaveNFSe, FieldsInOrderNeverCut) {
  const TDateTime marco2021 = tv::EncodeDate(2021, 3, 15);
  const std::string chave = MontarChaveNFSe(35, marco2021, "11222333000181", 123, 56);
  // The literals are split by field: state code, two-digit year and month, CNPJ, the last argument
  // in two digits, and the number padded to fifteen. March 2021 therefore gives "2103", and the
  // length is 2 + 4 + 14 + 2 + 15 = 37.
  EXPECT_EQ(chave, "35" "2103" "11222333000181" "56" "000000000000123");
  EXPECT_EQ(chave.size(), 37u);
  // A masked CNPJ gives the same key: no separator can reach the file name.
  EXPECT_EQ(MontarChaveNFSe(35, marco2021, "11.222.333/0001-81", 123, 56), chave);
  // Two numbers that share their first fifteen digits keep distinct keys.
  const std::string a = MontarChaveNFSe(35, marco2021, "11222333000181", 1234567890123456, 56);
  // Both numbers have sixteen digits. Cut to fifteen, each would read 123456789012345 and two
  // different notes would share a key.
  const std::string b = MontarChaveNFSe(35, marco2021, "11222333000181", 1234567890123457, 56);
  EXPECT_NE(a, b);
  // The number begins at offset 22, after 2 + 4 + 14 + 2 characters. Fifteen is thus a minimum
  // width, and this key is 38 characters long.
  EXPECT_EQ(a.substr(22), "1234567890123456");
  // Small values are padded to two digits: 5 gives "05", 2009 gives "09" and 1 gives "01". An
  // empty CNPJ adds nothing, not even padding, so the key shrinks to 23 characters, and number 0
  // still fills its fifteen places.
  EXPECT_EQ(MontarChaveNFSe(5, tv::EncodeDate(2009, 12, 1), "", 0, 1), "05" "0912" "01" "000000000000000");
}

TEST(DescricaoDaTabServicos, LeadingCodeTokenMatchesWholly) {
  const tv::testing::TTempFolder temporaria("nfse_model_tabservicos");
  const fs::path& pasta = temporaria.Path();
  // Windows-1252 text, CR LF line ends.
  std::ofstream(pasta / "TabServicos.txt", std::ios::binary)
      << "1010 Servico de mil e dez\r\n"
      << "101\r\n"
      << "  101   Analise e desenvolvimento de sistemas.  \r\n"
      << "1.02 Programa\xe7\xe3o.\r\n"
      << "Texto que cita 103 no meio\r\n"
      << "103\t- Processamento\r\n";
  struct Caso {
    const char* codigo;
    const char* esperado;
  };
  // The first word of a line, with its points ignored, must equal the whole code: "102" and "1.02"
  // both find the "1.02" line, while "10" finds neither 101 nor 1010. A code in mid-line does not
  // count. Blanks around the description are trimmed, but the hyphen after the tab belongs to it.
  const Caso casos[] = {
      {"101", "Analise e desenvolvimento de sistemas."},  // not the 1010 line, not the bare "101" line
      {"1010", "Servico de mil e dez"},
      {"102", "Programação."},
      {"1.02", "Programação."},
      {"103", "- Processamento"},
      {"10", ""},
      {"", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(DescricaoDaTabServicos(c.codigo, pasta), c.esperado) << c.codigo;
  // A folder that does not exist gives an empty description, not an exception.
  EXPECT_EQ(DescricaoDaTabServicos("101", pasta / "nenhuma"), "");

  // UTF-8, with or without a byte-order mark, is read as UTF-8: the first
  // line matches too.
  for (const char* inicio : {"\xEF\xBB\xBF", ""}) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the lookups below open it. Each round replaces the former content.
    std::ofstream(pasta / "TabServicos.txt", std::ios::binary)
        << inicio << "102 Programação.\r\n103 Manutenção\n";
    EXPECT_EQ(DescricaoDaTabServicos("102", pasta), "Programação.") << inicio;
    // The same path gave "- Processamento" for 103 above, so this also shows that the file is read
    // again after a change. The line ends in a bare LF, which must work like CR LF.
    EXPECT_EQ(DescricaoDaTabServicos("103", pasta), "Manutenção") << inicio;
  }
}
