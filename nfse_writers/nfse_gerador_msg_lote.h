#pragma once
// The messages that carry RPS: batch send, synchronous send and generate.
#include <string>

#include "nfse_writers/nfse_gerador_msg_base.h"

class TNFSeGLote : public virtual TNFSeGBase {
 public:
  std::string Gera_DadosMsgEnviarLote();
  std::string Gera_DadosMsgEnviarSincrono();
  std::string Gera_DadosMsgGerarNFSe();

 private:
  // The batch text of Gera_DadosMsgEnviarLote without the frame.
  void GerarEnviarLote();
  // The batch forms of GerarEnviarLote, one per form of the provider catalogue.
  void EnviarLotePadrao();
  void EnviarLoteDSF();
  void EnviarLoteEquiplano();
  void EnviarLoteAgili();
  void EnviarLoteEL();
  void EnviarLoteInfisc();
  void EnviarLoteNFSeBrasil();
  void EnviarLoteCONAM();
  void EnviarLoteGoverna();
  void EnviarLoteSP();
  void EnviarLoteSoNotas();
  void EnviarLoteLoteRpsPrestador();
  void EnviarLoteAssessorPublico();
  void EnviarLoteGeisWeb();
};
