/*
 * Keeps rows in memory together with a state and, once changed, their earlier values. The cursor
 * counts visible rows only, so access to the current row goes through a translation to the real
 * position that skips deleted ones. Edits mark rows, Changes reports them, and then CommitUpdates
 * accepts or CancelUpdates reverts them.
 */
#include <stdexcept>

#include "platform/db/db_memtable.h"
#include "platform/db/db_internal.h"

namespace tv::db {

namespace {
// Field and OldValue return references, so a value that is absent needs an object that outlives
// the call.
const TDbValue kNull;
}

// Row values are matched to fields by position, so existing rows cannot survive a new field list.
void TMemTable::SetFields(std::vector<TDbField> fields) {
  fields_ = std::move(fields);
  rows_.clear();
  cursor_ = 0;
}

int TMemTable::FieldIndex(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (detail::SameText(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

int TMemTable::RecordCount() const {
  int n = 0;
  for (const Row& r : rows_)
    if (r.state != TRowState::Deleted) ++n;
  return n;
}

void TMemTable::First() { cursor_ = 0; }
void TMemTable::Next() {
  if (!Eof()) ++cursor_;
}
bool TMemTable::Eof() const { return cursor_ >= RecordCount(); }

// With states Unchanged, Deleted, Unchanged, visible row 1 is index 2. Returns -1 past the end,
// which CurrentRow turns into an exception.
int TMemTable::VisibleToIndex(int visible) const {
  int n = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].state == TRowState::Deleted) continue;
    if (n == visible) return static_cast<int>(i);
    ++n;
  }
  return -1;
}

TMemTable::Row& TMemTable::CurrentRow() {
  int i = VisibleToIndex(cursor_);
  if (i < 0) throw EDatabaseError("Nenhum registro atual.");
  return rows_[i];
}
const TMemTable::Row& TMemTable::CurrentRow() const {
  // The cast is sound because the non-const overload modifies nothing itself.
  return const_cast<TMemTable*>(this)->CurrentRow();
}

const TDbValue& TMemTable::Field(const std::string& name) const {
  int f = FieldIndex(name);
  if (f < 0) throw EDatabaseError("Campo '" + name + "' não encontrado.");
  return Field(f);
}

const TDbValue& TMemTable::Field(int index) const {
  if (index < 0 || index >= FieldCount()) throw EDatabaseError("Campo fora dos limites.");
  const Row& r = CurrentRow();
  return index < static_cast<int>(r.values.size()) ? r.values[index] : kNull;
}

const TDbValue& TMemTable::OldValue(const std::string& name) const {
  int f = FieldIndex(name);
  if (f < 0) throw EDatabaseError("Campo '" + name + "' não encontrado.");
  const Row& r = CurrentRow();
  // Unchanged and inserted rows carry no old values and therefore yield the null value.
  return f < static_cast<int>(r.old_values.size()) ? r.old_values[f] : kNull;
}

TRowState TMemTable::RowState() const { return CurrentRow().state; }

void TMemTable::Append() {
  Row r;
  r.values.resize(fields_.size());
  r.state = TRowState::Inserted;
  rows_.push_back(std::move(r));
  cursor_ = RecordCount() - 1;
}

void TMemTable::SetField(const std::string& name, TDbValue value) {
  int f = FieldIndex(name);
  if (f < 0) throw EDatabaseError("Campo '" + name + "' não encontrado.");
  Row& r = CurrentRow();
  // Only the first edit takes the snapshot, so later edits keep the original values. Inserted rows
  // stay Inserted and need none.
  if (r.state == TRowState::Unchanged) {
    r.old_values = r.values;
    r.state = TRowState::Modified;
  }
  r.values[f] = std::move(value);
}

void TMemTable::Delete() {
  Row& r = CurrentRow();
  // An inserted row has no earlier state to restore or delete, so it is really removed; others are
  // only hidden.
  if (r.state == TRowState::Inserted) {
    rows_.erase(rows_.begin() + VisibleToIndex(cursor_));
  } else {
    // A modified row already holds its original values, which must not be overwritten by the
    // edited ones.
    if (r.state == TRowState::Unchanged) r.old_values = r.values;
    r.state = TRowState::Deleted;
  }
  // Deleting the last of three rows moves the cursor from 2 to 1; deleting the middle one leaves
  // it at 1, now on the following row.
  if (cursor_ > 0 && cursor_ >= RecordCount()) --cursor_;
}

void TMemTable::ClearRows() {
  rows_.clear();
  cursor_ = 0;
}

std::vector<TMemTable::RowChange> TMemTable::Changes() const {
  std::vector<RowChange> out;
  for (const Row& r : rows_)
    if (r.state != TRowState::Unchanged) out.push_back({r.state, r.values, r.old_values});
  return out;
}

void TMemTable::CommitUpdates() {
  std::vector<Row> kept;
  for (Row& r : rows_) {
    if (r.state == TRowState::Deleted) continue;
    r.state = TRowState::Unchanged;
    r.old_values.clear();
    kept.push_back(std::move(r));
  }
  rows_ = std::move(kept);
  if (cursor_ >= RecordCount()) cursor_ = 0;
}

// Drops inserted rows and brings modified and deleted ones back from their old values. The set of
// visible rows may change, so the cursor restarts.
void TMemTable::CancelUpdates() {
  std::vector<Row> kept;
  for (Row& r : rows_) {
    if (r.state == TRowState::Inserted) continue;
    if (r.state != TRowState::Unchanged) r.values = r.old_values;
    r.state = TRowState::Unchanged;
    r.old_values.clear();
    kept.push_back(std::move(r));
  }
  rows_ = std::move(kept);
  cursor_ = 0;
}

// Copied rows arrive as Unchanged, so Changes does not report them. Fields without a counterpart
// keep the default value.
void TMemTable::CopyRowsFrom(const TMemTable& other) {
  std::vector<int> map(fields_.size(), -1);
  for (size_t i = 0; i < fields_.size(); ++i) map[i] = other.FieldIndex(fields_[i].name);
  for (const Row& src : other.rows_) {
    if (src.state == TRowState::Deleted) continue;
    Row r;
    r.values.resize(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i)
      if (map[i] >= 0 && map[i] < static_cast<int>(src.values.size())) r.values[i] = src.values[map[i]];
    rows_.push_back(std::move(r));
  }
}

}  // namespace tv::db
