/*
 * Turns documents, telephones, integers, amounts and texts into the exact forms that writers put
 * into fields and signed summaries. Documents, telephones and formatted amounts are first reduced
 * to their digits, so a mask does not change the result. The integer reader hands a failed
 * conversion to a separate function that throws. No state is kept here; the alert helper changes
 * only the generator passed to it.
 */
#include "nfse_writers/nfsew_proprios.h"

#include <openssl/evp.h>

#include "dfe/base/gerador.h"
#include "helpers/core_types.h"
#include "helpers/number_parse.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"

namespace NFSeEscrita {

bool DigitosDeCpf(std::string_view documento) {
  return ZAVaUtil::SomenteDigitos(documento).size() == 11;
}

bool DigitosDeCnpj(std::string_view documento) {
  return ZAVaUtil::SomenteDigitos(documento).size() == 14;
}

TTelefone DividirTelefone(std::string_view telefone) {
  const std::string d = ZAVaUtil::SomenteDigitos(telefone);
  TTelefone t;
  // 01133334444 gives 011 and 33334444; 1133334444 gives 11 and 33334444.
  if (d.size() == 11) {
    t.DDD = d.substr(0, 3);
  } else if (d.size() == 10) {
    t.DDD = d.substr(0, 2);
  }
  t.Numero = d.size() > 8 ? d.substr(d.size() - 8) : d;
  return t;
}

int64_t InteiroDoCampo(std::string_view campo, std::string_view texto) {
  int64_t v = 0;
  // The error function does not return, so the initial 0 cannot pass for a value that was read.
  if (!tv::TryStrToInt64(texto, v)) ErroInteiroDoCampo(campo, texto);
  return v;
}

void ErroInteiroDoCampo(std::string_view campo, std::string_view texto) {
  throw EConvertError(std::string(campo) + ": '" + std::string(texto) +
                      "' is not a valid integer value");
}

void AlertaDoEscritor(TGerador& g, std::string_view tag, std::string_view mensagem) {
  g.wAlerta("", tag, "", mensagem);
}

std::string LetraRetencao(TnfseSituacaoTributaria situacao) {
  switch (situacao) {
    case TnfseSituacaoTributaria::stRetencao:
      return "S";
    case TnfseSituacaoTributaria::stNormal:
      return "N";
    default:
      return "";
  }
}

std::string CentavosComZeros(Currency valor) {
  // 1234.5 becomes 1234.50, then 123450, then 000000000123450.
  return ZAVaUtil::CompletarZerosEsquerda(
      ZAVaUtil::SomenteDigitos(ZAVaUtil::FormatarValorDecimal(valor, "0.00", '.')), 15);
}

std::string Sha1HexaAnsi(std::string_view texto) {
  // An accented letter is one byte in Windows-1252 but two in UTF-8, so the conversion decides the
  // digest.
  const AnsiString bytes = tv::ToAnsi(texto);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(bytes.bytes.data(), bytes.bytes.size(), md, &n, EVP_sha1(), nullptr) != 1)
    throw Exception("SHA-1 indisponível");
  std::string hexa;
  static constexpr char kHexa[] = "0123456789abcdef";
  // The high half of each byte comes first: 0xAF gives "af".
  for (unsigned int i = 0; i < n; ++i) {
    hexa += kHexa[md[i] >> 4];
    hexa += kHexa[md[i] & 15];
  }
  return hexa;
}

}  // namespace NFSeEscrita
