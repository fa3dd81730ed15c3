// IPM: one routine reads both the RPS of the layout's writer and the issued
// NFS-e, which shares its "nfse" element and groups.
// A function over the reader's state, declared where the front picks it
// (nfser_layouts.cpp).
#include "helpers/date_time.h"
#include "helpers/format_settings.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"

using namespace NFSeLeitura;

namespace {

// Date and time joined by a blank, in the process's formats; 0 when they do
// not convert.
TDateTime DataEHora(TLeitor& l, std::string_view data, std::string_view hora) {
  TDateTime r = 0;
  // The two texts are joined even when one is empty, so the conversion alone decides whether a
  // date without a time is accepted. On failure r is set back to 0, so the result does not depend
  // on what a failed conversion left in it.
  if (!tv::TryStrToDateTime(Texto(l, data) + " " + Texto(l, hora), r, tv::ProcessFormatSettings()))
    r = 0;
  return r;
}

// Fills on the left up to the width, so "123" with width 5 becomes "00123".
std::string Zeros(std::string_view t, int largura) {
  return ZAVaUtil::CompletarEsquerda(t, largura, U'0');
}

// The taker's document padded with "0" to a CNPJ ("J") or a CPF ("F"); for
// another type the width follows the length. A longer text is never cut.
std::string DocumentoTomador(const std::string& doc, const std::string& tipo) {
  // A document of type "F" keeps width 11 whatever its length. With no type, 13 characters select
  // 14 and gain one "0", while 10 characters stay at 11 and also gain one.
  int largura = 11;
  if (tipo == "J") largura = 14;
  else if (tipo != "F" && ZAVaUtil::TamanhoTexto(doc) > 11) largura = 14;
  // This test comes before the padding so that a text already at or over the width goes back
  // unchanged.
  if (ZAVaUtil::TamanhoTexto(doc) >= largura) return doc;
  return Zeros(doc, largura);
}

}  // namespace

namespace NFSeRIPM {

// Returns true even when there is no "nfse" group; the record then keeps its values and only
// VersaoXML has been set. Each level 2 group is optional, and a missing one leaves its fields as
// they were.
bool LerNFSe(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  r.VersaoXML = "1";
  if (!Grupo(l, 1, "nfse")) return true;

  if (Grupo(l, 2, "rps")) {
    n.IdentificacaoRps.Numero = Texto(l, "nro_recibo_provisorio");
    n.IdentificacaoRps.Serie = Texto(l, "serie_recibo_provisorio");
    n.DataEmissaoRps =
        DataEHora(l, "data_emissao_recibo_provisorio", "hora_emissao_recibo_provisorio");
  }

  if (Grupo(l, 2, "nf")) {
    n.Numero = Texto(l, "numero");
    n.CodigoVerificacao = Texto(l, "codigo_autenticidade");
    // An empty "numero" means that the number, series and date are under the names of the issued
    // note. When "numero" is there, SeriePrestacao and DataEmissao are not touched.
    if (n.Numero.empty()) {
      n.Numero = Texto(l, "numero_nfse");
      n.SeriePrestacao = Texto(l, "serie_nfse");
      n.DataEmissao = DataEHora(l, "data_nfse", "hora_nfse");
    }
    // Only the exact text "C" cancels; an absent or different code gives a normal note.
    const bool cancelada = Texto(l, "situacao") == "C";
    n.Status = cancelada ? TnfseStatusRPS::srCancelado : TnfseStatusRPS::srNormal;
    n.Cancelada = cancelada ? TnfseSimNao::snSim : TnfseSimNao::snNao;
    v.ValorServicos = Dinheiro(l, "valor_total");
    // The net value is the document's total as it stands; the discount and taxes read below are
    // not subtracted from it.
    v.ValorLiquidoNfse = v.ValorServicos;
    v.DescontoIncondicionado = Dinheiro(l, "valor_desconto");
    v.ValorIr = Dinheiro(l, "valor_ir");
    v.ValorInss = Dinheiro(l, "valor_inss");
    v.ValorCsll = Dinheiro(l, "valor_contribuicao_social");
    v.ValorPis = Dinheiro(l, "valor_pis");
    v.ValorCofins = Dinheiro(l, "valor_cofins");
    n.OutrasInformacoes = Texto(l, "observacao");
  }

  if (Grupo(l, 2, "prestador")) {
    n.Prestador.Cnpj = Texto(l, "cpfcnpj");
    // Prestador keeps the text as written, while this copy is padded, so the two can differ by
    // leading zeros.
    n.PrestadorServico.IdentificacaoPrestador.Cnpj = Zeros(n.Prestador.Cnpj, 14);
    n.PrestadorServico.Endereco.CodigoMunicipio = Texto(l, "cidade");
  }

  if (Grupo(l, 2, "tomador")) {
    TDadosTomador& t = n.Tomador;
    t.IdentificacaoTomador.CpfCnpj = DocumentoTomador(Texto(l, "cpfcnpj"), Texto(l, "tipo"));
    t.IdentificacaoTomador.InscricaoEstadual = Texto(l, "ie");
    t.RazaoSocial = Texto(l, "nome_razao_social");
    t.Endereco.Endereco = Texto(l, "logradouro");
    t.Endereco.Numero = Texto(l, "numero_residencia");
    t.Endereco.Complemento = Texto(l, "complemento");
    t.Endereco.Bairro = Texto(l, "bairro");
    t.Endereco.CodigoMunicipio = Texto(l, "cidade");
    t.Endereco.CEP = Texto(l, "cep");
    t.Contato.Email = Texto(l, "email");
    t.Contato.Telefone = Texto(l, "ddd_fone_comercial") + Texto(l, "fone_comercial");
  }

  if (Grupo(l, 2, "itens")) {
    // The loop adds to these three totals, so they start from zero; otherwise a second reading
    // would add to the first.
    v.ValorIssRetido = Currency();
    v.BaseCalculo = Currency();
    v.ValorIss = Currency();
    bool ok = false;
    for (int k = 1; !l.rExtrai(3, "lista", {}, k).empty(); ++k) {
      TItemServicoCollectionItem& i = *s.ItemServico.New();
      const std::string tributa = Texto(l, "tributa_municipio_prestador");
      // "1" stays "1", "0" becomes "2" and anything else "0" before the conversion. The field
      // belongs to the note, not the item, so the last item decides it, as with the service codes
      // below.
      n.NaturezaOperacao = NFSeConversao::CodigoParaNaturezaOperacao(
          ok, tributa == "1" ? "1" : tributa == "0" ? "2" : "0");
      s.CodigoMunicipio = Texto(l, "codigo_local_prestacao_servico");
      s.CodigoTributacaoMunicipio = Texto(l, "situacao_tributaria");
      i.ItemListaServico = Zeros(Texto(l, "codigo_item_lista_servico"), 4);
      i.TipoUnidade = NFSeConversao::CodigoParaUnidade(ok, Texto(l, "unidade_codigo"));
      i.Quantidade = MoedaDoCampo(l, l.rCampo(TDFeTipoCampo::tcDe3, "unidade_quantidade").AsDouble(),
                                  "unidade_quantidade");
      i.ValorUnitario = Dinheiro(l, "unidade_valor_unitario");
      i.Descricao = Texto(l, "descritivo");
      i.Aliquota = Dinheiro(l, "aliquota_item_lista_servico").ToDouble();
      i.ValorServicos = Dinheiro(l, "valor_tributavel");
      i.ValorDeducoes = Dinheiro(l, "valor_deducao");
      i.BaseCalculo = Dinheiro(l, "valor_tributavel");
      // The item's tax is computed, not read: a base of 200.00 at 3 gives 200 * 3 / 100 = 6.00.
      // The base must therefore be set first.
      i.ValorIss = Currency::FromDouble(i.BaseCalculo.ToDouble() * i.Aliquota / 100);
      v.ValorIssRetido += Dinheiro(l, "valor_issrf");
      v.BaseCalculo += i.BaseCalculo;
      v.ValorIss += i.ValorIss;
      // An absent code is no retention; the explicit codes keep their table.
      const std::string situacao = Texto(l, "situacao_tributaria");
      if (situacao.empty()) {
        v.IssRetido = TnfseSituacaoTributaria::stNormal;
      } else {
        // "1" stays "1", "0" becomes "2", "2" becomes "3" and any other code "0". As this runs for
        // each item, the last one sets IssRetido for the whole note.
        v.IssRetido = NFSeConversao::CodigoParaSituacaoTributaria(
            ok, situacao == "1" ? "1" : situacao == "0" ? "2" : situacao == "2" ? "3" : "0",
            kSemProvedor);
      }
    }
  }
  return true;
}

}  // namespace NFSeRIPM
