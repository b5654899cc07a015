#pragma once
// DataFileModel: what the data-file panel knows and does, without widgets. The user chooses a
// data file on the client (a path) or on the server (a base name); the model proposes names from
// the current table's name, refuses names that would overwrite the source's schema or data file,
// and runs the table into the chosen file with the form disabled for the whole run.

#include <optional>
#include <string>

#include "destinations/DeckHost.h"
#include "widgets/FormHost.h"

namespace destinations {

/// The last path component without a trailing ".schema" or ".data".
[[nodiscard]] std::string fileStem(const std::string& path);

class DataFileModel {
 public:
  void setParent(vd::FormHost* form, DeckHost* deck);

  bool serverFile = false;
  /// The client output file, a path as chosen; the server output's base name.
  std::string clientName, serverName;
  [[nodiscard]] bool serverEdited() const { return serverEdited_; }
  [[nodiscard]] bool clientEdited() const { return clientEdited_; }
  /// The create button is live while the current table has a column.
  [[nodiscard]] bool canCreate() const { return canCreate_; }
  /// What the client label shows: the client name's last path component.
  [[nodiscard]] std::string clientLabel() const;

  /// Proposes names for the current table.
  void updateParentTable();
  /// The toggles changed (or a session chose the file type).
  void changeFileType(bool server);
  /// The server field lost the focus or took Return with `typed` in it. Returns what the
  /// field shows afterwards.
  std::string serverNameTyped(const std::string& typed);
  /// The file dialog ended without a choice: only the logging step.
  void clientFileNotChosen() { logStep(); }
  /// A path chosen in the file dialog; false when it was refused.
  bool clientFileChosen(const std::string& path);
  /// True when `stem` would name one of the source's files.
  [[nodiscard]] bool wouldOverwriteSource(const std::string& stem) const;
  /// The create button.
  void create();

 private:
  void logStep();
  vd::FormHost* form_ = nullptr;
  DeckHost* deck_ = nullptr;
  std::optional<std::string> lastTable_;
  bool serverEdited_ = false, clientEdited_ = false, canCreate_ = false;
};

}  // namespace destinations
