/*
 * Hands out the default settings as a fresh copy, a shared mutable record or a shared constant
 * one.
 */
#include "helpers/format_settings.h"

namespace tv {

TFormatSettings DefaultFormatSettings() { return TFormatSettings{}; }

TFormatSettings& ProcessFormatSettings() {
  static TFormatSettings settings;
  return settings;
}

const TFormatSettings& BrazilianFormatSettings() {
  static const TFormatSettings settings;
  return settings;
}

}  // namespace tv
