// The request-message generator: the data part of each provider form, the
// shared attribute texts, the providers whose result is empty, escaping of
// outside values, credentials kept out of alerts, and a signed RPS that stays
// verifiable inside a batch, embedded RPS without their XML declaration, and
// the cancellation identifier's CNPJ in digits.
#include "nfse_writers/nfse_gerador_msg.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <functional>
#include <set>

#include "dfe/ssl/dfe_ssl.h"
#include "helpers/date_time.h"
#include "nfse_model/nfse_conversao.h"
#include "testing/certs/certificados_teste.h"
#include "testing/temp_folder.h"

using P = TnfseProvedor;

namespace {

// These are the digits of the punctuated number that Preencher hands to SetCNPJ. Expected texts
// are built from this constant, so the two values must change together; a new number in one place
// alone fails nearly all the exact comparisons.
const std::string kCnpj = "12345678000195";

// The inputs every test starts from: version 2, identifier "Id", data version
// 2.02, batch 1, one RPS, a fixed clock.
void Preencher(TNFSeG& g, P p) {
  g.Provedor = p;
  // Version 2 is the starting point, and a case that needs the older layout sets ve100 in its own
  // adjustment. The difference shows in ABRASFv2's batch, where ve200 wraps the issuer as CpfCnpj
  // around Cnpj and ve100 writes a bare Cnpj.
  g.VersaoNFSe = TVersaoNFSe::ve200;
  g.Identificador = "Id";
  g.VersaoDados = "2.02";
  g.NumeroLote = "1";
  // The number goes in with its punctuation on purpose, so that each expected text holding plain
  // digits also proves that the setter reduced it.
  g.SetCNPJ("12.345.678/0001-95");
  g.IM = "123";
  g.QtdeNotas = 1;
  g.Notas = "<Rps>R</Rps>";
  // ObterIdEntidade has no entry for this municipality and returns an empty text, which is why
  // Equiplano cases either expect an empty idEntidade element or switch to 4102307, which gives
  // 23.
  g.CodMunicipio = 3550308;
  g.VersaoXML = "1";
  g.RazaoSocial = "Empresa";
  g.NumeroRps = "7";
  g.SerieRps = "A";
  g.TipoRps = "1";
  g.NumeroNFSe = "42";
  g.CodigoCanc = "1";
  g.MotivoCanc = "Erro";
  g.Protocolo = "P9";
  g.IdCanc = "c1";
  g.UserWeb = "usu";
  g.SenhaWeb = "sen";
  g.ChaveAcessoPrefeitura = "chave";
  g.SetCNPJPrefeitura("11.222.333/0001-81");
  // The clock is a replaceable function, and pinning it makes the texts that carry the current
  // moment repeatable. It yields "06052024_070809" in Siam's batch identifier and "2024-05-06
  // 07:08:09" in Infisc's dhTrans. Without it those comparisons would change with every run.
  g.Agora = [] { return tv::EncodeDateTime(2024, 5, 6, 7, 8, 9, 0); };
  // Dates are numeric values in which zero means "not given". Tests that want a query without a
  // period set them back to 0, so a case that keeps these defaults must expect the filters that
  // they produce.
  g.DataInicial = tv::EncodeDate(2024, 5, 1);
  g.DataFinal = tv::EncodeDate(2024, 5, 31);
  // The half unit makes the decimal formatting visible: the Cabecalho of the IssDSF batch shows it
  // as 1500.50. The SP batch case replaces it with a whole 1500, because that form is expected to
  // write the amount without decimals.
  g.ValorTotalServicos = Currency::FromDouble(1500.5);
}

using TMensagem = std::function<std::string(TNFSeG&)>;

// Pairs a short name with the generator method it stands for, so that tests can pick a message by
// text and print that text on failure. The escaping test walks this list, so a message method
// added to the class gets that coverage once it has an entry here.
const std::vector<std::pair<std::string, TMensagem>>& Mensagens() {
  // The list is built on the first call and lives until the program ends, which is what makes
  // returning a reference to it valid.
  static const std::vector<std::pair<std::string, TMensagem>> m = {
      {"EnviarLote", [](TNFSeG& g) { return g.Gera_DadosMsgEnviarLote(); }},
      {"EnviarSincrono", [](TNFSeG& g) { return g.Gera_DadosMsgEnviarSincrono(); }},
      {"GerarNFSe", [](TNFSeG& g) { return g.Gera_DadosMsgGerarNFSe(); }},
      {"CancelarNFSe", [](TNFSeG& g) { return g.Gera_DadosMsgCancelarNFSe(); }},
      {"SubstituirNFSe", [](TNFSeG& g) { return g.Gera_DadosMsgSubstituirNFSe(); }},
      {"ConsSitLote", [](TNFSeG& g) { return g.Gera_DadosMsgConsSitLote(); }},
      {"ConsLote", [](TNFSeG& g) { return g.Gera_DadosMsgConsLote(); }},
      {"AbrirSessao", [](TNFSeG& g) { return g.Gera_DadosMsgAbrirSessao(); }},
      {"FecharSessao", [](TNFSeG& g) { return g.Gera_DadosMsgFecharSessao(); }},
      {"ConsNFSeRPS", [](TNFSeG& g) { return g.Gera_DadosMsgConsNFSeRPS(); }},
      {"ConsNFSe", [](TNFSeG& g) { return g.Gera_DadosMsgConsNFSe(); }},
  };
  return m;
}

// Searches the list in order and returns a copy of the matching function. The comparison is exact,
// so the names in the tables of this file must be spelled as they are in Mensagens.
TMensagem Mensagem(const std::string& nome) {
  for (const auto& [n, f] : Mensagens())
    if (n == nome) return f;
  // An unknown name marks the test as failed and shows the name, but does not stop it. The empty
  // function returned next throws std::bad_function_call when Gerar calls it, so a misspelled name
  // cannot pass as an empty message.
  ADD_FAILURE() << nome;
  return {};
}

// Builds one message from a fresh generator. A new object for each call matters because a
// generator keeps state between messages: alerts pile up, Betha's Prefixo3 gets emptied and
// SiapSistemas rewrites Notas. Tests about that state create their own TNFSeG instead of calling
// this.
std::string Gerar(P p, const std::string& mensagem,
                  const std::function<void(TNFSeG&)>& ajuste = {}) {
  TNFSeG g;
  Preencher(g, p);
  // The adjustment runs after the defaults, so that it can override or clear them. The default
  // argument is an empty function, and calling that would throw, hence the check.
  if (ajuste) ajuste(g);
  return Mensagem(mensagem)(g);
}

// A data part is well-formed when it parses inside a root that declares the
// test prefixes.
bool BemFormado(const std::string& dados) {
  // A data part is not a document by itself: it may hold several top-level elements, bare text
  // such as "P9", or nothing. The root makes each of these parseable. Its ns3 and ns4 are the
  // prefixes the tests assign to Prefixo3 and Prefixo4, and rgm is the one EgoverneISS writes
  // itself.
  const std::string doc = "<raiz xmlns:ns3=\"urn:t3\" xmlns:ns4=\"urn:t4\" xmlns:rgm=\"urn:r\">" +
                          dados + "</raiz>";
  // Without the recover option libxml2 returns null for text that is not well-formed, and that is
  // the whole test. An undeclared prefix is a namespace error that does not make it refuse the
  // document, so WebFisco's xsi:type attributes parse although the root does not declare xsi. The
  // other options forbid network access and keep the parser quiet.
  xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "dados.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const bool ok = d != nullptr;
  // xmlFreeDoc accepts null, so the failed parse needs no branch of its own. The result was stored
  // in ok beforehand because the pointer must not be used after this.
  xmlFreeDoc(d);
  return ok;
}

// Casts each index from 0 to Count - 1, which relies on the enumeration being contiguous and
// starting at zero. A provider added to the enumeration joins the loops over this list without
// further work, and ProvedoresSemMensagem then demands a decision on which of its messages are
// empty.
std::vector<P> TodosProvedores() {
  std::vector<P> v;
  for (int i = 0; i < TNFSeEnumInfo<TnfseProvedor>::Count; ++i) v.push_back(static_cast<P>(i));
  return v;
}

// Names the set type once, so that the tables can be written as plain brace lists. A provider
// entered twice in a list has no effect, as a set keeps one copy.
std::set<P> Lista(std::initializer_list<P> l) { return std::set<P>(l); }

// One row of a comparison table: the provider, the exact text expected, and an optional change to
// the default inputs. Rows that leave the last member out get an empty function, which Gerar
// skips. A provider may have several rows, as ABRASFv2 does for its two versions.
struct TCaso {
  P provedor;
  std::string esperado;
  std::function<void(TNFSeG&)> ajuste = {};
};

// Generates the message for each row, compares it character by character, then parses it. The
// second check also guards the table itself: an expected text with an unclosed element would match
// a generator with the same mistake, but it would not parse. An empty expectation passes, since an
// empty root is well-formed.
void VerificarCasos(const std::string& mensagem, const std::vector<TCaso>& casos) {
  for (const TCaso& c : casos) {
    const std::string texto = Gerar(c.provedor, mensagem, c.ajuste);
    // The expectation does not abort, so one run reports every failing row. The number printed is
    // the provider's position in the enumeration, which is what to look up when a row fails.
    EXPECT_EQ(texto, c.esperado) << mensagem << " " << static_cast<int>(c.provedor);
    EXPECT_TRUE(BemFormado(texto)) << texto;
  }
}

}  // namespace

// ---- Attribute texts and IdLote -------------------------------------------------

TEST(GeradorMensagens, IdLoteEVersaoPorProvedor) {
  // A row holds the two inputs that influence the identifier, the identifier expected from them,
  // and whether the batch start tag should carry the versao attribute.
  struct T {
    P p;
    std::string numeroLote;
    int municipio;
    std::string idLote;
    bool comVersao;
  };
  // In the WebISSv2 row "1235" is the registration 123 followed by batch 5. Tecnos pads the batch
  // number with zeros, and a value that is not a number, "x", ends up as 1. Abaco puts "L" in
  // front for 1302603 but not for 3550308, and fintelISS likewise writes versao for 3136702 and
  // not for 3550308.
  const std::vector<T> casos = {
      {P::proWebISSv2, "5", 3550308, "Lote" + kCnpj + "1235", true},
      {P::proTinus, "15", 3550308, "lote15", false},
      {P::proBethav2, "15", 3550308, "lote15", true},
      {P::proAbaco, "9", 1302603, "L9", false},
      {P::proAbaco, "9", 3550308, "9", false},
      {P::proSaatri, "3", 3550308, "Lote_3_" + kCnpj, true},
      {P::ProTecnos, "7", 3550308, "12024" + kCnpj + "0000000000000007", true},
      {P::ProTecnos, "x", 3550308, "12024" + kCnpj + "0000000000000001", true},
      {P::proSiam, "4", 3550308, "Lote_4_06052024_070809", true},
      {P::profintelISS, "2", 3136702, "2", true},
      {P::profintelISS, "2", 3550308, "2", false},
      {P::proGINFES, "2", 3550308, "2", false},
  };
  for (const T& c : casos) {
    TNFSeG g;
    Preencher(g, c.p);
    // Batch number and municipality replace the defaults before the message is generated, because
    // both feed into the identifier.
    g.NumeroLote = c.numeroLote;
    g.CodMunicipio = c.municipio;
    // IdLote is a result, not an input: generating the batch message fills it in. Reading it
    // before this call would not give the value under test.
    const std::string texto = g.Gera_DadosMsgEnviarLote();
    EXPECT_EQ(g.IdLote, c.idLote) << static_cast<int>(c.p);
    // Compares the presence of the attribute with the expected flag, so the row fails both when
    // versao is missing and when it appears where it should not.
    EXPECT_EQ(texto.find("versao=\"2.02\"") != std::string::npos, c.comVersao) << texto;
    // The blank before Id makes the search match the start of an attribute and not the end of a
    // longer name. It ties the field checked above to what was really written into the message.
    EXPECT_NE(texto.find(" Id=\"" + c.idLote + "\""), std::string::npos) << texto;
  }
  // EL: the last 15 characters of zeros, the number's digits and the series.
  TNFSeG el;
  // Both numbers go through one object, which also shows that IdLote is worked out anew for each
  // message. "A-123" loses its letter and dash, and with series 1 becomes 1231 behind eleven
  // zeros.
  Preencher(el, P::proEL);
  el.NumeroRps = "A-123";
  el.SerieRps = "1";
  el.Gera_DadosMsgEnviarLote();
  EXPECT_EQ(el.IdLote, "000000000001231");
  el.NumeroRps = "12345678901234567";
  el.Gera_DadosMsgEnviarLote();
  // The seventeen digits plus the series make eighteen characters, 123456789012345671. Keeping the
  // last fifteen drops the leading 123, so a long number loses its front and the series always
  // survives at the end.
  EXPECT_EQ(el.IdLote, "456789012345671");
  // SP writes Versao; GovBR and friends have no identifier attribute.
  EXPECT_NE(Gerar(P::proSP, "EnviarLote").find("<Cabecalho Versao=\"2.02\" xmlns=\"\">"),
            std::string::npos);
  for (P p : {P::proGovBR, P::proPronim, P::proElotech, P::proSiapSistemas})
    EXPECT_EQ(Gerar(p, "EnviarLote").find(" Id="), std::string::npos);
  // Without an identifier name no start tag carries an identifier.
  const auto semId = [](TNFSeG& g) { g.Identificador.clear(); };
  // The shorter search text, without the leading blank, is stricter here because it must find
  // nothing. The two messages cover both uses of the identifier name, the batch element and the
  // cancellation's inner element.
  EXPECT_EQ(Gerar(P::proABRASFv2, "EnviarLote", semId).find("Id="), std::string::npos);
  EXPECT_EQ(Gerar(P::proGovBR, "CancelarNFSe", semId).find("Id="), std::string::npos);
}

TEST(GeradorMensagens, EntradasEEstadoEntreMensagens) {
  TNFSeG g;
  // The inputs differ in length and content on purpose: fourteen digits for a CNPJ, eleven for a
  // CPF, and letters mixed with digits. The setters keep the digits whatever the length, so "a1b2"
  // becomes "12" instead of being rejected.
  g.SetCNPJ("12.345.678/0001-95");
  g.SetCNPJTomador("111.444.777-35");
  g.SetCNPJInter("a1b2");
  g.SetCNPJPrefeitura("11.222.333/0001-81");
  EXPECT_EQ(g.CNPJ(), kCnpj);
  EXPECT_EQ(g.CNPJTomador(), "11144477735");
  EXPECT_EQ(g.CNPJInter(), "12");
  EXPECT_EQ(g.CNPJPrefeitura(), "11222333000181");

  // The lookup is static and needs no filled object. A municipality outside its table gives an
  // empty text rather than an error, and Equiplano's messages then carry an empty idEntidade
  // element.
  EXPECT_EQ(TNFSeG::ObterIdEntidade(4102307), "23");
  EXPECT_EQ(TNFSeG::ObterIdEntidade(4127700), "136");
  EXPECT_EQ(TNFSeG::ObterIdEntidade(4109807), "332");
  EXPECT_EQ(TNFSeG::ObterIdEntidade(3550308), "");

  // Betha's structural prefix is emptied for good; alerts pile up over
  // messages of one object.
  TNFSeG b;
  // Two messages on one object show what carries over. The status query empties Prefixo3, and the
  // cancellation made afterwards therefore opens with a plain Pedido while its inner element still
  // uses ns4.
  Preencher(b, P::proBetha);
  b.Prefixo3 = "ns3:";
  b.Prefixo4 = "ns4:";
  // With no NFS-e number the cancellation has a value missing, which is what should make it add to
  // the alerts counted below.
  b.NumeroNFSe.clear();
  b.Gera_DadosMsgConsSitLote();
  EXPECT_EQ(b.Prefixo3, "");
  // The count is taken between the two messages, so the later comparison shows growth caused by
  // the cancellation. If generating a message cleared the list, that growth could not be relied
  // on.
  const size_t alertas = b.Gerador().ListaDeAlertas.size();
  EXPECT_NE(b.Gera_DadosMsgCancelarNFSe().find("<Pedido><ns4:InfPedidoCancelamento"),
            std::string::npos);
  EXPECT_GT(b.Gerador().ListaDeAlertas.size(), alertas);
  EXPECT_TRUE(b.PossuiAlertas);

  // The alerts' tag path of a message holds none of the previous message's
  // groups.
  TNFSeG sp;
  // The first message opens and closes several groups and should raise no alert. The second lacks
  // its batch number, so its single alert must show the Cabecalho group alone, with nothing left
  // over from the first.
  Preencher(sp, P::proSP);
  sp.Gera_DadosMsgEnviarLote();
  sp.NumeroLote.clear();
  sp.Gera_DadosMsgConsSitLote();
  // This one aborts on failure because the next check reads element 0, which must exist. Exactly
  // one entry also confirms that the batch message before it was free of alerts.
  ASSERT_EQ(sp.Gerador().ListaDeAlertas.size(), 1u);
  EXPECT_EQ(sp.Gerador().ListaDeAlertas[0],
            "TAG:<Cabecalho Versao=\"2.02\" xmlns=\"\"> ID:#3/NumeroLote() - Nenhum valor informado.");
}

// ---- Batch, synchronous and generate --------------------------------------------

TEST(GeradorMensagens, EnviarLotePorForma) {
  // The fragments below recur across many provider forms, so they are spelled once. A change to
  // one of them alters the expectation of each row that uses it; a provider whose form departs
  // from the shared text needs its own literal.
  const std::string lista = "<ListaRps><Rps>R</Rps></ListaRps>";
  const std::string cpfCnpj = "<CpfCnpj><Cnpj>" + kCnpj + "</Cnpj></CpfCnpj>";
  // The fragment closes Cabecalho but does not open it, because CTA has to place its TokenEnvio
  // between the opening tag and this content while IssDSF starts with it directly. Each row
  // supplies the opening tag.
  const std::string dsf = "<CodCidade>7107</CodCidade><CPFCNPJRemetente>" + kCnpj +
                          "</CPFCNPJRemetente><RazaoSocialRemetente>Empresa</RazaoSocialRemetente>"
                          "<transacao>false</transacao><dtInicio>2024-05-01</dtInicio><dtFim>"
                          "2024-05-31</dtFim><QtdRPS>1</QtdRPS><ValorTotalServicos>1500.50"
                          "</ValorTotalServicos><ValorTotalDeducoes>0.00</ValorTotalDeducoes>"
                          "<Versao>1</Versao><MetodoEnvio>WS</MetodoEnvio></Cabecalho>";
  // Used for the second ABRASFv2 row, where the older version is the sole difference from the
  // first row.
  const auto v1 = [](TNFSeG& g) { g.VersaoNFSe = TVersaoNFSe::ve100; };
  // The rows pin element order as well as content. Compare the attributes of LoteRps: ABRASFv2
  // writes Id before versao, ISSJoinville and Coplan the reverse, AgiliV2 none, and NFSeBrasil
  // puts codMunicipio first. A shared routine changed for one provider will show here if it
  // disturbs another.
  VerificarCasos(
      "EnviarLote",
      {
          {P::proABRASFv2, "<LoteRps Id=\"1\" versao=\"2.02\"><NumeroLote>1</NumeroLote>" + cpfCnpj +
                               "<InscricaoMunicipal>123</InscricaoMunicipal><QuantidadeRps>1"
                               "</QuantidadeRps>" + lista + "</LoteRps>"},
          {P::proABRASFv2, "<LoteRps Id=\"1\" versao=\"2.02\"><NumeroLote>1</NumeroLote><Cnpj>" + kCnpj +
                               "</Cnpj><InscricaoMunicipal>123</InscricaoMunicipal><QuantidadeRps>1"
                               "</QuantidadeRps>" + lista + "</LoteRps>", v1},
          {P::proIssDSF, "<Cabecalho>" + dsf + "<Lote Id=\"lote1\"><Rps>R</Rps></Lote>"},
          {P::proCTA, "<Cabecalho><TokenEnvio>chave</TokenEnvio>" + dsf +
                          "<Lote Id=\"1\"><Rps>R</Rps></Lote>"},
          {P::proEquiplano,
           "<lote><nrLote>1</nrLote><qtRps>1</qtRps><nrVersaoXml>1</nrVersaoXml><prestador><nrCnpj>" +
               kCnpj + "</nrCnpj><nrInscricaoMunicipal>123</nrInscricaoMunicipal>"
               "<isOptanteSimplesNacional>1</isOptanteSimplesNacional><idEntidade>23</idEntidade>"
               "</prestador><listaRps><Rps>R</Rps></listaRps></lote>",
           [](TNFSeG& g) { g.CodMunicipio = 4102307; }},
          {P::proAgili,
           "<UnidadeGestora>11222333000181</UnidadeGestora><ns3:LoteRps><ns4:NumeroLote>1"
           "</ns4:NumeroLote><ns4:IdentificacaoPrestador><ns4:ChaveDigital>chave</ns4:ChaveDigital>"
           "<ns4:CpfCnpj><ns4:Cnpj>" + kCnpj + "</ns4:Cnpj></ns4:CpfCnpj><ns4:InscricaoMunicipal>123"
           "</ns4:InscricaoMunicipal></ns4:IdentificacaoPrestador><ns4:QuantidadeRps>1"
           "</ns4:QuantidadeRps><ns4:ListaRps><Rps>R</Rps></ns4:ListaRps></ns3:LoteRps>"
           "<ns3:Versao>1.00</ns3:Versao>",
           [](TNFSeG& g) {
             // In the older Agili layout the prefixes sit at two levels: ns3 on the envelope and
             // its Versao, ns4 on the content of the batch. The embedded RPS is copied as given
             // and gets no prefix. ve100 also brings the closing Versao of 1.00, which the AgiliV2
             // row does not have.
             g.VersaoNFSe = TVersaoNFSe::ve100;
             g.Prefixo3 = "ns3:";
             g.Prefixo4 = "ns4:";
           }},
          {P::proAgiliv2, "<LoteRps><NumeroLote>1</NumeroLote>" + cpfCnpj +
                              "<InscricaoMunicipal>123</InscricaoMunicipal><QuantidadeRps>1"
                              "</QuantidadeRps>" + lista + "</LoteRps>"},
          {P::proEL,
           "<LoteRps  xmlns=\"urn:el\"><Id>00000000000001A</Id><NumeroLote>1</NumeroLote>"
           "<QuantidadeRps>1</QuantidadeRps><IdentificacaoPrestador><CpfCnpj>11144477735</CpfCnpj>"
           "<IndicacaoCpfCnpj>1</IndicacaoCpfCnpj><InscricaoMunicipal>123</InscricaoMunicipal>"
           "</IdentificacaoPrestador>" + lista + "</LoteRps>",
           [](TNFSeG& g) {
             // NameSpaceDad is pasted into the start tag as it stands. The expected text has two
             // blanks after LoteRps, one from this value and one from the generator, and the exact
             // comparison depends on both.
             g.NameSpaceDad = " xmlns=\"urn:el\"";
             // An eleven-digit number stands in for the issuer here, and EL writes it directly
             // inside CpfCnpj, with an IndicacaoCpfCnpj of 1 beside it.
             g.SetCNPJ("111.444.777-35");
             // With the default series A the identifier becomes 00000000000001A. Letters are
             // stripped from the number but kept in the series.
             g.NumeroRps = "1";
           }},
          {P::proInfisc,
           "<envioLote versao=\"1.0\" xmlns:ws=\"urn:ws\"><CNPJ>" + kCnpj +
               "</CNPJ><dhTrans>2024-05-06 07:08:09</dhTrans><Rps>R</Rps></envioLote>",
           [](TNFSeG& g) { g.NameSpaceWs = "urn:ws"; }},
          {P::proNFSeBrasil, "<LoteRps codMunicipio=\"3550308\" versao=\"2.02\" Id=\"1\"><NumeroLote>1"
                             "</NumeroLote><Cnpj>" + kCnpj + "</Cnpj><InscricaoMunicipal>123"
                             "</InscricaoMunicipal><QuantidadeRps>1</QuantidadeRps>" + lista +
                             "</LoteRps>"},
          {P::proGoverna, "<LoteRps><CodCadBic>123</CodCadBic><VrsArq>4</VrsArq><ChvAcs>chave"
                          "</ChvAcs><Rps>R</Rps></LoteRps>",
           [](TNFSeG& g) { g.CodMunicipio = 3104007; }},
          {P::proSP, "<Cabecalho Versao=\"2.02\" xmlns=\"\"><CPFCNPJRemetente><CNPJ>" + kCnpj +
                         "</CNPJ></CPFCNPJRemetente><transacao>false</transacao><dtInicio>"
                         "2024-05-01</dtInicio><dtFim>2024-05-31</dtFim><QtdRPS>1</QtdRPS>"
                         "<ValorTotalServicos>1500</ValorTotalServicos><ValorTotalDeducoes>0"
                         "</ValorTotalDeducoes></Cabecalho><Rps>R</Rps>",
           [](TNFSeG& g) { g.ValorTotalServicos = Currency::FromInt(1500); }},
          {P::proIPM, "<Rps>R</Rps>"},
          {P::proSmarAPDABRASF, "<LoteRps Id=\"1\" versao=\"2.02\"><NumeroLote>1</NumeroLote>"
                                "<Prestador>" + cpfCnpj + "<InscricaoMunicipal>123"
                                "</InscricaoMunicipal></Prestador><QuantidadeRps>1</QuantidadeRps>" +
                                lista + "</LoteRps>"},
          {P::proISSJoinville, "<LoteRps versao=\"2.02\" Id=\"1\"><NumeroLote>1</NumeroLote>"
                               "<Prestador>" + cpfCnpj + "</Prestador><QuantidadeRps>1"
                               "</QuantidadeRps>" + lista + "</LoteRps>"},
          {P::proGeisWeb, "<CnpjCpf>" + kCnpj + "</CnpjCpf><NumeroLote>1</NumeroLote><Rps>R</Rps>"},
          {P::proElotech,
           "<IdentificacaoRequerente>" + cpfCnpj + "<InscricaoMunicipal>123</InscricaoMunicipal>"
           "<Senha>sen</Senha><Homologa>true</Homologa></IdentificacaoRequerente><LoteRps "
           "versao=\"2.02\"><NumeroLote>1</NumeroLote>" + cpfCnpj + "<InscricaoMunicipal>123"
           "</InscricaoMunicipal><QuantidadeRps>1</QuantidadeRps>" + lista + "</LoteRps>",
           [](TNFSeG& g) { g.Transacao = true; }},
          {P::proSiapSistemas, "<LoteRps><NumeroLote>1</NumeroLote><Cnpj><Cnpj>" + kCnpj +
                                   "</Cnpj></Cnpj><InscricaoMunicipal>123</InscricaoMunicipal>"
                                   "<QuantidadeRps>1</QuantidadeRps>" + lista + "</LoteRps>"},
          {P::proCoplan, "<LoteRps versao=\"2.02\" Id=\"1\"><NumeroLote>1</NumeroLote>" + cpfCnpj +
                             "<InscricaoMunicipal>123</InscricaoMunicipal><QuantidadeRps>1"
                             "</QuantidadeRps>" + lista + "</LoteRps>"},
          // Betha leaves an empty registration out, GINFES writes it empty.
          {P::proBetha, "<LoteRps Id=\"1\"><NumeroLote>1</NumeroLote>" + cpfCnpj +
                            "<QuantidadeRps>1</QuantidadeRps>" + lista + "</LoteRps>",
           [](TNFSeG& g) { g.IM.clear(); }},
          {P::proGINFES, "<LoteRps Id=\"1\"><NumeroLote>1</NumeroLote>" + cpfCnpj +
                             "<InscricaoMunicipal/><QuantidadeRps>1</QuantidadeRps>" + lista +
                             "</LoteRps>",
           [](TNFSeG& g) { g.IM.clear(); }},
          {P::proNenhum, ""},
      });
}

TEST(GeradorMensagens, EnviarLoteCONAMAssessorPublicoESigep) {
  TNFSeG g;
  Preencher(g, P::proCONAM);
  // A zero total shows CONAM's money format, a comma and two decimals, in "0,00". The period dates
  // likewise use day/month/year, unlike the year-first form of most other providers in these
  // tables.
  g.ValorTotalServicos = Currency();
  // Outside Simples the kind of tax liability decides TipoTrib, and immunity gives 2. The object
  // is kept for the steps that follow, so each step changes these fields again before it
  // generates.
  g.OptanteSimples = TnfseSimNao::snNao;
  g.ExigibilidadeISS = TnfseExigibilidadeISS::exiImunidade;
  // This count is what should come out as QtdReg30 in the closing Reg90 group, and a value other
  // than the 1 used for QtdRegNormal keeps the two from being confused.
  g.QtdTributos = 2;
  EXPECT_EQ(g.Gera_DadosMsgEnviarLote(),
            "<Sdt_processarpsin xmlns=\"NFe\"><Login><CodigoUsuario>usu</CodigoUsuario>"
            "<CodigoContribuinte>sen</CodigoContribuinte></Login><SDTRPS><Ano>2024</Ano><Mes>05"
            "</Mes><CPFCNPJ>" + kCnpj + "</CPFCNPJ><DTIni>01/05/2024</DTIni><DTFin>31/05/2024"
            "</DTFin><TipoTrib>2</TipoTrib><Versao>2.00</Versao><Reg20><Rps>R</Rps></Reg20><Reg90>"
            "<QtdRegNormal>1</QtdRegNormal><ValorNFS>0,00</ValorNFS><ValorISS>0,00</ValorISS>"
            "<ValorDed>0,00</ValorDed><ValorIssRetTom>0,00</ValorIssRetTom><ValorTributos>0,00"
            "</ValorTributos><QtdReg30>2</QtdReg30></Reg90></SDTRPS></Sdt_processarpsin>");
  // The Simples form: TipoTrib 4 with the adhesion date and rate; ISSFixo
  // writes no TipoTrib.
  g.OptanteSimples = TnfseSimNao::snSim;
  // These two values matter once Simples is on. ExigibilidadeISS still says immunity at this
  // point, yet TipoTrib 4 is expected, so the Simples option takes precedence over the liability.
  g.DataOptanteSimples = tv::EncodeDate(2020, 1, 2);
  g.AliquotaSN = Currency::FromDouble(2.5);
  EXPECT_NE(g.Gera_DadosMsgEnviarLote().find(
                "<TipoTrib>4</TipoTrib><DtAdeSN>02/01/2020</DtAdeSN><AlqIssSN_IP>2,50</AlqIssSN_IP>"),
            std::string::npos);
  // Without an adhesion date: an empty element and an alert, not 30/12/1899.
  g.DataOptanteSimples = 0;
  // The text is kept in a variable because two things are checked on it: the empty element must be
  // present, and no date built from the zero value may appear.
  const std::string semData = g.Gera_DadosMsgEnviarLote();
  EXPECT_NE(semData.find("<TipoTrib>4</TipoTrib><DtAdeSN/><AlqIssSN_IP>"), std::string::npos) << semData;
  EXPECT_EQ(semData.find("1899"), std::string::npos);
  EXPECT_TRUE(g.PossuiAlertas);
  // Simples has to be switched off first, since it would otherwise keep deciding TipoTrib and the
  // fixed ISS setting below would have no visible effect.
  g.OptanteSimples = TnfseSimNao::snNao;
  g.ExigibilidadeISS = TnfseExigibilidadeISS::exiISSFixo;
  EXPECT_EQ(g.Gera_DadosMsgEnviarLote().find("TipoTrib"), std::string::npos);

  // The inner document is escaped as a whole, its own values once more.
  EXPECT_EQ(Gerar(P::proAssessorPublico, "EnviarLote", [](TNFSeG& a) { a.IM = "1&2"; }),
            "<Nfse.Execute xmlns=\"nfse\"><Operacao>1</Operacao><Usuario>usu</Usuario><Senha>sen"
            "</Senha><Webxml>&lt;NFSE&gt;&lt;IDENTIFICACAO&gt;&lt;MESCOMP&gt;05&lt;/MESCOMP&gt;"
            "&lt;ANOCOMP&gt;2024&lt;/ANOCOMP&gt;&lt;INSCRICAO&gt;1&amp;amp;2&lt;/INSCRICAO&gt;"
            "&lt;VERSAO&gt;1&lt;/VERSAO&gt;&lt;/IDENTIFICACAO&gt;&lt;NOTAS&gt;&lt;Rps&gt;R&lt;/Rps"
            "&gt;&lt;/NOTAS&gt;&lt;/NFSE&gt;</Webxml></Nfse.Execute>");

  // SP switches whole-number money off again after its form.
  TNFSeG sp;
  // The flag lives in the options of the generator, which outlast a single message. Left on, it
  // would make money values in later messages from the same object lose their decimals.
  Preencher(sp, P::proSP);
  sp.Gera_DadosMsgEnviarLote();
  EXPECT_FALSE(sp.Gerador().Opcoes.SuprimirDecimais);

  // Sigep: credentials, then the batch; also for the synchronous send.
  const std::string sigep = Gerar(P::proSigep, "EnviarSincrono");
  // Searching backwards from position 0 can match nowhere but at the start, so this is a "begins
  // with" test. The rest of the message is left open; what counts is that the credentials come
  // first and the ordinary batch start tag follows directly.
  EXPECT_EQ(sigep.rfind("<credenciais><usuario>usu</usuario><senha>sen</senha><chavePrivada>chave"
                        "</chavePrivada></credenciais><LoteRps Id=\"1\" versao=\"2.02\">",
                        0),
            0u)
      << sigep;
}

TEST(GeradorMensagens, GerarNFSePorForma) {
  // WebISS answers this message with a whole batch whose identifier ends in 1231, the registration
  // 123 and batch 1. AgiliV2 passes the RPS through as it is, while Agili puts the administrative
  // unit before it. EL and ABRASFv2 are expected to give an empty text.
  VerificarCasos(
      "GerarNFSe",
      {
          {P::proWebISS, "<LoteRps Id=\"Lote" + kCnpj + "1231\"><NumeroLote>1</NumeroLote><Cnpj>" +
                             kCnpj + "</Cnpj><InscricaoMunicipal>123</InscricaoMunicipal>"
                             "<QuantidadeRps>1</QuantidadeRps><ListaRps><Rps>R</Rps></ListaRps>"
                             "</LoteRps>"},
          {P::proAgili, "<UnidadeGestora>11222333000181</UnidadeGestora><Rps>R</Rps>"},
          {P::proAgiliv2, "<Rps>R</Rps>"},
          {P::proSP, "<Cabecalho Versao=\"2.02\" xmlns=\"\"><CPFCNPJRemetente><CNPJ>" + kCnpj +
                         "</CNPJ></CPFCNPJRemetente></Cabecalho><Rps>R</Rps>"},
          {P::proSigep, "<credenciais><usuario>usu</usuario><senha>sen</senha><chavePrivada>chave"
                        "</chavePrivada></credenciais><Rps>R</Rps>"},
          {P::proEL, ""},
          {P::proABRASFv2, ""},
      });
  // SiapSistemas turns only the first RPS into the batch element.
  TNFSeG g;
  // This case stands outside the table because its sample leaves a Servico element open, and
  // VerificarCasos would fail it when parsing. Two RPS are needed to show that the renaming stops
  // after the first opening and closing tag.
  Preencher(g, P::proSiapSistemas);
  g.Notas = "<Rps><InfDeclaracao>1<Servico></Servico></InfDeclaracao><Servico></Rps>"
            "<Rps><InfDeclaracao>2<Servico></Servico></InfDeclaracao><Servico></Rps>";
  const std::string texto = g.Gera_DadosMsgGerarNFSe();
  EXPECT_EQ(texto,
            "<LoteRps><InfDeclaracao>1<Servico></Servico></InfDeclaracao><Servico></LoteRps>"
            "<Rps><InfDeclaracao>2<Servico></Servico></InfDeclaracao><Servico></Rps>");
  // The rewritten text is also stored back in Notas, so the input has changed once the message
  // exists. A caller that reuses the object for another message works with LoteRps here, not with
  // the RPS it had assigned.
  EXPECT_EQ(g.Notas, texto);
}

// Each list copied from the provider tables of the messages: the result is
// empty exactly for these providers (and where the form writes nothing).
TEST(GeradorMensagens, ProvedoresSemMensagem) {
  // Naming a provider here says that it has no synchronous send at all. The check runs both ways,
  // so giving such a provider a form means taking it off this list, and forgetting to do so fails
  // the test.
  const std::set<P> sincrono = Lista(
      {P::proNenhum, P::proTiplan, P::proISSNet, P::proWebISS, P::proGINFES, P::proProdemge,
       P::proAbaco, P::proBetha, P::proEquiplano, P::proISSIntel, P::proGovBR, P::proRecife,
       P::proSimplISS, P::proThema, P::proRJ, P::proPublica, P::proBetim, P::proFISSLex,
       P::proGoiania, P::proIssCuritiba, P::proBHISS, P::proNatal, P::proProdata, P::proAgili,
       P::proFreire, P::proSpeedGov, P::proPronim, P::proSalvador, P::proDBSeller, P::proLexsom,
       P::proABRASFv1, P::proABRASFv2, P::proNFSeBrasil, P::proTinus});
  // Not constant, because a provider whose form exists but writes nothing is added separately.
  // That keeps two reasons for an empty result apart while the loop treats them alike.
  std::set<P> gerar = Lista(
      {P::proNenhum, P::proTiplan, P::proISSNet, P::proGINFES, P::proIssDSF, P::proProdemge,
       P::proAbaco, P::proBetha, P::proEquiplano, P::proISSIntel, P::proGovBR, P::proSimplISS,
       P::proThema, P::proRJ, P::proBetim, P::proFISSLex, P::proIssCuritiba, P::proNatal,
       P::proSpeedGov, P::proPronim, P::proActcon, P::proInfisc, P::proSalvador, P::proDBSeller,
       P::proLexsom, P::proABRASFv1, P::proABRASFv2, P::proNFSeBrasil, P::proTinus, P::proSiam,
       P::proInfiscv11, P::proDSFSJC, P::proSiat});
  gerar.insert(P::proEL);  // its form writes nothing
  std::set<P> situacao = Lista(
      {P::proNenhum, P::profintelISS, P::proSaatri, P::proGoiania, P::proISSDigital, P::proISSe,
       P::pro4R, P::proGovDigital, P::proFiorilli, P::proCoplan, P::proProdata, P::proAgili,
       P::proVirtual, P::proPVH, P::proFreire, P::proVitoria, P::ProTecnos, P::proSisPMJP,
       P::proSystemPro, P::proABRASFv1, P::proABRASFv2, P::proSiam, P::proFriburgo});
  situacao.insert({P::proIssDSF, P::proSiat});  // their form writes nothing
  const std::set<P> cancelamento = Lista({P::proNenhum, P::proABRASFv1, P::proABRASFv2, P::proSiam});
  // A copy, so the three additions do not leak into the cancellation's list, which is used twice
  // below: for the cancellation and for the query of NFS-e.
  std::set<P> consRps = cancelamento;
  consRps.insert({P::proInfisc, P::proInfiscv11, P::proNFSeBrasil});
  const std::set<P> consLote = Lista({P::proNenhum, P::proABRASFv1, P::proABRASFv2, P::proInfisc,
                                      P::proInfiscv11});
  // The table points at the local sets instead of copying them, which works because they outlive
  // the loop. The batch send, the substitution and the sessions are not in it and are checked in
  // other places.
  const std::vector<std::pair<std::string, const std::set<P>*>> tabelas = {
      {"EnviarSincrono", &sincrono}, {"GerarNFSe", &gerar},      {"ConsSitLote", &situacao},
      {"CancelarNFSe", &cancelamento}, {"ConsNFSeRPS", &consRps}, {"ConsNFSe", &cancelamento},
      {"ConsLote", &consLote}};
  for (const auto& [mensagem, vazios] : tabelas) {
    // Each provider is tried with the default inputs. Their Notas value must stay non-empty for
    // this to work, since some forms, such as SigIss's cancellation, consist of that text and
    // would otherwise look like a missing message.
    for (P p : TodosProvedores()) {
      const std::string texto = Gerar(p, mensagem);
      // Demands that emptiness and membership agree. A provider in the set that produces text
      // fails, and so does one outside it that produces none.
      EXPECT_EQ(texto.empty(), vazios->count(p) == 1)
          << mensagem << " " << static_cast<int>(p) << ": " << texto;
    }
  }
  // Substitution: the cancellation's text, so also empty for ABRASFv2.
  for (P p : {P::proABRASFv2, P::proGovBR, P::proGINFES, P::proNenhum})
    EXPECT_EQ(Gerar(p, "SubstituirNFSe"), Gerar(p, "CancelarNFSe"));
  // Keeps the loop above meaningful: if cancellations were all empty, the equalities would hold
  // without proving anything.
  EXPECT_NE(Gerar(P::proGovBR, "CancelarNFSe"), "");
}

// ---- Cancellation ------------------------------------------------------------------

TEST(GeradorMensagens, CancelarPorForma) {
  // The identifier c1 comes from IdCanc. This opening and the closing text below it are a pair, so
  // a row that uses one without the other must spell out the missing tags itself.
  const std::string pedido = "<Pedido><InfPedidoCancelamento Id=\"c1\">";
  const std::string fim = "</InfPedidoCancelamento></Pedido>";
  // Left open before its closing tag, because providers finish the identification differently:
  // most rows add CodigoMunicipio, Sigep adds CodigoVerificacao instead.
  const std::string ident = "<IdentificacaoNfse><Numero>42</Numero><CpfCnpj><Cnpj>" + kCnpj +
                            "</Cnpj></CpfCnpj><InscricaoMunicipal>123</InscricaoMunicipal>";
  // The prefixed counterpart is complete, up to and including the cancellation code, since the two
  // providers that use it, RJ and SpeedGov, differ in their envelope and not in this content.
  const std::string ident4 =
      "<ns4:IdentificacaoNfse><ns4:Numero>42</ns4:Numero><ns4:CpfCnpj><ns4:Cnpj>" + kCnpj +
      "</ns4:Cnpj></ns4:CpfCnpj><ns4:InscricaoMunicipal>123</ns4:InscricaoMunicipal>"
      "<ns4:CodigoMunicipio>3550308</ns4:CodigoMunicipio></ns4:IdentificacaoNfse>"
      "<ns4:CodigoCancelamento>1</ns4:CodigoCancelamento>";
  // The ns5 declaration serves as a marker for where the data namespaces end up. RJ's expected
  // Pedido carries it, SpeedGov's does not, although both get the same inputs.
  const auto comPrefixos = [](TNFSeG& g) {
    g.Prefixo3 = "ns3:";
    g.Prefixo4 = "ns4:";
    g.NameSpaceDad = " xmlns:ns5=\"urn:t5\"";
  };
  // The rows also fix how the reason is treated. GovBR does not write it even when one is given,
  // ISSNet omits the element when it is empty, and Publica then writes an empty element. Sigep
  // sends it under another name, DescricaoCancelamento.
  VerificarCasos(
      "CancelarNFSe",
      {
          {P::proGovBR, pedido + ident + "<CodigoMunicipio>3550308</CodigoMunicipio>"
                        "</IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>" + fim},
          {P::proISSNet, pedido + ident + "<CodigoMunicipio>3550308</CodigoMunicipio>"
                         "</IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>" + fim,
           [](TNFSeG& g) { g.MotivoCanc.clear(); }},
          {P::proPublica, pedido + ident + "<CodigoMunicipio>3550308</CodigoMunicipio>"
                          "</IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
                          "<MotivoCancelamento/>" + fim,
           [](TNFSeG& g) { g.MotivoCanc.clear(); }},
          {P::proSigep,
           "<credenciais><usuario>usu</usuario><senha>sen</senha><chavePrivada>chave</chavePrivada>"
           "</credenciais>" + pedido + ident + "<CodigoVerificacao>V1</CodigoVerificacao>"
           "</IdentificacaoNfse><CodigoCancelamento>01</CodigoCancelamento>"
           "<DescricaoCancelamento>Erro</DescricaoCancelamento>" + fim,
           [](TNFSeG& g) {
             // Sigep's identification ends with this verification code where others have the
             // municipality. The code "01" should arrive with its leading zero, so it is handled
             // as text and not as a number.
             g.CodVerificacaoRPS = "V1";
             g.CodigoCanc = "01";
           }},
          {P::proGINFES, "<Prestador><Cnpj>" + kCnpj + "</Cnpj><InscricaoMunicipal>123"
                         "</InscricaoMunicipal></Prestador><NumeroNfse>42</NumeroNfse>"},
          {P::proIssDSF, "<Cabecalho><CodCidade>7107</CodCidade><CPFCNPJRemetente>" + kCnpj +
                             "</CPFCNPJRemetente><transacao>false</transacao><Versao>1</Versao>"
                             "</Cabecalho><Lote Id=\"lote1\"><Rps>R</Rps></Lote>"},
          {P::proEquiplano, "<prestador><nrInscricaoMunicipal>123</nrInscricaoMunicipal><cnpj>" +
                                kCnpj + "</cnpj><idEntidade/></prestador><nrNfse>42</nrNfse>"
                                "<dsMotivoCancelamento>Erro</dsMotivoCancelamento>"},
          {P::proInfisc, "<CNPJ>" + kCnpj + "</CNPJ><Rps>R</Rps>"},
          {P::proGoverna, "<LoteCancelamento><CodCadBic>123</CodCadBic><VrsArq>1</VrsArq><ChvAcs>"
                          "chave</ChvAcs><Rps>R</Rps></LoteCancelamento>"},
          {P::proAssessorPublico,
           "<Nfse.Execute xmlns=\"nfse\"><Operacao>2</Operacao><Usuario>usu</Usuario><Senha>sen"
           "</Senha><Webxml>&lt;NFSE&gt;&lt;IDENTIFICACAO&gt;&lt;INSCRICAO&gt;123&lt;/INSCRICAO&gt;"
           "&lt;LOTE&gt;1&lt;/LOTE&gt;&lt;SEQUENCIA&gt;42&lt;/SEQUENCIA&gt;&lt;/IDENTIFICACAO&gt;"
           "&lt;/NFSE&gt;</Webxml></Nfse.Execute>"},
          {P::proAgili,
           "<ns3:PedidoCancelamento><ns4:IdentificacaoNfse><ns4:Numero>42</ns4:Numero>"
           "<ns4:IdentificacaoPrestador><ns4:ChaveDigital>chave</ns4:ChaveDigital><ns4:CpfCnpj>"
           "<ns4:Cnpj>" + kCnpj + "</ns4:Cnpj></ns4:CpfCnpj><ns4:InscricaoMunicipal>123"
           "</ns4:InscricaoMunicipal></ns4:IdentificacaoPrestador></ns4:IdentificacaoNfse>"
           "<ns4:CodigoCancelamento>1</ns4:CodigoCancelamento><ns4:JustificativaCancelamento>Erro"
           "</ns4:JustificativaCancelamento><ns4:Versao>1.00</ns4:Versao></ns3:PedidoCancelamento>",
           [](TNFSeG& g) {
             // The Agili cancellation nests the issuer, with its ChaveDigital, inside the
             // identification of the NFS-e. As in the batch, the envelope takes ns3 and the
             // content ns4, but here Versao lies inside the envelope and therefore carries ns4.
             g.VersaoNFSe = TVersaoNFSe::ve100;
             g.Prefixo3 = "ns3:";
             g.Prefixo4 = "ns4:";
           }},
          // The envelopes with prefixes: RJ's carries the data namespaces,
          // SpeedGov's Pedido has no prefix.
          {P::proRJ, "<ns3:Pedido xmlns:ns5=\"urn:t5\"><ns4:InfPedidoCancelamento Id=\"c1\">" +
                         ident4 + "</ns4:InfPedidoCancelamento></ns3:Pedido>",
           comPrefixos},
          {P::proSpeedGov, "<Pedido><ns4:InfPedidoCancelamento Id=\"c1\">" + ident4 +
                               "</ns4:InfPedidoCancelamento></Pedido>",
           comPrefixos},
          // In the order of ISSCuritiba's schema, with the municipality and the code.
          {P::proIssCuritiba, "<Pedido><InfPedidoCancelamento><IdentificacaoNfse><Numero>42</Numero><Cnpj>" +
                                  kCnpj + "</Cnpj><InscricaoMunicipal>123</InscricaoMunicipal><CodigoMunicipio>"
                                  "3550308</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>1"
                                  "</CodigoCancelamento></InfPedidoCancelamento></Pedido>"},
          {P::proAgiliv2, "<PedidoCancelamento><IdentificacaoNfse><Numero>42</Numero><CpfCnpj><Cnpj>" +
                              kCnpj + "</Cnpj></CpfCnpj><InscricaoMunicipal>123</InscricaoMunicipal>"
                              "</IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
                              "</PedidoCancelamento>"},
          {P::proEL, "<identificacaoPrestador>" + kCnpj +
                         "</identificacaoPrestador><numeroNfse>42</numeroNfse>"},
          {P::proEgoverneISS, "<rgm:ChaveAutenticacao>chave</rgm:ChaveAutenticacao><rgm:Homologacao>"
                              "true</rgm:Homologacao><rgm:NumeroNota>42</rgm:NumeroNota>",
           [](TNFSeG& g) {
             // The sandbox flag is written out as "true" in Homologacao. Setting both prefixes
             // shows that they are ignored here: the elements keep their fixed rgm prefix.
             g.Transacao = true;
             g.Prefixo3 = "ns3:";
             g.Prefixo4 = "ns4:";
           }},
          {P::proNFSeBrasil, pedido + "7" + fim},
          {P::proCONAM,
           "<Sdt_cancelanfe xmlns=\"NFe\"><Login><CodigoUsuario>usu</CodigoUsuario>"
           "<CodigoContribuinte>sen</CodigoContribuinte></Login><Nota><SerieNota>S</SerieNota>"
           "<NumeroNota>42</NumeroNota><SerieRPS>A</SerieRPS><NumeroRps>7</NumeroRps><ValorNota>"
           "150.5</ValorNota><MotivoCancelamento>Erro</MotivoCancelamento><PodeCancelarGuia>S"
           "</PodeCancelarGuia></Nota></Sdt_cancelanfe>",
           [](TNFSeG& g) {
             // SerieNFSe and ValorNota have no defaults in Preencher, so the CONAM case provides
             // them. The value is expected as 150.5, with a point and no trailing zero, unlike the
             // comma and two decimals of the same provider's batch totals.
             g.SerieNFSe = "S";
             g.ValorNota = Currency::FromDouble(150.5);
           }},
          {P::proSP, "<Cabecalho Versao=\"2.02\" xmlns=\"\"><CPFCNPJRemetente><CNPJ>" + kCnpj +
                         "</CNPJ></CPFCNPJRemetente><transacao>false</transacao></Cabecalho>"
                         "<Detalhe xmlns=\"\"><ChaveNFe><InscricaoPrestador>123</InscricaoPrestador>"
                         "<NumeroNFe>42</NumeroNFe></ChaveNFe><AssinaturaCancelamento>QUJD"
                         "</AssinaturaCancelamento></Detalhe>",
           [](TNFSeG& g) { g.AssinaturaCan = "QUJD"; }},
          {P::proSMARAPD, "<nfd><inscricaomunicipalemissor>123</inscricaomunicipalemissor><numeronf>"
                          "42</numeronf><motivocancelamento>Erro</motivocancelamento>"
                          "<datacancelamento>06/05/2024</datacancelamento></nfd>"},
          {P::proIPM, "<nfse><nf><numero>42</numero><situacao>C</situacao><observacao>Erro"
                      "</observacao></nf><prestador><cpfcnpj>" + kCnpj + "</cpfcnpj><cidade>"
                      "3550308</cidade></prestador></nfse>"},
          {P::proGiap, "<cancelaNota><numeroNota>42</numeroNota><codigoMotivo>1</codigoMotivo>"
                       "</cancelaNota>"},
          {P::proSigIss, "<x>texto</x>", [](TNFSeG& g) { g.Notas = "<x>texto</x>"; }},
          {P::proWebFisco,
           "<usuario xsi:type=\"xsd:string\">0</usuario><pass xsi:type=\"xsd:string\">0</pass>"
           "<prf xsi:type=\"xsd:string\">11222333000181</prf><usr xsi:type=\"xsd:string\">" + kCnpj +
           "</usr><ctr xsi:type=\"xsd:string\">42</ctr><tipo xsi:type=\"xsd:string\">1</tipo>"
           "<obs xsi:type=\"xsd:string\">Erro</obs>"},
          {P::proGeisWeb, "<CnpjCpf>" + kCnpj + "</CnpjCpf><Cancela><CnpjCpfPrestador>" + kCnpj +
                          "</CnpjCpfPrestador><NumeroNfse>42</NumeroNfse></Cancela>"},
          {P::ProTecnos, "<Pedido><InfPedidoCancelamento  Id=\"c1\" xmlns=\"http://www.abrasf.org.br"
                         "/nfse.xsd\">" + ident + "<CodigoMunicipio>3550308</CodigoMunicipio>"
                         "</IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
                         "<MotivoCancelamento>Erro</MotivoCancelamento>" + fim},
      });
  // CONAM writes a whole net value without decimals; Sigep alerts on a short
  // reason; Centi carries the element identifier last and no attribute.
  EXPECT_NE(Gerar(P::proCONAM, "CancelarNFSe", [](TNFSeG& g) {
              // A whole amount drops its decimal part altogether, so 1500 appears as "1500" and
              // not as "1500.0" or "1500,00".
              g.ValorNota = Currency::FromInt(1500);
            }).find("<ValorNota>1500</ValorNota>"),
            std::string::npos);
  // A separate object is needed because Gerar returns the text and discards the generator along
  // with its alerts.
  TNFSeG s;
  Preencher(s, P::proSigep);
  s.CodigoCanc = "01";
  s.Gera_DadosMsgCancelarNFSe();
  // Stops the test if the count is wrong, as element 1 is read next. Alerts follow the order of
  // writing: the credentials come first in Sigep's message, so the reason is the second entry.
  ASSERT_EQ(s.Gerador().ListaDeAlertas.size(), 2u);  // chavePrivada and the reason
  EXPECT_NE(s.Gerador().ListaDeAlertas[1].find("DescricaoCancelamento"), std::string::npos);
  const std::string centi = Gerar(P::proCenti, "CancelarNFSe");
  // The search text starts at the opening tag and runs straight into the identification, so any
  // attribute on InfPedidoCancelamento would break the match.
  EXPECT_NE(centi.find("<InfPedidoCancelamento><IdentificacaoNfse><Numero>42</Numero>"), std::string::npos) << centi;
  EXPECT_NE(centi.find("<Id>c1</Id></IdentificacaoNfse>"), std::string::npos) << centi;
}

// The cancellation and query forms that the providers' own schemas give in
// place of the default ones.
TEST(GeradorMensagens, CancelamentoEConsultaNosEsquemasDosProvedores) {
  // The default inputs contain a reason, so the cases about a missing one have to clear it first.
  const auto semMotivo = [](TNFSeG& g) { g.MotivoCanc.clear(); };
  // A reason the provider requires non-empty: the caller's, else a default;
  // a provider that accepts an empty one keeps it empty.
  EXPECT_NE(Gerar(P::proModernizacaoPublica, "CancelarNFSe").find("<MotivoCancelamento>Erro</MotivoCancelamento>"),
            std::string::npos);
  // The default text is part of what is sent to the provider, so changing its wording in the
  // generator changes the message and has to be matched here.
  EXPECT_NE(Gerar(P::proModernizacaoPublica, "CancelarNFSe", semMotivo)
                .find("<MotivoCancelamento>Cancelamento solicitado pelo prestador</MotivoCancelamento>"),
            std::string::npos);
  const std::string publica = Gerar(P::proPublica, "CancelarNFSe", semMotivo);
  EXPECT_NE(publica.find("<MotivoCancelamento/>"), std::string::npos) << publica;

  // Elotech identifies the requester before the cancellation's and the
  // substitution's Pedido and in place of the issuer in the query by RPS;
  // the cancelled NFS-e's key goes after its identification.
  const auto elotech = [](TNFSeG& g) {
    // Preencher leaves the NFS-e key unset. Elotech writes it as ChaveAcesso between the
    // identification and the cancellation code, and a recognizable value makes that position
    // checkable.
    g.ChaveNFSe = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    g.Transacao = true;
  };
  // The block combines issuer, password and the Homologa flag, which follows Transacao. It is
  // shared by the three Elotech checks below, so its position is the thing that differs between
  // them: before Pedido in two, after the RPS identification in the third.
  const std::string requerente = "<IdentificacaoRequerente><CpfCnpj><Cnpj>" + kCnpj +
                                 "</Cnpj></CpfCnpj><InscricaoMunicipal>123</InscricaoMunicipal><Senha>sen"
                                 "</Senha><Homologa>true</Homologa></IdentificacaoRequerente>";
  VerificarCasos("CancelarNFSe",
                 {{P::proElotech,
                   requerente + "<Pedido><InfPedidoCancelamento><IdentificacaoNfse><Numero>42</Numero><CpfCnpj><Cnpj>" +
                       kCnpj + "</Cnpj></CpfCnpj><InscricaoMunicipal>123</InscricaoMunicipal><CodigoMunicipio>"
                               "3550308</CodigoMunicipio></IdentificacaoNfse><ChaveAcesso>"
                               "0f1e2d3c4b5a69788796a5b4c3d2e1f0</ChaveAcesso><CodigoCancelamento>1"
                               "</CodigoCancelamento></InfPedidoCancelamento></Pedido>",
                   elotech}});
  // Tests the beginning only. That the remainder equals the cancellation's text is checked for
  // other providers in ProvedoresSemMensagem.
  EXPECT_EQ(Gerar(P::proElotech, "SubstituirNFSe", elotech).rfind(requerente + "<Pedido>", 0), 0u);
  // In the GeisWeb row the default inputs do contain dates and an NFS-e number, yet their elements
  // are expected empty: a query by RPS must not narrow the search with them.
  VerificarCasos("ConsNFSeRPS",
                 {{P::proElotech,
                   "<IdentificacaoRps><Numero>7</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps>" +
                       requerente,
                   elotech},
                  // GeisWeb's query by RPS: the number, the other filters empty, the first page.
                  {P::proGeisWeb,
                   "<CnpjCpf>" + kCnpj + "</CnpjCpf><Consulta><CnpjCpfPrestador>" + kCnpj +
                       "</CnpjCpfPrestador><NumeroRps>7</NumeroRps><DtInicial/><DtFinal/><NumeroInicial/>"
                       "<NumeroFinal/><Pagina>1</Pagina></Consulta>"}});
}

// ---- Queries and sessions ----------------------------------------------------------

TEST(GeradorMensagens, ConsultasDeLote) {
  // Publica's identifier is "Ass_" followed by the issuer's digits and the registration, so
  // registration 99 gives an ending of 99. Providers also disagree on the key of this query:
  // Infisc sends the protocol as cLote, while Equiplano, AssessorPublico and SP send the batch
  // number and leave the protocol out.
  VerificarCasos(
      "ConsSitLote",
      {
          {P::proSimplISS, "<Prestador  xmlns=\"urn:s\"><Cnpj>" + kCnpj + "</Cnpj>"
                           "<InscricaoMunicipal>123</InscricaoMunicipal></Prestador><Protocolo "
                           "xmlns=\"urn:s\">P9</Protocolo>",
           [](TNFSeG& g) {
             // In SimplISS's older layout the parent namespace is repeated on both top-level
             // elements, Prestador and Protocolo, because neither is inside the other and so
             // cannot inherit it.
             g.VersaoNFSe = TVersaoNFSe::ve100;
             g.NameSpaceDad = " xmlns=\"urn:s\"";
           }},
          {P::proPublica, "<Prestador Id=\"Ass_" + kCnpj + "99\"><CpfCnpj><Cnpj>" + kCnpj +
                              "</Cnpj></CpfCnpj><InscricaoMunicipal>99</InscricaoMunicipal>"
                              "</Prestador><Protocolo>P9</Protocolo>",
           [](TNFSeG& g) { g.IM = "99"; }},
          // Without an identifier name the start tag carries no attribute
          // (it would not be well-formed).
          {P::proPublica, "<Prestador><CpfCnpj><Cnpj>" + kCnpj + "</Cnpj></CpfCnpj>"
                          "<InscricaoMunicipal>123</InscricaoMunicipal></Prestador><Protocolo>P9"
                          "</Protocolo>",
           [](TNFSeG& g) { g.Identificador.clear(); }},
          {P::proCONAM, "<Sdt_consultaprotocoloin xmlns=\"NFe\"><Protocolo>P9</Protocolo><Login>"
                        "<CodigoUsuario>usu</CodigoUsuario><CodigoContribuinte>sen"
                        "</CodigoContribuinte></Login></Sdt_consultaprotocoloin>"},
          {P::proEquiplano, "<prestador><nrInscricaoMunicipal>123</nrInscricaoMunicipal><cnpj>" +
                                kCnpj + "</cnpj><idEntidade>23</idEntidade></prestador><nrLoteRps>1"
                                "</nrLoteRps>",
           [](TNFSeG& g) { g.CodMunicipio = 4102307; }},
          {P::proInfisc, "<CNPJ>" + kCnpj + "</CNPJ><cLote>P9</cLote>"},
          {P::proEL, "<identificacaoPrestador>" + kCnpj +
                         "</identificacaoPrestador><numeroProtocolo>P9</numeroProtocolo>"},
          {P::proAssessorPublico,
           "<Nfse.Execute xmlns=\"nfse\"><Operacao>3</Operacao><Usuario>usu</Usuario><Senha>sen"
           "</Senha><Webxml>&lt;NFSE&gt;&lt;IDENTIFICACAO&gt;&lt;INSCRICAO&gt;123&lt;/INSCRICAO&gt;"
           "&lt;LOTE&gt;1&lt;/LOTE&gt;&lt;/IDENTIFICACAO&gt;&lt;/NFSE&gt;</Webxml></Nfse.Execute>"},
          {P::proNFSeBrasil, "P9"},
          {P::proSP, "<Cabecalho Versao=\"2.02\" xmlns=\"\"><CPFCNPJRemetente><CNPJ>" + kCnpj +
                         "</CNPJ></CPFCNPJRemetente><NumeroLote>1</NumeroLote><InscricaoPrestador>"
                         "123</InscricaoPrestador></Cabecalho>"},
          {P::proGINFES, "<Prestador><CpfCnpj><Cnpj>" + kCnpj + "</Cnpj></CpfCnpj>"
                         "<InscricaoMunicipal>123</InscricaoMunicipal></Prestador><Protocolo>P9"
                         "</Protocolo>"},
      });
  // CTA and IssDSF share the header but fill NumeroLote differently, CTA with the protocol P9 and
  // IssDSF with batch number 1. IPM, given no protocol, still writes its three search elements,
  // each of them empty.
  VerificarCasos(
      "ConsLote",
      {
          {P::proCTA, "<Cabecalho><TokenEnvio>chave</TokenEnvio><CodCidade>7107</CodCidade>"
                      "<CPFCNPJRemetente>" + kCnpj + "</CPFCNPJRemetente><Versao>1</Versao>"
                      "<NumeroLote>P9</NumeroLote></Cabecalho>"},
          {P::proIssDSF, "<Cabecalho><CodCidade>7107</CodCidade><CPFCNPJRemetente>" + kCnpj +
                             "</CPFCNPJRemetente><Versao>1</Versao><NumeroLote>1</NumeroLote>"
                             "</Cabecalho>"},
          {P::proAgili, "<IdentificacaoPrestador><ChaveDigital>chave</ChaveDigital><CpfCnpj><Cnpj>" +
                            kCnpj + "</Cnpj></CpfCnpj><InscricaoMunicipal>123</InscricaoMunicipal>"
                            "</IdentificacaoPrestador><Protocolo>P9</Protocolo><Versao>1.00</Versao>",
           [](TNFSeG& g) { g.VersaoNFSe = TVersaoNFSe::ve100; }},
          {P::proAgiliv2, "<IdentificacaoPrestador><ChaveDigital>chave</ChaveDigital><CpfCnpj><Cnpj>" +
                              kCnpj + "</Cnpj></CpfCnpj><InscricaoMunicipal>123"
                              "</InscricaoMunicipal></IdentificacaoPrestador><Protocolo>P9"
                              "</Protocolo>"},
          {P::proSMARAPD, "<recibo><codrecibo>P9</codrecibo></recibo>"},
          {P::proEquiplano, "<prestador><nrInscricaoMunicipal>123</nrInscricaoMunicipal><cnpj>" +
                                kCnpj + "</cnpj><idEntidade/></prestador><nrLoteRps>1</nrLoteRps>"},
          {P::proEL, "<identificacaoPrestador>" + kCnpj +
                         "</identificacaoPrestador><numeroProtocolo>P9</numeroProtocolo>"},
          {P::proNFSeBrasil, "P9"},
          {P::proCONAM, "<Sdt_consultanotasprotocoloin xmlns=\"NFe\"><Protocolo>P9</Protocolo>"
                        "<Login><CodigoUsuario>usu</CodigoUsuario><CodigoContribuinte>sen"
                        "</CodigoContribuinte></Login></Sdt_consultanotasprotocoloin>"},
          {P::proSP, "<Cabecalho Versao=\"2.02\" xmlns=\"\"><CPFCNPJRemetente><CNPJ>" + kCnpj +
                         "</CNPJ></CPFCNPJRemetente><NumeroLote>1</NumeroLote></Cabecalho>"},
          {P::proSigep, "<credenciais><usuario>usu</usuario><senha>sen</senha><chavePrivada>chave"
                        "</chavePrivada></credenciais><Prestador><CpfCnpj><Cnpj>" + kCnpj +
                        "</Cnpj></CpfCnpj><InscricaoMunicipal>123</InscricaoMunicipal></Prestador>"
                        "<Protocolo>P9</Protocolo>"},
          {P::proIPM, "<nfse><pesquisa><numero/><serie/><cadastro/></pesquisa></nfse>",
           [](TNFSeG& g) { g.Protocolo.clear(); }},
          {P::proGeisWeb, "<CnpjCpf>" + kCnpj + "</CnpjCpf><Consulta><CnpjCpfPrestador>" + kCnpj +
                              "</CnpjCpfPrestador><NumeroLote>1</NumeroLote></Consulta>"},
          {P::ProTecnos, "<Prestador><CpfCnpj><Cnpj>" + kCnpj + "</Cnpj></CpfCnpj><RazaoSocial>"
                         "Empresa</RazaoSocial><InscricaoMunicipal>123</InscricaoMunicipal>"
                         "</Prestador><Protocolo>P9</Protocolo>"},
          {P::proISSDigital, "<Prestador><CpfCnpj><Cnpj>" + kCnpj + "</Cnpj></CpfCnpj>"
                             "<InscricaoMunicipal>123</InscricaoMunicipal><Senha>senha1</Senha>"
                             "<FraseSecreta>frase1</FraseSecreta></Prestador><Protocolo>P9"
                             "</Protocolo>",
           [](TNFSeG& g) {
             // ISSDigital carries password and secret phrase inside Prestador, after the
             // registration. Two distinct values are used so that swapping the fields would fail
             // the comparison.
             g.SenhaWeb = "senha1";
             g.FraseSecreta = "frase1";
           }},
      });
  // EL sessions; other providers have none.
  TNFSeG el;
  // Both session messages come from one object. No session hash is set, so the closing message
  // shows an empty hashIdentificador instead of leaving the element out.
  Preencher(el, P::proEL);
  EXPECT_EQ(el.Gera_DadosMsgAbrirSessao(),
            "<autenticarContribuinte><identificacaoPrestador>" + kCnpj +
                "</identificacaoPrestador><senha>sen</senha></autenticarContribuinte>");
  EXPECT_EQ(el.Gera_DadosMsgFecharSessao(),
            "<finalizarSessao><hashIdentificador/></finalizarSessao>");
  // A provider without sessions answers with an empty text and not with an error, so a caller can
  // tell from the text that there is nothing to send.
  EXPECT_EQ(Gerar(P::proGINFES, "AbrirSessao"), "");
  EXPECT_EQ(Gerar(P::proGINFES, "FecharSessao"), "");
}

TEST(GeradorMensagens, ConsultasDeNFSe) {
  // The issuer block of the default ABRASF form. Providers that add the registration or
  // credentials in another order, such as the Agili pair, spell their own block out.
  const std::string prestador = "<Prestador><CpfCnpj><Cnpj>" + kCnpj +
                                "</Cnpj></CpfCnpj><InscricaoMunicipal>123</InscricaoMunicipal>"
                                "</Prestador>";
  // Clears the number and both dates, as each of them produces a filter element. What remains is
  // the bare issuer, plus the page number for PVH, which is 0 when none was set.
  const auto semFiltros = [](TNFSeG& g) {
    g.NumeroNFSe.clear();
    g.DataInicial = 0;
    g.DataFinal = 0;
  };
  // The Agili pair translates the RPS type into a code of its own: 1 becomes -2, 2 becomes -4, and
  // 0, which has no counterpart, gives an empty Tipo element. MegaSoft reduces the identification
  // to the number and leaves out series and type.
  VerificarCasos(
      "ConsNFSeRPS",
      {
          {P::proGINFES, "<IdentificacaoRps><Numero>7</Numero><Serie>A</Serie><Tipo>1</Tipo>"
                         "</IdentificacaoRps>" + prestador},
          {P::proMegaSoft, "<IdentificacaoRps><Numero>7</Numero></IdentificacaoRps>" + prestador},
          {P::proCTA, "<Cabecalho><TokenEnvio>chave</TokenEnvio><CodCidade>7107</CodCidade>"
                      "<CPFCNPJRemetente>" + kCnpj + "</CPFCNPJRemetente><transacao>true"
                      "</transacao><Versao>1</Versao></Cabecalho><Lote Id=\"1\"><q/></Lote>",
           [](TNFSeG& g) {
             // For CTA the query travels in Notas and is placed inside Lote as it stands. The
             // transaction flag is turned on to show that the header follows the input and is not
             // fixed at "false".
             g.Transacao = true;
             g.Notas = "<q/>";
           }},
          {P::proSigIss, "<q/>", [](TNFSeG& g) { g.Notas = "<q/>"; }},
          {P::proAgili, "<UnidadeGestora>11222333000181</UnidadeGestora><IdentificacaoRps><Numero>7"
                        "</Numero><Serie>A</Serie><Tipo>-2</Tipo></IdentificacaoRps>"
                        "<IdentificacaoPrestador><ChaveDigital>chave</ChaveDigital><CpfCnpj><Cnpj>" +
                        kCnpj + "</Cnpj></CpfCnpj><InscricaoMunicipal>123</InscricaoMunicipal>"
                        "</IdentificacaoPrestador><Versao>1.00</Versao>",
           [](TNFSeG& g) { g.VersaoNFSe = TVersaoNFSe::ve100; }},
          {P::proAgiliv2, "<IdentificacaoRps><Numero>7</Numero><Serie>A</Serie><Tipo>-4</Tipo>"
                          "</IdentificacaoRps><IdentificacaoPrestador><ChaveDigital>chave"
                          "</ChaveDigital><CpfCnpj><Cnpj>" + kCnpj + "</Cnpj></CpfCnpj>"
                          "<InscricaoMunicipal>123</InscricaoMunicipal></IdentificacaoPrestador>",
           [](TNFSeG& g) { g.TipoRps = "2"; }},
          {P::proAgiliv2, "<IdentificacaoRps><Numero>7</Numero><Serie>A</Serie><Tipo/>"
                          "</IdentificacaoRps><IdentificacaoPrestador><ChaveDigital>chave"
                          "</ChaveDigital><CpfCnpj><Cnpj>" + kCnpj + "</Cnpj></CpfCnpj>"
                          "<InscricaoMunicipal>123</InscricaoMunicipal></IdentificacaoPrestador>",
           [](TNFSeG& g) { g.TipoRps = "0"; }},
          {P::proEquiplano, "<rps><nrRps>7</nrRps><nrEmissorRps>1</nrEmissorRps></rps><prestador>"
                            "<nrInscricaoMunicipal>123</nrInscricaoMunicipal><cnpj>" + kCnpj +
                            "</cnpj><idEntidade>23</idEntidade></prestador>",
           [](TNFSeG& g) { g.CodMunicipio = 4102307; }},
          {P::proGoverna, "<ConsultaRps><CodCadBic>123</CodCadBic><VrsArq>1</VrsArq><ChvAcs>chave"
                          "</ChvAcs><InfConsultaRPS><NumRPS>7</NumRPS><CodVer>V</CodVer>"
                          "</InfConsultaRPS></ConsultaRps>",
           [](TNFSeG& g) { g.CodVerificacaoRPS = "V"; }},
          {P::proSP, "<Cabecalho Versao=\"2.02\" xmlns=\"\"><CPFCNPJRemetente><CNPJ>" + kCnpj +
                         "</CNPJ></CPFCNPJRemetente></Cabecalho><Detalhe xmlns=\"\"><ChaveRPS>"
                         "<InscricaoPrestador>123</InscricaoPrestador><SerieRPS>A</SerieRPS>"
                         "<NumeroRPS>7</NumeroRPS></ChaveRPS></Detalhe>"},
          {P::proIPM, "<consulta_rps><cidade>7107</cidade><serie_rps>A</serie_rps><numero_rps>7"
                      "</numero_rps></consulta_rps>",
           [](TNFSeG& g) { g.CodMunicipioTOM = 7107; }},
          {P::proGiap, "<consulta><inscricaoMunicipal>123</inscricaoMunicipal><codigoVerificacao>"
                       "V</codigoVerificacao></consulta>",
           [](TNFSeG& g) { g.CodVerificacaoRPS = "V"; }},
          {P::proEL, "<identificacaoPrestador>" + kCnpj +
                         "</identificacaoPrestador><identificacaoRps>7</identificacaoRps>"},
      });
  // Providers turn the same number into different filters: GINFES sends it beside the period,
  // while Publica, AgiliV2 and Infisc send a range that starts and ends at 42. SigIss reduces
  // "N-42" to its digits. WebFisco wants numbers for its credentials, so "12" is kept and "sen"
  // becomes 0.
  VerificarCasos(
      "ConsNFSe",
      {
          {P::proGINFES, prestador, semFiltros},
          {P::proPVH, prestador + "<Pagina>0</Pagina>", semFiltros},
          {P::proGINFES, prestador + "<NumeroNfse>42</NumeroNfse><PeriodoEmissao><DataInicial>"
                         "2024-05-01</DataInicial><DataFinal>2024-05-31</DataFinal>"
                         "</PeriodoEmissao>"},
          // Its schema's range query has no period: the number alone.
          {P::proPublica, prestador + "<Faixa><NumeroNfseInicial>42</NumeroNfseInicial>"
                          "<NumeroNfseFinal>42</NumeroNfseFinal></Faixa>"},
          // Only the start date: no period. A registration alone still opens
          // the customer's group; a name without a CNPJ sends no intermediary.
          {P::proGINFES, prestador + "<Tomador><CpfCnpj><Cpf/></CpfCnpj><InscricaoMunicipal>77"
                         "</InscricaoMunicipal></Tomador>",
           [](TNFSeG& g) {
             // The number is removed so that the customer's group is the sole addition to the
             // issuer. As no customer document is given, the empty value falls under Cpf, not
             // Cnpj.
             g.NumeroNFSe.clear();
             g.DataFinal = 0;
             g.IMTomador = "77";
             g.NomeInter = "Intermediario";
           }},
          {P::proGINFES, prestador + "<IntermediarioServico><RazaoSocial>Inter</RazaoSocial>"
                         "<CpfCnpj><Cpf>11144477735</Cpf></CpfCnpj><InscricaoMunicipal/>"
                         "</IntermediarioServico>",
           [&](TNFSeG& g) {
             // This adjustment reuses the helper above, hence the capture by reference. That is
             // valid because VerificarCasos calls it before returning, while the helper still
             // exists.
             semFiltros(g);
             g.NomeInter = "Inter";
             // Eleven digits select the Cpf element. The number is also what lets the
             // intermediary's group appear at all; its registration was not set and is therefore
             // written as an empty element.
             g.SetCNPJInter("111.444.777-35");
           }},
          {P::proEquiplano, "<prestador><nrInscricaoMunicipal>123</nrInscricaoMunicipal><cnpj>" +
                                kCnpj + "</cnpj><idEntidade/></prestador><periodoEmissao><dtInicial>"
                                "2024-05-01</dtInicial><dtFinal/></periodoEmissao>",
           [](TNFSeG& g) {
             // Equiplano treats a half-open period differently from GINFES: the start date alone
             // opens the group, and the missing end is written as an empty dtFinal.
             g.NumeroNFSe.clear();
             g.DataFinal = 0;
           }},
          {P::proInfisc, "<CNPJ>" + kCnpj + "</CNPJ><notaInicial>42</notaInicial><notaFinal>42"
                         "</notaFinal><emissaoInicial>2024-05-01</emissaoInicial>",
           [](TNFSeG& g) { g.DataFinal = 0; }},
          {P::proAgiliv2, "<IdentificacaoPrestador><ChaveDigital>chave</ChaveDigital><CpfCnpj>"
                          "<Cnpj>" + kCnpj + "</Cnpj></CpfCnpj><InscricaoMunicipal>123"
                          "</InscricaoMunicipal></IdentificacaoPrestador><NumeroNfseInicial>42"
                          "</NumeroNfseInicial><NumeroNfseFinal>42</NumeroNfseFinal>"},
          {P::proEL, "<identificacaoPrestador>" + kCnpj + "</identificacaoPrestador><numeroNfse>42"
                     "</numeroNfse><dataInicial>2024-05-01</dataInicial><dataFinal>2024-05-31"
                     "</dataFinal><identificacaoTomador>11144477735</identificacaoTomador>"
                     "<identificacaoItermediarioServico/>",
           [](TNFSeG& g) { g.SetCNPJTomador("111.444.777-35"); }},
          {P::proSP, "<Cabecalho Versao=\"2.02\" xmlns=\"\"><CPFCNPJRemetente><CNPJ>" + kCnpj +
                         "</CNPJ></CPFCNPJRemetente></Cabecalho><Detalhe xmlns=\"\"><ChaveNFe>"
                         "<InscricaoPrestador>123</InscricaoPrestador><Numero>42</Numero></ChaveNFe>"
                         "</Detalhe>"},
          {P::proGeisWeb, "<CnpjCpf>" + kCnpj + "</CnpjCpf><Consulta><CnpjCpfPrestador>" + kCnpj +
                              "</CnpjCpfPrestador><NumeroNfse>42</NumeroNfse><DtInicial>2024-05-01"
                              "</DtInicial><DtFinal>2024-05-31</DtFinal><NumeroInicial>42"
                              "</NumeroInicial><NumeroFinal>42</NumeroFinal><Pagina>3</Pagina>"
                              "</Consulta>",
           [](TNFSeG& g) { g.Pagina = 3; }},
          {P::proGoverna, "<CodCadBic>C</CodCadBic><ChvAcs>K</ChvAcs><NumNot>42</NumNot><CodVer>V"
                          "</CodVer>",
           [](TNFSeG& g) {
             // Governa's query draws its three texts from fields that other providers use for the
             // customer, the series and the intermediary. The single letters differ, so the
             // comparison shows which field lands in which element; renaming or clearing one of
             // these fields elsewhere affects this provider too.
             g.IMTomador = "C";
             g.SerieNFSe = "K";
             g.NomeInter = "V";
           }},
          {P::proSigIss, "<ConsultarNotaPrestador><DadosPrestador><ccm>usu</ccm><cnpj>" + kCnpj +
                             "</cnpj><senha>sen</senha></DadosPrestador><nota>42</nota>"
                             "</ConsultarNotaPrestador>",
           [](TNFSeG& g) { g.NumeroNFSe = "N-42"; }},
          {P::proWebFisco,
           "<usuario xsi:type=\"xsd:string\">12</usuario><pass xsi:type=\"xsd:string\">0</pass>"
           "<prf xsi:type=\"xsd:string\">11222333000181</prf><usr xsi:type=\"xsd:string\">" + kCnpj +
           "</usr><ctr xsi:type=\"xsd:string\">42</ctr><tipo xsi:type=\"xsd:string\">1</tipo>",
           [](TNFSeG& g) { g.UserWeb = "12"; }},
          {P::proSiat, "<Cabecalho><CodCidade>7107</CodCidade><CPFCNPJRemetente>" + kCnpj +
                           "</CPFCNPJRemetente><InscricaoMunicipalPrestador>123"
                           "</InscricaoMunicipalPrestador><dtInicio>2024-05-01</dtInicio><dtFim>"
                           "2024-05-31</dtFim><NotaInicial>42</NotaInicial><NumeroLote>1"
                           "</NumeroLote><Versao>1</Versao></Cabecalho>"},
      });
}

// ---- Outside values and credentials --------------------------------------------------

// Every message of every provider stays well-formed with markup characters
// in every text input (prefixes set), and no alert line repeats a credential.
TEST(GeradorMensagens, ValoresEscapadosECredenciaisForaDosAlertas) {
  // Holds the five characters XML reserves for markup. Below it is followed by a 1, so that inputs
  // which the generator reduces to digits do not end up empty.
  const std::string feio = "a<&\"'>b";
  for (P p : TodosProvedores()) {
    // Crosses each message with each provider, including combinations whose result is empty; those
    // pass the parse trivially. The printed message name and provider number identify the failing
    // pair.
    for (const auto& [nome, mensagem] : Mensagens()) {
      TNFSeG g;
      Preencher(g, p);
      // These must be the prefixes that BemFormado declares on its root. They are set for every
      // provider to exercise the prefixed forms along with the plain ones.
      g.Prefixo3 = "ns3:";
      g.Prefixo4 = "ns4:";
      g.NameSpaceDad = " xmlns:ns5=\"urn:t5\"";
      g.NumeroLote = g.IM = g.NumeroNFSe = g.NumeroRps = g.SerieRps = g.MotivoCanc = g.CodigoCanc =
          g.Protocolo = g.IdCanc = g.RazaoSocial = g.VersaoXML = g.CodVerificacaoRPS =
              g.IMTomador = g.NomeInter = g.IMInter = g.AssinaturaCan = g.TipoRps = g.SerieNFSe =
                  g.VersaoDados = feio + "1";
      // The intermediary's name and registration are written when a number accompanies them.
      // Without this digit the group would be left out and their escaping would go untested.
      g.SetCNPJInter("1");
      // Each credential gets its own recognizable text. They contain no markup characters, so a
      // leak into an alert would appear unescaped and the plain search below would find it.
      g.UserWeb = "usuario-secreto-1";
      g.SenhaWeb = "senha-secreta-2";
      g.FraseSecreta = "frase-secreta-3";
      g.ChaveAcessoPrefeitura = "chave-secreta-4";
      g.HashIdent = "hash-secreto-5";
      g.NameSpaceWs = "urn:ws";
      const std::string texto = mensagem(g);
      EXPECT_TRUE(BemFormado(texto)) << nome << " " << static_cast<int>(p) << ": " << texto;
      for (const std::string& a : g.Gerador().ListaDeAlertas) {
        // The search texts stop before the closing digit, so an alert that quotes a credential
        // with its end cut off is still noticed.
        for (const char* segredo : {"usuario-secreto", "senha-secreta", "frase-secreta",
                                    "chave-secreta", "hash-secreto"})
          EXPECT_EQ(a.find(segredo), std::string::npos) << nome << ": " << a;
      }
    }
  }
  // A free cancellation reason written as a raw element keeps its text.
  EXPECT_NE(Gerar(P::proSMARAPD, "CancelarNFSe", [](TNFSeG& g) { g.MotivoCanc = "<&"; })
                .find("<motivocancelamento>&lt;&amp;</motivocancelamento>"),
            std::string::npos);
}

// The RPS texts come with the XML declaration the system's RPS files begin
// with; embedded in a batch it would make the batch unparsable (and a signed
// batch unsignable), so the batch carries the RPS without it.
TEST(GeradorMensagens, RpsEmbutidosSemDeclaracaoXml) {
  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // Three providers with forms of their own and one that uses the common form, so the removal is
  // shown not to hang on a single way of writing the batch.
  for (const P p : {P::proEL, P::proGeisWeb, P::proGoverna, P::proABRASFv2}) {
    for (const char* mensagem : {"EnviarLote", "EnviarSincrono"}) {
      const std::string texto = Gerar(p, mensagem, [&](TNFSeG& g) {
        g.QtdeNotas = 2;
        // Both RPS carry a declaration, the second followed by a line break, so removing just the
        // leading one would not be enough. The stylesheet instruction begins with the same five
        // characters and must survive, which rules out a search for "<?xml" alone.
        g.Notas = declaracao + "<Rps>R</Rps>" + declaracao + "\n<Rps>S<?xml-stylesheet href=\"a\"?></Rps>";
      });
      // ABRASFv2 has no synchronous message, and an empty text would fail the search for the RPS
      // below.
      if (texto.empty()) continue;  // no synchronous message
      SCOPED_TRACE(std::string(mensagem) + " " + std::to_string(static_cast<int>(p)));
      EXPECT_EQ(texto.find("<?xml "), std::string::npos) << texto;
      // The line break that followed the second declaration is still there between the two
      // elements. The declaration itself is cut out and the surrounding text is not tidied.
      EXPECT_NE(texto.find("<Rps>R</Rps>\n<Rps>S<?xml-stylesheet href=\"a\"?></Rps>"), std::string::npos) << texto;
      EXPECT_TRUE(BemFormado(texto)) << texto;
    }
  }
}

// The cancellation's identifier, built by the caller from the CNPJ as the
// settings write it, names the CNPJ by its digits: "/" is no part of an XML
// name, and a signature references the identifier.
TEST(GeradorMensagens, IdDoCancelamentoComCnpjEmDigitos) {
  // The punctuated number sits in the middle, between a prefix and a tail. Both must come through
  // unchanged, so the replacement has to touch the number alone: 12.345.678/0001-95 turns into
  // 12345678000195 and the trailing 12342 stays.
  const auto id = [](TNFSeG& g) { g.IdCanc = "pedidoCancelamento_12.345.678/0001-9512342"; };
  const std::string comum = Gerar(P::proGovBR, "CancelarNFSe", id);
  EXPECT_NE(comum.find("<InfPedidoCancelamento Id=\"pedidoCancelamento_" + kCnpj + "12342\">"), std::string::npos)
      << comum;
  // Centi writes the identifier as an element instead of an attribute, so this shows that the
  // conversion applies to the value itself and not to one place of output.
  const std::string centi = Gerar(P::proCenti, "CancelarNFSe", id);
  EXPECT_NE(centi.find("<Id>pedidoCancelamento_" + kCnpj + "12342</Id>"), std::string::npos) << centi;
  // A CNPJ given in digits leaves the identifier as the caller built it.
  const std::string digitos = Gerar(P::proGovBR, "CancelarNFSe", [](TNFSeG& g) {
    // The replacement looks for the number in the form in which it was given to SetCNPJ. Here that
    // form is plain digits, which do not occur in the identifier, so the punctuated text inside it
    // is left alone.
    g.SetCNPJ(kCnpj);
    g.IdCanc = "Cancelamento_12.345.678/0001-95";
  });
  EXPECT_NE(digitos.find("Id=\"Cancelamento_12.345.678/0001-95\""), std::string::npos) << digitos;
}

// An RPS signed by the libxml2 signer keeps a valid signature once the batch
// message embeds it.
TEST(GeradorMensagens, RpsAssinadoContinuaValidoNoLote) {
  // Supplies the test certificate chain: the company's PFX and its password for signing, and the
  // CA that xmlsec1 is told to trust when it verifies.
  const auto& icp = tv::testing::TCertificadosIcp::Obter();
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  ssl.SetArquivoPFX(icp.Empresa.Pfx.string());
  ssl.SetSenha(icp.Empresa.Senha);
  // The accented letters and the escaped ampersand are there because a signature covers exact
  // content: re-encoding or escaping them a second time on the way into the batch would change the
  // digest. The RPS declares its own default namespace, the same one the batch root uses.
  const std::string rps =
      "<Rps xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><InfDeclaracaoPrestacaoServico Id=\"R1\"><Rps><IdentificacaoRps><Numero>1</Numero>"
      "</IdentificacaoRps></Rps><Servico><Discriminacao>Servi\xC3\xA7o &amp; pe\xC3\xA7"
      "as</Discriminacao></Servico></InfDeclaracaoPrestacaoServico></Rps>";
  // Names first the element that is to hold the signature and then the one that is signed, whose
  // Id attribute the signature refers to.
  const std::string assinado = ssl.Assinar(rps, "Rps", "InfDeclaracaoPrestacaoServico");
  // Aborts if no signature was produced, since the remaining checks would otherwise work on an
  // unsigned text.
  ASSERT_NE(assinado.find("<Signature "), std::string::npos);

  TNFSeG g;
  Preencher(g, P::proABRASFv2);
  g.Notas = assinado;
  // The generator delivers the data part without an envelope, so the test adds the root. Its
  // namespace matches that of the RPS, which keeps the embedded element in the same namespace
  // context it was signed in.
  const std::string lote = "<EnviarLoteRpsEnvio xmlns=\"http://www.abrasf.org.br/nfse.xsd\">" +
                           g.Gera_DadosMsgEnviarLote() + "</EnviarLoteRpsEnvio>";
  // The signed text must appear in the list byte for byte. This catches any rewriting before the
  // verifier runs and makes a later verification failure easier to place.
  ASSERT_NE(lote.find("<ListaRps>" + assinado + "</ListaRps>"), std::string::npos);

  tv::testing::TTempFolder pasta;
  const auto arquivo = pasta / "lote.xml";
  tv::testing::WriteFile(arquivo, lote);
  std::string saida;
  // An independent program does the verification, so an error shared by signing and checking code
  // cannot hide; xmlsec1 must be installed on the machine. The id-attr option is needed because no
  // DTD marks Id as an identifier, and without it the signature's reference could not be resolved.
  // Exit code 0 means valid.
  EXPECT_EQ(tv::testing::ExecutarPrograma(
                {"xmlsec1", "--verify", "--trusted-pem", icp.Ca.string(), "--id-attr:Id",
                 "http://www.abrasf.org.br/nfse.xsd:InfDeclaracaoPrestacaoServico",
                 arquivo.string()},
                saida),
            0)
      << saida;
  // A changed byte inside the signed element is caught, so the check bites.
  std::string alterado = lote;
  // The search text is ten characters long, matching the count replaced, so just the digit changes
  // and the XML stays well-formed. NumeroLote does not match it because the tag name must end
  // after Numero, so the hit is the RPS number inside the signed element.
  alterado.replace(alterado.find("<Numero>1<"), 10, "<Numero>2<");
  tv::testing::WriteFile(arquivo, alterado);
  // The same command on the same path must now fail. Since it succeeded above with the unchanged
  // text, a non-zero code here comes from the altered number and not from a missing program or
  // wrong arguments.
  EXPECT_NE(tv::testing::ExecutarPrograma(
                {"xmlsec1", "--verify", "--trusted-pem", icp.Ca.string(), "--id-attr:Id",
                 "http://www.abrasf.org.br/nfse.xsd:InfDeclaracaoPrestacaoServico",
                 arquivo.string()},
                saida),
            0);
}
