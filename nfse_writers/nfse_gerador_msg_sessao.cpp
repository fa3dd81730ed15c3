// The session messages: authenticate the issuer, then end the session with
// the hash the provider returned.
#include "nfse_writers/nfse_gerador_msg_sessao.h"

#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg_comum.h"

using namespace NFSeMensagem;

std::string TNFSeGSessao::Gera_DadosMsgAbrirSessao() {
  Iniciar();
  if (Traco::MsgSessao.Contem(Provedor)) {
    FGerador.Prefixo = Prefixo3;
    FGerador.wGrupo("autenticarContribuinte");
    FGerador.Prefixo = Prefixo4;
    FGerador.wCampo(K::tcStr, "#1", "identificacaoPrestador", 14, 14, 1, FCNPJ);
    wCampoCredencial(K::tcStr, "#2", "senha", 1, 14, 1, SenhaWeb);
    FGerador.Prefixo = Prefixo3;
    FGerador.wGrupo("/autenticarContribuinte");
  }
  const std::string texto = Concluir();
  return Traco::MsgSessao.Contem(Provedor) ? texto : std::string();
}

std::string TNFSeGSessao::Gera_DadosMsgFecharSessao() {
  Iniciar();
  if (Traco::MsgSessao.Contem(Provedor)) {
    FGerador.Prefixo = Prefixo3;
    FGerador.wGrupo("finalizarSessao");
    FGerador.Prefixo = Prefixo4;
    wCampoCredencial(K::tcStr, "#1", "hashIdentificador", 1, 40, 1, HashIdent);
    FGerador.Prefixo = Prefixo3;
    FGerador.wGrupo("/finalizarSessao");
  }
  const std::string texto = Concluir();
  return Traco::MsgSessao.Contem(Provedor) ? texto : std::string();
}
