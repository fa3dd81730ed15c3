// The state that every part of an NFS-e web-service call shares, and the
// settings it reads for the issuer's credentials.
#include "nfse/base/nfse_webservices_estado.h"

#include "helpers/utf8.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse_readers/nfse_ret_nfse.h"

namespace {

std::string Aparado(std::string_view t) { return std::string(tv::Trim(t)); }

}  // namespace

TNFSeWebServiceEstado::TNFSeWebServiceEstado(INFSeDono& AOwner, TNotasFiscais* ANotasFiscais)
    : TDFeWebService(&AOwner.ComponenteDFe()), NotasFiscais(ANotasFiscais), FOwner(AOwner) {}

// Defined here, where TRetornoNFSe is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TNFSeWebServiceEstado::~TNFSeWebServiceEstado() = default;

// The stored positions go together with the reader, since both describe the last answer. The
// request texts and Protocolo are not reset here.
void TNFSeWebServiceEstado::Clear() {
  TDFeWebService::Clear();
  RetornoNFSe.reset();
  NotasAtualizadas.clear();
}

TConfiguracoesNFSe& TNFSeWebServiceEstado::ConfiguracoesNFSe() { return FOwner.Configuracoes(); }

bool TNFSeWebServiceEstado::Producao() const {
  return FOwner.Configuracoes().WebServices().Ambiente == TDFeTipoAmbiente::taProducao;
}

// The issuer's user comes first, then the general one. Both are trimmed, so a value of blanks
// counts as missing.
std::string TNFSeWebServiceEstado::UsuarioWeb() const {
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const std::string u = Aparado(g.Emitente().WebUser);
  return u.empty() ? Aparado(g.UserWeb) : u;
}

// Chosen independently of UsuarioWeb, so the user and the password can come from different
// settings.
std::string TNFSeWebServiceEstado::SenhaWeb() const {
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const std::string s = Aparado(g.Emitente().WebSenha);
  return s.empty() ? Aparado(g.SenhaWeb()) : s;
}

void TNFSeWebServiceEstado::FaltaPropriedade(const std::string& propriedade) {
  GerarErro("O provedor " + FOwner.Configuracoes().Geral().xProvedor() +
            " necessita que a propriedade: Configuracoes.Geral.Emitente." + propriedade + " seja informada.");
}
