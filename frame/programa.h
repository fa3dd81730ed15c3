#pragma once
// The program started from the process: the console dialogs with the
// installation's default answer, the run's options from the command line and
// the environment, and the run itself. main() is only this call.
#include <functional>

struct TOpcoesExecucao;

// `ajustar` sees the options before the run (test programs add their hooks).
int ExecutarTulvoSped(int argc, char** argv, const std::function<void(TOpcoesExecucao&)>& ajustar = nullptr);
