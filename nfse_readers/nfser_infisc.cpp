// Infisc: the NFS-e as the provider issues it, forms 1.00 and 1.1. The fields
// of each group are read by the routines generated from
// nfse_model/data/campos_infisc.tsv (the table the writer is generated from
// too); what stays here is no field: which group is cut, the emission date
// composed of two fields, values computed from others or copied between parts
// of the record, and the additional information joined again. The readers
// are functions over the reader's state, declared where the front picks them.
#include "dfe/base/dfe_conversao.h"
#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_readers/campos_infisc_leitura.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"

using namespace NFSeLeitura;
namespace C = NFSeCamposInfisc;

namespace {

// Digits at fixed positions of dEmi ("yyyy-mm-dd") and hEmi ("hh:nn"). An
// absent date leaves the emission date as it was, an absent time is
// midnight; digits missing from a date or time that is there raise the
// integer conversion error.
void LerEmissao(TLeitor& l, TNFSe& n) {
  const std::string d = Texto(l, "dEmi");
  const std::string h = Texto(l, "hEmi");
  n.Competencia = d;
  if (d.empty()) return;
  auto parte = [](const std::string& t, size_t de, size_t n) {
    return tv::StrToInt(de < t.size() ? t.substr(de, n) : std::string());
  };
  const int hora = h.empty() ? 0 : parte(h, 0, 2);
  const int minuto = h.empty() ? 0 : parte(h, 3, 2);
  n.DataEmissao =
      tv::EncodeDateTime(parte(d, 0, 4), parte(d, 5, 2), parte(d, 8, 2), hora, minuto, 0, 0);
}

}  // namespace

namespace NFSeRInfisc {

bool LerNFSeV100(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  const TnfseProvedor p = r.Provedor;
  TDadosServico& s = n.Servico;
  r.VersaoXML = "1";

  if (Grupo(l, 1, "Id")) {
    C::NFSeV100Id(l, n, p);
    LerEmissao(l, n);
    n.InfID.ID = ZAVaUtil::SomenteDigitos(n.CodigoVerificacao);
    s.MunicipioIncidencia = tv::StrToIntDef(s.CodigoMunicipio, 0);
  }

  if (Grupo(l, 1, "emit")) {
    C::NFSeV100Emit(l, n, p);
    n.PrestadorServico.IdentificacaoPrestador.Cnpj = n.Prestador.Cnpj;
    n.PrestadorServico.IdentificacaoPrestador.InscricaoMunicipal = n.Prestador.InscricaoMunicipal;
    if (Grupo(l, 2, "end")) {
      TEndereco& e = n.PrestadorServico.Endereco;
      C::NFSeEnderecoPrestador(l, n, p);
      e.xMunicipio = NomeMunicipio(e.CodigoMunicipio);
      C::NFSeV100EmitEnd(l, n, p);
    }
  }

  if (Grupo(l, 1, "TomS")) {
    C::NFSeV100TomS(l, n, p);
    if (Grupo(l, 2, "ender")) {
      TEndereco& e = n.Tomador.Endereco;
      C::NFSeEnderecoTomador(l, n, p);
      e.xMunicipio = NomeMunicipio(e.CodigoMunicipio);
      C::NFSeV100TomEnder(l, n, p);
    }
  }

  for (int k = 1; !l.rExtrai(1, "det", {}, k).empty(); ++k) {
    if (!Grupo(l, 2, "serv")) continue;
    TItemServicoCollectionItem& i = *s.ItemServico.New();
    C::NFSeV100Item(l, n, i, p);
    i.Discriminacao = i.Codigo + " - " + i.Descricao;
  }

  if (Grupo(l, 1, "total")) {
    TValores& v = s.Valores;
    C::NFSeTotal(l, n, p);
    if (Grupo(l, 2, "ISS")) {
      C::NFSeTotalISS(l, n, p);
      if (v.ValorIssRetido > Currency()) {
        v.IssRetido = TnfseSituacaoTributaria::stRetencao;
        s.MunicipioIncidencia = tv::StrToIntDef(n.Tomador.Endereco.CodigoMunicipio, 0);
      }
    }
  }

  if (Grupo(l, 1, "Observacoes")) C::NFSeV100Observacoes(l, n, p);
  return true;
}

bool LerNFSeV11(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  const TnfseProvedor p = r.Provedor;
  TDadosServico& s = n.Servico;
  r.VersaoXML = "1.1";

  l.Grupo = l.Arquivo;
  C::NFSeV11Documento(l, n, p);

  if (Grupo(l, 1, "Id")) {
    C::NFSeV11Id(l, n, p);
    LerEmissao(l, n);
    n.InfID.ID = ZAVaUtil::SomenteDigitos(n.CodigoVerificacao);
  }

  if (Grupo(l, 1, "prest")) {
    C::NFSeV11Prest(l, n, p);
    const TIdentificacaoPrestador& pr = n.Prestador;
    TIdentificacaoPrestador& ip = n.PrestadorServico.IdentificacaoPrestador;
    ip.Cnpj = pr.Cnpj;
    ip.InscricaoMunicipal = pr.InscricaoMunicipal;
    ip.InscricaoEstadual = pr.InscricaoEstadual;
    if (Grupo(l, 2, "end")) {
      TEndereco& e = n.PrestadorServico.Endereco;
      C::NFSeEnderecoPrestador(l, n, p);
      e.xMunicipio = NomeMunicipio(e.CodigoMunicipio);
      C::NFSeV11PaisPrestador(l, n, p);
    }
  }

  if (Grupo(l, 1, "TomS")) {
    C::NFSeV11TomS(l, n, p);
    if (Grupo(l, 2, "ender")) {
      TEndereco& e = n.Tomador.Endereco;
      C::NFSeEnderecoTomador(l, n, p);
      e.xMunicipio = NomeMunicipio(e.CodigoMunicipio);
      C::NFSeV11PaisTomador(l, n, p);
    }
  }

  s.MunicipioIncidencia = 0;
  for (int k = 1; !l.rExtrai(1, "det", {}, k).empty(); ++k) {
    if (!Grupo(l, 2, "serv")) continue;
    C::NFSeV11Local(l, n, p);
    TItemServicoCollectionItem& i = *s.ItemServico.New();
    C::NFSeV11Item(l, n, i, p);
    i.Discriminacao = i.CodServ + " - " + i.Descricao;
    i.ValorServicos = i.ValorTotal;
    if (Grupo(l, 2, "ISSST")) C::NFSeV11ItemISSST(l, n, i, p);
  }

  for (int k = 1; !l.rExtrai(1, "despesas", {}, k).empty(); ++k)
    C::NFSeV11Despesa(l, n, *n.Despesa.New(), p);

  if (Grupo(l, 1, "total")) {
    TValores& v = s.Valores;
    C::NFSeTotal(l, n, p);
    C::NFSeV11Total(l, n, p);
    if (Grupo(l, 2, "ISS")) {
      C::NFSeTotalISS(l, n, p);
      if (v.ValorIssRetido > Currency()) v.IssRetido = TnfseSituacaoTributaria::stRetencao;
    }
    if (Grupo(l, 2, "Ret")) C::NFSeV11Ret(l, n, p);
  }

  if (Grupo(l, 1, "transportadora")) C::NFSeV11Transportadora(l, n, p);

  if (Grupo(l, 1, "faturas")) {
    for (int k = 1; !l.rExtrai(2, "fat", {}, k).empty(); ++k)
      C::NFSeV11Fatura(l, n, *n.CondicaoPagamento.Parcelas.New(), p);
  }

  // The additional information the writer cut in pieces: joined again.
  n.OutrasInformacoes.clear();
  for (int k = 1; !l.rExtrai(1, "infAdic", {}, k).empty(); ++k)
    n.OutrasInformacoes += Texto(l, "infAdic");
  return true;
}

// The NFS-e of either form, told apart by the version of the provider.
bool LerNFSe(TNFSeRBase& r) {
  r.Leitor.Grupo = r.Leitor.Arquivo;
  const std::string_view t = r.Leitor.Arquivo;
  if (t.find("<NFS-e>") == std::string_view::npos && t.find("<infNFSe ") == std::string_view::npos)
    return false;
  return r.VersaoNFSe == TVersaoNFSe::ve110 ? LerNFSeV11(r) : LerNFSeV100(r);
}

}  // namespace NFSeRInfisc
