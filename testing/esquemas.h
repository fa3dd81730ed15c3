#pragma once
// The published schemas that the tests of several folders validate against
// (testing/xsd/): one copy each, so that a correction reaches every test.
// The schemas of a single folder's tests stay in that folder.
#include <filesystem>
#include <string_view>

#include "testing/source_folder.h"

namespace tv::testing {

// `relative` below testing/xsd/, e.g. "abrasf-2.02/nfse.xsd".
inline std::filesystem::path Esquema(std::string_view relative) {
  return SourcePath("testing/xsd") / relative;
}

}  // namespace tv::testing
