// drop column a, b;  Every named column must exist; the others keep their order.

#include "companions/ferrant/Statements.h"
#include "fmt/format.h"

namespace ferrant {

base::Status applyStatement(const DropColumns& drop, RowSet& rows) {
  for (const std::string& name : drop.names) {
    int at = rows.find(name);
    if (at < 0) return base::fail(fmt::format("drop column: no column \"{}\"", name));
    rows.columns.erase(rows.columns.begin() + at);
  }
  return {};
}

}  // namespace ferrant
