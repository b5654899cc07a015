// The filter panel: what its rows and value lists mean, checked by evaluating the expression on
// a small table, and the panel itself driven under Xvfb.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

#include "datalib/tables/DvColumn.h"
#include "datalib/tables/DvTable.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"
#include "datalib/types/DvVectorTypes.h"
#include "platform/host/Regex.h"
#include "platform/qwframe/Menus.h"
#include "widgets/FilterDv.h"
#include "widgets/FilterLogic.h"
#include "widgets/VdwFilterPanel.h"
#include "widgets/WidgetsFixture.h"

// clang-format off
#include <Xm/List.h>
#include <Xm/TextF.h>
// clang-format on

namespace {

/// A row of the test table: a null is an empty optional.
using Row = std::map<std::string, std::optional<std::string>>;

const std::vector<Row> kTable = {
    {{"age", "31"}, {"colour", "Red"}, {"name", "Anna Berg"}},
    {{"age", "45"}, {"colour", "blue"}, {"name", "Bo Ek"}},
    {{"age", "22"}, {"colour", std::nullopt}, {"name", "Cleo"}},
    {{"age", std::nullopt}, {"colour", "red"}, {"name", "Dan.Ek"}},
    {{"age", "60"}, {"colour", "green"}, {"name", std::nullopt}},
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

/// Reference meaning of a FilterExp: comparisons with a null are false.
bool eval(const FilterExp& e, const Row& row) {
  auto cell = [&]() -> std::optional<std::string> {
    auto it = row.find(e.column);
    return it == row.end() ? std::nullopt : it->second;
  };
  using Op = FilterExp::Op;
  switch (e.op) {
    case Op::IsNull:
      return !cell();
    case Op::Not:
      return !eval(*e.left, row);
    case Op::And:
      return eval(*e.left, row) && eval(*e.right, row);
    case Op::Or:
      return eval(*e.left, row) || eval(*e.right, row);
    default:
      break;
  }
  std::optional<std::string> v = cell();
  if (!v) return false;
  std::string s = e.lowerCase ? lower(*v) : *v;
  switch (e.op) {
    case Op::Compare: {
      double d = std::stod(*v);
      switch (e.compare) {
        case kEqual:
          return d == e.number;
        case kNotEqual:
          return d != e.number;
        case kGreater:
          return d > e.number;
        case kLess:
          return d < e.number;
        case kGreaterEqual:
          return d >= e.number;
        default:
          return d <= e.number;
      }
    }
    case Op::TextEquals:
      return s == e.text;
    case Op::Contains:
      return s.find(e.text) != std::string::npos;
    case Op::Regex: {
      base::Result<host::Regex> re = host::Regex::compile(e.text);
      return re && re->search(s);
    }
    default:
      return false;
  }
}

std::vector<int> referenceRows(const FilterExpPtr& e) {
  std::vector<int> out;
  for (std::size_t i = 0; i < kTable.size(); ++i)
    if (!e || eval(*e, kTable[i])) out.push_back(static_cast<int>(i));
  return out;
}

/// A data-library column of `type` holding `values` ("?" for null), parsed by the type.
DvColumn* dvColumn(const char* name, DvDataType* type, const std::vector<std::string>& values) {
  auto* storage = new DvDataColumnStorage(type, 0);
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(type->setFromString(storage->datap(static_cast<std::uint32_t>(i)), values[i], false),
              0);
  return new DvColumn(DvName(name), storage);
}

/// kTable as a data-library table: age double, colour interned text, name plain text.
DvPtr<DvTable> realTable() {
  auto column = [](const char* name) {
    std::vector<std::string> values;
    for (const Row& row : kTable) values.push_back(row.at(name).value_or("?"));
    return values;
  };
  DvPtr<DvTable> t(new DvTable);
  t->addColumn(dvColumn("age", new DvDoubleType, column("age")));
  t->addColumn(dvColumn("colour", new DvUniqueStringType, column("colour")));
  t->addColumn(dvColumn("name", new DvStringType, column("name")));
  return t;
}

/// The rows of `table` that the parsed data-library expression of `e` selects.
std::vector<int> dvRows(const FilterExpPtr& e, DvTable& table) {
  std::vector<int> out;
  DvPtr<DvExp> tree;
  if (e) {
    base::Result<DvPtr<DvExp>> parsed = filterDvExp(*e, table);
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().message);
    if (!parsed) return {-1};
    tree = *parsed;
    EXPECT_EQ(tree->error(), 0) << tree->getString();
  }
  for (unsigned i = 0; i < table.nRows(); ++i)
    if (!tree || *static_cast<const std::int32_t*>(tree->evaluate(&table, i)) == 1)
      out.push_back(static_cast<int>(i));
  return out;
}

/// The rows `e` selects, after checking that the data library's reading of it agrees.
std::vector<int> selectedRows(const FilterExpPtr& e) {
  static DvPtr<DvTable> table = realTable();
  std::vector<int> rows = referenceRows(e);
  EXPECT_EQ(dvRows(e, *table), rows);
  return rows;
}

const FilterColumn kAge{"age", FilterKind::Number, {}, false};
const FilterColumn kColour{"colour", FilterKind::Text, {}, true};
const FilterColumn kName{"name", FilterKind::Text, {}, false};

ConditionRow rowFor(const FilterColumn& c, int compare, std::string value) {
  ConditionRow row = makeConditionRow(c);
  row.compare = compare;
  row.value = std::move(value);
  return row;
}

struct RowCase {
  FilterColumn column;
  int compare;
  const char* value;
  std::vector<int> rows;
};

TEST(FilterLogic, EachConditionSelectsTheRightRows) {
  const RowCase cases[] = {
      {kAge, kGreater, "30", {0, 1, 4}},
      {kAge, kLessEqual, " 31 ", {0, 2}},
      {kAge, kIsNull, "", {3}},
      {kAge, kLess, "1e20", {0, 1, 2, 4}},  // written out for the grammar with an exponent
      {kAge, kGreater, "-2.5e-3", {0, 1, 2, 4}},
      {kAge, kEqual, "", {0, 1, 2, 3, 4}},  // empty: no condition
      {kColour, kEqual, "RED", {0, 3}},     // case ignored
      {kName, kContains, "ek", {1, 3}},
      {kName, kMatches, "*.Ek", {3}},  // "." is a dot, "*" anything
      {kName, kMatches, "c?eo", {2}},
      {kName, kMatches, "Bo|*", {}},  // a bar is a bar, not a way round the anchors
      {kName, kContains, "?", {}},    // a literal "?", never a null
      {kName, kMatches, "*", {0, 1, 2, 3}},
      {kName, kMatches, "[a", {0, 1, 2, 3, 4}},  // no pattern: no condition
  };
  SearchOptions options;
  for (const RowCase& c : cases)
    EXPECT_EQ(selectedRows(conditionExp(rowFor(c.column, c.compare, c.value), options)), c.rows)
        << c.column.name << " " << c.compare << " " << c.value;
}

TEST(FilterLogic, ABadNumberWarnsButTheNumberStillCounts) {
  std::optional<BadNumber> bad;
  FilterExpPtr e = conditionExp(rowFor(kAge, kGreater, "40 years"), {}, &bad);
  EXPECT_EQ(selectedRows(e), (std::vector<int>{1, 4}));
  ASSERT_TRUE(bad);
  EXPECT_EQ(badNumberMessage(*bad), "\"40 years\" is not a number: \" years\" was not read.");
  // A text from a resource file: only the first two "%s" are filled, nothing else is read.
  EXPECT_EQ(badNumberMessage(*bad, "%d %s%% (%s) %s"), "%d 40 years%% ( years) %s");
  // No number at all: no condition, and the user hears of it too.
  bad.reset();
  EXPECT_FALSE(conditionExp(rowFor(kAge, kGreater, " many"), {}, &bad));
  ASSERT_TRUE(bad);
  EXPECT_EQ(badNumberMessage(*bad), "\" many\" is not a number: \"many\" was not read.");
}

TEST(FilterLogic, ChainsJoinRowsAndAnEmptyRowEndsTheChain) {
  ConditionRow row = rowFor(kAge, kLess, "25");
  row.andOr = AndOr::Or;
  row.sub = std::make_unique<ConditionRow>(rowFor(kAge, kGreater, "50"));
  EXPECT_EQ(selectedRows(conditionExp(row, {})), (std::vector<int>{2, 4}));
  row.andOr = AndOr::And;
  EXPECT_EQ(selectedRows(conditionExp(row, {})), (std::vector<int>{}));
  row.value.clear();  // the sub-row is not consulted
  EXPECT_FALSE(conditionExp(row, {}));
}

TEST(FilterLogic, ValueListsAndTheCollection) {
  FilterExpPtr reds = keySelectionExp("colour", {"Red", "?"}, 4);
  ASSERT_TRUE(reds);
  EXPECT_EQ(reds->op, FilterExp::Op::Or);
  EXPECT_EQ(reds->left->op, FilterExp::Op::IsNull);  // the newest in front
  EXPECT_EQ(selectedRows(reds), (std::vector<int>{0, 2}));
  EXPECT_FALSE(keySelectionExp("colour", {}, 4));
  EXPECT_FALSE(keySelectionExp("colour", {"a", "b"}, 2));  // all selected

  FilterExpPtr a = conditionExp(rowFor(kAge, kGreater, "25"), {});
  FilterExpPtr b = conditionExp(rowFor(kName, kContains, "e"), {});
  FilterExpPtr all = andAll({a, nullptr, b, reds});
  EXPECT_EQ(all->left->left, a);  // ((a AND b) AND reds)
  EXPECT_EQ(selectedRows(all), (std::vector<int>{0}));
  EXPECT_FALSE(andAll({nullptr, nullptr}));
  EXPECT_EQ(anchoredPattern("a\\*b.c?*"), "^a\\*b\\.c..*$");
}

TEST(FilterLogic, OnlyNamedFirstSearchableColumnsGetRows) {
  std::vector<FilterColumn> all = {kAge,
                                   {"", FilterKind::Number, {}, false},
                                   {"%rowid", FilterKind::Number, {}, false},
                                   {"age", FilterKind::Text, {}, false},
                                   {"when", FilterKind::Other, {}, false},
                                   kName};
  std::vector<FilterColumn> rows = searchableColumns(all);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].kind, FilterKind::Number);
  EXPECT_EQ(rows[1].name, "name");
  EXPECT_EQ(makeConditionRow(kName).compare, kContains);
}

TEST(FilterDv, ColumnsComeFromTheTableAndNamesAreChecked) {
  DvPtr<DvTable> table = realTable();
  std::vector<FilterColumn> columns = filterColumns(*table);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].kind, FilterKind::Number);
  EXPECT_EQ(columns[1].kind, FilterKind::Text);
  EXPECT_TRUE(columns[1].interned);
  EXPECT_FALSE(columns[2].interned);
  EXPECT_EQ(distinctTexts(*table, "colour"),
            (std::vector<std::string>{"?", "Red", "blue", "green", "red"}));

  // A comparison goes through the grammar and prints as the data library prints it.
  FilterExpPtr e = conditionExp(rowFor(kAge, kGreaterEqual, "-2.5"), {});
  base::Result<DvPtr<DvExp>> parsed = filterDvExp(*e, *table);
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)->getString(), "(`age`>=-2.50000000000000)");

  FilterExp infinite = *e;
  infinite.number = HUGE_VAL;  // strtod reads "inf"
  base::Result<DvPtr<DvExp>> notFinite = filterDvExp(infinite, *table);
  ASSERT_FALSE(notFinite);
  EXPECT_EQ(notFinite.error().message, "The filter on \"age\" needs a finite number.");

  FilterExp unknown = *e;
  unknown.column = "height";
  base::Result<DvPtr<DvExp>> bad = filterDvExp(unknown, *table);
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("height"), std::string::npos) << bad.error().message;
}

TEST(FilterDv, APickedValueWithQuotesAndBackslashesMatchesItselfOnly) {
  // A value list's pick is written into the grammar: the data's own quotes stay data.
  DvPtr<DvTable> table(new DvTable);
  table->addColumn(
      dvColumn("said", new DvUniqueStringType, {"a\\\"b", "x\") || (1==1", "plain", "x\\"}));
  for (const std::string& value : distinctTexts(*table, "said")) {
    FilterExpPtr e = keySelectionExp("said", {value}, 4);
    std::vector<int> rows = dvRows(e, *table);
    ASSERT_EQ(rows.size(), 1u) << value;
    EXPECT_EQ(table->column(0)->type()->stringValue(
                  table->column(0)->storage()->datap(static_cast<std::uint32_t>(rows[0]))),
              value);
  }
}

TEST(FilterDv, AKeyIndexRowComparesTheKeyPosition) {
  DvPtr<DvTable> keys(new DvTable);
  keys->addColumn(dvColumn("level", new DvStringType, {"low", "mid", "high"}));
  auto* type = new DvKeyIndexType(keys.get(), DvName("level"));
  auto* storage = new DvDataColumnStorage(type, 0);
  const std::int32_t values[] = {2, 0, 1, 2};
  for (std::uint32_t i = 0; i < 4; ++i) *static_cast<std::int32_t*>(storage->datap(i)) = values[i];
  DvPtr<DvTable> table(new DvTable);
  table->addColumn(new DvColumn(DvName("level"), storage));

  std::vector<FilterColumn> columns = filterColumns(*table);
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0].kind, FilterKind::KeyIndex);
  EXPECT_EQ(columns[0].keys, (std::vector<std::string>{"low", "mid", "high"}));

  ConditionRow row = makeConditionRow(columns[0]);
  row.indexPosition = 3;  // "high"
  EXPECT_EQ(dvRows(conditionExp(row, {}), *table), (std::vector<int>{0, 3}));
  row.compare = kLess;
  EXPECT_EQ(dvRows(conditionExp(row, {}), *table), (std::vector<int>{1, 2}));
}

class FilterPanel : public WidgetWindow {};

TEST_F(FilterPanel, TypedConditionsAndPickedValuesSelectTheRightRows) {
  VdwFilterPanel panel("filterPanel", form);
  qw::set(panel.baseWidget(), {{XmNleftAttachment, XmATTACH_FORM},
                               {XmNrightAttachment, XmATTACH_FORM},
                               {XmNtopAttachment, XmATTACH_FORM},
                               {XmNbottomAttachment, XmATTACH_FORM}});
  DvPtr<DvTable> table = realTable();
  panel.setTable(filterColumns(*table),
                 [&](const FilterColumn& c) { return distinctTexts(*table, c.name); });
  std::optional<FilterResult> seen;
  panel.addCallback(VdwFilterPanel::filterCallback,
                    [&](void* data) { seen = *static_cast<FilterResult*>(data); });
  panel.show();
  open(560, 420);

  // age > 25: the comparison entry is chosen as the menu would, the value typed for real.
  XtCallCallbacks(panel.compareMenu("age")->item(2)->baseWidget(), XmNactivateCallback, nullptr);
  EXPECT_TRUE(driver.focus(panel.valueField("age")));
  driver.type("25");
  // Pick "Red" and "blue" in the colour list with real clicks.
  Widget list = panel.keyList("colour");
  ASSERT_TRUE(list);
  for (int position : {2, 3}) {
    int x = 20, y = 0;
    Position top = 0;
    Dimension height = 0;
    XmListPosToBounds(list, position, nullptr, &top, nullptr, &height);
    y = top + height / 2;
    driver.clickAt(list, x, y);
    // Apart by more than the double-click time, or the second click is a double click.
    driver.pastDoubleClick();
  }
  driver.click(driver.find("filterPanel*vdwFilterButton"));
  ASSERT_TRUE(driver.waitFor([&] { return seen.has_value(); }));
  shoot(panel.baseWidget(), "filter-panel.png");
  EXPECT_EQ(selectedRows(seen->exp), (std::vector<int>{0, 1}));
  EXPECT_FALSE(seen->scaleToFilter);
  EXPECT_TRUE(XtIsManaged(XtNameToWidget(panel.baseWidget(), "*vdwItemListScrolledWindow")));

  // Return in a value field applies, as the panel's default button does.
  seen.reset();
  EXPECT_TRUE(driver.focus(panel.valueField("name")));
  driver.type("ek");
  driver.key("Return");
  ASSERT_TRUE(driver.waitFor([&] { return seen.has_value(); }));
  EXPECT_EQ(selectedRows(seen->exp), (std::vector<int>{1}));

  panel.clear();
  EXPECT_FALSE(panel.currentExp());
}

std::string fieldValue(Widget w) {
  char* s = XmTextFieldGetString(w);
  std::string out = s ? s : "";
  XtFree(s);
  return out;
}

/// Chooses entry `index` of an option menu as a click on it would.
void choose(QwOptionMenu* menu, int index) {
  ASSERT_TRUE(menu);
  XtCallCallbacks(menu->item(index)->baseWidget(), XmNactivateCallback, nullptr);
}

TEST_F(FilterPanel, AndOrChainsARowBelowWithOneConnective) {
  VdwFilterPanel panel("filterPanel", form);
  qw::set(panel.baseWidget(), {{XmNleftAttachment, XmATTACH_FORM},
                               {XmNrightAttachment, XmATTACH_FORM},
                               {XmNtopAttachment, XmATTACH_FORM},
                               {XmNbottomAttachment, XmATTACH_FORM}});
  DvPtr<DvTable> table = realTable();
  panel.setTable(filterColumns(*table), {});
  panel.show();
  open(620, 360);
  constexpr int kBlank = 0, kAnd = 1, kOr = 2;

  // age > 50 Or age < 25, both typed for real into the two rows.
  choose(panel.compareMenu("age"), 2);
  EXPECT_TRUE(driver.focus(panel.valueField("age")));
  driver.type("50");
  EXPECT_FALSE(panel.valueField("age", 1));
  choose(panel.andOrMenu("age"), kOr);
  Widget below = panel.valueField("age", 1);
  ASSERT_TRUE(below);
  ASSERT_TRUE(driver.waitFor([&] { return XtIsRealized(below) && XtIsManaged(below); }));
  choose(panel.compareMenu("age", 1), 3);
  EXPECT_TRUE(driver.focus(below));
  driver.type("25");
  EXPECT_EQ(selectedRows(panel.currentExp()), (std::vector<int>{2, 4}));

  // The chained row offers only "Or"; its own chain row then joins with "Or" as well.
  QwOptionMenu* chained = panel.andOrMenu("age", 1);
  EXPECT_FALSE(XtIsManaged(chained->item(kAnd)->baseWidget()));
  EXPECT_TRUE(XtIsManaged(chained->item(kOr)->baseWidget()));
  choose(chained, kOr);
  ASSERT_TRUE(panel.valueField("age", 2));
  XmTextFieldSetString(panel.valueField("age", 2), const_cast<char*>("31"));  // = 31
  EXPECT_EQ(selectedRows(panel.currentExp()), (std::vector<int>{0, 2, 4}));
  driver.settle();
  shoot(panel.baseWidget(), "filter-chain.png");

  // Switching the top row to "And" drops the chained row's "Or" and its row below.
  choose(panel.andOrMenu("age"), kAnd);
  EXPECT_EQ(chained->getIndex(), kBlank);
  EXPECT_FALSE(XtIsManaged(XtParent(XtParent(panel.valueField("age", 2)))));
  EXPECT_EQ(selectedRows(panel.currentExp()), (std::vector<int>{}));  // > 50 and < 25

  // The blank entry hides and clears the chain.
  choose(panel.andOrMenu("age"), kBlank);
  EXPECT_EQ(selectedRows(panel.currentExp()), (std::vector<int>{4}));
  choose(panel.andOrMenu("age"), kOr);
  EXPECT_EQ(fieldValue(panel.valueField("age", 1)), "");
  EXPECT_EQ(selectedRows(panel.currentExp()), (std::vector<int>{4}));
}

TEST_F(FilterPanel, ValueListButtonsAWarningFromItsResourceAndClose) {
  XrmDatabase db = XtScreenDatabase(XtScreen(theApplication->topShell()));
  XrmPutLineResource(&db, "*vdwVarSearchBadNumber: Read %s as a number; ignored \"%s\".");
  VdwFilterPanel panel("filterPanel", form);
  qw::set(panel.baseWidget(), {{XmNleftAttachment, XmATTACH_FORM},
                               {XmNrightAttachment, XmATTACH_FORM},
                               {XmNtopAttachment, XmATTACH_FORM},
                               {XmNbottomAttachment, XmATTACH_FORM}});
  DvPtr<DvTable> table = realTable();
  panel.setTable(filterColumns(*table),
                 [&](const FilterColumn& c) { return distinctTexts(*table, c.name); });
  panel.setCloseTarget(window.get());
  panel.show();
  open(560, 420);
  // Three rows and one list, ANDed in that order.
  ASSERT_EQ(panel.collection().numExps(), 4);
  EXPECT_STREQ(panel.collection().exp(3)->className(), "VdwKeySelectionSearch");

  Widget list = panel.keyList("colour");
  auto picked = [&] {
    int* positions = nullptr;
    int count = 0;
    if (XmListGetSelectedPos(list, &positions, &count)) XtFree(reinterpret_cast<char*>(positions));
    return count;
  };
  driver.click(driver.find("filterPanel*keyFilter*vdwKeySelectionSearchAllButton"));
  ASSERT_TRUE(driver.waitFor([&] { return picked() == 5; }));
  EXPECT_FALSE(panel.currentExp());  // every value picked: no condition
  // Dropping "?" (the first value) leaves the rows with a colour.
  Position top = 0;
  Dimension height = 0;
  XmListPosToBounds(list, 1, nullptr, &top, nullptr, &height);
  driver.clickAt(list, 20, top + height / 2);
  ASSERT_TRUE(driver.waitFor([&] { return picked() == 4; }));
  EXPECT_EQ(selectedRows(panel.currentExp()), (std::vector<int>{0, 1, 3, 4}));
  driver.click(driver.find("filterPanel*keyFilter*vdwKeySelectionSearchClearButton"));
  ASSERT_TRUE(driver.waitFor([&] { return picked() == 0; }));

  // Insensitive members: the list goes out of sight; sensitive again, it is back.
  panel.collection().setSensitive(false);
  EXPECT_FALSE(XtIsSensitive(panel.valueField("age")));
  ASSERT_TRUE(driver.waitFor([&] { return !qw::isViewable(list); }));
  panel.collection().setSensitive(true);
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(list); }));

  // A number with a tail warns in the words of the resource, and the number still counts.
  choose(panel.compareMenu("age"), 2);
  EXPECT_TRUE(driver.focus(panel.valueField("age")));
  driver.type("40 years");
  EXPECT_EQ(selectedRows(panel.currentExp()), (std::vector<int>{1, 4}));
  ASSERT_TRUE(getTheWarningDialog()->lastPosted());
  EXPECT_EQ(qw::getLabel(getTheWarningDialog()->lastPosted(), XmNmessageString),
            "Read 40 years as a number; ignored \" years\".");
  unpostAllDialogs();

  driver.click(driver.find("filterPanel*vdwFilterCloseButton"));
  EXPECT_TRUE(driver.waitFor([&] { return !qw::isViewable(form); }));
}

TEST_F(FilterPanel, ALongColumnNameWidensEveryLabelSoTheRowsLineUp) {
  VdwFilterPanel panel("filterPanel", form);
  qw::set(panel.baseWidget(), {{XmNleftAttachment, XmATTACH_FORM},
                               {XmNrightAttachment, XmATTACH_FORM},
                               {XmNtopAttachment, XmATTACH_FORM},
                               {XmNbottomAttachment, XmATTACH_FORM}});
  const std::string longName = "number of visits in the last quarter, by region";
  panel.setTable({kAge, {longName, FilterKind::Number, {}, false}}, {});
  panel.show();
  open(760, 300);
  choose(panel.andOrMenu(longName), 1);  // a chained row below the long one
  auto labelOf = [&](const std::string& column, int depth) {
    return XtNameToWidget(XtParent(panel.valueField(column, depth)), "vdwVarSearchLabel");
  };
  auto x = [](Widget w) { return qw::get<Position>(w, XmNx); };
  ASSERT_TRUE(panel.valueField(longName, 1));
  // The long name shows whole: its label is at least as wide as its text.
  Widget label = labelOf(longName, 0);
  XmString text = qw::get<XmString>(label, XmNlabelString);
  Dimension textWidth = 0, textHeight = 0;
  XmStringExtent(qw::get<XmRenderTable>(label, XmNrenderTable), text, &textWidth, &textHeight);
  XmStringFree(text);
  EXPECT_GE(qw::get<Dimension>(label, XmNwidth), textWidth);
  // Every row's value field starts at the same place, the chained row's too.
  EXPECT_EQ(x(panel.valueField("age")), x(panel.valueField(longName)));
  EXPECT_EQ(x(panel.valueField(longName, 1)), x(panel.valueField(longName)));
  // No text column, no value lists: their pane stays out of the way.
  EXPECT_FALSE(XtIsManaged(XtNameToWidget(panel.baseWidget(), "*vdwItemListScrolledWindow")));
  driver.settle();
  shoot(panel.baseWidget(), "filter-long-name.png");
}

}  // namespace
