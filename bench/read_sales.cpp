// Reads a sales file (see make_sales.cpp) with the data library and reports what it cost.
//
//   read-sales table FILE    read it into a table; prints rows, the columns' raw bytes and the
//                            peak resident size
//   read-sales stream FILE   stream it into a sink that sums units * price per region and
//                            product where units > 2; prints rows and the peak resident size
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "datalib/io/DvDataSink.h"
#include "datalib/io/DvTableReader.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

namespace {

long peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

struct Schema {
  DvPtr<DvIntType> integer = dvMake<DvIntType>();
  DvPtr<DvUniqueStringType> region = dvMake<DvUniqueStringType>();
  DvPtr<DvUniqueStringType> product = dvMake<DvUniqueStringType>();
  DvPtr<DvDoubleType> real = dvMake<DvDoubleType>();
  std::pair<const char*, DvDataType*> columns[6] = {
      {"id", integer.get()},    {"region", region.get()}, {"product", product.get()},
      {"units", integer.get()}, {"price", real.get()},    {"discount", real.get()}};
};

/// What the yardstick computes, so that both sides do the same work per row.
struct SumSink : DvDataSink {
  const char* typeName() const override { return "sum sink"; }
  std::map<std::pair<const char*, const char*>, std::pair<double, long>> sums;
  long rows = 0;
  int accept(void* const* v) override {
    ++rows;
    std::int32_t units;
    std::memcpy(&units, v[3], 4);
    if (units > 2) {
      double price;
      std::memcpy(&price, v[4], 8);
      auto& s = sums[{DvStringType::textOf(v[1]), DvStringType::textOf(v[2])}];
      s.first += units * price;
      ++s.second;
    }
    return 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "table") != 0 && std::strcmp(argv[1], "stream") != 0)) {
    std::fputs("usage: read-sales table|stream FILE\n", stderr);
    return 2;
  }
  Schema schema;
  if (std::strcmp(argv[1], "table") == 0) {
    auto reader = dvMake<DvFileTableReader>(6);
    for (auto& [name, type] : schema.columns) reader->addColumn(name, type);
    reader->input.setFile(argv[2]);
    DvPtr<DvTable> table = reader->read("sales");
    if (!table) return 1;
    unsigned long long raw = 0;
    for (unsigned i = 0; i < table->nColumns(); ++i)
      raw += static_cast<unsigned long long>(table->nRows()) * table->column(i)->type()->size();
    std::printf("rows %u raw %llu peak %ld\n", table->nRows(), raw, peakResidentBytes());
    return 0;
  }
  auto layout = dvMake<DvRowInfo>();
  for (auto& [name, type] : schema.columns)
    layout->addAttrib(dvMake<DvAttribDesc>(DvName(name), type).get());
  auto reader = dvMake<DvFileStreamReader>(layout.get());
  auto sink = dvMake<SumSink>();
  reader->setDataSink(sink.get());
  reader->input.setFile(argv[2]);
  if (reader->read() != 0) return 1;
  std::printf("rows %ld groups %zu peak %ld\n", sink->rows, sink->sums.size(), peakResidentBytes());
  return 0;
}
