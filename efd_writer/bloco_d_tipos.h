#pragma once
// Small value types of the block D record model.
#include <string>

// D190's CFOP: stores what it is given without the formatting signs
// ( ) , - . / and blanks ("5.353" -> "5353"); reads like a text.
class TCfopSemSinais {
 public:
  TCfopSemSinais() = default;
  TCfopSemSinais(const std::string& AValor) { *this = AValor; }  // NOLINT: assigned like a text
  TCfopSemSinais(const char* AValor) { *this = std::string(AValor); }  // NOLINT
  TCfopSemSinais& operator=(const std::string& AValor);
  TCfopSemSinais& operator=(const char* AValor) { return *this = std::string(AValor); }
  const std::string& str() const { return FValor; }
  operator const std::string&() const { return FValor; }  // NOLINT: reads like a text
  bool operator==(const std::string& AOutro) const { return FValor == AOutro; }

 private:
  std::string FValor;
};
