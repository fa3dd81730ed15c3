// AssessorPublico: the note that the service returns, a flat NOTA element
// with upper-case field names. It carries an RPS element, so it arrives
// through the front's RPS reading.
// A function over the reader's state, declared where the front picks it
// (nfser_layouts.cpp).
#include "helpers/win1252.h"
#include "helpers/zava_util_datas.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_readers/nfser_proprios.h"

using namespace NFSeLeitura;
using namespace NFSeLeituraPropria;

namespace NFSeRAssessorPublico {

// Reads one flat group in which prefixes (PREST, TOM) tell the parties apart, so no further group
// is opened until the service items. It returns true whatever was found, and absent fields do not
// stop it.
bool LerRps(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;

  Grupo(l, 1, "NOTA");
  n.Link = Texto(l, "LINK");
  n.NumeroLote = Texto(l, "LOTE");
  n.Numero = Texto(l, "COD");
  n.IdentificacaoRps.Numero = Texto(l, "RPS");
  n.IdentificacaoRps.Serie = Texto(l, "SEQUENCIA");
  // Month and year are joined as written, without padding: "3" and "2024" give "3/2024".
  n.Competencia = Texto(l, "MESCOMP") + "/" + Texto(l, "ANOCOMP");
  n.CodigoVerificacao = Texto(l, "RPS");
  // The service writes the date and the time as two elements; read together
  // they are that date at that time.
  const std::string hora = Texto(l, "HORA");
  // The time is added with its space only when present, so a note without HORA passes just the
  // date: "05/03/2024" and "14:30:00" become "05/03/2024 14:30:00".
  n.DataEmissao = ZAVaUtil::TextoParaDataHora(Texto(l, "DATA") + (hora.empty() ? "" : " " + hora),
                                              "DD/MM/YYYY hh:nn:ss");
  s.Discriminacao = Texto(l, "OBSSERVICO");
  const std::string retido = Texto(l, "RETIDO");
  // Only an exact "N" or "S" decides; any other text, an empty one included, leaves IssRetido as
  // the record had it.
  if (retido == "N") v.IssRetido = TnfseSituacaoTributaria::stNormal;
  else if (retido == "S") v.IssRetido = TnfseSituacaoTributaria::stRetencao;
  s.ItemListaServico = Texto(l, "ATIVCOD");
  s.xItemListaServico = tv::ToAnsi(Texto(l, "ATIVDESC"));
  v.BaseCalculo = Dinheiro(l, "BASECALC");
  v.ValorServicos = Dinheiro(l, "VALORTOTALSERVICOS");
  v.ValorIss = Dinheiro(l, "IMPOSTO");
  v.ValorDeducoes = Dinheiro(l, "DEDUCAO");
  // This is a field of its own, distinct from OutrasRetencoes, which is summed from other elements
  // below. RETENCAO does not enter that sum.
  v.valorOutrasRetencoes = Dinheiro(l, "RETENCAO");
  v.ValorPis = Dinheiro(l, "PIS");
  v.ValorCofins = Dinheiro(l, "COFINS");
  v.ValorInss = Dinheiro(l, "INSS");
  v.ValorIr = Dinheiro(l, "IR");
  v.ValorCsll = Dinheiro(l, "CSLL");
  // The other taxes of this note, not added to what an earlier reading left.
  Currency outras;
  // An ICMS of 10.00 and an IPI of 5.00, with the rest zero, give 15.00. The sum is built in a
  // local variable and then assigned, so reading into the same record twice does not double it.
  for (const char* tag : {"ICMS", "IOF", "CIDE", "OUTROSTRIBUTOS", "OUTRASRETENCOES", "IPI"})
    outras += Dinheiro(l, tag);
  v.OutrasRetencoes = outras;
  v.Aliquota = Decimal(l, "ALIQUOTA");
  // The service's municipality is taken from the taker's element, once as text and once as a
  // number; the same element fills the taker's address below.
  s.CodigoMunicipio = Texto(l, "TOMMUNICIPIOCOD");
  s.MunicipioIncidencia = Inteiro(l, "TOMMUNICIPIOCOD");

  n.Prestador.InscricaoMunicipal = Texto(l, "PRESTCODMOBILIARIO");
  n.Prestador.Cnpj = Texto(l, "PRESTCPFCNPJ");
  TDadosPrestador& p = n.PrestadorServico;
  p.IdentificacaoPrestador.InscricaoMunicipal = n.Prestador.InscricaoMunicipal;
  p.IdentificacaoPrestador.Cnpj = n.Prestador.Cnpj;
  p.RazaoSocial = Texto(l, "PRESTNOMERAZAO");
  p.NomeFantasia = p.RazaoSocial;
  // Street type, street and number are put into one line, such as "RUA CENTRAL, 10"; the
  // provider's separate Numero field is not filled.
  p.Endereco.Endereco = Texto(l, "PRESTPREFIXODESC") + " " + Texto(l, "PRESTLOGDESC") + ", " +
                        Texto(l, "PRESTNUMERO");
  p.Endereco.Bairro = Texto(l, "PRESTBAIRRODESC");
  p.Endereco.CodigoMunicipio = Texto(l, "PRESTMUNICIPIOCOD");
  p.Endereco.xMunicipio = Texto(l, "PRESTMUNICIPIODESC");
  p.Endereco.UF = Texto(l, "PRESTMUNICIPIOUF");
  p.Endereco.CEP = Texto(l, "PRESTCEP");
  n.OptanteSimplesNacional = Texto(l, "PRESTSUPERSIMP") == "S" ? TnfseSimNao::snSim : TnfseSimNao::snNao;

  TDadosTomador& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = Texto(l, "TOMCPFCNPJ");
  t.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "TOMINSCRICAOMUN");
  t.RazaoSocial = Texto(l, "TOMNOMERAZAO");
  t.Endereco.Endereco = Texto(l, "TOMLOGDESC");
  t.Endereco.Numero = Texto(l, "TOMNUMERO");
  // Nothing is read for the complement, nor for the phone and e-mail below. They are cleared so
  // that a reused record does not show those of another taker.
  t.Endereco.Complemento.clear();
  t.Endereco.Bairro = Texto(l, "TOMBAIRRODESC");
  t.Endereco.CodigoMunicipio = Texto(l, "TOMMUNICIPIOCOD");
  t.Endereco.UF = Texto(l, "TOMMUNICIPIOUF");
  t.Endereco.CEP = Texto(l, "TOMCEP");
  t.Contato.Telefone.clear();
  t.Contato.Email.clear();

  // The items come after all the flat fields, because each SERVICO extracted becomes the current
  // group and the fields of NOTA could no longer be read from it.
  if (l.Arquivo.find("<SERVICOS") != std::string::npos) {
    for (int k = 1; !l.rExtrai(1, "SERVICO", {}, k).empty(); ++k) {
      TItemServicoCollectionItem& i = *s.ItemServico.New();
      i.Codigo = Texto(l, "CODIGO");
      i.Descricao = Texto(l, "DESCRICAO");
      i.Quantidade = Dinheiro(l, "QUANTIDADE");
      i.ValorUnitario = Dinheiro(l, "VALOR");
      // The note gives only unit price and quantity, so the total is computed: 15.50 times 2 is
      // 31.00. The discount is kept in its own field and is not taken off here.
      i.ValorTotal = Currency::FromDouble(i.ValorUnitario.ToDouble() * i.Quantidade.ToDouble());
      i.DescontoIncondicionado = Dinheiro(l, "DESCONTO");
      i.Tributavel = TnfseSimNao::snSim;
    }
  }

  // Computed from the amounts in `v`, so it has to stay after all of them have been read.
  v.ValorLiquidoNfse = LiquidoCalculado(v, false);
  return true;
}

}  // namespace NFSeRAssessorPublico
