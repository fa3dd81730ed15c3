#include "helpers/fila_ordenada.h"

#include <sched.h>

namespace tv {

unsigned TrabalhadoresDisponiveis(unsigned maximo) {
  unsigned n = 0;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) n = static_cast<unsigned>(CPU_COUNT(&cpus));
  // More than a cpu_set_t holds, or no answer: the machine's count.
  if (n == 0) n = std::thread::hardware_concurrency();
  if (n <= 1) return 0;
  return n - 1 < maximo ? n - 1 : maximo;
}

}  // namespace tv
