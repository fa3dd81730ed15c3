#include "efd_writer/zava_saida_efd.h"

#include <cstring>

#include "efd_writer/zava_efd_blocos.h"

namespace {
constexpr size_t kBloco = 1 << 20;  // written to disk 1 MiB at a time
}  // namespace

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

void TSaidaEFD::Descarregar(std::string_view AMais) {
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
  FPropria.reset();
  FArquivo = nullptr;
  FBuffer.clear();
  FPecas.clear();
  FBytesPecas = 0;
}
