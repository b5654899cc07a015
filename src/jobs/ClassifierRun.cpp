/*
 * Composes a job that sends the manipulated table and starts the classifier utility, then waits
 * for it and judges its outcome from the console output. The mode of the options decides which
 * result files are announced and which earlier ones are moved aside. Order matters throughout: old
 * results are moved away before the job starts, the loss matrix is settled before the options are
 * written, and the option file is sent before the job that names it. Failures leave by an early
 * return, and keepNew is reached only when none occurred.
 */
#include "jobs/ClassifierRun.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "base/Files.h"
#include "base/Messages.h"
#include "jobs/JobText.h"
#include "jobs/RunFiles.h"
#include "tooloptions/ClassifyOptions.h"

namespace jobs {

namespace {

using tooloptions::ClassifyOptions;

/// The `output_files` list of the run, the number of result files the connection waits for
/// and the earlier results to move aside first.
struct Outputs {
  std::string list;
  // Counts the files of modes 0 to 3 only. The confusion matrix, the lift curve and the test views
  // are added to the list without being counted, and the other modes leave it at 0.
  int announced = 0;
  std::vector<std::string> stale;
};

Outputs outputsOf(const ClassifyOptions& c, const std::string& p) {
  Outputs o;
  // Enters the names both in the job's list and among the files to move aside, and sets the count.
  // A run p of mode 0 whose algorithm is not 2 lists p.arborlook and p.arborlook.data and
  // announces 2.
  auto entries = [&](std::initializer_list<std::string> names) {
    for (const std::string& n : names) {
      o.list += (o.list.empty() ? "" : ", ") + jobQuoted(n);
      o.stale.push_back(n);
    }
    o.announced = static_cast<int>(names.size());
  };
  if (c.mode >= 0 && c.mode <= 2) {
    if (c.algorithm == 2)
      entries({p + ".oddsboard"});
    else
      entries({p + ".arborlook", p + ".arborlook.data"});
    // Not in the job's list, because run_delvix writes this file itself from the console output.
    o.stale.push_back(p + ".out");
  } else if (c.mode == 3) {
    entries({p + "-lc.pointfield", p + "-lc.pointfield.data"});
  } else if (c.mode >= 4 && c.mode <= 6) {
    o.list = jobQuoted(c.output_file);
    o.stale.push_back(c.output_file);
  }
  // These additions carry their own separator, so a list of modes 7 and 8 begins with one.
  if (c.mode == 0 || c.mode == 7) {
    if (c.disp_confusion_mat)
      o.list += ", " + jobQuoted(c.confusion_mat_pointfield_name) + ", " +
                jobQuoted(c.confusion_mat_pointfield_name + ".data");
    if (c.disp_lift_curve)
      o.list += ", " + jobQuoted(c.lift_curve_pointfield_name) + ", " +
                jobQuoted(c.lift_curve_pointfield_name + ".data");
  }
  if (!c.name.empty() && c.test_show_viz) {
    if (c.mode == 7 && !c.test_viz_name.empty())
      o.list += " ," + jobQuoted(c.test_viz_name + ".arborlook") + ", " +
                jobQuoted(c.test_viz_name + ".arborlook.data");
    else if (c.mode == 8 && c.algorithm == 2)
      o.list += " ," + jobQuoted(c.name + ".oddsboard");
    else if (c.mode == 8)
      o.list +=
          " ," + jobQuoted(c.name + ".arborlook") + ", " + jobQuoted(c.name + ".arborlook.data");
  }
  return o;
}

/// Writes and sends the loss matrix; a matrix that cannot be written or sent is left out of
/// the run after its message.
void sendLossMatrix(ClassifyOptions& c, client::VdConnection& connection) {
  const std::string path = c.name + ".loss-matrix.out";
  // An old matrix file is removed even when this run uses none, so that none is left over under
  // the classifier's name.
  std::remove(path.c_str());
  if (!c.use_loss_matrix) return;
  // Kept in the record so that run_delvix can remove the file after a success.
  c.loss_file = path;
  std::ostringstream text;
  if (!c.WriteLossMatrix(text)) {
    c.use_loss_matrix = 0;
    return;
  }
  std::optional<JobFile> file = JobFile::open(path, "While writing loss matrix file");
  if (!file || !file->finish(text.str()) || connection.send_data_file_to_server(path, "") != 1)
    c.use_loss_matrix = 0;
}

}  // namespace

bool run_delvix(const std::optional<std::string>& name, client::VdConnection& connection,
                const history::manipulation_history& history, const VdDataDest& dest,
                StatusArea* status_area, bool use_binary_files, bool include_nulls) {
  auto* c = dynamic_cast<ClassifyOptions*>(dest.tool_options);
  if (!c) return false;
  const std::string p = name && !name->empty() ? *name : compute_prefix(&dest, history);
  if (!plainRunName(p, "classifier run")) return false;
  const std::string& d = connection.receiptDirectory;
  const std::string jobPath = d + "/" + p + ".server-query";

  // Modes 7 and 8 keep the classifier name already in the record; the others take the name of the
  // run. The name is checked below in both cases, since it becomes part of file names.
  if (c->mode != 7 && c->mode != 8) c->name = name.value_or("");
  c->lift_curve_pointfield_name = name.value_or("") + ".lift_curve.pointfield";
  c->confusion_mat_pointfield_name = name.value_or("") + ".conf_matrix.pointfield";
  if (!c->name.empty() && !plainRunName(c->name, "classifier")) return false;
  if (c->mode >= 4 && c->mode <= 6 && !plainRunName(c->output_file, "result file")) return false;

  base::SignalCleanup interrupted = base::SignalCleanup::removing(jobPath);
  std::optional<JobFile> jobFile = JobFile::open(jobPath, "While writing server query file,");
  if (!jobFile) return false;
  std::string job = "Veldrun 2.0\n";
  EarlierResults earlier;
  PrepareRequest request;
  request.earlier = &earlier;
  request.use_binary_files = use_binary_files;
  request.include_nulls = include_nulls;
  request.default_name = p;
  request.dest = &dest;
  std::optional<std::string> o = prepare_output(job, connection, history, request);
  // The job text gathered so far is still written to the job file, although the run ends here.
  if (!o) {
    (void)jobFile->finish(job);
    return false;
  }
  // The option file is named after the job's output name, which need not be p. The job refers to
  // it by its bare name, while the local path has the receipt directory in front.
  const std::string optionName = *o + ".classify-opt";
  const std::string optionPath = d + "/" + optionName;

  Outputs outputs = outputsOf(*c, p);
  job += "\n\n# run classifier section\n\nrun_inducer\n";
  job += "\tVeldrun_schema_file = " + jobQuoted(*o + ".schema") + ",\n";
  if (!c->name.empty()) job += "\tclassifier_file = " + jobQuoted(c->name) + ",\n";
  job += "\tofile = " + jobQuoted(optionName) + ",\n";
  job += "\toutput_files = {" + outputs.list + "}\n\n";
  // Earlier results under these names must not pass for this run's, nor be lost when it fails:
  // they are moved aside with the schema and put back unless the run succeeds.
  for (const std::string& stale : outputs.stale)
    if (!earlier.moveAside(d + "/" + stale)) {
      reportError(fmt::format("Error, unable to move the earlier result {}/{} aside:\n\n{}", d,
                              stale, base::errnoText()));
      (void)jobFile->finish(job);
      return false;
    }
  if (!jobFile->finish(job)) return false;

  // Must come before WriteOptions: a matrix that could not be written or sent clears
  // use_loss_matrix, and the options have to be written from the final value.
  sendLossMatrix(*c, connection);
  // Without a status area, or with one that has no columns yet, the record keeps the line width it
  // has.
  if (status_area && status_area->columns() > 0) c->line_width = status_area->columns();
  {
    std::ostringstream text;
    if (!c->WriteOptions(text)) return false;
    std::optional<JobFile> options =
        JobFile::open(optionPath, "While writing classifies options file,");
    if (!options || !options->finish(text.str())) return false;
  }
  // The job names this file as its `ofile`, so it has to be on the server before runJob.
  if (connection.send_data_file_to_server(optionPath, "") != 1) return false;

  std::string output;
  client::JobRequest wait;
  wait.path = jobPath;
  wait.waitText = "Waiting while server processes query...";
  wait.utilityResults = outputs.announced;
  // The callbacks hold references to locals of this function, which is enough because `wait` is
  // used only for this one call. The text is collected even without a status area, since the
  // checks below read it.
  wait.onOutput = [&](std::string_view text) {
    output += text;
    if (status_area) status_area->append(text);
  };
  wait.onCancel = [&] {
    if (status_area) status_area->append("\n\nOperation Aborted.\n\n");
  };
  if (connection.runJob(wait) != client::JobEnd::finished) return false;

  // The dribble file is written before the exit report is looked for, so the output of a failed
  // utility is recorded too. Failing to write it does not fail the run.
  if (c->mode >= 0 && c->mode <= 2) {
    const std::string dribble = d + "/" + p + ".out";
    std::optional<JobFile> file = JobFile::open(dribble, "While writing dribble file,");
    if (file) (void)file->finish("Veldrun 2.0\n" + output);
  }
  // The message begins at the start of the line that holds the phrase. With the output "a\nX:
  // Delvix exited with status 1" the newline is at 1, so the text from "X:" on is shown; with no
  // newline before it, the whole output is.
  if (std::size_t at = output.find("Delvix exited with status"); at != std::string::npos) {
    std::size_t line = output.rfind('\n', at);
    reportError("Error running Delvix:\n\n" +
                output.substr(line == std::string::npos ? 0 : line + 1));
    return false;
  }
  // Belongs after the last return of false: from here on the earlier results are given up for the
  // new ones.
  earlier.keepNew();
  std::remove(optionPath.c_str());
  std::remove(jobPath.c_str());
  if (c->use_loss_matrix) std::remove(c->loss_file.c_str());
  return true;
}

}  // namespace jobs
