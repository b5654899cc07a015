#pragma once
// FieldValues: the widgets of an option form seen as values by widget name, and the binding
// table that fills a form from an option record and stores it back. The forms' logic is written
// against FieldValues only, so it runs without a display: `FieldMap` holds the values in maps
// for tests, and the option forms hand their widgets over through `OptionForm::fields`.
//
// Reals are shown with a fixed number of decimals ("%.2f" or "%.1f"), or with up to six and no
// trailing zeros (`Shown::real`, any magnitude). A real field whose text is still what the
// stored value shows as keeps the stored value on store, so an untouched 0.004 does not become
// 0 and an untouched double 0.6666667 stays what it was; a changed text is read as the C
// library reads a number (its leading number, 0 when there is none). Members are single or
// double precision; a float is compared in its own precision.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace optiondialogs {

/// The text of a field with every comma replaced by a blank.
[[nodiscard]] std::string decommafy(std::string_view text);

class FieldValues {
 public:
  virtual ~FieldValues() = default;
  /// A text field's text, a label's text or a colour list's value.
  [[nodiscard]] virtual std::string text(std::string_view name) const = 0;
  virtual void setText(std::string_view name, std::string_view text) = 0;
  /// A toggle; with `notify` its value-changed action runs when the state changes.
  [[nodiscard]] virtual bool state(std::string_view name) const = 0;
  virtual void setState(std::string_view name, bool on, bool notify = false) = 0;
  /// An option menu's selected item, from 0.
  [[nodiscard]] virtual int index(std::string_view name) const = 0;
  virtual void setIndex(std::string_view name, int index) = 0;
  virtual void setSensitive(std::string_view name, bool on) = 0;
  [[nodiscard]] virtual bool sensitive(std::string_view name) const = 0;
};

/// FieldValues in maps; a name never set reads as empty, off, item 0 and sensitive. Toggle
/// actions given to `onToggle` run on a notified change, as the widgets' callbacks do.
class FieldMap : public FieldValues {
 public:
  [[nodiscard]] std::string text(std::string_view name) const override;
  void setText(std::string_view name, std::string_view text) override;
  [[nodiscard]] bool state(std::string_view name) const override;
  void setState(std::string_view name, bool on, bool notify = false) override;
  [[nodiscard]] int index(std::string_view name) const override;
  void setIndex(std::string_view name, int index) override;
  void setSensitive(std::string_view name, bool on) override;
  [[nodiscard]] bool sensitive(std::string_view name) const override;

  std::map<std::string, std::function<void()>, std::less<>> onToggle;

 private:
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, bool, std::less<>> states_, insensitive_;
  std::map<std::string, int, std::less<>> indexes_;
};

/// How a widget shows a record member.
enum class Shown {
  text,       // a text field or colour list holding the text as stored
  commaless,  // a text field; stored with every comma replaced by a blank
  real2,      // a text field, "%.2f"
  real1,      // a text field, "%.1f"
  real,       // a text field, six decimals at most, trailing zeros and point removed
  integer,    // a text field, "%d"
  optional,   // a text field, "%d"; -1 (not set) shows as, and is stored from, an empty text
  toggle,     // a toggle's state
  menu,       // an option menu's item index
};

/// One row of a form's binding table: widget, how it shows the member, and the member.
template <class R>
struct Binding {
  using Member =
      std::variant<std::uint8_t R::*, std::int32_t R::*, float R::*, double R::*, std::string R::*>;
  const char* widget;
  Shown shown;
  Member member;
};

/// The text a real shows as: "%.2f", "%.1f" or, for `Shown::real`, the short form.
[[nodiscard]] std::string showReal(double value, Shown shown);
/// The value stored from a real field: `stored` while `text` is what `stored` shows as, else the
/// number the text begins with.
[[nodiscard]] float storedReal(std::string_view text, float stored, Shown shown);
[[nodiscard]] double storedReal(std::string_view text, double stored, Shown shown);
/// The number an integer field's text begins with, 0 when none; one beyond the 32-bit range
/// reads as the range's end.
[[nodiscard]] std::int32_t storedInteger(std::string_view text);

namespace detail {
void fillOne(FieldValues& f, const char* widget, Shown shown, std::uint8_t value);
void fillOne(FieldValues& f, const char* widget, Shown shown, std::int32_t value);
void fillOne(FieldValues& f, const char* widget, Shown shown, float value);
void fillOne(FieldValues& f, const char* widget, Shown shown, double value);
void fillOne(FieldValues& f, const char* widget, Shown shown, const std::string& value);
void storeOne(const FieldValues& f, const char* widget, Shown shown, std::uint8_t& value);
void storeOne(const FieldValues& f, const char* widget, Shown shown, std::int32_t& value);
void storeOne(const FieldValues& f, const char* widget, Shown shown, float& value);
void storeOne(const FieldValues& f, const char* widget, Shown shown, double& value);
void storeOne(const FieldValues& f, const char* widget, Shown shown, std::string& value);
}  // namespace detail

/// Shows every member of the table in its widget, in table order.
template <class R>
void fillFields(FieldValues& fields, const R& record, std::span<const Binding<R>> table) {
  for (const Binding<R>& row : table)
    std::visit([&](auto member) { detail::fillOne(fields, row.widget, row.shown, record.*member); },
               row.member);
}

/// Stores every widget of the table in its member, in table order.
template <class R>
void storeFields(const FieldValues& fields, R& record, std::span<const Binding<R>> table) {
  for (const Binding<R>& row : table)
    std::visit(
        [&](auto member) { detail::storeOne(fields, row.widget, row.shown, record.*member); },
        row.member);
}

}  // namespace optiondialogs
