// The program's run steps. Each subsystem replaces its own placeholder below
// with its real step (and adds its #include); nothing else in the frame
// changes.
#include <string_view>

#include "efd_import/carga/carregar.h"
#include "efd_import/carga/importar_bloco_k.h"
#include "efd_import/carga/municipio.h"
#include "efd_import/leitor/tulvo_efd_importar.h"
#include "efd_writer/zava_spedfiscal.h"
#include "frame/atualizacao_versao.h"
#include "frame/mensagem.h"
#include "frame/tela_aguarde.h"
#include "frame/tulvo_config.h"
#include "frame/tulvo_run_steps.h"
#include "frame/tulvo_util.h"
#include "sped_model/banco/dm_calvex.h"
#include "sped_model/entidades/sped_entities.h"

TTulvoRunSteps PassosPadrao() {
  TTulvoRunSteps p;

  // ---- ERP data module (reads "SERVIDOR.INI") ----
  // The block K builder works through it; the ERP's general tables lie in
  // the same folder. Bad settings are shown at once and end the run before
  // the input is touched, with the loader's message in the result file.
  p.CriarModuloDados = [](const std::filesystem::path& pastaErp) -> std::shared_ptr<void> {
    TTabelasGeraisXML::DefinirPastaErp(pastaErp);
    try {
      auto dm = std::make_shared<TDMCalvex>(pastaErp, [pastaErp](std::string_view cifrado) {
        std::string texto = TTulvoUtil::Criptografia("D", cifrado);
        // Another key than the one that enciphered the file gives scrambled
        // text, which would be tried as the database user.
        if (!TTulvoUtil::TextoDecifrado(texto))
          throw Exception("A chave de criptografia de " + TulvoConfig::Arquivo().string() + " não corresponde à de " +
                          (pastaErp / TDMCalvex::kServidorIni).string() +
                          ": o usuário e a senha do banco de dados não podem ser decifrados com ela.");
        return texto;
      });
      TulvoBlocoK::DefinirModuloDados(dm);
      return dm;
    } catch (const std::exception& e) {
      // Where the ERP's folder came from, when the installation did not say.
      const std::string nota = TulvoConfig::NotaPastaErp();
      if (nota.empty()) {
        TMensagem::MsgTulvoErro(e.what(), "");
        throw;
      }
      const std::string texto = e.what() + (" " + nota);
      TMensagem::MsgTulvoErro(texto, "");
      throw Exception(texto);
    }
  };

  // ---- self-update check ----
  p.AtualizarVersao = AtualizarVersaoTulvoSped;

  // ---- import (EFD reader; it runs the block K builder once at its end) ----
  p.Importar = [](const std::filesystem::path& arquivo, int filial, TDateTime data) {
    TTulvoSpedFiscalImportar imp;
    imp.Arquivo = arquivo.string();
    // Block C's documents are read again from the file while they are
    // written: the tree never holds them all (the input stays in place until
    // the new file is complete).
    imp.AdiarC100 = true;
    imp.Progresso = [](std::string_view t) { TTelaAguarde::GetInstance().MsgInformacao(t); };
    // ---- block K builder (installed into the importer) ----
    imp.BlocoK = TulvoBlocoK::GanchoPadrao();
    imp.Importar(filial, data);
    return TArvoreSped(imp.Liberar().release(), [](Tsped_fiscal* s) { delete s; });
  };

  // ---- loading into the writer ----
  p.Carregar = [](TZAVaSPEDFiscal& escritor, Tsped_fiscal* arvore, int filial, TDateTime data) {
    TTulvoSpedFiscalCarregar carga;
    carga.sped_fiscal = arvore;
    carga.ZAVaSPEDFiscal = &escritor;
    carga.Progresso = [](std::string_view t) { TTelaAguarde::GetInstance().MsgInformacao(t); };
    carga.Carregar(filial, data);
  };

  return p;
}
