// CfLex: inputs, lines, keywords, directives and error locations. Tokens are in CfLexTokens.cpp.

#include "config/CfLex.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <utility>

#include "config/CfLexInput.h"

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

void CfLex::closeAll() { inputs_.clear(); }

void CfLex::popInput() {
  if (!inputs_.empty()) inputs_.pop_back();
}

std::optional<std::string> CfLex::getSearchDir() const {
  if (inputs_.empty()) return std::nullopt;
  return inputs_.back()->directory;
}

namespace {

/// Opens a file to read; a directory, which a stream would open and then read as empty, is
/// refused with EISDIR.
std::unique_ptr<std::ifstream> openToRead(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return nullptr;
  }
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!file->is_open()) return nullptr;
  return file;
}

}  // namespace

bool CfLex::pushFile(const std::string& name, bool report) {
  if (name == "-") {
    pushOpened(nullptr, &std::cin, "stdin");
    return true;
  }
  std::optional<std::string> dir = getSearchDir();
  if (dir && !name.empty() && name[0] != '/') {
    std::string joined = *dir;
    if (joined.empty() || joined.back() != '/') joined.push_back('/');
    joined += name;
    if (auto file = openToRead(joined)) {
      std::istream* stream = file.get();
      pushOpened(std::move(file), stream, joined);
      return true;
    }
  }
  auto file = openToRead(name);
  if (!file) {
    int error = errno;
    if (report) _yyerror(name + ": " + std::strerror(error));
    return false;
  }
  std::istream* stream = file.get();
  pushOpened(std::move(file), stream, name);
  return true;
}

void CfLex::pushOpened(std::unique_ptr<std::istream> owned, std::istream* stream,
                       const std::string& name) {
  auto in = std::make_unique<Input>();
  in->isFile = true;
  in->name = name;
  in->owned = std::move(owned);
  in->stream = stream;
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

void CfLex::pushString(std::string_view text) {
  auto in = std::make_unique<Input>();
  in->isFile = false;
  in->text.assign(text.substr(0, text.find('\0')));
  in->atLineStart = true;
  inputs_.push_back(std::move(in));
  hadInput_ = true;
}

bool CfLex::readMore() {
  if (inputs_.empty()) return false;
  if (copyStart_) {
    Input& in = current();
    kept_.append(in.text, *copyStart_, in.cursor - std::min(*copyStart_, in.cursor));
    kept_.push_back('\n');
  }
  while (!inputs_.empty() && !current().nextLine()) inputs_.pop_back();
  if (inputs_.empty()) return false;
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
  if (inputs_.empty())
    return hadInput_ ? "End of input: " + std::string(message) : std::string(message);
  const Input& in = *inputs_.back();
  std::string out = in.isFile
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
  if (reporter_)
    reporter_(message);
  else
    std::cerr << expandError(message) << '\n';
}

}  // namespace config
