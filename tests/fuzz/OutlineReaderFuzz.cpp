// Reads arbitrary bytes as a map outline file and merges every macro object of what it accepts.
// Checks what the merging relies on: every part row is a polygon of an earlier line, and the
// blocks of the computed columns have one range per row.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "converters/shapefuse/Coalesce.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  outlines::DvGeoGfxTableReader reader;
  auto table = reader.read(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!table) return 0;
  const outlines::OutlineTable& t = *table;
  std::size_t rows = t.rows.size();
  if (t.rawVertexPairs.offsets.size() != rows + 1 || t.subObjectRows.offsets.size() != rows + 1 ||
      t.scaledVertexPairs.offsets.size() != rows + 1)
    std::abort();
  static std::FILE* sink = std::fopen("/dev/null", "w");
  outlines::Coalescer coalescer({2, 0.5f, 0.5f, sink, sink});
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::int32_t part : t.subObjectRows.at(r))
      if (part < 0 || static_cast<std::size_t>(part) > r || t.rawVertexPairs.at(part).empty())
        std::abort();
    if (t.rawVertexPairs.at(r).empty() && t.subObjectRows.at(r).size() < 64)
      (void)coalescer.coalesceMacroObject(t, r);
  }
  return 0;
}
