#pragma once
// Write events and the C100 check event that a host can attach to the writer
// (the program itself attaches none). Before/after events are called with an
// empty line: a non-empty answer is added as a line (closed with the
// delimiter, counted in its block and in block 9). A per-record event gets
// the record's line without its closing delimiter and may change it.
#include <functional>

#include "efd_writer/zava_txt_class.h"

class TRegistroC100;

// (ARegistro, var AAbortar): setting AAbortar skips that C100 and its children.
using TCheckRegistroEvent = std::function<void(TRegistroC100& ARegistro, bool& AAbortar)>;

struct TEventsBloco_0 {
  TWriteRegistroEvent OnBeforeWriteRegistro0000, OnBeforeWriteRegistro0200, OnBeforeWriteRegistro0206,
      OnBeforeWriteRegistro0500, OnBeforeWriteRegistro0600, OnBeforeWriteRegistro0990;
  TWriteRegistroEvent OnWriteRegistro0000, OnWriteRegistro0200, OnWriteRegistro0206, OnWriteRegistro0500,
      OnWriteRegistro0600, OnWriteRegistro0990;
  TWriteRegistroEvent OnAfterWriteRegistro0000, OnAfterWriteRegistro0200, OnAfterWriteRegistro0206,
      OnAfterWriteRegistro0500, OnAfterWriteRegistro0600, OnAfterWriteRegistro0990;
};

struct TEventsBloco_B {};

struct TEventsBloco_C {
  TWriteRegistroEvent OnBeforeWriteRegistroC111, OnBeforeWriteRegistroC120, OnBeforeWriteRegistroC170,
      OnBeforeWriteRegistroC470, OnBeforeWriteRegistroC465, OnBeforeWriteRegistroC510;
  TWriteRegistroEvent OnWriteRegistroC111, OnWriteRegistroC120, OnWriteRegistroC170, OnWriteRegistroC460,
      OnWriteRegistroC465, OnWriteRegistroC470, OnWriteRegistroC510;
  TWriteRegistroEvent OnAfterWriteRegistroC111, OnAfterWriteRegistroC120, OnAfterWriteRegistroC170,
      OnAfterWriteRegistroC465, OnAfterWriteRegistroC470, OnAfterWriteRegistroC510;

  // No event is attached.
  bool Nenhum() const {
    for (const TWriteRegistroEvent* e :
         {&OnBeforeWriteRegistroC111, &OnBeforeWriteRegistroC120, &OnBeforeWriteRegistroC170,
          &OnBeforeWriteRegistroC470, &OnBeforeWriteRegistroC465, &OnBeforeWriteRegistroC510, &OnWriteRegistroC111,
          &OnWriteRegistroC120, &OnWriteRegistroC170, &OnWriteRegistroC460, &OnWriteRegistroC465,
          &OnWriteRegistroC470, &OnWriteRegistroC510, &OnAfterWriteRegistroC111, &OnAfterWriteRegistroC120,
          &OnAfterWriteRegistroC170, &OnAfterWriteRegistroC465, &OnAfterWriteRegistroC470,
          &OnAfterWriteRegistroC510})
      if (*e) return false;
    return true;
  }
};
// An event added above must be in Nenhum too.
static_assert(sizeof(TEventsBloco_C) == 19 * sizeof(TWriteRegistroEvent));

struct TEventsBloco_D {
  TWriteRegistroEvent OnBeforeWriteRegistroD100, OnBeforeWriteRegistroD110, OnBeforeWriteRegistroD510;
  TWriteRegistroEvent OnWriteRegistroD100, OnWriteRegistroD110, OnWriteRegistroD510;
  TWriteRegistroEvent OnAfterWriteRegistroD100, OnAfterWriteRegistroD110, OnAfterWriteRegistroD510;
};

struct TEventsBloco_E {
  TWriteRegistroEvent OnBeforeWriteRegistroE990, OnWriteRegistroE990, OnAfterWriteRegistroE990;
};

struct TChecksBloco_C {
  TCheckRegistroEvent OnCheckRegistroC100;
};
