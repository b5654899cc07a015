// Regex: see Regex.h.

#include "platform/host/Regex.h"

namespace host {

base::Result<Regex> Regex::compile(const std::string& pattern, Syntax syntax, bool ignoreCase) {
  std::unique_ptr<regex_t, Free> re(new regex_t);
  int flags = syntax | (ignoreCase ? REG_ICASE : 0);
  if (int code = regcomp(re.get(), pattern.c_str(), flags); code != 0) {
    char message[256];
    regerror(code, re.get(), message, sizeof message);
    // A failed regcomp leaves nothing to free; only the holder goes.
    delete re.release();
    return base::fail("bad pattern \"", pattern, "\": ", message);
  }
  return Regex(std::move(re));
}

bool Regex::search(const std::string& text) const {
  return regexec(compiled_.get(), text.c_str(), 0, nullptr, 0) == 0;
}

bool Regex::search(const char* text) const {
  return regexec(compiled_.get(), text, 0, nullptr, 0) == 0;
}

bool Regex::search(const std::string& text, std::vector<Span>& groups) const {
  std::vector<regmatch_t> matches(compiled_->re_nsub + 1);
  if (regexec(compiled_.get(), text.c_str(), matches.size(), matches.data(), 0) != 0) return false;
  groups.clear();
  for (const regmatch_t& m : matches) {
    if (m.rm_so < 0)
      groups.push_back({std::string::npos, 0});
    else
      groups.push_back(
          {static_cast<std::size_t>(m.rm_so), static_cast<std::size_t>(m.rm_eo - m.rm_so)});
  }
  return true;
}

}  // namespace host
