#pragma once
// FileBrowser: what the open-data-file dialog knows and decides, without widgets. In local mode
// it lists a directory of this machine (its subdirectories, then its ".schema" files) and
// follows the path typed into the finder; in server mode it lists the data files the server
// offers. The file under the cursor is described through the connection (its columns are the
// preview); a file counts as chosen exactly when that description has a table.
//
// Describing a file goes through the connection, whose schema calls forget the DBMS login; the
// browser keeps the DBMS login as it was, so a data source read from a DBMS stays usable.
// Errors are reported through the message layer, and only in full mode for the finder's own.

#include <optional>
#include <string>
#include <vector>

#include "client/VdConnection.h"
#include "client/VdTableInfo.h"

namespace mainwin {

inline constexpr const char* kParentRow = ".. [Parent Directory]";

class FileBrowser {
 public:
  /// One row of the file list; `emphasised` rows (directories, notices) show in the bold italic
  /// font.
  struct Row {
    std::string text;
    bool emphasised = false;
    bool operator==(const Row&) const = default;
  };
  /// What the dialog does after the finder ran.
  struct FinderResult {
    std::optional<std::string> text;  // new finder text
    bool selectLast = false;          // select its last component
    bool pressOk = false;
    std::optional<int> selectRow;  // 0-based row of the file list, selected without callbacks
  };

  /// `directory` is where local browsing starts; a "/" is added when missing.
  explicit FileBrowser(std::string directory);

  [[nodiscard]] bool localMode() const { return local_; }
  /// Switches mode; true when it changed (the window is then updated).
  bool setLocalMode(bool local);
  /// The window update: forgets the chosen file and lists the directory or the server's files.
  void update(client::VdConnection& connection);
  /// The rows of the file list, with the notices of server mode.
  [[nodiscard]] std::vector<Row> rows() const;
  /// False while server mode shows a notice instead of files.
  [[nodiscard]] bool listUsable() const;
  [[nodiscard]] bool connected() const { return connected_; }

  /// The finder's text changed (quiet) or was activated (full).
  FinderResult finder(std::string text, bool full, client::VdConnection& connection);
  /// A single click on local row `row`: the text the finder then shows.
  [[nodiscard]] std::string localClickText(int row) const;
  /// A single click on server row `row`: describes the file unless it is the chosen one.
  void serverClick(int row, client::VdConnection& connection);

  [[nodiscard]] const std::optional<std::string>& chosen() const { return chosen_; }
  /// The preview's column names; empty without a chosen file.
  [[nodiscard]] std::vector<std::string> previewColumns() const;
  /// OK: the chosen file's description, or nothing after reporting that none is chosen.
  [[nodiscard]] std::optional<client::VdTableInfo> ok();
  /// Forgets the chosen file and the lists.
  void clean();

  [[nodiscard]] const std::string& directory() const { return current_; }
  [[nodiscard]] const std::string& lastGoodDirectory() const { return lastGood_; }
  /// "." stays, ".." goes up one (not above "/"), another name goes down.
  void ChangeDirectory(const std::string& name);
  /// The directory becomes "/" and then follows each component of `directory`.
  void BuildCDFromPath(const std::string& directory);

 private:
  bool GetLocalFiles();
  void GetServerFiles(client::VdConnection& connection);
  void describe(const std::string& text, bool server, client::VdConnection& connection);
  [[nodiscard]] std::optional<int> rowOf(const std::string& path) const;

  std::string current_;
  std::string lastGood_;
  std::vector<std::string> dirs_, files_;
  std::optional<std::string> chosen_;
  client::VdTableInfo description_;
  bool connected_ = false;
  bool local_ = true;
};

}  // namespace mainwin
