#pragma once
// What every web-service operation of the NFS-e component is: a call of the
// provider seen by its owner through INFSeDono, with the inputs the facade
// hands to it, and the definition table that tells one operation's call
// frame from another's.
#include <string>

#include "helpers/core_types.h"
#include "nfse/base/nfse_webservices_base.h"

class INFSeDono;

// One operation of the facade: a web-service call of the provider that also
// carries what the facade hands to it and reads back from it.
class TNFSeServicoWS : public TNFSeWebService {
 public:
  TNFSeServicoWS(INFSeDono& owner, std::string funcionalidade);

  const std::string& Funcionalidade() const { return FFuncionalidade; }

  // Msg, Protocolo, HashIdent and LoteNaoProc (the provider has not
  // processed the batch yet) come from the call itself.
  std::string NumeroLote, NumeroRps, Serie, Tipo, NumeroNFSe, CNPJTomador, IMTomador, NomeInter, CNPJInter,
      IMInter, CodigoCancelamento, MotivoCancelamento, CodigoVerificacao;
  int qMaxRps = 0, Pagina = 0, CodMunicipioTOM = 0;
  bool Sincrono = false;
  TDateTime DataInicial = 0, DataFinal = 0;
  bool NotaRetornada = false;  // the synchronous answer carried the NFS-e

 private:
  std::string FFuncionalidade;
};

struct TConfigSoapAction;

// What tells one operation's call from another's: its name in the texts,
// status, layout, file suffixes, service and the provider's SOAP action.
struct TDefinicaoServico {
  const char* Funcionalidade;
  TStatusZAVaNFSe Status;
  TLayOutNFSe Layout;
  const char* ArqEnv;
  const char* ArqResp;
  const char* Servico;
  std::string TConfigSoapAction::*SoapAction;
};

// An operation whose call frame comes from its definition.
class TNFSeServicoDefinido : public TNFSeServicoWS {
 public:
  TNFSeServicoDefinido(INFSeDono& owner, const TDefinicaoServico& definicao);

  void Clear() override;

 protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  std::string GerarMensagemLog() override { return aMsg; }
  // The provider's changes of the SOAP action, before the base's.
  virtual void AjustarSoapAction() {}

  const TDefinicaoServico& FDefinicao;
};
