#pragma once
// The provider's sessions (some providers' batch send runs inside one):
// opening one keeps the session identifier the answer returns in HashIdent;
// closing it sends that identifier back. Both save their files under the
// batch number and build their request alike, through MontarPedidoSessao.
#include <functional>
#include <string>

class TGeralConfNFSe;
class TNFSeG;
class TNFSeServicoWS;
struct TParamEnvelope;

namespace NFSeServicos {

// The data part of a session request, the same steps for opening and
// closing: the section's names, the generator's text between TagI and TagF,
// then the signature when the provider asks for it and the envelope. The
// service hands in what only it may do (sign, fail).
void MontarPedidoSessao(TNFSeServicoWS& s, TGeralConfNFSe& g, const TParamEnvelope& e, const std::string& xsd,
                        bool assinar, const std::string& funcionalidade,
                        const std::function<std::string(TNFSeG&)>& gerar,
                        const std::function<void(const std::string&)>& assinarDados,
                        const std::function<void(const std::string&)>& falhar);

}  // namespace NFSeServicos
