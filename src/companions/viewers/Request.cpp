#include "companions/viewers/Request.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "base/Files.h"
#include "config/CfLex.h"

namespace viewers {

namespace {

using client::ColumnType;

// The longest text the session grammar reads as one quoted string.
constexpr std::size_t kFilterLimit = config::CfLex::kTokenLimit;

std::string escaped(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    if (c == quote || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  out += quote;
  return out;
}

// A real as the shortest text that reads back as the same double, always as a real constant.
std::string real(double number) {
  std::string text = fmt::format("{}", number);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// The test of one column against its value in a row; none for a column that cannot be
// compared (a date, an unsupported type). A real is written with the digits that read back to
// the same value, so the test holds for the row it came from.
std::optional<std::string> test(const Column& c, const std::string& text, double number) {
  const std::string name = expressionName(c.name);
  if (text == "?") return fmt::format("isNull({})", name);
  switch (c.type) {
    case ColumnType::intType:
      return fmt::format("({}=={})", name, text);
    case ColumnType::floatType:
    case ColumnType::doubleType:
      return std::isnan(number) ? std::nullopt
                                : std::optional(fmt::format("({}=={})", name, real(number)));
    case ColumnType::dataString:
    case ColumnType::string:
    case ColumnType::fixedString:
    case ColumnType::bin:
      return fmt::format("({}=={})", name, expressionText(text));
    default:
      return std::nullopt;
  }
}

using Row = std::vector<std::string>;  // the tests of one row, all to hold

// The parts joined by `op`, between parentheses when there are several.
std::string joined(const std::vector<std::string>& parts, std::string_view op) {
  if (parts.size() == 1) return parts.front();
  std::string out = "(";
  for (const std::string& p : parts) out += (out.size() == 1 ? "" : std::string(op)) + p;
  return out + ")";
}

// The rows as one expression, a test that several rows share written once for all of them:
// (a&&b)||(a&&c) becomes a&&(b||c). A selection of many points keys most of them by a few
// values (a colour, a label), so the filter stays a fraction of the rows written one by one.
// `rows` are distinct and none is empty; the result is the terms to join by "||".
std::vector<std::string> factored(std::vector<Row> rows) {
  // How many rows hold each test, the tests in order of first appearance.
  std::vector<std::string> order;
  std::unordered_map<std::string, std::size_t> count;
  for (const Row& r : rows)
    for (const std::string& t : r)
      if (count[t]++ == 0) order.push_back(t);
  std::vector<std::string> terms;
  std::vector<bool> taken(rows.size(), false);
  while (true) {
    const std::string* best = nullptr;
    for (const std::string& t : order)
      if (count[t] >= 2 && (!best || count[t] > count[*best])) best = &t;
    if (!best) break;
    const std::string shared = *best;
    std::vector<Row> rest;
    bool alone = false;  // a row that holds the shared test only: the test is enough
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (taken[i] || std::find(rows[i].begin(), rows[i].end(), shared) == rows[i].end()) continue;
      taken[i] = true;
      for (const std::string& t : rows[i]) --count[t];
      Row r;
      for (std::string& t : rows[i])
        if (t != shared) r.push_back(std::move(t));
      alone = alone || r.empty();
      if (!r.empty()) rest.push_back(std::move(r));
    }
    if (alone || rest.empty()) {
      terms.push_back(shared);
      continue;
    }
    terms.push_back(joined({shared, joined(factored(std::move(rest)), "||")}, "&&"));
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!taken[i]) terms.push_back(joined(rows[i], "&&"));
  return terms;
}

}  // namespace

std::string expressionName(std::string_view name) { return escaped(name, '`'); }
std::string expressionText(std::string_view text) { return escaped(text, '"'); }

base::Result<std::string> selectionFilter(const ViewData& data, const Selection& selection) {
  if (selection.picks.empty()) return base::fail("Nothing is selected.");
  std::vector<Row> rows;
  std::unordered_set<std::string> seen;
  for (const Pick& pick : selection.picks) {
    if (pick.row >= data.rows) return base::fail("A selected row lies outside the data.");
    std::vector<std::string> tests;
    std::vector<std::string> usedIndexes;
    for (int c : pick.columns.empty() ? selection.columns : pick.columns) {
      if (c < 0 || static_cast<std::size_t>(c) >= data.columns.size()) continue;
      const Column& col = data.columns[static_cast<std::size_t>(c)];
      std::size_t e = data.element(c, selection.sliderIndexes, pick.sliders);
      if (col.array()) {
        // The value itself comes from an aggregation: its place in the array says which
        // rows made it, by the index labels.
        std::size_t rest = e;
        std::vector<std::string> indexTests(col.dims.size());
        for (std::size_t k = col.dims.size(); k-- > 0;) {
          const Dim& d = col.dims[k];
          std::size_t at = d.labels.empty() ? 0 : rest % d.labels.size();
          rest = d.labels.empty() ? rest : rest / d.labels.size();
          if (std::find(usedIndexes.begin(), usedIndexes.end(), d.index) != usedIndexes.end())
            continue;
          usedIndexes.push_back(d.index);
          if (d.nullEntry && at == 0)
            indexTests[k] = fmt::format("isNull({})", expressionName(d.index));
          else if (at < d.labels.size())
            indexTests[k] =
                fmt::format("({}=={})", expressionName(d.index), expressionText(d.labels[at]));
        }
        for (std::string& t : indexTests)
          if (!t.empty()) tests.push_back(std::move(t));
        continue;
      }
      if (auto t = test(col, data.cell(c, pick.row, 0), data.value(c, pick.row, 0)))
        tests.push_back(std::move(*t));
    }
    if (tests.empty())
      return base::fail("The selected values have no column that a filter can compare.");
    if (seen.insert(joined(tests, "&&")).second) rows.push_back(std::move(tests));
  }
  const std::string filter = joined(factored(std::move(rows)), "||");
  if (filter.size() >= kFilterLimit)
    return base::fail(fmt::format(
        "The selection needs a filter of {} characters, more than the {} that a drill-through "
        "request can carry. Select fewer values.",
        filter.size(), kFilterLimit - 1));
  return filter;
}

base::Result<std::string> requestText(const ViewData& data, std::string_view filter,
                                      bool dataOnly) {
  if (!data.history)
    return base::fail("The file ", data.schemaPath,
                      " holds no history, so its rows cannot be traced back to their source.");
  std::string section = *data.history;
  // The section is kept with its braces; a bare body gets them here.
  auto first = section.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || section[first] != '{')
    section = "{\n" + section + "\n}";
  else
    section.erase(0, first);
  return fmt::format("history {} drillThru {}{}\n", section, dataOnly ? "dataOnly " : "",
                     expressionText(filter));
}

base::Result<std::string> writeRequestFile(std::string_view text) {
  // One directory of this process's own holds its requests, made again when it went away.
  static std::string directory;
  struct stat st {};
  if (directory.empty() || ::lstat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    auto dir = base::TempDir::create("veldrun-drill-");
    if (!dir) return base::fail("Cannot make a directory for the request: ", dir.message());
    dir->keep();
    directory = dir->path();
  }
  auto file = base::TempFile::create("request-", ".veldrun", directory);
  if (!file) return base::fail("Cannot make the request file: ", file.message());
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(file->fd(), text.data() + done, text.size() - done);
    if (n < 0)
      return base::fail("Cannot write the request file ", file->path(), ": ", base::errnoText());
    done += static_cast<std::size_t>(n);
  }
  file->keep();
  return file->path();
}

}  // namespace viewers
