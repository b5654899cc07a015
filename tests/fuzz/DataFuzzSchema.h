#pragma once
// The columns the data-file fuzzers read: one of every kind the readers treat differently.

#include <cstdio>
#include <vector>

#include "datalib/io/DvTableReader.h"
#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"
#include "datalib/types/DvVectorTypes.h"

/// Reads `size` bytes as a data file (text or binary, as their first bytes say), twice with the
/// same column types, and checks that the tables that come back have the declared shape and that
/// the second read leaves the first table's values readable.
inline void fuzzReadDataFile(const std::uint8_t* data, std::size_t size, bool backslashes) {
  DvErrorHandlerScope quiet([](const char*) {});
  auto integer = dvMake<DvIntType>();
  auto unique = dvMake<DvUniqueStringType>();
  std::vector<DvPtr<DvDataType>> types = {integer,
                                          dvMake<DvDoubleType>(),
                                          dvMake<DvStringType>(),
                                          unique,
                                          dvMake<DvFixedStringType>(5u),
                                          dvMake<DvDateTimeType>("%V1"),
                                          dvMake<DvFixedVectorType>(integer.get(), 2u),
                                          unique};
  const char* names[] = {"i", "d", "s", "u", "x", "t", "v", "u2"};
  auto read = [&]() -> DvPtr<DvTable> {
    auto reader = dvMake<DvFileTableReader>(8);
    for (std::size_t i = 0; i < types.size(); ++i) reader->addColumn(names[i], types[i].get());
    reader->input.backslashes = backslashes;
    std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!f) return nullptr;
    reader->input.setFile(f);
    return reader->read("fuzz");
  };
  auto check = [](DvTable* table) {
    if (!table) return;
    if (table->nColumns() != 8) __builtin_trap();
    for (unsigned i = 0; i < 8; ++i) {
      DvColumn* c = table->column(i);
      if (c->nItems() != table->nRows()) __builtin_trap();
      for (std::uint32_t r = 0; r < c->nItems(); ++r)
        (void)c->type()->stringValue(c->storage()->datap(r), SV_LITERAL, nullptr);
    }
  };
  DvPtr<DvTable> first = read();
  DvPtr<DvTable> second = read();
  check(first.get());
  check(second.get());
}
