#include "efd_import/leitor/c100_adiados.h"

#include <sys/stat.h>

#include <exception>

#include "efd_import/leitor/tulvo_efd_blocos.h"
#include "efd_import/leitor/tulvo_efd_leitor.h"
#include "sped_model/entidades/sped_entities.h"

namespace {
// The first pass drops the scratch tree's documents once they take this much.
constexpr size_t kRascunhoMaximo = 1u << 20;
// The later pass reads in chunks of this size (only the documents' lines are read).
constexpr size_t kBlocoLeitura = 1u << 20;
// A reader placed anywhere starts at the cut before and skips at most this
// many documents less one; a batch of the writer (1,000) starts on a cut.
constexpr int64_t kDocumentosPorCorte = 8;
}  // namespace

TC100Adiados::TRascunho::TRascunho() : raiz(std::make_unique<Tsped_fiscal>()) { Limpar(); }

void TC100Adiados::TRascunho::Limpar() {
  Tsped_fiscal& r = *raiz;
  r.Arena().Reset();
  r.spedf_regc001List = {};
  r.spedf_reg0000List = {};
  c001 = r.Append<Tspedf_regc001>(&r);
  Tspedf_reg0000* ultimo = r0000;
  r0000 = nullptr;
  Versao(ultimo);
}

void TC100Adiados::TRascunho::Versao(Tspedf_reg0000* v) {
  if (v == r0000) return;
  Tsped_fiscal& r = *raiz;
  r.spedf_reg0000List = {};
  if (v) r.spedf_reg0000List.Add(r.Arena(), v);
  r0000 = v;
}

TC100Adiados::TC100Adiados(std::string arquivo, bool ansi, char separador)
    : FArquivo(std::move(arquivo)), FAnsi(ansi), FSeparador(separador) {}

TC100Adiados::~TC100Adiados() {
  FSequencial.reset();
  if (FPrimeira) std::fclose(FPrimeira);
}

bool TC100Adiados::Identificar(std::FILE* arquivo) {
  struct stat st {};
  if (fstat(fileno(arquivo), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FIdentidade = IdentidadeDe(arquivo);
  return true;
}

Tsped_fiscal& TC100Adiados::Linha(std::string_view reg, uint64_t posicao, int64_t indice, Tspedf_reg0000* r0000) {
  // The document before is complete and no longer needed.
  if (reg == "C100" && FRascunho.raiz->Arena().BytesUsed() > kRascunhoMaximo) FRascunho.Limpar();
  FRascunho.Versao(r0000);
  Marcar(reg, posicao, indice, r0000);
  return *FRascunho.raiz;
}

void TC100Adiados::MarcarOutra(std::string_view reg, uint64_t posicao, int64_t indice, Tspedf_reg0000* r0000) {
  if (FAberto && FTrechos.back().r0000 == r0000) {
    FTrechos.back().ultima = indice;
  } else {
    FTrechos.push_back({posicao, indice, indice, r0000});
    FAberto = true;
  }
  if (reg == "C100") {
    if (FDocumentos % kDocumentosPorCorte == 0) FCortes.push_back({posicao, indice, FTrechos.size() - 1});
    ++FDocumentos;
  }
}

TC100Adiados::TIdentidade TC100Adiados::IdentidadeDe(std::FILE* arquivo) {
  struct stat st {};
  if (!arquivo || fstat(fileno(arquivo), &st) != 0) return {};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

void TC100Adiados::FalhaAlterado() const {
  throw Exception("O arquivo " + FArquivo + " foi alterado ou removido durante a gravação do novo arquivo.");
}

std::FILE* TC100Adiados::AbrirDescritor() const {
  if (!FPrimeira) return nullptr;
  return std::fopen(("/proc/self/fd/" + std::to_string(fileno(FPrimeira))).c_str(), "rb");
}

bool TC100Adiados::OutrasLeituras() const {
  std::FILE* f = AbrirDescritor();
  if (f) std::fclose(f);
  return f != nullptr;
}

std::FILE* TC100Adiados::AbrirDeNovo() const {
  // What the first reading reads, checked when it opened the file.
  if (std::FILE* f = AbrirDescritor()) return f;
  std::FILE* f = std::fopen(FArquivo.c_str(), "rb");
  if (!f || !(IdentidadeDe(f) == FIdentidade)) {
    if (f) std::fclose(f);
    FalhaAlterado();
  }
  return f;
}

size_t TC100Adiados::Ler(size_t n, const std::function<void(const Tspedf_regc100&)>& copiar) {
  return Ler(n, copiar, nullptr);
}

size_t TC100Adiados::Ler(size_t n, const std::function<void(const Tspedf_regc100&)>& copiar, TDiretoC100* direto) {
  if (!FPrimeira) FPrimeira = AbrirDeNovo();
  if (!FSequencial) {
    // The first pass is over: its scratch tree is the reading's.
    FSequencial.reset(new TLeitura(*this, kBlocoLeitura, std::move(FRascunho)));
  }
  const size_t lidos = FSequencial->Ler(n, copiar, direto);
  FLidos += static_cast<int64_t>(lidos);
  return lidos;
}

// ---------------------------------------------------------------- reading again

TC100Adiados::TLeitura::TLeitura(const TC100Adiados& adiados, size_t bloco, TRascunho rascunho)
    : FDono(adiados), FBloco(bloco), FRascunho(std::move(rascunho)) {}

TC100Adiados::TLeitura::~TLeitura() {
  FLeitor.reset();
  if (FEntrada) std::fclose(FEntrada);
}

void TC100Adiados::TLeitura::Abrir(uint64_t posicao, int64_t indice) {
  if (!FEntrada) FEntrada = FDono.AbrirDeNovo();
  FLeitor.reset();
  if (fseeko(FEntrada, static_cast<off_t>(posicao), SEEK_SET) != 0) FDono.FalhaAlterado();
  FLeitor = std::make_unique<TLeitorLinhasEFD>(FEntrada, FDono.FAnsi, FBloco);
  FIndice = indice;
}

bool TC100Adiados::TLeitura::ProximaLinha(std::string_view& linha, int64_t& indice) {
  const auto& trechos = FDono.FTrechos;
  for (;;) {
    if (FTrecho >= trechos.size()) return false;
    const TTrecho& t = trechos[FTrecho];
    if (FLeitor && FIndice > t.ultima) {
      // The next run starts elsewhere.
      FLeitor.reset();
      ++FTrecho;
      continue;
    }
    if (!FLeitor) Abrir(t.posicao, t.primeira);
    if (!FLeitor->Proxima(linha)) FDono.FalhaAlterado();
    indice = FIndice++;
    FRascunho.Versao(t.r0000);
    return true;
  }
}

void TC100Adiados::TLeitura::Posicionar(int64_t documento) {
  const auto& cortes = FDono.FCortes;
  const size_t c = static_cast<size_t>(documento / kDocumentosPorCorte);
  FPendente = false;
  FLeitor.reset();
  if (documento <= 0) {
    FTrecho = 0;  // from the first run, with the lines before the first C100
    return;
  }
  if (c >= cortes.size()) {
    FTrecho = FDono.FTrechos.size();  // past the last document: nothing to read
    return;
  }
  FTrecho = cortes[c].trecho;
  Abrir(cortes[c].posicao, cortes[c].indice);
  // From the cut's C100 to the document's, as Ler would split them.
  int64_t atual = static_cast<int64_t>(c) * kDocumentosPorCorte;
  std::string_view linha;
  int64_t indice = 0;
  while (ProximaLinha(linha, indice)) {
    try {
      if (!FCampos.Dividir(linha, FDono.FAnsi) || FCampos.Count() <= 1 || FCampos.Item(1) != "C100") continue;
    } catch (const std::exception& e) {
      throw FalhaLinha(indice, linha, FDono.FAnsi, e.what());
    }
    if (atual++ == documento) {
      FLinha = linha;
      FIndicePendente = indice;
      FPendente = true;
      break;
    }
  }
  FCampos.Limpar();
}

size_t TC100Adiados::TLeitura::Ler(size_t n, const std::function<void(const Tspedf_regc100&)>& copiar,
                                   TDiretoC100* direto) {
  // The previous batch is written: its entities go.
  FRascunho.Limpar();
  TTulvoSpedFiscalImportarBloco_C importador;
  importador.SeparadorDecimal = FDono.FSeparador;
  importador.sped_fiscal = FRascunho.raiz.get();
  const auto& documentos = FRascunho.c001->spedf_regc100List;
  const bool ansi = FDono.FAnsi;
  // Documents written by `direto`, and whether the one gathered opens with its C100.
  size_t diretos = 0;
  bool comC100 = false;
  const auto importar = [&](std::string_view linha, int64_t indice) {
    try {
      if (!FCampos.Dividir(linha, ansi)) return;
      importador.Indice = 1;
      importador.AnalisaRegistro(FCampos);
    } catch (const std::exception& e) {
      throw FalhaLinha(indice, linha, ansi, e.what());
    }
  };
  // The gathered document goes to the direct path, or into the tree as its
  // lines would have gone one by one.
  const auto fechar = [&] {
    if (FFins.empty()) return;
    FDocumento.append(TDiretoC100::kLegiveis, '\0');  // read past a field's end, never used
    FLinhas.clear();
    for (size_t i = 0, ini = 0; i < FFins.size(); ini = FFins[i++])
      FLinhas.push_back(std::string_view(FDocumento).substr(ini, FFins[i] - ini));
    if (comC100 && direto->Documento(FLinhas, ansi)) {
      ++diretos;
    } else {
      for (size_t i = 0; i < FLinhas.size(); ++i) importar(FLinhas[i], FIndices[i]);
    }
    FDocumento.clear();
    FFins.clear();
    FIndices.clear();
  };
  std::string_view linha;
  int64_t indice = 0;
  for (;;) {
    if (FPendente) {
      linha = FLinha;
      indice = FIndicePendente;
      FPendente = false;
    } else if (!ProximaLinha(linha, indice)) {
      break;
    }
    try {
      // Lines the first pass skipped (no delimiter, no code) are skipped again.
      std::string_view codigo;
      if (direto) {
        // Only the code: the document's lines are split where they are written.
        const size_t p = linha.find('|');
        if (p == std::string_view::npos) continue;
        codigo = linha.substr(p + 1, linha.find('|', p + 1) - (p + 1));
      } else if (FCampos.Dividir(linha, ansi) && FCampos.Count() > 1) {
        codigo = FCampos.Item(1);
      }
      if (codigo.empty()) continue;
      const bool ehC100 = codigo == "C100";
      if (ehC100) {
        if (direto) fechar();  // splits other lines: FCampos is not this line's after it
        if (documentos.Count() + diretos >= n) {
          // The batch is complete; this line opens the next one.
          FLinha = linha;
          FIndicePendente = indice;
          FPendente = true;
          break;
        }
      }
      if (direto) {
        if (FFins.empty()) comC100 = ehC100;
        FDocumento.append(linha);
        FFins.push_back(FDocumento.size());
        FIndices.push_back(indice);
        continue;
      }
      importador.Indice = 1;
      importador.AnalisaRegistro(FCampos);
    } catch (const std::exception& e) {
      throw FalhaLinha(indice, linha, ansi, e.what());
    }
  }
  if (direto) fechar();
  FCampos.Limpar();
  for (const Tspedf_regc100* e : documentos) copiar(*e);
  return documentos.Count() + diretos;
}
