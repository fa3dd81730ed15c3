#pragma once
// File, folder and version helpers: TManipularArquivos, TVersionamentoSistema
// and TPastasPadraoWindows (class methods only).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/tulvo_util.h"
#include "helpers/core_types.h"

struct TArquivo {
  std::string Nome;          // file name without folder
  TDateTime DataCriacao = 0; // the file's time stamp (last write, local time)
  double Tamanho = 0;        // bytes
  TAtribFiles Atributo = TAtribFiles::tmNenhum;
  int32_t Versao = 0;
  std::string Grupo;
};

enum class TModoCopia { mDefault, mDelete, mDeleteForced, mRename, mRenameForced };

class TManipularArquivos {
 public:
  TManipularArquivos() = delete;

  // Moves the file to the new name, replacing an existing one in one step.
  // True only when the new name exists and the old one does not; a rename of a
  // file onto itself (the same name or the same file) is refused, deleting nothing.
  static bool Renomear(const std::string& pNomeFile, const std::string& pNovoNomeFile);
  // Deletes with up to pTentativas attempts, pSleep ms apart (below 1: one attempt).
  static bool ApagarArquivo(const std::string& pNomeFile, int32_t pTentativas, int32_t pSleep);

  static bool CopiarArquivo(const std::string& pOrigem, const std::string& pDestino, TModoCopia pModo);
  static void CopiarArquivosPasta(const std::string& pOrigem, const std::string& pDestino,
                                  TModoCopia pModo);
  static bool CriarPasta(const std::string& pPathPasta, int32_t pTentativas);
  static bool RenomearPasta(const std::string& POld, const std::string& PNova);
  static std::string InsereBarraPasta(std::string_view aPasta);
  // Refuses "/", the home folder, a folder right below "/" and links.
  static bool LimpaArvorePasta(intptr_t hHandle, const std::string& sPath);
  static std::string GetPastaTemp();
  static std::string GetPastaWin32();
  // Over the ZIP layer; its failures raise Exception with its text.
  static bool CompactarArquivo(const std::vector<std::string>& aFiles, const std::string& aZipNome);
  static bool DesCompactarArquivo(const std::string& aZipNome, const std::string& aArquivoDestino,
                                  bool aCriarSubdirs);
  static bool DesCompactarAll(const std::string& pZipNome, const std::string& pPastaDestino);
  // 0001-01-01 00:00 for a missing file.
  static TDateTime UltimaAlteracao(const std::string& pNomeArquivo);
  static int32_t TamanhoArquivo(const std::string& pNomeArquivo);
  // Read-only comes from the owner's write bit, hidden from a leading '.';
  // there is no system attribute.
  static bool MudarAtributoArquivo(const std::string& pNomeArquivo, TAtribFiles pAtributo);
  static TAtribFiles GetAtributoArquivo(const std::string& pNomeArquivo);
  static std::string CriarSubPastaData(std::string_view pPath);
  static std::string NomeArqLog(std::string_view pPath, std::string_view pAlias);
  // Entries are appended; the extension is compared exactly (ignoring case).
  static bool Get_ListaPasta(const std::string& Pasta, std::string_view Extensao,
                             std::vector<std::unique_ptr<TArquivo>>& ArqEncontrados);
  static int32_t Get_QuantidadeFilesPasta(const std::string& Pasta);
  static bool ApagarArqExt(const std::string& mPasta, std::string_view mExtensao);
  // No window system: always false.
  static bool MostrarAppExecutado(std::string_view AppName);
  static bool VerficarSeAplicaticoEstarRodandoPeloNomeDoExecutavel(std::string_view Nome);
  // The database client library "libpq.so.5" in the folder's "bin".
  static bool VerificarDLL_PastaBIN(const std::string& pPastaEXE);
  // No dialogs without a window system: false, nothing chosen.
  static bool SelecionarPasta(const std::string& FDir, std::string& FPasta);
  static bool SelecionarArquivo(const std::string& FPasta, const std::string& FExtensao,
                                std::string& FArquivoSelecionado, const std::string& FTitulo);
  static bool SelecionarImagem(const std::string& FPasta, const std::string& FExtensao,
                               std::string& FArquivoSelecionado);
};

class TVersionamentoSistema {
 public:
  TVersionamentoSistema() = delete;
  // Ten "0" for a missing file; empty for a file without a version record
  // (every file but the program itself); else the record's values.
  static std::vector<std::string> GetVersao(const std::string& aFileName);
  static std::string VersaoEXE(const std::string& aFileName);
  static std::string RetornarVersao();
  static std::string NomeSistema();
  static std::string RetornarNome_Versao();
  static std::string GetVersaoProduto(const std::string& AFileName);
  // The last-write time moved from the machine's standard offset to UTC-3.
  static TDateTime RetornarDataExe(const std::string& pExe);
  static bool RetornarVersaoDataExe(const std::string& pExe, std::string& pVersao, TDateTime& pData);
};

class TPastasPadraoWindows {
 public:
  TPastasPadraoWindows() = delete;
  // TMPDIR (when it is an absolute folder) or "/tmp", with a final '/'.
  static std::string PastaTempWindows();
  static std::string PastaWindows();
  static std::string PastaWindowsSystem();
};
