#pragma once
// JobRun: runs one received job file to its one ending.
//
// The job reads its input from the connection's scratch area (where the client's files were
// stored) or, for a server file, from the server directory; every name in the job is taken as
// a plain name inside those two. Its result goes back to the client as a file, or, with
// keep_no_return, replaces the kept table of that name in the server directory (data file and
// schema), each by a rename of a whole file, and only when the job has succeeded.

#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"

namespace ferrant {

class DbmsSession;
struct Job;

struct JobOutcome {
  std::vector<std::string> warnings;
  std::optional<std::string> sendPath;  // a file to send back, else an acknowledgement
  std::string sendName;
  // run_inducer: delvix's report (tag 17), then the result files in the scratch area
  std::optional<std::string> utilityOutput;
  std::vector<std::string> resultFiles;
};

class JobRun {
 public:
  /// `dbms` is the connection's DBMS login, or null without one.
  JobRun(std::string home, std::string scratch, DbmsSession* dbms)
      : home_(std::move(home)), scratch_(std::move(scratch)), dbms_(dbms) {}
  [[nodiscard]] base::Result<JobOutcome> run(const std::string& jobPath);

 private:
  [[nodiscard]] base::Result<JobOutcome> runJob(const std::string& jobPath);
  std::string home_, scratch_;
  DbmsSession* dbms_;
};

}  // namespace ferrant
