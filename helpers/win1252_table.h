#pragma once
// The generated Windows-1252 tables (win1252_table.cpp).
namespace tv::detail {

struct Win1252Pair {
  char32_t codePoint;
  unsigned char byte;
};

extern const char32_t kWin1252ToUnicode[256];
extern const Win1252Pair kUnicodeToWin1252High[32];

}  // namespace tv::detail
