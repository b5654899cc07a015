#pragma once
// Job: what one job file asks of the server, as the job grammar reads it.
//
// A job names its input (the rows of a schema file, or an SQL query), the statements of its
// processing section in order, and its output: a data file sent back or kept on the server.
// Names are plain texts here; whether they are allowed, and whether the columns exist, is
// checked when the job runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Result.h"

namespace ferrant {

struct DropColumns {
  std::vector<std::string> names;
};
struct RenameColumn {
  std::string from, to;
};
struct CastColumn {
  std::string name;
  std::string typeWord;  // "int", "float", "double", "dataString", "string", "fixedString", "date"
  unsigned width = 0;    // of a fixedString: the characters it holds (0 without a width)
};
struct RandomSelect {
  bool percent = false;
  double amount = 0;
  std::optional<std::int64_t> seed;
};
/// select if EXPR;  the expression text as the job wrote it.
struct SelectIf {
  std::string expression;
};
/// eval TYPE c = EXPR;
struct EvalColumn {
  std::string typeWord;
  std::string name;
  std::string expression;
};
/// { (o) = aggregate `a`sum ... distribute } group by (k, ...) | TRUE;
struct Aggregate {
  enum class Kind { sum, average, min, max, count };
  struct Output {
    std::vector<std::string> names;  // the result columns; one unless distributed
    std::string source;
    Kind kind = Kind::sum;
  };
  std::vector<Output> outputs;
  std::vector<std::string> keys;  // empty: group by TRUE
  /// A column whose values spread an output: over its names (columns by), or over the cells
  /// of an array (index by, at most two, the first varying slowest). With `null`, a null
  /// value has a place of its own, the first; without, its row fills no such place.
  struct Spread {
    std::string column;
    bool null = false;
  };
  std::optional<Spread> columnsBy;
  std::vector<Spread> indexBy;
};
/// key K c = bin a thresholds ( LIST );  or  key c = bin a start S end E binsize B labels {...};
/// Both kinds are held as ascending thresholds: bin 0 holds the values up to the first, bin i
/// those above threshold i - 1 and up to threshold i, the last bin those above the last. Even
/// bins are turned into thresholds when the job is read, the start being the first: the bins
/// the labels of the client's key name, one label each.
struct BinColumn {
  std::string name, source;
  std::vector<double> thresholds;
  std::vector<std::string> labels;
  /// A date column: the thresholds as date values (seconds).
  bool dates = false;
  std::vector<std::int64_t> dateThresholds;
};
/// c = classify("x.class");  or  c = score("x.class") label_val "v";
struct ApplyClassifier {
  std::string name, file;
  std::optional<std::string> labelValue;  // score: the class whose probability is wanted
};
using Statement = std::variant<DropColumns, RenameColumn, CastColumn, RandomSelect, SelectIf,
                               EvalColumn, Aggregate, BinColumn, ApplyClassifier>;

/// run_flat ...: the rows as transactions for the association-rule tools, one per row.
struct RunFlat {
  std::string binFile, namesFile;
  int idSize = 4;
  struct Item {
    std::string name;
    std::vector<std::string> columns;
  };
  std::vector<Item> items;
};

/// run_assoc { input_binary = ...; input_names = ...; prevalence = ...; ... }
struct RunAssoc {
  std::string binFile, namesFile, ruleFile;
  double prevalence = 1, predictability = 50;  // percentages
  std::vector<std::string> sortOrder;          // of RHS, Pred, Prev, LHS
};

/// run_inducer Veldrun_schema_file = "o.schema", [classifier_file = "p",] ofile = "o.opt",
/// output_files = {...}: delvix on the job's binary output, with the option file sent first.
struct RunInducer {
  std::string schemaFile, optionFile;
  std::optional<std::string> classifierFile;  // without ".class"
  std::vector<std::string> outputFiles;
};

struct Job {
  std::optional<std::string> schemaFile;  // input { Veldrun_schema_file "x.schema"; }
  std::optional<std::string> query;       // input { query "SQL"; }
  std::vector<Statement> statements;
  enum class Output { none, ascii, binary, summary } output = Output::none;
  std::int32_t valueLimit = 10;  // summary: the most distinct values listed per column
  std::string outputFile;
  bool keep = false;
  std::optional<RunFlat> runFlat;
  std::optional<RunAssoc> runAssoc;
  std::optional<RunInducer> runInducer;
};

/// Reads a job text. Only the text itself is read: `include` and `sinclude` are refused, and so
/// is every statement this server does not run, with a message that names it.
[[nodiscard]] base::Result<Job> parseJob(std::string_view text);

}  // namespace ferrant
