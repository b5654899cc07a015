#pragma once
// Paths: the containers and entries that name one place in tables, hierarchies and rows.
//
// DvPathEntry and DvPath live with the tables (datalib/tables/DvPathEntry.h), since a table is
// a path entry. Here:
//   DvPathList: a list of paths, each held by reference.
//   DvTableRowPathEntry: one row number of the table before it in a path. Entries are shared:
//     there is at most one live entry per row number, found in a process-wide cache; an entry
//     leaves the cache when its last holder lets go.
//   DvSafePath: a path in text form (each entry a list of key texts), from which the static
//     convert operations of the entry classes rebuild a path entry by entry.
// No operation reports anything; a conversion that fails answers false and leaves the path as
// it was.

#include <string>
#include <vector>

#include "datalib/hierarchy/DvEvalState.h"
#include "datalib/tables/DvPathEntry.h"

class DvTable;

/// A path in text form: entry i names the i-th entry of a path by its texts.
struct DvSafePath {
  std::vector<std::vector<std::string>> entries;
};

class DvPathList : public DvBase {
  DV_CLASS(DvPathList, DvBase, "PathList")
 public:
  /// Room for `capacity` paths (5 when 0).
  explicit DvPathList(unsigned capacity = 5) { paths_.reserve(capacity ? capacity : 5); }
  void addPath(DvPath* path) { paths_.emplace_back(path); }
  /// The position of the first path equal to `path` (same entries in the same order), or
  /// 0xFFFFFFFF.
  [[nodiscard]] unsigned findPath(const DvPath* path) const;
  /// Releases the first path equal to `path`; later paths move up.
  void deletePath(const DvPath* path);
  void deleteAllPaths() { paths_.clear(); }
  [[nodiscard]] unsigned count() const { return static_cast<unsigned>(paths_.size()); }
  [[nodiscard]] std::size_t capacity() const { return paths_.capacity(); }
  [[nodiscard]] DvPath* path(unsigned i) const { return paths_[i].get(); }

 private:
  std::vector<DvPtr<DvPath>> paths_;
};

class DvTableRowPathEntry : public DvPathEntry {
  DV_CLASS(DvTableRowPathEntry, DvPathEntry, "TableRow")
 public:
  ~DvTableRowPathEntry() override;
  /// The shared entry for `row`.
  static DvPtr<DvTableRowPathEntry> getEntry(unsigned row);
  [[nodiscard]] unsigned row() const { return row_; }

  /// Also: the entry before it is a table.
  [[nodiscard]] bool checkInPath(const DvPath* path, unsigned index) const override;
  /// The row's key texts: one text for one key column, a list for several, nothing without
  /// keys.
  void getStringDescription(const DvPath* path, unsigned index, std::string& text,
                            std::vector<std::string>& texts) const override;
  /// Appends the row of the path's last table whose keys are the texts of safe entry `index`;
  /// on a summary table without keys, the summary row of the last hierarchy node in the path.
  static bool convertDvSafePathEntry(const DvSafePath* safe, DvPath* path, unsigned index);

 private:
  explicit DvTableRowPathEntry(unsigned row) : row_(row) {}
  unsigned row_;
};

/// The two conversions of a table entry: the given entry is appended; or, after a hierarchy
/// node, the node's data table in the hierarchy's list.
bool dvTableConvertSafePathEntry(const DvSafePath* safe, DvPath* path, DvPathEntry* entry);
bool dvTableConvertSafePathEntry(const DvSafePath* safe, DvPath* path, unsigned index);
