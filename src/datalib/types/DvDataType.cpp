/*
 * Supplies the default behaviour of data types, working on raw value bytes, and the mapping
 * between type codes, type records and public names. Values are handled through untyped pointers,
 * with size() giving their extent. Reading text splits a field off a cursor and leaves its
 * conversion to the type's setFromString. One static table answers the code, record and name
 * look-ups, while dvToType builds instances by its own switch.
 */
#include "datalib/types/DvDataType.h"

#include <cstring>

#include "datalib/tables/DvTable.h"
#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"
#include "datalib/types/DvVectorTypes.h"

namespace {
// Zero bytes for zerop() of any type up to this size; larger types provide their own.
alignas(16) const unsigned char kZeros[64] = {};
}  // namespace

// Copies bytes alone and adjusts no reference counts, so a type whose values own something needs
// its own version.
void DvDataType::copyValue(const void* v, void* out) const { std::memcpy(out, v, size()); }

void DvDataType::copyValues(const void* v, void* out, std::size_t n) const {
  // memcpy requires that the two ranges do not overlap.
  std::memcpy(out, v, n * size());
}

void DvDataType::zeroValue(void* out) const { std::memset(out, 0, size()); }

const void* DvDataType::zerop() const { return kZeros; }

const char* DvDataType::stringValue(const void*, StringValueFlag, const char*) const {
  return nullptr;
}

// Hands out this same object, so the result is shared and not an independent copy.
DvPtr<DvDataType> DvDataType::cloneType() { return this; }

int DvDataType::safeEqualComparison(const void*, const void*&, const void*&) const { return 1; }

// Tells whether the character at pos is escaped, by counting the backslashes directly before it.
// An odd run escapes it; in an even run they pair off. One backslash before a quote gives true,
// two give false, and the end of the string gives false.
bool DvDataType::validBackslashes(const char* start, const char* pos) {
  if (*pos == '\0') return false;
  int run = 0;
  for (const char* p = pos; p > start && p[-1] == '\\'; --p) ++run;
  return run % 2 == 1;
}

// Reads up to the first delimiter, or the first unescaped one when backslashes is set. The cursor
// stops on the delimiter, which the caller must step over, and moves even when the conversion
// fails. For a\,b,c with a comma as delimiter, the comma at 2 is escaped, the one at 4 ends the
// field a\,b, and the cursor is left at ,c.
int DvDataType::readFromString(void* out, std::string_view& cursor, char delimiter,
                               bool backslashes) const {
  std::size_t at = cursor.find(delimiter);
  if (backslashes) {
    while (at != std::string_view::npos && at > 0 && cursor[at - 1] == '\\') {
      std::size_t run = 0;
      while (run < at && cursor[at - 1 - run] == '\\') ++run;
      if (run % 2 == 0) break;
      at = cursor.find(delimiter, at + 1);
    }
  }
  // Without a delimiter the rest of the text is the field and the cursor ends up empty.
  if (at == std::string_view::npos) at = cursor.size();
  int status = setFromString(out, cursor.substr(0, at), backslashes);
  cursor.remove_prefix(at);
  return status;
}

dvDataTypeEnum DvDataType::typeCode() const { return dvToTE(getTypeId()); }

namespace {
struct TypeEntry {
  dvDataTypeEnum code;
  const DvTypeInfo* record;
  const char* publicName;
};
// A null public name marks a type that has a code and a record but no name to show; publicTypeName
// returns the same null for an unknown code.
const TypeEntry kTypes[] = {
    {dvIntTE, &DvIntType::_typeInfo, "int"},
    {dvFloatTE, &DvFloatType::_typeInfo, "float"},
    {dvDoubleTE, &DvDoubleType::_typeInfo, "double"},
    {dvStringTE, &DvStringType::_typeInfo, "dataString"},
    {dvUniqueStringTE, &DvUniqueStringType::_typeInfo, "string"},
    {dvFixedStringTE, &DvFixedStringType::_typeInfo, nullptr},
    {dvDateTimeTE, &DvDateTimeType::_typeInfo, "date"},
    {dvKeyIndexTE, &DvKeyIndexType::_typeInfo, nullptr},
    {dvFixedVectorTE, &DvFixedVectorType::_typeInfo, nullptr},
    {dvKeyedFixedVectorTE, &DvKeyedFixedVectorType::_typeInfo, nullptr},
    {dvVariableVectorTE, &DvVariableVectorType::_typeInfo, nullptr},
};
}  // namespace

// Matches the exact record, so a derived type with an unlisted record of its own gives dvOtherTE.
dvDataTypeEnum dvToTE(const DvTypeInfo* typeId) {
  for (const TypeEntry& e : kTypes)
    if (e.record == typeId) return e.code;
  return dvOtherTE;
}

// On failure typeId keeps its former value.
int dvToTypeId(dvDataTypeEnum e, const DvTypeInfo*& typeId) {
  for (const TypeEntry& t : kTypes)
    if (t.code == e) {
      typeId = t.record;
      return DV_OK;
    }
  return DV_INCOMPATIBLE_TYPE;
}

const char* publicTypeName(dvDataTypeEnum e) {
  for (const TypeEntry& t : kTypes)
    if (t.code == e) return t.publicName;
  return nullptr;
}

// Makes a new instance on each success and leaves type alone on failure. The vector codes have
// records in the table, yet they fall to the default here.
int dvToType(dvDataTypeEnum e, DvPtr<DvDataType>& type) {
  switch (e) {
    case dvIntTE:
      type = dvMake<DvIntType>();
      return DV_OK;
    case dvFloatTE:
      type = dvMake<DvFloatType>();
      return DV_OK;
    case dvDoubleTE:
      type = dvMake<DvDoubleType>();
      return DV_OK;
    case dvStringTE:
      type = dvMake<DvStringType>();
      return DV_OK;
    case dvUniqueStringTE:
      type = dvMake<DvUniqueStringType>();
      return DV_OK;
    case dvFixedStringTE:
      type = dvMake<DvFixedStringType>(1u);
      return DV_OK;
    case dvDateTimeTE:
      type = dvMake<DvDateTimeType>("%V1");
      return DV_OK;
    // The key table is named, so it can be found in the table registry for as long as it lives.
    case dvKeyIndexTE: {
      // A placeholder for column references whose types are not yet known.
      DvPtr<DvTable> keys = DvTable::create(DvName("temp"), 4);
      DvPtr<DvStringType> text = dvMake<DvStringType>();
      keys->addColumn(
          dvMake<DvColumn>(DvName("bar"), dvMake<DvDataColumnStorage>(text.get(), 100u).get())
              .get());
      type = dvMake<DvKeyIndexType>(keys.get(), DvName("temp"));
      return DV_OK;
    }
    default:
      return DV_INCOMPATIBLE_TYPE;
  }
}

// v is the address of the stored pointer, not the pointer itself.
int DvPtrType::isntZero(const void* v) const { return *static_cast<void* const*>(v) != nullptr; }

// Gives up the one reference the slot holds and clears the slot, so a second call does nothing.
void DvRefPtrType::freeData(void* v) const {
  auto* object = *static_cast<DvRef**>(v);
  if (object) object->unref();
  *static_cast<DvRef**>(v) = nullptr;
}
