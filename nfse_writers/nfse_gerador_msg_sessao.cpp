// The session messages: authenticate the issuer, then end the session with
// the hash the provider returned.
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg_base.h"
#include "nfse_writers/nfse_gerador_msg_comum.h"

using namespace NFSeMensagem;

namespace NFSeGSessao {

// Iniciar and Concluir run for any provider, and the trait is tested twice: once to write the body
// and once to choose the result. A provider without sessions gets an empty string, not an empty
// frame.
std::string Gera_DadosMsgAbrirSessao(TNFSeGBase& m) {
  m.Iniciar();
  if (Traco::MsgSessao.Contem(m.Provedor)) {
    m.FGerador.Prefixo = m.Prefixo3;
    m.FGerador.wGrupo("autenticarContribuinte");
    m.FGerador.Prefixo = m.Prefixo4;
    // Minimum and maximum are both 14, so only a full CNPJ fits; an 11-digit CPF is outside the
    // range.
    m.FGerador.wCampo(K::tcStr, "#1", "identificacaoPrestador", 14, 14, 1, m.FCNPJ);
    m.wCampoCredencial(K::tcStr, "#2", "senha", 1, 14, 1, m.SenhaWeb);
    m.FGerador.Prefixo = m.Prefixo3;
    m.FGerador.wGrupo("/autenticarContribuinte");
  }
  const std::string texto = m.Concluir();
  return Traco::MsgSessao.Contem(m.Provedor) ? texto : std::string();
}

std::string Gera_DadosMsgFecharSessao(TNFSeGBase& m) {
  m.Iniciar();
  if (Traco::MsgSessao.Contem(m.Provedor)) {
    m.FGerador.Prefixo = m.Prefixo3;
    m.FGerador.wGrupo("finalizarSessao");
    m.FGerador.Prefixo = m.Prefixo4;
    // HashIdent must already hold the value returned when the session was opened, so this message
    // can only follow that exchange.
    m.wCampoCredencial(K::tcStr, "#1", "hashIdentificador", 1, 40, 1, m.HashIdent);
    m.FGerador.Prefixo = m.Prefixo3;
    m.FGerador.wGrupo("/finalizarSessao");
  }
  const std::string texto = m.Concluir();
  return Traco::MsgSessao.Contem(m.Provedor) ? texto : std::string();
}

}  // namespace NFSeGSessao
