/*
 * Keeps each column's place in the aggregate dialog as a schema position: in one of lists_, or
 * held by a menu through choice_. The constructor fills both, move() and pick() shift columns
 * between them, and entries() turns the state into a fresh set of entries without changing it. Row
 * aggregations are bits in entries_, which stay with a column while it moves from list to list.
 * Menu items are 1-based places in the sorted binned_, so that vector must not change once a
 * choice is made.
 */
#include "tabledialogs/AggregateLogic.h"

#include <fmt/format.h>

#include <algorithm>

namespace tabledialogs {

using client::ColumnType;
using history::aggregation_ops;

namespace {

constexpr std::array<const char*, 5> kAggrWords = {" sum", " avg", " min", " max", " count"};
// Bit b, word b of kAggrWords and toggle b of the dialog stand for the same aggregation, so the
// three orders must agree; the plain 16 used below is the count bit.
constexpr std::array<std::uint32_t, 5> kBits = {1, 2, 4, 8, 16};

}  // namespace

// `table` is kept by reference and must outlive this object. `editing` is matched to the columns
// by position.
AggregateLogic::AggregateLogic(const client::VdTable& table,
                               const std::vector<history::AggregateEntry>& editing)
    : table_(table) {
  const bool edit = !editing.empty();
  std::array<int, 3> remembered{-1, -1, -1};
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const int p = static_cast<int>(i);
    history::AggregateEntry e;
    if (edit && i < editing.size()) {
      e = editing[i];
    } else {
      // Also reached for columns past the end of `editing`: a numeric column starts with sum, any
      // other with count.
      e.rows = numeric(p) ? 1 : 16;
    }
    e.aggregate_name = table.columns[i].name.value_or("");
    entries_.push_back(e);
    if (table.columns[i].type == ColumnType::bin) binned_.push_back(p);
    if (!edit) {
      lists_[groupBy].push_back(p);
      continue;
    }
    switch (e.aggregation) {
      case aggregation_ops::groupBy:
        lists_[groupBy].push_back(p);
        break;
      case aggregation_ops::remove:
        lists_[removed].push_back(p);
        break;
      case aggregation_ops::makeArray:
      case aggregation_ops::breakIntoColumns:
        lists_[aggregated].push_back(p);
        // The menus are shared by all aggregated columns, so where entries differ the last one
        // with an index set decides.
        if (e.index_col >= 0) remembered[index1] = e.index_col;
        if (e.index2_col >= 0) remembered[index2] = e.index2_col;
        if (e.distrib_col >= 0) remembered[distrib] = e.distrib_col;
        break;
      default:
        break;  // shown in no list, kept as it is
    }
  }
  // The stable sort keeps columns of equal name in schema order.
  std::stable_sort(binned_.begin(), binned_.end(), [&](int a, int b) {
    return table.columns[static_cast<std::size_t>(a)].name.value_or("") <
           table.columns[static_cast<std::size_t>(b)].name.value_or("");
  });
  // Done only after the sort, because items count places in the sorted vector. pick() also takes
  // the column out of the list it was put in above; a remembered column that is not binned leaves
  // its menu at none.
  for (int m = 0; m < 3; ++m) {
    if (remembered[m] < 0) continue;
    auto it = std::find(binned_.begin(), binned_.end(), remembered[m]);
    if (it != binned_.end()) pick(static_cast<Menu>(m), static_cast<int>(it - binned_.begin()) + 1);
  }
}

bool AggregateLogic::numeric(int p) const {
  ColumnType t = table_.columns.at(static_cast<std::size_t>(p)).type;
  return t == ColumnType::intType || t == ColumnType::floatType || t == ColumnType::doubleType;
}

// With the sum and avg bits set (rows 3), price in the aggregated list reads "price ( sum avg )".
std::string AggregateLogic::entryText(List l, int row) const {
  const int p = lists_[l].at(static_cast<std::size_t>(row));
  std::string text = table_.columns[static_cast<std::size_t>(p)].name.value_or("");
  if (l != aggregated) return text;
  text += " (";
  for (std::size_t b = 0; b < 5; ++b)
    if (entries_[static_cast<std::size_t>(p)].rows & kBits[b]) text += kAggrWords[b];
  return text + " )";
}

std::vector<int> AggregateLogic::move(List from, List to, const std::vector<int>& selected,
                                      bool& refused) {
  refused = false;
  std::vector<int> rows = selected;
  std::sort(rows.begin(), rows.end());
  std::vector<int> moving;
  std::vector<int>& source = lists_[from];
  // Goes from the highest row down, so that an erase does not shift the rows still to come. From
  // positions 4, 7, 9 with rows 0 and 2 selected, 9 is taken, then 4, and inserting at the front
  // gives 4, 9 again. Rows must be distinct, since after an erase the same number names the next
  // entry.
  for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
    if (*r < 0 || *r >= static_cast<int>(source.size())) continue;
    const int p = source[static_cast<std::size_t>(*r)];
    if (to == aggregated && table_.columns[static_cast<std::size_t>(p)].hasDims()) {
      refused = true;
      continue;
    }
    moving.insert(moving.begin(), p);
    source.erase(source.begin() + *r);
  }
  std::vector<int> placed;
  for (const int p : moving) {
    placed.push_back(static_cast<int>(lists_[to].size()));
    lists_[to].push_back(p);
  }
  return placed;
}

AggregateLogic::Toggles AggregateLogic::toggles(const std::vector<int>& selected) const {
  Toggles t;
  if (selected.empty()) return t;
  bool allNumeric = true;
  for (const int r : selected)
    if (!numeric(lists_[aggregated].at(static_cast<std::size_t>(r)))) allNumeric = false;
  // Count applies to any column; the other four need every selected column to be numeric.
  for (std::size_t b = 0; b < 5; ++b) t.enabled[b] = allNumeric || b == 4;
  // A mixed selection shows the bits of the column that comes first in `selected`.
  const auto first =
      static_cast<std::size_t>(lists_[aggregated].at(static_cast<std::size_t>(selected.front())));
  for (std::size_t b = 0; b < 5; ++b)
    t.on[b] = t.enabled[b] && (entries_[first].rows & kBits[b]) != 0;
  return t;
}

void AggregateLogic::setRowAggregations(const std::vector<int>& selected, std::array<bool, 5> on) {
  if (std::none_of(on.begin(), on.end(), [](bool b) { return b; })) on[4] = true;
  for (const int r : selected) {
    const int p = lists_[aggregated].at(static_cast<std::size_t>(r));
    std::uint32_t& rows = entries_[static_cast<std::size_t>(p)].rows;
    if (numeric(p))
      for (std::size_t b = 0; b < 4; ++b) rows = on[b] ? rows | kBits[b] : rows & ~kBits[b];
    rows = on[4] ? rows | 16u : rows & ~16u;
    // Only the count bit of a non-numeric column follows the toggles. With sum alone switched on
    // it would end with no aggregation, so count is put back.
    if (!numeric(p) && rows == 0) rows = 16;
  }
}

std::vector<std::string> AggregateLogic::menuItems() const {
  std::vector<std::string> items{"none"};
  for (const int p : binned_)
    items.push_back(table_.columns[static_cast<std::size_t>(p)].name.value_or(""));
  return items;
}

int AggregateLogic::menuColumn(int item) const {
  if (item < 1 || item > static_cast<int>(binned_.size())) return -1;
  return binned_[static_cast<std::size_t>(item - 1)];
}

void AggregateLogic::takeOut(int p) {
  for (std::vector<int>& l : lists_) l.erase(std::remove(l.begin(), l.end(), p), l.end());
}

// Keeps a column in one menu at most, and out of the lists while a menu holds it. If index1 shows
// item 2 and index2 picks 2, index1 falls to none and its column goes straight to index2, not back
// to group-by.
void AggregateLogic::pick(Menu m, int item) {
  if (item == choice_[m]) return;
  if (item != 0)
    for (int other = 0; other < 3; ++other)
      if (other != m && choice_[other] == item) choice_[other] = 0;  // gives the column up
  // Has to read choice_[m] before it is overwritten: the column this menu held so far returns to
  // group-by.
  if (const int held = menuColumn(choice_[m]); held >= 0) lists_[groupBy].push_back(held);
  if (const int p = menuColumn(item); p >= 0) takeOut(p);
  choice_[m] = menuColumn(item) >= 0 ? item : 0;
}

std::array<bool, 3> AggregateLogic::menusEnabled(bool aggregateSelected) const {
  if (lists_[aggregated].empty() || !aggregateSelected) return {false, false, false};
  const auto n = binned_.size();
  // The second index needs two binned columns, because two menus cannot hold the same one.
  return {n >= 1, n >= 2, n >= 1};
}

// Each aggregated column gets the same three menu columns, and one that came in as makeArray
// leaves as breakIntoColumns. A column in no list keeps the aggregation code that entries_ holds
// for it.
std::vector<history::AggregateEntry> AggregateLogic::entries() const {
  std::vector<history::AggregateEntry> out = entries_;
  for (const int p : lists_[aggregated]) {
    history::AggregateEntry& e = out[static_cast<std::size_t>(p)];
    e.aggregation = aggregation_ops::breakIntoColumns;
    e.index_col = menuColumn(choice_[index1]);
    e.index2_col = menuColumn(choice_[index2]);
    e.distrib_col = menuColumn(choice_[distrib]);
  }
  for (const int p : lists_[removed])
    out[static_cast<std::size_t>(p)].aggregation = aggregation_ops::remove;
  for (const int p : lists_[groupBy])
    out[static_cast<std::size_t>(p)].aggregation = aggregation_ops::groupBy;
  return out;
}

bool AggregateLogic::aggregatesSomething() const {
  for (const history::AggregateEntry& e : entries())
    if (e.aggregation == aggregation_ops::makeArray ||
        e.aggregation == aggregation_ops::breakIntoColumns)
      return true;
  return false;
}

std::optional<std::string> AggregateLogic::sizeQuestion(bool includeNulls) const {
  if (lists_[aggregated].empty()) return std::nullopt;
  // Returns -1 for a menu at none, which is not the same as a column with no bins; with nulls
  // included, the null rows count as one more bin.
  auto values = [&](int item) -> double {
    const int p = menuColumn(item);
    if (p < 0) return -1;
    const client::VdTable_column& c = table_.columns[static_cast<std::size_t>(p)];
    double n = c.bin_names.empty() ? 0 : static_cast<double>(c.bin_names.front().size());
    return n + (includeNulls ? 1 : 0);
  };
  double columns = values(choice_[distrib]);
  if (columns < 0) columns = 1;
  double array = 1;
  if (double v = values(choice_[index1]); v >= 0) array *= v;
  if (double v = values(choice_[index2]); v >= 0) array *= v;
  // Distributing by 100 bins with indexes of 100 and 60 bins gives 100 columns of 6000 values,
  // 600000 in all, so the question is asked. Doubles keep the product from overflowing an integer.
  if (columns * array <= 500000) return std::nullopt;
  return fmt::format(
      "Performing this aggregation will create {:.0f} new column(s). Each new column will "
      "contain {:g} array value(s). This could exceed available memory.\n\nDo you wish to "
      "continue with this operation?",
      columns, array);
}

}  // namespace tabledialogs
