// rename column a to be b;  The new name must not be taken by another column.

#include "companions/ferrant/Statements.h"
#include "fmt/format.h"

namespace ferrant {

base::Status applyStatement(const RenameColumn& rename, RowSet& rows) {
  int at = rows.find(rename.from);
  if (at < 0) return base::fail(fmt::format("rename column: no column \"{}\"", rename.from));
  int other = rows.find(rename.to);
  if (other >= 0 && other != at)
    return base::fail(fmt::format("rename column: a column \"{}\" exists already", rename.to));
  rows.columns[static_cast<std::size_t>(at)].name = DvName(std::string_view(rename.to));
  return {};
}

}  // namespace ferrant
