// Reading map outline files: fields, coordinates, parts of macro objects, and the scaling.

#include "converters/shapefuse/DvGeoGfxTableReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "base/Files.h"

namespace outlines {
namespace {

constexpr std::size_t kFields = 5;

/// The blank-separated words of a field, one at a time.
class Words {
 public:
  explicit Words(std::string_view text) : rest_(text) {}
  bool next(std::string_view& word) {
    std::size_t start = rest_.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    rest_.remove_prefix(start);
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
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  if (word.empty()) return false;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  return error == std::errc() && end != word.data();
}

void fold(Extent& e, double x, double y) {
  e.xmin = std::min(e.xmin, x), e.xmax = std::max(e.xmax, x);
  e.ymin = std::min(e.ymin, y), e.ymax = std::max(e.ymax, y);
}

}  // namespace

void DvGeoGfxTableReader::setUnscaledXYminMax(double xmin, double xmax, double ymin, double ymax) {
  extremes_ = {xmin, xmax, ymin, ymax};
  preset_ = true;
}

base::Result<OutlineTable> DvGeoGfxTableReader::readFile(const std::string& path) const {
  base::Result<std::string> text = base::readFile(path);
  if (!text) return base::fail(path, ": ", text.message());
  return read(std::move(*text), path);
}

base::Result<OutlineTable> DvGeoGfxTableReader::read(std::string text,
                                                     const std::string& name) const {
  OutlineTable t;
  *t.text = std::move(text);
  std::string_view all(*t.text);
  auto lineError = [&](std::uint32_t line, const std::string& what) {
    return base::fail(name, ": line ", std::to_string(line + 1), ": ", what);
  };

  // Fields of every non-empty line.
  std::uint32_t lineIndex = 0;
  for (std::size_t pos = 0; pos < all.size(); ++lineIndex) {
    std::size_t end = std::min(all.find('\n', pos), all.size());
    std::string_view line = all.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    std::string_view fields[kFields];
    std::size_t n = 0;
    for (std::size_t start = 0;; ++n) {
      std::size_t tab = std::min(line.find('\t', start), line.size());
      if (n < kFields) fields[n] = line.substr(start, tab - start);
      if (tab == line.size()) break;
      start = tab + 1;
    }
    if (++n != kFields)
      return lineError(lineIndex, fmt::format("{} fields where {} are expected", n, kFields));
    OutlineRow row{fields[0], fields[1], 0, fields[3], fields[4], lineIndex};
    auto [end2, error] =
        std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), row.vertexPairs);
    if (error != std::errc() || end2 != fields[2].data() + fields[2].size() || row.vertexPairs < 0)
      return lineError(lineIndex, fmt::format("'{}' is not a number of vertex pairs", fields[2]));
    t.rows.push_back(row);
  }
  if (preset_) {
    *t.extremesText = fmt::format("{:.6f} {:.6f} {:.6f} {:.6f}", extremes_.xmin, extremes_.ymin,
                                  extremes_.xmax, extremes_.ymax);
    t.rows.push_back({"#EXTREMES#", "#EXTREMES#", 2, "", *t.extremesText, lineIndex});
  }

  std::unordered_set<std::string_view> everyKeyword;
  for (const OutlineRow& row : t.rows) everyKeyword.insert(row.keyword);
  std::unordered_map<std::string_view, std::int32_t> earlier;  // the last row of each keyword
  Extent extent = preset_ ? extremes_ : Extent{};
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const OutlineRow& row = t.rows[r];
    Words words(row.vertexText);
    std::string_view word;
    if (row.vertexPairs > 0) {
      std::int64_t wanted = std::int64_t{2} * row.vertexPairs;
      for (std::int64_t item = 0; item < wanted; ++item) {
        double v = 0;
        if (!words.next(word))
          return lineError(row.line, fmt::format("{} vertex pairs declared, {} numbers given",
                                                 row.vertexPairs, item));
        if (!leadingNumber(word, v))
          return lineError(row.line, fmt::format("item {}: '{}' fails to parse", item + 1, word));
        t.rawVertexPairs.values.push_back(v);
      }
      std::span<const double> ring = std::span(t.rawVertexPairs.values).last(wanted);
      if (!preset_)
        for (std::size_t i = 0; i + 1 < ring.size(); i += 2) fold(extent, ring[i], ring[i + 1]);
      t.subObjectRows.values.push_back(static_cast<std::int32_t>(r));
    } else {
      while (words.next(word)) {
        if (word == row.keyword)
          return lineError(row.line,
                           fmt::format("macro object {} contains itself as subobject", word));
        auto found = earlier.find(word);
        if (found == earlier.end())
          return lineError(row.line, everyKeyword.count(word)
                                         ? fmt::format("subobject '{}' is defined later", word)
                                         : fmt::format("unknown subobject '{}'", word));
        std::uint32_t from = t.subObjectRows.offsets[found->second];
        std::uint32_t to = t.subObjectRows.offsets[found->second + 1];
        if (t.subObjectRows.values.size() + (to - from) > kMaxSubObjectEntries)
          return lineError(row.line, "too many subobjects");
        for (std::uint32_t i = from; i < to; ++i)
          t.subObjectRows.values.push_back(t.subObjectRows.values[i]);
      }
    }
    t.rawVertexPairs.endRow();
    t.subObjectRows.endRow();
    earlier[row.keyword] = static_cast<std::int32_t>(r);
  }

  t.xmin = extent.xmin, t.xmax = extent.xmax, t.ymin = extent.ymin, t.ymax = extent.ymax;
  double xspan = t.xmax - t.xmin, yspan = t.ymax - t.ymin;
  double scale = yspan < xspan ? 1 / xspan : 1 / yspan;
  double cx = (t.xmin + t.xmax) / 2, cy = (t.ymin + t.ymax) / 2;
  t.scaledVertexPairs.offsets = t.rawVertexPairs.offsets;
  t.scaledVertexPairs.values.resize(t.rawVertexPairs.values.size());
  for (std::size_t i = 0; i < t.rawVertexPairs.values.size(); ++i) {
    double centre = i % 2 == 0 ? cx : cy;
    t.scaledVertexPairs.values[i] =
        static_cast<float>((t.rawVertexPairs.values[i] - centre) * scale);
  }
  return t;
}

Extent DvGeoGfxTableReader::getUnscaledXYminMax(const OutlineTable& table) {
  Extent e;
  const std::vector<double>& v = table.rawVertexPairs.values;
  if (v.empty()) return getScaledXYminMax(table, {});
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) fold(e, v[i], v[i + 1]);
  return e;
}

Extent DvGeoGfxTableReader::getScaledXYminMax(const OutlineTable& table,
                                              std::span<const std::uint8_t> rowFlags,
                                              std::size_t* visits) {
  Extent e;
  std::size_t count = 0;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    if (!rowFlags.empty() && (r >= rowFlags.size() || !rowFlags[r])) continue;
    for (std::int32_t part : table.subObjectRows.at(r)) {
      std::span<const float> ring = table.scaledVertexPairs.at(part);
      for (std::size_t i = 0; i + 1 < ring.size(); i += 2) fold(e, ring[i], ring[i + 1]);
      ++count;
    }
  }
  if (visits) *visits = count;
  return e;
}

}  // namespace outlines

namespace outlines {

Extent DvGeoGfxTableReader::getUnscaledXYminMax(std::span<const OutlineTable* const> tables) {
  Extent e;
  for (const OutlineTable* t : tables) {
    Extent one = getUnscaledXYminMax(*t);
    fold(e, one.xmin, one.ymin);
    fold(e, one.xmax, one.ymax);
  }
  return e;
}

Extent DvGeoGfxTableReader::getScaledXYminMax(
    std::span<const OutlineTable* const> tables,
    std::span<const std::span<const std::uint8_t>> rowFlagsPerTable, std::size_t* visits) {
  Extent e;
  std::size_t total = 0;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    std::size_t count = 0;
    Extent one = getScaledXYminMax(
        *tables[i],
        i < rowFlagsPerTable.size() ? rowFlagsPerTable[i] : std::span<const std::uint8_t>{},
        &count);
    if (count == 0) continue;
    fold(e, one.xmin, one.ymin);
    fold(e, one.xmax, one.ymax);
    total += count;
  }
  if (visits) *visits = total;
  return e;
}

OutlineTable DvGeoGfxTableReader::addGfxTableObjs(
    std::span<const OutlineTable* const> tables,
    std::span<const std::span<const std::uint8_t>> rowFlagsPerTable,
    std::span<const std::string> names) {
  OutlineTable t;
  std::size_t n = names.size();
  if (n == 0) return t;
  std::size_t textSize = 0;
  for (const std::string& name : names) textSize += name.size();
  t.text->reserve(textSize);  // the rows point into it, so it must not move
  for (std::size_t r = 0; r <= n; ++r) {
    std::string_view keyword = "#UNKNOWN#", full = "UNKNOWN";
    if (r < n) {
      std::size_t at = t.text->size();
      t.text->append(names[r]);
      keyword = full = std::string_view(*t.text).substr(at, names[r].size());
    }
    t.rows.push_back({keyword, full, 4, "", "", static_cast<std::uint32_t>(r)});
    t.rawVertexPairs.endRow();
    t.subObjectRows.values.push_back(static_cast<std::int32_t>(r));
    t.subObjectRows.endRow();
  }

  float a, b, E, xmax, ymin, ymax;
  if (!tables.empty()) {
    std::size_t visits = 0;
    Extent e = getScaledXYminMax(tables, rowFlagsPerTable, &visits);
    E = std::fabs(static_cast<float>(e.ymax) - static_cast<float>(e.ymin));
    a = std::max(std::ceil(std::sqrt(static_cast<float>(visits))),
                 std::ceil(std::sqrt(static_cast<float>(n))));
    b = E / a;
    xmax = static_cast<float>(e.xmax), ymin = static_cast<float>(e.ymin);
    ymax = static_cast<float>(e.ymax);
  } else {
    a = std::ceil(std::sqrt(static_cast<float>(n)));
    b = 0.06f;
    E = a * 0.06f - 0.3f * 0.06f;
    ymax = E / 2, ymin = -E / 2;
    xmax = static_cast<float>(-E / 2.0 + 0.01);
  }
  const float side = 0.7f * b, gap = 0.3f;
  const float x0 = xmax + b, y0 = (ymin + ymax) / 2 + E / 2 - gap * b / 2;
  auto square = [&](float x, float y) {
    for (float v : {x, y, x + side, y, x + side, y - side, x, y - side})
      t.scaledVertexPairs.values.push_back(v);
    t.scaledVertexPairs.endRow();
  };
  float x = x0, y = y0;
  const auto perColumn = static_cast<std::size_t>(a);
  for (std::size_t j = 0; j < n; ++j) {
    if (j > 0 && perColumn > 0 && j % perColumn == 0) x += b, y = y0;
    square(x, y);
    y -= b;
  }
  square(x0, (ymin + ymax) / 2 + side / 2);
  return t;
}

}  // namespace outlines
