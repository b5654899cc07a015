#include "datalib/core/DvName.h"

DvQuarkTable& dvNameTable() {
  // Built on first use and never destroyed, so names stay valid in static destructors too.
  static DvQuarkTable* table = new DvQuarkTable;
  return *table;
}
