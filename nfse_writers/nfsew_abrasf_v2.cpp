// The ABRASF version 2 RPS. The groups and fields, with the traits and forms
// of the provider catalogue that gate, rename or move them, are rows of
// nfse_model/data/campos_abrasf_v2.tsv, generated into the writer's routines;
// what stays here is no field: the root with its namespace attribute, the
// RPS identifier the provider composes, and the conditions and values that
// the table's rows name.
#include "nfse_writers/nfsew_abrasf_v2.h"

#include "helpers/number_parse.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfsew_comum.h"

using namespace NFSeEscrita;

namespace {

std::string Digitos(std::string_view s) { return ZAVaUtil::SomenteDigitos(s); }

}  // namespace

bool IntermediarioComCodigoMunicipio(TnfseProvedor provedor, std::string_view versaoDados) {
  if (Traco::V2FamiliaAbrasf203e204.Contem(provedor)) return true;
  return NFSeConversao::ProvedorParaLayOutXML(provedor) == TLayOutXML::loABRASFv2 &&
         (versaoDados == "2.03" || versaoDados == "2.04");
}

bool TNFSeW_ABRASFv2::ServicoEmLista() const {
  return Traco::V2ServicoEmLista.Contem(Provedor) && !NoMunicipioFintel();
}

bool TNFSeW_ABRASFv2::NoMunicipioFintel() const {
  return Municipios::MunicipioFintel.Contem(NFSe->Servico.CodigoMunicipio);
}

bool TNFSeW_ABRASFv2::RpsComTipo() const {
  return NFSe->IdentificacaoRps.Tipo != TnfseTipoRPS::trNone;
}

bool TNFSeW_ABRASFv2::IssRetidoNaoNormal() const {
  return NFSe->Servico.Valores.IssRetido != TnfseSituacaoTributaria::stNormal;
}

std::string TNFSeW_ABRASFv2::GrupoTomador() const {
  const std::string& municipio = NFSe->Servico.CodigoMunicipio;
  const bool tomadorServico =
      Traco::V2TomadorServico.Contem(Provedor) ||
      (Traco::V2TomadorServico201.Contem(Provedor) && VersaoDados == "2.01") ||
      (Traco::V2TomadorServicoForaDoMunicipioFintel.Contem(Provedor) &&
       !Municipios::MunicipioFintel.Contem(municipio)) ||
      (Traco::V2TomadorServicoForaDoMunicipioVersa.Contem(Provedor) &&
       !Municipios::MunicipioVersa.Contem(municipio));
  return tomadorServico ? "TomadorServico" : "Tomador";
}

bool TNFSeW_ABRASFv2::IdentificacaoTomadorEscrita() const {
  const TDadosTomador& t = NFSe->Tomador;
  const TIdentificacaoTomador& idt = t.IdentificacaoTomador;
  const bool exterior = TomadorNoExterior();
  const bool ufPermite = Traco::V2IdentificacaoSemUF.Contem(Provedor)
                             ? !exterior
                             : !t.Endereco.UF.empty() && !exterior;
  return ufPermite && (!idt.CpfCnpj.empty() || !idt.InscricaoMunicipal.empty() ||
                       !idt.InscricaoEstadual.empty());
}

bool TNFSeW_ABRASFv2::TomadorNoExterior() const { return NFSe->Tomador.Endereco.UF == "EX"; }

bool TNFSeW_ABRASFv2::TomadorMunicipioExterior() const {
  return Digitos(NFSe->Tomador.Endereco.CodigoMunicipio) == "9999999";
}

bool TNFSeW_ABRASFv2::IntermediarioComCnpj() const {
  return Digitos(NFSe->IntermediarioServico.CpfCnpj).size() > 11;
}

bool TNFSeW_ABRASFv2::IntermediarioComMunicipio() const {
  return IntermediarioComCodigoMunicipio(Provedor, VersaoDados);
}

std::string TNFSeW_ABRASFv2::ItemSemZeroInicial() const {
  std::string item = NFSe->Servico.ItemListaServico;
  if (!item.empty() && item[0] == '0') item = item.substr(1, 4);
  return item;
}

bool TNFSeW_ABRASFv2::GerarXml() {
  TGerador& g = Gerador;
  const TIdentificacaoRps& rps = NFSe->IdentificacaoRps;
  IniciarDocumento();
  g.Opcoes.DecimalChar = '.';

  if (Traco::V2DefTiposServicoEnviar.Contem(Provedor)) DefTipos = ServicoEnviar;
  MontarAtributo();
  if (Traco::V2RpsIdComLote.Contem(Provedor) && !NFSe->NumeroLote.empty())
    Atributo = AtributoXml("Id", rps.Numero);

  g.Prefixo.clear();
  g.wGrupo(Traco::V2RaizSemAtributo.Contem(Provedor) ? std::string("Rps") : "Rps" + Atributo);

  // The identifier is composed, not read from one field: each provider's form.
  const std::string numero = Digitos(rps.Numero);
  std::string id;
  if (Traco::V2InfIDRpsNumeroSerie.Contem(Provedor)) {
    id = "rps" + numero + rps.Serie;
  } else {
    using F = Forma::TV2InfID;
    switch (Forma::V2InfIDDe(Provedor)) {
      case F::CnpjIMLoteNumero:
        id = Digitos(NFSe->Prestador.Cnpj) + Digitos(NFSe->Prestador.InscricaoMunicipal) +
             Digitos(NFSe->NumeroLote) + numero;
        break;
      case F::UmCnpjNumero:
        id = "1" + Digitos(NFSe->Prestador.Cnpj) +
             ZAVaUtil::InteiroComZeros(tv::StrToInt64Def(rps.Numero, 1), ZAVaUtil::Largura(16));
        break;
      case F::RPSNumeroSerieTipo:
        id = "RPS" + numero + rps.Serie + NFSeConversao::TipoRPSParaCodigo(rps.Tipo);
        break;
      case F::RpsNumero:
        id = "Rps" + numero;
        break;
      case F::rpsNumero:
        id = "rps" + numero;
        break;
      case F::Numero:
        id = numero;
        break;
      case F::Vazio:
        break;
      case F::Padrao:
        id = numero + rps.Serie;
        break;
    }
  }
  NFSe->InfID.ID = id;

  // Whole amounts without decimals only where the provider wants them, so
  // that a writer reused for another provider does not keep the setting.
  g.Opcoes.SuprimirDecimais = Traco::V2SemDecimais.Contem(Provedor);

  g.Prefixo = Prefixo4;
  GerarInfDeclaracaoPrestacaoServico();
  g.Prefixo.clear();
  g.wGrupo("/Rps");
  return SemAlertas();
}
