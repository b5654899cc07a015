// cast a to TYPE;  Each value is converted by the data library's conversion from the old type
// to the new one; a null stays null and a value that does not convert fails the job.

#include "companions/ferrant/Statements.h"
#include "datalib/core/DvError.h"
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

base::Status applyStatement(const CastColumn& cast, RowSet& rows) {
  int at = rows.find(cast.name);
  if (at < 0) return base::fail(fmt::format("cast: no column \"{}\"", cast.name));
  DvPtr<DvDataType> to = typeOfWord(cast.typeWord);
  if (!to)
    return base::fail(fmt::format("cast: \"{}\" is not a type a column can take", cast.typeWord));
  RowColumn& column = rows.columns[static_cast<std::size_t>(at)];
  DvDataType* from = column.type.get();
  DvConvertFunc convert = to->convertFunc(from, false);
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
