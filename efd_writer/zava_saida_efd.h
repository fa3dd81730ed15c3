#pragma once
// The one buffered output of an EFD file. Lines go to a new temporary file in
// the target's folder (created exclusively), which replaces the target only
// when the file is complete; the target is never deleted first, and a failed
// or cancelled file leaves no temporary file behind.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

class TSaidaEFD {
 public:
  TSaidaEFD() = default;
  ~TSaidaEFD();
  TSaidaEFD(const TSaidaEFD&) = delete;
  TSaidaEFD& operator=(const TSaidaEFD&) = delete;

  // Creates the temporary file for ADestino. Raises EZAVaTXTClassErro when it
  // cannot be created.
  void Abrir(const std::filesystem::path& ADestino);
  bool Aberta() const { return FDescritor >= 0; }
  // Appends bytes; written to disk in large chunks.
  void Escrever(std::string_view ABytes);
  // Writes what is left, syncs, and renames the temporary file over the target.
  void Concluir();
  // Closes and removes the temporary file (nothing happens when not open).
  void Descartar() noexcept;
  const std::filesystem::path& Temporario() const { return FTemporario; }
  const std::filesystem::path& Destino() const { return FDestino; }

 private:
  // Writes the buffer and then AMais.
  void Descarregar(std::string_view AMais = {});
  int FDescritor = -1;
  std::filesystem::path FDestino;
  std::filesystem::path FTemporario;
  std::string FBuffer;
  off_t FIniciado = 0;  // bytes before this offset are on their way to the disk
};
