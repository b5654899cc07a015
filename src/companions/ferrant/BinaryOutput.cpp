#include <unistd.h>

#include <cstdio>

#include "companions/ferrant/Output.h"
#include "config/SchemaParser.h"
#include "datalib/io/DvBinaryFile.h"
#include "datalib/tables/DvRowInfo.h"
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
    const DvTable& table = *schema_.table;
    for (unsigned i = 0; i < table.nColumns(); ++i) {
      const RowColumn& column = header.columns[static_cast<std::size_t>(columns_[i])];
      if (!sameType(table.column(i)->type(), *column.type))
        return base::fail(fmt::format(
            "the column \"{}\" is not of the type its schema declares for a binary file",
            column.name.view()));
      ordered.columns.push_back(column);
    }
    DvPtr<DvTable> view = asTable(ordered);
    auto layout = dvMake<DvRowInfo>(view.get());
    sink_ = dvMake<DvBinaryFileSink>(path_.substr(0, path_.rfind('/') + 1));
    if (int status = sink_->init_specialized(part(), layout.get()); status != 0)
      return failed(status);
    values_.resize(columns_.size());
    return {};
  }

  base::Status push(RowSet& block) override {
    for (std::uint32_t r = 0; r < block.rows; ++r) {
      for (std::size_t c = 0; c < values_.size(); ++c)
        values_[c] = block.columns[static_cast<std::size_t>(columns_[c])].at(r);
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

  const config::SchemaParser& schema_;
  const std::string path_;
  std::vector<int> columns_;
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
