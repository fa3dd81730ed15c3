#pragma once
// Substring search for long texts of markup, where the first character of
// most needles ('<') is everywhere and std::string_view::find stops at each.
#include <cstddef>
#include <string>
#include <string_view>

namespace tv {

// The first `agulha` in `texto` at `de` or later; npos when none or when
// `agulha` is empty.
size_t BuscarTexto(std::string_view texto, std::string_view agulha, size_t de = 0);
// The same, `agulha` being in upper case and texto's letters a to z counting
// as upper case (no other byte changes).
size_t BuscarTextoSemCaixa(std::string_view texto, std::string_view agulha, size_t de = 0);
// Every `de` replaced by `para`, which must not be longer, where the text
// stands: left to right, a replacement never read again, as a copying
// replace-all would; a text without `de` is left untouched.
void TrocarNoLugar(std::string& texto, std::string_view de, std::string_view para);

}  // namespace tv
