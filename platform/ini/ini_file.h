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
#include <utility>
#include <vector>

class TIniFile {
 public:
  explicit TIniFile(std::filesystem::path fileName);

  const std::filesystem::path& FileName() const { return FFileName; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // The default for a missing key or a value that is no whole number
  // (decimal, or hexadecimal with "0x").
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  int64_t ReadInt64(std::string_view section, std::string_view key, int64_t def) const;
  // "0" is false, any other whole number true; the default otherwise.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // Line breaks inside the value become blanks (a value is one line).
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  // Several keys of one section in one replacement of the file, in order:
  // the same bytes as one WriteString after the other, written at once.
  void WriteStrings(std::string_view section,
                    std::initializer_list<std::pair<std::string_view, std::string_view>> values);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSections() const;
  // The keys of a section, in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // "key=value" lines of a section.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

 private:
  struct TConteudo;
  const TConteudo& Carregar() const;
  const TConteudo& ParaGravar() const;
  void Gravar(const TConteudo& conteudo) const;

  std::filesystem::path FFileName;
  mutable std::shared_ptr<TConteudo> FCache;
};
