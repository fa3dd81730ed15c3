/*
 * Builds the texts and decisions that the NFS-e operations share, from filling a service before a
 * request to judging its answer. The request side copies an envelope section into the service,
 * totals the invoices, writes XML groups through TGerador and rewrites or wraps the finished data
 * part. The answer side unwraps the SOAP body and turns codes, dates and messages into labelled
 * lines or a yes or no. Provider differences are settled by membership in the Traco sets, and
 * results go back by value or into the objects passed in.
 */
#include "nfse/base/nfse_servicos_comum.h"

#include <algorithm>

#include "dfe/base/gerador.h"
#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_xml.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/base/nfse_preparacao.h"
#include "nfse/base/nfse_webservices_base.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfse_ret_comum.h"
#include "nfse_writers/nfsew.h"

namespace NFSeServicos {

namespace {
constexpr std::string_view CRLF = "\r\n";

// The value goes in as it is, and an empty one still leaves its label, so a text keeps the same
// number of lines.
void Linha(std::string& s, std::string_view rotulo, std::string_view valor) {
  s.append(rotulo).append(valor).append(CRLF);
}
}  // namespace

void CopiarNomesSecao(TNFSeWebService& s, const TParamEnvelope& e) {
  s.CabecalhoStr = e.CabecalhoStr;
  s.DadosStr = e.DadosStr;
  s.TagGrupo = e.TagGrupo;
  s.TagElemento = e.TagElemento;
  s.DocElemento = e.DocElemento;
  s.InfElemento = e.InfElemento;
}

void CopiarSecaoEnvelope(TNFSeWebService& s, const TParamEnvelope& e, const std::string& xsdServico) {
  CopiarNomesSecao(s, e);
  s.xsdServico = xsdServico;
  // Must come last: the call receives only the encoding switch, so the section's names and the
  // schema have to be in the service already.
  s.PrepararDadosMsg(e.IncluiEncodingCab);
}

int MaximoRpsGerar(TnfseProvedor provedor) { return Traco::GerarAteTresRps.Contem(provedor) ? 3 : 1; }

bool MensagemConta(std::string_view codigo) { return codigo != "L000" && codigo != "A0000"; }

std::string CabecalhoRecibo(TLayOutNFSe layout, std::string_view numeroLote, TDateTime dataRecebimento,
                            std::string_view protocolo, std::string_view xProvedor) {
  std::string s;
  Linha(s, "Método........ : ", NFSeConversao::LayOutNFSeParaDescricao(layout));
  Linha(s, "Numero do Lote : ", numeroLote);
  // Date 0 means no receipt time; formatting it would print a day in 1899 instead of a blank.
  Linha(s, "Recebimento... : ", dataRecebimento == 0 ? std::string() : tv::FormatDateTime("c", dataRecebimento));
  Linha(s, "Protocolo..... : ", protocolo);
  Linha(s, "Provedor...... : ", xProvedor);
  return s;
}

void AcrescentarMensagem(std::string& Msg, std::string& aMsg, TLayOutNFSe layout, const TMsgRetornoItem& m,
                         std::string_view xProvedor) {
  // Both texts are appended to and not cleared, so calling this once per message collects them in
  // order; an empty correction still adds its blank line.
  Msg.append(m.Mensagem).append(CRLF).append(m.Correcao).append(CRLF);
  Linha(aMsg, "Método..... : ", NFSeConversao::LayOutNFSeParaDescricao(layout));
  Linha(aMsg, "Código Erro : ", m.Codigo);
  Linha(aMsg, "Mensagem... : ", m.Mensagem);
  Linha(aMsg, "Correção... : ", m.Correcao);
  Linha(aMsg, "Provedor... : ", xProvedor);
}

std::string ErroTamanhoDadosMsg(std::string_view dadosMsg) {
  // Counted in characters, not bytes, so an accented letter of two UTF-8 bytes weighs one. Exactly
  // 512000 passes; 614400 is refused and reported as 600 Kbytes.
  const size_t n = tv::Utf8Length(dadosMsg);
  if (n <= TamanhoMaximoDadosMsg) return {};
  return "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " + std::to_string(n / 1024) + " Kbytes";
}

TTotaisLote TotaisLote(TNotasFiscais& notas) {
  TTotaisLote t;
  for (int i = 0; i < notas.Count(); ++i) {
    const TNFSe& n = notas.Items(i).NFSe();
    // The first invoice seeds both dates; against the initial 0 the minimum would never move to a
    // real issue date. An empty list leaves dates and sums at 0.
    if (i == 0) t.DataInicial = t.DataFinal = n.DataEmissao;
    t.DataInicial = std::min(t.DataInicial, n.DataEmissao);
    t.DataFinal = std::max(t.DataFinal, n.DataEmissao);
    const TValores& v = n.Servico.Valores;
    // Counts rates per invoice, not distinct taxes: two invoices that both have PIS and COFINS
    // above 0 give 4.
    for (const Currency& a : {v.AliquotaPis, v.AliquotaCofins, v.AliquotaCsll, v.AliquotaInss, v.AliquotaIr})
      if (a.raw > 0) ++t.QtdTributos;
    t.ValorServicos += v.ValorServicos;
    t.ValorDeducoes += v.ValorDeducoes;
    t.ValorIss += v.ValorIss;
    t.ValorIssRetido += v.ValorIssRetido;
    // ISS is left out of this sum, since it has its own totals above.
    for (const Currency& a : {v.ValorIr, v.ValorCofins, v.ValorPis, v.ValorInss, v.ValorCsll}) t.ValorTributos += a;
  }
  return t;
}

std::string PrefixoConsultaLote(std::string_view protocolo) { return ZAVaUtil::RetirarSinaisFormatacao(protocolo); }

std::string PrefixoConsultaNFSe(TDateTime dataInicial, TDateTime dataFinal) {
  // 1 to 31 March 2024 gives "2024030120240331".
  return tv::FormatDateTime("yyyymmdd", dataInicial) + tv::FormatDateTime("yyyymmdd", dataFinal);
}

bool SituacaoAguardando(TnfseProvedor provedor, std::string_view situacao) {
  const bool porUm = Traco::SituacaoLoteAguardaEm1.Contem(provedor);
  // The same code differs by provider: "2" ends the wait in the first group, where it means a
  // batch with errors, but is the waiting code for the others.
  return situacao == (porUm ? "1" : "2");
}

std::string TextoSituacaoLote(TnfseProvedor provedor, std::string_view situacao) {
  if (Traco::SituacaoLoteAguardaEm1.Contem(provedor)) {
    // The two providers swap the texts of "3" and "4".
    const bool el = Traco::SituacaoLoteTextosTrocados.Contem(provedor);
    // Indexing an empty view is undefined, so an empty situation becomes a zero character and
    // falls to the default's empty text.
    switch (situacao.empty() ? '\0' : situacao[0]) {
      case '1': return "Aguardando processamento";
      case '2': return "Não Processado, lote com erro";
      case '3': return el ? "Lote Processado com avisos" : "Lote Processado com sucesso";
      case '4': return el ? "Lote Processado com sucesso" : "Lote Processado com avisos";
      default: return {};
    }
  }
  bool ok = false;
  switch (NFSeConversao::CodigoParaSituacaoLote(ok, situacao)) {
    case TnfseSituacaoLote::slNaoProcessado: return "Lote não Processado.";
    case TnfseSituacaoLote::slProcessadoComErro: return "Lote Processado com Erro.";
    case TnfseSituacaoLote::slProcessadoComSucesso: return "Lote Processado com Sucesso.";
    default: return "Lote não Recebido.";
  }
}

std::string MensagemSituacaoLote(TnfseProvedor provedor, std::string_view numeroLote, std::string_view situacao) {
  std::string s;
  Linha(s, "Método........ : ", "Consultar Situação do Lote");
  Linha(s, "Numero do Lote : ", numeroLote);
  // Code and text are joined by a hyphen, as in "2-Não Processado, lote com erro" for a provider
  // that waits at "1".
  Linha(s, "Situação...... : ", std::string(situacao) + "-" + TextoSituacaoLote(provedor, situacao));
  return s;
}

bool CancelamentoConcluido(TDateTime dataHora, std::string_view sucesso) {
  if (dataHora > 0 || sucesso == "S") return true;
  std::string maiusculo(sucesso);
  // Upper-cases ASCII letters only, independent of the locale. Just "TRUE" is compared afterwards,
  // so "true" is accepted while a lower-case "s" is not.
  std::transform(maiusculo.begin(), maiusculo.end(), maiusculo.begin(),
                 [](unsigned char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : char(c); });
  return maiusculo == "TRUE";
}

std::string TextoAssinaturaCancelamento(std::string_view inscricaoMunicipal, std::string_view numeroNFSe) {
  // Registration "12345" and number "678" give "00012345" followed by "000000000678", 20
  // characters without a separator.
  return ZAVaUtil::CompletarZerosEsquerda(inscricaoMunicipal, 8) + ZAVaUtil::CompletarZerosEsquerda(numeroNFSe, 12);
}

void EscreverNotaCancelamento(TGerador& g, std::string_view numero, std::string_view codigoVerificacao,
                              std::string_view inscricaoMunicipal, std::string_view motivo, bool numeroEmDigitos) {
  using K = TDFeTipoCampo;
  g.wGrupo("Nota Id=\"nota:" + std::string(numero) + "\"");
  g.wCampo(K::tcStr, "", "InscricaoMunicipalPrestador", 1, 11, 1, inscricaoMunicipal);
  // Only this field is reduced to digits: number "12-3" gives 123 here, while the Id above keeps
  // "nota:12-3".
  g.wCampo(K::tcStr, "#1", "NumeroNota", 1, 12, 1, numeroEmDigitos ? ZAVaUtil::SomenteDigitos(numero) : std::string(numero));
  g.wCampo(K::tcStr, "", "CodigoVerificacao", 1, 255, 1, codigoVerificacao);
  g.wCampo(K::tcStr, "", "MotivoCancelamento", 1, 80, 1, motivo);
  g.wGrupo("/Nota");
}

void EscreverDadosPrestadorSigIss(TGerador& g, const TNFSe& n) {
  using K = TDFeTipoCampo;
  g.wGrupo("DadosPrestador");
  g.wCampo(K::tcInt, "#01", "ccm", 1, 15, 0, n.Prestador.Usuario);
  g.wCampo(K::tcStr, "#02", "cnpj", 11, 14, 1, ZAVaUtil::SomenteDigitos(n.Prestador.Cnpj));
  wCampoCredencial(g, K::tcStr, "#03", "senha", 1, 10, 1, n.Prestador.Senha);
  g.wGrupo("/DadosPrestador");
}

std::string IdSubstituicao(TnfseProvedor provedor, std::string_view numeroNFSe) {
  return (Traco::IdSubstituicaoSemPrefixo.Contem(provedor) ? "" : "sub") + std::string(numeroNFSe);
}

std::string ElementoAposAssinatura(const std::string& dados, std::string_view elemento) {
  constexpr std::string_view kFim = "</Signature>";
  const size_t fim = dados.find(kFim);
  const size_t i = elemento.empty() ? std::string::npos : dados.find(elemento);
  // An element already behind the signature also ends here, so a second call changes nothing.
  if (fim == std::string::npos || i == std::string::npos || i > fim) return dados;
  std::string texto = dados;
  texto.erase(i, elemento.size());
  // The end tag is searched again because the erase moved it forward by the element's length; the
  // earlier position would be wrong. With element "<A/>", "<R><A/><Signature></Signature></R>"
  // becomes "<R><Signature></Signature><A/></R>".
  texto.insert(texto.find(kFim) + kFim.size(), elemento);
  return texto;
}

std::string ReescreverDadosProvedor(TnfseProvedor provedor, std::string dados, std::string_view raiz,
                                    int codigoMunicipio, bool producao, std::string_view hostProducao,
                                    std::string_view hostHomologacao) {
  using NFSePreparacao::Uri;
  // The traits are tried in order, so a provider in both sets gets only the "Arg" rewrite.
  if (Traco::DadosRaizArg.Contem(provedor)) {
    // A plain text replacement of every occurrence, which changes the opening and closing tags
    // together.
    if (!Municipios::DadosRaizSemArg.Contem(codigoMunicipio)) dados = ZAVaUtil::SubstituirTodas(dados, raiz, "Arg");
    if (!producao && !hostProducao.empty()) dados = ZAVaUtil::SubstituirTodas(dados, hostProducao, hostHomologacao);
  } else if (Traco::DadosUriUmaBarra.Contem(provedor)) {
    dados = ZAVaUtil::SubstituirTodas(dados, Uri("ABRASFv2"), Uri("ABRASFv2UmaBarra"));
  }
  return dados;
}

std::string EnvelopeSoap11(std::string_view xml) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
  // The XML is inserted unescaped, so it must be well formed and carry no XML declaration of its
  // own, which is not allowed inside an element.
  s.append(xml).append("</soap:Body></soap:Envelope>");
  return s;
}

std::string ConteudoCorpoSoap(std::string_view resposta) {
  return ZAVaUtil::ExtrairElementoXml(resposta, "soap:Body", false, true);
}

}  // namespace NFSeServicos
