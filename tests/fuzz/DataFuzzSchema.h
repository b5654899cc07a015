#pragma once
// The columns the data-file fuzzers read: one of every kind the readers treat differently.

#include <cstdio>

#include "datalib/io/DvTableReader.h"
#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"
#include "datalib/types/DvVectorTypes.h"

/// Reads `size` bytes as a data file (text or binary, as their first bytes say) and checks that
/// a table that comes back has the declared shape.
inline void fuzzReadDataFile(const std::uint8_t* data, std::size_t size, bool backslashes) {
  DvErrorHandlerScope quiet([](const char*) {});
  auto integer = dvMake<DvIntType>();
  auto unique = dvMake<DvUniqueStringType>();
  auto reader = dvMake<DvFileTableReader>(8);
  reader->addColumn("i", integer.get());
  reader->addColumn("d", dvMake<DvDoubleType>().get());
  reader->addColumn("s", dvMake<DvStringType>().get());
  reader->addColumn("u", unique.get());
  reader->addColumn("x", dvMake<DvFixedStringType>(5u).get());
  reader->addColumn("t", dvMake<DvDateTimeType>("%V1").get());
  reader->addColumn("v", dvMake<DvFixedVectorType>(integer.get(), 2u).get());
  reader->addColumn("u2", unique.get());
  reader->input.backslashes = backslashes;
  std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!f) return;
  reader->input.setFile(f);
  DvPtr<DvTable> table = reader->read("fuzz");
  if (!table) return;
  if (table->nColumns() != 8) __builtin_trap();
  for (unsigned i = 0; i < 8; ++i) {
    DvColumn* c = table->column(i);
    if (c->nItems() != table->nRows()) __builtin_trap();
    for (std::uint32_t r = 0; r < c->nItems(); ++r)
      (void)c->type()->stringValue(c->storage()->datap(r), SV_LITERAL, nullptr);
  }
}
