// The message layer's free functions, the wrapper and the console frontend.

#include "base/Messages.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Stays alive behind any installed frontend, as setFrontend falls back to it on null.
ConsoleFrontend consoleFrontend;
// Never null: the forwarding functions call through it without a check, and setFrontend keeps it
// so.
Frontend* installed = &consoleFrontend;

std::string copyFor(std::string_view text, int width) {
  return width < 1 ? std::string(text) : wrap_message(text, width);
}

// The text goes out by its size and not as a format, so a '%' in it is plain text. The flush makes
// the line appear at once, even when the stream is buffered.
void writeLine(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

/// Reads at most `limit` characters of one line from the standard input, without its line end;
/// the rest of a longer line stays unread for the next answer, or with `dropRest` is read and
/// dropped. False at end of input or on a read error.
bool readLine(std::string& line, int limit, bool dropRest = false) {
  // One byte more than `limit`, for the terminator that fgets adds.
  std::string buffer(static_cast<std::size_t>(limit) + 1, '\0');
  // On failure `line` keeps its old value, so a caller that must not see stale text clears it
  // itself.
  if (!std::fgets(buffer.data(), limit + 1, stdin)) return false;
  buffer.resize(std::strlen(buffer.c_str()));
  if (!buffer.empty() && buffer.back() == '\n') {
    buffer.pop_back();
  } else if (dropRest) {
    // Also reached when the line has exactly `limit` characters, its line end still unread, or
    // when the input ends without one. With a limit of 254, a line of 300 characters keeps 254 and
    // drops 46.
    for (int c = std::getc(stdin); c != EOF && c != '\n'; c = std::getc(stdin)) {
    }
  }
  line = std::move(buffer);
  return true;
}

/// Reads a password from the terminal on the standard input with echo off.
bool readPasswordFromTerminal(const std::string& prompt, std::string& password) {
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  termios saved{};
  // When the settings cannot be read, the password is still asked for, but the terminal is left as
  // it is and nothing is restored later.
  bool restore = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (restore) {
    termios quiet = saved;
    // Only the echo goes; the terminal's line editing stays as it was set.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    (void)::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  bool got = readLine(password, 254, true);
  if (restore) (void)::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  // The user's Enter was not echoed, so the cursor is moved to a new line here.
  std::fputc('\n', stderr);
  if (!got) password.clear();
  return true;
}

}  // namespace

// The returned pointer is never null and can be passed back later to undo the change. `frontend`
// must live as long as it is installed.
Frontend* setFrontend(Frontend* frontend) {
  Frontend* previous = installed;
  installed = frontend ? frontend : &consoleFrontend;
  return previous;
}

Frontend& frontend() { return *installed; }

// Each break added takes the place of one blank, so the result is as long as `text`. With width 5,
// "aaa bbb ccc" reaches its fifth column at the second word's first letter, goes back to the blank
// before it, and ends as three lines.
std::string wrap_message(std::string_view text, int width) {
  constexpr std::size_t kNone = std::string_view::npos;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  const std::size_t n = text.size();
  // Gives a terminator past the end, since a string_view need not have one and the loop looks one
  // character ahead.
  auto at = [&](std::size_t i) { return i < n ? text[i] : '\0'; };
  std::size_t segment = 0, lastBlank = kNone, i = 0;
  int count = 0;
  // `next` is at most `n`, so the later substr calls stay in range.
  auto restart = [&](std::size_t next) {
    segment = i = next;
    count = 0;
    lastBlank = kNone;
  };
  for (;;) {
    char c = at(i);
    if (c == ' ') lastBlank = i;
    ++count;
    if (c == '\0') {
      out.append(text.substr(segment));
      return out;
    }
    if (c == '\n') {
      out.append(text.substr(segment, i + 1 - segment));
      restart(i + 1);
      continue;
    }
    if (count < width) {
      ++i;
      continue;
    }
    // The line is full. What follows decides whether it can end here or must go back to its last
    // blank.
    char next = at(i + 1);
    if (next == ' ') {
      out.append(text.substr(segment, i + 1 - segment)).push_back('\n');
      restart(i + 2);
    } else if (next == '\n') {
      // Takes the existing line end along, so a line that just fits is not broken at an earlier
      // blank.
      out.append(text.substr(segment, i + 2 - segment));
      restart(i + 2);
    } else if (lastBlank != kNone) {
      out.append(text.substr(segment, lastBlank - segment)).push_back('\n');
      restart(lastBlank + 1);
    } else {
      // A word wider than the line: `count` stays at or above `width`, so each further character
      // is tested and the line ends at the first blank or line end after the word.
      ++i;
    }
  }
}

void report_error_wrapped(std::string_view text, int width) {
  installed->showError(copyFor(text, width));
}
void report_warning_wrapped(std::string_view text, int width) {
  installed->showWarning(copyFor(text, width));
}
void report_status_wrapped(std::string_view text, int width) {
  installed->showStatus(copyFor(text, width));
}
void report_status_non_blocking_wrapped(std::string_view text, int width) {
  installed->showStatusNonBlocking(copyFor(text, width));
}
bool get_response_from_user_wrapped(std::string_view text, int width) {
  return installed->askYesNo(copyFor(text, width));
}
void report_busy_wrapped(std::string_view text, int width) {
  installed->busy(copyFor(text, width));
}

// Width 0 makes copyFor skip the wrapping.
void reportError(std::string_view text) { report_error_wrapped(text, 0); }
void reportWarning(std::string_view text) { report_warning_wrapped(text, 0); }
void reportStatus(std::string_view text) { report_status_wrapped(text, 0); }
void reportStatusNonBlocking(std::string_view text) { report_status_non_blocking_wrapped(text, 0); }
bool getResponseFromUser(std::string_view text) { return get_response_from_user_wrapped(text, 0); }
void reportBusy(std::string_view text) { report_busy_wrapped(text, 0); }
void reportNotBusy() { installed->notBusy(); }

bool getLoginAndPassword(LoginRequest& request) { return installed->askLogin(request); }
void reportStatusToWindow(std::string_view text) { installed->statusToWindow(std::string(text)); }

// ---- Console frontend

void ConsoleFrontend::showError(const std::string& text) { writeLine(stderr, text); }
void ConsoleFrontend::showWarning(const std::string& text) { writeLine(stderr, text); }
void ConsoleFrontend::showStatus(const std::string& text) { writeLine(stdout, text); }
void ConsoleFrontend::showStatusNonBlocking(const std::string& text) { showStatus(text); }

bool ConsoleFrontend::askYesNo(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fputs(" ([y]/n): ", stderr);
  std::fflush(stderr);
  std::string answer;
  if (!readLine(answer, 79)) return true;
  return answer.empty() || (answer[0] != 'n' && answer[0] != 'N');
}

void ConsoleFrontend::busy(const std::string& text) { writeLine(stdout, text); }
// Nothing to undo: busy only prints a line and counts no levels.
void ConsoleFrontend::notBusy() {}

// Only `password` is filled in; the other fields stay as the caller set them. At end of input the
// password is empty and the result is still true.
bool ConsoleFrontend::askLogin(LoginRequest& request) {
  if (::isatty(STDIN_FILENO)) return readPasswordFromTerminal(request.prompt, request.password);
  std::fputs(request.prompt.c_str(), stdout);
  std::fflush(stdout);
  // The cut rest of a long password is not the next password.
  if (!readLine(request.password, 254, true)) request.password.clear();
  return true;
}

void ConsoleFrontend::statusToWindow(const std::string& text) { showStatus(text); }

// Null tells the caller that there is no object to poll for a cancel, so it must be tested before
// use.
std::unique_ptr<CancellableWait> ConsoleFrontend::beginWait(const std::string&) { return nullptr; }
