/*
 * Exercises the file helpers in base against real files, links, pipes and devices. Replacing
 * writers are checked for what they leave under the target's name and beside it, both after a
 * commit and when dropped. Plain writers must report a failure by the time they finish, and
 * readers must keep to their size and line limits without waiting on special files. Tests on the
 * standard input swap the descriptor of the whole process and put it back afterwards.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "base/Files.h"
#include "support/TestSupport.h"

namespace {

using testing_support::Scratch;
using testing_support::slurp;

// Hidden names are kept in the set, so a temporary file left beside a target makes the comparison
// fail.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (dirent* e = ::readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
  ::closedir(d);
  return names;
}

TEST(ReplacingFile, ReplacesTheTargetKeepingItsModeAndLeavesNothingBeside) {
  Scratch dir;
  std::string target = dir.write("data.txt", "old");
  // The new contents must end up with this mode, even though replacing a file normally brings in a
  // new one with a mode of its own.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

  ASSERT_TRUE(base::replaceFile(target, "new contents").ok());
  EXPECT_EQ(slurp(target), "new contents");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"data.txt"});
}

TEST(ReplacingFile, ADroppedWriterLeavesTheTargetAsItWas) {
  Scratch dir;
  std::string target = dir.write("data.txt", "precious");
  {
    auto file = base::ReplacingFile::open(target);
    ASSERT_TRUE(file.ok());
    // There is no commit before the scope ends, so the destructor has to discard what was written.
    file->write("half a new vers");
  }
  EXPECT_EQ(slurp(target), "precious");
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"data.txt"});
}

TEST(ReplacingFile, FailuresAreReportedWithThePath) {
  Scratch dir;
  auto missingDir = base::ReplacingFile::open(dir.file("no/such/dir/file"));
  ASSERT_FALSE(missingDir.ok());
  EXPECT_NE(missingDir.message().find("no/such/dir/file"), std::string::npos);

  auto directory = base::ReplacingFile::open(dir.path());
  ASSERT_FALSE(directory.ok());
  EXPECT_NE(directory.message().find("directory"), std::string::npos);
}

TEST(ReplacingFile, ALinkStaysALinkAndAnOutputDeviceIsWrittenInPlace) {
  Scratch dir;
  std::string real = dir.write("real.txt", "old");
  std::string link = dir.file("link.txt");
  // The link is relative, so it has to be resolved from its own directory and not from the one the
  // test runs in.
  ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
  ASSERT_TRUE(base::replaceFile(link, "through the link").ok());
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(slurp(real), "through the link");

  ASSERT_TRUE(base::replaceFile("/dev/null", "discarded").ok());
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device must not be replaced by a file";
}

TEST(ReplacingFile, LongNamesFitTheHiddenNameBesideThem) {
  Scratch dir;
  // Linux file systems commonly allow 255 bytes in a name. With 250 taken, a temporary name built
  // by adding more than five bytes to the target's would be refused.
  std::string target = dir.file(std::string(250, 'n'));
  ASSERT_TRUE(base::replaceFile(target, "long").ok());
  EXPECT_EQ(slurp(target), "long");
}

// A file put in place unsynced stays whole under its name while its sync runs; a sync that
// cannot be made (the file has gone) fails with the path when it is waited for.
TEST(BackgroundSync, TheFileStaysReadableAndAFailureNamesThePath) {
  Scratch dir;
  std::string target = dir.file("out.schema");
  {
    // Without a sync at commit, the file is under its final name at once and flushing it is left
    // to the BackgroundSync below.
    auto file = base::ReplacingFile::open(target, base::Replace::anyFile, base::Sync::none);
    ASSERT_TRUE(file.ok());
    file->write("schema");
    ASSERT_TRUE(file->commit().ok());
  }
  base::BackgroundSync sync = base::BackgroundSync::start(target);
  EXPECT_EQ(slurp(target), "schema");
  EXPECT_TRUE(sync.wait().ok());
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"out.schema"});

  // Starting on a missing file does not report anything yet. The error is kept until wait(), so a
  // caller that skips the wait would not learn of it.
  base::BackgroundSync gone = base::BackgroundSync::start(dir.file("gone.schema"));
  base::Status failed = gone.wait();
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.message().find("gone.schema"), std::string::npos) << failed.message();
}

// Pieces of a buffer's size or more go out past the buffer: in their place among the small ones.
TEST(FileWriter, SmallAndLargePiecesKeepTheirOrder) {
  Scratch dir;
  std::string path = dir.file("out");
  std::string expected;
  {
    base::FileWriter w(base::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)),
                       path);
    // The sizes lie on both sides of 65536 and hit it exactly, with a single put() after each
    // piece to leave something in the buffer.
    for (std::size_t size : {3, 1 << 16, 5, 70000, 1 << 16, 1}) {
      // The letter depends on the length so far, so a piece out of place is noticed: the first is
      // made of 'a', the second starts at length 4 and is made of 'e'.
      std::string piece(size, static_cast<char>('a' + expected.size() % 26));
      expected += piece;
      w.write(piece);
      w.put('!');
      expected += '!';
    }
    ASSERT_TRUE(w.finish().ok());
  }
  // A plain truth check keeps a failure from printing two strings of about 200 KB each.
  EXPECT_TRUE(slurp(path) == expected);
}

TEST(FileWriter, AFullDiskIsAFailureNotASilentLoss) {
  base::UniqueFd fd(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  base::FileWriter w(std::move(fd), "/dev/full");
  // The write itself returns nothing that is checked here. An error met on the way has to be
  // remembered and handed out by finish().
  w.write(std::string(200000, 'x'));
  base::Status s = w.finish();
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find("/dev/full"), std::string::npos);
}

TEST(TempFile, RemovesItselfUnlessKept) {
  Scratch dir;
  std::string dropped, kept;
  {
    // Both files ask for the same prefix, suffix and directory, so the part between must make the
    // names differ.
    auto a = base::TempFile::create("job-", ".server-query", dir.path());
    auto b = base::TempFile::create("job-", ".server-query", dir.path());
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a->path(), b->path());
    EXPECT_TRUE(a->path().ends_with(".server-query"));
    dropped = a->path();
    kept = b->path();
    b->keep();
  }
  // The directory and its slash are cut from the kept path, as entries() gives bare names.
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{kept.substr(dir.path().size() + 1)});
  EXPECT_NE(::access(dropped.c_str(), F_OK), 0);
}

TEST(ReplacingFile, RegularOnlyNeverOpensAFifoOrADevice) {
  Scratch dir;
  const std::string fifo = dir.file("fifo");
  // O_NONBLOCK lets the read end open although nobody is writing; without it the test would stop
  // here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader is there, so a write that opened the FIFO would not wait but leave bytes in it.
  base::UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader.valid());
  const std::string device = dir.file("device");
  ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat("/dev/null", &before), 0);
  for (const std::string& target : {fifo, device}) {
    base::Status written = base::replaceFile(target, "secret", base::Replace::regularOnly);
    ASSERT_FALSE(written.ok()) << target;
    EXPECT_EQ(written.message(), "cannot write \"" + target + "\": it is not a regular file");
  }
  char byte;
  // Zero means that no writer has the FIFO open and -1 that nothing can be read. Either way, no
  // byte of the secret got in.
  EXPECT_LE(::read(reader.get(), &byte, 1), 0);
  struct stat after {};
  ASSERT_EQ(::stat("/dev/null", &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"device", "fifo"}));
  // A regular file behind a link is still replaced.
  dir.write("real", "old");
  ASSERT_EQ(::symlink("real", dir.file("link").c_str()), 0);
  ASSERT_TRUE(base::replaceFile(dir.file("link"), "new", base::Replace::regularOnly).ok());
  EXPECT_EQ(slurp(dir.file("real")), "new");
}

TEST(OpenRegularFile, OpensOnlyRegularFilesAndNeverWaits) {
  Scratch dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::mkdir(dir.file("sub").c_str(), 0700);
  struct Case {
    std::string path;
    // The code is the system's errno, or 0 where the file opened or was found but is refused for
    // its kind, with no system error behind it.
    int code;
    std::string reason;
  };
  const Case cases[] = {
      {fifo, 0, "it is not a regular file"},  // no writer: an open that waited would hang here
      {"/dev/zero", 0, "it is not a regular file"},
      {dir.file("sub"), EISDIR, "it is a directory"},
      {dir.file("gone"), ENOENT, "No such file or directory"},
  };
  for (const Case& c : cases) {
    auto opened = base::readRegularFile(c.path);
    ASSERT_FALSE(opened.ok()) << c.path;
    EXPECT_EQ(opened.error().code, c.code) << c.path;
    EXPECT_EQ(opened.message(), "cannot open \"" + c.path + "\": " + c.reason);
  }
  EXPECT_EQ(base::readRegularFile(dir.write("plain", "text")).value(), "text");
}

TEST(ReadRegularFile, ReadsUpToItsLimitAndNoFurther) {
  Scratch dir;
  std::string path = dir.write("ten", "0123456789");
  // The limit itself is allowed: ten bytes pass with 10 and fail with 9.
  EXPECT_EQ(base::readRegularFile(path, 10).value(), "0123456789");
  auto over = base::readRegularFile(path, 9);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.message(), "cannot read \"" + path + "\": it holds more than 9 bytes");
  // A file that grows past what it claimed is cut at the limit all the same.
  EXPECT_FALSE(base::readRegularFile("/proc/self/maps", 16).ok());
}

/// What base::readFile("-") makes of `input` arriving on the standard input through a pipe.
base::Result<std::string> readPiped(const std::string& input, std::size_t limit,
                                    std::size_t longestLine = 0) {
  int pipeFds[2];
  EXPECT_EQ(::pipe(pipeFds), 0);
  // The copy of the standard input is needed to restore it below, or later tests would read from
  // this pipe.
  base::UniqueFd reader(pipeFds[0]), writer(pipeFds[1]), saved(::dup(STDIN_FILENO));
  // A pipe holds only a limited amount, so a large input has to be written by a second thread
  // while this one reads. Writing it all first would block for good.
  std::thread feed([&] {
    for (std::size_t at = 0; at < input.size();) {
      ssize_t n = ::write(writer.get(), input.data() + at, input.size() - at);
      if (n <= 0) break;  // the reader stopped early
      at += static_cast<std::size_t>(n);
    }
    // Closing the write end is what gives the reader its end of input.
    writer.reset();
  });
  ::dup2(reader.get(), STDIN_FILENO);
  // After this the standard input is the only read end left, so restoring it closes the pipe for
  // reading. With another copy open, a feeder blocked on a full pipe would never wake and the join
  // would hang.
  reader.reset();
  auto text = base::readFile("-", limit, longestLine);
  ::dup2(saved.get(), STDIN_FILENO);  // the pipe's last reader goes: a writer still busy stops
  feed.join();
  return text;
}

TEST(ReadFile, StandardInputIsHeldInNoMoreThanItsLimit) {
  // 200,000 bytes come in reads of 64 KB; doubling the room would hold 262,144.
  const std::string input(200000, 'x');
  auto text = readPiped(input, input.size());
  ASSERT_TRUE(text.ok()) << text.message();
  EXPECT_EQ(*text, input);
  EXPECT_LE(text->capacity(), input.size());
  // With the limit one byte below the input, the very last byte must cause the refusal.
  auto over = readPiped(input, input.size() - 1);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.message(), "cannot read \"-\": it holds more than 199999 bytes");
}

TEST(ReadFile, ALineOverTheLongestIsRefusedAsSoonAsItHasCome) {
  // The line bound counts a line's bytes without its line feed, also across reads.
  std::string lines = "ab\n" + std::string(100000, 'y') + "\n";
  EXPECT_TRUE(readPiped(lines, 1 << 20, 100000).ok());
  // The second line has 100000 bytes, more than one read of 64 KB brings, so its length has to be
  // carried from read to read.
  auto longer = readPiped(lines, 1 << 20, 99999);
  ASSERT_FALSE(longer.ok());
  EXPECT_EQ(longer.message(), "cannot read \"-\": line 2 is longer than 99999 bytes");
  // A device that never ends is refused at the line bound, long before the size limit.
  base::UniqueFd device(::open("/dev/zero", O_RDONLY)), saved(::dup(STDIN_FILENO));
  ::dup2(device.get(), STDIN_FILENO);
  auto endless = base::readFile("-", base::kTextLimit, 4096);
  ::dup2(saved.get(), STDIN_FILENO);
  ASSERT_FALSE(endless.ok());
  EXPECT_EQ(endless.message(), "cannot read \"-\": line 1 is longer than 4096 bytes");
}

TEST(ReadFile, NamesTheMissingFile) {
  auto r = base::readFile("/nonexistent/veldrun");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find("/nonexistent/veldrun"), std::string::npos);
}

}  // namespace
