#include "companions/ferrant/JobRun.h"

#include <unistd.h>

#include <cstdio>

#include "base/Files.h"
#include "companions/ferrant/Dbms.h"
#include "companions/ferrant/Home.h"
#include "companions/ferrant/Job.h"
#include "companions/ferrant/RunFlat.h"
#include "companions/ferrant/RunInducer.h"
#include "companions/ferrant/Statements.h"
#include "companions/ferrant/Summary.h"
#include "companions/ferrant/TextOutput.h"
#include "config/SchemaParser.h"
#include "datalib/core/DvError.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

/// Parses a schema from its text, so that nothing it says can open another file.
base::Status parseSchemaFile(const std::string& path, config::SchemaParser& parser) {
  auto text = base::readFile(path);
  if (!text) return base::fail(text.message());
  std::string errors;
  if (!parser.parseString(*text, [&](std::string_view e) { errors += e; }))
    return base::fail(fmt::format("the schema \"{}\" is not valid:\n{}", path, errors));
  return {};
}

}  // namespace

base::Result<JobOutcome> JobRun::summaryOutput(const Job& job, const RowSet& rows) {
  auto name = confinedName(job.outputFile);
  if (!name || !name->ends_with(".tmptallyview"))
    return base::fail(
        fmt::format("\"{}\" is not a summary file name of this server.", job.outputFile));
  std::string target = (job.keep ? home_ : scratch_) + "/" + *name;
  if (auto s = writeSummary(rows, job.valueLimit, target); !s) return base::fail(s.message());
  JobOutcome outcome;
  if (!job.keep) {
    outcome.sendPath = target;
    outcome.sendName = *name;
  }
  return outcome;
}

base::Result<JobOutcome> JobRun::run(const std::string& jobPath) {
  // Without a handler the data library ends the process on an error; here an error ends only
  // the job, with the library's text.
  std::string libraryError;
  DvErrorHandlerScope handler([&](const char* text) {
    if (libraryError.empty()) libraryError = text;
  });
  auto result = runJob(jobPath);
  if (result && !libraryError.empty()) return base::fail(libraryError);
  return result;
}

base::Result<JobOutcome> JobRun::runJob(const std::string& jobPath) {
  auto text = base::readFile(jobPath);
  if (!text) return base::fail(text.message());
  auto job = parseJob(*text);
  if (!job) return base::fail(job.message());
  if (job->runAssoc) {
    auto rules = runAssoc(*job->runAssoc, scratch_, home_);
    if (!rules) return base::fail(rules.message());
    JobOutcome outcome;
    outcome.sendPath = *rules;
    outcome.sendName = job->runAssoc->ruleFile;
    return outcome;
  }
  base::Result<RowSet> rows = base::fail("The job has no input section.");
  if (job->query) {
    if (!dbms_) return base::fail("Not logged in to a DBMS.");
    rows = dbms_->query(*job->query);
    if (!rows) return base::fail(fmt::format("The query failed:\n{}", rows.message()));
  } else if (job->schemaFile) {
    auto schemaName = confinedName(*job->schemaFile);
    if (!schemaName)
      return base::fail(fmt::format("\"{}\" is not a file name of this server.", *job->schemaFile));
    // A file the client sent for this job comes before a kept table of the same name.
    std::string inputDir = scratch_;
    if (::access((inputDir + "/" + *schemaName).c_str(), R_OK) != 0) inputDir = home_;
    config::SchemaParser input;
    if (auto s = parseSchemaFile(inputDir + "/" + *schemaName, input); !s)
      return base::fail(s.message());
    rows = readTextRows(inputDir, input);
  }
  if (!rows) return base::fail(rows.message());
  for (const Statement& statement : job->statements) {
    base::Status done = std::visit(
        [&](const auto& s) -> base::Status {
          if constexpr (std::is_same_v<std::decay_t<decltype(s)>, ApplyClassifier>) {
            auto name = confinedName(s.file);
            if (!name)
              return base::fail(fmt::format("\"{}\" is not a file name of this server.", s.file));
            return applyClassifier(s, home_ + "/" + *name, *rows);  // classifiers are kept
          } else {
            return applyStatement(s, *rows);
          }
        },
        statement);
    if (!done) return base::fail(done.message());
  }
  if (job->runFlat) {
    if (job->output != Job::Output::none)
      return base::fail("A run_flat job has no output section of its own.");
    if (auto s = runFlat(*job->runFlat, *rows, scratch_, home_); !s) return base::fail(s.message());
    return JobOutcome{};
  }
  if (job->output == Job::Output::none) return base::fail("The job has no output section.");
  if (job->output == Job::Output::summary) return summaryOutput(*job, *rows);
  // A kept result lies in the server directory; any other only in the scratch area.
  auto outputName = job->keep ? confinedName(job->outputFile) : scratchName(job->outputFile);
  if (!outputName || !outputName->ends_with(".data"))
    return base::fail(
        fmt::format("\"{}\" is not a data file name of this server.", job->outputFile));
  std::string stem = outputName->substr(0, outputName->size() - 5);
  std::string sentSchema = scratch_ + "/" + stem + ".schema";
  config::SchemaParser output;
  if (auto s = parseSchemaFile(sentSchema, output); !s)
    return base::fail(fmt::format("The schema of the result was not received: {}", s.message()));

  JobOutcome outcome;
  if (rows->rows == 0) outcome.warnings.push_back("The result has no rows.");
  if (job->runInducer && (job->output != Job::Output::binary || job->keep))
    return base::fail("run_inducer follows a binary data output that is not kept.");
  std::string target = (job->keep ? home_ : scratch_) + "/" + *outputName;
  if (auto s = job->output == Job::Output::binary ? writeBinaryRows(*rows, output, target)
                                                  : writeTextRows(*rows, output, target);
      !s)
    return base::fail(s.message());
  if (job->runInducer) {  // the data file stays here for delvix and is not sent back
    auto induced = runInducer(*job->runInducer, scratch_, home_);
    ::unlink(target.c_str());
    if (!induced) return base::fail(induced.message());
    outcome.utilityOutput = std::move(induced->output);
    outcome.resultFiles = std::move(induced->resultFiles);
    return outcome;
  }
  if (job->keep) {
    if (std::rename(sentSchema.c_str(), (home_ + "/" + stem + ".schema").c_str()) != 0)
      return base::fail("The schema of the kept table could not be stored.");
  } else {
    outcome.sendPath = target;
    outcome.sendName = *outputName;
  }
  return outcome;
}

}  // namespace ferrant
