/*
 * Edit histories are built in memory and turned into job text, which is compared piece by piece or
 * read back by the server's own parser. A test makes a schema with table, wraps it in a history
 * with sourced, and appends steps with add, each starting from the table that the earlier ones
 * left. The text then comes from a single section writer or from writeJob, which yields a whole
 * job that ferrant::parseJob can read. Reading it back shows that writer and server agree on
 * quoting and statement order, which a search for substrings cannot show.
 */
#include <gtest/gtest.h>

#include "companions/ferrant/Job.h"
#include "jobs/JobText.h"

namespace {

using namespace history;
using jobs::jobIdentifier;
using jobs::jobQuoted;

// The columns share one compatibility pair whatever their type, so a test must not rely on that
// pair to tell types apart.
VdTable table(std::initializer_list<std::pair<const char*, ColumnType>> columns) {
  VdTable t;
  for (const auto& [name, type] : columns)
    t.columns.emplace_back(name, type, client::DvTypeCompat{0x7, 2});
  return t;
}

// What text means depends on the type: a table name, the text of a query or the path of a schema
// file. Without data the source names no data file.
manipulation_history sourced(client::TableType type, const VdTable& schema, std::string text,
                             std::optional<std::string> data = std::nullopt) {
  manipulation_history h;
  client::VdTableInfo info(type, schema, std::move(text));
  info.setDataFileName(std::move(data));
  (void)h.set_data_source(&info, {}, false);
  return h;
}

void add(manipulation_history& h, table_op op) {
  // The start table is taken before the step joins the history, since adding the step moves
  // current_table on.
  op.start_table = h.current_table;
  h.add_op_to_history(op);
}

// A refusal is reported here without ending the test, so the caller's own checks still run on
// whatever text came back.
std::string processing(const manipulation_history& h) {
  std::string out;
  auto s = jobs::output_query_file_processing_section(out, h);
  EXPECT_TRUE(s.ok()) << s.message();
  return out;
}

// Keeping the original column lets several bins, or a later step, read the same source column.
BinningDescript customBin(const char* from, const char* to, const char* thresholds) {
  BinningDescript b;
  b.old_col_name = from;
  b.new_col_name = to;
  b.method = 2;
  b.delete_original = 0;
  b.custom_thresholds = thresholds;
  b.bin_labels = {"low", "high"};
  return b;
}

TEST(JobText, QuotesTextsNamesAndDbmsNames) {
  // A newline has its short escape, while other bytes outside plain text become three octal
  // digits: the tab is 9, or 011, and 0xe9 is 351.
  EXPECT_EQ(jobQuoted("a\"b\\c\n\td\xe9`"), "\"a\\\"b\\\\c\\n\\011d\\351`\"");
  // Between backquotes it is the backquote that needs the backslash, and the double quote stands
  // as it is.
  EXPECT_EQ(jobIdentifier("x`y\"z"), "`x\\`y\"z`");
  EXPECT_EQ(jobQuoted(std::nullopt), "\"\"");
  EXPECT_EQ(jobs::sqlName("owner.sales_2"), "owner.sales_2");
  EXPECT_EQ(jobs::sqlName("my table"), "\"my table\"");
  // A double quote inside a DBMS name is doubled, so the semicolon and what follows stay part of
  // the name.
  EXPECT_EQ(jobs::sqlName("a\"; drop x"), "\"a\"\"; drop x\"");
}

TEST(JobText, DbmsSelectLeavesOutWhatNoStepNeeds) {
  VdTable t = table({{"a", ColumnType::intType},
                     {"b", ColumnType::intType},
                     {"c", ColumnType::unsupported},
                     {"two words", ColumnType::intType}});
  // The select list sits inside a quoted job string, so the quotes around the name with a space
  // are escaped once more there.
  manipulation_history h = sourced(client::TableType::dbmsTable, t, "shop.sales");
  std::string out;
  ASSERT_TRUE(jobs::output_query_file_input_section(out, h).ok());
  // The unsupported column is never fetched.
  EXPECT_NE(out.find("\tquery \"select a, b, \\\"two words\\\" from shop.sales \";\n\n"),
            std::string::npos)
      << out;

  add(h, table_op::removeColumns(h.current_table, {"b"}));
  // The old text is dropped first, or the search could find the select list of the earlier call.
  out.clear();
  ASSERT_TRUE(jobs::output_query_file_input_section(out, h).ok());
  EXPECT_NE(out.find("\tquery \"select a, \\\"two words\\\" from shop.sales \";"),
            std::string::npos)
      << out;
  // The removal is already met by the shorter select list. A drop statement would name a column
  // that the job never fetched.
  EXPECT_EQ(processing(h).find("drop column"), std::string::npos);

  // A query is sent as it stands, so its removals stay in the job.
  manipulation_history q = sourced(client::TableType::sqlQuery, t, "select *\n-- all\nfrom \"s\"");
  add(q, table_op::removeColumns(q.current_table, {"b"}));
  out.clear();
  // The line breaks of the query survive as escapes. Without them the SQL comment would run on and
  // swallow the from clause.
  ASSERT_TRUE(jobs::output_query_file_input_section(out, q).ok());
  EXPECT_NE(out.find("    query \"select *\\n-- all\\nfrom \\\"s\\\"\";\n\n"), std::string::npos)
      << out;
  EXPECT_NE(processing(q).find("    drop column `b`;\n"), std::string::npos);

  // A file source fetches everything, so the same removal is written.
  manipulation_history f = sourced(client::TableType::clientFile, t, "/home/u/sales.schema");
  add(f, table_op::removeColumns(f.current_table, {"b"}));
  out.clear();
  ASSERT_TRUE(jobs::output_query_file_input_section(out, f).ok());
  // The directory is cut off, and the job names the schema file alone.
  EXPECT_NE(out.find("    Veldrun_schema_file \"sales.schema\";\n\n"), std::string::npos);
  EXPECT_NE(processing(f).find("    drop column `b`;\n"), std::string::npos);
}

TEST(JobText, TheServerReadsAJobForEveryKindOfStep) {
  VdTable t = table({{"a", ColumnType::doubleType}, {"b", ColumnType::intType}});
  manipulation_history h = sourced(client::TableType::clientFile, t, "/d/sales.schema");
  // The comment must not swallow the ";" that ends the statement.
  add(h, table_op::select(h.current_table, "a > 1 # big ones\n", {}));
  // The name has a space and the expression a line break, so both quoting and layout are tried in
  // one step.
  add(h, table_op::addColumn(h.current_table, "x y", "a +\nb", ColumnType::floatType, {}));
  add(h, table_op::bin(h.current_table, {customBin("a", "x", "1, 5")}));
  // The first entry changes both name and type of a, while the second changes nothing and should
  // add no statement.
  add(h, table_op::changeTypes(h.current_table,
                               {{"a", "a2", ColumnType::doubleType, ColumnType::intType, 0},
                                {"b", "b", ColumnType::intType, ColumnType::intType, 0}}));
  add(h, table_op::sample(h.current_table, false, 25, 7));
  // A true flag asks for a number of rows instead of a percentage. The fraction of 1000.9 is cut
  // off, and a seed of -1 writes no seed clause.
  add(h, table_op::sample(h.current_table, true, 1000.9, -1));
  add(h, table_op::applyClassifier(h.current_table, "p", "m", std::string("yes")));
  jobs::OutputSpec spec;
  spec.name = "sales-out";
  auto text = jobs::writeJob(h, spec);
  ASSERT_TRUE(text.ok()) << text.message();
  EXPECT_NE(text->find("    eval float`x y` = "), std::string::npos) << *text;
  // The cast comes before the rename because it refers to the column by its old name.
  EXPECT_NE(text->find("\tcast `a` to int;\n    rename column `a` to be `a2`;\n"),
            std::string::npos);
  EXPECT_NE(text->find("    random select percent 25 seed 7;\n    random select 1000;\n"),
            std::string::npos);
  // The labels are declared as a key of their own before the bin statement that refers to it.
  EXPECT_NE(text->find("    key string `x_b` {\""), std::string::npos);
  EXPECT_NE(text->find("\"};\n    key `x_b` `x` = bin `a` thresholds ( 1, 5 );\n"),
            std::string::npos);
  EXPECT_EQ(text->find("big ones"), std::string::npos);

  // Reading the text back catches what substrings miss, such as a statement that the server would
  // split or join differently.
  auto job = ferrant::parseJob(*text);
  ASSERT_TRUE(job.ok()) << job.message() << "\n" << *text;
  EXPECT_EQ(job->schemaFile, "sales.schema");
  EXPECT_EQ(job->outputFile, "sales-out.data");
  // Filter 0, new column 1, bin 2, cast 3, rename 4, the two samples 5 and 6, and the classifier 7
  // make eight. Neither the key declaration nor the unchanged column b counts as a statement.
  ASSERT_EQ(job->statements.size(), 8u);
  EXPECT_TRUE(std::holds_alternative<ferrant::SelectIf>(job->statements[0]));
  EXPECT_TRUE(std::holds_alternative<ferrant::EvalColumn>(job->statements[1]));
  EXPECT_EQ(std::get<ferrant::BinColumn>(job->statements[2]).thresholds,
            (std::vector<double>{1, 5}));
  EXPECT_TRUE(std::holds_alternative<ferrant::RenameColumn>(job->statements[4]));
  EXPECT_EQ(std::get<ferrant::ApplyClassifier>(job->statements[7]).labelValue, "yes");
}

TEST(JobText, KeysOfOneJobGetTheirOwnNames) {
  VdTable t = table({{"a", ColumnType::doubleType}, {"b", ColumnType::doubleType}});
  manipulation_history h = sourced(client::TableType::serverFile, t, "s.schema");
  // A range bin writes its labels into its own statement, so it needs no key name.
  BinningDescript even;
  even.old_col_name = "b";
  even.new_col_name = "x";
  even.method = 3;
  even.range_start = "0";
  even.range_end = "1e1";  // written in canonical form
  even.bin_size = "5";
  even.bin_labels = {"l", "h"};
  // Three bins with labels all target x, so their keys become x_b, x_b1 and x_b2. The bin over b
  // with custom thresholds keeps its column, which the range bin after it still has to read.
  add(h, table_op::bin(h.current_table, {customBin("a", "x", "2"), customBin("b", "x", "3"),
                                         customBin("a", "x", "4"), even}));
  std::string out = processing(h);
  for (const char* key : {"`x_b` {", "`x_b1` {", "`x_b2` {"})
    EXPECT_NE(out.find(key), std::string::npos) << key << "\n" << out;
  // From 0 to 10 in steps of 5 there are two inner bins, plus an open one at each end. The written
  // labels come from the range and not from bin_labels, and b is dropped after the statement that
  // reads it.
  EXPECT_NE(out.find("    key `x` = bin `b` start 0 end 10 binsize 5 labels { \"- 0\", \"0-5\", "
                     "\"5-10\", \"10+\"};\n    drop column `b`;\n"),
            std::string::npos)
      << out;
}

TEST(JobText, AggregateSpreadsOverTheFirstSpreadColumnsKeys) {
  VdTable t = table({{"k", ColumnType::intType},
                     {"v", ColumnType::doubleType},
                     {"c", ColumnType::intType},
                     {"i", ColumnType::intType},
                     {"j", ColumnType::intType}});
  AggregateParams agg;
  agg.entries.resize(5);
  // The entries follow the column order, so 3, 4 and 2 stand for i, j and c. The first two become
  // the index keys and c becomes the key that the columns spread over.
  agg.entries[1] = {aggregation_ops::makeArray, 1, 3, 4, 2, "v"};
  // These columns are used up as spread keys. Entry 0 keeps its default, which makes k the group
  // key.
  for (int n : {2, 3, 4}) agg.entries[n].aggregation = aggregation_ops::remove;
  // This puts the word null in front of each spread key.
  agg.include_nulls = 1;
  agg.made = {{{"v_1", "v_2"}, "v", row_aggr::sum}};
  table_op op(t, agg);
  std::string out;
  manipulation_history h = sourced(client::TableType::serverFile, t, "s.schema");
  // The step goes straight into the list with t as its start table, so the text depends on this
  // step alone.
  h.ops.push_back(op);
  out = processing(h);
  EXPECT_NE(out.find("    {\n    ( `v_1`, `v_2`) = aggregate `v`sum\n    distribute\n"
                     "\tcolumns by null `c`, \n\tindex by null `i`, \n\tindex by null `j`,\n"
                     "\t}\n\tgroup by (`k`);\n"),
            std::string::npos)
      << out;

  // With no column left to group by, the statement still needs a group clause, and TRUE puts all
  // rows into one group.
  for (auto& e : agg.entries) e.aggregation = aggregation_ops::remove;
  agg.made.clear();
  h.ops = {table_op(t, agg)};
  EXPECT_NE(processing(h).find("    {\n    distribute\n\t}\n\tgroup by TRUE;\n"),
            std::string::npos);
}

TEST(JobText, RefusesWhatTheServerWouldMisread) {
  VdTable t = table({{"a", ColumnType::doubleType}, {"b", ColumnType::doubleType}});
  BinningDescript badRange;
  badRange.old_col_name = "a";
  badRange.new_col_name = "x";
  badRange.method = 3;
  // Pasted in unchecked, this text would end the bin statement and begin one that drops a column.
  // A range bound has to read as a number.
  badRange.range_start = "0; drop column `b`";
  badRange.range_end = "1";
  badRange.bin_size = "1";
  AggregateParams summed;
  summed.entries.resize(2);
  // Column a stays a group key and b is summed without being made into an array, a combination
  // that the writer turns down.
  summed.entries[1].aggregation = aggregation_ops::sum;
  AggregateParams unlike;
  unlike.entries.resize(2);
  // Two arrays in one step have to spread over the same keys, and here the first is indexed by
  // column 0 and the second by column 1.
  for (int n : {0, 1}) {
    unlike.entries[n].aggregation = aggregation_ops::makeArray;
    unlike.entries[n].index_col = n;
  }
  const std::pair<const char*, table_op> cases[] = {
      {"statement in a filter", table_op::select(t, "a > 1; drop column `b`", {})},
      {"unknown column", table_op::addColumn(t, "n", "zz + 1", ColumnType::intType, {})},
      {"statement in thresholds",
       table_op::bin(t, {customBin("a", "x", "1 ); drop column `b`; (")})},
      {"statement in a range", table_op::bin(t, {badRange})},
      {"column summarised alone", table_op(t, summed)},
      {"arrays over other keys", table_op(t, unlike)},
  };
  for (const auto& [what, op] : cases) {
    manipulation_history h = sourced(client::TableType::serverFile, t, "s.schema");
    h.ops.push_back(op);
    std::string out;
    EXPECT_FALSE(jobs::output_query_file_processing_section(out, h).ok()) << what;
    // The text must stay empty on a refusal, so that a caller cannot pass on half a section.
    EXPECT_TRUE(out.empty()) << what;
  }
}

TEST(JobText, OutputNameNeverTakesASourceFile) {
  VdTable t = table({{"a", ColumnType::intType}});
  // Schema and data are the source's paths, and name and suffix are what the run asks for. The
  // clash is judged on file names without their directory. A bare name that equals the source's
  // counts even when a suffix would keep the files apart, as the third case shows.
  struct Case {
    const char* schema;
    const char* data;
    const char* name;
    std::optional<std::string> suffix;
    const char* expected;
  } cases[] = {
      {"/d/sales.schema", "/d/sales.data", "sales", std::nullopt, "sales-out"},
      {"/d/sales.schema", "/d/sales.data", "sales2", std::nullopt, "sales2"},
      {"/d/sales.schema", "/d/sales.data", "sales", "pointfield", "sales-out"},
      {"/d/x.schema", "/d/n.data", "n", std::nullopt, "n-out"},
      {"/d/n.tool.schema", "/d/m.data", "n", "tool", "n-out"},
      {"/d/n-out.schema", "/d/n.data", "n", std::nullopt, "n-out-out"},
  };
  for (const Case& c : cases) {
    // In the last case n meets the data file n.data, then n-out meets n-out.schema, so the ending
    // is added twice.
    manipulation_history h = sourced(client::TableType::clientFile, t, c.schema, c.data);
    EXPECT_EQ(jobs::outputName(h, c.name, std::nullopt, c.suffix), c.expected) << c.schema;
  }
  // With neither a source nor any name to go by, a fixed name is used.
  manipulation_history none;
  EXPECT_EQ(jobs::outputName(none, std::nullopt, std::nullopt, std::nullopt), "untitled");
}

TEST(JobText, OutputStatements) {
  VdTable t = table({{"a b", ColumnType::intType}, {"c", ColumnType::intType}});
  manipulation_history h = sourced(client::TableType::serverFile, t, "s.schema");
  jobs::VdDataDest dest(jobs::dest_kind::ASSOC_DEST, nullptr, std::nullopt);
  dest.item_names = {"a b_c"};
  // One item may span several columns. The list is ready-made job text, with backquoted names
  // joined by commas, and it should read back as the two names below.
  dest.item_columns = {"`a b`,`c`"};
  jobs::OutputSpec spec;
  spec.type = jobs::prepare_output_type::RUN_FLAT_OUTPUT;
  // The emplace call returns the stored text, so one line sets both the default name and the name.
  spec.name = spec.default_name.emplace("tx");
  spec.dest = &dest;
  auto text = jobs::writeJob(h, spec);
  ASSERT_TRUE(text.ok()) << text.message();
  auto job = ferrant::parseJob(*text);
  ASSERT_TRUE(job.ok()) << job.message() << "\n" << *text;
  ASSERT_TRUE(job->runFlat);
  EXPECT_EQ(job->runFlat->binFile, "tx.bin");
  ASSERT_EQ(job->runFlat->items.size(), 1u);
  EXPECT_EQ(job->runFlat->items[0].columns, (std::vector<std::string>{"a b", "c"}));

  // Item columns enter the job as they are, so anything but a complete list of backquoted names is
  // refused: a trailing statement, a bare name, an open quote, an empty text.
  for (const char* bad : {"`a`; drop column `c`", "a", "`a", ""}) {
    dest.item_columns = {bad};
    EXPECT_FALSE(jobs::writeJob(h, spec).ok()) << bad;
  }
  // A flat output needs at least one item.
  dest.item_columns.clear();
  EXPECT_FALSE(jobs::writeJob(h, spec).ok());

  // The specification is reset so that nothing from the flat output, above all its destination,
  // carries over.
  spec = {};
  spec.type = jobs::prepare_output_type::SUMMARY_OUTPUT;
  spec.name = "s";
  std::string out;
  ASSERT_TRUE(jobs::writeOutputSection(out, spec).ok());
  EXPECT_EQ(
      out, "# output section\n\noutput {\n\tSummary ValueLimit=10 file \"s.tmptallyview\";\n}\n\n");
  out.clear();
  spec = {};
  spec.name = "n";
  // The suffix goes between the name and the extension.
  spec.suffix = "pointfield";
  // These two flags account for the word binary and for the line that keeps the file on the
  // server.
  spec.server_side = spec.use_binary_files = true;
  ASSERT_TRUE(jobs::writeOutputSection(out, spec).ok());
  EXPECT_EQ(out,
            "# output section\n\noutput {\n\tbinary file \"n.pointfield.data\";\n"
            " keep_no_return file;\n}\n\n");
}

}  // namespace
