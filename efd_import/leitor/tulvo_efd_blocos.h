#pragma once
// The record importers of blocks 0, 1, C, D, E, G and H. Each one turns one
// line into one entity under the last entity of the level above; the record
// routines are generated from the record table efd_writer/data/registros.tsv
// (efd_writer/tools/gen_importadores.py).
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "efd_import/leitor/tulvo_efd_base.h"

// The generated record routines, one dispatcher per block: true when the
// block knows the code (exact, case-sensitive), which then has been read.
namespace TulvoEFDRegistros {
bool Bloco0(TTulvoSpedFiscalImportar_Base& r, std::string_view reg);
bool Bloco1(TTulvoSpedFiscalImportar_Base& r, std::string_view reg);
bool BlocoC(TTulvoSpedFiscalImportar_Base& r, std::string_view reg);
bool BlocoD(TTulvoSpedFiscalImportar_Base& r, std::string_view reg);
bool BlocoE(TTulvoSpedFiscalImportar_Base& r, std::string_view reg);
bool BlocoG(TTulvoSpedFiscalImportar_Base& r, std::string_view reg);
bool BlocoH(TTulvoSpedFiscalImportar_Base& r, std::string_view reg);
// Every record code read from the file, in table order.
const std::vector<std::string_view>& Codigos();
// The field that item `item` of a line of `reg` is read into, for the
// record's shape the importer reads (nullptr past its fields or for an
// unknown code).
const TCampoRegistro* Campo(const TTulvoSpedFiscalImportar_Base& r, std::string_view reg, int item);
// The record a record of `reg` stands under (empty at the root or for an unknown code).
std::string_view Pai(std::string_view reg);
// A layout the program reads ("001" to "016"), and the refusal of another.
bool LeiauteConhecido(std::string_view versao);
std::string LeiauteDesconhecido(std::string_view versao);
// The routine's failure in the layout's terms (TTulvoSpedFiscalImportar_Base::FalhaRegistro).
[[noreturn]] void Falha(const TTulvoSpedFiscalImportar_Base& r, const std::exception& e);
}  // namespace TulvoEFDRegistros

#define TV_EFD_BLOCO(classe, funcao)                                     \
  class classe : public TTulvoSpedFiscalImportar_Base {                  \
   public:                                                               \
    void AnalisaRegistro(const TDelimitador& inDelimitador) override {   \
      TTulvoSpedFiscalImportar_Base::AnalisaRegistro(inDelimitador);     \
      try {                                                              \
        ConferirRegistro(TulvoEFDRegistros::funcao(*this, LerRegistro())); \
      } catch (const std::exception& e) {                                \
        TulvoEFDRegistros::Falha(*this, e);                              \
      }                                                                  \
    }                                                                    \
  };

TV_EFD_BLOCO(TTulvoSpedFiscalImportarBloco_0, Bloco0)
TV_EFD_BLOCO(TTulvoSpedFiscalImportarBloco_1, Bloco1)
TV_EFD_BLOCO(TTulvoSpedFiscalImportarBloco_C, BlocoC)
TV_EFD_BLOCO(TTulvoSpedFiscalImportarBloco_D, BlocoD)
TV_EFD_BLOCO(TTulvoSpedFiscalImportarBloco_E, BlocoE)
TV_EFD_BLOCO(TTulvoSpedFiscalImportarBloco_G, BlocoG)
TV_EFD_BLOCO(TTulvoSpedFiscalImportarBloco_H, BlocoH)

#undef TV_EFD_BLOCO
