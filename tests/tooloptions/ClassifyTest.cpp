/*
 * Drives ClassifyOptions through its public fields and compares the option string, the option file
 * and the loss matrix file with exact text. Each test starts from a freshly initialised record in
 * directories of its own, because a per-user file found there changes what gets written. Reported
 * errors gather in the Shown member, whose count grows through a test and is not cleared between
 * writes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "Fixture.h"
#include "support/TestSupport.h"
#include "tooloptions/ClassifyOptions.h"

namespace {

using namespace tooloptions;
using namespace tooltest;

/// Runs in an empty directory with HOME pointing at another, both removed afterwards.
struct Classify : ::testing::Test {
  testing_support::Scratch cwd, home;
  std::filesystem::path before = std::filesystem::current_path();
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  Shown shown;
  ClassifyOptions c;
  void SetUp() override {
    std::filesystem::current_path(cwd.path());
    setenv("HOME", home.path().c_str(), 1);
    c.Init();
  }
  void TearDown() override {
    // Leave the scratch directory before the fixture's members are destroyed, or the next test
    // would start in a directory that is gone.
    std::filesystem::current_path(before);
    setenv("HOME", oldHome.c_str(), 1);
  }
  // Checks the return value as well, so a test that awaits a refusal passes 0 and still gets
  // whatever text reached the stream.
  std::string write(int expected = 1) {
    std::ostringstream out;
    EXPECT_EQ(c.WriteOptions(out), expected);
    return out.str();
  }
};

TEST_F(Classify, DefaultOptionStringAndFile) {
  std::string options = c.GetOptions('|');
  EXPECT_TRUE(
      options.starts_with("mode:0|algorithm:0|accuracy_estimator:1|label:|weight:|"
                          "use_weight:0|flat_file:|name:|output_file:|loss_file:|"
                          "weight_is_attribute:1|disc_type:0|disc_min_split:5|"))
      << options;
  EXPECT_NE(options.find("|holdout_percent:0.666667|random_seed:7258789|"), std::string::npos);
  EXPECT_TRUE(options.ends_with("|test_viz_name:|use_loss_matrix:0|"));

  c.name = "run";
  c.label = "class";
  // The classifier name joins name and label, so "run" and "class" give run.class, while VIZ_NAME
  // builds on the name alone.
  EXPECT_EQ(write(),
            "LINE_WIDTH=80\nMODE=classify-and-error\nLABEL=class\nALGORITHM=decision-tree\n"
            "DT_SPLIT_BY=normalized-mutual-info\nDT_LBOUND_MIN_SPLIT=2\nDT_PRUNING_FACTOR=0.7\n"
            "DT_MAX_LEVEL=0\nCLASSIFIER_NAME=run.class\nVIZ_NAME=run.arborlook\n"
            "HOLDOUT_PERCENT=0.666667\nRANDOM_SEED=7258789\nBACKFIT_TEST_SET=Yes\n"
            "DISP_CONFUSION_MAT=No\nDISP_LIFT_CURVE=No\n");
}

TEST_F(Classify, ModesInducersAndEstimators) {
  c.algorithm = 1;
  c.accuracy_estimator = 2;
  EXPECT_NE(write().find("ODT_MULTI_SPLIT_WIDTH_CHANGE=-2\nODT_FITNESS_INITIAL_RATIO=0.9\n"
                         "CV_FOLDS=10\nCV_TIMES=1\nACC_EST_SEED=7258789\n"),
            std::string::npos);

  c.mode = 6;
  c.label = "a b";
  c.weight = "w";
  c.use_weight = 1;
  c.column_names = {"x.1"};
  c.output_file = "out";
  // The whole file is compared, so the second LABEL and WEIGHT group after SELECT_N is part of the
  // expected format. The blank in the label is escaped here, but the dot in ATTR_0 is not.
  EXPECT_EQ(write(),
            "LINE_WIDTH=80\nMODE=auto-select\nLABEL=a\\ b\nWEIGHT=w\nWEIGHT_IS_ATTRIBUTE=Yes\n"
            "SELECT_N=3\nLABEL=a\\ b\nWEIGHT=w\nWEIGHT_IS_ATTRIBUTE=Yes\nATTR_0=x.1\n"
            "DISC_TYPE=entropy\nDISC_MIN_SPLIT=0\nOUTPUT_FILE=out\n");

  // Fields set for the previous mode stay in the record, and the mode decides which are written:
  // LABEL disappears, WEIGHT stays, and the same column name now has its dot escaped.
  c.mode = 4;
  c.column_bins = {4};
  c.disc_type = 2;
  EXPECT_EQ(write(),
            "LINE_WIDTH=80\nMODE=discretize\nATTR_0=x\\.1\nBINS_0=4\nDISC_TRAIN_ONLY=No\n"
            "WEIGHT=w\nDISC_TYPE=uniform-weight\nDISC_TRIM_FRACTION=0.05\nOUTPUT_FILE=out\n");

  c.mode = 8;
  c.algorithm = 2;
  c.test_viz_name = "v";
  EXPECT_NE(write().find("TEST_CLASSIFIER_IN=\nTEST_CLASSIFIER_OUT=\nTEST_SHOW_VIZ=Yes\n"
                         "VIZ_NAME=v.oddsboard\n"),
            std::string::npos);
}

TEST_F(Classify, RefusesWhatWouldCorruptTheFile) {
  c.mode = 5;
  // A line break inside a value would add a second OUTPUT_FILE line to the file, so the write must
  // return 0 and the part after the break must not appear.
  c.output_file = "x\nOUTPUT_FILE=/etc/passwd";
  std::string file = write(0);
  EXPECT_EQ(file.find("/etc/passwd"), std::string::npos);
  c.output_file = "x";
  c.mode = 4;
  // Bins pair with names by position, so two names with one bin count are refused. The two refused
  // writes so far account for the two errors.
  c.column_names = {"a", "b"};
  c.column_bins = {3};
  write(0);
  EXPECT_EQ(shown.errors.size(), 2U);

  c.mode = 0;
  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_EQ(c.WriteOptions(failed), 0);
  EXPECT_EQ(shown.errors.size(), 3U);

  c.loss_labels = {"a", "b"};
  // A row needs one value for "?" plus one per label, here three. The second row has two, and
  // nothing may be written, not even the rows before it.
  c.loss_rows = {{0, 1, 2}, {0, 1}};
  std::ostringstream out;
  EXPECT_EQ(c.WriteLossMatrix(out), 0);
  EXPECT_EQ(out.str(), "");
}

TEST_F(Classify, LossMatrixFileAndString) {
  c.set_loss_values({"x.y", "b c"});
  c.loss_rows = {{1, 0, 2.5}, {1, 3, 0}};
  std::ostringstream out;
  EXPECT_EQ(c.WriteLossMatrix(out), 1);
  EXPECT_EQ(out.str(),
            "nodefault.\n"
            " ?,x\\.y: 1\n x\\.y,x\\.y: 0\n b\\ c,x\\.y: 2.5\n"
            " ?,b\\ c: 1\n x\\.y,b\\ c: 3\n b\\ c,b\\ c: 0\n"
            "endloss\n");

  EXPECT_EQ(c.GetOptions('|').find("loss_"), c.GetOptions('|').find("loss_file"));
  c.use_loss_matrix = 1;
  std::string options = c.GetOptions('|');
  EXPECT_TRUE(options.ends_with(
      "use_loss_matrix:1|loss_matrix_row:1 0 2.5|loss_matrix_row:1 3 0|loss_value:x.y|"
      "loss_value:b c|"));
  ClassifyOptions copy;
  copy.Init();
  // Each loss_matrix_row item appends a row, and reading a row stops at the first word that is not
  // a number, so "4 5 junk 6" yields {4, 5}.
  copy.SetOptions(options + "loss_matrix_row:4 5 junk 6|", '|');
  EXPECT_EQ(copy.loss_rows.back(), (std::vector<double>{4, 5}));
  EXPECT_EQ(copy.loss_labels, c.loss_labels);

  copy.mappings = {"kept"};
  // Assignment takes over the loss rows, dropping the extra one read above, but leaves the
  // target's own mappings alone.
  copy = c;
  EXPECT_EQ(copy.mappings, (std::vector<std::optional<std::string>>{"kept"}));
  EXPECT_EQ(copy.loss_rows, c.loss_rows);
}

TEST_F(Classify, ReInitKeepsTheRun) {
  c.mode = 3;
  c.label = "L";
  c.algorithm = 2;
  c.use_weight = 1;
  c.cv_folds = 4;
  c.ReInit();
  EXPECT_EQ(c.mode, 3);
  EXPECT_EQ(c.label, "L");
  EXPECT_EQ(c.algorithm, 2);
  EXPECT_EQ(c.use_weight, 0);
  EXPECT_EQ(c.cv_folds, 10);
}

TEST_F(Classify, PerUserFileAndLabelLimit) {
  struct Case {
    const char* text;
    int limit;
  };
  // The first MAX_LABEL_VALS= line decides. A trailing blank makes its value unusable and gives 25
  // even though a good line follows, an empty value counts as 0, and a line without the equals
  // sign is ignored.
  const Case cases[] = {
      {"A=1\nMAX_LABEL_VALS=40\n", 40},
      {"MAX_LABEL_VALS=40 \nMAX_LABEL_VALS=50\n", 25},
      {"MAX_LABEL_VALS=\n", 0},
      {"MAX_LABEL_VALS\n", 25},
  };
  for (const Case& k : cases) {
    std::istringstream in(k.text);
    EXPECT_EQ(ClassifyOptions::parse_veldrun_classopts(in), k.limit) << k.text;
  }
  EXPECT_EQ(ClassifyOptions::max_label_val(), 25);
  home.write(".veldrun-classopt", "HOME_LINE=1\nMAX_LABEL_VALS=30\n");
  EXPECT_EQ(ClassifyOptions::max_label_val(), 30);
  EXPECT_TRUE(write().starts_with("HOME_LINE=1\nMAX_LABEL_VALS=30\nLINE_WIDTH=80\n"));
  // The file in the working directory replaces the one in HOME instead of adding to it, so the
  // limit falls back from 30 to 25 and HOME_LINE is no longer copied to the front.
  cwd.write(".veldrun-classopt", "HERE=1\n");
  EXPECT_EQ(ClassifyOptions::max_label_val(), 25);
  EXPECT_TRUE(write().starts_with("HERE=1\nLINE_WIDTH=80\n"));
}

}  // namespace
