/*
 * Notes where the C100 documents' lines lie in the file during a first pass, then reads them again
 * in batches and hands each document to a callback. Linha records runs of lines and lends a
 * scratch tree to parse into; Ler later walks those runs, reopening the file by name. Both passes
 * share that one tree, so its entities last only until the next Limpar. Identificar has to succeed
 * before Ler, since the reopened file is compared with the identity it stored.
 */
#include "efd_import/c100_adiados.h"

#include <sys/stat.h>

#include <exception>

#include "efd_import/tulvo_efd_blocos.h"
#include "efd_import/tulvo_efd_leitor.h"
#include "sped_model/sped_entities.h"

namespace {
// The first pass drops the scratch tree's documents once they take this much.
constexpr size_t kRascunhoMaximo = 1u << 20;
// The later pass reads in chunks of this size (only the documents' lines are read).
constexpr size_t kBlocoLeitura = 1u << 20;
}  // namespace

TC100Adiados::TC100Adiados(std::string arquivo, bool ansi, char separador)
    : FArquivo(std::move(arquivo)), FAnsi(ansi), FSeparador(separador), FRascunho(std::make_unique<Tsped_fiscal>()) {
  Limpar();
}

// The reader goes first, as it was built on FEntrada.
TC100Adiados::~TC100Adiados() {
  FLeitor.reset();
  if (FEntrada) std::fclose(FEntrada);
}

// Resetting the arena invalidates what the lists and FC001 point to, so they are emptied and a new
// C001 is made at once.
void TC100Adiados::Limpar() {
  Tsped_fiscal& r = *FRascunho;
  r.Arena().Reset();
  r.spedf_regc001List = {};
  r.spedf_reg0000List = {};
  FC001 = r.Append<Tspedf_regc001>(&r);
  Tspedf_reg0000* r0000 = FR0000;
  // Cleared so that Versao sees a change; otherwise its early return would leave the 0000 out of
  // the list just emptied.
  FR0000 = nullptr;
  Versao(r0000);
}

void TC100Adiados::Versao(Tspedf_reg0000* r0000) {
  if (r0000 == FR0000) return;
  Tsped_fiscal& r = *FRascunho;
  r.spedf_reg0000List = {};
  if (r0000) r.spedf_reg0000List.Add(r.Arena(), r0000);
  FR0000 = r0000;
}

// Refuses pipes and devices, which could not be opened again and read from a stored position.
bool TC100Adiados::Identificar(std::FILE* arquivo) {
  struct stat st {};
  if (fstat(fileno(arquivo), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FIdentidade = IdentidadeDe(arquivo);
  return true;
}

Tsped_fiscal& TC100Adiados::Linha(std::string_view reg, uint64_t posicao, int64_t indice, Tspedf_reg0000* r0000) {
  // The document before is complete and no longer needed.
  if (reg == "C100" && FRascunho->Arena().BytesUsed() > kRascunhoMaximo) Limpar();
  Versao(r0000);
  Marcar(reg, posicao, indice, r0000);
  return *FRascunho;
}

void TC100Adiados::Marcar(std::string_view reg, uint64_t posicao, int64_t indice, Tspedf_reg0000* r0000) {
  if (reg == "C100") ++FDocumentos;
  if (FAberto && FTrechos.back().r0000 == r0000) {
    FTrechos.back().ultima = indice;
  } else {
    FTrechos.push_back({posicao, indice, indice, r0000});
    FAberto = true;
  }
}

TC100Adiados::TIdentidade TC100Adiados::IdentidadeDe(std::FILE* arquivo) {
  struct stat st {};
  if (!arquivo || fstat(fileno(arquivo), &st) != 0) return {};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

bool TC100Adiados::ProximaLinha(std::string_view& linha, int64_t& indice) {
  for (;;) {
    if (FTrecho >= FTrechos.size()) return false;
    const TTrecho& t = FTrechos[FTrecho];
    if (FLeitor && FIndice > t.ultima) {
      // The next run starts elsewhere.
      FLeitor.reset();
      ++FTrecho;
      continue;
    }
    if (!FLeitor) {
      if (!FEntrada) {
        FEntrada = std::fopen(FArquivo.c_str(), "rb");
        if (!FEntrada || !(IdentidadeDe(FEntrada) == FIdentidade)) FalhaAlterado();
      }
      // The seek comes before the reader is made, so that its first line is the run's first.
      if (fseeko(FEntrada, static_cast<off_t>(t.posicao), SEEK_SET) != 0) FalhaAlterado();
      FLeitor = std::make_unique<TLeitorLinhasEFD>(FEntrada, FAnsi, kBlocoLeitura);
      FIndice = t.primeira;
    }
    if (!FLeitor->Proxima(linha)) FalhaAlterado();
    indice = FIndice++;
    // Puts back the 0000 the line had in the first pass, before the importer sees the line.
    Versao(t.r0000);
    return true;
  }
}

void TC100Adiados::FalhaAlterado() const {
  throw Exception("O arquivo " + FArquivo + " foi alterado ou removido durante a gravação do novo arquivo.");
}

// Copies up to n documents and returns how many, 0 at the end. n must be at least 1: with 0 the
// first C100 is only set aside again.
size_t TC100Adiados::Ler(size_t n, const std::function<void(const Tspedf_regc100&)>& copiar) {
  // The previous batch is written: its entities go.
  Limpar();
  TTulvoSpedFiscalImportarBloco_C importador;
  importador.SeparadorDecimal = FSeparador;
  importador.sped_fiscal = FRascunho.get();
  const auto& documentos = FC001->spedf_regc100List;
  std::string_view linha;
  int64_t indice = 0;
  for (;;) {
    // The C100 that closed the previous batch was already read from the file, so it is taken
    // before any new line.
    if (FPendente) {
      linha = FLinha;
      indice = FIndicePendente;
      FPendente = false;
    } else if (!ProximaLinha(linha, indice)) {
      break;
    }
    try {
      // Lines the first pass skipped (no delimiter, no code) are skipped again.
      if (!FCampos.Dividir(linha, FAnsi) || FCampos.Count() <= 1 || FCampos.Item(1).empty()) continue;
      // Only a C100 ends a batch, so a document is never split from its records: with n = 2, the
      // third C100 stops the loop.
      if (FCampos.Item(1) == "C100" && documentos.Count() >= n) {
        // The batch is complete; this line opens the next one.
        FLinha = linha;
        FIndicePendente = indice;
        FPendente = true;
        break;
      }
      importador.Indice = 1;
      importador.AnalisaRegistro(FCampos);
    } catch (const std::exception& e) {
      throw FalhaLinha(indice, linha, FAnsi, e.what());
    }
  }
  FCampos.Limpar();
  // The callback must copy what it needs, as the next call frees these entities.
  for (const Tspedf_regc100* e : documentos) copiar(*e);
  return documentos.Count();
}
