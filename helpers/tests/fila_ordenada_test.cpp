#include "helpers/fila_ordenada.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Jobs of uneven length still come back in the order given, and never more
// than the limit are open at once.
TEST(FilaOrdenada, ResultsInOrderWithinTheLimit) {
  std::atomic<int> abertas{0}, maximo{0};
  tv::TFilaOrdenada<int> fila(4, 6);
  int recebidos = 0;
  for (int i = 0; i < 200; ++i) {
    fila.Enviar([i, &abertas, &maximo](unsigned trabalhador) {
      EXPECT_LT(trabalhador, 4u);
      int agora = ++abertas;
      for (int m = maximo.load(); agora > m && !maximo.compare_exchange_weak(m, agora);) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds((i * 37) % 300));
      --abertas;
      return i * 2;
    });
    if (fila.Pendentes() > 5) {
      EXPECT_EQ(fila.Receber(), 2 * recebidos++);
    }
  }
  while (fila.Pendentes() > 0) EXPECT_EQ(fila.Receber(), 2 * recebidos++);
  EXPECT_EQ(recebidos, 200);
  EXPECT_LE(maximo.load(), 6);
}

// A job's exception reaches whoever takes its result, in its place; the
// jobs after it are unaffected.
TEST(FilaOrdenada, ExceptionsComeWithTheirResult) {
  tv::TFilaOrdenada<std::string> fila(3, 10);
  for (int i = 0; i < 6; ++i)
    fila.Enviar([i](unsigned) -> std::string {
      if (i == 2) throw std::runtime_error("falhou 2");
      return std::to_string(i);
    });
  EXPECT_EQ(fila.Receber(), "0");
  EXPECT_EQ(fila.Receber(), "1");
  try {
    fila.Receber();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "falhou 2");
  }
  EXPECT_EQ(fila.Receber(), "3");
  EXPECT_THROW({ (void)tv::TFilaOrdenada<int>(1, 1).Receber(); }, std::logic_error);
}

// Dropping the queue with jobs waiting and results untaken neither hangs nor
// runs the jobs not started.
TEST(FilaOrdenada, DestroyedWithWorkLeft) {
  std::atomic<int> feitos{0};
  {
    tv::TFilaOrdenada<int> fila(2, 50);
    for (int i = 0; i < 50; ++i)
      fila.Enviar([&feitos](unsigned) {
        std::this_thread::sleep_for(2ms);
        return ++feitos;
      });
  }
  EXPECT_LT(feitos.load(), 50);
}

}  // namespace

// The workers follow the processors the thread may run on, not the machine's:
// on one there is no worker, on more one fewer, at most the maximum.
TEST(FilaOrdenada, WorkersFromTheAffinity) {
  cpu_set_t antes;
  CPU_ZERO(&antes);
  ASSERT_EQ(sched_getaffinity(0, sizeof antes, &antes), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &antes)) cpus.push_back(c);
  for (size_t n : {size_t{1}, size_t{2}, size_t{3}, cpus.size()}) {
    if (n > cpus.size()) continue;
    cpu_set_t s;
    CPU_ZERO(&s);
    for (size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &s);
    ASSERT_EQ(sched_setaffinity(0, sizeof s, &s), 0);
    const unsigned esperado = n <= 1 ? 0 : static_cast<unsigned>(n - 1);
    EXPECT_EQ(tv::TrabalhadoresDisponiveis(64), esperado) << n;
    EXPECT_EQ(tv::TrabalhadoresDisponiveis(1), esperado < 1 ? esperado : 1u) << n;
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof antes, &antes), 0);
}
