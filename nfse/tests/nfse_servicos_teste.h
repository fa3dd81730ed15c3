#pragma once
// The loopback scenario of the NFS-e service tests: a component configured
// for a provider whose file the test writes (the test company certificate,
// the issuer with its credentials, one invoice), the test CA trusted for the
// calls, the file of an ABRASF version 2 provider with every service on a
// loopback base URL, and an HTTPS provider on 127.0.0.1 with canned answers
// by URL path.
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "helpers/zava_util.h"
#include "nfse/tests/nfse_teste_util.h"
#include "nfse/zava_nfse.h"
#include "testing/certs/certificados_teste.h"
#include "testing/https/https_teste.h"
#include "testing/temp_folder.h"

namespace NFSeTeste {

inline const tv::testing::TCertificadosIcp& Icp() { return tv::testing::TCertificadosIcp::Obter(); }

// The issuer's credentials of every scenario; the saved copies must not show them.
inline const std::string kSenha = "s3nh@<Secreta>";
inline const std::string kFrase = "frase-secreta-42";
inline const std::string kChave = "chave-de-acesso-77";
inline const std::string kParamSecreto = "param-secreto-9";
inline const std::string kSenhaPrestador = "senha-do-prestador";

// Trusts the test CA for the calls made while it lives.
struct TConfianca {
  TConfianca() { setenv("POMERIX_CA_FILE", Icp().Ca.c_str(), 1); }
  ~TConfianca() { unsetenv("POMERIX_CA_FILE"); }
  TConfianca(const TConfianca&) = delete;
  TConfianca& operator=(const TConfianca&) = delete;
};

// The file of an ABRASF version 2 provider: every service at Url + "/" + its
// URL key ("/RecepcaoSincrono", "/RecepcaoLoteRPS", ...), its SOAP action
// "http://nfse.abrasf.org.br/" + operation, a SOAP envelope carrying the
// header message, the data message and the municipal registration, and the
// answer read whole from "outputXML", and no schema check. Linhas go first
// into their sections, so they win over these defaults (the first key of a
// name is the one read); Extra adds whole sections the file has not.
struct TProvedorAbrasf2 {
  std::string Url, Soap;
  // Lines put first into a section of the file, by section name.
  std::map<std::string, std::string> Linhas;
  std::string Extra;

  explicit TProvedorAbrasf2(std::string url, std::string soap = "1.1") : Url(std::move(url)), Soap(std::move(soap)) {}

  // The URL path of a service, by its URL key.
  static std::string Caminho(const std::string& chaveUrl) { return "/" + chaveUrl; }

  std::string Texto() const {
    struct TServico {
      const char* secao;     // envelope and SOAP action key
      const char* url;       // URL key
      const char* operacao;  // SOAP operation
    };
    static const TServico servicos[] = {
        {"Recepcionar", "RecepcaoLoteRPS", "RecepcionarLoteRps"},
        {"Teste", "RecepcaoLoteRPS", "TestarEnvioLoteRps"},
        {"ConsSit", "ConsultaSitLoteRPS", "ConsultarSituacaoLoteRps"},
        {"ConsLote", "ConsultaLoteRPS", "ConsultarLoteRps"},
        {"ConsNFSeRps", "ConsultaNFSeRPS", "ConsultarNfsePorRps"},
        {"ConsNFSe", "ConsultaNFSe", "ConsultarNfseServicoPrestado"},
        {"Cancelar", "CancelaNFSe", "CancelarNfse"},
        {"Gerar", "GerarNFSe", "GerarNfse"},
        {"RecSincrono", "RecepcaoSincrono", "RecepcionarLoteRpsSincrono"},
        {"Substituir", "SubstituiNFSe", "SubstituirNfse"},
        {"AbrirSessao", "AbrirSessao", "AbrirSessao"},
        {"FecharSessao", "FecharSessao", "FecharSessao"},
    };
    std::map<std::string, std::string> secoes = {
        {"Geral", "VersaoSoap=" + Soap + "\nIdentificador=Id\nUseCertificado=1\n"},
        {"XML", "VersaoXML=2.00\nNameSpace=http://www.abrasf.org.br/nfse.xsd\n"},
        {"Schemas",
         "Validar=0\nServicoEnviar=enviar_lote_rps_envio.xsd\n"
         "ServicoEnviarSincrono=servico_enviar_lote_rps_sincrono_envio.xsd\n"
         "ServicoGerar=gerar_nfse_envio.xsd\nServicoTeste=enviar_lote_rps_envio.xsd\n"
         "ServicoConSit=consultar_situacao_lote_rps_envio.xsd\nServicoConLot=consultar_lote_rps_envio.xsd\n"
         "ServicoConRps=consultar_nfse_rps_envio.xsd\nServicoConNfse=consultar_nfse_envio.xsd\n"
         "ServicoCancelar=cancelar_nfse_envio.xsd\nServicoSubstituir=substituir_nfse_envio.xsd\n"},
        {"NameSpace", "Homologacao=http://ns.example.test\n"},
        {"CabecalhoMsg", "Texto1=<cabecalho><versaoDados>2.02</versaoDados></cabecalho>\n"},
        {"GrupoMsgRet", "GrupoMsg=outputXML\n"},
    };
    for (const TServico& s : servicos) {
      secoes["SoapAction"] += std::string(s.secao) + "=http://nfse.abrasf.org.br/" + s.operacao + "\n";
      if (std::string(s.secao) != "Teste") secoes["URL_H"] += std::string(s.url) + "=" + Url + Caminho(s.url) + "\n";
      secoes[s.secao] = std::string("Texto1=<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                    "<soapenv:Header>%SenhaMsg%</soapenv:Header><soapenv:Body><") +
                        s.operacao + "><nfseCabecMsg>%CabMsg%</nfseCabecMsg><nfseDadosMsg>%DadosMsg%</nfseDadosMsg>"
                        "<im>%inscricaoMunicipal%</im></" + s.operacao + "></soapenv:Body></soapenv:Envelope>\n";
    }
    for (const auto& [secao, linhas] : Linhas) secoes[secao] = linhas + secoes[secao];
    std::string texto;
    for (const auto& [secao, linhas] : secoes) texto += "[" + secao + "]\n" + linhas;
    return texto + Extra;
  }
};

// A component served by `provedor` (file text `texto`), saving its files in
// pasta/"salvar", with the test company's certificate, the issuer
// 11222333000181 (registration "123") and its credentials, and one invoice.
struct TCenario {
  tv::testing::TTempFolder pasta;
  std::unique_ptr<TZAVaNFSe> c = Componente();

  TCenario(const std::string& provedor, const std::string& texto) {
    EscreverArquivos(pasta.Path(), provedor, texto);
    Carregar(*c, pasta.Path());
    c->Configuracoes().Arquivos().SetPathSalvar((pasta / "salvar").string());
    c->SSL().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    c->SSL().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    c->SSL().SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    c->SSL().SetArquivoPFX(Icp().Empresa.Pfx.string());
    c->SSL().SetSenha(Icp().Empresa.Senha);
    TEmitenteConfNFSe& e = c->Configuracoes().Geral().Emitente();
    e.CNPJ = "11222333000181";
    e.InscMun = "123";
    e.RazSocial = "Empresa";
    e.WebUser = "usuario";
    e.WebSenha = kSenha;
    e.WebFraseSecr = kFrase;
    e.WebChaveAcesso = kChave;
    auto& p = e.DadosSenhaParams().Add();
    p.Param = "Frase";
    p.Conteudo = kParamSecreto;
    c->NotasFiscais().Add().NFSe().Prestador.Senha = kSenhaPrestador;
  }

  std::filesystem::path Salvo(const std::string& nome) const { return pasta / "salvar" / nome; }
};

// A 200 SOAP answer whose "outputXML" holds the provider's XML, escaped.
inline tv::testing::TRespostaTeste RespostaSoap(const std::string& xml) {
  std::string escapado = ZAVaUtil::SubstituirTodas(xml, "&", "&amp;");
  escapado = ZAVaUtil::SubstituirTodas(escapado, "<", "&lt;");
  escapado = ZAVaUtil::SubstituirTodas(escapado, ">", "&gt;");
  return {200,
          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><outputXML>" +
              escapado + "</outputXML></soap:Body></soap:Envelope>",
          "text/xml"};
}

// An HTTPS provider on 127.0.0.1 trusted while it lives, answering by URL
// path (TProvedorAbrasf2::Caminho) with the canned answers; 404 elsewhere.
struct TProvedorLoopback {
  TConfianca confianca;
  tv::testing::TServidorHttpsTeste servidor;

  explicit TProvedorLoopback(std::map<std::string, tv::testing::TRespostaTeste> respostas,
                             tv::testing::TOpcoesServidorTeste opcoes = {})
      : servidor(Icp().Servidor.Crt, Icp().Servidor.Key, tv::testing::TServidorHttpsTeste::Respostas(std::move(respostas)),
                 std::move(opcoes)) {}

  std::string Url() const { return servidor.Base("127.0.0.1"); }
  // The ABRASF version 2 provider file served here.
  TProvedorAbrasf2 Provedor() const { return TProvedorAbrasf2(Url()); }
};

}  // namespace NFSeTeste
