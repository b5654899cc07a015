// Pushing a drill-through selection back towards the data source.

#include "history/PushBack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Messages.h"
#include "config/BinListParse.h"
#include "datalib/expr/DvCompareExp.h"
#include "datalib/expr/DvExpTraverser.h"
#include "datalib/expr/DvLogicExp.h"
#include "history/ManipulationHistory.h"

namespace history {

namespace {

// A column form that the filter depends on, with the step that made or last changed it. The
// pointers inside lead into the history, so work items are of use only until `ops` is modified.
struct WorkItem {
  history_column_info entry;
  std::size_t stage;
};

const char* const kIndexMessage =
    "Unable to complete drill-through.  You have drilled through either a single bar\nin "
    "Arborlook, or the slider index in Pointfield.  Switchyard was unable to\ndrill through to "
    "before the array index was created.  To work around, either\nselect the base in Arborlook "
    "(instead of the bar), or in the Pointfield Selection\nPreferences dialog, unselect the array "
    "index column.";

// Finds the binning that produced `column`, by its new name. Entries with method 0 are passed
// over, since they stand for columns the step leaves unbinned. Null when the step did not bin into
// that name.
const BinningDescript* binOf(const table_op& op, const std::string& column) {
  for (const BinningDescript& b : op.get<BinParams>()->bins)
    if (b.method != 0 && b.new_col_name == column) return &b;
  return nullptr;
}

/// The change-types entry of `column`: by its new name, else by its old name.
const TypeChange* changeOf(const table_op& op, const std::string& column) {
  const std::vector<TypeChange>& changes = op.get<ChangeTypesParams>()->changes;
  for (const TypeChange& c : changes)
    if (c.new_name == column) return &c;
  for (const TypeChange& c : changes)
    if (c.old_name == column) return &c;
  return nullptr;
}

bool isNumber(const VdTable_column& c) { return c.compat.dv_type >= 0 && c.compat.dv_type <= 2; }

// A null expression, or one without a result type, counts as not real, so the callers need no
// check of their own.
bool isReal(const DvExp* e) {
  const DvDataType* type = e ? e->resultType() : nullptr;
  return type && (type->typeCode() == dvFloatTE || type->typeCode() == dvDoubleTE);
}

/// `exp` with its real equalities widened; the node to stand in its place (itself, unless `exp`
/// is such an equality).
DvExp* widened(DvExp* exp) {
  if (auto* eq = dvCast<DvEqExp>(exp)) {
    DvExp* value = eq->getChild(0);
    DvExp* constant = eq->getChild(1);
    // The constant may stand on either side, so 1.5 = x is handled as x = 1.5.
    if (value->isConstant()) std::swap(value, constant);
    // Comparisons of two constants, of two columns, or with a side that is not real stay exact.
    if (value->isConstant() || !constant->isConstant() || !isReal(value) || !isReal(constant))
      return exp;
    // A constant depends on no row, so an empty evaluation state is enough.
    DvEvalState none;
    const void* v = constant->evaluateInternal(&none);
    const DvDataType* type = constant->resultType();
    if (!v || type->isNull(v)) return exp;
    const double x = type->doubleValue(v);
    // An infinite or NaN constant would give a margin that is no number to compare with, so its
    // test stays as it is.
    if (!std::isfinite(x)) return exp;
    // The margin is relative for large constants and never less than 1e-9. For 2000 it is
    // 0.000002, so the test accepts 1999.999998 to 2000.000002; for 0.001 it is 1e-9.
    const double margin = 1e-9 * std::max(1.0, std::fabs(x));
    return new DvAndExp(new DvGeExp(value, new DvConstantExp(x - margin)),
                        new DvLeExp(value, new DvConstantExp(x + margin)));
  }
  // Other nodes are kept and searched, so equalities nested under logical operators are widened
  // too. A child is put back only when a new node came out.
  for (int i = 0; i < exp->getNumChildren(); ++i) {
    DvExp* child = exp->getChild(i);
    DvExp* replaced = child ? widened(child) : child;
    if (replaced != child) exp->resetChild(i, replaced);
  }
  return exp;
}

}  // namespace

bool widenRealEqualities(table_op& select) {
  SelectParams* sel = select.get<SelectParams>();
  if (!sel || !sel->where_expr) return false;
  config::ExpressionParser parser;
  parser.setCurrentTable(columnScope(select.start_table, true));
  if (!parser.parseString(*sel->where_expr) || !parser.result) return false;
  // When the whole filter is a single equality the root itself is replaced, so the text must come
  // from the returned node and not from the parser's result.
  DvPtr<DvExp> root(widened(parser.result.get()));
  sel->where_expr = root->getString();
  return true;
}

int get_thresholds_for_bin(const BinningDescript& bin, const client::VdTable_column& column,
                           const std::string& value, BinBounds& bounds) {
  // A bin's position in this list is its number, and the thresholds are picked by that number. A
  // column without names gives an empty list, in which no label is found.
  const std::vector<std::string> names =
      column.bin_names.empty() ? std::vector<std::string>{} : column.bin_names.front();
  auto found = std::find(names.begin(), names.end(), value);
  if (found == names.end()) {
    reportError("Internal error, unable to find bin value");
    return 0;
  }
  auto b = static_cast<std::size_t>(found - names.begin());
  bounds.is_first = b == 0;
  bounds.is_last = b + 1 == names.size();
  if (bin.method == 1 || bin.method == 2) {
    const Text& text = bin.method == 1 ? bin.auto_thresholds : bin.custom_thresholds;
    // low and high are not set here, so a caller has to test is_first together with is_last before
    // using them.
    if (bounds.is_first && bounds.is_last) return 1;  // the only bin needs no bounds
    // Without thresholds that parse there are no bounds to test against.
    if (!text) return -1;
    config::BinListParse parse;
    if (!parse.parseString(*text)) return -1;
    // Every number of a list is among the reals, so 1, 2.5, 10 keeps its 2.5; dates and quoted
    // values are in neither list and give no bounds.
    const std::vector<double>& t = parse.numThresholds;
    // Bin b lies between thresholds b - 1 and b. With thresholds 10 and 20, the first of three
    // bins ends at 10, the second runs from 10 to 20 and the last starts at 20. A fourth label
    // would need a third threshold, which gives -1 here instead of a read past the list.
    if ((!bounds.is_first && b - 1 >= t.size()) || (!bounds.is_last && b >= t.size())) return -1;
    if (!bounds.is_first) bounds.low = t[b - 1];
    if (!bounds.is_last) bounds.high = t[b];
  } else if (bin.method == 3) {
    // The first and last bins are the open ends outside the range. With start 0, end 25 and size
    // 10 the bins end at 0, run 0 to 10, 10 to 20 and 20 to 25, and start at 25; the minimum cuts
    // the fourth from 30 to 25.
    double start = std::strtod(bin.range_start.value_or("").c_str(), nullptr);
    double end = std::strtod(bin.range_end.value_or("").c_str(), nullptr);
    double size = std::strtod(bin.bin_size.value_or("").c_str(), nullptr);
    if (bounds.is_first) {
      bounds.high = start;
    } else if (bounds.is_last) {
      bounds.low = end;
    } else {
      bounds.low = start + static_cast<double>(b - 1) * size;
      bounds.high = std::min(start + static_cast<double>(b) * size, end);
    }
  }
  return 1;
}

// Works in phases: collect the changed columns the filter uses, trace each back through the steps
// to find those that block, rewrite the filter past the steps behind the last block, move the
// selection there, and finally drop the tool's trailing steps. The failure returns all come before
// the list of steps is touched.
int manipulation_history::pushBackSelection(const DrillThroughTool* tool) {
  if (ops.empty()) return -1;
  StringList ignored;
  // The stages point into `ops`, so whatever reads them has to finish before a step is moved,
  // inserted or erased.
  HistoryStages stages = analyzeHistory(ignored);
  const std::size_t n = ops.size();
  int result = 0;
  std::optional<std::size_t> selection;
  auto indexOf = [&](const table_op* op) { return static_cast<std::size_t>(op - ops.data()); };

  // A lone selection has nowhere to move and is handled by the branch at the end.
  if (n >= 2 && ops.back().kind() == op_kind::SELECT_OP) {
    selection = n - 1;
    const SelectParams& sel = *ops.back().get<SelectParams>();
    auto parse = [&](config::ExpressionParser& parser) {
      parser.setCurrentTable(columnScope(ops.back().start_table, true));
      return sel.where_expr && parser.parseString(*sel.where_expr) && parser.result;
    };
    config::ExpressionParser first;
    if (!parse(first)) {
      reportError("Could not parse drill-through request.");
      return -1;
    }
    std::vector<WorkItem> work;
    // Stage n is the schema after the last step. Columns with no step come unchanged from the
    // source and need no rewriting, so they get no work item.
    for (const std::string& name : sel.used_columns)
      for (const history_column_info& e : stages[n])
        if (e.op && e.column && e.column->name == name) work.push_back({e, n});
    std::vector<std::string> indexNames = first.usedValueNames;

    // The walk finds which steps block the filter; a binning whose tests cannot all be
    // rewritten blocks as well, and then the rewrite starts over from the request's filter.
    std::optional<std::size_t> indexLimit;
    std::vector<std::size_t> blocking;
    for (const std::string& index : indexNames) {
      if (index.size() < 3) continue;
      std::string base = index.ends_with("_k") ? index.substr(0, index.size() - 2) : index;
      // Searches from the latest stage back to the first and stops at the latest one where a step
      // has made or changed the base column.
      for (std::size_t s = n + 1; s-- > 0;) {
        auto it =
            std::find_if(stages[s].begin(), stages[s].end(), [&](const history_column_info& e) {
              return e.op && e.column && e.column->name == base;
            });
        if (it == stages[s].end()) continue;
        work.push_back({*it, s});
        // The first index to lose its base column is the one the filter cannot pass.
        indexLimit = std::min(indexLimit.value_or(s + 1), s + 1);
        break;
      }
    }
    // No work and no index names means the filter can be read against the source as it stands, so
    // the selection becomes the first step and starts from the schema the old first step had.
    if (work.empty() && indexNames.empty()) {
      table_op moved = std::move(ops.back());
      ops.pop_back();
      moved.start_table = ops.front().start_table;
      ops.insert(ops.begin(), std::move(moved));
      selection = 0;
    } else {
      // The list grows while it is walked, so the loop goes by index, and the column name is
      // copied because an append can relocate the items.
      for (std::size_t w = 0; w < work.size(); ++w) {
        const table_op& op = *work[w].entry.op;
        std::size_t p = indexOf(&op);
        std::string c = work[w].entry.column->name.value_or("");
        // Stage p is the schema in front of step p, so this finds the older form of the column
        // there and queues it. A column that comes straight from the source has no step and ends
        // its chain.
        auto append = [&](const Text& name) {
          for (const history_column_info& e : stages[p])
            if (e.op && e.column && name && e.column->name == *name) {
              work.push_back({e, p});
              return;
            }
        };
        switch (op.kind()) {
          // There is no rewrite of the filter for a column from one of these steps, so the
          // selection has to stay behind them.
          case op_kind::ADD_COL_OP:
          case op_kind::AGGREGATE_OP:
          case op_kind::APPLY_CLASSIFIER_OP:
          case op_kind::SAMPLE_OP:
            blocking.push_back(p);
            break;
          case op_kind::BIN_COLS_OP:
            if (const BinningDescript* bin = binOf(op, c)) {
              // Date bins have no numeric bounds to put in place of a label, so they block at
              // once.
              if (bin->date_unit != 0)
                blocking.push_back(p);
              else
                append(bin->old_col_name);
            } else {
              reportError("Internal error pushing through binning");
              blocking.push_back(p);
            }
            break;
          case op_kind::CHANGE_TYPES_OP:
            // A rename or type change does not block; the trace goes on with the column's old
            // name.
            if (const TypeChange* change = changeOf(op, c)) append(change->old_name);
            break;
          default:
            break;
        }
      }
      DvPtr<DvExp> exp;
      long limit = -1;
      // Each restart adds a blocking step beyond the current limit, so the limit rises every round
      // and the loop ends.
      for (;;) {
        limit = blocking.empty()
                    ? -1
                    : static_cast<long>(*std::max_element(blocking.begin(), blocking.end()));
        // The filter still names an index whose base column was last found before this point, and
        // a blocking step at or after it would hold the selection back. For a base last found at
        // stage 2, the limit is 3, and a block at step 3 or later fails the request.
        if (indexLimit && limit >= static_cast<long>(*indexLimit)) {
          reportError(kIndexMessage);
          return -1;
        }
        // Parsed anew each round, because the rewrites of an abandoned round must not carry over.
        config::ExpressionParser parser;
        (void)parse(parser);
        exp = parser.result;
        for (const std::string& index : indexNames) {
          if (index.size() < 3) continue;
          std::string base = index.ends_with("_k") ? index.substr(0, index.size() - 2) : index;
          DvNameTypePusher pusher;
          // Puts the base column's name in place of the index name, so the later rewrites find it
          // under the name the work items carry.
          exp = pusher.rewrite_exp_for_change_name_type(exp.get(), base.c_str(), index.c_str(),
                                                        static_cast<dvDataTypeEnum>(8),
                                                        static_cast<dvDataTypeEnum>(8));
        }
        bool restart = false;
        // The trace queued each older form of a column after the newer one, so a chain is
        // rewritten from later steps to earlier ones, and each rewrite meets the name the previous
        // one left.
        for (const WorkItem& item : work) {
          const table_op& op = *item.entry.op;
          std::size_t p = indexOf(&op);
          // The selection will stand after this step, so its columns still exist there and the
          // filter keeps their names.
          if (static_cast<long>(p) <= limit) continue;
          std::string c = item.entry.column->name.value_or("");
          if (op.kind() == op_kind::BIN_COLS_OP) {
            const BinningDescript* bin = binOf(op, c);
            if (!bin) continue;
            bool rewritten = true;
            // Takes one compared label at a time until no comparison with the binned column is
            // left. For a bin from 10 to 20 the label test becomes a test on the source column,
            // above 10 and up to 20.
            for (std::string v;
                 rewritten &&
                 !(v = DvBinSearcher().get_comparison_value(exp.get(), c.c_str())).empty();) {
              BinBounds bounds;
              // A label that is no bin of the column (reported) or bounds that cannot be had
              // leave the test where the binning gives it its meaning.
              int found = get_thresholds_for_bin(*bin, *item.entry.column, v, bounds);
              if (found <= 0) {
                rewritten = false;
                break;
              }
              if (bounds.is_first && bounds.is_last) {
                // The only bin holds every non-null value: a test above the lowest bound the
                // expression text can carry, not a test above 0.
                bounds.is_first = false;
                bounds.low = -1e308;
              }
              DvPtr<DvExp> root;
              DvBinPusher pusher;
              if (!pusher.revert_one_bin_exp(
                      exp.get(), root, c.c_str(), bin->old_col_name.value_or("").c_str(), v.c_str(),
                      bounds.low, bounds.high, bounds.is_first, bounds.is_last))
                rewritten = false;
              else
                exp = root;
            }
            // A test the rewrite cannot reach, or a use outside a comparison, keeps the
            // filter behind the binning.
            if (!rewritten || exp->getString().find(dvQuoteColumnName(c)) != std::string::npos) {
              blocking.push_back(p);
              restart = true;
              break;
            }
          } else if (op.kind() == op_kind::CHANGE_TYPES_OP) {
            const TypeChange* change = changeOf(op, c);
            if (!change || !change->old_name) continue;
            // The change entries run parallel to the columns of the starting schema, so the
            // entry's position gives the type the column had before the step.
            std::size_t j =
                static_cast<std::size_t>(change - op.get<ChangeTypesParams>()->changes.data());
            if (j >= op.start_table.columns.size()) continue;
            DvNameTypePusher pusher;
            exp = pusher.rewrite_exp_for_change_name_type(
                exp.get(), change->old_name->c_str(), c.c_str(),
                static_cast<dvDataTypeEnum>(op.start_table.columns[j].compat.dv_type),
                static_cast<dvDataTypeEnum>(change->new_data_type));
          }
        }
        if (!restart) break;
      }
      table_op moved = std::move(ops.back());
      ops.pop_back();
      // If step 1 is the last to block, the selection goes to position 2 and starts from the
      // schema that step 2 had. If the step directly before the selection blocks, no step is left
      // at that position and current_table is its starting schema.
      std::size_t at = static_cast<std::size_t>(limit + 1);
      moved.start_table = at < ops.size() ? ops[at].start_table : current_table;
      moved.get<SelectParams>()->where_expr = exp->getString();
      ops.insert(ops.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
      selection = at;
      result = static_cast<int>(at);
    }
  } else if (n == 1 && ops.back().kind() == op_kind::SELECT_OP) {
    // Already at the front; recording it keeps the removal below from deleting it.
    selection = 0;
  }

  if (tool) {
    // Only steps after the selection may go: it and everything it stands on stay.
    std::size_t removable = ops.size() - (selection ? *selection + 1 : 0);
    std::size_t count = 0;
    // A slider column may be absent from the final schema, so the starting schemas are searched as
    // well, the latest first.
    auto find = [&](const std::string& name) -> const VdTable_column* {
      for (const VdTable_column& c : current_table.columns)
        if (c.name == name) return &c;
      for (auto op = ops.rbegin(); op != ops.rend(); ++op)
        for (const VdTable_column& c : op->start_table.columns)
          if (c.name == name) return &c;
      return nullptr;
    };
    // Null for a slot of -1, a slot past the mappings or one left unmapped.
    auto slotName = [&](int s) -> const std::string* {
      auto at = static_cast<std::size_t>(s);
      return s >= 0 && at < tool->mappings.size() && tool->mappings[at] ? &*tool->mappings[at]
                                                                        : nullptr;
    };
    if (tool->tool_name == "geoshade" || tool->tool_name == "pointfield") {
      // The aggregation that made the slider arrays and, for numeric sliders, the binning
      // before it.
      bool numeric = false, any = false;
      for (int s : tool->slider_slots)
        if (const std::string* name = slotName(s))
          if (const VdTable_column* c = find(*name)) {
            any = true;
            numeric = numeric || isNumber(*c);
          }
      // One numeric slider makes it two steps, sliders that are not numeric make it one, and with
      // no slider column found nothing is removed.
      count = (numeric ? 1 : 0) + (any ? 1 : 0);
    } else if (tool->tool_name == "densecloud") {
      // The binning of its numeric axes and sliders.
      for (int s : {0, 1, 2, tool->slider_slots[0], tool->slider_slots[1]})
        if (const std::string* name = slotName(s))
          for (const VdTable_column& c : current_table.columns)
            if (c.name == *name && isNumber(c)) count = 1;
    }
    count = std::min(count, removable);
    // The position is 1-based and the step at it goes too: with six steps and a count of 2 it is
    // 5, which keeps four.
    if (count > 0) erase_history_after(ops.size() - count + 1);
  }
  return result;
}

}  // namespace history
