#pragma once
// The program's run: start-up, restart marker, update check, arguments,
// import, loading, the new file in place of the input, and the result file
// "Tulvo_Sped.ini" (section "Geral", keys "Codigo" and "Motivo") in the
// ERP's program folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/tulvo_run_steps.h"
#include "helpers/core_types.h"

struct TOpcoesExecucao {
  std::filesystem::path Executavel;     // the program's full path; the marker lives beside it
  std::filesystem::path PastaErp;       // where the result file is written
  std::vector<std::string> Argumentos;  // the command line without the program's name
  // Tests: called with the complete new file before it takes the input's place.
  std::function<void(const std::filesystem::path& arquivoNovo)> AposGravar;
};

// The input as the run found it: device, inode, size and modification time.
struct TIdentidadeArquivo {
  bool existe = false;
  uint64_t dispositivo = 0, inode = 0;
  int64_t tamanho = 0, segundos = 0, nanossegundos = 0;
  bool operator==(const TIdentidadeArquivo&) const = default;
};

class TFrmPrincipal {
 public:
  TFrmPrincipal(TTulvoRunSteps passos, TOpcoesExecucao opcoes);
  ~TFrmPrincipal();

  // The whole run; its exit status (the reason of a failure also goes to
  // standard error, as "Erro: " and the text of "Motivo").
  static constexpr int kSaidaConcluida = 0;     // completed, updated and restarted, or the restarted instance
  static constexpr int kSaidaSemResultado = 1;  // the result file itself could not be written
  static constexpr int kSaidaArgumentos = 2;    // a missing or bad argument ("Codigo" 1)
  static constexpr int kSaidaFalha = 3;         // any other failure of the run
  int Executar();

  int Ffilial = 0;
  TDateTime Fdata = 0;
  std::string Farquivo;

 private:
  void FormCreate();
  bool ValidarParametros();
  void ValidarFilial(int filial);
  void ValidarArquivo(const std::string& caminho);
  void Importar();
  void CarregarESalvar();
  void GravarRetorno(const std::string& codigo, const std::string& motivo);
  // The code and the reason as they stand.
  void GravarRetornoBruto(const std::string& codigo, const std::string& motivo);

  TTulvoRunSteps FPassos;
  TOpcoesExecucao FOpcoes;
  int FSaida = kSaidaConcluida;
  std::unique_ptr<TZAVaSPEDFiscal> ZAVaSPEDFiscal1;
  std::shared_ptr<void> FModuloDados;
  TArvoreSped sped_fiscal;
  TIdentidadeArquivo FIdentidade;
};

// The result's reason as it is written: progress text in front, trimmed,
// without accents and without line breaks.
std::string MotivoParaRetorno(const std::string& textoProgresso, const std::string& motivo);
// The input's backup name: the extension replaced by ".old" (appended when
// the name has none).
std::filesystem::path NomeOld(const std::filesystem::path& arquivo);
