#pragma once
// A secret (a password) held in memory that is wiped when it is replaced or
// released. Never logged or put into a message: it has no stream operator.
#include <cstddef>
#include <string_view>
#include <vector>

namespace ZAVaUtil {

void LimparMemoria(void* p, size_t n);

template <class T>
struct TAlocadorLimpo {
  using value_type = T;
  TAlocadorLimpo() = default;
  template <class U>
  TAlocadorLimpo(const TAlocadorLimpo<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
  void deallocate(T* p, size_t n) {
    LimparMemoria(p, n * sizeof(T));
    ::operator delete(p);
  }
  template <class U>
  bool operator==(const TAlocadorLimpo<U>&) const { return true; }
};

class TSegredo {
 public:
  TSegredo() { FDados.push_back('\0'); }
  explicit TSegredo(std::string_view texto) { Atribuir(texto); }
  TSegredo(const TSegredo&) = default;
  TSegredo& operator=(const TSegredo&) = default;
  ~TSegredo() { Limpar(); }

  void Atribuir(std::string_view texto) {
    Limpar();
    FDados.reserve(texto.size() + 1);
    FDados.assign(texto.begin(), texto.end());
    FDados.push_back('\0');
  }
  void Limpar() {
    LimparMemoria(FDados.data(), FDados.size());
    FDados.clear();
    FDados.shrink_to_fit();
    FDados.push_back('\0');
  }
  bool Vazio() const { return FDados.size() <= 1; }
  size_t Tamanho() const { return FDados.size() - 1; }
  // Zero-terminated, for the library calls that take a C string.
  const char* c_str() const { return FDados.data(); }
  std::string_view Texto() const { return {FDados.data(), Tamanho()}; }
  bool operator==(std::string_view outro) const { return Texto() == outro; }

 private:
  std::vector<char, TAlocadorLimpo<char>> FDados;
};

}  // namespace ZAVaUtil
