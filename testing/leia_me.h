#pragma once
// The README's command blocks that tests run as they stand: the indented
// lines between "<!-- marca -->" and "<!-- /marca -->", without the block's
// indentation (a block inside a list item is indented further).
#include <string>
#include <string_view>

namespace tv::testing {

// Empty when the markers are missing or prose stands between them.
std::string ComandosDoLeiaMe(const std::string& leiaMe, std::string_view marca);

}  // namespace tv::testing
