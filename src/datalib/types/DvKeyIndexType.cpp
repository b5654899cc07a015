/*
 * Represents a value as the row number of its key in column 0 of a key table. Printing goes from
 * row to key and lets the key's type format it; parsing and conversion first build a key of that
 * type, then call lookup to find its row. A key that is not in the table becomes null, not an
 * error. lookup fills a text index on demand, so this const method changes state shared by all
 * calls on the object.
 */
#include <cstring>
#include <string>

#include "datalib/tables/DvTable.h"
#include "datalib/tables/DvTableOps.h"
#include "datalib/types/DvFormat.h"
#include "datalib/types/DvNumberOps.h"
#include "datalib/types/DvVectorTypes.h"

using dvnum::load;
using dvnum::store;

namespace {
std::string& keyBuffer() {
  thread_local std::string b;
  return b;
}
}  // namespace

DvKeyIndexType::DvKeyIndexType(DvTable* keyTable, DvName name) : keyTable_(keyTable), name_(name) {
  DvColumn* keys = keyTable_->column(0);
  std::uint32_t n = keys->nItems();
  // Measures the plain text of the keys present now, to find the widest one.
  for (std::uint32_t r = 0; r < n; ++r) {
    const char* text = keys->type()->stringValue(keys->storage()->datap(r), SV_PLAIN, nullptr);
    int length = text ? static_cast<int>(std::strlen(text)) : 0;
    if (length > widest_) widest_ = length;
  }
}

DvKeyIndexType::~DvKeyIndexType() = default;

DvDataType* DvKeyIndexType::keyType() const { return keyTable_->column(0)->type(); }

DvTable* DvKeyIndexType::getNullKeyTable() {
  // Built on the first call and kept, so later calls return the same table, which this type
  // continues to own.
  if (!nullKeyTable_) {
    DvPrependNullOp op;
    nullKeyTable_ = op.operate(keyTable_.get(), DvName());
    nullKeyTable_->makeEfficient();
  }
  return nullKeyTable_.get();
}

int DvKeyIndexType::prefersStringValue() const { return keyType()->prefersStringValue(); }

const char* DvKeyIndexType::stringValue(const void* v, StringValueFlag flag,
                                        const char* format) const {
  std::int32_t r = load<std::int32_t>(v);
  DvColumn* keys = keyTable_->column(0);
  // The sign is tested before the cast, since a negative row would become a huge unsigned number.
  if (r >= 0 && static_cast<std::uint32_t>(r) < keys->nItems())
    return keys->type()->stringValue(keys->storage()->datap(static_cast<std::uint32_t>(r)), flag,
                                     format);
  std::string text =
      r == kNull ? std::string("?") : fmt::format("Unknown {} value {}", name_.view(), r);
  // The fallback is text even when the keys are numbers, so a format such as "%d" gives "***"
  // here.
  if (format) {
    if (!dvformat::printText(keyBuffer(), format, text.c_str())) return "***";
    return keyBuffer().c_str();
  }
  keyBuffer() = std::move(text);
  return keyBuffer().c_str();
}

std::int32_t DvKeyIndexType::lookup(const void* key) const {
  DvColumn* keys = keyTable_->column(0);
  DvDataType* type = keys->type();
  // String and plain int keys are found by their printed text. Other types, including those
  // derived from DvIntType, use the table search below.
  if (type->is<DvStringType>() || type->isExactly<DvIntType>()) {
    std::uint32_t rows = keys->nItems();
    // The index is rebuilt only when the row count differs from the one it was built for.
    if (indexedRows_ != rows) {
      index_.clear();
      for (std::uint32_t r = 0; r < rows; ++r) {
        const char* text = type->stringValue(keys->storage()->datap(r), SV_PLAIN, nullptr);
        index_.emplace(text ? text : "", static_cast<std::int32_t>(r));
      }
      indexedRows_ = rows;
    }
    const char* text = type->stringValue(key, SV_PLAIN, nullptr);
    auto it = index_.find(text ? text : "");
    return it == index_.end() ? kNull : it->second;
  }
  std::uint32_t column = 0;
  const void* values[1] = {key};
  std::uint32_t row = keyTable_->search(&column, values, 1, false, dvCompareEqual, dvAscending);
  return row == kDvNoRow ? kNull : static_cast<std::int32_t>(row);
}

// Returns an error, with out untouched, only if the text does not parse as a key. A well-formed
// but unknown key stores null and returns DV_OK.
int DvKeyIndexType::setFromString2(void* out, std::string_view text, bool backslashes) const {
  DvValue key;
  DvDataType* type = keyType();
  key.setSize(type->size());
  int status = type->setFromString(key.data(), text, backslashes);
  if (status != DV_OK) return status;
  store<std::int32_t>(out, lookup(key.data()));
  return DV_OK;
}

namespace {
int convertToKeyIndex(const DvDataType* to, const void* in, void* out, const DvDataType* from) {
  const auto* self = static_cast<const DvKeyIndexType*>(to);
  DvDataType* type = self->keyType();
  DvValue key;
  key.setSize(type->size());
  // A value already of the key type is copied as it is; others go through the key type's
  // non-strict conversion.
  if (type->isSameType(from)) {
    type->copyValue(in, key.data());
  } else {
    int status = type->convertFunc(from, false)(type, in, key.data(), from);
    if (status != DV_OK) return status;
  }
  store<std::int32_t>(out, self->lookup(key.data()));
  return DV_OK;
}
}  // namespace

DvConvertFunc DvKeyIndexType::convertFunc(const DvDataType* from, bool strict) const {
  DvDataType* type = keyType();
  if (!from) return nullptr;
  // A strict request needs the key type's strict conversion to exist, but convertToKeyIndex calls
  // the non-strict one without testing the pointer, so both are checked here.
  if (type->isSameType(from) || (type->convertFunc(from, strict) && type->convertFunc(from, false)))
    return &convertToKeyIndex;
  return nullptr;
}
