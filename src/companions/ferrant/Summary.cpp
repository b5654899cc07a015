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

namespace {

struct ColumnSummary {
  std::uint32_t nulls = 0, count = 0;
  double min = 0, max = 0, sum = 0, squares = 0;
  std::map<double, std::uint32_t> numbers;
  std::map<double, std::string> numberTexts;
  std::map<std::string, std::uint32_t> words;
  std::map<std::string, std::string> wordTexts;
};

class SummaryOutput : public OutputStage {
 public:
  SummaryOutput(std::int32_t valueLimit, std::string path)
      : limit_(valueLimit), path_(std::move(path)) {}

  base::Status start(RowSet& header) override {
    for (const RowColumn& c : header.columns) {
      names_.emplace_back(c.name.view());
      codes_.push_back(columnTypeOf(*c.type));
      numeric_.push_back(c.type->supportsDoubleValue() != 0);
    }
    columns_.resize(header.columns.size());
    return {};
  }

  base::Status push(RowSet& block) override {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const RowColumn& c = block.columns[i];
      const DvDataType& type = *c.type;
      ColumnSummary& s = columns_[i];
      for (std::uint32_t r = 0; r < block.rows; ++r) {
        const void* v = c.at(r);
        if (type.isNull(v)) {
          ++s.nulls;
          continue;
        }
        if (numeric_[i]) {
          double d = type.doubleValue(v);
          if (s.count == 0) s.min = s.max = d;
          s.min = std::min(s.min, d);
          s.max = std::max(s.max, d);
          s.sum += d;
          s.squares += d * d;
          if (++s.numbers[d] == 1) {
            const char* text = type.stringValue(v, SV_PLAIN);
            s.numberTexts.emplace(d, text ? text : "");
          }
        } else {
          const char* text = type.stringValue(v, SV_PLAIN);
          std::string shown = text ? text : "";
          if (++s.words[shown] == 1) s.wordTexts.emplace(shown, shown);
        }
        ++s.count;
      }
    }
    rows_ += block.rows;
    return {};
  }

  base::Status finish() override {
    auto file = base::ReplacingFile::open(path_);
    if (!file) return base::fail(file.message());
    base::FileWriter& out = file->out();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const ColumnSummary& s = columns_[i];
      bool numeric = numeric_[i];
      putEscaped(out, names_[i]);
      auto real = [&](double d) {
        return numeric && s.count > 0 ? fmt::format("{}", d) : std::string("?");
      };
      out.write(fmt::format("\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t", codes_[i], rows_, real(s.min),
                            real(s.max), s.count, numeric ? fmt::format("{}", s.sum) : "?",
                            numeric ? fmt::format("{}", s.squares) : "?"));
      if (numeric)
        putLists(out, s.nulls, s.numbers, s.numberTexts, limit_);
      else
        putLists(out, s.nulls, s.words, s.wordTexts, limit_);
      out.put('\n');
    }
    return file->commit();
  }

 private:
  const std::int32_t limit_;
  const std::string path_;
  std::vector<std::string> names_;
  std::vector<int> codes_;
  std::vector<bool> numeric_;
  std::vector<ColumnSummary> columns_;
};

}  // namespace

std::unique_ptr<OutputStage> makeSummaryOutput(std::int32_t valueLimit, std::string path) {
  return std::make_unique<SummaryOutput>(valueLimit, std::move(path));
}

}  // namespace ferrant
