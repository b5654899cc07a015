// txbasket: conversions of both kinds, bins, the format file's errors and the end of input.

#include <fcntl.h>
#include <gtest/gtest.h>

#include "assoc/txbasket/Binning.h"
#include "assoc/txbasket/ItemTable.h"
#include "base/BigEndian.h"
#include "support/TestSupport.h"

namespace {

using testing_support::program;
using testing_support::runProgram;
using testing_support::Scratch;
using testing_support::slurp;

/// The body of a transaction file of item width 4: each record's ids.
std::string records(const std::vector<std::vector<std::uint32_t>>& txs) {
  // The layout is a count followed by that many ids, with each number four big-endian bytes, so
  // {{0, 1}, {0}} becomes the numbers 2, 0, 1, 1, 0. Only tests that write items of width 4 can
  // use it.
  base::BeWriter w;
  for (const auto& t : txs) {
    w.u32(static_cast<std::uint32_t>(t.size()));
    for (auto id : t) w.u32(id);
  }
  return std::string(w.view());
}

// The pieces add up to 64 bytes: 14 of text, one zero byte, the item width as a raw byte and 48
// blanks. The zero is added as a string of length one because a zero inside the literal would end
// it early.
std::string header(int width) {
  return std::string("txbasket010000") + std::string(1, '\0') + std::string(1, char(width)) +
         std::string(48, ' ');
}

// The names are filled only when the program exits with status 0. After a failure they are empty,
// whatever the program left on the disk.
struct Conversion {
  testing_support::ProgramRun run;
  std::string names;
};

/// Converts `input` with `format`, reading a pipe (or a file when `viaFile`) and writing the
/// transaction file to the standard output.
Conversion convert(const std::string& format, const std::string& input,
                   std::vector<std::string> options = {}, bool viaFile = false) {
  Scratch s;
  std::vector<std::string> argv = {program("txbasket"), "-ncopy"};
  // Options go before the two positional arguments, the format file and then the names file.
  if (viaFile) argv.insert(argv.end(), {"-ifile", s.write("input", input)});
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(s.write("fmt", format));
  argv.push_back(s.file("names"));
  Conversion c{runProgram(argv, viaFile ? std::string() : input), {}};
  // The names file is read while its Scratch is still in scope, so callers work with plain strings
  // and never need the path.
  if (c.run.status == 0) c.names = slurp(s.file("names"));
  return c;
}

TEST(Txbasket, OneItemPerRecordGroupsRunsOfEqualIds) {
  // A, A, B, A: three transactions; the last line lacks its newline and still counts.
  auto c = convert("sd\n2 4 4\n0 1 0\n", "A\tx\nA\ty\nA\tx\nB\tx\nA\tz");
  ASSERT_EQ(c.run.status, 0) << c.run.err;
  // The second x in the first run of A is written once. The later A is not joined to the earlier
  // run but opens a third transaction, and its z takes the next free id, 2.
  EXPECT_EQ(c.run.out, header(4) + records({{0, 1}, {0}, {2}}));
  EXPECT_EQ(c.names, "x\ny\nz\n");
}

TEST(Txbasket, FixedWidthRecordsWithMissingItemsAndDescriptions) {
  // Records of 10 bytes: id at 0, item at 2 (4 bytes), description at 6 (4 bytes).
  auto c = convert("s\n10 1 2 0 2 1 4 2 4 1 1 4 6 4\n",
                   "T1abcdmilk\nT1ef  eggs\nT2?   none\nT3abcdmilk", {"-isize", "2"});
  ASSERT_EQ(c.run.status, 0) << c.run.err;
  base::BeWriter w;
  w.text(header(2));
  // With two-byte items the counts shrink to two bytes as well. T1 gives count 2 with ids 0 and 1,
  // T2 has only the missing item "?" and gives no transaction at all, and T3 gives count 1 with id
  // 0.
  for (auto v : {2, 0, 1, 1, 0}) w.u16(static_cast<std::uint16_t>(v));
  EXPECT_EQ(c.run.out, std::string(w.view()));
  // An item and its description are joined by a colon after the padding blanks of "ef  " are
  // dropped. The skipped "?" row leaves no name either.
  EXPECT_EQ(c.names, "abcd:milk\nef:eggs\n");
}

TEST(Txbasket, ColumnsGiveCategoricalItemsAndBins) {
  std::string input;
  const char* colours[] = {"red", "blue"};
  // Odd values pick "blue" and even ones "red". The first row is therefore blue, which gives blue
  // the lower id of the two.
  for (int v = 1; v <= 10; ++v)
    input += std::string(colours[v % 2]) + "\t" + std::to_string(v) + "\n";
  Scratch s;
  const std::string data = s.write("data", input);
  const std::string format = "md 16 2 2 8 8 `colour` 1 8 0 0 8 `age` 1 8 3 8 8\n";
  auto run = runProgram({program("txbasket"), "-ncopy", "-ifile", data, "-ofile", s.file("tx"),
                         s.write("fmt", format), s.file("names")});
  ASSERT_EQ(run.status, 0) << run.err;
  // Bins first: thresholds 4, 7 and 10; then the colours as they appear.
  EXPECT_EQ(slurp(s.file("names")), "   age<4\n4<=age<7\n7<=age  \ncolour=blue\ncolour=red\n");
  std::vector<std::vector<std::uint32_t>> expected;
  for (int v = 1; v <= 10; ++v) {
    // A value equal to a threshold belongs to the bin above it: 4 goes to bin 1 and 7 to bin 2.
    // The last bin has no upper bound, so 10 falls in bin 2 too.
    const std::uint32_t bin = v < 4 ? 0 : v < 7 ? 1 : 2;
    // The three bins hold ids 0 to 2 before any row is converted, so the colours start at 3.
    expected.push_back({bin, v % 2 ? 3u : 4u});
  }
  EXPECT_EQ(slurp(s.file("tx")), header(4) + records(expected));
  // A pipe cannot be read twice, which the bins need.
  run = runProgram(
      {program("txbasket"), "-ncopy", "-ofile", s.file("tx2"), s.file("fmt"), s.file("names2")},
      input);
  // The format file written above is used again, so the refusal comes from the piped input. The
  // message is checked too, because status 1 alone would also fit other errors.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("read twice"), std::string::npos) << run.err;
}

TEST(Txbasket, BinsWithEqualLabelsStayApart) {
  // Thresholds 2, 3 and 3: the last two bins print alike but are two items.
  auto c = convert("md 4 1 1 4 `x` 1 4 3 0 4\n", "1\n1\n1\n2\n2\n2\n3\n3\n3\n", {}, true);
  ASSERT_EQ(c.run.status, 0) << c.run.err;
  EXPECT_EQ(c.names, "   x<2\n2<=x<3\n3<=x \n");
  // Nine rows are cut into three groups of three. Each 2 lands in bin 1 and each 3 in bin 2, since
  // a bin includes its lower threshold.
  EXPECT_EQ(c.run.out, header(4) + records({{0}, {0}, {0}, {1}, {1}, {1}, {2}, {2}, {2}}));
  // With "-prec 0" labels round alike too; the bins still differ.
  c = convert("md 6 1 1 6 `x` 1 6 2 0 6\n", "1.2\n1.4\n1.6\n1.8\n", {"-prec", "1"}, true);
  ASSERT_EQ(c.run.status, 0) << c.run.err;
  EXPECT_EQ(c.run.out, header(4) + records({{0}, {0}, {1}, {1}}));
}

TEST(Txbasket, ALineEndInsideAValueBecomesABlankInTheNameFile) {
  // The backslash carries the value over the line feed, so "ab" and "cd" are one item. The names
  // file holds one name per line, and a line feed copied into it would shift every later name away
  // from its id.
  auto c = convert("sd\n2 4 8\n0 1 0\n", "1\tab\\\ncd\n1\tx\n2\ty\n");
  ASSERT_EQ(c.run.status, 0) << c.run.err;
  EXPECT_EQ(c.names, "ab cd\nx\ny\n");
}

TEST(Txbasket, RefusesWhatDoesNotFit) {
  std::string one, many;
  // The loop includes 65536 and so makes 65537 different names, one more than two-byte ids from 0
  // to 65535 can number.
  for (int i = 0; i <= 65536; ++i) {
    one += "1\ti" + std::to_string(i) + "\n";
    many += std::to_string(i) + "\ti" + std::to_string(i) + "\n";
  }
  // Every item sits in a transaction of its own here, so only the number of different items can be
  // too large.
  auto c = convert("sd\n2 8 8\n0 1 0\n", many, {"-isize", "2"});
  EXPECT_EQ(c.run.status, 1);
  EXPECT_NE(c.run.err.find("More than 65,536 items"), std::string::npos) << c.run.err;
  // The same items in a single transaction must be refused for the transaction's size, which would
  // not fit its two-byte count.
  c = convert("sd\n2 8 8\n0 1 0\n", one, {"-isize", "2"});
  EXPECT_EQ(c.run.status, 1);
  EXPECT_NE(c.run.err.find("transaction of 65537 items"), std::string::npos) << c.run.err;
  // Two rows are too few while three are enough, even if they form only two transactions. Small
  // inputs that are meant to succeed therefore need at least three rows.
  c = convert("sd\n2 2 8\n0 1 0\n", "1\ta\n2\tb\n");
  EXPECT_EQ(c.run.status, 1);
  EXPECT_NE(c.run.err.find("Number of records must be > 2"), std::string::npos);
}

TEST(Txbasket, FormatFileErrors) {
  // Some messages carry sums that can be checked by hand. Id pieces of 4 and 2 bytes make 6 where
  // 5 were declared, and a field of 4 bytes at offset 6 ends at 10 in a record of 8.
  struct {
    const char* format;
    const char* message;
  } cases[] = {
      {"sx 1", "Error in format file: Bad format specification\n"},
      {"s\n20 2 5 0 4 10 2 1 2 4 5 0",
       "Error in format file in transaction count: Expected = 5, Actual = 6\n"},
      {"s\n6 1 2 0 2 1 4 4 4 0", "lies outside the record of 6 bytes"},
      {"s\n6 1 2 -2 2 1 4 2 4 0", "lies outside the record"},
      {"s\n6 1 2 0 2 1", "Error in format file: Incomplete item specification\n"},
      {"sd\n2 4 4\n0 2 0", "Error in format file: item column #\n"},
      {"m\n8 1 x 1 4 2 0", "Error in format file: Incomplete item specfication\n"},
      {"m\n8 1 x 1 4 2 6 4", "Error in format file (record size): Expected = 8, Actual = 10\n"},
  };
  for (const auto& c : cases) {
    // All formats get the same three rows, enough to pass the check on the number of records, so a
    // failure points to the format.
    auto r = convert(c.format, "1\ta\n1\tb\n2\tc\n");
    EXPECT_EQ(r.run.status, 1) << c.format;
    EXPECT_NE(r.run.err.find(c.message), std::string::npos) << c.format << ": " << r.run.err;
  }
}

TEST(Txbasket, OptionsAndFiles) {
  Scratch s;
  const std::string fmt = s.write("fmt", "sd\n2 4 4\n0 1 0\n");
  const std::string data = s.write("data", "1\ta\n1\tb\n2\tc\n");
  // Limits are tried from both sides where it matters: 30 samples are refused and 31 accepted, and
  // a hash fraction of 0.1 is still allowed while 1.01 is not.
  struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"-isize", "3"}, 1, ">>>! Item size expected to be one of (2, 4)\nCommand Options:"},
      {{"-nsamp", "30"}, 1, "Number of samples must be > 30"},
      {{"-nsamp", "31"}, 0, ""},
      {{"-hfrac", "1.01"}, 1, "Hash Table fraction must be in [0.1, 1]"},
      {{"-hfrac", "0.1"}, 0, ""},
      {{"-version"}, 0, "Veldrun Stilvane 2.01"},
      {{"-ifile", s.file("missing")}, 1, "missing: No such file or directory"},
      {{"-ifile", s.path()}, 1, "it is a directory"},  // never read as an empty input
      {{"-ofile", "/dev/full"}, 1, "No space left"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {program("txbasket"), "-ncopy", "-ofile", s.file("tx")};
    // A case that tests "-ifile" brings its own, and the others get the good data file. The
    // "-ofile" case comes after the default one and must override it, or the full device would
    // never be written.
    if (c.args[0] != "-ifile") argv.insert(argv.end(), {"-ifile", data});
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.insert(argv.end(), {fmt, s.file("names")});
    auto run = runProgram(argv);
    EXPECT_EQ(run.status, c.status) << c.args[0] << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // A failed conversion leaves neither output nor a temporary file.
  const std::string two = s.write("two", "1\ta\n2\tb\n");
  // Two rows are one too few, so this run fails after both output paths have been given.
  auto failed = runProgram({program("txbasket"), "-ncopy", "-ifile", two, "-ofile",
                            s.file("out.tx"), fmt, s.file("out.names")});
  EXPECT_EQ(failed.status, 1);
  auto left = runProgram({"/bin/ls", "-A", s.path()});
  // The listing includes hidden names, so a forgotten temporary file would show up. The files
  // "names" and "tx" come from the successful cases above.
  EXPECT_EQ(left.out, "data\nfmt\nnames\ntwo\ntx\n");
  // "-ofile" and its name, then one argument only.
  auto run = runProgram({program("txbasket"), "-ofile", s.file("tx"), fmt});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Command Options:"), std::string::npos);
}

TEST(TxbasketParts, ItemTableGrowsThroughPrimeSizes) {
  // The table needs a writer as its sink. This test looks at ids and bucket counts only, so the
  // output is thrown away.
  base::FileWriter sink(base::UniqueFd(::open("/dev/null", O_WRONLY)), "/dev/null");
  txbasket::ItemTable table(sink, 0.8f);
  EXPECT_EQ(*table.insert("first", {}), 0u);
  EXPECT_EQ(*table.insert("first", {}), 0u);
  for (int i = 1; i < 104021; ++i)
    ASSERT_EQ(*table.insert("k" + std::to_string(i), {}), std::uint32_t(i));
  // There are 104021 items now, "first" and k1 to k104020. A load of 0.8 on 130027 buckets allows
  // 104021.6, so this is the last count that fits and the next new item makes the table grow.
  EXPECT_EQ(table.bucketCount(), 130027u);
  EXPECT_EQ(*table.insert("last", {}), 104021u);  // the 104,022nd item
  EXPECT_EQ(table.bucketCount(), 260081u);
  // Growing must not renumber anything, because ids handed out earlier may already stand in a
  // transaction file.
  EXPECT_EQ(*table.insert("k77", {}), 77u);
  EXPECT_EQ(txbasket::ItemTable::hash("a"), std::uint32_t('a'));
  EXPECT_EQ(txbasket::ItemTable::hash("ab"), (0x86u << 8) | 'b');
}

TEST(TxbasketParts, ItemTableHoldsTwentyBlocksOfNodes) {
  base::FileWriter sink(base::UniqueFd(::open("/dev/null", O_WRONLY)), "/dev/null");
  txbasket::ItemTable table(sink, 0.8f);
  std::string key;
  // The limit is twenty blocks of 65011 nodes, 1300220 in all, so this loop fills the table to its
  // last node.
  for (std::uint32_t i = 0; i < 1300220; ++i) {
    // Each key is the four raw bytes of the counter, many of them zero. Keys must be compared by
    // length, since cutting them at a zero byte would merge different items and the table would
    // never fill.
    key.assign(reinterpret_cast<const char*>(&i), sizeof i);
    ASSERT_TRUE(table.insert(key, "n").ok());
  }
  auto more = table.insert("one more", {});
  ASSERT_FALSE(more.ok());
  EXPECT_EQ(more.message(), "Too many nodes in hash table!  Goodbye!\n");
}

TEST(TxbasketParts, Thresholds) {
  // An even cut of five rows would fall inside the run of fives, so the first threshold moves on
  // to 6. The last threshold is the largest value, which is 6 as well.
  auto bins = txbasket::thresholdsOf({"5", "5", "5", "5", "6"}, 2, 9);
  EXPECT_EQ(bins.thresholds, (std::vector<double>{6, 6}));
  // The values must be sorted as numbers, because as text "10" would come before "2". Three rows
  // go below 4, three below 7, and the last label is the maximum.
  bins = txbasket::thresholdsOf({"10", "2", "3", "4", "5", "6", "7", "8", "9", "1"}, 3, 9);
  EXPECT_EQ(bins.labels, (std::vector<std::string>{"4", "7", "10"}));
  // Equal values cannot be divided, so three requested bins shrink to one.
  bins = txbasket::thresholdsOf({"7", "7", "7"}, 3, 9);
  EXPECT_EQ(bins.thresholds.size(), 1u);
  bins = txbasket::thresholdsOf({"1", "1234.5", "1234.5", "5000"}, 1, 2);
  EXPECT_EQ(bins.labels, (std::vector<std::string>{"5e+03"}));
  // Two of the four rows go below the cut, which makes 2000 the first threshold. It prints as
  // 2e+03 at two significant digits.
  bins = txbasket::thresholdsOf({"1", "1234.5", "2000", "5000"}, 2, 2);
  EXPECT_EQ(bins.labels[0], "2e+03");
}

}  // namespace
