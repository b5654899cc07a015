// The session grammar: the transformations section, one statement per table operation.

#include "session/SessionGrammar.h"
#include "session/SessionWords.h"

namespace session {

using history::table_op;

namespace {

/// The texts once each, at their first place.
StringList uniqueList(const std::vector<std::string>& names) {
  // Names "a", "b", "a" give "a", "b". Each name is looked up in the list built so far, so the
  // first place wins and the order is kept.
  StringList list;
  for (const std::string& name : names)
    if (list.FindString(name) == nullptr) list.Append(name);
  return list;
}

}  // namespace

// An empty pair of braces is accepted, and each statement, the last included, must end in ';'.
// Input that stops before the closing brace ends the loop as well: `transform` finds no keyword it
// knows there and fails.
bool SessionGrammar::transformations() {
  if (!kw("transformations") || !punct('{')) return false;
  while (!isPunct('}')) {
    // `failed_` is tested first because a lexical error can arrive while the parser merely moves
    // to the next token, when no parsing method has returned false yet.
    if (failed_ || !transform() || !punct(';')) return false;
  }
  return punct('}');
}

// Picks the statement by its leading keyword. Each branch reads its text to the end, short of the
// ';' that `transformations` takes, before it pushes an operation, so a statement that fails
// halfway adds nothing to `parsed_ops`.
bool SessionGrammar::transform() {
  // Nothing in this section moves `current_table` on, so every operation that is built here starts
  // from the same table, whatever statements came before it.
  const history::VdTable& start = p_.history.current_table;
  std::vector<table_op>& ops = p_.parsed_ops;
  if (isKw("remove_col")) {
    advance();
    std::vector<std::string> names;
    if (!punct('{') || !quotedList(names) || !punct('}')) return false;
    ops.push_back(table_op::removeColumns(start, names));
    return true;
  }
  if (isKw("bin_col")) {
    advance();
    if (!punct('{')) return false;
    std::vector<history::BinningDescript> bins;
    for (;;) {
      // The descriptor is filled in place in the vector. At least one is required, and a comma
      // must be followed by another "bin".
      if (!binDescript(bins.emplace_back())) return false;
      if (!isPunct(',')) break;
      advance();
    }
    if (!punct('}')) return false;
    ops.push_back(table_op::bin(start, std::move(bins)));
    return true;
  }
  if (isKw("sample")) {
    advance();
    bool byCount = isKw("count");
    if (!byCount && !isKw("percentage")) return fail();
    advance();
    double amount = 0;
    std::int32_t count = 0, seed = 0;
    // Only the number that matches the keyword is read: `sample count 100 7` gives amount 100 and
    // seed 7, while `sample percentage 5.0 7` gives amount 5.0 with the same seed. The seed goes
    // through `signedInt`, as it may carry a minus sign.
    if (byCount ? !integer(count) : !real(amount)) return false;
    if (!signedInt(seed)) return false;
    ops.push_back(table_op::sample(start, byCount, byCount ? count : amount, seed));
    return true;
  }
  if (isKw("rename")) {
    advance();
    std::string from, to;
    if (!quoted(from) || !quoted(to)) return false;
    ops.push_back(table_op::rename(std::move(from), std::move(to), start));
    return true;
  }
  if (isKw("change_types")) return changeTypes();
  if (isKw("add_col")) {
    advance();
    client::ColumnType type{};
    std::string name, expression;
    std::vector<std::string> used;
    // The inner braces list the columns that the expression uses. They must be present but may be
    // empty, hence the `true`.
    if (!punct('{') || !typeSpec(type) || !quoted(name) || !punct('=') || !quoted(expression) ||
        !punct('{') || !quotedList(used, true) || !punct('}') || !punct('}'))
      return false;
    ops.push_back(
        table_op::addColumn(start, std::move(name), std::move(expression), type, uniqueList(used)));
    return true;
  }
  if (isKw("select")) {
    advance();
    std::string where;
    std::vector<std::string> used;
    if (!punct('{') || !quoted(where) || !punct('{') || !quotedList(used, true) || !punct('}') ||
        !punct('}'))
      return false;
    ops.push_back(table_op::select(start, std::move(where), uniqueList(used)));
    return true;
  }
  if (isKw("score")) {
    advance();
    // The writer puts a type word here, so one must be read to get past it, but the operation is
    // built without it.
    client::ColumnType unused{};
    std::string name, classifier;
    if (!punct('{') || !typeSpec(unused) || !quoted(name) || !quoted(classifier)) return false;
    history::Text label;
    // The label is optional. Without a quoted text here `label` stays unset, which differs from a
    // label that is present but empty.
    if (tok_.kind == Kind::Quoted && !quoted(label.emplace())) return false;
    if (!punct('}')) return false;
    ops.push_back(table_op::applyClassifier(start, std::move(name), std::move(classifier), label));
    return true;
  }
  if (isKw("aggregate")) return aggregate();
  return fail();
}

// Reads the types first and then, if a second brace opens, the old and new names. Types and names
// are matched purely by position.
bool SessionGrammar::changeTypes() {
  advance();
  std::vector<client::ColumnType> types;
  if (!punct('{')) return false;
  for (;;) {
    if (!typeSpec(types.emplace_back())) return false;
    if (!isPunct(',')) break;
    advance();
  }
  if (!punct('}')) return false;
  std::vector<std::string> olds, news;
  // The next token alone tells the two forms apart: '{' starts the name lists, anything else ends
  // the statement in its short form.
  bool named = isPunct('{');
  if (named) {
    if (!punct('{') || !quotedList(olds) || !punct('}') || !punct('{') || !quotedList(news) ||
        !punct('}'))
      return false;
    // The three lists run parallel: a change is one column's type, old name and new name.
    if (olds.size() != types.size() || news.size() != types.size())
      return fail("change_types lists of different lengths");
  }
  std::vector<history::TypeChange> changes;
  for (std::size_t i = 0; i < types.size(); ++i) {
    history::TypeChange& c = changes.emplace_back();
    // The text gives one type per column, the new one, so it fills the old type as well.
    c.new_type = c.old_type = types[i];
    c.new_data_type = dataTypeOf(types[i]);
    // The short form names no columns: the replay gives the changes the columns in order.
    if (named) {
      c.old_name = std::move(olds[i]);
      c.new_name = std::move(news[i]);
    }
  }
  p_.parsed_ops.push_back(table_op::changeTypes(p_.history.current_table, std::move(changes)));
  return true;
}

// Reads one descriptor, whose fields depend on the method word. Fields that a form doesn't mention
// keep the values `b` came with, so the caller must pass a fresh one.
bool SessionGrammar::binDescript(history::BinningDescript& b) {
  if (!kw("bin")) return false;
  if (isKw("none")) {
    advance();
    return !failed_;
  }
  // A copy, because `method` is still compared after `advance` has replaced the current token. A
  // token that is no keyword leaves it empty and fails the test below.
  std::string method = tok_.kind == Kind::Keyword ? tok_.text : std::string();
  if (method != "automatic" && method != "custom" && method != "even") return fail();
  advance();
  b.method = method == "automatic" ? 1 : method == "custom" ? 2 : 3;
  if (!quoted(b.old_col_name.emplace()) || !quoted(b.new_col_name.emplace())) return false;
  // The flag sits between the names and the rest for all three methods, so it is read before they
  // part ways.
  b.delete_original = isKw("delete_original") ? 1 : 0;
  if (b.delete_original) advance();
  if (method == "custom") return quoted(b.custom_thresholds.emplace());
  if (method == "even") {
    if (!quoted(b.range_start.emplace()) || !quoted(b.range_end.emplace()) ||
        !quoted(b.bin_size.emplace()))
      return false;
    std::optional<std::int32_t> unit;
    if (tok_.kind == Kind::Keyword) unit = unitOfWord(tok_.text);
    // The unit is mandatory. A range without a date unit says "none", which gives 0 and so differs
    // from a missing word.
    if (failed_ || !unit) return fail();
    b.date_unit = *unit;
    advance();
    return !failed_;
  }
  std::optional<std::int32_t> algorithm;
  if (tok_.kind == Kind::Keyword) algorithm = algorithmOfWord(tok_.text);
  if (failed_ || !algorithm) return fail();
  b.disc_type = *algorithm;
  advance();
  // The token after the algorithm decides: an integer means this short form, a quoted text is the
  // weight of the longer ones. `uniform 5 "t"` gives `disc_type` 1, `num_bins` 5 and
  // `auto_thresholds` "t".
  if (tok_.kind == Kind::Int)  // the first form: the number of bins and the thresholds
    return integer(b.num_bins) && quoted(b.auto_thresholds.emplace());
  std::string weight;
  std::int32_t minSplitInt = 0;
  double thirteenth = 0;
  if (!quoted(weight) || !integer(b.weight_is_attribute) || !integer(b.disc_train_only) ||
      !real(b.holdout_percent) || !integer(b.random_seed) || !integer(minSplitInt) ||
      !real(thirteenth))
    return false;
  // No separate flag is written for the weight: an empty name means that none is used.
  b.use_weight = weight.empty() ? 0 : 1;
  b.weight_label = std::move(weight);
  // Both longer forms read an integer and a real up to here, and only a further real shows which
  // one it is. `1 5.0 0.1` gives automatic choice 1, minimum 5.0 and trim 0.1; `10 0.1` followed
  // by the quoted label gives minimum 10 and trim 0.1.
  if (tok_.kind == Kind::Real) {  // the current form
    b.auto_disc_min_split = minSplitInt;
    b.disc_min_split = thirteenth;
    if (!real(b.disc_trim_fraction)) return false;
  } else {  // the second form: an integer minimum weight, no automatic choice of it
    b.disc_min_split = minSplitInt;
    b.disc_trim_fraction = thirteenth;
  }
  return quoted(b.label.emplace()) && integer(b.num_bins) && quoted(b.auto_thresholds.emplace());
}

// Both forms end in the same `entries`, where columns are referred to by position and -1 stands
// for none.
bool SessionGrammar::aggregate() {
  using history::AggregateEntry;
  advance();
  if (!punct('{')) return false;
  std::vector<AggregateEntry> entries;
  auto aggregationWordHere = [&](history::aggregation_ops& out) {
    std::optional<history::aggregation_ops> op;
    if (tok_.kind == Kind::Keyword) op = aggregationOfWord(tok_.text);
    if (failed_ || !op) return fail();
    out = *op;
    advance();
    return !failed_;
  };
  if (isPunct('(')) {
    // The parallel-list form: aggregations, first and second index positions, distribute-by
    // positions and row aggregations, by position; it names no columns.
    advance();
    std::vector<history::aggregation_ops> words;
    for (;;) {
      if (!aggregationWordHere(words.emplace_back())) return false;
      if (!isPunct(',')) break;
      advance();
    }
    // In order: first index, second index, distribute-by and row aggregations.
    std::vector<std::int32_t> lists[4];
    if (!punct(')')) return false;
    for (auto& list : lists)
      if (!punct('(') || !intList(list) || !punct(')')) return false;
    // The lengths must agree before the loop below, which indexes all four lists by the position
    // of the word.
    for (const auto& list : lists)
      if (list.size() != words.size()) return fail("aggregate lists of different lengths");
    for (std::size_t i = 0; i < words.size(); ++i)
      entries.push_back({words[i], static_cast<history::row_aggregations>(lists[3][i] & 0xFF),
                         lists[0][i], lists[1][i], lists[2][i], std::string()});
  } else {
    // The references stay names until the whole list is read, since an item may refer to one that
    // comes after it.
    struct Item {
      AggregateEntry entry;
      std::optional<std::string> refs[3];
    };
    std::vector<Item> items;
    for (;;) {
      Item& item = items.emplace_back();
      if (!quoted(item.entry.aggregate_name) || !aggregationWordHere(item.entry.aggregation) ||
          !punct('{'))
        return false;
      do {
        std::optional<history::row_aggregations> flag;
        if (tok_.kind == Kind::Keyword) flag = rowAggregationOfWord(tok_.text);
        if (failed_ || !flag) return fail();
        // The words add up as flags: "sum max" gives 1 | 8 = 9. At least one word is needed, and
        // "none" sets the count flag, 16.
        item.entry.rows |= *flag;
        advance();
      } while (!isPunct('}'));
      if (!punct('}')) return false;
      // Three references in fixed order: first index, second index, distribute-by. The keyword
      // "none" leaves one unset, whereas a quoted "none" is a column name.
      for (auto& ref : item.refs) {
        if (isKw("none")) {
          advance();
        } else if (!quoted(ref.emplace())) {
          return false;
        }
      }
      if (!isPunct(',')) break;
      advance();
    }
    // References name items; when several items share a name the last one counts.
    auto position = [&](const std::optional<std::string>& name) {
      // With items "a", "b", "a" the name "a" gives 2. An unset reference gives -1, and so does a
      // name that no item has.
      std::int32_t found = -1;
      for (std::size_t m = 0; name && m < items.size(); ++m)
        if (items[m].entry.aggregate_name == *name) found = static_cast<std::int32_t>(m);
      return found;
    };
    for (Item& item : items) {
      AggregateEntry& e = entries.emplace_back(item.entry);
      e.index_col = position(item.refs[0]);
      e.index2_col = position(item.refs[1]);
      e.distrib_col = position(item.refs[2]);
    }
  }
  if (!punct('}')) return false;
  // `include_nulls` is taken as it stands now, so the preference has to be read before this
  // statement.
  p_.parsed_ops.push_back(
      table_op::aggregate(p_.history.current_table, std::move(entries), p_.include_nulls));
  return true;
}

}  // namespace session
