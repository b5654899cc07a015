// Reads arbitrary bytes as a map outline file and merges every macro object of what it accepts.
// Checks what the merging relies on: every part row is a polygon of an earlier line, and each
// computed column has one value per row.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "converters/shapefuse/Coalesce.h"
#include "datalib/core/DvError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DvErrorHandlerScope quiet([](const char*) {});
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::FILE* stream = fmemopen(text.data(), text.size(), "r");
  if (!stream) return 0;
  outlines::DvGeoGfxTableReader reader;
  reader.input.setFile(stream);
  DvPtr<DvTable> table = reader.read(nullptr);
  if (!table) return 0;
  auto columns = outlines::OutlineColumns::of(table);
  if (!columns) std::abort();
  const outlines::OutlineColumns& t = *columns;
  std::uint32_t rows = t.nRows();
  for (unsigned c = 0; c < table->nColumns(); ++c)
    if (table->column(c)->nItems() != rows) std::abort();
  static std::FILE* sink = std::fopen("/dev/null", "w");
  outlines::Coalescer coalescer({2, 0.5f, 0.5f, sink, sink});
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::int32_t part : t.subObjectRows(r))
      if (part < 0 || static_cast<std::uint32_t>(part) > r || t.rawVertices(part).empty())
        std::abort();
    if (t.rawVertices(r).empty() && t.subObjectRows(r).size() < 64)
      (void)coalescer.coalesceMacroObject(t, r);
  }
  return 0;
}
