// delvix end to end: runs the program on generated data, as the server does, and reads back
// what it writes; and the stored classifier's text form.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>

#include "base/BigEndian.h"
#include "base/Files.h"
#include "companions/delvix/Classifier.h"
#include "config/BinListParse.h"
#include "datalib/io/DvBinaryFile.h"
#include "datalib/io/DvTableReader.h"
#include "datalib/tables/DvRowInfo.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"
#include "support/TestSupport.h"

namespace {
using namespace testing_support;

// Two numeric columns and a nominal one; the class is "hi" when x + noise > 5 or colour is
// red, with a few missing values. Deterministic.
std::string makeData(int rows, bool shuffledLabels = false) {
  // The standard fixes the output sequence of mt19937 for a given seed, and plain remainders are
  // used instead of the library's distributions, whose results may differ between implementations.
  std::mt19937 random(42);
  std::string out;
  std::vector<std::string> labels;
  std::vector<std::string> lines;
  const char* colours[] = {"red", "green", "blue"};
  for (int i = 0; i < rows; ++i) {
    // x and y run from 0.00 to 9.99 in steps of 0.01.
    double x = (random() % 1000) / 100.0, y = (random() % 1000) / 100.0;
    int colour = static_cast<int>(random() % 3);
    // The noise adds 0 to 0.99, so x = 4.5 with noise 0.6 gives 5.1 and "hi". It stands left of
    // the ||, so it is drawn for red rows too and each row uses four random numbers.
    bool hi = x + (random() % 100) / 100.0 > 5 || colour == 0;
    labels.push_back(hi ? "hi" : "lo");
    // Every 17th row hides x behind "?", which is 24 rows out of 400. The label was computed from
    // the real x before that, so it stays consistent.
    lines.push_back(fmt::format("{},{},{}", i % 17 == 0 ? std::string("?") : fmt::format("{}", x),
                                y, colours[colour]));
  }
  // Shuffling keeps the number of rows in each class but breaks their link to the columns, leaving
  // nothing to learn.
  if (shuffledLabels) std::shuffle(labels.begin(), labels.end(), random);
  for (int i = 0; i < rows; ++i) out += lines[i] + "," + labels[i] + "\n";
  return out;
}

// Gives each test its own scratch directory, filled with 400 generated rows and a matching schema
// before the test body runs. A test that needs other rows calls data() again, or writes both files
// itself when the columns differ.
struct Delvix : ::testing::Test {
  Scratch dir;
  void SetUp() override { data(makeData(400)); }
  void data(const std::string& rows) {
    dir.write("d.txt", rows);
    dir.write("d.schema",
              "Veldrun 2.0\ninput {\n options separator ',';\n file \"d.txt\";\n double x;\n"
              " double y;\n string colour;\n string `label`;\n};\n");
  }
  // The options go into the file "o", and env -C starts the program inside the scratch directory.
  // That is why option and schema files can name their inputs and outputs without a path, while
  // the test reads them through dir.file().
  ProgramRun run(const std::string& options) {
    dir.write("o", options);
    return runProgram({"/usr/bin/env", "-C", dir.path(), program("delvix"), "o", "d.schema"});
  }
};

TEST_F(Delvix, TreeIsStoredTestedAndRefitted) {
  auto r =
      run("MODE=classify-and-error\nLABEL=label\nALGORITHM=decision-tree\n"
          "CLASSIFIER_NAME=p.class\nVIZ_NAME=p.arborlook\nHOLDOUT_PERCENT=0.666667\n"
          "RANDOM_SEED=5\nBACKFIT_TEST_SET=No\nDISP_CONFUSION_MAT=Yes\n"
          "CONFUSION_MAT_POINTFIELD_NAME=p.conf_matrix.pointfield\nDISP_LIFT_CURVE=Yes\n"
          "LIFT_CURVE_POINTFIELD_NAME=p.lift_curve.pointfield\nLIFT_CURVE_LABEL_VALUE=hi\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Data: 400 rows, 4 columns"), std::string::npos);
  EXPECT_NE(r.out.find("Confusion matrix"), std::string::npos) << r.out;
  auto at = r.out.find("Estimated error: ");
  ASSERT_NE(at, std::string::npos) << r.out;
  // 17 is the length of "Estimated error: ", and stod stops at the first character after the
  // number. The figure is a percentage.
  double error = std::stod(r.out.substr(at + 17));
  EXPECT_LT(error, 15.0);
  for (auto f : {"p.arborlook", "p.arborlook.data", "p.conf_matrix.pointfield",
                 "p.conf_matrix.pointfield.data", "p.lift_curve.pointfield.data"})
    EXPECT_FALSE(slurp(dir.file(f)).empty()) << f;
  EXPECT_NE(slurp(dir.file("p.arborlook")).find("file \"p.arborlook.data\""), std::string::npos);
  auto c = delvix::readClassifier(slurp(dir.file("p.class")));
  ASSERT_TRUE(c) << c.message();
  EXPECT_EQ(c->kind, delvix::Kind::Tree);
  EXPECT_EQ(c->label, "label");
  // test the stored classifier on the same rows: the held-out error cannot be beaten by far,
  // and red always predicts "hi"
  r =
      run("MODE=test-classifier\nLABEL=label\nTEST_CLASSIFIER_IN=p.class\nTEST_SHOW_VIZ=No\n"
          "DISP_CONFUSION_MAT=No\nDISP_LIFT_CURVE=No\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Test error: "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\nError"), std::string::npos) << r.out;
  // Values follow the attribute order x, y, colour, with a nominal value given as its index. At x
  // = 1 the noise cannot reach 5, so "hi" can only come from the colour.
  std::vector<double> row = {1.0, 1.0, c->attributes[2].valueIndex("red")};
  EXPECT_EQ(c->classes[c->classify(row)], "hi");
  r =
      run("MODE=fit-data\nLABEL=label\nTEST_CLASSIFIER_IN=p.class\nTEST_CLASSIFIER_OUT=q.class\n"
          "TEST_SHOW_VIZ=Yes\nVIZ_NAME=q.arborlook\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto q = delvix::readClassifier(slurp(dir.file("q.class")));
  ASSERT_TRUE(q) << q.message();
  // Refitting keeps the shape of the tree and replaces its weights. The root then holds one unit
  // of weight per row, 400 in all, including the rows whose x is missing.
  EXPECT_EQ(q->nodes.size(), c->nodes.size());
  double root = 0;
  for (double w : q->nodes[0].weights) root += w;
  EXPECT_DOUBLE_EQ(root, 400);
}

TEST_F(Delvix, EvidenceCrossValidationAndOtherModes) {
  auto r =
      run("MODE=classify-and-error\nLABEL=label\nALGORITHM=evidence\n"
          "EVI_AUTO_FEATURE_SELECTION=Yes\nEVI_LAPLACE_CORRECTION=Yes\n"
          "CLASSIFIER_NAME=e.class\nVIZ_NAME=e.oddsboard\nCV_FOLDS=5\nCV_TIMES=1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // Finding the last fold's line shows that the cross-validation ran to its end.
  EXPECT_NE(r.out.find("Fold 5 of 5"), std::string::npos);
  auto c = delvix::readClassifier(slurp(dir.file("e.class")));
  ASSERT_TRUE(c) << c.message();
  EXPECT_EQ(c->kind, delvix::Kind::Evidence);
  // An attribute that was not selected keeps its place in the list with an empty evidence table,
  // so the indexes of the others do not shift.
  EXPECT_TRUE(c->logEvidence[1].empty()) << "y carries no information and is not selected";

  // without selection y stays, and a number column with no cut point is one bin of all values
  r =
      run("MODE=classify-only\nLABEL=label\nALGORITHM=evidence\nCLASSIFIER_NAME=f.class\n"
          "VIZ_NAME=f.oddsboard\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string evi = slurp(dir.file("f.oddsboard.data"));
  EXPECT_NE(evi.find("\ny|all values|hi|0\n"), std::string::npos) << evi;
  EXPECT_EQ(evi.find("> 0"), std::string::npos) << evi;

  r =
      run("MODE=discretize\nATTR_0=x\nBINS_0=3\nATTR_1=y\nBINS_1=0\nDISC_TRAIN_ONLY=No\n"
          "DISC_TYPE=uniform-range\nDISC_TRIM_FRACTION=0\nOUTPUT_FILE=b.disc\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto disc = slurp(dir.file("b.disc"));
  EXPECT_EQ(disc.substr(0, disc.find('\n')).find("x: "), 0u) << disc;
  // Three bins need two thresholds, hence one comma on the line for x.
  EXPECT_EQ(std::count(disc.begin(), disc.begin() + disc.find('\n'), ','), 1) << disc;

  r =
      run("MODE=auto-select\nLABEL=label\nSELECT_N=2\nDISC_TYPE=entropy\nDISC_MIN_SPLIT=0\n"
          "OUTPUT_FILE=f.fss\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto fss = slurp(dir.file("f.fss"));
  EXPECT_EQ(fss.rfind("x: ", 0), 0u) << fss;  // x is the best single column
  EXPECT_NE(fss.find("\ncolour: "), std::string::npos) << fss;

  r =
      run("MODE=learning-curve\nLABEL=label\nALGORITHM=decision-tree\nLEARN_CURVE_NUM_POINTS=3\n"
          "LEARN_CURVE_RUNS_PER_POINT=2\nLEARN_CURVE_MIN_RECORDS=-1\nLEARN_CURVE_MAX_RECORDS=-1\n"
          "LEARN_CURVE_POINTFIELD_NAME=p-lc.pointfield\nRANDOM_SEED=3\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto lc = slurp(dir.file("p-lc.pointfield.data"));
  // The file has one line per point, not per run: three points of two runs each give three lines.
  EXPECT_EQ(std::count(lc.begin(), lc.end(), '\n'), 3) << lc;
}

TEST_F(Delvix, OptionTreeAveragesCloseSplits) {
  // y copies x, so two splits score alike at every level and both are kept as options
  std::string rows;
  // x and y run from 0 to 19 and decide the label alone: below 9 is "lo". Colour follows the
  // parity of i and says almost nothing about it, since 5 of 10 even values and 4 of 10 odd ones
  // are "lo".
  for (int i = 0; i < 200; ++i)
    rows += fmt::format("{},{},{},{}\n", i % 20, i % 20, i % 2 ? "red" : "blue",
                        i % 20 < 9 ? "lo" : "hi");
  data(rows);
  auto r =
      run("MODE=classify-only\nLABEL=label\nALGORITHM=option-tree\nCLASSIFIER_NAME=o.class\n"
          "ODT_MULTI_SPLIT_MAX_SIZE=5\nODT_MULTI_SPLIT_WIDTH_CHANGE=-2\n"
          "ODT_FITNESS_INITIAL_RATIO=0.9\nVIZ_NAME=o.arborlook\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto c = delvix::readClassifier(slurp(dir.file("o.class")));
  ASSERT_TRUE(c) << c.message();
  // kOption in place of an attribute index marks a node whose children are alternative splits to
  // be averaged, not branches to choose from. The two expected here are the split on x and the one
  // on y.
  ASSERT_EQ(c->nodes[0].attribute, delvix::TreeNode::kOption) << slurp(dir.file("o.class"));
  EXPECT_EQ(c->nodes[0].children.size(), 2u);
  // x = 3 leads to "lo" in one option and y = 15 to "hi" in the other.
  std::vector<double> row{3.0, 15.0, 0.0};  // the two options disagree: an even split
  auto s = c->scores(row);
  EXPECT_NEAR(s[0], 0.5, 0.01);
  // With 15 in both columns the options agree, and their average keeps the clear answer.
  EXPECT_EQ(c->classes[c->classify(std::vector<double>{15.0, 15.0, 0.0})], "hi");
}

TEST_F(Delvix, TreeSplitsLeaveTheLowerBoundOnEachSide) {
  // 27 rows of "lo" at the low end: a cut after them leaves fewer than 30 on one side
  std::string rows;
  // 7919 and 1000 have no common factor, so y takes each value from 0 to 999 once in scrambled
  // order and offers no clean split of its own.
  for (int i = 0; i < 1000; ++i)
    rows += fmt::format("{},{},red,{}\n", i, (i * 7919) % 1000, i < 27 ? "lo" : "hi");
  data(rows);
  auto r =
      run("MODE=classify-only\nLABEL=label\nDT_LBOUND_MIN_SPLIT=30\nCLASSIFIER_NAME=m.class\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto c = delvix::readClassifier(slurp(dir.file("m.class")));
  ASSERT_TRUE(c) << c.message();
  // A tree that never split would pass the loop below without checking anything, so at least one
  // split is required first.
  ASSERT_GT(c->nodes.size(), 1u) << slurp(dir.file("m.class"));
  for (const auto& node : c->nodes)
    for (int child : node.children) {
      // A node stores one weight per class, and their sum is the number of rows that reached it.
      // The perfect cut would leave 27 here, so the tree has to cut elsewhere.
      double w = 0;
      for (double x : c->nodes[child].weights) w += x;
      EXPECT_GE(w, 30.0) << slurp(dir.file("m.class"));
    }
}

TEST_F(Delvix, BinLabelKeepsBinOrderAndDateBoundsArePrintedAsDates) {
  std::string rows;
  for (int i = 0; i < 60; ++i) {
    // The month counts down from 12, so the first row falls in bin 2. A class list built in order
    // of appearance would start with "hi", while the expected one follows the schema's enum.
    int month = 12 - i % 12;  // the first row is "hi"; a bin column holds its bin numbers
    rows += fmt::format("{}/1/2020 00:00:00,{}\n", month, month > 8 ? 2 : month > 4 ? 1 : 0);
  }
  dir.write("d.txt", rows);
  dir.write("d.schema",
            "Veldrun 2.0\ninput {\n options separator ',';\n file \"d.txt\";\n"
            " enum string Grade { lo, mid, hi };\n date when;\n Grade grade;\n};\n");
  auto r = run("MODE=classify-only\nLABEL=grade\nCLASSIFIER_NAME=c.class\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto c = delvix::readClassifier(slurp(dir.file("c.class")));
  ASSERT_TRUE(c) << c.message();
  EXPECT_EQ(c->classes, (std::vector<std::string>{"lo", "mid", "hi"}));
  r =
      run("MODE=discretize\nLABEL=grade\nATTR_0=when\nBINS_0=0\nDISC_TYPE=entropy\n"
          "DISC_MIN_SPLIT=0\nOUTPUT_FILE=o.disc\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // The bins change after month 4 and after month 8, and each bound is the last date of the lower
  // bin. The dates are quoted so that they can be read back as a list.
  EXPECT_EQ(slurp(dir.file("o.disc")), "when: \"04/01/2020\", \"08/01/2020\"\n");
}

// Every line of a ".disc" file is read back as a threshold list by the client.
TEST_F(Delvix, DiscretisedBoundsReadBackAsThresholdLists) {
  // Values above the 32-bit integer range show whether bounds are written out in full or in
  // exponent form.
  std::string rows;
  for (int i = 0; i < 48; ++i)  // x in the billions; dates over two days, hourly
    rows += fmt::format("{},1/{}/2020 {:02}:00:00,{}\n", 3000000000.0 + 1e8 * i, 1 + i / 24, i % 24,
                        i % 2 ? "hi" : "lo");
  dir.write("d.txt", rows);
  dir.write("d.schema",
            "Veldrun 2.0\ninput {\n options separator ',';\n file \"d.txt\";\n double x;\n"
            " date when;\n string `label`;\n};\n");
  auto r =
      run("MODE=discretize\nATTR_0=x\nBINS_0=3\nATTR_1=when\nBINS_1=6\n"
          "DISC_TYPE=uniform-weight\nDISC_TRIM_FRACTION=0\nOUTPUT_FILE=o.disc\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto disc = slurp(dir.file("o.disc"));
  for (std::size_t at = 0; at < disc.size(); at = disc.find('\n', at) + 1) {
    std::string line = disc.substr(at, disc.find('\n', at) - at);
    // The last colon ends the column name, which works because the bounds are written without a
    // time of day.
    std::string list = line.substr(line.rfind(':') + 1);
    config::BinListParse parse;
    EXPECT_TRUE(parse.parseString(list)) << line;
  }
  // Three bins of 16 rows put the bounds for x at rows 15 and 31: 3000000000 + 15 * 100000000 =
  // 4500000000, and 6100000000 likewise. Six bins of eight hours need five bounds for the dates,
  // but these fall on two days, so each day is listed once.
  EXPECT_EQ(disc, "x: 4500000000.0, 6100000000.0\nwhen: \"01/01/2020\", \"01/02/2020\"\n");
}

TEST_F(Delvix, ShuffledLabelsEstimateNoBetterThanChance) {
  // With shuffled labels a column can fit the rows only by accident. If the held-out rows took
  // part in selecting columns, such accidents would pull the estimated error below that of
  // guessing the majority class, about 30 percent.
  data(makeData(400, true));
  auto r =
      run("MODE=estimate-error\nLABEL=label\nALGORITHM=evidence\n"
          "EVI_AUTO_FEATURE_SELECTION=Yes\nCV_FOLDS=10\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto at = r.out.find("Estimated error: ");
  ASSERT_NE(at, std::string::npos);
  // the majority class holds about 70% of the rows
  EXPECT_GT(std::stod(r.out.substr(at + 17)), 25.0) << r.out;
}

TEST_F(Delvix, BadInputGivesAnErrorAndTheFailureLine) {
  // The header is valid but the text ends before any node, so the reader has to notice the missing
  // remainder. The loss file names a value, "nope", that the label never takes.
  dir.write("broken.class", "delvix classifier 1\nkind tree\nlabel x\n");
  dir.write("l.loss", "nodefault.\n hi,nope: 3\nendloss\n");
  // Each case pairs an options file with a part of the message it must cause. The bin count of the
  // last one still fits a 32-bit integer, so it is refused by the limit and not as an unreadable
  // number.
  struct Case {
    std::string options, message;
  } cases[] = {
      {"MODE=classify-only\nLABEL=nope\n", "unknown label column"},
      {"MODE=classify-only\nLABEL=label\nDT_PRUNING_FACTOR=abc\n", "not a number"},
      {"MODE=nothing\n", "unknown MODE"},
      {"MODE=classify-only\nLABEL=label\nLOSS_FILE=l.loss\n", "unknown label value"},
      {"MODE=test-classifier\nTEST_CLASSIFIER_IN=broken.class\n", "Corrupt classifier"},
      {"MODE=discretize\nATTR_0=x\nBINS_0=2000000000\nDISC_TYPE=uniform-range\n"
       "OUTPUT_FILE=x.disc\n",
       "at most 1500"},
  };
  for (const auto& c : cases) {
    auto r = run(c.options);
    EXPECT_EQ(r.status, 1) << c.options;
    EXPECT_NE(r.out.find("Error"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Delvix exited with status 1"), std::string::npos) << r.out;
  }
  // Emptying the data file comes last because the cases above run on the generated rows.
  data("");
  auto r = run("MODE=classify-only\nLABEL=label\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("no rows"), std::string::npos) << r.out;
}

// The binary data file that the server hands over: a double column, an interned-text column
// (its quark table), a text column (the string section) and a fixed-width text column.
std::string binaryData(int rows) {
  // The explicit length keeps the zero byte, which a plain C string would drop.
  std::string strings, space("EdK\0", 4);
  std::map<std::string, std::uint32_t> quarks;
  // Stores each distinct text once and returns its offset in space. Four zero bytes come before a
  // text, and it is padded to a multiple of 4 after its end. From the 4 starting bytes, "?" lands
  // at offset 8 and fills up to 12, and the next text lands at 16.
  auto quark = [&](const std::string& t) {
    auto [it, fresh] = quarks.try_emplace(t, 0);
    if (fresh) {
      space.append(4, '\0');
      it->second = static_cast<std::uint32_t>(space.size());
      space += t;
      space += '\0';
      while (space.size() % 4) space += '\0';
    }
    return it->second;
  };
  quark("?");
  struct Row {
    double x;
    std::uint32_t colour, label;
  };
  std::vector<Row> body;
  for (int i = 0; i < rows; ++i) {
    double x = i % 10;
    // The offset is taken before the text is appended, so it points at the start. Each text has
    // two letters and a zero byte, which puts row i at 3 * i.
    std::uint32_t label = static_cast<std::uint32_t>(strings.size());
    strings += x > 4 || i % 3 == 0 ? "hi" : "lo";
    strings += '\0';
    // Every 13th x is dropped after its label was chosen. Red falls on every third row, the same
    // rows that are "hi" whatever x is.
    body.push_back({i % 13 == 0 ? std::nan("") : x, quark(i % 3 ? "blue" : "red"), label});
  }
  // The offsets are computed ahead because the header refers to parts written later: 64 header
  // bytes, 4 column entries of 8, 2 section entries of 12 and 20 bytes describing the rows make
  // 140. A row takes 8 + 4 + 4 + 4 + 4 = 24 bytes.
  const std::uint32_t rowStart = 64 + 4 * 8 + 2 * 12 + 20, rowSize = 24;
  const std::uint32_t quarksAt = rowStart + rowSize * rows;
  // The 20 bytes are the five numbers written in front of the quark text. A change to that group
  // has to change this sum too, or the string section's offset will be wrong.
  const auto quarkLength = static_cast<std::uint32_t>(20 + space.size());
  base::BeWriter w;
  w.text("$Veldrun Binary Data");
  for (std::uint32_t v :
       {0x0D0A0000u, 0xA43C3E14u, 0x01020304u, 0u, 0u, 4u, 64u, 2u, 96u, 1u, 120u})
    w.u32(v);
  for (std::uint32_t v : {2u, 0u, 4u, 0u, 3u, 1u, 5u, 0u}) w.u32(v);
  // Two entries of three numbers, the last two being offset and length. The string section starts
  // where the quark section ends.
  for (std::uint32_t v : {1u, quarksAt, quarkLength, 2u, quarksAt + quarkLength,
                          static_cast<std::uint32_t>(strings.size())})
    w.u32(v);
  for (std::uint32_t v : {rowStart, 0u, 4u, rowSize, static_cast<std::uint32_t>(rows)}) w.u32(v);
  for (const Row& r : body) {
    // A missing x is written as a fixed pattern of 64 one bits, which is itself a NaN, so the file
    // does not depend on the bits std::nan returns.
    if (std::isnan(r.x))
      w.u64(~0ull);
    else
      w.f64(r.x);
    w.u32(r.colour);
    w.u32(r.label);
    // A comparison with NaN is false, so a row without x also gets the "?" code. Only a known x of
    // 8 or 9 gives "big".
    w.text(r.x > 7 ? std::string("big\0", 4) : std::string("?  \0", 4));
    w.zeros(4);  // the row ends on a multiple of 8
  }
  for (std::uint32_t v : {quarkLength, 2u, 1u, static_cast<std::uint32_t>(quarks.size()),
                          static_cast<std::uint32_t>(space.size())})
    w.u32(v);
  w.text(space);
  w.text(strings);
  // The total size is known only now, so it replaces the zero written at byte 36: 20 bytes of text
  // and four numbers come before it.
  w.patchU32(36, static_cast<std::uint32_t>(w.size()));
  return std::string(w.view());
}

TEST_F(Delvix, ReadsTheBinaryDataFile) {
  dir.write("b.bin", binaryData(300));
  dir.write("d.schema",
            "Veldrun 2.0\ninput {\n file \"b.bin\";\n double x;\n string colour;\n"
            " dataString `label`;\n fixedString(4) code;\n};\n");
  auto r =
      run("MODE=classify-only\nLABEL=label\nALGORITHM=decision-tree\nCLASSIFIER_NAME=b.class\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Data: 300 rows, 4 columns"), std::string::npos) << r.out;
  auto c = delvix::readClassifier(slurp(dir.file("b.class")));
  ASSERT_TRUE(c) << c.message();
  ASSERT_EQ(c->attributes.size(), 3u);
  EXPECT_EQ(c->attributes[2].values, std::vector<std::string>{"big"});  // "?  " is missing
  // The code column is passed as missing, so the prediction rests on x and colour.
  auto predict = [&](double x, const char* colour) {
    std::vector<double> row{x, c->attributes[1].valueIndex(colour), delvix::kMissing};
    return c->classes[c->classify(row)];
  };
  EXPECT_EQ(predict(7, "blue"), "hi");
  EXPECT_EQ(predict(1, "red"), "hi");
  EXPECT_EQ(predict(1, "blue"), "lo");
  // a file cut short is refused, not read past its end
  std::string cut = binaryData(300);
  // Half of the file still holds the whole header and some rows, but both sections named in the
  // header now start past its end.
  dir.write("b.bin", cut.substr(0, cut.size() / 2));
  r = run("MODE=classify-only\nLABEL=label\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Error: corrupt binary data file"), std::string::npos) << r.out;
}

// The data library's own writer: the same rows as text and as its binary file give the same
// stored classifier.
TEST_F(Delvix, BinaryFileOfTheLibrarysWriterLearnsLikeItsText) {
  // The reference classifier has to be made first, while d.schema still describes the text file.
  ASSERT_EQ(run("MODE=classify-only\nLABEL=label\nCLASSIFIER_NAME=t.class\n").status, 0);
  auto reader = dvMake<DvFileTableReader>();
  // The columns are added in the order in which they stand in d.txt.
  reader->addColumn("x", dvMake<DvDoubleType>().get());
  reader->addColumn("y", dvMake<DvDoubleType>().get());
  reader->addColumn("colour", dvMake<DvUniqueStringType>().get());
  reader->addColumn("label", dvMake<DvUniqueStringType>().get());
  reader->input.separator = ',';
  reader->input.setFile(dir.file("d.txt"));
  DvPtr<DvTable> table = reader->read(nullptr);
  ASSERT_TRUE(table);
  auto sink = dvMake<DvBinaryFileSink>(dir.path());
  auto layout = dvMake<DvRowInfo>(table.get());
  int status = sink->init_specialized(dir.file("d.bin"), layout.get());
  // Holds one pointer per column into the table's own storage, refilled for each row, so the table
  // must outlive the loop.
  std::vector<void*> values(table->nColumns());
  // Testing status in the condition stops at the first failure and keeps its code for the
  // assertion below.
  for (std::uint32_t row = 0; status == 0 && row < table->nRows(); ++row) {
    for (unsigned c = 0; c < table->nColumns(); ++c)
      values[c] = table->column(c)->storage()->datap(row);
    status = sink->accept(values.data());
  }
  if (status == 0) status = sink->flush();
  ASSERT_EQ(status, 0);
  // The sink is released before the program opens the file it wrote.
  sink.reset();
  dir.write("d.schema",
            "Veldrun 2.0\ninput {\n file \"d.bin\";\n double x;\n double y;\n string colour;\n"
            " string `label`;\n};\n");
  auto r = run("MODE=classify-only\nLABEL=label\nCLASSIFIER_NAME=b.class\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Data: 400 rows, 4 columns"), std::string::npos) << r.out;
  // Comparing the stored text byte for byte covers both the numbers and the missing x values, as a
  // change in either could move a split or a weight.
  EXPECT_EQ(slurp(dir.file("b.class")), slurp(dir.file("t.class")));
}

TEST_F(Delvix, LossFileMakesTheLeastLossPrediction) {
  // missing "hi" costs ten times more than a false "hi"; no prediction costs 0.2 everywhere
  dir.write("l.loss",
            "nodefault.\n ?,hi: 0.2\n lo,hi: 10\n hi,hi: 0\n ?,lo: 0.2\n lo,lo: 0\n"
            " hi,lo: 1\nendloss\n");
  auto r = run("MODE=classify-only\nLABEL=label\nLOSS_FILE=l.loss\nCLASSIFIER_NAME=l.class\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto c = delvix::readClassifier(slurp(dir.file("l.class")));
  ASSERT_TRUE(c) << c.message();
  ASSERT_EQ(c->loss.size(), 2u);
  // The index is looked up because the order of the classes depends on the data.
  int hi = c->classes[0] == "hi" ? 0 : 1;
  std::vector<double> sure(2), unsure(2);
  sure[hi] = 0.01, sure[1 - hi] = 0.99;      // expected losses: lo 0.1, ? 0.2, hi 0.99
  unsure[hi] = 0.05, unsure[1 - hi] = 0.95;  // lo 0.5, ? 0.2, hi 0.95
  EXPECT_EQ(c->decide(sure), 1 - hi);
  // -1 stands for no prediction, the "?" of the loss file, which is cheapest here at 0.2.
  EXPECT_EQ(c->decide(unsure), -1);
  c->loss.clear();
  // Without a loss matrix the larger probability decides, 0.95 for "lo".
  EXPECT_EQ(c->decide(unsure), 1 - hi);
}

// The loss matrix holds in every estimate, and a test reads it against the stored classes,
// which its rows need not all hold; rows of a class the classifier never saw are left out.
TEST_F(Delvix, LossFileCountsInCrossValidationAndInATestOfOtherClasses) {
  dir.write("l.loss",
            "nodefault.\n ?,hi: 0.2\n lo,hi: 10\n hi,hi: 0\n ?,lo: 0.2\n lo,lo: 0\n"
            " hi,lo: 1\nendloss\n");
  auto r =
      run("MODE=classify-and-error\nLABEL=label\nLOSS_FILE=l.loss\nCV_FOLDS=5\n"
          "CLASSIFIER_NAME=l.class\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto at = r.out.find("Estimated loss: ");
  ASSERT_NE(at, std::string::npos) << r.out;
  // 16 is the length of "Estimated loss: ".
  EXPECT_GT(std::stod(r.out.substr(at + 16)), 0.0) << r.out;
  // rows of the class "lo" and three of a new class; the loss file also names "hi"
  std::string rows = makeData(400), test = "1,1,red,mid\n2,2,red,mid\n3,3,red,mid\n";
  // Stepping to the next row relies on makeData ending each row with a line end: without one, npos
  // + 1 would wrap to 0 and start over.
  for (std::size_t a = 0; a < rows.size(); a = rows.find('\n', a) + 1) {
    std::string line = rows.substr(a, rows.find('\n', a) + 1 - a);
    if (line.ends_with(",lo\n")) test += line;
  }
  data(test);
  r = run("MODE=test-classifier\nLABEL=label\nTEST_CLASSIFIER_IN=l.class\nLOSS_FILE=l.loss\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Test error: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Warning: 3 rows left out: their label is unknown"), std::string::npos)
      << r.out;
}

TEST(DelvixClassifier, TextFormRoundTripsAndRejectsDamage) {
  delvix::Classifier c;
  c.label = "good deal";
  c.classes = {"no", "yes"};
  // The space, the backslash and the empty value are texts that a form separated by blanks would
  // lose or misread without quoting.
  c.attributes = {{"price", true, {}, {}}, {"kind\\odd", false, {"a b", ""}, {}}};
  // Each node gives its attribute, threshold, children and class weights, with -1 as the attribute
  // of a leaf. The weights of the children add up to those of their parent: {3, 0} and {0, 4} make
  // the root's {3, 4}.
  c.nodes = {{0, 2.5, {1, 2}, {3, 4}},
             {-1, 0, {}, {3, 0}},
             {1, 0, {3, 4}, {0, 4}},
             {-1, 0, {}, {0, 3}},
             {-1, 0, {}, {0, 1}}};
  c.loss = {{1, 0, 2}, {1, 5, 0}};
  std::string text = delvix::writeClassifier(c);
  auto back = delvix::readClassifier(text);
  ASSERT_TRUE(back) << back.message();
  EXPECT_EQ(delvix::writeClassifier(*back), text);
  EXPECT_EQ(back->attributes[1].values[0], "a b");
  // A price of 1.0 is below the threshold of 2.5 and leads to node 1, whose weights {3, 0} give
  // class 0.
  EXPECT_EQ(back->classify(std::vector<double>{1.0, 0.0}), 0);
  // a missing value below the root is decided by the weights of both branches
  auto s = back->scores(std::vector<double>{9.0, delvix::kMissing});
  EXPECT_NEAR(s[1], 1.0, 1e-12);
  // Tries a cut at every seventh length. The bound leaves out the cut that would drop only the
  // last character.
  for (std::size_t cut = 0; cut + 1 < text.size(); cut += 7)
    EXPECT_FALSE(delvix::readClassifier(text.substr(0, cut))) << cut;
  std::string newer = text;
  // The first " 1" at a line end is the format version in the heading line, so only the version
  // changes.
  newer.replace(newer.find(" 1\n"), 3, " 2\n");
  EXPECT_NE(delvix::readClassifier(newer).message().find("newer"), std::string::npos);
}

}  // namespace
