#pragma once
// The RPS INI file: the host describes one RPS in it, and the issue call
// reads it into a new invoice record. Values follow the library's INI rules
// (Windows-1252 unless a byte-order mark says otherwise, at most 2047
// characters read); a value that does not convert takes its key's default,
// so the file's content never fails a call.
#include <filesystem>
#include <string>
#include <string_view>

#include "helpers/core_types.h"
#include "nfse_model/nfse_classes.h"
#include "platform/ini/ini_file.h"

namespace NFSeRpsIni {

// The typed reads of one key.
class TLeitorRpsIni {
 public:
  explicit TLeitorRpsIni(const TCustomIniFile& ini) : FIni(ini) {}

  std::string Texto(std::string_view secao, std::string_view chave) const;
  // Decimal or "0x" hexadecimal.
  int Inteiro(std::string_view secao, std::string_view chave, int padrao) const;
  // An enumeration's ordinal; one outside the enumeration takes the default,
  // so that no invalid value ever reaches the writers.
  template <class E>
  E Codigo(std::string_view secao, std::string_view chave, E padrao) const {
    const int v = Inteiro(secao, chave, static_cast<int>(padrao));
    return v >= 0 && v < TNFSeEnumInfo<E>::Count ? static_cast<E>(v) : padrao;
  }
  // The regional decimal text as an exact fixed-point amount (halves to
  // even); 0 when it is not a number.
  Currency Dinheiro(std::string_view secao, std::string_view chave) const;
  double Taxa(std::string_view secao, std::string_view chave) const;
  // The regional short date at midnight; now when it is not such a date.
  TDateTime Data(std::string_view secao, std::string_view chave) const;

 private:
  const TCustomIniFile& FIni;
};

// Generated from the key table, in the file's order.
void LerChaves(const TLeitorRpsIni& l, TNFSe& n, int& qtdItens);
void LerItem(const TLeitorRpsIni& l, const std::string& secao, TItemServicoCollectionItem& item);

// "Item_" and the 1-based position with at least three digits.
std::string SecaoItem(int posicao);

// The file read whole into memory; raises "Arquivo RPS não encontrado: "
// and the path when no readable file is there.
void Abrir(const std::filesystem::path& arquivo, TMemIniFile& ini);

// The keys into the record; with lerItens the item sections 1..QtdItens
// become the service's items, each taking the service's rate, municipal
// taxation code and service-list item, its total its quantity times its
// unit value.
void Ler(const TCustomIniFile& ini, TNFSe& nota, bool lerItens);
// The same, the item sections read when the provider's layout writes items.
void Ler(const TCustomIniFile& ini, TNFSe& nota, TnfseProvedor provedor);

}  // namespace NFSeRpsIni
