/*
 * Keeps, for each column of a table, its old and new name and type while the user edits them, and
 * turns the result into a list of type changes. The dialog passes selected column indices, counted
 * from 0, to activeTypes() and greyedReason() to learn which types can be chosen, and to apply()
 * to commit a type and name. Both sides rest on the column's mask, so what is greyed is also what
 * apply() declines to set. changes() then lists the columns in table order.
 */
#include "tabledialogs/ChangeTypesLogic.h"

#include "base/Messages.h"
#include "jobs/JobText.h"

namespace tabledialogs {

namespace {

// A type beyond the word table gets a fixed word instead of an out-of-range read.
const char* word(ColumnType t) {
  auto i = static_cast<std::size_t>(t);
  return i < kTypeWords.size() ? kTypeWords[i] : "unknown_type";
}

}  // namespace

ChangeTypesLogic::ChangeTypesLogic(const client::VdTable& table) {
  for (const client::VdTable_column& c : table.columns) {
    Column col;
    col.old_name = col.new_name = c.name.value_or("");
    col.old_type = col.new_type = c.type;
    col.old_data_type = col.data_type = c.compat.dv_type;
    col.mask = c.compat.mask;
    columns_.push_back(col);
    isBin_.push_back(c.type == ColumnType::bin);
  }
}

// Changes are matched to columns by position, not by name. Surplus changes are ignored, and
// columns beyond the list keep the table's state. The mask, the old value type and the bin flag
// still come from the table, which is why the delegated constructor has to run first.
ChangeTypesLogic::ChangeTypesLogic(const client::VdTable& table,
                                   const std::vector<history::TypeChange>& changes)
    : ChangeTypesLogic(table) {
  for (std::size_t i = 0; i < columns_.size() && i < changes.size(); ++i) {
    const history::TypeChange& ch = changes[i];
    Column& col = columns_[i];
    if (ch.old_name) col.old_name = *ch.old_name;
    col.new_name = ch.new_name.value_or(col.old_name);
    col.old_type = ch.old_type;
    col.new_type = ch.new_type;
    col.data_type = ch.new_data_type;
  }
  unchanged_ = false;
}

// The arrow appears only when something changed, followed by just the parts that did: a column age
// of type T renamed to years reads "age (T) --> years".
std::string ChangeTypesLogic::entryText(std::size_t i) const {
  const Column& c = columns_.at(i);
  std::string text = c.old_name + " (" + word(c.old_type) + ")";
  bool renamed = c.new_name != c.old_name;
  bool retyped = c.new_type != c.old_type;
  if (renamed || retyped) text += " -->";
  if (renamed) text += " " + c.new_name;
  if (retyped) text += std::string(" (") + word(c.new_type) + ")";
  return text;
}

std::array<bool, 9> ChangeTypesLogic::activeTypes(const std::vector<int>& selected) const {
  std::array<bool, 9> active{};
  if (selected.empty()) return active;
  // One bin column in the selection switches every type off. This loop also checks the indices
  // with at(), which the unchecked access below relies on.
  for (const int j : selected)
    if (isBin_.at(static_cast<std::size_t>(j))) return active;
  for (std::size_t t = 0; t <= static_cast<std::size_t>(ColumnType::date); ++t) {
    active[t] = true;
    // Bit t of a mask allows type t, and a type stays active only if all selected columns allow
    // it: masks 3 and 6 share bit 1 alone, leaving type 1.
    for (const int j : selected)
      if (!(columns_[static_cast<std::size_t>(j)].mask & (1u << t))) active[t] = false;
  }
  return active;
}

std::string ChangeTypesLogic::greyedReason(const std::vector<int>& selected) const {
  if (selected.empty()) return "";
  // A name too long for a line of the dialog is not repeated here: the list above shows it.
  auto quoted = [this](int j) -> std::optional<std::string> {
    const std::string& name = columns_[static_cast<std::size_t>(j)].old_name;
    // The 2 accounts for the quotation marks.
    if (name.size() + 2 > static_cast<std::size_t>(kReasonWidth)) return std::nullopt;
    return "\"" + name + "\"";
  };
  // Bin columns come first because activeTypes() returns all false for them, and the text below
  // would then blame their values for every type.
  for (const int j : selected)
    if (isBin_.at(static_cast<std::size_t>(j)))
      return wrap_message(
          quoted(j).value_or("A selected column") + " is a bin column: it keeps its type.",
          kReasonWidth);
  const std::array<bool, 9> active = activeTypes(selected);
  std::vector<std::string> greyed;
  for (std::size_t t = 0; t <= static_cast<std::size_t>(ColumnType::date); ++t)
    if (!active[t]) greyed.emplace_back(kTypeWords[t]);
  if (greyed.empty()) return "Every type but bin (made by Bin Columns) can be chosen.";
  std::string list;
  // Joins with commas and a final "or": three entries read "a, b or c", two read "a or b".
  for (std::size_t i = 0; i < greyed.size(); ++i)
    list += (i == 0 ? "" : i + 1 == greyed.size() ? " or " : ", ") + greyed[i];
  const std::optional<std::string> one = selected.size() == 1 ? quoted(selected[0]) : std::nullopt;
  const std::string whose = one                    ? "The values of " + *one
                            : selected.size() == 1 ? "The values of the selected column"
                                                   : "The values of a selected column";
  return wrap_message(whose + " cannot be read as " + list + ": those are greyed.", kReasonWidth);
}

// With several columns selected the first one's new type stands for all; -1 means no selection.
int ChangeTypesLogic::shownType(const std::vector<int>& selected) const {
  if (selected.empty()) return -1;
  return static_cast<int>(columns_.at(static_cast<std::size_t>(selected.front())).new_type);
}

std::optional<std::string> ChangeTypesLogic::apply(const std::vector<int>& selected, int menuType,
                                                   const std::string& name) {
  if (selected.empty()) return std::nullopt;
  // The name first: a refused one changes nothing at all.
  if (selected.size() == 1 && !name.empty()) {
    if (std::optional<std::string> fault = jobs::columnNameFault(name)) return fault;
    const auto j = static_cast<std::size_t>(selected.front());
    // Both names of the other columns are taken: if b has been renamed to c, a can become neither
    // b nor c. The column itself is skipped, so it may keep or regain its own name.
    for (std::size_t k = 0; k < columns_.size(); ++k)
      if (k != j && (columns_[k].new_name == name || columns_[k].old_name == name))
        return "Error: The column name \"" + name + "\" already exists.";
  }
  const std::array<bool, 9> active = activeTypes(selected);
  for (const int s : selected) {
    Column& c = columns_.at(static_cast<std::size_t>(s));
    // A menu type outside 0 to 8, or one that some selected column does not allow, leaves the
    // types of the whole selection as they were, without an error. The range test must come before
    // the index into `active`.
    if (menuType >= 0 && menuType < 9 && active[static_cast<std::size_t>(menuType)]) {
      c.new_type = static_cast<ColumnType>(menuType);
      c.data_type = menuType;
    }
    // A column back at its old type has its old value type.
    if (c.new_type == c.old_type) c.data_type = c.old_data_type;
    // An empty name restores the old one. With several columns selected the name is ignored.
    if (selected.size() == 1) c.new_name = name.empty() ? c.old_name : name;
    // The flag is only ever cleared here; undoing a change does not set it again.
    // changesSomething() compares the columns afresh instead.
    if (c.new_name != c.old_name || c.new_type != c.old_type) unchanged_ = false;
  }
  return std::nullopt;
}

// Unchanged columns are included, because the constructor that takes changes pairs them with
// columns by position.
std::vector<history::TypeChange> ChangeTypesLogic::changes() const {
  std::vector<history::TypeChange> out;
  for (const Column& c : columns_)
    out.push_back({c.old_name, c.new_name, c.old_type, c.new_type, c.data_type});
  return out;
}

bool ChangeTypesLogic::changesSomething() const {
  for (const Column& c : columns_)
    if (c.new_name != c.old_name || c.new_type != c.old_type) return true;
  return false;
}

}  // namespace tabledialogs
