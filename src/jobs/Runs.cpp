// The body of every job (`prepare_output`), the data-file run with its wait (`get_data`) and the
// default output name (`compute_prefix`).

#include "jobs/Runs.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/Files.h"
#include "base/Messages.h"
#include "datalib/io/DvTextInput.h"
#include "jobs/ProducedSchema.h"
#include "jobs/RunFiles.h"

namespace jobs {

namespace {

std::string schemaWriteFailure(const base::Status& s) {
  return "Sorry, could not open file for writing in current directory.\n" + s.message();
}

constexpr std::size_t kMaxName = 8191;

/// Opens `path` for appending, creating it when missing, and closes it again: false (errno set)
/// when a result could not be written there.
bool touchable(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

/// The message of a data file whose first line runs past what a line may hold (a sparse file
/// of gigabytes, a file of zeros), which the server would refuse only after all of it had been
/// sent; none when the line ends in time, or when the file cannot be read here (the server says
/// why). At most one line's bytes are read.
std::optional<std::string> firstLineTooLong(const std::string& path) {
  base::Result<base::UniqueFd> fd = base::openRegularFile(path);
  if (!fd) return std::nullopt;
  std::string block(kDvMaxLine, '\0');
  std::size_t got = 0;
  while (got < block.size()) {
    ssize_t n = ::read(fd->get(), block.data() + got, block.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;  // the file ends within the line, or cannot be read
    if (std::memchr(block.data() + got, '\n', static_cast<std::size_t>(n))) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return dvLineTooLong(path, 1);
}

std::string cutSuffix(std::string name, std::string_view suffix) {
  if (name.size() > suffix.size() && name.ends_with(suffix))
    name.resize(name.size() - suffix.size());
  return name;
}

std::string capped(std::string name) {
  if (name.size() > kMaxName) name.resize(kMaxName);
  return name;
}

/// Writes the produced schema to `path` and sends it under `serverName`.
bool writeAndSendSchema(const std::string& path, const std::string& serverName,
                        const std::string& dataPath, client::VdConnection& connection,
                        const history::manipulation_history& history,
                        const PrepareRequest& request) {
  std::optional<std::string> session;
  if (request.dest && request.dest->session_text) {
    base::Result<std::string> text = request.dest->session_text(
        history, connection, *request.dest, request.include_nulls, request.use_binary_files);
    if (!text) {
      reportError(text.message());
      return false;
    }
    session = std::move(*text);
  }
  std::string text = "Veldrun 2.0\n";
  if (base::Status s = write_data_descript(text, dataPath, history, session); !s) {
    reportError(s.message());
    return false;
  }
  const bool later = request.schemaSync && !request.server_side;
  base::Result<base::ReplacingFile> file = base::ReplacingFile::open(
      path, base::Replace::anyFile,
      later || request.server_side ? base::Sync::none : base::Sync::toDisk);
  if (!file) {
    reportError(openFailure("While writing schema file,", path, file.error()));
    return false;
  }
  file->write(text);
  if (base::Status s = file->commit(); !s) {
    reportError(schemaWriteFailure(s));
    return false;
  }
  if (later) request.schemaSync->emplace(base::BackgroundSync::start(path));
  return connection.send_data_file_to_server(path, serverName) == 1;
}

}  // namespace

std::optional<std::string> prepare_output(std::string& job, client::VdConnection& connection,
                                          const history::manipulation_history& history,
                                          const PrepareRequest& request) {
  if (!(connection.stateBits & client::kConnected) || !connection.netConn) return std::nullopt;

  std::optional<std::string> name = request.name;
  if (name && name->empty()) name.reset();
  const std::string n = outputName(history, name, request.default_name, request.suffix);
  if (!plainRunName(n, "output")) return std::nullopt;

  // The body is written before anything is sent or removed, so that a job that cannot be
  // written leaves the server and the earlier results as they were.
  OutputSpec spec;
  spec.type = request.type;
  spec.name = n;
  spec.suffix = request.suffix;
  spec.default_name = request.default_name;
  spec.server_side = request.server_side;
  spec.use_binary_files = request.use_binary_files;
  spec.value_limit = request.value_limit;
  spec.dest = request.dest;
  std::string body;
  history::manipulation_history copy = history;
  base::Status written = output_query_file_input_section(body, copy);
  if (written) written = output_query_file_processing_section(body, copy);
  if (written) written = writeOutputSection(body, spec);
  if (!written) {
    reportError(written.message());
    return std::nullopt;
  }

  if (history.data_source_client_file()) {
    // The fixed text, then the file and what is wrong with it.
    auto refused = [](const std::string* path, std::string_view text) {
      std::optional<std::string> why =
          path ? base::whyNotARegularFile(*path) : std::optional<std::string>("no file named");
      if (why) reportError(fmt::format("{}\n{}: {}", text, path ? *path : std::string(), *why));
      return why.has_value();
    };
    if (refused(history.get_source_file_schema_name(),
                "The data source .schema file could not be opened, or was not a regular file.") ||
        refused(history.get_source_file_data_name(),
                "The data source .data file could not be opened, or was not a regular file."))
      return std::nullopt;
    if (auto tooLong = firstLineTooLong(*history.get_source_file_data_name())) {
      reportError(*tooLong);
      return std::nullopt;
    }
    // The input section names the files by their base names, under which the server keeps
    // them; they are sent on every run, with Cancel at hand however large they are.
    if (connection.sendDataFiles(
            {*history.get_source_file_schema_name(), *history.get_source_file_data_name()},
            "Sending client data file to server for processing...") != client::JobEnd::finished)
      return std::nullopt;
  }

  const std::string stem = request.suffix ? n + "." + *request.suffix : n;
  const std::string& receipt = connection.receiptDirectory;
  const std::string schemaPath = receipt + "/" + stem + ".schema";
  const std::string dataPath = receipt + "/" + stem + ".data";
  const std::string schemaName = stem + ".schema";

  if (!request.server_side) {
    // An earlier result of this name must not pass for this run's, nor be lost when the run
    // fails: it is moved aside, and the caller puts it back or drops it.
    EarlierResults dropped;
    EarlierResults& earlier = request.earlier ? *request.earlier : dropped;
    for (const std::string& path : {schemaPath, dataPath}) {
      const bool fresh = ::access(path.c_str(), F_OK) != 0;
      if ((fresh && !touchable(path)) || (fresh && ::unlink(path.c_str()) != 0) ||
          !earlier.moveAside(path)) {
        const int error = errno;
        reportError(fmt::format("Error, unable to open files:\n\n{}\n{}\n\nError was: {}\n",
                                schemaPath, dataPath, base::errnoText(error)));
        return std::nullopt;
      }
    }
    if (!request.earlier) dropped.keepNew();
    // The client keeps this schema beside the data file that the server sends back.
    if (!writeAndSendSchema(schemaPath, schemaName, dataPath, connection, history, request))
      return std::nullopt;
  } else {
    base::Result<base::TempFile> temp = base::TempFile::create("", ".schema", receipt);
    if (!temp) {
      reportError(
          openFailure("While writing schema file,", receipt + "/" + schemaName, temp.error()));
      return std::nullopt;
    }
    temp->closeFd();
    if (!writeAndSendSchema(temp->path(), schemaName, dataPath, connection, history, request))
      return std::nullopt;
  }

  job += body;
  return n;
}

std::string compute_prefix(const VdDataDest* dest, const history::manipulation_history& history) {
  if (!dest) return "untitled";
  const auto kind = static_cast<std::uint32_t>(dest->kind);
  if (kind > static_cast<std::uint32_t>(dest_kind::RECORD_VIEWER_DEST)) return "untitled";
  const std::optional<std::string>& table = history.current_table.name;
  if (dest->kind == dest_kind::CLIENT_FILE_DEST || dest->kind == dest_kind::SERVER_FILE_DEST) {
    std::string name = dest->file_name && !dest->file_name->empty() ? baseName(*dest->file_name)
                       : table && !table->empty()                   ? *table
                                                                    : "untitled";
    return cutSuffix(cutSuffix(capped(std::move(name)), ".schema"), ".data");
  }
  if (history.data_source_file()) {
    const std::string* schema = history.get_source_file_schema_name();
    return capped(cutSuffix(baseName(schema ? *schema : ""), ".schema") + "-out");
  }
  return table && !table->empty() ? capped(*table) : "untitled";
}

std::optional<std::string> get_data(bool server_side, const history::manipulation_history& history,
                                    client::VdConnection& connection,
                                    const std::optional<std::string>& suffix,
                                    const std::optional<std::string>& name, const VdDataDest* dest,
                                    bool use_binary_files, bool include_nulls) {
  if (!connection.netConn) {
    reportError("You must have a connection to a server for processing the data.");
    return std::nullopt;
  }
  const std::string n0 = name && !name->empty() ? *name : compute_prefix(dest, history);
  if (!plainRunName(n0, "output")) return std::nullopt;
  const std::string jobPath = connection.receiptDirectory + "/" + n0 + ".server-query";
  // A failed job keeps its job file; an interrupted one leaves nothing.
  base::SignalCleanup interrupted = base::SignalCleanup::removing(jobPath);
  std::optional<JobFile> jobFile = JobFile::open(jobPath, "While writing server query file,");
  if (!jobFile) return std::nullopt;

  std::string job = "Veldrun 2.0\n";
  std::optional<std::string> result;
  EarlierResults earlier;
  std::optional<base::BackgroundSync> schemaSync;  // ends before `earlier` puts anything back
  {
    BusyScope busy(" Writing query and sending it to server ");
    PrepareRequest request;
    request.server_side = server_side;
    request.use_binary_files = use_binary_files;
    request.include_nulls = include_nulls;
    request.suffix = suffix;
    request.default_name = n0;
    request.dest = dest;
    request.earlier = &earlier;
    request.schemaSync = &schemaSync;
    result = prepare_output(job, connection, history, request);
  }
  if (!jobFile->finish(job) || !result) return std::nullopt;

  client::JobRequest wait;
  wait.path = jobPath;
  wait.waitText = "Waiting while server processes query...";
  // A result for the client is a success only when its data file came back.
  if (!server_side) wait.resultFile = (suffix ? *result + "." + *suffix : *result) + ".data";
  if (connection.runJob(wait) != client::JobEnd::finished) return std::nullopt;
  // The produced schema file was synced while the server worked.
  if (base::Status s = schemaSync ? schemaSync->wait() : base::Status(); !s) {
    reportError(schemaWriteFailure(s));
    return std::nullopt;
  }
  earlier.keepNew();
  std::remove(jobPath.c_str());
  return result;
}

}  // namespace jobs
