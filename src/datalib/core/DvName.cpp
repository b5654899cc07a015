#include "datalib/core/DvName.h"

#include <mutex>

const char* dvInternName(std::string_view text) {
  // Built on first use and never destroyed, so names stay valid in static destructors too.
  static DvQuarkTable* table = new DvQuarkTable;
  static std::mutex* lock = new std::mutex;
  std::lock_guard held(*lock);
  return table->add(text);
}
