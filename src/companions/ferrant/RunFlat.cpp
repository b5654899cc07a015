/*
 * Writes the rows of a stream as tab-separated text, describes that text in a format file, and has
 * txbasket turn the two into a transaction file and a name file. The columns are chosen when the
 * header arrives, the text is written block by block while the widest value of each column is
 * tracked, and the rest waits for the end of the stream. The format file states column widths, so
 * it cannot be written before the last row has been seen. An error at any step is returned as a
 * status, and the kept files are replaced only at the very end.
 */
#include "companions/ferrant/RunFlat.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/Files.h"
#include "companions/ferrant/Companion.h"
#include "companions/ferrant/Home.h"
#include "datalib/types/DvNumberTypes.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

// Takes one stream: start() appends to the column lists and opens the records file that push() and
// finish() use without checking, so it must come first and only once.
class RunFlatOutput : public OutputStage {
 public:
  RunFlatOutput(const RunFlat& flat, std::string scratch, std::string home)
      : flat_(flat), scratch_(std::move(scratch)), home_(std::move(home)) {}

  base::Status start(RowSet& header) override {
    auto bin = confinedName(flat_.binFile);
    auto names = confinedName(flat_.namesFile);
    // Only files of their own kinds are replaced, never a kept table, schema or database.
    if (!bin || !names || !bin->ends_with(".bin") || !names->ends_with(".names"))
      return base::fail(
          "run_flat: ofile must be a plain name ending in .bin, namesfile one in .names");
    bin_ = *bin;
    names_ = *names;
    // The columns the items use, each once, in order of first use.
    for (const RunFlat::Item& item : flat_.items) {
      auto& uses = itemColumns_.emplace_back();
      for (const std::string& name : item.columns) {
        int at = header.find(name);
        if (at < 0) return base::fail(fmt::format("run_flat: no column \"{}\"", name));
        auto found = std::find(columns_.begin(), columns_.end(), at);
        // When the column is new, this is the index that the push_back below fills. Items (a, b)
        // and (b, c) give uses {0, 1} and {1, 2} over three columns, so b is written once per row.
        uses.push_back(static_cast<std::size_t>(found - columns_.begin()));
        if (found == columns_.end()) columns_.push_back(at);
      }
    }
    // Widths start at 1, so a column of empty texts, or a stream without rows, still gets a field
    // of nonzero width.
    widths_.assign(columns_.size(), 1);
    auto records = base::ReplacingFile::open(scratch_ + "/.flat-records");
    if (!records) return base::fail(records.message());
    records_.emplace(std::move(*records));
    return {};
  }

  // The delimited copy, and the width of each column in the fixed-width record.
  base::Status push(RowSet& block) override {
    base::FileWriter& out = records_->out();
    for (std::uint32_t r = 0; r < block.rows; ++r) {
      for (std::size_t c = 0; c < columns_.size(); ++c) {
        const RowColumn& column = block.columns[static_cast<std::size_t>(columns_[c])];
        const void* v = column.at(r);
        const char* text = column.type->isNull(v) ? "?" : column.type->stringValue(v, SV_PLAIN);
        // A bin holds its number; it is named by its label, as every view of it names it. (An
        // enumeration's own type already writes its key.)
        if (text != nullptr && !column.labels.empty() && column.type->isExactly<DvIntType>() &&
            !column.type->isNull(v)) {
          // The label is used only if the whole text is a number within the labels: "3" with five
          // labels takes labels[3], while "7" or "-1" stays as it is.
          std::size_t number = 0;
          const char* end = text + std::strlen(text);
          if (auto [at, error] = std::from_chars(text, end, number);
              error == std::errc() && at == end && number < column.labels.size())
            text = column.labels[number].c_str();
        }
        // A tab or line break inside a value would split the field or the record. The row in the
        // message counts from one over the whole stream.
        if (text == nullptr || std::strpbrk(text, "\t\n\r") != nullptr)
          return base::fail(fmt::format("run_flat: row {} of \"{}\" cannot be an item",
                                        block.first + r + 1, column.name.view()));
        if (c > 0) out.put('\t');
        // Counts the value's own bytes, not the added backslashes: a\b is written as four
        // characters but has width 3.
        std::size_t length = 0;
        for (const char* p = text; *p; ++p, ++length) {
          if (*p == '\\') out.put('\\');
          out.put(*p);
        }
        widths_[c] = std::max(widths_[c], length);
      }
      out.put('\n');
    }
    rows_ += block.rows;
    return {};
  }

  base::Status finish() override {
    // The records must be complete under their final name before txbasket opens them.
    if (auto s = records_->commit(); !s) return s;
    std::vector<std::size_t> offsets(columns_.size(), 0);
    std::size_t recordSize = 0;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      // Fields lie end to end: widths 3 and 5 give offsets 0 and 3 and a record size of 8.
      offsets[c] = recordSize;
      recordSize += widths_[c];
    }
    std::string format =
        fmt::format("md\n{} {}\n{}", recordSize, flat_.items.size(), columns_.size());
    for (std::size_t w : widths_) format += fmt::format(" {}", w);
    format += "\n";
    for (std::size_t i = 0; i < flat_.items.size(); ++i) {
      std::size_t total = 0;
      std::string ranges;
      // With those widths, an item n of both columns becomes `n` 2 8 0 0 3 3 5: column count,
      // total width, a fixed 0, then an offset and width for each column.
      for (std::size_t c : itemColumns_[i]) {
        total += widths_[c];
        ranges += fmt::format(" {} {}", offsets[c], widths_[c]);
      }
      std::string quoted = "`";
      for (char ch : flat_.items[i].name) {
        if (ch == '`' || ch == '\\') quoted.push_back('\\');
        quoted.push_back(ch);
      }
      format += fmt::format("{}` {} {} 0{}\n", quoted, itemColumns_[i].size(), total, ranges);
    }
    if (auto s = base::replaceFile(scratch_ + "/.flat-format", format); !s) return s;

    base::Status ran =
        runCompanion("txbasket", {"-ncopy", "-isize", std::to_string(flat_.idSize), "-ifile",
                                  scratch_ + "/.flat-records", "-ofile", scratch_ + "/" + bin_,
                                  scratch_ + "/.flat-format", scratch_ + "/" + names_});
    // Both working files go before the result is looked at, so a failed run leaves neither behind.
    std::remove((scratch_ + "/.flat-records").c_str());
    std::remove((scratch_ + "/.flat-format").c_str());
    if (!ran) return base::fail("run_flat: " + ran.message());
    for (const std::string* file : {&bin_, &names_})
      if (std::rename((scratch_ + "/" + *file).c_str(), (home_ + "/" + *file).c_str()) != 0)
        return base::fail(fmt::format("run_flat: \"{}\" could not be kept", *file));
    return {};
  }

 private:
  const RunFlat flat_;
  const std::string scratch_, home_;
  std::string bin_, names_;
  // Positions in the header, and so in each block's columns, in the order the fields are written.
  std::vector<int> columns_;
  // For each item, indexes into columns_ and widths_, not into the header.
  std::vector<std::vector<std::size_t>> itemColumns_;
  std::vector<std::size_t> widths_;
  std::optional<base::ReplacingFile> records_;
};

}  // namespace

std::unique_ptr<OutputStage> makeRunFlatOutput(const RunFlat& flat, std::string scratch,
                                               std::string home) {
  return std::make_unique<RunFlatOutput>(flat, std::move(scratch), std::move(home));
}

}  // namespace ferrant
