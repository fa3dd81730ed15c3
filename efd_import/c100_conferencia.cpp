#include "efd_import/c100_conferencia.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "efd_import/tulvo_efd_base.h"
#include "efd_import/tulvo_efd_blocos.h"
#include "sped_model/sped_entities.h"

namespace {
// A chunk is cut at the first C100 after it holds this much: big enough that
// handing it over costs little against its check, small enough that the
// chunks in flight take a few MiB.
constexpr size_t kLote = 128u << 10;
// Chunks waiting or being checked, per worker.
constexpr size_t kLotesPorTrabalhador = 2;
}  // namespace

// A worker's scratch tree: a single C001, and a 0000 with the version and
// period end the lines were read under; emptied for every chunk, since a
// line's check looks at the last C100 and what is under it only.
class TConferenciaC100::TRascunho {
 public:
  void Limpar() {
    FArvore.Arena().Reset();
    FArvore.spedf_regc001List = {};
    FArvore.spedf_reg0000List = {};
    FArvore.Append<Tspedf_regc001>(&FArvore);
  }
  void Versao(const TVersao& v) {
    FArvore.spedf_reg0000List = {};
    if (!v.tem) return;
    Tspedf_reg0000* r = FArvore.New<Tspedf_reg0000>();
    r->cod_ver.Set(FArvore.Arena(), v.cod_ver);
    r->dt_fin = v.dt_fin;
    FArvore.spedf_reg0000List.Add(FArvore.Arena(), r);
  }
  Tsped_fiscal& Arvore() { return FArvore; }
  TDelimitador& Campos() { return FCampos; }

 private:
  Tsped_fiscal FArvore;
  TDelimitador FCampos;
};

TConferenciaC100::TConferenciaC100(unsigned trabalhadores, bool ansi, char separador)
    : FAnsi(ansi),
      FSeparador(separador),
      FRascunhos(trabalhadores < 1 ? 1 : trabalhadores),
      FFila(trabalhadores, kLotesPorTrabalhador * (trabalhadores < 1 ? 1 : trabalhadores)) {}

TConferenciaC100::~TConferenciaC100() = default;

void TConferenciaC100::Linha(std::string_view reg, std::string_view linha, int64_t indice,
                             const Tspedf_reg0000* r0000) {
  if (reg == "C100") {
    // No line before this one is needed for what comes.
    if (FAberto.enviadas == FAberto.linhas.size())
      Cortar(false);
    else if (FAberto.bytes.size() >= kLote)
      Cortar(true);
  }
  TLote& a = FAberto;
  const std::string_view ver = r0000 ? r0000->cod_ver.view() : std::string_view{};
  const TDateTime fim = r0000 ? r0000->dt_fin : 0;
  if (a.versoes.empty() || a.versoes.back().tem != (r0000 != nullptr) || a.versoes.back().cod_ver != ver ||
      a.versoes.back().dt_fin != fim)
    a.versoes.push_back({r0000 != nullptr, std::string(ver), fim});
  a.bytes.append(linha);
  a.linhas.push_back({a.bytes.size(), indice, static_cast<uint32_t>(a.versoes.size() - 1)});
}

void TConferenciaC100::Cortar(bool enviar) {
  TLote novo;
  if (!FLivres.empty()) {
    novo = std::move(FLivres.back());
    FLivres.pop_back();
    novo.Limpar();
  } else {
    novo.bytes.reserve(kLote + kLote / 4);
  }
  TLote velho = std::exchange(FAberto, std::move(novo));
  if (enviar) {
    Enviar(std::move(velho));
  } else if (velho.bytes.capacity() > 0) {
    FLivres.push_back(std::move(velho));
  }
}

void TConferenciaC100::Enviar(TLote lote) {
  // A result taken now keeps the queue from blocking, and brings a failure early.
  if (FFila.Pendentes() >= kLotesPorTrabalhador * FRascunhos.size()) Receber();
  auto l = std::make_shared<TLote>(std::move(lote));
  FFila.Enviar([this, l](unsigned trabalhador) {
    std::unique_ptr<TRascunho>& r = FRascunhos[trabalhador];
    if (!r) r = std::make_unique<TRascunho>();
    Conferir(*l, *r);
    return std::move(*l);
  });
}

void TConferenciaC100::Receber() {
  try {
    TLote lote = FFila.Receber();
    if (FLivres.size() <= kLotesPorTrabalhador * FRascunhos.size()) FLivres.push_back(std::move(lote));
  } catch (...) {
    FFalhou = true;
    throw;
  }
}

void TConferenciaC100::Concluir() {
  if (FAberto.enviadas < FAberto.linhas.size()) {
    // The open chunk stays: a record still to come belongs to its last C100.
    FAberto.enviadas = FAberto.linhas.size();
    Enviar(FAberto);
  }
  while (FFila.Pendentes() > 0) Receber();
}

void TConferenciaC100::Conferir(const TLote& lote, TRascunho& rascunho) const {
  rascunho.Limpar();
  TTulvoSpedFiscalImportarBloco_C importador;
  importador.SeparadorDecimal = FSeparador;
  importador.SoConferir = true;
  importador.sped_fiscal = &rascunho.Arvore();
  TDelimitador& campos = rascunho.Campos();
  size_t ini = 0;
  uint32_t versao = UINT32_MAX;
  for (const TLote::TLinha& l : lote.linhas) {
    const std::string_view linha(lote.bytes.data() + ini, l.fim - ini);
    ini = l.fim;
    if (l.versao != versao) {
      versao = l.versao;
      rascunho.Versao(lote.versoes[versao]);
    }
    try {
      campos.Dividir(linha, FAnsi);
      importador.Indice = 1;
      importador.AnalisaRegistro(campos);
    } catch (const std::exception& e) {
      campos.Limpar();
      throw FalhaLinha(l.indice, linha, FAnsi, e.what());
    }
  }
  campos.Limpar();
}
