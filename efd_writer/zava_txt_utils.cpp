/*
 * These checks answer yes or no for field values. Those that call ZAVaValidador test whether the
 * error text it returns is empty; the code checks compare numbers or look up a municipality. They
 * share no state and can be called in any order.
 */
#include "efd_writer/zava_txt_utils.h"

#include "dfe/doc/zava_validador.h"
#include "efd_writer/zava_municipios.h"

namespace ZAVaTXTUtils {

namespace {
// The size test comes first because v[0] and v[1] are read right after it. "07" gives 7, while "7"
// is refused for its length.
bool DoisDigitos(std::string_view v, int min, int max) {
  if (v.size() != 2 || v[0] < '0' || v[0] > '9' || v[1] < '0' || v[1] > '9') return false;
  int n = (v[0] - '0') * 10 + (v[1] - '0');
  return n >= min && n <= max;
}
}  // namespace

bool ConferirCNPJ(const std::string& ACNPJ) { return ACNPJ.empty() || ZAVaValidador::ErroCNPJ(ACNPJ).empty(); }

bool ConferirCPF(const std::string& ACPF) { return ACPF.empty() || ZAVaValidador::ErroCPF(ACPF).empty(); }

bool ConferirUF(const std::string& AUF) { return ZAVaValidador::ErroUF(AUF).empty(); }

bool ConferirIE(const std::string& AIE, const std::string& AUF) { return ZAVaValidador::ErroIE(AIE, AUF).empty(); }

bool ConferirCEP(const std::string& ACEP, const std::string& AUF) {
  return ZAVaValidador::ErroCEP(ACEP, AUF).empty();
}

bool ConferirCodMunicipio(int ACodigo) { return ZAVaEFD::MunicipioConhecido(ACodigo); }

bool ConferirCodGenero(const std::string& ACodigo) { return DoisDigitos(ACodigo, 0, 99); }

bool ConferirCodConsumo(const std::string& ACOD_MOD, const std::string& ACOD_CONS) {
  if (ACOD_MOD == "06" || ACOD_MOD == "28") return DoisDigitos(ACOD_CONS, 1, 8);
  if (ACOD_MOD == "29")
    return DoisDigitos(ACOD_CONS, 0, 7) || DoisDigitos(ACOD_CONS, 20, 27) || ACOD_CONS == "80" ||
           DoisDigitos(ACOD_CONS, 90, 97) || ACOD_CONS == "99";
  return false;
}

std::string ZerosAEsquerda(std::string_view ATexto, int AWidth) {
  size_t n = 0;
  // UTF-8 continuation bytes (10xxxxxx) are not counted, so "é" is one character and width 3 adds
  // two zeros.
  for (char c : ATexto)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  std::string r;
  // A negative width cast to size_t would be huge, hence the test before it.
  if (AWidth > 0 && n < static_cast<size_t>(AWidth)) r.assign(static_cast<size_t>(AWidth) - n, '0');
  r.append(ATexto);
  return r;
}

}  // namespace ZAVaTXTUtils
