#include "nfse/frm_certificado.h"

#include <atomic>
#include <exception>

#include "dfe/base/dfe_ssl_tipos.h"
#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/zava_util_datas.h"
#include "nfse/base/nfse_ini.h"
#include "nfse/zava_nfse.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/ui.h"

namespace {

// The one dialog open in the process.
std::atomic<TFrmCertificado*> gFrmCertificado{nullptr};

// The list's entries in ordinal order (the index is the stored value), each
// name followed by what it means here.
template <class E>
std::vector<std::string> Nomes(std::string_view lista) {
  std::vector<std::string> nomes;
  for (int i = 0;; ++i) {
    const std::string_view nome = NomeEnumeracao(static_cast<E>(i));
    if (nome.empty()) return nomes;
    std::string item(nome);
    for (size_t k = 0; k < TFrmCertificado::kSignificadosCount; ++k) {
      const TFrmCertificado::TSignificado& s = TFrmCertificado::kSignificados[k];
      if (lista == s.Lista && nome == s.Valor) item += std::string(" (") + s.Texto + ")";
    }
    nomes.push_back(std::move(item));
  }
}

// "CNPJ 11.222.333/0001-81" or "CPF 111.444.777-35"; the digits as they are
// when they are neither.
std::string Documento(const std::string& digitos) {
  auto mascarar = [&](const char* mascara) {
    std::string r;
    size_t i = 0;
    for (const char* m = mascara; *m; ++m) r += *m == '#' ? digitos[i++] : *m;
    return r;
  };
  if (digitos.size() == 14) return "CNPJ " + mascarar("##.###.###/####-##");
  if (digitos.size() == 11) return "CPF " + mascarar("###.###.###-##");
  return digitos;
}


// A stored index outside its list selects the list's default entry.
void Selecionar(tv::ui::TControle& lista, int indice, int padrao) {
  lista.Indice = indice >= 0 && indice < static_cast<int>(lista.Itens.size()) ? indice : padrao;
}

// The selected ordinal; a list without selection gives its default.
template <class E>
E Escolhido(const tv::ui::TControle& lista, int padrao) {
  const int i = lista.Indice >= 0 && lista.Indice < static_cast<int>(lista.Itens.size()) ? lista.Indice : padrao;
  return static_cast<E>(i);
}

constexpr int kPadraoSSLLib = 4, kPadraoCryptLib = 3, kPadraoHttpLib = 2, kPadraoXmlSignLib = 2;

// A component set to the back-ends of the dialog's lists.
std::unique_ptr<TZAVaNFSe> ComponenteComListas(tv::ui::TFormulario& f) {
  auto c = TZAVaDFe::Criar<TZAVaNFSe>();
  TGeralConfNFSe& geral = c->Configuracoes().Geral();
  geral.SetSSLLib(Escolhido<TSSLLib>(f.Controle("cbSSLLib"), kPadraoSSLLib));
  geral.SetSSLCryptLib(Escolhido<TSSLCryptLib>(f.Controle("cbCryptLib"), kPadraoCryptLib));
  geral.SetSSLHttpLib(Escolhido<TSSLHttpLib>(f.Controle("cbHttpLib"), kPadraoHttpLib));
  geral.SetSSLXmlSignLib(Escolhido<TSSLXmlSignLib>(f.Controle("cbXmlSignLib"), kPadraoXmlSignLib));
  return c;
}

// The certificate's expiry as "DD/MM/YYYY"; empty when it cannot be read.
std::string Validade(TZAVaNFSe& c) {
  try {
    const TDateTime venc = c.SSL().CertDataVenc();
    return venc == 0 ? std::string() : ZAVaUtil::FormatarData(venc, "DD/MM/YYYY");
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// A line of the store's list: serial, holder, document and validity, so that
// two certificates of one company (or of a head office and its branch) can be
// told apart, and one that cannot be used now is seen as such.
std::string TFrmCertificado::LinhaDaLista(const TDadosCertificado& d, TDateTime agora) {
  std::string linha = d.NumeroSerie + " - " + d.RazaoSocial;
  if (!d.CNPJ.empty()) linha += " - " + Documento(d.CNPJ);
  linha += " - válido até " + ZAVaUtil::FormatarData(d.DataVenc);
  if (d.DataVenc != 0 && d.DataVenc < agora) linha += " (VENCIDO)";
  else if (d.DataInicio != 0 && d.DataInicio > agora) linha += " (AINDA NÃO VÁLIDO)";
  return linha;
}

TFrmCertificado::TFrmCertificado(std::string pasta) : FArquivoIni(std::move(pasta) + "Pomerix.ini") {
  FForm.Titulo = "Selecione o Certificado Digital";
  FForm.Largura = 262;
  FForm.Altura = 215;
  FForm.Fonte = "Tahoma";
  FForm.AlturaFonte = 11;
  FForm.BotaoPadrao = "BtnOK";
  FForm.BotaoCancelar = "BtnCancel";
  for (size_t i = 0; i < kControlesCount; ++i) {
    const TDefinicaoControle& d = kControles[i];
    FForm.Adicionar({d.Nome, d.Tipo, d.Esquerda, d.Topo, d.Largura, d.Altura, d.Texto, {}, -1, {}});
  }
  FForm.Controle("BtnOK").AoClicar = [this] { BtnOKClick(); };
  FForm.Controle("BtnCancel").AoClicar = [this] { BtnCancelClick(); };
  FForm.Controle("tBtnCertificado").AoClicar = [this] { tBtnCertificadoClick(); };
  FForm.AoMostrar = [this] { FormShow(); };
  // Only OK and Cancelar close it.
  FForm.PodeFechar = [this] { return FPodeFechar; };
  FormCreate();
}

void TFrmCertificado::FormCreate() {
  FForm.Controle("cbSSLLib").Itens = Nomes<TSSLLib>("cbSSLLib");
  FForm.Controle("cbCryptLib").Itens = Nomes<TSSLCryptLib>("cbCryptLib");
  FForm.Controle("cbHttpLib").Itens = Nomes<TSSLHttpLib>("cbHttpLib");
  FForm.Controle("cbXmlSignLib").Itens = Nomes<TSSLXmlSignLib>("cbXmlSignLib");
  for (const char* lista : {"cbSSLLib", "cbCryptLib", "cbHttpLib", "cbXmlSignLib"}) FForm.Controle(lista).Indice = 0;
}

void TFrmCertificado::FormShow() {
  FPodeFechar = false;
  const TPomerixIni ini(FArquivoIni);
  Selecionar(FForm.Controle("cbSSLLib"), ini.Inteiro("Certificado", "SSLLib"), kPadraoSSLLib);
  Selecionar(FForm.Controle("cbCryptLib"), ini.Inteiro("Certificado", "CryptLib"), kPadraoCryptLib);
  Selecionar(FForm.Controle("cbHttpLib"), ini.Inteiro("Certificado", "HttpLib"), kPadraoHttpLib);
  Selecionar(FForm.Controle("cbXmlSignLib"), ini.Inteiro("Certificado", "XmlSignLib"), kPadraoXmlSignLib);
  FForm.Controle("EdtCertificado").Texto = ini.Texto("Certificado", "NumeroSerie");
}

void TFrmCertificado::BtnOKClick() {
  const std::string serie = FForm.Controle("EdtCertificado").Texto;
  // An empty choice would store no certificate and fail every later call:
  // it is no confirmation, and the dialog stays open.
  if (tv::Trim(serie).empty())
    throw EZAVaNFSeException("Nenhum certificado escolhido: clique em \"...\" e escolha o certificado, ou Cancelar");
  auto c = ComponenteComListas(FForm);
  c->Configuracoes().Certificados().SetNumeroSerie(serie);
  const std::string validade = Validade(*c);
  auto indice = [&](const char* lista, int padrao) {
    return std::to_string(static_cast<int>(Escolhido<int>(FForm.Controle(lista), padrao)));
  };
  const std::string ssl = indice("cbSSLLib", kPadraoSSLLib), crypt = indice("cbCryptLib", kPadraoCryptLib),
                    http = indice("cbHttpLib", kPadraoHttpLib), xml = indice("cbXmlSignLib", kPadraoXmlSignLib);
  // A file that cannot be written fails the click: the dialog stays open.
  TIniFile(FArquivoIni).WriteStrings("Certificado", {{"NumeroSerie", serie},
                                                     {"Validade", validade},
                                                     {"SSLLib", ssl},
                                                     {"CryptLib", crypt},
                                                     {"HttpLib", http},
                                                     {"XmlSignLib", xml},
                                                     {"Cancel", "N"}});
  FPodeFechar = true;
  FForm.Fechar(tv::ui::TResultadoModal::OK);
}

void TFrmCertificado::BtnCancelClick() {
  // Cancelar always closes, so that the dialog can never trap the host; a
  // file that cannot be written is still reported.
  std::exception_ptr erro;
  try {
    TIniFile(FArquivoIni).WriteString("Certificado", "Cancel", "S");
  } catch (...) {
    erro = std::current_exception();
  }
  FPodeFechar = true;
  FForm.Fechar(tv::ui::TResultadoModal::Cancelar);
  if (erro) std::rethrow_exception(erro);
}

void TFrmCertificado::tBtnCertificadoClick() {
  tv::ui::TControle& edit = FForm.Controle("EdtCertificado");
  try {
    auto c = ComponenteComListas(FForm);
    const std::string atual = TPomerixIni(FArquivoIni).Texto("Certificado", "NumeroSerie");
    c->Configuracoes().Certificados().SetNumeroSerie(atual);
    // The list opens on the certificate in use (the edit's, else the file's).
    const std::string emUso = edit.Texto.empty() ? atual : edit.Texto;
    c->SSL().EscolherCertificado = [&emUso](const TListaCertificados& lista) {
      std::vector<std::string> itens;
      int inicial = -1;
      const TDateTime agora = tv::Now();
      for (int i = 0; i < lista.Count(); ++i) {
        const TDadosCertificado& d = lista.Objects(i);
        itens.push_back(TFrmCertificado::LinhaDaLista(d, agora));
        if (inicial < 0 && !emUso.empty() && tv::SameTextAscii(d.NumeroSerie, emUso)) inicial = i;
      }
      const int i = tv::ui::Atual().Escolher("Selecione o Certificado Digital", itens, inicial);
      return i >= 0 && i < lista.Count() ? lista.Objects(i).NumeroSerie : std::string();
    };
    const std::string serie = c->SSL().SelecionarCertificado();
    // A list closed without a choice leaves the field as it was.
    if (serie.empty()) return;
    (void)c->SSL().CertDataVenc();
    edit.Texto = serie;
  } catch (const std::exception&) {
    edit.Texto.clear();
  }
}

TEscolhaCertificado TFrmCertificado::Executar(const std::string& pasta) {
  TFrmCertificado dialogo(pasta);
  TFrmCertificado* livre = nullptr;
  if (!gFrmCertificado.compare_exchange_strong(livre, &dialogo))
    throw EZAVaNFSeException("O diálogo de seleção de certificado já está aberto");
  struct TSoltar {
    ~TSoltar() { gFrmCertificado = nullptr; }
  } soltar;
  const tv::ui::TResultadoModal resultado = tv::ui::Atual().MostrarModal(dialogo.FForm);

  TEscolhaCertificado escolha;
  // The dialog's own result decides: a Cancel key that could not be written
  // must not turn a cancellation into a confirmation.
  escolha.Cancelado = resultado != tv::ui::TResultadoModal::OK;
  try {
    TIniFile(dialogo.FArquivoIni).DeleteKey("Certificado", "Cancel");
  } catch (const std::exception&) {
    // a file that cannot be written keeps its key; the outcome stands
  }
  if (!escolha.Cancelado) {
    const TPomerixIni ini(dialogo.FArquivoIni);
    escolha.NumeroSerie = ini.Texto("Certificado", "NumeroSerie");
    escolha.Validade = ini.Texto("Certificado", "Validade");
  }
  return escolha;
}
