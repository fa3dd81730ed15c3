#pragma once
// The ERP data module: the connection to the ERP's PostgreSQL database,
// configured from the ERP's "SERVIDOR.INI", its searches on the ERP tables
// and the production-order editing (dm_calvex_ordprod.cpp).
//
// The frame creates one TDMCalvex at start-up from the ERP's program folder
// and the cipher that deciphers the user and password of "SERVIDOR.INI":
//
//   auto dm = std::make_shared<TDMCalvex>(TulvoConfig::PastaProgramasErp(),
//       [](std::string_view s) { return TTulvoUtil::Criptografia("D", s); });
//
// A bad settings file makes the constructor raise Exception with the
// loader's message ("Server inválido no arquivo (...)..."); the connection is
// configured but not opened: it opens on the first query. Deciphered values
// never appear in a message.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/db.h"

class TTulvoPGCalvex {
 public:
  TTulvoPGCalvex() = delete;
  // Deciphers one enciphered value of "SERVIDOR.INI" (the program's text cipher, action "D").
  using TDecifrador = std::function<std::string(std::string_view cifrado)>;

  // Configures pConnection (PostgreSQL) from the settings file at
  // pServidorIni, section "PGSQL"; nothing on the connection changes unless
  // every check passes. Does not open the connection.
  static void CarregaServidorIni(tv::db::TDbConnection& pConnection, const std::string& pServidorIni,
                                 const TDecifrador& pDecifrar);
};

// An item of a plain list that stands for a combo box.
struct TItemCombo {
  std::string texto;
  int valor = 0;
};
struct TListaCombo {
  std::vector<TItemCombo> Items;
  int ItemIndex = -1;
};

class TDMCalvex {
 public:
  // Reads pastaErp / "SERVIDOR.INI" and saves the base texts.
  TDMCalvex(const std::filesystem::path& pastaErp, TTulvoPGCalvex::TDecifrador pDecifrar);
  // Without a settings file: the caller configures Connection (tests, SQLite).
  TDMCalvex();
  ~TDMCalvex();
  TDMCalvex(const TDMCalvex&) = delete;
  TDMCalvex& operator=(const TDMCalvex&) = delete;

  static constexpr const char* kServidorIni = "SERVIDOR.INI";

  tv::db::TDbConnection Connection;
  tv::db::TDbQuery Command{Connection};

  tv::db::TDbQuery qyCadSys{Connection}, qyCadFil{Connection}, qyCadCli{Connection}, qyCadfun{Connection},
      qyCadNot{Connection}, qyCadOpe{Connection}, qyCadPre{Connection}, qyCadPro{Connection},
      qyCadProEstSal{Connection}, qyEstSal{Connection}, qyEstSim{Connection}, qyEstMov{Connection},
      qyEstImo{Connection}, qyPedntf{Connection};
  tv::db::TDbQuery qyOrdProd{Connection}, qyOrdProd_Item{Connection}, qyOrdProd_MatPri{Connection},
      qyOrdProd_Recla{Connection}, qyOrdProd_Retra{Connection}, qyOrdprod_RegK280{Connection},
      qyOrdprod_Config{Connection}, qyRegprod_Item{Connection}, qyRegprod_Matpri{Connection};

  // Base texts: every search starts again from these.
  std::string SqlCadSys, SqlCadFil, SqlCadFun, SqlCadCli, SqlCadNot, SqlCadOpe, SqlCadPre, SqlCadPro,
      SqlCadProEstSal, SqlEstSal, SqlEstSim, SqlPedntf, SqlEstMov, SqlEstImo, SqlOrdProd, SqlOrdProd_Item,
      SqlOrdProd_MatPri, SqlOrdProd_Recla, SqlOrdProd_Retra, SqlOrdProd_RegK280;

  // ---- searches (every value bound) ----
  void BuscarCadSys(bool abrir);
  void BuscarCadFil(bool abrir, int filial);
  void BuscarCadCli(bool abrir, int cliente);
  void BuscarCadFun(bool abrir, int funcionario);
  void BuscarCadOpe(bool abrir, int operacao);
  void BuscarCadPre(bool abrir, int prevenda, const std::string& serie);
  void BuscarCadPro(bool abrir, int matricula);
  void BuscarEstSal(bool abrir, int matricula, int filial);
  void BuscarEstMov(bool abrir, int filial, int pedido, const std::string& serie);
  // lancamento below 0 leaves the launch number out of the filter.
  void BuscarEstImo(bool abrir, int filial, int pedido, const std::string& serie, int lancamento);
  void BuscarCadNot(bool abrir, int filial, int nota_fiscal, const std::string& modelo, const std::string& serie);
  // The purchase invoices of the branch (the ERP names no item table that
  // would let matricula narrow them; it is bound but filters nothing).
  void BuscarPedntf(bool abrir, int matricula, int filial);

  // ---- production orders (no caller in TulvoSped) ----
  // Code lists (cod, desc).
  tv::db::TMemTable mtOrdprod_Status, mtOrdprod_IND_EST;
  // Clones of the item and raw-material rows taken when saving; their
  // Changes() are the modified, inserted and deleted rows.
  tv::db::TMemTable mtOrdProd_Item, mtRegprod;
  bool mtOrdProd_ItemAberto = false, mtRegprodAberto = false;

  // Opens the order `id` with its items and their raw materials.
  void AbrirOrdProd(int id);
  // Appends a new order (status 1, a new id) for the branch and opens its empty item list.
  void NovaOrdProd(int filial);
  // Appends an item to produce to the current order.
  void IncluirOrdProdItem(int matricula, double requisitada);
  // Cancels the pending changes of the order and its items.
  void CancelarOrdProd();
  // Saves the current order and its items and reserves the raw materials,
  // all in one transaction: false, with nothing saved and the changes kept,
  // on any failure (UltimoErro has the message).
  bool GravarOrdProd();
  // Opens the production record `id` with its raw materials (-1: empty sets
  // for a new record of the current order).
  void AbrirRegProd(int id = -1);
  // Appends a production record of the current order.
  void IncluirRegprodItem(int matricula, double qtd, TDateTime data);
  // Appends a raw-material row for `matricula` to the current production record.
  void IncluirRegprodMatpri(int matricula, double qtd);
  // Saves the current production record and its raw materials and releases
  // their reservation, in one transaction; the record sets are closed after.
  bool GravarRegProd();
  void ReservaEstoqueMatPrima(int matricula, double reserva);
  bool ReservaEstoqueMatPrimaItens();
  bool RemoveEstoqueMatPrimaItens();
  // Deletes the order `id` (releasing its reservations when it is open) with
  // its items and production records, in one transaction.
  void DeletaOrdProd(int id);
  void FecharOrdProd();
  bool ValidarNotaCadnot(int filial, int nota_fiscal, const std::string& modelo, const std::string& serie);
  bool ValidarNotaPedNtf(int filial, int nota_fiscal, int pedido, int fornecedor, const std::string& modelo,
                         const std::string& serie);
  void CarregaStatusCombo(TListaCombo& cb, bool todos);
  // Listings.
  void AbrirOrdProdRecla();
  void AbrirOrdProdRetra();
  void AbrirOrdprodRegK280();
  void AbrirOrdprodConfig();
  void AbrirCadProEstSal(int filial);

  const std::string& UltimoErro() const { return FUltimoErro; }

 private:
  void SalvarTextosBase();
  void Reiniciar(tv::db::TDbQuery& qy, const std::string& base);
  void AbrirDetalhesOrdProd();
  int FilialOrdemAtual() const;
  std::string FUltimoErro;
};
