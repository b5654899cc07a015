// Result files: view files (a schema naming its data file beside it), point fields.

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "base/Files.h"
#include "companions/delvix/Context.h"

namespace delvix {

// Wraps the name in backquotes and puts a backslash before each backquote or backslash inside it,
// so that the name cannot end its own quoting.
std::string quoteName(std::string_view name) {
  std::string out = "`";
  for (char c : name) {
    if (c == '`' || c == '\\') out += '\\';
    out += c;
  }
  return out + "`";
}

namespace {

// A data field: the separator and line ends cannot occur in it.
std::string field(std::string_view text) {
  std::string out(text);
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '|' || c == '\n' || c == '\r'; }, ' ');
  // An empty text becomes "?", so no text field is left blank between separators.
  return out.empty() ? "?" : out;
}

// One list for the whole process, filled by guardInputs and read by notAnInput before a result is
// opened. While it is empty, every path passes.
std::vector<std::string>& guarded() {
  static std::vector<std::string> inputs;
  return inputs;
}

// Tests the path against one input at a time and returns the first refusal, so the status tells
// about the input that clashed.
base::Status notAnInput(const std::string& path) {
  for (const std::string& input : guarded())
    if (auto distinct = base::outputIsNotAnInput(path, {input}); !distinct) return distinct;
  return {};
}

// The schema refers to its data file by bare name because both lie in the same directory: "out/a"
// gives "a".
std::string baseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes the schema to name and the rows to name + ".data". The caller delivers data already
// joined with the separator declared here, its fields in the order of columns.
base::Status writeWithData(const std::string& name, const std::string& title,
                           const std::vector<std::pair<std::string, std::string>>& columns,
                           const std::string& data) {
  std::string schema = "Veldrun 2.0\n#\n# " + title +
                       "\n# written by delvix\n#\ninput {\n"
                       "\toptions separator '|';\n\tfile \"" +
                       baseName(name) + ".data\";\n";
  for (const auto& [type, column] : columns)
    schema += "\t" + type + " " + quoteName(column) + ";\n";
  schema += "};\n";
  // The two files belong together: both are written out before either replaces its old self,
  // so that a failure never leaves new data under an old schema.
  struct Part {
    std::string path;
    // A reference, so the text must outlive the parts; both data and schema do. The optional below
    // lets the array exist before either file is opened.
    const std::string& text;
    std::optional<base::ReplacingFile> file;
  };
  Part parts[] = {{name + ".data", data, {}}, {name, schema, {}}};
  auto failed = [&](const Part& p, const base::Status& s) {
    return base::fail("Error: cannot write ", p.path, ": ", s.message());
  };
  // Checks, opens and fills both files before anything is replaced. A refused path or a failed
  // open returns while the old pair is still in place.
  for (Part& p : parts) {
    if (auto distinct = notAnInput(p.path); !distinct) return failed(p, distinct);
    auto opened = base::ReplacingFile::open(p.path);
    if (!opened) return failed(p, opened.error());
    p.file.emplace(std::move(*opened));
    p.file->write(p.text);
  }
  // This loop must finish for both parts before the first commit. Merging it with the next one
  // would replace the data file before the schema is known to be ready.
  for (Part& p : parts)
    if (auto s = p.file->prepare(); !s) return failed(p, s);
  for (Part& p : parts)
    if (auto s = p.file->commit(); !s) return failed(p, s);
  return {};
}

}  // namespace

// Replaces the whole list rather than adding to it. It has to run before the first result is
// written, since the writers consult the list at that moment.
void guardInputs(std::vector<std::string> inputs) { guarded() = std::move(inputs); }

// The way out for results that are a single file. Pairs of schema and data go through
// writeWithData, which makes the same input check for each of its files.
base::Status replaceResult(const std::string& path, std::string_view text) {
  if (auto distinct = notAnInput(path); !distinct) return distinct;
  return base::replaceFile(path, text);
}

// Every column is declared double. Row lengths are not compared with columns, so the caller has to
// keep them equal.
base::Status writePointfield(const std::string& name, const std::string& title,
                             const std::vector<std::string>& columns,
                             const std::vector<std::vector<double>>& rows) {
  std::vector<std::pair<std::string, std::string>> cols;
  for (const auto& c : columns) cols.push_back({"double", c});
  std::string data;
  for (const auto& row : rows) {
    // The plain format prints the shortest text that reads back as the same double, so no
    // precision is lost.
    for (std::size_t i = 0; i < row.size(); ++i) data += (i ? "|" : "") + fmt::format("{}", row[i]);
    data += '\n';
  }
  return writeWithData(name, title, cols, data);
}

// Writes one line per cell, zero cells included. Column 0 of the tally holds the rows without a
// prediction and is shown as "?", so column p belongs to class p - 1.
base::Status writeConfusion(const Classifier& c, const Tally& t, const std::string& name) {
  std::string data;
  for (std::size_t a = 0; a < t.confusion.size(); ++a)
    for (std::size_t p = 0; p < t.confusion[a].size(); ++p)
      data += fmt::format("{}|{}|{}\n", field(c.classes[a]), p == 0 ? "?" : field(c.classes[p - 1]),
                          t.confusion[a][p]);
  return writeWithData(name, "confusion matrix of " + c.label,
                       {{"string", "actual"}, {"string", "predicted"}, {"double", "weight"}}, data);
}

base::Status writeLift(const Tally& t, const std::string& name) {
  // A copy, because the tally is const and the rows have to be sorted.
  auto rows = t.lift;
  std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.score > b.score; });
  double all = 0, targets = 0;
  for (auto& r : rows) all += r.w, targets += r.target ? r.w : 0;
  // The curve starts at the origin, before any row is taken.
  std::vector<std::vector<double>> table{{0, 0}};
  double seen = 0, hit = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    seen += rows[i].w;
    hit += rows[i].target ? rows[i].w : 0;
    // Rows of equal score have no order among themselves, so only the last of them yields a point.
    // With unit weights, scores 0.9, 0.5, 0.5 and targets in the first and third row, the points
    // after the origin are (33.3, 50) and (100, 100).
    if (i + 1 == rows.size() || rows[i + 1].score != rows[i].score)
      table.push_back({100 * seen / all, targets > 0 ? 100 * hit / targets : 0});
  }
  return writePointfield(name, "lift curve", {"percent_of_rows", "percent_of_target"}, table);
}

// The classifier's kind decides the table: a tree gives one row per node, anything else one row
// per column, bin and class.
base::Status writeView(const Classifier& c, const std::string& name) {
  std::string data;
  if (c.kind == Kind::Tree) {
    // one row per node: its number, its parent, its depth, the test that leads to it, the
    // predicted class and the weight that reached it
    std::vector<int> parent(c.nodes.size(), -1), depth(c.nodes.size(), 0);
    std::vector<std::string> test(c.nodes.size(), "all rows");
    // A single pass is enough only because a parent has a lower number than its children, as
    // learnTree numbers them: depth[n] must be final before it is passed on.
    for (std::size_t n = 0; n < c.nodes.size(); ++n) {
      const TreeNode& node = c.nodes[n];
      for (std::size_t j = 0; j < node.children.size(); ++j) {
        int ch = node.children[j];
        parent[ch] = static_cast<int>(n);
        depth[ch] = depth[n] + 1;
        // The children of an option node are alternative splits of the same rows, not outcomes of
        // a test, so they are merely counted from 1.
        if (node.attribute == TreeNode::kOption) {
          test[ch] = fmt::format("option {}", j + 1);
          continue;
        }
        const Attribute& a = c.attributes[node.attribute];
        // Child order carries the meaning: for a number, child 0 is the side up to the threshold
        // and child 1 the rest; otherwise child j belongs to value j.
        test[ch] = a.numeric ? fmt::format("{} {} {}", a.name, j == 0 ? "<=" : ">", node.threshold)
                             : a.name + " = " + a.values[j];
      }
    }
    for (std::size_t n = 0; n < c.nodes.size(); ++n) {
      const auto& w = c.nodes[n].weights;
      double total = 0;
      for (double x : w) total += x;
      // On a tie the first class wins. Weights {3, 5} give the second class, weight 8 and errors
      // 3. The loss matrix plays no part in this column.
      int best = static_cast<int>(std::max_element(w.begin(), w.end()) - w.begin());
      data += fmt::format("{}|{}|{}|{}|{}|{}|{}\n", n, parent[n], depth[n], field(test[n]),
                          field(c.classes[best]), total, total - w[best]);
    }
    return writeWithData(name, "decision tree predicting " + c.label,
                         {{"int", "node"},
                          {"int", "parent"},
                          {"int", "depth"},
                          {"string", "test"},
                          {"string", "prediction"},
                          {"double", "weight"},
                          {"double", "errors"}},
                         data);
  }
  // evidence: for each column, bin and class the log probability of the bin given the class
  for (std::size_t a = 0; a < c.attributes.size(); ++a) {
    const Attribute& at = c.attributes[a];
    // A number column has one bin more than it has cuts: cuts {2, 5} give "<= 2", "<= 5" and ">
    // 5".
    for (std::size_t b = 0; b < c.logEvidence[a].size(); ++b) {
      // a number column that found no cut point holds every value in its one bin
      std::string bin = !at.numeric          ? at.values[b]
                        : b < at.cuts.size() ? fmt::format("<= {}", at.cuts[b])
                        : at.cuts.empty()    ? std::string("all values")
                                             : fmt::format("> {}", at.cuts.back());
      for (std::size_t k = 0; k < c.classes.size(); ++k)
        data += fmt::format("{}|{}|{}|{}\n", field(at.name), field(bin), field(c.classes[k]),
                            c.logEvidence[a][b][k]);
    }
  }
  return writeWithData(
      name, "evidence for " + c.label,
      {{"string", "column"}, {"string", "bin"}, {"string", "class"}, {"double", "log_probability"}},
      data);
}

}  // namespace delvix
