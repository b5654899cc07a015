#include "companions/ferrant/JobRun.h"

#include <unistd.h>

#include <cstdio>

#include "base/Files.h"
#include "companions/ferrant/Dbms.h"
#include "companions/ferrant/Home.h"
#include "companions/ferrant/Job.h"
#include "companions/ferrant/Output.h"
#include "companions/ferrant/Parallel.h"
#include "companions/ferrant/RunFlat.h"
#include "companions/ferrant/RunInducer.h"
#include "companions/ferrant/Statements.h"
#include "companions/ferrant/Summary.h"
#include "config/SchemaParser.h"
#include "datalib/core/DvError.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

/// Parses a schema from its text, so that nothing it says can open another file. The job
/// reads the variables only; its rows live in blocks of its own.
base::Status parseSchemaFile(const std::string& path, config::SchemaParser& parser) {
  auto text = base::readRegularFile(path);
  if (!text) return base::fail(text.message());
  std::string errors;
  if (!parser.parseString(
          *text, [&](std::string_view e) { errors += e; }, config::SchemaParser::Table::leftOut))
    return base::fail(fmt::format("the schema \"{}\" is not valid:\n{}", path, errors));
  return {};
}

}  // namespace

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
  auto text = base::readRegularFile(jobPath);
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
  if (!job->query && !job->schemaFile) return base::fail("The job has no input section.");
  if (job->runFlat && job->output != Job::Output::none)
    return base::fail("A run_flat job has no output section of its own.");
  if (!job->runFlat && job->output == Job::Output::none)
    return base::fail("The job has no output section.");
  if (job->runInducer && (job->output != Job::Output::binary || job->keep))
    return base::fail("run_inducer follows a binary data output that is not kept.");

  // The output first: its name and the result's schema are checked before any row is read.
  // Every result is made in the scratch area; a kept one is promoted to the server directory
  // only once the job has succeeded, so an abort or a kill leaves no part of it there.
  JobOutcome outcome;
  config::SchemaParser output;
  std::string stem, target, kept;
  auto made = [&](const std::string& name) {
    if (job->keep) kept = name;
    return scratch_ + "/" + (job->keep ? ".kept-" : "") + name;
  };
  // A result that goes back is removed once sent: the client syncs its own copy.
  const base::Sync sync = job->keep ? base::Sync::toDisk : base::Sync::none;
  std::unique_ptr<OutputStage> sink;
  if (job->runFlat) {
    sink = makeRunFlatOutput(*job->runFlat, scratch_, home_);
  } else if (job->output == Job::Output::summary) {
    auto name = confinedName(job->outputFile);
    if (!name || !name->ends_with(".tmptallyview"))
      return base::fail(
          fmt::format("\"{}\" is not a summary file name of this server.", job->outputFile));
    target = made(*name);
    sink = makeSummaryOutput(job->valueLimit, target, sync);
    if (!job->keep) outcome.sendName = *name;
  } else {
    // A kept result lies in the server directory; any other only in the scratch area.
    auto name = job->keep ? confinedName(job->outputFile) : scratchName(job->outputFile);
    if (!name || !name->ends_with(".data"))
      return base::fail(
          fmt::format("\"{}\" is not a data file name of this server.", job->outputFile));
    stem = name->substr(0, name->size() - 5);
    if (auto s = parseSchemaFile(scratch_ + "/" + stem + ".schema", output); !s)
      return base::fail(fmt::format("The schema of the result was not received: {}", s.message()));
    target = made(*name);
    sink = job->output == Job::Output::binary ? makeBinaryOutput(output, target)
                                              : makeTextOutput(output, target, sync);
    if (!job->keep) outcome.sendName = *name;
  }
  std::vector<std::unique_ptr<Stage>> stages;
  for (const Statement& statement : job->statements) {
    auto stage = makeStage(statement, home_);
    if (!stage) return base::fail(stage.message());
    stages.push_back(std::move(*stage));
  }
  ParallelStages first(std::move(stages), *sink, ParallelStages::defaultThreads());

  base::Status streamed;
  if (job->query) {
    if (!dbms_) return base::fail("Not logged in to a DBMS.");
    streamed = dbms_->query(*job->query, first);
  } else {
    auto schemaName = confinedName(*job->schemaFile);
    if (!schemaName)
      return base::fail(fmt::format("\"{}\" is not a file name of this server.", *job->schemaFile));
    // A file the client sent for this job comes before a kept table of the same name.
    std::string inputDir = scratch_;
    if (::access((inputDir + "/" + *schemaName).c_str(), R_OK) != 0) inputDir = home_;
    config::SchemaParser input;
    if (auto s = parseSchemaFile(inputDir + "/" + *schemaName, input); !s)
      return base::fail(s.message());
    // A kept schema came from a client, its data file line too: in the server directory it
    // may name a kept table only, never one of the server's own files (those begin with a dot).
    if (inputDir == home_ && input.dataFileName && !confinedName(*input.dataFileName))
      return base::fail(fmt::format("The data file \"{}\" of \"{}\" is not a table of this server.",
                                    *input.dataFileName, *schemaName));
    streamed = streamFileRows(inputDir, input, first);
  }
  if (!streamed) {
    // A fault of the reading thread (a cut-short binary file, a failed fetch) comes after the
    // blocks it handed in; one of those failing in the stages failed first.
    if (auto earlier = first.drain(); !earlier) streamed = earlier;
    return base::fail(streamed.message());
  }
  if (job->runFlat) return outcome;
  if (sink->rowsWritten() == 0) outcome.warnings.push_back("The result has no rows.");
  if (job->runInducer) {  // the data file stays here for delvix and is not sent back
    auto induced = runInducer(*job->runInducer, scratch_, home_);
    ::unlink(target.c_str());
    if (!induced) return base::fail(induced.message());
    outcome.utilityOutput = std::move(induced->output);
    outcome.resultFiles = std::move(induced->resultFiles);
    outcome.sendName.clear();
    return outcome;
  }
  if (job->keep) {
    if (std::rename(target.c_str(), (home_ + "/" + kept).c_str()) != 0) {
      ::unlink(target.c_str());
      return base::fail("The kept table could not be stored.");
    }
    if (!stem.empty() && std::rename((scratch_ + "/" + stem + ".schema").c_str(),
                                     (home_ + "/" + stem + ".schema").c_str()) != 0)
      return base::fail("The schema of the kept table could not be stored.");
  } else {
    outcome.sendPath = target;
  }
  return outcome;
}

}  // namespace ferrant
