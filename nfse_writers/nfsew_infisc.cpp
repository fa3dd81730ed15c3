// The Infisc RPS. Every element, groups included, carries Prefixo4. The groups
// and fields of both forms are rows of nfse_model/data/campos_infisc.tsv,
// generated into the writer's routines; what stays here is no field: the
// choice of form, the identifier, the additional information cut in pieces,
// and the conditions and values that the table's rows name.
#include "nfse_writers/nfsew_infisc.h"

#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/nfse_municipios.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfsew_apoio.h"
#include "nfse_writers/nfsew_comum.h"
#include "nfse_writers/nfsew_proprios.h"

using namespace NFSeEscrita;

namespace {

// The characters [inicio, inicio + n) of a text (fewer at its end).
std::string Trecho(std::string_view texto, size_t inicio, size_t n) {
  // Character positions are turned into byte offsets first, so a cut cannot fall inside an
  // accented letter: in "ação", start 1 and length 2 give bytes 1 to 5, "çã".
  const size_t de = tv::Utf8Offset(texto, inicio);
  const size_t ate = tv::Utf8Offset(texto, inicio + n);
  return std::string(texto.substr(de, ate - de));
}

// "Name/UF" of an IBGE code; "" for a code the table does not hold.
std::string NomeMunicipio(int64_t codigo) {
  return NFSeConversao::CodIBGEParaNomeMunicipio(codigo);
}
// The part before the first "/"; "" when there is none.
std::string ParteNome(const std::string& codigo) {
  const std::string nome = NomeMunicipioDoTexto(codigo);
  // The lookup gives name and state in one text: "Caxias do Sul/RS" yields "Caxias do Sul".
  const size_t barra = nome.find('/');
  return barra == std::string::npos ? std::string() : nome.substr(0, barra);
}

// Every regime not named here falls to "1", retSimplesNacional included.
std::string CodigoRegimeTributario(TnfseRegimeEspecialTributacao r) {
  using R = TnfseRegimeEspecialTributacao;
  if (r == R::retMicroempresarioEmpresaPP) return "2";
  if (r == R::retLucroReal || r == R::retLucroPresumido) return "3";
  return "1";
}

// Federal withholdings only; withheld ISS is not part of the sum, so alone it does not make
// ComRetencoes true.
Currency SomaRetencoes(const TValores& v) {
  return v.ValorIr + v.ValorPis + v.ValorCofins + v.ValorCsll + v.ValorInss;
}

}  // namespace

// Prepares the shared state, prefix and identifier, before the form is chosen, since both forms
// write through the same Gerador. Any version other than ve100 gets the V11 form.
bool TNFSeW_Infisc::GerarXml() {
  IniciarDocumento();
  Gerador.Prefixo = Prefixo4;
  // The identifier is the note's number alone, without the RPS number or series.
  NFSe->InfID.ID = NFSe->Numero;
  if (VersaoNFSe == TVersaoNFSe::ve100) {
    GerarXmlV100();
  } else {
    GerarXmlV11();
  }
  return SemAlertas();
}

bool TNFSeW_Infisc::NaFormaV100() const { return VersaoNFSe == TVersaoNFSe::ve100; }

bool TNFSeW_Infisc::EmpreitadaGlobal() const {
  return NFSeConversao::EmpreitadaGlobalParaCodigo(NFSe->EmpreitadaGlobal) == "1";
}

bool TNFSeW_Infisc::ComParcelas() const { return NFSe->CondicaoPagamento.Parcelas.Count() > 0; }

bool TNFSeW_Infisc::ComDespesas() const { return NFSe->Despesa.Count() > 0; }

// A text of nothing but spaces counts as no observations.
bool TNFSeW_Infisc::ComObservacoes() const { return !tv::Trim(NFSe->OutrasInformacoes).empty(); }

bool TNFSeW_Infisc::ComRetencoes() const {
  return SomaRetencoes(NFSe->Servico.Valores) > Currency();
}

bool TNFSeW_Infisc::ComIncidencia() const { return NFSe->Servico.MunicipioIncidencia != 0; }

bool TNFSeW_Infisc::TomadorComCpf() const {
  return DigitosDeCpf(NFSe->Tomador.IdentificacaoTomador.CpfCnpj);
}

// Wider than SimplesNacional: here either the regime or the option flag is enough. A record with
// snSim and another regime is true here and false there.
bool TNFSeW_Infisc::SimplesV100() const {
  return NFSe->RegimeEspecialTributacao == TnfseRegimeEspecialTributacao::retSimplesNacional ||
         NFSe->OptanteSimplesNacional == TnfseSimNao::snSim;
}

bool TNFSeW_Infisc::SimplesNacional() const {
  return NFSe->RegimeEspecialTributacao == TnfseRegimeEspecialTributacao::retSimplesNacional;
}

// Compared with its own value, not as the negation of IssRetencao; a state that is neither would
// make both false.
bool TNFSeW_Infisc::IssNormal() const {
  return NFSe->Servico.Valores.IssRetido == TnfseSituacaoTributaria::stNormal;
}

bool TNFSeW_Infisc::IssRetencao() const {
  return NFSe->Servico.Valores.IssRetido == TnfseSituacaoTributaria::stRetencao;
}

bool TNFSeW_Infisc::MunicipioSemAmbiente() const {
  return Municipios::InfiscSemAmbiente.Contem(NFSe->PrestadorServico.Endereco.CodigoMunicipio);
}

// Just the first 100 characters; GerarInformacoesAdicionais goes through the whole text.
std::string TNFSeW_Infisc::Observacao() const { return Trecho(NFSe->OutrasInformacoes, 0, 100); }

// Characters 31 to 39 of the key, counted from 1. A shorter key gives what is left, and one of 30
// or fewer gives an empty text.
std::string TNFSeW_Infisc::ChaveCurta() const { return Trecho(NFSe->ChaveNFSe, 30, 9); }

std::string TNFSeW_Infisc::DataEmi() const {
  return tv::FormatDateTime("yyyy-mm-dd", NFSe->DataEmissao);
}

// Minutes are "nn" in this notation, since "mm" is the month, as in DataEmi.
std::string TNFSeW_Infisc::HoraEmi() const {
  return tv::FormatDateTime("hh:nn", NFSe->DataEmissao);
}

std::string TNFSeW_Infisc::NomePrestador() const {
  return ParteNome(NFSe->PrestadorServico.Endereco.CodigoMunicipio);
}

std::string TNFSeW_Infisc::UFPrestadorV100() const {
  return UfDoEndereco(NFSe->PrestadorServico.Endereco);
}

// Keeps the lookup's text whole, where NomeTomador cuts it at the slash.
std::string TNFSeW_Infisc::MunicipioTomadorV100() const {
  return NomeMunicipioDoTexto(NFSe->Tomador.Endereco.CodigoMunicipio);
}

std::string TNFSeW_Infisc::UFTomadorV100() const { return UfDoEndereco(NFSe->Tomador.Endereco); }

std::string TNFSeW_Infisc::NomeTomador() const {
  return ParteNome(NFSe->Tomador.Endereco.CodigoMunicipio);
}

std::string TNFSeW_Infisc::NomeMunicipioObra() const {
  return ParteNome(NFSe->ConstrucaoCivil.CodigoMunicipioObra);
}

// Municipalities in the list get one fixed text, with a hyphen before the state; the others get
// the table's name, with a slash.
std::string TNFSeW_Infisc::Praca() const {
  const int incidencia = NFSe->Servico.MunicipioIncidencia;
  return Municipios::InfiscPracaCampoBom.Contem(incidencia) ? std::string("Campo Bom-RS")
                                                            : NomeMunicipio(incidencia);
}

std::string TNFSeW_Infisc::RegimeTributario() const {
  return CodigoRegimeTributario(NFSe->RegimeEspecialTributacao);
}

// The code arrives as text; one that is not a number becomes 0 instead of raising an error.
int64_t TNFSeW_Infisc::TipoFrete() const {
  return tv::StrToInt64Def(NFSeConversao::FreteParaCodigo(NFSe->Transportadora.vTipoFreteTrans), 0);
}

// Has to run before the first SomarTotais of a document, or a writer used twice would add the
// second note's items to the first one's sums.
void TNFSeW_Infisc::ZerarTotais() {
  FdTotBCISS = 0;
  FdTotISS = 0;
}

// Called once for each item: bases of 100.00 and 50.00 leave 150 in FdTotBCISS. A repeated call
// counts the item again.
void TNFSeW_Infisc::SomarTotais(const TItemServicoCollectionItem& item) {
  FdTotBCISS += item.BaseCalculo.ToDouble();
  FdTotISS += item.ValorIss.ToDouble();
}

void TNFSeW_Infisc::GerarInformacoesAdicionais() {
  const std::string& info = NFSe->OutrasInformacoes;
  const size_t tamanho = tv::Utf8Length(info);
  // Steps in characters, matching Trecho: 600 characters give pieces of 250, 250 and 100, and an
  // empty text gives no element.
  for (size_t i = 0; i < tamanho; i += 250)
    Gerador.wCampo(K::tcStr, "", "infAdic", 1, 100, 1, Trecho(info, i, 250));
}
