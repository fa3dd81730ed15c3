#pragma once
// File and folder helpers of ZAVaUtil.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/core_types.h"

namespace ZAVaUtil {

enum TOpcoesGravacao : unsigned {
  gaNenhuma = 0,
  gaAcrescentar = 1,  // append to an existing file instead of replacing it
  gaQuebraLinha = 2,  // CR LF after the data
  gaCriarPasta = 4,   // create the missing folders of a new file
};
constexpr TOpcoesGravacao operator|(TOpcoesGravacao a, TOpcoesGravacao b) {
  return static_cast<TOpcoesGravacao>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Writes the bytes (then CR LF with gaQuebraLinha). Nothing for an empty name,
// nor for empty data over an existing file. Other writers are shut out while
// it writes. Failures raise Exception.
void GravarArquivoTexto(const std::filesystem::path& arquivo, const AnsiString& dados,
                        TOpcoesGravacao opcoes);
// GravarArquivoTexto without append and line end.
void SobrescreverArquivo(const std::filesystem::path& arquivo, const AnsiString& dados,
                         bool criarPasta);
// Appends the data and CR LF (TextoLegivel first with `legivel`); never
// creates the folder; failures are swallowed.
void GravarLinhaLog(const std::filesystem::path& arquivo, const AnsiString& dados, bool legivel);

// Folder of the running executable, with a final '/'.
std::string PastaDoExecutavel();

// Sort kinds of ListarArquivos.
constexpr int loSemOrdem = 0, loPorData = 1, loPorNome = 2;
// Order: 2 descending, any other ascending.
constexpr int loCrescente = 1, loDecrescente = 2;
// Entries matching the mask ("pasta/*.xml"; '*' and '?', case-insensitive,
// "*.*" matches every name), "." and ".." skipped; with `comPasta` the mask's
// folder in front of each name.
void ListarArquivos(std::string_view mascara, std::vector<std::string>& lista, bool comPasta,
                    int tipoOrdem, int ordem);
bool ExistemArquivos(std::string_view mascara);

// The version the running program gives for its own executable ("a.b.c.d",
// set once at start-up by the program, which owns its version record); ""
// for any other file (no version resources here) or before it is set.
void DefinirVersaoDoPrograma(std::string versao);
std::string VersaoDoArquivo(const std::filesystem::path& arquivo);

}  // namespace ZAVaUtil
