#pragma once
// One input of the lexer: a file read line by line, or a string that is one long line whose
// newlines are white space (a new line starts only after a comment).

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>

#include "config/CfLex.h"

namespace config {

struct CfLex::Input {
  bool isFile = true;
  std::string name;
  std::FILE* file = nullptr;  // a file's stream; the standard input is not closed
  bool closeFile = false;
  dev_t device = 0;  // which file it is, to find an include of a file being read
  ino_t inode = 0;
  std::string text;           // file: the current line; string: the whole copy
  std::size_t lineStart = 0;  // where the current line begins in `text`
  std::size_t cursor = 0;
  std::size_t tokenStart = 0;
  std::optional<std::string> directory;
  int lineNumber = 0;
  bool atLineStart = false;

  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() {
    if (closeFile && file) std::fclose(file);
  }

  /// A string's next line: the text after the next newline. False at its end.
  bool nextStringLine() {
    std::size_t newline = text.find('\n', cursor);
    if (newline == std::string::npos) return false;
    lineStart = newline + 1;
    return true;
  }
};

}  // namespace config
