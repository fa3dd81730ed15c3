// Cancellation and substitution: the provider's form, then the cancellation
// envelope around it.
#include "nfse_writers/nfse_gerador_msg_cancelar.h"

#include "helpers/zava_util.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg_comum.h"

using namespace NFSeMensagem;

namespace {

constexpr std::string_view kNameSpaceAbrasf = "http://www.abrasf.org.br/nfse.xsd";
// The reason of a cancellation the caller gives none for, where the
// provider refuses an empty one.
constexpr std::string_view kMotivoPadrao = "Cancelamento solicitado pelo prestador";

}  // namespace

void TNFSeGCancelar::GerarCancelamentoPasso1() {
  TGerador& g = FGerador;
  using F = Forma::TCancelar;
  switch (Forma::CancelarDe(Provedor)) {
    case F::GINFES:
      g.Prefixo.clear();
      g.wGrupo("Prestador");
      g.Prefixo = Prefixo4;
      g.wCampo(K::tcStr, "#1", "Cnpj", 14, 14, 1, FCNPJ);
      g.wCampo(K::tcStr, "#2", "InscricaoMunicipal", 1, 15, 1, IM);
      g.Prefixo.clear();
      g.wGrupo("/Prestador");
      g.wCampo(K::tcStr, "#3", "NumeroNfse", 1, 15, 1, NumeroNFSe);
      return;

    case F::DSF:
      GerarCabecalhoDSFInicio();
      g.wCampo(K::tcStr, "#1", "transacao", 1, 5, 1, TextoBooleano(Transacao));
      g.wCampo(K::tcStr, "#1", "Versao", 1, 5, 1, VersaoXML);
      g.wGrupo("/Cabecalho");
      GerarLoteDSF();
      return;

    case F::Equiplano:
      GerarIdentificacaoEquiplano();
      g.wCampo(K::tcStr, "#1", "nrNfse", 1, 15, 1, NumeroNFSe);
      g.wCampo(K::tcStr, "#1", "dsMotivoCancelamento", 1, 255, 1, MotivoCanc);
      return;

    case F::IssCuritiba:
      // The order, the municipality and the code its schema requires.
      g.Prefixo.clear();
      g.wGrupo("InfPedidoCancelamento");
      g.wGrupo("IdentificacaoNfse");
      g.wCampo(K::tcStr, "#3", "Numero", 1, 15, 1, NumeroNFSe);
      g.wCampo(K::tcStr, "#1", "Cnpj", 14, 14, 1, FCNPJ);
      g.wCampo(K::tcStr, "#2", "InscricaoMunicipal", 1, 15, 1, IM);
      g.wCampo(K::tcInt, "#2", "CodigoMunicipio", 1, 7, 1, CodMunicipio);
      g.wGrupo("/IdentificacaoNfse");
      g.wCampo(K::tcStr, "#1", "CodigoCancelamento", 1, 1, 1, CodigoCanc);
      g.wGrupo("/InfPedidoCancelamento");
      return;

    case F::Agili: {
      const bool v1 = VersaoNFSe == TVersaoNFSe::ve100;
      g.Prefixo = Prefixo4;
      g.wGrupo("IdentificacaoNfse");
      g.wCampo(K::tcStr, "#3", "Numero", 1, 15, 1, NumeroNFSe);
      if (v1) {
        g.wGrupo("IdentificacaoPrestador");
        wCampoCredencial(K::tcStr, "", "ChaveDigital", 1, 32, 1, ChaveAcessoPrefeitura);
      }
      GerarCPFCNPJ(FCNPJ, true);
      g.wCampo(K::tcStr, "#2", "InscricaoMunicipal", 1, 15, 1, IM);
      if (v1) g.wGrupo("/IdentificacaoPrestador");
      g.wGrupo("/IdentificacaoNfse");
      g.wCampo(K::tcStr, "#1", "CodigoCancelamento", 1, 1, 1, CodigoCanc);
      if (v1) {
        g.wCampo(K::tcStr, "#1", "JustificativaCancelamento", 1, 255, 1, MotivoCanc);
        g.wCampo(K::tcStr, "", "Versao", 4, 4, 1, "1.00");
      }
      return;
    }

    case F::EL:
      GerarIdentificacaoEL("numeroNfse", 15, NumeroNFSe);
      return;

    case F::EgoverneISS:
      g.Prefixo = "rgm:";
      wCampoCredencial(K::tcStr, "#1", "ChaveAutenticacao", 1, 36, 1, ChaveAcessoPrefeitura);
      g.wCampo(K::tcStr, "#1", "Homologacao", 4, 5, 1, TextoBooleano(Transacao));
      g.wCampo(K::tcStr, "#1", "NumeroNota", 1, 15, 1, NumeroNFSe);
      return;

    case F::Infisc:
      g.Prefixo.clear();
      g.wCampo(K::tcStr, "#1", "CNPJ", 14, 14, 1, FCNPJ);
      g.wTexto(Notas);
      return;

    case F::NFSeBrasil:
      g.ArquivoFormatoXML = Escapar(NumeroRps);
      return;

    case F::CONAM:
      g.Prefixo.clear();
      g.Opcoes.DecimalChar = '.';
      g.wGrupo("Sdt_cancelanfe xmlns=\"NFe\"");
      g.wGrupo("Login");
      wCampoCredencial(K::tcStr, "#1", "CodigoUsuario", 1, 36, 1, UserWeb);
      wCampoCredencial(K::tcStr, "#2", "CodigoContribuinte", 1, 36, 1, SenhaWeb);
      g.wGrupo("/Login");
      g.wGrupo("Nota");
      g.wCampo(K::tcStr, "#1", "SerieNota", 1, 36, 1, SerieNFSe);
      g.wCampo(K::tcStr, "#2", "NumeroNota", 1, 36, 1, NumeroNFSe);
      g.wCampo(K::tcStr, "#3", "SerieRPS", 1, 36, 1, SerieRps);
      g.wCampo(K::tcStr, "#4", "NumeroRps", 1, 36, 1, NumeroRps);
      g.wCampo(K::tcStr, "#4", "ValorNota", 1, 36, 1,
               ZAVaUtil::FormatarValorDecimal(ValorNota, "", '.'));
      g.wCampo(K::tcStr, "#4", "MotivoCancelamento", 1, 36, 1, MotivoCanc);
      g.wCampo(K::tcStr, "#4", "PodeCancelarGuia", 1, 1, 1, "S");
      g.wGrupo("/Nota");
      g.wGrupo("/Sdt_cancelanfe");
      return;

    case F::Governa:
      GerarLoteGoverna("LoteCancelamento");
      return;

    case F::SP:
      GerarCabecalhoSP();
      g.wCampo(K::tcStr, "#3", "transacao", 1, 5, 0, TextoBooleano(Transacao));
      g.wGrupo("/Cabecalho");
      g.wGrupo("Detalhe xmlns=\"\"");
      g.wGrupo("ChaveNFe");
      g.wCampo(K::tcStr, "", "InscricaoPrestador", 1, 11, 1, IM);
      g.wCampo(K::tcStr, "", "NumeroNFe", 1, 12, 1, NumeroNFSe);
      g.wGrupo("/ChaveNFe");
      g.wCampo(K::tcStr, "", "AssinaturaCancelamento", 1, 2000, 1, AssinaturaCan);
      g.wGrupo("/Detalhe");
      return;

    case F::SMARAPD:
      g.Prefixo.clear();
      g.wGrupo("nfd");
      wElementoBruto("inscricaomunicipalemissor", IM);
      wElementoBruto("numeronf", NumeroNFSe);
      wElementoBruto("motivocancelamento", MotivoCanc);
      wElementoBruto("datacancelamento", DataBarras(Hoje()));
      g.wGrupo("/nfd");
      return;

    case F::IPM:
      g.wGrupo("nfse");
      g.wGrupo("nf");
      g.wCampo(K::tcStr, "#1", "numero", 1, 15, 1, NumeroNFSe);
      g.wCampo(K::tcStr, "#2", "situacao", 1, 1, 1, "C");
      g.wCampo(K::tcStr, "#3", "observacao", 1, 1, 1, MotivoCanc);
      g.wGrupo("/nf");
      g.wGrupo("prestador");
      g.wCampo(K::tcStr, "#1", "cpfcnpj", 1, 15, 1, FCNPJ);
      g.wCampo(K::tcInt, "#2", "cidade", 1, 7, 1, CodMunicipio);
      g.wGrupo("/prestador");
      g.wGrupo("/nfse");
      return;

    case F::Giap:
      g.wGrupo("cancelaNota");
      wElementoBruto("numeroNota", NumeroNFSe);
      wElementoBruto("codigoMotivo", CodigoCanc);
      g.wGrupo("/cancelaNota");
      return;

    case F::AssessorPublico:
      GerarExecucaoAssessorPublico(
          "2", "<NFSE><IDENTIFICACAO><INSCRICAO>" + Escapar(IM) + "</INSCRICAO><LOTE>" +
                   Escapar(NumeroLote) + "</LOTE><SEQUENCIA>" + Escapar(NumeroNFSe) +
                   "</SEQUENCIA></IDENTIFICACAO></NFSE>");
      return;

    case F::SigIss:
      g.ArquivoFormatoXML = Notas;
      return;

    case F::WebFisco:
      g.Prefixo.clear();
      GerarIdentificacaoWebFisco();
      g.wCampo(K::tcStr, "", "obs", 1, 100, 1, MotivoCanc, {}, true, kTipoString);
      return;

    case F::GeisWeb:
      g.wCampo(K::tcStr, "#1", "CnpjCpf", 1, 15, 1, FCNPJ);
      g.wGrupo("Cancela");
      g.wCampo(K::tcStr, "#1", "CnpjCpfPrestador", 1, 15, 1, FCNPJ);
      g.wCampo(K::tcStr, "#1", "NumeroNfse", 1, 15, 1, NumeroNFSe);
      g.wGrupo("/Cancela");
      return;

    case F::Padrao:
      break;
  }

  // The default form.
  const bool sigep = Traco::CancelamentoSigep.Contem(Provedor);
  g.Prefixo = Prefixo4;
  g.wGrupo("IdentificacaoNfse");
  g.wCampo(K::tcStr, "#3", "Numero", 1, 15, 1, NumeroNFSe);
  GerarCPFCNPJ(FCNPJ, VersaoNFSe != TVersaoNFSe::ve100 ||
                          Traco::CancelamentoCpfCnpjAgrupado.Contem(Provedor));
  if (!(Traco::MsgSemInscricaoVazia.Contem(Provedor) && IM.empty()))
    g.wCampo(K::tcStr, "#2", "InscricaoMunicipal", 1, 15, 1, IM);
  if (!sigep) g.wCampo(K::tcInt, "#2", "CodigoMunicipio", 1, 7, 1, CodMunicipio);
  if (Traco::CancelamentoCodigoVerificacao.Contem(Provedor))
    g.wCampo(K::tcStr, "#2", "CodigoVerificacao", 1, 9, 1, CodVerificacaoRPS);
  if (Traco::CancelamentoId.Contem(Provedor)) g.wCampo(K::tcStr, "#4", "Id", 1, 36, 1, FIdCanc);
  g.wGrupo("/IdentificacaoNfse");
  if (Traco::CancelamentoChaveAcesso.Contem(Provedor))
    g.wCampo(K::tcStr, "#1", "ChaveAcesso", 32, 32, 1, ChaveNFSe);
  g.wCampo(K::tcStr, "#1", "CodigoCancelamento", sigep ? 2 : 1, sigep ? 2 : 1, 1, CodigoCanc);
  if (Traco::CancelamentoMotivoNfse.Contem(Provedor))
    g.wCampo(K::tcStr, "#1", "MotivoCancelamentoNfse", 1, 255, 0, MotivoCanc);
  else if (Traco::CancelamentoMotivoObrigatorio.Contem(Provedor))
    g.wCampo(K::tcStr, "#1", "MotivoCancelamento", 1, 255, 1,
             MotivoCanc.empty() && Traco::CancelamentoMotivoPadrao.Contem(Provedor)
                 ? std::string(kMotivoPadrao)
                 : MotivoCanc);
  else if (sigep)
    g.wCampo(K::tcStr, "#1", "DescricaoCancelamento", 15, 200, 0, MotivoCanc);
}

std::string TNFSeGCancelar::Gera_DadosMsgCancelarNFSe() {
  std::string texto = GerarPedidoCancelamento();
  if (!texto.empty() && Traco::CancelamentoIdentificacaoRequerente.Contem(Provedor)) {
    FGerador.ArquivoFormatoXML.clear();
    GerarIdentificacaoRequerente();
    texto = Concluir() + texto;
  }
  return texto;
}

std::string TNFSeGCancelar::GerarPedidoCancelamento() {
  Iniciar();
  GerarCancelamentoPasso1();

  const std::string pedido = "<" + Prefixo3 + "Pedido>";
  const std::string fimPedido = "</" + Prefixo3 + "Pedido>";
  const std::string inf = "<" + Prefixo4 + "InfPedidoCancelamento" +
                          (Traco::CancelamentoSemIdentificador.Contem(Provedor) ? "" : FaIdentificadorCanc) + ">";
  const std::string fimInf = "</" + Prefixo4 + "InfPedidoCancelamento>";
  std::string abre, fecha;
  using E = Forma::TPedidoCancelamento;
  switch (Forma::PedidoCancelamentoDe(Provedor)) {
    case E::NameSpaceDados:
      abre = "<" + Prefixo3 + "Pedido" + NameSpaceDad + ">" + inf;
      fecha = fimInf + fimPedido;
      break;
    case E::SoPedido:
      abre = pedido;
      fecha = fimPedido;
      break;
    case E::PedidoCancelamento:
      abre = "<" + Prefixo3 + "PedidoCancelamento>";
      fecha = "</" + Prefixo3 + "PedidoCancelamento>";
      break;
    case E::SemPrefixo:
      abre = "<Pedido>" + inf;
      fecha = fimInf + "</Pedido>";
      break;
    case E::NameSpaceAbrasf:
      abre = pedido + "<" + Prefixo4 + "InfPedidoCancelamento " + FaIdentificadorCanc +
             " xmlns=\"" + std::string(kNameSpaceAbrasf) + "\">";
      fecha = fimInf + fimPedido;
      break;
    case E::Credenciais: {
      auto credencial = [this](std::string_view nome, std::string_view valor) {
        return "<" + Prefixo4 + std::string(nome) + ">" + Escapar(valor) + "</" + Prefixo4 +
               std::string(nome) + ">";
      };
      abre = "<" + Prefixo4 + "credenciais>" + credencial("usuario", UserWeb) +
             credencial("senha", SenhaWeb) + credencial("chavePrivada", ChaveAcessoPrefeitura) +
             "</" + Prefixo4 + "credenciais>" + pedido + inf;
      fecha = fimInf + fimPedido;
      break;
    }
    case E::Padrao:
      if (!Traco::MsgCancelamentoSemPedido.Contem(Provedor)) {
        abre = pedido + inf;
        fecha = fimInf + fimPedido;
      }
      break;
  }
  FGerador.ArquivoFormatoXML = abre + FGerador.ArquivoFormatoXML + fecha;

  const std::string texto = Concluir();
  return Traco::MsgSemCancelamento.Contem(Provedor) ? std::string() : texto;
}

std::string TNFSeGCancelar::Gera_DadosMsgSubstituirNFSe() {
  std::string texto = GerarPedidoCancelamento();
  if (!texto.empty() && Traco::SubstituicaoIdentificacaoRequerente.Contem(Provedor)) {
    FGerador.ArquivoFormatoXML.clear();
    GerarIdentificacaoRequerente();
    texto = Concluir() + texto;
  }
  PossuiAlertas = !FGerador.ListaDeAlertas.empty();
  return Traco::MsgSemSubstituicao.Contem(Provedor) ? std::string() : texto;
}
