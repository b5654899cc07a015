// The path functions of the data-file browser.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mainwin/sources/BrowserPaths.h"
#include "support/TestSupport.h"

namespace {

using namespace mainwin;

// Checks the text functions that take a path apart, the expansion of a leading tilde, and the two
// readability tests, which hand their reason back through a string.
TEST(BrowserPaths, DirectoryAndFileNameOfAPath) {
  const std::pair<const char*, std::optional<std::string>> dirs[] = {
      {"/", "/"}, {"/x", "/"}, {"/a/b/c", "/a/b/"}, {"/a/b/", "/a/b/"}, {"a/b", std::nullopt},
  };
  // A folder comes back with its closing slash. The relative a/b gives nullopt, as there is no
  // leading slash to start from.
  for (const auto& [path, dir] : dirs) EXPECT_EQ(GetDirFromPath(path), dir) << path;
  const std::pair<const char*, const char*> names[] = {
      {"/a/b/c", "c"}, {"/a/b/", ""}, {"abc", "abc"}};
  for (const auto& [path, name] : names) EXPECT_EQ(GetFileName(path), name) << path;
  // The ending decides, even with no name before it.
  for (const char* yes : {"sales.schema", ".schema"}) EXPECT_TRUE(CheckValidFile(yes)) << yes;
  for (const char* no : {"sales.schema.bak", "x", "schema"}) EXPECT_FALSE(CheckValidFile(no)) << no;
  // The slash must come after the first character, so the leading one of /abc does not count.
  EXPECT_TRUE(SlashAfterName("~anna/d"));
  EXPECT_FALSE(SlashAfterName("/abc"));
}

TEST(BrowserPaths, TildeExpansion) {
  // This user is in the password database: "~name" looks there.
  std::string me = testing_support::runProgram({"/usr/bin/id", "-un"}).out;
  // Removes the newline that id prints.
  me.pop_back();
  std::string myHome = GetUserHomeDir(me);
  // An empty home would make the expected paths below wrong, so the test stops here.
  ASSERT_FALSE(myHome.empty());
  struct Case {
    std::string path, home, expanded;
  };
  const Case cases[] = {
      {"~", "/home/anna", "/home/anna"},
      {"~/", "/home/anna", "/home/anna/"},
      {"~/data/sales.schema", "/home/anna", "/home/anna/data/sales.schema"},
      {"~", "/", "/"},  // a home of one character keeps its slash
      {"~/d/", "/", "/d/"},
      {"~/x", "", "~/x"},  // HOME unset or empty: unchanged
      {"~" + me + "/d/", "/elsewhere", myHome + "/d/"},
      {"~" + me, "/elsewhere", myHome},
      {"~nosuchuser-zq/d", "/home/anna", "~nosuchuser-zq/d"},
      {"plain/path", "/home/anna", "plain/path"},
  };
  for (const Case& c : cases) EXPECT_EQ(expandTilde(c.path, c.home), c.expanded) << c.path;
  // The name is cut: of 150 letters 99 remain.
  EXPECT_EQ(GetTildeName("~" + std::string(150, 'u') + "/x"), std::string(99, 'u'));
  EXPECT_EQ(GetTildeName("~/x"), "");
  // The closing slash is dropped, the leading one kept.
  EXPECT_EQ(GetPathAfterTilde("~anna/a/b/"), "/a/b");
  EXPECT_EQ(GetPathAfterTilde("~anna"), "");
}

TEST(BrowserPaths, ReadabilityHandsBackTheSystemsMessage) {
  testing_support::Scratch dir;
  std::string file = dir.write("a.schema", "x");
  // The old text shows that a success empties the string.
  std::string error = "stale";
  EXPECT_TRUE(isReadableFile(file, error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(isReadableFile(dir.file("gone"), error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_TRUE(isReadableDirectory(dir.path() + "/", error));
  EXPECT_FALSE(isReadableDirectory(dir.file("gone") + "/", error));
  EXPECT_EQ(error, "No such file or directory");
  // Root passes permission checks, so the folder without permissions would be readable.
  if (::geteuid() != 0) {
    // Mode 0 shuts the folder; the chmod below opens it again so that the scratch directory can be
    // removed.
    ASSERT_EQ(::mkdir(dir.file("shut").c_str(), 0), 0);
    EXPECT_FALSE(isReadableDirectory(dir.file("shut") + "/", error));
    EXPECT_EQ(error, "Permission denied");
    ::chmod(dir.file("shut").c_str(), 0700);
  }
}

}  // namespace
