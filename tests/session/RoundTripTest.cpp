// A session written and read back is the same session: every kind of operation, replayed on the
// same client file, gives the same history, and every destination comes back with its settings,
// with names that need every escape of the session quoting.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sstream>

#include "Capture.h"
#include "session/HistoryParse.h"
#include "session/SessionWriter.h"
#include "support/TestSupport.h"
#include "tooloptions/AntecedoOptions.h"
#include "tooloptions/AssocOptions.h"
#include "tooloptions/ClassifyOptions.h"
#include "tooloptions/DensecloudOptions.h"
#include "tooloptions/GeoshadeOptions.h"
#include "tooloptions/PointfieldOptions.h"

namespace {

using namespace history;
using client::ColumnType;
using jobs::dest_kind;
using jobs::VdDataDest;

// Names with a double quote, a backslash, a tab, a newline and a byte above 127.
const std::string kQuoteBack = "q\"uote\\back";
// The C++ escape makes this a real tab character, which schemaText must spell as a backslash and a
// t.
const std::string kTab = "tab\there";
const std::string kHigh = "caf\xe9";
const std::string kAwkward = "tot\"al\\ \n\t\xe9";

// Columns get the indexes that the tests use later: region 0, units 1, price 2, sold 3, then the
// three awkward names at 4, 5 and 6. In the file text the backslash is doubled and the tab is
// written as an escape, while the double quote and the high byte stand as they are inside the
// backquotes.
std::string schemaText() {
  return "Veldrun 2.0\ninput {\n  file \"t.data\";\n  string region;\n  int units;\n"
         "  double price;\n  date sold;\n  int `q\"uote\\\\back`;\n  double `tab\\there`;\n"
         "  int `caf\xe9`;\n};\n";
}

// Gives each test a freshly read client file source, so that a history can be written without a
// live connection.
class SessionRoundTrip : public ::testing::Test {
 protected:
  testing_support::Scratch dir;
  session_test::Capture capture;
  client::VdTableInfo source;

  void SetUp() override {
    // The schema names t.data, so the file is put beside it first. It stays empty because these
    // tests compare operations and settings, not rows.
    dir.write("t.data", "");
    client::VdConnection offline;
    source = offline.GetClientFileInfo(dir.write("t.schema", schemaText()));
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use the
    // schema without checking it again.
    ASSERT_TRUE(source.schema) << capture.allErrors();
  }

  // Writes the history with no connection, which is enough for a client file source. A null dest
  // means a session without a destination.
  std::string write(const manipulation_history& h, const VdDataDest* dest,
                    bool include_nulls = true) {
    std::string text = "Veldrun 2.0\n";
    // EXPECT is used because the ASSERT macros need a function that returns void. On failure the
    // text is still returned, and the caller's parse then shows what was wrong with it.
    EXPECT_TRUE(
        session::write_session_to_file(text, include_nulls, false, &h, nullptr, dest, true).ok());
    return text;
  }
};

// Eleven steps are built, then taken along two paths: a copy of the history is set on the source
// again, and the written text is parsed and executed. The two resulting histories must be equal,
// step by step.
TEST_F(SessionRoundTrip, EveryOperationReplaysToTheSameHistory) {
  manipulation_history h;
  h.set_data_source(&source, {}, false);
  // Each operation is built from h.current_table as the steps before it left it, so the order of
  // the calls decides which columns and indexes exist. Moving a step can break the fixed indexes
  // used further down.
  auto add = [&](table_op op) { h.add_op_to_history(op); };
  auto used = [](std::initializer_list<const char*> names) {
    StringList list;
    for (const char* n : names) list.Append(n);
    return list;
  };
  // The expression holds a string with escapes of its own, a\"b\\c, so writing it in quotes has to
  // escape the escapes, and reading must undo exactly one layer.
  add(table_op::select(h.current_table, "units >= 2 && region != \"a\\\"b\\\\c\"",
                       used({"units", "region"})));
  add(table_op::addColumn(h.current_table, kAwkward, "`q\"uote\\\\back` + units * 2",
                          ColumnType::doubleType, used({kQuoteBack.c_str(), "units"})));
  // Removing index 5 moves the column with the high byte from 6 to 5, which is the index that the
  // change of types below relies on.
  add(table_op::removeColumns(h.current_table, {kTab}));
  {
    std::vector<TypeChange> changes;
    // One entry per column, each first set to change nothing: old and new name are equal, and so
    // are old and new type. Only the entries altered below ask for a change.
    for (const VdTable_column& c : h.current_table.columns)
      changes.push_back({c.name, c.name, c.type, c.type, c.compat.dv_type});
    changes[4].new_type = ColumnType::doubleType;  // q"uote\back
    changes[4].new_data_type = 2;
    changes[5].new_name = kHigh + "2";  // a rename travels in a change of types
    add(table_op::changeTypes(h.current_table, changes));
  }
  {
    // The list runs parallel to the columns, with one description for each. Columns that are not
    // binned keep a default one, so the index alone ties a description to its column.
    std::vector<BinningDescript> bins(h.current_table.columns.size());
    BinningDescript& custom = bins[1];  // units
    // Method 2 is written as "bin custom" and method 3, further down, as "bin even"; the text
    // checks after the write pin both words.
    custom.method = 2;
    custom.old_col_name = "units";
    custom.new_col_name = "units_bin";
    // Zero keeps units beside the new units_bin. A column that keeps its original takes a
    // different path in the written text, which is checked below.
    custom.delete_original = 0;
    custom.custom_thresholds = "1, 3, 5";
    BinningDescript& automatic = bins[2];  // price
    automatic.method = 1;
    automatic.old_col_name = "price";
    automatic.new_col_name = "price \"bin\"";
    automatic.disc_type = 2;
    automatic.num_bins = 4;
    // The zero here and the 7.5 on the next line are separate settings, and both must survive: the
    // number may not be dropped because the flag is off.
    automatic.auto_disc_min_split = 0;
    automatic.disc_min_split = 7.5;
    automatic.disc_trim_fraction = 0.25;
    automatic.use_weight = 1;
    automatic.weight_label = kAwkward;
    automatic.disc_train_only = 1;
    automatic.holdout_percent = 0.5;
    automatic.random_seed = 99;
    automatic.label = "region";
    automatic.auto_thresholds = "10.5, 20";
    BinningDescript& even = bins[3];  // sold
    even.method = 3;
    even.old_col_name = "sold";
    even.new_col_name = "sold_by_month";
    even.range_start = "01/01/1998";
    even.range_end = "12/31/1998";
    even.bin_size = "1";
    // Together with the bin size this is written as "1" months, so the number has to be found
    // again from a word.
    even.date_unit = 3;
    even.delete_original = 0;
    add(table_op::bin(h.current_table, bins));
  }
  // The last argument is the seed. A negative one checks that the sign is written and read back.
  add(table_op::sample(h.current_table, false, 50, -7));
  // INT_MIN is the edge case: its magnitude, 2147483648, does not fit in an int, so reading the
  // digits first and negating them afterwards would overflow.
  add(table_op::sample(h.current_table, true, 500, INT_MIN));
  // The schema has no column with either name, yet the step must still be kept, written and
  // counted among the eleven.
  add(table_op::rename("a", "b", h.current_table));
  add(table_op::applyClassifier(h.current_table, "pred", "my \"tree\"", std::string("yes")));
  // The optional last argument is left out here and given in the step before, so both written
  // forms are covered.
  add(table_op::applyClassifier(h.current_table, "label", "tree", std::nullopt));
  {
    // The aggregation needs one entry for each column present after all the earlier steps, so the
    // entries are made from the current table and not from a fixed list.
    std::vector<AggregateEntry> entries;
    const VdTable& t = h.current_table;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      AggregateEntry e;
      e.aggregate_name = t.columns[i].name.value_or("");
      // Removal is the default, and only two columns get another role: region forms the groups and
      // the awkward name becomes an array.
      e.aggregation = aggregation_ops::remove;
      e.rows = 16;  // unused here; written as "none", which reads as count
      if (e.aggregate_name == "region") e.aggregation = aggregation_ops::groupBy;
      if (e.aggregate_name == kAwkward) {
        e.aggregation = aggregation_ops::makeArray;
        // Two flags are combined, giving 17, so the session has to carry more than one of them for
        // the same column.
        e.rows = 1 | 16;
        // The array is indexed by units_bin. Its position is looked up by name because the binning
        // above added columns and a fixed index would be fragile.
        for (std::size_t j = 0; j < t.columns.size(); ++j)
          if (t.columns[j].name == "units_bin") e.index_col = static_cast<std::int32_t>(j);
      }
      entries.push_back(e);
    }
    add(table_op::aggregate(h.current_table, entries, true));
  }
  ASSERT_EQ(h.ops.size(), 11u);
  // The copy is the reference. Setting the source again with true must return 0 and keep all
  // eleven steps, whereas the false used at the start begins an empty history.
  manipulation_history expected = h;
  ASSERT_EQ(expected.set_data_source(&source, {}, true), 0);
  ASSERT_EQ(expected.ops.size(), 11u);

  std::string text = write(h, nullptr);
  // A binning that keeps its column writes its new name and the next text with no blank between.
  EXPECT_NE(text.find("\t    bin custom \"units\" \"units_bin\"\"1, 3, 5\",\n"), std::string::npos)
      << text;
  EXPECT_NE(
      text.find("\t    bin even \"sold\" \"sold_by_month\"\"01/01/1998\" \"12/31/1998\" \"1\" "
                "months"),
      std::string::npos)
      << text;
  // Parsing fills parsed_ops and the flags only; executeHistory then replays these steps into
  // p.history. That is why the count is checked before the replay and dropped steps after it.
  session::HistoryParse p;
  ASSERT_TRUE(p.parseString(text)) << capture.allErrors() << text;
  EXPECT_TRUE(p.include_nulls);
  EXPECT_FALSE(p.use_binary_files);
  ASSERT_EQ(p.parsed_ops.size(), 11u);
  ASSERT_EQ(p.executeHistory(nullptr), 1) << capture.allErrors();
  EXPECT_EQ(p.dropped_ops, 0) << capture.allErrors() << text;
  EXPECT_TRUE(p.history == expected);
  // A plain comparison would only say that the histories differ, so each unequal step is printed
  // from both sides. The smaller of the two sizes bounds the loop in case steps were lost.
  for (std::size_t i = 0; i < std::min(p.history.ops.size(), expected.ops.size()); ++i)
    if (!(p.history.ops[i] == expected.ops[i])) {
      std::ostringstream a, b;
      p.history.ops[i].print(a);
      expected.ops[i].print(b);
      ADD_FAILURE() << "step " << i << "\n" << a.str() << "\n---\n" << b.str();
    }

  // The settings of a binning that the comparison leaves out come back too.
  const auto& bins = p.parsed_ops[4].get<BinParams>()->bins;
  // Index 2 is price, the automatic binning. The parsed steps are used here, with the binning as
  // the fifth of them, at index 4.
  const BinningDescript& a = bins[2];
  EXPECT_EQ(a.disc_type, 2);
  EXPECT_EQ(a.auto_disc_min_split, 0);
  // The fractions used in this test, 7.5, 0.25 and 0.5, are exact in binary, so plain equality is
  // right after a trip through decimal text.
  EXPECT_EQ(a.disc_min_split, 7.5);
  EXPECT_EQ(a.disc_trim_fraction, 0.25);
  EXPECT_EQ(a.weight_label, kAwkward);
  EXPECT_EQ(a.use_weight, 1);
  EXPECT_EQ(a.disc_train_only, 1);
  EXPECT_EQ(a.holdout_percent, 0.5);
  EXPECT_EQ(a.random_seed, 99);
  EXPECT_EQ(a.label, "region");
  EXPECT_EQ(a.num_bins, 4);
  EXPECT_EQ(bins[1].delete_original, 0);
  EXPECT_EQ(bins[3].date_unit, 3);
  // Index 6 is the second of the two samples, the one with the extreme seed.
  EXPECT_EQ(p.parsed_ops[6].get<SampleParams>()->seed, INT_MIN);
}

// The record a session reads back, and what of it must equal the written one.
struct DestCase {
  const char* what;
  // Makes the destination and puts the option records it points to into the given vector. The
  // destination holds plain pointers, so the vector must live at least as long as the destination
  // is used.
  std::function<VdDataDest(std::vector<std::unique_ptr<tooloptions::ToolOptions>>&)> make;
};

// Either both records are absent or both are present. An ASSERT in a helper leaves only the
// helper, so the caller goes on to compare the rest of the destination.
void expectSameRecord(const tooloptions::ToolOptions* a, const tooloptions::ToolOptions* b) {
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (a == nullptr) return;
  EXPECT_STREQ(a->GetToolName(), b->GetToolName());
  // Options and mappings are compared in the form that the record itself gives out, with the same
  // argument on both sides, so this works for every kind of tool record.
  EXPECT_EQ(a->GetOptions(27), b->GetOptions(27));
  EXPECT_EQ(a->GetMappings(27), b->GetMappings(27));
}

TEST_F(SessionRoundTrip, EveryDestinationComesBackWithItsSettings) {
  using Records = std::vector<std::unique_ptr<tooloptions::ToolOptions>>;
  // Initializes a record, hands its ownership to keep and returns the plain pointer. The pointer
  // is taken before the move, which empties made. Growth of the vector moves only the owners, so
  // pointers returned earlier stay valid.
  auto record = [](Records& keep, auto made) {
    made->Init();
    auto* raw = made.get();
    keep.push_back(std::move(made));
    return raw;
  };
  // Each entry covers one written form of a destination: plain files, statistics, tools with and
  // without changed settings, and associations with their optional parts present or absent.
  const DestCase cases[] = {
      {"client file",
       [](Records&) { return VdDataDest(dest_kind::CLIENT_FILE_DEST, nullptr, kAwkward); }},
      {"server file",
       [](Records&) { return VdDataDest(dest_kind::SERVER_FILE_DEST, nullptr, "out"); }},
      {"statistics", [](Records&) { return VdDataDest(dest_kind::STATS_DEST, nullptr, {}); }},
      {"pointfield",
       [&](Records& keep) {
         auto* r = record(keep, std::make_unique<tooloptions::PointfieldOptions>());
         r->mappings[0] = kQuoteBack;
         // The mappings set are 0, 3 and 8, with gaps between them, so a reader that closed up the
         // gaps would put the names in the wrong places.
         r->mappings[3] = kAwkward;
         r->mappings[8] = "units";
         return VdDataDest(dest_kind::TOOL_DEST, r, {});
       }},
      {"geoshade",
       [&](Records& keep) {
         auto* r = record(keep, std::make_unique<tooloptions::GeoshadeOptions>());
         r->mappings[1] = kHigh;
         return VdDataDest(dest_kind::TOOL_DEST, r, {});
       }},
      {"densecloud",
       [&](Records& keep) {
         return VdDataDest(dest_kind::TOOL_DEST,
                           record(keep, std::make_unique<tooloptions::DensecloudOptions>()), {});
       }},
      {"classifier",
       [&](Records& keep) {
         auto* r = record(keep, std::make_unique<tooloptions::ClassifyOptions>());
         r->mode = 5;
         r->algorithm = 1;
         r->label = kAwkward;
         r->name = "tree \"one\"";
         return VdDataDest(dest_kind::TOOL_DEST, r, {});
       }},
      {"associations",
       [&](Records& keep) {
         VdDataDest d(dest_kind::ASSOC_DEST,
                      record(keep, std::make_unique<tooloptions::AssocOptions>()), {});
         d.bin_file = "baskets";
         d.item_names = {"region", kAwkward};
         // Names, columns and indices run in parallel, two entries each. The second entry holds
         // two quoted columns and a comma in one string, and must not be split into two entries.
         d.item_columns = {"`region`", "`tot\\\"al`, `units`"};
         d.item_column_indices = {{0, -2}, {5}};
         d.antecedo_options = record(keep, std::make_unique<tooloptions::AntecedoOptions>());
         d.antecedo_options->mappings[0] = kQuoteBack;
         return d;
       }},
      {"associations from files",
       [&](Records& keep) {
         // No tool record is given here, so the comparison must find a null pointer on both sides,
         // while the viewer's record is still present.
         VdDataDest d(dest_kind::ASSOC_DEST, nullptr, {});
         d.use_bin_file = 1;
         d.bin_file = kAwkward;
         d.use_rule_file = 1;
         d.rule_file = "rules";
         d.antecedo_options = record(keep, std::make_unique<tooloptions::AntecedoOptions>());
         return d;
       }},
      {"associations without items",
       [&](Records& keep) {
         VdDataDest d(dest_kind::ASSOC_DEST,
                      record(keep, std::make_unique<tooloptions::AssocOptions>()), {});
         d.bin_file = "";
         d.antecedo_options = record(keep, std::make_unique<tooloptions::AntecedoOptions>());
         return d;
       }},
  };
  manipulation_history h;
  h.set_data_source(&source, {}, false);
  for (const DestCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before dest so that it is destroyed after it, and made anew for each case so that
    // no record carries over.
    Records keep;
    VdDataDest dest = c.make(keep);
    std::string text = write(h, &dest);
    session::HistoryParse p;
    ASSERT_TRUE(p.parseString(text)) << capture.allErrors() << text;
    // The destination is there after the parse alone; the history need not be executed for it.
    ASSERT_TRUE(p.destination) << text;
    const VdDataDest& back = *p.destination;
    EXPECT_EQ(back.kind, dest.kind);
    EXPECT_EQ(back.file_name, dest.file_name);
    EXPECT_EQ(back.use_bin_file, dest.use_bin_file);
    EXPECT_EQ(back.bin_file, dest.bin_file);
    EXPECT_EQ(back.item_names, dest.item_names);
    EXPECT_EQ(back.item_columns, dest.item_columns);
    EXPECT_EQ(back.item_column_indices, dest.item_column_indices);
    EXPECT_EQ(back.use_rule_file, dest.use_rule_file);
    EXPECT_EQ(back.rule_file, dest.rule_file);
    expectSameRecord(back.tool_options, dest.tool_options);
    expectSameRecord(back.antecedo_options, dest.antecedo_options);
  }
}

TEST_F(SessionRoundTrip, ViewersComeBackWithoutTheirFileAndSomeDestinationsAreNotSaved) {
  manipulation_history h;
  h.set_data_source(&source, {}, false);
  tooloptions::AntecedoOptions antecedo;
  antecedo.Init();
  // An empty back means that the session is written without complaint but names no destination.
  struct Case {
    VdDataDest dest;
    std::optional<dest_kind> back;
  } cases[] = {
      {VdDataDest(dest_kind::TEXT_VIEWER_DEST, nullptr, "x"), dest_kind::TEXT_VIEWER_DEST},
      {VdDataDest(dest_kind::RECORD_VIEWER_DEST, nullptr, "x"), dest_kind::RECORD_VIEWER_DEST},
      {VdDataDest(dest_kind::TOOL_DEST, &antecedo, {}), std::nullopt}};
  for (const Case& c : cases) {
    session::HistoryParse p;
    std::string text = write(h, &c.dest);
    ASSERT_TRUE(p.parseString(text)) << text;
    // Presence is compared first, so the dereference below is reached only when both sides have a
    // destination.
    ASSERT_EQ(p.destination.has_value(), c.back.has_value()) << text;
    if (c.back) {
      EXPECT_EQ(p.destination->kind, *c.back);
      EXPECT_FALSE(p.destination->file_name);
    }
  }
}

TEST(SessionWriter, SourcesThatNeedALiveConnectionAreRefusedNotLost) {
  client::VdConnection offline, serverOnly;
  // Connected to the server but without the bit for a database login, so a database table must
  // still be refused on it.
  serverOnly.stateBits = client::kConnected;
  const std::pair<client::TableType, const client::VdConnection*> refused[] = {
      {client::TableType::dbmsTable, &offline},
      {client::TableType::sqlQuery, &offline},
      {client::TableType::serverFile, &offline},
      {client::TableType::dbmsTable, &serverOnly},
      {client::TableType::sqlQuery, nullptr}};
  for (const auto& [kind, connection] : refused) {
    client::VdTable table({client::VdTable_column("a", ColumnType::intType, {})}, "t");
    client::VdTableInfo info(kind, table, "t");
    manipulation_history h;
    h.set_data_source(&info, {}, false);
    // The text is filled beforehand to show that a refusal leaves the caller's string as it was,
    // with no half-written session in it.
    std::string out = "before";
    EXPECT_FALSE(
        session::write_session_to_file(out, false, true, &h, connection, nullptr, true).ok());
    EXPECT_EQ(out, "before");
  }
}

// The history that a run's files carry comes back as a drill-through request to a veldrun that
// may work in another folder by then: a client file is named there in full, so that the request
// reads that file and no other of its name.
TEST(SessionWriter, TheHistoryOfARunNamesItsClientFileInFull) {
  const std::string here = std::filesystem::current_path().string();
  client::VdConnection offline;
  VdDataDest dest;
  dest.kind = dest_kind::CLIENT_FILE_DEST;
  // A relative name gets the current folder in front, a step up through sub is folded away, and an
  // absolute name stays. The test makes no folder called sub, so the result may not depend on its
  // being there.
  const std::pair<std::string, std::string> cases[] = {{"sales.schema", here + "/sales.schema"},
                                                       {"sub/../s.schema", here + "/s.schema"},
                                                       {"/abs/s.schema", "/abs/s.schema"}};
  for (const auto& [named, written] : cases) {
    client::VdTable table({client::VdTable_column("a", ColumnType::intType, {})}, "t");
    client::VdTableInfo info(client::TableType::clientFile, table, named);
    manipulation_history h;
    h.set_data_source(&info, {}, false);
    base::Result<std::string> text = session::sessionText(h, offline, dest, false, false);
    ASSERT_TRUE(text) << named;
    // The search includes the quotes on both sides, so a longer path that merely contains the
    // expected one does not pass.
    EXPECT_NE(text->find("\"" + written + "\""), std::string::npos) << *text;
    // The session itself keeps the name it was given.
    EXPECT_EQ(h.source->source_text, named);
  }
}

TEST(SessionWriter, AVendorIsWrittenAsItsKeywordOrQuoted) {
  session_test::Capture capture;
  client::VdTable table({client::VdTable_column("a", ColumnType::intType, {})}, "t");
  client::VdTableInfo info(client::TableType::dbmsTable, table, "t");
  manipulation_history h;
  h.set_data_source(&info, {}, false);
  // A known vendor is matched in any of the letter cases shown and written as its keyword. Others
  // are quoted, with inner quotes escaped. Only the first pair names its type, and the braces of
  // the rest convert to it.
  for (const auto& [vendor, written] : {std::pair<std::string, std::string>{"ORACLE", "Oracle"},
                                        {"sybase", "Sybase"},
                                        {"sqlite", "\"sqlite\""},
                                        {"My \"SQL\"", "\"My \\\"SQL\\\"\""}}) {
    client::VdConnection c;
    // Both bits are needed, since the test of refused sources shows that a server connection alone
    // is not enough for a database table.
    c.stateBits = client::kConnected | client::kLoggedInToDbms;
    c.host = "h";
    c.login = "me";
    c.dbmsName = "d";
    c.dbmsVendor = vendor;
    c.dbmsLogin = "scott";
    c.dbmsPassword = "tiger";
    std::string out;
    ASSERT_TRUE(session::write_session_to_file(out, false, true, &h, &c, nullptr, true).ok());
    // The password's place is kept as an empty string, so the record has its full number of fields
    // while the next check makes sure that the password appears nowhere.
    EXPECT_NE(out.find("dbms { " + written + " \"d\" \"scott\" \"\"}"), std::string::npos) << out;
    EXPECT_EQ(out.find("tiger"), std::string::npos);
    session::HistoryParse p;
    ASSERT_TRUE(p.parseString(out)) << capture.allErrors();
    // A keyword comes back in its written spelling, so ORACLE returns as Oracle. A quoted vendor
    // comes back without its escapes, exactly as it was given.
    EXPECT_EQ(p.dbms_vendor, written.front() == '"' ? vendor : written);
  }
}

TEST_F(SessionRoundTrip, ALossMatrixOfMoreThan200RowsIsSavedUnderABusyText) {
  manipulation_history h;
  h.set_data_source(&source, {}, false);
  // These are the two sides of the limit: 200 rows are still saved silently and 201 are the first
  // to show the busy text.
  for (std::size_t rows : {200u, 201u}) {
    SCOPED_TRACE(rows);
    tooloptions::ClassifyOptions c;
    c.Init();
    c.label = "region";
    c.use_loss_matrix = 1;
    // A square matrix, so the two rounds write 40000 and 40401 numbers.
    c.loss_rows.assign(rows, std::vector<double>(rows, 1.0));
    // The fixture's capture serves both rounds, so what it recorded must be cleared before each
    // write.
    capture.busyTexts.clear();
    capture.notBusyCalls = 0;
    VdDataDest dest(dest_kind::TOOL_DEST, &c, {});
    std::string text = write(h, &dest);
    if (rows == 200) {
      EXPECT_TRUE(capture.busyTexts.empty());
      EXPECT_EQ(capture.notBusyCalls, 0);
    } else {
      EXPECT_EQ(capture.busyTexts,
                std::vector<std::string>{"Saving large loss matrix to disk.  Please be patient."});
      // The busy state must be ended exactly once, or the application would stay busy after the
      // save.
      EXPECT_EQ(capture.notBusyCalls, 1);
    }
    session::HistoryParse p;
    ASSERT_TRUE(p.parseString(text)) << capture.allErrors();
    ASSERT_TRUE(p.destination);
    // The cast relies on the destination having been written from a ClassifyOptions record. Only
    // the number of rows is compared, not their contents.
    EXPECT_EQ(static_cast<const tooloptions::ClassifyOptions*>(p.destination->tool_options)
                  ->loss_rows.size(),
              rows);
  }
}

}  // namespace
