#pragma once
// Which class writes which layout: the one place that knows every layout
// writer.
#include <memory>

#include "nfse_model/nfse_tipos.h"

class TNFSeW;
class TNFSeWClass;

// The writer of a layout; the base writer for a layout without one.
std::unique_ptr<TNFSeWClass> CriarEscritorLayout(TLayOutXML layout, TNFSeW* ANFSeW);
