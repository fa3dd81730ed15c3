/*
 * Keeps a settings tree and the SSL facade in step, saves XML text under permitted folders,
 * resolves web-service addresses from an INI held in memory, and finds schema files on disk.
 * Inicializar has to run before any other method, because the settings, the facade and the INI
 * object exist only from then on. A lookup goes from the public readers to LerServicoDeParams,
 * which follows redirections between sections through LerServicoChaveDeParams and may then let
 * LocalizarArquivoSchema settle the version. Versions travel as in/out doubles where 0 stands for
 * none found. Both the INI and the schema list are read on first use and kept.
 */
#include "dfe/componente/zava_dfe.h"

#include <algorithm>
#include <filesystem>

#include "dfe/componente/dfe_arquivos.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_arquivos.h"
#include "platform/files/file_replacement.h"

namespace fs = std::filesystem;

namespace {

constexpr char Q = '"';

// Gives the form in which section names, INI keys and schema file names are compared without
// regard to case.
std::string Maiusculas(std::string_view s) { return tv::UpperLatin(s); }

// The size test comes first, so a text shorter than the prefix is simply no match.
bool ComecaCom(std::string_view texto, std::string_view prefixo) {
  return texto.size() >= prefixo.size() && texto.compare(0, prefixo.size(), prefixo) == 0;
}

}  // namespace

// The separator stands between a schema's name and its version in a file name, as in
// "envio_v4.00.xsd".
TZAVaDFe::TZAVaDFe() : FSeparadorPathSchemas("_v") {}

// The facade goes before the settings: a CopiarParaSSL call made while the tree is being destroyed
// then finds FSSL null and returns.
TZAVaDFe::~TZAVaDFe() {
  FSSL.reset();
  FListaDeSchemas.clear();
  FConfiguracoes.reset();
  FIniParams.reset();
}

std::unique_ptr<TConfiguracoes> TZAVaDFe::CriarConfiguracoes() { return TConfiguracoes::Criar(this); }

// The settings must exist before the facade is filled from them. While the tree is being built
// FSSL is still null, so copies its setters ask for are ignored; the explicit copies below make up
// for that by covering every property that CopiarParaSSL handles.
void TZAVaDFe::Inicializar() {
  FConfiguracoes = CriarConfiguracoes();
  FConfiguracoes->Name = "Configuracoes";
  MAIL = nullptr;
  Integrador = nullptr;
  FSSL = std::make_unique<TDFeSSL>();
  FListaDeSchemas.clear();
  FPathDeSchemas.clear();
  CopiarParaSSL(TPropriedadeSSL::URLPFX);
  CopiarParaSSL(TPropriedadeSSL::ArquivoPFX);
  CopiarParaSSL(TPropriedadeSSL::DadosPFX);
  FSSL->NameSpaceURI = GetNameSpaceURI();
  for (TPropriedadeSSL p :
       {TPropriedadeSSL::NumeroSerie, TPropriedadeSSL::Senha, TPropriedadeSSL::ProxyHost,
        TPropriedadeSSL::ProxyPass, TPropriedadeSSL::ProxyPort, TPropriedadeSSL::ProxyUser,
        TPropriedadeSSL::SSLType, TPropriedadeSSL::TimeOut, TPropriedadeSSL::TimeOutPorThread,
        TPropriedadeSSL::SSLCryptLib, TPropriedadeSSL::SSLHttpLib, TPropriedadeSSL::SSLXmlSignLib})
    CopiarParaSSL(p);
  OnGerarLog = nullptr;
  OnTransmit = nullptr;
  OnTransmitError = nullptr;
  FConfiguracoes->Arquivos().IniServicos();  // fixes the default name now
  // The INI starts empty; CarregarParamsIni fills it at the first service lookup.
  FIniParams = std::make_unique<TMemIniFile>();
  FIniParamsCarregado = false;
}

void TZAVaDFe::CopiarParaSSL(TPropriedadeSSL propriedade) {
  if (!FSSL || !FConfiguracoes) return;  // still being created
  TCertificadosConf& c = FConfiguracoes->Certificados();
  TWebServicesConf& w = FConfiguracoes->WebServices();
  TGeralConf& g = FConfiguracoes->Geral();
  TDFeSSL& s = *FSSL;
  // There is no default case, so a property without a case would be dropped silently. A new
  // setting needs both a case here and a place among the copies in Inicializar.
  switch (propriedade) {
    case TPropriedadeSSL::URLPFX: s.SetURLPFX(c.URLPFX()); break;
    case TPropriedadeSSL::ArquivoPFX: s.SetArquivoPFX(c.ArquivoPFX()); break;
    case TPropriedadeSSL::DadosPFX: s.SetDadosPFX(c.DadosPFX()); break;
    case TPropriedadeSSL::NumeroSerie: s.SetNumeroSerie(c.NumeroSerie()); break;
    case TPropriedadeSSL::Senha: s.SetSenha(c.Senha()); break;
    case TPropriedadeSSL::ProxyHost: s.ProxyHost = w.ProxyHost(); break;
    case TPropriedadeSSL::ProxyPass: s.ProxyPass = w.ProxyPass(); break;
    case TPropriedadeSSL::ProxyPort: s.ProxyPort = w.ProxyPort(); break;
    case TPropriedadeSSL::ProxyUser: s.ProxyUser = w.ProxyUser(); break;
    case TPropriedadeSSL::SSLType: s.SSLType = w.SSLType(); break;
    case TPropriedadeSSL::TimeOut: s.TimeOut = w.TimeOut(); break;
    case TPropriedadeSSL::TimeOutPorThread: s.TimeOutPorThread = w.TimeOutPorThread(); break;
    case TPropriedadeSSL::SSLCryptLib: s.SetSSLCryptLib(g.SSLCryptLib()); break;
    case TPropriedadeSSL::SSLHttpLib: s.SetSSLHttpLib(g.SSLHttpLib()); break;
    case TPropriedadeSSL::SSLXmlSignLib: s.SetSSLXmlSignLib(g.SSLXmlSignLib()); break;
  }
}

// ---- Saving -------------------------------------------------------------------

bool TZAVaDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath,
                      bool ConteudoEhUTF8) {
  (void)ConteudoEhUTF8;  // the text is UTF-8 inside either way
  // A standard exception from any step below ends in GerarException. The caller therefore sees
  // false only when the log handler marked the error handled; otherwise an exception leaves this
  // method.
  try {
    // Either kind of slash ends the folder part: "lote/1.xml" gives "lote/" and "1.xml". A name
    // that ends in a slash leaves no file name and is refused.
    const size_t barra = NomeArquivo.find_last_of("/\\");
    const std::string parteNome = barra == std::string::npos ? NomeArquivo : NomeArquivo.substr(barra + 1);
    std::string partePasta = barra == std::string::npos ? std::string() : NomeArquivo.substr(0, barra + 1);
    if (parteNome.empty()) throw EZAVaDFeException("Nome de arquivo não informado");
    const std::string nome = DFeArquivos::NomeArquivoSeguro(parteNome);

    // The folder comes from configuration: aPath (given by the system) or the
    // configured folders; a folder in the name must stay under one of them.
    std::vector<std::string> raizes = FConfiguracoes->Arquivos().PastasDeGravacao();
    // Placed first, aPath becomes both the default folder and one more permitted root, ahead of
    // the configured ones.
    if (!tv::Trim(aPath).empty()) raizes.insert(raizes.begin(), ZAVaUtil::IncluiBarraFinal(aPath));
    // A blank root must not stay: as the first entry it would make the target relative to the
    // process's current folder.
    std::erase_if(raizes, [](const std::string& r) { return tv::Trim(r).empty(); });
    if (raizes.empty()) throw EZAVaDFeException("Pasta de gravação não configurada");
    // Where only "/" separates folders, fs::path would take a backslash as part of a name, so the
    // conversion precedes the path work.
    std::replace(partePasta.begin(), partePasta.end(), '\\', '/');
    fs::path pasta = raizes.front();
    // A relative folder is placed under the first root only, while an absolute one stands as
    // given. With "/dados/" first, "lote/1.xml" becomes "/dados/lote/1.xml".
    if (!partePasta.empty()) pasta = fs::path(partePasta).is_absolute() ? fs::path(partePasta) : pasta / partePasta;
    const fs::path arquivo = pasta / nome;
    // The joined path is tested against every root, so an absolute folder may lie under any of
    // them. This has to come before create_directories, or a refused name would still leave a
    // folder behind.
    const bool permitido = std::any_of(raizes.begin(), raizes.end(),
                                       [&](const std::string& r) { return DFeArquivos::DentroDaPasta(arquivo, r); });
    if (!permitido)
      throw EZAVaDFeException::CreateDef("A pasta " + std::string(1, Q) + pasta.string() + Q +
                                         " está fora das pastas de gravação configuradas");

    // A large answer is written from the caller's text: a cleaned copy only
    // when there is something to remove, and the declaration written apart.
    std::string limpo;
    // The view points at the caller's text or at limpo, which is declared outside the if so that
    // it lives until the write is done.
    std::string_view conteudo = ConteudoXML;
    if (conteudo.find("<-><->") != std::string_view::npos) {
      limpo = ZAVaUtil::RemoverOcorrencias("<-><->", ConteudoXML);
      conteudo = limpo;
    }
    // One UTF-8 declaration: an existing one of another kind is replaced.
    const ZAVaUtil::TPartesUtf8 partes = ZAVaUtil::PartesComDeclaracaoUtf8(conteudo);

    std::error_code ec;
    // Parents are created as needed and an existing folder is no error. The error_code form lets
    // the message name the folder.
    fs::create_directories(arquivo.parent_path(), ec);
    if (ec) throw Exception("Não foi possível criar a pasta \"" + arquivo.parent_path().string() + "\": " + ec.message());
    tv::files::TFileReplacement arquivoNovo(arquivo, {.Mode = 0600, .ExactMode = true, .KeepTargetMode = false});
    arquivoNovo.Write(partes.Declaracao, partes.Corpo);
    // Success is reported only after Commit returns; an exception from Write or Commit goes to the
    // handler below.
    arquivoNovo.Commit();
    return true;
  } catch (const std::exception& e) {
    try {
      // This call never returns normally. Only EZAVaDFeTratada is caught here; the plain
      // EZAVaDFeException is its base class, so it passes through to the caller.
      GerarException("Erro ao salvar.", &e);
    } catch (const EZAVaDFeTratada&) {
    }
  }
  return false;  // the log handler took the error
}

// ---- Log and errors ------------------------------------------------------------

void TZAVaDFe::FazerLog(const std::string& Msg, bool& Tratado) {
  // Cleared before the handler runs, so an empty message or a missing handler leaves the error
  // unhandled.
  Tratado = false;
  if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, Tratado);
}

// Both entries are returned whatever they hold; an empty password is not filtered out here.
std::vector<std::string> TZAVaDFe::CredenciaisConfiguradas() {
  return {std::string(FConfiguracoes->Certificados().Senha()), FConfiguracoes->WebServices().ProxyPass()};
}

void TZAVaDFe::GerarException(const std::string& Msg, const std::exception* E) {
  // The cause on a line of its own after the text; alone when there is no text.
  std::string texto = Msg;
  if (E) texto = tv::Trim(Msg).empty() ? std::string(E->what()) : Msg + "\r\n" + E->what();
  bool tratado = false;
  // The log call must come before the throw because its answer picks the exception type. The
  // "ERRO: " prefix goes to the log only.
  FazerLog("ERRO: " + texto, tratado);
  if (tratado) throw EZAVaDFeTratada(texto);
  throw EZAVaDFeException::CreateDef(texto);
}

// MAIL is a borrowed pointer and must be set first. A null sMensagem leaves the body untouched
// after Clear, and StreamNFe is attached only when NomeArq is given too; without a name it is left
// out with no error.
void TZAVaDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem, const std::vector<std::string>& sCC,
                           const std::vector<std::string>& Anexos, const std::string* StreamNFe,
                           const std::string& NomeArq, const std::vector<std::string>& sReplyTo) {
  if (!MAIL) throw EZAVaDFeException("Componente ZAVaMail não associado");
  MAIL->Clear();
  MAIL->AddAddress(sPara);
  MAIL->SetSubject(sAssunto);
  if (sMensagem) {
    const std::string corpo = ZAVaUtil::JuntarLinhas(*sMensagem);
    // The body goes in twice, as written and as plain text with the tags removed.
    MAIL->SetBody(corpo, ZAVaUtil::RemoverTags(corpo));
  }
  MAIL->ClearAttachments();
  if (StreamNFe && !NomeArq.empty()) MAIL->AddAttachment(*StreamNFe, NomeArq);
  for (const std::string& a : Anexos) MAIL->AddAttachmentFile(a);
  for (const std::string& c : sCC) MAIL->AddCC(c);
  for (const std::string& r : sReplyTo) MAIL->AddReplyTo(r);
  MAIL->Send();
}

// ---- Services INI --------------------------------------------------------------

void TZAVaDFe::CarregarParamsIni(bool ApenasSeNaoCarregado) {
  if (ApenasSeNaoCarregado && FIniParamsCarregado) return;
  TWebServicesConf& ws = FConfiguracoes->WebServices();
  if (ws.Params().empty()) ws.LerParams();
  FIniParams->SetStrings(ws.Params());
  FIniParamsCarregado = true;
}

void TZAVaDFe::LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                                       double& Versao, std::string& URL) {
  URL.clear();
  const double pedida = Versao;
  double achada = 0;
  CarregarParamsIni(true);
  if (!FIniParams->SectionExists(NomeSessao)) return;
  const std::string prefixo = Maiusculas(NomeServico + "_");
  std::string chave = prefixo + ZAVaUtil::FormatarValorDecimal(pedida, "0.00", '.');
  // An exact key with an empty value counts as not found, and the scan follows.
  if (!FIniParams->ReadString(NomeSessao, chave, "").empty()) {
    achada = pedida;
  } else {
    chave.clear();
    for (const std::string& k : FIniParams->ReadSection(NomeSessao)) {
      const std::string K = Maiusculas(k);
      if (!ComecaCom(K, prefixo)) continue;
      // A suffix that is not a number reads as 0 and fails the test below, so the key of a longer
      // service name such as X_Y_4.00 is not taken for a version of X.
      const double v = ZAVaUtil::TextoParaDecimalOuPadrao(K.substr(prefixo.size()), 0);
      if (v > achada && v <= pedida) {
        achada = v;
        chave = k;
      }
    }
  }
  Versao = achada;
  URL = achada > 0 ? FIniParams->ReadString(NomeSessao, chave, "") : FIniParams->ReadString(NomeSessao, NomeServico, "");
}

void TZAVaDFe::LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                           std::string& Servico) {
  LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

// The first section name is built from model, UF and environment, such as "M_SP_P"; any
// environment other than taProducao gives "H". Versao is the version wanted on entry and the one
// settled on at the end. A service whose address can't be found raises, so URL is never empty on
// return.
void TZAVaDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                  TDFeTipoAmbiente TipoAmbiente, const std::string& NomeServico, double& Versao,
                                  std::string& URL, std::string& Servico, std::string& SoapAction) {
  if (ModeloDFe.empty()) throw EZAVaDFeException("ModeloDFe não pode ser vazio");
  if (UF.empty()) throw EZAVaDFeException("UF não pode ser vazia");
  const std::string& recurso = FConfiguracoes->WebServices().ResourceName;
  std::string sessao =
      ModeloDFe + "_" + UF + "_" + (TipoAmbiente == TDFeTipoAmbiente::taProducao ? "P" : "H");
  double trabalho = Versao;
  auto lerSessao = [&] {
    // Each section starts again from the requested version, since a failed lookup leaves 0 in
    // trabalho and would hide versioned keys in the next section.
    trabalho = Versao;
    LerServicoChaveDeParams(sessao, NomeServico, trabalho, URL);
    // The WSDL and SoapAction entries name further sections in which the service is looked up.
    // Each search starts from the version the previous one left: asked for 4.00 with the address
    // found at 3.10, the namespace is searched at 3.10 or lower.
    LerDeParams(FIniParams->ReadString(sessao, "WSDL", ""), NomeServico, trabalho, Servico);
    LerDeParams(FIniParams->ReadString(sessao, "SoapAction", ""), NomeServico, trabalho, SoapAction);
  };
  lerSessao();
  // Sections already visited, compared whole and without regard to case.
  std::vector<std::string> visitadas;
  // Only an empty URL causes a redirection. Every pass clears Servico and SoapAction as well, so
  // the section that finally supplies the address must also lead to those two.
  while (URL.empty()) {
    // Sections A and B naming each other in "Usar" would loop forever; here the second visit to A
    // raises.
    if (std::find(visitadas.begin(), visitadas.end(), Maiusculas(sessao)) != visitadas.end())
      throw EZAVaDFeException::CreateDef("Redirecionamento circular detectado: Sessão " + std::string(1, Q) +
                                         sessao + Q + " no arquivo " + Q + recurso + Q);
    visitadas.push_back(Maiusculas(sessao));
    if (!FIniParams->SectionExists(sessao))
      throw EZAVaDFeException::CreateDef("Sessão " + std::string(1, Q) + sessao + Q +
                                         ", não encontrada no arquivo " + Q + recurso + Q);
    const std::string proxima = FIniParams->ReadString(sessao, "Usar", "");
    if (proxima.empty())
      throw EZAVaDFeException::CreateDef("URL para o serviço " + std::string(1, Q) + NomeServico + Q +
                                         " não encontrada na sessão " + Q + sessao + Q + " no arquivo " + Q +
                                         recurso + Q);
    sessao = proxima;
    lerSessao();
  }
  const std::string schema = SchemaDoServico(NomeServico);
  if (!schema.empty()) {
    // The schema search starts from the requested version, not from the address's. Asked for 4.00
    // with the address at 3.10 and a 4.00 schema present, the result is 4.00. If no schema fits, v
    // comes back 0 and the version from the INI stands.
    double v = Versao;
    LocalizarArquivoSchema(schema, v);
    if (v > 0) trabalho = v;
  }
  // When neither source gave a version, for instance with an unversioned address key, the caller's
  // value is kept.
  if (trabalho > 0) Versao = trabalho;
}

void TZAVaDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                  TDFeTipoAmbiente TipoAmbiente, const std::string& NomeServico, double& Versao,
                                  std::string& URL) {
  std::string servico, soapAction;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

// VersaoBase is a copy, so the version found is dropped here. An address that can't be found
// raises rather than returning an empty text.
std::string TZAVaDFe::LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TDFeTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase) {
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
  return url;
}

// The local copy of VersaoBase receives the version found. The address is discarded but must still
// exist, or the lookup raises.
double TZAVaDFe::LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                   TDFeTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                   double VersaoBase) {
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
  return VersaoBase;
}

// ---- Schemas --------------------------------------------------------------------

std::string TZAVaDFe::SchemaDoServico(const std::string&) { return {}; }

// Takes what lies between the first separator and ".xsd": "envio_v4.00.xsd" gives "4.00". No
// separator gives an empty text, and no extension gives the rest of the name.
std::string TZAVaDFe::VersaoDoNomeSchema(const std::string& NomeArquivo) {
  const size_t p = NomeArquivo.find(FSeparadorPathSchemas);
  if (p == std::string::npos) return {};
  const size_t inicio = p + FSeparadorPathSchemas.size();
  const size_t fim = NomeArquivo.find(".xsd", inicio);
  return NomeArquivo.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
}

// Two decimals and a point match the file names whatever the locale: 4 becomes "4.00". Zero or
// less gives an empty text.
std::string TZAVaDFe::FormatarVersaoSchema(double Versao) {
  return Versao > 0 ? ZAVaUtil::FormatarValorDecimal(Versao, "0.00", '.') : std::string();
}

// Text that is not a number becomes 0, which the schema search skips.
double TZAVaDFe::TextoParaVersaoSchema(const std::string& Texto) {
  return ZAVaUtil::TextoParaDecimalOuPadrao(Texto, 0);
}

// Returns the full path and leaves Versao at the version of the file chosen. An exact match keeps
// Versao as it was; no match returns an empty text and sets it to 0. The folder is joined to the
// name as plain text, so PathSchemas must end with a separator.
std::string TZAVaDFe::LocalizarArquivoSchema(const std::string& NomeSchema, double& Versao) {
  if (NomeSchema.empty()) return {};
  const std::string pasta = FConfiguracoes->Arquivos().PathSchemas();
  // The list belongs to one folder and is dropped when the setting changes. Files added later to
  // the same folder are not seen while the list is kept.
  if (FPathDeSchemas != pasta) {
    FListaDeSchemas.clear();
    FPathDeSchemas = pasta;
  }
  if (FListaDeSchemas.empty()) {
    ZAVaUtil::ListarArquivos(pasta + "*.xsd", FListaDeSchemas, false, ZAVaUtil::loSemOrdem, ZAVaUtil::loCrescente);
    if (FListaDeSchemas.empty())
      throw EZAVaDFeException::CreateDef("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
    std::stable_sort(FListaDeSchemas.begin(), FListaDeSchemas.end(),
                     [](const std::string& a, const std::string& b) { return Maiusculas(a) < Maiusculas(b); });
  }
  const double pedida = Versao;
  // Version 0 asks for the name without a version, such as "envio.xsd", and has no fallback.
  const std::string procurado =
      pedida == 0 ? NomeSchema + ".xsd" : NomeSchema + FSeparadorPathSchemas + FormatarVersaoSchema(pedida) + ".xsd";
  for (const std::string& n : FListaDeSchemas)
    if (Maiusculas(n) == Maiusculas(procurado)) return pasta + n;
  std::string achado;
  double melhor = 0;
  if (pedida > 0) {
    const std::string prefixo = NomeSchema + FSeparadorPathSchemas;
    for (const std::string& n : FListaDeSchemas) {
      if (!ComecaCom(n, prefixo)) continue;
      const double v = TextoParaVersaoSchema(VersaoDoNomeSchema(n));
      // Takes the highest version not above the one asked: with 3.00, 3.10 and 4.00 on disk,
      // asking 3.50 picks 3.10. On equal versions the first in sorted order stays.
      if (v > 0 && v > melhor && v <= pedida) {
        melhor = v;
        achado = n;
      }
    }
  }
  Versao = melhor;
  return achado.empty() ? std::string() : pasta + achado;
}
