#pragma once
// TWebServices: one service object per web-service operation of the NFS-e
// component, and the operations that fill a service's inputs, run it and
// turn a failed run into the component's exception with the service's
// message; after sends and cancellations it may run the follow-up queries
// the provider needs. The services keep their inputs between calls.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "helpers/core_types.h"
#include "nfse/servicos/nfse_servico.h"

class INFSeDono;

class TWebServices {
 public:
  explicit TWebServices(INFSeDono& owner);
  ~TWebServices();
  TWebServices(const TWebServices&) = delete;
  TWebServices& operator=(const TWebServices&) = delete;

  INFSeDono& Dono() { return FOwner; }
  TNFSeServicoWS& GerarLoteRPS() { return *FGerarLoteRPS; }
  TNFSeServicoWS& EnviarLoteRPS() { return *FEnviarLoteRPS; }
  TNFSeServicoWS& TesteEnvioLoteRPS() { return *FTesteEnvioLoteRPS; }
  TNFSeServicoWS& EnviarSincrono() { return *FEnviarSincrono; }
  TNFSeServicoWS& GerarNFSe() { return *FGerarNFSe; }
  TNFSeServicoWS& ConsSitLoteRPS() { return *FConsSitLoteRPS; }
  TNFSeServicoWS& ConsLote() { return *FConsLote; }
  TNFSeServicoWS& ConsNFSeRps() { return *FConsNFSeRps; }
  TNFSeServicoWS& ConsNFSe() { return *FConsNFSe; }
  TNFSeServicoWS& CancNFSe() { return *FCancNFSe; }
  TNFSeServicoWS& SubNFSe() { return *FSubNFSe; }
  TNFSeServicoWS& AbrirSessao() { return *FAbrirSessao; }
  TNFSeServicoWS& FecharSessao() { return *FFecharSessao; }
  TNFSeServicoWS& EnvioWebService() { return *FEnvioWebService; }

  // The slot of a service by its property name ("EnviarSincrono", ...);
  // nullptr for another name. The operations' own classes take their place
  // there as they are built, and tests put doubles there.
  std::unique_ptr<TNFSeServicoWS>* Servico(const std::string& nome);

  // The waits of the follow-up queries and repetitions; tests replace it.
  std::function<void(uint32_t ms)> Aguardar;
  // Waits through Aguardar when it is set.
  void Esperar(uint32_t ms);

  bool GeraLote(const std::string& ALote, int AqMaxRps, bool ASincrono);
  bool GeraLote(int ALote, int AqMaxRps, bool ASincrono) { return GeraLote(std::to_string(ALote), AqMaxRps, ASincrono); }
  bool Envia(const std::string& ALote);
  bool Envia(int ALote) { return Envia(std::to_string(ALote)); }
  bool EnviaSincrono(const std::string& ALote);
  bool EnviaSincrono(int ALote) { return EnviaSincrono(std::to_string(ALote)); }
  bool TestaEnvio(const std::string& ALote);
  bool Gera(const std::string& ARps, const std::string& ALote);
  bool Gera(int ARps, int ALote) { return Gera(std::to_string(ARps), std::to_string(ALote)); }
  bool ConsultaSituacao(const std::string& AProtocolo, const std::string& ANumLote);
  bool ConsultaLoteRps(const std::string& ANumLote, const std::string& AProtocolo);
  bool ConsultaNFSeporRps(const std::string& ANumero, const std::string& ASerie, const std::string& ATipo,
                          const std::string& ANumLote, int ACodMunicipioTOM);
  bool ConsultaNFSe(TDateTime ADataInicial, TDateTime ADataFinal, const std::string& NumeroNFSe, int APagina,
                    const std::string& ACNPJTomador, const std::string& AIMTomador, const std::string& ANomeInter,
                    const std::string& ACNPJInter, const std::string& AIMInter, const std::string& ASerie,
                    const std::string& ANumLote);
  bool CancelaNFSe(const std::string& ACodigoCancelamento, const std::string& ANumeroNFSe,
                   const std::string& AMotivoCancelamento, const std::string& ANumLote,
                   const std::string& ACodigoVerificacao);
  bool SubstituiNFSe(const std::string& ACodigoCancelamento, const std::string& ANumeroNFSe,
                     const std::string& AMotivoCancelamento);

 private:
  // Runs the service; a failed run raises with its message (false when a
  // log handler took the error).
  bool Rodar(TNFSeServicoWS& servico);
  // Raises with the message through the component; false when its log
  // handler took the error.
  bool Falhar(const std::string& msg);
  bool ConsultaLoteComRepeticoes(bool repetir);

  INFSeDono& FOwner;
  std::unique_ptr<TNFSeServicoWS> FGerarLoteRPS, FEnviarLoteRPS, FEnviarSincrono, FGerarNFSe, FConsSitLoteRPS,
      FConsLote, FConsNFSeRps, FConsNFSe, FCancNFSe, FSubNFSe, FAbrirSessao, FFecharSessao, FEnvioWebService,
      FTesteEnvioLoteRPS;
};
