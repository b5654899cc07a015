// Summaries, the distinct-value cache, automatic binning, sliders and visual-tool preparation
// against our own server and classifier utility, in directories of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Recorder.h"
#include "config/SchemaParser.h"
#include "jobs/DistinctValues.h"
#include "jobs/Runs.h"
#include "jobs/Sliders.h"
#include "jobs/SummaryTable.h"
#include "jobs/ToolPrep.h"
#include "support/TestSupport.h"
#include "tooloptions/DensecloudOptions.h"
#include "tooloptions/GeoshadeOptions.h"
#include "tooloptions/PointfieldOptions.h"

namespace {

namespace fs = std::filesystem;
using jobs::AutoBinType;
using jobs::Names;
using testing_support::Scratch;
using testing_support::slurp;

const char* kSchema =
    "Veldrun 2.0\ninput { file \"sales.data\"; int units; double price; string region; "
    "int grade; };\n";
const char* kRows =
    "3\t2.5\teast\t1\n1\t1.25\twest, far\t2\n7\t0.5\teast\t4\n5\t9.875\tnorth\t?\n"
    "2\t4\twest, far\t2\n";

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class Visual : public ::testing::Test {
 protected:
  Scratch home, receipt, local, temp;
  client::VdConnection conn;
  jobs_test::Recorder rec;
  history::manipulation_history h;
  std::string sourceSchema;

  void SetUp() override {
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    conn.errorHook = reportError;
    conn.warningHook = reportWarning;
    conn.setFileReceiptDirectory(receipt.path());
    ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1) << rec.allErrors();
    local.write("sales.data", kRows);
    sourceSchema = local.write("sales.schema", kSchema);
    client::VdTableInfo info = conn.GetClientFileInfo(sourceSchema);
    ASSERT_TRUE(info.schema) << rec.allErrors();
    (void)h.set_data_source(&info, {}, false);
  }
  void TearDown() override {
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(rec.busyDepth, 0);
    // No run touches its source.
    EXPECT_EQ(slurp(local.file("sales.data")), kRows);
  }
  void removeColumn(const std::string& name) {
    h.add_op_to_history(history::table_op::removeColumns(h.current_table, {name}));
  }
  std::vector<jobs::SummaryRow> summary(const history::manipulation_history& of,
                                        std::size_t stop = 0) {
    DvPtr<DvTable> table = jobs::get_summary_info(&conn, of, 50000, nullptr, false, stop, nullptr);
    EXPECT_TRUE(table) << rec.allErrors();
    if (!table) return {};
    auto rows = jobs::summaryRows(*table);
    EXPECT_TRUE(rows.ok()) << rows.message();
    return rows.ok() ? *rows : std::vector<jobs::SummaryRow>{};
  }
  /// Makes `slow` a history over a query of the test database whose rows go on for far longer
  /// than a test waits.
  void openSlowQuery(history::manipulation_history& slow) {
    ASSERT_EQ(
        testing_support::runProgram({"/usr/bin/sqlite3", home.file("x.db")}, "CREATE TABLE z(a);\n")
            .status,
        0);
    ASSERT_EQ(conn.LogInToDBMS(conn.GetDBMSList()[0], "analyst", "pw"), 1) << rec.allErrors();
    ASSERT_FALSE(conn.GetDBtableList(std::string("x.db")).empty());
    client::VdTableInfo info = conn.GetTableForSQLQuery(
        {std::string("x.db"), ""},
        "WITH RECURSIVE c(units) AS (SELECT 1 UNION ALL SELECT units + 1 FROM c WHERE units < "
        "1000000000) SELECT units FROM c");
    ASSERT_TRUE(info.schema) << rec.allErrors();
    (void)slow.set_data_source(&info, {}, false);
  }
  const client::VdTable_column* column(const client::VdTable& t, const std::string& name) {
    for (const auto& c : t.columns)
      if (c.name == name) return &c;
    return nullptr;
  }
};

TEST_F(Visual, SummaryRowsAndTheFilesASummaryLeaves) {
  // Result files of a user's earlier run under the default names stay untouched.
  receipt.write("untitled.data", "mine\n");
  receipt.write("untitled.tmptallyview", "mine\n");
  std::vector<jobs::SummaryRow> rows = summary(h);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].column_name, "units");
  EXPECT_EQ(rows[0].value_count, 5);
  EXPECT_EQ(rows[0].value_sum, 18);
  EXPECT_EQ(rows[1].max_value, 9.875);
  EXPECT_EQ(rows[2].values, (std::vector<std::string>{"east", "north", "west, far"}));
  EXPECT_EQ(rows[3].values, (std::vector<std::string>{"?", "1", "2", "4"}));
  EXPECT_EQ(filesIn(receipt.path()),
            (std::vector<std::string>{"untitled.data", "untitled.tmptallyview"}));
  EXPECT_EQ(slurp(receipt.file("untitled.data")), "mine\n");
  EXPECT_TRUE(filesIn(temp.path()).empty());

  // Kept: the data file stays and its path comes back; only it is left.
  std::optional<std::string> kept;
  DvPtr<DvTable> table = jobs::get_summary_info(&conn, h, 10, nullptr, false, 0, &kept);
  ASSERT_TRUE(table && kept) << rec.allErrors();
  EXPECT_TRUE(fs::exists(*kept));
  EXPECT_EQ(fs::path(*kept).parent_path(), fs::path(receipt.path()));
  EXPECT_EQ(filesIn(receipt.path()).size(), 3u);

  // A stop position cuts the history: position 2 keeps only the first step.
  removeColumn("price");
  removeColumn("region");
  EXPECT_EQ(summary(h, 2).size(), 3u);
  EXPECT_EQ(summary(h, 0).size(), 2u);
  EXPECT_TRUE(rec.errors.empty()) << rec.allErrors();

  // A temporary directory that cannot take the job file: one message that names the file.
  const std::string missing = temp.file("gone");
  ::setenv("TMPDIR", missing.c_str(), 1);
  EXPECT_FALSE(jobs::get_summary_info(&conn, h, 10, nullptr, false, 0, nullptr));
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  ASSERT_EQ(rec.errors.size(), 1u);
  const std::string job = missing + "/dvqryXXXXXX.server-query";
  EXPECT_TRUE(rec.errors[0].starts_with("While writing discrete value query file, " + job +
                                        "\nError opening output file \"" + job + "\"\n     "))
      << rec.errors[0];
  rec.errors.clear();

  // Without a live connection: nothing, silently.
  client::VdConnection idle;
  EXPECT_FALSE(jobs::get_summary_info(&idle, h, 10, nullptr, false, 0, nullptr));
  EXPECT_FALSE(jobs::get_summary_info(nullptr, h, 10, nullptr, false, 0, nullptr));
  EXPECT_TRUE(rec.errors.empty());
}

TEST_F(Visual, ACancelledSummaryKeepsItsJobFileAndTheConnection) {
  history::manipulation_history slow;
  ASSERT_NO_FATAL_FAILURE(openSlowQuery(slow));
  rec.offerWait = true;
  rec.cancelAt = 2;
  EXPECT_FALSE(jobs::get_summary_info(&conn, slow, 10, nullptr, false, 0, nullptr));
  EXPECT_GE(rec.polls, 2);
  // A cancelled summary aborts without a busy text of its own.
  EXPECT_EQ(std::count(rec.busyTexts.begin(), rec.busyTexts.end(), "Cancelling operation..."), 0);
  ASSERT_EQ(filesIn(temp.path()).size(), 1u);
  EXPECT_TRUE(filesIn(temp.path())[0].starts_with("dvqry"));
  EXPECT_TRUE(rec.errors.empty()) << rec.allErrors();

  // The polled wait of a short summary, on the reconnected server.
  rec.cancelAt = 0;
  EXPECT_EQ(summary(h).size(), 4u);
  EXPECT_EQ(filesIn(temp.path()).size(), 1u);
}

TEST_F(Visual, ACancelledBinRunTakesTheSchemaOfItsDataAlong) {
  history::manipulation_history slow;
  ASSERT_NO_FATAL_FAILURE(openSlowQuery(slow));
  client::VdTable table = slow.current_table;
  std::vector<std::uint8_t> single;
  rec.offerWait = true;
  rec.cancelAt = 2;
  Names got = jobs::bin_columns(table, slow, &conn, {}, AutoBinType::AUTO_BIN_N_BINS, false, 3,
                                {"units"}, {1}, single);
  EXPECT_GE(rec.polls, 2);
  EXPECT_EQ(got, (Names{std::nullopt})) << rec.allErrors();
  // The job and option files stay, as after any failed or cancelled job; the schema that
  // described the data sent was the run's own, and the run puts back what it moved aside.
  for (const std::string& f : filesIn(receipt.path())) EXPECT_FALSE(f.ends_with(".schema")) << f;
}

TEST_F(Visual, TheCacheRunsOneJobPerColumnAndHistory) {
  history::table_op bin = history::table_op::bin(h.current_table, {});
  {
    history::BinningDescript d;
    d.old_col_name = "price";
    d.new_col_name = "price_bin";
    d.delete_original = 0;
    d.method = 2;
    d.custom_thresholds = "2, 5";
    bin.get<history::BinParams>()->bins.push_back(d);
  }
  h.add_op_to_history(bin);
  jobs::SummaryInfo& cache = jobs::SummaryInfo::instance();
  cache.setContext([this]() {
    return jobs::SummaryContext{&h, h.ops.size() + 1, &h.current_table, &conn, {}};
  });
  std::vector<std::string> values;
  const int before = cache.jobsRun();
  ASSERT_EQ(jobs::Server_I_O_get_disc_vals("region", values), 1) << rec.allErrors();
  EXPECT_EQ(values, (std::vector<std::string>{"east", "north", "west, far"}));
  EXPECT_EQ(jobs::Server_I_O_get_disc_vals("region", values), 1);
  EXPECT_EQ(cache.jobsRun(), before + 1);

  // A bin column's values are its bin names, and no job is run for them.
  ASSERT_EQ(jobs::Server_I_O_get_disc_vals("price_bin", values), 1);
  EXPECT_EQ(values.size(), 3u);
  EXPECT_EQ(values, column(h.current_table, "price_bin")->bin_names[0]);
  EXPECT_EQ(jobs::Server_I_O_get_disc_vals("nowhere", values), 0);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(cache.jobsRun(), before + 1);

  // Another step: the cache starts again.
  removeColumn("units");
  ASSERT_EQ(jobs::Server_I_O_get_disc_vals("region", values), 1);
  EXPECT_EQ(cache.jobsRun(), before + 2);
  EXPECT_EQ(jobs::Server_I_O_get_disc_vals("units", values), 0);
  EXPECT_TRUE(rec.errors.empty()) << rec.allErrors();

  // Bin names come back as they are; whoever writes them escapes them.
  client::VdTable shown({jobs_test::binned("b", {"low, cheap", "high"})}, std::nullopt);
  cache.setContext([&]() { return jobs::SummaryContext{&h, h.ops.size() + 1, &shown, &conn, {}}; });
  ASSERT_EQ(jobs::Server_I_O_get_disc_vals("b", values), 1);
  EXPECT_EQ(values, (std::vector<std::string>{"low, cheap", "high"}));
  cache.setContext({});
}

TEST_F(Visual, AutomaticBinningByDistinctValuesAndByTheUtility) {
  // Midpoints: grade holds 1, 2 and 4 and a null, which adds no threshold.
  const history::manipulation_history plain = h;
  client::VdTable table = h.current_table;
  std::vector<std::uint8_t> single;
  Names got = jobs::bin_columns(table, h, &conn, {}, AutoBinType::AUTO_BIN_ALL_DISTINCT_VALUES,
                                false, 0, {"grade", "region", "absent"}, {1, 1, 1}, single);
  ASSERT_EQ(got, (Names{"grade_bin", "region", std::nullopt})) << rec.allErrors();
  ASSERT_EQ(h.ops.size(), 1u);
  const auto& bins = h.ops[0].get<history::BinParams>()->bins;
  ASSERT_EQ(bins.size(), 4u);
  EXPECT_EQ(bins[3].custom_thresholds, "1.5, 3");
  EXPECT_EQ(bins[3].method, 2);
  ASSERT_TRUE(column(table, "grade_bin"));
  EXPECT_EQ(column(table, "grade_bin")->bin_names[0].size(), 3u);
  EXPECT_TRUE(column(table, "grade"));  // kept beside its bins
  EXPECT_EQ(table, h.current_table);
  EXPECT_NE(rec.window.find("\nCreating bins for column \"grade\":\n     Binned Column Name: "
                            "\"grade_bin\"\n     Bin Selection Method: All Distinct Values\n     "
                            "Bin Thresholds: 1.5, 3"),
            std::string::npos)
      << rec.window;

  // Uniform bins from the utility, with the original deleted; a single-bin request is refused
  // and the utility chooses.
  for (std::int32_t requested : {3, 1}) {
    SCOPED_TRACE(requested);
    rec.errors.clear();
    history::manipulation_history run = plain;
    client::VdTable t = run.current_table;
    Names binned = jobs::bin_columns(t, run, &conn, {}, AutoBinType::AUTO_BIN_N_BINS, true,
                                     requested, {"price"}, {1}, single);
    ASSERT_EQ(binned, (Names{"price_bin"})) << rec.allErrors();
    EXPECT_EQ(rec.errors.size(), requested == 1 ? 1u : 0u) << rec.allErrors();
    const auto& made = run.ops.back().get<history::BinParams>()->bins;
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[1].method, 1);
    EXPECT_EQ(made[1].num_bins, requested == 1 ? 0 : 3);
    ASSERT_TRUE(made[1].auto_thresholds);
    EXPECT_FALSE(made[1].auto_thresholds->empty());
    EXPECT_FALSE(column(t, "price"));
    ASSERT_TRUE(column(t, "price_bin"));
    if (requested == 3) {
      EXPECT_EQ(column(t, "price_bin")->bin_names[0].size(), 3u);
    }
    // The discretize run leaves nothing of its own behind.
    for (const std::string& f : filesIn(receipt.path())) EXPECT_FALSE(f.starts_with("dvbin")) << f;
  }

  // Without a connection every answer is none and nothing changes.
  client::VdConnection idle;
  client::VdTable before = h.current_table;
  rec.errors.clear();
  got = jobs::bin_columns(before, h, &idle, {}, AutoBinType::AUTO_BIN_AUTOMATIC, false, 0,
                          {"units"}, {1}, single);
  EXPECT_EQ(got, (Names{std::nullopt}));
  EXPECT_EQ(h.ops.size(), 1u);
  EXPECT_EQ(rec.errors.size(), 1u);
}

TEST_F(Visual, SlidersBinAggregateAndLeaveTheCallersRecordAlone) {
  tooloptions::PointfieldOptions record;
  record.Init();
  record.mappings[0] = "price";
  record.mappings[7] = "grade";
  record.bin_all_distinct_values_on = 1;
  const Names mappings = record.mappings;
  std::optional<jobs::RewrittenRun> run =
      jobs::update_slider_mappings(&conn, h, record, {}, jobs::VisualTool::pointfield, false);
  ASSERT_TRUE(run) << rec.allErrors();
  EXPECT_EQ(record.mappings, mappings);
  EXPECT_TRUE(h.ops.empty());
  EXPECT_EQ(record.usingAutoBin, 1);
  EXPECT_EQ(record.usingAutoAgg, 1);
  ASSERT_EQ(run->history.ops.size(), 2u);  // bin, then aggregate
  EXPECT_EQ(run->history.ops[1].kind(), history::op_kind::AGGREGATE_OP);
  // The tool finds its sliders in the arrays' indexes; the slider slots stay as they were.
  EXPECT_EQ(run->options->mappings[7], "grade");
  EXPECT_EQ(column(*run->table, *run->options->mappings[0])->index_names.size(), 1u);
  const client::VdTable_column* price = column(*run->table, *run->options->mappings[0]);
  ASSERT_TRUE(price);
  EXPECT_EQ(price->dims, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(run->options->table, run->table.get());
  EXPECT_EQ(*run->table, run->history.current_table);
  EXPECT_NE(rec.window.find("Automatic Slider Generation Succesful"), std::string::npos);

  // A slider column that is binned already is not binned again: one step, the aggregate.
  {
    history::manipulation_history binnedSource = h;
    history::BinningDescript d;
    d.old_col_name = "units";
    d.new_col_name = "units_bin";
    d.method = 2;
    d.custom_thresholds = "2, 4";
    binnedSource.add_op_to_history(history::table_op::bin(binnedSource.current_table, {d}));
    record.mappings[7] = "units_bin";
    std::optional<jobs::RewrittenRun> again = jobs::update_slider_mappings(
        &conn, binnedSource, record, {}, jobs::VisualTool::pointfield, false);
    ASSERT_TRUE(again) << rec.allErrors();
    EXPECT_EQ(record.usingAutoBin, 0);
    ASSERT_EQ(again->history.ops.size(), 2u);
    EXPECT_EQ(again->history.ops[1].kind(), history::op_kind::AGGREGATE_OP);
    EXPECT_EQ(column(*again->table, *again->options->mappings[0])->dims,
              (std::vector<std::int32_t>{3}));
  }

  // A text slider is binned under its own name; the aggregate cannot use it as an index.
  rec.errors.clear();
  rec.window.clear();
  record.mappings[7] = "region";
  EXPECT_FALSE(
      jobs::update_slider_mappings(&conn, h, record, {}, jobs::VisualTool::pointfield, false));
  ASSERT_FALSE(rec.errors.empty());
  EXPECT_EQ(rec.errors.back(),
            "Error: Slider creation failed (Unable to aggregate columns)\nUnable to continue.");
  EXPECT_NE(rec.window.find("Automatic Slider Generation Failed"), std::string::npos);

  // A slider column with one value left cannot be binned by its distinct values.
  {
    rec.errors.clear();
    history::manipulation_history one = h;
    StringList used;
    used.Append("units");
    one.add_op_to_history(history::table_op::select(one.current_table, "units == 5", used));
    record.mappings[7] = "units";
    EXPECT_FALSE(
        jobs::update_slider_mappings(&conn, one, record, {}, jobs::VisualTool::pointfield, false));
    ASSERT_EQ(rec.errors.size(), 2u) << rec.allErrors();
    EXPECT_EQ(rec.errors[0],
              "Error: The column \"units\" mapped to Slider 1 has only one distinct value.\nA "
              "slider cannot be created from this column.");
    EXPECT_EQ(rec.errors[1],
              "Error: Slider creation failed (Unable to create bins from columns mapped to the "
              "sliders)\nUnable to continue.");
  }

  // Only Slider2 mapped.
  rec.errors.clear();
  record.mappings[7].reset();
  record.mappings[8] = "grade";
  EXPECT_FALSE(
      jobs::update_slider_mappings(&conn, h, record, {}, jobs::VisualTool::pointfield, false));
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0], "Error: To create automatic sliders, you must map a column to Slider1.");
}

TEST_F(Visual, PreparedToolFilesAndTheirNames) {
  tooloptions::PointfieldOptions record;
  record.Init();
  record.mappings[0] = "price";
  std::span<const tooloptions::requirement> needs =
      tooloptions::PointfieldOptions::ToolRequirements;
  std::optional<std::string> last;
  bool asIs = false, stale = true;
  jobs::VdDataDest dest(jobs::dest_kind::TOOL_DEST, &record, std::nullopt);

  // A data run: the data files and the options file carry the suffix.
  auto base = jobs::save_mapping("Pointfield Visualizer", needs, record, "look", h, asIs, conn,
                                 "pointfield", last, stale, &dest, false, false);
  ASSERT_EQ(base, "look") << rec.allErrors();
  EXPECT_EQ(last, "look");
  EXPECT_FALSE(stale);
  EXPECT_EQ(filesIn(receipt.path()),
            (std::vector<std::string>{"look.pointfield", "look.pointfield.data",
                                      "look.pointfield.schema"}));
  EXPECT_TRUE(slurp(receipt.file("look.pointfield")).starts_with("Veldrun 2.0\n"));
  EXPECT_EQ(record.data_name, "look.pointfield");

  // The source read as it is: no data run, the options file under the source's name.
  asIs = true;
  stale = true;
  base = jobs::save_mapping("pointfield", {}, record, std::nullopt, h, asIs, conn, "pointfield",
                            last, stale, &dest, false, false);
  ASSERT_EQ(base, "sales") << rec.allErrors();
  EXPECT_TRUE(fs::exists(receipt.file("sales.pointfield")));
  EXPECT_FALSE(fs::exists(receipt.file("sales.pointfield.data")));
  EXPECT_EQ(record.data_name, local.file("sales"));

  // A source schema without the ".schema" ending is not cut: the data run makes the files.
  local.write("plain.def", kSchema);
  client::VdTableInfo info = conn.GetClientFileInfo(local.file("plain.def"));
  ASSERT_TRUE(info.schema);
  history::manipulation_history plain;
  (void)plain.set_data_source(&info, {}, false);
  asIs = true;
  base = jobs::save_mapping("pointfield", {}, record, "odd", plain, asIs, conn, "pointfield", last,
                            stale, &dest, false, false);
  ASSERT_EQ(base, "odd") << rec.allErrors();
  EXPECT_TRUE(fs::exists(receipt.file("odd.pointfield.data")));

  // A viewer: files without a suffix and no options file.
  asIs = false;
  base = jobs::save_mapping("Text Editor", {}, record, "text", h, asIs, conn, "pointfield", last,
                            stale, &dest, false, false);
  ASSERT_EQ(base, "text");
  EXPECT_TRUE(fs::exists(receipt.file("text.data")));
  EXPECT_FALSE(fs::exists(receipt.file("text.pointfield")));

  // A mandatory input left unmapped (an empty name counts as mapped).
  rec.errors.clear();
  record.mappings[0].reset();
  EXPECT_FALSE(jobs::save_mapping("pointfield", needs, record, "x", h, asIs, conn, "pointfield",
                                  last, stale, &dest, false, false));
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_TRUE(rec.errors[0].starts_with("Not all mandatory requirements"));
  EXPECT_FALSE(fs::exists(receipt.file("x.pointfield.data")));
}

TEST_F(Visual, TheDensityToolGetsBinnedAxes) {
  tooloptions::DensecloudOptions record;
  record.Init();
  record.mappings[0] = "price";
  record.mappings[5] = "price";
  record.mappings[3] = "units";  // the colour is not binned
  jobs::VdDataDest dest(jobs::dest_kind::TOOL_DEST, &record, std::nullopt);
  std::optional<std::string> last;
  bool asIs = true, stale = true;
  auto base = jobs::save_mapping("densecloud", {}, record, "cloud", h, asIs, conn, "densecloud",
                                 last, stale, &dest, false, false);
  ASSERT_EQ(base, "cloud") << rec.allErrors();
  EXPECT_FALSE(asIs);
  EXPECT_EQ(record.mappings[0], "price");  // the caller's record keeps its mappings
  config::SchemaParser parser;
  ASSERT_TRUE(parser.parseFile(receipt.file("cloud.densecloud.schema")));
  client::VdTable produced(parser);
  EXPECT_TRUE(column(produced, "price_bin"));
  EXPECT_TRUE(column(produced, "price"));
  EXPECT_FALSE(column(produced, "units_bin"));
  std::string options = slurp(receipt.file("cloud.densecloud"));
  EXPECT_NE(options.find("price_bin"), std::string::npos) << options;
  EXPECT_NE(rec.window.find("Automatic Bin Generation Successful"), std::string::npos);

  // Nothing numeric on an axis: no binning, no status lines, the flag stays.
  rec.window.clear();
  record.mappings[0] = "region";
  record.mappings[5].reset();
  asIs = true;
  base = jobs::save_mapping("densecloud", {}, record, "flat", h, asIs, conn, "densecloud", last,
                            stale, &dest, false, false);
  ASSERT_EQ(base, "sales");
  EXPECT_TRUE(asIs);
  EXPECT_TRUE(rec.window.empty());
}

TEST_F(Visual, RunHistoryPreparesAVisualiser) {
  tooloptions::GeoshadeOptions record;
  record.Init();
  jobs::VdDataDest dest(jobs::dest_kind::TOOL_DEST, &record, std::nullopt);
  std::optional<std::string> status, output;
  EXPECT_EQ(jobs::run_history(h, dest, conn, status, output, "map", false, false, nullptr), 0);
  ASSERT_EQ(rec.warnings.size(), 1u);
  EXPECT_EQ(rec.warnings[0], "Warning: not enough mappings in history file to create tool file.\n");

  record.mappings[0] = "region";
  record.mappings[1] = "units";
  ASSERT_EQ(jobs::run_history(h, dest, conn, status, output, "map", false, false, nullptr), 1)
      << rec.allErrors();
  EXPECT_EQ(status, "Created files: map.geoshade.schema, map.geoshade.data, and map.geoshade");
  EXPECT_FALSE(output);
  for (const char* made : {"map.geoshade.schema", "map.geoshade.data", "map.geoshade"})
    EXPECT_TRUE(fs::exists(receipt.file(made))) << made;
}

// A point-field tool with a mapped slider: the slider is binned, the mapped columns become arrays
// indexed by its bins, and the server computes the whole run.
TEST_F(Visual, RunHistoryPreparesAPointfieldWithASlider) {
  tooloptions::PointfieldOptions record;
  record.Init();
  record.mappings[0] = "price";
  record.mappings[7] = "grade";
  record.bin_all_distinct_values_on = 1;
  jobs::VdDataDest dest(jobs::dest_kind::TOOL_DEST, &record, std::nullopt);
  std::optional<std::string> status, output;
  ASSERT_EQ(jobs::run_history(h, dest, conn, status, output, "slide", false, false, nullptr), 1)
      << rec.allErrors();
  EXPECT_EQ(status,
            "Created files: slide.pointfield.schema, slide.pointfield.data, and slide.pointfield");
  EXPECT_EQ(record.mappings[0], "price");
  std::string options = slurp(receipt.file("slide.pointfield"));
  EXPECT_NE(options.find("avg_price"), std::string::npos) << options;  // the tool's mapping
  config::SchemaParser parser;
  ASSERT_TRUE(parser.parseFile(receipt.file("slide.pointfield.schema")));
  client::VdTable produced(parser);
  const client::VdTable_column* prices = column(produced, "avg_price[]");
  ASSERT_TRUE(prices);
  EXPECT_EQ(prices->dims, (std::vector<std::int32_t>{3}));
  // grade 1, 2, 4 fall in the bins "- 1.5", "1.5-3" and "3+"; a null grade fills no cell.
  EXPECT_EQ(slurp(receipt.file("slide.pointfield.data")),
            "3\teast\t2.5\t?\t?\n1\twest, far\t?\t1.25\t?\n7\teast\t?\t?\t0.5\n"
            "5\tnorth\t?\t?\t?\n2\twest, far\t?\t4\t?\n");
  EXPECT_TRUE(rec.errors.empty()) << rec.allErrors();
}

}  // namespace
