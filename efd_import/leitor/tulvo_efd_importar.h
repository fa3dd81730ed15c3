#pragma once
// The EFD import driver: reads an EFD ICMS/IPI file into a new entity tree
// (blocks 0, 1, C, D, E, G and H), then runs the block K builder once.
//
//   TTulvoSpedFiscalImportar imp;
//   imp.Arquivo = caminho;
//   imp.Progresso = [](std::string_view t) { TTelaAguarde::GetInstance().MsgInformacao(t); };
//   imp.BlocoK = [&](Tsped_fiscal& raiz) { /* block K from the ERP database */ };
//   imp.Importar(filial, data);
//   std::unique_ptr<Tsped_fiscal> arvore = imp.Liberar();  // the caller owns the tree
//
// A failure raises Exception with the Portuguese message; the partly built
// tree is then already freed.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "efd_import/leitor/tulvo_efd_base.h"
#include "helpers/core_types.h"

class TLeitorLinhasEFD;

class TTulvoSpedFiscalImportar {
 public:
  TTulvoSpedFiscalImportar();
  ~TTulvoSpedFiscalImportar();

  // Full path of the EFD file (UTF-8).
  std::string Arquivo;
  // Status texts ("Criando SPED: ...", "Processando Bloco C para o banco de
  // dados", ...); nothing by default. Called when the text changes.
  std::function<void(std::string_view texto)> Progresso;
  // The block K builder, run once after the last line (its failures keep
  // their own messages); nothing by default.
  std::function<void(Tsped_fiscal& sped_fiscal)> BlocoK;
  // Leaves block C's documents (C100 and the records under it) out of the
  // tree: each line is read and checked as always, then dropped, and the
  // tree's Adiados (efd_import/leitor/c100_adiados.h) reads them again from the
  // file while block C is written, so the file must stay unchanged until
  // then. Only Importar of a file that is not UTF-16 does so.
  bool AdiarC100 = false;
  // Worker threads that check those documents while the file is read on
  // (efd_import/leitor/c100_conferencia.h): -1 as many as the machine has to spare
  // (at most 8), 0 none (each line checked as it is read).
  int Trabalhadores = -1;

  // Reads `Arquivo` into a new tree for the branch and the date (its time of
  // day dropped); the tree stays in sped_fiscal() until taken with Liberar().
  void Importar(int filial, TDateTime data);
  // The same from bytes in memory (the file's bytes, with its byte-order mark if any).
  void ImportarTexto(std::string_view bytes, int filial, TDateTime data);

  Tsped_fiscal* sped_fiscal() const { return FSped.get(); }
  // Hands the tree to the caller; a tree never taken is freed with the driver.
  std::unique_ptr<Tsped_fiscal> Liberar();

  // Sets the importer's root to the driver's and runs it on the field list.
  void ExecutarImportador(TTulvoSpedFiscalImportar_Base& importador, const TDelimitador& campos);

 private:
  // `arquivo`: the open file being read, or nothing for bytes in memory.
  void Executar(TLeitorLinhasEFD& leitor, int filial, TDateTime data, std::FILE* arquivo);
  void Mostrar(std::string_view texto);

  std::unique_ptr<Tsped_fiscal> FSped;
  std::string FUltimoTexto;
};
