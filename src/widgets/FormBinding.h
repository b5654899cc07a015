#pragma once
// FormBinding: one table per form of widget name, label, record member and format. The same
// table declares the form's fields, fills them from a record and stores them back, so a
// member is named once. Storing is all or nothing: a text that does not read back as its
// format asks leaves the record unchanged and says which field failed.
//
//   const vd::FormBinding<Settings> kBinding = {
//       vd::bind("countText", "Count:", &Settings::count),
//       vd::bind("ratioText", "Ratio:", &Settings::ratio, vd::FieldFormat::real),
//       vd::bind("keepToggle", "Keep the original", &Settings::keep),
//   };
//   vd::fill(access, kBinding, settings);
//   if (auto error = vd::store(access, kBinding, settings)) ...;
//
// Fields are reached through FieldAccess, which a form (FormFields) or a test's map implements,
// so the table and what it stores are tested without a display.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/qwframe/Form.h"

namespace vd {

enum class FieldFormat {
  text,        // as typed
  integer,     // a whole number in decimal
  real,        // a real that reads back exactly; whole numbers without exponent
  realShort,   // at most six significant digits ("%g")
  realFixed6,  // six decimals, trailing zeros and point removed
  toggle,
};

/// `value` in `format`: see FieldFormat.
[[nodiscard]] std::string formatNumber(double value, FieldFormat format);
/// The whole text as a real (leading and trailing blanks allowed); none otherwise.
[[nodiscard]] std::optional<double> parseReal(std::string_view text);
/// The whole text as a whole number in decimal; none otherwise or outside the range of
/// 64 bits.
[[nodiscard]] std::optional<long long> parseInteger(std::string_view text);

class FieldAccess {
 public:
  virtual ~FieldAccess() = default;
  [[nodiscard]] virtual std::string text(std::string_view name) const = 0;
  virtual void setText(std::string_view name, std::string_view value) = 0;
  [[nodiscard]] virtual bool state(std::string_view name) const = 0;
  virtual void setState(std::string_view name, bool on) = 0;
};

/// The fields of a form kit form.
class FormFields : public FieldAccess {
 public:
  explicit FormFields(qw::form::Form& form) : form_(form) {}
  [[nodiscard]] std::string text(std::string_view name) const override;
  void setText(std::string_view name, std::string_view value) override;
  [[nodiscard]] bool state(std::string_view name) const override;
  void setState(std::string_view name, bool on) override;

 private:
  qw::form::Form& form_;
};

template <class Record>
struct FieldBinding {
  std::string widget;
  std::string label;
  FieldFormat format = FieldFormat::text;
  /// Text fields.
  std::function<std::string(const Record&)> show;
  std::function<bool(Record&, const std::string&)> read;
  /// Toggles.
  std::function<bool(const Record&)> get;
  std::function<void(Record&, bool)> set;
};

template <class Record>
using FormBinding = std::vector<FieldBinding<Record>>;

/// A member of one of the types below; the format chooses how numbers are written.
template <class Record, class Member>
FieldBinding<Record> bind(std::string widget, std::string label, Member Record::*member,
                          FieldFormat format = FieldFormat::text) {
  FieldBinding<Record> b{std::move(widget), std::move(label), format, {}, {}, {}, {}};
  if constexpr (std::is_same_v<Member, bool> || std::is_same_v<Member, std::uint8_t>) {
    b.format = FieldFormat::toggle;
    b.get = [member](const Record& r) { return r.*member != 0; };
    b.set = [member](Record& r, bool on) { r.*member = static_cast<Member>(on); };
  } else if constexpr (std::is_same_v<Member, std::string>) {
    b.show = [member](const Record& r) { return r.*member; };
    b.read = [member](Record& r, const std::string& t) { return (r.*member = t), true; };
  } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
    // An empty field is no text.
    b.show = [member](const Record& r) { return (r.*member).value_or(""); };
    b.read = [member](Record& r, const std::string& t) {
      if (t.empty())
        r.*member = std::nullopt;
      else
        r.*member = t;
      return true;
    };
  } else if constexpr (std::is_integral_v<Member>) {
    b.format = FieldFormat::integer;
    b.show = [member](const Record& r) { return std::to_string(r.*member); };
    b.read = [member](Record& r, const std::string& t) {
      std::optional<long long> v = parseInteger(t);
      if (!v || *v < static_cast<long long>(std::numeric_limits<Member>::min()) ||
          *v > static_cast<long long>(std::numeric_limits<Member>::max()))
        return false;
      r.*member = static_cast<Member>(*v);
      return true;
    };
  } else {
    static_assert(std::is_floating_point_v<Member>, "a text, a number or a flag");
    if (format == FieldFormat::text) b.format = FieldFormat::real;
    FieldFormat f = b.format;
    b.show = [member, f](const Record& r) { return formatNumber(r.*member, f); };
    b.read = [member](Record& r, const std::string& t) {
      std::optional<double> v = parseReal(t);
      if (!v) return false;
      r.*member = static_cast<Member>(*v);
      return true;
    };
  }
  return b;
}

template <class Record>
void fill(FieldAccess& fields, const FormBinding<Record>& binding, const Record& record) {
  for (const FieldBinding<Record>& b : binding) {
    if (b.format == FieldFormat::toggle)
      fields.setState(b.widget, b.get(record));
    else
      fields.setText(b.widget, b.show(record));
  }
}

/// The field whose text did not read back.
struct FieldError {
  std::string widget;
  std::string label;
  std::string text;
};

/// Stores every field into `record`, or, when one fails, nothing.
template <class Record>
[[nodiscard]] std::optional<FieldError> store(const FieldAccess& fields,
                                              const FormBinding<Record>& binding, Record& record) {
  Record copy = record;
  for (const FieldBinding<Record>& b : binding) {
    if (b.format == FieldFormat::toggle) {
      b.set(copy, fields.state(b.widget));
      continue;
    }
    std::string t = fields.text(b.widget);
    if (!b.read(copy, t)) return FieldError{b.widget, b.label, t};
  }
  record = std::move(copy);
  return std::nullopt;
}

/// The form kit rows of the table: a label and a field of `columns` characters per text, a
/// toggle per flag, in table order.
template <class Record>
[[nodiscard]] std::vector<qw::form::Node> fieldRows(const FormBinding<Record>& binding,
                                                    int columns = 12, int labelWidth = 120) {
  using namespace qw::form;
  std::vector<Node> rows;
  for (const FieldBinding<Record>& b : binding) {
    if (b.format == FieldFormat::toggle)
      rows.push_back(toggle(b.widget, b.label));
    else
      rows.push_back(row(b.widget + "Row", {label(b.widget + "Label", b.label).min(labelWidth, 0),
                                            field(b.widget, columns).growing()}));
  }
  return rows;
}

}  // namespace vd
