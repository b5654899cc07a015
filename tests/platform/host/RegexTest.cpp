#include <gtest/gtest.h>

#include "platform/host/Regex.h"

namespace {

TEST(Regex, MatchesAndReportsGroups) {
  auto re = host::Regex::compile("^([a-z]+)-([0-9]+)?$");
  ASSERT_TRUE(re.ok()) << re.message();
  EXPECT_EQ(re->groupCount(), 2u);
  std::vector<host::Regex::Span> groups;
  ASSERT_TRUE(re->search("sales-2026", groups));
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[1].position, 0u);
  EXPECT_EQ(groups[1].length, 5u);
  EXPECT_EQ(groups[2].position, 6u);
  ASSERT_TRUE(re->search("sales-", groups));
  EXPECT_EQ(groups[2].position, std::string::npos);
  EXPECT_FALSE(re->search("Sales-1"));
}

TEST(Regex, CaseAndSyntaxOptions) {
  auto folded = host::Regex::compile("abc", host::Regex::Extended, true);
  ASSERT_TRUE(folded.ok());
  EXPECT_TRUE(folded->search("xABCx"));
  auto basic = host::Regex::compile("a+", host::Regex::Basic);
  ASSERT_TRUE(basic.ok());
  EXPECT_TRUE(basic->search("a+"));
  EXPECT_FALSE(basic->search("aa"));
}

TEST(Regex, ABadPatternIsAnErrorNamingIt) {
  auto re = host::Regex::compile("(unclosed");
  ASSERT_FALSE(re.ok());
  EXPECT_NE(re.message().find("(unclosed"), std::string::npos);
}

}  // namespace
