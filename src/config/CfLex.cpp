// CfLex: inputs, lines, keywords, directives and error locations. Tokens are in CfLexTokens.cpp.

#include "config/CfLex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

#include "base/Files.h"
#include "config/CfLexInput.h"
#include "fmt/format.h"

namespace config {

CfLex::CfLex(const LexStdTokens& tokens, std::span<const LexKeyword> keywords) : tokens_(tokens) {
  if (!keywords.empty()) pushKeywords(keywords);
}

CfLex::~CfLex() = default;

int CfLex::pushKeywords(std::span<const LexKeyword> table) {
  if (keywords_.size() >= kKeywordDepth) return -1;
  KeywordTable t;
  for (const LexKeyword& k : table) t.tokens.emplace(k.text, k.token);  // the first entry wins
  keywords_.push_back(std::move(t));
  return static_cast<int>(keywords_.size()) - 1;
}

void CfLex::popKeywords() {
  if (!keywords_.empty()) keywords_.pop_back();
}

void CfLex::closeAll() {
  inputs_.clear();
  halted_ = false;
  read_ = 0;
  endedName_.clear();
}

void CfLex::popInput() {
  if (!inputs_.empty()) inputs_.pop_back();
}

std::optional<std::string> CfLex::getSearchDir() const {
  if (inputs_.empty()) return std::nullopt;
  return inputs_.back()->directory;
}

CfLex::TokenPlace CfLex::tokenPlace() const {
  if (inputs_.empty()) return {};
  const Input& in = *inputs_.back();
  return {inputs_.size(), in.lineNumber, in.tokenStart - std::min(in.tokenStart, in.lineStart)};
}

std::string_view CfLex::lineFrom(const TokenPlace& place) const {
  if (inputs_.empty()) return {};
  const TokenPlace now = tokenPlace();
  if (now.depth != place.depth || now.line != place.line) return {};
  const Input& in = *inputs_.back();
  std::string_view line(in.text);
  line = line.substr(std::min(in.lineStart, line.size()));
  line = line.substr(0, line.find_first_of(std::string_view("\0\n", 2)));
  // A string's newlines do not count its lines: the current token is on the line only when it
  // begins before that line's end.
  if (now.column > line.size()) return {};
  return line.substr(std::min(place.column, line.size()));
}

namespace {

/// A file opened to read, or why not: the system's error number, or `notRegular`.
struct Opened {
  std::FILE* file = nullptr;
  int error = 0;
  bool notRegular = false;
};

Opened openToRead(const std::string& path) {
  base::Result<base::Stream> stream = base::openRegularStream(path);
  if (!stream) return {nullptr, stream.error().code, stream.error().code == 0};
  return {stream->release(), 0, false};
}

/// A size as a person reads it: whole gigabytes or megabytes where it is one, else bytes.
std::string sizeText(std::size_t bytes) {
  constexpr std::size_t kMB = std::size_t{1} << 20, kGB = std::size_t{1} << 30;
  if (bytes >= kGB && bytes % kGB == 0) return fmt::format("{} GB", bytes / kGB);
  if (bytes >= kMB && bytes % kMB == 0) return fmt::format("{} MB", bytes / kMB);
  return fmt::format("{} bytes", bytes);
}

}  // namespace

bool CfLex::pushFile(const std::string& name, bool report, bool anyKind) {
  if (inputs_.empty()) closeAll();
  if (name == "-") {
    pushOpened(stdin, false, "stdin");
    return true;
  }
  auto refuse = [this](const std::string& shown) {
    halt(shown + ": it is not a regular file");
    return false;
  };
  std::optional<std::string> dir = getSearchDir();
  if (dir && !name.empty() && name[0] != '/') {
    std::string joined = *dir;
    if (joined.empty() || joined.back() != '/') joined.push_back('/');
    joined += name;
    Opened beside = openToRead(joined);
    if (beside.notRegular) return refuse(joined);
    if (beside.file) return pushChecked(beside.file, joined);
  }
  Opened opened = openToRead(name);
  if (opened.notRegular && anyKind) {
    // Asked for by the caller: a pipe it reads on purpose. The open never waits, a FIFO that
    // no program writes to is refused, and a device is read only as far as the limits go.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int first = EOF;
    if (fd >= 0) {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        // Without a writer a read ends at once; with one it would wait (EAGAIN) or bring a
        // byte, which is put back.
        unsigned char byte = 0;
        ssize_t n = ::read(fd, &byte, 1);
        if (n == 0) {
          ::close(fd);
          halt(name + ": it is a FIFO that no program writes to");
          return false;
        }
        if (n == 1) first = byte;
      }
      (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    opened = fd < 0 ? Opened{nullptr, errno, false} : Opened{::fdopen(fd, "r"), 0, false};
    if (fd >= 0 && !opened.file) {
      opened.error = errno;
      ::close(fd);
    }
    if (opened.file && first != EOF) (void)std::ungetc(first, opened.file);
  }
  if (opened.notRegular) return refuse(name);
  if (!opened.file) {
    if (report) _yyerror(name + ": " + std::strerror(opened.error));
    return false;
  }
  return pushChecked(opened.file, name);
}

bool CfLex::pushChecked(std::FILE* file, const std::string& name) {
  // A file that includes itself, directly or through others, would be opened again and again
  // until no descriptor is left.
  struct stat st {};
  std::size_t files = 0;
  bool again = false;
  if (::fstat(::fileno(file), &st) == 0) {
    for (const auto& in : inputs_) {
      if (!in->isFile) continue;
      ++files;
      again = again || (in->device == st.st_dev && in->inode == st.st_ino);
    }
  }
  if (again || files >= kIncludeDepth) {
    std::fclose(file);
    halt(again ? name + ": included again while it is being read (an include loop)"
               : fmt::format("{}: includes are nested more than {} deep", name, kIncludeDepth));
    return false;
  }
  pushOpened(file, true, name);
  inputs_.back()->device = st.st_dev;
  inputs_.back()->inode = st.st_ino;
  return true;
}

void CfLex::pushOpened(std::FILE* file, bool close, const std::string& name) {
  auto in = std::make_unique<Input>();
  in->isFile = true;
  in->name = name;
  in->file = file;
  in->closeFile = close;
  // Files named by this one are looked up beside it. For a symbolic link that is beside its
  // target: a relative target is taken from the link's own directory.
  std::string located = name;
  struct stat st {};
  if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::string target(1024, '\0');
    ssize_t n = ::readlink(name.c_str(), target.data(), target.size());
    if (n > 0) {
      target.resize(static_cast<std::size_t>(n));
      std::size_t slash = name.rfind('/');
      located = target[0] == '/' || slash == std::string::npos ? target
                                                               : name.substr(0, slash + 1) + target;
    }
  }
  if (std::size_t slash = located.rfind('/'); slash != std::string::npos)
    in->directory = located.substr(0, slash + 1);
  else if (!inputs_.empty())
    in->directory = inputs_.back()->directory;
  inputs_.push_back(std::move(in));
  hadInput_ = true;
}

void CfLex::pushString(std::string_view text, std::string_view name) {
  if (inputs_.empty()) closeAll();
  auto in = std::make_unique<Input>();
  in->isFile = false;
  in->name = name;
  // A named text counts its lines as a file does, from 1.
  if (!name.empty()) in->lineNumber = 1;
  in->text.assign(text.substr(0, text.find('\0')));
  in->atLineStart = true;
  inputs_.push_back(std::move(in));
  hadInput_ = true;
}

void CfLex::halt(std::string_view message) {
  _yyerror(message);
  halted_ = true;
}

void CfLex::refuseLine(Input& in) {
  // The error's place is the line that was being read, shown from its start.
  ++in.lineNumber;
  in.cursor = in.tokenStart = in.lineStart = 0;
}

bool CfLex::readLine(Input& in) {
  in.text.clear();
  in.lineStart = 0;
  bool any = false;
  for (int c; (c = getc_unlocked(in.file)) != EOF;) {
    any = true;
    if (++read_ > limits_.total) {
      refuseLine(in);
      halt(fmt::format("{}: more than {} read, the most one text may bring in", in.name,
                       sizeText(limits_.total)));
      return false;
    }
    if (c == '\n') return true;
    if (in.text.size() >= limits_.line) {
      refuseLine(in);
      halt(fmt::format("{}: line {} is longer than {}", in.name, in.lineNumber,
                       sizeText(limits_.line)));
      return false;
    }
    in.text.push_back(static_cast<char>(c));
  }
  if (std::ferror(in.file)) {
    refuseLine(in);
    halt(in.name + ": " + base::errnoText());
    return false;
  }
  return any;
}

bool CfLex::readMore() {
  if (inputs_.empty() || halted_) return false;
  if (copyStart_) {
    Input& in = current();
    kept_.append(in.text, *copyStart_, in.cursor - std::min(*copyStart_, in.cursor));
    kept_.push_back('\n');
  }
  for (;;) {
    Input& in = current();
    if (in.isFile ? readLine(in) : in.nextStringLine()) break;
    if (halted_) return false;
    if (inputs_.size() == 1 && !in.isFile && !in.name.empty()) {
      endedName_ = in.name;
      // After a last line end the text is on an empty line of its own: the end follows the
      // line before it.
      endedLine_ =
          in.lineStart >= in.text.size() && in.lineNumber > 1 ? in.lineNumber - 1 : in.lineNumber;
    }
    inputs_.pop_back();
    if (inputs_.empty()) return false;
  }
  Input& in = current();
  ++in.lineNumber;
  in.atLineStart = true;
  in.cursor = in.tokenStart = in.lineStart;
  if (copyStart_) copyStart_ = in.lineStart;
  return true;
}

char CfLex::peek(std::size_t ahead) const {
  const Input& in = *inputs_.back();
  std::size_t at = in.cursor + ahead;
  return at < in.text.size() ? in.text[at] : '\0';
}

void CfLex::startCopy() {
  if (!inputs_.empty()) copyStart_ = current().cursor;
}

std::string CfLex::endCopy() {
  if (copyStart_ && !inputs_.empty()) {
    Input& in = current();
    kept_.append(in.text, *copyStart_, in.cursor - std::min(*copyStart_, in.cursor));
    kept_.push_back('\n');
  }
  copyStart_.reset();
  return std::exchange(kept_, {});
}

void CfLex::cancelCopy() {
  copyStart_.reset();
  kept_.clear();
}

std::string CfLex::expandError(std::string_view message) const {
  if (inputs_.empty() && !endedName_.empty())
    return fmt::format("{}: at its end, after line {}:\n\n{}", endedName_, endedLine_, message);
  if (inputs_.empty())
    return hadInput_ ? "End of input: " + std::string(message) : std::string(message);
  const Input& in = *inputs_.back();
  std::string out = in.isFile || !in.name.empty()
                        ? in.name + ": line " + std::to_string(in.lineNumber) + " (near ^):\n\n    "
                        : std::string("In string, (near ^):\n\n    ");
  std::string_view line(in.text);
  line = line.substr(std::min(in.lineStart, line.size()));
  line = line.substr(0, line.find_first_of(std::string_view("\0\n", 2)));
  std::size_t caret = std::min(in.tokenStart - std::min(in.tokenStart, in.lineStart), line.size());
  bool longLine = line.size() > 80;
  std::string excerpt;
  std::size_t from = 0;
  if (longLine && caret >= 41) {
    excerpt = "...";
    from = caret - 40;
  }
  for (std::size_t i = from;; ++i) {
    if (i == caret) excerpt.push_back('^');
    if (i >= line.size()) break;
    if (longLine && excerpt.size() >= 81) {
      excerpt += "...";
      break;
    }
    excerpt.push_back(line[i]);
  }
  return out + excerpt + "\n\n" + std::string(message);
}

void CfLex::_yyerror(std::string_view message) {
  // After a refusal the grammar sees the input end where it stopped: what it says of that end
  // (a syntax error) would only hide the reason.
  if (halted_) return;
  if (reporter_)
    reporter_(message);
  else
    std::cerr << expandError(message) << '\n';
}

}  // namespace config
