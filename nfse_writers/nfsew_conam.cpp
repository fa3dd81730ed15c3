// The CONAM RPS: no prefix, no identifier, ',' decimals.
#include "nfse_writers/nfsew_conam.h"

#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_writers/nfsew_comum.h"

using namespace NFSeEscrita;

namespace {

// Apostrophes become blanks, the rest upper case.
std::string NomeMunicipioLimpo(std::string_view nome) {
  // "Santa Barbara d'Oeste" becomes "SANTA BARBARA D OESTE".
  return tv::UpperLatin(ZAVaUtil::SubstituirTodas(nome, "'", " "));
}

// Keeps the subscriber part of a phone number: "1133334444" gives "33334444", while eight digits
// or fewer pass unchanged. Callers strip punctuation first, since each character counts.
std::string UltimosOito(const std::string& digitos) {
  return digitos.size() <= 8 ? digitos : digitos.substr(digitos.size() - 8);
}

}  // namespace

// Resets the totals, writes the note and reports whether it raised alerts. GerarReg30 is not
// called for every note, so without the reset here a note with no federal rates would show the
// totals of the one before.
bool TNFSeW_CONAM::GerarXml() {
  IniciarDocumento();
  // The totals describe this document only, so that a caller summing them
  // over a batch never counts an earlier note again.
  QtdReg30 = 0;
  ValReg30 = 0;
  GerarNota();
  return SemAlertas();
}

// Sets the generator's decimal comma and line break and clears its prefix before the first group,
// because the fields written afterwards depend on these settings.
void TNFSeW_CONAM::GerarNota() {
  Gerador.Opcoes.DecimalChar = ',';
  Gerador.Opcoes.QuebraLinha = QuebradeLinha;
  Gerador.Prefixo.clear();
  GerarReg20Item();
}

void TNFSeW_CONAM::GerarReg20Item() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  const TValores& v = n.Servico.Valores;
  const TDadosTomador& t = n.Tomador;
  const TEndereco& prest = n.PrestadorServico.Endereco;

  g.wGrupo("Reg20Item");
  // Any type other than trRPS is sent as "RPC".
  g.wCampo(K::tcStr, "", "TipoNFS", 1, 3, 1,
           n.IdentificacaoRps.Tipo == TnfseTipoRPS::trRPS ? "RPS" : "RPC");
  g.wCampo(K::tcStr, "", "NumRps", 1, 9, 1, n.IdentificacaoRps.Numero, "Numero do RPS");
  g.wCampo(K::tcStr, "", "SerRps", 1, 3, 1,
           n.IdentificacaoRps.Serie.empty() ? std::string("001") : n.IdentificacaoRps.Serie,
           "Serie do RPS");
  // The "/" in a date pattern stands for the separator of the settings in use, so the Brazilian
  // settings are passed to keep the text independent of the user's own.
  g.wCampo(K::tcStr, "", "DtEmi", 1, 10, 1,
           tv::FormatDateTime("dd/mm/yyyy", n.DataEmissaoRps, tv::BrazilianFormatSettings()));
  // Any state but stNormal counts as withheld, not just stRetencao.
  g.wCampo(K::tcStr, "", "RetFonte", 1, 3, 1,
           v.IssRetido == TnfseSituacaoTributaria::stNormal ? "NAO" : "SIM");
  g.wCampo(K::tcStr, "", "CodSrv", 1, 5, 1, n.Servico.ItemListaServico);
  g.wCampo(K::tcStr, "", "DiscrSrv", 1, 4000, 1,
           DiscriminacaoComQuebras(n.Servico.Discriminacao, QuebradeLinha));
  g.wCampo(K::tcDe2, "", "VlNFS", 1, 16, 2, v.ValorServicos);
  g.wCampo(K::tcDe2, "", "VlDed", 1, 16, 2, v.ValorDeducoes);
  g.wCampo(K::tcStr, "", "DiscrDed", 1, 4000, 1,
           DiscriminacaoComQuebras(v.JustificativaDeducao, QuebradeLinha));
  g.wCampo(K::tcDe2, "", "VlBasCalc", 1, 16, 2, v.BaseCalculo);
  g.wCampo(K::tcDe2, "", "AlqIss", 1, 5, 2, v.Aliquota);
  g.wCampo(K::tcDe2, "", "VlIss", 1, 16, 2, v.ValorIss);
  g.wCampo(K::tcDe2, "", "VlIssRet", 1, 16, 2, v.ValorIssRetido);

  // Just the punctuation is removed, not every non-digit, so that the word CONSUMIDOR can travel
  // in the document field: "123.456.789-09" becomes "12345678909" and "Consumidor" becomes
  // "CONSUMIDOR".
  const std::string documento = tv::UpperLatin(
      ZAVaUtil::RemoveSubstrings(t.IdentificacaoTomador.CpfCnpj, {".", "-", "/"}));
  const bool consumidor = documento == "CONSUMIDOR";
  g.wCampo(K::tcStr, "", "CpfCnpTom", 1, 14, 1, documento);
  g.wCampo(K::tcStr, "", "RazSocTom", 1, 60, 1, t.RazaoSocial);
  g.wCampo(K::tcStr, "", "TipoLogtom", 1, 10, 1, t.Endereco.TipoLogradouro);
  g.wCampo(K::tcStr, "", "LogTom", 1, 60, 1, t.Endereco.Endereco);
  g.wCampo(K::tcStr, "", "NumEndTom", 1, 10, 1, t.Endereco.Numero);
  g.wCampo(K::tcStr, "", "ComplEndTom", 1, 60, 0, t.Endereco.Complemento);
  g.wCampo(K::tcStr, "", "BairroTom", 1, 60, 1, t.Endereco.Bairro);
  // An unidentified consumer takes the municipality and state of the provider; the other address
  // fields still come from the taker.
  g.wCampo(K::tcStr, "", "MunTom", 1, 60, 1,
           NomeMunicipioLimpo(consumidor ? prest.xMunicipio : t.Endereco.xMunicipio));
  g.wCampo(K::tcStr, "", "SiglaUFTom", 1, 2, 1, consumidor ? prest.UF : t.Endereco.UF);
  g.wCampo(K::tcStr, "", "CepTom", 1, 8, 1, ZAVaUtil::SomenteDigitos(t.Endereco.CEP));
  g.wCampo(K::tcStr, "", "Telefone", 0, 10, 1,
           UltimosOito(ZAVaUtil::SomenteDigitos(t.Contato.Telefone)));
  g.wCampo(K::tcStr, "", "InscricaoMunicipal", 1, 20, 1,
           t.IdentificacaoTomador.InscricaoMunicipal);

  // Binds to one of two existing addresses without copying. Any value other than llpPrestador
  // places the service at the taker's address.
  const TEndereco& local =
      n.LogradouLocalPrestacaoServico == TnfseLogradouroLocalPrestacaoServico::llpPrestador
          ? prest
          : t.Endereco;
  g.wCampo(K::tcStr, "", "TipoLogLocPre", 1, 10, 1, local.TipoLogradouro);
  g.wCampo(K::tcStr, "", "LogLocPre", 1, 60, 1, local.Endereco);
  g.wCampo(K::tcStr, "", "NumEndLocPre", 1, 10, 1, local.Numero);
  g.wCampo(K::tcStr, "", "ComplEndLocPre", 1, 60, 0, local.Complemento);
  g.wCampo(K::tcStr, "", "BairroLocPre", 1, 60, 1, local.Bairro);
  g.wCampo(K::tcStr, "", "MunLocPre", 1, 60, 1, NomeMunicipioLimpo(local.xMunicipio));
  g.wCampo(K::tcStr, "", "SiglaUFLocpre", 1, 2, 1, local.UF);
  g.wCampo(K::tcStr, "", "CepLocPre", 1, 8, 1, ZAVaUtil::SomenteDigitos(local.CEP));

  g.wCampo(K::tcStr, "", "Email1", 1, 120, 1, t.Contato.Email);
  // Email1 is the taker's own address, so the copies are numbered from 2: two entries in the list
  // give Email2 and Email3.
  for (int k = 0; k < n.email.Count(); ++k)
    g.wCampo(K::tcStr, "", "Email" + std::to_string(k + 2), 1, 120, 1, n.email[k]->emailCC);

  // The same test that GerarReg30 applies to each tax, so the group, when written, has at least
  // one item. The rate decides: a tax with a value but no rate does not open it.
  if (v.AliquotaPis > Currency() || v.AliquotaCofins > Currency() ||
      v.AliquotaCsll > Currency() || v.AliquotaInss > Currency() || v.AliquotaIr > Currency())
    GerarReg30();
  g.wGrupo("/Reg20Item");
}

// Puts the five federal taxes in a table and writes an item for each with a positive rate, adding
// it to the public totals. With PIS at 0.65 worth 6.50, COFINS at 3 worth 30.00 and no other
// rates, QtdReg30 ends at 2 and ValReg30 at 36.50.
void TNFSeW_CONAM::GerarReg30() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  struct Tributo {
    const char* sigla;
    Currency aliquota;
    Currency valor;
  } const tributos[] = {
      {"PIS", v.AliquotaPis, v.ValorPis},       {"COFINS", v.AliquotaCofins, v.ValorCofins},
      {"CSLL", v.AliquotaCsll, v.ValorCsll},    {"INSS", v.AliquotaInss, v.ValorInss},
      {"IR", v.AliquotaIr, v.ValorIr},
  };
  QtdReg30 = 0;
  ValReg30 = 0;
  g.wGrupo("Reg30");
  for (const Tributo& t : tributos) {
    // A skipped tax must not reach the counters, which describe the written items alone.
    if (t.aliquota <= Currency()) continue;
    g.wGrupo("Reg30Item");
    g.wCampo(K::tcStr, "", "TributoSigla", 1, 6, 1, t.sigla);
    g.wCampo(K::tcDe2, "", "TributoAliquota", 1, 5, 2, t.aliquota);
    g.wCampo(K::tcDe2, "", "TributoValor", 1, 16, 2, t.valor);
    g.wGrupo("/Reg30Item");
    ++QtdReg30;
    ValReg30 += t.valor.ToDouble();
  }
  g.wGrupo("/Reg30");
}
