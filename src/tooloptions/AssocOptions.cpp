/*
 * Moves the rule-search settings to and from an option string through a single key table, which
 * keeps the written and read keys in step. Init prepares the one slot and restores the defaults.
 */
#include "tooloptions/AssocOptions.h"

#include "tooloptions/OptionTable.h"

namespace tooloptions {

const requirement AssocRequirements[1] = {{"Item 1", true, &dt_anything_but_date}};

namespace {

using A = AssocValues;
// The key spellings are the string format itself, so changing one stops existing strings from
// matching.
const OptionKey<A> kKeys[] = {
    {"bin_file_name", &A::bin_file_name},     {"prevelance", &A::prevelance},
    {"predictability", &A::predictability},   {"output_file_name", &A::output_file_name},
    {"RHS_sort_order", &A::RHS_sort_order},   {"Pred_sort_order", &A::Pred_sort_order},
    {"Prev_sort_order", &A::Prev_sort_order}, {"LHS_sort_order", &A::LHS_sort_order},
};

}  // namespace

void AssocOptions::Init() {
  growSlots(1);
  static_cast<AssocValues&>(*this) = AssocValues{};
}

std::string AssocOptions::GetOptions(char separator) const {
  std::string out;
  writeOptionTable<A>(out, static_cast<const A&>(*this), kKeys, separator);
  return out;
}

// No defaults are restored here; call Init first when old values must not linger.
void AssocOptions::SetOptions(std::string_view options, char separator) {
  readOptionTable<A>(static_cast<A&>(*this), kKeys, options, separator);
}

}  // namespace tooloptions
