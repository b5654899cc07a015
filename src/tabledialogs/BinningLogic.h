#pragma once
// What the bin-columns dialog keeps, checks and commits: one BinningDescript per binnable
// column of the starting schema (a number or date column that is not an array), matched to
// the columns by name, so an edited operation whose list also describes array columns edits
// the right ones. Apply checks the settings the form shows for the chosen method and writes
// them into every selected column's description, or, when a check fails, writes nothing.
//
// Texts are committed so that they read back exactly (whole numbers without exponent); a bin
// size must be above zero and give at most 1500 bins; a selection of dates and numbers
// together is refused; a new name may not be a column's or another binned column's new name.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/VdTableDescript.h"
#include "history/BinningDescript.h"

namespace tabledialogs {

inline constexpr int kMaxBins = 1500;

[[nodiscard]] bool isBinnable(const client::VdTable_column& column);
/// "name_bin", or "name_bin1", "name_bin2"... when the schema has that name.
[[nodiscard]] std::string defaultBinName(const std::string& name, const client::VdTable& table);
/// Null when `name` may name a new column of `table`, else the reason.
[[nodiscard]] const char* check_column_name(const std::optional<std::string>& name,
                                            const client::VdTable& table);

/// The unit words of evenly spaced date bins, 1 to 7.
[[nodiscard]] const char* dateUnitWord(int unit);

/// What the form shows, as Apply reads it.
struct BinSettings {
  bool delete_original = true;
  int method = 0;  // 0 none, 1 automatic, 2 thresholds, 3 evenly spaced
  std::string size, start, end;
  int unit = 0;  // 0 none, 1 years ... 7 seconds
  std::string thresholds;
  int count = 0;  // automatic: 0 lets the server choose
  bool train = false;
  double holdout = 0.6666667;
  int seed = 7258789;
  bool weight = false;
  std::optional<std::string> weight_column;
  int algorithm = 0;
  std::optional<std::string> label;
  double min_split = 5;
  bool auto_min = true;
  double trim = 0.05;
  std::string name;
  /// The text of the suggested thresholds (automatic, one column).
  std::string suggested;
};

/// A field check's verdict: the field's safe text when it was wrong, and the warning.
struct FieldFix {
  std::string field;
  std::string text;
  std::string warning;
};

/// On leaving the holdout or seed field with the training toggle on.
[[nodiscard]] std::vector<FieldFix> checkHoldoutAndSeed(double holdout, int seed);
[[nodiscard]] std::optional<FieldFix> checkTrimming(double trim);
/// A minimum of 0 or less switches the automatic minimum on (field "0"): true then.
[[nodiscard]] bool minimumGoesAutomatic(double minSplit);

/// Typing filters: the text to insert into `current`, or none to refuse the insertion. A
/// character that does not pass at the front is dropped and the rest filtered again;
/// anything else refuses the insertion.
[[nodiscard]] std::optional<std::string> filterDigits(std::string_view inserted);
[[nodiscard]] std::optional<std::string> filterReal(std::string_view current,
                                                    std::string_view inserted,
                                                    bool point_allowed = true);

/// The outcome of one Apply.
struct ApplyOutcome {
  bool committed = false;
  /// The automatic method: the server run follows.
  bool runOnServer = false;
  std::optional<std::string> error;
  /// Fields rewritten by the checks (the committed texts of a numeric range, a size of 0).
  std::vector<FieldFix> rewritten;
};

class BinningLogic {
 public:
  /// A new operation on `table`, or an edited one's descriptions.
  explicit BinningLogic(const client::VdTable& table,
                        const std::vector<history::BinningDescript>& editing = {});

  [[nodiscard]] const std::vector<std::string>& names() const { return names_; }
  [[nodiscard]] const std::vector<client::ColumnType>& types() const { return types_; }
  [[nodiscard]] std::vector<history::BinningDescript>& descripts() { return descripts_; }
  [[nodiscard]] const std::vector<history::BinningDescript>& descripts() const {
    return descripts_;
  }
  [[nodiscard]] bool isDate(int row) const {
    return types_.at(static_cast<std::size_t>(row)) == client::ColumnType::date;
  }
  /// The rows of the 0-based schema positions that are binnable, in the given order.
  [[nodiscard]] std::vector<int> rowsOfPositions(const std::vector<int>& positions) const;
  /// The row's summary in the column list.
  [[nodiscard]] std::string summary(int row) const;
  /// The label candidates (the last is the default) and the weight candidates.
  [[nodiscard]] std::vector<std::string> labelCandidates(const std::vector<int>& rows) const;
  [[nodiscard]] std::vector<std::string> weightCandidates(
      int algorithm, const std::optional<std::string>& label) const;

  /// Checks and commits `s` to `rows` (ascending); `connected`: the form's server session.
  [[nodiscard]] ApplyOutcome apply(const std::vector<int>& rows, const BinSettings& s,
                                   bool connected);
  /// After a failed server run: the rows back to unbinned.
  void unbin(const std::vector<int>& rows);

  /// The operation's list: every description, those with method 0 included.
  [[nodiscard]] std::vector<history::BinningDescript> result() const;
  [[nodiscard]] int binnedCount() const;

 private:
  const client::VdTable& table_;
  std::vector<std::string> names_;
  std::vector<client::ColumnType> types_;
  std::vector<history::BinningDescript> descripts_;
  /// Descriptions of the edited operation that describe no binnable column: kept as they were.
  std::vector<history::BinningDescript> others_;
};

}  // namespace tabledialogs
