/*
 * Pins down when two columns, two tables or two table sources count as equal, and how a table
 * behaves under lookup, change, copying and printing. The tests start from equal values and then
 * alter them, so a failed comparison points at the member just touched. Copies of a table share
 * column storage until one of them changes, which is why the copy test runs a list of changes
 * against both sides. The schema test goes through the parser first and builds the table from its
 * result, checking types, compatibility data and array keys.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "client/VdTableDescript.h"
#include "client/VdTableInfo.h"
#include "config/SchemaParser.h"

namespace {

using namespace client;

VdTable_column column(const char* name, ColumnType type = ColumnType::intType) {
  VdTable_column c(name, type, {0x1F, static_cast<std::int32_t>(type)});
  // An empty description is set on purpose: equality tells it apart from no description at all.
  c.description = "";
  return c;
}

TEST(VdTable, ColumnEqualityLooksAtWhatMattersForTheKind) {
  VdTable_column a = column("a");
  VdTable_column b = a;
  b.compat = {0, 12};
  b.bin_names = {{"x"}};
  b.index_names = {"k"};
  EXPECT_EQ(a, b);  // compat, and names that the kind does not use, take no part
  b.description.reset();
  EXPECT_NE(a, b);  // "" is not none

  VdTable_column bins = column("b", ColumnType::bin);
  VdTable_column other = bins;
  other.bin_names = {{"low", "high"}};
  EXPECT_NE(bins, other);
  VdTable_column array = column("v", ColumnType::floatType);
  array.dims = {3};
  VdTable_column otherArray = array;
  otherArray.index_names = {"month"};
  EXPECT_NE(array, otherArray);
  // The names are cleared again so that has_null_key is the only difference left for the next
  // check.
  otherArray.index_names.clear();
  otherArray.has_null_key = 1;
  EXPECT_NE(array, otherArray);
}

TEST(VdTable, LookupReplaceAndErase) {
  // Two columns are called "a" but differ in type, so the lookup below shows that the first one
  // wins; it also shows that names are case-sensitive.
  VdTable t({column("a"), column("b"), column("a", ColumnType::date)}, "t");
  EXPECT_EQ(t.get_column("a"), &t.columns[0]);
  EXPECT_EQ(t.get_column("A"), nullptr);
  VdTable before = t;
  // With three columns the valid indexes are 0 to 2. An index on either side of that range must
  // leave the table as it was, neither failing nor appending.
  t.replace_column(-1, column("z"));
  t.replace_column(3, column("z"));
  EXPECT_EQ(t, before);
  t.replace_column(1, column("z"));
  EXPECT_EQ(t.columns[1].name, "z");
  t.erase_column(0);
  EXPECT_EQ(t.columns.size(), 2u);
  EXPECT_NE(t, before);
  EXPECT_NE(VdTable({}, "t"), VdTable({}, std::nullopt));
  EXPECT_STREQ(columnTypeWord(ColumnType::fixedString), "fixedString");
  // 9 lies outside the enumerators, and the word function still has to return text for it.
  EXPECT_STREQ(columnTypeWord(static_cast<ColumnType>(9)), "unknown_type");
}

TEST(VdTable, ACopyIsIndependentOfItsSourceWhateverChangesEither) {
  // Copies share their columns until one changes them: every way of changing must leave the
  // other table as it was, whichever of the two is changed.
  struct Case {
    const char* what;
    std::function<void(VdTable&)> change;
  };
  const Case cases[] = {
      {"push_back", [](VdTable& t) { t.columns.push_back(column("z")); }},
      {"emplace_back",
       [](VdTable& t) { t.columns.emplace_back("z", ColumnType::date, DvTypeCompat{}); }},
      {"erase", [](VdTable& t) { t.columns.erase(t.columns.begin()); }},
      {"erase_column", [](VdTable& t) { t.erase_column(1); }},
      {"replace_column", [](VdTable& t) { t.replace_column(0, column("z")); }},
      {"at_mut", [](VdTable& t) { t.columns.at_mut(1).name = "z"; }},
      {"edit", [](VdTable& t) { t.columns.edit().back().type = ColumnType::bin; }},
      {"get_column_mut", [](VdTable& t) { t.get_column_mut("a")->description = "x"; }},
      {"clear", [](VdTable& t) { t.erase_columns(); }},
      {"assign", [](VdTable& t) { t.set_columns({column("z")}); }},
  };
  // The reference value takes part in the sharing too, since source below is copied from it.
  const VdTable original({column("a"), column("b")}, "t");
  for (const Case& c : cases) {
    for (bool changeCopy : {true, false}) {
      VdTable source = original;
      VdTable copy = source;
      c.change(changeCopy ? copy : source);
      const VdTable& untouched = changeCopy ? source : copy;
      const VdTable& changed = changeCopy ? copy : source;
      EXPECT_EQ(untouched, original) << c.what << (changeCopy ? " on the copy" : " on the source");
      // This check also catches a write into shared storage. Such a write would alter original
      // along with both tables, so the comparison above would still hold, but then changed would
      // equal original here.
      EXPECT_NE(changed, original) << c.what;
    }
  }
}

TEST(VdTable, FromAParsedSchema) {
  config::SchemaParser parser;
  ASSERT_TRUE(parser.parseString(
      "input { float f; date d; fixedString(3) s; enum string Color { red, \"Unknown hue\", blue };"
      " Color c; float v[Color]; date w[null Color]; enum string `#NULL#` { x }; int n[`#NULL#`];"
      " };"));
  VdTable t(parser);
  ASSERT_EQ(t.columns.size(), 7u);
  EXPECT_FALSE(t.name);
  struct Expect {
    ColumnType type;
    std::uint32_t mask;
    std::int32_t dv;
  };
  const Expect expected[] = {{ColumnType::floatType, 0x1F, 1},   {ColumnType::date, 0x58, 6},
                             {ColumnType::fixedString, 0x20, 5}, {ColumnType::bin, 0x100, 8},
                             {ColumnType::floatType, 0, 1},      {ColumnType::date, 0x08, 6},
                             {ColumnType::intType, 0, 0}};
  for (std::size_t i = 0; i < 7; ++i) {
    // Names the column index in a failure message, since the expectations below look the same for
    // each column.
    SCOPED_TRACE(i);
    EXPECT_EQ(t.columns[i].type, expected[i].type);
    EXPECT_EQ(t.columns[i].compat.mask, expected[i].mask);
    EXPECT_EQ(t.columns[i].compat.dv_type, expected[i].dv);
    EXPECT_EQ(t.columns[i].description, "");
  }
  // Every label of the key, also one that reads like the text of an index past the end.
  using Lists = std::vector<std::vector<std::string>>;
  const Lists colors{{"red", "Unknown hue", "blue"}};
  EXPECT_EQ(t.columns[3].bin_names, colors);
  EXPECT_EQ(t.columns[4].dims, std::vector<std::int32_t>{3});
  EXPECT_EQ(t.columns[4].index_names, std::vector<std::string>{"Color"});
  EXPECT_EQ(t.columns[4].bin_names, colors);
  EXPECT_EQ(t.columns[4].has_null_key, 0);
  // A null key is recorded only as a flag. It adds no element to the dimension, which stays 3 for
  // the three labels, and no entry to the bin names.
  EXPECT_EQ(t.columns[5].dims, std::vector<std::int32_t>{3});
  EXPECT_EQ(t.columns[5].index_names, std::vector<std::string>{"Color"});
  EXPECT_EQ(t.columns[5].bin_names, colors);
  EXPECT_EQ(t.columns[5].has_null_key, 1);
  // A key named exactly "#NULL#" is an ordinary key.
  EXPECT_EQ(t.columns[6].has_null_key, 0);
  EXPECT_EQ(t.columns[6].index_names, std::vector<std::string>{"#NULL#"});
}

TEST(VdTableInfo, EqualityByKind) {
  VdTable schema({column("a")}, "t");
  VdTableInfo clientA(TableType::clientFile, schema, "a.schema");
  VdTableInfo clientB(TableType::clientFile, schema, "b.schema");
  clientA.data_file_name = clientB.data_file_name = "data";
  EXPECT_EQ(clientA, clientB);  // the schema file name takes no part
  clientB.data_file_name.reset();
  EXPECT_NE(clientA, clientB);

  VdTableInfo sqlA(TableType::sqlQuery, schema, "select 1");
  VdTableInfo sqlB = sqlA;
  EXPECT_EQ(sqlA, sqlB);
  sqlB.database_name = "db";
  EXPECT_NE(sqlA, sqlB);
  // A source without a schema differs from one with a schema even when the query text is the same.
  EXPECT_NE(sqlA, VdTableInfo(TableType::sqlQuery, std::nullopt, "select 1"));
  EXPECT_EQ(VdTableInfo(), VdTableInfo());
}

TEST(VdTableInfo, Print) {
  std::ostringstream none;
  // With nothing set, only the heading is printed, without a line end.
  VdTableInfo().print(none);
  EXPECT_EQ(none.str(), "  Table from: ");
  VdTableInfo info(TableType::dbmsTable, VdTable({column("a")}, "x"), "x");
  // The source is a database table, so the query text must not show up in the printed form.
  info.setSQL("ignored");
  info.setTableName("x");
  std::ostringstream out;
  info.print(out);
  EXPECT_EQ(out.str(),
            "  Table from: DBMS Table, description: x\n   table name: x\n     schema:\n"
            "        a - int\n");
}

}  // namespace
