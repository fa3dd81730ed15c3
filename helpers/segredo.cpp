#include "helpers/segredo.h"

#include <cstring>

namespace ZAVaUtil {

// explicit_bzero is not removed by the optimiser as a dead store.
void LimparMemoria(void* p, size_t n) {
  if (p && n) explicit_bzero(p, n);
}

}  // namespace ZAVaUtil
