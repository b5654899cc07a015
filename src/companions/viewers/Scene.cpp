/*
 * Reads a tool's files into an Inputs, lays that out as a Scene with the builder for the tool, and
 * turns chosen item numbers back into data rows for a request. An item number counts in one of
 * three stores: the scene's points, the rows of its table, or its items. The same slider positions
 * belong with a scene through buildScene, itemSaid and selectionOf, because they settle which
 * array element a value is read from. Failures while reading come back as a message and no Inputs,
 * while a scene that cannot be sent back is still built and carries its reason in noDrill.
 */
#include "companions/viewers/Scene.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "base/Files.h"
#include "companions/viewers/SceneParts.h"
#include "config/SchemaParser.h"

namespace viewers {

using namespace parts;

namespace {

struct ToolWord {
  Tool tool;
  const char* name;
};
constexpr ToolWord kTools[] = {
    {Tool::pointfield, "pointfield"}, {Tool::densecloud, "densecloud"},
    {Tool::arborlook, "arborlook"},   {Tool::geoshade, "geoshade"},
    {Tool::antecedo, "antecedo"},     {Tool::oddsboard, "oddsboard"},
    {Tool::rowscope, "rowscope"},
};

}  // namespace

// Only the part after the last slash counts, so "bin/geoshade" gives geoshade. A name ending in a
// slash leaves nothing to compare and falls to rowscope.
Tool toolOfName(std::string_view name) {
  auto slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  for (const ToolWord& t : kTools)
    if (name == t.name) return t.tool;
  return Tool::rowscope;
}

const char* toolName(Tool tool) {
  for (const ToolWord& t : kTools)
    if (t.tool == tool) return t.name;
  return "rowscope";
}

base::Result<Inputs> readInputs(Tool tool, const std::string& file) {
  Inputs in;
  in.tool = tool;
  auto options = readOptionsFile(file);
  if (!options) return base::fail(options.message());
  std::string schema = file;
  // With an include, the schema is the included file and the options are kept. Without one, a file
  // with an input block is itself the schema, and in.options stays empty, which later code takes
  // as a schema started directly.
  if (options->include) {
    schema = *options->include;
    in.options = std::move(*options);
  } else if (!options->block("input")) {
    return base::fail("The file ", file, " neither includes a schema nor is one.");
  }
  if (tool == Tool::antecedo && in.options) {
    // The rules schema names the rules file; the rules are lines of tab-separated fields.
    config::SchemaParser parser;
    std::string errors;
    if (!parser.parseFile(schema, [&](std::string_view e) { errors.append(e).append("\n"); }))
      return base::fail("The rules schema ", schema, " cannot be read:\n", errors);
    // The file name of the input section goes before dataFileName.
    std::string rules = besideFile(schema, parser.inputSpec && parser.inputSpec->fileName
                                               ? *parser.inputSpec->fileName
                                               : parser.dataFileName.value_or(""));
    in.rulesPath = rules;
    auto text = base::readRegularFile(rules);
    if (!text) return base::fail("The rules file ", rules, " cannot be read: ", text.message());
    std::size_t line = 0;
    // A last line without a newline is read to the end of the text, and a final newline adds no
    // empty line: "a\nb\n" is two lines. Blank and "#" lines are skipped only after they are
    // counted, so the number in an error matches the file.
    for (std::size_t at = 0; at < text->size();) {
      std::size_t end = text->find('\n', at);
      if (end == std::string::npos) end = text->size();
      std::string_view l(text->data() + at, end - at);
      at = end + 1;
      ++line;
      if (l.empty() || l.front() == '#') continue;
      std::vector<std::string> fields;
      // The test is <= so that a tab at the end still yields its empty last field: "a\t" gives "a"
      // and "". With < it would give one field, and a rule whose seventh field is empty would be
      // refused.
      for (std::size_t f = 0; f <= l.size();) {
        std::size_t tab = l.find('\t', f);
        if (tab == std::string_view::npos) tab = l.size();
        fields.emplace_back(l.substr(f, tab - f));
        f = tab + 1;
      }
      if (fields.size() < 7)
        return base::fail("The rules file ", rules, ", line ", std::to_string(line), ": ",
                          std::to_string(fields.size()), " fields where a rule has 7.");
      in.rules.push_back(std::move(fields));
    }
    // The data stays unset on this path, so buildScene has to take its rules branch before it
    // tests in.data.
    return in;
  }
  auto data = loadViewData(schema);
  if (!data) return base::fail(data.message());
  in.data = std::move(*data);
  if (tool == Tool::geoshade && in.options) {
    if (const Block* v = in.options->block("view"))
      if (const Statement* m = v->find("map outlines"))
        for (const Token& t : m->tokens)
          if (t.kind == Token::Text)
            if (base::Status s = readOutlines(besideFile(file, t.text), in); !s)
              return base::fail(s.message());
  }
  return in;
}

Scene buildScene(const Inputs& in, const std::vector<int>& sliders) {
  Scene s;
  s.tool = in.tool;
  s.title = in.options ? in.options->path : in.data ? in.data->schemaPath : std::string();
  if (in.tool == Tool::antecedo && in.options) {
    rulesScene(s, in);
    // A file without rules is said, not shown as an empty table.
    if (in.rules.empty())
      s.notes.insert(s.notes.begin(),
                     fmt::format("the rules file {} holds no rules", in.rulesPath));
    return s;
  }
  if (!in.data) {
    s.noDrill = "Nothing is shown.";
    return s;
  }
  const ViewData& d = *in.data;
  const Block* view = in.options ? in.options->block("view") : nullptr;
  switch (in.tool) {
    case Tool::pointfield:
      pointScene(s, d, view, sliders);
      break;
    case Tool::densecloud:
      densityScene(s, d, view, sliders);
      break;
    case Tool::arborlook:
      if (in.options)
        hierarchyScene(s, d, *in.options);
      else
        classifierTreeScene(s, d);
      break;
    case Tool::geoshade:
      mapScene(s, in, d, view, sliders);
      break;
    case Tool::oddsboard:
      evidenceScene(s, d, sliders);
      break;
    case Tool::antecedo:
    case Tool::rowscope:
      tableScene(s, d);
      break;
  }
  if (d.rows == 0)
    s.notes.insert(s.notes.begin(), fmt::format("the data file {} holds no rows", d.dataPath));
  // A reason the builder has already given is kept, as it is more particular than this one.
  if (!d.history && !s.noDrill)
    s.noDrill = "This file holds no history section, so it cannot be drilled through.";
  return s;
}

// The static empty text gives the returned reference something to refer to when no point has a
// label.
const std::string& Points::labelOf(std::size_t i) const {
  static const std::string kNone;
  return label.empty() ? kNone : labels[label[i]];
}

Item Points::operator[](std::size_t i) const {
  Item it;
  it.shape = Item::Point;
  it.x = x[i];
  it.y = y[i];
  it.w = it.h = w[i];
  it.shade = shade[i];
  it.summary = summaryOf(i);
  it.label = labelOf(i);
  const auto r = rowsOf(i);
  it.rows.assign(r.begin(), r.end());
  return it;
}

Item Points::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("no such point");
  return (*this)[i];
}

// Every column must grow in step, and x goes first because size() counts it: size() - 1 below is
// then the number of earlier points. Summaries and labels cost nothing until a point has one, and
// the earlier points are then filled in. If the third point is the first with a label, labels
// starts with the empty text and label with {0, 0}, before its own code 1 is added.
void Points::push_back(const Item& it) {
  x.push_back(static_cast<float>(it.x));
  y.push_back(static_cast<float>(it.y));
  w.push_back(static_cast<float>(it.w));
  shade.push_back(static_cast<float>(it.shade));
  if (it.summary >= 0 && summary.empty()) summary.assign(size() - 1, -1);
  if (!summary.empty()) summary.push_back(it.summary);
  if (!it.label.empty() && label.empty()) {
    labels.emplace_back();
    label.assign(size() - 1, 0);
  }
  if (!label.empty()) {
    auto known = std::find(labels.begin(), labels.end(), it.label);
    label.push_back(static_cast<std::uint32_t>(known - labels.begin()));
    if (known == labels.end()) labels.push_back(it.label);
  }
  rows.insert(rows.end(), it.rows.begin(), it.rows.end());
  // The end of this point's rows is also the start of the next one's. As first begins with 0, it
  // has one entry more than there are points.
  first.push_back(static_cast<std::uint32_t>(rows.size()));
}

Cells::Row Cells::operator[](std::size_t r) const {
  if (!data_) return kept_.at(r);
  Row row;
  for (std::size_t c = 0; c < data_->columns.size(); ++c) {
    std::string text;
    for (std::size_t e = 0; e < data_->columns[c].elements; ++e)
      text += (e ? " " : "") + data_->cell(static_cast<int>(c), r, e);
    row.push_back(std::move(text));
  }
  return row;
}

// The comparison is by text, so a table of kept texts equals a data table that reads the same.
bool operator==(const Cells& a, const Cells& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r)
    if (a[r] != b[r]) return false;
  return true;
}

std::string itemSaid(const Scene& scene, const Inputs& in, std::size_t i,
                     const std::vector<int>& sliders) {
  if (scene.rowItems) return {};
  if (scene.points.empty() || !in.data) return scene.items.at(i).label;
  const auto rows = scene.points.rowsOf(i);
  if (rows.empty()) return scene.points.labelOf(i);
  // The key values are read from the point's first row alone, at the element the sliders show, and
  // the count added below tells that more rows stand behind them.
  const ViewData& d = *in.data;
  const std::vector<std::string> idx = indexesOf(scene);
  std::string out;
  for (int c : scene.keyColumns)
    out +=
        fmt::format("{}{} {}", out.empty() ? "" : ", ", d.columns[static_cast<std::size_t>(c)].name,
                    d.cell(c, rows.front(), d.element(c, idx, sliders)));
  if (rows.size() > 1) out += fmt::format(" ({} rows)", rows.size());
  return out;
}

// Numbers past the end are skipped, so a choice left from a larger scene does no harm here. Picks
// with empty columns are keyed by the scene's columns, and an item may bring its own. An item
// without rows adds no pick.
Selection selectionOf(const Scene& scene, const std::vector<std::size_t>& chosen,
                      const std::vector<int>& sliders) {
  Selection sel;
  sel.columns = scene.keyColumns;
  sel.sliderIndexes = indexesOf(scene);
  for (std::size_t i : chosen) {
    if (!scene.points.empty()) {  // a point's rows, keyed by the scene's columns
      if (i < scene.points.size())
        for (std::uint32_t r : scene.points.rowsOf(i)) sel.picks.push_back({r, sliders, {}});
      continue;
    }
    if (scene.rowItems) {  // a data row, keyed by the scene's columns
      if (i < scene.cells.size()) sel.picks.push_back({i, sliders, {}});
      continue;
    }
    if (i >= scene.items.size()) continue;
    const Item& it = scene.items[i];
    for (std::size_t r : it.rows) sel.picks.push_back({r, sliders, it.columns});
  }
  return sel;
}
}  // namespace viewers
