#pragma once
// nfse_despejo_geral: the NFS-e code's observable output as a tree of small
// text files, so that `diff -r` between the trees of two builds shows what a
// change of the code changed. Nothing in the output depends on the clock, the
// machine or the run: the inputs' dates are fixed, the time zone is fixed at
// start, the one temporary folder's path is written as "<tmp>", and today's
// date (with the time after it), which the code takes from the clock where a
// text gives none, as "<agora>".
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nfse_model/nfse_tipos.h"

class TNFSe;

namespace DespejoGeral {

// The providers of a run, in ordinal order, each with its catalogue name.
struct TProvedor {
  TnfseProvedor Valor;
  std::string Nome;     // the catalogue's name ("ABRASFv2")
  std::string Arquivo;  // "042_ABRASFv2": the name of its files
};

// The output tree and the text rules every part follows.
class TSaida {
 public:
  TSaida(std::filesystem::path raiz, std::filesystem::path temporaria);
  // Writes `texto` to raiz/relativo (folders made), with the temporary
  // folder's path and the clock's date masked.
  void Escrever(const std::filesystem::path& relativo, const std::string& texto) const;
  const std::filesystem::path& Temporaria() const { return FTemporaria; }
  int Arquivos() const { return FArquivos; }

 private:
  std::filesystem::path FRaiz, FTemporaria;
  mutable int FArquivos = 0;
};

// A text as lines one can diff: an XML text broken after every '>' that a
// '<' follows; CR, LF and backslash inside it escaped, so that the breaks are
// the only line ends. Every line starts with `recuo`.
std::string Bloco(std::string_view texto, std::string_view recuo = "  ");
// The same, as a list of lines without the indentation.
std::vector<std::string> Linhas(std::string_view texto);
// What sets the text `variante` apart from `base`, line by line: the lines
// between their common start and common end ("@" the first one's number),
// "- " for the base's and "+ " for the variant's.
std::string Diferenca(std::string_view base, std::string_view variante);

// The provider's RPS of a fill, as its writer makes it with the dump's
// settings; empty when the writer refuses it.
std::string RpsDoProvedor(const TProvedor& p, const std::function<void(TNFSe&)>& preencher);

// The parts of the dump; each writes under its own folder.
void DespejarRps(const TSaida& s, const std::vector<TProvedor>& provedores);
void DespejarMensagens(const TSaida& s, const std::vector<TProvedor>& provedores);
// The fixtures are the ".xml" files below the folders, named by their path
// in the source tree `fontes`.
void DespejarLeituras(const TSaida& s, const std::vector<TProvedor>& provedores, const std::filesystem::path& fontes,
                      const std::vector<std::filesystem::path>& pastasFixtures);
void DespejarPreparacao(const TSaida& s, const std::vector<TProvedor>& provedores);

}  // namespace DespejoGeral
