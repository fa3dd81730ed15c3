// Block C's C100 documents in batches: the writer's C100 records are the bulk
// of its memory, so only one batch of them exists at a time. The first batch
// is copied during the loading (a small file behaves exactly as when copied
// whole); the writer asks for each next one once the previous is written.
//
// The later batches of the documents left in the file can be read, copied and
// written each by a worker thread into a block C of its own; the writer then
// takes their lines in order, as if it had written them. The batches are the
// ones the writer's thread would read, so a failure stops at the same
// document with the same messages before it.
#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "efd_import/leitor/c100_adiados.h"
#include "efd_import/carga/carregar_direto.h"
#include "efd_import/carga/carregar_gen.h"
#include "efd_import/carga/carregar_regras.h"
#include "efd_writer/bloco_c.h"
#include "efd_writer/zava_saida_efd.h"
#include "helpers/fila_ordenada.h"

namespace TulvoSFCarregar {

namespace {

// Measured at 100 MB with 8 workers: a second batch per worker in flight
// gains little and costs 7 MB; the records of a part of 125 documents cost
// 7 MB more than of 32, which are as fast.
// Batches given to the workers and not yet taken, per worker.
constexpr unsigned kLotesPorTrabalhador = 1;
// Documents a worker reads, copies and writes at once (a writer's batch in parts).
constexpr size_t kDocumentosPorParte = 32;
// A worker reads the file this much at a time (a part is about 30 KB of lines).
constexpr size_t kBlocoLeitura = 64u << 10;

// A batch written by a worker: its lines (a piece per part, so that no buffer
// grows to the batch), the messages its writing gave and the failure that stopped it.
struct TLoteEscrito {
  std::vector<TZAVaTXTClass::TLinhasGravadas> partes;
  std::vector<std::string> mensagens;
  std::exception_ptr erro;
};

// What one worker keeps from batch to batch.
struct TTrabalhador {
  TZAVaSPEDFiscal zava;
  TC100Adiados::TLeitura leitura;
  std::unique_ptr<TEscritaDiretaC> direto;  // none where the settings do not allow it
  std::vector<std::string> mensagens;
  explicit TTrabalhador(const TC100Adiados& adiados) : leitura(adiados, kBlocoLeitura) {}
};

}  // namespace

// The later batches on worker threads, from the document `proximo` on.
class TParalelo {
 public:
  TParalelo(const Tsped_fiscal& sped, TZAVaSPEDFiscal& zava, TC100Adiados& adiados, size_t lote,
            unsigned trabalhadores, bool direto)
      : FSped(sped), FLote(lote), FProximo(adiados.Lidos()), FFim(adiados.Documentos()) {
    adiados.EncerrarLer();
    const TBloco_C& principal = *zava.Bloco_C();
    const bool comMensagens = static_cast<bool>(principal.OnError);
    for (unsigned i = 0; i < trabalhadores; ++i) {
      auto t = std::make_unique<TTrabalhador>(adiados);
      // Set as the writer's block C is, reading the writer's block 0.
      t->zava.SetDelimitador(zava.Delimitador());
      t->zava.SetDT_INI(zava.DT_INI());
      t->zava.SetDT_FIN(zava.DT_FIN());
      TBloco_C& c = *t->zava.Bloco_C();
      c.Delimitador = principal.Delimitador;
      c.TrimString = principal.TrimString;
      c.ManterForma = principal.ManterForma;
      c.CurMascara = principal.CurMascara;
      c.ReplaceDelimitador = principal.ReplaceDelimitador;
      c.DT_INI = principal.DT_INI;
      c.DT_FIN = principal.DT_FIN;
      c.SetBloco_0(principal.Bloco_0());
      if (comMensagens) c.OnError = [m = &t->mensagens](const std::string& texto) { m->push_back(texto); };
      if (direto && TEscritaDiretaC::Possivel(c, adiados.Separador()))
        t->direto = std::make_unique<TEscritaDiretaC>(c, zava.DT_INI());
      FTrabalhadores.push_back(std::move(t));
    }
    FLimite = trabalhadores * kLotesPorTrabalhador;
    FFila = std::make_unique<tv::TFilaOrdenada<TLoteEscrito>>(trabalhadores, FLimite);
    while (FProximo < FFim && FFila->Pendentes() < FLimite) Enviar();
    // The writer's thread only takes the batches in order: the file's
    // chunks are written beside it.
    FSaida = principal.Saida();
    if (FSaida) FSaida->AParte(true);
  }
  // The workers end before what they read goes.
  ~TParalelo() {
    if (FSaida) FSaida->AParte(false);
    FFila.reset();
  }

  // The next batch's lines appended to `bloco`, after its messages; false
  // when none is left. Its failure is thrown here.
  bool Proximo(TBloco_C& bloco) {
    if (FFila->Pendentes() == 0) return false;
    TLoteEscrito lote = FFila->Receber();
    if (FProximo < FFim) Enviar();
    // The lines before fail to be written before this batch speaks.
    if (FSaida && (lote.erro || !lote.mensagens.empty())) FSaida->Esperar();
    for (const std::string& m : lote.mensagens) bloco.OnError(m);
    if (lote.erro) std::rethrow_exception(lote.erro);
    for (auto& p : lote.partes) bloco.AcrescentarLinhas(std::move(p));
    return true;
  }

 private:
  void Enviar() {
    const int64_t inicio = FProximo;
    FProximo += static_cast<int64_t>(FLote);
    FFila->Enviar([this, inicio](unsigned i) { return Escrever(*FTrabalhadores[i], inicio); });
  }

  // Reads, copies and writes a batch a part at a time, so that a worker holds
  // the records of a part only; the outcome is the whole batch's as the
  // writer's thread gives it: a reading failure before any copying failure,
  // and that before the writing and its messages.
  TLoteEscrito Escrever(TTrabalhador& t, int64_t inicio) {
    TLoteEscrito r;
    TBloco_C& c = *t.zava.Bloco_C();
    auto& documentos = c.RegistroC001()->RegistroC100;
    std::exception_ptr leitura, copia, escrita;
    documentos.Clear();  // what a failed batch may have left
    if (t.direto) t.direto->Descartar();
    c.LimparConteudo();
    c.ZerarContagens();
    t.mensagens.clear();
    TContextoCarga ctx{FSped, t.zava, 0, nullptr};
    const auto copiar = [&](const Tspedf_regc100& e) {
      if (copia) return;
      try {
        CarregarC100(ctx, e);
      } catch (...) {
        copia = std::current_exception();
      }
    };
    try {
      t.leitura.Posicionar(inicio);
      for (size_t feitos = 0; feitos < FLote;) {
        const size_t n = std::min(kDocumentosPorParte, FLote - feitos);
        const size_t lidos = t.leitura.Ler(n, copiar, t.direto.get());
        feitos += lidos;
        if (!copia && !escrita) {
          try {
            if (t.direto) t.direto->Gravar();
            c.WriteRegistrosC100();
            r.partes.push_back(c.Entregar());
          } catch (...) {
            escrita = std::current_exception();
          }
        }
        documentos.Clear();
        if (t.direto) t.direto->Descartar();
        if (lidos < n) break;  // the last document
      }
    } catch (...) {
      leitura = std::current_exception();
    }
    documentos.Clear();
    r.erro = leitura ? leitura : copia ? copia : escrita;
    if (!leitura && !copia) r.mensagens = std::move(t.mensagens);
    t.mensagens.clear();
    return r;
  }

  const Tsped_fiscal& FSped;
  const size_t FLote;
  int64_t FProximo;  // first document of the next batch to give
  const int64_t FFim;
  size_t FLimite = 1;
  std::vector<std::unique_ptr<TTrabalhador>> FTrabalhadores;
  TSaidaEFD* FSaida = nullptr;  // block C's output, written beside while the batches come
  std::unique_ptr<tv::TFilaOrdenada<TLoteEscrito>> FFila;
};

// The C100 lists of the tree's C001 entities, in the order the writer's single
// C001 list would have received them, and the position of the next entity;
// then the documents the importer left in the file, read again.
struct TCursorC100 {
  const Tsped_fiscal& sped;
  TZAVaSPEDFiscal& zava;
  size_t lote;
  int trabalhadores;  // -1: as many as the machine offers
  std::vector<const TSpedList<Tspedf_regc100>*> listas;
  size_t lista = 0;
  uint32_t item = 0;
  size_t copiados = 0;    // by the loading, before the writer took over
  bool adiado = false;    // the writer's source is installed
  bool decidido = false;  // whether the batches go to workers
  std::unique_ptr<TParalelo> paralelo = nullptr;
  bool usarDireto = true;  // TContextoCarga::direto
  std::unique_ptr<TEscritaDiretaC> direto = nullptr;  // the writer's thread's direct path

  TC100Adiados* Adiados() const { return dynamic_cast<TC100Adiados*>(sped.Adiados.get()); }

  // Copies up to `n` entities with their children; how many. With `direto`
  // (while block C is written) the file's documents may be written directly.
  size_t Copiar(size_t n, TEscritaDiretaC* direto = nullptr) {
    // No cursor here: the copies below never reach AgendarC100.
    TContextoCarga ctx{sped, zava, 0, nullptr};
    size_t feitos = 0;
    while (feitos < n && lista < listas.size()) {
      const auto& l = *listas[lista];
      if (item >= l.Count()) {
        ++lista;
        item = 0;
        continue;
      }
      CarregarC100(ctx, *l[item]);
      ++item;
      ++feitos;
    }
    if (feitos < n && lista >= listas.size())
      if (auto* adiados = Adiados())
        feitos += adiados->Ler(n - feitos, [&](const Tspedf_regc100& e) { CarregarC100(ctx, e); }, direto);
    return feitos;
  }

  // Every entity of the tree's lists is copied.
  bool ListasCopiadas() const {
    for (size_t i = lista; i < listas.size(); ++i)
      if (listas[i]->Count() > (i == lista ? item : 0)) return false;
    return true;
  }

  // Workers for the rest, when nothing can tell: no write event or check, the
  // tree's documents copied, the file's documents begun and not all read, and
  // the file open to them as the writer's thread reads it.
  unsigned Workers() const {
    const unsigned n = trabalhadores < 0 ? tv::TrabalhadoresDisponiveis(8) : static_cast<unsigned>(trabalhadores);
    const TC100Adiados* adiados = Adiados();
    if (n == 0 || lote == 0 || !adiados || adiados->Lidos() == 0 || adiados->Lidos() >= adiados->Documentos() ||
        !ListasCopiadas() || !zava.Bloco_C()->SemEventos() || !adiados->OutrasLeituras())
      return 0;
    return n;
  }

  // Whether the later batches go to workers, decided once block C is being
  // written (its settings and events are then the writing's); the workers
  // start on them while the writer writes the first batch.
  void Decidir() {
    if (decidido) return;
    decidido = true;
    if (const unsigned n = Workers())
      paralelo = std::make_unique<TParalelo>(sped, zava, *Adiados(), lote, n, usarDireto);
    else if (usarDireto && Adiados() && TEscritaDiretaC::Possivel(*zava.Bloco_C(), Adiados()->Separador()))
      direto = std::make_unique<TEscritaDiretaC>(*zava.Bloco_C(), zava.DT_INI());
  }

  // The writer's source: the next batch, in the C001's list or already
  // written into block C's buffer.
  bool Proximo() {
    Decidir();
    if (!paralelo) {
      const size_t n = Copiar(lote, direto.get());
      // The batch's direct documents among the copied ones; the block writes the rest.
      if (direto) direto->Gravar();
      return n > 0;
    }
    try {
      if (paralelo->Proximo(*zava.Bloco_C())) return true;
    } catch (...) {
      paralelo.reset();  // the workers stop before the failure leaves
      throw;
    }
    paralelo.reset();
    return false;
  }
};

void AgendarC100(TContextoCarga& ctx, const Tspedf_regc001& pai) {
  if (!ctx.cursorC100) {
    // A source left by an earlier loading would read another tree.
    ctx.zava.Bloco_C()->FonteC100 = nullptr;
    ctx.zava.Bloco_C()->AntesC100 = nullptr;
    ctx.cursorC100 =
        std::make_shared<TCursorC100>(TCursorC100{ctx.sped, ctx.zava, ctx.loteC100, ctx.trabalhadores, {}});
    ctx.cursorC100->usarDireto = ctx.direto;
  }
  TCursorC100& c = *ctx.cursorC100;
  c.listas.push_back(&pai.spedf_regc100List);
  if (c.adiado) return;  // later batches take this list too
  if (c.lote == 0) {
    c.Copiar(std::numeric_limits<size_t>::max());
    return;
  }
  c.copiados += c.Copiar(c.lote - c.copiados);
  if (c.copiados < c.lote) return;  // everything so far fits in the first batch
  c.adiado = true;
  ctx.zava.Bloco_C()->FonteC100 = [cursor = ctx.cursorC100](TRegistroC001&) { return cursor->Proximo(); };
  ctx.zava.Bloco_C()->AntesC100 = [cursor = ctx.cursorC100] { cursor->Decidir(); };
}

}  // namespace TulvoSFCarregar
