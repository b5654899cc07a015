#pragma once
// DvPathEntry: the base of everything that can stand in a path (tables, hierarchies, rows), and
// DvPath, an ordered list of entries naming one place in tables and hierarchies. The path holds
// a reference to each entry.

#include <string>
#include <vector>

#include "datalib/core/DvRef.h"

class DvPath;

class DvPathEntry : public DvBase {
  DV_CLASS(DvPathEntry, DvBase, "PathEntry")
 public:
  /// True when this entry stands at `index` of the path (and its predecessor suits it).
  [[nodiscard]] virtual bool checkInPath(const DvPath* path, unsigned index) const;
  /// True when the entry before `index` is of the class of `typeRecord` or derived from it.
  [[nodiscard]] bool checkParentInPath(const DvPath* path, unsigned index,
                                       const DvTypeInfo* typeRecord) const;
  /// Describes the entry at `index` by one text or by a list; what a class does not use is left
  /// untouched.
  virtual void getStringDescription(const DvPath* path, unsigned index, std::string& text,
                                    std::vector<std::string>& texts) const;
};

class DvPath : public DvBase {
  DV_CLASS(DvPath, DvBase, "Path")
 public:
  explicit DvPath(unsigned capacity = 4) { entries_.reserve(capacity); }

  void addEntry(DvPathEntry* entry) { entries_.emplace_back(entry); }
  /// Keeps the first n entries.
  void truncate(unsigned n) {
    if (entries_.size() > n) entries_.resize(n);
  }
  [[nodiscard]] unsigned count() const { return static_cast<unsigned>(entries_.size()); }
  [[nodiscard]] DvPathEntry* entry(unsigned i) const {
    return i < entries_.size() ? entries_[i].get() : nullptr;
  }
  [[nodiscard]] DvPtr<DvPath> copy() const { return copy(count()); }
  [[nodiscard]] DvPtr<DvPath> copy(unsigned n) const;
  friend bool operator==(const DvPath& a, const DvPath& b) { return a.entries_ == b.entries_; }

 private:
  std::vector<DvPtr<DvPathEntry>> entries_;
};
