/*
 * Loads the PostgreSQL settings from an INI file, prepares the base SQL texts and runs the
 * parameterised searches on the ERP tables. The constructor that takes a folder configures the
 * connection first; both constructors then build the base texts and code lists, which the searches
 * and the production-order code read later. A search puts its base text back into its own query,
 * adds filter lines, binds the values and opens the query only when asked, so a caller can also
 * receive it prepared but closed. Many texts come from the table in dm_calvex_tabelas.h, looked up
 * by the search method's name, so the keys on both sides must match.
 */
#include "sped_model/banco/dm_calvex.h"

#include <stdexcept>

#include "helpers/utf8.h"
#include "platform/ini/ini_file.h"
#include "sped_model/banco/dm_calvex_tabelas.h"

using tv::db::TDbConnection;
using tv::db::TDbDriver;
using tv::db::TDbQuery;

namespace {

// The key is the literal name of a search method. An unknown key throws std::logic_error instead
// of yielding an empty SQL text that would only fail later at the database.
const DMCalvexTabelas::TBuscaDef& Busca(std::string_view operacao) {
  for (const auto& b : DMCalvexTabelas::kBuscas)
    if (b.operacao == operacao) return b;
  throw std::logic_error("busca desconhecida");
}

// Joins the lines with a newline between them: "a" and "b" give "a\nb". The separator depends on
// the text gathered so far, not on the position, so empty leading lines leave no blank line; an
// empty list gives an empty string.
std::string Juntar(std::initializer_list<std::string_view> linhas) {
  std::string s;
  for (std::string_view l : linhas) {
    if (!s.empty()) s += '\n';
    s += l;
  }
  return s;
}

// The base text of a search whose table row gives it in full.
std::string BaseDaTabela(std::string_view operacao) { return Juntar(Busca(operacao).base); }
// The appended line(s) of a search.
std::string Linhas(std::string_view operacao) { return Juntar(Busca(operacao).linhas); }

// A key without a row gets an empty default, which leaves a missing setting to the blank checks of
// CarregaServidorIni.
std::string_view Padrao(std::string_view chave) {
  for (const auto& k : DMCalvexTabelas::kChavesServidorIni)
    if (k.chave == chave) return k.padrao;
  return {};
}

// Takes only the setting's label and the file path, so the rejected value cannot end up in the
// message.
std::string Invalido(const std::string& campo, const std::string& path) {
  return campo + " no arquivo (" + path + "), ajuste antes de continuar.";
}

}  // namespace

// Everything is read, deciphered and checked in local variables before the connection is touched;
// an exception on the way leaves an already configured connection as it was.
void TTulvoPGCalvex::CarregaServidorIni(TDbConnection& pConnection, const std::string& pServidorIni,
                                        const TDecifrador& pDecifrar) {
  if (tv::Trim(pServidorIni).empty()) throw Exception("Caminho do Servidor.Ini não informado, favor verificar.");
  // With an error_code, is_regular_file returns false instead of throwing, so a folder or an
  // unreadable path gets the same message as a missing file.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(pServidorIni, ec))
    throw Exception("Arquivo " + pServidorIni + " não encontrado, favor verificar.");

  // Declared outside the block so that the values outlive the INI object, which is gone before the
  // deciphering starts.
  std::string server, port, database, user, password;
  {
    TIniFile ini(pServidorIni);
    auto ler = [&](std::string_view chave) { return ini.ReadString("PGSQL", chave, Padrao(chave)); };
    server = ler("Server");
    port = ler("Port");
    database = ler("Database");
    user = ler("User");
    password = ler("Password");
  }
  // Calling an empty std::function would throw std::bad_function_call; this check gives a message
  // that names the file.
  if (!pDecifrar) throw Exception("Cifra do arquivo " + pServidorIni + " não informada.");
  // Only the user and the password are stored enciphered. A default taken from the key table
  // passes through the cipher too, so it has to be in enciphered form.
  user = pDecifrar(user);
  password = pDecifrar(password);

  // The checks come after the deciphering, so a user or password that deciphers to blanks is
  // refused as well. Trim serves the test only: a value with surrounding spaces is passed on with
  // them.
  if (tv::Trim(server).empty()) throw Exception(Invalido("Server inválido", pServidorIni));
  if (tv::Trim(port).empty()) throw Exception(Invalido("Port inválida", pServidorIni));
  if (tv::Trim(database).empty()) throw Exception(Invalido("Database inválida", pServidorIni));
  if (tv::Trim(user).empty()) throw Exception(Invalido("User inválido", pServidorIni));
  if (tv::Trim(password).empty()) throw Exception(Invalido("Pass inválido", pServidorIni));

  // Separate keyword/value parameters: the database layer hands them to
  // libpq as such, so no value can add connection options of its own.
  pConnection.Close();
  pConnection.SetDriver(TDbDriver::PG);
  // Parameters from an earlier configuration must not linger beside the ones set below.
  pConnection.ClearParams();
  pConnection.SetParam("Server", server);
  pConnection.SetParam("User_Name", user);
  pConnection.SetParam("Password", password);
  pConnection.SetParam("Port", port);
  pConnection.SetParam("Database", database);
  pConnection.SetParam("DriverID", "PG");
  pConnection.SetParam("CharacterSet", "UTF8");
}

// ---- the data module ----

TDMCalvex::TDMCalvex() { SalvarTextosBase(); }

TDMCalvex::TDMCalvex(const std::filesystem::path& pastaErp, TTulvoPGCalvex::TDecifrador pDecifrar) {
  // A failure here reaches the caller, which ends the run with its message.
  TTulvoPGCalvex::CarregaServidorIni(Connection, (pastaErp / kServidorIni).string(), pDecifrar);
  // Reached only when the settings were accepted. If the loader throws, the object never finishes
  // construction and its destructor does not run.
  SalvarTextosBase();
}

// The body runs before the members are destroyed, so the connection closes while the queries bound
// to it still exist.
TDMCalvex::~TDMCalvex() { Connection.Close(); }

// Must run before any search. How a base ends decides how its filter lines must begin: SqlCadFil
// already has a WHERE, so its line has to continue with AND, while SqlEstMov has none and its
// lines must supply it.
void TDMCalvex::SalvarTextosBase() {
  SqlCadSys = BaseDaTabela("BuscarCadSys");
  SqlCadFil = "select filial, descricao, pedido, pedido_serie, escriturar_k200\nfrom cadfil where ativa = 'S'";
  SqlCadCli = BaseDaTabela("BuscarCadCli");
  SqlCadFun = BaseDaTabela("BuscarCadFun");
  SqlCadOpe = BaseDaTabela("BuscarCadOpe");
  SqlCadPre = BaseDaTabela("BuscarCadPre");
  SqlCadPro = BaseDaTabela("BuscarCadPro");
  SqlEstSal = BaseDaTabela("BuscarEstSal");
  SqlEstMov = "select * from estmov";
  SqlEstImo = BaseDaTabela("BuscarEstImo");
  // The customer is returned as fornecedor so that the rows carry the same field names as those of
  // SqlPedntf, which adds only pedido.
  SqlCadNot =
      "select cadnot.filial, cadnot.nota_fiscal, cadnot.modelo, cadnot.serie, cadnot.serie_nf, cadnot.dtemissao,\n"
      "cadnot.operacao, cadnot.cliente as fornecedor, cadnot.nome, cadnot.endereco, cadnot.bairro, cadnot.cidade,\n"
      "cadnot.estado, cadnot.cep, cadnot.chave_nfe, cadope.descricao, cadope.dcfop, cadope.fcfop\n"
      "from cadnot inner join cadope on cadope.operacao = cadnot.operacao\n" +
      BaseDaTabela("BuscarCadNot");
  // The inner joins drop invoices whose operation or supplier has no row. The literal ends in "and
  // ", so the table's text must be a bare condition.
  SqlPedntf =
      "select pedntf.filial, pedntf.pedido, pedntf.nota_fiscal, pedntf.modelo, pedntf.serie, pedntf.serie_nf,\n"
      "pedntf.dt_emissao as dtemissao, pedntf.operacao, pedntf.fornecedor, cadfor.razao_social as nome,\n"
      "cadfor.endereco, cadfor.bairro, cadfor.cidade, cadfor.estado, cadfor.cep, pedntf.chave_nfe,\n"
      "cadope.descricao, cadope.dcfop, cadope.fcfop\n"
      "from pedntf inner join cadope on cadope.operacao = pedntf.operacao\n"
      "inner join cadfor on cadfor.fornecedor = pedntf.fornecedor\n"
      "where pedntf.filial = :filial and " +
      BaseDaTabela("BuscarPedntf");
  SqlEstSim = "select * from estsim\nWHERE matricula = :matricula and tipo = 'C'";
  SqlCadProEstSal =
      "select cadpro.matricula, cadpro.descricao, cadpro.desc_fabrica, cadpro.referencia, cadpro.unidade,\n"
      "cadpro.unidade_compra from cadpro\n"
      "inner join estsal on estsal.matricula = cadpro.matricula and estsal.filial = :filial\n"
      "WHERE estsal.suspensa = 'N' and tipo = '1'";

  // Production orders; the components are the composition rows ("C") of estsim.
  SqlOrdProd =
      "select o.*, cf.descricao, fi.nome as usu_inc_nome, fa.nome as usu_alt_nome\n"
      "from ordprod o\n"
      "left outer join cadfil cf on cf.filial = o.filial\n"
      "left outer join cadfun fi on fi.funcionario = o.usu_inc\n"
      "left outer join cadfun fa on fa.funcionario = o.usu_alt";
  // Production is summed per order and product before the join, so several records do not multiply
  // the item rows. An item of 10 with records of 4 and 3 shows produzido 7 and restante 3; without
  // records, coalesce gives 0 and 10.
  SqlOrdProd_Item =
      "select oi.*, cp.descricao, coalesce(r.produzido, 0) as produzido,\n"
      "oi.requisitada - coalesce(r.produzido, 0) as restante\n"
      "from ordprod_item oi\n"
      "left outer join cadpro cp on cp.matricula = oi.matricula\n"
      "left outer join (select ordprod_id, matricula, sum(qtd) as produzido from regprod_item\n"
      "  group by ordprod_id, matricula) r on r.ordprod_id = oi.ordprod_id and r.matricula = oi.matricula\n"
      "where oi.ordprod_id = :ordprod_id";
  // One row per item and component. For 10 requested, 4 produced and 2.5 of the component per
  // unit, requisitada is 25 and restante 15. The column "similar" is quoted because the word is
  // reserved in PostgreSQL.
  SqlOrdProd_MatPri =
      "select oi.ordprod_id, oi.matricula, cp.matricula as produto, cp.descricao,\n"
      "oi.requisitada * es.quantidade as requisitada,\n"
      "(oi.requisitada - coalesce(r.produzido, 0)) * es.quantidade as restante\n"
      "from ordprod_item oi\n"
      "inner join estsim es on es.matricula = oi.matricula and es.tipo = 'C'\n"
      "inner join cadpro cp on cp.matricula = es.\"similar\"\n"
      "left outer join (select ordprod_id, matricula, sum(qtd) as produzido from regprod_item\n"
      "  group by ordprod_id, matricula) r on r.ordprod_id = oi.ordprod_id and r.matricula = oi.matricula\n"
      "where oi.ordprod_id = :ordprod_id";
  // Both arguments are pasted into the SQL text, so they must stay fixed names like those below,
  // never input. The left joins keep rows whose branch, user or product is missing.
  auto listagem = [](const std::string& tabela, const std::string& produto) {
    return "select t.*, cf.descricao as filial_descricao, fi.nome as usu_inc_nome, fa.nome as usu_alt_nome,\n"
           "cp.descricao as produto_descricao\n"
           "from " + tabela + " t\n"
           "left outer join cadfil cf on cf.filial = t.filial\n"
           "left outer join cadfun fi on fi.funcionario = t.usu_inc\n"
           "left outer join cadfun fa on fa.funcionario = t.usu_alt\n"
           "left outer join cadpro cp on cp.matricula = t." + produto;
  };
  SqlOrdProd_Recla = listagem("ordprod_recla", "produto_ori");
  SqlOrdProd_Retra = listagem("ordprod_retra", "produto");
  SqlOrdProd_RegK280 = listagem("ordprod_regk280", "matricula");

  // The production orders' code lists.
  for (auto* lista : {&mtOrdprod_Status, &mtOrdprod_IND_EST})
    lista->SetFields({{"cod", tv::db::TDbValue::Kind::Integer}, {"desc", tv::db::TDbValue::Kind::Text}});
  for (const auto& c : DMCalvexTabelas::kCodigos) {
    // Any list name other than "mtOrdprod_Status" lands in mtOrdprod_IND_EST, so a third list
    // needs its own case here.
    tv::db::TMemTable& lista = c.lista == "mtOrdprod_Status" ? mtOrdprod_Status : mtOrdprod_IND_EST;
    lista.Append();
    lista.SetField("cod", c.codigo);
    lista.SetField("desc", std::string(c.texto));
  }
  for (auto* lista : {&mtOrdprod_Status, &mtOrdprod_IND_EST}) {
    lista->CommitUpdates();
    lista->First();
  }
}

// Starting from the base keeps filters of earlier searches from piling up. Clearing the parameters
// matters too: after BuscarEstImo with lancamento 5, a call with -1 would otherwise still carry a
// lancamento its text does not mention.
void TDMCalvex::Reiniciar(TDbQuery& qy, const std::string& base) {
  qy.Close();
  qy.SQL = base;
  qy.Params.Clear();
}

// ---- searches ----

void TDMCalvex::BuscarCadSys(bool abrir) {
  Reiniciar(qyCadSys, SqlCadSys);
  if (abrir) qyCadSys.Open();
}

// The base already restricts to active branches, so an inactive filial gives an empty result, not
// an error.
void TDMCalvex::BuscarCadFil(bool abrir, int filial) {
  Reiniciar(qyCadFil, SqlCadFil);
  qyCadFil.SQL += "\n" + Linhas("BuscarCadFil");
  qyCadFil.Params.Set("filial", filial);
  if (abrir) qyCadFil.Open();
}

void TDMCalvex::BuscarCadCli(bool abrir, int cliente) {
  Reiniciar(qyCadCli, SqlCadCli);
  qyCadCli.SQL += "\n" + Linhas("BuscarCadCli");
  qyCadCli.Params.Set("cliente", cliente);
  if (abrir) qyCadCli.Open();
}

void TDMCalvex::BuscarCadFun(bool abrir, int funcionario) {
  Reiniciar(qyCadfun, SqlCadFun);
  qyCadfun.SQL += "\n" + Linhas("BuscarCadFun");
  qyCadfun.Params.Set("funcionario", funcionario);
  if (abrir) qyCadfun.Open();
}

void TDMCalvex::BuscarCadOpe(bool abrir, int operacao) {
  Reiniciar(qyCadOpe, SqlCadOpe);
  qyCadOpe.SQL += "\n" + Linhas("BuscarCadOpe");
  qyCadOpe.Params.Set("operacao", operacao);
  if (abrir) qyCadOpe.Open();
}

void TDMCalvex::BuscarCadPre(bool abrir, int prevenda, const std::string& serie) {
  Reiniciar(qyCadPre, SqlCadPre);
  qyCadPre.SQL += "\n" + Linhas("BuscarCadPre");
  qyCadPre.Params.Set("prevenda", prevenda);
  qyCadPre.Params.Set("serie", serie);
  if (abrir) qyCadPre.Open();
}

void TDMCalvex::BuscarCadPro(bool abrir, int matricula) {
  Reiniciar(qyCadPro, SqlCadPro);
  qyCadPro.SQL += "\n" + Linhas("BuscarCadPro");
  qyCadPro.Params.Set("matricula", matricula);
  if (abrir) qyCadPro.Open();
}

void TDMCalvex::BuscarEstSal(bool abrir, int matricula, int filial) {
  Reiniciar(qyEstSal, SqlEstSal);
  qyEstSal.SQL += "\n" + Linhas("BuscarEstSal");
  qyEstSal.Params.Set("matricula", matricula);
  qyEstSal.Params.Set("filial", filial);
  if (abrir) qyEstSal.Open();
}

void TDMCalvex::BuscarEstMov(bool abrir, int filial, int pedido, const std::string& serie) {
  Reiniciar(qyEstMov, SqlEstMov);
  qyEstMov.SQL += "\n" + Linhas("BuscarEstMov");
  qyEstMov.Params.Set("filial", filial);
  qyEstMov.Params.Set("pedido", pedido);
  qyEstMov.Params.Set("serie", serie);
  if (abrir) qyEstMov.Open();
}

void TDMCalvex::BuscarEstImo(bool abrir, int filial, int pedido, const std::string& serie, int lancamento) {
  Reiniciar(qyEstImo, SqlEstImo);
  qyEstImo.Params.Set("filial", filial);
  qyEstImo.Params.Set("pedido", pedido);
  qyEstImo.Params.Set("serie", serie);
  // Zero is a real launch number here and adds the filter; only negative values such as -1 leave
  // it out.
  if (lancamento >= 0) {
    qyEstImo.SQL += "\n" + Linhas("BuscarEstImo");
    qyEstImo.Params.Set("lancamento", lancamento);
  }
  if (abrir) qyEstImo.Open();
}

void TDMCalvex::BuscarCadNot(bool abrir, int filial, int nota_fiscal, const std::string& modelo,
                             const std::string& serie) {
  Reiniciar(qyCadNot, SqlCadNot);
  // These lines do not mention :filial, so the base text has to contain it along with the WHERE
  // they continue.
  qyCadNot.SQL += "\nAND nota_fiscal = :nota_fiscal\nAND modelo = :modelo\nAND serie = :serie";
  qyCadNot.Params.Set("filial", filial);
  qyCadNot.Params.Set("nota_fiscal", nota_fiscal);
  qyCadNot.Params.Set("modelo", modelo);
  qyCadNot.Params.Set("serie", serie);
  if (abrir) qyCadNot.Open();
}

void TDMCalvex::BuscarPedntf(bool abrir, int matricula, int filial) {
  Reiniciar(qyPedntf, SqlPedntf);
  qyPedntf.Params.Set("matricula", matricula);
  qyPedntf.Params.Set("filial", filial);
  if (abrir) qyPedntf.Open();
}
