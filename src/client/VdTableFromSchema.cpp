// VdTable from a parsed schema file.

#include "client/VdTableDescript.h"
#include "config/SchemaParser.h"
#include "datalib/types/DvVectorTypes.h"

namespace client {

namespace {

constexpr std::string_view kNullPrefix = "#NULL#";

/// The texts of the first column of `table` from row `first` on.
std::vector<std::string> keyTexts(DvTable* table, std::uint32_t first) {
  std::vector<std::string> out;
  if (!table || table->nColumns() == 0) return out;
  DvColumnStorage* storage = table->column(0)->storage();
  // A `first` at or past the last row gives an empty list.
  for (std::uint32_t r = first; r < storage->nItems(); ++r)
    out.emplace_back(storage->type()->stringValue(storage->datap(r), SV_PLAIN, nullptr));
  return out;
}

}  // namespace

// Builds the columns in table order. For an array variable its keys give the sizes, index names
// and labels; then the element type gives the column type and the mask. Without a parsed table the
// schema stays empty.
VdTable::VdTable(const config::SchemaParser& parser) {
  if (!parser.table) return;
  columns.reserve(parser.table->nColumns());
  for (unsigned i = 0; i < parser.table->nColumns(); ++i) {
    DvColumn* source = parser.table->column(i);
    DvDataType* type = source->type();
    VdTable_column column;
    column.name = std::string(source->name().view());
    column.description = "";
    // Variables pair with columns by position. A column beyond the last variable counts as no
    // array and gets no sizes.
    auto* array = i < parser.variables->count()
                      ? dynamic_cast<config::CfArrayVar*>(parser.variables->at(i))
                      : nullptr;
    if (type->isExactly<DvFixedVectorType>() && array) {
      for (std::size_t k = 0; k < array->keys().count(); ++k) {
        auto* key = static_cast<config::CfKeyVar*>(array->keys().at(k));
        std::string_view keyName = key->name().view();
        // A key named by the prefix alone keeps its name and sets no flag.
        if (keyName.size() > kNullPrefix.size() && keyName.starts_with(kNullPrefix)) {
          column.has_null_key = 1;
          keyName.remove_prefix(kNullPrefix.size());
        }
        column.index_names.emplace_back(keyName);
        std::uint32_t rows = key->size();
        // Row 0 is left out of both size and labels: a prefixed key of 6 rows gives size 5 and
        // labels from row 1 on. The test on `rows` keeps an empty key from wrapping below zero.
        std::uint32_t skip = column.has_null_key && rows > 0 ? 1 : 0;
        column.dims.push_back(static_cast<std::int32_t>(rows - skip));
        column.bin_names.push_back(keyTexts(key->table(), skip));
      }
    }
    // Nested vectors are peeled down to their element type, which decides everything below.
    while (type->isExactly<DvFixedVectorType>())
      type = static_cast<DvFixedVectorType*>(type)->elementType();
    std::int32_t dv = dvToTE(type->getTypeId());
    column.compat.dv_type = dv;
    bool dims = column.hasDims();
    if (!dims && dv >= 0 && dv < 14) column.compat.mask = 1u << dv;
    // Numbers 0 to 4 match the enum values, so the cast holds. A plain column of these types gets
    // bits 0 to 4 (0x1F); an array keeps mask 0.
    if (dv >= 0 && dv <= 4) {
      column.type = static_cast<ColumnType>(dv);
      if (!dims) column.compat.mask |= 0x1F;
    } else if (dv == dvFixedStringTE) {
      column.type = ColumnType::fixedString;
    } else if (dv == dvDateTimeTE) {
      column.type = ColumnType::date;
      // 0x18 is bits 3 and 4, dataString and string; an array gets bit 3 alone.
      column.compat.mask |= dims ? 0x08 : 0x18;
    } else if (dv == dvKeyIndexTE) {
      column.type = ColumnType::bin;
      // The labels are the rows of the key table: every label, whatever its text.
      auto* keys = static_cast<DvKeyIndexType*>(type);
      column.bin_names = {keyTexts(keys->keyTable(), 0)};
    } else {
      column.type = ColumnType::unsupported;
    }
    columns.push_back(std::move(column));
  }
}

}  // namespace client
