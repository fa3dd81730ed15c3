/*
 * Reads dates and descriptions without letting bad text stop a generation, and writes two XML
 * groups that several layouts share. The group functions write straight into the generator they
 * are given, under whatever prefix it has at that moment.
 */
#include "nfse_writers/nfsew_comum.h"

#include "dfe/base/dfe_variante.h"
#include "dfe/base/gerador.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"

namespace NFSeEscrita {

TDateTime DataDoTexto(std::string_view texto) {
  try {
    return TDFeVariante(texto).AsDateTime();
  } catch (const EConvertError&) {
    return 0;
  }
}

std::string DiscriminacaoComQuebras(std::string_view texto, std::string_view quebra) {
  return ZAVaUtil::SubstituirTodas(texto, ";", quebra);
}

}  // namespace NFSeEscrita

namespace NFSeEscrita {

void GerarCpfCnpj(TGerador& g, std::string_view id, std::string_view digitos) {
  g.wGrupo("CpfCnpj");
  // The length is taken as it stands, so callers pass bare digits: 11 or fewer, even none, go to
  // Cpf.
  if (digitos.size() > 11) {
    g.wCampo(K::tcStr, id, "Cnpj", 14, 14, 1, digitos, "CNPJ(MF)");
  } else {
    g.wCampo(K::tcStr, id, "Cpf", 11, 11, 1, digitos, "CPF");
  }
  g.wGrupo("/CpfCnpj");
}

void GerarRpsSubstituido(TGerador& g, const TIdentificacaoRps& sub) {
  // Tests the number as given, before its non-digits are removed.
  if (sub.Numero.empty()) return;
  g.wGrupo("RpsSubstituido");
  g.wCampo(K::tcStr, "#10", "Numero", 1, 15, 1, ZAVaUtil::SomenteDigitos(sub.Numero),
           "Numero do RPS Substituido");
  g.wCampo(K::tcStr, "#11", "Serie", 1, 5, 1, sub.Serie, "Serie do RPS Substituido");
  g.wCampo(K::tcStr, "#12", "Tipo", 1, 1, 1, NFSeConversao::TipoRPSParaCodigo(sub.Tipo),
           "Tipo do RPS Substituido");
  g.wGrupo("/RpsSubstituido");
}

}  // namespace NFSeEscrita
