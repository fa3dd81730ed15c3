// EL: the RPS of the layout's writer and the NFS-e, in the short form of an
// answer that lists a note ("<notasFiscais>", "<nfeRpsNotaFiscal>") or the
// full form ("<Nfse>").
// Functions over the reader's state, declared where the front picks them
// (nfser_layouts.cpp).
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_readers/nfser_proprios.h"

using namespace NFSeLeitura;
using namespace NFSeLeituraPropria;

namespace {

// Fills the note record from an EL RPS or from an answer, whose form is told by searching the raw
// document text for its markers. The short form is read straight from the whole document, while
// the RPS and the full form go through the same helpers for parties, services and values. Those
// helpers select groups at levels 2 and 3 and leave the reader on the last one, so the order of
// reads matters and the full form goes back to Nfse between them. An RPS reading returns true even
// without its group; an answer with no known marker returns false.
bool Contem(const std::string& t, std::string_view m) { return t.find(m) != std::string::npos; }

// Whether an element of that name stands in the text: "<" + name followed by
// '>', '/' (empty) or a blank (attributes).
bool TemElemento(const std::string& t, std::string_view nome) {
  const std::string abre = "<" + std::string(nome);
  // A hit may be only the start of a longer name: for "idNota", "<idNotaFiscal>" matches but is
  // followed by 'F', so the search resumes one character further on.
  for (size_t p = t.find(abre); p != std::string::npos; p = t.find(abre, p + 1)) {
    const size_t q = p + abre.size();
    // The length test covers a text that ends right after the name, where there is no following
    // character to look at.
    if (q < t.size() && std::string_view(">/ \t\r\n").find(t[q]) != std::string_view::npos) return true;
  }
  return false;
}

// Reads from whatever group is current, so the caller selects Endereco first. Unlike the shared
// LerEndereco, the municipality name and code are taken as written, with no completion to seven
// characters and no lookup of the name.
void LerEnderecoEL(TLeitor& l, TEndereco& e) {
  e.Endereco = Texto(l, "Logradouro");
  e.Numero = Texto(l, "LogradouroNumero");
  e.Complemento = Texto(l, "LogradouroComplemento");
  e.Bairro = Texto(l, "Bairro");
  e.xMunicipio = Texto(l, "Municipio");
  e.CodigoMunicipio = Texto(l, "CodigoMunicipio");
  e.UF = Texto(l, "Uf");
  e.CEP = Texto(l, "Cep");
}

// Provider, taker, values and observation: alike in the RPS and the full form.
void LerPartesEValores(TLeitor& l, TNFSe& n) {
  // The fields that belong to DadosPrestador itself are read before any level 3 group is selected,
  // because each selection changes where Texto looks. The taker below follows the same order. A
  // missing group leaves its part of the record unchanged.
  if (Grupo(l, 2, "DadosPrestador")) {
    n.NaturezaOperacao = NaturezaOperacao(l, "NaturezaOperacao");
    n.RegimeEspecialTributacao = RegimeEspecial(l, "RegimeEspecialTributacao");
    n.OptanteSimplesNacional = SimNao(l, "OptanteSimplesNacional");
    n.IncentivadorCultural = SimNao(l, "IncentivadorCultural");
    n.PrestadorServico.RazaoSocial = Texto(l, "RazaoSocial");
    n.PrestadorServico.NomeFantasia = Texto(l, "NomeFantasia");
    TIdentificacaoPrestador& ip = n.PrestadorServico.IdentificacaoPrestador;
    if (Grupo(l, 3, "IdentificacaoPrestador")) {
      ip.Cnpj = Texto(l, "CpfCnpj");
      ip.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
      ip.InscricaoEstadual = Texto(l, "InscricaoEstadual");
    }
    if (Grupo(l, 3, "Endereco")) LerEnderecoEL(l, n.PrestadorServico.Endereco);
    if (Grupo(l, 3, "Contato")) LerContato(l, n.PrestadorServico.Contato);
  }
  if (Grupo(l, 2, "DadosTomador")) {
    TDadosTomador& t = n.Tomador;
    t.RazaoSocial = Texto(l, "RazaoSocial");
    if (Grupo(l, 3, "IdentificacaoTomador")) {
      t.IdentificacaoTomador.CpfCnpj = Texto(l, "CpfCnpj");
      t.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
      t.IdentificacaoTomador.InscricaoEstadual = Texto(l, "InscricaoEstadual");
    }
    if (Grupo(l, 3, "Endereco")) LerEnderecoEL(l, t.Endereco);
    if (Grupo(l, 3, "Contato")) LerContato(l, t.Contato);
  }
}

void LerServicos(TLeitor& l, TDadosServico& s) {
  if (!Grupo(l, 2, "Servicos")) return;
  // Counts from 1 and stops at the first number without a Servico. Each pass adds a new item to
  // the record's list, so a second reading into the same record would append to it.
  for (int k = 1; !l.rExtrai(3, "Servico", {}, k).empty(); ++k) {
    TItemServicoCollectionItem& i = *s.ItemServico.New();
    const std::string codigo = Texto(l, "CodigoServico116");
    // The service-level code is rewritten on each pass and ends up as that of the last item,
    // digits only; the item keeps the code with its punctuation.
    s.ItemListaServico = ZAVaUtil::SomenteDigitos(codigo);
    i.CodServ = codigo;
    i.CodLCServ = codigo;
    // The quantity is read as a decimal and then range-checked, so a number too large for Currency
    // raises EConvertError naming the field.
    i.Quantidade = MoedaDoCampo(l, Decimal(l, "Quantidade"), "Quantidade");
    i.Unidade = Texto(l, "Unidade");
    // ValorServico is taken as the price of one unit and ValorServicos repeats it; only ValorTotal
    // brings in the quantity. A price of 150.00 with quantity 3 gives ValorServicos 150.00 and
    // ValorTotal 450.00.
    i.ValorUnitario = Dinheiro(l, "ValorServico");
    i.ValorServicos = i.ValorUnitario;
    i.Descricao = Texto(l, "Descricao");
    i.Discriminacao = i.Descricao;
    i.Aliquota = Dinheiro(l, "Aliquota").ToDouble();
    i.ValorIss = MoedaDoCampo(l, Decimal(l, "ValorIssqn"), "ValorIssqn");
    i.ValorTotal = ArredondarPar(i.ValorUnitario.ToDouble() * i.Quantidade.ToDouble(), 2);
  }
}

void LerValoresEObservacao(TLeitor& l, TNFSe& n) {
  TValores& v = n.Servico.Valores;
  if (Grupo(l, 2, "Valores")) {
    v.ValorServicos = Dinheiro(l, "ValorServicos");
    v.ValorIss = Dinheiro(l, "ValorIss");
    v.ValorLiquidoNfse = Dinheiro(l, "ValorLiquidoNfse");
    v.ValorDeducoes = Dinheiro(l, "ValorDeducoes");
    v.ValorPis = Dinheiro(l, "ValorPis");
    v.ValorCofins = Dinheiro(l, "ValorCofins");
    v.ValorInss = Dinheiro(l, "ValorInss");
    v.ValorIr = Dinheiro(l, "ValorIr");
    v.ValorCsll = Dinheiro(l, "ValorCsll");
    v.OutrasRetencoes = Dinheiro(l, "OutrasRetencoes");
    v.ValorIssRetido = Dinheiro(l, "ValorIssRetido");
    v.OutrosDescontos = Dinheiro(l, "OutrosDescontos");
    // The base is derived, not read: services 1000 less deductions 200 gives 800. Discounts and
    // retentions do not enter into it.
    v.BaseCalculo = v.ValorServicos - v.ValorDeducoes;
  }
  if (Grupo(l, 2, "Observacao")) n.OutrasInformacoes = Texto(l, "Observacao");
}

}  // namespace

namespace NFSeREL {

bool LerRps(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  // Without an Rps group nothing is read, yet the result is true.
  if (!Grupo(l, 1, "Rps")) return true;
  // Id, date and status sit directly in Rps and have to be read before IdentificacaoRps becomes
  // the current group.
  n.InfID.ID = Texto(l, "Id");
  n.DataEmissao = DataHora(l, "DataEmissao");
  n.Status = StatusRps(l, "Status");
  if (Grupo(l, 2, "IdentificacaoRps")) {
    n.IdentificacaoRps.Numero = Texto(l, "Numero");
    n.IdentificacaoRps.Serie = Texto(l, "Serie");
    n.IdentificacaoRps.Tipo = TipoRps(l, "Tipo");
  }
  LerPartesEValores(l, n);
  LerServicos(l, n.Servico);
  LerValoresEObservacao(l, n);
  return true;
}

bool LerNFSe(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  // Makes the whole document the current group, so that the short form and the Id below can be
  // read without selecting anything first.
  l.Grupo = l.Arquivo;
  const std::string& a = l.Arquivo;

  // The short form is tested first, so an answer holding one of these markers is read as short
  // even if it also holds "<Nfse>".
  if (Contem(a, "<notasFiscais>") || Contem(a, "<nfeRpsNotaFiscal>")) {
    n.Numero = Texto(l, "numero");
    n.CodigoVerificacao = Texto(l, "idRps");
    n.DataEmissao = DataHora(l, "dataProcessamento");
    n.IdentificacaoRps.Numero = Texto(l, "rpsNumero");
    // An idNota element, where there is one, takes the place of the idRps stored above. The test
    // is on the element's presence, so an empty idNota replaces it too.
    if (TemElemento(a, "idNota")) n.CodigoVerificacao = Texto(l, "idNota");
    return true;
  }
  if (!Contem(a, "<Nfse>")) return false;

  // Read while the whole document is still current. The same text serves as key, verification code
  // and, at the end, Link.
  n.ChaveNFSe = Texto(l, "Id");
  n.CodigoVerificacao = n.ChaveNFSe;
  Grupo(l, 1, "Nfse");
  if (Grupo(l, 2, "IdentificacaoNfse")) {
    // One Numero feeds the RPS number, the record's ID and the note's number.
    n.IdentificacaoRps.Numero = Texto(l, "Numero");
    n.InfID.ID = n.IdentificacaoRps.Numero;
    // The note's own number, which the record keeps in Numero.
    n.Numero = n.IdentificacaoRps.Numero;
    n.IdentificacaoRps.Serie = Texto(l, "Serie");
    n.IdentificacaoRps.Tipo = TipoRps(l, "Tipo");
  }
  // IdentificacaoNfse may be the current group by now; going back to Nfse gives the next helper
  // the same starting point. The later repeats do the same after each helper.
  Grupo(l, 1, "Nfse");
  LerPartesEValores(l, n);
  Grupo(l, 1, "Nfse");
  LerServicos(l, n.Servico);
  Grupo(l, 1, "Nfse");
  LerValoresEObservacao(l, n);
  n.Link = n.ChaveNFSe;
  return true;
}

}  // namespace NFSeREL
