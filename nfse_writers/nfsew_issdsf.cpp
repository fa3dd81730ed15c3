// The ISSDSF and Siat RPS. No element carries a prefix; the RPS element holds
// one identifier attribute. Municipalities go out as SIAFI codes with names.
#include "nfse_writers/nfsew_issdsf.h"

#include <climits>

#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/nfse_municipios.h"
#include "nfse_model/nfse_siafi.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfsew_comum.h"
#include "nfse_writers/nfsew_proprios.h"

using namespace NFSeEscrita;

namespace {

using ZAVaUtil::SomenteDigitos;

// Writes the flat RPS element shared by the ISSDSF and Siat layouts. Both GerarXml methods prepare
// the document and the identifier, then run a temporary TEscritorDSF that differs only by its
// variant. Its GerarRPS derives the situation and the collection type, signs the key fields
// through TextoAssinaturaDSF and calls the section methods in element order. Everything goes to
// the writer's own Gerador, and the two derived letters are left in the writer's public fields.
// The record must be complete beforehand, since the signature is taken before most fields are
// written.
enum class TVarianteDSF { ISSDSF, Siat };

// SIAFI code and the IBGE code behind it. An empty code is an empty element
// with an alert; a text that is no integer ends the generation.
struct TMunicipioDSF {
  // Stays empty when no code was given or when the code does not fit 32 bits.
  std::string Siafi;
  int64_t Ibge = 0;
};
// The field's name is passed along to InteiroDoCampo with the text to be read. An empty code
// returns before that call, leaving an empty SIAFI code and IBGE 0.
TMunicipioDSF MunicipioDSF(std::string_view campo, const std::string& codigo) {
  TMunicipioDSF m;
  if (codigo.empty()) return m;
  m.Ibge = InteiroDoCampo(campo, codigo);
  // The SIAFI lookup takes a 32-bit number. Without this check a code such as 4294967297 would be
  // narrowed to 1 and looked up as a different municipality.
  if (m.Ibge >= INT32_MIN && m.Ibge <= INT32_MAX)
    m.Siafi = NFSeConversao::CodIBGEParaCodSIAFI(static_cast<int32_t>(m.Ibge));
  return m;
}

// Holds references into the writer and its record, so it must not outlive them; each GerarXml uses
// it as a temporary within one statement.
class TEscritorDSF {
 public:
  // The record is dereferenced here, so w.NFSe must already point to one when the object is built.
  TEscritorDSF(TNFSeWClass& w, TVarianteDSF variante)
      : W(w), G(w.Gerador), N(*w.NFSe), V(variante) {}

  void GerarRPS(std::string& situacao, std::string& tipoRecolhimento);

 private:
  void GerarPrestador();
  void GerarIdentificacaoRPS();
  void GerarRPSSubstituido();
  void GerarTomador();
  void GerarServicoValores(const std::string& tipoRecolhimento);
  void GerarIntermediarioServico();
  void GerarDeducoesItens();

  TNFSeWClass& W;
  TGerador& G;
  TNFSe& N;
  TVarianteDSF V;
};

// Both parameters are outputs, filled before the first element: the situation is needed by the
// signature and the collection type by GerarServicoValores. As they are the writer's own fields,
// they keep their values after the run.
void TEscritorDSF::GerarRPS(std::string& situacao, std::string& tipoRecolhimento) {
  G.Prefixo.clear();
  situacao = N.Status == TnfseStatusRPS::srCancelado ? "C" : "N";
  switch (N.Servico.Valores.IssRetido) {
    case TnfseSituacaoTributaria::stNormal:
      tipoRecolhimento = "A";
      break;
    case TnfseSituacaoTributaria::stRetencao:
      tipoRecolhimento = "R";
      break;
    default:
      // Clearing matters when the same writer generates again, since an earlier "A" or "R" would
      // otherwise remain and be written for this RPS.
      tipoRecolhimento.clear();
  }

  if (W.Identificador.empty()) {
    // Without an attribute name the start tag would not be well-formed.
    G.wGrupo("RPS");
    AlertaDoEscritor(G, "RPS", "Identificador não configurado: atributo omitido");
  } else {
    // The attribute is joined into the tag by hand, so its value is escaped here; a quote or an
    // ampersand in the identifier would break the start tag. With Identificador "Id" and number 15
    // the tag reads RPS Id="rps:15".
    G.wGrupo("RPS " + W.Identificador + "=\"" +
             ZAVaUtil::ConverterEntidadesXml("rps:" + N.InfID.ID, false) + "\"");
  }

  const TValores& v = N.Servico.Valores;
  // Services of 100.00 with deductions of 120.00 give -20.00 and raise the alert, but the
  // generation goes on.
  if (v.ValorServicos - v.ValorDeducoes < Currency())
    AlertaDoEscritor(G, "Assinatura",
                     "Valor dos serviços menos deduções negativo: o sinal não entra na assinatura");
  // The element holds the hexadecimal SHA-1 of the joined key fields, not the fields themselves.
  // It gets the situation derived above, the same letter that SituacaoRPS shows.
  G.wCampo(K::tcStr, "", "Assinatura", 1, 2000, 1, Sha1HexaAnsi(TextoAssinaturaDSF(N, situacao)));

  GerarPrestador();
  GerarIdentificacaoRPS();
  GerarTomador();
  GerarServicoValores(tipoRecolhimento);

  // Each telephone is held as one text and split here, because the layout wants area code and
  // number in separate elements.
  const TTelefone prestador = DividirTelefone(N.PrestadorServico.Contato.Telefone);
  const TTelefone tomador = DividirTelefone(N.Tomador.Contato.Telefone);
  G.wCampo(K::tcStr, "", "DDDPrestador", 0, 3, 1, prestador.DDD);
  G.wCampo(K::tcStr, "", "TelefonePrestador", 0, 8, 1, prestador.Numero);
  G.wCampo(K::tcStr, "", "DDDTomador", 0, 3, 1, tomador.DDD);
  G.wCampo(K::tcStr, "", "TelefoneTomador", 0, 8, 1, tomador.Numero);
  const bool cancelado = N.Status == TnfseStatusRPS::srCancelado;
  // The reason becomes compulsory, with at least one character, only for a cancelled RPS.
  G.wCampo(K::tcStr, "", "MotCancelamento", cancelado ? 1 : 0, 80, cancelado ? 1 : 0,
           N.MotivoCancelamento);
  GerarIntermediarioServico();
  GerarDeducoesItens();
  G.wGrupo("/RPS");
}

void TEscritorDSF::GerarPrestador() {
  G.wCampo(K::tcStr, "", "InscricaoMunicipalPrestador", 1, 11, 1, N.Prestador.InscricaoMunicipal);
  G.wCampo(K::tcStr, "", "RazaoSocialPrestador", 1, 120, 1, N.PrestadorServico.RazaoSocial);
}

void TEscritorDSF::GerarIdentificacaoRPS() {
  const TIdentificacaoRps& rps = N.IdentificacaoRps;
  G.wCampo(K::tcStr, "", "TipoRPS", 1, 20, 1, "RPS");
  // An empty series is written as "NF"; GerarRPSSubstituido does the same for the replaced RPS.
  G.wCampo(K::tcStr, "", "SerieRPS", 1, 2, 1, rps.Serie.empty() ? std::string("NF") : rps.Serie);
  G.wCampo(K::tcStr, "", "NumeroRPS", 1, 12, 1, rps.Numero, "Numero do RPS");
  G.wCampo(K::tcDatHor, "", "DataEmissaoRPS", 1, 21, 1, N.DataEmissaoRps);
  // This must follow the same rule as the situation in GerarRPS, which is the one that enters the
  // signature.
  G.wCampo(K::tcStr, "", "SituacaoRPS", 1, 1, 1,
           N.Status == TnfseStatusRPS::srCancelado ? "C" : "N");
  GerarRPSSubstituido();
  G.wCampo(K::tcInt, "", "SeriePrestacao", 1, 2, 1,
           N.SeriePrestacao.empty() ? std::string("99") : N.SeriePrestacao);
}

void TEscritorDSF::GerarRPSSubstituido() {
  const TIdentificacaoRps& sub = N.RpsSubstituido;
  // The replaced RPS's number alone decides: without it the three elements are left out, even if
  // NfseSubstituida is filled.
  if (sub.Numero.empty()) return;
  G.wCampo(K::tcStr, "", "SerieRPSSubstituido", 0, 2, 1,
           sub.Serie.empty() ? std::string("NF") : sub.Serie);
  // The replaced NFS-e's own number, not the replaced RPS's.
  G.wCampo(K::tcStr, "", "NumeroNFSeSubstituida", 0, 2, 1, N.NfseSubstituida);
  G.wCampo(K::tcStr, "", "NumeroRPSSubstituido", 0, 2, 1, sub.Numero);
}

void TEscritorDSF::GerarTomador() {
  const TDadosTomador& t = N.Tomador;
  G.wCampo(K::tcStr, "", "InscricaoMunicipalTomador", 1, 11, 1,
           t.IdentificacaoTomador.InscricaoMunicipal);
  G.wCampo(K::tcStr, "", "CPFCNPJTomador", 1, 14, 1,
           SomenteDigitos(t.IdentificacaoTomador.CpfCnpj));
  G.wCampo(K::tcStr, "", "RazaoSocialTomador", 1, 120, 1, t.RazaoSocial);
  // Siat writes this element for every provider, ISSDSF only for the providers listed in the
  // trait.
  if (V == TVarianteDSF::Siat || Traco::DSFDocTomadorEstrangeiro.Contem(W.Provedor))
    G.wCampo(K::tcStr, "", "DocTomadorEstrangeiro", 0, 20, 1,
             t.IdentificacaoTomador.DocTomadorEstrangeiro);
  G.wCampo(K::tcStr, "", "TipoLogradouroTomador", 0, 10, 1, t.Endereco.TipoLogradouro);
  G.wCampo(K::tcStr, "", "LogradouroTomador", 1, 50, 1, t.Endereco.Endereco);
  G.wCampo(K::tcStr, "", "NumeroEnderecoTomador", 1, 9, 1, t.Endereco.Numero);
  G.wCampo(K::tcStr, "", "ComplementoEnderecoTomador", 1, 30, 0, t.Endereco.Complemento);
  G.wCampo(K::tcStr, "", "TipoBairroTomador", 0, 10, 1, t.Endereco.TipoBairro);
  G.wCampo(K::tcStr, "", "BairroTomador", 1, 50, 1, t.Endereco.Bairro);
  // The conversion is kept in a variable because both halves are used: the SIAFI code for
  // CidadeTomador and the IBGE code for finding the name when the record has none.
  const TMunicipioDSF cidade =
      MunicipioDSF("Tomador.Endereco.CodigoMunicipio", t.Endereco.CodigoMunicipio);
  G.wCampo(K::tcStr, "", "CidadeTomador", 1, 10, 1, cidade.Siafi);
  G.wCampo(K::tcStr, "", "CidadeTomadorDescricao", 1, 50, 1,
           !tv::Trim(t.Endereco.xMunicipio).empty()
               ? t.Endereco.xMunicipio
               : NFSeConversao::CodIBGEParaNomeMunicipio(cidade.Ibge));
  G.wCampo(K::tcStr, "", "CEPTomador", 1, 8, 1, SomenteDigitos(t.Endereco.CEP));
  G.wCampo(K::tcStr, "", "EmailTomador", 1, 60, 1, t.Contato.Email);
}

void TEscritorDSF::GerarServicoValores(const std::string& tipoRecolhimento) {
  const TDadosServico& s = N.Servico;
  const TValores& v = s.Valores;
  G.wCampo(K::tcStr, "", "CodigoAtividade", 1, 9, 1, s.CodigoCnae);
  // The reverse of the foreign document's rule: Siat leaves this element out, and ISSDSF writes it
  // only for the providers in the trait.
  if (V == TVarianteDSF::ISSDSF && Traco::DSFCodigoServico.Contem(W.Provedor))
    G.wCampo(K::tcInt, "", "CodigoServico", 4, 5, 1, SomenteDigitos(s.ItemListaServico));
  G.wCampo(K::tcDe4, "", "AliquotaAtividade", 1, 11, 1, v.Aliquota);
  G.wCampo(K::tcStr, "", "TipoRecolhimento", 1, 1, 1, tipoRecolhimento);
  // Unlike the taker's city, the name of the place of service comes from the IBGE table alone.
  const TMunicipioDSF local = MunicipioDSF("Servico.CodigoMunicipio", s.CodigoMunicipio);
  G.wCampo(K::tcStr, "", "MunicipioPrestacao", 1, 10, 1, local.Siafi);
  G.wCampo(K::tcStr, "", "MunicipioPrestacaoDescricao", 1, 30, 1,
           NFSeConversao::CodIBGEParaNomeMunicipio(local.Ibge));
  G.wCampo(K::tcStr, "", "Operacao", 1, 1, 1, NFSeConversao::OperacaoParaCodigo(s.Operacao));
  G.wCampo(K::tcStr, "", "Tributacao", 1, 1, 1, NFSeConversao::TributacaoParaCodigo(s.Tributacao));
  G.wCampo(K::tcDe2, "", "ValorPIS", 1, 15, 1, v.ValorPis);
  G.wCampo(K::tcDe2, "", "ValorCOFINS", 1, 15, 1, v.ValorCofins);
  G.wCampo(K::tcDe2, "", "ValorINSS", 1, 15, 1, v.ValorInss);
  G.wCampo(K::tcDe2, "", "ValorIR", 1, 15, 1, v.ValorIr);
  G.wCampo(K::tcDe2, "", "ValorCSLL", 1, 15, 1, v.ValorCsll);
  G.wCampo(K::tcDe4, "", "AliquotaPIS", 1, 6, 1, v.AliquotaPis);
  G.wCampo(K::tcDe4, "", "AliquotaCOFINS", 1, 6, 1, v.AliquotaCofins);
  G.wCampo(K::tcDe4, "", "AliquotaINSS", 1, 6, 1, v.AliquotaInss);
  G.wCampo(K::tcDe4, "", "AliquotaIR", 1, 6, 1, v.AliquotaIr);
  G.wCampo(K::tcDe4, "", "AliquotaCSLL", 1, 6, 1, v.AliquotaCsll);
  G.wCampo(K::tcStr, "", "DescricaoRPS", 1, 1500, 1, N.OutrasInformacoes);
}

void TEscritorDSF::GerarIntermediarioServico() {
  G.wCampo(K::tcStr, "", "CPFCNPJIntermediario", 0, 14, 0,
           SomenteDigitos(N.IntermediarioServico.CpfCnpj));
}

// Writes deductions first and then items; a list with no entries leaves out its whole group
// instead of an empty one.
void TEscritorDSF::GerarDeducoesItens() {
  const TDadosServico& s = N.Servico;
  if (s.Deducao.Count() > 0) {
    G.wGrupo("Deducoes");
    for (int i = 0; i < s.Deducao.Count(); ++i) {
      const TDeducaoCollectionItem& d = *s.Deducao.Items(i);
      std::string por, tipo;
      // A kind outside the listed cases leaves the text empty here and in the next switch, yet
      // both elements are still passed to the generator.
      switch (d.DeducaoPor) {
        case TnfseDeducaoPor::dpPercentual:
          por = "Percentual";
          break;
        case TnfseDeducaoPor::dpValor:
          por = "Valor";
          break;
        default:
          break;
      }
      switch (d.TipoDeducao) {
        case TnfseTipoDeducao::tdMateriais:
          tipo = "Despesas com Materiais";
          break;
        case TnfseTipoDeducao::tdSubEmpreitada:
          tipo = "Despesas com Subempreitada";
          break;
        case TnfseTipoDeducao::tdValor:
          tipo = "Deducao de Valor";
          break;
        default:
          break;
      }
      G.wGrupo("Deducao");
      G.wCampo(K::tcStr, "", "DeducaoPor", 1, 20, 1, por);
      G.wCampo(K::tcStr, "", "TipoDeducao", 0, 255, 1, tipo);
      G.wCampo(K::tcStr, "", "CPFCNPJReferencia", 0, 14, 1, SomenteDigitos(d.CpfCnpjReferencia));
      G.wCampo(K::tcStr, "", "NumeroNFReferencia", 0, 10, 1, d.NumeroNFReferencia);
      G.wCampo(K::tcDe2, "", "ValorTotalReferencia", 0, 18, 1, d.ValorTotalReferencia);
      G.wCampo(K::tcDe2, "", "PercentualDeduzir", 0, 18, 1, d.PercentualDeduzir);
      G.wCampo(K::tcDe2, "", "ValorDeduzir", 0, 8, 1, d.ValorDeduzir);
      G.wGrupo("/Deducao");
    }
    G.wGrupo("/Deducoes");
  }
  if (s.ItemServico.Count() > 0) {
    G.wGrupo("Itens");
    for (int i = 0; i < s.ItemServico.Count(); ++i) {
      const TItemServicoCollectionItem& it = *s.ItemServico.Items(i);
      G.wGrupo("Item");
      G.wCampo(K::tcStr, "", "DiscriminacaoServico", 1, 80, 1, it.Descricao);
      G.wCampo(K::tcDe4, "", "Quantidade", 1, 15, 1, it.Quantidade);
      // Siat keeps four decimals in the unit price where ISSDSF keeps two: 1.2345 stays 1.2345 in
      // one and becomes 1.23 in the other.
      G.wCampo(V == TVarianteDSF::Siat ? K::tcDe4 : K::tcDe2, "", "ValorUnitario", 1, 20, 1,
               it.ValorUnitario);
      G.wCampo(K::tcDe2, "", "ValorTotal", 1, 18, 1, it.ValorTotal);
      G.wCampo(K::tcStr, "", "Tributavel", 1, 1, 0,
               it.Tributavel == TnfseSimNao::snSim ? "S" : "N");
      G.wGrupo("/Item");
    }
    G.wGrupo("/Itens");
  }
}

}  // namespace

namespace NFSeEscrita {

// Joins the key fields without separators, so each one is known only by its position. Changing an
// order, a width or a filler changes the SHA-1 of every RPS.
std::string TextoAssinaturaDSF(const TNFSe& n, std::string_view situacao) {
  const TValores& v = n.Servico.Valores;
  std::string t;
  // Numbers are filled with zeros on the left, so registration 123456 becomes 00000123456; the
  // series is filled with spaces on the right.
  t += ZAVaUtil::CompletarZerosEsquerda(n.Prestador.InscricaoMunicipal, 11);
  t += ZAVaUtil::CompletarDireita(n.IdentificacaoRps.Serie, 5, U' ');
  t += ZAVaUtil::CompletarZerosEsquerda(n.IdentificacaoRps.Numero, 12);
  t += ZAVaUtil::FormatarData(n.DataEmissaoRps, "yyyymmdd");
  t += NFSeConversao::TributacaoParaCodigo(n.Servico.Tributacao) + " ";
  t += situacao;
  t += LetraRetencao(v.IssRetido);
  // Amounts enter as cents without a decimal mark: services of 1000.00 with deductions of 100.00
  // give 90000 here and 10000 on the next line, each led by zeros.
  t += CentavosComZeros(v.ValorServicos - v.ValorDeducoes);
  t += CentavosComZeros(v.ValorDeducoes);
  // Punctuation is removed before the filling, otherwise it would take up positions: 6201-5/01
  // becomes 0006201501.
  t += ZAVaUtil::CompletarZerosEsquerda(SomenteDigitos(n.Servico.CodigoCnae), 10);
  // A CPF has 11 digits and therefore gets three zeros in front to reach the width of a CNPJ.
  t += ZAVaUtil::CompletarZerosEsquerda(SomenteDigitos(n.Tomador.IdentificacaoTomador.CpfCnpj), 14);
  return t;
}

}  // namespace NFSeEscrita

bool TNFSeW_ISSDSF::GerarXml() {
  IniciarDocumento();
  Gerador.Prefixo = Prefixo4;
  // Must come before GerarRPS, which builds the RPS element's identifier attribute from it.
  NFSe->InfID.ID = NFSe->IdentificacaoRps.Numero;
  TEscritorDSF(*this, TVarianteDSF::ISSDSF).GerarRPS(Situacao, TipoRecolhimento);
  return SemAlertas();
}

// Follows the same steps as the ISSDSF writer; only the variant passed on differs, and the
// sections test it. The Prefixo4 set here is cleared again at the start of GerarRPS.
bool TNFSeW_Siat::GerarXml() {
  IniciarDocumento();
  Gerador.Prefixo = Prefixo4;
  NFSe->InfID.ID = NFSe->IdentificacaoRps.Numero;
  TEscritorDSF(*this, TVarianteDSF::Siat).GerarRPS(Situacao, TipoRecolhimento);
  return SemAlertas();
}
