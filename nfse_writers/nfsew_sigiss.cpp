// The SigISS RPS: ',' decimals, field identifiers on every field.
#include "nfse_writers/nfsew_sigiss.h"

#include "helpers/date_time.h"
#include "helpers/number_format.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_writers/nfsew_apoio.h"
#include "nfse_writers/nfsew_comum.h"

using namespace NFSeEscrita;

namespace {

std::string Digitos(std::string_view s) { return ZAVaUtil::SomenteDigitos(s); }

// The kind of taker, by the digits of the document: a CPF typed with its
// punctuation is still a CPF.
std::string TipoTomador(const TNFSe& n) {
  const TIdentificacaoTomador& i = n.Tomador.IdentificacaoTomador;
  // A kind already set in the model wins over anything derived from the document.
  if (!i.Tipo.empty()) return i.Tipo;
  // This tests the raw text, not its digits: a document holding only punctuation does not count as
  // empty and ends in the empty result below.
  if (i.CpfCnpj.empty()) return "1";
  const size_t digitos = Digitos(i.CpfCnpj).size();
  if (digitos == 11) return "2";
  // A CNPJ is split by place: "3" when issuer and taker share the municipality code, "4" when they
  // differ. The codes are compared by their digits, so 12345-67 equals 1234567; two codes without
  // digits are equal too and give "3".
  if (digitos == 14)
    return Digitos(n.Prestador.Endereco.CodigoMunicipio) ==
                   Digitos(n.Tomador.Endereco.CodigoMunicipio)
               ? "3"
               : "4";
  // A document of any other length has no kind, and tomador_tipo then receives an empty text
  // although it asks for one character.
  return {};
}

}  // namespace

bool TNFSeW_SigISS::GerarXml() {
  TGerador& g = Gerador;
  IniciarDocumento();
  // Prefix and decimal sign are set after IniciarDocumento and before the first group, so they
  // hold for everything from the start tag of GerarNota to its end tag.
  g.Prefixo = Prefixo4;
  g.Opcoes.DecimalChar = ',';
  g.wGrupo("GerarNota");
  // The ID is stored in the model, where gtAjustarRegistros reads it below.
  NFSe->InfID.ID = IdRpsDireita15(NFSe->IdentificacaoRps.Numero, NFSe->IdentificacaoRps.Serie);
  GerarNota();
  g.wGrupo("/GerarNota");
  g.gtAjustarRegistros(NFSe->InfID.ID);
  // The groups are complete by now: a field that raised an alert does not stop the writing, it
  // only shows in this result.
  return SemAlertas();
}

void TNFSeW_SigISS::GerarNota() {
  GerarDadosPrestador();
  GerarDescricaoRps();
}

void TNFSeW_SigISS::GerarDadosPrestador() {
  TGerador& g = Gerador;
  const TIdentificacaoPrestador& p = NFSe->Prestador;
  g.wGrupo("DadosPrestador");
  // The ccm field is filled from the issuer's Usuario, a number in the model, and not from the
  // municipal registration.
  g.wCampo(K::tcStr, "#01", "ccm", 1, 15, 0, tv::IntToStr(p.Usuario));
  g.wCampo(K::tcStr, "#02", "cnpj", 11, 14, 1, Digitos(p.Cnpj));
  // The password takes the credential call instead of wCampo; keep it so, as the plain call treats
  // its value like any other field.
  wCampoCredencial(K::tcStr, "#03", "senha", 1, 10, 1, p.Senha, "");
  g.wCampo(K::tcStr, "#04", "crc", 1, 10, 0, p.crc);
  g.wCampo(K::tcStr, "#05", "crc_estado", 1, 2, 0, p.crc_estado);
  const Currency aliquotaSN = NFSe->Servico.Valores.AliquotaSN;
  // Currency() is zero, so the rate is passed on only when positive; an issuer without one gets no
  // aliquota_simples element, not a zero rate.
  if (aliquotaSN > Currency()) g.wCampo(K::tcDe2, "#06", "aliquota_simples", 1, 15, 0, aliquotaSN);
  g.wGrupo("/DadosPrestador");
}

void TNFSeW_SigISS::GerarDescricaoRps() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  const TValores& v = n.Servico.Valores;
  const TDadosTomador& t = n.Tomador;
  // Day, month and year as digits whatever the user's settings.
  const TFormatSettings& br = tv::BrazilianFormatSettings();
  g.wGrupo("DescricaoRps");
  g.wCampo(K::tcStr, "#1", "id_sis_legado", 1, 15, 0, tv::IntToStr(n.id_sis_legado));
  g.wCampo(K::tcStr, "#2", "servico", 1, 15, 1, Digitos(n.Servico.CodigoTributacaoMunicipio));
  g.wCampo(K::tcStr, "#2", "situacao", 1, 2, 1, n.Situacao);
  g.wCampo(K::tcDe4, "#3", "valor", 1, 15, 1, v.ValorServicos);
  g.wCampo(K::tcDe4, "#4", "base", 1, 15, 1, v.BaseCalculo);
  g.wCampo(K::tcStr, "#5", "descricaoNF", 1, 150, 0, n.Servico.Discriminacao);
  g.wCampo(K::tcStr, "#6", "tomador_tipo", 1, 1, 1, TipoTomador(n));
  g.wCampo(K::tcStr, "#7", "tomador_cnpj", 1, 15, 1, Digitos(t.IdentificacaoTomador.CpfCnpj));
  g.wCampo(K::tcStr, "#8", "tomador_email", 1, 100, 0, t.Contato.Email);
  g.wCampo(K::tcStr, "#9", "tomador_ie", 1, 15, 0, t.IdentificacaoTomador.InscricaoEstadual);
  g.wCampo(K::tcStr, "#10", "tomador_im", 1, 15, 0, t.IdentificacaoTomador.InscricaoMunicipal);
  g.wCampo(K::tcStr, "#11", "tomador_razao", 1, 100, 1, t.RazaoSocial);
  g.wCampo(K::tcStr, "#12", "tomador_endereco", 1, 100, 1, t.Endereco.Endereco);
  g.wCampo(K::tcStr, "#13", "tomador_numero", 1, 10, 0, t.Endereco.Numero);
  g.wCampo(K::tcStr, "#13", "tomador_complemento", 1, 50, 0, t.Endereco.Complemento);
  g.wCampo(K::tcStr, "#14", "tomador_bairro", 1, 100, 1, t.Endereco.Bairro);
  g.wCampo(K::tcStr, "#15", "tomador_CEP", 1, 8, 1, Digitos(t.Endereco.CEP));
  g.wCampo(K::tcStr, "#16", "tomador_cod_cidade", 1, 7, 1, Digitos(t.Endereco.CodigoMunicipio));
  // The telephone goes out as typed, unlike the document, CEP and city code, so its mask counts
  // towards the 15 characters: (11) 3333-4444 already takes 14.
  g.wCampo(K::tcStr, "#17", "tomador_fone", 1, 15, 0, t.Contato.Telefone);
  g.wCampo(K::tcStr, "#18", "rps_num", 1, 15, 0, Digitos(n.IdentificacaoRps.Numero));
  g.wCampo(K::tcStr, "#19", "rps_serie", 1, 3, 0, n.IdentificacaoRps.Serie);
  // One date fills three fields: 5 March 2024 gives 05, 03 and 2024. In this pattern syntax "mm"
  // standing alone is the month.
  g.wCampo(K::tcStr, "#20", "rps_dia", 1, 2, 0, tv::FormatDateTime("dd", n.DataEmissaoRps, br));
  g.wCampo(K::tcStr, "#21", "rps_mes", 1, 2, 0, tv::FormatDateTime("mm", n.DataEmissaoRps, br));
  g.wCampo(K::tcStr, "#22", "rps_ano", 1, 4, 0,
           tv::FormatDateTime("yyyy", n.DataEmissaoRps, br));
  g.wCampo(K::tcDe4, "#23", "valor_inss", 1, 15, 0, v.ValorInss);
  g.wCampo(K::tcDe4, "#24", "valor_ir", 1, 15, 0, v.ValorIr);
  g.wCampo(K::tcDe4, "#25", "valor_pis", 1, 15, 0, v.ValorPis);
  g.wCampo(K::tcDe4, "#26", "valor_cofins", 1, 15, 0, v.ValorCofins);
  g.wCampo(K::tcDe4, "#27", "valor_csll", 1, 15, 0, v.ValorCsll);
  g.wGrupo("/DescricaoRps");
}
