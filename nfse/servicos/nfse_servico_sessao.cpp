/*
 * Builds a session request on the service passed in, writing straight into its fields. Text
 * generation, signing and error reporting are delegated to the callbacks, so the opening and the
 * closing differ only in what they pass.
 */
#include "nfse/servicos/nfse_servico_sessao.h"

#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse/servicos/nfse_servico.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace NFSeServicos {

void MontarPedidoSessao(TNFSeServicoWS& s, TGeralConfNFSe& g, const TParamEnvelope& e, const std::string& xsd,
                        bool assinar, const std::string& funcionalidade,
                        const std::function<std::string(TNFSeG&)>& gerar,
                        const std::function<void(const std::string&)>& assinarDados,
                        const std::function<void(const std::string&)>& falhar) {
  NFSeServicos::CopiarSecaoEnvelope(s, e, xsd);
  TNFSeG gerador;
  // Prefixed before signing, because the signing callback may use TagGrupo as the element name. An
  // empty name stays empty instead of becoming a bare prefix.
  if (!s.TagGrupo.empty()) s.TagGrupo = s.Prefixo3 + s.TagGrupo;
  s.MontarTagIeTagF();
  s.ConfigurarGeradorDadosMsg(gerador);
  s.AplicarOpcoesGerador(gerador.Gerador().Opcoes);
  s.DadosMsg = s.TagI + gerar(gerador) + s.TagF;
  // Read after the text is generated, while the local builder still exists.
  s.IDLote = gerador.IdLote;
  if (assinar && !s.DadosMsg.empty()) assinarDados("Falha ao Assinar - " + funcionalidade + ": ");
  s.AjustarDeclaracaoDadosMsg(e.IncluiEncodingDados);
  s.DadosEnvelope = e.Envelope;
  // One empty part, the data or the envelope, is enough to report the operation as unavailable.
  if (s.DadosMsg.empty() || s.DadosEnvelope.empty())
    falhar("A funcionalidade [" + funcionalidade + "] não foi disponibilizada pelo provedor: " + g.xProvedor());
}

}  // namespace NFSeServicos
