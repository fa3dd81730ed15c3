#pragma once
// The one buffered output of an EFD file, over the file-replacement layer:
// lines go to a new temporary file in the target's folder, which replaces the
// target only when the file is complete; the target is never deleted first,
// and a failed or cancelled file leaves no temporary file behind. A caller
// that puts the file in place itself (the program's run, which keeps the
// input as the backup) hands its own replacement over instead of a name.
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_replacement.h"

class TSaidaEFD {
 public:
  TSaidaEFD();
  ~TSaidaEFD();
  TSaidaEFD(const TSaidaEFD&) = delete;
  TSaidaEFD& operator=(const TSaidaEFD&) = delete;

  // Creates the temporary file for ADestino. Raises EZAVaTXTClassErro when it
  // cannot be created.
  void Abrir(const std::filesystem::path& ADestino);
  // Writes into the caller's replacement, which the caller commits.
  void Abrir(tv::files::TFileReplacement& ADestino);
  bool Aberta() const { return FArquivo != nullptr; }
  // Appends bytes; written to disk in large chunks.
  void Escrever(std::string_view ABytes);
  // The same, taking the string: written from where it lies, not copied
  // into the buffer (lines another thread formatted).
  void Escrever(std::string&& ABytes);
  // While on, full chunks are written by a thread of their own, one at a
  // time, while the caller goes on (a write failure comes out of the next
  // call that writes, of Esperar or of Concluir). Turning it off waits for the
  // chunk under way and never throws.
  void AParte(bool ALigar) noexcept;
  // Waits for the chunk under way; throws its failure.
  void Esperar();
  // Writes what is left and syncs; a replacement of its own is then renamed
  // over the target.
  void Concluir();
  // Forgets the file; a replacement of its own is removed (nothing happens
  // when not open).
  void Descartar() noexcept;

 private:
  // Writes the buffer, the pieces taken and then AMais.
  void Descarregar(std::string_view AMais = {});
  [[noreturn]] void Erro(const tv::files::EFileReplacement& AErro) const;
  // The chunk under way is written, and its failure thrown (as Erro's).
  void EsperarFundo();
  struct TFundo;
  std::unique_ptr<TFundo> FFundo;  // the writing thread, while AParte is on
  std::exception_ptr FFalhaFundo;  // its failure, once it is off
  std::unique_ptr<tv::files::TFileReplacement> FPropria;
  tv::files::TFileReplacement* FArquivo = nullptr;
  std::filesystem::path FNome;  // named in the messages
  std::string FBuffer;
  // Strings taken after the buffer's bytes, in order, and their bytes; what
  // comes after them is appended to the last one.
  std::vector<std::string> FPecas;
  size_t FBytesPecas = 0;
};
