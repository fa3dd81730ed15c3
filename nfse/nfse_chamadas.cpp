#include "nfse/nfse_chamadas.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "dfe/componente/dfe_arquivos.h"
#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_arquivos.h"
#include "nfse/frm_certificado.h"
#include "nfse/nfse_notas_fiscais.h"
#include "nfse/nfse_retorno_texto.h"
#include "nfse/nfse_rps_ini.h"
#include "nfse/servicos/nfse_servico_cancelar.h"
#include "nfse/nfse_webservices.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfsew.h"

namespace fs = std::filesystem;

namespace NFSeChamadas {

namespace {

// The largest NFS-e file a call reads.
constexpr uintmax_t kMaximoArquivoNFSe = uintmax_t(32) << 20;

std::string Mensagem(const std::exception_ptr& erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Erro desconhecido";
  }
}

bool Existe(const fs::path& arquivo) {
  std::error_code ec;
  return !arquivo.empty() && fs::is_regular_file(arquivo, ec);
}

// The answer of this call's service: the answer it holds in memory, and the
// file it saved from it. A service that got no answer has none, so the answer
// of an earlier call left in the folder is never read. The text is read where
// it is held: the saved copy is the same text, read again from the disk, and
// taken by the answer-file readers as Windows-1252 while it is UTF-8.
struct TResposta {
  fs::path arquivo;                 // empty when the service saved none
  const std::string* texto = nullptr;  // the service's answer in memory

  // Whether the service got an answer at all.
  bool Recebida() const { return !texto->empty() || Existe(arquivo); }

  std::string Mensagens(const std::string& grupo) const {
    return texto->empty() && Existe(arquivo) ? NFSeRetornoTexto::ExtrairMensagensRetorno(arquivo, grupo)
                                             : NFSeRetornoTexto::MensagensDoTexto(*texto, grupo);
  }
  std::string Valor(const std::string& nome) const {
    return texto->empty() && Existe(arquivo) ? NFSeRetornoTexto::ExtrairValorTag(arquivo, nome)
                                             : NFSeRetornoTexto::ValorDoTexto(*texto, nome);
  }
  // Both message groups of the synchronous answer after a text.
  std::string ComMensagens(std::string inicio) const {
    for (const char* grupo : {"ListaMensagemRetorno", "ListaMensagemRetornoLote"})
      inicio = std::string(tv::Trim(inicio)) + " " + Mensagens(grupo);
    return inicio;
  }
};

TResposta RespostaDaChamada(TZAVaNFSe& c, const TNFSeServicoWS& servico) {
  TResposta r;
  if (!servico.ArqRespGravado.empty())
    r.arquivo = fs::path(c.Configuracoes().Arquivos().PathSalvar()) / servico.ArqRespGravado;
  r.texto = &servico.RetWS;
  return r;
}

// The invoice list cleared whatever way the call ends.
struct TLimparLista {
  TZAVaNFSe& c;
  ~TLimparLista() { c.NotasFiscais().Clear(); }
};

// The date and time the provider gave the cancellation; 0 when none.
TDateTime DataHoraCancelamento(TZAVaNFSe& c) {
  const auto* servico = dynamic_cast<const TNFSeCancelarNFSe*>(&c.WebServices().CancNFSe());
  return servico ? servico->DataHora : 0;
}

void CarregarArquivo(TZAVaNFSe& c, const std::string& arquivo) {
  c.NotasFiscais().Clear();
  if (!Existe(arquivo)) throw EZAVaNFSeException("Arquivo não encontrado: " + arquivo);
  std::error_code ec;
  if (fs::file_size(arquivo, ec) > kMaximoArquivoNFSe)
    throw EZAVaNFSeException("Arquivo da NFS-e maior que " + std::to_string(kMaximoArquivoNFSe >> 20) +
                             " MB: " + arquivo);
  c.NotasFiscais().LoadFromFile(arquivo, false);
}

// The settings files this call has read: a host file naming one of them is
// refused before it is opened, and so is never deleted.
void RecusarArquivoDaBiblioteca(TZAVaNFSe& c, const std::string& pasta, const std::string& arquivo) {
  const TGeralConfNFSe& g = c.Configuracoes().Geral();
  auto pastaDe = [](const std::string& p) {
    return fs::path(p.empty() ? ZAVaUtil::PastaDoExecutavel() : ZAVaUtil::IncluiBarraFinal(p));
  };
  const fs::path proprios[] = {fs::path(pasta) / "Pomerix.ini", pastaDe(g.PathIniCidades) / "Cidades.ini",
                               pastaDe(g.PathIniProvedor) / (g.xProvedor() + ".ini")};
  for (const fs::path& p : proprios) {
    std::error_code ec;
    if (!arquivo.empty() && fs::equivalent(arquivo, p, ec))
      throw EZAVaNFSeException("Arquivo de configuração da biblioteca recusado como arquivo RPS: " + arquivo);
  }
}

// An RPS INI that names no RPS or no service value describes nothing to
// send: refused before anything goes to the provider.
void ExigirConteudoRps(const TCustomIniFile& ini) {
  if (ini.ReadInteger("RPS", "Numero", 0) <= 0) throw EZAVaNFSeException("Arquivo RPS sem o número do RPS ([RPS] Numero)");
  if (tv::Trim(ini.ReadString("Servico", "ValorServicos", "")).empty())
    throw EZAVaNFSeException("Arquivo RPS sem o valor dos serviços ([Servico] ValorServicos)");
}

// An intermediary without its municipality for a provider whose schema
// requires it (ABRASF 2.03 and 2.04): a request the provider must refuse,
// refused here before it is sent.
void ExigirMunicipioDoIntermediario(const TNFSe& nota, TnfseProvedor provedor, std::string_view versaoDados) {
  const TIdentificacaoIntermediarioServico& i = nota.IntermediarioServico;
  if (i.RazaoSocial.empty() && i.CpfCnpj.empty()) return;
  if (!tv::Trim(i.CodigoMunicipio).empty() || !IntermediarioComCodigoMunicipio(provedor, versaoDados)) return;
  throw EZAVaNFSeException("Arquivo RPS sem o município do intermediário ([Intermediario] CodigoMunicipio)");
}

// A folder the call will write in, made when missing and checked for
// writing before anything is sent: afterwards the provider may have acted.
void ExigirPastaGravavel(const std::string& pasta) {
  std::error_code ec;
  fs::create_directories(pasta, ec);
  if (ec || ::access(pasta.c_str(), W_OK | X_OK) != 0)
    throw EZAVaNFSeException("Sem permissão para gravar na pasta " + pasta);
}

// The NFS-e number names the copy of the cancellation's answer: one that
// cannot stand in a file name as it is stops the call before it sends.
void ExigirNumeroComoNome(const std::string& numero) {
  if (numero.empty()) throw EZAVaNFSeException("Arquivo da NFS-e sem o número da NFS-e");
  std::string seguro;
  try {
    seguro = DFeArquivos::NomeArquivoSeguro(numero);
  } catch (const std::exception&) {
  }
  if (seguro != numero || numero.find("..") != std::string::npos)
    throw EZAVaNFSeException("Número da NFS-e não pode compor o nome de um arquivo: " + numero);
}

// The message of an accepted RPS whose NFS-e the answer did not bring.
std::string MensagemRecebido(const std::string& rps, const std::string& protocolo) {
  return "RPS " + rps + " recebido pelo provedor com o protocolo " + protocolo +
         ", sem a NFS-e: consulte a NFS-e por RPS";
}

// A synchronous answer the provider gave without failing: the result and
// outputs by what it holds for the RPS sent. Its NFS-e (saved or not: the
// provider has issued it), a receipt with a protocol and no NFS-e at all
// (accepted), or neither (not issued). The text is what the log gets, empty
// when nothing is to be logged.
std::string DesfechoSincrono(TSaidas& s, bool aceito, NotaFiscal& nota, const TNFSeServicoWS& servico,
                             const std::string& rps, const TResposta& resposta) {
  TNFSe& nfse = nota.NFSe();
  const std::string data = nfse.DataEmissao == 0 ? std::string() : NFSeBiblioteca::DataHoraDoLog(nfse.DataEmissao);
  if (nota.Confirmada && !nfse.Numero.empty()) {
    s.Resultado = 1;
    if (Existe(nota.NomeArq)) {
      s.Textos = {nota.NomeArq, nfse.InfID.ID, data, nfse.Numero, ""};
      return {};
    }
    const std::string falha = "NFS-e " + nfse.Numero + " emitida pelo provedor, mas não gravada: " +
                              std::string(tv::Trim(servico.FalhaGravacaoNFSe.empty() ? nota.NomeArq
                                                                                     : servico.FalhaGravacaoNFSe));
    s.Textos = {"", nfse.InfID.ID, data, nfse.Numero, falha};
    return falha;
  }
  if (!servico.NotaRetornada && aceito && !servico.Protocolo.empty()) {
    s.Resultado = 1;
    s.Textos = {"", "", "", "", MensagemRecebido(rps, servico.Protocolo)};
    return {};
  }
  s.Resultado = 0;
  const std::string falha = servico.NotaRetornada ? "A resposta do provedor não traz a NFS-e do RPS " + rps
                                                  : "O provedor não emitiu a NFS-e do RPS " + rps;
  s.Textos = {"", "", "", "", std::string(tv::Trim(resposta.ComMensagens(falha)))};
  return falha;
}

}  // namespace

std::string Md5Hex(const std::string& texto) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!EVP_Digest(texto.data(), texto.size(), digest, &n, EVP_md5(), nullptr)) throw Exception("Falha ao calcular o MD5");
  static const char* const kHex = "0123456789ABCDEF";
  std::string r;
  for (unsigned int i = 0; i < n; ++i) {
    r += kHex[digest[i] >> 4];
    r += kHex[digest[i] & 15];
  }
  return r;
}

TSaidas EnviarSincrono(const std::string& arquivoRps, const std::string& pasta) {
  TSaidas s(5);
  if (auto falta = NFSeBiblioteca::ConfiguracaoAusente(pasta)) {
    s.Textos = {"", "", "", "", *falta};
    return s;
  }
  std::unique_ptr<TZAVaNFSe> componente;
  // The service whose answer holds the provider's messages.
  TNFSeServicoWS* servico = nullptr;
  auto resposta = [&] { return RespostaDaChamada(*componente, *servico); };
  try {
    componente = NFSeBiblioteca::CriarComponenteNFSe(pasta);
    TZAVaNFSe& c = *componente;
    TLimparLista limpar{c};
    RecusarArquivoDaBiblioteca(c, pasta, arquivoRps);
    TMemIniFile ini;
    NFSeRpsIni::Abrir(arquivoRps, ini);
    TNotasFiscais& lista = c.NotasFiscais();
    lista.Clear();
    lista.Transacao = true;
    NotaFiscal& nota = lista.Add();
    const TnfseProvedor provedor = c.Configuracoes().Geral().Provedor();
    {
      // The host's file is gone after every call that opened it.
      struct TApagar {
        const std::string& arquivo;
        ~TApagar() {
          std::error_code ec;
          fs::remove(arquivo, ec);
        }
      } apagar{arquivoRps};
      ExigirConteudoRps(ini);
      if (Traco::RpsIniProprio.Contem(provedor)) c.Configuracoes().Geral().ConsultaLoteAposEnvio = false;
      NFSeRpsIni::Ler(ini, nota.NFSe(), provedor);
      ExigirMunicipioDoIntermediario(nota.NFSe(), provedor, c.Configuracoes().Geral().ConfigXML().VersaoDados);
    }
    ExigirPastaGravavel(c.Configuracoes().Arquivos().PathSalvar());
    TNFSe& nfse = nota.NFSe();
    const std::string lote = nfse.IdentificacaoRps.Numero;

    if (!Traco::ChamadaEnvioPorLote.Contem(provedor)) {
      const bool gerar = Traco::ChamadaEnvioPorGeracao.Contem(provedor);
      servico = gerar ? &c.WebServices().GerarNFSe() : &c.WebServices().EnviarSincrono();
      const bool aceito = gerar ? c.Gerar(tv::StrToIntDef(lote, 0), tv::StrToIntDef(lote, 0), false)
                                : c.EnviarSincrono(lote, true);
      const std::string falha = DesfechoSincrono(s, aceito, nota, *servico, lote, resposta());
      if (!falha.empty()) NFSeBiblioteca::EscreverLogDll(falha, pasta, NFSeBiblioteca::CredenciaisConfiguradas(c));
      return s;
    }
    servico = &c.WebServices().EnviarLoteRPS();
    c.Enviar(lote, false);
    std::string protocolo;
    if (Traco::ChamadaProtocoloDaConsulta.Contem(provedor))
      protocolo = c.WebServices().ConsLote().Protocolo;
    else
      protocolo = resposta().Valor("codrecibo");
    servico = &c.WebServices().ConsLote();
    if (c.ConsultarLoteRps(lote, protocolo)) {
      const TResposta lista = resposta();
      nota.NomeArq = lista.arquivo.string();
      nfse.InfID.ID = protocolo;
      nfse.Numero = lista.Valor(Traco::ChamadaNumeroNota.Contem(provedor) ? "NumeroNota" : "Numero");
      s.Resultado = 1;
    }
    std::string mensagens;
    if (!Existe(nota.NomeArq)) mensagens = resposta().ComMensagens("");
    s.Textos = {nota.NomeArq, nfse.InfID.ID, NFSeBiblioteca::DataHoraDoLog(nfse.DataEmissao), nfse.Numero, mensagens};
  } catch (...) {
    std::string mensagem = Mensagem(std::current_exception());
    try {
      // A failure without words: the service's summary says what it got.
      if (tv::Trim(mensagem).empty() && servico) mensagem = servico->aMsg;
      if (tv::Trim(mensagem).empty()) mensagem = "O provedor não retornou mensagens nem a NFS-e";
      NFSeBiblioteca::EscreverLogDll(mensagem, pasta,
                                     componente ? NFSeBiblioteca::CredenciaisConfiguradas(*componente)
                                                : std::vector<std::string>{});
      if (servico) {
        const TResposta r = resposta();
        if (r.Recebida()) mensagem = r.ComMensagens(mensagem);
      }
    } catch (...) {
      // the failure's own message stays
    }
    s.Resultado = 0;
    s.Textos = {"", "", "", "", mensagem};
  }
  return s;
}

TSaidas CancelarNFSe(const std::string& arquivoNFSe, const std::string& pasta) {
  TSaidas s(4);
  if (auto falta = NFSeBiblioteca::ConfiguracaoAusente(pasta)) {
    s.Textos[3] = *falta;
    return s;
  }
  std::unique_ptr<TZAVaNFSe> componente;
  auto resposta = [&] { return RespostaDaChamada(*componente, componente->WebServices().CancNFSe()); };
  try {
    componente = NFSeBiblioteca::CriarComponenteNFSe(pasta);
    TZAVaNFSe& c = *componente;
    TLimparLista limpar{c};
    CarregarArquivo(c, arquivoNFSe);
    if (c.NotasFiscais().Count() == 0) throw EZAVaNFSeException("Arquivo da NFS-e sem NFS-e: " + arquivoNFSe);
    const std::string numero = c.NotasFiscais().Items(0).NFSe().Numero;
    ExigirNumeroComoNome(numero);
    TArquivosConfNFSe& arquivos = c.Configuracoes().Arquivos();
    ExigirPastaGravavel(arquivos.PathSalvar());
    ExigirPastaGravavel(arquivos.GetPathNFSe());
    const bool ok = c.CancelarNFSe("2");
    if (ok) {
      TDateTime quando = DataHoraCancelamento(c);
      if (quando == 0) quando = tv::Now();
      const std::string texto = NFSeBiblioteca::DataHoraDoLog(quando);
      s.Textos[0] = texto;
      s.Textos[1] = Md5Hex(texto);
      const TResposta r = resposta();
      s.Textos[2] = Existe(r.arquivo) ? r.arquivo.string() : std::string();
      const auto* cancelar = dynamic_cast<const TNFSeCancelarNFSe*>(&c.WebServices().CancNFSe());
      if (cancelar && !cancelar->FalhaCopiaLocal.empty())
        s.Textos[3] = "NFS-e cancelada pelo provedor, mas a cópia local da resposta falhou: " +
                      std::string(tv::Trim(cancelar->FalhaCopiaLocal));
      s.Resultado = 1;
    }
  } catch (...) {
    std::string mensagem = Mensagem(std::current_exception());
    try {
      // The provider's own words when its answer was saved; the failure's
      // message when the answer holds none.
      if (componente) {
        const std::string doProvedor = resposta().Mensagens("ListaMensagemRetorno");
        if (!doProvedor.empty()) mensagem = doProvedor;
      }
    } catch (...) {
    }
    // An answer with neither date nor messages fails without words: the
    // service's summary says what it found.
    if (tv::Trim(mensagem).empty() && componente) mensagem = componente->WebServices().CancNFSe().aMsg;
    s = TSaidas(4);
    s.Textos[3] = mensagem;
  }
  return s;
}

TSaidas ConsultarNFSePorRPS(const std::string& arquivoRps, const std::string& pasta) {
  TSaidas s(5);
  if (auto falta = NFSeBiblioteca::ConfiguracaoAusente(pasta)) {
    s.Textos[4] = *falta;
    return s;
  }
  try {
    auto componente = NFSeBiblioteca::CriarComponenteNFSe(pasta);
    TZAVaNFSe& c = *componente;
    TLimparLista limpar{c};
    CarregarArquivo(c, arquivoRps);
    if (c.NotasFiscais().Count() == 0) throw EZAVaNFSeException("ERRO: Nenhuma NFS-e carregada ao componente");
    const TNFSe& rps = c.NotasFiscais().Items(0).NFSe();
    if (c.ConsultarNFSeporRps(rps.IdentificacaoRps.Numero, rps.IdentificacaoRps.Serie,
                              NFSeConversao::TipoRPSParaCodigo(rps.IdentificacaoRps.Tipo), "", 0)) {
      // Only the loaded RPS's own invoice answers the query: an NFS-e of
      // another RPS was added beside it and is not this one.
      const std::vector<int>& atualizadas = c.WebServices().ConsNFSeRps().NotasAtualizadas;
      if (std::find(atualizadas.begin(), atualizadas.end(), 0) == atualizadas.end())
        throw EZAVaNFSeException("A resposta do provedor não trouxe a NFS-e do RPS " + rps.IdentificacaoRps.Numero +
                                 (rps.IdentificacaoRps.Serie.empty() ? "" : " série " + rps.IdentificacaoRps.Serie));
      NotaFiscal& nota = c.NotasFiscais().Items(0);
      const TNFSe& n = nota.NFSe();
      s.Textos = {n.InfID.ID, NFSeBiblioteca::DataHoraDoLog(n.DataEmissao), n.Numero, nota.NomeArq, ""};
      s.Resultado = 1;
    }
  } catch (...) {
    s = TSaidas(5);
    s.Textos[4] = Mensagem(std::current_exception());
  }
  return s;
}

TSaidas SelecionarCertificado(const std::string& pasta) {
  TSaidas s(2);
  if (NFSeBiblioteca::ConfiguracaoAusente(pasta)) {
    // Nothing to choose for: answered as cancelled, nothing written.
    s.Resultado = 1;
    s.Textos = {"", ""};
    return s;
  }
  try {
    const TEscolhaCertificado escolha = TFrmCertificado::Executar(pasta);
    s.Resultado = escolha.Cancelado ? 1 : 0;
    s.Textos = {escolha.NumeroSerie, escolha.Validade};
  } catch (...) {
    // No dialog: answered as cancelled, so that no host takes it for a choice.
    s.Resultado = 1;
    s.Textos = {"", ""};
  }
  return s;
}

}  // namespace NFSeChamadas
