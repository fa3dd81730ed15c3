/*
 * Keeps the settings of a document component and passes the ones its SSL facade also holds on to
 * that facade. A setter stores the new value first and then calls TConfiguracoes::EmpurrarSSL,
 * which names only the property, so the owner finds the value in the tree. The file settings also
 * build and create the folders of saved documents, and fill their empty paths with defaults when
 * first read. Secrets from older INI files are decoded with ChaveCryptINI as it stands at that
 * moment, so the key has to be set before LerIni. CriarObjetos must have run before the five
 * settings objects are used.
 */
#include "dfe/componente/dfe_configuracoes.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dfe/base/dfe_tabelas.h"
#include "dfe/base/zava_dfe_exception.h"
#include "dfe/componente/dfe_recursos.h"
#include "dfe/componente/zava_dfe.h"
#include "helpers/base64.h"
#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_arquivos.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

// Secrets of older INI files: Base64, then the repeating XOR with the key
// (ANSI bytes). Those files were written by a scrambler that left a byte
// equal to its key byte unchanged, so a zero after the XOR stands for the
// key byte itself; text secrets hold no zero bytes.
std::string DesembaralharTexto(const std::string& base64, const std::string& chave) {
  // Returns empty text when the Base64 cannot be decoded. The steps work on ANSI bytes, because
  // the XOR pairs byte i of the secret with byte i modulo the key length; UTF-8 accents take two
  // bytes and would shift that pairing.
  std::string bytes;
  if (!ZAVaUtil::DecodificarBase64(base64, bytes)) return {};
  const AnsiString k = tv::ToAnsi(chave);
  AnsiString r = ZAVaUtil::EmbaralharXor(AnsiString(bytes), k);
  // A stored byte 0x41 over key byte 0x41 gives 0 after the XOR and becomes 0x41 again here. The
  // test for an empty key also keeps the modulo from dividing by zero.
  for (size_t i = 0; i < r.bytes.size() && !k.empty(); ++i)
    if (r.bytes[i] == '\0') r.bytes[i] = k.bytes[i % k.bytes.size()];
  std::string texto = tv::FromAnsi(r);
  // The working buffers are overwritten before they are released, so this must come after the text
  // was made from them. The returned string is an ordinary one, and its lifetime is up to the
  // caller.
  ZAVaUtil::LimparMemoria(bytes.data(), bytes.size());
  ZAVaUtil::LimparMemoria(r.bytes.data(), r.bytes.size());
  return texto;
}

// An INI file of the installation as text: Windows-1252 unless it starts
// with a UTF-8 byte order mark.
std::string LerTextoIni(const std::string& nome) {
  // Binary mode keeps the bytes as they are in the file, so the byte order mark and line ends
  // arrive untranslated. A file that cannot be opened raises nothing here and gives empty text.
  std::ifstream in(nome, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
  return tv::Win1252ToUtf8(bytes);
}

bool TemBarraFinal(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

// A folder level appended with a separator in between (an empty folder
// stays relative).
void AcrescentarNivel(std::string& pasta, const std::string& nivel) {
  // "/d/Docs" and "2024" give "/d/Docs/2024", "/d/Docs/" gives the same, and an empty folder gives
  // just "2024". No separator is put after the new level, so a result may need one before a file
  // name.
  if (!pasta.empty() && !TemBarraFinal(pasta)) pasta += '/';
  pasta += nivel;
}

void CriarPasta(const std::string& pasta) {
  if (pasta.empty()) return;
  // The error_code overloads keep std::filesystem from throwing its own exception type; a failed
  // creation is raised below as Exception with the folder's name in it. Missing parent folders are
  // created too.
  std::error_code ec;
  if (fs::is_directory(pasta, ec)) return;
  fs::create_directories(pasta, ec);
  if (ec) throw Exception("Não foi possível criar a pasta \"" + pasta + "\": " + ec.message());
}

}  // namespace

// ---- TGeralConf ---------------------------------------------------------------

TGeralConf::TGeralConf(TConfiguracoes& configuracoes) : FConfiguracoes(configuracoes) {}

template <class T>
void TGeralConf::DefinirBackEnd(T& campo, T valor, TPropriedadeSSL propriedade) {
  // The facade makes the back-end object first; a refused value is not kept.
  const T antigo = campo;
  // The field has to hold the new value before the push, since EmpurrarSSL passes only the
  // property's name. If the push throws, the old value comes back and SSLLib is not recomputed.
  campo = valor;
  try {
    FConfiguracoes.EmpurrarSSL(propriedade);
  } catch (...) {
    campo = antigo;
    throw;
  }
  RecalcularSSLLib();
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib valor) {
  DefinirBackEnd(FSSLCryptLib, valor, TPropriedadeSSL::SSLCryptLib);
}
void TGeralConf::SetSSLHttpLib(TSSLHttpLib valor) {
  DefinirBackEnd(FSSLHttpLib, valor, TPropriedadeSSL::SSLHttpLib);
}
void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib valor) {
  DefinirBackEnd(FSSLXmlSignLib, valor, TPropriedadeSSL::SSLXmlSignLib);
}

namespace {
// One row ties a library choice to its three back-ends. SetSSLLib reads the table from the library
// to the back-ends, RecalcularSSLLib the other way round. The back-end triples must stay distinct,
// because the reverse search stops at the first match.
struct TPresetSSL {
  TSSLLib lib;
  TSSLCryptLib crypt;
  TSSLHttpLib http;
  TSSLXmlSignLib xmlSign;
};
// In the order in which the recomputation compares them.
constexpr TPresetSSL kPresets[] = {
    {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsLibXml2},
    {TSSLLib::libNone, TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
    {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libCapicomSoapHttp, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy,
     TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2},
};
}  // namespace

// Derives SSLLib from the three back-ends after one of them was set. Starting from libOpenSSL, a
// change of the HTTP back-end alone to httpWinHttp matches no row, so the result is libCustom.
// While SetSSLLib applies a preset this does nothing.
void TGeralConf::RecalcularSSLLib() {
  if (!FCalcSSLLib) return;
  for (const TPresetSSL& p : kPresets) {
    if (p.crypt == FSSLCryptLib && p.http == FSSLHttpLib && p.xmlSign == FSSLXmlSignLib) {
      FSSLLib = p.lib;
      return;
    }
  }
  FSSLLib = TSSLLib::libCustom;
}

void TGeralConf::SetSSLLib(TSSLLib valor) {
  // The three setters below would each recompute SSLLib from a half-applied preset, so
  // recomputation is off until the last one is done. The flag must be switched on again on the
  // failure path as well, or later back-end changes would no longer update SSLLib.
  FCalcSSLLib = false;
  try {
    for (const TPresetSSL& p : kPresets) {
      // libCustom has no row, so the loop leaves the back-ends alone and only the stored value
      // changes.
      if (p.lib != valor) continue;
      SetSSLCryptLib(p.crypt);
      SetSSLHttpLib(p.http);
      SetSSLXmlSignLib(p.xmlSign);
    }
  } catch (...) {
    FCalcSSLLib = true;
    throw;
  }
  FCalcSSLLib = true;
  FSSLLib = valor;
}

// The conversion table gives the code as text; std::stoi throws if that text does not start with a
// number.
int TGeralConf::FormaEmissaoCodigo() const {
  return std::stoi(DFeConversao::FormaEmissaoParaCodigo(FormaEmissao));
}

std::string TGeralConf::FormatoAlerta() const {
  // "Erro: %MSG%" holds a marker and is returned as it is; "Erro" or an empty format gives the
  // default. "%TAG%" needs its own entry, since "%TAGNIVEL%" does not contain it.
  for (const char* marcador : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"})
    if (FFormatoAlerta.find(marcador) != std::string::npos) return FFormatoAlerta;
  return kFormatoAlertaPadrao;
}

// ---- TWebServicesConf ---------------------------------------------------------

TWebServicesConf::TWebServicesConf(TConfiguracoes& configuracoes) : FConfiguracoes(configuracoes) {}

template <class T>
void TWebServicesConf::DefinirNoSSL(T& campo, const T& valor, TPropriedadeSSL propriedade) {
  // An equal value ends here, so the facade is not touched again for a setting that has not
  // changed.
  if (campo == valor) return;
  campo = valor;
  FConfiguracoes.EmpurrarSSL(propriedade);
}

// The abbreviation and its numeric code change together or not at all, so UF and UFCodigo always
// agree. The comparison is exact: "sp" leaves both as they were.
void TWebServicesConf::SetUF(const std::string& valor) {
  for (size_t i = 0; i < DFeTabelas::QuantidadeCodigosUF; ++i) {
    if (DFeTabelas::CodigosUF[i].uf == valor) {
      FUF = valor;
      FUFCodigo = DFeTabelas::CodigosUF[i].codigo;
      return;
    }
  }
}

int TWebServicesConf::AmbienteCodigo() const { return std::stoi(DFeConversao::AmbienteParaCodigo(Ambiente)); }

void TWebServicesConf::SetProxyHost(const std::string& v) { DefinirNoSSL(FProxyHost, v, TPropriedadeSSL::ProxyHost); }
void TWebServicesConf::SetProxyPort(const std::string& v) { DefinirNoSSL(FProxyPort, v, TPropriedadeSSL::ProxyPort); }
void TWebServicesConf::SetProxyUser(const std::string& v) { DefinirNoSSL(FProxyUser, v, TPropriedadeSSL::ProxyUser); }
void TWebServicesConf::SetProxyPass(const std::string& v) { DefinirNoSSL(FProxyPass, v, TPropriedadeSSL::ProxyPass); }
void TWebServicesConf::SetTimeOut(int v) { DefinirNoSSL(FTimeOut, v, TPropriedadeSSL::TimeOut); }
void TWebServicesConf::SetTimeOutPorThread(bool v) {
  DefinirNoSSL(FTimeOutPorThread, v, TPropriedadeSSL::TimeOutPorThread);
}
void TWebServicesConf::SetSSLType(TSSLType v) { DefinirNoSSL(FSSLType, v, TPropriedadeSSL::SSLType); }

void TWebServicesConf::SetTentativas(int valor) { FTentativas = valor <= 0 ? 5 : valor; }

void TWebServicesConf::SetIntervaloTentativas(uint32_t valor) {
  FIntervaloTentativas = valor <= 1000 ? 1000 : valor;
}

// The file wins over the built-in text. A file that exists but is empty counts as absent, because
// only the emptiness of the text is tested.
void TWebServicesConf::LerParams() {
  std::string texto = LerParamsArquivo();
  if (texto.empty()) texto = LerParamsResource();
  FParams = ZAVaUtil::DividirEmLinhas(texto);
}

std::string TWebServicesConf::LerParamsArquivo() {
  const std::string nome = FConfiguracoes.Arquivos().IniServicos();
  std::error_code ec;
  // The error_code overload makes a path that cannot be examined count as no file instead of
  // raising.
  if (nome.empty() || !fs::is_regular_file(nome, ec)) return {};
  return LerTextoIni(nome);
}

std::string TWebServicesConf::LerParamsResource() { return DFeRecursos::LerRecurso(ResourceName); }

// The proxy password of an older file, keyed by ChaveCryptINI (trimmed) or
// else by the proxy host read before it.
std::string TWebServicesConf::SenhaProxyGuardada(const std::string& guardado) const {
  const std::string chave =
      ZAVaUtil::TextoOuPadrao(tv::Trim(FConfiguracoes.ChaveCryptINI), FProxyHost, true);
  return DesembaralharTexto(guardado, chave);
}

// ---- TCertificadosConf --------------------------------------------------------

TCertificadosConf::TCertificadosConf(TConfiguracoes& configuracoes) : FConfiguracoes(configuracoes) {}

void TCertificadosConf::DefinirNoSSL(std::string& campo, const std::string& valor,
                                     TPropriedadeSSL propriedade) {
  if (campo == valor) return;
  campo = valor;
  FConfiguracoes.EmpurrarSSL(propriedade);
}

void TCertificadosConf::SetURLPFX(const std::string& v) { DefinirNoSSL(FURLPFX, v, TPropriedadeSSL::URLPFX); }
void TCertificadosConf::SetArquivoPFX(const std::string& v) {
  DefinirNoSSL(FArquivoPFX, v, TPropriedadeSSL::ArquivoPFX);
}
void TCertificadosConf::SetDadosPFX(const std::string& v) { DefinirNoSSL(FDadosPFX, v, TPropriedadeSSL::DadosPFX); }

void TCertificadosConf::SetNumeroSerie(const std::string& valor) {
  // The comparison uses the value as given, before it is normalised. With "1A2B" stored, "1a 2b"
  // passes this test, is stored as "1A2B" again and is pushed again.
  if (valor == FNumeroSerie) return;
  std::string s;
  for (char c : valor)
    if (c != ' ') s += c;
  FNumeroSerie = std::string(tv::Trim(tv::UpperLatin(s)));
  FConfiguracoes.EmpurrarSSL(TPropriedadeSSL::NumeroSerie);
}

void TCertificadosConf::SetSenha(std::string_view valor) {
  // The comparison is against the plain text, so setting the same password again neither rewrites
  // the secret nor calls the facade.
  if (FSenha == valor) return;
  FSenha.Atribuir(valor);
  FConfiguracoes.EmpurrarSSL(TPropriedadeSSL::Senha);
}

// Older files: the PFX bytes, XOR-scrambled with the key when one is set.
std::string TCertificadosConf::DadosPFXGuardados(const std::string& guardado) const {
  const std::string& chave = FConfiguracoes.ChaveCryptINI;
  std::string dados;
  // Data that cannot be decoded counts as empty. Zero bytes that come out of the XOR stay zero
  // here, because the rule in DesembaralharTexto holds only for text, which has no zero bytes.
  if (!ZAVaUtil::DecodificarBase64(guardado, dados)) dados.clear();
  if (!chave.empty()) dados = ZAVaUtil::EmbaralharXor(AnsiString(dados), tv::ToAnsi(chave)).bytes;
  return dados;
}

// Older files: the certificate password, scrambled with the key when one is
// set, else Base64 of its ANSI bytes.
std::string TCertificadosConf::SenhaGuardada(const std::string& guardado) const {
  const std::string& chave = FConfiguracoes.ChaveCryptINI;
  // With a key, a value that is not valid Base64 gives an empty password.
  if (!chave.empty()) return DesembaralharTexto(guardado, chave);
  std::string plana;
  if (ZAVaUtil::DecodificarBase64(guardado, plana)) plana = tv::FromAnsi(AnsiString(plana));
  return plana;
}

// ---- TOrdenacaoPathItem -------------------------------------------------------

std::string TOrdenacaoPathItem::GetDisplayName() const {
  // There is no default label, so a compiler can warn when a new enumerator is left out; the
  // return after the switch covers values outside the enumeration.
  switch (Item) {
    case TTagOrdenacaoPath::opNenhum: return "(nenhum)";
    case TTagOrdenacaoPath::opCNPJ: return "CNPJ";
    case TTagOrdenacaoPath::opModelo: return "Modelo";
    case TTagOrdenacaoPath::opData: return "Data";
    case TTagOrdenacaoPath::opLiteral: return "Literal";
    case TTagOrdenacaoPath::opIE: return "";
  }
  return "";
}

// ---- TArquivosConf ------------------------------------------------------------

TArquivosConf::TArquivosConf(TConfiguracoes& configuracoes) : FConfiguracoes(configuracoes) {}

// Writes the default back into the field, so the first reading fixes the path and the getters
// cannot be const. With an empty field and PastaDoExecutavel giving "/opt/app/", PathSalvar
// becomes "/opt/app/Docs/". A tree without an owner gets no default folder.
std::string TArquivosConf::PathPadrao(std::string& campo, const char* pasta) {
  if (campo.empty() && FConfiguracoes.Owner()) campo = ZAVaUtil::PastaDoExecutavel() + pasta;
  campo = ZAVaUtil::IncluiBarraFinal(campo);
  return campo;
}

std::string TArquivosConf::PathSalvar() { return PathPadrao(FPathSalvar, "Docs"); }
std::string TArquivosConf::PathSchemas() { return PathPadrao(FPathSchemas, "Schemas"); }

std::string TArquivosConf::IniServicos() {
  // The name is built from ResourceName once and then kept, so a ResourceName set after the first
  // reading no longer changes it.
  if (FIniServicos.empty() && FConfiguracoes.Owner())
    FIniServicos = ZAVaUtil::PastaDoExecutavel() + FConfiguracoes.WebServices().ResourceName + ".ini";
  return FIniServicos;
}

// Together with SetSepararPorDia this keeps the rule that a day folder exists only below a month
// folder; GetPath relies on it when it nests the two.
void TArquivosConf::SetSepararPorMes(bool valor) {
  FSepararPorMes = valor;
  if (!valor) FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool valor) {
  FSepararPorDia = valor;
  if (valor) FSepararPorMes = true;
}

// Starts from APath, or PathSalvar when that is empty, and appends one level after another in the
// order of FOrdenacaoPath. With the CNPJ, year, month and literal levels on, a document of 5 March
// 2024 with literal "Down" goes to base/CNPJ digits/2024/03/Down.
std::string TArquivosConf::GetPath(const std::string& APath, const std::string& ALiteral,
                                   const std::string& CNPJ, const std::string& IE, TDateTime Data,
                                   const std::string& ModeloDescr) {
  std::string pasta = APath.empty() ? PathSalvar() : APath;
  // An order set by the caller takes precedence over the flags. An order derived here stays
  // stored, so later calls reuse it, and switching a level on or off afterwards takes effect only
  // once the order is cleared. The year, month and day flags are still read on each call inside
  // the date level.
  if (FOrdenacaoPath.Count() == 0) {
    if (SepararPorCNPJ) FOrdenacaoPath.Add().Item = TTagOrdenacaoPath::opCNPJ;
    if (SepararPorIE) FOrdenacaoPath.Add().Item = TTagOrdenacaoPath::opIE;
    if (SepararPorModelo) FOrdenacaoPath.Add().Item = TTagOrdenacaoPath::opModelo;
    if (SepararPorAno || FSepararPorMes || FSepararPorDia) FOrdenacaoPath.Add().Item = TTagOrdenacaoPath::opData;
    if (AdicionarLiteral) FOrdenacaoPath.Add().Item = TTagOrdenacaoPath::opLiteral;
  }
  TZAVaDFe* owner = FConfiguracoes.Owner();
  for (int i = 0; i < FOrdenacaoPath.Count(); ++i) {
    switch (FOrdenacaoPath.Items(i).Item) {
      case TTagOrdenacaoPath::opNenhum:
        break;
      case TTagOrdenacaoPath::opCNPJ: {
        std::string d = ZAVaUtil::SomenteDigitos(CNPJ);
        // Without digits in the argument, the certificate's CNPJ is used, but only if a
        // certificate has already been read. If that gives none either, the level is left out.
        if (d.empty() && owner && owner->SSL().CertificadoLido())
          d = ZAVaUtil::SomenteDigitos(owner->SSL().CertCNPJ());
        if (!d.empty()) AcrescentarNivel(pasta, d);
        break;
      }
      case TTagOrdenacaoPath::opIE: {
        const std::string d = ZAVaUtil::SomenteDigitos(IE);
        if (!d.empty()) AcrescentarNivel(pasta, d);
        break;
      }
      case TTagOrdenacaoPath::opModelo: {
        std::string m = ModeloDescr;
        if (m.empty() && owner) m = owner->GetNomeModeloDFe();
        AcrescentarNivel(pasta, m);
        break;
      }
      case TTagOrdenacaoPath::opData: {
        int ano, mes, dia;
        // A date of 0 means that none was given, and today's date is taken.
        tv::DecodeDate(Data == 0 ? tv::Now() : Data, ano, mes, dia);
        using ZAVaUtil::InteiroComZeros, ZAVaUtil::Largura;
        if (SepararPorAno) AcrescentarNivel(pasta, InteiroComZeros(ano, Largura(4)));
        // 5 March 2024 gives "2024/03" with the year level on and "202403" without it, so months
        // of different years never share a folder. The day, "05", goes below the month.
        if (FSepararPorMes) {
          if (SepararPorAno)
            AcrescentarNivel(pasta, InteiroComZeros(mes, Largura(2)));
          else
            AcrescentarNivel(pasta, InteiroComZeros(ano, Largura(4)) + InteiroComZeros(mes, Largura(2)));
          if (FSepararPorDia) AcrescentarNivel(pasta, InteiroComZeros(dia, Largura(2)));
        }
        break;
      }
      case TTagOrdenacaoPath::opLiteral: {
        // Trailing separators are ignored, so "/d/Down/" already ends in "Down" and the literal is
        // not repeated. The size test comes first because the subtraction would otherwise wrap
        // around. The match is on the end of the text, not on a whole level: "/d/MeuDown" counts
        // as well.
        std::string semBarra = pasta;
        while (TemBarraFinal(semBarra)) semBarra.pop_back();
        const bool jaTermina = semBarra.size() >= ALiteral.size() &&
                               semBarra.compare(semBarra.size() - ALiteral.size(), ALiteral.size(), ALiteral) == 0;
        if (!ALiteral.empty() && !jaTermina) AcrescentarNivel(pasta, ALiteral);
        break;
      }
    }
  }
  // Creation waits until the path is complete, so no partial folder is left when a step above
  // throws.
  CriarPasta(pasta);
  return pasta;
}

std::string TArquivosConf::BaseDownload(const std::string& xNome) {
  // The first use copies PathSalvar into the setting; a later change of PathSalvar does not move
  // the downloads.
  if (FDownloadDFe.PathDownload.empty()) FDownloadDFe.PathDownload = PathSalvar();
  if (FDownloadDFe.SepararPorNome && !xNome.empty())
    return ZAVaUtil::IncluiBarraFinal(FDownloadDFe.PathDownload) + ZAVaUtil::SomenteAlfanumericos(xNome);
  return FDownloadDFe.PathDownload;
}

std::string TArquivosConf::GetPathDownload(const std::string& xNome, const std::string& CNPJ,
                                           const std::string& IE, TDateTime Data) {
  return GetPath(BaseDownload(xNome), "Down", CNPJ, IE, Data);
}

// GetPath has already created the folder up to its own last level. The event type is added
// afterwards as a further level, only with AdicionarLiteral, and therefore needs its own creation.
std::string TArquivosConf::GetPathDownloadEvento(TDFeTpEvento tipoEvento, const std::string& xNome,
                                                 const std::string& CNPJ, const std::string& IE,
                                                 TDateTime Data) {
  std::string pasta = GetPath(BaseDownload(xNome), "Evento", CNPJ, IE, Data);
  if (AdicionarLiteral) {
    AcrescentarNivel(pasta, DFeConversao::TipoEventoParaTexto(tipoEvento));
    CriarPasta(pasta);
  }
  return pasta;
}

// An empty PathDownload is not listed, because downloads then fall back to PathSalvar, which is
// already the first entry.
std::vector<std::string> TArquivosConf::PastasDeGravacao() {
  std::vector<std::string> pastas{PathSalvar()};
  if (!FDownloadDFe.PathDownload.empty()) pastas.push_back(FDownloadDFe.PathDownload);
  return pastas;
}

// ---- TRespTecConf -------------------------------------------------------------

TRespTecConf::TRespTecConf(TConfiguracoes& configuracoes) : FConfiguracoes(configuracoes) {}

// ---- TConfiguracoes -----------------------------------------------------------

TConfiguracoes::TConfiguracoes(TZAVaDFe* owner) : FOwner(owner) {}

// Releases the settings objects in the order in which they were made; automatic destruction would
// take them in the reverse order of their declaration.
TConfiguracoes::~TConfiguracoes() {
  FGeral.reset();
  FWebServices.reset();
  FCertificados.reset();
  FArquivos.reset();
  FRespTec.reset();
}

// Must run after construction, since virtual calls made in the base constructor would not reach a
// subclass's factories. Until then the five pointers are null and the accessors must not be used.
void TConfiguracoes::CriarObjetos() {
  CriarGeralConf();
  CriarWebServicesConf();
  CriarCertificadosConf();
  CriarArquivosConf();
  CriarRespTecConf();
}

// A subclass can override a factory to supply a derived settings class, but must leave a non-null
// object in the pointer.
void TConfiguracoes::CriarGeralConf() { FGeral = std::make_unique<TGeralConf>(*this); }
void TConfiguracoes::CriarWebServicesConf() { FWebServices = std::make_unique<TWebServicesConf>(*this); }
void TConfiguracoes::CriarCertificadosConf() { FCertificados = std::make_unique<TCertificadosConf>(*this); }
void TConfiguracoes::CriarArquivosConf() { FArquivos = std::make_unique<TArquivosConf>(*this); }
void TConfiguracoes::CriarRespTecConf() { FRespTec = std::make_unique<TRespTecConf>(*this); }

void TConfiguracoes::EmpurrarSSL(TPropriedadeSSL propriedade) {
  if (FOwner) FOwner->CopiarParaSSL(propriedade);
}

// Both trees must have been built by CriarObjetos. The owner, SessaoIni and ChaveCryptINI of this
// tree stay as they are.
void TConfiguracoes::Assign(const TConfiguracoes& de) {
  FGeral->Assign(de.Geral());
  FWebServices->Assign(de.WebServices());
  FCertificados->Assign(de.Certificados());
  FArquivos->Assign(de.Arquivos());
  FRespTec->Assign(de.RespTec());
}

// Not const, because writing the file settings may need their getters, which store defaults in
// empty fields.
void TConfiguracoes::GravarIni(TCustomIniFile& ini) {
  FGeral->GravarIni(ini);
  FWebServices->GravarIni(ini);
  FCertificados->GravarIni(ini);
  FArquivos->GravarIni(ini);
  FRespTec->GravarIni(ini);
}

void TConfiguracoes::LerIni(const TCustomIniFile& ini) {
  FGeral->LerIni(ini);
  FWebServices->LerIni(ini);
  FCertificados->LerIni(ini);
  FArquivos->LerIni(ini);
  FRespTec->LerIni(ini);
}

// Unlike TWebServicesConf::LerParams, this has no fallback to the built-in text: a missing file
// raises, and the present Params are then kept.
void TConfiguracoes::LerParams(const std::string& nomeArqParams) {
  std::error_code ec;
  if (!fs::exists(nomeArqParams, ec))
    throw EZAVaDFeException::CreateDef(ZAVaUtil::TextoNativo("Arquivo de Parâmetro não encontrado: ") +
                                       nomeArqParams);
  FWebServices->SetParams(ZAVaUtil::DividirEmLinhas(LerTextoIni(nomeArqParams)));
}
