#include "efd_writer/zava_saida_efd.h"

#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "efd_writer/zava_efd_blocos.h"

namespace {
constexpr size_t kBloco = 1 << 20;  // written to disk 1 MiB at a time
}  // namespace

// A chunk handed to the writing thread: the bytes and strings it writes in
// order, kept until written.
struct TSaidaEFD::TFundo {
  explicit TFundo(tv::files::TFileReplacement& AArquivo) : arquivo(AArquivo), thread([this] { Trabalhar(); }) {}
  // Waits for the chunk being written; one not begun is dropped.
  ~TFundo() {
    {
      std::lock_guard<std::mutex> g(mutex);
      parar = true;
    }
    cv.notify_all();
    thread.join();
  }
  // Waits until the chunk under way is written.
  void Aguardar() {
    std::unique_lock<std::mutex> g(mutex);
    cv.wait(g, [&] { return !ocupado; });
  }
  // Hands a chunk over (nothing under way: Aguardar came before).
  void Entregar(std::string& ABuffer, std::vector<std::string>& APecas) {
    {
      std::lock_guard<std::mutex> g(mutex);
      buffer.swap(ABuffer);
      pecas.swap(APecas);
      ocupado = true;
    }
    cv.notify_all();
  }
  void Trabalhar() {
    std::unique_lock<std::mutex> g(mutex);
    for (;;) {
      cv.wait(g, [&] { return parar || ocupado; });
      if (parar) return;  // a chunk still waiting belongs to a file being discarded
      g.unlock();
      std::vector<std::string_view> partes;
      partes.reserve(pecas.size() + 1);
      partes.push_back(buffer);
      partes.insert(partes.end(), pecas.begin(), pecas.end());
      std::exception_ptr e;
      // After a failure nothing more is written: the file is lost anyway.
      if (!falha) {
        try {
          arquivo.Write(partes);
        } catch (...) {
          e = std::current_exception();
        }
      }
      buffer.clear();
      pecas.clear();
      g.lock();
      if (e) falha = e;
      ocupado = false;
      cv.notify_all();
    }
  }
  tv::files::TFileReplacement& arquivo;
  std::mutex mutex;
  std::condition_variable cv;
  bool ocupado = false;
  bool parar = false;
  std::string buffer;
  std::vector<std::string> pecas;
  std::exception_ptr falha;  // read by the caller once nothing is under way
  std::thread thread;  // last: it starts once the rest is there
};

TSaidaEFD::TSaidaEFD() = default;
TSaidaEFD::~TSaidaEFD() { Descartar(); }

void TSaidaEFD::Erro(const tv::files::EFileReplacement& AErro) const {
  const char* acao = AErro.Step() == tv::files::EFileReplacement::TStep::Create ? "Não foi possível criar"
                                                                                 : "Não foi possível gravar";
  throw EZAVaTXTClassErro(std::string(acao) + " o arquivo \"" + FNome.string() + "\": " +
                          std::strerror(AErro.code().value()));
}

void TSaidaEFD::Abrir(const std::filesystem::path& ADestino) {
  Descartar();
  FNome = ADestino;
  try {
    FPropria = std::make_unique<tv::files::TFileReplacement>(ADestino);
  } catch (const tv::files::EFileReplacement& e) {
    Erro(e);
  }
  FArquivo = FPropria.get();
  FBuffer.reserve(kBloco);
}

void TSaidaEFD::Abrir(tv::files::TFileReplacement& ADestino) {
  Descartar();
  FNome = ADestino.Temporary();
  FArquivo = &ADestino;
  FBuffer.reserve(kBloco);
}

void TSaidaEFD::Escrever(std::string_view ABytes) {
  if (!FArquivo) throw EZAVaTXTClassErro("\"NomeArquivo\" não especificado");
  if (!FPecas.empty()) {
    if (FBuffer.size() + FBytesPecas + ABytes.size() >= kBloco) {
      Descarregar(ABytes);
    } else {
      // After a piece taken: its string is ours, the bytes follow it there.
      FPecas.back().append(ABytes);
      FBytesPecas += ABytes.size();
    }
    return;
  }
  if (FBuffer.size() + ABytes.size() < kBloco) {
    FBuffer.append(ABytes);
    return;
  }
  // A full chunk goes to disk from where it lies: the bytes are not copied again.
  Descarregar(ABytes);
}

void TSaidaEFD::Escrever(std::string&& ABytes) {
  if (!FArquivo) throw EZAVaTXTClassErro("\"NomeArquivo\" não especificado");
  if (ABytes.empty()) return;
  FBytesPecas += ABytes.size();
  FPecas.push_back(std::move(ABytes));
  if (FBuffer.size() + FBytesPecas >= kBloco) Descarregar();
}

void TSaidaEFD::AParte(bool ALigar) noexcept {
  if (!ALigar) {
    if (!FFundo) return;
    FFundo->Aguardar();
    // A failure waits for the next call that writes.
    if (FFundo->falha) FFalhaFundo = FFundo->falha;
    FFundo.reset();
    return;
  }
  if (FFundo || !FArquivo) return;
  try {
    FFundo = std::make_unique<TFundo>(*FArquivo);
  } catch (...) {
    // No thread: the chunks are written here, as before.
  }
}

void TSaidaEFD::EsperarFundo() {
  std::exception_ptr e = FFalhaFundo;
  if (FFundo) {
    FFundo->Aguardar();
    if (FFundo->falha) e = FFundo->falha;
  }
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const tv::files::EFileReplacement& f) {
    Erro(f);
  }
}

void TSaidaEFD::Esperar() { EsperarFundo(); }

void TSaidaEFD::Descarregar(std::string_view AMais) {
  EsperarFundo();
  if (FFundo) {
    if (!AMais.empty()) {
      // The caller's bytes do not outlive the call: taken as a piece.
      FPecas.emplace_back(AMais);
    }
    FFundo->Entregar(FBuffer, FPecas);
    FBuffer.reserve(kBloco);
    FPecas.clear();
    FBytesPecas = 0;
    return;
  }
  try {
    if (FPecas.empty()) {
      FArquivo->Write(FBuffer, AMais);
    } else {
      std::vector<std::string_view> partes;
      partes.reserve(FPecas.size() + 2);
      partes.push_back(FBuffer);
      partes.insert(partes.end(), FPecas.begin(), FPecas.end());
      partes.push_back(AMais);
      FArquivo->Write(partes);
    }
  } catch (const tv::files::EFileReplacement& e) {
    Erro(e);
  }
  FBuffer.clear();
  FPecas.clear();
  FBytesPecas = 0;
}

void TSaidaEFD::Concluir() {
  if (!FArquivo) return;
  Descarregar();
  AParte(false);
  EsperarFundo();
  try {
    if (FPropria) {
      FPropria->Commit();
      FPropria.reset();
    } else {
      FArquivo->Sync();
    }
  } catch (const tv::files::EFileReplacement& e) {
    Erro(e);
  }
  FArquivo = nullptr;
}

void TSaidaEFD::Descartar() noexcept {
  FFundo.reset();  // lets the chunk under way end: the file goes
  FFalhaFundo = nullptr;
  FPropria.reset();
  FArquivo = nullptr;
  FBuffer.clear();
  FPecas.clear();
  FBytesPecas = 0;
}
