#pragma once
// The order of the 9900 entries of each block (generated from data/ordem_9900.tsv):
// the opening record first, the closing record last.
namespace ZAVaEFD {
// ABloco is '0', 'B', 'C', 'D', 'E', 'G', 'H', 'K', '1' or '9'.
const char* const* Ordem9900(char ABloco, int& AQuantidade);
}  // namespace ZAVaEFD
