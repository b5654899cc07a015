// Every kind of classifier run as the client makes it: the record writes the option and loss
// files, the job sends the table as a binary output followed by run_inducer, and the real
// server runs delvix; the files that come back are read as a viewer would read them.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <utility>

#include "client/VdConnection.h"
#include "companions/delvix/Classifier.h"
#include "config/SchemaParser.h"
#include "support/TestSupport.h"
#include "tooloptions/ClassifyOptions.h"

namespace {

using namespace client;
using testing_support::slurp;
using tooloptions::ClassifyOptions;
namespace fs = std::filesystem;

std::vector<std::string> errors;
void onError(std::string_view t) { errors.emplace_back(t); }

const char* kColumns = "double x; double y; string colour; double w; string `label`;";

// The class is "hi" when x plus a little noise passes 5 or the colour is red; some x missing.
std::string makeRows(int count) {
  std::mt19937 random(11);
  const char* colours[] = {"red", "green", "blue"};
  std::string rows;
  for (int i = 0; i < count; ++i) {
    double x = (random() % 1000) / 100.0, y = (random() % 1000) / 100.0;
    int colour = static_cast<int>(random() % 3);
    bool hi = x + (random() % 60) / 100.0 > 5 || colour == 0;
    rows +=
        fmt::format("{}\t{}\t{}\t{}\t{}\n", i % 19 == 0 ? std::string("?") : fmt::format("{}", x),
                    y, colours[colour], 1 + i % 3, hi ? "hi" : "lo");
  }
  return rows;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, '|');) out.push_back(f);
  return out;
}

class DelvixRuns : public ::testing::Test {
 protected:
  testing_support::Scratch home, receipt, local, user;
  std::unique_ptr<VdConnection> conn;

  void SetUp() override {
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    ::setenv("HOME", user.path().c_str(), 1);  // no per-user lines in the option files
    errors.clear();
    connect();
    std::string schema = fmt::format("Veldrun 2.0\ninput {{ file \"t.data\"; {} }};\n", kColumns);
    ASSERT_EQ(conn->send_data_file_to_server(local.write("t.schema", schema), ""), 1);
    ASSERT_EQ(conn->send_data_file_to_server(local.write("t.data", makeRows(300)), ""), 1);
  }
  void TearDown() override {
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }
  void connect() {
    conn = std::make_unique<VdConnection>();
    conn->errorHook = onError;
    conn->setFileReceiptDirectory(receipt.path());
    ASSERT_EQ(conn->ConnectToServer("localhost", "", ""), 1);
  }

  /// A record as the panels leave it after `Init`.
  static ClassifyOptions record(int mode, int algorithm, int estimator) {
    ClassifyOptions c;
    c.Init();
    c.mode = mode;
    c.algorithm = algorithm;
    c.accuracy_estimator = estimator;
    c.label = "label";
    return c;
  }

  struct Outcome {
    bool ok = false;
    std::string output;  // delvix's report as the client collected it
    bool reconnected = false;
  };
  int cancelAfterPolls = -1;  // Cancel pressed after that many polls: abort and reconnect

  /// Runs `c` under the run name `p` as the client's classifier run does: names set in the
  /// record, the result list and its count by mode, the loss file and the option file sent
  /// ahead of the job, which is polled while the report is collected.
  Outcome run(ClassifyOptions& c, const std::string& p, const std::string& processing = {},
              const std::string& columns = kColumns) {
    if (c.mode != 7 && c.mode != 8) c.name = p;
    c.lift_curve_pointfield_name = p + ".lift_curve.pointfield";
    c.confusion_mat_pointfield_name = p + ".conf_matrix.pointfield";
    if (c.mode == 3) c.learn_curve_pointfield_name = p + "-lc.pointfield";
    auto q = [](const std::string& name) { return "\"" + name + "\""; };
    std::string list;
    int announced = 0;
    if (c.mode <= 2 && c.algorithm == 2) {
      list = q(p + ".oddsboard"), announced = 1;
    } else if (c.mode <= 2) {
      list = q(p + ".arborlook") + ", " + q(p + ".arborlook.data"), announced = 2;
    } else if (c.mode == 3) {
      list = q(p + "-lc.pointfield") + ", " + q(p + "-lc.pointfield.data"), announced = 2;
    } else if (c.mode <= 6) {
      list = q(c.output_file);
    }
    if (c.mode == 0 || c.mode == 7) {
      if (c.disp_confusion_mat)
        list += ", " + q(c.confusion_mat_pointfield_name) + ", " +
                q(c.confusion_mat_pointfield_name + ".data");
      if (c.disp_lift_curve)
        list += ", " + q(c.lift_curve_pointfield_name) + ", " +
                q(c.lift_curve_pointfield_name + ".data");
    }
    if (!c.name.empty() && c.test_show_viz) {
      if (c.mode == 7 && !c.test_viz_name.empty())
        list += " ," + q(c.test_viz_name + ".arborlook") + ", " +
                q(c.test_viz_name + ".arborlook.data");
      if (c.mode == 8 && c.algorithm == 2) list += " ," + q(c.name + ".oddsboard");
      if (c.mode == 8 && c.algorithm != 2)
        list += " ," + q(c.name + ".arborlook") + ", " + q(c.name + ".arborlook.data");
    }
    std::string job = fmt::format(
        "Veldrun 2.0\ninput {{\n\tVeldrun_schema_file \"t.schema\";\n}}\n{3}"
        "output {{\n\tbinary file \"{0}.data\";\n}}\n\n# run classifier section\n\nrun_inducer\n"
        "\tVeldrun_schema_file = \"{0}.schema\",\n{1}\tofile = \"{0}.classify-opt\",\n"
        "\toutput_files = {{{2}}}\n\n",
        p, c.name.empty() ? "" : "\tclassifier_file = " + q(c.name) + ",\n", list,
        processing.empty() ? "" : "processing {\n" + processing + "}\n");
    std::string schema =
        fmt::format("Veldrun 2.0\ninput {{ file \"{}.data\"; {} }};\n", p, columns);
    if (conn->send_data_file_to_server(local.write(p + ".schema", schema), "") != 1) return {};
    if (c.use_loss_matrix) {
      c.loss_file = c.name + ".loss-matrix.out";
      std::ofstream out(local.file(c.loss_file));
      if (!c.WriteLossMatrix(out)) return {};
      out.close();
      if (conn->send_data_file_to_server(local.file(c.loss_file), "") != 1) return {};
    }
    std::ofstream options(local.file(p + ".classify-opt"));
    if (!c.WriteOptions(options)) return {};
    options.close();
    if (conn->send_data_file_to_server(local.file(p + ".classify-opt"), "") != 1) return {};
    Outcome outcome;
    int state =
        conn->runClassifyConfigFileNonBlocking(local.write(p + ".server-query", job), announced);
    for (int polls = 0;; ++polls) {
      if (conn->utilityOutput) outcome.output += *std::exchange(conn->utilityOutput, {});
      if (state != 0) break;
      if (polls == cancelAfterPolls) {
        outcome.reconnected = conn->Abort() == 1;
        return outcome;
      }
      state = conn->checkClassifyConfigReturnMessages();
    }
    outcome.ok = state == 2;
    return outcome;
  }

  /// Reads the view or point field `name` of the receipt directory with the schema grammar and
  /// gives the rows of the data file it names beside it, each checked to have a field per column.
  std::vector<std::vector<std::string>> view(const std::string& name) {
    config::SchemaParser parser;
    std::string why;
    EXPECT_TRUE(parser.parseFile(receipt.file(name), [&](std::string_view e) { why += e; }))
        << name << ": " << why;
    if (!parser.dataFileName || !parser.table) return {};
    EXPECT_EQ(*parser.dataFileName, name + ".data");
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : lines(slurp(receipt.file(*parser.dataFileName)))) {
      rows.push_back(fields(line));
      EXPECT_EQ(rows.back().size(), parser.table->nColumns()) << name << ": " << line;
    }
    return rows;
  }
  static std::string why(const Outcome& r) {
    return r.output + (errors.empty() ? std::string() : "\n" + errors.back());
  }
};

// Modes 0 to 2 with each inducer and estimator: the report carries the estimate, each view comes
// back with its data (the evidence view too, which the client asks for alone), and the
// classifier is kept unless only the error was estimated.
TEST_F(DelvixRuns, ClassifierRunsReturnTheirViewsAndKeepTheirClassifier) {
  struct Case {
    int mode, algorithm, estimator;
    bool displays;
    const char* estimate;  // a line of the report, or none
    const char* viewSuffix;
  } cases[] = {
      {0, 0, 1, true, "Estimated error: ", ".arborlook"},
      {1, 1, 0, false, nullptr, ".arborlook"},
      {2, 2, 2, false, "Fold 10 of 10", ".oddsboard"},
      {0, 2, 1, true, "Estimated error: ", ".oddsboard"},
  };
  int number = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(fmt::format("mode {} inducer {}", k.mode, k.algorithm));
    ClassifyOptions c = record(k.mode, k.algorithm, k.estimator);
    c.disp_confusion_mat = c.disp_lift_curve = k.displays;
    c.lift_curve_label_value = "hi";
    std::string p = fmt::format("run{}", ++number);
    auto r = run(c, p);
    ASSERT_TRUE(r.ok) << why(r);
    EXPECT_EQ(r.output.find("Delvix exited"), std::string::npos) << r.output;
    if (k.estimate) {
      EXPECT_NE(r.output.find(k.estimate), std::string::npos) << r.output;
    }
    EXPECT_GT(view(p + k.viewSuffix).size(), 2u);
    EXPECT_EQ(fs::exists(home.file(p + ".class")), k.mode != 2);
    if (!k.displays) continue;
    // The confusion matrix holds the test rows, the lift curve rises to all of the class.
    double weight = 0;
    for (const auto& row : view(p + ".conf_matrix.pointfield")) weight += std::stod(row[2]);
    EXPECT_EQ(weight, 100);  // 300 rows of weight 1, a third kept for testing
    auto lift = view(p + ".lift_curve.pointfield");
    ASSERT_FALSE(lift.empty());
    EXPECT_EQ(lift.back()[0], "100");
    EXPECT_EQ(lift.back()[1], "100");
  }
}

// A learning curve, a discretisation and both importance runs, the last three under the
// client's own name for helper runs, which begins with a dot.
TEST_F(DelvixRuns, CurveDiscretisationAndImportanceReturnTheirFiles) {
  ClassifyOptions curve = record(3, 0, 3);
  curve.learn_curve_num_points = 4;
  curve.learn_curve_runs_per_point = 2;
  auto r = run(curve, "lc-dt");
  ASSERT_TRUE(r.ok) << why(r);
  EXPECT_EQ(curve.learn_curve_pointfield_name, "lc-dt-lc.pointfield");
  auto points = view("lc-dt-lc.pointfield");
  ASSERT_EQ(points.size(), 4u);
  EXPECT_LT(std::stod(points.front()[0]), std::stod(points.back()[0]));  // records grow
  EXPECT_FALSE(fs::exists(home.file("lc-dt.class")));

  // Uniform bins for a slider, and the binning dialog's entropy bins learnt on a training part
  // of the weighted rows: x separates the classes near 5, y not at all.
  ClassifyOptions disc = record(4, 0, 1);
  disc.label.clear();
  disc.weight_is_attribute = 0;
  disc.disc_type = 1;
  disc.flat_file = "t";
  disc.output_file = "t.disc";
  disc.column_names = {"x", "y"};
  disc.column_bins = {4, 0};
  r = run(disc, ".tempfile-dt");
  ASSERT_TRUE(r.ok) << why(r);
  auto cut = lines(slurp(receipt.file("t.disc")));
  ASSERT_EQ(cut.size(), 2u) << r.output;
  EXPECT_EQ(cut[0].substr(0, 3), "x: ");
  EXPECT_EQ(std::count(cut[0].begin(), cut[0].end(), ','), 2) << cut[0];  // four bins
  EXPECT_EQ(cut[1].substr(0, 2), "y:");

  disc = record(4, 0, 1);
  disc.use_weight = 1;
  disc.weight = "w";
  disc.disc_train_only = 1;
  disc.output_file = ".tempfile.disc";
  disc.column_names = {"x", "y"};
  disc.column_bins = {0, 0};
  r = run(disc, ".tempfile-dt");
  ASSERT_TRUE(r.ok) << why(r);
  cut = lines(slurp(receipt.file(".tempfile.disc")));
  ASSERT_EQ(cut.size(), 2u) << r.output;
  ASSERT_EQ(cut[0].substr(0, 3), "x: ");
  std::vector<double> bounds;
  for (std::istringstream in(cut[0].substr(3)); in.good();) {
    std::string t;
    std::getline(in, t, ',');
    bounds.push_back(std::stod(t));
  }
  EXPECT_TRUE(std::is_sorted(bounds.begin(), bounds.end())) << cut[0];
  EXPECT_TRUE(std::any_of(bounds.begin(), bounds.end(), [](double b) { return b > 4 && b < 5; }))
      << cut[0];
  EXPECT_EQ(cut[1], "y:");

  // Importance with x fixed: x first, then each other column with x, the weight among them
  // when it counts as a column; selection adds the best ones, with purity never falling, and
  // leaves out the weight when it does not count.
  std::map<std::string, double> purity;
  for (int mode : {5, 6}) {
    ClassifyOptions imp = record(mode, 0, 1);
    imp.flat_file = "feature";
    imp.output_file = "feature.fss";
    imp.column_names = {"x"};
    imp.select_n = 3;
    imp.use_weight = 1;
    imp.weight = "w";
    imp.weight_is_attribute = mode == 5;
    fs::remove(receipt.file("feature.fss"));
    r = run(imp, ".tempfile-dt");
    ASSERT_TRUE(r.ok) << why(r);
    auto found = lines(slurp(receipt.file("feature.fss")));
    ASSERT_EQ(found.size(), mode == 5 ? 4u : 3u) << r.output;
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](auto& l) { return l[0] == 'w'; }),
              mode == 5)
        << r.output;
    EXPECT_EQ(found[0].substr(0, 2), "x:");
    double last = -1;
    for (const std::string& line : found) {
      auto colon = line.rfind(':');
      ASSERT_NE(colon, std::string::npos) << line;
      double value = std::stod(line.substr(colon + 1));
      if (mode == 5) purity[line.substr(0, colon)] = value;
      if (mode == 6) {
        EXPECT_GE(value, last) << line;
      }
      last = value;
    }
    if (mode == 5) {
      EXPECT_GT(purity["colour"], purity["y"]);
    } else {
      EXPECT_EQ(found[1].substr(0, 7), "colour:");
      EXPECT_GT(std::stod(found[1].substr(7)), purity["x"]);
    }
  }
}

// A kept classifier describes itself to the client, is tested and refitted, and applied in a
// later session gives each row the class that the test counted for it.
TEST_F(DelvixRuns, AStoredClassifierIsDescribedTestedFittedAndAppliedLater) {
  ClassifyOptions build = record(1, 0, 0);
  ASSERT_TRUE(run(build, "churn-dt").ok);
  std::optional<std::string> target;
  std::int32_t count = 0, extra1 = 0, kind = 0;
  std::optional<std::vector<std::string>> classes;
  VdTable inputs =
      conn->get_schema_for_classifier("churn-dt.class", target, count, classes, extra1, kind);
  ASSERT_EQ(inputs.columns.size(), 4u) << (errors.empty() ? "" : errors.back());
  EXPECT_EQ(inputs.columns[2].name, "colour");
  EXPECT_EQ(target, "label");
  ASSERT_TRUE(classes);
  EXPECT_EQ(*classes, (std::vector<std::string>{"hi", "lo"}));
  EXPECT_EQ(kind, 1);

  ClassifyOptions test = record(7, 0, 1);
  test.backfit_test_set = 0;
  test.disp_confusion_mat = 1;
  test.test_show_viz = 1;
  test.test_viz_name = "churn-dt-test";
  test.test_classifier_in = "churn-dt.class";
  test.name = "churn";
  auto r = run(test, "churn-dt");
  ASSERT_TRUE(r.ok) << why(r);
  EXPECT_EQ(r.output.find("Delvix exited"), std::string::npos) << r.output;
  EXPECT_GT(view("churn-dt-test.arborlook").size(), 1u);
  std::map<std::pair<std::string, std::string>, double> tested;
  for (const auto& row : view("churn-dt.conf_matrix.pointfield"))
    tested[{row[0], row[1]}] = std::stod(row[2]);

  ClassifyOptions fit = record(8, 2, 1);
  fit.backfit_test_set = 1;
  fit.test_show_viz = 1;
  fit.test_classifier_in = "churn-dt.class";
  fit.test_classifier_out = "churn-dt_1.class";
  fit.name = fit.test_viz_name = "churn-dt_1";
  fit.algorithm = 0;
  r = run(fit, "churn-dt_1-dt");
  ASSERT_TRUE(r.ok) << why(r);
  EXPECT_GT(view("churn-dt_1.arborlook").size(), 1u);
  // An evidence classifier says so, and its refit returns the evidence view with its data.
  ClassifyOptions evidence = record(1, 2, 0);
  ASSERT_TRUE(run(evidence, "nb-evi").ok);
  conn->get_schema_for_classifier("nb-evi.class", target, count, classes, extra1, kind);
  EXPECT_EQ(kind, 2);
  fit.algorithm = 2;
  fit.test_classifier_in = "nb-evi.class";
  fit.test_classifier_out = "nb-evi_1.class";
  fit.name = fit.test_viz_name = "nb-evi_1";
  r = run(fit, "nb-evi_1-evi");
  ASSERT_TRUE(r.ok) << why(r);
  EXPECT_GT(view("nb-evi_1.oddsboard").size(), 10u);
  auto listed = conn->GetServerClassifierList();
  EXPECT_EQ(listed, (std::vector<std::string>{"churn-dt.class", "churn-dt_1.class", "nb-evi.class",
                                              "nb-evi_1.class"}));

  // A later session applies the first classifier to the same rows.
  connect();
  ASSERT_EQ(conn->send_data_file_to_server(local.file("t.schema"), ""), 1);
  ASSERT_EQ(conn->send_data_file_to_server(local.file("t.data"), ""), 1);
  std::string schema =
      fmt::format("Veldrun 2.0\ninput {{ file \"a.data\"; {} dataString p; }};\n", kColumns);
  ASSERT_EQ(conn->send_data_file_to_server(local.write("a.schema", schema), ""), 1);
  std::string job =
      "Veldrun 2.0\ninput {\n\tVeldrun_schema_file \"t.schema\";\n}\n"
      "processing {\n    `p` = classify(\"churn-dt.class\");\n}\n"
      "output {\n\tascii file \"a.data\";\n}\n";
  ASSERT_EQ(conn->send_config_file_to_server(local.write("a.server-query", job)), 1)
      << (errors.empty() ? "" : errors.back());
  std::map<std::pair<std::string, std::string>, double> applied;
  for (const std::string& line : lines(slurp(receipt.file("a.data")))) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string v; std::getline(in, v, '\t');) f.push_back(v);
    ASSERT_EQ(f.size(), 6u) << line;
    applied[{f[4], f[5]}] += 1;
  }
  for (auto& [cell, weight] : tested)
    EXPECT_EQ(applied[cell], weight) << cell.first << " as " << cell.second;
}

// A bin column, which the server holds as bin numbers and the produced schema declares with its
// bin names, is learnt from by its names and applied in a later job by its numbers.
TEST_F(DelvixRuns, ABinColumnIsLearntAndAppliedAsItsBins) {
  const std::string bins =
      "    key string `xb_b` {\"low\", \"mid\", \"high\"};\n"
      "    key `xb_b` `xb` = bin `x` thresholds ( 3, 4.5 );\n"
      "    drop column `x`;\n";
  const std::string columns =
      "enum string `xb_k` {\"low\", \"mid\", \"high\"}; double y; string colour; double w; "
      "string `label`; enum `xb_k` `xb`;";
  ClassifyOptions c = record(1, 0, 0);
  auto r = run(c, "bin-dt", bins, columns);
  ASSERT_TRUE(r.ok) << why(r);
  auto kept = delvix::readClassifier(slurp(home.file("bin-dt.class")));
  ASSERT_TRUE(kept) << kept.message();
  ASSERT_EQ(kept->attributes.back().name, "xb");
  EXPECT_EQ(kept->attributes.back().values, (std::vector<std::string>{"low", "mid", "high"}));

  std::string schema =
      "Veldrun 2.0\ninput { file \"a.data\"; double y; string colour; double w; "
      "string `label`; int xb; dataString p; };\n";
  ASSERT_EQ(conn->send_data_file_to_server(local.write("a.schema", schema), ""), 1);
  std::string job = "Veldrun 2.0\ninput {\n\tVeldrun_schema_file \"t.schema\";\n}\nprocessing {\n" +
                    bins + "    `p` = classify(\"bin-dt.class\");\n}\n" +
                    "output {\n\tascii file \"a.data\";\n}\n";
  ASSERT_EQ(conn->send_config_file_to_server(local.write("a.server-query", job)), 1)
      << (errors.empty() ? "" : errors.back());
  int count = 0;
  for (const std::string& line : lines(slurp(receipt.file("a.data")))) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string v; std::getline(in, v, '\t');) f.push_back(v);
    ASSERT_EQ(f.size(), 6u) << line;
    double bin = f[4] == "?" ? delvix::kMissing : std::stod(f[4]);
    std::vector<double> row = {std::stod(f[0]), kept->attributes[1].valueIndex(f[1]),
                               std::stod(f[2]), bin};
    ++count;
    EXPECT_EQ(f[5], kept->classes[kept->classify(row)]) << line;
  }
  EXPECT_EQ(count, 300);
}

// Cancel during a long run stops delvix with the server: nothing of the run is kept, no
// process is left in the server's directory, and the reconnected session runs again.
TEST_F(DelvixRuns, CancelStopsALongRunAndTheNextOneRuns) {
  ClassifyOptions first = record(1, 0, 0);
  ASSERT_TRUE(run(first, "keep-dt").ok);
  std::string kept = slurp(home.file("keep-dt.class"));
  ClassifyOptions slow = record(2, 1, 2);
  slow.cv_times = 100000;
  cancelAfterPolls = 2;
  auto r = run(slow, "keep-dt");
  cancelAfterPolls = -1;
  ASSERT_FALSE(r.ok);
  ASSERT_TRUE(r.reconnected) << why(r);
  EXPECT_EQ(slurp(home.file("keep-dt.class")), kept);
  auto inHome = [&] {
    int found = 0;
    for (const auto& p : fs::directory_iterator("/proc")) {
      std::error_code ec;
      fs::path cwd = fs::read_symlink(p.path() / "cwd", ec);
      found += !ec && cwd.string().starts_with(home.path());
    }
    return found;
  };
  for (int i = 0; i < 50 && inHome() > 0; ++i) ::usleep(100000);
  EXPECT_EQ(inHome(), 0);
  ASSERT_EQ(conn->send_data_file_to_server(local.file("t.schema"), ""), 1);
  ASSERT_EQ(conn->send_data_file_to_server(local.file("t.data"), ""), 1);
  ClassifyOptions again = record(1, 2, 0);
  r = run(again, "again-evi");
  EXPECT_TRUE(r.ok) << why(r);
}

// A least-loss matrix travels with the run: when no prediction costs nothing, none is made.
// Bad input fails the run with delvix's error line, and the kept classifier stays as it was.
TEST_F(DelvixRuns, TheLossMatrixReachesDelvixAndBadInputFailsTheRun) {
  ClassifyOptions c = record(0, 0, 1);
  c.disp_confusion_mat = 1;
  c.use_loss_matrix = 1;
  c.loss_labels = {"hi", "lo"};
  c.loss_rows = {{0, 1, 5}, {0, 5, 1}};
  auto r = run(c, "loss-dt");
  ASSERT_TRUE(r.ok) << why(r);
  for (const auto& row : view("loss-dt.conf_matrix.pointfield"))
    EXPECT_EQ(std::stod(row[2]) > 0, row[1] == "?") << row[0] << " as " << row[1];
  std::string kept = slurp(home.file("loss-dt.class"));
  EXPECT_NE(kept.find("\nloss\n"), std::string::npos);

  struct Bad {
    const char* what;
    std::function<void(ClassifyOptions&)> change;
    const char* processing;
    const char* message;
  } bad[] = {
      {"unknown label", [](ClassifyOptions& o) { o.label = "nothere"; }, "",
       "Error: unknown label column \"nothere\""},
      {"malformed option", [](ClassifyOptions& o) { o.dt_split_by = 7; }, "",
       "Error: unknown split criterion"},
      {"malformed loss file",
       [](ClassifyOptions& o) {
         o.loss_labels = {"hi", "nope"};
       },
       "", "Error: loss file, line 4: unknown label value \"nope\""},
      {"no rows", [](ClassifyOptions&) {}, "    select if x > 100;\n",
       "Error: the data have no rows"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    ClassifyOptions o = record(1, 0, 0);
    o.use_loss_matrix = 1;
    o.loss_labels = {"hi", "lo"};
    o.loss_rows = {{1, 0, 1}, {1, 1, 0}};
    b.change(o);
    errors.clear();
    auto failed = run(o, "loss-dt", b.processing);
    EXPECT_FALSE(failed.ok);  // the view that the client waits for is missing
    EXPECT_NE(failed.output.find(b.message), std::string::npos) << failed.output;
    EXPECT_NE(failed.output.find("Delvix exited with status 1"), std::string::npos);
  }
  EXPECT_EQ(slurp(home.file("loss-dt.class")), kept);

  // A damaged kept classifier is an error of the test run, not a crash.
  std::ofstream(home.file("broken.class")) << "delvix classifier 1\nkind tree\nlabel\n";
  ClassifyOptions test = record(7, 0, 1);
  test.test_show_viz = 0;
  test.test_classifier_in = "broken.class";
  r = run(test, "broken-dt");
  ASSERT_TRUE(r.ok) << why(r);
  EXPECT_NE(r.output.find("Error: broken.class"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Delvix exited with status 1"), std::string::npos) << r.output;
}

}  // namespace
