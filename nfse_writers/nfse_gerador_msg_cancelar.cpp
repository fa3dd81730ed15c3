// Cancellation and substitution: the provider's form, then the cancellation
// envelope around it.
#include "helpers/zava_util.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg_base.h"
#include "nfse_writers/nfse_gerador_msg_comum.h"

using namespace NFSeMensagem;

namespace {

// Default namespace that the NameSpaceAbrasf envelope puts on InfPedidoCancelamento itself, where
// the other envelopes rely on prefixes or on the caller's NameSpaceDad.
constexpr std::string_view kNameSpaceAbrasf = "http://www.abrasf.org.br/nfse.xsd";
// The reason of a cancellation the caller gives none for, where the
// provider refuses an empty one.
constexpr std::string_view kMotivoPadrao = "Cancelamento solicitado pelo prestador";

// The provider's cancellation form, before its envelope.
void GerarCancelamentoPasso1(TNFSeGBase& m) {
  // Prefixo is state of the shared generator: a tag takes the prefix current when it is written. A
  // case that changes it between an opening and a closing tag has to put it back first, or the two
  // tags would not match.
  TGerador& g = m.FGerador;
  using F = Forma::TCancelar;
  // The cases that name a provider form return once it is written; Padrao breaks out of the switch
  // and reaches the default form below.
  switch (Forma::CancelarDe(m.Provedor)) {
    case F::GINFES:
      // Prestador's own tags go without prefix and its children with Prefixo4, so the prefix is
      // cleared again before the closing tag. NumeroNfse, written after it, is unprefixed too.
      g.Prefixo.clear();
      g.wGrupo("Prestador");
      g.Prefixo = m.Prefixo4;
      g.wCampo(K::tcStr, "#1", "Cnpj", 14, 14, 1, m.FCNPJ);
      g.wCampo(K::tcStr, "#2", "InscricaoMunicipal", 1, 15, 1, m.IM);
      g.Prefixo.clear();
      g.wGrupo("/Prestador");
      g.wCampo(K::tcStr, "#3", "NumeroNfse", 1, 15, 1, m.NumeroNFSe);
      return;

    case F::DSF:
      // The helper leaves Cabecalho open so that each DSF message can add its own fields. Here
      // transacao and Versao complete it, and the Lote with the caller's Notas follows the closing
      // tag.
      m.GerarCabecalhoDSFInicio();
      g.wCampo(K::tcStr, "#1", "transacao", 1, 5, 1, TextoBooleano(m.Transacao));
      g.wCampo(K::tcStr, "#1", "Versao", 1, 5, 1, m.VersaoXML);
      g.wGrupo("/Cabecalho");
      m.GerarLoteDSF();
      return;

    case F::Equiplano:
      m.GerarIdentificacaoEquiplano();
      g.wCampo(K::tcStr, "#1", "nrNfse", 1, 15, 1, m.NumeroNFSe);
      g.wCampo(K::tcStr, "#1", "dsMotivoCancelamento", 1, 255, 1, m.MotivoCanc);
      return;

    case F::IssCuritiba:
      // The order, the municipality and the code its schema requires.
      g.Prefixo.clear();
      // This form writes InfPedidoCancelamento itself, so the envelope paired with it in
      // GerarPedidoCancelamento has to be one that does not add that element again.
      g.wGrupo("InfPedidoCancelamento");
      g.wGrupo("IdentificacaoNfse");
      g.wCampo(K::tcStr, "#3", "Numero", 1, 15, 1, m.NumeroNFSe);
      g.wCampo(K::tcStr, "#1", "Cnpj", 14, 14, 1, m.FCNPJ);
      g.wCampo(K::tcStr, "#2", "InscricaoMunicipal", 1, 15, 1, m.IM);
      g.wCampo(K::tcInt, "#2", "CodigoMunicipio", 1, 7, 1, m.CodMunicipio);
      g.wGrupo("/IdentificacaoNfse");
      g.wCampo(K::tcStr, "#1", "CodigoCancelamento", 1, 1, 1, m.CodigoCanc);
      g.wGrupo("/InfPedidoCancelamento");
      return;

    case F::Agili: {
      // Version 1.00 wraps the issuer's document and registration in IdentificacaoPrestador, led
      // by the access key, and adds the justification and Versao at the end. Other versions write
      // document and registration directly in IdentificacaoNfse, without a reason.
      const bool v1 = m.VersaoNFSe == TVersaoNFSe::ve100;
      g.Prefixo = m.Prefixo4;
      g.wGrupo("IdentificacaoNfse");
      g.wCampo(K::tcStr, "#3", "Numero", 1, 15, 1, m.NumeroNFSe);
      if (v1) {
        g.wGrupo("IdentificacaoPrestador");
        m.wCampoCredencial(K::tcStr, "", "ChaveDigital", 1, 32, 1, m.ChaveAcessoPrefeitura);
      }
      m.GerarCPFCNPJ(m.FCNPJ, true);
      g.wCampo(K::tcStr, "#2", "InscricaoMunicipal", 1, 15, 1, m.IM);
      if (v1) g.wGrupo("/IdentificacaoPrestador");
      g.wGrupo("/IdentificacaoNfse");
      g.wCampo(K::tcStr, "#1", "CodigoCancelamento", 1, 1, 1, m.CodigoCanc);
      if (v1) {
        g.wCampo(K::tcStr, "#1", "JustificativaCancelamento", 1, 255, 1, m.MotivoCanc);
        g.wCampo(K::tcStr, "", "Versao", 4, 4, 1, "1.00");
      }
      return;
    }

    case F::EL:
      m.GerarIdentificacaoEL("numeroNfse", 15, m.NumeroNFSe);
      return;

    case F::EgoverneISS:
      // This prefix is fixed, colon included, and does not come from Prefixo3 or Prefixo4.
      g.Prefixo = "rgm:";
      m.wCampoCredencial(K::tcStr, "#1", "ChaveAutenticacao", 1, 36, 1, m.ChaveAcessoPrefeitura);
      // The limits 4 and 5 are the lengths of "true" and "false", the two texts TextoBooleano can
      // give.
      g.wCampo(K::tcStr, "#1", "Homologacao", 4, 5, 1, TextoBooleano(m.Transacao));
      g.wCampo(K::tcStr, "#1", "NumeroNota", 1, 15, 1, m.NumeroNFSe);
      return;

    case F::Infisc:
      g.Prefixo.clear();
      g.wCampo(K::tcStr, "#1", "CNPJ", 14, 14, 1, m.FCNPJ);
      g.wTexto(m.Notas);
      return;

    case F::NFSeBrasil:
      // The body is a bare value with no element around it, so it is assigned to the document
      // directly and must be escaped here.
      g.ArquivoFormatoXML = Escapar(m.NumeroRps);
      return;

    case F::CONAM:
      g.Prefixo.clear();
      // The decimal point is fixed for this form, both in the generator's options and in the text
      // of ValorNota, which is formatted before wCampo receives it.
      g.Opcoes.DecimalChar = '.';
      g.wGrupo("Sdt_cancelanfe xmlns=\"NFe\"");
      g.wGrupo("Login");
      m.wCampoCredencial(K::tcStr, "#1", "CodigoUsuario", 1, 36, 1, m.UserWeb);
      m.wCampoCredencial(K::tcStr, "#2", "CodigoContribuinte", 1, 36, 1, m.SenhaWeb);
      g.wGrupo("/Login");
      g.wGrupo("Nota");
      g.wCampo(K::tcStr, "#1", "SerieNota", 1, 36, 1, m.SerieNFSe);
      g.wCampo(K::tcStr, "#2", "NumeroNota", 1, 36, 1, m.NumeroNFSe);
      g.wCampo(K::tcStr, "#3", "SerieRPS", 1, 36, 1, m.SerieRps);
      g.wCampo(K::tcStr, "#4", "NumeroRps", 1, 36, 1, m.NumeroRps);
      g.wCampo(K::tcStr, "#4", "ValorNota", 1, 36, 1,
               ZAVaUtil::FormatarValorDecimal(m.ValorNota, "", '.'));
      g.wCampo(K::tcStr, "#4", "MotivoCancelamento", 1, 36, 1, m.MotivoCanc);
      g.wCampo(K::tcStr, "#4", "PodeCancelarGuia", 1, 1, 1, "S");
      g.wGrupo("/Nota");
      g.wGrupo("/Sdt_cancelanfe");
      return;

    case F::Governa:
      m.GerarLoteGoverna("LoteCancelamento");
      return;

    case F::SP:
      m.GerarCabecalhoSP();
      g.wCampo(K::tcStr, "#3", "transacao", 1, 5, 0, TextoBooleano(m.Transacao));
      g.wGrupo("/Cabecalho");
      // The empty xmlns takes Detalhe and its unprefixed children out of the default namespace
      // that an enclosing element declares. The closing tag below repeats the name without the
      // attribute.
      g.wGrupo("Detalhe xmlns=\"\"");
      g.wGrupo("ChaveNFe");
      g.wCampo(K::tcStr, "", "InscricaoPrestador", 1, 11, 1, m.IM);
      g.wCampo(K::tcStr, "", "NumeroNFe", 1, 12, 1, m.NumeroNFSe);
      g.wGrupo("/ChaveNFe");
      g.wCampo(K::tcStr, "", "AssinaturaCancelamento", 1, 2000, 1, m.AssinaturaCan);
      g.wGrupo("/Detalhe");
      return;

    case F::SMARAPD:
      g.Prefixo.clear();
      g.wGrupo("nfd");
      m.wElementoBruto("inscricaomunicipalemissor", m.IM);
      m.wElementoBruto("numeronf", m.NumeroNFSe);
      m.wElementoBruto("motivocancelamento", m.MotivoCanc);
      // The cancellation date is the current day from the generator's clock, not an input, so the
      // same inputs give another text on another day.
      m.wElementoBruto("datacancelamento", DataBarras(m.Hoje()));
      g.wGrupo("/nfd");
      return;

    case F::IPM:
      g.wGrupo("nfse");
      g.wGrupo("nf");
      g.wCampo(K::tcStr, "#1", "numero", 1, 15, 1, m.NumeroNFSe);
      g.wCampo(K::tcStr, "#2", "situacao", 1, 1, 1, "C");
      g.wCampo(K::tcStr, "#3", "observacao", 1, 1, 1, m.MotivoCanc);
      g.wGrupo("/nf");
      g.wGrupo("prestador");
      g.wCampo(K::tcStr, "#1", "cpfcnpj", 1, 15, 1, m.FCNPJ);
      g.wCampo(K::tcInt, "#2", "cidade", 1, 7, 1, m.CodMunicipio);
      g.wGrupo("/prestador");
      g.wGrupo("/nfse");
      return;

    case F::Giap:
      g.wGrupo("cancelaNota");
      m.wElementoBruto("numeroNota", m.NumeroNFSe);
      m.wElementoBruto("codigoMotivo", m.CodigoCanc);
      g.wGrupo("/cancelaNota");
      return;

    case F::AssessorPublico:
      // The inner XML is joined by hand and not through wCampo, so the three values are escaped
      // one by one while the tags around them stay markup. Operation "2" sets this apart from the
      // queries, which send "3".
      m.GerarExecucaoAssessorPublico(
          "2", "<NFSE><IDENTIFICACAO><INSCRICAO>" + Escapar(m.IM) + "</INSCRICAO><LOTE>" +
                   Escapar(m.NumeroLote) + "</LOTE><SEQUENCIA>" + Escapar(m.NumeroNFSe) +
                   "</SEQUENCIA></IDENTIFICACAO></NFSE>");
      return;

    case F::SigIss:
      // The caller supplies the whole body in Notas; the other inputs do not enter this form.
      g.ArquivoFormatoXML = m.Notas;
      return;

    case F::WebFisco:
      g.Prefixo.clear();
      m.GerarIdentificacaoWebFisco();
      g.wCampo(K::tcStr, "", "obs", 1, 100, 1, m.MotivoCanc, {}, true, kTipoString);
      return;

    case F::GeisWeb:
      g.wCampo(K::tcStr, "#1", "CnpjCpf", 1, 15, 1, m.FCNPJ);
      g.wGrupo("Cancela");
      g.wCampo(K::tcStr, "#1", "CnpjCpfPrestador", 1, 15, 1, m.FCNPJ);
      g.wCampo(K::tcStr, "#1", "NumeroNfse", 1, 15, 1, m.NumeroNFSe);
      g.wGrupo("/Cancela");
      return;

    case F::Padrao:
      break;
  }

  // The default form.
  const bool sigep = Traco::CancelamentoSigep.Contem(m.Provedor);
  // From here on, provider traits add, drop or rename fields of one common layout. The order of
  // the calls is the order of the elements in the message, so a new field has to go in at its
  // place in the sequence.
  g.Prefixo = m.Prefixo4;
  g.wGrupo("IdentificacaoNfse");
  g.wCampo(K::tcStr, "#3", "Numero", 1, 15, 1, m.NumeroNFSe);
  // The document is grouped for versions other than 1.00, and for 1.00 just where the trait asks
  // for it.
  m.GerarCPFCNPJ(m.FCNPJ, m.VersaoNFSe != TVersaoNFSe::ve100 ||
                          Traco::CancelamentoCpfCnpjAgrupado.Contem(m.Provedor));
  // The registration is left out when the trait applies and IM is empty. Without the trait an
  // empty IM still goes to wCampo as a required field.
  if (!(Traco::MsgSemInscricaoVazia.Contem(m.Provedor) && m.IM.empty()))
    g.wCampo(K::tcStr, "#2", "InscricaoMunicipal", 1, 15, 1, m.IM);
  if (!sigep) g.wCampo(K::tcInt, "#2", "CodigoMunicipio", 1, 7, 1, m.CodMunicipio);
  if (Traco::CancelamentoCodigoVerificacao.Contem(m.Provedor))
    g.wCampo(K::tcStr, "#2", "CodigoVerificacao", 1, 9, 1, m.CodVerificacaoRPS);
  // FIdCanc, not the caller's IdCanc, is written: it is the copy with the CNPJ in digits that
  // Iniciar computes, so this function must run after Iniciar.
  if (Traco::CancelamentoId.Contem(m.Provedor)) g.wCampo(K::tcStr, "#4", "Id", 1, 36, 1, m.FIdCanc);
  g.wGrupo("/IdentificacaoNfse");
  if (Traco::CancelamentoChaveAcesso.Contem(m.Provedor))
    g.wCampo(K::tcStr, "#1", "ChaveAcesso", 32, 32, 1, m.ChaveNFSe);
  // The limits fix the length: a code such as "01" fits the Sigep layout, a code such as "1" the
  // others.
  g.wCampo(K::tcStr, "#1", "CodigoCancelamento", sigep ? 2 : 1, sigep ? 2 : 1, 1, m.CodigoCanc);
  // The chain writes at most one reason field, and the first matching trait wins. In the required
  // variant, an empty reason becomes kMotivoPadrao if the provider also has
  // CancelamentoMotivoPadrao; otherwise it stays empty.
  if (Traco::CancelamentoMotivoNfse.Contem(m.Provedor))
    g.wCampo(K::tcStr, "#1", "MotivoCancelamentoNfse", 1, 255, 0, m.MotivoCanc);
  else if (Traco::CancelamentoMotivoObrigatorio.Contem(m.Provedor))
    g.wCampo(K::tcStr, "#1", "MotivoCancelamento", 1, 255, 1,
             m.MotivoCanc.empty() && Traco::CancelamentoMotivoPadrao.Contem(m.Provedor)
                 ? std::string(kMotivoPadrao)
                 : m.MotivoCanc);
  else if (sigep)
    g.wCampo(K::tcStr, "#1", "DescricaoCancelamento", 15, 200, 0, m.MotivoCanc);
}

// The cancellation in its envelope, as the cancellation and the
// substitution share it.
std::string GerarPedidoCancelamento(TNFSeGBase& m) {
  // Must come first: it empties the document and computes the identifier texts that both the form
  // and the envelope below read.
  m.Iniciar();
  GerarCancelamentoPasso1(m);

  const std::string pedido = "<" + m.Prefixo3 + "Pedido>";
  const std::string fimPedido = "</" + m.Prefixo3 + "Pedido>";
  // The identifier text is joined straight to the element name, so it has to bring its own leading
  // blank. Providers with CancelamentoSemIdentificador get the bare tag.
  const std::string inf =
      "<" + m.Prefixo4 + "InfPedidoCancelamento" +
      (Traco::CancelamentoSemIdentificador.Contem(m.Provedor) ? "" : m.FaIdentificadorCanc) + ">";
  const std::string fimInf = "</" + m.Prefixo4 + "InfPedidoCancelamento>";
  std::string abre, fecha;
  using E = Forma::TPedidoCancelamento;
  switch (Forma::PedidoCancelamentoDe(m.Provedor)) {
    case E::NameSpaceDados:
      // NameSpaceDad is inserted as it stands inside the Pedido tag, so it must be complete
      // attribute text with a leading blank, or empty.
      abre = "<" + m.Prefixo3 + "Pedido" + m.NameSpaceDad + ">" + inf;
      fecha = fimInf + fimPedido;
      break;
    case E::SoPedido:
      abre = pedido;
      fecha = fimPedido;
      break;
    case E::PedidoCancelamento:
      abre = "<" + m.Prefixo3 + "PedidoCancelamento>";
      fecha = "</" + m.Prefixo3 + "PedidoCancelamento>";
      break;
    case E::SemPrefixo:
      // Just Pedido loses its prefix; InfPedidoCancelamento inside it keeps Prefixo4.
      abre = "<Pedido>" + inf;
      fecha = fimInf + "</Pedido>";
      break;
    case E::NameSpaceAbrasf:
      // The tag is built here and not taken from inf because it also carries the namespace. It
      // therefore writes the identifier without asking CancelamentoSemIdentificador.
      abre = pedido + "<" + m.Prefixo4 + "InfPedidoCancelamento " + m.FaIdentificadorCanc +
             " xmlns=\"" + std::string(kNameSpaceAbrasf) + "\">";
      fecha = fimInf + fimPedido;
      break;
    case E::Credenciais: {
      // These elements do not pass through wCampo, so the lambda escapes the values itself. The
      // credenciais group ends before Pedido opens, which makes the two siblings.
      auto credencial = [&m](std::string_view nome, std::string_view valor) {
        return "<" + m.Prefixo4 + std::string(nome) + ">" + Escapar(valor) + "</" + m.Prefixo4 +
               std::string(nome) + ">";
      };
      abre = "<" + m.Prefixo4 + "credenciais>" + credencial("usuario", m.UserWeb) +
             credencial("senha", m.SenhaWeb) + credencial("chavePrivada", m.ChaveAcessoPrefeitura) +
             "</" + m.Prefixo4 + "credenciais>" + pedido + inf;
      fecha = fimInf + fimPedido;
      break;
    }
    case E::Padrao:
      // With this trait abre and fecha stay empty and the form goes out without an envelope.
      if (!Traco::MsgCancelamentoSemPedido.Contem(m.Provedor)) {
        abre = pedido + inf;
        fecha = fimInf + fimPedido;
      }
      break;
  }
  // The envelope is put around the finished form by plain joining, so it must happen before
  // Concluir takes the document as the result.
  m.FGerador.ArquivoFormatoXML = abre + m.FGerador.ArquivoFormatoXML + fecha;

  const std::string texto = m.Concluir();
  // The text is dropped after Concluir, not before, so PossuiAlertas is set even for a provider
  // that gets an empty message.
  return Traco::MsgSemCancelamento.Contem(m.Provedor) ? std::string() : texto;
}

}  // namespace

namespace NFSeGCancelar {

// Builds the enveloped cancellation first and, where the trait asks, the requester's
// identification second, yet returns the identification in front. An empty cancellation stays
// empty, so the identification is not sent alone.
std::string Gera_DadosMsgCancelarNFSe(TNFSeGBase& m) {
  std::string texto = GerarPedidoCancelamento(m);
  if (!texto.empty() && Traco::CancelamentoIdentificacaoRequerente.Contem(m.Provedor)) {
    // The cancellation is already held in texto. Clearing the document makes the next Concluir
    // return the identification alone, while the attribute texts and the alerts gathered so far
    // remain.
    m.FGerador.ArquivoFormatoXML.clear();
    m.GerarIdentificacaoRequerente();
    texto = m.Concluir() + texto;
  }
  return texto;
}

// Sends the same cancellation request as Gera_DadosMsgCancelarNFSe, but with its own traits for
// the identification block and for providers without substitution. A provider in
// MsgSemCancelamento also gets an empty text here, since GerarPedidoCancelamento returns none.
std::string Gera_DadosMsgSubstituirNFSe(TNFSeGBase& m) {
  std::string texto = GerarPedidoCancelamento(m);
  if (!texto.empty() && Traco::SubstituicaoIdentificacaoRequerente.Contem(m.Provedor)) {
    m.FGerador.ArquivoFormatoXML.clear();
    m.GerarIdentificacaoRequerente();
    texto = m.Concluir() + texto;
  }
  // Taken from the alert list itself, so the flag holds whether or not the identification block
  // was written, and also when the text is dropped below.
  m.PossuiAlertas = !m.FGerador.ListaDeAlertas.empty();
  return Traco::MsgSemSubstituicao.Contem(m.Provedor) ? std::string() : texto;
}

}  // namespace NFSeGCancelar
