/*
 * Converts between the members of an option record and what widgets hold: text, toggle states and
 * menu items. The fill and store templates pick an overload by the member's type, and the overload
 * then follows the row's Shown value. Storing a real also reads the member's old value, so a form
 * should be stored into the record it was filled from. FieldMap supplies the same widget interface
 * from plain maps.
 */
#include "optiondialogs/FieldValues.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "datalib/core/DvTextUtil.h"

namespace optiondialogs {

// Replaces one for one, so the length stays the same: "1,2,,3" becomes "1 2  3".
std::string decommafy(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == ',') c = ' ';
  return out;
}

std::string FieldMap::text(std::string_view name) const {
  auto it = texts_.find(name);
  return it == texts_.end() ? std::string() : it->second;
}
void FieldMap::setText(std::string_view name, std::string_view text) {
  texts_.insert_or_assign(std::string(name), std::string(text));
}
bool FieldMap::state(std::string_view name) const {
  auto it = states_.find(name);
  return it != states_.end() && it->second;
}
void FieldMap::setState(std::string_view name, bool on, bool notify) {
  // Compared before the write, since state() reads the same map. A name never set reads as off, so
  // a first change to off does not count as one.
  const bool changed = state(name) != on;
  states_.insert_or_assign(std::string(name), on);
  if (!notify || !changed) return;
  // The new state is already stored, so the action sees it when it asks for this toggle.
  if (auto it = onToggle.find(name); it != onToggle.end()) it->second();
}
int FieldMap::index(std::string_view name) const {
  auto it = indexes_.find(name);
  return it == indexes_.end() ? 0 : it->second;
}
void FieldMap::setIndex(std::string_view name, int index) {
  indexes_.insert_or_assign(std::string(name), index);
}
void FieldMap::setSensitive(std::string_view name, bool on) {
  insensitive_.insert_or_assign(std::string(name), !on);
}
bool FieldMap::sensitive(std::string_view name) const {
  auto it = insensitive_.find(name);
  return it == insensitive_.end() || !it->second;
}

std::string showReal(double value, Shown shown) {
  switch (shown) {
    case Shown::real1:
      return fmt::format("{:.1f}", value);
    case Shown::real:
      return PrettyPrintRealToBuffer(value);
    // Also serves any other Shown value given to a real member: 0.126 shows as "0.13".
    default:
      return fmt::format("{:.2f}", value);
  }
}

float storedReal(std::string_view text, float stored, Shown shown) {
  // The cast selects the double overload; without it this function would call itself forever.
  return static_cast<float>(storedReal(text, static_cast<double>(stored), shown));
}

double storedReal(std::string_view text, double stored, Shown shown) {
  // The match is on exact text: with 0.004 stored, "0.00" keeps 0.004 while "0" is read as zero.
  if (text == showReal(stored, shown)) return stored;
  const std::string s(text);
  return std::atof(s.c_str());
}

std::int32_t storedInteger(std::string_view text) {
  // As atoi reads it, except that a number beyond the range is held at its end instead of
  // wrapping round to some other value.
  const std::string s(text);
  // strtoll stops at its own limits on longer input, so the clamp holds for any number of digits:
  // "3000000000" gives 2147483647, and "12.7" gives 12.
  const long long value = std::strtoll(s.c_str(), nullptr, 10);
  return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

namespace detail {

void fillOne(FieldValues& f, const char* widget, Shown shown, std::uint8_t value) {
  fillOne(f, widget, shown, static_cast<std::int32_t>(value));
}
void fillOne(FieldValues& f, const char* widget, Shown shown, std::int32_t value) {
  switch (shown) {
    case Shown::toggle:
      f.setState(widget, value != 0);
      break;
    case Shown::menu:
      f.setIndex(widget, value);
      break;
    case Shown::optional:
      f.setText(widget, value == -1 ? std::string() : std::to_string(value));
      break;
    default:
      f.setText(widget, std::to_string(value));
  }
}
void fillOne(FieldValues& f, const char* widget, Shown shown, float value) {
  f.setText(widget, showReal(value, shown));
}
void fillOne(FieldValues& f, const char* widget, Shown shown, double value) {
  f.setText(widget, showReal(value, shown));
}
void fillOne(FieldValues& f, const char* widget, Shown, const std::string& value) {
  f.setText(widget, value);
}

void storeOne(const FieldValues& f, const char* widget, Shown shown, std::uint8_t& value) {
  // Goes through a 32-bit copy so that the rules for toggles and menus live in one overload.
  std::int32_t v = value;
  storeOne(f, widget, shown, v);
  value = static_cast<std::uint8_t>(v);
}
void storeOne(const FieldValues& f, const char* widget, Shown shown, std::int32_t& value) {
  switch (shown) {
    case Shown::toggle:
      value = f.state(widget) ? 1 : 0;
      break;
    case Shown::menu:
      value = f.index(widget);
      break;
    case Shown::optional: {
      const std::string text = f.text(widget);
      // Only a truly empty text means not set; a text without a leading number, such as "abc",
      // stores 0.
      value = text.empty() ? -1 : storedInteger(text);
      break;
    }
    default:
      value = storedInteger(f.text(widget));
  }
}
void storeOne(const FieldValues& f, const char* widget, Shown shown, float& value) {
  // The member goes in as the old value and is then overwritten with the result, which lets
  // untouched text keep its full precision.
  value = storedReal(f.text(widget), value, shown);
}
void storeOne(const FieldValues& f, const char* widget, Shown shown, double& value) {
  value = storedReal(f.text(widget), value, shown);
}
void storeOne(const FieldValues& f, const char* widget, Shown shown, std::string& value) {
  // Commas are dropped only here, not on filling, so "a,b" shows as typed until it is stored and
  // the form filled again.
  value = shown == Shown::commaless ? decommafy(f.text(widget)) : f.text(widget);
}

}  // namespace detail

}  // namespace optiondialogs
