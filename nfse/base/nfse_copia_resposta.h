#pragma once
// The fields of an answer's NFS-e that the invoice it answers takes over
// (generated from data/copia_resposta_nfse.tsv).
#include "nfse_model/nfse_classes.h"

namespace NFSeResposta {

void CopiarCamposDaResposta(const TNFSe& de, TNFSe& para);

}  // namespace NFSeResposta
