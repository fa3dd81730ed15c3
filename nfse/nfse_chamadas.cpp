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
#include "nfse/base/nfse_ini.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/frm_certificado.h"
#include "nfse/nfse_retorno_texto.h"
#include "nfse/nfse_rps_ini.h"
#include "nfse/nfse_webservices.h"
#include "nfse/pomerix.h"
#include "nfse/servicos/nfse_servico_cancelar.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfse_ret_canc.h"
#include "nfse_readers/nfse_ret_nfse.h"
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

// The component of one call. Every call works for one municipality: a
// settings file that names none says so, naming the file, rather than
// through what the missing provider fails with later.
std::unique_ptr<TZAVaNFSe> ComponenteDaChamada(const std::string& pasta) {
  auto c = NFSeBiblioteca::CriarComponenteNFSe(pasta);
  // A file the call saves is named in a 1,024-byte output: a saving folder
  // that leaves no room for its month folder and a file name of the longest
  // kind would have that path cut, so it is refused before anything is sent.
  constexpr size_t kNomeDoArquivo = 255 + 16;
  const std::string salvar = c->Configuracoes().Arquivos().PathSalvar();
  if (salvar.size() + kNomeDoArquivo >= POMERIX_TAM_TEXTO)
    throw EZAVaNFSeException("Pasta de gravação longa demais ([Arquivos] PathGer): o caminho de um arquivo salvo não "
                             "caberia nas " + std::to_string(POMERIX_TAM_TEXTO) + " posições da saída: " +
                             std::string(tv::Utf8Left(salvar, 200)) + "...");
  if (c->Configuracoes().Geral().CodigoMunicipio() > 0) return c;
  const std::string arquivo = pasta + "Pomerix.ini";
  const TPomerixIni ini(arquivo);
  if (!ini.TemSecoes()) throw EZAVaNFSeException("Arquivo de configuração sem nenhuma seção INI: " + arquivo);
  // An absent key reads as its listed default, 0.
  const std::string municipio(tv::Trim(ini.Texto("Geral", "CodigoMunicipio")));
  if (municipio.empty() || municipio == "0")
    throw EZAVaNFSeException("Arquivo de configuração sem o código do município ([Geral] CodigoMunicipio): " + arquivo);
  throw EZAVaNFSeException("Arquivo de configuração com código do município inválido ([Geral] CodigoMunicipio): " +
                           municipio + ": " + arquivo);
}

// Why the answer's NFS-e could not be read; empty when it was.
std::string FalhaDaLeituraNFSe(const TNFSeServicoWS& servico) {
  return servico.RetornoNFSe ? std::string(tv::Trim(servico.RetornoNFSe->FalhaLeitura)) : std::string();
}

// Why a call that returns 0 failed, never in no words: the provider's
// messages as the service summed them up, else why the answer's NFS-e could
// not be read, else `falha`, what the call itself knows.
std::string PorQue(const TNFSeServicoWS* servico, std::string falha) {
  if (servico) {
    if (!tv::Trim(servico->Msg).empty()) return std::string(tv::Trim(servico->Msg));
    const std::string ilegivel = FalhaDaLeituraNFSe(*servico);
    if (!ilegivel.empty()) return "A NFS-e da resposta do provedor não pôde ser lida: " + ilegivel;
  }
  return falha;
}

// Why the cancellation's answer could not be read; empty when it was.
std::string FalhaDaLeituraCancelamento(TZAVaNFSe& c) {
  const auto* servico = dynamic_cast<const TNFSeCancelarNFSe*>(&c.WebServices().CancNFSe());
  const TretCancNFSe* r = servico ? servico->RetCancNFSe() : nullptr;
  if (!r || tv::Trim(r->FalhaLeitura).empty()) return {};
  return "A resposta do provedor ao cancelamento não pôde ser lida: " + std::string(tv::Trim(r->FalhaLeitura));
}

// The component's credentials taken when the call's work ends, whatever way
// it ends: a session opened on the way has its token by then.
struct TLerCredenciais {
  TZAVaNFSe& c;
  std::vector<std::string>& destino;
  ~TLerCredenciais() {
    try {
      destino = c.CredenciaisConfiguradas();
    } catch (...) {
      // the ones taken before stay
    }
  }
};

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
// send: refused before anything goes to the provider. The number is taken
// as the digits it is (up to 15), never through a narrower integer.
void ExigirConteudoRps(const TCustomIniFile& ini) {
  const std::string numero = NFSeRpsIni::NumeroDoRps(ini.ReadString("RPS", "Numero", ""));
  if (numero.empty() || numero == "0") throw EZAVaNFSeException("Arquivo RPS sem o número do RPS ([RPS] Numero)");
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

// A number read from a host's file goes to the provider as plain text:
// letters, digits and ASCII signs. Any other character (a byte of another
// code page among them) would be changed on the way, accents stripped, and
// the request would name another note.
void ExigirTextoSimples(const std::string& numero, const char* qual) {
  for (const char ch : numero)
    if (static_cast<unsigned char>(ch) <= ' ' || static_cast<unsigned char>(ch) >= 0x7F)
      throw EZAVaNFSeException(std::string(qual) + " não é texto simples (letras, dígitos e sinais ASCII): " + numero);
}

// The NFS-e number names the copy of the cancellation's answer: one that
// cannot stand in a file name as it is stops the call before it sends.
void ExigirNumeroComoNome(const std::string& numero) {
  if (numero.empty()) throw EZAVaNFSeException("Arquivo da NFS-e sem o número da NFS-e");
  ExigirTextoSimples(numero, "Número da NFS-e");
  std::string seguro;
  try {
    seguro = DFeArquivos::NomeArquivoSeguro(numero);
  } catch (const std::exception&) {
  }
  if (seguro != numero || numero.find("..") != std::string::npos)
    throw EZAVaNFSeException("Número da NFS-e não pode compor o nome de um arquivo: " + numero);
}

// The message of an accepted RPS whose NFS-e the answer did not bring.
// The saved RPS XML, when there is one, is the file that query takes.
std::string MensagemRecebido(const std::string& rps, const std::string& protocolo, const std::string& arquivoRps) {
  std::string m = "RPS " + rps + " recebido pelo provedor com o protocolo " + protocolo +
                  ", sem a NFS-e: consulte a NFS-e por RPS";
  if (!arquivoRps.empty() && Existe(arquivoRps)) m += " com o arquivo " + arquivoRps;
  return m;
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
    s.Textos = {"", "", "", "", MensagemRecebido(rps, servico.Protocolo, nota.NomeArqRps)};
    return {};
  }
  s.Resultado = 0;
  std::string falha = servico.NotaRetornada ? "A resposta do provedor não traz a NFS-e do RPS " + rps
                                            : "O provedor não emitiu a NFS-e do RPS " + rps;
  // An NFS-e the answer holds but that could not be read says why.
  if (const std::string ilegivel = FalhaDaLeituraNFSe(servico); !ilegivel.empty())
    falha += " (NFS-e da resposta não lida: " + ilegivel + ")";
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

namespace {

// The bodies of the three provider calls; each leaves in `credenciais` the
// credentials its component was configured with, for the outputs' masking.
TSaidas EnviarSincronoSemMascara(const std::string& arquivoRps, const std::string& pasta,
                                 std::vector<std::string>& credenciais) {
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
    componente = ComponenteDaChamada(pasta);
    TZAVaNFSe& c = *componente;
    TLerCredenciais lerCredenciais{c, credenciais};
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
      const bool aceito = gerar ? c.Gerar(lote, lote, false)
                                : c.EnviarSincrono(lote, true);
      const std::string falha = DesfechoSincrono(s, aceito, nota, *servico, lote, resposta());
      if (!falha.empty()) NFSeBiblioteca::EscreverLogDll(falha, pasta, c.CredenciaisConfiguradas());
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
    if (!Existe(nota.NomeArq)) mensagens = std::string(tv::Trim(resposta().ComMensagens("")));
    if (s.Resultado == 0 && mensagens.empty())
      mensagens = PorQue(servico, "A consulta do lote " + lote + " não trouxe a NFS-e do RPS " + lote);
    s.Textos = {nota.NomeArq, nfse.InfID.ID, NFSeBiblioteca::DataHoraDoLog(nfse.DataEmissao), nfse.Numero, mensagens};
  } catch (...) {
    std::string mensagem = Mensagem(std::current_exception());
    try {
      // A failure without words: the service's summary says what it got.
      if (tv::Trim(mensagem).empty() && servico) mensagem = servico->aMsg;
      if (tv::Trim(mensagem).empty()) mensagem = "O provedor não retornou mensagens nem a NFS-e";
      NFSeBiblioteca::EscreverLogDll(mensagem, pasta, credenciais);
      // A SOAP fault's code and text are the provider's message already.
      if (servico && !servico->FalhaSoap) {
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

TSaidas CancelarNFSeSemMascara(const std::string& arquivoNFSe, const std::string& pasta,
                               std::vector<std::string>& credenciais) {
  TSaidas s(4);
  if (auto falta = NFSeBiblioteca::ConfiguracaoAusente(pasta)) {
    s.Textos[3] = *falta;
    return s;
  }
  std::unique_ptr<TZAVaNFSe> componente;
  auto resposta = [&] { return RespostaDaChamada(*componente, componente->WebServices().CancNFSe()); };
  try {
    componente = ComponenteDaChamada(pasta);
    TZAVaNFSe& c = *componente;
    TLerCredenciais lerCredenciais{c, credenciais};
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
    } else {
      const TNFSeServicoWS& servico = c.WebServices().CancNFSe();
      const std::string ilegivel = FalhaDaLeituraCancelamento(c);
      s.Textos[3] = PorQue(&servico, ilegivel.empty() ? "O provedor não cancelou a NFS-e " + numero : ilegivel);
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
    // An answer with neither date nor messages fails without words: why it
    // could not be read, else the service's summary of what it found.
    if (tv::Trim(mensagem).empty() && componente) mensagem = FalhaDaLeituraCancelamento(*componente);
    if (tv::Trim(mensagem).empty() && componente) mensagem = componente->WebServices().CancNFSe().aMsg;
    if (tv::Trim(mensagem).empty()) mensagem = "O cancelamento da NFS-e falhou sem mensagem do provedor";
    s = TSaidas(4);
    s.Textos[3] = mensagem;
  }
  return s;
}

TSaidas ConsultarNFSePorRPSSemMascara(const std::string& arquivoRps, const std::string& pasta,
                                      std::vector<std::string>& credenciais) {
  TSaidas s(5);
  if (auto falta = NFSeBiblioteca::ConfiguracaoAusente(pasta)) {
    s.Textos[4] = *falta;
    return s;
  }
  std::unique_ptr<TZAVaNFSe> componente;
  try {
    componente = ComponenteDaChamada(pasta);
    TZAVaNFSe& c = *componente;
    TLerCredenciais lerCredenciais{c, credenciais};
    TLimparLista limpar{c};
    CarregarArquivo(c, arquivoRps);
    if (c.NotasFiscais().Count() == 0) throw EZAVaNFSeException("ERRO: Nenhuma NFS-e carregada ao componente");
    const TNFSe& rps = c.NotasFiscais().Items(0).NFSe();
    ExigirTextoSimples(rps.IdentificacaoRps.Numero, "Número do RPS");
    if (c.ConsultarNFSeporRps(rps.IdentificacaoRps.Numero, rps.IdentificacaoRps.Serie,
                              NFSeConversao::TipoRPSParaCodigo(rps.IdentificacaoRps.Tipo), "", 0)) {
      // Only the loaded RPS's own invoice answers the query: an NFS-e of
      // another RPS was added beside it and is not this one.
      const std::vector<int>& atualizadas = c.WebServices().ConsNFSeRps().NotasAtualizadas;
      if (std::find(atualizadas.begin(), atualizadas.end(), 0) == atualizadas.end()) {
        const TNFSeServicoWS& servico = c.WebServices().ConsNFSeRps();
        const std::string ilegivel = FalhaDaLeituraNFSe(servico);
        throw EZAVaNFSeException("A resposta do provedor não trouxe a NFS-e do RPS " + rps.IdentificacaoRps.Numero +
                                 (rps.IdentificacaoRps.Serie.empty() ? "" : " série " + rps.IdentificacaoRps.Serie) +
                                 (ilegivel.empty() ? "" : " (NFS-e da resposta não lida: " + ilegivel + ")"));
      }
      NotaFiscal& nota = c.NotasFiscais().Items(0);
      const TNFSe& n = nota.NFSe();
      s.Textos = {n.InfID.ID, NFSeBiblioteca::DataHoraDoLog(n.DataEmissao), n.Numero, nota.NomeArq, ""};
      s.Resultado = 1;
    } else {
      s.Textos[4] = PorQue(&c.WebServices().ConsNFSeRps(),
                           "O provedor não retornou a NFS-e do RPS " + rps.IdentificacaoRps.Numero);
    }
  } catch (...) {
    std::string mensagem = Mensagem(std::current_exception());
    // A failure without words: what the service knows of it.
    if (tv::Trim(mensagem).empty())
      mensagem = PorQue(componente ? &componente->WebServices().ConsNFSeRps() : nullptr,
                        "A consulta da NFS-e por RPS falhou sem mensagem do provedor");
    s = TSaidas(5);
    s.Textos[4] = mensagem;
  }
  return s;
}

// Every output masked. The message (the last output, free text that may
// quote the provider) has each credential inside it masked, up to the size
// the host's buffer holds. The others are data the host keeps (a path, an
// ID, a date, a number, a digest): one that is a credential as a whole
// becomes "***", but a value that merely holds a short credential's
// characters (a number holding a four-digit password) stays as read.
TSaidas Mascarar(TSaidas s, const std::vector<std::string>& credenciais) noexcept {
  try {
    const DFeArquivos::TMascaraCredenciais mascara(credenciais);
    for (size_t i = 0; i < s.Textos.size(); ++i) {
      if (!s.Textos[i]) continue;
      if (i + 1 == s.Textos.size()) {
        s.Textos[i] = mascara.Aplicar(*s.Textos[i], POMERIX_TAM_MENSAGEM);
      } else if (mascara.EhCredencial(*s.Textos[i])) {
        s.Textos[i] = "***";
      }
    }
    return s;
  } catch (...) {
    // Nothing that could hold a credential goes out unmasked.
    for (auto& t : s.Textos)
      if (t) t->clear();
    return s;
  }
}

}  // namespace

TSaidas EnviarSincrono(const std::string& arquivoRps, const std::string& pasta) {
  std::vector<std::string> credenciais;
  TSaidas s = EnviarSincronoSemMascara(arquivoRps, pasta, credenciais);
  return Mascarar(std::move(s), credenciais);
}

TSaidas CancelarNFSe(const std::string& arquivoNFSe, const std::string& pasta) {
  std::vector<std::string> credenciais;
  TSaidas s = CancelarNFSeSemMascara(arquivoNFSe, pasta, credenciais);
  return Mascarar(std::move(s), credenciais);
}

TSaidas ConsultarNFSePorRPS(const std::string& arquivoRps, const std::string& pasta) {
  std::vector<std::string> credenciais;
  TSaidas s = ConsultarNFSePorRPSSemMascara(arquivoRps, pasta, credenciais);
  return Mascarar(std::move(s), credenciais);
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
