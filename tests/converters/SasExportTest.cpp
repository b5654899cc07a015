// SAS names and the SAS program text.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <cctype>
#include <random>
#include <set>

#include "converters/veldrun2sas/SasExport.h"

namespace {

using Names = std::vector<std::string>;

// Each row gives the names and the results expected under the limit of 8. The three customer names
// share their first seven letters, so each keeps `custome` and a digit takes the eighth place:
// custome0, custome1, custome2. A long name with no rival, such as population_density, is only
// cut.
TEST(SasNames, ShortenedGroupsAndCleaning) {
  struct Case {
    Names in, out;
  } cases[] = {
      {{"customer_name", "customer_id", "customer_type"}, {"custome0", "custome1", "custome2"}},
      {{"region"}, {"region"}},
      {{"population_density"}, {"populati"}},
      {{"1st col", "!!!"}, {"_1st_col", "___"}},
      {{"caf\xc3\xa9"}, {"caf__"}},
      // Sales0 would repeat the shortened Sales; it is numbered again.
      {{"Sales", "SALES", "Sales0"}, {"Sales0", "SALES1", "Sales00"}},
  };
  for (const Case& c : cases) EXPECT_EQ(sas::ShortenVarNames(c.in), c.out);

  // Eleven names need numbers up to 10, so the suffix grows to two digits and only six letters are
  // kept: measure_01 becomes measur00 and measure_11 becomes measur10.
  Names measures, expected;
  for (int i = 1; i <= 11; ++i) measures.push_back(fmt::format("measure_{:02}", i));
  for (int i = 0; i <= 10; ++i) expected.push_back(fmt::format("measur{:02}", i));
  EXPECT_EQ(sas::ShortenVarNames(measures), expected);
}

// All but the last two names share seven letters once case is ignored, and three of them already
// look like numbered results, so a number handed out can collide with a name that was given.
TEST(SasNames, ResultsNeverRepeatIgnoringCase) {
  Names in = {"abcdefgh1", "ABCDEFGH2", "abcdefg0", "abcdefg1", "Abcdefg0", "x", "X"};
  Names out = sas::ShortenVarNames(in);
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_LE(out[i].size(), 8u);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(strcasecmp(out[i].c_str(), out[j].c_str()), 0);
  }
}

// The names as the rules read one name at a time: each group found by comparing the name with
// every later one, each repeat numbered again by trying the numbers from the first.
Names ShortenedOneByOne(const Names& names, std::size_t maxLength) {
  // Groups and repeats are judged on this lower-cased beginning. The cast to unsigned char is
  // needed because tolower is undefined for negative char values.
  auto key = [](const std::string& s, std::size_t n) {
    std::string k = s.substr(0, std::min(n, s.size()));
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
  };
  // Pads the number with zeros to w digits: customer_name with keep 7, n 0 and w 1 gives custome0.
  auto numbered = [](const std::string& s, std::size_t keep, std::size_t n, std::size_t w) {
    return fmt::format("{}{:0{}}", s.substr(0, std::min(keep, s.size())), n, w);
  };
  Names out(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A filled slot was numbered as a member of an earlier name's group.
    if (!out[i].empty()) continue;
    // The width comes from the sas code itself. What is worked out afresh here is which names form
    // a group and which numbers they get.
    std::size_t w = sas::UniqueSuffixWidth(i, names, maxLength);
    if (w == 0) out[i] = key(names[i], maxLength).empty() ? "" : names[i].substr(0, maxLength);
    std::size_t n = 0;
    // Starting at i gives the name itself number 0; later members follow in input order.
    for (std::size_t j = i; w > 0 && j < names.size(); ++j)
      if (key(names[j], maxLength - w) == key(names[i], maxLength - w))
        out[j] = numbered(names[j], maxLength - w, n++, w);
  }
  // Second pass: the first holder of a result keeps it and a later repeat is numbered again. The
  // 99 is longer than the results, so whole names are compared.
  std::set<std::string> taken;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (taken.insert(key(out[i], 99)).second) continue;
    bool done = false;
    std::size_t power = 10;
    // Tries one digit, then two, always on the given name and not on its shortened form. In the
    // table above, Sales has already become Sales0, so the given Sales0 tries `Sales0` plus 0 and
    // gets Sales00.
    for (std::size_t w = 1; w < maxLength && !done; ++w, power *= 10)
      for (std::size_t n = 0; n < power && !done; ++n)
        if (std::string c = numbered(names[i], maxLength - w, n, w);
            taken.insert(key(c, 99)).second)
          out[i] = c, done = true;
  }
  return out;
}

TEST(SasNames, ManyNamesGetTheNamesTheRulesGiveAndStayUnique) {
  // Few letters and digits in both cases make long shared beginnings, big groups, short names
  // and names that already end in the numbers a group hands out.
  std::mt19937 random(7);
  const std::string letters = "aAbB01_";
  for (std::size_t maxLength : {8u, 4u}) {
    for (int round = 0; round < 4; ++round) {
      Names names;
      for (int i = 0; i < 1500; ++i) {
        // Lengths run from 1 to 11, below and above both limits. Plain remainders are used because
        // the standard fixes the generator's numbers but not those of its distributions, so the
        // names are the same everywhere.
        std::string name(1 + random() % 11, ' ');
        for (char& c : name) c = letters[random() % letters.size()];
        names.push_back(name);
      }
      Names out = sas::ChopUniqueStr(names, maxLength);
      ASSERT_EQ(out, ShortenedOneByOne(names, maxLength)) << "round " << round;
      std::set<std::string> seen;
      // Checked apart from the comparison, which would also pass if both sides gave the same
      // repeated name.
      for (const std::string& name : out) {
        EXPECT_LE(name.size(), maxLength);
        std::string k = name;
        for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.insert(k).second) << name;
      }
    }
  }
}

TEST(SasNames, NamesFile) {
  EXPECT_EQ(sas::namesFileText({"customer_name", "id"}, {"custome0", "id"}),
            "`customer_name` -> `custome0`\n`id` -> `id`\n");
}

TEST(SasProgram, CarsProgram) {
  // The longest line is 20, and lrecl comes out ten higher, as 30. The false leaves `dsd` out of
  // the infile statement.
  sas::Lengths lengths{{12, 4}, 20, false};
  std::string text = sas::sasProgramText(
      "sasuser.cars", "cars.data", {{"make", "make", true, 12}, {"mpg", "mpg", false, 4}}, lengths);
  EXPECT_EQ(text,
            "data sasuser.cars;\n"
            "attrib make length=$12 label='make';\n"
            "attrib mpg label='mpg';\n"
            "infile 'cars.data' lrecl=30 missover delimiter='09'x;\n"
            "input make $ mpg ??;\n"
            "if make='?' then make=' ';\n"
            "run;\n");
}

TEST(SasProgram, QuotingLabelsBreaksAndEmptyFields) {
  std::vector<sas::ProgramColumn> columns;
  // A string column of width 0 is still declared with length $1, as the first attrib line below
  // shows.
  for (int i = 0; i < 7; ++i) columns.push_back({"c", fmt::format("column_{}", i), true, 0});
  columns[0].fullName = "driver's name";
  columns[1].fullName = std::string(50, 'n');
  sas::Lengths lengths{std::vector<std::int32_t>(7, 0), 6, true};
  std::string text = sas::sasProgramText("lib.set", "it's.data", columns, lengths);
  // A quote inside a quoted SAS text is doubled, in labels and in the file name alike; a single
  // one would end the text early.
  EXPECT_NE(text.find("attrib column_0 length=$1 label='driver''s name';\n"), std::string::npos);
  // The 50-letter name is cut to 40 letters for its label.
  EXPECT_NE(text.find("label='" + std::string(40, 'n') + "';"), std::string::npos);
  EXPECT_NE(text.find("infile 'it''s.data' lrecl=16 dsd missover delimiter='09'x;\n"),
            std::string::npos);
  // 5 + 6 * 11 characters reach the break after the sixth variable.
  EXPECT_NE(text.find("column_5 $\n column_6 $;\n"), std::string::npos);
}

}  // namespace
