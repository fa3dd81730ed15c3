#pragma once
// Jobs run on a few worker threads, their results taken back in the order the
// jobs were given. A job that throws hands its exception to the one who takes
// its result. At most `limite` jobs wait or run at once: whoever gives one
// more waits until one of them finishes, so the inputs never pile up.
//
//   tv::TFilaOrdenada<std::string> fila(4, 8);
//   fila.Enviar([](unsigned trabalhador) { return Formatar(...); });
//   std::string s = fila.Receber();  // the first job's result
//
// The destructor lets the running jobs end, drops the ones not started and
// the results not taken, and joins the threads.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tv {

// Worker threads worth starting here (0: do it on the caller's thread): the
// processors this process may run on (its affinity, as taskset or a cpuset
// leaves it) but the caller's, at most `maximo`. Threads sharing one
// processor would only add the cost of handing work over.
unsigned TrabalhadoresDisponiveis(unsigned maximo);

template <class R>
class TFilaOrdenada {
 public:
  // The job receives the number of the worker running it (0 .. trabalhadores-1),
  // for state of its own that outlives one job.
  using TTarefa = std::function<R(unsigned trabalhador)>;

  TFilaOrdenada(unsigned trabalhadores, size_t limite) : FLimite(limite < 1 ? 1 : limite) {
    if (trabalhadores < 1) trabalhadores = 1;
    FThreads.reserve(trabalhadores);
    for (unsigned i = 0; i < trabalhadores; ++i) FThreads.emplace_back([this, i] { Trabalhar(i); });
  }
  ~TFilaOrdenada() {
    {
      std::lock_guard<std::mutex> g(FMutex);
      FParar = true;
      FEspera.clear();
    }
    FTemTarefa.notify_all();
    for (auto& t : FThreads) t.join();
  }
  TFilaOrdenada(const TFilaOrdenada&) = delete;
  TFilaOrdenada& operator=(const TFilaOrdenada&) = delete;

  // Gives the next job; waits while `limite` jobs are waiting or running.
  void Enviar(TTarefa tarefa) {
    auto item = std::make_shared<TItem>();
    item->Tarefa = std::move(tarefa);
    std::unique_lock<std::mutex> g(FMutex);
    FLivre.wait(g, [&] { return FAbertas < FLimite; });
    ++FAbertas;
    FResultados.push_back(item);
    FEspera.push_back(std::move(item));
    g.unlock();
    FTemTarefa.notify_one();
  }

  // Jobs given whose results were not taken yet.
  size_t Pendentes() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FResultados.size();
  }

  // The result of the oldest job not taken yet, once it is done; its exception
  // is thrown here. Without such a job it throws std::logic_error.
  R Receber() {
    std::unique_lock<std::mutex> g(FMutex);
    if (FResultados.empty()) throw std::logic_error("TFilaOrdenada: nenhuma tarefa pendente");
    std::shared_ptr<TItem> item = FResultados.front();
    FPronto.wait(g, [&] { return item->Pronto; });
    FResultados.pop_front();
    g.unlock();
    if (item->Erro) std::rethrow_exception(item->Erro);
    return std::move(*item->Resultado);
  }

 private:
  struct TItem {
    TTarefa Tarefa;
    std::optional<R> Resultado;
    std::exception_ptr Erro;
    bool Pronto = false;
  };

  void Trabalhar(unsigned indice) {
    for (;;) {
      std::shared_ptr<TItem> item;
      {
        std::unique_lock<std::mutex> g(FMutex);
        FTemTarefa.wait(g, [&] { return FParar || !FEspera.empty(); });
        if (FParar) return;
        item = std::move(FEspera.front());
        FEspera.pop_front();
      }
      try {
        item->Resultado.emplace(item->Tarefa(indice));
      } catch (...) {
        item->Erro = std::current_exception();
      }
      item->Tarefa = nullptr;  // what the job captured goes now, not with its result
      {
        std::lock_guard<std::mutex> g(FMutex);
        item->Pronto = true;
        --FAbertas;
      }
      FPronto.notify_all();
      FLivre.notify_one();
    }
  }

  const size_t FLimite;
  mutable std::mutex FMutex;
  std::condition_variable FTemTarefa, FPronto, FLivre;
  std::deque<std::shared_ptr<TItem>> FEspera;      // given, not started
  std::deque<std::shared_ptr<TItem>> FResultados;  // given, result not taken
  size_t FAbertas = 0;                             // waiting or running
  bool FParar = false;
  std::vector<std::thread> FThreads;
};

}  // namespace tv
