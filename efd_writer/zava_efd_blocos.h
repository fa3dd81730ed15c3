#pragma once
// Code enumerations of the EFD writer, their conversions, the writer's
// exceptions and the base of the block-opening records. The enumerations and
// converters themselves are generated from data/enumeracoes.tsv and
// data/conversoes_*.tsv (see tools/gen_enumeracoes.py).
#include <cstdint>
#include <string>

#include "helpers/core_types.h"

// Raised by the line buffer and the formatters.
class EZAVaTXTClassErro : public Exception {
 public:
  using Exception::Exception;
};

class EZAVaSPEDException : public Exception {
 public:
  using Exception::Exception;
};

// Raised by the writer component, the code conversions and part of the
// record-creating operations of the blocks.
class EZAVaSPEDFiscalException : public EZAVaSPEDException {
 public:
  using EZAVaSPEDException::EZAVaSPEDException;
};

// The owning record lists' error for an index outside 0 .. Count-1
// ("List index out of bounds (5)").
class EListError : public Exception {
 public:
  using Exception::Exception;
};

#include "efd_writer/zava_efd_blocos_enums.h"

// Base of the opening records 0001, 1001, B001, C001, D001, E001, G001, H001,
// K001 and 9001.
struct TOpenBlocos {
  TZAVaIndMov IND_MOV = imComDados;
};

namespace ZAVaEFDBlocos {
// Decimal digits with an optional sign, nothing else, within 32 bits.
bool LerInteiro(const std::string& ATexto, int64_t& AValor);
}  // namespace ZAVaEFDBlocos
