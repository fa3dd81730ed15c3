#pragma once
// Streaming line reader of an EFD file: big chunks, lines split in place.
// The encoding comes from the byte-order mark: UTF-8 (lines are UTF-8),
// UTF-16 LE or BE (decoded to UTF-8 chunk by chunk), none (Windows-1252,
// kept as bytes: only stored text fields are converted). Lines end at CR LF,
// LF or CR; a last line without a break counts; no empty line follows the
// final break.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TLeitorLinhasEFD {
 public:
  // Reads from an open file (not closed here) or, with `memoria`, from bytes
  // that outlive the reader.
  // Lines in memory that is not UTF-16 are views into it (nothing is copied).
  explicit TLeitorLinhasEFD(std::FILE* arquivo, size_t bloco = 8u << 20);
  explicit TLeitorLinhasEFD(std::string_view memoria);
  // Reads on from the file's current position, whose bytes are known to be
  // Windows-1252 (`ansi`) or UTF-8 (a later pass over lines found before).
  TLeitorLinhasEFD(std::FILE* arquivo, bool ansi, size_t bloco);
  // The same for bytes in memory (a part of such a file: no byte-order mark).
  TLeitorLinhasEFD(std::string_view memoria, bool ansi);
  TLeitorLinhasEFD(const TLeitorLinhasEFD&) = delete;
  TLeitorLinhasEFD& operator=(const TLeitorLinhasEFD&) = delete;

  // The next line (valid until the next call); false at the end.
  bool Proxima(std::string_view& linha);
  // True when lines are Windows-1252 bytes, false when UTF-8.
  bool Ansi() const { return FAnsi; }
  // True when the input is UTF-16 (lines are decoded, so they have no byte
  // offset in the file).
  bool Utf16() const { return FCod == TCodificacao::Utf16LE || FCod == TCodificacao::Utf16BE; }
  // Byte offset in the input of the line Proxima returned last (not for UTF-16).
  uint64_t Posicao() const { return FPosicaoLinha; }
  // Whether the line Proxima returned last ended with a break (CR LF, LF or CR).
  bool Quebrada() const { return FQuebrada; }

 private:
  enum class TCodificacao { Ansi, Utf8, Utf16LE, Utf16BE };
  void DetectarBom();
  // The encoding a leading byte-order mark names (kept when none) and its length.
  size_t LerBom(const char* b, size_t n);
  void Alocar(size_t bloco);
  // Lines are split in the memory itself from `inicio` on.
  void Direto(size_t inicio);
  bool Encher();  // more bytes after the unread rest; false at the end
  size_t LerBruto(char* destino, size_t n);
  size_t Decodificar16(char* destino, size_t capacidade);

  std::FILE* FArquivo = nullptr;
  std::string_view FMemoria;
  size_t FPosMemoria = 0;
  TCodificacao FCod = TCodificacao::Ansi;
  bool FAnsi = true;
  bool FFimEntrada = false;

  // The bytes being split: the buffer, or the memory itself.
  const char* FDados = nullptr;
  std::unique_ptr<char[]> FBuffer;  // not zeroed: only [0, FFim) is ever read
  size_t FCapacidade = 0;
  size_t FIni = 0, FFim = 0;  // unread bytes [FIni, FFim)
  uint64_t FInicioBuffer = 0;  // input offset of FDados[0]
  uint64_t FPosicaoLinha = 0;
  bool FQuebrada = false;
  std::vector<char> FBruto;   // UTF-16 input
  size_t FBrutoIni = 0, FBrutoFim = 0;
  uint32_t FAltoPendente = 0;  // high surrogate waiting for its pair
};
