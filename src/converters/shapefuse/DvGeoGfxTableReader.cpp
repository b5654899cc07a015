// Reading map outline files: the declared columns through the delimited-text reader, then the
// coordinates, the parts of macro objects and the scaling as three packed vector columns.

#include "converters/shapefuse/DvGeoGfxTableReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "datalib/core/DvError.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

namespace outlines {
namespace {

// The values are column positions and must follow the order of the addColumn calls in the
// constructor.
enum Field : unsigned { kKeyword, kFullName, kNumVertexPairs, kShapeHint, kVertexText };

/// The blank-separated words of a field, one at a time.
class Words {
 public:
  explicit Words(std::string_view text) : rest_(text) {}
  // Runs of blanks count as one separator, and only blanks separate. The word is a view into the
  // field's text, not a copy.
  bool next(std::string_view& word) {
    std::size_t start = rest_.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    rest_.remove_prefix(start);
    // The last word has no blank after it; the minimum turns "not found" into the end of the text.
    std::size_t end = std::min(rest_.find(' '), rest_.size());
    word = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return true;
  }

 private:
  std::string_view rest_;
};

/// The leading number of a word, as the C library would read it; false when there is none.
bool leadingNumber(std::string_view word, double& out) {
  // std::from_chars does not accept a leading plus sign, so it is removed first.
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  if (word.empty()) return false;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  // Text after the number is ignored, so 12abc reads as 12; a number out of range counts as a
  // failure.
  return error == std::errc() && end != word.data();
}

// With the current bound as first argument, std::min and std::max keep it when the coordinate is a
// NaN.
void fold(Extent& e, double x, double y) {
  e.xmin = std::min(e.xmin, x), e.xmax = std::max(e.xmax, x);
  e.ymin = std::min(e.ymin, y), e.ymax = std::max(e.ymax, y);
}

/// Values of one computed column while it is built: row i's elements are
/// values[offsets[i] .. offsets[i + 1]).
template <class T>
struct Packed {
  // Starts with one zero, so n finished rows have n + 1 offsets. Rows of 4, 0 and 2 values give 0
  // 4 4 6.
  std::vector<std::uint32_t> offsets{0};
  std::vector<T> values;
  // Must be called once for every table row, empty ones included, or later rows shift against the
  // table.
  void endRow() { offsets.push_back(static_cast<std::uint32_t>(values.size())); }
};

/// A vector column over one block: the row records, then every element.
template <class T>
DvPtr<DvColumn> packedColumn(const char* name, DvDataType* element, const Packed<T>& packed) {
  using Value = DvVariableVectorType::Value;
  auto type = dvMake<DvVariableVectorType>(element);
  auto n = static_cast<std::uint32_t>(packed.offsets.size() - 1);
  // The elements follow the row records without padding, so the size of a record must suit the
  // alignment of T.
  std::size_t head = std::size_t{n} * sizeof(Value);
  // At least one byte is requested, so that a column without rows still has a block.
  DvRawArray block(std::max<std::size_t>(head + packed.values.size() * sizeof(T), 1));
  char* base = static_cast<char*>(block.get());
  T* elements = reinterpret_cast<T*>(base + head);
  std::uninitialized_copy(packed.values.begin(), packed.values.end(), elements);
  // A row's record is its length and a pointer to its first element. The pointers lead into this
  // same block, which is why it is handed over to the storage by a move.
  for (std::uint32_t r = 0; r < n; ++r)
    std::construct_at(
        reinterpret_cast<Value*>(base) + r,
        Value{packed.offsets[r + 1] - packed.offsets[r], elements + packed.offsets[r]});
  auto storage = dvMake<DvArrayColumnStorage>(type.get(), n, std::move(block));
  return dvMake<DvColumn>(DvName(name), storage.get());
}

std::string_view textAt(DvColumn* column, std::uint32_t row) {
  return DvStringType::textOf(column->storage()->datap(row));
}

/// Scales raw coordinates around the extent's centre so that its longer side spans one unit.
Packed<float> scaled(const Packed<double>& raw, const Extent& e) {
  double xspan = e.xmax - e.xmin, yspan = e.ymax - e.ymin;
  // The longer span sets one factor for both axes, so proportions are kept. An extent of 0 to 4 by
  // 0 to 2 has the factor 0.25 and the centre (2, 1); the point (4, 2) becomes (0.5, 0.25).
  double scale = yspan < xspan ? 1 / xspan : 1 / yspan;
  double cx = (e.xmin + e.xmax) / 2, cy = (e.ymin + e.ymax) / 2;
  Packed<float> out;
  out.offsets = raw.offsets;
  out.values.resize(raw.values.size());
  // Rows hold whole pairs, so an even index is an x throughout the packed array. The centre is
  // subtracted in double and only the result is narrowed, which keeps detail in coordinates far
  // from the origin.
  for (std::size_t i = 0; i < raw.values.size(); ++i)
    out.values[i] = static_cast<float>((raw.values[i] - (i % 2 == 0 ? cx : cy)) * scale);
  return out;
}

/// The interned text of a field, refusing a NUL byte: the interning table walks its stored texts
/// by their terminators when it grows, so a text with a NUL inside would break it.
class OutlineTextType : public DvUniqueStringType {
 public:
  [[nodiscard]] int setFromString(void* out, std::string_view text,
                                  bool backslashes) const override {
    if (text.find('\0') != std::string_view::npos) return DV_BAD_FORMAT;
    return DvUniqueStringType::setFromString(out, text, backslashes);
  }
};

}  // namespace

// The order of the calls fixes the positions that Field names. The argument has no effect here.
DvGeoGfxTableReader::DvGeoGfxTableReader(unsigned) : DvFileTableReader(8) {
  addColumn("geoGfxKeywordNames", dvMake<OutlineTextType>().get());
  addColumn("geoGfxFullNames", dvMake<OutlineTextType>().get());
  addColumn("geoGfxNumVertexPairs", dvMake<DvIntType>().get());
  addColumn("geoGfxShapeHints", dvMake<OutlineTextType>().get());
  addColumn("geoGfxVertexPairsStrings", dvMake<OutlineTextType>().get());
}

// Has to be called before read, which then scales by these bounds instead of those of the
// coordinates and adds a row that records them.
void DvGeoGfxTableReader::setUnscaledXYminMax(double xmin, double xmax, double ymin, double ymax) {
  extremes_ = {xmin, xmax, ymin, ymax};
  preset_ = true;
}

// After the declared columns are read, a single pass over the rows checks them, collects
// coordinates and resolves macro objects. The computed columns are added only when every row has
// passed; the first bad row ends the read with a null table.
DvPtr<DvTable> DvGeoGfxTableReader::read(const char* tableName) {
  DvPtr<DvTable> table = DvFileTableReader::read(tableName);
  if (!table) return nullptr;
  const std::string name = input.fileName().empty() ? "(stream)" : input.fileName();
  DvColumn* columns[5];
  for (unsigned c = 0; c < 5; ++c) columns[c] = table->column(c);
  if (preset_) {
    std::uint32_t at = table->nRows();
    // Written as two vertex pairs, lower corner first, which is a different order from the
    // setter's arguments. The row goes through the loop below like an ordinary polygon.
    std::string corners = fmt::format("{:.6f} {:.6f} {:.6f} {:.6f}", extremes_.xmin, extremes_.ymin,
                                      extremes_.xmax, extremes_.ymax);
    const char* texts[5] = {"#EXTREMES#", "#EXTREMES#", nullptr, "", corners.c_str()};
    for (unsigned c = 0; c < 5; ++c) {
      void* slot = columns[c]->storage()->datap(at);
      // The count is stored directly as a number, so its null entry in texts is not used.
      if (c == kNumVertexPairs)
        *static_cast<std::int32_t*>(slot) = 2;
      else
        (void)columns[c]->type()->setFromString(slot, texts[c], false);
    }
  }
  const std::uint32_t rows = table->nRows();
  // Rows count from 0 and the reported lines from 1.
  auto fail = [&](std::uint32_t row, const std::string& what) {
    dvReportErrorPrintf("{}: line {}: {}", name, row + 1, what);
    return nullptr;
  };

  // Serves only to tell a subobject defined later from one that does not exist. The views refer to
  // text held by the table.
  std::unordered_set<std::string_view> everyKeyword;
  for (std::uint32_t r = 0; r < rows; ++r) everyKeyword.insert(textAt(columns[kKeyword], r));
  std::unordered_map<std::string_view, std::int32_t> earlier;  // the last row of each keyword
  Packed<double> raw;
  Packed<std::int32_t> parts;
  Extent extent = preset_ ? extremes_ : Extent{};
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::string_view keyword = textAt(columns[kKeyword], r);
    std::int32_t count =
        *static_cast<const std::int32_t*>(columns[kNumVertexPairs]->storage()->datap(r));
    Words words(textAt(columns[kVertexText], r));
    std::string_view word;
    if (count < 0) {
      const char* shown = columns[kNumVertexPairs]->type()->stringValue(
          columns[kNumVertexPairs]->storage()->datap(r));
      return fail(r, fmt::format("'{}' is not a number of vertex pairs", shown));
    }
    if (count > 0) {
      // Computed in 64 bits, as twice a large 32-bit count would overflow.
      std::int64_t wanted = std::int64_t{2} * count;
      for (std::int64_t item = 0; item < wanted; ++item) {
        double v = 0;
        if (!words.next(word))
          return fail(r, fmt::format("{} vertex pairs declared, {} numbers given", count, item));
        if (!leadingNumber(word, v))
          return fail(r, fmt::format("item {}: '{}' fails to parse", item + 1, word));
        raw.values.push_back(v);
      }
      // Folds in just the pairs this row added, the last ones in the array.
      if (!preset_)
        for (std::size_t i = raw.values.size() - wanted; i < raw.values.size(); i += 2)
          fold(extent, raw.values[i], raw.values[i + 1]);
      // A polygon is its own only part, so that macro objects can copy part lists without asking
      // what kind of row they refer to.
      parts.values.push_back(static_cast<std::int32_t>(r));
    } else {
      while (words.next(word)) {
        if (word == keyword)
          return fail(r, fmt::format("macro object {} contains itself as subobject", word));
        // Only finished rows are in the map, so a reference always goes backwards and cycles
        // cannot arise. If a keyword occurs twice, the latest row before this one is meant.
        auto found = earlier.find(word);
        if (found == earlier.end())
          return fail(r, everyKeyword.count(word)
                             ? fmt::format("subobject '{}' is defined later", word)
                             : fmt::format("unknown subobject '{}'", word));
        // The earlier row's list is already flat, so copying it resolves any depth of nesting.
        // With A in row 0, B in row 1 and M made of "A B" in row 2, a macro object "M A" gets 0 1
        // 0; repeats are kept.
        std::uint32_t from = parts.offsets[found->second];
        std::uint32_t to = parts.offsets[found->second + 1];
        // The limit applies to the entries of the whole column and is tested before copying. A
        // macro object that names its predecessor twice doubles the list, so a short chain of such
        // lines could grow without bound.
        if (parts.values.size() + (to - from) > kMaxSubObjectEntries)
          return fail(r, "too many subobjects");
        // Goes by index, because push_back may move the array that is being copied from.
        for (std::uint32_t i = from; i < to; ++i) parts.values.push_back(parts.values[i]);
      }
    }
    // Both columns end a row here whatever its kind; a macro object's coordinates stay empty.
    raw.endRow();
    parts.endRow();
    // Entered after the row is complete, since its offsets are what later rows look up.
    earlier[keyword] = static_cast<std::int32_t>(r);
  }

  table->addColumn(packedColumn("_geoGfxRawVertexPairs", dvMake<DvDoubleType>().get(), raw).get());
  table->addColumn(packedColumn("_geoGfxSubObjectRows", dvMake<DvIntType>().get(), parts).get());
  table->addColumn(
      packedColumn("_geoGfxScaledVertexPairs", dvMake<DvFloatType>().get(), scaled(raw, extent))
          .get());
  return table;
}

Extent DvGeoGfxTableReader::getUnscaledXYminMax(DvTable* table) {
  Extent e;
  DvColumn* raw = table->findColumn("_geoGfxRawVertexPairs");
  bool any = false;
  for (std::uint32_t r = 0; raw && r < raw->nItems(); ++r) {
    std::span<const double> ring = vectorAt<double>(raw, r);
    for (std::size_t i = 0; i + 1 < ring.size(); i += 2) fold(e, ring[i], ring[i + 1]);
    any = any || !ring.empty();
  }
  // Tables without raw coordinates, such as those addGfxTableObjs fills, are measured by their
  // scaled ones.
  return any ? e : getScaledXYminMax(table, {});
}

// Goes through the part lists, so a macro object contributes the extent of its polygons. A polygon
// reached from several chosen rows is counted once per visit in visits.
Extent DvGeoGfxTableReader::getScaledXYminMax(DvTable* table,
                                              std::span<const std::uint8_t> rowFlags,
                                              std::size_t* visits) {
  Extent e;
  std::size_t count = 0;
  DvColumn* parts = table->findColumn("_geoGfxSubObjectRows");
  DvColumn* scaledColumn = table->findColumn("_geoGfxScaledVertexPairs");
  for (std::uint32_t r = 0; parts && scaledColumn && r < parts->nItems(); ++r) {
    // No flags at all means every row; when flags are given, rows beyond their end are left out.
    if (!rowFlags.empty() && (r >= rowFlags.size() || !rowFlags[r])) continue;
    for (std::int32_t part : vectorAt<std::int32_t>(parts, r)) {
      std::span<const float> ring = vectorAt<float>(scaledColumn, static_cast<std::uint32_t>(part));
      for (std::size_t i = 0; i + 1 < ring.size(); i += 2) fold(e, ring[i], ring[i + 1]);
      ++count;
    }
  }
  if (visits) *visits = count;
  return e;
}

Extent DvGeoGfxTableReader::getUnscaledXYminMax(std::span<DvTable* const> tables) {
  Extent e;
  for (DvTable* t : tables) {
    Extent one = getUnscaledXYminMax(t);
    fold(e, one.xmin, one.ymin);
    fold(e, one.xmax, one.ymax);
  }
  return e;
}

Extent DvGeoGfxTableReader::getScaledXYminMax(
    std::span<DvTable* const> tables,
    std::span<const std::span<const std::uint8_t>> rowFlagsPerTable, std::size_t* visits) {
  Extent e;
  std::size_t total = 0;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    std::size_t count = 0;
    Extent one = getScaledXYminMax(
        tables[i],
        i < rowFlagsPerTable.size() ? rowFlagsPerTable[i] : std::span<const std::uint8_t>{},
        &count);
    // Without a visit the extent holds only its starting values, which must not be folded in as if
    // they were coordinates.
    if (count == 0) continue;
    fold(e, one.xmin, one.ymin);
    fold(e, one.xmax, one.ymax);
    total += count;
  }
  if (visits) *visits = total;
  return e;
}

// Gives every name in the table's first column a square, laid out in columns to the right of the
// given maps, and adds one more row for unknown names. The added columns have n + 1 rows, with n
// taken before the extra name is written. A table without columns or names is left as it is.
void DvGeoGfxTableReader::addGfxTableObjs(
    std::span<DvTable* const> tables,
    std::span<const std::span<const std::uint8_t>> rowFlagsPerTable, DvTable* table) {
  if (table->nColumns() == 0) return;
  DvColumn* names = table->column(0);
  const std::uint32_t n = names->nItems();
  if (n == 0) return;
  DvDataType* nameType = names->type();
  (void)nameType->setFromString(names->storage()->datap(n), "#UNKNOWN#", false);

  // Full names: the first column's texts; the count, the hint and the text as for a square.
  auto full = dvMake<DvDataColumnStorage>(nameType, n + 1);
  for (std::uint32_t r = 0; r < n; ++r) {
    std::string text = nameType->stringValue(names->storage()->datap(r));
    (void)nameType->setFromString(full->datap(r), text, false);
  }
  (void)nameType->setFromString(full->datap(n), "UNKNOWN", false);
  table->addColumn(dvMake<DvColumn>(DvName("geoGfxFullNames"), full.get()).get());
  auto intType = dvMake<DvIntType>();
  auto counts = dvMake<DvArrayColumnStorage>(intType.get(), n + 1);
  for (std::uint32_t r = 0; r <= n; ++r) *static_cast<std::int32_t*>(counts->datap(r)) = 4;
  table->addColumn(dvMake<DvColumn>(DvName("geoGfxNumVertexPairs"), counts.get()).get());
  for (const char* column : {"geoGfxShapeHints", "geoGfxVertexPairsStrings"}) {
    auto type = dvMake<DvUniqueStringType>();
    auto empty = dvMake<DvArrayColumnStorage>(type.get(), n + 1);
    for (std::uint32_t r = 0; r <= n; ++r) (void)type->setFromString(empty->datap(r), "", false);
    table->addColumn(dvMake<DvColumn>(DvName(column), empty.get()).get());
  }
  // Raw coordinates stay empty and each row is its own part, so lookups through the part lists
  // reach the squares directly.
  Packed<double> raw;
  Packed<std::int32_t> parts;
  for (std::uint32_t r = 0; r <= n; ++r) {
    raw.endRow();
    parts.values.push_back(static_cast<std::int32_t>(r));
    parts.endRow();
  }
  table->addColumn(packedColumn("_geoGfxRawVertexPairs", dvMake<DvDoubleType>().get(), raw).get());
  table->addColumn(packedColumn("_geoGfxSubObjectRows", intType.get(), parts).get());

  float a, b, E, xmax, ymin, ymax;
  if (!tables.empty()) {
    std::size_t visits = 0;
    Extent e = getScaledXYminMax(tables, rowFlagsPerTable, &visits);
    E = std::fabs(static_cast<float>(e.ymax) - static_cast<float>(e.ymin));
    // The number of squares per column comes from the polygons visited or from the names,
    // whichever is larger. For 20 visits and 10 names it is max(5, 4) = 5, and a map height of 1
    // gives cells of 0.2. With at least one name it is no less than 1, so the division below
    // holds.
    a = std::max(std::ceil(std::sqrt(static_cast<float>(visits))),
                 std::ceil(std::sqrt(static_cast<float>(n))));
    b = E / a;
    xmax = static_cast<float>(e.xmax), ymin = static_cast<float>(e.ymin);
    ymax = static_cast<float>(e.ymax);
  } else {
    a = std::ceil(std::sqrt(static_cast<float>(n)));
    b = 0.06f;
    // The height of the cells less the gap after the last square: for 10 names, 4 * 0.06 - 0.018 =
    // 0.222, centred on y = 0.
    E = a * 0.06f - 0.3f * 0.06f;
    ymax = E / 2, ymin = -E / 2;
    xmax = static_cast<float>(-E / 2.0 + 0.01);
  }
  // A square takes 0.7 of its cell and the gap the remaining 0.3.
  const float side = 0.7f * b, gap = 0.3f;
  // The layout starts one cell to the right of xmax. Beside a map, a full column leaves half a gap
  // free above and below.
  const float x0 = xmax + b, y0 = (ymin + ymax) / 2 + E / 2 - gap * b / 2;
  Packed<float> squares;
  auto square = [&](float x, float y) {
    // Clockwise from the upper left corner; x and y name that corner.
    for (float v : {x, y, x + side, y, x + side, y - side, x, y - side})
      squares.values.push_back(v);
    squares.endRow();
  };
  float x = x0, y = y0;
  const auto perColumn = static_cast<std::uint32_t>(a);
  for (std::uint32_t j = 0; j < n; ++j) {
    // After a full column the next one starts a cell further right, back at the top. With five per
    // column, name 5 is the first of the second column.
    if (j > 0 && perColumn > 0 && j % perColumn == 0) x += b, y = y0;
    square(x, y);
    y -= b;
  }
  // The extra row's square, centred on the height in the first column. It completes the n + 1 rows
  // that the other columns have.
  square(x0, (ymin + ymax) / 2 + side / 2);
  table->addColumn(
      packedColumn("_geoGfxScaledVertexPairs", dvMake<DvFloatType>().get(), squares).get());
}

}  // namespace outlines
