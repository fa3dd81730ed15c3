#pragma once
// The NFS-e vocabulary: code conversions of the record's coded fields, the
// provider maps and the web-service operations, with the texts of
// nfse_conversao_textos.h (the cleaning of answer texts, the long NFS-e key
// and the external service-description file). Free functions without state;
// none raises.
#include <string>
#include <string_view>

#include "nfse_model/nfse_conversao_gen.h"
#include "nfse_model/nfse_conversao_textos.h"
#include "nfse_model/nfse_tipos.h"

namespace NFSeConversao {

// Provider by the name the municipalities file writes (letter case ignored,
// no trimming); kSemProvedor with ok false for an unknown name.
TnfseProvedor NomeParaProvedor(bool& ok, std::string_view nome);
TLayOutXML ProvedorParaLayOutXML(TnfseProvedor provedor);
TVersaoNFSe ProvedorParaVersaoNFSe(TnfseProvedor provedor);
// "1.00", "1.10", "2.00"; ve100 with ok false for anything else.
TVersaoNFSe CodigoParaVersaoNFSe(bool& ok, std::string_view codigo);
double VersaoNFSeParaNumero(TVersaoNFSe versao);

std::string LayOutNFSeParaServico(TLayOutNFSe layout);
// LayNfseRecepcaoLote with ok false for an unknown service name.
TLayOutNFSe ServicoParaLayOutNFSe(bool& ok, std::string_view servico);
TSchemaNFSe LayOutNFSeParaSchemaNFSe(TLayOutNFSe layout);
std::string LayOutNFSeParaDescricao(TLayOutNFSe layout);
// The value name without "sch": "Erro", "NFSe", "ConsNFSe", ...
std::string SchemaNFSeParaTexto(TSchemaNFSe schema);
// The schema group's name of a service name; "" for an unknown service
// (the plain chain would give the first operation's group).
std::string ServicoParaSchemaNFSe(std::string_view servico);

}  // namespace NFSeConversao
