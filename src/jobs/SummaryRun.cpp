// The summary job: written under a private name, waited for, read back.

#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>

#include "base/Files.h"
#include "base/Messages.h"
#include "jobs/JobText.h"
#include "jobs/RunFiles.h"
#include "jobs/Runs.h"
#include "jobs/SummaryTable.h"

namespace jobs {

namespace {

void removeQuietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

DvPtr<DvTable> get_summary_info(client::VdConnection* connection,
                                const history::manipulation_history& history,
                                std::int32_t value_limit, const VdDataDest* dest,
                                bool include_nulls, std::size_t stop_position,
                                std::optional<std::string>* data_path_out) {
  if (data_path_out) data_path_out->reset();
  if (!connection || !(connection->stateBits & client::kConnected) || !connection->netConn)
    return {};
  history::manipulation_history run = history;
  if (stop_position != 0) run.erase_history_after(stop_position);

  // The job file is made exclusively; its unique name also names the summary's files.
  auto jobFile = base::TempFile::create("dvqry", ".server-query");
  if (!jobFile) {
    const std::string pattern = base::temporaryDirectory() + "/dvqryXXXXXX.server-query";
    reportError(openFailure("While writing discrete value query file, " + pattern, pattern,
                            jobFile.error()));
    return {};
  }
  const std::string jobPath = jobFile->path();
  std::string name = std::filesystem::path(jobPath).stem().string();

  std::string job = "Veldrun 2.0\n";
  PrepareRequest request;
  request.type = prepare_output_type::SUMMARY_OUTPUT;
  request.include_nulls = include_nulls;
  request.name = name;
  request.dest = dest;
  request.value_limit = value_limit;
  EarlierResults earlier;  // the name is new: nothing earlier to keep
  request.earlier = &earlier;
  std::optional<std::string> used = prepare_output(job, *connection, run, request);
  if (!used) {
    jobFile->keep();
    return {};
  }
  name = *used;
  base::FileWriter out(base::UniqueFd(::dup(jobFile->fd())), jobPath);
  out.write(job);
  // A temporary file, sent and removed: not forced to disk.
  if (base::Status s = out.finish(base::Sync::none); !s) {
    reportError(fmt::format("While writing discrete value query file,\n{}", s.message()));
    jobFile->keep();
    return {};
  }
  jobFile->closeFd();

  client::JobRequest wait;
  wait.path = jobPath;
  wait.waitText = "Getting discrete values from server, please be patient...";
  wait.batchText = "Getting discrete values from server...";
  wait.cancelText.clear();  // a cancelled summary says nothing while it aborts
  const bool finished = connection->runJob(wait) == client::JobEnd::finished;
  // The schema that the job writer made for the server is of no use here.
  removeQuietly(connection->receiptDirectory + "/" + name + ".schema");
  if (!finished) {
    jobFile->keep();
    return {};
  }
  earlier.keepNew();

  const std::string dataPath = connection->receiptDirectory + "/" + name + ".tmptallyview";
  const std::string schemaPath = dataPath + ".schema";
  // A finished job whose result cannot be read is a failed run, which keeps its job file.
  if (::access(dataPath.c_str(), R_OK) != 0) {
    reportError(fmt::format(
        "While attempting to open summary info file, \nError opening input file \"{}\"\n     {}",
        dataPath, base::errnoText()));
    jobFile->keep();
    return {};
  }
  if (!write_summary_info_schema(schemaPath, dataPath)) {
    jobFile->keep();
    return {};
  }
  DvPtr<DvTable> table = read_summary_info_file(schemaPath);
  removeQuietly(schemaPath);
  if (data_path_out && table)
    *data_path_out = dataPath;
  else
    removeQuietly(dataPath);
  return table;
}

}  // namespace jobs
