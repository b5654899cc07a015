/*
 * Checks the job parser by itself, calling parseJob on text literals, with no client or server.
 * One test parses a single job that has every section and compares the fields of the result with
 * what the text says. The other goes through a table of texts that must fail, each paired with a
 * fragment its error message must contain. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "companions/ferrant/Job.h"

namespace {

using namespace ferrant;

TEST(JobParser, ReadsTheSectionsTheClientWrites) {
  auto job = parseJob(
      "Veldrun 2.0\n# input section\ninput {\n\tVeldrun_schema_file \"s.schema\";\n}\n"
      "# end of input section\n\nprocessing {\n    date format = \"%V1\";\n"
      "    drop column `a`, `b c`;\n\tcast `d` to int;\n    rename column `d` to be `e`;\n"
      "    random select percent 12.5 seed 7;\n    random select 10;\n"
      "    key string `K` {\"lo\", \"hi\"};\n    key `K` `b` = bin `a` thresholds ( 2.5 );\n"
      "    random select 3 seed -18;\n    random select percent 50 seed -2147483648;\n}\n\n"
      "# output section\n\noutput {\n\tascii file \"o.data\";\n keep_no_return file;\n}\n\n");
  ASSERT_TRUE(job) << job.message();
  EXPECT_EQ(job->schemaFile, "s.schema");
  // The processing section has ten statements but gives eight entries: the date format and the key
  // string take none, so drop is 0 and the bin is 5. The count is asserted because the lookups by
  // index would otherwise run past the end.
  ASSERT_EQ(job->statements.size(), 8u);
  // Any 32-bit seed the client writes, a negative one with its sign.
  EXPECT_EQ(std::get<RandomSelect>(job->statements[6]).seed, -18);
  // The magnitude 2147483648 is one more than a positive 32-bit int can hold, so this seed is
  // valid only with its sign; the same digits without it are refused as an overflow in the next
  // test.
  EXPECT_EQ(std::get<RandomSelect>(job->statements[7]).seed, INT32_MIN);
  EXPECT_EQ(std::get<BinColumn>(job->statements[5]).thresholds, std::vector<double>{2.5});
  // The bin statement names only its key `K`; the two labels come from the key string declared
  // before it. One threshold makes two bins, hence two labels.
  EXPECT_EQ(std::get<BinColumn>(job->statements[5]).labels.size(), 2u);
  EXPECT_EQ(std::get<DropColumns>(job->statements[0]).names,
            (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(std::get<CastColumn>(job->statements[1]).typeWord, "int");
  EXPECT_EQ(std::get<RenameColumn>(job->statements[2]).to, "e");
  auto sample = std::get<RandomSelect>(job->statements[3]);
  EXPECT_TRUE(sample.percent);
  // 12.5 has an exact binary form, so comparing for equality needs no tolerance.
  EXPECT_EQ(sample.amount, 12.5);
  EXPECT_EQ(sample.seed, 7);
  EXPECT_FALSE(std::get<RandomSelect>(job->statements[4]).seed);
  EXPECT_EQ(job->outputFile, "o.data");
  EXPECT_TRUE(job->keep);
}

TEST(JobParser, RefusesWhatItDoesNotRun) {
  struct Case {
    const char* text;
    const char* says;
  };
  // In the monthly bin case the bounds fall on January 31, the ends of February and March, and one
  // in late April past the end: four bounds, so five bins for four labels.
  const Case cases[] = {
      {"include \"/etc/passwd\";", "include"},
      {"sinclude \"x\";", "sinclude"},
      {"input { }", "no schema file"},
      {"processing { execute \"rm\"; }", "syntax error"},
      {"processing { key string `K` {\"a\", \"b\"}; key `K` `c` = bin `a` thresholds ( "
       "\"1/1/2000\", \"1/1/1999\" ); }",
       "thresholds are not valid"},
      {"processing { key string `K` {\"a\"}; key `K` `c` = bin `a` thresholds ( 1 ); }",
       "one label more"},
      // Even bins make the bins their labels name: here one at or below the start, one above.
      {"processing { key `c` = bin `a` start 1 end 0 binsize 1 labels { \"a\" }; }",
       "1 labels for 2 bins"},
      {"processing { key `c` = bin `d` start \"01/31/2000 00:00:00\" end \"04/03/2000 00:00:00\" "
       "binsize 1 months labels { \"a\", \"b\", \"c\", \"d\" }; }",
       "4 labels for 5 bins"},
      {"processing { select if ; }", "expression expected"},
      {"processing { random select 5 seed 2147483648; }", "overflow"},
      {"processing { eval int`x` = 1 }", "unterminated"},
      {"processing { random select percent 101; }", "range"},
      {"output { ascii file \"o.data\" }", "\";\""},
      {"run_flat ifile = tmpfile;", "column name expected"},
      {"run_flat ofile = \"b.bin\" { }", "needs"},
      {"run_assoc { prevalence = 0; input_binary = \"b\"; }", "needs"},
      {"run_assoc { sort_order = \"4 RHS Nope\"; }", "Nope"},
      {"run_inducer Veldrun_schema_file = \"o.schema\";", "run_inducer"},
      {"processing { `c` = score(\"t.class\"); }", "\"label_val\" expected"},
      {"processing { { ( `a`, `b`) = aggregate `x`sum distribute } group by TRUE; }",
       "distributed by a column"},
      {"processing { { ( `a`) = aggregate `x`sum distribute index by `i`, index by `j`, index "
       "by `k` } group by TRUE; }",
       "at most two"},
      {"processing { key `c` = bin `d` start \"1/1/2000\" end \"1/1/2001\" binsize 1.5 months "
       "labels { \"a\" }; }",
       "whole numbers"},
  };
  for (const Case& c : cases) {
    auto job = parseJob(c.text);
    // A text that parses ends the whole test here, leaving later cases unchecked, while a wrong
    // message is only recorded and the loop goes on.
    ASSERT_FALSE(job) << c.text;
    EXPECT_NE(job.message().find(c.says), std::string::npos) << c.text << ": " << job.message();
  }
}

}  // namespace
