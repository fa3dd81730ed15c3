/*
 * Keeps a block's registered fixed records in step with its clearing and fills in the line count
 * of its closing record.
 */
#include "efd_writer/zava_bloco_sped.h"

#include <string>

void TBlocoSPED::Registrar(TRegistroFixoBase& AFixo, bool AEncerramento) {
  FFixos.push_back(&AFixo);
  if (AEncerramento) FEncerramento = &AFixo;
}

void TBlocoSPED::LimpaRegistros() {
  for (TRegistroFixoBase* f : FFixos) f->Liberar();
  TZAVaSPED::LimpaRegistros();
  for (TRegistroFixoBase* f : FFixos) f->Criar();
}

void TBlocoSPED::ZerarEncerramento() {
  if (int* q = FEncerramento ? FEncerramento->Contagem() : nullptr) *q = 0;
}

void TBlocoSPED::GravaEncerramento(std::string_view ACodigo, const TWriteRegistroEvent& AAntes,
                                   const TWriteRegistroEvent& ANaLinha, const TWriteRegistroEvent& ADepois) {
  int* qtd = FEncerramento ? FEncerramento->Contagem() : nullptr;
  if (!qtd) return;
  EventoLinha(AAntes);
  // Asked before counting because its line is part of the count: 10 lines written so far plus a
  // valid answer give 12.
  const std::string depois = PerguntarLinha(ADepois);
  *qtd = LinhasGravadas() + 1 + (LinhaValida(depois) ? 1 : 0);
  Linha(ACodigo).N(*qtd);
  GravaLinha(ANaLinha);
  Add(depois, true);
}
