// SigISS: the NFS-e that the service returns, a flat DadosNota element with
// lower-case field names.
// A function over the reader's state, declared where the front picks it
// (nfser_layouts.cpp).
#include "helpers/date_time.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_readers/nfser_proprios.h"

using namespace NFSeLeitura;
using namespace NFSeLeituraPropria;

namespace NFSeRSigIss {

bool LerNFSe(TNFSeRBase& r) {
  using S = TnfseSituacaoTributaria;
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  if (!Grupo(l, 1, "DadosNota")) return false;
  n.dhRecebimento = tv::Now();

  n.id_sis_legado = Inteiro(l, "id_sis_legado");
  n.CodigoVerificacao = Texto(l, "autenticidade");
  n.Numero = Texto(l, "nota");
  n.DataEmissao = Data(l, "dt_conversao");
  n.DataEmissaoRps = Data(l, "emissao_rps");
  const bool cancelada = Texto(l, "StatusNFe") == "Cancelada";
  n.Status = cancelada ? TnfseStatusRPS::srCancelado : TnfseStatusRPS::srNormal;
  n.Cancelada = cancelada ? TnfseSimNao::snSim : TnfseSimNao::snNao;
  // An absent flag is "no", as everywhere in the readers; "NAO" is "no".
  const std::string simples = Texto(l, "OpcaoSimples");
  n.OptanteSimplesNacional =
      simples.empty() || simples == "NAO" ? TnfseSimNao::snNao : TnfseSimNao::snSim;
  n.ValoresNfse.ValorLiquidoNfse = Dinheiro(l, "valor");
  n.ValoresNfse.BaseCalculo = n.ValoresNfse.ValorLiquidoNfse;
  n.ValoresNfse.Aliquota = Decimal(l, "aliquota_atividade");
  n.ValoresNfse.ValorIss = Dinheiro(l, "iss");
  s.ItemListaServico = Texto(l, "servico");
  s.Discriminacao = Texto(l, "descricao");
  v.ValorServicos = Dinheiro(l, "valor");
  v.BaseCalculo = v.ValorServicos;
  v.Aliquota = Decimal(l, "aliquota_atividade");
  v.ValorIss = Dinheiro(l, "iss");
  // "NAO", or no element, is no retention; an amount is the retained ISS.
  const std::string retido = Texto(l, "ISSRetido");
  if (retido.empty() || retido == "NAO") {
    v.IssRetido = S::stNormal;
  } else {
    v.IssRetido = S::stRetencao;
    // A decimal like the other amounts: "4.00" and "4,00" alike.
    v.ValorIssRetido = Dinheiro(l, "ISSRetido");
  }
  v.ValorLiquidoNfse = LiquidoCalculado(v, true);

  TDadosPrestador& p = n.PrestadorServico;
  p.RazaoSocial = Texto(l, "prestador_razao");
  p.Endereco.Endereco = Texto(l, "prestador_endereco");
  p.Endereco.Numero = Texto(l, "prestador_numero");
  p.Endereco.Complemento = Texto(l, "prestador_complemento");
  p.Endereco.Bairro = Texto(l, "prestador_bairro");
  p.Endereco.xMunicipio = Texto(l, "prestador_cidade");
  p.Endereco.UF = Texto(l, "prestador_estado");
  p.Endereco.CEP = Texto(l, "prestador_cep");
  p.Contato.Email = Texto(l, "prestador_email");
  TDadosTomador& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = Texto(l, "cnpj_tomador");
  t.RazaoSocial = Texto(l, "razao_tomador");
  t.Endereco.Endereco = Texto(l, "endereco_tomador");
  t.Endereco.Numero = Texto(l, "numero_tomador");
  t.Endereco.Complemento = Texto(l, "complemento_tomador");
  t.Endereco.Bairro = Texto(l, "bairro_tomador");
  t.Endereco.xMunicipio = Texto(l, "cidade_tomador");
  t.Endereco.UF = Texto(l, "estado_tomador");
  t.Endereco.CEP = Texto(l, "cep_tomador");
  t.Contato.Email = Texto(l, "email_tomador");
  n.Link = Texto(l, "LinkImpressao");
  return true;
}

}  // namespace NFSeRSigIss
