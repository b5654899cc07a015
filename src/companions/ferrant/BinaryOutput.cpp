#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "companions/ferrant/Output.h"
#include "config/SchemaParser.h"
#include "datalib/io/DvBinaryFile.h"
#include "datalib/tables/DvRowInfo.h"
#include "datalib/types/DvStringTypes.h"
#include "datalib/types/DvVectorTypes.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

/// The same value type as the schema declares, arrays of the same size included.
bool sameType(const DvDataType* declared, const DvDataType& actual) {
  if (!declared || declared->typeCode() != actual.typeCode()) return false;
  auto* a = dvCast<DvFixedVectorType>(declared);
  auto* b = dvCast<DvFixedVectorType>(&actual);
  return !a ||
         (a->count() == b->count() && a->elementType()->typeCode() == b->elementType()->typeCode());
}

class BinaryOutput : public OutputStage {
 public:
  BinaryOutput(const config::SchemaParser& schema, std::string path)
      : schema_(schema), path_(std::move(path)) {}
  ~BinaryOutput() override {
    sink_.reset();
    if (!done_) ::unlink(part().c_str());
  }

  base::Status start(RowSet& header) override {
    auto columns = schemaColumns(schema_, header);
    if (!columns) return base::fail(columns.message());
    columns_ = std::move(*columns);
    RowSet ordered;
    const config::CfVarList& variables = *schema_.inputSpec->variables;
    binCounts_.assign(columns_.size(), kNotBins);
    fixedTexts_.assign(columns_.size(), false);
    texts_.assign(columns_.size(), nullptr);
    for (std::size_t i = 0; i < variables.count(); ++i) {
      const RowColumn& column = header.columns[static_cast<std::size_t>(columns_[i])];
      DvDataType* declared = variables.at(i)->type();
      // A bin column is held as bin numbers, which are the indexes of the key it is declared
      // with: the file gets the numbers under the declared key type.
      if (declared && declared->is<DvKeyIndexType>() && column.type->typeCode() == dvIntTE) {
        const DvTable* keys = static_cast<const DvKeyIndexType&>(*declared).keyTable();
        binCounts_[i] = keys ? static_cast<std::int64_t>(keys->nRows()) : 0;
        ordered.columns.push_back(RowColumn{column.name, DvPtr<DvDataType>(declared), nullptr, {}});
        continue;
      }
      // A fixed string is declared a dataString (a fixed width has no place in a schema that
      // is read back): its values go out as texts.
      if (declared && declared->isExactly<DvStringType>() && column.type->is<DvFixedStringType>()) {
        fixedTexts_[i] = true;
        ordered.columns.push_back(RowColumn{column.name, DvPtr<DvDataType>(declared), nullptr, {}});
        continue;
      }
      if (!sameType(declared, *column.type))
        return base::fail(fmt::format(
            "the column \"{}\" is not of the type its schema declares for a binary file",
            column.name.view()));
      ordered.columns.push_back(column);
    }
    auto layout = rowLayout(ordered);
    sink_ = dvMake<DvBinaryFileSink>(path_.substr(0, path_.rfind('/') + 1));
    if (int status = sink_->init_specialized(part(), layout.get()); status != 0)
      return failed(status);
    values_.resize(columns_.size());
    return {};
  }

  base::Status push(RowSet& block) override {
    for (std::size_t c = 0; c < binCounts_.size(); ++c)
      if (binCounts_[c] != kNotBins)
        if (auto s = checkBins(block.columns[static_cast<std::size_t>(columns_[c])], block.rows,
                               binCounts_[c]);
            !s)
          return s;
    for (std::uint32_t r = 0; r < block.rows; ++r) {
      for (std::size_t c = 0; c < values_.size(); ++c) {
        const RowColumn& column = block.columns[static_cast<std::size_t>(columns_[c])];
        values_[c] = column.at(r);
        if (fixedTexts_[c]) {
          // The slot holds its text and terminator; a null is written as a text's null.
          texts_[c] = column.type->isNull(values_[c]) ? "?" : static_cast<const char*>(values_[c]);
          values_[c] = &texts_[c];
        }
      }
      if (int status = sink_->accept(values_.data()); status != 0) return failed(status);
    }
    rows_ += block.rows;
    return {};
  }

  base::Status finish() override {
    int status = sink_->flush();
    sink_.reset();
    if (status != 0) return failed(status);
    if (std::rename(part().c_str(), path_.c_str()) != 0) return failed(DV_FILE_ERROR);
    done_ = true;
    return {};
  }

 private:
  std::string part() const { return path_ + ".part"; }
  base::Status failed(int status) {
    return base::fail(
        fmt::format("the binary data file could not be written ({})", dvErrorString(status)));
  }

  /// Checks that every bin number of `column` names one of the `count` bins of its key.
  static base::Status checkBins(const RowColumn& column, std::uint32_t rows, std::int64_t count) {
    for (std::uint32_t r = 0; r < rows; ++r) {
      const void* v = column.at(r);
      if (column.type->isNull(v)) continue;
      std::int32_t bin;
      std::memcpy(&bin, v, sizeof bin);
      if (bin < 0 || bin >= count)
        return base::fail(
            fmt::format("the column \"{}\" holds the bin {}, which its key does not name",
                        column.name.view(), bin));
    }
    return {};
  }

  static constexpr std::int64_t kNotBins = -1;
  const config::SchemaParser& schema_;
  const std::string path_;
  std::vector<int> columns_;
  std::vector<std::int64_t> binCounts_;  // per schema column: its key's bins, or kNotBins
  std::vector<bool> fixedTexts_;         // per schema column: fixed strings written as texts
  std::vector<const char*> texts_;       // their texts for the row being written
  DvPtr<DvBinaryFileSink> sink_;
  std::vector<void*> values_;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<OutputStage> makeBinaryOutput(const config::SchemaParser& schema,
                                              std::string path) {
  return std::make_unique<BinaryOutput>(schema, std::move(path));
}

}  // namespace ferrant
