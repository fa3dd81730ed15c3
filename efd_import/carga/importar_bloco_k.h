#pragma once
// The block K builder: after the input file has been read, block K (K001,
// and for a branch that keeps block K also K100, K200 and K280) is built from
// the ERP database, the stock that open production orders left with other
// parties is split out of the own K200 and H010 lines, and every item, unit
// and participant these records name is added to block 0 (0200, 0190, 0150)
// when the tree lacks it. Every value is bound; the only piece spliced into
// an SQL text is the quantity column, chosen from a fixed pair.
//
//   TTulvoSpedFiscalImportar imp;
//   imp.BlocoK = TulvoBlocoK::Gancho(dm);   // dm: the ERP data module
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "efd_import/leitor/tulvo_efd_base.h"

class TDMCalvex;

class TTulvoSpedFiscalImportarBloco_K : public TTulvoSpedFiscalImportar_Base {
 public:
  explicit TTulvoSpedFiscalImportarBloco_K(TDMCalvex& dm) : FDM(dm) {}

  // The base's analysis (the list is ignored), then GerarBlocoK.
  void AnalisaRegistro(const TDelimitador& inDelimitador) override;

  void GerarBlocoK();
  void GerarRegistroK100();
  void GerarEstoque();
  void GerarRegistroK200();
  void SepararEstoqueTerceiros();
  void GerarRegistroK280();
  // The date of the branch's last inventory before the period, or the end of
  // the month before it.
  TDateTime DataUltimoInventario();
  // Adds the item's 0200 (and its 0190); the failure's message, empty on success.
  std::string IncluirItem(std::string_view codigo);
  void IncluirUnidade(std::string_view unidade);
  // Adds the participant's 0150. The code is compared as text with the codes
  // the tree holds; one the ERP does not have fails with "Participante Não
  // Encontrado " + code, a city that "TabelasGerais.xml" lacks with
  // "Município Não Encontrado em TabelasGerais.xml: " + city + "/" + state.
  void IncluirParticipante(std::string_view codigo);

 private:
  TDMCalvex& FDM;
};

namespace TulvoBlocoK {
// The item code of an ERP item number: left-filled with '0' to 13 characters
// (a longer text keeps its last 13).
std::string CodigoItem(std::string_view matricula);
// Runs the builder once on the tree.
void GerarBlocoK(Tsped_fiscal& sped_fiscal, TDMCalvex& dm);
// The import driver's block K hook for the data module (kept alive by the hook).
std::function<void(Tsped_fiscal&)> Gancho(std::shared_ptr<TDMCalvex> dm);

// The process's one data module, as the program creates it at start-up (not
// owned here), and the hook that builds block K through it. When the module
// could not be created, `falha` is why: the hook then fails with it (else
// with "Módulo de dados do ERP não foi criado.").
void DefinirModuloDados(std::weak_ptr<TDMCalvex> dm, std::string falha = {});
std::function<void(Tsped_fiscal&)> GanchoPadrao();
}  // namespace TulvoBlocoK
