// The GeisWeb RPS. The elements up to the start of Servico carry Prefixo4,
// the later ones Prefixo3; every element closes with the prefix it was
// opened with, so that the document stays well-formed when the two differ.
// Codes, CNPJs and the CEP go out as the record holds them.
#include "nfse_writers/nfsew_geisweb.h"

#include "nfse_model/nfse_classes.h"
#include "nfse_writers/nfsew_comum.h"

using namespace NFSeEscrita;

// Writes one Rps element through the shared Gerador, with '.' as the decimal separator. GerarRPS
// opens the root and calls the service, provider and taker routines in document order, then adds
// the issuing body and the taxes itself. The current prefix is state that passes from one routine
// to the next: GerarServico leaves Prefixo3 in force and what follows it relies on that, so these
// calls cannot be reordered freely. The return value comes from SemAlertas.
bool TNFSeW_GeisWeb::GerarXml() {
  IniciarDocumento();
  Gerador.Opcoes.DecimalChar = '.';
  GerarRPS();
  return SemAlertas();
}

void TNFSeW_GeisWeb::GerarRPS() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  const TValores& v = s.Valores;
  g.Prefixo = Prefixo4;
  g.wGrupo("Rps");
  g.wGrupo("IdentificacaoRps");
  g.wCampo(K::tcInt, "", "NumeroRps", 1, 8, 1, NFSe->IdentificacaoRps.Numero);
  g.wGrupo("/IdentificacaoRps");
  g.wCampo(K::tcDat, "", "DataEmissao", 1, 10, 1, NFSe->DataEmissao);
  GerarServico();
  GerarPrestador();
  GerarTomador();
  g.wGrupo("OrgaoGerador");
  g.wCampo(K::tcStr, "", "CodigoMunicipio", 1, 10, 1, s.CodigoMunicipio);
  g.wCampo(K::tcStr, "", "Uf", 1, 2, 1, s.UFPrestacao);
  g.wGrupo("/OrgaoGerador");
  // Every tax with its cents, Pis like the other four.
  g.wGrupo("OutrosImpostos");
  g.wCampo(K::tcDe2, "", "Pis", 1, 13, 1, v.ValorPis);
  g.wCampo(K::tcDe2, "", "Cofins", 1, 13, 1, v.ValorCofins);
  g.wCampo(K::tcDe2, "", "Csll", 1, 13, 1, v.ValorCsll);
  g.wCampo(K::tcDe2, "", "Irrf", 1, 13, 1, v.ValorIr);
  g.wCampo(K::tcDe2, "", "Inss", 1, 13, 1, v.ValorInss);
  g.wGrupo("/OutrosImpostos");
  // GerarServico left Prefixo3 active, while Rps was opened with Prefixo4. Without this switch the
  // closing tag would not match whenever the two differ.
  g.Prefixo = Prefixo4;
  g.wGrupo("/Rps");
}

void TNFSeW_GeisWeb::GerarServico() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  g.Prefixo = Prefixo4;
  g.wGrupo("Servico");
  // Changed only after the Servico tag is out, so that the group keeps Prefixo4 and its contents
  // get Prefixo3.
  g.Prefixo = Prefixo3;
  GerarValores();
  g.wCampo(K::tcStr, "", "CodigoServico", 1, 4, 1, s.ItemListaServico);
  // Fixed for every RPS; nothing in the record changes it.
  g.wCampo(K::tcStr, "", "TipoLancamento", 1, 1, 1, "P");
  g.wCampo(K::tcStr, "", "Discriminacao", 1, 1500, 1, s.Discriminacao);
  g.wCampo(K::tcStr, "", "MunicipioPrestacaoServico", 1, 100, 1, s.CodigoMunicipio);
  g.Prefixo = Prefixo4;
  g.wGrupo("/Servico");
  // Left on for the caller: GerarPrestador, GerarTomador and the groups after them set no prefix
  // of their own.
  g.Prefixo = Prefixo3;
}

// Sets no prefix and so takes the caller's, which must already be Prefixo3.
void TNFSeW_GeisWeb::GerarValores() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  g.wGrupo("Valores");
  g.wCampo(K::tcDe2, "", "ValorServicos", 1, 13, 1, v.ValorServicos);
  g.wCampo(K::tcDe2, "", "BaseCalculo", 1, 13, 1, v.BaseCalculo);
  g.wCampo(K::tcDe2, "", "Aliquota", 1, 13, 1, v.Aliquota);
  g.wGrupo("/Valores");
}

void TNFSeW_GeisWeb::GerarPrestador() {
  TGerador& g = Gerador;
  const TIdentificacaoPrestador& p = NFSe->PrestadorServico.IdentificacaoPrestador;
  g.wGrupo("PrestadorServico");
  g.wGrupo("IdentificacaoPrestador");
  g.wCampo(K::tcStr, "", "CnpjCpf", 1, 14, 1, p.Cnpj);
  g.wCampo(K::tcStr, "", "InscricaoMunicipal", 1, 16, 1, p.InscricaoMunicipal);
  // A constant, not derived from the tax regime in the record.
  g.wCampo(K::tcInt, "", "Regime", 1, 1, 1, 1);
  g.wGrupo("/IdentificacaoPrestador");
  g.wGrupo("/PrestadorServico");
}

// Has no early exit: the taker's groups are opened even when the record holds no taker data.
void TNFSeW_GeisWeb::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  g.wGrupo("TomadorServico");
  g.wGrupo("IdentificacaoTomador");
  g.wCampo(K::tcStr, "", "CnpjCpf", 1, 14, 1, t.IdentificacaoTomador.CpfCnpj);
  g.wGrupo("/IdentificacaoTomador");
  g.wCampo(K::tcStr, "", "RazaoSocial", 1, 100, 1, t.RazaoSocial);
  g.wGrupo("Endereco");
  g.wCampo(K::tcStr, "", "Rua", 1, 60, 1, t.Endereco.Endereco);
  g.wCampo(K::tcStr, "", "Numero", 1, 10, 1, t.Endereco.Numero);
  g.wCampo(K::tcStr, "", "Bairro", 1, 50, 1, t.Endereco.Bairro);
  // Carries the municipality code, not the city's name.
  g.wCampo(K::tcStr, "", "Cidade", 1, 40, 1, t.Endereco.CodigoMunicipio);
  g.wCampo(K::tcStr, "", "Estado", 1, 2, 1, t.Endereco.UF);
  g.wCampo(K::tcStr, "", "Cep", 1, 11, 1, t.Endereco.CEP);
  g.wGrupo("/Endereco");
  g.wGrupo("/TomadorServico");
}
