#pragma once
// The variables of a schema: CfVar (a column with its name and value type), CfKeyVar (an
// enumeration whose values index an array dimension), CfArrayVar (a fixed-size array column
// with the key of each keyed dimension), CfArrayDimension (one bracketed dimension while a
// declaration is read), CfVarList (an ordered list of held variables) and CfInputSpec (the input
// section of a schema). All but CfInputSpec are reference-counted data-library objects.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "datalib/core/DvName.h"
#include "datalib/core/DvRef.h"
#include "datalib/tables/DvTable.h"
#include "datalib/types/DvDataType.h"
#include "datalib/types/DvVectorTypes.h"

namespace config {

class CfVar : public DvBase {
  DV_CLASS(CfVar, DvBase, "CfVar")
 public:
  CfVar(DvName name, DvDataType* type, int error) : name_(name), type_(type), error_(error) {}

  [[nodiscard]] DvName name() const { return name_; }
  [[nodiscard]] DvDataType* type() const { return type_.get(); }
  [[nodiscard]] int error() const { return error_; }
  /// The name under which the variable's column is found in a data table.
  [[nodiscard]] virtual DvName getSourceName() const { return name_; }
  /// A type (for a vector, its element type) with a double value that is not a key index.
  [[nodiscard]] bool isNumeric() const;

 private:
  DvName name_;
  DvPtr<DvDataType> type_;
  int error_;
};

class CfKeyVar : public CfVar {
  DV_CLASS(CfKeyVar, CfVar, "CfKeyVar")
 public:
  /// A key over `table`, whose first column holds the values; its type is that column's.
  CfKeyVar(DvName name, DvTable* table, int error, std::optional<std::string> text = {});

  [[nodiscard]] DvTable* table() const { return table_.get(); }
  /// The key's table with one null row in front; made on the first call, kept after.
  DvTable* getNullTable();
  void addNarrowName(DvName name) { narrow_ = name; }
  /// The name of the plain key that a null-entry key stands for, else the key's own name.
  [[nodiscard]] DvName getNarrowName() const { return narrow_ ? narrow_ : name(); }
  /// Number of values: rows of the key's table.
  [[nodiscard]] std::uint32_t size() const { return table_ ? table_->nRows() : 0; }

 private:
  DvPtr<DvTable> table_;
  DvPtr<DvTable> nullTable_;
  std::optional<std::string> text_;
  DvName narrow_;
};

/// An ordered list of held variables. Finding one by name is hashed: the index of names is made
/// by the first `findVar` and kept up to date from then on, so a list that is never searched
/// costs nothing more, and one that is searched after each addition (the duplicate check of a
/// schema) stays linear in its length. The index is an open table of the variables themselves,
/// at most half full: some sixteen bytes a variable, which a schema of a million columns feels.
class CfVarList : public DvBase {
  DV_CLASS(CfVarList, DvBase, "CfVarList")
 public:
  void addVar(CfVar* var);
  /// Adds nothing (and returns false) when an item has the same name and the very same type.
  bool addVarNoDups(CfVar* var);
  void addVarList(CfVarList* other);
  void addVarListNoDups(CfVarList* other);
  void deleteVar(CfVar* var);
  void replaceVar(CfVar* old, CfVar* replacement);
  /// The first item of that name, or null. Constant time on average.
  [[nodiscard]] CfVar* findVar(DvName name) const;
  [[nodiscard]] std::size_t count() const { return items_.size(); }
  [[nodiscard]] CfVar* at(std::size_t i) const { return items_[i].get(); }
  /// The column index in `table` of each variable's source name; with `unique`, each source
  /// name once, in order of first appearance.
  [[nodiscard]] static std::vector<std::uint32_t> makeIndexList(const DvTable& table,
                                                                const CfVarList& vars, bool unique);

 private:
  /// Enters `var` in the index unless an item of its name is there already.
  void index(CfVar* var) const;

  std::vector<DvPtr<CfVar>> items_;
  // The first item of each name, found by its interned text from the slot that the text's
  // address hashes to onwards; null slots are free. Valid while `indexed_`.
  mutable std::vector<CfVar*> first_;
  mutable std::size_t indexedCount_ = 0;
  mutable bool indexed_ = false;
};

class CfArrayVar : public CfVar {
  DV_CLASS(CfArrayVar, CfVar, "CfArrayVar")
 public:
  CfArrayVar(DvName name, DvFixedVectorType* type, int error)
      : CfVar(name, type, error), keys_(dvMake<CfVarList>()) {}
  void addKey(CfKeyVar* key) { keys_->addVar(key); }
  [[nodiscard]] CfVarList& keys() const { return *keys_; }

 private:
  DvPtr<CfVarList> keys_;
};

class CfArrayDimension : public DvBase {
  DV_CLASS(CfArrayDimension, DvBase, "CfArrayDimension")
 public:
  explicit CfArrayDimension(std::uint32_t size) : size_(size) {}
  explicit CfArrayDimension(CfKeyVar* key) : size_(key->size()), key_(key) {}
  [[nodiscard]] std::uint32_t size() const { return size_; }
  [[nodiscard]] CfKeyVar* key() const { return key_.get(); }

 private:
  std::uint32_t size_;
  DvPtr<CfKeyVar> key_;
};

/// The input section of a schema: separator, variables, data file and where to look for it.
class CfInputSpec {
 public:
  char separator = 0;
  DvPtr<CfVarList> variables = dvMake<CfVarList>();
  std::optional<std::string> fileName;
  std::vector<std::string> searchDirectories;
  int backslashes = 0;

  void setSeparator(char c) { separator = c; }
  void addVar(CfVar* var) { variables->addVar(var); }
  void setFile(std::string name) { fileName = std::move(name); }
  void setFilePath(std::vector<std::string> dirs) { searchDirectories = std::move(dirs); }
  /// Reads the data file into a new table with one column per variable: the input's own file
  /// name, else `fileName`, else the open `file`. Null after a reported failure (a missing name
  /// reports "No Data File Specified").
  [[nodiscard]] DvPtr<DvTable> readTableCommon(const char* fileName, std::FILE* file);
};

}  // namespace config
