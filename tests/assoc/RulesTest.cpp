// rulemaker and glossify: rules from counts files, the filter, notations, and rewriting.

#include <gtest/gtest.h>

#include "base/BigEndian.h"
#include "support/TestSupport.h"

namespace {

using testing_support::program;
using testing_support::runProgram;
using testing_support::Scratch;

/// A counts file of 4 items a..d (compact 0..3, ids 10..13) from the given counts; `sets`
/// maps each item set (letters, ascending) to its count.
std::string counts(int transactions, const std::vector<std::pair<std::string, int>>& sets) {
  std::string out = "# transactions=" + std::to_string(transactions) + " prevalence=1.0000\n";
  out += "# map_card=4\n0 10\n1 11\n2 12\n3 13\n";
  for (std::size_t size = 1; size <= 4; ++size) {
    std::string lines;
    int card = 0;
    for (const auto& [set, count] : sets) {
      if (set.size() != size) continue;
      for (char c : set) lines += "0 " + std::to_string(c - 'a') + " ";
      lines += std::to_string(count) + "\n";
      ++card;
    }
    if (card)
      out += "# size=" + std::to_string(size) + " card=" + std::to_string(card) + "\n" + lines;
  }
  return out;
}

testing_support::ProgramRun rules(const std::string& countsText,
                                  std::vector<std::string> args = {}) {
  std::vector<std::string> argv = {program("rulemaker")};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, countsText);
}

TEST(Rulemaker, KeepsConfidentRulesThatBeatTheirRhs) {
  auto run = rules(counts(200, {{"a", 50}, {"b", 100}, {"ab", 40}}));
  ASSERT_EQ(run.status, 0) << run.err;
  // a -> b at 80 %; b -> a at 40 % is below the threshold.
  EXPECT_EQ(run.out, "1\t1\t20.0000\t 80.00\t 50.00\t{0 10}\t{0 11}\n");
  run = rules(counts(200, {{"a", 50}, {"b", 100}, {"ab", 40}}), {"-pred", "30"});
  // Sorted by LHS size, then by RHS.
  EXPECT_EQ(run.out,
            "1\t1\t20.0000\t 40.00\t 25.00\t{0 11}\t{0 10}\n"
            "1\t1\t20.0000\t 80.00\t 50.00\t{0 10}\t{0 11}\n");
  // Below the RHS's own prevalence a rule goes, filter or not.
  run = rules(counts(200, {{"a", 50}, {"b", 190}, {"ab", 45}}), {"-nofilter"});
  EXPECT_EQ(run.out, "");
}

TEST(Rulemaker, FilterDropsRulesThatAGeneralRuleCovers) {
  auto file = [](int abc) {
    return counts(
        2000,
        {{"a", 500}, {"b", 1000}, {"c", 600}, {"ab", 400}, {"ac", 400}, {"bc", 450}, {"abc", abc}});
  };
  const std::string covered = "2\t1\t16.0000\t 80.00\t 50.00\t{0 10 0 12}\t{0 11}\n";
  EXPECT_EQ(rules(file(320)).out.find(covered), std::string::npos);  // a -> b has 80 % too
  EXPECT_NE(rules(file(320), {"-nofilter"}).out.find(covered), std::string::npos);
  EXPECT_NE(rules(file(324)).out.find("{0 10 0 12}\t{0 11}\n"), std::string::npos);  // 81 %
}

TEST(Rulemaker, FilterComparesWholeRhsSets) {
  // {a} -> {b, c} is stored with 90 %; {b, c} is the 2-set at the position that d has among
  // the 1-sets, which must not make it cover {a, b, c} -> {d} at 67 %.
  const std::string file = counts(1000, {{"a", 500},
                                         {"b", 500},
                                         {"c", 500},
                                         {"d", 400},
                                         {"ab", 460},
                                         {"ac", 460},
                                         {"ad", 300},
                                         {"bc", 460},
                                         {"bd", 300},
                                         {"cd", 300},
                                         {"abc", 450},
                                         {"abd", 300},
                                         {"acd", 300},
                                         {"bcd", 300},
                                         {"abcd", 300}});
  auto run = rules(file, {"-rhs", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\t{0 10}\t{0 11 0 12}\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\t{0 10 0 11 0 12}\t{0 13}\n"), std::string::npos) << run.out;
  // "-iters 3" stops before the 4-sets.
  run = rules(file, {"-rhs", "2", "-iters", "3"});
  EXPECT_EQ(run.out.find("{0 10 0 11 0 12}"), std::string::npos);
}

TEST(Rulemaker, SkipsSplitsWhoseSideIsMissing) {
  // The file lacks the 1-set {b}: a -> b cannot be rated, b's side is skipped.
  auto run = rules(counts(100, {{"a", 50}, {"c", 60}, {"ab", 40}, {"ac", 40}}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.find("{0 11}"), std::string::npos);
  EXPECT_NE(run.out.find("{0 10}\t{0 12}"), std::string::npos);
}

TEST(Rulemaker, Notations) {
  std::string file =
      "# transactions=10 prevalence=1.0000\n# map_card=3\n0 0\n1 105\n2 4\n"
      "# size=1 card=3\n0 0 9\n0 1 9\n0 2 9\n# size=2 card=2\n0 0 0 1 9\n"
      "0 1 0 2 9\n# size=3 card=1\n0 0 0 1 0 2 9\n";
  auto run = rules(file, {"-txlate"});
  EXPECT_NE(run.out.find("\t<A>\t<BAF>\n"), std::string::npos) << run.out;
  run = rules(file, {"-nolevels", "-sep", "TAB", "-nofilter"});
  EXPECT_NE(run.out.find("\t<0>\t<105>\t<4>\n"), std::string::npos) << run.out;
  run = rules(file, {"-rnum"});
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("Rules of size 2"), std::string::npos);
}

TEST(Rulemaker, BadCountsFilesAndOptions) {
  const std::string good = counts(200, {{"a", 50}, {"b", 100}, {"ab", 40}});
  struct {
    std::string input;
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {"", {}, 1, "Counts file is empty"},
      {good.substr(0, good.find("0 0 0 1")), {}, 1, "ends inside the section of size 2"},
      {good.substr(0, good.size() - 3), {}, 1, "cut pattern line"},
      {good.substr(0, good.size() - 3) + "0\n", {}, 1, "count outside 1 to the transactions"},
      // Cut inside the last count ("40" to "4") or in the header: no line feed ends the file.
      {good.substr(0, good.size() - 2), {}, 1, "its last line is cut"},
      {"# transactions=200 prevalence=1.00", {}, 1, "its last line is cut"},
      {"# transactions=4 prevalence=1.0000\n", {}, 0, ""},
      {good, {"-lhs", "0"}, 1, "Maximum number of LHS items in [1, 31]%"},
      {good, {"-iters", "11"}, 1, "Maximum iterations expected in [1, 10]"},
      {good, {"-rsort", "6"}, 1, "Number of sort fields not in [1, 5]"},
      {good, {"-pred", "0.5"}, 0, "Predictability threshold not in [1, 100]%"},
      {good, {"-counts", "/nonexistent/c"}, 1, "/nonexistent/c: No such file"},
      // A set that repeats an item, and an item id past 32 bits, which would read as another.
      {"# transactions=4 prevalence=1.0000\n# map_card=1\n0 5\n# size=1 card=1\n0 0 3\n"
       "# size=2 card=1\n0 0 0 0 2\n",
       {},
       1,
       "line 7: the pattern holds an item more than once"},
      {"# transactions=4 prevalence=1.0000\n# map_card=1\n0 4294967296\n",
       {},
       1,
       "line 3: item id outside 0 to 2147483647"},
      // Nor may two indexes stand for one item: the set {0 1} would hold item 5 twice.
      {"# transactions=4 prevalence=1.0000\n# map_card=2\n0 5\n1 5\n# size=1 card=2\n0 0 3\n"
       "0 1 3\n# size=2 card=1\n0 0 0 1 2\n",
       {},
       1,
       "line 4: the item map gives an item id twice"},
      {good, {"-rule", "/dev/full"}, 1, "No space left"},
  };
  for (const auto& c : cases) {
    auto run = rules(c.input, c.args);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << ": " << run.err;
  }
}

TEST(Glossify, RewritesItemsAsIdsPathsAndDescriptions) {
  Scratch s;
  base::BeWriter map;
  for (std::uint16_t v : {0x0003, 0x0100, 0x0001, 0x0002}) map.u16(v);
  s.write("map", std::string(map.view()));
  const std::string longName(2000, 'x');
  s.write("d0", "milk\n" + longName + "\n");
  s.write("d1", "l1-0\nl1-1\nl1-2\nl1-3\n");
  s.write("d2", "l2-0\nl2-1\nl2-2\n");
  const std::string input = "# a comment\n2\t1\t2.5000\t 80.00\t 10.00\t{0 0 0 1}\t{1 3}\n";
  auto glossify = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = {program("glossify")};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, input);
  };
  const std::string start = "2\t1\t2.5000\t 80.00\t 10.00\t";
  auto run = glossify({"-rule", "IX"});
  EXPECT_EQ(run.out, start + "0+1\t3\n");
  run = glossify({"-rule", "sd", "-map", "3", "2", "2", s.file("map")});
  EXPECT_EQ(run.out, start + "256 | 3 | 0+2 | 1 | 1\t3\n") << run.err;
  run = glossify({"-map", "3", "2", "2", s.file("map"), "-lvldesc", "0", s.file("d0"), "-lvldesc",
                  "1", s.file("d1"), "-sep", "spc"});
  EXPECT_EQ(run.out, start + "256 | l1-3 | milk 2 | l1-1 | " + longName + "\tl1-3\n") << run.err;
  run = glossify({});  // no map, no descriptions: ids
  EXPECT_EQ(run.out, start + "0+1\t3\n");
}

TEST(Glossify, Failures) {
  auto run = runProgram({program("glossify")}, "# only\n# comments\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  // The line is named by its number in the file, comments and blank lines counted.
  run = runProgram({program("glossify")},
                   "# rules\n\n1\t1\t5.0000\t 80.00\t 10.00\t{0 1}\t{0 2}\n"
                   "2\t1\t2.5000\t 80.00\t 10.00\t{0 0 0 1}\t{1 3");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Rules file, line 4: the line does not hold a rule in level pairs: "
                         "\"2\t1\t2.5000"),
            std::string::npos)
      << run.err;
  run = runProgram({program("glossify"), "-map", "5", "1", "1", "1", "1", "f"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(">>! # aggregation levels cannot be greater than 4\n [option_format]"),
            std::string::npos);
  Scratch empty;
  run = runProgram({program("glossify"), "-map", "2", "2", empty.write("map", "")},
                   "1\t1\t1.0\t1.0\t1.0\t{0 5}\t{0 6}\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no record in the hierarchy map"), std::string::npos);
}

TEST(RulesPrograms, NameTheStandardInputWhenItCannotBeRead) {
  // A directory on the standard input: reading it fails.
  for (const char* name : {"rulemaker", "glossify"}) {
    auto run = runProgram({"/bin/sh", "-c", "exec \"$0\" <\"$1\"", program(name), "/"});
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_EQ(run.err, "standard input: Is a directory\n") << name;
  }
}

}  // namespace
