// The Lencois RPS. No field carries an identifier or a description.
#include "nfse_writers/nfsew_lencois.h"

#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_writers/nfsew_comum.h"

using namespace NFSeEscrita;

// Writes the Lencois RPS as one Nota element. GerarXml prepares the attributes and the identifier,
// GerarConteudo writes the body in element order, and it calls GerarTomador and GerarValores for
// the taker and the amounts. All of them append to the same Gerador, and SemAlertas gives the
// result at the end.
bool TNFSeW_Lencois::GerarXml() {
  TGerador& g = Gerador;
  IniciarDocumento();
  g.Prefixo = Prefixo4;
  DefTipos = ServicoEnviar;
  // DefTipos is set before this call, and Atributo is read right after it for the opening tag, so
  // the three steps must stay in this order.
  MontarAtributo();
  g.wGrupo("Nota" + Atributo);
  // Only the number is reduced to digits; the series is joined as it stands, so "12-3" with series
  // "A" gives "123A".
  NFSe->InfID.ID =
      ZAVaUtil::SomenteDigitos(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
  GerarConteudo();
  g.wGrupo("/Nota");
  g.gtAjustarRegistros(NFSe->InfID.ID);
  return SemAlertas();
}

void TNFSeW_Lencois::GerarConteudo() {
  TGerador& g = Gerador;
  g.wCampo(K::tcStr, "", "Versao", 1, 30, 1, "1.1");
  g.wCampo(K::tcStr, "", "InscricaoMunicipal", 1, 5, 1, NFSe->Prestador.InscricaoMunicipal);
  g.wGrupo("PASNF");
  // Number and date are those of the note, while the identifier above is built from the RPS
  // number.
  g.wCampo(K::tcInt, "", "Numero", 1, 5, 1, NFSe->Numero);
  g.wCampo(K::tcDat, "", "Data", 10, 10, 1, NFSe->DataEmissao);
  g.wGrupo("/PASNF");
  GerarTomador();
  if (!NFSe->Servico.CodigoMunicipio.empty())
    g.wCampo(K::tcInt, "", "CidadeExecucao", 1, 7, 1, NFSe->Servico.CodigoMunicipio);
  g.wCampo(K::tcStr, "", "Descricao", 1, 1000, 1, NFSe->Servico.Descricao);
  GerarValores();
}

void TNFSeW_Lencois::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  // With these five fields empty the taker shrinks to a single empty element. Other address data,
  // such as the district, does not count.
  if (t.IdentificacaoTomador.CpfCnpj.empty() && t.RazaoSocial.empty() &&
      t.Endereco.Endereco.empty() && t.Contato.Telefone.empty() && t.Contato.Email.empty()) {
    g.wCampo(K::tcStr, "", "Tomador", 0, 1, 1, "");
    return;
  }
  // Serves twice: as CPF_CNPJ, left out for a taker in "EX", and for Particular below, where 14
  // digits give "0" and 11 or fewer, even none, give "1".
  const std::string doc = ZAVaUtil::SomenteDigitos(t.IdentificacaoTomador.CpfCnpj);
  g.wGrupo("Tomador");
  if (t.Endereco.UF != "EX") g.wCampo(K::tcStr, "", "CPF_CNPJ", 11, 14, 1, doc);
  g.wCampo(K::tcStr, "", "Nome", 1, 50, 0, t.RazaoSocial);
  g.wGrupo("Endereco");
  g.wCampo(K::tcStr, "", "Logradouro", 1, 95, 1, t.Endereco.Endereco);
  g.wCampo(K::tcStr, "", "Numero", 1, 15, 1, t.Endereco.Numero);
  g.wCampo(K::tcStr, "", "Complemento", 1, 20, 1, t.Endereco.Complemento);
  g.wCampo(K::tcStr, "", "Bairro", 1, 75, 1, t.Endereco.Bairro);
  g.wCampo(K::tcStr, "", "Municipio", 7, 7, 1,
           ZAVaUtil::SomenteDigitos(t.Endereco.CodigoMunicipio));
  g.wGrupo("/Endereco");
  if (!t.Contato.Email.empty()) g.wCampo(K::tcStr, "", "Email", 1, 50, 0, t.Contato.Email);
  // Whether the taker is a private person: its own document decides.
  g.wCampo(K::tcStr, "", "Particular", 1, 1, 1, doc.size() <= 11 ? "1" : "0");
  g.wGrupo("/Tomador");
}

void TNFSeW_Lencois::GerarValores() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  const bool foraDoSimples = NFSe->OptanteSimplesNacional == TnfseSimNao::snNao;
  g.wCampo(K::tcDe2, "", "ValorTotal", 1, 15, 1, v.ValorServicos);
  g.wCampo(K::tcDe2, "", "ValorDeducao", 1, 15, 1, v.ValorDeducoes);
  g.wCampo(K::tcDe6, "", "Aliquota", 1, 7, 1, v.Aliquota);
  // Only an explicit snNao adds these two elements. The same amounts go out again below as
  // RetencaoPIS and RetencaoCOFINS, whatever the regime.
  if (foraDoSimples) {
    g.wCampo(K::tcDe2, "", "ValorPIS", 1, 15, 1, v.ValorPis);
    g.wCampo(K::tcDe2, "", "ValorCOFINS", 1, 15, 1, v.ValorCofins);
  }
  g.wCampo(K::tcDe2, "", "RetencaoIRRF", 1, 15, 1, v.ValorIr);
  g.wCampo(K::tcDe2, "", "RetencaoINSS", 1, 15, 1, v.ValorInss);
  g.wCampo(K::tcDe2, "", "RetencaoPIS", 1, 15, 1, v.ValorPis);
  g.wCampo(K::tcDe2, "", "RetencaoCOFINS", 1, 15, 1, v.ValorCofins);
  g.wCampo(K::tcDe2, "", "RetencaoCSLL", 1, 15, 1, v.ValorCsll);
  // This value and the next are constants of the writer and do not depend on the record.
  g.wCampo(K::tcInt, "", "EnviarEmail", 1, 1, 1, 1);
  g.wCampo(K::tcInt, "", "TributacaoISS", 1, 2, 1, 0);
  // A municipality of incidence of 0 counts as not given and leaves the group out. Inside it the
  // rate is repeated, and Obrigacao is 1 only when the taker is responsible for the withholding.
  if (NFSe->Servico.MunicipioIncidencia > 0) {
    g.wGrupo("RecolhimentoFora");
    g.wCampo(K::tcDe6, "", "Aliquota", 1, 8, 1, v.Aliquota);
    g.wCampo(K::tcInt, "", "Obrigacao", 1, 1, 1,
             NFSe->Servico.ResponsavelRetencao == TnfseResponsavelRetencao::ptTomador ? 1 : 0);
    g.wGrupo("/RecolhimentoFora");
  }
}
