/*
 * Keeps a current directory, the sorted lists read from it or from the server, and at most one
 * chosen file with its description. update fills the lists for the mode in force, and rows turns
 * them into what is shown. finder follows typed text: it moves the directory, lists it again and
 * describes a schema file through the connection, which is what sets chosen_; serverClick does the
 * same for a server row. ok then hands out the description and clears everything. Row numbers
 * count dirs_ first and files_ after, in rows, rowOf and localClickText alike.
 */
#include "mainwin/sources/FileBrowser.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/Files.h"
#include "base/Messages.h"
#include "mainwin/sources/BrowserPaths.h"
#include "mainwin/sources/SourceSurvival.h"

namespace mainwin {

namespace {

std::string withoutOneSlash(std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool isConnected(const client::VdConnection& c) {
  return (c.stateBits & client::kConnected) && c.netConn;
}

}  // namespace

FileBrowser::FileBrowser(std::string directory) : current_(std::move(directory)) {
  // The final "/" is relied on throughout: entry names are appended directly to current_, and
  // finder compares it with directories that end in "/".
  if (current_.empty() || current_.back() != '/') current_ += '/';
}

bool FileBrowser::setLocalMode(bool local) {
  if (local == local_) return false;
  local_ = local;
  return true;
}

void FileBrowser::clean() {
  chosen_.reset();
  description_ = {};
  dirs_.clear();
  files_.clear();
}

void FileBrowser::update(client::VdConnection& connection) {
  // This is a snapshot: rows, listUsable and serverClick go by it until the next update, even if
  // the connection changes meanwhile.
  connected_ = isConnected(connection);
  clean();
  if (local_)
    (void)GetLocalFiles();
  else if (connected_)
    GetServerFiles(connection);
}

bool FileBrowser::GetLocalFiles() {
  std::string error;
  // A failure returns before clean, so the lists and the chosen file stay as the caller left them.
  if (!isReadableDirectory(current_, error)) {
    ReportFileError(current_, error);
    return false;
  }
  DIR* dir = ::opendir(current_.c_str());
  if (dir == nullptr) {
    ReportFileError(current_, base::errnoText());
    return false;
  }
  clean();
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == ".") continue;
    struct stat st {};
    // stat follows symbolic links, so a link to a directory is listed as a directory, and a link
    // that leads nowhere is left out.
    if (::stat((current_ + name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      dirs_.push_back(name);
    else if (CheckValidFile(name))
      files_.push_back(name);
  }
  ::closedir(dir);
  std::sort(dirs_.begin(), dirs_.end());
  std::sort(files_.begin(), files_.end());
  // Set only after a complete listing; finder returns here when a typed directory cannot be read.
  lastGood_ = current_;
  return true;
}

void FileBrowser::GetServerFiles(client::VdConnection& connection) {
  clean();
  files_ = connection.GetServerFileList();
  std::sort(files_.begin(), files_.end());
}

std::vector<FileBrowser::Row> FileBrowser::rows() const {
  std::vector<Row> out;
  // The connection is tested first because files_ is empty without one too, and the other notice
  // would then show. ".." keeps its plain name in dirs_ and is reworded only for display.
  if (!local_ && !connected_) return {{"Not Connected To Server", true}};
  if (!local_ && files_.empty()) return {{"No Server Files", true}};
  for (const std::string& d : dirs_) out.push_back({d == ".." ? kParentRow : d, true});
  for (const std::string& f : files_) out.push_back({f, false});
  return out;
}

bool FileBrowser::listUsable() const { return local_ || (connected_ && !files_.empty()); }

void FileBrowser::ChangeDirectory(const std::string& name) {
  if (name == "." || name.empty()) return;
  if (name == "..") {
    if (current_ == "/") return;
    // The search starts before the final "/": for "/data/x/" it finds the "/" at index 5, and
    // erasing from 6 leaves "/data/".
    std::size_t cut = current_.rfind('/', current_.size() - 2);
    current_.erase(cut + 1);
    return;
  }
  current_ += name + "/";
}

void FileBrowser::BuildCDFromPath(const std::string& directory) {
  current_ = "/";
  std::size_t start = 0;
  while (start < directory.size()) {
    std::size_t end = directory.find('/', start);
    if (end == std::string::npos) end = directory.size();
    // Doubled slashes give empty names, which ChangeDirectory ignores, so "/usr//lib/" becomes
    // "/usr/lib/". A ".." is resolved in the text, without looking at links.
    ChangeDirectory(directory.substr(start, end - start));
    start = end + 1;
  }
}

std::optional<int> FileBrowser::rowOf(const std::string& path) const {
  std::string name = GetFileName(withoutOneSlash(path));
  for (std::size_t i = 0; i < dirs_.size(); ++i)
    if (dirs_[i] == name) return static_cast<int>(i);
  for (std::size_t i = 0; i < files_.size(); ++i)
    if (files_[i] == name) return static_cast<int>(dirs_.size() + i);
  return std::nullopt;
}

void FileBrowser::describe(const std::string& text, bool server, client::VdConnection& connection) {
  chosen_.reset();
  // Must stand before the calls below and live until the return, since it is what preserves the
  // DBMS login across them.
  DbmsStateKeeper keep(connection);
  description_ = server ? connection.GetServerFileInfo(text) : connection.GetClientFileInfo(text);
  // On this return description_ holds the failed answer while chosen_ is empty, so chosen_ has to
  // be tested before the description is used.
  if (description_.table_type == client::TableType::none || !description_.schema) return;
  description_.table_type = server ? client::TableType::serverFile : client::TableType::clientFile;
  chosen_ = text;
}

// Works in order: expand "~", move to the directory part of the text, then act on what the whole
// text names. Quiet mode runs on unfinished typing, so it reports none of finder's own errors and
// never presses OK.
FileBrowser::FinderResult FileBrowser::finder(std::string text, bool full,
                                              client::VdConnection& connection) {
  FinderResult result;
  chosen_.reset();
  bool rewrite = false;
  // Captures `text` by reference, so the result carries any expansion or added "/" made before the
  // call.
  auto stopWith = [&](bool selectLast) {
    result.text = text;
    result.selectLast = selectLast;
    return result;
  };
  // While typing, "~an" may still grow into "~ann", so the name is looked up only once a "/"
  // follows it.
  if (!text.empty() && text[0] == '~' && (full || SlashAfterName(text))) {
    std::string expanded = GetTildeExpansion(text);
    if (expanded != text) {
      text = expanded;
      rewrite = true;
    }
  }
  // Comparing with current_ avoids reading the directory again at each keystroke within the same
  // one.
  if (std::optional<std::string> dir = GetDirFromPath(text); dir && *dir != current_) {
    BuildCDFromPath(*dir);
    std::string error;
    if (!isReadableDirectory(current_, error)) {
      if (full) ReportFileError(withoutOneSlash(current_), error);
      // The lists were not touched, so going back to the last listed directory keeps them and
      // current_ in step.
      current_ = lastGood_;
      if (rewrite) result.text = text;
      return result;
    }
    (void)GetLocalFiles();
  }
  struct stat st {};
  if (::stat(text.c_str(), &st) != 0) {
    if (!full || text.empty()) return rewrite ? stopWith(false) : result;
    ReportFileError(withoutOneSlash(text), std::strerror(errno));
    return stopWith(true);
  }
  if (S_ISDIR(st.st_mode)) {
    if (text.back() != '/') {
      if (full) {
        text += '/';
        rewrite = true;
      } else {
        // Without the final "/" the name may still be unfinished, so quiet mode only marks its row
        // and does not enter the directory.
        result.selectRow = rowOf(text);
      }
    }
    if (text.back() == '/' && text != current_) {
      std::string error;
      if (isReadableDirectory(text, error)) {
        ChangeDirectory(GetFileName(withoutOneSlash(text)));
        (void)GetLocalFiles();
        result.text = current_;
        result.selectRow.reset();
        return result;
      }
      if (full) {
        ReportFileError(withoutOneSlash(text), error);
        return stopWith(true);
      }
      current_ = lastGood_;
    }
  } else if (S_ISREG(st.st_mode)) {
    if (!CheckValidFile(text)) {
      if (!full) return rewrite ? stopWith(false) : result;
      ReportFileError(text, "Not a schema file");
      return stopWith(true);
    }
    std::string error;
    if (!isReadableFile(text, error)) {
      if (full) ReportFileError(text, error);
    } else {
      describe(text, false, connection);
      if (chosen_) {
        // Typing a complete schema file name already describes it and marks its row; activating
        // the finder goes on to OK.
        if (full)
          result.pressOk = true;
        else
          result.selectRow = rowOf(text);
      }
    }
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) {
    if (!full) return rewrite ? stopWith(false) : result;
    ReportFileError(text, "Not a schema file");
    return stopWith(true);
  }
  if (rewrite) result.text = text;
  return result;
}

std::string FileBrowser::localClickText(int row) const {
  if (row < 0) return current_;
  // With two directories and three files, row 3 is files_[1]. A row past both lists gives the
  // directory itself.
  auto r = static_cast<std::size_t>(row);
  if (r < dirs_.size()) return current_ + dirs_[r];
  r -= dirs_.size();
  return r < files_.size() ? current_ + files_[r] : current_;
}

void FileBrowser::serverClick(int row, client::VdConnection& connection) {
  // The size test also rejects a click on a notice, which sits at row 0 while files_ is empty.
  if (local_ || !connected_ || row < 0 || static_cast<std::size_t>(row) >= files_.size()) return;
  const std::string& name = files_[static_cast<std::size_t>(row)];
  if (chosen_ == name) return;  // asked once already
  describe(name, true, connection);
}

std::vector<std::string> FileBrowser::previewColumns() const {
  std::vector<std::string> names;
  if (!chosen_ || !description_.schema) return names;
  for (const auto& column : description_.schema->columns) names.push_back(column.name.value_or(""));
  return names;
}

std::optional<client::VdTableInfo> FileBrowser::ok() {
  if (!chosen_) {
    reportError("Error: You have not selected a data file.");
    return std::nullopt;
  }
  // Copied first, because clean resets description_ along with the choice and the lists.
  client::VdTableInfo chosen = description_;
  clean();
  return chosen;
}

}  // namespace mainwin
