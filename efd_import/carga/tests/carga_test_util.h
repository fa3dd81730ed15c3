#pragma once
// The reader's test helpers, and the writer set and loaded as the program does.
#include <cstddef>

#include "efd_import/carga/carregar.h"
#include "efd_import/leitor/tests/efd_import_test_util.h"
#include "efd_writer/zava_spedfiscal.h"

namespace EFDImportTeste {

// The writer set as the program sets it, its records discarded.
inline void Configurar(TZAVaSPEDFiscal& escritor) {
  escritor.SetDelimitador("|");
  escritor.SetReplaceDelimitador(false);
  escritor.SetTrimString(true);
  escritor.SetCurMascara("#0.00");
  escritor.CancelaGeracao();
}

// The writer set as the program sets it, then loaded from the tree with block
// C's documents in batches of `lote` (0: all at once), the later ones written
// by `trabalhadores` threads (-1: the machine's choice).
inline void Carregar(TZAVaSPEDFiscal& escritor, Tsped_fiscal& arvore, TDateTime data, size_t lote = 1000,
                     int trabalhadores = -1) {
  Configurar(escritor);
  TTulvoSpedFiscalCarregar carga;
  carga.sped_fiscal = &arvore;
  carga.ZAVaSPEDFiscal = &escritor;
  carga.LoteC100 = lote;
  carga.Trabalhadores = trabalhadores;
  carga.Carregar(1, data);
}

}  // namespace EFDImportTeste
