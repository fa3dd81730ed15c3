#pragma once
// A throw-away X server (Debian's xvfb) for tests that open windows: Xvfb
// picks a free display itself (-displayfd), listens on no TCP port, and is
// stopped with the instance, or ends with its last client. DISPLAY is set
// to it while the instance lives (and restored after), so that the code
// under test finds it as a desktop.
//
//   std::string why;
//   tv::testing::TXvfb x;
//   if (!x.Iniciar(&why)) GTEST_SKIP() << why;   // only when Xvfb cannot run here
#include <string>

namespace tv::testing {

class TXvfb {
 public:
  TXvfb() = default;
  ~TXvfb();
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;

  // Starts the server and waits until it takes connections; false with the
  // reason when it cannot start (missing program, no display reported).
  bool Iniciar(std::string* motivo = nullptr);
  const std::string& Display() const { return FDisplay; }

 private:
  int FPid = -1;
  std::string FDisplay;
  bool FHaviaDisplay = false;
  std::string FDisplayAnterior;
};

}  // namespace tv::testing
