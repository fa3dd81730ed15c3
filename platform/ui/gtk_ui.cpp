/*
 * Shows forms, message boxes and choice lists as GTK windows, and hands the call to a console
 * interface when no window can be used. MostrarModal builds a window from a TFormulario, then runs
 * a main loop in which a click copies the widgets' contents into the form, runs the form's handler
 * and copies the contents back, or quits the loop once the form has closed. Message boxes and
 * lists become windows only while gFormularios counts an open form. The first thread that opens
 * GTK becomes its only thread; calls from others go to the console.
 */
#include "platform/ui/gtk_ui.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/formulario.h"

namespace tv::ui {

namespace {

// Guards gAberto and gThread, which are set together when GTK opens.
std::mutex gMutex;
bool gAberto = false;  // GTK opened its display
std::thread::id gThread;
// Forms open in a window (on GTK's one thread): a dialog is a window only
// while one is, so that the other calls keep the console.
std::atomic<int> gFormularios{0};

bool Definida(const char* nome) {
  const char* v = std::getenv(nome);
  return v && *v;
}

// Lets the window system take down what was closed before the call returns.
void Escoar() {
  while (gtk_events_pending()) gtk_main_iteration();
}

// ---- forms ------------------------------------------------------------------

struct TJanela;

// The data of one button's "clicked" signal. GTK keeps the raw pointer, so each one is allocated
// separately and does not move when Botoes grows.
struct TBotao {
  TJanela* Janela;
  std::string Nome;
};

// The state of one form while its window is up. It borrows the form and its controls, whose
// addresses are stable because the form allocates each one separately. The widgets belong to the
// GTK window and are not freed here.
struct TJanela {
  explicit TJanela(TFormulario& f) : Form(f) {}
  TFormulario& Form;
  GMainLoop* Laco = nullptr;
  std::vector<std::pair<TControle*, GtkWidget*>> Widgets;
  std::vector<std::unique_ptr<TBotao>> Botoes;
};

// What the user typed and selected, into the form's controls.
void ParaFormulario(TJanela& j) {
  for (auto& [c, w] : j.Widgets) {
    if (c->Tipo == "edit") c->Texto = gtk_entry_get_text(GTK_ENTRY(w));
    else if (c->Tipo == "combo") c->Indice = gtk_combo_box_get_active(GTK_COMBO_BOX(w));
  }
}

// The controls' contents (a handler may have changed them), into the window.
void ParaJanela(TJanela& j) {
  for (auto& [c, w] : j.Widgets) {
    if (c->Tipo == "edit") {
      // Written only when different, since setting an entry's text would also reset the user's
      // cursor and selection.
      if (c->Texto != gtk_entry_get_text(GTK_ENTRY(w))) gtk_entry_set_text(GTK_ENTRY(w), c->Texto.c_str());
    } else if (c->Tipo == "label") {
      gtk_label_set_text(GTK_LABEL(w), c->Texto.c_str());
    } else if (c->Tipo == "button") {
      gtk_button_set_label(GTK_BUTTON(w), c->Texto.c_str());
    } else if (c->Tipo == "combo") {
      GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(w);
      // The list is rebuilt each time because a handler may have changed Itens. Clearing it loses
      // the selection, so the index is set last; -1 selects nothing.
      gtk_combo_box_text_remove_all(combo);
      for (const auto& item : c->Itens) gtk_combo_box_text_append_text(combo, item.c_str());
      gtk_combo_box_set_active(GTK_COMBO_BOX(w), c->Indice);
    }
  }
}

// The shared path of buttons, Esc and the window's close. The form must receive the typed contents
// before its handler runs, and the window gets them back only if the form is still open. An empty
// name, as in a form without a cancel button, does nothing.
void Clicar(TJanela& j, const std::string& nome) {
  if (nome.empty()) return;
  ParaFormulario(j);
  j.Form.Clicar(nome);
  if (!j.Form.Aberto()) g_main_loop_quit(j.Laco);
  else ParaJanela(j);
}

void AoClicar(GtkButton*, gpointer dados) {
  auto* b = static_cast<TBotao*>(dados);
  Clicar(*b->Janela, b->Nome);
}

// The window manager's close (Alt+F4) is the form's cancel button, so that a
// form that refuses a plain close never keeps the caller waiting; a form
// without one is asked, and may refuse.
gboolean AoFecharJanela(GtkWidget*, GdkEvent*, gpointer dados) {
  auto& j = *static_cast<TJanela*>(dados);
  if (!j.Form.BotaoCancelar.empty()) {
    Clicar(j, j.Form.BotaoCancelar);
    return TRUE;
  }
  ParaFormulario(j);
  if (j.Form.Fechar(TResultadoModal::Nenhum)) g_main_loop_quit(j.Laco);
  return TRUE;  // destroyed by the caller once the loop ends
}

gboolean AoTeclar(GtkWidget*, GdkEventKey* evento, gpointer dados) {
  auto& j = *static_cast<TJanela*>(dados);
  // FALSE passes the other keys on to GTK, which needs them for typing and for Enter on the
  // default button.
  if (evento->keyval != GDK_KEY_Escape) return FALSE;
  Clicar(j, j.Form.BotaoCancelar);
  return TRUE;
}

// The form's controls in rows, top to bottom, each row left to right: a
// control whose place overlaps a row's height joins it. The places stand for
// the order and grouping only; the toolkit gives the sizes.
std::vector<std::vector<TControle*>> Linhas(TFormulario& f) {
  std::vector<TControle*> todos;
  for (const auto& c : f.Controles()) todos.push_back(c.get());
  std::stable_sort(todos.begin(), todos.end(), [](const TControle* a, const TControle* b) { return a->Topo < b->Topo; });
  std::vector<std::vector<TControle*>> linhas;
  int fundo = 0;
  // fundo is the lowest edge of the current row so far. An edit at Topo 8 with Altura 21 sets it
  // to 29; a label at 10 joins that row, and a button at 40 starts a new one. The sort by Esquerda
  // below then puts the label before the edit if it lies further left. A height of 0 counts as 1,
  // so controls with equal Topo still share a row.
  for (TControle* c : todos) {
    if (linhas.empty() || c->Topo >= fundo) {
      linhas.emplace_back();
      fundo = 0;
    }
    linhas.back().push_back(c);
    fundo = std::max(fundo, c->Topo + std::max(c->Altura, 1));
  }
  for (auto& l : linhas)
    std::stable_sort(l.begin(), l.end(), [](const TControle* a, const TControle* b) { return a->Esquerda < b->Esquerda; });
  return linhas;
}

// A row of buttons only is the form's button row.
bool SoBotoes(const std::vector<TControle*>& linha) {
  for (const TControle* c : linha)
    if (c->Tipo != "button") return false;
  // A lone button is placed in the grid like any other control.
  return linha.size() > 1;
}

// Edits and combos are created empty, and ParaJanela fills them later. An unlisted type becomes a
// label whose text is set only here, because ParaJanela skips such types.
GtkWidget* Criar(const TControle& c) {
  if (c.Tipo == "label") {
    GtkWidget* w = gtk_label_new(c.Texto.c_str());
    gtk_label_set_xalign(GTK_LABEL(w), 1.0f);
    return w;
  }
  if (c.Tipo == "edit") {
    GtkWidget* w = gtk_entry_new();
    // Enter in the field presses the window's default button.
    gtk_entry_set_activates_default(GTK_ENTRY(w), TRUE);
    return w;
  }
  if (c.Tipo == "button") return gtk_button_new_with_label(c.Texto.c_str());
  if (c.Tipo == "combo") return gtk_combo_box_text_new();
  return gtk_label_new(c.Texto.c_str());
}

// ---- dialogs ----------------------------------------------------------------

struct TTempo {
  GtkDialog* Dialogo;
  // The timer's source id, 0 when no timer is pending.
  guint Fonte = 0;
};

// Answers the dialog with OK when the countdown ends. The id is cleared because the returned value
// removes the source, and Mostrar must not remove it a second time.
gboolean AoTerminarTempo(gpointer dados) {
  auto* t = static_cast<TTempo*>(dados);
  t->Fonte = 0;
  gtk_dialog_response(t->Dialogo, GTK_RESPONSE_OK);
  return G_SOURCE_REMOVE;
}

// Activating a row, by double click or Enter, answers the list dialog as its OK button would.
void AoAtivarLinha(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer dialogo) {
  gtk_dialog_response(GTK_DIALOG(dialogo), GTK_RESPONSE_OK);
}

}  // namespace

TGtkUI::TGtkUI(std::shared_ptr<IUserInterface> console)
    : FConsole(console ? std::move(console) : std::make_shared<TConsoleUI>()) {}

// Opens GTK on the first call that finds a display and ties it to that thread; later calls succeed
// on that thread only. A failed attempt is not remembered, so the next call tries again. An empty
// display variable counts as unset.
bool TGtkUI::JanelaDisponivel() {
  std::lock_guard<std::mutex> trava(gMutex);
  if (gAberto) return std::this_thread::get_id() == gThread;
  if (!Definida("DISPLAY") && !Definida("WAYLAND_DISPLAY")) return false;
  if (!gtk_init_check(nullptr, nullptr)) return false;
  gAberto = true;
  gThread = std::this_thread::get_id();
  return true;
}

void TGtkUI::Status(std::string_view texto) { FConsole->Status(texto); }

bool TGtkUI::Progresso(std::string_view texto) { return FConsole->Progresso(texto); }

TResposta TGtkUI::Mostrar(const TDialogo& d) {
  if (gFormularios == 0 || !JanelaDisponivel()) return FConsole->Mostrar(d);
  const GtkMessageType tipo = d.Imagem == "erro"    ? GTK_MESSAGE_ERROR
                              : d.Imagem == "alerta" ? GTK_MESSAGE_WARNING
                              : d.Pergunta()         ? GTK_MESSAGE_QUESTION
                                                     : GTK_MESSAGE_INFO;
  // The text goes through "%s" so that a percent sign in the message is not read as a format.
  GtkWidget* w = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, tipo, GTK_BUTTONS_NONE, "%s", d.Mensagem.c_str());
  if (!d.Detalhe.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(w), "%s", d.Detalhe.c_str());
  gtk_window_set_title(GTK_WINDOW(w), d.Tipo.c_str());
  GtkDialog* dialogo = GTK_DIALOG(w);
  bool algum = false;
  // "TEMPO" (the countdown) and "DETALHES" (the detail, shown above) are no answers.
  for (const auto& b : d.Botoes) {
    if (b == "OK") gtk_dialog_add_button(dialogo, "_OK", GTK_RESPONSE_OK);
    else if (b == "SIM") gtk_dialog_add_button(dialogo, "_Sim", GTK_RESPONSE_YES);
    else if (b == "NÃO") gtk_dialog_add_button(dialogo, "_Não", GTK_RESPONSE_NO);
    else continue;
    algum = true;
  }
  // A dialog whose list holds none of the three answers still needs a button to close it.
  if (!algum) gtk_dialog_add_button(dialogo, "_OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(dialogo, d.Foco == "SIM"   ? GTK_RESPONSE_YES
                                           : d.Foco == "NÃO" ? GTK_RESPONSE_NO
                                                              : GTK_RESPONSE_OK);
  TTempo tempo{dialogo};
  if (d.Segundos > 0) tempo.Fonte = g_timeout_add_seconds(static_cast<guint>(d.Segundos), AoTerminarTempo, &tempo);
  const int r = gtk_dialog_run(dialogo);
  // The timer points at tempo on this stack frame, so a pending one must be gone before the
  // function returns.
  if (tempo.Fonte) g_source_remove(tempo.Fonte);
  gtk_widget_destroy(w);
  Escoar();
  // A countdown that runs out lands here too, so it counts as OK even for a question.
  if (r == GTK_RESPONSE_YES || r == GTK_RESPONSE_OK) return TResposta::OK;
  // Closed otherwise (Esc, the window manager): No to a question, as its focus starts there.
  return d.Pergunta() ? TResposta::Nao : TResposta::OK;
}

TResultadoModal TGtkUI::MostrarModal(TFormulario& f) {
  if (!JanelaDisponivel()) return FConsole->MostrarModal(f);
  // Opened before the widgets exist, so whatever AoMostrar changes in the controls is already
  // there when the window is built.
  f.Abrir();
  TJanela j(f);
  GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(janela), f.Titulo.c_str());
  gtk_window_set_modal(GTK_WINDOW(janela), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(janela), FALSE);
  gtk_window_set_deletable(GTK_WINDOW(janela), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(janela), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(janela), GTK_WIN_POS_CENTER);
  GtkWidget* grade = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grade), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grade), 6);
  gtk_container_set_border_width(GTK_CONTAINER(grade), 12);
  // The form's pixel size is only a floor: the toolkit sizes every control
  // for its text in the font the desktop uses.
  gtk_widget_set_size_request(grade, f.Largura, -1);
  gtk_container_add(GTK_CONTAINER(janela), grade);
  const std::vector<std::vector<TControle*>> linhas = Linhas(f);
  int colunas = 1;
  // The widest row sets the column count, and button rows are left out because their box spans the
  // whole width. With 3 columns, the edit of a label and edit row sits at x = 1 and spans 3 - 1 =
  // 2.
  for (const auto& l : linhas)
    if (!SoBotoes(l)) colunas = std::max(colunas, static_cast<int>(l.size()));
  for (size_t y = 0; y < linhas.size(); ++y) {
    const auto& linha = linhas[y];
    GtkWidget* caixa = nullptr;
    if (SoBotoes(linha)) {
      caixa = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
      gtk_button_box_set_layout(GTK_BUTTON_BOX(caixa), GTK_BUTTONBOX_END);
      gtk_box_set_spacing(GTK_BOX(caixa), 6);
      gtk_widget_set_margin_top(caixa, 6);
      gtk_grid_attach(GTK_GRID(grade), caixa, 0, static_cast<int>(y), colunas, 1);
    }
    for (size_t x = 0; x < linha.size(); ++x) {
      TControle* c = linha[x];
      GtkWidget* w = Criar(*c);
      gtk_widget_set_name(w, c->Nome.c_str());
      if (caixa) {
        gtk_container_add(GTK_CONTAINER(caixa), w);
      } else {
        // The last control of a row takes what is left of it.
        const int largura = x + 1 == linha.size() ? colunas - static_cast<int>(x) : 1;
        if (c->Tipo == "edit" || c->Tipo == "combo") gtk_widget_set_hexpand(w, TRUE);
        gtk_grid_attach(GTK_GRID(grade), w, static_cast<int>(x), static_cast<int>(y), largura, 1);
      }
      j.Widgets.emplace_back(c, w);
      if (c->Tipo == "button") {
        // The signal data points at j, which outlives the window: the window is destroyed below,
        // before j goes out of scope.
        j.Botoes.push_back(std::make_unique<TBotao>(TBotao{&j, c->Nome}));
        g_signal_connect(w, "clicked", G_CALLBACK(AoClicar), j.Botoes.back().get());
        if (c->Nome == f.BotaoPadrao) {
          // GTK accepts a widget as the window's default only after it is marked as able to be
          // one.
          gtk_widget_set_can_default(w, TRUE);
          gtk_window_set_default(GTK_WINDOW(janela), w);
        }
      }
    }
  }
  ParaJanela(j);
  g_signal_connect(janela, "delete-event", G_CALLBACK(AoFecharJanela), &j);
  g_signal_connect(janela, "key-press-event", G_CALLBACK(AoTeclar), &j);
  j.Laco = g_main_loop_new(nullptr, FALSE);
  gtk_widget_show_all(janela);
  // Counted only around the loop, so dialogs raised by click handlers become windows. One raised
  // by AoMostrar still goes to the console unless an outer form is open.
  ++gFormularios;
  // A form that closed itself in AoMostrar must not enter the loop, since no later event would be
  // sure to quit it.
  if (f.Aberto()) g_main_loop_run(j.Laco);
  --gFormularios;
  g_main_loop_unref(j.Laco);
  gtk_widget_destroy(janela);
  Escoar();
  return f.Aberto() ? TResultadoModal::Nenhum : f.Resultado();
}

int TGtkUI::Escolher(std::string_view titulo, const std::vector<std::string>& itens, int inicial) {
  if (gFormularios == 0 || !JanelaDisponivel()) return FConsole->Escolher(titulo, itens, inicial);
  // GTK needs text ending in a null character, which a string_view does not promise.
  const std::string t(titulo);
  GtkWidget* w = gtk_dialog_new_with_buttons(t.c_str(), nullptr, GTK_DIALOG_MODAL, "_Cancelar", GTK_RESPONSE_CANCEL,
                                             "_OK", GTK_RESPONSE_OK, nullptr);
  GtkDialog* dialogo = GTK_DIALOG(w);
  gtk_dialog_set_default_response(dialogo, GTK_RESPONSE_OK);
  GtkListStore* modelo = gtk_list_store_new(1, G_TYPE_STRING);
  for (const auto& item : itens) gtk_list_store_insert_with_values(modelo, nullptr, -1, 0, item.c_str(), -1);
  GtkWidget* lista = gtk_tree_view_new_with_model(GTK_TREE_MODEL(modelo));
  // The tree view holds its own reference to the model, so this one is given up and the model goes
  // away with the view.
  g_object_unref(modelo);
  gtk_widget_set_name(lista, "lista");
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(lista), FALSE);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(lista), -1, "", gtk_cell_renderer_text_new(), "text", 0,
                                              nullptr);
  g_signal_connect(lista, "row-activated", G_CALLBACK(AoAtivarLinha), w);
  GtkWidget* rolagem = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_widget_set_size_request(rolagem, 640, 200);
  gtk_container_add(GTK_CONTAINER(rolagem), lista);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(dialogo)), rolagem, TRUE, TRUE, 0);
  // An index outside the list, such as -1, places no cursor. Otherwise the cursor also selects the
  // row, so OK without further input returns inicial.
  if (inicial >= 0 && inicial < static_cast<int>(itens.size())) {
    GtkTreePath* caminho = gtk_tree_path_new_from_indices(inicial, -1);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(lista), caminho, nullptr, FALSE);
    gtk_tree_path_free(caminho);
  }
  gtk_widget_show_all(w);
  const int r = gtk_dialog_run(dialogo);
  // Stays -1 when the dialog is cancelled or closed, or when OK comes with no row selected.
  int escolhido = -1;
  GtkTreeModel* m = nullptr;
  GtkTreeIter it;
  if (r == GTK_RESPONSE_OK &&
      gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(lista)), &m, &it)) {
    GtkTreePath* caminho = gtk_tree_model_get_path(m, &it);
    // In a flat list the path has one number, the row's position, which equals the index in itens:
    // the third row gives 2. It is read before the dialog is destroyed, because the selection goes
    // with it.
    escolhido = gtk_tree_path_get_indices(caminho)[0];
    gtk_tree_path_free(caminho);
  }
  gtk_widget_destroy(w);
  Escoar();
  return escolhido;
}

}  // namespace tv::ui
