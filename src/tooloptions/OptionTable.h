#pragma once
// The table of option keys of a record: one row of key and member per option, in the order the
// option string writes them. One table drives both `GetOptions` and `SetOptions`, so the two
// cannot drift apart.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tooloptions/ToolOptions.h"

namespace tooloptions {

/// The stream's default form of a number: six significant digits, no trailing zeros.
[[nodiscard]] std::string formatNumber(double value);
/// The standard text-to-integer and text-to-double readings (leading blanks, a prefix that
/// converts, 0 for none).
[[nodiscard]] long readInteger(std::string_view text);
[[nodiscard]] double readReal(std::string_view text);

template <class R>
struct OptionKey {
  using Member =
      std::variant<std::uint8_t R::*, std::int32_t R::*, float R::*, double R::*, std::string R::*>;
  const char* key;
  Member member;
};

/// Appends "key:value" and the separator for every row of `keys`.
template <class R>
void writeOptionTable(std::string& out, const R& record, std::span<const OptionKey<R>> keys,
                      char separator) {
  for (const OptionKey<R>& row : keys) {
    out += row.key;
    out += ':';
    std::visit(
        [&](auto member) {
          const auto& value = record.*member;
          using V = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<V, std::string>)
            out += value;
          else if constexpr (std::is_floating_point_v<V>)
            out += formatNumber(static_cast<double>(value));
          else
            out += std::to_string(static_cast<long>(value));
        },
        row.member);
    out += separator;
  }
}

/// Stores `value` in the member of the row named `key`; false when no row has that key.
template <class R>
bool readOptionKey(R& record, std::span<const OptionKey<R>> keys, std::string_view key,
                   std::string_view value) {
  for (const OptionKey<R>& row : keys) {
    if (key != row.key) continue;
    std::visit(
        [&](auto member) {
          auto& target = record.*member;
          using V = std::decay_t<decltype(target)>;
          if constexpr (std::is_same_v<V, std::string>)
            target = std::string(value);
          else if constexpr (std::is_floating_point_v<V>)
            target = static_cast<V>(readReal(value));
          else
            target = static_cast<V>(readInteger(value));  // a byte keeps the low 8 bits
        },
        row.member);
    return true;
  }
  return false;
}

/// Reads every item of an option string into the rows of `keys`; other keys are ignored.
template <class R>
void readOptionTable(R& record, std::span<const OptionKey<R>> keys, std::string_view options,
                     char separator) {
  forEachOption(options, separator, [&](std::string_view key, std::string_view value) {
    readOptionKey(record, keys, key, value);
  });
}

}  // namespace tooloptions
