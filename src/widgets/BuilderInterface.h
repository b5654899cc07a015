#pragma once
// What an interface builder may set on a component of the suite: each attribute's name, the
// member function that sets it and the attribute's type. Every component offers its table
// through a static Register...Interface function; most tables are empty.

#include <span>

struct VdwBuilderAttribute {
  const char* name;
  const char* setter;
  const char* type;
};

using VdwBuilderInterface = std::span<const VdwBuilderAttribute>;
