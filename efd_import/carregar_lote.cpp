// Block C's C100 documents in batches: the writer's C100 records are the bulk
// of its memory, so only one batch of them exists at a time. The first batch
// is copied during the loading (a small file behaves exactly as when copied
// whole); the writer asks for each next one once the previous is written.
#include <limits>
#include <vector>

#include "efd_import/c100_adiados.h"
#include "efd_import/carregar_gen.h"
#include "efd_import/carregar_regras.h"
#include "efd_writer/bloco_c.h"

namespace TulvoSFCarregar {

// The C100 lists of the tree's C001 entities, in the order the writer's single
// C001 list would have received them, and the position of the next entity;
// then the documents the importer left in the file, read again.
struct TCursorC100 {
  const Tsped_fiscal& sped;
  TZAVaSPEDFiscal& zava;
  size_t lote;
  std::vector<const TSpedList<Tspedf_regc100>*> listas;
  size_t lista = 0;
  uint32_t item = 0;
  size_t copiados = 0;    // by the loading, before the writer took over
  bool adiado = false;    // the writer's source is installed

  // Copies up to `n` entities with their children; how many.
  size_t Copiar(size_t n) {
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
      if (auto* adiados = dynamic_cast<TC100Adiados*>(sped.Adiados.get()))
        feitos += adiados->Ler(n - feitos, [&](const Tspedf_regc100& e) { CarregarC100(ctx, e); });
    return feitos;
  }
};

void AgendarC100(TContextoCarga& ctx, const Tspedf_regc001& pai) {
  if (!ctx.cursorC100) {
    // A source left by an earlier loading would read another tree.
    ctx.zava.Bloco_C()->FonteC100 = nullptr;
    ctx.cursorC100 = std::make_shared<TCursorC100>(TCursorC100{ctx.sped, ctx.zava, ctx.loteC100, {}});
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
  ctx.zava.Bloco_C()->FonteC100 = [cursor = ctx.cursorC100](TRegistroC001&) {
    return cursor->Copiar(cursor->lote) > 0;
  };
}

}  // namespace TulvoSFCarregar
