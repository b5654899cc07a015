// The table of Help texts: one entry per dialog, each under a key of its own, each naming a
// section that the user guide has.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "support/TestSupport.h"
#include "widgets/DialogHelp.h"

namespace {

/// The headings of the user guide, without their "#" marks.
std::set<std::string> guideHeadings() {
  std::ifstream in(testing_support::sourceDir() + "/docs/user-guide.md");
  std::set<std::string> out;
  for (std::string line; std::getline(in, line);) {
    // "#" marks, at least one blank, then the heading without its trailing blanks.
    const std::size_t marks = line.find_first_not_of('#');
    if (marks == 0 || marks == std::string::npos || line[marks] != ' ') continue;
    const std::size_t start = line.find_first_not_of(' ', marks);
    if (start == std::string::npos) continue;
    out.insert(line.substr(start, line.find_last_not_of(' ') + 1 - start));
  }
  return out;
}

TEST(DialogHelp, EveryDialogsTextNamesASectionOfTheGuide) {
  const std::set<std::string> headings = guideHeadings();
  ASSERT_FALSE(headings.empty());
  std::set<std::string> keys;
  int index = 0;
  for (const vd::DialogHelp& h : vd::dialogHelps()) {
    SCOPED_TRACE(h.key);
    EXPECT_EQ(static_cast<int>(h.topic), index++) << "the entries follow the topics";
    EXPECT_TRUE(keys.insert(h.key).second) << "two dialogs share a key";
    EXPECT_TRUE(headings.contains(h.section)) << "the guide has no section \"" << h.section << "\"";
    const std::string& text = vd::dialogHelpText(h.topic);
    EXPECT_EQ(text.rfind(h.body, 0), 0u);
    EXPECT_NE(text.find("\"" + std::string(h.section) + "\""), std::string::npos);
  }
}

}  // namespace
