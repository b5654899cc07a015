/*
 * Keeps ordered lists of named, typed columns, finds them by name through a hash index, and uses
 * such a list to pick a table's columns or to read a data file. The first findVar builds the index
 * from the items; after that addVar extends it, while deleteVar and replaceVar discard it so that
 * the next search rebuilds it. CfInputSpec passes its variables, in list order, to a table reader
 * as the columns to expect.
 */
#include "config/CfVar.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "datalib/core/DvError.h"
#include "datalib/io/DvTableReader.h"
#include "datalib/tables/DvTableOps.h"

namespace config {

bool CfVar::isNumeric() const {
  DvDataType* t = type();
  if (!t) return false;
  if (auto* vector = dvCast<DvVectorType>(t)) t = vector->elementType();
  return t->supportsDoubleValue() && !t->is<DvKeyIndexType>();
}

// With no table, or one without columns, the type stays null and isNumeric answers false.
CfKeyVar::CfKeyVar(DvName name, DvTable* table, int error, std::optional<std::string> text)
    : CfVar(name, table && table->nColumns() > 0 ? table->column(0)->type() : nullptr, error),
      table_(table),
      text_(std::move(text)) {}

// A null result of the operation is not remembered, so a later call tries again.
DvTable* CfKeyVar::getNullTable() {
  if (!nullTable_ && table_) {
    auto op = dvMake<DvPrependNullOp>();
    nullTable_ = op->operate(table_.get(), {});
    if (nullTable_) nullTable_->makeEfficient();
  }
  return nullTable_.get();
}

namespace {

/// The slot where the search for a name's interned text starts, in a table of 2^bits slots.
std::size_t slotOf(const char* text, std::size_t slots) {
  // Interned names are told apart by address alone. The multiplication spreads the address bits
  // and the shift picks well-mixed ones; the mask needs a power of two as the slot count.
  auto h =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text)) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 32) & (slots - 1);
}

}  // namespace

void CfVarList::index(CfVar* var) const {
  // Keeps half the slots free so that each probe ends at an empty one. Eight names fit in 16
  // slots; the ninth first doubles the table to 32 and enters the old ones again.
  if ((indexedCount_ + 1) * 2 > first_.size()) {
    std::vector<CfVar*> old = std::move(first_);
    first_.assign(std::max<std::size_t>(16, old.size() * 2), nullptr);
    indexedCount_ = 0;
    for (CfVar* v : old)
      if (v) index(v);
  }
  const char* text = var->name().text();
  std::size_t mask = first_.size() - 1;
  for (std::size_t i = slotOf(text, first_.size());; i = (i + 1) & mask) {
    if (!first_[i]) {
      first_[i] = var;
      ++indexedCount_;
      return;
    }
    if (first_[i]->name().text() == text) return;
  }
}

void CfVarList::addVar(CfVar* var) {
  items_.emplace_back(var);
  if (indexed_) index(var);
}

bool CfVarList::addVarNoDups(CfVar* var) {
  // Walks all items instead of calling findVar, which would show just the first item of a name,
  // while a later one may have the matching type.
  for (const auto& item : items_)
    if (item->name() == var->name() && item->type() == var->type()) return false;
  addVar(var);
  return true;
}

void CfVarList::addVarList(CfVarList* other) {
  DvPtr<CfVarList> hold(other);
  for (std::size_t i = 0; i < other->count(); ++i) addVar(other->at(i));
}

void CfVarList::addVarListNoDups(CfVarList* other) {
  DvPtr<CfVarList> hold(other);
  for (std::size_t i = 0; i < other->count(); ++i) addVarNoDups(other->at(i));
}

void CfVarList::deleteVar(CfVar* var) {
  auto it = std::find(items_.begin(), items_.end(), var);
  if (it == items_.end()) return;
  items_.erase(it);
  // The index holds bare pointers, so it must also be dropped because the erased variable may be
  // gone.
  indexed_ = false;  // a later item of the name may now come first
  first_.clear();
  indexedCount_ = 0;
}

void CfVarList::replaceVar(CfVar* old, CfVar* replacement) {
  auto it = std::find(items_.begin(), items_.end(), old);
  if (it == items_.end()) return;
  *it = DvPtr<CfVar>(replacement);
  indexed_ = false;
  first_.clear();
  indexedCount_ = 0;
}

CfVar* CfVarList::findVar(DvName name) const {
  if (!indexed_) {
    // Sized so that index() need not grow it during the build: 20 items ask for 40 slots and get
    // 64. Entering them in list order makes the first item of a name win.
    first_.assign(std::bit_ceil(std::max<std::size_t>(16, items_.size() * 2)), nullptr);
    for (const auto& item : items_) index(item.get());
    indexed_ = true;
  }
  const char* text = name.text();
  std::size_t mask = first_.size() - 1;
  for (std::size_t i = slotOf(text, first_.size()); first_[i]; i = (i + 1) & mask)
    if (first_[i]->name().text() == text) return first_[i];
  return nullptr;
}

std::vector<std::uint32_t> CfVarList::makeIndexList(const DvTable& table, const CfVarList& vars,
                                                    bool unique) {
  std::vector<std::uint32_t> out;
  std::vector<DvName> seen;
  for (std::size_t i = 0; i < vars.count(); ++i) {
    DvName source = vars.at(i)->getSourceName();
    // With `unique` the result can be shorter than the list, so its positions need not match those
    // of the variables.
    if (unique) {
      if (std::find(seen.begin(), seen.end(), source) != seen.end()) continue;
      seen.push_back(source);
    }
    out.push_back(table.findColumnIndex(source));
  }
  return out;
}

DvPtr<DvTable> CfInputSpec::readTableCommon(const char* name, std::FILE* file) {
  auto reader = dvMake<DvFileTableReader>(static_cast<unsigned>(variables->count()));
  reader->input.setFilePath(searchDirectories);
  reader->input.backslashes = backslashes != 0;
  for (std::size_t i = 0; i < variables->count(); ++i)
    reader->addColumn(variables->at(i)->name().text(), variables->at(i)->type());
  if (separator != 0) reader->input.separator = separator;
  if (fileName) {
    reader->input.setFile(*fileName);
  } else if (name) {
    reader->input.setFile(std::string(name));
  } else if (file) {
    reader->input.setFile(file);
    // The stream was opened by the caller and stays open for it after the read.
    reader->input.closeWhenDone = false;
  } else {
    dvReportError("No Data File Specified");
    return {};
  }
  return reader->read(nullptr);
}

}  // namespace config
