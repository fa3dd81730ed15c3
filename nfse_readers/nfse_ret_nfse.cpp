#include "nfse_readers/nfse_ret_nfse.h"

#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util_xml.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfse_ret_nfse_grupos.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"

using NFSeLeitura::Texto;
using NFSeRetorno::ParaCada;

namespace {

constexpr std::string_view kSemProtocoloNFSeBrasil =
    "NAO FOI GERADO NUMERO DE PROTOCOLO PARA ESSA TRANSACAO.";

// The text after the first `marca` up to the next '<' (from `de`).
std::string AteMenor(std::string_view texto, size_t de) {
  if (de > texto.size()) return {};
  const size_t fim = texto.find('<', de);
  return std::string(texto.substr(de, fim == std::string::npos ? std::string::npos : fim - de));
}
std::string AposMarca(std::string_view texto, std::string_view marca) {
  const size_t p = texto.find(marca);
  return p == std::string::npos ? std::string() : AteMenor(texto, p + marca.size());
}

// Everything the list hands over from the NFS-e reader's record, which goes
// afterwards: its texts that may be long are moved, not copied.
void Copiar(TNFSe& de, TNFSe& para) {
  para.Link = de.Link;
  para.InfID.ID = de.InfID.ID;
  para.ChaveNFSe = de.ChaveNFSe;
  para.Numero = de.Numero;
  para.SeriePrestacao = de.SeriePrestacao;
  para.CodigoVerificacao = de.CodigoVerificacao;
  para.DataEmissao = de.DataEmissao;
  para.DataEmissaoRps = de.DataEmissaoRps;
  para.dhRecebimento = de.dhRecebimento;
  para.NaturezaOperacao = de.NaturezaOperacao;
  para.RegimeEspecialTributacao = de.RegimeEspecialTributacao;
  para.OptanteSimplesNacional = de.OptanteSimplesNacional;
  para.OptanteMEISimei = de.OptanteMEISimei;
  para.IncentivadorCultural = de.IncentivadorCultural;
  para.Competencia = de.Competencia;
  para.NfseSubstituida = de.NfseSubstituida;
  para.OutrasInformacoes = std::move(de.OutrasInformacoes);
  para.ValorCredito = de.ValorCredito;

  para.ValoresNfse.BaseCalculo = de.ValoresNfse.BaseCalculo;
  para.ValoresNfse.Aliquota = de.ValoresNfse.Aliquota;
  para.ValoresNfse.ValorIss = de.ValoresNfse.ValorIss;
  para.ValoresNfse.ValorLiquidoNfse = de.ValoresNfse.ValorLiquidoNfse;

  for (auto [o, d] : {std::pair{&de.IdentificacaoRps, &para.IdentificacaoRps},
                      std::pair{&de.RpsSubstituido, &para.RpsSubstituido}}) {
    d->Numero = o->Numero;
    d->Serie = o->Serie;
    d->Tipo = o->Tipo;
  }

  TDadosServico& s = de.Servico;
  TDadosServico& t = para.Servico;
  t.ItemListaServico = s.ItemListaServico;
  t.xItemListaServico = s.xItemListaServico;
  t.CodigoCnae = s.CodigoCnae;
  t.CodigoTributacaoMunicipio = s.CodigoTributacaoMunicipio;
  t.Discriminacao = std::move(s.Discriminacao);
  t.CodigoMunicipio = s.CodigoMunicipio;
  t.ExigibilidadeISS = s.ExigibilidadeISS;
  const TValores& v = s.Valores;
  TValores& w = t.Valores;
  w.ValorServicos = v.ValorServicos;
  w.ValorDeducoes = v.ValorDeducoes;
  w.ValorPis = v.ValorPis;
  w.ValorCofins = v.ValorCofins;
  w.ValorInss = v.ValorInss;
  w.ValorIr = v.ValorIr;
  w.ValorCsll = v.ValorCsll;
  w.IssRetido = v.IssRetido;
  w.ValorIss = v.ValorIss;
  w.OutrasRetencoes = v.OutrasRetencoes;
  w.BaseCalculo = v.BaseCalculo;
  w.Aliquota = v.Aliquota;
  w.ValorLiquidoNfse = v.ValorLiquidoNfse;
  w.ValorIssRetido = v.ValorIssRetido;
  w.DescontoCondicionado = v.DescontoCondicionado;
  w.DescontoIncondicionado = v.DescontoIncondicionado;

  para.Prestador.Cnpj = de.Prestador.Cnpj;
  para.Prestador.InscricaoMunicipal = de.Prestador.InscricaoMunicipal;

  auto endereco = [](const TEndereco& o, TEndereco& d) {
    d.Endereco = o.Endereco;
    d.Numero = o.Numero;
    d.Complemento = o.Complemento;
    d.Bairro = o.Bairro;
    d.CodigoMunicipio = o.CodigoMunicipio;
    d.xMunicipio = o.xMunicipio;
    d.UF = o.UF;
    d.CEP = o.CEP;
  };
  auto contato = [](const TContato& o, TContato& d) {
    d.Telefone = o.Telefone;
    d.Email = o.Email;
  };
  const TDadosPrestador& ps = de.PrestadorServico;
  para.PrestadorServico.IdentificacaoPrestador.Cnpj = ps.IdentificacaoPrestador.Cnpj;
  para.PrestadorServico.IdentificacaoPrestador.InscricaoMunicipal = ps.IdentificacaoPrestador.InscricaoMunicipal;
  para.PrestadorServico.RazaoSocial = ps.RazaoSocial;
  para.PrestadorServico.NomeFantasia = ps.NomeFantasia;
  endereco(ps.Endereco, para.PrestadorServico.Endereco);
  contato(ps.Contato, para.PrestadorServico.Contato);

  const TDadosTomador& tm = de.Tomador;
  para.Tomador.IdentificacaoTomador.CpfCnpj = tm.IdentificacaoTomador.CpfCnpj;
  para.Tomador.IdentificacaoTomador.InscricaoMunicipal = tm.IdentificacaoTomador.InscricaoMunicipal;
  para.Tomador.RazaoSocial = tm.RazaoSocial;
  endereco(tm.Endereco, para.Tomador.Endereco);
  contato(tm.Contato, para.Tomador.Contato);

  para.IntermediarioServico.CpfCnpj = de.IntermediarioServico.CpfCnpj;
  para.IntermediarioServico.InscricaoMunicipal = de.IntermediarioServico.InscricaoMunicipal;
  para.IntermediarioServico.RazaoSocial = de.IntermediarioServico.RazaoSocial;
  para.OrgaoGerador.CodigoMunicipio = de.OrgaoGerador.CodigoMunicipio;
  para.OrgaoGerador.Uf = de.OrgaoGerador.Uf;
  para.ConstrucaoCivil.CodigoObra = de.ConstrucaoCivil.CodigoObra;
  para.ConstrucaoCivil.Art = de.ConstrucaoCivil.Art;
  para.CondicaoPagamento.Condicao = de.CondicaoPagamento.Condicao;
  para.CondicaoPagamento.QtdParcela = de.CondicaoPagamento.QtdParcela;

  para.NfseCancelamento.DataHora = de.NfseCancelamento.DataHora;
  para.NfseCancelamento.Pedido.CodigoCancelamento = de.NfseCancelamento.Pedido.CodigoCancelamento;
  para.Cancelada = de.Cancelada;
  para.Status = de.Status;
  para.NfseSubstituidora = de.NfseSubstituidora;

  for (const TParcelasCollectionItem* p : de.CondicaoPagamento.Parcelas) {
    TParcelasCollectionItem* n = para.CondicaoPagamento.Parcelas.New();
    n->Parcela = p->Parcela;
    n->DataVencimento = p->DataVencimento;
    n->Valor = p->Valor;
  }
}

}  // namespace

bool TRetornoNFSe::LerXml() {
  const NFSeRetorno::TSemMensagensVazias semVazias(ListaNFSe.MsgRetorno);
  bool resultado = true;
  try {
    NFSeRetorno::PrepararLeitor(Leitor, Provedor);
    const std::string versao = NFSeConversao::VersaoXMLDoRetorno(Leitor.Arquivo);
    Leitor.Grupo = Leitor.Arquivo;
    LerLista(versao, resultado);
    Leitor.Grupo = Leitor.Arquivo;
    LerMensagens();
    LerBlocosDosProvedores(resultado);
  } catch (const std::exception& e) {
    if (FalhaLeitura.empty()) FalhaLeitura = e.what();
    return false;
  }
  return resultado;
}

int TRetornoNFSe::NivelDaLista(TCabecalho& c) {
  int nivel = 2;
  if (!Leitor.rExtrai(2, "ListaNfse").empty() || !Leitor.rExtrai(2, "notas").empty() ||
      !Leitor.rExtrai(2, "RetSubstituicao").empty())
    nivel = 3;
  if (!Leitor.rExtrai(2, "RetornoConsultaCancelamento").empty()) {
    nivel = 3;
    c.DataHora = tv::Date();
  }
  if (!Leitor.rExtrai(2, "NFe").empty()) {
    nivel = 2;
    c.DataHora = NFSeLeitura::DataHora(Leitor, "DataEmissaoNFe");
  }
  if (Traco::LerListaEmNFSe.Contem(Provedor) && !Leitor.rExtrai(1, "NFSe").empty()) nivel = 1;
  const TLeitorTexto nfe = Leitor.rExtrai(1, "NFE");
  if (!nfe.empty() && nfe.find("NotaFiscalRelatorioDTO") != std::string::npos) nivel = 1;
  return nivel;
}

void TRetornoNFSe::LerLista(const std::string& versao, bool& resultado) {
  bool achou = false;
  for (const auto& g : NFSeRetorno::GruposDeLista()) {
    if (g.ValePara(Provedor) && !Leitor.rExtrai(1, g.Tag).empty()) {
      achou = true;
      break;
    }
  }
  if (!achou) return;

  TCabecalho c;
  if (const std::string n = Texto(Leitor, "NumeroLote"); !n.empty()) c.NumeroLote = n;
  c.DataHora = NFSeLeitura::DataHora(Leitor, "DataRecebimento");
  if (c.DataHora == 0) c.DataHora = NFSeLeitura::DataHora(Leitor, "DataEnvioLote");
  std::string protocolo = Texto(Leitor, "Protocolo");
  if (Traco::LerProtocoloNaoInformado.Contem(Provedor) && tv::UpperLatin(protocolo) == kSemProtocoloNFSeBrasil) protocolo.clear();
  if (!protocolo.empty()) c.Protocolo = protocolo;
  Protocolo = c.Protocolo;
  if (Traco::LerSituacaoDoStatus.Contem(Provedor)) {
    c.Situacao = Texto(Leitor, "Status");
  } else if (const std::string s = Texto(Leitor, "Situacao"); !s.empty()) {
    c.Situacao = s;
  }
  Situacao = c.Situacao;

  const int nivel = NivelDaLista(c);
  std::string numeroLote = c.NumeroLote;
  for (int i = 0;; ++i) {
    bool temGrupo = false;
    for (const auto& g : NFSeRetorno::GruposDeNFSe()) {
      if (g.ValePara(Provedor) && !Leitor.rExtrai(g.Extra ? nivel + 1 : nivel, g.Tag, {}, i + 1).empty()) {
        temGrupo = true;
        break;
      }
    }
    if (!temGrupo) break;
    // The NFS-e's place in the answer, which its reader scans where it is.
    const TLeitorTexto grupo = Leitor.Grupo;

    TNFSe nfse;
    {
      // The NFS-e's reader goes before its XML is made.
      TNFSeR leitor(&nfse);
      leitor.VersaoXML = versao;
      leitor.Provedor = Provedor;
      leitor.TabServicosExt = TabServicosExt;
      leitor.PathIniCidades = PathIniCidades;
      leitor.Leitor.Arquivo = grupo;
      leitor.Leitor.HerdarNomesFechados(Leitor, grupo);
      // One NFS-e that cannot be read is left out; the others and the
      // answer's messages are still read.
      try {
        PreencherAntes(grupo, nfse);
        resultado = leitor.LerXml();
      } catch (const std::exception& e) {
        resultado = false;
        if (FalhaLeitura.empty()) FalhaLeitura = e.what();
      }
    }
    if (!resultado) continue;

    TLerListaNFSeCollectionItem* item = ListaNFSe.CompNFSe.New();
    item->NFSe.XML = tv::ToAnsiInPlace(XmlDaNFSe(grupo));
    if (Traco::LerLotePorNFSe.Contem(Provedor)) {
      Leitor.Grupo = grupo;
      numeroLote = Texto(Leitor, "NumeroLote");
    }
    item->NFSe.NumeroLote = numeroLote == "0" ? nfse.NumeroLote : numeroLote;
    item->NFSe.Protocolo = c.Protocolo;
    item->NFSe.Situacao = c.Situacao;
    Copiar(nfse, item->NFSe);
  }

  if (Traco::LerLoteNaPrimeiraNFSe.Contem(Provedor)) {
    TNFSe& n = PrimeiroItem()->NFSe;
    n.NumeroLote = numeroLote;
    n.dhRecebimento = c.DataHora;
    n.Protocolo = c.Protocolo;
    if (numeroLote == "0" || c.Protocolo == "0") resultado = false;
  }
  if (Traco::LerRetornoConsultaLote.Contem(Provedor) && !Leitor.rExtrai(1, "RetornoConsultaLote").empty()) {
    Protocolo = Texto(Leitor, "NumeroLote");
    TChaveNFeRPS& k = ListaNFSe.ChaveNFeRPS;
    k.Numero = Texto(Leitor, "NumeroRPS");
    k.InscricaoPrestador = Texto(Leitor, "InscricaoPrestador");
    k.CodigoVerificacao = Texto(Leitor, "CodigoVerificacao");
    k.SerieRPS = Texto(Leitor, "SerieRPS");
    k.NumeroRPS = Texto(Leitor, "NumeroRPS");
    ListaNFSe.Sucesso = Texto(Leitor, "Sucesso");
    resultado = ListaNFSe.Sucesso == "true";
  }
  if (Traco::LerListasDeMensagens.Contem(Provedor))
    ParaCada(Leitor, 2, "ListaMensagemRetorno",
             [this] { NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "Codigo", "Mensagem", "Correcao"); });
}

void TRetornoNFSe::PreencherAntes(const TLeitorTexto& grupo, TNFSe& nfse) {
  Leitor.Grupo = grupo;
  using F = Forma::TNFSeDaLista;
  switch (Forma::NFSeDaListaDe(Provedor)) {
    case F::Padrao: break;
    case F::ISSJoinville:
      nfse.CodigoVerificacao = Texto(Leitor, "codigo_verificacao");
      nfse.Numero = Texto(Leitor, "numero");
      nfse.DataEmissao = NFSeLeitura::Data(Leitor, "data_emissao");
      nfse.Tomador.IdentificacaoTomador.CpfCnpj = Texto(Leitor, "documento");
      nfse.Cancelada = Texto(Leitor, "cancelada") == "0" ? TnfseSimNao::snNao : TnfseSimNao::snSim;
      break;
    case F::Infisc:
      nfse.CodigoVerificacao = Texto(Leitor, "cNFS-e");
      nfse.Numero = Texto(Leitor, "nNFS-e");
      nfse.DataEmissao = NFSeLeitura::Data(Leitor, "dEmi");
      nfse.Cancelada = Texto(Leitor, "cancelada") == "N" ? TnfseSimNao::snNao : TnfseSimNao::snSim;
      break;
    case F::Salvador:
      nfse.Numero = Texto(Leitor, "Numero");
      nfse.CodigoVerificacao = Texto(Leitor, "CodigoVerificacao");
      nfse.DataEmissao = NFSeLeitura::Data(Leitor, "DataEmissao");
      nfse.Tomador.IdentificacaoTomador.CpfCnpj = Texto(Leitor, "Cnpj");
      break;
    case F::ISSNet: {
      nfse.Prestador.Cnpj = Texto(Leitor, "CNPJ");
      nfse.DataEmissao = NFSeLeitura::Data(Leitor, "DataEmissao");
      const std::string tomador = Texto(Leitor, "Tomador");
      const size_t cnpj = tomador.find("<CNPJ>");
      // Without "<CNPJ>" the text from its sixth character, as the provider's
      // answers have always been read; the NFS-e reader overwrites it.
      nfse.Tomador.IdentificacaoTomador.CpfCnpj = AteMenor(tomador, cnpj == std::string::npos ? 5 : cnpj + 6);
      const std::string_view g = grupo;
      const size_t fimTomador = g.find("</Tomador>");
      nfse.Numero = AposMarca(fimTomador == std::string::npos ? g : g.substr(fimTomador + 10), "<Numero>");
      const size_t autenticidade = grupo.find("CodigoAutenticidade");
      if (autenticidade != std::string::npos) {
        const size_t maior = grupo.find('>', autenticidade);
        if (maior != std::string::npos) nfse.CodigoVerificacao = AteMenor(grupo, maior + 1);
      }
      break;
    }
  }
}

std::string TRetornoNFSe::XmlDaNFSe(std::string_view grupo) const {
  std::string xml;
  for (const auto& e : NFSeRetorno::ElementosDoXmlDaNFSe()) {
    xml = ZAVaUtil::ExtrairElementoXml(grupo, e.Tag, e.Extra, true);
    if (!xml.empty()) break;
  }
  if (Traco::LerXmlGrupoInteiro.Contem(Provedor)) xml = grupo;
  if (Traco::LerXmlGrupoSeVazio.Contem(Provedor) && xml.empty()) xml = grupo;
  if (Traco::LerXmlNotasFiscais.Contem(Provedor)) {
    xml = ZAVaUtil::ExtrairElementoXml(grupo, "notasFiscais", true, true);
    if (xml.empty()) xml = ZAVaUtil::ExtrairElementoXml(grupo, "nfeRpsNotaFiscal", true, true);
  }
  return xml;
}
