#pragma once
// Small tables for the tests.

#include <string>
#include <vector>

#include "datalib/tables/DvTable.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

/// A column of the given type filled from texts.
inline DvPtr<DvColumn> textColumn(const char* name, DvDataType* type,
                                  const std::vector<std::string>& texts) {
  auto storage = dvMake<DvDataColumnStorage>(type, 0u);
  for (std::uint32_t i = 0; i < texts.size(); ++i)
    if (type->setFromString(storage->datap(i), texts[i], false) != 0) return nullptr;
  return dvMake<DvColumn>(DvName(name), storage.get());
}

inline DvPtr<DvTable> keyTable(const std::vector<std::string>& keys) {
  DvPtr<DvTable> t = DvTable::create(DvName(), 1);
  t->addColumn(textColumn("key", dvMake<DvUniqueStringType>().get(), keys).get());
  return t;
}

/// The texts of a column, printed plainly.
inline std::vector<std::string> texts(DvColumn* c) {
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < c->nItems(); ++i) {
    const char* t = c->type()->stringValue(c->storage()->datap(i), SV_PLAIN, nullptr);
    out.push_back(t ? t : "(null)");
  }
  return out;
}
