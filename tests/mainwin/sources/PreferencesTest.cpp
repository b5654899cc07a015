// The preferences file: reading line by line as the format allows, writing owner-only beside the
// old file, and the start-up read that creates a missing file.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "base/Messages.h"
#include "mainwin/sources/Preferences.h"
#include "support/TestSupport.h"

namespace {

using mainwin::Preferences;

/// Collects the errors that the message layer is given.
struct Errors : ConsoleFrontend {
  std::vector<std::string> seen;
  void showError(const std::string& text) override { seen.push_back(text); }
  // setFrontend hands back the front end it replaces, which the destructor restores so that the
  // message layer is not left pointing at this object.
  Errors() { previous = setFrontend(this); }
  ~Errors() override { setFrontend(previous); }
  Frontend* previous = nullptr;
};

// The mask drops the file type and keeps the permission bits along with setuid, setgid and sticky.
// stat follows links. If it fails, the zeroed structure gives 0.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(Preferences, LinesAreReadAsTheFormatSays) {
  struct Case {
    std::string text;
    Preferences expected;
  };
  // The values differ from those of a new Preferences, so that a line that is ignored can be told
  // from one that resets its setting.
  Preferences base;
  base.restore_on_startup = false;
  base.default_server_name = "old";
  // Builds an expected result as a copy of base with one change, so each row states just what its
  // text alters.
  auto with = [&](auto change) {
    Preferences p = base;
    change(p);
    return p;
  };
  // In the row with the long line, the key and colon take 20 characters and the value 4075, which
  // makes 4095. The login before it is kept, and the password after it is not read.
  const Case cases[] = {
      {"Veldrun 2.0\n", base},
      {"restore_session_on_startup:true\n",
       with([](Preferences& p) { p.restore_on_startup = true; })},
      {"restore_session_on_startup:yes\n", base},
      {"restore_session_on_startup:true \n", base},  // the blank is part of the value
      {"restore_session_on_startup:\t true\n",
       with([](Preferences& p) { p.restore_on_startup = true; })},
      {"default_server_name:\n", with([](Preferences& p) { p.default_server_name.reset(); })},
      {"default_server_login:   anna  \n",
       with([](Preferences& p) { p.default_server_login = "anna  "; })},
      {"default_server_name:host:7001\ndefault_server_password:a:b c\n", with([](Preferences& p) {
         // The first colon ends the key; later ones belong to the value, so a host can carry its
         // port.
         p.default_server_name = "host:7001";
         p.default_server_password = "a:b c";
       })},
      {"no colon here\nDefault_Server_Name:x\nunknown:y\n", base},
      {"default_server_name:a\ndefault_server_name:b",
       with([](Preferences& p) { p.default_server_name = "b"; })},
      // A line of 4095 characters ends the reading; what came before stays.
      {"default_server_login:kept\ndefault_server_name:" + std::string(4075, 'x') +
           "\ndefault_server_password:lost\n",
       with([](Preferences& p) { p.default_server_login = "kept"; })},
  };
  for (const Case& c : cases) {
    Preferences p = base;
    // The text is applied on top of p, so a setting that it does not name keeps its value.
    mainwin::applyPreferencesText(c.text, p);
    EXPECT_EQ(p, c.expected) << c.text;
  }
}

TEST(Preferences, AWrittenFileIsOwnerOnlyReadsBackEqualAndAFailedWriteKeepsTheOld) {
  testing_support::Scratch dir;
  std::string path = dir.file(".veldrun");
  Preferences prefs;
  prefs.restore_on_startup = false;
  prefs.default_server_name = "db.example:7001";
  prefs.default_server_login = "anna";
  // The colon and the blank are written as they are, and come back whole because the line is split
  // at its first colon.
  prefs.default_server_password = "pa:ss word";
  ASSERT_TRUE(mainwin::savePreferences(path, prefs));
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(testing_support::slurp(path),
            "Veldrun 2.0\nrestore_session_on_startup:false\ndefault_server_name:db.example:7001\n"
            "default_server_login:anna\ndefault_server_password:pa:ss word\n");
  Preferences back;
  mainwin::loadPreferences(path, back);
  EXPECT_EQ(back, prefs);

  // An existing file that others could read is rewritten owner-only.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // Saves different contents too, so this is a real rewrite and not just a change of mode.
  ASSERT_TRUE(mainwin::savePreferences(path, Preferences{}));
  EXPECT_EQ(modeOf(path), 0600u);

  // A write that fails part way (the file-size limit here): the error names the file and
  // the old file stays whole.
  std::string before = testing_support::slurp(path);
  {
    Errors errors;
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // The signal's default action would end the process. Ignored, it lets the write fail with an
    // error that the code can report.
    void (*handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    // Lowers the soft limit alone; a process may raise that again up to the hard one. The file's
    // text is far longer than 16 bytes, so it cannot be written whole.
    tiny.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The result is kept and checked after the limit is back, since a failure report going to a
    // file would itself run into the limit.
    bool written = mainwin::savePreferences(path, prefs);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    ::signal(SIGXFSZ, handler);
    EXPECT_FALSE(written);
    ASSERT_EQ(errors.seen.size(), 1u);
    // Compared as a prefix: the reason that follows the path is left open.
    EXPECT_EQ(errors.seen[0].rfind("While opening Switchyard options file for writing,\n"
                                   "Error opening output file \"" +
                                       path + "\"",
                                   0),
              0u)
        << errors.seen[0];
  }
  EXPECT_EQ(testing_support::slurp(path), before);
  std::vector<std::string> left;  // nothing stays beside it
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{".veldrun"});
}

TEST(Preferences, ALinkToADeviceIsNeitherReadNorWrittenNorChanged) {
  testing_support::Scratch dir;
  const std::string path = dir.file(".veldrun");
  // A link is followed by stat and by a plain open, so without a check of the file's kind the
  // device would be read, written or given a new mode.
  ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat("/dev/null", &before), 0);
  Errors errors;
  Preferences prefs;
  prefs.default_server_login = "kept";
  mainwin::loadPreferences(path, prefs);
  EXPECT_EQ(prefs.default_server_login, "kept");
  EXPECT_FALSE(mainwin::savePreferences(path, prefs));
  // One error for the two calls: the save reports, while the load passes over the device without
  // one.
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0],
            "While opening Switchyard options file for writing,\nError opening output file \"" +
                path + "\"\n     cannot write \"" + path + "\": it is not a regular file");
  struct stat after {};
  ASSERT_EQ(::stat("/dev/null", &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode) << "the device keeps its permissions";
}

TEST(Preferences, StartUpCreatesAMissingFileAndLeavesOtherThingsAlone) {
  testing_support::Scratch dir;
  std::string path = dir.file(".veldrun");
  Preferences prefs;
  // Loading a missing file writes one from the current values, here the defaults, with an empty
  // value for each setting that is unset.
  mainwin::loadPreferences(path, prefs);
  EXPECT_EQ(testing_support::slurp(path),
            "Veldrun 2.0\nrestore_session_on_startup:true\ndefault_server_name:\n"
            "default_server_login:\ndefault_server_password:\n");
  EXPECT_EQ(modeOf(path), 0600u);

  // A directory in its place: nothing read, nothing written, a warning and no error.
  std::string other = dir.file("sub");
  ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
  // Installed after the first load, so the list covers the directory and the unreadable file.
  Errors errors;
  prefs.default_server_login = "kept";
  mainwin::loadPreferences(other, prefs);
  EXPECT_EQ(prefs.default_server_login, "kept");
  EXPECT_TRUE(errors.seen.empty());

  // Root could read the file in spite of its mode, and no error would come.
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    mainwin::loadPreferences(path, prefs);
    ASSERT_EQ(errors.seen.size(), 1u);
    EXPECT_EQ(errors.seen[0],
              "While reading Switchyard options file,\nError opening input file \"" + path +
                  "\"\n     Permission denied");
  }

  // The path follows HOME; unset or empty means the current directory.
  const char* home = std::getenv("HOME");
  // Copied, because the pointer from getenv may not outlast the setenv calls below.
  std::string saved = home ? home : "";
  ::setenv("HOME", "/home/anna", 1);
  EXPECT_EQ(mainwin::preferencesPath(), "/home/anna/.veldrun");
  ::setenv("HOME", "", 1);
  EXPECT_EQ(mainwin::preferencesPath(), ".veldrun");
  ::unsetenv("HOME");
  EXPECT_EQ(mainwin::preferencesPath(), ".veldrun");
  // If HOME was unset at the start, it is left unset.
  if (home) ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace
