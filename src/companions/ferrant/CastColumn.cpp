// cast a to TYPE;  Each value is converted by the data library's conversion from the old type
// to the new one; a null stays null and a value that does not convert fails the job.
// cast a to fixedString(N);  Each value's text is kept in N characters, cut when longer; without
// a width a fixed string holds one byte, its terminator, so every value becomes the empty text
// (its null too, which it has no room for).

#include "companions/ferrant/Statements.h"
#include "datalib/core/DvError.h"
#include "datalib/types/DvStringTypes.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

struct TypeWord {
  std::string_view word;
  dvDataTypeEnum code;
};
constexpr TypeWord kTypeWords[] = {
    {"int", dvIntTE},           {"float", dvFloatTE},         {"double", dvDoubleTE},
    {"dataString", dvStringTE}, {"string", dvUniqueStringTE}, {"date", dvDateTimeTE}};

}  // namespace

DvPtr<DvDataType> typeOfWord(std::string_view word) {
  DvPtr<DvDataType> type;
  for (const TypeWord& t : kTypeWords)
    if (t.word == word && dvToType(t.code, type) == 0) return type;
  return nullptr;
}

namespace {

/// A fixed string takes each value's text, as the library prints it.
int convertToFixedString(const DvDataType* to, const void* in, void* out, const DvDataType* from) {
  const char* text = from->stringValue(in, SV_PLAIN);
  if (text == nullptr) return DV_INCOMPATIBLE_TYPE;
  return to->setFromString(out, text, false);
}

}  // namespace

base::Status applyStatement(const CastColumn& cast, RowSet& rows) {
  int at = rows.find(cast.name);
  if (at < 0) return base::fail(fmt::format("cast: no column \"{}\"", cast.name));
  const bool fixed = cast.typeWord == "fixedString";
  if (fixed && cast.width >= (1u << 16))
    return base::fail(fmt::format("cast: a fixed string of {} characters is too wide", cast.width));
  DvPtr<DvDataType> to = fixed ? DvPtr<DvDataType>(dvMake<DvFixedStringType>(cast.width + 1))
                               : typeOfWord(cast.typeWord);
  if (!to)
    return base::fail(fmt::format("cast: \"{}\" is not a type a column can take", cast.typeWord));
  RowColumn& column = rows.columns[static_cast<std::size_t>(at)];
  DvDataType* from = column.type.get();
  DvConvertFunc convert = fixed ? (from->supportsStringValue() ? &convertToFixedString : nullptr)
                                : to->convertFunc(from, false);
  if (!convert)
    return base::fail(fmt::format("cast: \"{}\" cannot be cast to {}", cast.name, cast.typeWord));
  auto values = dvMake<DvDataColumnStorage>(to.get(), rows.rows + 1);
  values->setCount(rows.rows);
  for (std::uint32_t r = 0; r < rows.rows; ++r) {
    const void* in = column.at(r);
    void* out = to->index(values->base(), r);
    if (from->isNull(in)) {
      to->setNull(out);
      continue;
    }
    if (int status = convert(to.get(), in, out, from); status != 0)
      return base::fail(
          fmt::format("cast of \"{}\", row {}: {}", cast.name, r + 1, dvErrorString(status)));
  }
  column.type = to;
  column.values = values;
  column.labels.clear();
  return {};
}

}  // namespace ferrant
