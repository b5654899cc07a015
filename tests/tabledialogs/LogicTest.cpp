// What the table-operation dialogs check and commit, without a display.

#include <gtest/gtest.h>

#include <sstream>

#include "LogicFixture.h"
#include "client/VdConnection.h"
#include "jobs/JobText.h"
#include "support/TestSupport.h"
#include "tabledialogs/AddColumnLogic.h"
#include "tabledialogs/AggregateLogic.h"
#include "tabledialogs/BinningLogic.h"
#include "tabledialogs/ChangeTypesLogic.h"
#include "tabledialogs/SamplingLogic.h"
#include "widgets/DialogHelp.h"

namespace {

using namespace tabledialogs;
using namespace tabledialogs_test;

TEST(SamplingLogic, ChecksExplainOnceAndClampAlways) {
  SamplingLogic::forgetReported();
  SamplingLogic s;
  struct Case {
    const char* text;
    bool valid;
    const char* replacement;
    const char* message;  // when reporting
  };
  const Case counts[] = {
      {"0", false, nullptr, "Error: Count value mustbe greater than zero."},
      {"-5", false, nullptr, "Error: Count value mustbe greater than zero."},
      {"-99999999999999999999", false, nullptr, "Error: Count value mustbe greater than zero."},
      {"12abc", false, nullptr, "Error: Value for count is invalid."},
      {"99999999999", true, "2147483647", "Warning: The count value entered exceeds the maximum"},
      {"1000", true, nullptr, nullptr},
  };
  for (const Case& c : counts) {
    // Typing neither explains nor rewrites the field: the warning comes when it is left.
    EntryCheck typed = s.checkCount(c.text, false);
    EXPECT_EQ(typed.valid, c.valid) << c.text;
    EXPECT_FALSE(typed.message) << c.text;
    EXPECT_FALSE(typed.replacement) << c.text;
    EntryCheck left = s.checkCount(c.text, true);
    if (c.message) {
      ASSERT_TRUE(left.message) << c.text;
      EXPECT_EQ(left.message->rfind(c.message, 0), 0u) << *left.message;
    }
    EXPECT_EQ(left.replacement.value_or(""), c.replacement ? c.replacement : "") << c.text;
    EntryCheck again = s.checkCount(c.text, true);
    EXPECT_FALSE(again.message) << "explained twice: " << c.text;
    EXPECT_EQ(again.replacement.value_or(""), c.replacement ? c.replacement : "") << c.text;
  }
  EXPECT_FALSE(s.checkSeed("-99999999999", false).replacement);
  EntryCheck seed = s.checkSeed("-99999999999", true);
  EXPECT_TRUE(seed.valid);
  EXPECT_EQ(seed.replacement, "-2147483648");
  EXPECT_EQ(*seed.message,
            "Warning: The seed value entered exceeds the minimum value.\nThe minimum value of "
            "-2147483648 will be used instead.\n");
  // Out of range and not reported (the same text again): still replaced, never -1.
  EXPECT_EQ(s.checkSeed("-99999999999", true).replacement, "-2147483648");
  EXPECT_FALSE(s.checkSeed("12", true).replacement);
  EXPECT_EQ(*s.checkSeed("1x", true).message, "Error: Value for seed is invalid.");

  for (const char* p : {"0", "150", "abc"}) EXPECT_FALSE(s.checkPercent(p, false).valid) << p;
  EXPECT_EQ(*s.checkPercent("150", true).message,
            "Error: Percent value cannot be greater than 100.");
  EXPECT_TRUE(s.checkPercent("12.5", false).valid);
}

TEST(SamplingLogic, OkCommitsTheChosenModeAndNoSeedAsMinusOne) {
  SamplingLogic s;
  EXPECT_FALSE(s.okAllowed());  // percentage mode, nothing typed
  (void)s.checkPercent("10", false);
  (void)s.checkSeed("", false);
  EXPECT_TRUE(s.okAllowed());
  SampleValues v = s.commit("", "", "10");
  EXPECT_FALSE(v.by_count);
  EXPECT_EQ(v.amount, 10);
  EXPECT_EQ(v.seed, -1);
  s.by_count = true;
  EXPECT_FALSE(s.okAllowed());
  (void)s.checkCount("1000", false);
  (void)s.checkSeed("42", false);
  v = s.commit("42", "1000", "10");
  EXPECT_TRUE(v.by_count);
  EXPECT_EQ(v.amount, 1000);
  EXPECT_EQ(v.seed, 42);
  // Typed and never left: OK takes the limits all the same.
  (void)s.checkSeed("99999999999", false);
  (void)s.checkCount("99999999999", false);
  v = s.commit("99999999999", "99999999999", "");
  EXPECT_EQ(v.seed, 2147483647);
  EXPECT_EQ(v.amount, 2147483647);
  EXPECT_EQ(SamplingLogic::amountText({false, 1.0 / 3, -1}), "0.333333");
  EXPECT_EQ(SamplingLogic::amountText({true, 1000.7, -1}), "1000");
}

TEST(ChangeTypesLogic, TheDialogSaysWhyTypesAreGreyedForTheSelection) {
  ChangeTypesLogic logic(
      table({col("n", ColumnType::intType), col("s", ColumnType::string), binCol("b", 3),
             col(std::string(49, 'n').c_str(), ColumnType::intType),
             binCol(std::string(49, 'b').c_str(), 3)}));
  const struct {
    std::vector<int> selected;
    const char* reason;
  } cases[] = {
      {{}, ""},
      {{0},
       "The values of \"n\" cannot be read as dataString,\nstring, fixedString or date: "
       "those are greyed."},
      {{1}, "The values of \"s\" cannot be read as int, float,\ndouble or date: those are greyed."},
      {{0, 1},
       "The values of a selected column cannot be read as\nint, float, double, dataString, "
       "string,\nfixedString or date: those are greyed."},
      {{0, 2}, "\"b\" is a bin column: it keeps its type."},
      // A name longer than a line is left to the list.
      {{3},
       "The values of the selected column cannot be read\nas dataString, string, fixedString or "
       "date: those\nare greyed."},
      {{4}, "A selected column is a bin column: it keeps its\ntype."},
  };
  for (const auto& c : cases) EXPECT_EQ(logic.greyedReason(c.selected), c.reason);
}

TEST(ChangeTypesLogic, ApplyStoresOnlyWhatColumnsCanTakeAndRefusesAsAWhole) {
  VdTable t = table(
      {col("n", ColumnType::intType), col("s", ColumnType::string), binCol("b", 3), col("d")});
  ChangeTypesLogic logic(t);
  EXPECT_EQ(logic.entryText(0), "n (int)");
  // int and string together: only what both masks allow (none of the numeric ones).
  std::array<bool, 9> both = logic.activeTypes({0, 1});
  EXPECT_FALSE(both[0]);
  EXPECT_FALSE(both[7]);
  EXPECT_FALSE(both[8]);
  // A bin selected: nothing can be chosen; the menu shows the bin's type, which must not
  // reach the int column.
  EXPECT_EQ(logic.activeTypes({2, 0}), (std::array<bool, 9>{}));
  ASSERT_FALSE(logic.apply({2, 0}, logic.shownType({2, 0}), ""));
  EXPECT_EQ(logic.columns()[0].new_type, ColumnType::intType);
  EXPECT_TRUE(logic.unchanged());

  // Renaming a bin keeps its value type, so it stays a key index.
  ASSERT_FALSE(logic.apply({2}, 7, "bb"));
  EXPECT_EQ(logic.columns()[2].data_type, 8);
  EXPECT_EQ(logic.entryText(2), "b (bin) --> bb");
  EXPECT_TRUE(logic.close());

  // A refused name stores nothing, the type chosen with it neither.
  std::optional<std::string> error = logic.apply({0}, 2, "bb");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Error: The column name \"bb\" already exists.");
  EXPECT_EQ(logic.columns()[0].new_type, ColumnType::intType);
  EXPECT_TRUE(logic.apply({0}, 1, "b"));  // another column's old name

  // Retype, then back: the value type follows, and back it is the old one again.
  ASSERT_FALSE(logic.apply({0}, 2, ""));
  EXPECT_EQ(logic.columns()[0].data_type, 2);
  EXPECT_EQ(logic.entryText(0), "n (int) --> (double)");
  ASSERT_FALSE(logic.apply({0}, 0, ""));
  EXPECT_EQ(logic.columns()[0].data_type, 0);
  EXPECT_EQ(logic.entryText(0), "n (int)");

  std::vector<history::TypeChange> changes = logic.changes();
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[2].new_name, "bb");
  EXPECT_EQ(changes[2].new_data_type, 8);

  // Editing shows the operation's changes and starts changed; undoing them all changes nothing.
  ChangeTypesLogic edit(t, changes);
  EXPECT_EQ(edit.entryText(2), "b (bin) --> bb");
  EXPECT_TRUE(edit.close());
  ASSERT_FALSE(edit.apply({2}, 7, ""));
  EXPECT_FALSE(edit.changesSomething());
}

TEST(ColumnNames, EveryDialogThatNamesAColumnRefusesWhatAJobCannotCarry) {
  static constexpr char kAsNamed[] = "";
  struct Case {
    std::string name;
    const char* fault;  // start of the reason; null: the name is taken
    // Binning also names a job key, two characters longer: its own reason, or as above.
    const char* binFault = kAsNamed;
  } cases[] = {
      {"a\001b", "The column name \"a\\001b\" holds a control character (\\001) at position 2."},
      {"tab\there", "The column name \"tab\\011here\" holds a control character"},
      {"two\nlines", "The column name \"two\\nlines\" holds a control character (\\n)"},
      {"rub\177", "The column name \"rub\\177\" holds a control character (\\177) at position 4"},
      {std::string(40960, 'x'), "The column name is 40960 characters long."},
      {std::string(40959, 'x'), nullptr,
       "The name of the binned column is 40959 characters long.\nThe name of a binned column "
       "may have at most 40957 characters."},
      {std::string(40958, 'x'), nullptr, "The name of the binned column is 40958"},
      {std::string(40957, 'x'), nullptr},
      {"na\303\257ve", nullptr},
      {"sum (units) / 2", nullptr},
      {"back\\slash", nullptr},
  };
  VdTable t = table({col("a"), col("b")});
  for (const Case& c : cases) {
    const std::string trace = c.name.substr(0, 20);
    const std::optional<std::string> fault = jobs::columnNameFault(c.name);
    ASSERT_EQ(fault.has_value(), c.fault != nullptr) << trace;
    if (fault) {
      EXPECT_EQ(fault->rfind(c.fault, 0), 0u) << *fault;
      EXPECT_NE(fault->find("\nA column name may "), std::string::npos) << *fault;
    }
    // Add Column: the reason is the notice, and OK keeps the dialog up.
    AddColumnLogic add(t, false);
    std::optional<Notice> notice;
    EXPECT_EQ(add.ok(c.name, "a + 1", notice), !fault) << trace;
    if (fault) {
      ASSERT_TRUE(notice) << trace;
      EXPECT_EQ(notice->text, *fault);
    }
    // Change Types: refused as a whole, the column keeps its old name.
    ChangeTypesLogic retype(t);
    EXPECT_EQ(retype.apply({0}, 2, c.name), fault) << trace;
    EXPECT_EQ(retype.columns()[0].new_name, fault ? "a" : c.name) << trace;
    // Bin: nothing is binned under a refused name.
    BinningLogic bin(t);
    BinSettings s;
    s.method = 2;
    s.thresholds = "1, 2";
    s.name = c.name;
    ApplyOutcome binned = bin.apply({0}, s, false);
    if (c.binFault == kAsNamed) {
      EXPECT_EQ(binned.error, fault) << trace;
    } else {
      ASSERT_TRUE(binned.error) << trace;
      EXPECT_EQ(binned.error->rfind(c.binFault, 0), 0u) << *binned.error;
    }
    EXPECT_EQ(binned.committed, !binned.error) << trace;
  }
}

// A session holds an expression in one quoted string: a longer text is refused with its
// length, where it used to make a session that no start could load.
TEST(SessionTexts, WhatASessionCannotReadBackIsRefusedWithItsLength) {
  VdTable t = table({col("a"), col("b")});
  const std::string atLimit = "a > 1" + std::string(40959 - 5, ' ');
  for (const bool filter : {true, false}) {
    SCOPED_TRACE(filter ? "filter" : "new column");
    AddColumnLogic add(t, filter);
    std::optional<Notice> notice;
    EXPECT_TRUE(add.ok("x", atLimit, notice)) << (notice ? notice->text : "");
    EXPECT_FALSE(add.ok("x", atLimit + " ", notice));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, std::string("The ") + (filter ? "filter" : "expression") +
                                " is 40960 characters long.\nA session can read back at most "
                                "40959 characters of it.");
    const std::optional<Notice> checked = add.check(atLimit + " ");  // the Check button
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->text, notice->text);
  }
}

TEST(AddColumnLogic, NamesTypesAndUsedColumns) {
  VdTable t = table({col("a"), col("b"), col("s", ColumnType::string), arrayCol("v")});
  AddColumnLogic add(t, false);
  EXPECT_EQ(add.listedColumns(), (std::vector<std::string>{"a", "b", "s"}));
  std::optional<Notice> notice;
  struct Case {
    const char* name;
    const char* expression;
    int type;
    bool accepted;
    const char* message;  // start of it
    int typeAfter;
  } cases[] = {
      {"", "a + 1", 2, false, "Sorry, you must specify a name", 2},
      {"a", "a + 1", 2, false, "Sorry, the new column name must not be", 2},
      {"v", "a + 1", 2, false, "Sorry, the new column name must not be", 2},
      {"x", "s", 2, false, "String-valued expression is not compatible", 3},
      {"x", "a < b", 4, false, "Numeric-valued expression is not compatible", 2},
      {"x", "a +", 2, false, nullptr, 2},
      {"x", "a + 1", 2, true, nullptr, 2},
  };
  for (const Case& c : cases) {
    add.column_type = c.type;
    EXPECT_EQ(add.ok(c.name, c.expression, notice), c.accepted) << c.expression;
    if (c.message) {
      ASSERT_TRUE(notice) << c.expression;
      EXPECT_EQ(notice->text.rfind(c.message, 0), 0u) << notice->text;
    }
    EXPECT_EQ(add.column_type, c.typeAfter) << c.expression;
  }
  // The refused type is corrected and the next OK accepts it.
  add.column_type = 2;
  EXPECT_FALSE(add.ok("x", "s", notice));
  EXPECT_TRUE(add.ok("x", "s", notice));
  EXPECT_EQ(add.column_type, 3);

  AddColumnLogic filter(t, true);
  std::optional<Notice> ok = filter.check("s == \"q\"");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->text, " Expression OK! ");
  EXPECT_TRUE(filter.ok("", "b > 1", notice));
  EXPECT_EQ(filter.usedColumns(), (std::vector<std::string>{"s", "b"}));

  EXPECT_EQ(quotedColumnName("a`b\tc"), "`a\\`b\\011c`");
  // Each odd name reads back as itself.
  VdTable odd = table({col("a`b"), col("back\\slash"), col("tab\there")});
  AddColumnLogic quoted(odd, true);
  for (const char* name : {"a`b", "back\\slash", "tab\there"}) {
    std::optional<Notice> n;
    ASSERT_TRUE(quoted.ok("", quotedColumnName(name) + " > 1", n)) << name;
    EXPECT_EQ(quoted.usedColumns().back(), name);
  }
  EXPECT_EQ(expressionPalette().size(), 20u);
  EXPECT_EQ(expressionPalette()[3], " /");
}

// The expressions that the Help of Filter Rows and Add Column gives on lines of their own read
// over the columns of the example sales table, as the user would type them.
TEST(AddColumnLogic, TheExamplesOfTheHelpReadOverTheExampleColumns) {
  const VdTable sales =
      table({col("region", ColumnType::string), col("product", ColumnType::string),
             col("customer", ColumnType::string), col("units", ColumnType::intType), col("price"),
             col("sold", ColumnType::date), col("returned", ColumnType::string)});
  for (const vd::HelpTopic topic : {vd::HelpTopic::filterRows, vd::HelpTopic::addColumn}) {
    std::istringstream body(vd::dialogHelp(topic).body);
    int examples = 0;
    for (std::string line; std::getline(body, line);) {
      if (line.rfind("    ", 0) != 0) continue;
      ++examples;
      AddColumnLogic logic(sales, true);
      const std::optional<Notice> notice = logic.check(line.substr(4));
      ASSERT_TRUE(notice) << line;
      EXPECT_EQ(notice->text, " Expression OK! ") << line;
    }
    EXPECT_GE(examples, 2) << vd::dialogHelp(topic).key;
  }
}

TEST(AggregateLogic, ListsMenusAndEntries) {
  VdTable t = table({col("a", ColumnType::intType), col("s", ColumnType::string), binCol("c", 4),
                     binCol("b", 250), arrayCol("v")});
  AggregateLogic agg(t);
  EXPECT_EQ(agg.list(AggregateLogic::groupBy).size(), 5u);
  EXPECT_EQ(agg.menuItems(), (std::vector<std::string>{"none", "b", "c"}));
  EXPECT_FALSE(agg.aggregatesSomething());

  bool refused = false;
  std::vector<int> placed =
      agg.move(AggregateLogic::groupBy, AggregateLogic::aggregated, {0, 1, 4}, refused);
  EXPECT_TRUE(refused);  // the array column stays
  EXPECT_EQ(placed, (std::vector<int>{0, 1}));
  EXPECT_EQ(agg.entryText(AggregateLogic::aggregated, 0), "a ( sum )");
  EXPECT_EQ(agg.entryText(AggregateLogic::aggregated, 1), "s ( count )");
  AggregateLogic::Toggles mixed = agg.toggles({0, 1});
  EXPECT_FALSE(mixed.enabled[0]);
  EXPECT_TRUE(mixed.enabled[4]);
  agg.setRowAggregations({0}, {true, true, false, false, false});
  EXPECT_EQ(agg.entryText(AggregateLogic::aggregated, 0), "a ( sum avg )");
  agg.setRowAggregations({1}, {false, false, false, false, false});
  EXPECT_EQ(agg.entryText(AggregateLogic::aggregated, 1), "s ( count )");

  // c (item 2) to the first index, then to the second: the first gives it up.
  agg.pick(AggregateLogic::index1, 2);
  EXPECT_EQ(agg.list(AggregateLogic::groupBy), (std::vector<int>{3, 4}));
  agg.pick(AggregateLogic::index2, 2);
  EXPECT_EQ(agg.menuChoice(AggregateLogic::index1), 0);
  agg.pick(AggregateLogic::index1, 1);
  EXPECT_EQ(agg.list(AggregateLogic::groupBy), (std::vector<int>{4}));
  agg.pick(AggregateLogic::index1, 0);
  EXPECT_EQ(agg.list(AggregateLogic::groupBy), (std::vector<int>{4, 3}));
  EXPECT_FALSE(agg.sizeQuestion(false));  // 4 values

  std::vector<history::AggregateEntry> e = agg.entries();
  EXPECT_EQ(e[0].aggregation, history::aggregation_ops::breakIntoColumns);
  EXPECT_EQ(e[0].index2_col, 2);
  EXPECT_EQ(e[0].index_col, -1);
  EXPECT_EQ(e[0].rows, 3u);
  EXPECT_EQ(e[2].aggregation, history::aggregation_ops::groupBy);  // held by a menu
  EXPECT_TRUE(agg.aggregatesSomething());

  // Editing brings the menus and lists back.
  AggregateLogic edit(t, e);
  EXPECT_EQ(edit.menuChoice(AggregateLogic::index2), 2);
  EXPECT_EQ(edit.list(AggregateLogic::aggregated), (std::vector<int>{0, 1}));
  EXPECT_EQ(edit.entries(), e);
}

TEST(AggregateLogic, SizeQuestionAboveHalfAMillionValues) {
  VdTable t = table({col("a"), binCol("d", 2000), binCol("i", 300)});
  AggregateLogic agg(t);
  bool refused = false;
  (void)agg.move(AggregateLogic::groupBy, AggregateLogic::aggregated, {0}, refused);
  agg.pick(AggregateLogic::distrib, 1);
  agg.pick(AggregateLogic::index1, 2);
  std::optional<std::string> q = agg.sizeQuestion(false);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->rfind("Performing this aggregation will create 2000 new column(s). Each new "
                     "column will contain 300 array value(s).",
                     0),
            0u);
  VdTable small = table({col("a"), binCol("d", 4), binCol("i", 250)});
  AggregateLogic ok(small);
  (void)ok.move(AggregateLogic::groupBy, AggregateLogic::aggregated, {0}, refused);
  ok.pick(AggregateLogic::distrib, 1);
  ok.pick(AggregateLogic::index1, 2);
  EXPECT_FALSE(ok.sizeQuestion(false));
  EXPECT_FALSE(ok.sizeQuestion(true));  // 5 x 251
}

}  // namespace

TEST(AddColumnLogic, EveryFilterExampleOfTheHelpHoldsOnTheSalesExample) {
  client::VdConnection connection;
  client::VdTableInfo sales =
      connection.GetClientFileInfo(testing_support::sourceDir() + "/examples/sales/sales.schema");
  ASSERT_TRUE(sales.schema);
  AddColumnLogic filter(*sales.schema, true);
  std::istringstream help(vd::dialogHelpText(vd::HelpTopic::filterRows));
  int examples = 0;
  for (std::string line; std::getline(help, line);) {
    if (!line.starts_with("    ")) continue;
    ++examples;
    std::optional<Notice> checked = filter.check(line);
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->text, " Expression OK! ") << line;
  }
  EXPECT_GE(examples, 4);
  // A date compared with a text says how to write the date, and each check says it once.
  for (int i = 0; i < 2; ++i) {
    std::optional<Notice> text = filter.check("sold >= \"06/01/2024\"");
    ASSERT_TRUE(text);
    EXPECT_NE(text->text.find("write the date as (date)\"06/01/2024\""), std::string::npos)
        << text->text;
    EXPECT_EQ(text->text.find("Incompatible"), std::string::npos) << text->text;
  }
}
