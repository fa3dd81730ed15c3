// The ABRASF version 1 RPS. The groups and fields, with the traits of the
// provider catalogue that gate, rename or move them, are rows of
// nfse_model/data/campos_abrasf_v1.tsv, generated into the writer's routines;
// what stays here is no field: the root with its namespace attribute, the
// RPS identifier, the record adjustment after writing, and the conditions
// and values that the table's rows name.
#include "nfse_writers/nfsew_abrasf_v1.h"

#include "dfe/base/dfe_auxiliar.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfsew_comum.h"

using namespace NFSeEscrita;

namespace {

std::string Digitos(std::string_view s) { return ZAVaUtil::SomenteDigitos(s); }

}  // namespace

bool TNFSeW_ABRASFv1::GerarXml() {
  TGerador& g = Gerador;
  const TIdentificacaoRps& rps = NFSe->IdentificacaoRps;
  IniciarDocumento();
  g.Opcoes.DecimalChar = '.';

  if (Traco::V1DefTiposServicoEnviar.Contem(Provedor)) {
    DefTipos = ServicoEnviar;
  } else if (Traco::V1SemDefTipos.Contem(Provedor)) {
    DefTipos.clear();
  }
  MontarAtributo();
  if (Traco::V1RpsIdComLote.Contem(Provedor) && !NFSe->NumeroLote.empty())
    Atributo = AtributoXml("Id", rps.Numero);

  g.Prefixo.clear();
  g.wGrupo(Traco::V1RaizSemAtributo.Contem(Provedor) ? std::string("Rps") : "Rps" + Atributo);

  if (Traco::V1InfIDRpsNumero.Contem(Provedor)) {
    NFSe->InfID.ID = "rps" + Digitos(rps.Numero);
  } else {
    NFSe->InfID.ID = Digitos(rps.Numero) + rps.Serie;
  }

  g.Prefixo = Prefixo4;
  GerarInfRps();
  g.Prefixo.clear();
  g.wGrupo("/Rps");
  g.gtAjustarRegistros(NFSe->InfID.ID);
  return SemAlertas();
}

double TNFSeW_ABRASFv1::AliquotaCentesimo() const { return NFSe->Servico.Valores.Aliquota / 100; }

std::string TNFSeW_ABRASFv1::ItemSemZeroInicial() const {
  std::string item = NFSe->Servico.ItemListaServico;
  if (!item.empty() && item[0] == '0') item.erase(0, 1);
  return item;
}

bool TNFSeW_ABRASFv1::DiscriminacaoTextoLivre() const {
  const std::string& municipio = NFSe->PrestadorServico.Endereco.CodigoMunicipio;
  return Municipios::V1DiscriminacaoTextoLivre.Contem(municipio);
}

std::string TNFSeW_ABRASFv1::DiscriminacaoEscapada() const {
  // Still escaped, so that a description holding '&' or '<' keeps the
  // document well-formed.
  return DFeAuxiliar::PrepararTextoXml(
      false, DiscriminacaoComQuebras(NFSe->Servico.Discriminacao, QuebradeLinha), false, true,
      Gerador.Opcoes.QuebraLinha);
}

void TNFSeW_ABRASFv1::AlertarItensServico() {
  if (NFSe->Servico.ItemServico.Count() > 10)
    Gerador.wAlerta("#33a", "ItensServico", "Quantidade de Itens na lista",
                    "Número de ocorrências maior que o máximo permitido - Máximo 10");
}

bool TNFSeW_ABRASFv1::IdentificacaoTomadorEscrita() const {
  const TDadosTomador& t = NFSe->Tomador;
  const TIdentificacaoTomador& idt = t.IdentificacaoTomador;
  return Traco::V1IdentificacaoTomadorSempre.Contem(Provedor) ||
         (t.Endereco.UF != "EX" && (!idt.CpfCnpj.empty() || !idt.InscricaoMunicipal.empty() ||
                                    !idt.InscricaoEstadual.empty()));
}

bool TNFSeW_ABRASFv1::EnderecoTomadorInformado() const {
  const TEndereco& e = NFSe->Tomador.Endereco;
  return !e.Endereco.empty() || !e.Numero.empty() || !e.Bairro.empty() ||
         !e.CodigoMunicipio.empty() || !e.UF.empty() || !e.CEP.empty();
}

bool TNFSeW_ABRASFv1::ComParcelas() const { return NFSe->CondicaoPagamento.QtdParcela > 0; }

std::string TNFSeW_ABRASFv1::GrupoConstrucaoCivil() const {
  return Traco::V1GrupoConstrucaoCivil.Contem(Provedor) ? "ConstrucaoCivil" : "ContrucaoCivil";
}
