#pragma once
// Database values: the layer's error, NULL, a typed value and named parameters.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "helpers/core_types.h"

namespace tv::db {

// A failure of the database layer, with the server's message.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

struct Null {
  bool operator==(const Null&) const = default;
};

// One value read from or bound to the database.
class TDbValue {
 public:
  enum class Kind { Null, Integer, Float, Text, Boolean, DateTime, Currency };

  TDbValue() = default;
  TDbValue(Null) {}
  TDbValue(int v) : v_(int64_t{v}) {}
  TDbValue(int64_t v) : v_(v) {}
  TDbValue(double v) : v_(v) {}
  TDbValue(bool v) : v_(v) {}
  TDbValue(const char* v) : v_(std::string(v)) {}
  TDbValue(std::string v) : v_(std::move(v)) {}
  TDbValue(Currency v) : v_(v) {}
  static TDbValue DateTime(TDateTime v) {
    TDbValue r;
    r.v_ = DateBox{v};
    return r;
  }

  Kind kind() const;
  bool IsNull() const { return kind() == Kind::Null; }

  // Typed reads; Null reads as 0, "" or false. Text is converted strictly
  // (conversion errors carry the class library's texts).
  std::string AsString() const;
  int64_t AsInt64() const;
  int AsInteger() const;
  double AsFloat() const;
  Currency AsCurrency() const;  // four decimals, halves to even
  TDateTime AsDateTime() const;
  bool AsBoolean() const;

  bool operator==(const TDbValue& o) const { return v_ == o.v_; }

 private:
  struct DateBox {
    TDateTime d;
    bool operator==(const DateBox&) const = default;
  };
  std::variant<Null, int64_t, double, std::string, bool, DateBox, Currency> v_;
};

// Named parameters of one statement, in the order they first appear.
class TDbParams {
 public:
  void Set(const std::string& name, TDbValue value);  // name without ':'
  const TDbValue* Find(const std::string& name) const;
  bool Has(const std::string& name) const { return Find(name) != nullptr; }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::pair<std::string, TDbValue>> items_;
};

}  // namespace tv::db
