/*
 * Parses signed 32-bit integers from text and raises the record lists' index error.
 */
#include "efd_writer/zava_efd_blocos.h"

#include <charconv>

#include "efd_writer/zava_registro_list.h"

namespace ZAVaEFDBlocos {

bool LerInteiro(const std::string& ATexto, int64_t& AValor) {
  const char* p = ATexto.data();
  const char* f = p + ATexto.size();
  if (p == f) return false;
  bool neg = false;
  // The sign is consumed here because from_chars does not accept a leading plus.
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    ++p;
  }
  if (p == f) return false;
  int64_t v = 0;
  auto r = std::from_chars(p, f, v);
  if (r.ec != std::errc() || r.ptr != f) return false;
  if (neg) v = -v;
  // Tested after negation, so -2147483648 passes while 2147483648 does not.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  AValor = v;
  return true;
}

}  // namespace ZAVaEFDBlocos

void ZAVaErroIndiceLista(int AIndice) {
  throw EListError("List index out of bounds (" + std::to_string(AIndice) + ")");
}
