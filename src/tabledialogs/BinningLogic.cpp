/*
 * Keeps the state behind binning table columns: which columns qualify, how each is described, and
 * whether new settings may be stored. The constructor fills names_, types_ and descripts_ in step,
 * so one row number indexes all three, and rowsOfPositions turns table positions into such rows.
 * apply checks the settings with the free helpers here and writes to descripts_ only after the
 * checks pass. In a description, method 0 means not binned, 1 automatic, 2 custom thresholds and 3
 * evenly spaced. result returns these descriptions plus those that matched no row.
 */
#include "tabledialogs/BinningLogic.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "config/BinListParse.h"
#include "datalib/types/DvDateTimeType.h"
#include "jobs/JobText.h"
#include "tabledialogs/ChangeTypesLogic.h"
#include "widgets/FormBinding.h"

namespace tabledialogs {

using client::ColumnType;
using history::BinningDescript;

// Decides which columns get a row in BinningLogic. A column with dimensions is refused whatever
// its type.
bool isBinnable(const client::VdTable_column& c) {
  if (c.hasDims()) return false;
  return c.type == ColumnType::intType || c.type == ColumnType::floatType ||
         c.type == ColumnType::doubleType || c.type == ColumnType::date;
}

namespace {

// The match is exact and case-sensitive, and a column whose name is null never matches, not even
// an empty string.
bool hasColumn(const client::VdTable& table, const std::string& name) {
  return std::any_of(table.columns.begin(), table.columns.end(),
                     [&](const client::VdTable_column& c) { return c.name == name; });
}

const char* typeWord(ColumnType t) {
  // A negative enum value becomes a very large index here, so the single upper bound check covers
  // both ends.
  auto i = static_cast<std::size_t>(t);
  return i < kTypeWords.size() ? kTypeWords[i] : "unknown_type";
}

std::string exact(double v) { return vd::formatNumber(v, vd::FieldFormat::real); }

}  // namespace

// Tries the plain suffix first, then numbers from 1: for "age" in a table that already has
// "age_bin", the result is "age_bin1". The loop ends because the table has finitely many columns.
std::string defaultBinName(const std::string& name, const client::VdTable& table) {
  std::string candidate = name + "_bin";
  for (int n = 1; hasColumn(table, candidate); ++n) candidate = fmt::format("{}_bin{}", name, n);
  return candidate;
}

// Returns null when the name is acceptable, otherwise a static text that the caller must not free.
// apply puts that text at the end of its own message, which is why it starts in lower case.
const char* check_column_name(const std::optional<std::string>& name,
                              const client::VdTable& table) {
  if (!name || name->empty()) return "column name must have non-zero length.";
  if (name->find('`') != std::string::npos) return "column name may not include back quotes (').";
  if (hasColumn(table, *name))
    return "column name must be different from any existing column name.";
  return nullptr;
}

// The words serve two purposes: summary shows them, and apply joins them to the bin size to form a
// quantity such as "2 months" for unit 3. Their order is therefore tied to the stored date_unit
// numbers.
const char* dateUnitWord(int unit) {
  static const char* const words[] = {"none", "years", "quarters", "months",
                                      "days", "hours", "minutes",  "seconds"};
  return unit >= 0 && unit <= 7 ? words[unit] : "unknown";
}

std::vector<FieldFix> checkHoldoutAndSeed(double holdout, int seed) {
  std::vector<FieldFix> fixes;
  // Both bounds are excluded, and the replacement lies just inside or well within the range on the
  // side that was crossed: -1 gives 0.000001, while 1.5 gives 0.666667.
  if (holdout <= 0 || holdout >= 1)
    fixes.push_back({"holdout_ratio_textfield", holdout <= 0 ? "0.000001" : "0.666667",
                     "Sorry, value for holdout ratio must be between 0 and 1."});
  // Tested independently of the holdout, so one call can return two fixes, with the holdout first.
  if (seed <= 0)
    fixes.push_back({"random_seed_textfield", "1",
                     "Sorry, value for random seed must be between 0 and INT_MAX."});
  return fixes;
}

std::optional<FieldFix> checkTrimming(double trim) {
  // Zero is allowed and one is not. Written as a positive test, so a NaN also falls through to the
  // fix.
  if (trim >= 0 && trim < 1) return std::nullopt;
  return FieldFix{"trimming_fraction_textfield", "0.05",
                  "Sorry, value for trimming must be >= 0 and < 1"};
}

bool minimumGoesAutomatic(double minSplit) { return minSplit <= 0; }

std::optional<std::string> filterDigits(std::string_view inserted) {
  // With the point disallowed the current text has no influence, so an empty one will do.
  return filterReal("", inserted, false);
}

// Filters text about to be inserted into a field. Returns the text to insert, or nullopt when the
// insertion is refused. Signs and exponents are not accepted, only digits and at most one decimal
// point.
std::optional<std::string> filterReal(std::string_view current, std::string_view inserted,
                                      bool point_allowed) {
  // An empty insertion is accepted as an empty string, which callers must keep apart from the
  // nullopt of a refusal.
  if (inserted.empty()) return std::string();
  auto passes = [&](std::string_view text) {
    // True once no further point may come, either because points are not allowed or because the
    // field already has one. It is local to each call, so a failed first attempt does not affect
    // the second.
    bool point = !point_allowed || current.find('.') != std::string_view::npos;
    for (char c : text) {
      if (c >= '0' && c <= '9') continue;
      if (c == '.' && !point) {
        point = true;
        continue;
      }
      return false;
    }
    return true;
  };
  if (passes(inserted)) return std::string(inserted);
  // The character that does not pass loses its place and the rest is looked at again: a paste
  // of "25x" is refused, not read as 5.
  std::string rest(inserted.substr(1));
  // Only one leading character can be dropped: "x25" gives "25", but "xy25" is refused. A lone bad
  // character leaves nothing and is refused too.
  if (!rest.empty() && passes(rest)) return rest;
  return std::nullopt;
}

BinningLogic::BinningLogic(const client::VdTable& table,
                           const std::vector<BinningDescript>& editing)
    : table_(table) {
  // Marks the descriptions already given to a row. With two columns of the same name, the first
  // takes the first matching description and the second takes the next one, if there is one.
  std::vector<bool> taken(editing.size(), false);
  for (const client::VdTable_column& c : table.columns) {
    if (!isBinnable(c)) continue;
    std::string name = c.name.value_or("");
    // These pushes and the one to descripts_ must stay together for each column, since the row
    // number is the only link between the vectors.
    names_.push_back(name);
    types_.push_back(c.type);
    BinningDescript d;
    // An edited operation's description of this column, found by name.
    for (std::size_t i = 0; i < editing.size(); ++i) {
      if (taken[i] || editing[i].old_col_name != name) continue;
      d = editing[i];
      taken[i] = true;
      break;
    }
    // Fills only what is missing, so an edited description keeps the new name it came with.
    if (!d.old_col_name) d.old_col_name = name;
    if (!d.new_col_name) d.new_col_name = defaultBinName(name, table);
    descripts_.push_back(std::move(d));
  }
  // Descriptions that found no binnable column are kept aside, so that result can hand them back
  // unchanged.
  for (std::size_t i = 0; i < editing.size(); ++i)
    if (!taken[i]) others_.push_back(editing[i]);
}

// Maps positions in the table's column list to row numbers. Positions out of range or on columns
// that cannot be binned are skipped, and rows come out in the order of the positions without
// repeats.
std::vector<int> BinningLogic::rowsOfPositions(const std::vector<int>& positions) const {
  std::vector<int> rows;
  for (const int p : positions) {
    if (p < 0 || p >= static_cast<int>(table_.columns.size())) continue;
    const client::VdTable_column& c = table_.columns[static_cast<std::size_t>(p)];
    if (!isBinnable(c)) continue;
    // Searches from the end, so among columns sharing a name the last row is chosen for each of
    // them.
    for (int r = static_cast<int>(names_.size()) - 1; r >= 0; --r)
      if (names_[static_cast<std::size_t>(r)] == c.name) {
        if (std::find(rows.begin(), rows.end(), r) == rows.end()) rows.push_back(r);
        break;
      }
  }
  return rows;
}

std::string BinningLogic::summary(int row) const {
  const auto i = static_cast<std::size_t>(row);
  // The checked access comes first on purpose: a bad row, negative ones included, throws here
  // before the unchecked lookups below.
  const BinningDescript& d = descripts_.at(i);
  std::string s = fmt::format("{} ({}) ", names_[i], typeWord(types_[i]));
  if (d.method == 0) return s;
  s += "- bin, ";
  switch (d.method) {
    case 1: {
      // Zero bins stands for an automatic count. With num_bins 0 and disc_type 1 the text
      // continues "auto # of bin(s), approach: uniform range".
      s += d.num_bins == 0 ? std::string("auto # of ") : fmt::format("{} ", d.num_bins);
      s += "bin(s), approach: ";
      static const char* const approaches[] = {"automatic", "uniform range", "uniform weight"};
      if (d.disc_type >= 0 && d.disc_type <= 2) s += approaches[d.disc_type];
      break;
    }
    case 2:
      s += "thresholds: " + d.custom_thresholds.value_or("");
      break;
    case 3:
      s += "evenly spaced thresholds from: <" + d.range_start.value_or("") + "> to <" +
           d.range_end.value_or("") + "> by <" + d.bin_size.value_or("") + "> ";
      if (d.date_unit != 0) s += d.date_unit <= 7 ? dateUnitWord(d.date_unit) : "unknown";
      break;
    default:
      break;
  }
  return s;
}

// Offers columns of integer, string and bin types, leaving out those being binned. The rows must
// be valid, since names_ is indexed unchecked, and exclusion goes by name, so a namesake of a
// selected column is left out as well.
std::vector<std::string> BinningLogic::labelCandidates(const std::vector<int>& rows) const {
  std::vector<std::string> out;
  for (const client::VdTable_column& c : table_.columns) {
    bool selected = std::any_of(rows.begin(), rows.end(), [&](int r) {
      return names_[static_cast<std::size_t>(r)] == c.name;
    });
    if (selected) continue;
    if (c.type == ColumnType::intType || c.type == ColumnType::dataString ||
        c.type == ColumnType::string || c.type == ColumnType::fixedString ||
        c.type == ColumnType::bin)
      out.push_back(c.name.value_or(""));
  }
  return out;
}

std::vector<std::string> BinningLogic::weightCandidates(
    int algorithm, const std::optional<std::string>& label) const {
  std::vector<std::string> out;
  for (const client::VdTable_column& c : table_.columns) {
    if (c.type != ColumnType::intType && c.type != ColumnType::floatType &&
        c.type != ColumnType::doubleType)
      continue;
    // The label column is withheld only for algorithm 0; the other algorithms may use the same
    // column as label and weight.
    if (algorithm == 0 && label && c.name == label) continue;
    out.push_back(c.name.value_or(""));
  }
  return out;
}

// Validates the settings for the given rows and, if they hold, stores them in each row's
// description. On failure the outcome carries an error and possibly field texts to rewrite, and no
// description has changed.
ApplyOutcome BinningLogic::apply(const std::vector<int>& rows, const BinSettings& s,
                                 bool connected) {
  ApplyOutcome out;
  // Returns a copy of out, so anything put in rewritten before the call travels along with the
  // error.
  auto fail = [&out](std::string text) {
    out.error = std::move(text);
    return out;
  };
  if (rows.empty()) return out;
  // The first row can speak for all of them, because a mix of dates and numbers is turned away
  // just below.
  const bool date = isDate(rows.front());
  bool anyDate = false, anyNumber = false;
  for (const int r : rows) (isDate(r) ? anyDate : anyNumber) = true;
  if (anyDate && anyNumber)
    return fail(
        "Dates and numbers cannot be binned together.  Select the date columns and the "
        "number columns separately.");

  const bool one = rows.size() == 1;
  // A typed name counts only for a single row. With several rows it is ignored and each keeps the
  // name already in its description.
  if (s.method != 0 && one && !s.name.empty()) {
    if (const char* reason = check_column_name(s.name, table_))
      return fail(fmt::format("Error with new column name \"{}\", {}", s.name, reason));
    if (std::optional<std::string> fault = jobs::binnedNameFault(s.name)) return fail(*fault);
    for (std::size_t i = 0; i < descripts_.size(); ++i) {
      // The row's own description is skipped so that it can be applied again under its present
      // name, and unbinned rows do not reserve theirs.
      if (static_cast<int>(i) == rows.front() || descripts_[i].method == 0) continue;
      if (descripts_[i].new_col_name == s.name)
        return fail(fmt::format(
            "Error with new column name \"{}\", column {} is already binned under that name.",
            s.name, names_[i]));
    }
  }

  std::string custom, start = s.start, end = s.end, size = s.size;
  switch (s.method) {
    case 1: {
      if (!connected) return fail("To do automatic binning, you must first log in to a server.");
      if (s.count < 0) return fail("The number of bins to create must be >= 0 and < INT_MAX");
      if (s.count > kMaxBins)
        return fail(
            fmt::format("The number of specified bins {}, is bigger than the maximum "
                        "allowed: {}.",
                        s.count, kMaxBins));
      if (s.train) {
        std::vector<FieldFix> fixes = checkHoldoutAndSeed(s.holdout, s.seed);
        if (!fixes.empty()) {
          // Both fixes are passed on, though only the first one's warning becomes the error.
          out.rewritten = fixes;
          return fail(fixes.front().warning);
        }
      }
      if (s.algorithm != 0)
        if (std::optional<FieldFix> fix = checkTrimming(s.trim)) {
          out.rewritten.push_back(*fix);
          return fail(fix->warning);
        }
      break;
    }
    case 2: {
      if (s.thresholds.empty())
        return fail(
            "Sorry, you must specify a comma delimited list of thresholds\nfor custom binning.");
      config::BinListParse parser;
      if (!parser.parseString(s.thresholds)) return fail(parser.errorText);
      // One parse yields a date list and a number list; the column type picks which is used. A
      // list holding only the other kind leaves this empty and is refused below.
      custom = date ? parser.dateText : parser.numberText;
      if (custom.empty())
        return fail(date ? "You must specify a list of dates to bin a column of type date."
                         : "You must specify a list of numbers to bin a column with a numerical "
                           "type.");
      break;
    }
    case 3: {
      if (start.empty()) return fail("Sorry, you must specify a value for range start.");
      if (end.empty()) return fail("Sorry, you must specify a value for range end.");
      std::optional<double> step = vd::parseReal(size);
      // For dates the leading number is enough for this check, and text without one reads as 0 and
      // is refused. The size text itself is kept, as it goes into the quantity below.
      if (date) step = std::atof(size.c_str());
      if (size.empty() || (step && *step == 0)) {
        out.rewritten.push_back({"bin_size_textfield", "0", ""});
        return fail("Sorry, you must specify a non-zero value for bin size.");
      }
      if (!step || *step < 0) return fail("Sorry, the bin size must be a number above zero.");
      if (date) {
        DvDateTimeType type("%V1");
        long long from = 0, to = 0;
        if (DvDateTimeType::setTimeFromString(&from, start, "%V1", false) != 0)
          return fail("Error converting range start date.");
        if (DvDateTimeType::setTimeFromString(&to, end, "%V1", false) != 0)
          return fail("Error converting range end date.");
        if (from >= to)
          return fail("Error: value for range start must be less than value for range end.");
        const std::string quantity = size + " " + dateUnitWord(s.unit);
        // Counts the bins by stepping through the range, since units such as months have no fixed
        // length. A partial last step counts as a bin.
        long long t = from;
        int n = 0;
        bool failed = false;
        while (t < to) {
          // A failure is reported one pass later: t was not advanced, so it is still below the end
          // and the loop is entered again. This test precedes the limit check so that the failure
          // wins.
          if (failed)
            return fail("Error creating date bins.  Problem may be non-integer bin size.");
          // Stops one past the limit, which bounds the work for a tiny step over a long range. The
          // number in the message is then the limit plus one, not the full count.
          if (++n > kMaxBins) break;
          long long next = 0;
          // A step that does not move forward is treated as a failure, otherwise the loop would
          // make no progress.
          failed = type.addQuantityToTime(&t, quantity, &next) != 0 || next <= t;
          if (!failed) t = next;
        }
        if (n > kMaxBins)
          return fail(
              fmt::format("The number of specified bins, {} is bigger than the maximum "
                          "allowed: {}.",
                          n, kMaxBins));
      } else {
        std::optional<double> a = vd::parseReal(start), b = vd::parseReal(end);
        if (!a) return fail("Error: the range start \"" + start + "\" is not a number.");
        if (!b) return fail("Error: the range end \"" + end + "\" is not a number.");
        start = exact(*a);
        end = exact(*b);
        size = exact(*step);
        // Set before the range check, so the fields show the reformatted numbers even when that
        // check fails.
        out.rewritten = {{"range_start_textfield", start, ""},
                         {"range_end_textfield", end, ""},
                         {"bin_size_textfield", size, ""}};
        if (*a >= *b)
          return fail("Error: value for range start must be less than value for range end.");
        // As a real: a tiny size must not overflow the count.
        double bins = std::floor((*b - *a) / *step);
        if (bins > kMaxBins)
          return fail(
              fmt::format("The number of specified bins, {}, is bigger than the maximum "
                          "allowed: {}.",
                          bins < 1e15 ? exact(bins) : fmt::format("{:g}", bins), kMaxBins));
      }
      break;
    }
    default:
      break;
  }

  // Every binned name, also one made by default, must fit the job's key.
  for (const int r : rows) {
    const BinningDescript& d = descripts_.at(static_cast<std::size_t>(r));
    const std::string name = one && !s.name.empty() ? s.name : d.new_col_name.value_or("");
    if (s.method != 0)
      if (std::optional<std::string> fault = jobs::binnedNameFault(name)) return fail(*fault);
  }

  // Nothing below can be refused any more, so several rows change together or not at all. Only the
  // fields of the chosen method are written; those of the other methods keep their earlier values.
  for (const int r : rows) {
    BinningDescript& d = descripts_.at(static_cast<std::size_t>(r));
    d.method = s.method;
    d.delete_original = s.delete_original;
    if (one && !s.name.empty()) d.new_col_name = s.name;
    if (s.method == 1) {
      d.num_bins = s.count;
      // The suggested thresholds are one text for one column, so with several rows each keeps its
      // own.
      if (one) d.auto_thresholds = s.suggested;
      d.disc_type = s.algorithm;
      d.label = s.label;
      // A minimum of zero or less turns the automatic flag on even if it was not set: -3 is stored
      // as 0 with the flag true. A positive minimum is kept even when the flag is on.
      d.auto_disc_min_split = s.auto_min || minimumGoesAutomatic(s.min_split);
      d.disc_min_split = minimumGoesAutomatic(s.min_split) ? 0 : s.min_split;
      d.disc_trim_fraction = s.trim;
      d.use_weight = s.weight;
      d.weight_label = s.weight_column;
      d.disc_train_only = s.train;
      d.holdout_percent = s.holdout;
      d.random_seed = s.seed;
    } else if (s.method == 2) {
      d.custom_thresholds = custom;
    } else if (s.method == 3) {
      d.bin_size = size;
      d.range_start = start;
      d.range_end = end;
      // Numbers get unit 0, which summary takes as no unit to show.
      d.date_unit = date ? s.unit : 0;
    }
  }
  out.committed = true;
  out.runOnServer = s.method == 1;
  return out;
}

// Clears the method and the automatic thresholds only. The new name and other settings stay, so
// the row can be binned again from them.
void BinningLogic::unbin(const std::vector<int>& rows) {
  for (const int r : rows) {
    BinningDescript& d = descripts_.at(static_cast<std::size_t>(r));
    d.method = 0;
    d.auto_thresholds = std::string();
  }
}

// Includes rows with method 0, so callers must look at the method to tell which are binned. The
// set-aside descriptions follow the rows.
std::vector<BinningDescript> BinningLogic::result() const {
  std::vector<BinningDescript> all = descripts_;
  all.insert(all.end(), others_.begin(), others_.end());
  return all;
}

// Counts rows only; descriptions in others_ are not included, so this can be lower than the number
// of binned entries in result.
int BinningLogic::binnedCount() const {
  return static_cast<int>(std::count_if(descripts_.begin(), descripts_.end(),
                                        [](const BinningDescript& d) { return d.method != 0; }));
}

}  // namespace tabledialogs
