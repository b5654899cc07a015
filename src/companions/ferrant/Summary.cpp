#include "companions/ferrant/Summary.h"

#include <map>
#include <vector>

#include "base/Files.h"
#include "datalib/types/DvNumberTypes.h"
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

/// The column type code of a value type; a column with labels is a bin column.
int columnTypeOf(const RowColumn& column) {
  if (!column.labels.empty()) return 7;
  int code = static_cast<int>(column.type->typeCode());
  return code >= 0 && code <= 6 ? code : 8;
}

/// A value's count and its text.
struct Seen {
  std::uint32_t count = 0;
  std::string text;
};

/// The smallest distinct values of a column, one more than the limit at most: a value pushed out
/// by smaller ones can never come back, so the counts of those kept are exact, and holding one
/// more than the limit tells that there are more.
template <class Key, class Look = Key>
class Smallest {
 public:
  using Values = std::map<Key, Seen, std::less<>>;
  explicit Smallest(std::size_t keep) : keep_(keep) {}
  void add(Look key, const char* text) {
    auto at = values_.find(key);
    if (at == values_.end()) {
      if (values_.size() == keep_ && !(key < std::prev(values_.end())->first)) return;
      at = values_.emplace(Key(key), Seen{0, text ? text : ""}).first;
      if (values_.size() > keep_) values_.erase(std::prev(values_.end()));
    }
    ++at->second.count;
  }
  [[nodiscard]] const Values& values() const { return values_; }

 private:
  std::size_t keep_;
  Values values_;
};

/// num_distinct, counti and valuei: the null first, then the values in key order, at most
/// `limit` entries in each list.
template <class Values>
void putLists(base::FileWriter& out, std::uint32_t nulls, const Values& values,
              std::int32_t limit) {
  out.write(fmt::format("{}\t", values.size() + (nulls > 0 ? 1 : 0)));
  std::vector<std::pair<std::uint32_t, const std::string*>> listed;
  static const std::string kNull = "?";
  if (nulls > 0) listed.emplace_back(nulls, &kNull);
  for (auto it = values.begin();
       it != values.end() && listed.size() < static_cast<std::size_t>(limit); ++it)
    listed.emplace_back(it->second.count, &it->second.text);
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

struct ColumnSummary {
  explicit ColumnSummary(std::size_t keep) : numbers(keep), words(keep) {}
  std::uint32_t nulls = 0, count = 0;
  double min = 0, max = 0, sum = 0, squares = 0;
  Smallest<double> numbers;
  Smallest<std::string, std::string_view> words;
};

class SummaryOutput : public OutputStage {
 public:
  SummaryOutput(std::int32_t valueLimit, std::string path, base::Sync sync)
      : limit_(valueLimit), path_(std::move(path)), sync_(sync) {}

  base::Status start(RowSet& header) override {
    for (const RowColumn& c : header.columns) {
      names_.emplace_back(c.name.view());
      codes_.push_back(columnTypeOf(c));
      labels_.push_back(c.labels);
      numeric_.push_back(c.labels.empty() && c.type->supportsDoubleValue() != 0);
      reals_.push_back(c.type->isExactly<DvDoubleType>()  ? Real::isDouble
                       : c.type->isExactly<DvFloatType>() ? Real::isFloat
                                                          : Real::none);
      columns_.emplace_back(static_cast<std::size_t>(limit_) + 1);
    }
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
        if (!labels_[i].empty()) {
          // A bin's label stands for its number; the bins are listed in their order.
          const double bin = type.doubleValue(v);
          const auto& labels = labels_[i];
          const bool named = bin >= 0 && bin < static_cast<double>(labels.size());
          s.numbers.add(bin, named ? labels[static_cast<std::size_t>(bin)].c_str()
                                   : type.stringValue(v, SV_PLAIN));
          ++s.count;
          continue;
        }
        // A real's text is made from the listed value itself at the end.
        const char* text = reals_[i] != Real::none ? nullptr : type.stringValue(v, SV_PLAIN);
        if (numeric_[i]) {
          double d = type.doubleValue(v);
          if (s.count == 0) s.min = s.max = d;
          s.min = std::min(s.min, d);
          s.max = std::max(s.max, d);
          s.sum += d;
          s.squares += d * d;
          s.numbers.add(d, text);
        } else {
          s.words.add(text ? std::string_view(text) : std::string_view(), text);
        }
        ++s.count;
      }
    }
    rows_ += block.rows;
    return {};
  }

  base::Status finish() override {
    auto file = base::ReplacingFile::open(path_, base::Replace::anyFile, sync_);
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
      if (numeric && reals_[i] != Real::none) {
        // The library's text of a real keeps a fixed number of digits, which can make two
        // listed values one text; the shortest text that reads back to each keeps them apart.
        auto values = s.numbers.values();  // at most one more than the limit
        for (auto& [value, seen] : values)
          seen.text = reals_[i] == Real::isFloat ? fmt::format("{}", static_cast<float>(value))
                                                 : fmt::format("{}", value);
        putLists(out, s.nulls, values, limit_);
      } else if (numeric || !labels_[i].empty()) {
        putLists(out, s.nulls, s.numbers.values(), limit_);
      } else
        putLists(out, s.nulls, s.words.values(), limit_);
      out.put('\n');
    }
    return file->commit();
  }

 private:
  const std::int32_t limit_;
  const std::string path_;
  const base::Sync sync_;
  std::vector<std::string> names_;
  std::vector<int> codes_;
  std::vector<std::vector<std::string>> labels_;  // a bin column's: the label of each number
  std::vector<bool> numeric_;
  enum class Real { none, isFloat, isDouble };
  std::vector<Real> reals_;
  std::vector<ColumnSummary> columns_;
};

}  // namespace

std::unique_ptr<OutputStage> makeSummaryOutput(std::int32_t valueLimit, std::string path,
                                               base::Sync sync) {
  return std::make_unique<SummaryOutput>(valueLimit, std::move(path), sync);
}

}  // namespace ferrant
