/*
 * Builds block K, the stock records, from the ERP database inside a Tsped_fiscal tree that already
 * holds blocks 0 and H. Control runs from GerarBlocoK through AnalisaRegistro to the K001 and
 * K100, then to the own stock in K200, then to the split of stock held by others, and last to the
 * K280 corrections. The steps share only the tree and the data module, and each looks up its
 * parent records in the tree, so they must run in that order. The split also rewrites the H010
 * inventory lines, and items, units and participants that block 0 lacks are appended there as they
 * are first needed. Hooks at the end of the namespace let an importer start the build without
 * knowing the data module.
 */
#include "efd_import/carga/importar_bloco_k.h"

#include <cmath>
#include <exception>
#include <mutex>
#include <utility>

#include "efd_import/carga/municipio.h"
#include "efd_writer/zava_efd_blocos.h"
#include "efd_writer/zava_txt_utils.h"
#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "platform/db/db.h"
#include "sped_model/banco/dm_calvex.h"
#include "sped_model/entidades/sped_entities.h"
#include "sped_model/banco/tulvo_dataset.h"

using tv::db::TDbQuery;

namespace {

// The builder's own queries: created on the data module's connection for one
// step and freed after it, also after a failure.
class TQry {
 public:
  explicit TQry(tv::db::TDbConnection& c) { TTulvoDataSet::CriarQry(FQ, c); }
  ~TQry() { TTulvoDataSet::FreeAndNilQuery(FQ); }
  // One wrapper owns one query, because its destructor frees it.
  TQry(const TQry&) = delete;
  TQry& operator=(const TQry&) = delete;
  TDbQuery* operator->() const { return FQ.get(); }
  TDbQuery& operator*() const { return *FQ; }

 private:
  TTulvoDataSet::TQuery FQ;
};

// Closes a data-module query at the end of a step, also after a failure.
class TFechar {
 public:
  // Create it before the call that opens the query, so that an exception in that call also ends in
  // Close.
  explicit TFechar(TDbQuery& q) : FQ(q) {}
  ~TFechar() { FQ.Close(); }

 private:
  // Only borrowed: the query belongs to the data module, so it is closed here but not freed.
  TDbQuery& FQ;
};

// Quantities are held with four decimals, amounts with two.
double Quatro(double v) { return static_cast<double>(std::llround(v * 10000.0)) / 10000.0; }
int64_t DezMil(double v) { return std::llround(v * 10000.0); }
double Dois(double v) { return ZAVaUtil::ArredondarPara(-2, v); }
// Passing through Currency, which counts in ten-thousandths, cuts the database value to four
// decimals before any arithmetic.
double Qtd4(const tv::db::TDbValue& v) { return v.AsCurrency().ToDouble(); }

// Item types that enter K200; an item of another type gets no stock line. The text is pasted into
// an IN list, so each code keeps its SQL quotes.
constexpr std::string_view kTiposItemK200 = "'00','01','02','03','04','05','06','10'";

// What production orders still have outstanding, per equivalent item (similar). Each joined row
// counts (requested - produced) * quantity: 10 requested, 4 produced and a factor of 2 give 12.
// The inner join on regprod_item drops order items with no production entry. Since the filter
// keeps ind_est = 1, an open order gives indest 1 and the customer of its outgoing note, while a
// finished one gives indest 0 and no participant. An item can return several rows, one per
// participant or account.
const std::string kSqlTerceiros =
    "select sum((oi.requisitada - r.total) * es.quantidade) as Qtd, es.similar, cp.unidade,\n"
    "  case when cf.efd_usa_cta_icm = :efd_usa_cta_icm then coalesce(cc1.codigo_cta, cc2.codigo_cta)\n"
    "       else '' end as cod_cta,\n"
    "  case when op.ind_est = 1 and op.dt_fin is not null then 0 else op.ind_est end as indest,\n"
    "  case when op.ind_est = 1 and op.dt_fin is null then saiNF.cliente\n"
    "       when op.ind_est = 1 and op.dt_fin is not null then NULL\n"
    "       else (entNF.fornecedor + 1000000) end as cod_part\n"
    "from ordprod op\n"
    "INNER JOIN ordprod_item oi on op.id = oi.ordprod_id\n"
    "INNER JOIN estsim es on oi.matricula = es.matricula\n"
    "INNER JOIN cadpro cp on es.similar = cp.matricula\n"
    "INNER JOIN (select ordprod_id, matricula, sum(qtd) as total from regprod_item group by ordprod_id, matricula)"
    " as r on r.ordprod_id = oi.ordprod_id and r.matricula = es.matricula\n"
    "INNER JOIN cadfil cf on op.filial = cf.filial\n"
    "LEFT OUTER JOIN estgru eg on cp.grupo = eg.grupo\n"
    "LEFT OUTER JOIN caxcon cc1 on eg.cta_contabil = cc1.conta\n"
    "LEFT OUTER JOIN caxcon cc2 on cp.cta_contabil = cc2.conta\n"
    "LEFT OUTER JOIN pedntf entNF on op.filial = entNF.filial and op.entrada_pedido = entNF.pedido"
    " and op.entrada_fornecedor = entNF.fornecedor and op.entrada_nota_fiscal = entNF.nota_fiscal"
    " and op.entrada_modelo = entNF.modelo and op.entrada_serie = entNF.serie\n"
    "LEFT OUTER JOIN cadnot saiNF on op.filial = saiNF.filial and op.saida_nota_fiscal = saiNF.nota_fiscal"
    " and op.saida_modelo = saiNF.modelo and op.saida_serie = saiNF.serie\n"
    "WHERE (op.filial = :filial) and\n"
    "(op.ind_est = 1) and\n"
    "((op.dt_fin is null) or (op.dt_ini < :dt_ini))\n"
    "GROUP BY es.similar, indest, cod_part, cp.unidade, cf.efd_usa_cta_icm, cc1.codigo_cta, cc2.codigo_cta";

// Customers and suppliers share one participant code: suppliers are shifted by 1000000, so
// supplier 42 becomes 1000042, and IncluirParticipante undoes the shift. A note that is not found
// leaves cod_part NULL, and the correction then carries no participant.
const std::string kSqlK280 =
    "select rk.matricula, rk.qtd, rk.ind_est,\n"
    "  case when rk.ind_est = 1 then saiNF.cliente else (entNF.fornecedor + 1000000) end as cod_part\n"
    "from ordprod_regk280 rk\n"
    "LEFT OUTER JOIN pedntf entNF on rk.filial = entNF.filial and rk.entrada_pedido = entNF.pedido"
    " and rk.entrada_fornecedor = entNF.fornecedor and rk.entrada_nota_fiscal = entNF.nota_fiscal"
    " and rk.entrada_modelo = entNF.modelo and rk.entrada_serie = entNF.serie\n"
    "LEFT OUTER JOIN cadnot saiNF on rk.filial = saiNF.filial and rk.saida_nota_fiscal = saiNF.nota_fiscal"
    " and rk.saida_modelo = saiNF.modelo and rk.saida_serie = saiNF.serie\n"
    "WHERE (rk.filial = :filial) and\n"
    "(rk.dt_est BETWEEN :d1 and :d2)\n"
    "ORDER BY rk.id";

// Strictly before :dt, so an inventory dated on the first day of the period does not count. LIMIT
// 1 means the caller sees one row or none.
const std::string kSqlUltimoInventario =
    "SELECT h5.dt_inv FROM spedf_regh005 h5\n"
    "inner join spedf_regh001 h1 on h5.spedf_regh001_id = h1.id\n"
    "inner join sped_fiscal sf on h1.sped_fiscal_id = sf.id\n"
    "WHERE sf.filial = :filial and h5.dt_inv < :dt\n"
    "ORDER BY h5.dt_inv DESC LIMIT 1";

// The inner join on estsal makes an item without a balance row in the branch, or a suspended one,
// come back as not found. The ICMS rate is NULL for the type given in :tipo_item, and the fiscal
// code falls back to the item group's when the item's own one matches :vazio.
const std::string kSqlItem =
    "select cadpro.matricula, cadpro.descricao, cadpro.codigo_barra, cadpro.unidade, cadpro.tipo_item,\n"
    "  cadpro.codigo_ex_tipi,\n"
    "  case when cadpro.tipo_item = :tipo_item then NULL else tabicm.icms_dentro_pf end as AliqICMS,\n"
    "  case when Trim(cadpro.codigo_fiscal) = :vazio then estgru.codigo_fiscal else cadpro.codigo_fiscal end as NCM\n"
    "from cadpro\n"
    "INNER JOIN      estsal on estsal.matricula = cadpro.matricula\n"
    "LEFT OUTER JOIN estgru on estgru.grupo = cadpro.grupo\n"
    "LEFT OUTER JOIN tabicm on tabicm.id = estsal.decreto\n"
    "where estsal.suspensa = :suspensa and estsal.filial = :filial and cadpro.matricula = :matricula";

const std::string kSqlUnidade = "SELECT unidade, descricao FROM cadund where unidade = :unidade";

// Returns the same column names as kSqlCliente below, because IncluirParticipante reads the result
// of either query with the same code. Keep the two lists in step.
const std::string kSqlFornecedor =
    "select fornecedor + 1000000 as cod_part, razao_social as nome, natureza, cnpj, inscricao,\n"
    "  cadfor.endereco, cadfor.numero, cadfor.bairro, cadfor.cidade, cadfor.estado, cadcep.cep\n"
    "from cadfor left outer join cadcep on cadfor.cep = cadcep.cep\n"
    "where fornecedor = :fornecedor";

// The customer's cpf column is returned as cnpj; natureza decides later which of the two fields of
// the 0150 it fills.
const std::string kSqlCliente =
    "select cliente as cod_part, fantasia as nome, cpf as cnpj, natureza, identidade as inscricao,\n"
    "  cadcli.endereco, cadcli.numero, cadcli.bairro, cadcli.cidade, cadcli.estado, cadcep.cep\n"
    "from cadcli left outer join cadcep on cadcli.cep = cadcep.cep\n"
    "where cliente = :cliente";

// A participant code held by a query row ("" for NULL).
std::string CodPart(const tv::db::TDbValue& v) { return v.IsNull() ? std::string() : v.AsString(); }

bool EmBranco(std::string_view s) { return tv::Trim(s).empty(); }

}  // namespace

namespace TulvoBlocoK {

std::string CodigoItem(std::string_view matricula) {
  // Thirteen zeros go in front and the last thirteen characters are kept: "123" gives
  // "0000000000123", and a longer code loses its leading characters. Items are matched by
  // comparing this text, so every code from the ERP has to pass through here first.
  std::string s(13, '0');
  s.append(matricula);
  return s.substr(s.size() - 13);
}

void GerarBlocoK(Tsped_fiscal& sped_fiscal, TDMCalvex& dm) {
  // The connection first: its failure names the server tried and where it was read from.
  if (dm.Connection.HasParams() && !dm.Connection.Connected()) {
    // Only database errors are reworded with the server details; any other exception passes
    // through as it is.
    try {
      dm.Connection.Open();
    } catch (const tv::db::EDatabaseError& e) {
      const auto servidorIni = TTabelasGeraisXML::PastaErp() / TDMCalvex::kServidorIni;
      throw Exception("Não foi possível conectar ao banco de dados do ERP: servidor " + dm.Connection.Param("Server") +
                      ", porta " + dm.Connection.Param("Port") + ", base " + dm.Connection.Param("Database") +
                      " (lidos de " + servidorIni.string() + "): " + e.what());
    }
  }
  TTulvoSpedFiscalImportarBloco_K builder(dm);
  builder.sped_fiscal = &sped_fiscal;
  // The records come from the database and not from a line of text, so the builder gets an empty
  // delimiter.
  TDelimitador vazio;
  builder.AnalisaRegistro(vazio);
}

namespace {
constexpr const char* kSemModulo = "Módulo de dados do ERP não foi criado.";
// Guards the module and its failure text together, so that a reader cannot pair one call's module
// with another call's text.
std::mutex gModuloMutex;
// Weak, so that registering the module here does not prolong its life; the owner stays elsewhere.
std::weak_ptr<TDMCalvex> gModulo;
std::string gFalhaModulo;
}  // namespace

// The returned function shares ownership of the module and keeps it alive as long as the function
// exists. A null module is reported when the hook runs, not when it is made.
std::function<void(Tsped_fiscal&)> Gancho(std::shared_ptr<TDMCalvex> dm) {
  return [dm = std::move(dm)](Tsped_fiscal& sped_fiscal) {
    if (!dm) throw Exception(kSemModulo);
    GerarBlocoK(sped_fiscal, *dm);
  };
}

// Replaces both values at once. The text in falha is shown only when the module can no longer be
// reached, so it may be passed along with a valid module too.
void DefinirModuloDados(std::weak_ptr<TDMCalvex> dm, std::string falha) {
  std::lock_guard<std::mutex> lock(gModuloMutex);
  gModulo = std::move(dm);
  gFalhaModulo = std::move(falha);
}

// The module is looked up on each run and not when the hook is made, so the hook may be created
// before DefinirModuloDados is called.
std::function<void(Tsped_fiscal&)> GanchoPadrao() {
  return [](Tsped_fiscal& sped_fiscal) {
    std::shared_ptr<TDMCalvex> dm;
    std::string falha;
    {
      // The lock covers only the two copies and is released before the database work, so a long
      // build does not hold up DefinirModuloDados. The shared pointer taken here keeps the module
      // alive until the build ends.
      std::lock_guard<std::mutex> lock(gModuloMutex);
      dm = gModulo.lock();
      falha = gFalhaModulo;
    }
    if (!dm) throw Exception(falha.empty() ? std::string(kSemModulo) : falha);
    GerarBlocoK(sped_fiscal, *dm);
  };
}

}  // namespace TulvoBlocoK

// The base class handles the record first; the delimiter goes no further than that, and the whole
// block is then built in one go.
void TTulvoSpedFiscalImportarBloco_K::AnalisaRegistro(const TDelimitador& inDelimitador) {
  TTulvoSpedFiscalImportar_Base::AnalisaRegistro(inDelimitador);
  GerarBlocoK();
}

void TTulvoSpedFiscalImportarBloco_K::GerarBlocoK() {
  // A tree that already has a K001, from the file or an earlier run, is left as it is, so a second
  // run adds nothing.
  if (!sped_fiscal || !sped_fiscal->spedf_regk001List.empty()) return;
  Tspedf_regk001* k001 = sped_fiscal->Append<Tspedf_regk001>(sped_fiscal);
  // Starts as "no data"; GerarRegistroK100 turns it to 0 once the period record exists, so each
  // early return there leaves a K001 that matches its lack of children.
  k001->ind_mov = 1;
  GerarRegistroK100();
}

void TTulvoSpedFiscalImportarBloco_K::GerarRegistroK100() {
  Tsped_fiscal& raiz = Raiz();
  Tspedf_regk001* k001 = Ultimo(raiz.spedf_regk001List);
  if (!k001->spedf_regk100List.empty()) return;
  // Declared before the search, so the query is closed on each way out of this method, the
  // exceptions included.
  TFechar fechar(FDM.qyCadFil);
  FDM.BuscarCadFil(true, raiz.filial);
  // A branch the ERP does not have would give a block K of "no data" as if
  // the branch had no production (an inactive one keeps no block K, as before).
  if (FDM.qyCadFil.RecordCount() == 0) {
    // Asks again by branch number alone, which tells a branch missing from the table apart from
    // one that the search above merely filtered out.
    TQry qy(FDM.Connection);
    qy->SQL = "select filial from cadfil where filial = :filial";
    qy->Params.Set("filial", raiz.filial);
    qy->Open();
    if (qy->IsEmpty())
      throw Exception("A filial " + std::to_string(raiz.filial) +
                      " não existe no cadastro de filiais do ERP: o bloco K não pode ser gerado para ela.");
    return;
  }
  // Block K is written only for a single matching branch whose escriturar_k200 is "S"; otherwise
  // K001 keeps its "no data" mark.
  if (FDM.qyCadFil.RecordCount() != 1 || FDM.qyCadFil.Field("escriturar_k200").AsString() != "S") return;
  Tspedf_reg0000* r0000 = Ultimo(raiz.spedf_reg0000List);
  Tspedf_regk100* k100 = raiz.Append<Tspedf_regk100>(k001);
  k100->dt_ini = r0000->dt_ini;
  k100->dt_fin = r0000->dt_fin;
  // Set as soon as the K100 exists, and it stays 0 even when no stock or correction line follows.
  k001->ind_mov = 0;
  GerarEstoque();
  GerarRegistroK280();
}

void TTulvoSpedFiscalImportarBloco_K::GerarEstoque() {
  // The own lines must come first: the split searches for them and takes its quantities out of
  // them.
  GerarRegistroK200();
  SepararEstoqueTerceiros();
}

void TTulvoSpedFiscalImportarBloco_K::GerarRegistroK200() {
  Tsped_fiscal& raiz = Raiz();
  TFechar fechar(FDM.qyCadSys);
  FDM.BuscarCadSys(true);
  // Without the system row the balance column cannot be chosen, so no K200 is written; the later
  // steps still run.
  if (FDM.qyCadSys.IsEmpty()) return;
  // The column comes from this fixed pair only.
  const std::string coluna = FDM.qyCadSys.Field("atividade").AsString() == "V" ? "saldov" : "saldoa";

  Tspedf_reg0000* r0000 = Ultimo(raiz.spedf_reg0000List);
  int ano = 0, mes = 0, dia = 0;
  // Balances are stored per year and month, and the month of the period's start selects them: a
  // period starting in March reads mes 3. The day is not used.
  tv::DecodeDate(r0000->dt_ini, ano, mes, dia);

  TQry qy(FDM.Connection);
  // The column name and the type list are joined into the text because a parameter can carry only
  // a value. The estsal conditions match those of kSqlItem, so the item lookup below works on the
  // same set of items. Zero and negative balances are left out.
  qy->SQL = "select estinv.matricula, cadpro.tipo_item, " + coluna +
            " as qtd FROM estinv INNER JOIN cadpro on cadpro.matricula = estinv.matricula "
            "INNER JOIN estsal on estsal.matricula = cadpro.matricula and estsal.filial = estinv.filial "
            "WHERE estinv.ano = :ano and estinv.mes = :mes and estinv.filial = :filial and estsal.suspensa = :suspensa "
            "and cadpro.tipo_item in (" +
            std::string(kTiposItemK200) + ") and " + coluna + " > 0 ORDER BY estinv.matricula";
  qy->Params.Set("ano", ano);
  qy->Params.Set("mes", mes);
  qy->Params.Set("filial", raiz.filial);
  qy->Params.Set("suspensa", "N");
  qy->Open();
  for (qy->First(); !qy->Eof(); qy->Next()) {
    Tspedf_regk001* k001 = Ultimo(raiz.spedf_regk001List);
    Tspedf_regk100* k100 = Ultimo(k001->spedf_regk100List);
    const std::string codigo = TulvoBlocoK::CodigoItem(qy->Field("matricula").AsString());
    Tspedf_regk200* k200 = raiz.Append<Tspedf_regk200>(k100);
    // The balance is stated as of the last day of the period, although the first day chose the
    // month.
    k200->dt_est = r0000->dt_fin;
    raiz.SetText(k200->cod_item, codigo);
    k200->qtd = Qtd4(qy->Field("qtd"));
    k200->ind_est = 0;
    const std::string msg = IncluirItem(codigo);
    // IncluirItem reports a failure as text; raising it here stops the block at the first item
    // that cannot be described in block 0.
    if (!msg.empty()) throw Exception(msg);
  }
}

void TTulvoSpedFiscalImportarBloco_K::SepararEstoqueTerceiros() {
  Tsped_fiscal& raiz = Raiz();
  Tspedf_regh001* h001 = Ultimo(raiz.spedf_regh001List);
  // With no inventory in the file (ind_mov 1), or no production orders in this database, nothing
  // is split, neither in the inventory nor in K200.
  if (h001->ind_mov == 1 || !TTulvoDataSet::ExisteTabela("ordprod", FDM.Connection)) return;
  try {
    Tspedf_reg0000* r0000 = Ultimo(raiz.spedf_reg0000List);
    TQry qy(FDM.Connection);
    qy->SQL = kSqlTerceiros;
    qy->Params.Set("efd_usa_cta_icm", "S");
    qy->Params.Set("filial", raiz.filial);
    qy->Params.Set("dt_ini", tv::db::TDbValue::DateTime(r0000->dt_ini));
    qy->Open();
    for (qy->First(); !qy->Eof(); qy->Next()) {
      const double quantidade = Qtd4(qy->Field("qtd"));
      const int indest = qy->Field("indest").AsInteger();
      // Nothing is with another party when the order left nothing to
      // produce, or when its stock is back in own possession (indest 0):
      // splitting then would only duplicate the own line.
      if (DezMil(quantidade) <= 0 || indest == 0) continue;
      // The item split is the equivalent one (similar), not the item named in the order.
      const std::string codigo = TulvoBlocoK::CodigoItem(qy->Field("similar").AsString());
      const std::string unidade = qy->Field("unidade").AsString();
      const std::string cod_cta = qy->Field("cod_cta").AsString();
      const std::string cod_part = CodPart(qy->Field("cod_part"));

      // Inventory: the first own line of the item, when it holds enough.
      Tspedf_regh005* h005 = Ultimo(h001->spedf_regh005List);
      Tspedf_regh010* proprio = nullptr;
      for (Tspedf_regh010* h : h005->spedf_regh010List)
        if (h->ind_prop == 0 && h->cod_item == codigo) {
          proprio = h;
          break;
        }
      // All or nothing: a line holding less than the quantity stays whole, while an equal one
      // passes and is left with zero. This test and the one for K200 below are independent, so one
      // side may be split without the other.
      if (proprio && DezMil(proprio->qtd) >= DezMil(quantidade)) {
        // The old values are kept because the lines below overwrite them, and the income-tax share
        // and the inventory total are worked out from them.
        const double qtdAntes = proprio->qtd, valorAntes = proprio->vl_item, irAntes = proprio->vl_item_ir;
        // The line is reduced in place, so a later row for the same item is tested against what is
        // left.
        proprio->qtd = Quatro(proprio->qtd - quantidade);
        proprio->vl_item = Dois(proprio->qtd * proprio->vl_unit);
        Tspedf_regh010* novo = raiz.Append<Tspedf_regh010>(h005);
        raiz.SetText(novo->cod_item, codigo);
        raiz.SetText(novo->unid, unidade);
        novo->qtd = quantidade;
        // Both parts keep the same unit value. With 10 units at 2.50 and 4 of them elsewhere, the
        // own line becomes 6 and 15.00 and the new one 4 and 10.00; an income-tax value of 20.00
        // is shared as 12.00 and 8.00.
        novo->vl_unit = proprio->vl_unit;
        novo->vl_item = Dois(novo->qtd * novo->vl_unit);
        novo->ind_prop = indest;
        raiz.SetText(novo->cod_part, cod_part);
        raiz.SetText(novo->txt_compl, proprio->txt_compl.view());
        raiz.SetText(novo->cod_cta, cod_cta);
        // The income-tax value follows the item value of each part, and the
        // inventory total stays the sum of its lines.
        if (valorAntes != 0) {
          proprio->vl_item_ir = Dois(irAntes * proprio->vl_item / valorAntes);
          novo->vl_item_ir = Dois(irAntes * novo->vl_item / valorAntes);
        } else {
          // With an item value of zero the share goes by quantity. The divisor cannot be zero
          // here, since the line held at least the quantity split off, which is above zero.
          proprio->vl_item_ir = Dois(irAntes * proprio->qtd / qtdAntes);
          novo->vl_item_ir = Dois(irAntes * novo->qtd / qtdAntes);
        }
        // Takes the old line out and puts both parts in: in the example above, 25.00 out and 15.00
        // plus 10.00 in leave the total unchanged. It changes when the file's item value was not
        // quantity times unit value, or by a rounding cent.
        h005->vl_inv = Dois(h005->vl_inv - valorAntes + proprio->vl_item + novo->vl_item);
        const std::string msg = IncluirItem(codigo);
        if (!msg.empty()) throw Exception(msg);
        if (!EmBranco(cod_part)) IncluirParticipante(cod_part);
      }

      // Stock: the first own K200 of the item, when it holds enough.
      Tspedf_regk001* k001 = Ultimo(raiz.spedf_regk001List);
      Tspedf_regk100* k100 = Ultimo(k001->spedf_regk100List);
      Tspedf_regk200* estoque = nullptr;
      for (Tspedf_regk200* k : k100->spedf_regk200List)
        if (k->ind_est == 0 && k->cod_item == codigo) {
          estoque = k;
          break;
        }
      if (estoque && DezMil(estoque->qtd) >= DezMil(quantidade)) {
        // The stock moves and does not grow: 10 own units with 4 elsewhere become lines of 6 and
        // 4.
        estoque->qtd = Quatro(estoque->qtd - quantidade);
        Tspedf_regk200* novo = raiz.Append<Tspedf_regk200>(k100);
        novo->dt_est = r0000->dt_fin;
        raiz.SetText(novo->cod_item, codigo);
        novo->qtd = quantidade;
        novo->ind_est = indest;
        raiz.SetText(novo->cod_part, cod_part);
        const std::string msg = IncluirItem(codigo);
        if (!msg.empty()) throw Exception(msg);
        if (!EmBranco(cod_part)) IncluirParticipante(cod_part);
      }
    }
  } catch (const std::exception& e) {
    // Whatever derives from std::exception leaves as Exception with the same text, so callers deal
    // with one type.
    throw Exception(e.what());
  }
}

void TTulvoSpedFiscalImportarBloco_K::GerarRegistroK280() {
  Tsped_fiscal& raiz = Raiz();
  Tspedf_regh001* h001 = Ultimo(raiz.spedf_regh001List);
  // Same conditions as the split: an inventory with data in the file, and the corrections table in
  // this database.
  if (h001->ind_mov == 1 || !TTulvoDataSet::ExisteTabela("ordprod_regk280", FDM.Connection)) return;
  Tspedf_reg0000* r0000 = Ultimo(raiz.spedf_reg0000List);
  TQry qy(FDM.Connection);
  qy->SQL = kSqlK280;
  qy->Params.Set("filial", raiz.filial);
  // BETWEEN includes both ends, so corrections dated on the first or the last day of the period
  // are taken.
  qy->Params.Set("d1", tv::db::TDbValue::DateTime(r0000->dt_ini));
  qy->Params.Set("d2", tv::db::TDbValue::DateTime(r0000->dt_fin));
  qy->Open();
  if (qy->IsEmpty()) return;
  // Looked up once, after the empty result has been ruled out, and shared by all the corrections
  // of this run.
  const TDateTime data = DataUltimoInventario();
  for (qy->First(); !qy->Eof(); qy->Next()) {
    // Corrections keep four decimals, as the stock does; a correction of
    // zero corrects nothing and gets no record.
    const double q = Qtd4(qy->Field("qtd"));
    if (DezMil(q) == 0) continue;
    Tspedf_regk001* k001 = Ultimo(raiz.spedf_regk001List);
    Tspedf_regk100* k100 = Ultimo(k001->spedf_regk100List);
    const std::string codigo = TulvoBlocoK::CodigoItem(qy->Field("matricula").AsString());
    const std::string cod_part = CodPart(qy->Field("cod_part"));
    Tspedf_regk280* k280 = raiz.Append<Tspedf_regk280>(k100);
    // The correction's own date only selected it; the record carries the date of the stock being
    // corrected.
    k280->dt_est = data;
    raiz.SetText(k280->cod_item, codigo);
    // The sign chooses the field and the amount is stored positive: -2.5 goes to qtd_cor_neg as
    // 2.5, and the other field is not touched.
    if (q < 0)
      k280->qtd_cor_neg = -q;
    else
      k280->qtd_cor_pos = q;
    k280->ind_est = qy->Field("ind_est").AsInteger();
    raiz.SetText(k280->cod_part, cod_part);
    const std::string msg = IncluirItem(codigo);
    if (!msg.empty()) throw Exception(msg);
    if (!EmBranco(cod_part)) IncluirParticipante(cod_part);
  }
}

TDateTime TTulvoSpedFiscalImportarBloco_K::DataUltimoInventario() {
  Tsped_fiscal& raiz = Raiz();
  Tspedf_reg0000* r0000 = Ultimo(raiz.spedf_reg0000List);
  TQry qy(FDM.Connection);
  qy->SQL = kSqlUltimoInventario;
  qy->Params.Set("filial", raiz.filial);
  qy->Params.Set("dt", tv::db::TDbValue::DateTime(r0000->dt_ini));
  qy->Open();
  if (qy->RecordCount() == 1) return qy->Field("dt_inv").AsDateTime();
  // With no earlier inventory stored for the branch, the last day of the month before the period
  // stands in: a period starting in March gives the end of February.
  return tv::EndOfTheMonth(tv::IncMonth(r0000->dt_ini, -1));
}

// Returns an empty text when the item is in block 0, whether found or just added, and the error
// text otherwise. Standard exceptions are turned into that text too, so the caller must test the
// result or the failure goes unnoticed.
std::string TTulvoSpedFiscalImportarBloco_K::IncluirItem(std::string_view codigo) {
  try {
    Tsped_fiscal& raiz = Raiz();
    Tspedf_reg0001* r0001 = Ultimo(raiz.spedf_reg0001List);
    for (Tspedf_reg0200* p : r0001->spedf_reg0200List)
      if (p->cod_item == codigo) return {};
    TQry qy(FDM.Connection);
    qy->SQL = kSqlItem;
    // Makes the query return no ICMS rate for items of the service type.
    qy->Params.Set("tipo_item", ZAVaEFDBlocos::TipoItemToStr(tiServicos));
    qy->Params.Set("vazio", "");
    qy->Params.Set("suspensa", "N");
    qy->Params.Set("filial", raiz.filial);
    // The conversion drops the padding that CodigoItem added: "0000000000123" looks up 123. A code
    // that is not a number raises an error, which the catch below returns as text.
    qy->Params.Set("matricula", tv::StrToInt64(codigo));
    qy->Open();
    if (qy->RecordCount() != 1) return "Matrícula Não Encontrada " + std::string(codigo);
    const std::string ncm = qy->Field("ncm").AsString();
    Tspedf_reg0200* r0200 = raiz.Append<Tspedf_reg0200>(r0001);
    raiz.SetText(r0200->cod_item, codigo);
    raiz.SetText(r0200->descr_item, qy->Field("descricao").AsString());
    raiz.SetText(r0200->cod_barra, qy->Field("codigo_barra").AsString());
    raiz.SetText(r0200->unid_inv, qy->Field("unidade").AsString());
    r0200->tipo_item = static_cast<int32_t>(ZAVaEFDBlocos::StrToTipoItem(qy->Field("tipo_item").AsString()));
    raiz.SetText(r0200->cod_ncm, ncm);
    raiz.SetText(r0200->ex_ipi, qy->Field("codigo_ex_tipi").AsString());
    // The writer keeps the file's own 0200 codes as given; an item the program
    // adds gets the writer's two-digit form here.
    const std::string gen(tv::Utf8Left(ncm, 2));
    // The first two characters of the fiscal code: "22030000" gives "22", and a lone "8" is padded
    // to "08". An empty code stays empty instead of turning into zeros.
    raiz.SetText(r0200->cod_gen, gen.empty() ? gen : ZAVaTXTUtils::ZerosAEsquerda(gen, 2));
    // NULL and zero differ here: an item without a rate gets a cleared field, while a rate of 0 is
    // stored as a value.
    const tv::db::TDbValue& aliq = qy->Field("aliqicms");
    if (aliq.IsNull())
      r0200->aliq_icms.Clear();
    else
      r0200->aliq_icms.Set(aliq.AsFloat());
    // The 0200 names a unit, which needs its own 0190. A unit missing from the ERP throws there
    // and comes back from here as text.
    IncluirUnidade(r0200->unid_inv.view());
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

void TTulvoSpedFiscalImportarBloco_K::IncluirUnidade(std::string_view unidade) {
  Tsped_fiscal& raiz = Raiz();
  Tspedf_reg0001* r0001 = Ultimo(raiz.spedf_reg0001List);
  for (Tspedf_reg0190* u : r0001->spedf_reg0190List)
    if (u->unid == unidade) return;
  const std::string unid(unidade);  // the entity's text may move when the tree grows
  TQry qy(FDM.Connection);
  qy->SQL = kSqlUnidade;
  qy->Params.Set("unidade", unid);
  qy->Open();
  if (qy->RecordCount() != 1) throw Exception("Unidade não encontrada " + unid);
  Tspedf_reg0190* r0190 = raiz.Append<Tspedf_reg0190>(r0001);
  raiz.SetText(r0190->unid, unid);
  raiz.SetText(r0190->descr, qy->Field("descricao").AsString());
}

// Unlike IncluirItem, this reports failure by throwing. Callers skip blank codes beforehand,
// because a blank one could not be turned into a number.
void TTulvoSpedFiscalImportarBloco_K::IncluirParticipante(std::string_view codigo) {
  Tsped_fiscal& raiz = Raiz();
  Tspedf_reg0001* r0001 = Ultimo(raiz.spedf_reg0001List);
  // Compared as text: the file's own codes need not be numbers.
  for (Tspedf_reg0150* p : r0001->spedf_reg0150List)
    if (p->cod_part == codigo) return;
  const std::string cod(codigo);
  const std::string naoEncontrado = "Participante Não Encontrado " + cod;
  int64_t numero = 0;
  if (!tv::TryStrToInt64(cod, numero)) throw Exception(naoEncontrado);

  TQry qy(FDM.Connection);
  // Undoes the shift made in the queries: 1000042 looks up supplier 42, and 42 looks up customer
  // 42. Exactly 1000000, and anything from 9000000 up, belongs to neither range and is refused.
  if (numero > 1000000 && numero < 9000000) {
    qy->SQL = kSqlFornecedor;
    qy->Params.Set("fornecedor", numero - 1000000);
  } else if (numero < 1000000) {
    qy->SQL = kSqlCliente;
    qy->Params.Set("cliente", numero);
  } else {
    // No ERP customer or supplier can carry this code.
    throw Exception(naoEncontrado);
  }
  qy->Open();
  if (qy->RecordCount() != 1) throw Exception(naoEncontrado);

  std::string endereco(tv::Trim(qy->Field("endereco").AsString()));
  std::string num(tv::Trim(qy->Field("numero").AsString()));
  // An address without a separate number may carry it after its last comma: "Rua A, 12" gives "Rua
  // A" and "12". Whatever follows that comma is taken, digits or not; without a comma the number
  // stays empty.
  if (num.empty()) {
    const size_t virgula = endereco.rfind(',');
    if (virgula != std::string::npos) {
      num = std::string(tv::Trim(std::string_view(endereco).substr(virgula + 1)));
      endereco = std::string(tv::Trim(std::string_view(endereco).substr(0, virgula)));
    }
  }
  const std::string estado = qy->Field("estado").AsString();
  const std::string natureza = qy->Field("natureza").AsString();
  const std::string cnpj = qy->Field("cnpj").AsString();

  // Each branch below replaces just one of these: the country default holds for any state other
  // than "EX", the municipality default for "EX".
  int32_t cod_pais = 1058, cod_mun = 9999999;
  if (estado != "EX") {
    const std::string cidade = qy->Field("cidade").AsString();
    cod_mun = TTabelasGeraisXML::ConsultaIBGE(cidade, estado);
    // A 0150 without its municipality would be refused by the validator.
    if (cod_mun == 0)
      throw Exception("Município Não Encontrado em TabelasGerais.xml: " + cidade + "/" + estado);
  } else {
    // For state "EX" the country code is read from the second to fifth characters of the postal
    // code: "01234567" gives 1234.
    const std::string cep(tv::Trim(qy->Field("cep").AsString()));
    cod_pais = tv::StrToInt(cep.size() > 1 ? std::string_view(cep).substr(1, 4) : std::string_view());
  }

  // Appended only after the lookups above have succeeded, so a refused participant leaves no
  // half-filled 0150 in the tree.
  Tspedf_reg0150* r0150 = raiz.Append<Tspedf_reg0150>(r0001);
  raiz.SetText(r0150->cod_part, qy->Field("cod_part").AsString());
  raiz.SetText(r0150->nome, qy->Field("nome").AsString());
  raiz.SetText(r0150->bairro, qy->Field("bairro").AsString());
  raiz.SetText(r0150->cod_pais, std::to_string(cod_pais));
  r0150->cod_mun = cod_mun;
  // A participant from "EX" gets no street, number, tax number or state registration; those fields
  // stay as Append left them.
  if (estado != "EX") {
    raiz.SetText(r0150->endereco, endereco);
    raiz.SetText(r0150->num, num);
    if (natureza == "J") {
      raiz.SetText(r0150->cnpj, cnpj);
      raiz.SetText(r0150->ie, ZAVaUtil::SomenteDigitos(qy->Field("inscricao").AsString()));
    }
    // The same column holds either number, and natureza decides: "J" fills cnpj and the
    // registration, "F" fills cpf, and another value fills none of them.
    if (natureza == "F") raiz.SetText(r0150->cpf, cnpj);
  }
}
