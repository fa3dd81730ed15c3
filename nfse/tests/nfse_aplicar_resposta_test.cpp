// An NFS-e answer brought into the invoice list: matching by RPS, invoices
// added, the NFS-e file with the provider's template or the EL and
// Equiplano builders, the protocol, receipt time, summaries and success.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "helpers/date_time.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/base/nfse_webservices_base.h"
#include "nfse/tests/nfse_teste_util.h"
#include "nfse_readers/nfse_ret_nfse.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using tv::testing::ReadFile;
using tv::testing::TTempFolder;

namespace {

const fs::path kRespostas = fs::path(NFSE_DADOS_TESTE) / "respostas";

// Each scenario has its own temporary folder, component and web service object. The service is
// built from the component and a pointer to its invoice list, so it is declared last and destroyed
// first, while both still exist.
struct TCenario {
  TTempFolder pasta;
  std::unique_ptr<TZAVaNFSe> c = NFSeTeste::Componente();
  std::unique_ptr<TNFSeWebService> s;

  // The text given in texto lands in the same [RetornoNFSe] section, after the template Texto1.
  // The template has two marks: %NomeURL_P% becomes the city's URL name and %DadosNFSe% the NFS-e
  // XML.
  explicit TCenario(const std::string& provedor, const std::string& texto = {}) {
    // The provider's files must be on disk before Carregar, which reads them from this folder.
    NFSeTeste::EscreverArquivos(pasta.Path(), provedor,
                                 "[RetornoNFSe]\nTexto1=<C u=\"%NomeURL_P%\">%DadosNFSe%</C>\n" + texto);
    NFSeTeste::Carregar(*c, pasta.Path());
    TArquivosConfNFSe& a = c->Configuracoes().Arquivos();
    // Both output folders lie inside the temporary one, so the XML written by a test disappears
    // with the scenario.
    a.SetPathSalvar((pasta / "salvar").string());
    a.PathNFSe = (pasta / "nfse").string();
    a.EmissaoPathNFSe = true;
    s = std::make_unique<TNFSeWebService>(*c, &c->NotasFiscais());
    // The service holds its own provider value, copied here once Carregar has set the
    // configuration. A test that changed the provider later would have to set both.
    s->Provedor = c->Configuracoes().Geral().Provedor();
  }
  TNotasFiscais& Notas() { return c->NotasFiscais(); }
  // Tests keep the returned reference while Aplicar adds further invoices, so they rely on the
  // list not moving its items when it grows.
  NotaFiscal& Rps(const std::string& numero, const std::string& serie = "A") {
    NotaFiscal& n = Notas().Add();
    n.NFSe().IdentificacaoRps.Numero = numero;
    n.NFSe().IdentificacaoRps.Serie = serie;
    return n;
  }
  // Follows the order of a real call without the network: the layout first, then the raw answer in
  // RetornoWS, the content extracted from it into RetWS, and last the step under test. The layout
  // matters beyond the message text: it also decides whether the answer's protocol is taken.
  bool Aplicar(const std::string& resposta, TLayOutNFSe layout = TLayOutNFSe::LayNfseRecepcaoLoteSincrono) {
    s->Layout = layout;
    s->RetornoWS = resposta;
    s->RetWS = s->ExtrairConteudoResposta("", "");
    return s->AplicarRespostaNasNotas();
  }
};

}  // namespace

// The list starts as RPS 5 and RPS 12, and the answer brings RPS 0012 and RPS 99. So index 0 stays
// untouched, index 1 is updated in place and index 2 is new, which gives the count of 3.
TEST(AplicarRespostaNasNotas, AbrasfAtualizaUmaNotaAcrescentaOutraEGravaONFSe) {
  TCenario t("WebISSv2");
  // With this on, the file is named by the long numeric key. The second scenario below leaves it
  // alone and gets number plus series instead.
  t.c->Configuracoes().Arquivos().NomeLongoNFSe = true;
  t.c->Configuracoes().Geral().RetirarAcentos = false;
  t.Rps("5");
  NotaFiscal& doze = t.Rps("12");
  // An old value that the answer must overwrite, which shows that a match replaces the invoice's
  // data and does not merely confirm it.
  doze.NFSe().Tomador.RazaoSocial = "antes";
  const std::string resposta = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");

  EXPECT_TRUE(t.Aplicar(resposta));
  ASSERT_EQ(t.Notas().Count(), 3);
  EXPECT_FALSE(t.Notas().Items(0).Confirmada);
  // "0012" in the answer is RPS 12 of the list.
  EXPECT_TRUE(doze.Confirmada);
  EXPECT_EQ(doze.NFSe().Numero, "45");
  EXPECT_EQ(doze.NFSe().CodigoVerificacao, "AB12");
  // The match ignores leading zeros, but the invoice then takes the answer's spelling, so "12" has
  // become "0012". Code that later looks this RPS up by text must allow for that.
  EXPECT_EQ(doze.NFSe().IdentificacaoRps.Numero, "0012");
  EXPECT_EQ(doze.NFSe().Tomador.RazaoSocial, "Cliente Um");
  EXPECT_EQ(doze.NFSe().Servico.Discriminacao, "Suporte & manutenção");
  EXPECT_EQ(doze.NFSe().Servico.Valores.ValorServicos, Currency::FromRaw(1500000));
  EXPECT_EQ(doze.NFSe().NumeroLote, "31");
  EXPECT_EQ(doze.NFSe().Protocolo, "PROT-9");
  NotaFiscal& nova = t.Notas().Items(2);
  EXPECT_TRUE(nova.Confirmada);
  EXPECT_EQ(nova.NFSe().IdentificacaoRps.Numero, "99");
  EXPECT_EQ(nova.NFSe().Numero, "46");
  EXPECT_EQ(nova.NFSe().Tomador.RazaoSocial, "Cliente Dois");
  EXPECT_EQ(t.s->NotasAtualizadas, std::vector<int>{1});  // the added one is no update

  // The long key: state 35, "2405", the CNPJ, model 56, number in 15 digits.
  const std::string nome = "3524051122233300018156000000000000045-nfse.xml";
  // In the key, "2405" is the year and month of the issue date, 17/05/2024, and the last 15 digits
  // are NFS-e number 45 padded with zeros.
  ASSERT_EQ(fs::path(doze.NomeArq).filename().string(), nome);
  const std::string salvo = ReadFile(doze.NomeArq);
  // The XML declaration belongs to the file alone: XMLNFSe in memory does not have it.
  EXPECT_EQ(salvo, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + doze.XMLNFSe);
  // The invoice keeps its XML in the ANSI code page while XMLNFSe is UTF-8, so it is converted
  // before the two are compared.
  const std::string xml = tv::FromAnsi(doze.NFSe().XML);
  EXPECT_NE(xml.find("<Nfse versao=\"2.02\">"), std::string::npos);
  EXPECT_EQ(doze.XMLNFSe, "<C u=\"cidadep\">" + xml + "</C>");
  EXPECT_TRUE(fs::exists(nova.NomeArq));
  EXPECT_EQ(fs::path(nova.NomeArq).parent_path(), fs::path(doze.NomeArq).parent_path());

  EXPECT_EQ(t.s->Protocolo, "PROT-9");
  // The answer's NFS-e carry no receipt time: the first one's issue time.
  const TDateTime recebido = tv::EncodeDateTime(2024, 5, 17, 10, 30, 15, 0);
  // A TDateTime counts days, so 1e-6 allows a difference of under a tenth of a second, enough for
  // floating-point rounding.
  EXPECT_NEAR(t.s->DataRecebimento, recebido, 1e-6);
  EXPECT_EQ(t.s->Msg, "");
  EXPECT_EQ(t.s->aMsg,
            "Método........ : Enviar Lote - Síncrono\r\nSituação...... : 4\r\nRecebimento... : " +
                tv::FormatDateTime("c", recebido) + "\r\nProtocolo..... : PROT-9\r\nProvedor...... : WebISSv2\r\n");
  // The parsed answer stays available after the invoices are updated, until Clear releases it. A
  // pointer taken from it must not be used past that call.
  ASSERT_NE(t.s->RetornoNFSe, nullptr);
  EXPECT_EQ(t.s->RetornoNFSe->ListaNFSe.CompNFSe.Count(), 2);
  t.s->Clear();
  EXPECT_EQ(t.s->RetornoNFSe, nullptr);

  // Short names: number and RPS series; nothing written with Salvar off.
  TCenario u("WebISSv2");
  // NomeArq is still filled in when saving is off, so a name there is no proof that the file
  // exists.
  u.c->Configuracoes().Arquivos().Salvar = false;
  EXPECT_TRUE(u.Aplicar(resposta, TLayOutNFSe::LayNfseConsultaLote));
  ASSERT_EQ(u.Notas().Count(), 2);
  EXPECT_EQ(fs::path(u.Notas().Items(0).NomeArq).filename().string(), "45A-nfse.xml");
  EXPECT_FALSE(fs::exists(u.Notas().Items(0).NomeArq));
  EXPECT_EQ(u.Notas().Items(0).NFSe().Situacao, "4");
  EXPECT_EQ(u.s->Protocolo, "");  // only the sends take the answer's protocol
}

// These two providers do not use the template of TCenario: the text starts with their own root
// element. It combines fields of the answer with parts of the signed RPS, so XMLAssinado has to be
// set before the answer is applied.
TEST(AplicarRespostaNasNotas, ElEEquiplanoMontamONFSeComORpsAssinado) {
  TCenario el("EL");
  NotaFiscal& n = el.Rps("10", "E");  // EL matches by the RPS number alone
  n.XMLAssinado = ReadFile(kRespostas / "el_rps.xml");
  EXPECT_TRUE(el.Aplicar(ReadFile(kRespostas / "el_consulta.xml"), TLayOutNFSe::LayNfseConsultaLote));
  ASSERT_EQ(el.Notas().Count(), 1);
  EXPECT_TRUE(n.Confirmada);
  EXPECT_EQ(n.NFSe().Numero, "901");
  // No series in the name, although the RPS in the list has series E. Equiplano below behaves
  // alike, while WebISSv2 gives "45A".
  EXPECT_EQ(fs::path(n.NomeArq).filename().string(), "901-nfse.xml");
  const std::string& x = n.XMLNFSe;
  EXPECT_TRUE(x.starts_with("<tcListaNFse xmlns=\"http://www.el.com.br/nfse/xsd/el-nfse.xsd\"><Nfse><Id>NOTA901</Id>"
                            "<DataEmissao>2020-08-20T13:00:00</DataEmissao><IdentificacaoNfse><Numero>901</Numero>"
                            "<NumeroRps>10</NumeroRps><Serie>NFS-e</Serie><Tipo>1</Tipo></IdentificacaoNfse>"
                            "<DadosPrestador><IdentificacaoPrestador><CpfCnpj>12345678000195</CpfCnpj>"))
      << x;
  EXPECT_NE(x.find("</DadosPrestador><DadosTomador>"), std::string::npos);
  EXPECT_NE(x.find("</DadosTomador><Servicos><Servico>"), std::string::npos);
  EXPECT_TRUE(x.ends_with("</Valores><Status>1</Status></Nfse></tcListaNFse>")) << x;
  EXPECT_EQ(ReadFile(n.NomeArq), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + x);

  TCenario eq("Equiplano");
  NotaFiscal& q = eq.Rps("16", "X");
  // The builder writes its own nrRps and then the content of this element without the rps tags,
  // which is why nrRps 16 stands twice in the expected text.
  q.XMLAssinado = "<rps><nrRps>16</nrRps><nrEmissorRps>1</nrEmissorRps></rps>";
  EXPECT_TRUE(eq.Aplicar(ReadFile(kRespostas / "equiplano_consulta.xml"), TLayOutNFSe::LayNfseConsultaLote));
  ASSERT_EQ(eq.Notas().Count(), 1);
  EXPECT_TRUE(q.Confirmada);
  EXPECT_EQ(q.XMLNFSe,
            "<compNfse xmlns=\"http://www.esnfs.com.br/xsd\"><nfse><nrNfse>322</nrNfse><cdAutenticacao>ABC123"
            "</cdAutenticacao><dtEmissaoNfs>2020-06-01T11:00:00</dtEmissaoNfs><nrRps>16</nrRps>"
            "<nrRps>16</nrRps><nrEmissorRps>1</nrEmissorRps></nfse></compNfse>");
  EXPECT_EQ(fs::path(q.NomeArq).filename().string(), "322-nfse.xml");
}

namespace {

// Builds an answer with one message per letter, in the order given: "LE" gives L000 and then E1. A
// letter other than L, A or 2 becomes E1.
std::string Mensagens(const std::string& codigos) {
  std::string t = "<EnviarLoteRpsSincronoResposta><ListaMensagemRetorno>";
  for (const char c : codigos) {
    const std::string codigo = c == 'L' ? "L000" : c == 'A' ? "A0000" : c == '2' ? "203" : "E1";
    t += "<MensagemRetorno><Codigo>" + codigo + "</Codigo><Mensagem>m" + codigo + "</Mensagem><Correcao>c" +
         codigo + "</Correcao></MensagemRetorno>";
  }
  return t + "</ListaMensagemRetorno></EnviarLoteRpsSincronoResposta>";
}

// The aMsg text for one message of Mensagens, whose texts are the code with "m" or "c" in front.
// The labels are padded differently from the summary of an answer without messages, so the two
// cannot share a helper.
std::string Bloco(const std::string& codigo, const std::string& provedor) {
  return "Método..... : Enviar Lote - Síncrono\r\nCódigo Erro : " + codigo + "\r\nMensagem... : m" + codigo +
         "\r\nCorreção... : c" + codigo + "\r\nProvedor... : " + provedor + "\r\n";
}

}  // namespace

TEST(AplicarRespostaNasNotas, MensagensEResultadoPorProvedor) {
  struct Caso {
    const char* provedor;
    std::string resposta;
    bool resultado;
    std::string Msg, aMsg;
  };
  // Msg gathers text and correction of the reported messages, while aMsg has a full block for
  // each, in the answer's order. Being reported does not decide the result: 203 appears in both
  // texts and still returns true for DSF.
  const Caso casos[] = {
      // L000 and A0000 are not reported.
      {"WebISSv2", Mensagens("LAE"), false, "mE1\r\ncE1\r\n", Bloco("E1", "WebISSv2")},
      // MegaSoft reports every message, each once.
      {"MegaSoft", Mensagens("LE"), false, "mL000\r\ncL000\r\nmE1\r\ncE1\r\n",
       Bloco("L000", "MegaSoft") + Bloco("E1", "MegaSoft")},
      // For DSF a code 203 is a success.
      {"IssDSF", Mensagens("2"), true, "m203\r\nc203\r\n", Bloco("203", "IssDSF")},
      {"IssDSF", Mensagens("E"), false, "mE1\r\ncE1\r\n", Bloco("E1", "IssDSF")},
      // An answer with neither NFS-e nor messages.
      {"WebISSv2", "<EnviarLoteRpsSincronoResposta/>", false, "",
       "Método........ : Enviar Lote - Síncrono\r\nRecebimento... : \r\nProtocolo..... : \r\nProvedor...... : "
       "WebISSv2\r\n"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.provedor) + " " + k.resposta);
    TCenario t(k.provedor);
    EXPECT_EQ(t.Aplicar(k.resposta), k.resultado);
    EXPECT_EQ(t.s->Msg, k.Msg);
    EXPECT_EQ(t.s->aMsg, k.aMsg);
    // Without an NFS-e there is no issue time to fall back on, so the receipt time stays zero, and
    // the summary of the empty answer shows it as blank.
    EXPECT_EQ(t.s->DataRecebimento, 0);
  }
}

// Sucesso decides the return value alone, in either letter case. With "false" the invoice is still
// confirmed and numbered from the key, so a caller cannot take a false result to mean that nothing
// changed.
TEST(AplicarRespostaNasNotas, SPConfirmaAPrimeiraNotaPelaChave) {
  for (const char* sucesso : {"TRUE", "true", "false"}) {
    SCOPED_TRACE(sucesso);
    TCenario t("SP");
    NotaFiscal& n = t.Rps("12");
    const bool r = t.Aplicar(std::string("<RetornoEnvioRPS><Cabecalho><Sucesso>") + sucesso +
                             "</Sucesso></Cabecalho><ChaveNFeRPS><ChaveNFe><InscricaoPrestador>1</InscricaoPrestador>"
                             "<NumeroNFe>77</NumeroNFe><CodigoVerificacao>XYZ9</CodigoVerificacao></ChaveNFe>"
                             "<ChaveRPS><InscricaoPrestador>1</InscricaoPrestador><SerieRPS>A</SerieRPS>"
                             "<NumeroRPS>12</NumeroRPS></ChaveRPS></ChaveNFeRPS></RetornoEnvioRPS>",
                             TLayOutNFSe::LayNfseRecepcaoLote);
    EXPECT_EQ(r, std::string(sucesso) != "false");
    EXPECT_TRUE(n.Confirmada);
    EXPECT_EQ(n.NFSe().Numero, "77");
    EXPECT_EQ(n.NFSe().CodigoVerificacao, "XYZ9");
    EXPECT_EQ(n.NFSe().SeriePrestacao, "A");
    // This answer has neither a batch number nor a protocol element: the RPS number 12 serves as
    // the batch, and the verification code XYZ9 as the protocol.
    EXPECT_EQ(n.NFSe().NumeroLote, "12");
    EXPECT_EQ(t.s->Protocolo, "XYZ9");
    EXPECT_EQ(t.s->NotasAtualizadas, std::vector<int>{0});
  }
}

TEST(AplicarRespostaNasNotas, RegrasDeCasamentoENomesVindosDaResposta) {
  const std::string resposta = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");
  // Cuts the shared answer before its second invoice, closes the open elements by hand and
  // replaces the first occurrence of de. The text must occur in what is left: otherwise find gives
  // npos and replace throws std::out_of_range.
  auto uma = [&](const std::string& de, const std::string& para) {
    std::string r = resposta;
    r.erase(r.find("<CompNfse><Nfse versao=\"2.02\"><InfNfse Id=\"N46\">"));
    r += "</ListaNfse></EnviarLoteRpsSincronoResposta>";
    return r.replace(r.find(de), de.size(), para);
  };

  // EgoverneISS with an empty list gets an invoice instead of failing.
  TCenario e("EgoverneISS");
  EXPECT_TRUE(e.Aplicar("<EmitirResponse><Erro>false</Erro><Autenticador>AU1</Autenticador><Link>http://l</Link>"
                        "<Numero>88</Numero></EmitirResponse>",
                        TLayOutNFSe::LayNfseGerar));
  ASSERT_EQ(e.Notas().Count(), 1);
  EXPECT_EQ(e.Notas().Items(0).NFSe().Numero, "88");
  EXPECT_EQ(e.Notas().Items(0).NFSe().Autenticador, "AU1");
  EXPECT_EQ(e.s->aMsg, "Método........ : Gerar\r\nAutenticador.. : AU1\r\nLink.......... : http://l\r\n"
                       "Numero........ : 88\r\nProvedor...... : EgoverneISS\r\n");

  // IPM fills the first invoice (added to an empty list) and keeps the
  // NFS-e text it was given.
  TCenario ipm("IPM");
  // The spaces at both ends are deliberate: the text must reach the invoice untrimmed. It is set
  // before Aplicar, which leaves this field alone.
  ipm.s->XML_NFSe = " <nfse>ipm</nfse> ";
  ipm.Aplicar("<retorno><numero_nfse>5</numero_nfse><cod_verificador_autenticidade>K</cod_verificador_autenticidade>"
              "<link_nfse>L</link_nfse><data_nfse>04/03/2020</data_nfse><hora_nfse>10:20:30</hora_nfse>"
              "<rps><nro_recibo_provisorio>9</nro_recibo_provisorio></rps></retorno>",
              TLayOutNFSe::LayNfseGerar);
  ASSERT_EQ(ipm.Notas().Count(), 1);
  const TNFSe& pi = ipm.Notas().Items(0).NFSe();
  EXPECT_EQ(pi.Numero, "5");
  EXPECT_EQ(pi.Link, "L");
  EXPECT_EQ(pi.Protocolo, "K");
  EXPECT_EQ(tv::FromAnsi(pi.XML), " <nfse>ipm</nfse> ");
  // No file name is given, so for IPM the NFS-e text lives in the invoice alone.
  EXPECT_EQ(ipm.Notas().Items(0).NomeArq, "");

  // Goiania in homologation scans its invoices as RPS 14 of series UNICA.
  TCenario g("Goiania");
  g.Rps("7", "B");
  // The list holds RPS 7 of series B, yet the answer's 14/UNICA confirms it and nothing is added.
  EXPECT_TRUE(g.Aplicar(uma("<Numero>0012</Numero><Serie>A</Serie>", "<Numero>14</Numero><Serie>UNICA</Serie>")));
  ASSERT_EQ(g.Notas().Count(), 1);
  EXPECT_TRUE(g.Notas().Items(0).Confirmada);

  // SMARAPD keeps the invoice's batch number on a synchronous send.
  TCenario m("SMARAPD");
  NotaFiscal& lote = m.Rps("77", "X");
  // Differs from the 31 in the answer, so the check below tells which of the two survived. The
  // protocol P7 is taken from the answer all the same.
  lote.NFSe().NumeroLote = "5";
  std::string nfdok = ReadFile(fs::path(NFSE_DADOS_TESTE) / "respostas" / "smarapd_nfdok.xml");
  m.Aplicar("<EnviarLoteRpsSincronoResposta><NumeroLote>31</NumeroLote><Protocolo>P7</Protocolo>" + nfdok +
            "</EnviarLoteRpsSincronoResposta>");
  ASSERT_EQ(m.Notas().Count(), 1);
  EXPECT_TRUE(lote.Confirmada);
  EXPECT_EQ(lote.NFSe().NumeroLote, "5");
  EXPECT_EQ(lote.NFSe().Protocolo, "P7");
  EXPECT_EQ(m.s->Protocolo, "P7");

  // A series that differs is another RPS.
  TCenario a("WebISSv2");
  a.Rps("12", "B");
  // Replacing the number with itself changes nothing: the call just yields the answer cut to one
  // invoice, RPS 0012 of series A. The number fits the list's RPS 12 but series B does not, so a
  // second invoice is added.
  a.Aplicar(uma("<Numero>45</Numero>", "<Numero>45</Numero>"));
  EXPECT_EQ(a.Notas().Count(), 2);
  EXPECT_FALSE(a.Notas().Items(0).Confirmada);

  // The NFS-e number from the answer cannot lead the file out of its folder.
  TCenario u("WebISSv2");
  u.Aplicar(uma("<Numero>45</Numero>", "<Numero>../../x</Numero>"));
  ASSERT_EQ(u.Notas().Count(), 1);
  const fs::path arquivo = u.Notas().Items(0).NomeArq;
  // Slashes become underscores and the dots stay, so "../../x" turns into ".._.._x", followed by
  // series A.
  EXPECT_EQ(arquivo.filename().string(), ".._.._xA-nfse.xml");
  EXPECT_EQ(arquivo.parent_path(), fs::path(u.c->Configuracoes().Arquivos().GetPathNFSe(
                                       tv::EncodeDateTime(2024, 5, 17, 10, 30, 15, 0), "11222333000181", "")));
  EXPECT_TRUE(fs::exists(arquivo));
}
