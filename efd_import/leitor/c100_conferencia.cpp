#include "efd_import/leitor/c100_conferencia.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>

#include "efd_import/leitor/c100_adiados.h"
#include "efd_import/leitor/tulvo_efd_base.h"
#include "efd_import/leitor/tulvo_efd_blocos.h"
#include "efd_import/leitor/tulvo_efd_leitor.h"
#include "sped_model/entidades/sped_entities.h"

namespace {
// A chunk is cut at the first C100 after it spans this much of the file: big
// enough that handing it over costs little against its check, small enough
// that the chunks being checked take a few MiB.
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
  std::string& Bytes() { return FBytes; }

 private:
  Tsped_fiscal FArvore;
  TDelimitador FCampos;
  std::string FBytes;  // the run being checked, as read from the file
};

TConferenciaC100::TConferenciaC100(unsigned trabalhadores, bool ansi, char separador, int descritor,
                                   const TC100Adiados& adiados)
    : FAnsi(ansi),
      FSeparador(separador),
      FDescritor(descritor),
      FAdiados(adiados),
      FRascunhos(trabalhadores < 1 ? 1 : trabalhadores),
      FFila(trabalhadores, kLotesPorTrabalhador * (trabalhadores < 1 ? 1 : trabalhadores)) {}

TConferenciaC100::~TConferenciaC100() = default;

void TConferenciaC100::NovaLinha(std::string_view reg, uint64_t posicao, size_t tamanho, int64_t indice,
                                 const Tspedf_reg0000* r0000) {
  if (reg == "C100") {
    // No line before this one is needed for what comes.
    if (FAberto.enviadas == FAberto.linhas)
      Cortar(false);
    else if (FAberto.Bytes() >= kLote)
      Cortar(true);
  }
  TLote& a = FAberto;
  ++a.linhas;
  if (!a.trechos.empty()) {
    TLote::TTrecho& t = a.trechos.back();
    if (t.indice + t.linhas == indice) {
      // The next line: nothing came between, so the 0000 is the same too.
      t.fim = posicao + tamanho;
      ++t.linhas;
      return;
    }
    a.bytes += t.fim - t.inicio;
  }
  const std::string_view ver = r0000 ? r0000->cod_ver.view() : std::string_view{};
  const TDateTime fim = r0000 ? r0000->dt_fin : 0;
  if (a.versoes.empty() || a.versoes.back().tem != (r0000 != nullptr) || a.versoes.back().cod_ver != ver ||
      a.versoes.back().dt_fin != fim)
    a.versoes.push_back({r0000 != nullptr, std::string(ver), fim});
  a.trechos.push_back({posicao, posicao + tamanho, indice, 1, static_cast<uint32_t>(a.versoes.size() - 1)});
}

void TConferenciaC100::Cortar(bool enviar) {
  TLote novo;
  if (!FLivres.empty()) {
    novo = std::move(FLivres.back());
    FLivres.pop_back();
    novo.Limpar();
  }
  TLote velho = std::exchange(FAberto, std::move(novo));
  if (enviar) {
    Enviar(std::move(velho));
  } else if (velho.trechos.capacity() > 0) {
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
  if (FAberto.enviadas < FAberto.linhas) {
    // The open chunk stays: a record still to come belongs to its last C100.
    FAberto.enviadas = FAberto.linhas;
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
  std::string& bytes = rascunho.Bytes();
  uint32_t versao = UINT32_MAX;
  for (const TLote::TTrecho& t : lote.trechos) {
    if (t.versao != versao) {
      versao = t.versao;
      rascunho.Versao(lote.versoes[versao]);
    }
    Ler(t, bytes);
    // Split as the reading thread's reader split them.
    TLeitorLinhasEFD linhas(bytes, FAnsi);
    std::string_view linha;
    int64_t indice = t.indice;
    for (uint32_t k = 0; k < t.linhas; ++k, ++indice) {
      if (!linhas.Proxima(linha)) FAdiados.FalhaAlterado();  // fewer lines than the run had
      try {
        campos.Dividir(linha, FAnsi);
        importador.Indice = 1;
        importador.AnalisaRegistro(campos);
      } catch (const std::exception& e) {
        campos.Limpar();
        throw FalhaLinha(indice, linha, FAnsi, e.what());
      }
    }
    // The last line ends the run; more breaks mean other bytes.
    if (linhas.Quebrada()) FAdiados.FalhaAlterado();
  }
  campos.Limpar();
}

void TConferenciaC100::Ler(const TLote::TTrecho& t, std::string& destino) const {
  destino.resize(static_cast<size_t>(t.fim - t.inicio));
  size_t lidos = 0;
  while (lidos < destino.size()) {
    const ssize_t n = pread(FDescritor, destino.data() + lidos, destino.size() - lidos,
                            static_cast<off_t>(t.inicio + lidos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) FAdiados.FalhaAlterado();  // cut since the reading thread read it
    lidos += static_cast<size_t>(n);
  }
}
