#pragma once
// The option file of a delvix run (KEY=VALUE lines; unknown keys and lines are ignored and the
// last of a key wins) and the loss file ("nodefault.", lines " predicted,actual: loss" with "?"
// for no prediction, "endloss").

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"

namespace delvix {

class Options {
 public:
  [[nodiscard]] static base::Result<Options> parse(std::string_view text);

  [[nodiscard]] std::optional<std::string> raw(const std::string& key) const;
  /// The value with its backslash escapes removed.
  [[nodiscard]] std::string text(const std::string& key, std::string fallback = {}) const;
  [[nodiscard]] base::Result<double> number(const std::string& key, double fallback) const;
  [[nodiscard]] base::Result<long> integer(const std::string& key, long fallback) const;
  [[nodiscard]] base::Result<bool> flag(const std::string& key, bool fallback) const;

 private:
  std::map<std::string, std::string> values_;
};

[[nodiscard]] std::string unescapeOption(std::string_view text);

/// The loss file against the label's classes: loss[actual][0] for no prediction, then one entry
/// per predicted class. A class the file does not name keeps 0/1 loss.
[[nodiscard]] base::Result<std::vector<std::vector<double>>> parseLossFile(
    std::string_view text, const std::vector<std::string>& classes);

}  // namespace delvix
