#pragma once
// INI files as every settings and result file uses them. Sections and keys
// are case-insensitive; values are trimmed (and lose one pair of surrounding
// quotes). Stored in Windows-1252 with CR LF lines (a file that starts with a
// UTF-8 byte order mark stays UTF-8); the API speaks UTF-8. Every write goes
// to disk at once: the value is replaced in place, every other line stays byte
// for byte as it was, a missing key goes after the last key of its section, a
// missing section at the end, a missing file is created; the file is replaced
// through a temporary file in the same folder. Reads see the file as it is on
// disk (a cache is dropped when the file changes); a file that cannot be read
// reads as empty and is never overwritten. A failed write raises Exception.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The operations every INI form offers (Sections and keys case-insensitive,
// values trimmed and one pair of surrounding quotes removed). The numeric
// reads are built on ReadString.
class TCustomIniFile {
 public:
  virtual ~TCustomIniFile() = default;

  virtual std::string ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const = 0;
  // The default for a missing key or a value that is no whole number
  // (decimal, or hexadecimal with "0x").
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  int64_t ReadInt64(std::string_view section, std::string_view key, int64_t def) const;
  // A value as those two read it; false when it is no whole number.
  static bool TextoInteiro(std::string_view valor, int64_t& out);
  // "0" is false, any other whole number true; the default otherwise.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // Line breaks inside the value become blanks (a value is one line).
  virtual void WriteString(std::string_view section, std::string_view key, std::string_view value) = 0;
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  virtual bool SectionExists(std::string_view section) const = 0;
  virtual bool ValueExists(std::string_view section, std::string_view key) const = 0;
  virtual std::vector<std::string> ReadSections() const = 0;
  // The keys of a section, in order.
  virtual std::vector<std::string> ReadSection(std::string_view section) const = 0;
  // "key=value" lines of a section.
  virtual std::vector<std::string> ReadSectionValues(std::string_view section) const = 0;
  virtual void EraseSection(std::string_view section) = 0;
  virtual void DeleteKey(std::string_view section, std::string_view key) = 0;
};

class TIniFile : public TCustomIniFile {
 public:
  explicit TIniFile(std::filesystem::path fileName);

  const std::filesystem::path& FileName() const { return FFileName; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const override;
  void WriteString(std::string_view section, std::string_view key, std::string_view value) override;
  // Several keys of one section in one replacement of the file, in order:
  // the same bytes as one WriteString after the other, written at once.
  void WriteStrings(std::string_view section,
                    std::initializer_list<std::pair<std::string_view, std::string_view>> values);
  bool SectionExists(std::string_view section) const override;
  bool ValueExists(std::string_view section, std::string_view key) const override;
  std::vector<std::string> ReadSections() const override;
  std::vector<std::string> ReadSection(std::string_view section) const override;
  std::vector<std::string> ReadSectionValues(std::string_view section) const override;
  void EraseSection(std::string_view section) override;
  void DeleteKey(std::string_view section, std::string_view key) override;

 private:
  struct TConteudo;
  const TConteudo& Carregar() const;
  const TConteudo& ParaGravar() const;
  void Gravar(const TConteudo& conteudo) const;

  std::filesystem::path FFileName;
  mutable std::shared_ptr<TConteudo> FCache;
};

// An INI text held in memory (UTF-8 lines), read and changed with the same
// rules as the file form; nothing is written anywhere. A section that
// appears twice is one section; of a key repeated in a section the first
// value is read. Sections and keys are found through an index, so that
// reading a text costs in proportion to its size, whatever its number of
// sections or keys.
class TMemIniFile : public TCustomIniFile {
 public:
  TMemIniFile() = default;

  // Replaces the whole content by these lines; `removeQuotes` off keeps a
  // value's enclosing quotes (values are still trimmed).
  void SetStrings(const std::vector<std::string>& lines, bool removeQuotes = true);
  // The content as lines: each section header followed by its keys.
  std::vector<std::string> GetStrings() const;
  void Clear() {
    FSecoes.clear();
    FIndice.clear();
  }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const override;
  void WriteString(std::string_view section, std::string_view key, std::string_view value) override;
  bool SectionExists(std::string_view section) const override;
  bool ValueExists(std::string_view section, std::string_view key) const override;
  std::vector<std::string> ReadSections() const override;
  std::vector<std::string> ReadSection(std::string_view section) const override;
  std::vector<std::string> ReadSectionValues(std::string_view section) const override;
  void EraseSection(std::string_view section) override;
  void DeleteKey(std::string_view section, std::string_view key) override;

 private:
  struct TChave {
    std::string nome, valor;
  };
  struct TSecao {
    std::string nome;
    std::vector<TChave> chaves;
    // Upper-cased key name to the position of its first key.
    std::unordered_map<std::string, size_t> indice;
    TChave& Nova(std::string nome, std::string valor);
    void Reindexar();
  };
  TSecao* Secao(std::string_view section);
  const TSecao* Secao(std::string_view section) const;
  TSecao& NovaSecao(std::string nome);
  void Reindexar();
  static const TChave* Chave(const TSecao* s, std::string_view key);

  std::vector<TSecao> FSecoes;
  // Upper-cased section name to its position in FSecoes.
  std::unordered_map<std::string, size_t> FIndice;
};
