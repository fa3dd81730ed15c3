#pragma once
// The RPS INI file: the host describes one RPS in it, and the issue call
// reads it into a new invoice record. Values follow the library's INI rules
// (Windows-1252 unless a byte-order mark says otherwise, at most 2047
// characters read). An absent or empty key takes its default; a number,
// amount, rate or date that is present but does not convert refuses the
// file (EZAVaNFSeException "Arquivo RPS: valor inválido em [Secao] Chave:
// texto"), so that nothing is ever sent with a value the host did not mean.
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
  // A 32-bit integer, decimal or "0x" hexadecimal.
  int Inteiro(std::string_view secao, std::string_view chave, int padrao) const;
  // 1 to 15 decimal digits (NumeroDoRps), "0" when absent.
  std::string Digitos(std::string_view secao, std::string_view chave) const;
  // An enumeration's ordinal; one outside the enumeration takes the default,
  // so that no invalid value ever reaches the writers.
  template <class E>
  E Codigo(std::string_view secao, std::string_view chave, E padrao) const {
    const int v = Inteiro(secao, chave, static_cast<int>(padrao));
    return v >= 0 && v < TNFSeEnumInfo<E>::Count ? static_cast<E>(v) : padrao;
  }
  // An optional sign, digits and at most one decimal comma, nothing else
  // (no dot, no thousands separator, no exponent: "1.500" could mean 1.5 or
  // 1500), as an exact fixed-point amount, halves to even; 0 when absent.
  Currency Dinheiro(std::string_view secao, std::string_view chave) const;
  // The same text as a floating-point rate, not scaled.
  double Taxa(std::string_view secao, std::string_view chave) const;
  // The regional short date at midnight; now when absent.
  TDateTime Data(std::string_view secao, std::string_view chave) const;

 private:
  [[noreturn]] static void Invalido(std::string_view secao, std::string_view chave, std::string_view texto);
  const TCustomIniFile& FIni;
};

// The most items an RPS INI may describe: the sections Item_001 to Item_999.
constexpr int kMaximoItens = 999;

// The RPS number as the file gives it: 1 to 15 decimal digits, returned
// without leading zeros ("0" for zeros only); empty when the text is empty.
// Raises EZAVaNFSeException "Arquivo RPS: número do RPS inválido em [RPS]
// Numero: " and the text, for anything else.
std::string NumeroDoRps(std::string_view texto);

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
// unit value. A QtdItens below 0 or above kMaximoItens, or naming an item
// section the file lacks, refuses the file before any item is made.
void Ler(const TCustomIniFile& ini, TNFSe& nota, bool lerItens);
// The same, the item sections read when the provider's layout writes items.
void Ler(const TCustomIniFile& ini, TNFSe& nota, TnfseProvedor provedor);

}  // namespace NFSeRpsIni
