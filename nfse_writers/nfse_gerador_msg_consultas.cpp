// The queries: batch situation, batch, NFS-e by RPS and NFS-e.
#include "helpers/zava_util.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg_base.h"
#include "nfse_writers/nfse_gerador_msg_comum.h"

using namespace NFSeMensagem;

namespace {

// The Agili RPS type code of a type code text.
std::string TipoRpsAgili(std::string_view codigo) {
  // The conversion reports through ok whether it knew the code. That separates the two ways to
  // reach trNone: a recognised code without a type gives "", an unknown one gives "-2", the same
  // as the remaining types.
  bool ok = false;
  switch (NFSeConversao::CodigoParaTipoRPS(ok, codigo)) {
    case TnfseTipoRPS::trNFConjugada: return "-4";
    case TnfseTipoRPS::trCupom: return "-5";
    case TnfseTipoRPS::trNone: return ok ? "" : "-2";
    default: return "-2";
  }
}

// The Prestador group of the default query forms: ProTecnos' RazaoSocial
// when `razaoSocial`, ISSDigital's password and phrase when `senhas`.
void GerarPrestadorConsulta(TNFSeGBase& m, bool agrupado, bool razaoSocial, std::string_view idIM,
                            bool senhas) {
  // The Prestador tags carry Prefixo3 and the fields inside carry Prefixo4. On return the prefix
  // is Prefixo3, and callers count on that for the Protocolo they write next.
  TGerador& g = m.FGerador;
  g.Prefixo = m.Prefixo3;
  g.wGrupo("Prestador" + m.FaNameSpace);
  g.Prefixo = m.Prefixo4;
  m.GerarCPFCNPJ(m.FCNPJ, agrupado);
  // The flag says that the query may carry the field, the trait that the provider wants it; both
  // are needed. The password and phrase below follow the same rule.
  if (razaoSocial && Traco::ConsultaRazaoSocial.Contem(m.Provedor))
    g.wCampo(K::tcStr, "#3", "RazaoSocial", 1, 115, 1, m.RazaoSocial);
  // An empty registration is skipped for providers with this trait; for others the field is still
  // requested with an empty value.
  if (!(Traco::MsgSemInscricaoVazia.Contem(m.Provedor) && m.IM.empty()))
    g.wCampo(K::tcStr, idIM, "InscricaoMunicipal", 1, 15, 1, m.IM);
  if (senhas && Traco::ConsultaSenhas.Contem(m.Provedor)) {
    // Both values go through the credential variant so that an alert about their length does not
    // repeat them.
    m.wCampoCredencial(K::tcStr, "#5", "Senha", 6, 10, 1, m.SenhaWeb);
    m.wCampoCredencial(K::tcStr, "#6", "FraseSecreta", 6, 20, 1, m.FraseSecreta);
  }
  g.Prefixo = m.Prefixo3;
  g.wGrupo("/Prestador");
}

}  // namespace

namespace NFSeGConsultas {

// Follows the pattern of the four queries: Iniciar resets the document, one case writes the
// provider's form, Concluir turns it into the result, and a trait may replace that result with an
// empty text.
std::string Gera_DadosMsgConsSitLote(TNFSeGBase& m) {
  m.Iniciar();
  TGerador& g = m.FGerador;
  const bool v1 = m.VersaoNFSe == TVersaoNFSe::ve100;
  using F = Forma::TConsSitLote;
  switch (Forma::ConsSitLoteDe(m.Provedor)) {
    // Nothing is written, and the result is whatever Concluir makes of an empty document.
    case F::Vazio:
      break;
    case F::Equiplano:
      m.GerarIdentificacaoEquiplano();
      g.wCampo(K::tcStr, "#1", "nrLoteRps", 1, 14, 1, m.NumeroLote);
      break;
    case F::Publica:
      // The attribute value joins "Ass_", the CNPJ digits and the registration with no separator,
      // so a registration of 456 ends the value right after the CNPJ. The closing tag needs
      // Prefixo3 again, as the fields between use Prefixo4.
      g.Prefixo = m.Prefixo3;
      // Without an identifier name the attribute would not be well-formed.
      g.wGrupo(m.Identificador.empty()
                   ? std::string("Prestador")
                   : "Prestador " + m.Identificador + "=\"Ass_" + Escapar(m.FCNPJ + m.IM) + "\"");
      g.Prefixo = m.Prefixo4;
      m.GerarCPFCNPJ(m.FCNPJ, !v1);
      g.wCampo(K::tcStr, "#3", "InscricaoMunicipal", 1, 15, 1, m.IM);
      g.Prefixo = m.Prefixo3;
      g.wGrupo("/Prestador");
      // The namespace text is passed as the attribute of Protocolo itself, since this element
      // stands beside Prestador and not inside it.
      g.wCampo(K::tcStr, "#4", "Protocolo", 1, 50, 1, m.Protocolo, {}, true, m.FaNameSpace);
      break;
    case F::EL:
      m.GerarIdentificacaoEL("numeroProtocolo", 50, m.Protocolo);
      break;
    case F::Infisc:
      g.Prefixo.clear();
      g.wCampo(K::tcStr, "#1", "CNPJ", 14, 14, 1, m.FCNPJ);
      // The value of cLote is the protocol, not NumeroLote.
      g.wCampo(K::tcStr, "#1", "cLote", 1, 15, 1, m.Protocolo);
      break;
    case F::NFSeBrasil:
      // The whole body is the protocol as bare text, so it is escaped here instead of by a field
      // call.
      g.ArquivoFormatoXML = Escapar(m.Protocolo);
      break;
    case F::CONAM:
      m.GerarConsultaProtocoloCONAM("Sdt_consultaprotocoloin");
      break;
    case F::SP:
      // The helper leaves Cabecalho open; the batch number and the registration become its last
      // fields before it is closed here.
      m.GerarCabecalhoSP();
      g.wCampo(K::tcStr, "#3", "NumeroLote", 1, 14, 1, m.NumeroLote);
      g.wCampo(K::tcStr, "#4", "InscricaoPrestador", 1, 15, 1, m.IM);
      g.wGrupo("/Cabecalho");
      break;
    case F::AssessorPublico:
      // Gera_DadosMsgConsLote sends this same operation and the same inner XML, so a change to one
      // form probably concerns the other as well.
      m.GerarExecucaoAssessorPublico("3", "<NFSE><IDENTIFICACAO><INSCRICAO>" + Escapar(m.IM) +
                                              "</INSCRICAO><LOTE>" + Escapar(m.NumeroLote) +
                                              "</LOTE></IDENTIFICACAO></NFSE>");
      break;
    case F::Padrao:
      // The document is grouped for versions other than 1.00 or where the trait asks for it. Both
      // flags are false, so this query carries neither RazaoSocial nor the password and phrase,
      // even for providers whose batch query does.
      GerarPrestadorConsulta(m, !v1 || Traco::ConsultaCpfCnpjAgrupado.Contem(m.Provedor),
                             false, "#3", false);
      g.wCampo(K::tcStr, "#4", "Protocolo", 1, 50, 1, m.Protocolo, {}, true, m.FaNameSpace);
      break;
  }
  const std::string texto = m.Concluir();
  // The trait is applied after Concluir so that PossuiAlertas is still set when the text is
  // dropped.
  return Traco::MsgSemConsSitLote.Contem(m.Provedor) ? std::string() : texto;
}

// Asks for the contents of a batch. Most forms identify it by protocol or by batch number, and
// which of the two is used depends on the provider's form and, for DSF and the default form, on a
// trait.
std::string Gera_DadosMsgConsLote(TNFSeGBase& m) {
  m.Iniciar();
  TGerador& g = m.FGerador;
  const bool v1 = m.VersaoNFSe == TVersaoNFSe::ve100;
  using F = Forma::TConsLote;
  switch (Forma::ConsLoteDe(m.Provedor)) {
    case F::DSF:
      m.GerarCabecalhoDSFInicio();
      g.wCampo(K::tcStr, "#1", "Versao", 1, 5, 1, m.VersaoXML);
      // The element is called NumeroLote in both cases, but providers with DSFLoteDoProtocolo
      // receive the protocol in it.
      g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 14, 1,
               Traco::DSFLoteDoProtocolo.Contem(m.Provedor) ? m.Protocolo : m.NumeroLote);
      g.wGrupo("/Cabecalho");
      break;
    case F::Equiplano:
      m.GerarIdentificacaoEquiplano();
      g.wCampo(K::tcStr, "#1", "nrLoteRps", 1, 14, 1, m.NumeroLote);
      break;
    case F::Agili:
      // No prefix is set in this case, so the tags take the one the generator has after Iniciar,
      // unlike the Agili form of the RPS query, which switches between Prefixo3 and Prefixo4.
      g.wGrupo("IdentificacaoPrestador");
      m.wCampoCredencial(K::tcStr, "", "ChaveDigital", 1, 32, 1, m.ChaveAcessoPrefeitura);
      m.GerarCPFCNPJ(m.FCNPJ, true);
      g.wCampo(K::tcStr, "#4", "InscricaoMunicipal", 1, 15, 1, m.IM);
      g.wGrupo("/IdentificacaoPrestador");
      g.wCampo(K::tcStr, "#4", "Protocolo", 1, 50, 1, m.Protocolo, {}, true, m.FaNameSpace);
      if (v1) g.wCampo(K::tcStr, "", "Versao", 4, 4, 1, "1.00");
      break;
    case F::EL:
      m.GerarIdentificacaoEL("numeroProtocolo", 50, m.Protocolo);
      break;
    case F::Vazio:
      break;
    case F::NFSeBrasil:
      g.ArquivoFormatoXML = Escapar(m.Protocolo);
      break;
    case F::CONAM:
      m.GerarConsultaProtocoloCONAM("Sdt_consultanotasprotocoloin");
      break;
    case F::SP:
      m.GerarCabecalhoSP();
      g.wCampo(K::tcStr, "#3", "NumeroLote", 1, 14, 1, m.NumeroLote);
      g.wGrupo("/Cabecalho");
      break;
    case F::SMARAPD:
      // The argument is ready markup, so the protocol has to be escaped before it is joined in.
      g.wTexto("<recibo><codrecibo>" + Escapar(m.Protocolo) + "</codrecibo></recibo>");
      break;
    case F::IPM:
      g.wGrupo("nfse");
      g.wGrupo("pesquisa");
      // The search goes by the protocol, sent as codigo_autenticidade. The other three filters are
      // sent empty: minimum length 0 accepts the empty value, and one occurrence keeps the element
      // in the message.
      g.wCampo(K::tcStr, "", "codigo_autenticidade", 1, 16, 0, m.Protocolo);
      g.wCampo(K::tcStr, "", "numero", 0, 9, 1, "");
      g.wCampo(K::tcStr, "", "serie", 0, 1, 1, "");
      g.wCampo(K::tcStr, "", "cadastro", 0, 9, 1, "");
      g.wGrupo("/pesquisa");
      g.wGrupo("/nfse");
      break;
    case F::AssessorPublico:
      m.GerarExecucaoAssessorPublico("3", "<NFSE><IDENTIFICACAO><INSCRICAO>" + Escapar(m.IM) +
                                              "</INSCRICAO><LOTE>" + Escapar(m.NumeroLote) +
                                              "</LOTE></IDENTIFICACAO></NFSE>");
      break;
    case F::GeisWeb:
      // The issuer's document is needed twice, once at the top level and once inside Consulta as
      // the provider being searched.
      g.wCampo(K::tcStr, "#1", "CnpjCpf", 1, 15, 1, m.FCNPJ);
      g.wGrupo("Consulta");
      g.wCampo(K::tcStr, "#1", "CnpjCpfPrestador", 1, 15, 1, m.FCNPJ);
      g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, m.NumeroLote);
      g.wGrupo("/Consulta");
      break;
    case F::Padrao:
      // These providers get the requester's block and the batch number in place of Prestador and
      // Protocolo. The inner break leaves the switch, so the Sigep credentials and the fields
      // below are not written for them.
      if (Traco::ConsultaLoteIdentificacaoRequerente.Contem(m.Provedor)) {
        m.GerarIdentificacaoRequerente();
        // Set explicitly because the requester's block may leave another prefix behind.
        g.Prefixo = m.Prefixo3;
        g.wCampo(K::tcStr, "#4", "NumeroLote", 1, 15, 1, m.NumeroLote);
        break;
      }
      if (Traco::MsgCredenciaisSigep.Contem(m.Provedor)) m.GerarCredenciaisSigep();
      // Both flags are true here: the company name and the password with its phrase appear if the
      // provider also has the matching trait.
      GerarPrestadorConsulta(m, !v1 || Traco::ConsultaCpfCnpjAgrupado.Contem(m.Provedor),
                             true, "#4", true);
      g.wCampo(K::tcStr, "#4", "Protocolo", 1, 50, 1, m.Protocolo, {}, true, m.FaNameSpace);
      break;
  }
  const std::string texto = m.Concluir();
  return Traco::MsgSemConsLote.Contem(m.Provedor) ? std::string() : texto;
}

// Finds an NFS-e through the RPS it came from. Most forms send number, series and type or a part
// of them; DSF and SigIss instead carry what the caller prepared in Notas.
std::string Gera_DadosMsgConsNFSeRPS(TNFSeGBase& m) {
  m.Iniciar();
  TGerador& g = m.FGerador;
  const bool v1 = m.VersaoNFSe == TVersaoNFSe::ve100;
  using F = Forma::TConsNFSeRPS;
  switch (Forma::ConsNFSeRPSDe(m.Provedor)) {
    case F::DSF:
      // Cabecalho is opened by the helper and closed here after transacao and Versao. The Lote
      // must come after the closing tag, as it is a sibling of the header.
      m.GerarCabecalhoDSFInicio();
      g.wCampo(K::tcStr, "#1", "transacao", 1, 14, 1, TextoBooleano(m.Transacao));
      g.wCampo(K::tcStr, "#1", "Versao", 1, 5, 1, m.VersaoXML);
      g.wGrupo("/Cabecalho");
      m.GerarLoteDSF();
      break;
    case F::Equiplano:
      // The rps group comes first and the issuer's identification after it, the reverse of the
      // other Equiplano queries. The prefix is cleared for the group's tags.
      g.Prefixo.clear();
      g.wGrupo("rps");
      g.wCampo(K::tcStr, "#1", "nrRps", 1, 15, 1, m.NumeroRps);
      g.wCampo(K::tcStr, "#1", "nrEmissorRps", 1, 1, 1, "1");
      g.wGrupo("/rps");
      m.GerarIdentificacaoEquiplano();
      break;
    case F::Agili:
      // Written before the first prefix change, so this field takes the prefix left by Iniciar. It
      // holds the city hall's CNPJ and is sent in version 1.00 alone.
      if (v1) g.wCampo(K::tcStr, "#1", "UnidadeGestora", 14, 14, 1, m.FCNPJPrefeitura);
      g.Prefixo = m.Prefixo3;
      g.wGrupo("IdentificacaoRps" + m.FaNameSpace);
      g.Prefixo = m.Prefixo4;
      g.wCampo(K::tcStr, "#1", "Numero", 1, 15, 1, m.NumeroRps);
      g.wCampo(K::tcStr, "#2", "Serie", 1, 5, 1, m.SerieRps);
      // Agili has its own type codes, so the caller's code is translated; the default form below
      // sends m.TipoRps unchanged.
      g.wCampo(K::tcStr, "#3", "Tipo", 1, 1, 1, TipoRpsAgili(m.TipoRps));
      g.Prefixo = m.Prefixo3;
      g.wGrupo("/IdentificacaoRps");
      // The group tag and ChaveDigital use Prefixo3, the document and registration Prefixo4. The
      // prefix goes back to Prefixo3 before the closing tag so that the pair matches.
      g.wGrupo("IdentificacaoPrestador");
      m.wCampoCredencial(K::tcStr, "", "ChaveDigital", 1, 32, 1, m.ChaveAcessoPrefeitura);
      g.Prefixo = m.Prefixo4;
      m.GerarCPFCNPJ(m.FCNPJ, true);
      g.wCampo(K::tcStr, "#4", "InscricaoMunicipal", 1, 15, 1, m.IM);
      g.Prefixo = m.Prefixo3;
      g.wGrupo("/IdentificacaoPrestador");
      if (v1) g.wCampo(K::tcStr, "#5", "Versao", 4, 4, 1, "1.00");
      break;
    case F::EL:
      m.GerarIdentificacaoEL("identificacaoRps", 15, m.NumeroRps);
      break;
    case F::Vazio:
      break;
    case F::Governa: {
      // The municipality decides the layout version sent in VrsArq: "4" with a maximum length of 1
      // for those in the list, "1" with a maximum of 10 for the rest.
      const bool versao4 = Municipios::GovernaVersao4.Contem(m.CodMunicipio);
      // Here the groups take Prefixo4 and the fields Prefixo3, the opposite of the default form,
      // hence the switch before each change between group and field.
      g.Prefixo = m.Prefixo4;
      g.wGrupo("ConsultaRps");
      g.Prefixo = m.Prefixo3;
      g.wCampo(K::tcStr, "", "CodCadBic", 1, 10, 1, m.IM);
      g.wCampo(K::tcStr, "", "VrsArq", 1, versao4 ? 1 : 10, 1, versao4 ? "4" : "1");
      m.wCampoCredencial(K::tcStr, "", "ChvAcs", 1, 30, 1, m.ChaveAcessoPrefeitura);
      g.Prefixo = m.Prefixo4;
      g.wGrupo("InfConsultaRPS");
      g.Prefixo = m.Prefixo3;
      g.wCampo(K::tcStr, "", "NumRPS", 1, 10, 1, m.NumeroRps);
      g.wCampo(K::tcStr, "", "CodVer", 1, 10, 1, m.CodVerificacaoRPS);
      g.Prefixo = m.Prefixo4;
      g.wGrupo("/InfConsultaRPS");
      g.wGrupo("/ConsultaRps");
      break;
    }
    case F::SP:
      m.GerarCabecalhoSP();
      g.wGrupo("/Cabecalho");
      // The empty xmlns keeps the unprefixed ChaveRPS and its fields out of an inherited default
      // namespace.
      g.wGrupo("Detalhe xmlns=\"\"");
      g.wGrupo("ChaveRPS");
      g.wCampo(K::tcStr, "", "InscricaoPrestador", 1, 11, 1, m.IM);
      g.wCampo(K::tcStr, "", "SerieRPS", 1, 2, 1, m.SerieRps);
      g.wCampo(K::tcStr, "", "NumeroRPS", 1, 12, 1, m.NumeroRps);
      g.wGrupo("/ChaveRPS");
      g.wGrupo("/Detalhe");
      break;
    case F::IPM:
      g.wGrupo("consulta_rps");
      // This form takes the municipality from CodMunicipioTOM, with at most 4 characters, while
      // the IPM cancellation uses CodMunicipio with up to 7.
      g.wCampo(K::tcStr, "", "cidade", 1, 4, 1, std::to_string(m.CodMunicipioTOM));
      g.wCampo(K::tcStr, "", "serie_rps", 1, 2, 1, m.SerieRps);
      g.wCampo(K::tcStr, "", "numero_rps", 1, 9, 1, m.NumeroRps);
      g.wGrupo("/consulta_rps");
      break;
    case F::Giap:
      g.wGrupo("consulta");
      g.wCampo(K::tcStr, "", "inscricaoMunicipal", 1, 11, 1, m.IM);
      g.wCampo(K::tcStr, "", "codigoVerificacao", 1, 2, 1, m.CodVerificacaoRPS);
      g.wGrupo("/consulta");
      break;
    case F::SigIss:
      // Notas is the complete body and replaces the document; no field is added around it.
      g.ArquivoFormatoXML = m.Notas;
      break;
    case F::Padrao:
      // The credentials come before IdentificacaoRps, so they have to be written first.
      if (Traco::MsgCredenciaisSigep.Contem(m.Provedor)) m.GerarCredenciaisSigep();
      g.Prefixo = m.Prefixo3;
      g.wGrupo("IdentificacaoRps" + m.FaNameSpace);
      g.Prefixo = m.Prefixo4;
      g.wCampo(K::tcStr, "#1", "Numero", 1, 15, 1, m.NumeroRps);
      // Providers with this trait look the RPS up by number alone.
      if (!Traco::ConsultaRpsSemSerieTipo.Contem(m.Provedor)) {
        g.wCampo(K::tcStr, "#2", "Serie", 1, 5, 1, m.SerieRps);
        g.wCampo(K::tcStr, "#3", "Tipo", 1, 1, 1, m.TipoRps);
      }
      g.Prefixo = m.Prefixo3;
      g.wGrupo("/IdentificacaoRps");
      // One of the two blocks identifies who is asking. The grouping trait tested here belongs to
      // the RPS query and is separate from the ConsultaCpfCnpjAgrupado used by the other queries.
      if (Traco::ConsultaRpsIdentificacaoRequerente.Contem(m.Provedor))
        m.GerarIdentificacaoRequerente();
      else
        GerarPrestadorConsulta(m, !v1 || Traco::ConsultaRpsCpfCnpjAgrupado.Contem(m.Provedor), true,
                               "#4", true);
      break;
    case F::GeisWeb:
      // Its schema's query: the RPS number, the other filters empty, the first page.
      g.Prefixo.clear();
      g.wCampo(K::tcStr, "#1", "CnpjCpf", 1, 15, 1, m.FCNPJ);
      g.wGrupo("Consulta");
      g.wCampo(K::tcStr, "", "CnpjCpfPrestador", 1, 15, 1, m.FCNPJ);
      g.wCampo(K::tcStr, "#1", "NumeroRps", 1, 15, 1, m.NumeroRps);
      // Minimum length 0 lets these filters go out as empty elements. Pagina is the constant 1 and
      // not m.Pagina, since the search is for a single RPS.
      for (const char* filtro : {"DtInicial", "DtFinal", "NumeroInicial", "NumeroFinal"})
        g.wCampo(K::tcStr, "", filtro, 0, 15, 1, "");
      g.wCampo(K::tcInt, "", "Pagina", 1, 6, 1, 1);
      g.wGrupo("/Consulta");
      break;
  }
  const std::string texto = m.Concluir();
  // Shares its trait with Gera_DadosMsgConsNFSe: a provider listed there gets an empty text from
  // both queries.
  return Traco::MsgSemConsultaNFSe.Contem(m.Provedor) ? std::string() : texto;
}

// Searches by number, period, customer or intermediary. Several provider forms send a fixed set of
// fields, while the default form adds a filter when its inputs are filled.
std::string Gera_DadosMsgConsNFSe(TNFSeGBase& m) {
  m.Iniciar();
  TGerador& g = m.FGerador;
  const bool v1 = m.VersaoNFSe == TVersaoNFSe::ve100;
  using F = Forma::TConsNFSe;
  switch (Forma::ConsNFSeDe(m.Provedor)) {
    case F::DSF:
      m.GerarCabecalhoDSFInicio();
      g.wCampo(K::tcStr, "#1", "InscricaoMunicipalPrestador", 1, 15, 1, m.IM);
      // The period is written without a test, so both dates should be filled for this form. The
      // starting number is optional, and the two traits drop it or add the batch number.
      g.wCampo(K::tcDat, "#1", "dtInicio", 10, 10, 1, m.DataInicial);
      g.wCampo(K::tcDat, "#1", "dtFim", 10, 10, 1, m.DataFinal);
      if (!Traco::DSFSemNotaInicial.Contem(m.Provedor))
        g.wCampo(K::tcStr, "#1", "NotaInicial", 1, 15, 0, m.NumeroNFSe);
      if (Traco::DSFConsultaComLote.Contem(m.Provedor))
        g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 12, 1, m.NumeroLote);
      g.wCampo(K::tcStr, "#1", "Versao", 1, 5, 1, m.VersaoXML);
      g.wGrupo("/Cabecalho");
      break;
    case F::Equiplano:
      m.GerarIdentificacaoEquiplano();
      // Number and period exclude each other: with a number the dates are ignored, and without one
      // the period is sent even if the dates were left at 0.
      if (!m.NumeroNFSe.empty()) {
        g.wCampo(K::tcStr, "#1", "nrNfse", 1, 14, 1, m.NumeroNFSe);
      } else {
        g.wGrupo("periodoEmissao");
        g.wCampo(K::tcDat, "#3", "dtInicial", 10, 10, 1, m.DataInicial);
        g.wCampo(K::tcDat, "#4", "dtFinal", 10, 10, 1, m.DataFinal);
        g.wGrupo("/periodoEmissao");
      }
      break;
    case F::Agili:
      g.Prefixo.clear();
      if (v1) g.wCampo(K::tcStr, "", "UnidadeGestora", 14, 14, 1, m.FCNPJPrefeitura);
      g.wGrupo("IdentificacaoPrestador");
      m.wCampoCredencial(K::tcStr, "", "ChaveDigital", 1, 32, 1, m.ChaveAcessoPrefeitura);
      m.GerarCPFCNPJ(m.FCNPJ, true);
      g.wCampo(K::tcStr, "#1", "InscricaoMunicipal", 1, 15, 1, m.IM);
      g.wGrupo("/IdentificacaoPrestador");
      // The one number serves as both ends of the range, so number 57 asks for 57 to 57, a single
      // NFS-e.
      g.wCampo(K::tcStr, "#1", "NumeroNfseInicial", 1, 15, 1, m.NumeroNFSe);
      g.wCampo(K::tcStr, "#1", "NumeroNfseFinal", 1, 15, 1, m.NumeroNFSe);
      if (v1) g.wCampo(K::tcStr, "#1", "Versao", 4, 4, 1, "1.00");
      break;
    case F::EL:
      // All filters of this form are handed to wCampo as required fields, whether or not the
      // caller filled them.
      m.GerarIdentificacaoEL("numeroNfse", 15, m.NumeroNFSe);
      g.wCampo(K::tcDat, "#3", "dataInicial", 10, 10, 1, m.DataInicial);
      g.wCampo(K::tcDat, "#4", "dataFinal", 10, 10, 1, m.DataFinal);
      g.wCampo(K::tcStr, "#5", "identificacaoTomador", 11, 14, 1, m.FCNPJTomador);
      g.wCampo(K::tcStr, "#6", "identificacaoItermediarioServico", 11, 14, 1, m.FCNPJInter);
      break;
    case F::Infisc:
      g.Prefixo.clear();
      g.wCampo(K::tcStr, "#1", "CNPJ", 14, 14, 1, m.FCNPJ);
      g.wCampo(K::tcStr, "#1", "notaInicial", 1, 15, 1, m.NumeroNFSe);
      g.wCampo(K::tcStr, "#1", "notaFinal", 1, 15, 1, m.NumeroNFSe);
      // Dates and series have a minimum occurrence of 0 here, while the number range above is
      // required and has the same number at both ends.
      g.wCampo(K::tcDat, "#1", "emissaoInicial", 1, 15, 0, m.DataInicial);
      g.wCampo(K::tcDat, "#1", "emissaoFinal", 1, 15, 0, m.DataFinal);
      g.wCampo(K::tcStr, "#1", "serieNotaFiscal", 1, 15, 0, m.SerieNFSe);
      break;
    case F::Governa:
      // The caller carries registration, access key and verification code in
      // IMTomador, SerieNFSe and NomeInter.
      g.Prefixo = m.Prefixo3;
      g.wCampo(K::tcStr, "#1", "CodCadBic", 1, 15, 1, m.IMTomador);
      // SerieNFSe holds the access key in this form, which is why a field with that name goes
      // through the credential variant.
      m.wCampoCredencial(K::tcStr, "#1", "ChvAcs", 1, 15, 1, m.SerieNFSe);
      g.wCampo(K::tcStr, "#1", "NumNot", 1, 15, 1, m.NumeroNFSe);
      g.wCampo(K::tcStr, "#1", "CodVer", 1, 15, 1, m.NomeInter);
      break;
    case F::SP:
      m.GerarCabecalhoSP();
      g.wGrupo("/Cabecalho");
      g.wGrupo("Detalhe xmlns=\"\"");
      g.wGrupo("ChaveNFe");
      g.wCampo(K::tcStr, "", "InscricaoPrestador", 1, 11, 1, m.IM);
      g.wCampo(K::tcStr, "", "Numero", 1, 12, 1, m.NumeroNFSe);
      g.wGrupo("/ChaveNFe");
      g.wGrupo("/Detalhe");
      break;
    case F::SigIss:
      g.Prefixo = m.Prefixo4;
      g.wGrupo("ConsultarNotaPrestador");
      g.wGrupo("DadosPrestador");
      m.wCampoCredencial(K::tcStr, "#01", "ccm", 1, 15, 0, m.UserWeb);
      g.wCampo(K::tcStr, "#02", "cnpj", 11, 14, 1, m.FCNPJ);
      m.wCampoCredencial(K::tcStr, "#03", "senha", 1, 10, 1, m.SenhaWeb);
      g.wGrupo("/DadosPrestador");
      // The number is cut down to its digits first, so "12-34" is sent as "1234"; the limit of 10
      // applies to what remains.
      g.wCampo(K::tcStr, "", "nota", 1, 10, 1, ZAVaUtil::SomenteDigitos(m.NumeroNFSe));
      g.wGrupo("/ConsultarNotaPrestador");
      break;
    case F::WebFisco:
      // The identification block is the entire request; no filter is added to it.
      m.GerarIdentificacaoWebFisco();
      break;
    case F::GeisWeb:
      g.wCampo(K::tcStr, "#1", "CnpjCpf", 1, 15, 1, m.FCNPJ);
      g.wGrupo("Consulta");
      g.wCampo(K::tcStr, "", "CnpjCpfPrestador", 1, 15, 1, m.FCNPJ);
      g.wCampo(K::tcStr, "", "NumeroNfse", 1, 15, 1, m.NumeroNFSe);
      g.wCampo(K::tcDat, "#5", "DtInicial", 1, 10, 1, m.DataInicial);
      g.wCampo(K::tcDat, "#6", "DtFinal", 1, 10, 1, m.DataFinal);
      // The number fills NumeroNfse and both ends of the range. Pagina follows m.Pagina here, so
      // the caller can walk through the results, unlike the GeisWeb query by RPS.
      g.wCampo(K::tcStr, "", "NumeroInicial", 1, 15, 1, m.NumeroNFSe);
      g.wCampo(K::tcStr, "", "NumeroFinal", 1, 15, 1, m.NumeroNFSe);
      g.wCampo(K::tcInt, "#4", "Pagina", 1, 6, 1, m.Pagina);
      g.wGrupo("/Consulta");
      break;
    case F::Padrao: {
      if (Traco::MsgCredenciaisSigep.Contem(m.Provedor)) m.GerarCredenciaisSigep();
      // Kept in a variable because the intermediary's document below must be grouped in the same
      // way as the issuer's.
      const bool agrupado = !v1 || Traco::ConsultaCpfCnpjAgrupado.Contem(m.Provedor);
      if (Traco::ConsultaNFSeIdentificacaoRequerente.Contem(m.Provedor))
        m.GerarIdentificacaoRequerente();
      else
        GerarPrestadorConsulta(m, agrupado, false, "#4", true);
      // Without a number no number filter is written. With one, it is sent either as a range with
      // equal ends or as a single NumeroNfse that carries the namespace itself.
      if (!m.NumeroNFSe.empty()) {
        if (Traco::MsgConsultaPorFaixa.Contem(m.Provedor)) {
          g.wGrupo("Faixa");
          g.wCampo(K::tcStr, "#5", "NumeroNfseInicial", 1, 15, 1, m.NumeroNFSe);
          g.wCampo(K::tcStr, "#6", "NumeroNfseFinal", 1, 15, 1, m.NumeroNFSe);
          g.wGrupo("/Faixa");
        } else {
          g.wCampo(K::tcStr, "#5", "NumeroNfse", 1, 15, 1, m.NumeroNFSe, {}, true, m.FaNameSpace);
        }
      }
      // Both dates must be set, 0 being the unset value. A provider in ConsultaNumeroSemPeriodo
      // that gets number 57 and two dates receives the number alone; with no number, it receives
      // the period.
      if (m.DataInicial > 0 && m.DataFinal > 0 && !Traco::ConsultaSemPeriodo.Contem(m.Provedor) &&
          !(Traco::ConsultaNumeroSemPeriodo.Contem(m.Provedor) && !m.NumeroNFSe.empty())) {
        g.wGrupo("PeriodoEmissao" + m.FaNameSpace);
        g.wCampo(K::tcDat, "#5", "DataInicial", 10, 10, 1, m.DataInicial);
        g.wCampo(K::tcDat, "#6", "DataFinal", 10, 10, 1, m.DataFinal);
        g.wGrupo("/PeriodoEmissao");
      }
      // Either the document or the registration is enough to open the group, and both fields are
      // then written, so one of them may be empty. The document is grouped here whatever the
      // version.
      if (!m.FCNPJTomador.empty() || !m.IMTomador.empty()) {
        g.Prefixo = m.Prefixo3;
        g.wGrupo("Tomador" + m.FaNameSpace);
        g.Prefixo = m.Prefixo4;
        m.GerarCPFCNPJ(m.FCNPJTomador, true);
        g.wCampo(K::tcStr, "#4", "InscricaoMunicipal", 1, 15, 1, m.IMTomador);
        g.Prefixo = m.Prefixo3;
        g.wGrupo("/Tomador");
      }
      // The intermediary needs both name and document; a registration in IMInter alone does not
      // open the group.
      if (!m.NomeInter.empty() && !m.FCNPJInter.empty()) {
        g.Prefixo = m.Prefixo3;
        g.wGrupo("IntermediarioServico" + m.FaNameSpace);
        g.Prefixo = m.Prefixo4;
        g.wCampo(K::tcStr, "#4", "RazaoSocial", 1, 115, 1, m.NomeInter);
        m.GerarCPFCNPJ(m.FCNPJInter, agrupado);
        g.wCampo(K::tcStr, "#4", "InscricaoMunicipal", 1, 15, 1, m.IMInter);
        g.Prefixo = m.Prefixo3;
        g.wGrupo("/IntermediarioServico");
      }
      // Comes last, after the optional filters, because call order is element order.
      if (Traco::MsgConsultaComPagina.Contem(m.Provedor))
        g.wCampo(K::tcInt, "#4", "Pagina", 1, 6, 1, m.Pagina);
      break;
    }
  }
  const std::string texto = m.Concluir();
  return Traco::MsgSemConsultaNFSe.Contem(m.Provedor) ? std::string() : texto;
}

}  // namespace NFSeGConsultas
