// Giap: the notaFiscal document, both the RPS of the layout's writer and the
// note that the service returns in the same form. The front calls it by its
// own marker, without settling a provider.
// A function over the reader's state, declared where the front picks it
// (nfser_layouts.cpp).
#include "helpers/date_time.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_readers/nfser_proprios.h"

using namespace NFSeLeitura;
using namespace NFSeLeituraPropria;

namespace NFSeRGiap {

// Reads the level 2 groups of a notaFiscal in turn, each optional, then derives the ISS, the net
// value and the base from the amounts collected. Identification comes from dadosPrestador, the
// provider's address from dadosServico, and rates and amounts from detalheServico and its item.
// Some fields are given fixed or empty values along the way, so a record that already held data
// loses them. The result is false only when there is no notaFiscal.
bool LerNFSe(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  // Set before the group is looked for, so the version is changed even when the reading returns
  // false.
  r.VersaoXML = "1";
  if (!Grupo(l, 1, "notaFiscal")) return false;

  if (Grupo(l, 2, "dadosPrestador")) {
    n.DataEmissao = l.rCampo(TDFeTipoCampo::tcDatVcto, "dataEmissao").AsDateTime();
    // One date serves both the note and its RPS.
    n.DataEmissaoRps = n.DataEmissao;
    // No issue date gives no period (not "12/1899").
    n.Competencia = n.DataEmissao == 0 ? std::string() : tv::FormatDateTime("mm/yyyy", n.DataEmissao);
    n.Numero = Texto(l, "numeroNota");
    n.IdentificacaoRps.Numero = Texto(l, "numeroRps");
    // Series, type, status and cancellation are not read from the document: within this group they
    // are set to an empty series, RPS, normal and not cancelled.
    n.IdentificacaoRps.Serie.clear();
    n.IdentificacaoRps.Tipo = TnfseTipoRPS::trRPS;
    n.Status = TnfseStatusRPS::srNormal;
    n.Cancelada = TnfseSimNao::snNao;
    n.CodigoVerificacao = Texto(l, "codigoVerificacao");
    n.PrestadorServico.IdentificacaoPrestador.InscricaoMunicipal = Texto(l, "im");
  }
  // Stands outside the group test, so without dadosPrestador the ID is formed from the number
  // already in the record.
  n.InfID.ID = ZAVaUtil::SomenteDigitos(n.Numero);

  if (Grupo(l, 2, "dadosServico")) {
    TDadosPrestador& p = n.PrestadorServico;
    // Whenever dadosServico is present, the provider's CNPJ and name are emptied and only the
    // address is filled in.
    p.IdentificacaoPrestador.Cnpj.clear();
    p.RazaoSocial.clear();
    p.Endereco.Endereco = Texto(l, "logradouro");
    p.Endereco.Numero = Texto(l, "numero");
    p.Endereco.Bairro = Texto(l, "bairro");
    p.Endereco.Complemento = Texto(l, "complemento");
    p.Endereco.xMunicipio = Texto(l, "cidade");
    p.Endereco.UF = Texto(l, "uf");
    p.Endereco.xPais = Texto(l, "pais");
    p.Endereco.CEP = Texto(l, "cep");
  }

  if (Grupo(l, 2, "dadosTomador")) {
    TDadosTomador& t = n.Tomador;
    t.IdentificacaoTomador.InscricaoMunicipal.clear();
    t.IdentificacaoTomador.CpfCnpj = Texto(l, "documento");
    t.IdentificacaoTomador.InscricaoEstadual = Texto(l, "ie");
    t.RazaoSocial = Texto(l, "nomeTomador");
    t.Endereco.TipoLogradouro.clear();
    t.Endereco.Endereco = Texto(l, "logradouro");
    t.Endereco.Numero = Texto(l, "numero");
    t.Endereco.Complemento = Texto(l, "complemento");
    t.Endereco.TipoBairro.clear();
    t.Endereco.Bairro = Texto(l, "bairro");
    // The city is read by name alone, and the code is set to the text "0" rather than left empty.
    t.Endereco.CodigoMunicipio = "0";
    t.Endereco.xMunicipio = Texto(l, "cidade");
    t.Endereco.UF = Texto(l, "uf");
    t.Endereco.CEP = Texto(l, "cep");
    t.Contato.Email = Texto(l, "email");
    t.Contato.Telefone.clear();
  }

  if (Grupo(l, 2, "detalheServico")) {
    // A provisional rate: if there is an item, its own "aliquota" replaces this one.
    v.Aliquota = l.rCampo(TDFeTipoCampo::tcDe3, "Aliquota").AsDouble();
    v.ValorPis = Dinheiro(l, "pisPasep");
    v.ValorCofins = Dinheiro(l, "cofins");
    v.ValorInss = Dinheiro(l, "inss");
    v.ValorIr = Dinheiro(l, "ir");
    v.ValorCsll = Dinheiro(l, "csll");
    v.ValorIssRetido = Dinheiro(l, "issRetido");
    v.ValorDeducoes = Dinheiro(l, "deducaoMaterial");
    v.DescontoIncondicionado = Dinheiro(l, "descontoIncondicional");
    // The retention flag is inferred from the amount: an issRetido of 50 gives stRetencao, while 0
    // or a missing field gives stNormal.
    v.IssRetido = v.ValorIssRetido > Currency() ? TnfseSituacaoTributaria::stRetencao
                                                : TnfseSituacaoTributaria::stNormal;
    n.OutrasInformacoes = Texto(l, "obs");
    // Selecting the item moves the reader away from detalheServico, so the retentions and obs have
    // to be read before it. A single item is read, and ValorServicos comes only from there.
    if (Grupo(l, 3, "item")) {
      s.CodigoCnae = Texto(l, "cnae");
      s.ItemListaServico = Texto(l, "codigo");
      s.Discriminacao = Texto(l, "descricao");
      v.Aliquota = l.rCampo(TDFeTipoCampo::tcDe3, "aliquota").AsDouble();
      v.ValorServicos = Dinheiro(l, "valor");
    }
  }

  // Depends on the services amount and the rate, so it follows the item. The next two calls
  // receive the whole set of values and have to stay after every amount has been stored, including
  // this ISS.
  v.ValorIss = PorAliquota(v.ValorServicos, v.Aliquota);
  v.ValorLiquidoNfse = LiquidoCalculado(v, false);
  v.BaseCalculo = BaseSemDocumento(v);
  return true;
}

}  // namespace NFSeRGiap
