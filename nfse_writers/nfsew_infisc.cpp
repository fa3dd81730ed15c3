// The Infisc RPS. Every element, groups included, carries Prefixo4; no field
// has an identifier, and only the due and expense dates a description.
#include "nfse_writers/nfsew_infisc.h"

#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/nfse_municipios.h"
#include "nfse_writers/nfsew_comum.h"
#include "nfse_writers/nfsew_proprios.h"

using namespace NFSeEscrita;

namespace {

constexpr const char* kDataEmissao = "Data de emissão";
// The provider's own municipality, which leaves three fields out of Id.
constexpr const char* kMunicipioSemAmbiente = "4308607";
constexpr int kMunicipioCampoBom = 4303905;

// The characters [inicio, inicio + n) of a text (fewer at its end).
std::string Trecho(std::string_view texto, size_t inicio, size_t n) {
  const size_t de = tv::Utf8Offset(texto, inicio);
  const size_t ate = tv::Utf8Offset(texto, inicio + n);
  return std::string(texto.substr(de, ate - de));
}

// "Name/UF" of an IBGE code written as text; "" for a text that is no code.
std::string NomeMunicipio(int64_t codigo) {
  return NFSeConversao::CodIBGEParaNomeMunicipio(codigo);
}
std::string NomeMunicipio(const std::string& codigo) {
  return NomeMunicipio(tv::StrToInt64Def(codigo, 0));
}
// The part before the first "/"; "" when there is none.
std::string ParteNome(const std::string& codigo) {
  const std::string nome = NomeMunicipio(codigo);
  const size_t barra = nome.find('/');
  return barra == std::string::npos ? std::string() : nome.substr(0, barra);
}
// The state after the "/"; "" when there is none.
std::string ParteUF(const std::string& codigo) {
  const std::string nome = NomeMunicipio(codigo);
  const size_t barra = nome.find('/');
  return barra == std::string::npos ? std::string() : nome.substr(barra + 1);
}

std::string RegimeTributario(TnfseRegimeEspecialTributacao r) {
  using R = TnfseRegimeEspecialTributacao;
  if (r == R::retMicroempresarioEmpresaPP) return "2";
  if (r == R::retLucroReal || r == R::retLucroPresumido) return "3";
  return "1";
}

Currency SomaRetencoes(const TValores& v) {
  return v.ValorIr + v.ValorPis + v.ValorCofins + v.ValorCsll + v.ValorInss;
}

// How form 1.00 writes an address, as its schema has it: the state, when the
// address has none, that of its municipality; the CEP's digits, none when
// empty.
struct TFormaEndereco {
  std::string UF;
  int16_t OcorrenciaCEP = 1;
};

// xLgr to CEP of an address (the provider's address of form 1.1 has no
// complement).
void GerarLogradouro(TGerador& g, const TEndereco& e, bool complemento, const std::string& xMun,
                     const TFormaEndereco* forma = nullptr) {
  g.wCampo(K::tcStr, "", "xLgr", 1, 100, 1, e.Endereco);
  g.wCampo(K::tcStr, "", "nro", 1, 15, 1, e.Numero);
  if (complemento) g.wCampo(K::tcStr, "", "xCpl", 1, 100, 1, e.Complemento);
  g.wCampo(K::tcStr, "", "xBairro", 1, 100, 1, e.Bairro);
  g.wCampo(K::tcStr, "", "cMun", 1, 7, 1, e.CodigoMunicipio);
  g.wCampo(K::tcStr, "", "xMun", 1, 60, 1, xMun);
  g.wCampo(K::tcStr, "", "UF", 1, 2, 1, forma ? forma->UF : e.UF);
  g.wCampo(K::tcStr, "", "CEP", 1, 8, forma ? forma->OcorrenciaCEP : 1,
           forma ? ZAVaUtil::SomenteDigitos(e.CEP) : e.CEP);
}

TFormaEndereco FormaV100(const TEndereco& e) {
  return {tv::Trim(e.UF).empty() ? ParteUF(e.CodigoMunicipio) : e.UF, 0};
}

void GerarPais(TGerador& g, const TEndereco& e) {
  g.wCampo(K::tcInt, "", "cPais", 1, 100, 1, e.CodigoPais);
  g.wCampo(K::tcStr, "", "xPais", 1, 100, 1, e.xPais);
}

// A retention of form 1.00: its label and value, only when the value is above
// zero. The labels are longer than the layout's two characters, so each pair
// records an alert.
void ParRetencao(TGerador& g, const char* texto, const char* tag, const char* rotulo,
                 Currency valor) {
  if (valor <= Currency()) return;
  g.wCampo(K::tcStr, "", texto, 1, 2, 1, rotulo);
  g.wCampo(K::tcDe2, "", tag, 1, 15, 1, valor);
}

// The IR, PIS, COFINS and CSLL pairs, of an item or of the note.
void ParesRetencao(TGerador& g, Currency ir, Currency pis, Currency cofins, Currency csll) {
  ParRetencao(g, "xRetIRF", "vRetIRF", "Retenção IRRF", ir);
  ParRetencao(g, "xRetLei10833-PIS-PASEP", "vRetLei10833-PIS-PASEP", "Retenção PIS", pis);
  ParRetencao(g, "xRetLei10833-COFINS", "vRetLei10833-COFINS", "Retenção COFINS", cofins);
  ParRetencao(g, "xRetLei10833-CSLL", "vRetLei10833-CSLL", "Retenção CSLL", csll);
}

// The first four fields of both forms' totals.
void GerarTotaisIniciais(TGerador& g, const TValores& v, Currency vtNF) {
  g.wCampo(K::tcDe2, "", "vServ", 1, 15, 0, v.ValorServicos);
  g.wCampo(K::tcDe2, "", "vDesc", 1, 15, 0, v.DescontoIncondicionado);
  g.wCampo(K::tcDe2, "", "vtNF", 1, 15, 1, vtNF);
  g.wCampo(K::tcDe2, "", "vtLiq", 1, 15, 1, v.ValorLiquidoNfse);
}

// The taker's document as entered: CPF for 11 digits, so that a CPF typed
// with its punctuation is still a CPF; CNPJ otherwise.
void GerarDocumentoTomador(TGerador& g, const std::string& doc) {
  if (DigitosDeCpf(doc)) {
    g.wCampo(K::tcStr, "", "CPF", 1, 11, 1, doc);
  } else {
    g.wCampo(K::tcStr, "", "CNPJ", 1, 14, 1, doc);
  }
}

}  // namespace

bool TNFSeW_Infisc::GerarXml() {
  IniciarDocumento();
  Gerador.Prefixo = Prefixo4;
  NFSe->InfID.ID = NFSe->Numero;
  if (VersaoNFSe == TVersaoNFSe::ve100) {
    GerarXmlV100();
  } else {
    GerarXmlV11();
  }
  return SemAlertas();
}

// ---- Form 1.00 ------------------------------------------------------------------

void TNFSeW_Infisc::GerarXmlV100() {
  TGerador& g = Gerador;
  g.Prefixo = Prefixo4;
  g.wGrupo("NFS-e");
  g.wGrupo("infNFSe versao=\"1.00\"");
  GerarIdV100();
  GerarEmitV100();
  GerarTomSV100();
  if (NFSeConversao::EmpreitadaGlobalParaCodigo(NFSe->EmpreitadaGlobal) == "1") GerarDadosDaObra();
  if (!NFSe->Transportadora.xCpfCnpjTrans.empty()) GerarTransportadora();
  GerarDetV100();
  GerarTotalV100();
  if (NFSe->CondicaoPagamento.Parcelas.Count() > 0) GerarCobrV100();
  if (!tv::Trim(NFSe->OutrasInformacoes).empty()) {
    g.wGrupo("Observacoes");
    g.wCampo(K::tcStr, "", "xinf", 1, 100, 1, Trecho(NFSe->OutrasInformacoes, 0, 100));
    g.wGrupo("/Observacoes");
  }
  g.wGrupo("/infNFSe");
  g.wGrupo("/NFS-e");
}

void TNFSeW_Infisc::GerarIdV100() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  g.wGrupo("Id");
  g.wCampo(K::tcStr, "", "cNFS-e", 1, 9, 1, Trecho(n.ChaveNFSe, 30, 9));
  g.wCampo(K::tcStr, "", "natOp", 1, 50, 1,
           NFSeConversao::NaturezaOperacaoParaCodigo(n.NaturezaOperacao));
  g.wCampo(K::tcStr, "", "mod", 1, 2, 1, n.ModeloNFSe);
  g.wCampo(K::tcStr, "", "serie", 1, 3, 1, n.SeriePrestacao);
  g.wCampo(K::tcStr, "", "nNFS-e", 1, 9, 1, n.Numero);
  g.wCampo(K::tcStr, "", "dEmi", 1, 10, 1, tv::FormatDateTime("yyyy-mm-dd", n.DataEmissao));
  g.wCampo(K::tcStr, "", "hEmi", 1, 10, 1, tv::FormatDateTime("hh:nn", n.DataEmissao));
  g.wCampo(K::tcStr, "", "tpNF", 1, 1, 1, "1");
  g.wCampo(K::tcStr, "", "cMunFG", 1, 7, 1, n.Servico.CodigoMunicipio);
  g.wCampo(K::tcStr, "", "refNF", 1, 39, 1, n.ChaveNFSe);
  g.wCampo(K::tcStr, "", "tpEmis", 1, 1, 1, NFSeConversao::TipoEmissaoParaCodigo(n.TipoEmissao));
  g.wCampo(K::tcStr, "", "anulada", 1, 1, 1, "N");
  g.wGrupo("/Id");
}

void TNFSeW_Infisc::GerarEmitV100() {
  TGerador& g = Gerador;
  const TDadosPrestador& p = NFSe->PrestadorServico;
  const TEndereco& e = p.Endereco;
  g.wGrupo("emit");
  g.wCampo(K::tcStr, "", "CNPJ", 1, 14, 1, NFSe->Prestador.Cnpj);
  g.wCampo(K::tcStr, "", "xNome", 1, 100, 1, p.RazaoSocial);
  g.wCampo(K::tcStr, "", "xFant", 1, 60, 1, p.NomeFantasia);
  g.wCampo(K::tcStr, "", "IM", 1, 15, 1, NFSe->Prestador.InscricaoMunicipal);
  g.wGrupo("end");
  const TFormaEndereco forma = FormaV100(e);
  GerarLogradouro(g, e, true, ParteNome(e.CodigoMunicipio), &forma);
  GerarPais(g, e);
  // The schema of this form takes the telephone's digits and has no
  // regimeTrib.
  g.wCampo(K::tcStr, "", "fone", 1, 100, 1, ZAVaUtil::SomenteDigitos(p.Contato.Telefone));
  g.wGrupo("/end");
  g.wGrupo("/emit");
}

void TNFSeW_Infisc::GerarTomSV100() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  const TEndereco& e = t.Endereco;
  g.wGrupo("TomS");
  GerarDocumentoTomador(g, t.IdentificacaoTomador.CpfCnpj);
  g.wCampo(K::tcStr, "", "xNome", 1, 100, 1, t.RazaoSocial);
  g.wGrupo("ender");
  const TFormaEndereco forma = FormaV100(e);
  GerarLogradouro(g, e, true, NomeMunicipio(e.CodigoMunicipio), &forma);
  g.wCampo(K::tcStr, "", "cPais", 1, 4, 1, "1058");
  g.wCampo(K::tcStr, "", "xPais", 1, 100, 1, "Brasil");
  g.wCampo(K::tcStr, "", "fone", 1, 100, 1, ZAVaUtil::SomenteDigitos(t.Contato.Telefone));
  g.wGrupo("/ender");
  g.wCampo(K::tcStr, "", "xEmail", 1, 100, 1, t.Contato.Email);
  g.wCampo(K::tcStr, "", "IM", 1, 15, 1, t.IdentificacaoTomador.InscricaoMunicipal);
  const int incidencia = NFSe->Servico.MunicipioIncidencia;
  if (incidencia != 0)
    g.wCampo(
        K::tcStr, "", "Praca", 1, 60, 1,
        incidencia == kMunicipioCampoBom ? std::string("Campo Bom-RS") : NomeMunicipio(incidencia));
  g.wGrupo("/TomS");
}

void TNFSeW_Infisc::GerarDetV100() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  const int16_t x =
      NFSe->RegimeEspecialTributacao == TnfseRegimeEspecialTributacao::retSimplesNacional ||
              NFSe->OptanteSimplesNacional == TnfseSimNao::snSim
          ? 1
          : 0;
  FdTotBCISS = 0;
  FdTotISS = 0;
  for (int i = 0; i < s.ItemServico.Count(); ++i) {
    const TItemServicoCollectionItem& it = *s.ItemServico.Items(i);
    std::string descricao = it.Descricao;
    if (!s.ItemListaServico.empty()) descricao += " (Class.: " + s.ItemListaServico + ")";
    g.wGrupo("det");
    g.wCampo(K::tcStr, "", "nItem", 1, 2, 1, std::to_string(i + 1));
    g.wGrupo("serv");
    g.wCampo(K::tcStr, "", "cServ", 1, 2, 1, it.CodServ);
    g.wCampo(K::tcStr, "", "xServ", 1, 120, 1, descricao);
    g.wCampo(K::tcStr, "", "uTrib", 1, 6, 1, "UN");
    g.wCampo(K::tcDe2, "", "qTrib", 1, 15, 1, it.Quantidade);
    g.wCampo(K::tcDe3, "", "vUnit", 1, 15, 1, it.ValorUnitario);
    g.wCampo(K::tcDe2, "", "vServ", 1, 15, 0, it.ValorServicos);
    g.wCampo(K::tcDe2, "", "vDesc", 1, 15, 0, it.DescontoIncondicionado);
    g.wCampo(K::tcDe2, "", "vBCISS", 1, 15, x, it.BaseCalculo);
    g.wCampo(K::tcDe2, "", "pISS", 1, 15, x, it.Aliquota);
    g.wCampo(K::tcDe2, "", "vISS", 1, 15, x, it.ValorIss);
    FdTotBCISS += it.BaseCalculo.ToDouble();
    FdTotISS += it.ValorIss.ToDouble();
    if (it.ValorInss > Currency()) g.wCampo(K::tcDe2, "", "vRetINSS", 1, 15, 1, it.ValorInss);
    ParesRetencao(g, it.ValorIr, it.ValorPis, it.ValorCofins, it.ValorCsll);
    g.wGrupo("/serv");
    if (it.ValorISSST > Currency()) {
      g.wGrupo("ISSST");
      g.wCampo(K::tcDe2, "", "vISSST", 1, 15, 0, it.ValorISSST);
      g.wGrupo("/ISSST");
    }
    g.wGrupo("/det");
  }
}

void TNFSeW_Infisc::GerarTotalV100() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  g.wGrupo("total");
  GerarTotaisIniciais(g, v, v.ValorLiquidoNfse);
  if (SomaRetencoes(v) > Currency()) {
    g.wGrupo("Ret");
    ParesRetencao(g, v.ValorIr, v.ValorPis, v.ValorCofins, v.ValorCsll);
    // The note's INSS total, as the schema names it (an item's is vRetINSS).
    ParRetencao(g, "xRetINSS", "vtRetINSS", "Retenção INSS", v.ValorInss);
    g.wGrupo("/Ret");
  }
  g.wGrupo("ISS");
  g.wCampo(K::tcDe2, "", "vBCISS", 1, 15, 0, FdTotBCISS);
  g.wCampo(K::tcDe2, "", "vISS", 1, 15, 0, FdTotISS);
  g.wCampo(K::tcDe2, "", "vSTISS", 1, 15, 0, v.ValorIssRetido);
  g.wGrupo("/ISS");
  g.wGrupo("/total");
}

void TNFSeW_Infisc::GerarCobrV100() {
  TGerador& g = Gerador;
  const TParcelasCollection& parcelas = NFSe->CondicaoPagamento.Parcelas;
  g.wGrupo("cobr");
  for (int i = 0; i < parcelas.Count(); ++i) {
    const TParcelasCollectionItem& p = *parcelas.Items(i);
    g.wGrupo("dup");
    g.wCampo(K::tcStr, "", "nDup", 1, 9, 1, std::to_string(p.Parcela));
    g.wCampo(K::tcDat, "", "dVenc", 1, 15, 1, p.DataVencimento, kDataEmissao);
    g.wCampo(K::tcDe2, "", "vDup", 1, 15, 1, p.Valor);
    g.wCampo(K::tcStr, "", "bBol", 1, 1, 1, "2");
    g.wGrupo("/dup");
  }
  g.wGrupo("/cobr");
}

// ---- Form 1.1 -------------------------------------------------------------------

void TNFSeW_Infisc::GerarXmlV11() {
  TGerador& g = Gerador;
  g.Prefixo = Prefixo4;
  g.wGrupo("NFS-e");
  g.wGrupo("infNFSe versao=\"1.1\"");
  GerarIdV11();
  GerarPrestV11();
  GerarTomSV11();
  if (NFSeConversao::EmpreitadaGlobalParaCodigo(NFSe->EmpreitadaGlobal) == "1") GerarDadosDaObra();
  if (!NFSe->Transportadora.xCpfCnpjTrans.empty()) GerarTransportadora();
  GerarDetV11();
  if (NFSe->Despesa.Count() > 0) GerarDespesas();
  GerarTotalV11();
  if (NFSe->CondicaoPagamento.Parcelas.Count() > 0) GerarFaturasV11();
  g.wCampo(K::tcStr, "", "infAdicLT", 1, 100, 1, std::to_string(NFSe->Servico.MunicipioIncidencia));
  const std::string& info = NFSe->OutrasInformacoes;
  const size_t tamanho = tv::Utf8Length(info);
  for (size_t i = 0; i < tamanho; i += 250)
    g.wCampo(K::tcStr, "", "infAdic", 1, 100, 1, Trecho(info, i, 250));
  g.wGrupo("/infNFSe");
  g.wGrupo("/NFS-e");
}

void TNFSeW_Infisc::GerarIdV11() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  g.wGrupo("Id");
  g.wCampo(K::tcStr, "", "cNFS-e", 1, 9, 1, Trecho(n.ChaveNFSe, 30, 9));
  g.wCampo(K::tcStr, "", "mod", 1, 2, 1, n.ModeloNFSe);
  g.wCampo(K::tcStr, "", "serie", 1, 3, 1, n.SeriePrestacao);
  g.wCampo(K::tcStr, "", "nNFS-e", 1, 9, 1, n.Numero);
  g.wCampo(K::tcStr, "", "dEmi", 1, 10, 1, tv::FormatDateTime("yyyy-mm-dd", n.DataEmissao));
  g.wCampo(K::tcStr, "", "hEmi", 1, 10, 1, tv::FormatDateTime("hh:nn", n.DataEmissao));
  g.wCampo(K::tcStr, "", "tpNF", 1, 1, 1, "1");
  g.wCampo(K::tcStr, "", "refNF", 1, 39, 1, n.ChaveNFSe);
  g.wCampo(K::tcStr, "", "tpEmis", 1, 1, 1, NFSeConversao::TipoEmissaoParaCodigo(n.TipoEmissao));
  g.wCampo(K::tcStr, "", "cancelada", 1, 1, 1, NFSeConversao::SimNaoParaLetra(n.Cancelada));
  g.wCampo(K::tcStr, "", "canhoto", 1, 1, 1, NFSeConversao::CanhotoParaCodigo(n.Canhoto));
  if (n.PrestadorServico.Endereco.CodigoMunicipio != kMunicipioSemAmbiente) {
    g.wCampo(K::tcStr, "", "ambienteEmi", 1, 1, 1, NFSeConversao::SimNaoParaCodigo(n.Producao));
    g.wCampo(K::tcStr, "", "formaEmi", 1, 1, 1, "2");
    g.wCampo(K::tcStr, "", "empreitadaGlobal", 1, 1, 1,
             NFSeConversao::EmpreitadaGlobalParaCodigo(n.EmpreitadaGlobal));
  }
  g.wGrupo("/Id");
}

void TNFSeW_Infisc::GerarPrestV11() {
  TGerador& g = Gerador;
  const TDadosPrestador& p = NFSe->PrestadorServico;
  const TEndereco& e = p.Endereco;
  g.wGrupo("prest");
  g.wCampo(K::tcStr, "", "CNPJ", 1, 14, 1, NFSe->Prestador.Cnpj);
  g.wCampo(K::tcStr, "", "xNome", 1, 100, 1, p.RazaoSocial);
  g.wCampo(K::tcStr, "", "xFant", 1, 60, 1, p.NomeFantasia);
  g.wCampo(K::tcStr, "", "IM", 1, 15, 1, NFSe->Prestador.InscricaoMunicipal);
  g.wCampo(K::tcStr, "", "xEmail", 1, 50, 1, p.Contato.Email);
  g.wGrupo("end");
  GerarLogradouro(g, e, false, ParteNome(e.CodigoMunicipio));
  GerarPais(g, e);
  g.wGrupo("/end");
  g.wCampo(K::tcStr, "", "fone", 1, 100, 1, p.Contato.Telefone);
  g.wCampo(K::tcStr, "", "IE", 1, 15, 1, NFSe->Prestador.InscricaoEstadual);
  g.wCampo(K::tcStr, "", "regimeTrib", 1, 1, 1, RegimeTributario(NFSe->RegimeEspecialTributacao));
  g.wGrupo("/prest");
}

void TNFSeW_Infisc::GerarTomSV11() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  const TEndereco& e = t.Endereco;
  g.wGrupo("TomS");
  GerarDocumentoTomador(g, t.IdentificacaoTomador.CpfCnpj);
  g.wCampo(K::tcStr, "", "xNome", 1, 100, 1, t.RazaoSocial);
  g.wGrupo("ender");
  GerarLogradouro(g, e, true, ParteNome(e.CodigoMunicipio));
  GerarPais(g, e);
  g.wGrupo("/ender");
  g.wCampo(K::tcStr, "", "xEmail", 1, 100, 0, t.Contato.Email);
  g.wCampo(K::tcStr, "", "IE", 1, 15, 1, t.IdentificacaoTomador.InscricaoEstadual);
  g.wCampo(K::tcStr, "", "IM", 1, 15, 1, t.IdentificacaoTomador.InscricaoMunicipal);
  g.wCampo(K::tcStr, "", "fone", 1, 100, 0, t.Contato.Telefone);
  g.wGrupo("/TomS");
}

void TNFSeW_Infisc::GerarDetV11() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  const TnfseSituacaoTributaria retido = s.Valores.IssRetido;
  const int16_t y =
      NFSe->RegimeEspecialTributacao == TnfseRegimeEspecialTributacao::retSimplesNacional ? 0 : 1;
  const std::string local = std::to_string(s.MunicipioIncidencia);
  FdTotBCISS = 0;
  FdTotISS = 0;
  for (int i = 0; i < s.ItemServico.Count(); ++i) {
    const TItemServicoCollectionItem& it = *s.ItemServico.Items(i);
    g.wGrupo("det");
    g.wCampo(K::tcStr, "", "nItem", 1, 2, 1, std::to_string(i + 1));
    g.wGrupo("serv");
    g.wCampo(K::tcStr, "", "cServ", 1, 2, 1, it.CodServ);
    g.wCampo(K::tcStr, "", "cLCServ", 1, 4, 1, it.CodLCServ);
    g.wCampo(K::tcStr, "", "xServ", 1, 120, 1, it.Descricao);
    g.wCampo(K::tcStr, "", "localTributacao", 1, 4, 1, local);
    g.wCampo(K::tcStr, "", "localVerifResServ", 1, 4, 1, "1");
    g.wCampo(K::tcStr, "", "uTrib", 1, 6, 1, it.Unidade);
    g.wCampo(K::tcDe2, "", "qTrib", 1, 15, 1, it.Quantidade);
    g.wCampo(K::tcDe2, "", "vUnit", 1, 15, 1, it.ValorUnitario);
    g.wCampo(K::tcDe2, "", "vServ", 1, 15, 0, it.ValorServicos);
    g.wCampo(K::tcDe2, "", "vDesc", 1, 15, 0, it.DescontoIncondicionado);
    g.wCampo(K::tcDe2, "", "vDed", 1, 15, 0, it.vDed);
    if (retido == TnfseSituacaoTributaria::stNormal) {
      g.wCampo(K::tcDe2, "", "vBCISS", 1, 15, y, it.BaseCalculo);
      g.wCampo(K::tcDe2, "", "pISS", 1, 15, y, it.Aliquota);
      g.wCampo(K::tcDe2, "", "vISS", 1, 15, y, it.ValorIss);
      FdTotBCISS += it.BaseCalculo.ToDouble();
      FdTotISS += it.ValorIss.ToDouble();
    }
    auto trio = [&](const char* base, const char* aliquota, const char* valor, Currency b,
                    Currency a, Currency v) {
      if (v <= Currency()) return;
      g.wCampo(K::tcDe2, "", base, 1, 15, 1, b);
      g.wCampo(K::tcDe2, "", aliquota, 1, 15, 1, a);
      g.wCampo(K::tcDe2, "", valor, 1, 15, 1, v);
    };
    trio("vBCINSS", "pRetINSS", "vRetINSS", it.vBCINSS, it.pRetINSS, it.ValorInss);
    g.wCampo(K::tcDe2, "", "vRed", 1, 15, 0, it.vRed);
    trio("vBCRetIR", "pRetIR", "vRetIR", it.vBCRetIR, it.pRetIR, it.ValorIr);
    trio("vBCCOFINS", "pRetCOFINS", "vRetCOFINS", it.vBCCOFINS, it.pRetCOFINS, it.ValorCofins);
    trio("vBCCSLL", "pRetCSLL", "vRetCSLL", it.vBCCSLL, it.pRetCSLL, it.ValorCsll);
    trio("vBCPISPASEP", "pRetPISPASEP", "vRetPISPASEP", it.vBCPISPASEP, it.pRetPISPASEP,
         it.ValorPis);
    g.wGrupo("/serv");
    if (retido == TnfseSituacaoTributaria::stRetencao) {
      g.wGrupo("ISSST");
      g.wCampo(K::tcDe2, "", "vBCST", 1, 15, 1, it.ValorServicos);
      g.wCampo(K::tcDe2, "", "pISSST", 1, 15, 1, it.AlicotaISSST);
      g.wCampo(K::tcDe2, "", "vISSST", 1, 15, 1, it.ValorISSST);
      g.wGrupo("/ISSST");
    }
    g.wGrupo("/det");
  }
}

void TNFSeW_Infisc::GerarDespesas() {
  TGerador& g = Gerador;
  g.wGrupo("despesas");
  for (int i = 0; i < NFSe->Despesa.Count(); ++i) {
    const TDespesaCollectionItem& d = *NFSe->Despesa.Items(i);
    g.wGrupo("despesa");
    g.wCampo(K::tcStr, "", "nItemDesp", 1, 100, 1, d.nItemDesp);
    g.wCampo(K::tcStr, "", "xDesp", 1, 100, 1, d.xDesp);
    g.wCampo(K::tcDat, "", "dDesp", 1, 15, 1, d.dDesp, kDataEmissao);
    g.wCampo(K::tcDe2, "", "vDesp", 1, 15, 1, d.vDesp);
    g.wGrupo("/despesa");
  }
  g.wGrupo("/despesas");
}

void TNFSeW_Infisc::GerarTotalV11() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  g.wGrupo("total");
  GerarTotaisIniciais(g, v, v.ValorServicos);
  if (SomaRetencoes(v) > Currency()) {
    g.wGrupo("Ret");
    g.wCampo(K::tcDe2, "", "vRetIR", 1, 15, 0, v.ValorIr);
    g.wCampo(K::tcDe2, "", "vRetPISPASEP", 1, 15, 0, v.ValorPis);
    g.wCampo(K::tcDe2, "", "vRetCOFINS", 1, 15, 0, v.ValorCofins);
    g.wCampo(K::tcDe2, "", "vRetCSLL", 1, 15, 0, v.ValorCsll);
    g.wCampo(K::tcDe2, "", "vRetINSS", 1, 15, 1, v.ValorInss);
    g.wGrupo("/Ret");
  }
  if (NFSe->CondicaoPagamento.Parcelas.Count() > 0)
    g.wCampo(K::tcDe2, "", "vtLiqFaturas", 1, 15, 1, v.ValorLiquidoNfse);
  if (v.ValorDespesasNaoTributaveis > Currency())
    g.wCampo(K::tcDe2, "", "vtDespesas", 1, 15, 1, v.ValorDespesasNaoTributaveis);
  if (v.IssRetido == TnfseSituacaoTributaria::stRetencao) {
    g.wGrupo("ISS");
    g.wCampo(K::tcDe2, "", "vBCSTISS", 1, 15, 1, v.ValorServicos);
    g.wCampo(K::tcDe2, "", "vSTISS", 1, 15, 1, v.ValorIssRetido);
    g.wGrupo("/ISS");
  } else if (v.IssRetido == TnfseSituacaoTributaria::stNormal) {
    g.wGrupo("ISS");
    g.wCampo(K::tcDe2, "", "vBCISS", 1, 15, 0, FdTotBCISS);
    g.wCampo(K::tcDe2, "", "vISS", 1, 15, 0, FdTotISS);
    g.wGrupo("/ISS");
  }
  g.wGrupo("/total");
}

void TNFSeW_Infisc::GerarFaturasV11() {
  TGerador& g = Gerador;
  const TParcelasCollection& parcelas = NFSe->CondicaoPagamento.Parcelas;
  g.wGrupo("faturas");
  for (int i = 0; i < parcelas.Count(); ++i) {
    const TParcelasCollectionItem& p = *parcelas.Items(i);
    g.wGrupo("fat");
    g.wCampo(K::tcStr, "", "nItem", 1, 15, 1, std::to_string(i + 1));
    g.wCampo(K::tcStr, "", "nFat", 1, 15, 1, std::to_string(p.Parcela));
    g.wCampo(K::tcDat, "", "dVenc", 1, 15, 1, p.DataVencimento, kDataEmissao);
    g.wCampo(K::tcDe2, "", "vFat", 1, 15, 1, p.Valor);
    g.wGrupo("/fat");
  }
  g.wGrupo("/faturas");
}

// ---- Both forms -----------------------------------------------------------------

void TNFSeW_Infisc::GerarDadosDaObra() {
  TGerador& g = Gerador;
  const TDadosConstrucaoCivil& c = NFSe->ConstrucaoCivil;
  g.wGrupo("dadosDaObra");
  g.wCampo(K::tcStr, "", "xLogObra", 1, 100, 1, c.LogradouroObra);
  g.wCampo(K::tcStr, "", "xComplObra", 1, 100, 1, c.ComplementoObra);
  g.wCampo(K::tcStr, "", "vNumeroObra", 1, 6, 1, c.NumeroObra);
  g.wCampo(K::tcStr, "", "xBairroObra", 1, 100, 1, c.BairroObra);
  g.wCampo(K::tcStr, "", "xCepObra", 1, 8, 1, c.CEPObra);
  g.wCampo(K::tcStr, "", "cCidadeObra", 1, 7, 1, c.CodigoMunicipioObra);
  g.wCampo(K::tcStr, "", "xCidadeObra", 1, 60, 1, ParteNome(c.CodigoMunicipioObra));
  g.wCampo(K::tcStr, "", "xUfObra", 1, 2, 1, c.UFObra);
  g.wCampo(K::tcInt, "", "cPaisObra", 1, 100, 1, c.CodigoPaisObra);
  g.wCampo(K::tcStr, "", "xPaisObra", 1, 100, 1, c.xPaisObra);
  g.wCampo(K::tcStr, "", "numeroArt", 1, 12, 0, c.Art);
  g.wCampo(K::tcStr, "", "numeroCei", 1, 12, 0, c.nCei);
  g.wCampo(K::tcStr, "", "numeroProj", 1, 15, 0, c.nProj);
  g.wCampo(K::tcStr, "", "numeroMatri", 1, 15, 0, c.nMatri);
  g.wGrupo("/dadosDaObra");
}

void TNFSeW_Infisc::GerarTransportadora() {
  TGerador& g = Gerador;
  const TDadosTransportadora& t = NFSe->Transportadora;
  g.wGrupo("transportadora");
  g.wCampo(K::tcStr, "", "xNomeTrans", 1, 100, 1, t.xNomeTrans);
  g.wCampo(K::tcStr, "", "xCpfCnpjTrans", 1, 14, 1, t.xCpfCnpjTrans);
  g.wCampo(K::tcStr, "", "xInscEstTrans", 1, 15, 1, t.xInscEstTrans);
  g.wCampo(K::tcStr, "", "xPlacaTrans", 1, 7, 1, t.xPlacaTrans);
  g.wCampo(K::tcStr, "", "xEndTrans", 1, 100, 1, t.xEndTrans);
  g.wCampo(K::tcInt, "", "cMunTrans", 1, 7, 1, t.cMunTrans);
  g.wCampo(K::tcStr, "", "xMunTrans", 1, 60, 1, t.xMunTrans);
  g.wCampo(K::tcStr, "", "xUfTrans", 1, 2, 1, t.xUFTrans);
  g.wCampo(K::tcInt, "", "cPaisTrans", 1, 4, 1, t.cPaisTrans);
  g.wCampo(K::tcStr, "", "xPaisTrans", 1, 100, 1, t.xPaisTrans);
  g.wCampo(K::tcInt, "", "vTipoFreteTrans", 1, 1, 1,
           tv::StrToInt64Def(NFSeConversao::FreteParaCodigo(t.vTipoFreteTrans), 0));
  g.wGrupo("/transportadora");
}
