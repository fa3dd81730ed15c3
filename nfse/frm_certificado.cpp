#include "nfse/frm_certificado.h"

#include <atomic>
#include <exception>

#include "dfe/base/dfe_ssl_tipos.h"
#include "helpers/zava_util_datas.h"
#include "nfse/nfse_ini.h"
#include "nfse/zava_nfse.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/ui.h"

namespace {

// The one dialog open in the process.
std::atomic<TFrmCertificado*> gFrmCertificado{nullptr};

template <class E>
std::vector<std::string> Nomes() {
  std::vector<std::string> nomes;
  for (int i = 0;; ++i) {
    const std::string_view nome = NomeEnumeracao(static_cast<E>(i));
    if (nome.empty()) return nomes;
    nomes.emplace_back(nome);
  }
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
  FForm.Controle("cbSSLLib").Itens = Nomes<TSSLLib>();
  FForm.Controle("cbCryptLib").Itens = Nomes<TSSLCryptLib>();
  FForm.Controle("cbHttpLib").Itens = Nomes<TSSLHttpLib>();
  FForm.Controle("cbXmlSignLib").Itens = Nomes<TSSLXmlSignLib>();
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
  auto c = ComponenteComListas(FForm);
  const std::string serie = FForm.Controle("EdtCertificado").Texto;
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
    c->Configuracoes().Certificados().SetNumeroSerie(TPomerixIni(FArquivoIni).Texto("Certificado", "NumeroSerie"));
    c->SSL().EscolherCertificado = [](const TListaCertificados& lista) {
      std::vector<std::string> itens;
      for (int i = 0; i < lista.Count(); ++i) {
        const TDadosCertificado& d = lista.Objects(i);
        itens.push_back(d.NumeroSerie + " - " + d.RazaoSocial + " - " + ZAVaUtil::FormatarData(d.DataVenc));
      }
      const int i = tv::ui::Atual().Escolher("Selecione o Certificado Digital", itens);
      return i >= 0 && i < lista.Count() ? lista.Objects(i).NumeroSerie : std::string();
    };
    const std::string serie = c->SSL().SelecionarCertificado();
    if (!serie.empty()) (void)c->SSL().CertDataVenc();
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
