#pragma once
// TTulvoDataSet: the query, identifier and probe helper of the ERP data
// module, the production-order editing and the block K builder. Class methods
// only; every method works on the connection it is given (PostgreSQL "PG" or
// SQLite "SQLite").
//
// Every value is bound. A table, column, index, sequence or constraint name
// that an operation splices into SQL text is checked against
// ^[A-Za-z_][A-Za-z0-9_]*$ and quoted before anything is sent (anything else
// raises tv::db::EDatabaseError); a column type must be one of the known type
// names (TiposColunaConhecidos).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/modo_busca.h"
#include "platform/db/db.h"

enum class TTipoValorCampo { mString, mInteiro, mFloat, mBoolean, mSmallInt, mInt64 };

enum class TFlagFiltro {
  mExato,
  mLikeInicio,
  mLikeFim,
  mLikeAmbos,
  mMenorQue,
  mMenorIguaQue,
  mMaiorQue,
  mMaiorIgualQue,
  mContem,
  mNaoContem,
  mISNull,
  mISNotNull
};

enum class TTipoComando { tcInserir, tcUpdate, tcExcluir };

// The state of a data set, as far as StateDataToTipoComando needs it.
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

// One filter: column, value as text, the value's kind and the comparison.
struct TFiltros {
  std::string campo;
  std::string Valor;
  TTipoValorCampo TipoValor = TTipoValorCampo::mString;
  TFlagFiltro FlagFiltro = TFlagFiltro::mExato;
};

class TRetornoOperadorFiltro {
 public:
  static std::string OperadorToString(TFlagFiltro pFlag);
  // The value to bind for a filter: for mString the text (with '%' for the
  // like flags); other kinds converted to their number or Boolean.
  static tv::db::TDbValue FlagOperadorLike(TFlagFiltro pFlag, const std::string& pValor,
                                            TTipoValorCampo pTipo);
};

// A script the program itself carries: only a string literal (a constant
// expression) can make one, so no text from outside can be run as a script.
class TScriptFixo {
 public:
  template <size_t N>
  consteval TScriptFixo(const char (&texto)[N]) : FTexto(texto, N - 1) {}
  std::string_view Texto() const { return FTexto; }

 private:
  std::string_view FTexto;
};

// A grid column as a plain description: the field it shows and its caption.
struct TColunaGrid {
  std::string campo;
  std::string titulo;
};

class TTulvoDataSet {
 public:
  TTulvoDataSet() = delete;
  using TQuery = std::unique_ptr<tv::db::TDbQuery>;

  // ---- used by the program ----
  // A new query on the connection; the caller owns it (FreeAndNilQuery).
  static bool CriarQry(TQuery& pFDQry, tv::db::TDbConnection& pConexao, bool pCachedUpdates = false);
  static void FreeAndNilQuery(TQuery& qy);
  // True for a table or view of that name (compared as written) in the
  // connection's search path; an index, sequence or other object answers false.
  static bool ExisteTabela(const std::string& pTabela, tv::db::TDbConnection& pConexao);
  // The next value of the sequence (PostgreSQL).
  static int64_t NovoID(const std::string& pSeq, tv::db::TDbConnection& pConexao);

  // ---- the rest of the helper ----
  static bool Ping(tv::db::TDbConnection& pConexao, std::string& pMsg);
  // MAX(campo) + 1, or 1 on an empty table; pWhere narrows the rows with
  // bound conditions (the filters' rules of GerarFiltros).
  static int64_t ProximoIDCampo(const std::string& pTabela, const std::string& pCampo,
                                tv::db::TDbConnection& pConexao, const std::vector<TFiltros>& pWhere = {});
  static bool ExisteColuna(const std::string& pTabela, const std::string& pColuna, tv::db::TDbConnection& pConexao);
  static bool ExisteColunaSQLite(const std::string& pTabela, const std::string& pColuna,
                                 tv::db::TDbConnection& pConexao);
  static bool ExisteProcedure(const std::string& pProcedure, tv::db::TDbConnection& pConexao);
  static bool ExisteIndex(const std::string& pTabela, const std::string& pIndexNome, tv::db::TDbConnection& pConexao);
  static bool ExcluirIndex(const std::string& pTabela, const std::string& pIndexNome, tv::db::TDbConnection& pConexao);
  static bool ExisteForeinKey(const std::string& pNome, tv::db::TDbConnection& pConexao);
  static bool RodarScript(TScriptFixo pScript, tv::db::TDbConnection& pConexao);
  // The text (not run) that adds the column when it is missing.
  static std::string SQLNovaColunaSeNaoExistir(const std::string& pTabela, const std::string& pColuna,
                                               const std::string& pTipo);
  static TTipoComando StateDataToTipoComando(TDataSetState pState);
  static bool ColunaDoTipo(const std::string& pTabela, const std::string& pColuna, const std::string& pTipoColuna,
                           tv::db::TDbConnection& pConexao, TModeBusca pOperador);
  static double ColunaTamanho(const std::string& pTabela, const std::string& pColuna, tv::db::TDbConnection& pConexao);
  static bool ColunaEstaNotNULL(const std::string& pTabela, const std::string& pColuna,
                                tv::db::TDbConnection& pConexao);
  static bool ExcluirTabela(const std::string& pTabela, tv::db::TDbConnection& pConexao);
  static bool ExcluirColuna(const std::string& pTabela, const std::string& pColuna, tv::db::TDbConnection& pConexao);
  static bool ExcluirRegistro(const std::string& pTabela, const std::string& pColunaWhere,
                              const std::string& pValorWhere, tv::db::TDbConnection& pConexao);
  static bool ExcluirRegistro(const std::string& pTabela, const std::string& pColunaWhere, int64_t pValorWhere,
                              tv::db::TDbConnection& pConexao);
  static bool NovaColuna(const std::string& pTabela, const std::string& pColuna, const std::string& TipoColuna,
                         tv::db::TDbConnection& pConexao);
  static bool AlterarColuna(const std::string& pTabela, const std::string& pColuna, const std::string& Alteracao,
                            tv::db::TDbConnection& pConexao);
  // A new random GUID, "{XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}".
  static std::string GetGUID();
  // The dump tool: the configured path when that file exists, else empty.
  // Never derived from what the server answers.
  static std::string GetPGDump(tv::db::TDbConnection& pConexao, const std::filesystem::path& pFerramentaConfigurada);
  // Copies the current row of the origin into the current row of the
  // destination, by position.
  static bool CopiarRegistroTabela(const tv::db::TMemTable& aDtOrigem, tv::db::TMemTable& aMemDest);
  // The memory table's current row into the query's current row, for each
  // position whose field names agree (ignoring case), "ID" excepted.
  static void TrazerDadosFDQuery(tv::db::TMemTable& pFD, const tv::db::TMemTable& pTbl);
  // Every row of the query appended to the memory table, by matching positions.
  static bool TrazerDadosDataSet(const tv::db::TMemTable& pFD, tv::db::TMemTable& pTbl);
  // Every value re-read through its typed accessor (numbers and Booleans as
  // four-decimal currency, as the data layer's typed fields do).
  static bool AcertaTypeCampos(tv::db::TMemTable& pDataSet);
  // Appends " and (<campo> <operator> (:pFiltroN))" for each filter with a
  // column and a value, each with its own bound parameter.
  static bool GerarFiltros(tv::db::TDbQuery& FD, const std::vector<TFiltros>& pFiltros);
  // The fields of the table whose upper-cased name is in StringsCampos.
  static std::vector<TColunaGrid> MontaColunaGrid(const tv::db::TMemTable& FDM,
                                                  const std::vector<std::string>& StringsCampos);

  // The column type names NovaColuna, AlterarColuna and
  // SQLNovaColunaSeNaoExistir accept ("varchar(60)", "numeric(15,4)", ...).
  static bool TipoColunaConhecido(const std::string& pTipo);
};
