#pragma once
// Reads an outline file in a test: the table's columns, or the reader's message.

#include <optional>
#include <string>

#include "converters/shapefuse/Coalesce.h"
#include "datalib/core/DvError.h"

namespace testing_support {

struct ReadOutlines {
  std::optional<outlines::OutlineColumns> table;
  std::string error;
};

inline ReadOutlines readOutlines(const std::string& path, outlines::DvGeoGfxTableReader& reader) {
  ReadOutlines out;
  DvErrorHandlerScope scope([&](const char* text) { out.error += text; });
  reader.input.setFile(path);
  DvPtr<DvTable> table = reader.read(nullptr);
  if (table) out.table = outlines::OutlineColumns::of(table);
  return out;
}

inline ReadOutlines readOutlines(const std::string& path) {
  outlines::DvGeoGfxTableReader reader;
  return readOutlines(path, reader);
}

}  // namespace testing_support
