#include "companions/ferrant/Summary.h"

#include <map>
#include <vector>

#include "base/Files.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

/// A text as a backslash-escaped field that may also stand in a ","-separated list.
void putEscaped(base::FileWriter& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\':
        out.write("\\\\");
        break;
      case '\t':
        out.write("\\t");
        break;
      case '\n':
        out.write("\\n");
        break;
      case '\r':
        out.write("\\r");
        break;
      case ',':
        out.write("\\,");
        break;
      default:
        out.put(c);
    }
  }
}

/// The column type code of a value type.
int columnTypeOf(const DvDataType& type) {
  int code = static_cast<int>(type.typeCode());
  return code >= 0 && code <= 6 ? code : 8;
}

/// num_distinct, counti and valuei: the null first, then the values in key order, at most
/// `limit` entries in each list.
template <class Key>
void putLists(base::FileWriter& out, std::uint32_t nulls,
              const std::map<Key, std::uint32_t>& values, const std::map<Key, std::string>& texts,
              std::int32_t limit) {
  out.write(fmt::format("{}\t", values.size() + (nulls > 0 ? 1 : 0)));
  std::vector<std::pair<std::uint32_t, const std::string*>> listed;
  static const std::string kNull = "?";
  if (nulls > 0) listed.emplace_back(nulls, &kNull);
  for (auto it = values.begin();
       it != values.end() && listed.size() < static_cast<std::size_t>(limit); ++it)
    listed.emplace_back(it->second, &texts.at(it->first));
  if (listed.size() > static_cast<std::size_t>(limit))
    listed.resize(static_cast<std::size_t>(limit));
  for (std::size_t i = 0; i < listed.size(); ++i)
    out.write(fmt::format("{}{}", i ? "," : "", listed[i].first));
  out.put('\t');
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (i) out.put(',');
    if (listed[i].second == &kNull)
      out.put('?');
    else
      putEscaped(out, *listed[i].second);
  }
}

}  // namespace

base::Status writeSummary(const RowSet& rows, std::int32_t valueLimit, const std::string& path) {
  auto file = base::ReplacingFile::open(path);
  if (!file) return base::fail(file.message());
  base::FileWriter& out = file->out();
  for (const RowColumn& c : rows.columns) {
    const DvDataType& type = *c.type;
    bool numeric = type.supportsDoubleValue() != 0;
    std::uint32_t nulls = 0, count = 0;
    double min = 0, max = 0, sum = 0, squares = 0;
    std::map<double, std::uint32_t> numbers;
    std::map<double, std::string> numberTexts;
    std::map<std::string, std::uint32_t> words;
    std::map<std::string, std::string> wordTexts;
    for (std::uint32_t r = 0; r < rows.rows; ++r) {
      const void* v = c.at(r);
      if (type.isNull(v)) {
        ++nulls;
        continue;
      }
      const char* text = type.stringValue(v, SV_PLAIN);
      std::string_view shown = text ? text : "";
      if (numeric) {
        double d = type.doubleValue(v);
        if (count == 0) min = max = d;
        min = std::min(min, d);
        max = std::max(max, d);
        sum += d;
        squares += d * d;
        if (++numbers[d] == 1) numberTexts.emplace(d, shown);
      } else if (++words[std::string(shown)] == 1) {
        wordTexts.emplace(shown, shown);
      }
      ++count;
    }
    putEscaped(out, c.name.view());
    auto real = [&](double d) {
      return numeric && count > 0 ? fmt::format("{}", d) : std::string("?");
    };
    out.write(fmt::format("\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t", columnTypeOf(type), rows.rows,
                          real(min), real(max), count, numeric ? fmt::format("{}", sum) : "?",
                          numeric ? fmt::format("{}", squares) : "?"));
    if (numeric)
      putLists(out, nulls, numbers, numberTexts, valueLimit);
    else
      putLists(out, nulls, words, wordTexts, valueLimit);
    out.put('\n');
  }
  return file->commit();
}

}  // namespace ferrant
