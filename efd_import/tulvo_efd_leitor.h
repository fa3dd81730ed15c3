#pragma once
// Streaming line reader of an EFD file: big chunks, lines split in place.
// The encoding comes from the byte-order mark: UTF-8 (lines are UTF-8),
// UTF-16 LE or BE (decoded to UTF-8 chunk by chunk), none (Windows-1252,
// kept as bytes: only stored text fields are converted). Lines end at CR LF,
// LF or CR; a last line without a break counts; no empty line follows the
// final break.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class TLeitorLinhasEFD {
 public:
  // Reads from an open file (not closed here) or, with `memoria`, from bytes
  // that outlive the reader.
  explicit TLeitorLinhasEFD(std::FILE* arquivo, size_t bloco = 8u << 20);
  explicit TLeitorLinhasEFD(std::string_view memoria);
  // Reads on from the file's current position, whose bytes are known to be
  // Windows-1252 (`ansi`) or UTF-8 (a later pass over lines found before).
  TLeitorLinhasEFD(std::FILE* arquivo, bool ansi, size_t bloco);

  // The next line (valid until the next call); false at the end.
  bool Proxima(std::string_view& linha);
  // True when lines are Windows-1252 bytes, false when UTF-8.
  bool Ansi() const { return FAnsi; }
  // True when the input is UTF-16 (lines are decoded, so they have no byte
  // offset in the file).
  bool Utf16() const { return FCod == TCodificacao::Utf16LE || FCod == TCodificacao::Utf16BE; }
  // Byte offset in the input of the line Proxima returned last (not for UTF-16).
  uint64_t Posicao() const { return FPosicaoLinha; }

 private:
  enum class TCodificacao { Ansi, Utf8, Utf16LE, Utf16BE };
  void DetectarBom();
  bool Encher();  // more bytes after the unread rest; false at the end
  size_t LerBruto(char* destino, size_t n);
  size_t Decodificar16(char* destino, size_t capacidade);

  std::FILE* FArquivo = nullptr;
  std::string_view FMemoria;
  size_t FPosMemoria = 0;
  TCodificacao FCod = TCodificacao::Ansi;
  bool FAnsi = true;
  bool FFimEntrada = false;

  std::vector<char> FBuffer;
  size_t FIni = 0, FFim = 0;  // unread bytes [FIni, FFim)
  uint64_t FInicioBuffer = 0;  // input offset of FBuffer[0]
  uint64_t FPosicaoLinha = 0;
  // Next LF and CR at or after FIni (FFim when the buffer holds none); kept
  // between lines so that each byte is searched once.
  size_t FProxLF = 0, FProxCR = 0;
  bool FBuscasValidas = false;
  std::vector<char> FBruto;   // UTF-16 input
  size_t FBrutoIni = 0, FBrutoFim = 0;
  uint32_t FAltoPendente = 0;  // high surrogate waiting for its pair
};
