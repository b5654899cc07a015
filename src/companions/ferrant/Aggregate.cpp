// { (o) = aggregate `a`sum ... distribute } group by (k, ...) | TRUE;
// One row per group, in the order in which each group first appears: the key columns, then the
// outputs in their order. A null key value is a group of its own. Aggregates skip nulls and
// take the source column's type (so an integer average truncates); count counts the non-null
// values and is an int. A group with no value for an output gives null, or 0 for count.
// Memory grows with the groups, not the rows.

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "companions/ferrant/Statements.h"
#include "datalib/core/DvError.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

struct Cell {
  double sum = 0, min = 0, max = 0;
  std::int64_t count = 0;
};

/// The bytes that identify a key value: a null marker, or the value's text or raw bytes.
void appendKey(std::string& key, const DvDataType& type, const void* value) {
  if (type.isNull(value)) {
    key.push_back('\0');
    return;
  }
  key.push_back('\1');
  if (type.isStringArray()) {
    const char* text = type.stringValue(value);
    key.append(text, std::strlen(text) + 1);
  } else {
    key.append(static_cast<const char*>(value), type.size());
  }
}

}  // namespace

base::Status applyStatement(const Aggregate& aggregate, RowSet& rows) {
  std::vector<int> keys;
  for (const std::string& k : aggregate.keys) {
    int at = rows.find(k);
    if (at < 0) return base::fail(fmt::format("aggregate: no key column \"{}\"", k));
    keys.push_back(at);
  }
  std::vector<int> sources;
  for (const Aggregate::Output& o : aggregate.outputs) {
    int at = rows.find(o.source);
    if (at < 0) return base::fail(fmt::format("aggregate: no column \"{}\"", o.source));
    const DvDataType& type = *rows.columns[static_cast<std::size_t>(at)].type;
    if (o.kind != Aggregate::Kind::count && !type.supportsDoubleValue())
      return base::fail(fmt::format("aggregate: \"{}\" is not a number", o.source));
    sources.push_back(at);
  }
  std::unordered_map<std::string, std::uint32_t> groups;
  std::vector<std::uint32_t> firstRow;
  std::vector<Cell> cells;  // group-major: cells[group * outputs + output]
  std::size_t width = aggregate.outputs.size();
  std::string key;
  for (std::uint32_t r = 0; r < rows.rows; ++r) {
    key.clear();
    for (int k : keys) {
      const RowColumn& c = rows.columns[static_cast<std::size_t>(k)];
      appendKey(key, *c.type, c.at(r));
    }
    auto found = groups.find(key);
    std::uint32_t group;
    if (found == groups.end()) {
      group = static_cast<std::uint32_t>(firstRow.size());
      groups.emplace(key, group);
      firstRow.push_back(r);
      cells.resize(cells.size() + width);
    } else {
      group = found->second;
    }
    for (std::size_t o = 0; o < width; ++o) {
      const RowColumn& c = rows.columns[static_cast<std::size_t>(sources[o])];
      const void* v = c.at(r);
      if (c.type->isNull(v)) continue;
      Cell& cell = cells[group * width + o];
      double d = c.type->supportsDoubleValue() ? c.type->doubleValue(v) : 0;
      if (cell.count == 0) cell.min = cell.max = d;
      cell.sum += d;
      cell.min = std::min(cell.min, d);
      cell.max = std::max(cell.max, d);
      ++cell.count;
    }
  }
  // Without keys there is one group, even over no rows.
  if (keys.empty() && firstRow.empty()) {
    firstRow.push_back(0);
    cells.resize(width);
  }
  auto nGroups = static_cast<std::uint32_t>(firstRow.size());
  RowSet out;
  out.rows = nGroups;
  for (int k : keys) {
    const RowColumn& c = rows.columns[static_cast<std::size_t>(k)];
    auto values = dvMake<DvDataColumnStorage>(c.type.get(), nGroups + 1);
    values->setCount(nGroups);
    for (std::uint32_t g = 0; g < nGroups; ++g)
      c.type->copyValue(c.at(firstRow[g]), c.type->index(values->base(), g));
    out.columns.push_back({c.name, c.type, values});
  }
  for (std::size_t o = 0; o < width; ++o) {
    const Aggregate::Output& spec = aggregate.outputs[o];
    const RowColumn& source = rows.columns[static_cast<std::size_t>(sources[o])];
    DvPtr<DvDataType> type =
        spec.kind == Aggregate::Kind::count ? typeOfWord("int") : source.type->cloneType();
    bool integral = type->prefersIntValue() != 0;
    auto values = dvMake<DvDataColumnStorage>(type.get(), nGroups + 1);
    values->setCount(nGroups);
    for (std::uint32_t g = 0; g < nGroups; ++g) {
      const Cell& cell = cells[g * width + o];
      void* v = type->index(values->base(), g);
      if (spec.kind == Aggregate::Kind::count) {
        if (cell.count > std::numeric_limits<std::int32_t>::max())
          return base::fail(
              fmt::format("aggregate {}: {}", spec.names[0], dvErrorString(DV_INTEGER_OVERFLOW)));
        (void)type->setFromInt(v, static_cast<int>(cell.count));
        continue;
      }
      if (cell.count == 0) {
        type->setNull(v);
        continue;
      }
      double d = spec.kind == Aggregate::Kind::sum ? cell.sum
                 : spec.kind == Aggregate::Kind::average
                     ? cell.sum / static_cast<double>(cell.count)
                 : spec.kind == Aggregate::Kind::min ? cell.min
                                                     : cell.max;
      if (integral) {
        d = std::trunc(d);
        if (d > std::numeric_limits<std::int32_t>::max() ||
            d <= std::numeric_limits<std::int32_t>::min())
          return base::fail(
              fmt::format("aggregate {}: {}", spec.names[0], dvErrorString(DV_INTEGER_OVERFLOW)));
      }
      if (int s = type->setFromDouble(v, d); s != 0)
        return base::fail(fmt::format("aggregate {}: {}", spec.names[0], dvErrorString(s)));
    }
    out.columns.push_back({DvName(std::string_view(spec.names[0])), type, values});
  }
  rows = std::move(out);
  return {};
}

}  // namespace ferrant
