#pragma once
// Memory tables: rows in memory with cached updates.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/db_value.h"

namespace tv::db {

struct TDbField {
  std::string name;
  TDbValue::Kind kind = TDbValue::Kind::Text;
};

enum class TRowState { Unchanged, Modified, Inserted, Deleted };

// Rows held in memory: the result of a query, or a free-standing table.
// Rows can be edited; with cached updates the changes are kept (with their
// old values) until applied or cancelled.
class TMemTable {
 public:
  TMemTable() = default;
  virtual ~TMemTable() = default;

  void SetFields(std::vector<TDbField> fields);
  const std::vector<TDbField>& Fields() const { return fields_; }
  int FieldIndex(const std::string& name) const;  // -1 when absent (case-insensitive)
  int FieldCount() const { return static_cast<int>(fields_.size()); }

  // Navigation over the visible rows (deleted rows are hidden).
  int RecordCount() const;
  bool IsEmpty() const { return RecordCount() == 0; }
  void First();
  void Next();
  bool Eof() const;
  int RecNo() const { return cursor_; }

  // Current row.
  const TDbValue& Field(const std::string& name) const;
  const TDbValue& Field(int index) const;
  const TDbValue& OldValue(const std::string& name) const;
  TRowState RowState() const;

  // Editing: Append adds a row and makes it current; SetField changes the
  // current row; Delete hides it (kept with its old values for cached updates).
  void Append();
  void SetField(const std::string& name, TDbValue value);
  void Delete();
  void ClearRows();

  // The changed rows (modified, inserted, deleted) with their state.
  struct RowChange {
    TRowState state;
    std::vector<TDbValue> values;
    std::vector<TDbValue> old_values;
  };
  std::vector<RowChange> Changes() const;
  void CommitUpdates();  // forget the change marks: the current values stay
  void CancelUpdates();  // undo every change since the last commit

  // Adds the rows of another table whose field names match, by name.
  void CopyRowsFrom(const TMemTable& other);

 protected:
  struct Row {
    std::vector<TDbValue> values;
    std::vector<TDbValue> old_values;
    TRowState state = TRowState::Unchanged;
  };
  std::vector<TDbField> fields_;
  std::vector<Row> rows_;
  int cursor_ = 0;  // index into visible rows

  int VisibleToIndex(int visible) const;
  Row& CurrentRow();
  const Row& CurrentRow() const;
};

}  // namespace tv::db
