// The loaders' fields that do not follow the plain copy rules.
#include "efd_import/carga/carregar_regras.h"

#include <charconv>

#include "efd_import/leitor/tulvo_efd_base.h"
#include "helpers/date_time.h"
#include "helpers/number_format.h"

namespace TulvoSFCarregar {

int64_t InteiroDeTexto(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || erro != std::errc() || fim != s.data() + s.size()) return 0;
  return v;
}

void FalhaIndice() { throw Exception("Argument out of range"); }

namespace {
// Layout version of the writer's 0000 as a number ("016" gives 16).
int64_t VersaoLeiaute(TContextoCarga& ctx) {
  return InteiroDeTexto(
      ZAVaEFDBlocos::VersaoLeiauteSPEDFiscalToStr(ctx.zava.Bloco_0()->Registro0000New()->COD_VER));
}

// A decimal text of the file (regional ',' or '.') as a number (the importer
// refused any other at its line).
std::optional<double> Numero(const TText& t) {
  if (t.empty()) return std::nullopt;
  double v = 0;
  if (!NumeroDeTexto(t.view(), v)) throw EConvertError("'" + t.str() + "' is not a valid floating point value");
  return v;
}
}  // namespace

void Ajustar(TContextoCarga& ctx, TRegistro0000&, const Tspedf_reg0000& e) {
  // The file's period becomes the writer's, and through it every block's.
  ctx.zava.SetDT_INI(e.dt_ini);
  ctx.zava.SetDT_FIN(e.dt_fin);
}

void Ajustar(TContextoCarga&, TRegistro1100& r, const Tspedf_reg1100& e) {
  for (int v = ceAWB; v <= ceCOutros; ++v) {
    std::string codigo = ZAVaEFDBlocos::Codigo(static_cast<TZAVaConhecEmbarque>(v));
    if (!codigo.empty() && InteiroDeTexto(codigo) == e.tp_chc) {
      r.TP_CHC = static_cast<TZAVaConhecEmbarque>(v);
      return;
    }
  }
  throw EZAVaSPEDFiscalException("Registro 1100: tipo do conhecimento de embarque [" +
                                 std::to_string(e.tp_chc) + "] não existe na tabela.");
}

void Ajustar(TContextoCarga& ctx, TRegistroC100& r, const Tspedf_regc100& e) {
  // Codes changed meaning at the writer's switch dates: read the code back
  // through the same period's table so that it is written again unchanged.
  r.IND_FRT = ZAVaBlocoC::StrToIndFrt(e.ind_frt.str(), ctx.zava.DT_INI());
}

void Ajustar(TContextoCarga&, TRegistroC165& r, const Tspedf_regc165& e) {
  // The temperature as the file wrote it; an empty one stays empty.
  if (e.temper.TemForma()) {
    r.TEMPER.clear();
    e.temper.Escrever(r.TEMPER);
  } else if (e.temper.Vazio()) {
    r.TEMPER.clear();
  } else {
    r.TEMPER = tv::FormatFloat("0.0", e.temper.ToDouble());
  }
}

void Ajustar(TContextoCarga&, TRegistroC175& r, const Tspedf_regc175& e) {
  r.IND_VEIC_OPER = (e.ind_veic_oper >= 0 && e.ind_veic_oper <= 3)
                        ? static_cast<TZAVaIndVeicOper>(e.ind_veic_oper)
                        : tovVendaOutros;
}

void Ajustar(TContextoCarga& ctx, TRegistroC500& r, const Tspedf_regc500& e) {
  r.FIN_DOCe = ZAVaEFDBlocos::StrToFinalidadeEmissaoDocumentoEletronico(e.fin_doce.str());
  if (e.ind_dest > 0) r.IND_DEST = ZAVaEFDBlocos::IntToIndicadorDestinatarioAcessante(e.ind_dest);
  if (VersaoLeiaute(ctx) >= 16) {
    r.COD_MOD_DOC_REF = e.cod_mod_doc_ref.str();
    r.HASH_DOC_REF = e.hash_doc_ref.str();
    r.SER_DOC_REF = e.ser_doc_ref.str();
    r.NUM_DOC_REF = e.num_doc_ref.str();
    r.MES_DOC_REF = e.mes_doc_ref.str();
    if (!e.ener_injet.empty()) r.ENER_INJET = Numero(e.ener_injet);
    if (!e.outras_ded.empty()) r.OUTRAS_DED = Numero(e.outras_ded);
  }
}

void Ajustar(TContextoCarga& ctx, TRegistroD100& r, const Tspedf_regd100& e) {
  r.IND_FRT = BlocoD::StrToIndFrt(e.ind_frt.str(), ctx.zava.DT_INI());
}

// Layouts before 005 and periods ending before July 2012 have no MOT_INV (the
// writer leaves it out there): its empty text is no invalid reason.
void Ajustar(TContextoCarga& ctx, TRegistroH005& r, const Tspedf_regh005& e) {
  if (e.mot_inv.empty() && MotivoInventarioDispensado(static_cast<int>(VersaoLeiaute(ctx)), ctx.zava.DT_FIN())) return;
  r.MOT_INV = ZAVaEFDBlocos::StrToMotInv(e.mot_inv.str());
}

}  // namespace TulvoSFCarregar
