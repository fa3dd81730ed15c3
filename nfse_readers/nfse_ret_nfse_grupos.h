#pragma once
// The group tags with which the NFS-e list answer reader finds the list, each
// NFS-e and the NFS-e's XML, in the order they are tried; generated from
// data/retorno_nfse_grupos.tsv.
#include <string_view>
#include <vector>

#include "nfse_model/nfse_conjunto_provedores.h"

namespace NFSeRetorno {

struct TGrupoRetorno {
  std::string_view Tag;
  // NFS-e groups: searched one level below the list level; XML elements:
  // the whole element, tags included, instead of its content.
  bool Extra;
  const TConjuntoProvedores* Provedores;  // a catalogue trait; nullptr: every provider
  // NFS-e groups: when the group holds elements of this name, it is a list
  // of them, and they are the NFS-e groups; empty: the group is one NFS-e.
  std::string_view Notas;

  bool ValePara(TnfseProvedor p) const { return !Provedores || Provedores->Contem(p); }
};

const std::vector<TGrupoRetorno>& GruposDeLista();
const std::vector<TGrupoRetorno>& GruposDeNFSe();
const std::vector<TGrupoRetorno>& ElementosDoXmlDaNFSe();

}  // namespace NFSeRetorno
