#include "nfse/nfse_notas_fiscais.h"

#include "nfse/zava_nfse.h"

void TNotasFiscais::Assinar(bool assinar) {
  (void)assinar;
  // Until the RPS generation is built nothing could be sent unprepared.
  FOwner.GerarException("A geração e assinatura dos RPS ainda não está disponível nesta versão da biblioteca");
}
