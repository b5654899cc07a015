/*
 * Proposes, checks and stores the names of a server and a client output file, then runs the
 * table's history into a file destination. The form supplies the current table and its history, so
 * setParent has to come before updateParentTable and create, which do nothing without it. Names
 * reach the members either as proposals from updateParentTable or through serverNameTyped and
 * clientFileChosen, which turn down a name that shares its stem with a source file. The edited
 * flags decide whether a later update may replace a name.
 */
#include "destinations/DataFileModel.h"

#include <sys/stat.h>

#include "base/Messages.h"
#include "destinations/RunProtocol.h"
#include "jobs/JobText.h"
#include "jobs/Runs.h"

namespace destinations {

namespace {

std::string lastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The result tells whether anything was removed; fileStem uses it to stop after one suffix, and
// serverNameTyped to decide on a warning.
bool dropSuffix(std::string& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.erase(text.size() - suffix.size());
  return true;
}

}  // namespace

// Only one suffix goes: "/tmp/cars.data" gives "cars", but "cars.data.schema" gives "cars.data".
std::string fileStem(const std::string& path) {
  std::string stem = lastComponent(path);
  if (!dropSuffix(stem, ".schema")) dropSuffix(stem, ".data");
  return stem;
}

void DataFileModel::setParent(vd::FormHost* form, DeckHost* deck) {
  form_ = form;
  deck_ = deck;
}

// The namespace must be spelled out, because the member of the same name hides the free function.
void DataFileModel::logStep() { destinations::logStep(form_); }

std::string DataFileModel::clientLabel() const { return lastComponent(clientName); }

// Directories are ignored, so a source /a/cars.data rules out the stem "cars" in any other
// directory too. Without a form, or with a source that is not a file, nothing is refused.
bool DataFileModel::wouldOverwriteSource(const std::string& stem) const {
  if (!form_ || !form_->history().data_source_file()) return false;
  // The output writes STEM.schema and STEM.data: neither may be a file the source reads.
  for (const std::string* name : {form_->history().get_source_file_schema_name(),
                                  form_->history().get_source_file_data_name()})
    if (name && fileStem(*name) == stem) return true;
  return false;
}

void DataFileModel::updateParentTable() {
  if (!form_) return;
  const client::VdTable& table = form_->currentTable();
  // Set before the return below, so that a table without a name still updates it.
  canCreate_ = !table.columns.empty();
  if (!table.name || table.name->empty()) return;
  const std::string& n = *table.name;
  // The first named table is not a change, as there is nothing to compare it with; the empty names
  // then bring in the proposal.
  const bool changed = lastTable_ && *lastTable_ != n;
  lastTable_ = n;
  if (!changed) {
    if (serverName != n) serverEdited_ = true;
    if (clientName != n) clientEdited_ = true;
  }
  const bool fileSource = form_->history().data_source_file();
  // A table "cars" read from a file proposes "cars-out", which keeps the output apart from a
  // source of the same stem.
  const std::string proposal = fileSource ? n + "-out" : n;
  // A change of table replaces even an edited name. For a file source both names are set together,
  // here and in the block below.
  if (clientName.empty() || !clientEdited_ || changed) {
    clientName = proposal;
    if (fileSource) serverName = proposal;
  }
  if (serverName.empty() || !serverEdited_ || changed) {
    serverName = proposal;
    if (fileSource) clientName = proposal;
  }
}

// The edited flag of the chosen side is worked out afresh: a name equal to the table's is
// unedited, as is any name before the first table.
void DataFileModel::changeFileType(bool server) {
  serverFile = server;
  if (server)
    serverEdited_ = lastTable_ && *lastTable_ != serverName;
  else
    clientEdited_ = lastTable_ && *lastTable_ != clientName;
  logStep();
}

std::string DataFileModel::serverNameTyped(const std::string& typed) {
  // Each message below is modal and takes the focus from the field, which calls this again
  // with the same text; acting on it would post the first message again, without end.
  if (checkingServerName_) return typed;
  // The destructor clears the flag on every way out, including the early returns; left set, it
  // would switch off all later checks.
  const struct Checking {
    bool& flag;
    explicit Checking(bool& f) : flag(f) { flag = true; }
    ~Checking() { flag = false; }
  } checking(checkingServerName_);
  // For a client file the text is returned unchecked and serverName stays as it was.
  if (!serverFile) {
    logStep();
    return typed;
  }
  std::string text = typed;
  if (text.find('/') != std::string::npos) {
    reportWarning(
        "Sorry, you may not include a path in the server file name.\nThis path information "
        "will be ignored.");
    // Each step works on what the one before left: "dir/cars.data.schema" becomes
    // "cars.data.schema", "cars.data", then "cars", with three warnings.
    text = lastComponent(text);
  }
  if (dropSuffix(text, ".schema"))
    reportWarning(
        "Warning, the \".schema\" suffix will automatically be added to the\nserver file's "
        "schema name.  Here it will be ignored.");
  if (dropSuffix(text, ".data"))
    reportWarning(
        "Warning, the \".data\" suffix will automatically be added to the\nserver file's "
        "name.  Here it will be ignored.");
  // Checked after the clean-up, because the comparison is between bare stems. A refusal returns
  // the previous name.
  if (wouldOverwriteSource(text)) {
    reportError(
        "Sorry, you may not name an output file the same as the input file.\nThis would "
        "corrupt the file.");
    return serverName;
  }
  // The session keeps the name as one text: one it could not read back is refused here.
  if (std::optional<std::string> fault = jobs::sessionTextFault("server file name", text)) {
    reportError(*fault);
    return serverName;
  }
  // Must come before the assignment, as it compares the typed text with the old name.
  serverEdited_ = typed != serverName;
  serverName = text;
  logStep();
  return serverName;
}

bool DataFileModel::clientFileChosen(const std::string& path) {
  struct stat st {};
  // A failing stat is accepted, since an output file need not exist yet. Something that exists but
  // is not a regular file, such as a directory, is refused.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    reportError(
        "The file specified could not be opened, or was not a regular file.\nPlease select a "
        "different file.");
    return false;
  }
  if (wouldOverwriteSource(fileStem(path))) {
    reportError(
        "Sorry, you may not name a client file the same as the input client or server "
        "file.\nThis would corrupt the file.");
    return false;
  }
  // The full path is kept; clientLabel cuts it down for display.
  clientName = path;
  logStep();
  return true;
}

void DataFileModel::create() {
  if (!form_ || !deck_) return;
  RunSteps steps;
  steps.connection_message = "Sorry, you must be logged in to a server to create files.";
  steps.position_question =
      "You are in the middle of the table history.  Any\nmodifications will erase later "
      "operations.  Continue?";
  std::optional<std::string> status, output;
  // The lambda fills status and output by reference and counts only a result of 1 as success. A
  // status is reported after the run whether or not it succeeded.
  runDestination(*form_, *deck_, steps, [&](jobs::VdDataDest& destination) {
    return jobs::run_history(form_->history(), destination, form_->connection(), status, output,
                             std::nullopt, form_->useBinaryFiles(), form_->includeNulls(),
                             nullptr) == 1;
  });
  if (status) reportStatus(*status);
}

}  // namespace destinations
