#pragma once
// The key tables of the library settings file, "Cidades.ini" and the provider
// files, the envelope defaults and the service URL of each layout (generated
// from nfse/data into nfse_tabelas_gen.cpp).
#include <cstddef>

#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_mensagens_gen.h"

namespace NFSeTabelas {

struct TChavePomerix {
  const char* secao;
  const char* chave;
  bool inteiro;
  const char* padrao;
};

struct TChaveCidade {
  const char* chave;
  const char* padrao;
  std::string TDadosMunicipio::*campo;
};

template <class R>
struct TChaveTexto {
  const char* chave;
  std::string R::*campo;
};

template <class R>
struct TChaveFlag {
  const char* chave;
  bool R::*campo;
  bool padrao;
};

struct TChaveURL {
  const char* chave;
  std::string TConfigURL::*homologacao;
  std::string TConfigURL::*producao;
};

struct TURLPorLayout {
  TLayOutNFSe layout;
  std::string TConfigURL::*homologacao;
  std::string TConfigURL::*producao;
};

struct TEnvelopePadrao {
  const char* secao;
  TParamEnvelope TConfigEnvelope::*envelope;
  const char* TagGrupo;
  const char* TagElemento;
  const char* DocElemento;
  const char* InfElemento;
};

#define NFSE_TABELA(tipo, nome) \
  extern const tipo nome[];     \
  extern const size_t nome##Count;
NFSE_TABELA(TChavePomerix, kPomerixIni)
NFSE_TABELA(TChaveCidade, kCidades)
NFSE_TABELA(TChaveTexto<TConfigGeral>, kGeralTextos)
NFSE_TABELA(TChaveFlag<TConfigGeral>, kGeralFlags)
NFSE_TABELA(TChaveFlag<TConfigRemover>, kRemover)
NFSE_TABELA(TChaveFlag<TConfigAssinar>, kAssinar)
NFSE_TABELA(TChaveTexto<TConfigSchemas>, kSchemas)
NFSE_TABELA(TChaveTexto<TConfigGrupoMsgRet>, kGrupoMsgRet)
NFSE_TABELA(TChaveTexto<TConfigSoapAction>, kSoapActions)
NFSE_TABELA(TChaveURL, kURLs)
NFSE_TABELA(TURLPorLayout, kURLsPorLayout)
NFSE_TABELA(TEnvelopePadrao, kEnvelopes)
#undef NFSE_TABELA

// The row of a key of "Pomerix.ini"; nullptr for a key it does not list.
const TChavePomerix* ChavePomerix(const char* secao, const char* chave);

}  // namespace NFSeTabelas
