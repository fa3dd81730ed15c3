// SMARAPD: the note as the provider returns it, a flat element list with
// the provider's letterhead in four text lines and one ITENS per line.
// A function over the reader's state, declared where the front picks it
// (nfser_layouts.cpp).
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_readers/nfser_proprios.h"

using namespace NFSeLeitura;
using namespace NFSeLeituraPropria;

namespace {

std::string Aparado(std::string_view t) { return std::string(tv::Trim(t)); }

// The text before and after the first `sep`; without it, `antes` is the
// whole text and `depois` is empty.
void Dividir(std::string_view t, std::string_view sep, std::string& antes, std::string& depois) {
  const size_t p = t.find(sep);
  antes = Aparado(p == std::string_view::npos ? t : t.substr(0, p));
  depois = p == std::string_view::npos ? std::string() : Aparado(t.substr(p + sep.size()));
}

// Line 2, "street, number - district"; line 3, "first part - city - state";
// line 4, a 22-character label, the registration, then "CPF/CNPJ: " and the
// document. A missing "-" leaves the piece after it empty and the piece
// before it whole.
void LerTimbre(TLeitor& l, TDadosPrestador& p) {
  p.RazaoSocial = Aparado(Texto(l, "TimbreContribuinteLinha1"));

  const std::string linha2 = Aparado(Texto(l, "TimbreContribuinteLinha2"));
  std::string rua, resto;
  if (linha2.find(',') != std::string::npos) {
    Dividir(linha2, ",", rua, resto);
  } else {
    resto = linha2;
  }
  std::string numero, bairro;
  Dividir(resto, "-", numero, bairro);
  p.Endereco.Endereco = rua;
  p.Endereco.Numero = numero;
  p.Endereco.Bairro = bairro;
  p.Endereco.Complemento.clear();

  const std::string linha3 = Aparado(Texto(l, "TimbreContribuinteLinha3"));
  std::string primeira, cidadeEUf, cidade, uf;
  Dividir(linha3, "-", primeira, cidadeEUf);
  Dividir(cidadeEUf, "-", cidade, uf);
  p.Endereco.xMunicipio = cidade;
  p.Endereco.UF = uf;

  const std::string linha4 = Aparado(Texto(l, "TimbreContribuinteLinha4"));
  const size_t rotulo = tv::Utf8Offset(linha4, 22);
  const size_t doc = linha4.find("CPF/CNPJ:");
  if (doc == std::string::npos) {
    p.IdentificacaoPrestador.InscricaoMunicipal = rotulo < linha4.size() ? Aparado(linha4.substr(rotulo)) : "";
    p.IdentificacaoPrestador.Cnpj.clear();
  } else {
    p.IdentificacaoPrestador.InscricaoMunicipal =
        rotulo < doc ? Aparado(linha4.substr(rotulo, doc - rotulo)) : std::string();
    p.IdentificacaoPrestador.Cnpj = Aparado(linha4.substr(doc + 9));
  }
  p.Contato.Telefone.clear();
}

}  // namespace

namespace NFSeRSMARAPD {

bool LerNFSe(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  l.Grupo = l.Arquivo;
  r.VersaoXML = "1";

  n.Numero = Texto(l, "NumeroNota");
  n.CodigoVerificacao = Texto(l, "ChaveValidacao");
  n.Protocolo = n.CodigoVerificacao;
  n.DataEmissao = DataHora(l, "DataEmissao");
  n.DataEmissaoRps = n.DataEmissao;
  n.dhRecebimento = n.DataEmissao;
  n.Competencia = Texto(l, "DataEmissao");
  n.NaturezaOperacao = NaturezaOperacao(l, "NaturezaOperacao");
  n.OutrasInformacoes = Texto(l, "Observacao");
  if (Texto(l, "SituacaoNf") == "Cancelada") {
    n.Status = TnfseStatusRPS::srCancelado;
    n.Cancelada = TnfseSimNao::snSim;
    n.NfseCancelamento.DataHora = DataHora(l, "DataEmissao");
  } else {
    n.Status = TnfseStatusRPS::srNormal;
    n.Cancelada = TnfseSimNao::snNao;
  }
  n.IdentificacaoRps.Numero = Texto(l, "NumeroRps");
  n.IdentificacaoRps.Tipo = TnfseTipoRPS::trRPS;
  n.InfID.ID = ZAVaUtil::SomenteDigitos(n.Numero);

  LerTimbre(l, n.PrestadorServico);

  TDadosTomador& t = n.Tomador;
  t.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "ClienteInscricaoMunicipal");
  t.IdentificacaoTomador.CpfCnpj = Texto(l, "ClienteCNPJCPF");
  t.RazaoSocial = Texto(l, "ClienteNomeRazaoSocial");
  t.Endereco.Endereco = Texto(l, "ClienteEndereco");
  t.Endereco.Numero = Texto(l, "ClienteNumeroLogradouro");
  t.Endereco.Bairro = Texto(l, "ClienteBairro");
  t.Endereco.xMunicipio = Texto(l, "ClienteCidade");
  t.Endereco.UF = Texto(l, "ClienteUF");
  t.Endereco.CEP = Texto(l, "ClienteCEP");
  t.Contato.Email = Texto(l, "ClienteEmail");
  t.Contato.Telefone = JuntarTelefone(Texto(l, "ClienteFone"), Texto(l, "TelefoneTomador"));
  t.Endereco.TipoLogradouro.clear();
  t.Endereco.Complemento.clear();
  t.Endereco.TipoBairro.clear();
  t.Endereco.CodigoMunicipio = "0";

  s.CodigoCnae = Texto(l, "CodigoAtividade");
  s.CodigoTributacaoMunicipio = s.CodigoCnae;
  v.Aliquota = l.rCampo(TDFeTipoCampo::tcDe3, "Aliquota").AsDouble();
  if (Texto(l, "ImpostoRetido") == "true") {
    v.IssRetido = TnfseSituacaoTributaria::stRetencao;
    v.ValorIssRetido = Dinheiro(l, "ISSQNCliente");
  } else {
    v.IssRetido = TnfseSituacaoTributaria::stNormal;
  }
  v.ValorPis = Dinheiro(l, "Pis");
  v.ValorCofins = Dinheiro(l, "Cofins");
  v.ValorInss = Dinheiro(l, "Inss");
  v.ValorIr = Dinheiro(l, "Irrf");
  v.ValorCsll = Dinheiro(l, "Csll");
  s.CodigoMunicipio.clear();
  s.Discriminacao.clear();
  v.AliquotaPis = v.AliquotaCofins = v.AliquotaInss = v.AliquotaIr = v.AliquotaCsll = Currency();
  n.MotivoCancelamento.clear();
  n.IntermediarioServico.CpfCnpj.clear();

  // The services' value is the sum of this reading's lines, so that reading
  // the note again gives the same value.
  if (l.Arquivo.find("<ITENS") != std::string::npos) {
    Currency soma;
    for (int k = 1; !l.rExtrai(1, "ITENS", {}, k).empty(); ++k) {
      TItemServicoCollectionItem& i = *s.ItemServico.New();
      i.Descricao = Texto(l, "Servico");
      if (s.Discriminacao.empty()) s.Discriminacao = i.Descricao;
      i.Quantidade = Dinheiro(l, "Quantidade");
      i.ValorUnitario = Dinheiro(l, "ValorUnitario");
      i.ValorTotal = Dinheiro(l, "ValorTotal");
      i.Aliquota = Dinheiro(l, "Aliquota").ToDouble();
      i.Tributavel = TnfseSimNao::snSim;
      soma += i.ValorTotal;
    }
    v.ValorServicos = soma;
  }

  v.ValorIss = PorAliquota(v.ValorServicos, v.Aliquota);
  v.ValorLiquidoNfse = LiquidoCalculado(v, false);
  v.BaseCalculo = BaseSemDocumento(v);
  return true;
}

}  // namespace NFSeRSMARAPD
