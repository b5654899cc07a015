#include "companions/ferrant/RunFlat.h"

#include <cstdio>
#include <cstring>

#include "base/Files.h"
#include "companions/ferrant/Companion.h"
#include "companions/ferrant/Home.h"
#include "fmt/format.h"

namespace ferrant {

base::Status runFlat(const RunFlat& flat, const RowSet& rows, const std::string& scratch,
                     const std::string& home) {
  auto bin = confinedName(flat.binFile);
  auto names = confinedName(flat.namesFile);
  // Only files of their own kinds are replaced, never a kept table, schema or database.
  if (!bin || !names || !bin->ends_with(".bin") || !names->ends_with(".names"))
    return base::fail(
        "run_flat: ofile must be a plain name ending in .bin, namesfile one in .names");
  // The columns the items use, each once, in order of first use.
  std::vector<int> columns;
  std::vector<std::vector<std::size_t>> itemColumns;
  for (const RunFlat::Item& item : flat.items) {
    auto& uses = itemColumns.emplace_back();
    for (const std::string& name : item.columns) {
      int at = rows.find(name);
      if (at < 0) return base::fail(fmt::format("run_flat: no column \"{}\"", name));
      auto found = std::find(columns.begin(), columns.end(), at);
      uses.push_back(static_cast<std::size_t>(found - columns.begin()));
      if (found == columns.end()) columns.push_back(at);
    }
  }
  // The delimited copy, and the width of each column in the fixed-width record.
  std::vector<std::size_t> widths(columns.size(), 1);
  auto records = base::ReplacingFile::open(scratch + "/.flat-records");
  if (!records) return base::fail(records.message());
  for (std::uint32_t r = 0; r < rows.rows; ++r) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const RowColumn& column = rows.columns[static_cast<std::size_t>(columns[c])];
      const void* v = column.at(r);
      const char* text = column.type->isNull(v) ? "?" : column.type->stringValue(v, SV_PLAIN);
      if (text == nullptr || std::strpbrk(text, "\t\n\r") != nullptr)
        return base::fail(
            fmt::format("run_flat: row {} of \"{}\" cannot be an item", r + 1, column.name.view()));
      if (c > 0) records->out().put('\t');
      std::size_t length = 0;
      for (const char* p = text; *p; ++p, ++length) {
        if (*p == '\\') records->out().put('\\');
        records->out().put(*p);
      }
      widths[c] = std::max(widths[c], length);
    }
    records->out().put('\n');
  }
  if (auto s = records->commit(); !s) return s;
  std::vector<std::size_t> offsets(columns.size(), 0);
  std::size_t recordSize = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    offsets[c] = recordSize;
    recordSize += widths[c];
  }
  std::string format = fmt::format("md\n{} {}\n{}", recordSize, flat.items.size(), columns.size());
  for (std::size_t w : widths) format += fmt::format(" {}", w);
  format += "\n";
  for (std::size_t i = 0; i < flat.items.size(); ++i) {
    std::size_t total = 0;
    std::string ranges;
    for (std::size_t c : itemColumns[i]) {
      total += widths[c];
      ranges += fmt::format(" {} {}", offsets[c], widths[c]);
    }
    std::string quoted = "`";
    for (char ch : flat.items[i].name) {
      if (ch == '`' || ch == '\\') quoted.push_back('\\');
      quoted.push_back(ch);
    }
    format += fmt::format("{}` {} {} 0{}\n", quoted, itemColumns[i].size(), total, ranges);
  }
  if (auto s = base::replaceFile(scratch + "/.flat-format", format); !s) return s;

  base::Status ran =
      runCompanion("txbasket", {"-ncopy", "-isize", std::to_string(flat.idSize), "-ifile",
                                scratch + "/.flat-records", "-ofile", scratch + "/" + *bin,
                                scratch + "/.flat-format", scratch + "/" + *names});
  std::remove((scratch + "/.flat-records").c_str());
  std::remove((scratch + "/.flat-format").c_str());
  if (!ran) return base::fail("run_flat: " + ran.message());
  for (const std::string* file : {&*bin, &*names})
    if (std::rename((scratch + "/" + *file).c_str(), (home + "/" + *file).c_str()) != 0)
      return base::fail(fmt::format("run_flat: \"{}\" could not be kept", *file));
  return {};
}

}  // namespace ferrant
