// Equiplano: the RPS of the layout's writer and the NFS-e in its full
// ("<nfse>") and short ("<nfs") forms.
// Functions over the reader's state, declared where the front picks them
// (nfser_layouts.cpp).
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/nfse_servicos.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"

using namespace NFSeLeitura;

namespace {

// Reads an Equiplano RPS group by group, or an answer whose full or short form is told by its
// opening tag in the raw text. Provider and taker share tag names such as nrDocumento and nmUf, so
// what keeps them apart is the group that is current when a field is read. Fields outside a group
// are therefore taken first and the groups selected afterwards. The RPS reading also rebuilds the
// service code from its two parts and looks up its description. It returns true in every case,
// while the answer reading returns false when neither tag is present.
bool Contem(const std::string& t, std::string_view m) { return t.find(m) != std::string::npos; }

// Two characters: filled on the left with "0", a longer text keeps its first two.
std::string DoisDigitos(const std::string& t) {
  // Trimming comes first, so blanks do not count as characters: " 7 " gives "07", "14" stays as it
  // is and "123" is cut to "12". The result has two characters, which the service code below
  // relies on.
  const std::string s(tv::Trim(t));
  return ZAVaUtil::TextoAEsquerda(ZAVaUtil::CompletarZerosEsquerda(s, 2), 2);
}

}  // namespace

namespace NFSeREquiplano {

bool LerRps(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;

  // No group is selected here: these fields come from the group that the caller left current, so
  // they have to precede the selections below.
  n.IdentificacaoRps.Numero = Texto(l, "nrRps");
  n.IdentificacaoRps.Serie = Texto(l, "nrEmissorRps");
  n.DataEmissao = DataHora(l, "dtEmissaoNfs");
  n.DataEmissaoRps = Data(l, "dtEmissaoRps");
  n.NaturezaOperacao = NaturezaOperacao(l, "NaturezaOperacao");
  // An absent flag reads as not retained; the retained amount itself comes from the retencoes
  // group at the end.
  v.IssRetido = IssRetido(l, "isIssRetido");
  v.ValorLiquidoNfse = Dinheiro(l, "vlLiquidoRps");

  // From here nrDocumento, dsEndereco and the like mean the provider's; the same names are read
  // again for the taker once its own group is selected.
  if (Grupo(l, 2, "prestadorServico")) {
    TDadosPrestador& p = n.PrestadorServico;
    p.RazaoSocial = Texto(l, "nmPrestador");
    p.IdentificacaoPrestador.Cnpj = Texto(l, "nrDocumento");
    p.IdentificacaoPrestador.InscricaoMunicipal = Texto(l, "nrInscricaoMunicipal");
    p.Endereco.Endereco = Texto(l, "dsEndereco");
    p.Endereco.Numero = Texto(l, "nrEndereco");
    p.Endereco.xPais = Texto(l, "nmPais");
    p.Endereco.xMunicipio = Texto(l, "nmCidade");
    p.Endereco.Bairro = Texto(l, "nmBairro");
    p.Endereco.UF = Texto(l, "nmUf");
    p.Endereco.CEP = Texto(l, "nrCep");
  }

  if (Grupo(l, 2, "tomador")) {
    TDadosTomador& t = n.Tomador;
    t.IdentificacaoTomador.CpfCnpj = Texto(l, "nrDocumento");
    t.IdentificacaoTomador.DocTomadorEstrangeiro = Texto(l, "dsDocumentoEstrangeiro");
    t.IdentificacaoTomador.InscricaoEstadual = Texto(l, "nrInscricaoEstadual");
    t.RazaoSocial = Texto(l, "nmTomador");
    t.Endereco.Endereco = Texto(l, "dsEndereco");
    t.Endereco.Numero = Texto(l, "nrEndereco");
    t.Endereco.Complemento = Texto(l, "dsComplemento");
    t.Endereco.Bairro = Texto(l, "nmBairro");
    t.Endereco.CodigoMunicipio = Texto(l, "nrCidadeIbge");
    t.Endereco.UF = Texto(l, "nmUf");
    t.Endereco.xPais = Texto(l, "nmPais");
    t.Endereco.CEP = Texto(l, "nrCep");
    t.Contato.Telefone = Texto(l, "nrTelefone");
    t.Contato.Email = Texto(l, "dsEmail");
  }

  if (Grupo(l, 2, "listaServicos")) {
    // A single servico is read, with no loop over the list, and its amounts go straight into the
    // note's service values.
    Grupo(l, 3, "servico");
    // Item and subitem are each brought to two characters before joining, so item "1" with subitem
    // "2" gives "0102" and not "12".
    const std::string codigo =
        DoisDigitos(Texto(l, "nrServicoItem")) + DoisDigitos(Texto(l, "nrServicoSubItem"));
    int numero = tv::StrToIntDef(ZAVaUtil::SomenteDigitos(codigo), 0);
    // A number under 100 means that the item part was zero or empty, and the subitem part is then
    // taken as the item with subitem 01. An empty item with subitem "14" gives "0014", then 14,
    // then 1401 and in the end "14.01". A normal "0102" is 102 and passes unchanged.
    if (numero < 100) numero = numero * 100 + 1;
    // The conversion to a number dropped the leading zero; padding to four restores it, so 102
    // becomes "0102" and then "01.02". It also guarantees the four characters that the two substr
    // calls take.
    const std::string t = ZAVaUtil::CompletarZerosEsquerda(std::to_string(numero), 4);
    s.ItemListaServico = t.substr(0, 2) + "." + t.substr(2, 2);
    // The tables are searched by digits, so the point just inserted is taken out again.
    // TabServicosExt chooses which table supplies the description.
    const std::string digitos = ZAVaUtil::SomenteDigitos(s.ItemListaServico);
    s.xItemListaServico = r.TabServicosExt
                              ? tv::ToAnsi(NFSeConversao::DescricaoDaTabServicos(digitos))
                              : NFSeConversao::ItemListaServicoParaDescricao(digitos);
    v.ValorServicos = Dinheiro(l, "vlServico");
    v.Aliquota = Decimal(l, "vlAliquota");
    v.ValorDeducoes = Dinheiro(l, "vlDeducao");
    v.JustificativaDeducao = Texto(l, "dsJustificativaDeducao");
    v.BaseCalculo = Dinheiro(l, "vlBaseCalculo");
    v.ValorIss = Dinheiro(l, "vlIssServico");
    s.Discriminacao = Texto(l, "dsDiscriminacaoServico");
  }

  // An RPS without retentions ends here, successfully; the federal amounts and ValorIssRetido stay
  // as they were.
  if (!Grupo(l, 2, "retencoes")) return true;
  v.ValorCofins = Dinheiro(l, "vlCofins");
  v.ValorCsll = Dinheiro(l, "vlCsll");
  v.ValorInss = Dinheiro(l, "vlInss");
  v.ValorIr = Dinheiro(l, "vlIrrf");
  v.ValorPis = Dinheiro(l, "vlPis");
  // Inside retencoes, vlIss is the retained ISS; the ISS of the service was read above from
  // vlIssServico.
  v.ValorIssRetido = Dinheiro(l, "vlIss");
  v.AliquotaCofins = Dinheiro(l, "vlAliquotaCofins");
  v.AliquotaCsll = Dinheiro(l, "vlAliquotaCsll");
  v.AliquotaInss = Dinheiro(l, "vlAliquotaInss");
  v.AliquotaIr = Dinheiro(l, "vlAliquotaIrrf");
  v.AliquotaPis = Dinheiro(l, "vlAliquotaPis");
  return true;
}

bool LerNFSe(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TValores& v = n.Servico.Valores;
  // Both forms start from the whole document, since their header fields are read without selecting
  // a group.
  l.Grupo = l.Arquivo;
  // "<nfs" is also the beginning of "<nfse>", so the second search alone could not tell the forms
  // apart; the full tag has to be looked for first and its result kept.
  const bool completa = Contem(l.Arquivo, "<nfse>");
  if (!completa && !Contem(l.Arquivo, "<nfs")) return false;

  if (completa) {
    n.Numero = Texto(l, "nrNfse");
    n.CodigoVerificacao = Texto(l, "cdAutenticacao");
    n.DataEmissao = DataHora(l, "dtEmissaoNfs");
    n.IdentificacaoRps.Numero = Texto(l, "nrRps");
    // The presence of the group is what marks the note as cancelled, even if its date or reason is
    // missing. The header fields are read before it because selecting it moves the reader.
    if (Grupo(l, 1, "cancelamento")) {
      n.NfseCancelamento.DataHora = DataHora(l, "dtCancelamento");
      n.MotivoCancelamento = Texto(l, "dsCancelamento");
      n.Status = TnfseStatusRPS::srCancelado;
      n.Cancelada = TnfseSimNao::snSim;
    }
  } else {
    n.Numero = Texto(l, "nrNfs");
    n.CodigoVerificacao = Texto(l, "cdAutenticacao");
    n.DataEmissao = DataHora(l, "dtEmissaoNfs");
    n.IdentificacaoRps.Numero = Texto(l, "nrRps");
    // In this form the provider is read from the whole document, so these lines have to come
    // before tomadorServico is selected: it uses several of the same tag names.
    TDadosPrestador& p = n.PrestadorServico;
    p.RazaoSocial = Texto(l, "nmPrestador");
    p.NomeFantasia = p.RazaoSocial;
    p.Endereco.Endereco = Texto(l, "dsEndereco");
    p.Endereco.Numero = Texto(l, "nrEndereco");
    p.Endereco.Bairro = Texto(l, "nmBairro");
    p.Endereco.UF = Texto(l, "nmUf");
    p.Endereco.CEP = Texto(l, "nrCEP");
    p.Endereco.xMunicipio = Texto(l, "nmCidade");
    p.Endereco.xPais = Texto(l, "nmPais");
    p.IdentificacaoPrestador.Cnpj = Texto(l, "nrDocumento");
    p.IdentificacaoPrestador.InscricaoMunicipal = Texto(l, "nrInscricaoMunicipal");
    n.Servico.Discriminacao = Texto(l, "dsDiscriminacaoServico");
    v.ValorServicos = Dinheiro(l, "vlServico");
    v.Aliquota = Decimal(l, "vlAliquota");
    v.ValorIss = Dinheiro(l, "vlImposto");
    // The flag is compared here as the exact word "Sim" and not through the code table used for
    // the RPS. The whole ISS then counts as retained: vlImposto 50 gives ValorIssRetido 50, which
    // is why ValorIss has to be read first.
    if (Texto(l, "isIssRetido") == "Sim") v.ValorIssRetido = v.ValorIss;
    v.BaseCalculo = Dinheiro(l, "vlBaseCalculo");
    v.ValorPis = Dinheiro(l, "vlPis");
    v.ValorCofins = Dinheiro(l, "vlCofins");
    v.ValorIr = Dinheiro(l, "vlAliquotaIrpj");
    v.ValorCsll = Dinheiro(l, "vlCsll");
    v.ValorInss = Dinheiro(l, "vlInss");
  }

  // Common to the full and short forms. Without the group the taker in the record is left alone
  // and the reading still succeeds.
  if (Grupo(l, 1, "tomadorServico")) {
    TDadosTomador& t = n.Tomador;
    t.RazaoSocial = Texto(l, "nmTomador");
    t.IdentificacaoTomador.CpfCnpj = Texto(l, "nrDocumento");
    t.Endereco.Endereco = Texto(l, "dsEndereco");
    t.Endereco.Numero = Texto(l, "nrEndereco");
    t.Endereco.xPais = Texto(l, "nmPais");
    t.Endereco.xMunicipio = Texto(l, "nmCidade");
    t.Endereco.CodigoMunicipio = Texto(l, "cdIbge");
    t.Endereco.Bairro = Texto(l, "nmBairro");
    t.Endereco.UF = Texto(l, "nmUf");
    t.Endereco.CEP = Texto(l, "nrCep");
  }
  return true;
}

}  // namespace NFSeREquiplano
