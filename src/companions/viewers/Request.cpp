#include "companions/viewers/Request.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "base/Files.h"

namespace viewers {

namespace {

using client::ColumnType;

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
      return std::isnan(number) ? std::nullopt
                                : std::optional(fmt::format("({}=={:#.9g})", name, number));
    case ColumnType::doubleType:
      return std::isnan(number) ? std::nullopt
                                : std::optional(fmt::format("({}=={:#.17g})", name, number));
    case ColumnType::dataString:
    case ColumnType::string:
    case ColumnType::fixedString:
    case ColumnType::bin:
      return fmt::format("({}=={})", name, expressionText(text));
    default:
      return std::nullopt;
  }
}

std::string joined(const std::vector<std::string>& parts, std::string_view op) {
  if (parts.empty()) return {};
  std::string out = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) out = fmt::format("({}{}{})", out, op, parts[i]);
  return out;
}

}  // namespace

std::string expressionName(std::string_view name) { return escaped(name, '`'); }
std::string expressionText(std::string_view text) { return escaped(text, '"'); }

base::Result<std::string> selectionFilter(const ViewData& data, const Selection& selection) {
  if (selection.picks.empty()) return base::fail("Nothing is selected.");
  std::vector<std::string> rows;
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
    std::string row = joined(tests, "&&");
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(std::move(row));
  }
  return joined(rows, "||");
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
