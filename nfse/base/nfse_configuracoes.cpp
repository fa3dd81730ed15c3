/*
 * Turns a municipality code into a complete provider configuration and decides in which folders
 * NFS-e files are kept. Assigning a non-zero code looks it up in Cidades.ini, which names the
 * provider, and that provider's own ini file then fills the configuration records, mostly through
 * tables of keys and member pointers. Because the reading happens during the assignment, the ini
 * folders must be set before the code. A failure is thrown, and the fields read up to that point
 * keep their new values. The root class creates the NFS-e variants of the general and folder
 * settings.
 */
#include "nfse/base/nfse_configuracoes.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "dfe/base/zava_dfe_exception.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_arquivos.h"
#include "nfse/base/nfse_ini.h"
#include "nfse/base/nfse_tabelas.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfsew.h"

namespace fs = std::filesystem;

// ---- Issuer -------------------------------------------------------------------

void TEmitenteConfNFSe::Assign(const TEmitenteConfNFSe& de) {
  CNPJ = de.CNPJ;
  InscMun = de.InscMun;
  RazSocial = de.RazSocial;
  WebUser = de.WebUser;
  WebSenha = de.WebSenha;
  WebFraseSecr = de.WebFraseSecr;
  WebChaveAcesso = de.WebChaveAcesso;
  FDadosEmitente.Assign(de.FDadosEmitente);
}

// ---- General settings and the provider files -----------------------------------

TGeralConfNFSe::TGeralConfNFSe(TConfiguracoes& configuracoes) : TGeralConf(configuracoes) {}

// The code is stored first because the reading uses it as section name and key suffix; it stays
// stored if the reading throws. Zero is only stored: nothing is read and the loaded configuration
// remains.
void TGeralConfNFSe::SetCodigoMunicipio(int valor) {
  FCodigoMunicipio = valor;
  if (valor != 0) SetConfigMunicipio();
}

void TGeralConfNFSe::Assign(const TGeralConf& de) {
  TGeralConf::Assign(de);
  // A source that is not of the NFS-e kind gives only its base settings. From an NFS-e source the
  // provider and issuer are added, without reading any file.
  if (const auto* nfse = dynamic_cast<const TGeralConfNFSe*>(&de)) {
    FProvedor = nfse->FProvedor;
    FEmitente.Assign(nfse->FEmitente);
  }
}

namespace {

const std::string kNaoEncontrado = "Arquivo de Parâmetro não encontrado: ";

// The file of that name, or else the one file of its folder whose name
// differs from it only in case (provider names match without case); empty
// when there is none.
fs::path ArquivoSemCaixa(const fs::path& arquivo) {
  // The error-code overloads keep a missing or unreadable folder from throwing; it simply yields
  // no match, and the caller reports the file as not found.
  std::error_code ec;
  if (fs::is_regular_file(arquivo, ec)) return arquivo;
  const std::string nome = tv::UpperLatin(arquivo.filename().string());
  std::vector<fs::path> achados;
  for (fs::directory_iterator it(arquivo.parent_path(), ec), fim; !ec && it != fim; it.increment(ec))
    if (tv::UpperLatin(it->path().filename().string()) == nome && fs::is_regular_file(it->path(), ec))
      achados.push_back(it->path());
  // Directory order is not defined, so sorting makes the choice repeatable: of "XYZ.ini" and
  // "Xyz.ini" the first is taken.
  std::sort(achados.begin(), achados.end());
  return achados.empty() ? fs::path() : achados.front();
}

// The provider file in reading: its sections, the municipality's code suffix
// and its names for the URL placeholders.
struct TLeitura {
  // The ini and the municipality are held by reference, so both must outlive this object.
  const TCustomIniFile& ini;
  std::string sufixo;  // "_" + code
  const TDadosMunicipio& municipio;

  std::string Texto(const char* secao, const std::string& chave, std::string_view padrao = {}) const {
    return ini.ReadString(secao, chave, padrao);
  }
  bool Flag(const char* secao, const char* chave, bool padrao) const { return ini.ReadBool(secao, chave, padrao); }
  // A key of its own probe: the municipality's form when present and not empty.
  std::string ChaveDoMunicipio(const char* secao, const std::string& chave) const {
    // With code 123, "Producao" becomes "Producao_123" if that key has text; otherwise the plain
    // key is used.
    return ini.ReadString(secao, chave + sufixo, "").empty() ? chave : chave + sufixo;
  }
  // The suffix a whole group takes, decided by its probe key.
  std::string SufixoDoGrupo(const char* secao, const char* sonda) const {
    // The probe alone decides for the group. Once it has a municipality form, the other keys are
    // read only with the suffix and do not fall back to the plain key.
    return ini.ReadString(secao, std::string(sonda) + sufixo, "").empty() ? std::string() : sufixo;
  }
  // "Texto1", "Texto2", ... joined; the first absent, empty or "FIM" ends it.
  std::string Numerado(const char* secao) const {
    // The pieces are joined with nothing between them, and the numbering must have no gap: with
    // Texto1, Texto2 and Texto4 only the first two are used.
    std::string texto;
    for (int i = 1;; ++i) {
      const std::string v = ini.ReadString(secao, "Texto" + std::to_string(i), "");
      if (v.empty() || v == "FIM") return texto;
      texto += v;
    }
  }
  std::string ComNomeURL_P(const std::string& v) const {
    return ZAVaUtil::SubstituirTodas(v, "%NomeURL_P%", municipio.xNomeURL_P);
  }
  std::string ComNomeURL_H(const std::string& v) const {
    return ZAVaUtil::SubstituirTodas(v, "%NomeURL_H%", municipio.xNomeURL_H);
  }
};

// Each table row gives the target field, its key and its default, so every listed flag is set
// again on each reading and nothing stays from the previous provider.
template <class R, class T>
void LerFlags(const TLeitura& l, const char* secao, R& registro, const T* tabela, size_t n) {
  for (size_t i = 0; i < n; ++i) registro.*tabela[i].campo = l.Flag(secao, tabela[i].chave, tabela[i].padrao);
}

}  // namespace

void TGeralConfNFSe::SetConfigMunicipio() {
  std::string pasta;
  if (PathIniCidades.empty()) {
    // The default folder is also kept in the public setting, and it is used as it stands, with no
    // separator added.
    PathIniCidades = ZAVaUtil::PastaDoExecutavel();
    pasta = PathIniCidades;
  } else {
    pasta = ZAVaUtil::IncluiBarraFinal(PathIniCidades);
  }
  const std::string cidades = pasta + "Cidades.ini";
  if (!fs::exists(cidades)) throw Exception(kNaoEncontrado + cidades);

  const std::string secao = std::to_string(FCodigoMunicipio);
  bool temSecao = false;
  {
    // The block frees the cities file before the provider file is opened; what is needed later is
    // in FMunicipio and temSecao.
    TMemIniFile ini;
    NFSeIni::Carregar(ini, cidades, NFSeIni::TAspas::Manter);
    // Remembered to tell an unknown municipality from a known one with a bad provider name, since
    // both end without a provider.
    temSecao = ini.SectionExists(secao);
    for (size_t i = 0; i < NFSeTabelas::kCidadesCount; ++i) {
      const NFSeTabelas::TChaveCidade& c = NFSeTabelas::kCidades[i];
      FMunicipio.*c.campo = ini.ReadString(secao, c.chave, c.padrao);
      if (c.campo == &TDadosMunicipio::xProvedor) {
        // That municipality runs the Ginfes logic with a provider file of its own.
        bool ok = false;
        // Only the enum is translated: xProvedor keeps "ISSFortaleza", so the file opened below is
        // ISSFortaleza.ini. The ok flag is not consulted; the comparison with kSemProvedor
        // decides.
        FProvedor = NFSeConversao::NomeParaProvedor(
            ok, FMunicipio.xProvedor == "ISSFortaleza" ? std::string_view("Ginfes") : FMunicipio.xProvedor);
      }
    }
    // Copied before the provider file is read, which supplies its own versions only where these
    // are empty.
    FConfigXML.VersaoDados = FMunicipio.VersaoDados;
    FConfigXML.VersaoAtrib = FMunicipio.VersaoAtrib;
  }
  if (FProvedor == kSemProvedor) {
    if (!temSecao) throw Exception("Código do Municipio [" + secao + "] não Encontrado.");
    // The municipality is there: its provider name is what is wrong.
    const std::string& nome = FMunicipio.xProvedor;
    const std::string onde = " em " + cidades + " ([" + secao + "] Provedor)";
    if (nome.empty()) throw Exception("Município " + secao + " sem provedor" + onde);
    // This only chooses the wording, as both cases throw. The cast matters where char is signed:
    // the bytes of an accented letter would be negative and pass for control characters.
    const bool inseguro = nome.find_first_of("/\\:") != std::string::npos || nome.find("..") != std::string::npos ||
                          std::any_of(nome.begin(), nome.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
    throw Exception((inseguro ? "Nome de provedor que não pode nomear um arquivo: \"" : "Provedor desconhecido: \"") +
                    nome + "\"" + onde);
  }

  // An empty setting means the executable's folder, this time without storing it. Otherwise the
  // folder gets its final separator and the name, so provider "Xyz" leads to "Xyz.ini" in it.
  const std::string provedor = (PathIniProvedor.empty() ? ZAVaUtil::PastaDoExecutavel()
                                                         : ZAVaUtil::IncluiBarraFinal(PathIniProvedor)) +
                               FMunicipio.xProvedor + ".ini";
  const fs::path encontrado = ArquivoSemCaixa(provedor);
  if (encontrado.empty()) throw Exception(kNaoEncontrado + provedor);
  TMemIniFile ini;
  NFSeIni::Carregar(ini, encontrado, NFSeIni::TAspas::Manter);
  // The path actually found is passed on, so a configuration error names the real file even when
  // its case differs.
  LerProvedor(ini, encontrado.string());
}

// Sections are read in an order that later ones rely on: the XML flags serve as defaults for the
// envelopes, and VersaoXML refines the layout.
void TGeralConfNFSe::LerProvedor(const TCustomIniFile& ini, const std::string& arquivo) {
  using namespace NFSeTabelas;
  const TLeitura l{ini, "_" + std::to_string(FCodigoMunicipio), FMunicipio};

  for (size_t i = 0; i < kGeralTextosCount; ++i)
    FConfigGeral.*kGeralTextos[i].campo = l.Texto("Geral", kGeralTextos[i].chave);
  // Prefixes and the identifier become element and attribute names.
  try {
    // Checked as soon as the texts are read, so a bad prefix stops the loading before the other
    // sections. The error is raised again only to add the file's name.
    TNFSeWClass::ValidarConfiguracao(FConfigGeral.Prefixo3, FConfigGeral.Prefixo4, FConfigGeral.Identificador);
  } catch (const EZAVaDFeException& e) {
    throw EZAVaDFeException::CreateDef(std::string(e.what()) + " em " + arquivo);
  }
  LerFlags(l, "Geral", FConfigGeral, kGeralFlags, kGeralFlagsCount);
  // An ini value cannot hold a line break, so the word "ENTER" stands for one.
  if (FConfigGeral.QuebradeLinha == "ENTER") FConfigGeral.QuebradeLinha = "\r\n";

  LerFlags(l, "Remover", FConfigRemover, kRemover, kRemoverCount);

  // Production and test are probed separately, so one may come from the municipality's key while
  // the other uses the general key.
  FConfigNameSpace.Producao = l.ComNomeURL_P(l.Texto("NameSpace", l.ChaveDoMunicipio("NameSpace", "Producao")));
  FConfigNameSpace.Homologacao =
      l.ComNomeURL_H(l.Texto("NameSpace", l.ChaveDoMunicipio("NameSpace", "Homologacao")));

  LerFlags(l, "Assinar", FConfigAssinar, kAssinar, kAssinarCount);

  FConfigXML.Layout = l.Texto("XML", "Layout", "ABRASF");
  // The municipality's version has priority, and the provider's is read only when Cidades.ini gave
  // none.
  if (FMunicipio.VersaoDados.empty()) FConfigXML.VersaoDados = l.Texto("XML", "VersaoDados");
  if (FMunicipio.VersaoAtrib.empty()) FConfigXML.VersaoAtrib = l.Texto("XML", "VersaoAtrib");
  FConfigXML.VersaoXML = l.Texto("XML", "VersaoXML");
  const std::string nsMunicipio = l.Texto("XML", "NameSpace" + l.sufixo);
  FConfigXML.NameSpace = nsMunicipio.empty() ? l.Texto("XML", "NameSpace") : nsMunicipio;
  FConfigXML.CabecalhoStr = l.Flag("XML", "Cabecalho", false);
  FConfigXML.DadosStr = l.Flag("XML", "Dados", false);
  FConfigXML.NameSpaceWs = l.Texto("XML", "NameSpaceWs");
  // Must follow the reading of VersaoXML: "1.00" gives "ABRASFv1", and any other value, even an
  // empty one, gives "ABRASFv2". Other layout names are kept as written.
  if (FConfigXML.Layout == "ABRASF") FConfigXML.Layout = FConfigXML.VersaoXML == "1.00" ? "ABRASFv1" : "ABRASFv2";

  FConfigSchemas.Validar = l.Flag("Schemas", "Validar", true);
  FConfigSchemas.DefTipos = l.Texto("Schemas", "DefTipos");
  {
    // If "Cabecalho" has a municipality form, all schema names are read in that form, and one
    // missing there is empty instead of taking the general name.
    const std::string s = l.SufixoDoGrupo("Schemas", "Cabecalho");
    for (size_t i = 0; i < kSchemasCount; ++i)
      FConfigSchemas.*kSchemas[i].campo = l.Texto("Schemas", kSchemas[i].chave + s);
  }
  {
    const std::string s = l.SufixoDoGrupo("SoapAction", "Recepcionar");
    for (size_t i = 0; i < kSoapActionsCount; ++i) {
      const auto& c = kSoapActions[i];
      // The test action has no municipality form.
      if (c.campo == &TConfigSoapAction::Teste && !s.empty()) continue;
      // An action missing from the file is stored as "*".
      FConfigSoapAction.*c.campo = l.Texto("SoapAction", c.chave + s, "*");
    }
    // The hosts are read without a suffix even when the actions above took the municipality's
    // form.
    FConfigSoapAction.HostProducao = l.Texto("SoapAction", "HostProducao");
    FConfigSoapAction.HostHomologacao = l.Texto("SoapAction", "HostHomologacao");
  }
  for (const bool producao : {false, true}) {
    const char* secaoURL = producao ? "URL_P" : "URL_H";
    const std::string s = l.SufixoDoGrupo(secaoURL, kURLs[0].chave);
    // The first URL of the table becomes the default for the others, so a provider with a single
    // address needs only that key. It is remembered after its placeholder was replaced, and is
    // reset for each environment.
    const std::string* primeira = nullptr;
    for (size_t i = 0; i < kURLsCount; ++i) {
      std::string& campo = FConfigURL.*(producao ? kURLs[i].producao : kURLs[i].homologacao);
      const std::string v = l.Texto(secaoURL, kURLs[i].chave + s, primeira ? std::string_view(*primeira) : "");
      campo = producao ? l.ComNomeURL_P(v) : l.ComNomeURL_H(v);
      if (!primeira) primeira = &campo;
    }
  }
  FConfigEnvelope.CabecalhoMsg = l.Numerado("CabecalhoMsg");
  for (size_t i = 0; i < kEnvelopesCount; ++i) {
    const TEnvelopePadrao& e = kEnvelopes[i];
    // The test envelope is read only for the providers that have one.
    if (e.envelope == &TConfigEnvelope::Teste && !Traco::EnvelopeTeste.Contem(FProvedor))
      continue;
    TParamEnvelope& p = FConfigEnvelope.*e.envelope;
    p.Envelope = l.Numerado(e.secao);
    p.IncluiEncodingCab = l.Flag(e.secao, "IncluiEncodingCab", false);
    p.IncluiEncodingDados = l.Flag(e.secao, "IncluiEncodingDados", false);
    // The two flags default to the [XML] section's values: with Dados true there and no DadosStr
    // here, DadosStr is true. The tag names default to the table's.
    p.CabecalhoStr = l.Flag(e.secao, "CabecalhoStr", FConfigXML.CabecalhoStr);
    p.DadosStr = l.Flag(e.secao, "DadosStr", FConfigXML.DadosStr);
    p.TagGrupo = l.Texto(e.secao, "TagGrupo", e.TagGrupo);
    p.TagElemento = l.Texto(e.secao, "TagElemento", e.TagElemento);
    p.DocElemento = l.Texto(e.secao, "DocElemento", e.DocElemento);
    p.InfElemento = l.Texto(e.secao, "InfElemento", e.InfElemento);
  }
  FConfigGeral.RetornoNFSe = l.Numerado("RetornoNFSe");
  auto link = [&](const char* chave) {
    const std::string v = l.Texto("LinkNFSe", chave);
    // The municipality's link is used only when the general key holds this marker. With code 123,
    // "Producao" then leads to "Producao_123"; any other value, even an empty one, is taken as it
    // is.
    return v == "*******" ? l.Texto("LinkNFSe", chave + l.sufixo) : v;
  };
  FConfigGeral.ProLinkNFSe = l.ComNomeURL_P(link("Producao"));
  FConfigGeral.HomLinkNFSe = l.ComNomeURL_H(link("Homologacao"));
  FConfigGeral.DadosSenha = l.Numerado("DadosSenha");
  for (size_t i = 0; i < kGrupoMsgRetCount; ++i)
    FConfigGrupoMsgRet.*kGrupoMsgRet[i].campo = l.Texto("GrupoMsgRet", kGrupoMsgRet[i].chave);
  // Cleared first, so a provider without test credentials does not inherit those of the one loaded
  // before.
  FConfigTeste = {};
  if (Traco::CredenciaisTeste.Contem(FProvedor)) {
    auto credencial = [&](const char* secao, TCredencialTeste& c) {
      c = {l.Texto(secao, "Usuario"), l.Texto(secao, "Senha"), l.Texto(secao, "CNPJPrefeitura"),
           l.Texto(secao, "CNPJ")};
    };
    credencial("TesteSimplesNacional", FConfigTeste.SimplesNacional);
    credencial("TesteDemais", FConfigTeste.Demais);
  }
}

// ---- NFS-e folders --------------------------------------------------------------

std::string TArquivosConfNFSe::GetPathGer(TDateTime Data, const std::string& CNPJ, const std::string& IE) {
  return GetPath(PathGer, "NFSe", CNPJ, IE, Data);
}

std::string TArquivosConfNFSe::PastaPropria(const std::string& propria, const char* literal, TDateTime Data,
                                            const std::string& CNPJ, const std::string& IE) {
  // A folder configured for this kind of file goes through GetPath. Otherwise the kind becomes a
  // subfolder of the general NFS-e folder, for example "Notas" for issued NFS-e, and is created
  // here.
  if (!propria.empty()) return GetPath(propria, literal, CNPJ, IE, Data);
  const std::string pasta = ZAVaUtil::IncluiBarraFinal(GetPathGer(Data, CNPJ, IE)) + literal;
  std::error_code ec;
  fs::create_directories(pasta, ec);  // a failure shows when a file is written there
  // Returned without a final separator, so a caller that appends a file name must add one.
  return pasta;
}

std::string TArquivosConfNFSe::GetPathRPS(TDateTime Data, const std::string& CNPJ, const std::string& IE) {
  return PastaPropria(PathRPS, "Recibos", Data, CNPJ, IE);
}

std::string TArquivosConfNFSe::GetPathNFSe(TDateTime Data, const std::string& CNPJ, const std::string& IE) {
  return PastaPropria(PathNFSe, "Notas", Data, CNPJ, IE);
}

std::string TArquivosConfNFSe::GetPathCan(TDateTime Data, const std::string& CNPJ, const std::string& IE) {
  return PastaPropria(PathCan, "Can", Data, CNPJ, IE);
}

std::vector<std::string> TArquivosConfNFSe::PastasDeGravacao() {
  std::vector<std::string> pastas = TArquivosConf::PastasDeGravacao();
  // Folders left unset are skipped, so they do not enter the list as a bare separator.
  for (const std::string* p : {&PathNFSe, &PathGer, &PathCan, &PathRPS})
    if (!p->empty()) pastas.push_back(ZAVaUtil::IncluiBarraFinal(*p));
  return pastas;
}

void TArquivosConfNFSe::Assign(const TArquivosConf& de) {
  TArquivosConf::Assign(de);
  // The NFS-e folders and options are copied only from a source of this same kind; with another
  // kind they keep their values.
  if (const auto* n = dynamic_cast<const TArquivosConfNFSe*>(&de)) {
    EmissaoPathNFSe = n->EmissaoPathNFSe;
    SalvarApenasNFSeProcessadas = n->SalvarApenasNFSeProcessadas;
    PathGer = n->PathGer;
    PathRPS = n->PathRPS;
    PathNFSe = n->PathNFSe;
    PathCan = n->PathCan;
    NomeLongoNFSe = n->NomeLongoNFSe;
    TabServicosExt = n->TabServicosExt;
  }
}

// ---- Root -------------------------------------------------------------------------

TConfiguracoesNFSe::TConfiguracoesNFSe(TZAVaDFe* owner) : TConfiguracoes(owner) {}

// Creating the NFS-e class here is what lets the casts in Assign recognise a source with provider
// and issuer.
void TConfiguracoesNFSe::CriarGeralConf() { FGeral = std::make_unique<TGeralConfNFSe>(*this); }

void TConfiguracoesNFSe::CriarWebServicesConf() {
  // The base must run first, because it creates the object whose resource name is set next.
  TConfiguracoes::CriarWebServicesConf();
  FWebServices->ResourceName = "ZAVaNFSeServicos";
}

// Gives the configuration the folder settings that know the RPS, NFS-e and cancellation paths.
void TConfiguracoesNFSe::CriarArquivosConf() { FArquivos = std::make_unique<TArquivosConfNFSe>(*this); }
