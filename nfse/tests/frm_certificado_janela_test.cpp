// The certificate dialog as the library shows it on a desktop: a GTK window
// on a throw-away X server, driven through the toolkit as a user would (the
// "..." button opens the store's list, a row is selected and confirmed, OK
// closes the window), its layout measured at two font sizes; and, without a
// desktop, the console's cancellation.
// The library's own loading of the GTK module is linked in; the module is
// found beside the test program, as beside the library.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nfse/nfse_chamadas.h"
#include "platform/certstore/certstore.h"
#include "platform/ini/ini_file.h"
#include "testing/certs/certificados_teste.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"

namespace fs = std::filesystem;
using tv::testing::ReadFile;
using tv::testing::TCertificadosIcp;
using tv::testing::TTempFolder;
using tv::testing::WriteFile;

namespace {

constexpr const char* kTitulo = "Selecione o Certificado Digital";

struct FrmCertificadoJanela : ::testing::Test {
  TTempFolder pasta{"frm_certificado_janela"};
  TTempFolder store{"frm_certificado_janela_store"};
  std::string serial;

  void SetUp() override {
    const auto& icp = TCertificadosIcp::Obter();
    setenv("POMERIX_CERT_STORE", store.Path().c_str(), 1);
    tv::certstore::ImportarPFX(store.Path(), ReadFile(icp.Empresa.Pfx), icp.Empresa.Senha.c_str());
    serial = tv::testing::ValorOpenSsl(
        tv::testing::SaidaOpenSsl({"x509", "-in", icp.Empresa.Crt.string(), "-noout", "-serial"}));
    WriteFile(pasta / "Pomerix.ini", "[Certificado]\r\nNumeroSerie=\r\n");
    setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus on the throw-away server
  }
  void TearDown() override { unsetenv("POMERIX_CERT_STORE"); }
  std::string Dir() const { return pasta.Path().string() + "/"; }
};

// "notAfter=Dec 26 20:00:00 2027 GMT" as dd/mm/yyyy.
std::string ValidadeOpenSsl(const fs::path& crt) {
  std::istringstream in(
      tv::testing::ValorOpenSsl(tv::testing::SaidaOpenSsl({"x509", "-in", crt.string(), "-noout", "-enddate"})));
  std::string mes, hora;
  int dia = 0, ano = 0;
  in >> mes >> dia >> hora >> ano;
  const std::string meses = "JanFebMarAprMayJunJulAugSepOctNovDec";
  char texto[16];
  std::snprintf(texto, sizeof texto, "%02d/%02d/%04d", dia, static_cast<int>(meses.find(mes) / 3 + 1), ano);
  return texto;
}

// ---- what the user does, through the toolkit --------------------------------

GtkWidget* PorNome(GtkWidget* w, const char* nome) {
  if (g_strcmp0(gtk_widget_get_name(w), nome) == 0) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GList* filhos = gtk_container_get_children(GTK_CONTAINER(w));
  GtkWidget* achado = nullptr;
  for (GList* l = filhos; l && !achado; l = l->next) achado = PorNome(GTK_WIDGET(l->data), nome);
  g_list_free(filhos);
  return achado;
}

// A visible top-level window holding a widget of that name.
GtkWidget* NaTela(const char* nome, GtkWidget** janela = nullptr) {
  GList* todas = gtk_window_list_toplevels();
  GtkWidget* achado = nullptr;
  for (GList* l = todas; l && !achado; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (!gtk_widget_get_visible(w)) continue;
    achado = PorNome(w, nome);
    if (achado && janela) *janela = w;
  }
  g_list_free(todas);
  return achado;
}

struct TUsuario {
  std::string Titulo;           // of the dialog's window
  int LinhasNaLista = -1;       // the store's list as offered
  int LinhaInicial = -2;        // the row it opened on (-1: none)
  std::string TextoEscolhido;   // the edit after the choice
  bool Esgotado = false;        // the watchdog had to close it
  guint Dialogo = 0, Lista = 0;  // the pending steps' sources
  bool SemBotaoFechar = false;    // the window offers no close button
  int Controles = 0;               // the controls measured
  std::vector<std::string> Problemas;  // controls cut or overlapping
  std::string ArquivoImagem;       // where the picture goes
  bool Imagem = false;             // and it was written
  std::vector<std::string> Caixas; // the message boxes' texts, in order
  bool AbertoAposOk = false;       // still open after an OK that failed
};

// The list is open: select the first certificate and confirm it.
gboolean EscolherNaLista(gpointer dados) {
  auto* u = static_cast<TUsuario*>(dados);
  GtkWidget* dialogo = nullptr;
  GtkWidget* lista = NaTela("lista", &dialogo);
  if (!lista) return G_SOURCE_CONTINUE;
  u->Lista = 0;
  u->LinhasNaLista = gtk_tree_model_iter_n_children(gtk_tree_view_get_model(GTK_TREE_VIEW(lista)), nullptr);
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(lista), &cursor, nullptr);
  u->LinhaInicial = cursor ? gtk_tree_path_get_indices(cursor)[0] : -1;
  if (cursor) gtk_tree_path_free(cursor);
  GtkTreePath* primeira = gtk_tree_path_new_first();
  gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(lista)), primeira);
  gtk_tree_path_free(primeira);
  gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialogo), GTK_RESPONSE_OK)));
  return G_SOURCE_REMOVE;
}

// The dialog is open: "..." (the list then runs its own loop), then OK.
gboolean UsarDialogo(gpointer dados) {
  auto* u = static_cast<TUsuario*>(dados);
  GtkWidget* janela = nullptr;
  GtkWidget* seletor = NaTela("tBtnCertificado", &janela);
  if (!seletor) return G_SOURCE_CONTINUE;
  u->Dialogo = 0;
  u->Titulo = gtk_window_get_title(GTK_WINDOW(janela));
  u->Lista = g_timeout_add(50, EscolherNaLista, u);
  gtk_button_clicked(GTK_BUTTON(seletor));
  u->TextoEscolhido = gtk_entry_get_text(GTK_ENTRY(PorNome(janela, "EdtCertificado")));
  gtk_button_clicked(GTK_BUTTON(PorNome(janela, "BtnOK")));
  return G_SOURCE_REMOVE;
}

// The window manager's close (Alt+F4): it is Cancelar, so the call returns
// with no other step (the watchdog would otherwise have to end it).
gboolean FecharPelaJanela(gpointer dados) {
  auto* u = static_cast<TUsuario*>(dados);
  GtkWidget* janela = nullptr;
  if (!NaTela("BtnCancel", &janela)) return G_SOURCE_CONTINUE;
  u->Dialogo = 0;
  u->Titulo = gtk_window_get_title(GTK_WINDOW(janela));
  u->SemBotaoFechar = !gtk_window_get_deletable(GTK_WINDOW(janela));
  GdkEvent* fechar = gdk_event_new(GDK_DELETE);
  fechar->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(janela)));
  gtk_main_do_event(fechar);
  gdk_event_free(fechar);
  return G_SOURCE_REMOVE;
}

// The controls as laid out, in the window's coordinates, with what each
// needs to show its text whole.
struct TCaixa {
  std::string Nome;
  GdkRectangle Lugar;
  GtkRequisition Natural;
};

void Caixas(GtkWidget* janela, GtkWidget* w, std::vector<TCaixa>& caixas) {
  const char* nome = gtk_widget_get_name(w);
  if (GTK_IS_ENTRY(w) || GTK_IS_BUTTON(w) || GTK_IS_LABEL(w) || GTK_IS_COMBO_BOX(w)) {
    if (nome && std::string(nome).rfind("Gtk", 0) != 0) {
      TCaixa c{nome, {}, {}};
      GtkAllocation a;
      gtk_widget_get_allocation(w, &a);
      int x = 0, y = 0;
      gtk_widget_translate_coordinates(w, janela, 0, 0, &x, &y);
      c.Lugar = {x, y, a.width, a.height};
      gtk_widget_get_preferred_size(w, nullptr, &c.Natural);
      caixas.push_back(c);
    }
    return;  // a control's own parts are its own
  }
  if (!GTK_IS_CONTAINER(w)) return;
  GList* filhos = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* l = filhos; l; l = l->next) Caixas(janela, GTK_WIDGET(l->data), caixas);
  g_list_free(filhos);
}

// The dialog as it opened: every control at least its natural size, none
// over another; a picture of it kept beside the test's other output; then
// Cancelar.
gboolean MedirECancelar(gpointer dados) {
  auto* u = static_cast<TUsuario*>(dados);
  GtkWidget* janela = nullptr;
  GtkWidget* cancelar = NaTela("BtnCancel", &janela);
  if (!cancelar || !gtk_widget_get_mapped(janela)) return G_SOURCE_CONTINUE;
  u->Dialogo = 0;
  u->Titulo = gtk_window_get_title(GTK_WINDOW(janela));
  std::vector<TCaixa> caixas;
  Caixas(janela, janela, caixas);
  u->Controles = static_cast<int>(caixas.size());
  for (size_t i = 0; i < caixas.size(); ++i) {
    const TCaixa& a = caixas[i];
    if (a.Lugar.width < a.Natural.width || a.Lugar.height < a.Natural.height)
      u->Problemas.push_back(a.Nome + " cortado: " + std::to_string(a.Lugar.width) + "x" +
                             std::to_string(a.Lugar.height) + " < " + std::to_string(a.Natural.width) + "x" +
                             std::to_string(a.Natural.height));
    for (size_t k = i + 1; k < caixas.size(); ++k)
      if (gdk_rectangle_intersect(&a.Lugar, &caixas[k].Lugar, nullptr))
        u->Problemas.push_back(a.Nome + " sobre " + caixas[k].Nome);
  }
  const int largura = gtk_widget_get_allocated_width(janela), altura = gtk_widget_get_allocated_height(janela);
  cairo_surface_t* imagem = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, largura, altura);
  cairo_t* cr = cairo_create(imagem);
  gtk_widget_draw(janela, cr);
  cairo_destroy(cr);
  u->Imagem = cairo_surface_write_to_png(imagem, u->ArquivoImagem.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(imagem);
  gtk_button_clicked(GTK_BUTTON(cancelar));
  return G_SOURCE_REMOVE;
}

// A message box is open: note its text and close it.
gboolean FecharCaixa(gpointer dados) {
  auto* u = static_cast<TUsuario*>(dados);
  GList* todas = gtk_window_list_toplevels();
  for (GList* l = todas; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (!GTK_IS_MESSAGE_DIALOG(w) || !gtk_widget_get_visible(w)) continue;
    gchar* texto = nullptr;
    g_object_get(w, "text", &texto, nullptr);
    u->Caixas.emplace_back(texto ? texto : "");
    g_free(texto);
    gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_OK);
    break;
  }
  g_list_free(todas);
  if (u->Caixas.size() < 2) return G_SOURCE_CONTINUE;
  u->Lista = 0;
  return G_SOURCE_REMOVE;
}

// OK and then Cancelar, each failing to store the choice.
gboolean OkECancelarQueFalham(gpointer dados) {
  auto* u = static_cast<TUsuario*>(dados);
  GtkWidget* janela = nullptr;
  GtkWidget* ok = NaTela("BtnOK", &janela);
  if (!ok) return G_SOURCE_CONTINUE;
  u->Dialogo = 0;
  u->Titulo = gtk_window_get_title(GTK_WINDOW(janela));
  u->Lista = g_timeout_add(50, FecharCaixa, u);
  gtk_entry_set_text(GTK_ENTRY(PorNome(janela, "EdtCertificado")), "ABC");
  gtk_button_clicked(GTK_BUTTON(ok));
  u->AbertoAposOk = gtk_widget_get_visible(janela);
  gtk_button_clicked(GTK_BUTTON(PorNome(janela, "BtnCancel")));
  return G_SOURCE_REMOVE;
}

// Nothing may keep the test waiting: whatever is open is cancelled.
gboolean Esgotar(gpointer dados) {
  static_cast<TUsuario*>(dados)->Esgotado = true;
  GtkWidget* dialogo = nullptr;
  if (NaTela("lista", &dialogo)) gtk_dialog_response(GTK_DIALOG(dialogo), GTK_RESPONSE_CANCEL);
  GList* todas = gtk_window_list_toplevels();
  for (GList* l = todas; l; l = l->next)
    if (GTK_IS_MESSAGE_DIALOG(l->data)) gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
  g_list_free(todas);
  if (GtkWidget* cancelar = NaTela("BtnCancel")) gtk_button_clicked(GTK_BUTTON(cancelar));
  return G_SOURCE_CONTINUE;
}

// One X server for the process: GTK keeps the display it first opened, and
// would end the process if that server went away.
bool Desktop(std::string* porque) {
  static tv::testing::TXvfb x;
  static std::string motivo;
  static const bool iniciado = x.Iniciar(&motivo);
  *porque = motivo;
  unsetenv("WAYLAND_DISPLAY");
  if (iniciado) setenv("DISPLAY", x.Display().c_str(), 1);
  return iniciado;
}

}  // namespace

// Headless first: GTK, once open, stays open for the process.
TEST_F(FrmCertificadoJanela, SemDesktopOConsoleCancela) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ::testing::internal::CaptureStderr();
  const auto s = NFSeChamadas::SelecionarCertificado(Dir());
  const std::string erro = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.Resultado, 1);
  EXPECT_EQ(*s.Textos[0], "");
  EXPECT_EQ(*s.Textos[1], "");
  EXPECT_NE(erro.find(kTitulo), std::string::npos) << erro;
}

// The call with the user's steps run in the window's own loop.
NFSeChamadas::TSaidas ComUsuario(const std::string& pasta, TUsuario& u, GSourceFunc passos) {
  u.Dialogo = g_timeout_add(50, passos, &u);
  const guint vigia = g_timeout_add_seconds(30, Esgotar, &u);
  auto s = NFSeChamadas::SelecionarCertificado(pasta);
  g_source_remove(vigia);
  for (guint fonte : {u.Dialogo, u.Lista})
    if (fonte) g_source_remove(fonte);
  return s;
}

TEST_F(FrmCertificadoJanela, EscolhidoNaJanelaEConfirmado) {
  std::string porque;
  if (!Desktop(&porque)) GTEST_SKIP() << porque;
  TUsuario u;
  const auto s = ComUsuario(Dir(), u, UsarDialogo);
  EXPECT_FALSE(u.Esgotado);
  EXPECT_EQ(u.Titulo, kTitulo);
  EXPECT_EQ(u.LinhasNaLista, 1);
  EXPECT_EQ(u.TextoEscolhido, serial);
  EXPECT_EQ(s.Resultado, 0);
  EXPECT_EQ(*s.Textos[0], serial);
  EXPECT_EQ(*s.Textos[1], ValidadeOpenSsl(TCertificadosIcp::Obter().Empresa.Crt));
  EXPECT_EQ(TIniFile(pasta / "Pomerix.ini").ReadString("Certificado", "NumeroSerie", ""), serial);

  // Again: the list now opens on the certificate in use.
  TUsuario v;
  EXPECT_EQ(ComUsuario(Dir(), v, UsarDialogo).Resultado, 0);
  EXPECT_EQ(v.LinhaInicial, 0);
}

TEST_F(FrmCertificadoJanela, FecharAJanelaECancelar) {
  std::string porque;
  if (!Desktop(&porque)) GTEST_SKIP() << porque;
  WriteFile(pasta / "Pomerix.ini", "[Certificado]\r\nNumeroSerie=ABC\r\n");
  TUsuario u;
  const auto s = ComUsuario(Dir(), u, FecharPelaJanela);
  EXPECT_FALSE(u.Esgotado);
  EXPECT_EQ(u.Titulo, kTitulo);
  EXPECT_TRUE(u.SemBotaoFechar);
  EXPECT_EQ(s.Resultado, 1);
  EXPECT_EQ(*s.Textos[0], "");
  EXPECT_EQ(ReadFile(pasta / "Pomerix.ini"), "[Certificado]\r\nNumeroSerie=ABC\r\n");
}

// Laid out by the toolkit for the desktop's font, at the default size and a
// large one: no control is cut or covers another. The pictures stay in the
// test's folder for a person to look at.
TEST_F(FrmCertificadoJanela, NadaCortadoNemSobreposto) {
  std::string porque;
  if (!Desktop(&porque)) GTEST_SKIP() << porque;
  WriteFile(pasta / "Pomerix.ini", "[Certificado]\r\nNumeroSerie=ABC\r\n");
  for (const char* tamanho : {"", "* { font-size: 20pt; }"}) {
    SCOPED_TRACE(*tamanho ? tamanho : "fonte padrão");
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, tamanho, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_USER);
    TUsuario u;
    u.ArquivoImagem = (fs::current_path() / (*tamanho ? "janela_certificado_fonte_grande.png"
                                                      : "janela_certificado.png")).string();
    const auto s = ComUsuario(Dir(), u, MedirECancelar);
    gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css));
    g_object_unref(css);
    EXPECT_FALSE(u.Esgotado);
    EXPECT_EQ(u.Titulo, kTitulo);
    EXPECT_EQ(u.Controles, 13);
    EXPECT_TRUE(u.Problemas.empty()) << ::testing::PrintToString(u.Problemas);
    EXPECT_TRUE(u.Imagem) << u.ArquivoImagem;
    EXPECT_EQ(s.Resultado, 1);
  }
}

// A settings file that cannot be written, even by root (a link into /proc,
// which the settings writer replaces where the link points): the failures are
// message boxes on the desktop, OK keeps the window open and Cancelar still
// closes it.
TEST_F(FrmCertificadoJanela, FalhasEmCaixasSemPrenderODialogo) {
  std::string porque;
  if (!Desktop(&porque)) GTEST_SKIP() << porque;
  fs::remove(pasta / "Pomerix.ini");
  fs::create_symlink("/proc/version", pasta / "Pomerix.ini");
  TUsuario u;
  const auto s = ComUsuario(Dir(), u, OkECancelarQueFalham);
  EXPECT_FALSE(u.Esgotado);
  EXPECT_EQ(u.Titulo, kTitulo);
  EXPECT_TRUE(u.AbertoAposOk);
  ASSERT_EQ(u.Caixas.size(), 2u);
  for (const auto& c : u.Caixas) EXPECT_NE(c.find("Erro ao gravar o arquivo \"/proc/version\""), std::string::npos) << c;
  EXPECT_EQ(s.Resultado, 1);
}

// GTK stays with the thread that first opened a window: another thread's
// call gets the console's cancellation instead of a window GTK could not run.
TEST_F(FrmCertificadoJanela, OutraThreadRecebeOConsole) {
  std::string porque;
  if (!Desktop(&porque)) GTEST_SKIP() << porque;
  TUsuario u;
  EXPECT_EQ(ComUsuario(Dir(), u, FecharPelaJanela).Resultado, 1);
  ASSERT_EQ(u.Titulo, kTitulo);  // a window, on this thread
  std::string erro;
  int resultado = -1;
  std::thread outra([&] {
    ::testing::internal::CaptureStderr();
    resultado = NFSeChamadas::SelecionarCertificado(Dir()).Resultado;
    erro = ::testing::internal::GetCapturedStderr();
  });
  outra.join();
  EXPECT_EQ(resultado, 1);
  EXPECT_NE(erro.find(kTitulo), std::string::npos) << erro;  // the console's status line
}
