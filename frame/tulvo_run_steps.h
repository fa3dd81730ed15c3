#pragma once
// The run's steps that other subsystems provide. The run (frm_principal.h)
// calls them in this order: CriarModuloDados at start-up, AtualizarVersao
// before the arguments are checked, then Importar and Carregar. The program's
// steps are made by PassosPadrao() in frame/tulvo_run_steps.cpp, the only
// file to edit when a subsystem plugs in; tests build their own.
//
// Every step reports a failure by raising (Exception with a Portuguese
// message and, where it has one, the number for the result file); a step
// shows its progress through TTelaAguarde::GetInstance().MsgInformacao.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "helpers/core_types.h"

class Tsped_fiscal;     // root of the entity tree
class TZAVaSPEDFiscal;  // the EFD writer component

// The tree's root as handed from the importer to the run, which frees it at
// the end of the run through the deleter the importer put in (the run never
// needs the tree's definition). Empty when the import built nothing.
using TArvoreSped = std::unique_ptr<Tsped_fiscal, void (*)(Tsped_fiscal*)>;
inline TArvoreSped ArvoreVazia() { return TArvoreSped(nullptr, [](Tsped_fiscal*) {}); }

struct TTulvoRunSteps {
  // Creates the ERP data module, which reads "SERVIDOR.INI" from
  // `pastaErp` (the ERP's program folder) and prepares, without opening,
  // its database connection. The returned object is kept alive until the
  // run ends; a failure here ends the run before the input file is touched.
  std::function<std::shared_ptr<void>(const std::filesystem::path& pastaErp)> CriarModuloDados;

  // The self-update check. `executavel` is the program's full path. True
  // when the new release's restart was started (the run then writes "-2").
  std::function<bool(const std::filesystem::path& executavel)> AtualizarVersao;

  // Reads the EFD file into a new entity tree for the branch; `data` is the
  // last moment of the chosen month. Builds block K from the ERP database.
  // On failure the importer frees whatever it built.
  std::function<TArvoreSped(const std::filesystem::path& arquivo, int filial, TDateTime data)>
      Importar;

  // Loads the tree (possibly empty) into the writer, whose records were
  // discarded just before; sets the writer's DT_INI and DT_FIN.
  std::function<void(TZAVaSPEDFiscal& escritor, Tsped_fiscal* arvore, int filial, TDateTime data)>
      Carregar;
};

// The program's steps (frame/tulvo_run_steps.cpp).
TTulvoRunSteps PassosPadrao();
