#pragma once
// The message of a failure, for tables that compare it with the text the
// user sees.
#include <exception>
#include <string>

namespace tv::testing {

// The message of the exception of type `E` that `f` raises; "(nada)" when it
// raises none. Any other exception goes through, so that the type is part of
// what the test checks.
template <class E = std::exception, class F>
std::string MensagemDaExcecao(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "(nada)";
}

}  // namespace tv::testing
