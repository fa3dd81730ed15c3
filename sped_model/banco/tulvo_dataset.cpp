/*
 * Builds and runs the small database jobs of the program: catalogue probes, schema changes, next
 * ids, filters and copies between memory tables. Object names and column types cannot be bound as
 * parameters, so a name is checked and quoted by Ident before it enters a statement and a type
 * must pass TipoColunaConhecido; values travel in TDbParams. Most schema changes first ask one of
 * the Existe methods and then send their statement through Run. ProximoIDCampo and GerarFiltros
 * share Condicoes, which turns a list of filters into conditions with numbered parameters.
 */
#include "sped_model/banco/tulvo_dataset.h"

#include <random>
#include <regex>

#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "sped_model/banco/dm_calvex_tabelas.h"

using tv::db::EDatabaseError;
using tv::db::TDbConnection;
using tv::db::TDbDriver;
using tv::db::TDbParams;
using tv::db::TDbQuery;
using tv::db::TDbValue;
using tv::db::TMemTable;

namespace {

// Checked and quoted; refused (EDatabaseError) before any SQL is built.
std::string Ident(const std::string& name) { return tv::db::QuoteIdent(name); }
// For names that are going to be bound or placed in a literal: the check is wanted, the quoted
// form is not.
void CheckIdent(const std::string& name) { (void)tv::db::QuoteIdent(name); }
// A plain name as PostgreSQL stores it (unquoted names fold to lower case).
std::string Folded(const std::string& name) {
  CheckIdent(name);
  return tv::LowerAscii(name);
}

TDbConnection::Result Run(TDbConnection& c, const std::string& sql, const TDbParams& p = TDbParams()) {
  return c.Execute(sql, p);
}

// The type is pasted into the DDL as it stands, so each method that takes one calls this before
// building its statement.
void CheckTipo(const std::string& tipo) {
  if (!TTulvoDataSet::TipoColunaConhecido(tipo))
    throw EDatabaseError("Tipo de coluna desconhecido: \"" + tipo + "\".");
}

// " and (<campo> <op> (:pFiltroN))" per usable filter, each with its own parameter.
std::string Condicoes(const std::vector<TFiltros>& filtros, TDbParams& params, int n = 0) {
  // n is how many pFiltro numbers are already taken. With n = 0, unidade = "UN" gives :pFiltro1
  // and the next bound filter :pFiltro2. Each condition begins with and, so the caller must supply
  // a where.
  std::string sql;
  for (const TFiltros& f : filtros) {
    // This comes before the name check, so an incomplete filter is dropped without an error. It
    // also applies to IS NULL and IS NOT NULL, which therefore need some non-empty Valor to take
    // effect.
    if (f.campo.empty() || f.Valor.empty()) continue;
    // Can throw after earlier filters have already added parameters, so callers pass in a set they
    // can throw away.
    const std::string campo = Ident(f.campo);
    if (f.FlagFiltro == TFlagFiltro::mISNull || f.FlagFiltro == TFlagFiltro::mISNotNull) {
      // These take no value: a bound operand after IS NULL is no valid SQL.
      sql += "\n and (" + campo + TRetornoOperadorFiltro::OperadorToString(f.FlagFiltro) + ")";
      continue;
    }
    // Counted here and not at the top of the loop, so that skipped filters and null tests leave no
    // gap in the numbers.
    const std::string nome = "pFiltro" + std::to_string(++n);
    params.Set(nome, TRetornoOperadorFiltro::FlagOperadorLike(f.FlagFiltro, f.Valor, f.TipoValor));
    // The brackets round the parameter are required by in and not in, and do no harm to the other
    // operators.
    sql += "\n and (" + campo + TRetornoOperadorFiltro::OperadorToString(f.FlagFiltro) + "( :" + nome + " ) )";
  }
  return sql;
}

}  // namespace

// ---- TRetornoOperadorFiltro ----

std::string TRetornoOperadorFiltro::OperadorToString(TFlagFiltro pFlag) {
  // The enum value is the index into kOperadores, so the two must keep the same order.
  return std::string(DMCalvexTabelas::kOperadores[static_cast<int>(pFlag)].texto);
}

TDbValue TRetornoOperadorFiltro::FlagOperadorLike(TFlagFiltro pFlag, const std::string& pValor,
                                                  TTipoValorCampo pTipo) {
  // The flag matters for text alone, where it decides about wildcards; the other types are
  // converted whatever the operator. A value that does not convert throws.
  switch (pTipo) {
    case TTipoValorCampo::mString:
      switch (pFlag) {
        case TFlagFiltro::mExato: return TDbValue(pValor);
        case TFlagFiltro::mLikeInicio: return TDbValue(pValor + "%");
        case TFlagFiltro::mLikeFim: return TDbValue("%" + pValor);
        case TFlagFiltro::mLikeAmbos: return TDbValue("%" + pValor + "%");
        // Comparisons and lists compare with the value itself (an empty text
        // here would filter on "" instead of what was asked for).
        default: return TDbValue(pValor);
      }
    case TTipoValorCampo::mInteiro: return TDbValue(static_cast<int64_t>(tv::StrToInt(pValor)));
    case TTipoValorCampo::mSmallInt: {
      int v = tv::StrToInt(pValor);
      return TDbValue(static_cast<int64_t>(static_cast<int16_t>(v)));
    }
    case TTipoValorCampo::mInt64: return TDbValue(tv::StrToInt64(pValor));
    case TTipoValorCampo::mFloat: return TDbValue(tv::StrToFloat(pValor));
    case TTipoValorCampo::mBoolean: {
      // Blanks and case are ignored, so " true " is accepted.
      std::string u = tv::UpperAscii(tv::Trim(pValor));
      if (u == "TRUE" || u == "-1" || u == "1") return TDbValue(true);
      if (u == "FALSE" || u == "0") return TDbValue(false);
      // Anything else is an error, not false: a mistyped value would otherwise filter for the
      // opposite rows.
      throw EConvertError("'" + pValor + "' is not a valid boolean value");
    }
  }
  // Each case above returns or throws, so this null is for a pTipo outside the enumerators listed.
  return TDbValue();
}

// ---- used by the program ----

bool TTulvoDataSet::CriarQry(TQuery& pFDQry, TDbConnection& pConexao, bool pCachedUpdates) {
  try {
    // Assigning to the pointer destroys any query it held before.
    pFDQry = std::make_unique<TDbQuery>(pConexao);
    pFDQry->CachedUpdates = pCachedUpdates;
    return true;
  } catch (const Exception& e) {
    // Rethrown as a plain Exception with the same text and help context. A caller therefore cannot
    // catch EDatabaseError from here.
    throw Exception(e.Message(), e.HelpContext());
  }
}

void TTulvoDataSet::FreeAndNilQuery(TQuery& qy) {
  // An empty pointer is accepted, so a second call does nothing.
  if (!qy) return;
  qy->Close();
  qy.reset();
}

bool TTulvoDataSet::ExisteTabela(const std::string& pTabela, TDbConnection& pConexao) {
  TQuery qy;
  CriarQry(qy, pConexao, false);
  // Each driver has its own catalogue. current_schemas(false) leaves out the schemas PostgreSQL
  // searches implicitly, such as pg_catalog, so the name of a system table is not found.
  if (pConexao.Driver() == TDbDriver::PG)
    // Tables, partitioned tables, views, materialised views and foreign
    // tables of the search path; indexes and sequences do not count.
    qy->SQL =
        "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relname = :tabela AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
        "AND n.nspname = ANY (current_schemas(false))";
  else
    qy->SQL = "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = :tabela";
  // Bound as given, without folding or a name check: on PostgreSQL "CADPRO" does not find cadpro.
  qy->Params.Set("tabela", pTabela);
  qy->Open();
  bool existe = !qy->IsEmpty();
  // If Open throws, this line is not reached, but the unique_ptr still releases the query.
  FreeAndNilQuery(qy);
  return existe;
}

int64_t TTulvoDataSet::NovoID(const std::string& pSeq, TDbConnection& pConexao) {
  TDbParams p;
  // The name goes as a bound value, quoted as the identifier it must be.
  p.Set("seq", Ident(pSeq));
  // The cast reads the bound text as an identifier, quotes included. nextval advances the sequence
  // on each call and a rollback does not return the number, so gaps are normal.
  auto r = Run(pConexao, "select nextval(:seq::regclass)", p);
  if (r.rows.empty() || r.rows[0].empty()) throw Exception("nextval sem resultado.");
  return r.rows[0][0].AsInt64();
}

// ---- the rest ----

bool TTulvoDataSet::Ping(TDbConnection& pConexao, std::string& pMsg) {
  // Emptied first, so that text from an earlier failure does not remain after a success.
  pMsg.clear();
  try {
    // A connection that still answers is kept, along with its session.
    if (pConexao.Connected() && pConexao.Ping()) return true;
    // Otherwise the old connection is closed before a new one is opened. Anything tied to the old
    // session, such as temporary tables, is gone after this. The query that follows proves that
    // the server really answers.
    pConexao.Close();
    pConexao.Open();
    Run(pConexao, "select 1");
    return true;
  } catch (const Exception& e) {
    pMsg = e.Message();
    return false;
  }
}

// Reads the highest value and adds one. Nothing is reserved, so a second call before the insert
// gives the same number; NovoID is the one that draws from a sequence.
int64_t TTulvoDataSet::ProximoIDCampo(const std::string& pTabela, const std::string& pCampo, TDbConnection& pConexao,
                                      const std::vector<TFiltros>& pWhere) {
  TDbParams p;
  // On no rows MAX is NULL and so is NULL + 1, which coalesce turns into 1. With 1, 2 and 5 in the
  // column the result is 6.
  std::string sql = "SELECT coalesce(MAX(" + Ident(pCampo) + ") + 1, 1) FROM " + Ident(pTabela);
  std::string cond = Condicoes(pWhere, p);
  // "1 = 1" gives the first and something to attach to. When every filter was skipped there is no
  // where at all.
  if (!cond.empty()) sql += "\n where 1 = 1" + cond;
  auto r = Run(pConexao, sql, p);
  return r.rows.empty() ? 1 : r.rows[0][0].AsInt64();
}

bool TTulvoDataSet::ExisteColuna(const std::string& pTabela, const std::string& pColuna, TDbConnection& pConexao) {
  // Both names are checked before the driver is looked at, so a bad one is refused in the same way
  // on PostgreSQL and SQLite.
  CheckIdent(pTabela);
  CheckIdent(pColuna);
  if (pConexao.Driver() == TDbDriver::SQLite) return ExisteColunaSQLite(pTabela, pColuna, pConexao);
  TDbParams p;
  // Compared exactly as given, so the names must be written as the catalogue stores them, normally
  // in lower case. The search is fixed to the public schema, whereas ExisteTabela follows the
  // search path.
  p.Set("tabela", pTabela);
  p.Set("coluna", pColuna);
  return !Run(pConexao,
              "SELECT column_name FROM information_schema.columns WHERE table_schema='public' "
              "and table_name = :tabela and column_name = :coluna",
              p)
              .rows.empty();
}

bool TTulvoDataSet::ExisteColunaSQLite(const std::string& pTabela, const std::string& pColuna,
                                       TDbConnection& pConexao) {
  // Checked again because this method can also be called directly.
  CheckIdent(pTabela);
  CheckIdent(pColuna);
  // The table's own column list, with bound names (a select of an unknown
  // double-quoted column would pass in SQLite as a text literal).
  TDbParams p;
  p.Set("tabela", pTabela);
  p.Set("coluna", pColuna);
  // A database error while reading the columns counts as "not there". The name checks stand
  // outside the try, so a refused name still throws.
  try {
    // Lower case on both sides, because SQLite treats column names without regard to case.
    return !Run(pConexao, "SELECT name FROM pragma_table_info(:tabela) WHERE lower(name) = lower(:coluna)", p)
                .rows.empty();
  } catch (const EDatabaseError&) {
    return false;
  }
}

bool TTulvoDataSet::ExisteProcedure(const std::string& pProcedure, TDbConnection& pConexao) {
  CheckIdent(pProcedure);
  TDbParams p;
  p.Set("procedure", pProcedure);
  // Looks at the name alone, so a function of that name with other arguments or in another schema
  // also counts.
  auto r = Run(pConexao, "select exists(select * from pg_proc where proname = :procedure)", p);
  return !r.rows.empty() && r.rows[0][0].AsBoolean();
}

bool TTulvoDataSet::ExisteIndex(const std::string& pTabela, const std::string& pIndexNome, TDbConnection& pConexao) {
  CheckIdent(pTabela);
  CheckIdent(pIndexNome);
  TDbParams p;
  p.Set("tabela", pTabela);
  p.Set("indexnome", pIndexNome);
  return !Run(pConexao, "select indexname from pg_indexes where tablename = :tabela and indexname = :indexnome", p)
              .rows.empty();
}

bool TTulvoDataSet::ExcluirIndex(const std::string& pTabela, const std::string& pIndexNome, TDbConnection& pConexao) {
  // Quoted before the probe, so that a bad name is refused even when there is nothing to drop.
  const std::string indice = Ident(pIndexNome);
  // True means that the table has no such index afterwards, so an absent one is a success. An
  // index of that name on a different table is not dropped.
  if (!ExisteIndex(pTabela, pIndexNome, pConexao)) return true;
  Run(pConexao, "DROP INDEX " + indice);
  return true;
}

bool TTulvoDataSet::ExisteForeinKey(const std::string& pNome, TDbConnection& pConexao) {
  CheckIdent(pNome);
  TDbParams p;
  p.Set("nome", pNome);
  // The constraint is found by its name, without regard to the table it belongs to.
  return !Run(pConexao, "SELECT c.conname FROM pg_catalog.pg_constraint c WHERE c.conname = :nome", p).rows.empty();
}

bool TTulvoDataSet::RodarScript(TScriptFixo pScript, TDbConnection& pConexao) {
  // TScriptFixo cannot be made from a std::string or a const char*, so text put together at run
  // time does not get here. Failure arrives as an exception, and the return value is true
  // otherwise.
  Run(pConexao, std::string(pScript.Texto()));
  return true;
}

std::string TTulvoDataSet::SQLNovaColunaSeNaoExistir(const std::string& pTabela, const std::string& pColuna,
                                                     const std::string& pTipo) {
  // Refuses an unknown type before any text is built. The method returns the statement and does
  // not run it.
  CheckTipo(pTipo);
  // Plain identifiers only, so the names can stand inside the literals.
  const std::string tabela = Folded(pTabela), coluna = Folded(pColuna);
  // A DO block takes no parameters, which is why the names stand inside the literals. With the
  // test and the ALTER in one statement, it can be executed repeatedly. The syntax is
  // PostgreSQL's.
  return "DO $$ BEGIN IF NOT EXISTS (SELECT column_name FROM information_schema.columns WHERE "
         "table_schema='public' AND table_name='" +
         tabela + "' AND column_name='" + coluna + "') THEN " + "ALTER TABLE " + Ident(pTabela) + " ADD COLUMN " +
         Ident(pColuna) + " " + pTipo + "; " + "END IF; " + "END " + "$$";
}

TTipoComando TTulvoDataSet::StateDataToTipoComando(TDataSetState pState) {
  // Every state other than dsEdit gives an insert, dsBrowse included.
  return pState == TDataSetState::dsEdit ? TTipoComando::tcUpdate : TTipoComando::tcInserir;
}

bool TTulvoDataSet::ColunaDoTipo(const std::string& pTabela, const std::string& pColuna, const std::string& pTipoColuna,
                                 TDbConnection& pConexao, TModeBusca pOperador) {
  // The column must exist under its exact name, even when the search below uses like.
  if (!ExisteColuna(pTabela, pColuna, pConexao)) return false;
  const bool like = pOperador == TModeBusca::tmLike;
  const std::string op = like ? " like " : " = ";
  // In like mode all three values get a % on both sides: "varying" becomes "%varying%" and matches
  // "character varying". In exact mode they are bound unchanged.
  auto valor = [&](const std::string& v) { return like ? "%" + v + "%" : v; };
  TDbParams p;
  p.Set("tabela", valor(pTabela));
  p.Set("coluna", valor(pColuna));
  p.Set("tipo", valor(pTipoColuna));
  return !Run(pConexao,
              "SELECT column_name, data_type     FROM information_schema.columns WHERE          table_name " + op +
                  " :tabela and column_name   " + op + ":coluna and data_type " + op + ":tipo",
              p)
              .rows.empty();
}

double TTulvoDataSet::ColunaTamanho(const std::string& pTabela, const std::string& pColuna, TDbConnection& pConexao) {
  // Zero for a missing column; a type without a length has NULL in the catalogue and also ends as
  // 0.
  if (!ExisteColuna(pTabela, pColuna, pConexao)) return 0;
  TDbParams p;
  p.Set("tabela", pTabela);
  p.Set("coluna", pColuna);
  auto r = Run(pConexao,
               "SELECT character_maximum_length FROM information_schema.columns WHERE table_schema='public' "
               "and table_name = :tabela and column_name = :coluna",
               p);
  return r.rows.empty() ? 0 : r.rows[0][0].AsFloat();
}

bool TTulvoDataSet::ColunaEstaNotNULL(const std::string& pTabela, const std::string& pColuna,
                                      TDbConnection& pConexao) {
  // A missing column and one that allows NULL both give false.
  if (!ExisteColuna(pTabela, pColuna, pConexao)) return false;
  TDbParams p;
  p.Set("tabela", pTabela);
  p.Set("coluna", pColuna);
  return !Run(pConexao,
              "SELECT a.attname FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
              "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
              "WHERE c.relname = :tabela AND a.attname = :coluna AND a.attnotnull AND a.attnum > 0",
              p)
              .rows.empty();
}

bool TTulvoDataSet::ExcluirTabela(const std::string& pTabela, TDbConnection& pConexao) {
  const std::string tabela = Ident(pTabela);
  // A missing table is false, not an error, so a second call does no harm.
  if (!ExisteTabela(pTabela, pConexao)) return false;
  // There is no CASCADE: while other objects depend on the table, PostgreSQL refuses and the error
  // reaches the caller.
  Run(pConexao, "DROP TABLE " + tabela);
  return true;
}

bool TTulvoDataSet::ExcluirColuna(const std::string& pTabela, const std::string& pColuna, TDbConnection& pConexao) {
  // This probe also checks both names, so they are refused before the ALTER is put together.
  if (!ExisteColuna(pTabela, pColuna, pConexao)) return false;
  Run(pConexao, "ALTER TABLE " + Ident(pTabela) + " DROP COLUMN " + Ident(pColuna) + ";");
  return true;
}

bool TTulvoDataSet::ExcluirRegistro(const std::string& pTabela, const std::string& pColunaWhere,
                                    const std::string& pValorWhere, TDbConnection& pConexao) {
  TDbParams p;
  p.Set("pValorWhere", pValorWhere);
  // Deletes every row that matches. The result is true even when none did; failures are
  // exceptions.
  Run(pConexao, "DELETE FROM " + Ident(pTabela) + " WHERE " + Ident(pColunaWhere) + " = :pValorWhere ", p);
  return true;
}

bool TTulvoDataSet::ExcluirRegistro(const std::string& pTabela, const std::string& pColunaWhere, int64_t pValorWhere,
                                    TDbConnection& pConexao) {
  TDbParams p;
  // Bound as an integer, so an integer column is compared with a number and not with text.
  p.Set("pValorWhere", pValorWhere);
  Run(pConexao, "DELETE FROM " + Ident(pTabela) + " WHERE " + Ident(pColunaWhere) + " = :pValorWhere ", p);
  return true;
}

bool TTulvoDataSet::NovaColuna(const std::string& pTabela, const std::string& pColuna, const std::string& TipoColuna,
                               TDbConnection& pConexao) {
  // The order decides the answer: an empty type is false, an unknown type throws even if the
  // column is already there, and an existing column is false.
  if (TipoColuna.empty()) return false;
  CheckTipo(TipoColuna);
  if (ExisteColuna(pTabela, pColuna, pConexao)) return false;
  Run(pConexao, "ALTER TABLE " + Ident(pTabela) + " ADD COLUMN " + Ident(pColuna) + " " + TipoColuna + ";");
  return true;
}

bool TTulvoDataSet::AlterarColuna(const std::string& pTabela, const std::string& pColuna, const std::string& Alteracao,
                                  TDbConnection& pConexao) {
  if (Alteracao.empty()) return false;
  CheckTipo(Alteracao);
  if (!ExisteColuna(pTabela, pColuna, pConexao)) return false;
  // Alteracao is a type name and nothing more. Without a USING clause PostgreSQL must be able to
  // convert the old values by itself, otherwise it refuses the change.
  Run(pConexao, "ALTER TABLE " + Ident(pTabela) + " ALTER COLUMN " + Ident(pColuna) + " TYPE " + Alteracao + ";");
  return true;
}

std::string TTulvoDataSet::GetGUID() {
  try {
    std::random_device rd;
    unsigned char b[16];
    // Each draw gives 32 bits, which are spread over four bytes, lowest first.
    for (int i = 0; i < 16; i += 4) {
      uint32_t v = rd();
      for (int k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    // Keeps the low half of the byte and sets the high half to 4: 0xB7 becomes 0x47.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    // Keeps the low six bits and sets the top two to binary 10: 0xD3 becomes 0x93. The digit
    // printed is therefore 8, 9, A or B.
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char* hex = "0123456789ABCDEF";
    std::string s = "{";
    for (int i = 0; i < 16; ++i) {
      // A dash before bytes 4, 6, 8 and 10 gives groups of 8, 4, 4, 4 and 12 digits.
      if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
      s += hex[b[i] >> 4];
      s += hex[b[i] & 0x0F];
    }
    return s + "}";
  } catch (const std::exception&) {
    // Without a source of random numbers the result is an empty string, which the caller has to
    // test for.
    return {};
  }
}

std::string TTulvoDataSet::GetPGDump(TDbConnection&, const std::filesystem::path& pFerramentaConfigurada) {
  // With an error code the file check reports a problem as false instead of throwing.
  std::error_code ec;
  if (pFerramentaConfigurada.empty() || !std::filesystem::is_regular_file(pFerramentaConfigurada, ec)) return {};
  return pFerramentaConfigurada.string();
}

bool TTulvoDataSet::CopiarRegistroTabela(const TMemTable& aDtOrigem, TMemTable& aMemDest) {
  // A destination that stands past its last row, or has none, offers no row to write into.
  if (aMemDest.Eof()) throw Exception("Tabela de Destino não está em Edição.");
  // The current values are kept so that a failure halfway does not leave a mixed row.
  std::vector<TDbValue> antes;
  for (int i = 0; i < aMemDest.FieldCount(); ++i) antes.push_back(aMemDest.Field(i));
  try {
    // Field i goes to field i whatever the names, up to the shorter of the two lists. ID is copied
    // as well.
    const int n = std::min(aDtOrigem.FieldCount(), aMemDest.FieldCount());
    for (int i = 0; i < n; ++i) aMemDest.SetField(aMemDest.Fields()[i].name, aDtOrigem.Field(i));
  } catch (const Exception&) {
    // Puts back every field, including those not yet reached, before reporting the failure.
    for (int i = 0; i < aMemDest.FieldCount(); ++i) aMemDest.SetField(aMemDest.Fields()[i].name, antes[i]);
    throw Exception("Não Foi Possível Copiar os Registros.");
  }
  return true;
}

void TTulvoDataSet::TrazerDadosFDQuery(TMemTable& pFD, const TMemTable& pTbl) {
  const int n = std::min(pFD.FieldCount(), pTbl.FieldCount());
  for (int i = 0; i < n; ++i) {
    const std::string& nome = pTbl.Fields()[i].name;
    // The names must agree at the same position, so a field that sits elsewhere in the other table
    // is not copied. ID is left out so that the destination row keeps its own key.
    if (!tv::SameTextAscii(nome, pFD.Fields()[i].name) || tv::SameTextAscii(nome, "ID")) continue;
    pFD.SetField(pFD.Fields()[i].name, pTbl.Field(i));
  }
}

bool TTulvoDataSet::TrazerDadosDataSet(const TMemTable& pFD, TMemTable& pTbl) {
  TMemTable origem = pFD;  // walked on a copy: the caller's position stays
  const int n = std::min(origem.FieldCount(), pTbl.FieldCount());
  for (origem.First(); !origem.Eof(); origem.Next()) {
    // Each source row becomes a new row. Rows already in pTbl stay, and ID is copied here, unlike
    // in TrazerDadosFDQuery.
    pTbl.Append();
    for (int i = 0; i < n; ++i)
      if (tv::SameTextAscii(origem.Fields()[i].name, pTbl.Fields()[i].name))
        pTbl.SetField(pTbl.Fields()[i].name, origem.Field(i));
  }
  return true;
}

bool TTulvoDataSet::AcertaTypeCampos(TMemTable& pDataSet) {
  using K = TDbValue::Kind;
  for (pDataSet.First(); !pDataSet.Eof(); pDataSet.Next()) {
    for (int i = 0; i < pDataSet.FieldCount(); ++i) {
      const TDbValue v = pDataSet.Field(i);
      // Nulls are left as they are; converting one would turn "no value" into zero or an empty
      // text.
      if (v.IsNull()) continue;
      const std::string& nome = pDataSet.Fields()[i].name;
      // The declared kind of the column decides, not the kind of the value found in it.
      switch (pDataSet.Fields()[i].kind) {
        case K::Text: pDataSet.SetField(nome, v.AsString()); break;
        case K::Integer: pDataSet.SetField(nome, v.AsInt64()); break;
        // All three kinds are stored as Currency, so more than four decimals are rounded: 1.23456
        // becomes 1.2346.
        case K::Boolean:
        case K::Float:
        case K::Currency: pDataSet.SetField(nome, v.AsCurrency()); break;
        case K::DateTime: pDataSet.SetField(nome, TDbValue::DateTime(v.AsDateTime())); break;
        case K::Null: break;
      }
    }
  }
  // The walk uses the table's own position, so the caller finds it on the first row and not where
  // it was.
  pDataSet.First();
  return true;
}

bool TTulvoDataSet::GerarFiltros(TDbQuery& FD, const std::vector<TFiltros>& pFiltros) {
  try {
    // Parameters already bound on the query stay; the filters' own follow them.
    TDbParams params = FD.Params;
    // Counts the pFiltro parameters already on the query. After a call that bound pFiltro1 and
    // pFiltro2 this stops at 2, and the new filters start at pFiltro3 without overwriting the old
    // values.
    int primeiro = 0;
    while (params.Has("pFiltro" + std::to_string(primeiro + 1))) ++primeiro;
    std::string sql = Condicoes(pFiltros, params, primeiro);
    // The query is touched only after all conditions have been built, so a failure leaves its text
    // and parameters as they were. The text goes at the end, so the query must already have a
    // where and must not yet have an order by.
    FD.SQL += sql;
    FD.Params = params;
    return true;
  } catch (const Exception&) {
    // A refused column name and a value that does not convert look the same to the caller.
    return false;
  }
}

std::vector<TColunaGrid> TTulvoDataSet::MontaColunaGrid(const TMemTable& FDM,
                                                        const std::vector<std::string>& StringsCampos) {
  std::vector<TColunaGrid> colunas;
  // The fields of the table lead the loop, so the columns follow its order and not the order of
  // the request.
  for (const auto& f : FDM.Fields()) {
    const std::string upper = tv::UpperAscii(f.name);
    // Entries must be given in upper case to match. A name that the table lacks is ignored.
    for (const std::string& s : StringsCampos)
      if (s == upper) {
        colunas.push_back({f.name, upper});
        // Stops at the first match, so a name requested twice gives one column.
        break;
      }
  }
  return colunas;
}

bool TTulvoDataSet::TipoColunaConhecido(const std::string& pTipo) {
  // Types that take no size. regex_match below compares the entire text, so anything before or
  // after the type name makes it fail.
  static const std::regex simples(
      "smallint|integer|int|int2|int4|int8|bigint|boolean|bool|text|date|time|timestamp|timestamptz|"
      "timestamp without time zone|timestamp with time zone|double precision|float8|real|float4|bytea|uuid|"
      "json|jsonb|serial|bigserial",
      std::regex::icase);
  // Types with a size: digits alone inside the brackets, up to five for character types and four
  // for each part of a numeric, with at most one space after the comma. "numeric(15, 4)" matches
  // and "varchar(abc)" does not.
  static const std::regex comTamanho(
      "(varchar|character varying|char|character)\\([0-9]{1,5}\\)|(numeric|decimal)\\([0-9]{1,4}(, ?[0-9]{1,4})?\\)",
      std::regex::icase);
  return std::regex_match(pTipo, simples) || std::regex_match(pTipo, comTamanho);
}
