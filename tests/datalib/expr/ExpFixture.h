#pragma once
// Small tables and an error collector for the expression and hierarchy tests.

#include <string>
#include <vector>

#include "datalib/core/DvError.h"
#include "datalib/expr/DvExp.h"
#include "datalib/tables/DvTable.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

namespace exptest {

/// A column of `type` holding `values` (texts parsed by the type, "?" for null).
inline DvColumn* column(const char* name, DvDataType* type,
                        const std::vector<std::string>& values) {
  auto* storage = new DvDataColumnStorage(type, 0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    int status =
        type->setFromString(storage->datap(static_cast<std::uint32_t>(i)), values[i], false);
    (void)status;
  }
  return new DvColumn(DvName(name), storage);
}

inline DvColumn* ints(const char* name, const std::vector<std::string>& v) {
  return column(name, new DvIntType, v);
}
inline DvColumn* doubles(const char* name, const std::vector<std::string>& v) {
  return column(name, new DvDoubleType, v);
}
inline DvColumn* texts(const char* name, const std::vector<std::string>& v) {
  return column(name, new DvStringType, v);
}

inline DvPtr<DvTable> table(std::initializer_list<DvColumn*> columns) {
  DvPtr<DvTable> t(new DvTable);
  for (DvColumn* c : columns) t->addColumn(c);
  return t;
}

/// Collects every report while it lives.
class Reports {
 public:
  Reports() : scope_([this](const char* text) { texts.emplace_back(text); }) {}
  [[nodiscard]] bool has(int code) const {
    for (const std::string& t : texts)
      if (t == dvErrorString(code)) return true;
    return false;
  }
  std::vector<std::string> texts;

 private:
  DvErrorHandlerScope scope_;
};

/// The printed form of a new tree (which is then destroyed).
inline std::string print(DvExp* e) {
  DvPtr<DvExp> hold(e);
  return e->getString();
}

/// A column reference by name and type, as the grammar builds it.
inline DvExp* ref(const char* name, DvDataType* type) {
  DvPtr<DvDataType> hold(type);
  return new DvColumnNameExp(DvName(name), type);
}
inline DvExp* intRef(const char* name) { return ref(name, new DvIntType); }
inline DvExp* doubleRef(const char* name) { return ref(name, new DvDoubleType); }
inline DvExp* textRef(const char* name) { return ref(name, new DvStringType); }

/// The int value of row `row` (the null included).
inline int intAt(DvExp* e, DvTable* t, unsigned row) {
  return *static_cast<const std::int32_t*>(e->evaluate(t, row));
}

}  // namespace exptest
