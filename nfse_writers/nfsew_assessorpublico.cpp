// The AssessorPublico RPS. Every field is declared with sizes 1 to 1 and is
// required, as the provider's layout states them: nearly every filled field
// records a size alert, and the document is written in full regardless.
#include "nfse_writers/nfsew_assessorpublico.h"

#include "helpers/date_time.h"
#include "helpers/number_format.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_writers/nfsew_comum.h"

using namespace NFSeEscrita;

// Sets the prefix and DefTipos before the first group is opened, then writes the whole note. The
// result speaks of alerts, not of completeness, so a false one still comes with a full document.
bool TNFSeW_AssesorPublico::GerarXml() {
  IniciarDocumento();
  Gerador.Prefixo = Prefixo4;
  DefTipos = ServicoEnviar;
  GerarNota();
  return SemAlertas();
}

void TNFSeW_AssesorPublico::GerarNota() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  const TValores& v = n.Servico.Valores;
  const TDadosTomador& t = n.Tomador;
  // One shorthand for the uniform 1-to-1 required declaration, so that a field below states just
  // its kind, tag and value.
  auto campo = [&g](K tipo, std::string_view tag, const TDFeVariante& valor) {
    g.wCampo(tipo, "", tag, 1, 1, 1, valor);
  };
  g.wGrupo("NOTA");
  campo(K::tcStr, "LOTE", n.NumeroLote);
  campo(K::tcStr, "SEQUENCIA", n.IdentificacaoRps.Numero);
  // The user's date separator, as the provider's clients send it.
  campo(K::tcStr, "DATAEMISSAO", tv::FormatDateTime("dd/mm/yyyy", n.DataEmissao));
  // Date and time are two fields read from the one DataEmissao; the field kind picks out the time
  // here.
  campo(K::tcHor, "HORAEMISSAO", n.DataEmissao);
  // "D" when the service's municipality code is the same text as the incidence municipality
  // written in decimal, "F" otherwise. The comparison is textual: an empty code against an
  // incidence of 0 compares "" with "0" and gives "F".
  campo(K::tcStr, "LOCAL",
        n.Servico.CodigoMunicipio == tv::IntToStr(n.Servico.MunicipioIncidencia) ? "D" : "F");
  campo(K::tcStr, "SITUACAO", n.Situacao);
  // Any state other than stRetencao counts as not retained.
  campo(K::tcStr, "RETIDO", v.IssRetido == TnfseSituacaoTributaria::stRetencao ? "S" : "N");
  campo(K::tcStr, "ATIVIDADE", n.Servico.ItemListaServico);
  campo(K::tcDe2, "ALIQUOTAAPLICADA", v.Aliquota);
  campo(K::tcDe2, "DEDUCAO", v.ValorDeducoes);
  campo(K::tcDe2, "IMPOSTO", v.valorOutrasRetencoes);
  campo(K::tcDe2, "RETENCAO", v.ValorIssRetido);
  campo(K::tcStr, "OBSERVACAO", n.Servico.Discriminacao);
  campo(K::tcStr, "CPFCNPJ", t.IdentificacaoTomador.CpfCnpj);
  campo(K::tcStr, "RGIE", t.IdentificacaoTomador.InscricaoEstadual);
  campo(K::tcStr, "NOMERAZAO", t.RazaoSocial);
  campo(K::tcStr, "NOMEFANTASIA", t.RazaoSocial);
  campo(K::tcStr, "MUNICIPIO", t.Endereco.CodigoMunicipio);
  campo(K::tcStr, "BAIRRO", t.Endereco.Bairro);
  campo(K::tcStr, "CEP", t.Endereco.CEP);
  campo(K::tcStr, "PREFIXO", "RUA");
  campo(K::tcStr, "LOGRADOURO", t.Endereco.Endereco);
  campo(K::tcStr, "COMPLEMENTO", t.Endereco.Complemento);
  campo(K::tcStr, "NUMERO", t.Endereco.Numero);
  campo(K::tcStr, "DENTROPAIS", "S");
  campo(K::tcDe2, "PIS", v.ValorPis);
  campo(K::tcDe2, "COFINS", v.ValorCofins);
  campo(K::tcDe2, "INSS", v.ValorInss);
  campo(K::tcDe2, "IR", v.ValorIr);
  campo(K::tcDe2, "CSLL", v.ValorCsll);
  // The list must be written before NOTA closes, as it is the note's last child.
  GerarServicos();
  g.wGrupo("/NOTA");
}

// Writes one SERVICO for each item, in list order. The enclosing SERVICOS group is opened and
// closed outside the loop, so a note without items still passes through it, with nothing inside.
void TNFSeW_AssesorPublico::GerarServicos() {
  TGerador& g = Gerador;
  const TItemServicoCollection& itens = NFSe->Servico.ItemServico;
  g.wGrupo("SERVICOS");
  for (int k = 0; k < itens.Count(); ++k) {
    const TItemServicoCollectionItem& it = *itens[k];
    g.wGrupo("SERVICO");
    g.wCampo(K::tcStr, "", "DESCRICAO", 1, 1, 1, it.Descricao);
    g.wCampo(K::tcDe2, "", "VALORUNIT", 1, 1, 1, it.ValorUnitario);
    g.wCampo(K::tcDe4, "", "QUANTIDADE", 1, 1, 1, it.Quantidade);
    g.wCampo(K::tcDe2, "", "DESCONTO", 1, 1, 1, it.DescontoIncondicionado);
    g.wGrupo("/SERVICO");
  }
  g.wGrupo("/SERVICOS");
}
