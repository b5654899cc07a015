#pragma once
// SourceDialogs: the port through which the central form posts the open-data dialogs (a data
// file, a DBMS table, an SQL query). The data-source dialogs implement it; until a program
// sets one, the form offers no way to open data and its open items stay insensitive.

#include <optional>

#include "client/VdTableInfo.h"
#include "widgets/FormHost.h"

namespace mainwin {

class SourceDialogs {
 public:
  virtual ~SourceDialogs() = default;
  /// Posts the dialog and returns the source the user chose (with its schema), or nothing after
  /// Cancel or a failure already reported. The form's own state is not touched.
  [[nodiscard]] virtual std::optional<client::VdTableInfo> choose(vd::SourceDialog which) = 0;
};

}  // namespace mainwin
