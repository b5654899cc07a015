#pragma once
// What a viewer draws, worked out without a display: the items of one tool's view over its
// data, in a unit square (x to the right, y upwards), each with the rows it stands for and the
// columns a filter compares to pick those rows. The window only paints a scene and hands the
// chosen items to the request.
//
// One builder per tool, chosen by the name the program was started under:
//   pointfield  a scatter of the rows: axes, size, colour and label as the view maps them
//   densecloud  a grid of cells over the two axes, shaded by the rows in each
//   arborlook   the hierarchy's tree with a bar per node; or the tree of a classifier view
//   geoshade    the outlines of the map, each entity shaded by its value
//   antecedo    a grid of rules with bars for prevalence, predictability and expected
//   oddsboard   evidence bars per column and value for one class (a slider picks the class)
//   rowscope    a table (also the fallback of every tool for a file it cannot draw otherwise)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Result.h"
#include "companions/viewers/OptionsFile.h"
#include "companions/viewers/Request.h"
#include "companions/viewers/ViewData.h"

namespace viewers {

enum class Tool { pointfield, densecloud, arborlook, geoshade, antecedo, oddsboard, rowscope };

/// The tool a program name stands for (its last path component); rowscope for an unknown one.
[[nodiscard]] Tool toolOfName(std::string_view programName);
[[nodiscard]] const char* toolName(Tool tool);

/// How the options file asks a plot to look. A colour is as the file names it ("red",
/// "#a5a5ff"); an empty one leaves the window's own.
struct Style {
  std::vector<std::string> axisColours;  // the frame's side and caption of each axis
  std::string labelColour;               // the entities' labels
  std::vector<std::string> palette;      // the colour list, low to high; else the ramp
  bool blend = false;                    // the list's colours run into one another (numbers)
  std::string summaryColour;             // the summary bars
  std::vector<std::string> itemColours;  // a rule table's sides, left then right
  std::string gridColour;                // with a grid: its lines
  int gridAcross = 0, gridUp = 0;        // cells of the grid, none when 0
  enum class Shape { round, cube, bar, diamond } shape = Shape::round;
  // How a density cell is drawn: flat, with a rim (the viewer's own), as a round blot, a ball,
  // or hatched.
  enum class Splat { constant, linear, gaussian, sphere, texture } splat = Splat::linear;
  double labelSize = 1, axisSize = 1;  // text sizes against the window's font
  std::string message;                 // the file's message, for the status line
};

/// The shade of what holds nothing (an empty cell, a count of 0): drawn white, as the ground.
inline constexpr double kEmptyShade = -2;
/// The shade of a legend entry that stands for the summary's bars: drawn in their colour.
inline constexpr double kSummaryShade = -3;

struct Item {
  enum Shape { Point, Bar, Cell, Polygon, Node };
  Shape shape = Point;
  // A point's centre and size; a box's lower left and size; a node's place (x by its level, y by
  // its line) and its bar's thickness (w) and length (h, a share of the longest).
  double x = 0, y = 0, w = 0, h = 0;
  int depth = 0;                                   // a node's level, 0 for a root
  std::vector<std::pair<double, double>> outline;  // a polygon's corners
  double shade = -1;  // 0..1 along the colour scale; -1: none (grey); kEmptyShade: empty
  std::string label;
  std::string value;   // written beside or inside the item (a count, a probability)
  float opacity = 1;   // 0..1: how much of its colour shows over the white
  float summary = -1;  // the summary's share of its largest, for a bar on the item; -1: none
  std::optional<std::size_t> parent;  // a node's parent item
  std::vector<std::uint32_t> rows;    // the data rows behind the item
  std::vector<int> columns;           // the columns that pick them; empty: the scene's
};

/// The points of a point field, a column for each of their quantities, so that a million of
/// them cost some 24 bytes each and 4 a row: each point's place and size (an item's x, y and
/// w), its shade, summary and label, and the rows it stands for. They read like a list of
/// items: `points[i]` is point i as an item, made when asked for.
class Points {
 public:
  std::vector<float> x, y, w, shade;
  std::vector<float> summary;        // per point, -1 for none; empty when no point has one
  std::vector<std::uint32_t> label;  // per point, into `labels`; empty when none has a label
  std::vector<std::string> labels;
  /// Point i stands for rows[first[i]] up to rows[first[i + 1]], in their order.
  std::vector<std::uint32_t> first{0};
  std::vector<std::uint32_t> rows;

  [[nodiscard]] std::size_t size() const { return x.size(); }
  [[nodiscard]] bool empty() const { return x.empty(); }
  [[nodiscard]] const std::string& labelOf(std::size_t i) const;
  [[nodiscard]] float summaryOf(std::size_t i) const { return summary.empty() ? -1 : summary[i]; }
  [[nodiscard]] std::span<const std::uint32_t> rowsOf(std::size_t i) const {
    return {rows.data() + first[i], rows.data() + first[i + 1]};
  }
  [[nodiscard]] Item operator[](std::size_t i) const;
  [[nodiscard]] Item at(std::size_t i) const;
  [[nodiscard]] Item front() const { return (*this)[0]; }
  /// Adds `it` as the next point: its place, size, shade, summary, label and rows.
  void push_back(const Item& it);

  class const_iterator {
   public:
    const_iterator(const Points* points, std::size_t at) : points_(points), at_(at) {}
    Item operator*() const { return (*points_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return at_ == o.at_; }

   private:
    const Points* points_;
    std::size_t at_;
  };
  [[nodiscard]] const_iterator begin() const { return {this, 0}; }
  [[nodiscard]] const_iterator end() const { return {this, size()}; }
};

/// A table's cells, row by row: texts kept as given (the rules), or the values of a data table,
/// whose texts are made for the rows asked for, so that a million rows cost what the data
/// library keeps of them.
class Cells {
 public:
  using Row = std::vector<std::string>;
  Cells() = default;
  /// The rows of `data`, a cell a column (an array's elements in one, between blanks).
  explicit Cells(std::shared_ptr<const ViewData> data) : data_(std::move(data)) {}
  [[nodiscard]] std::size_t size() const { return data_ ? data_->rows : kept_.size(); }
  [[nodiscard]] bool empty() const { return size() == 0; }
  /// Row r's cells, as texts.
  [[nodiscard]] Row operator[](std::size_t r) const;
  /// Adds a row of texts (a table of texts only).
  void push_back(Row row) { kept_.push_back(std::move(row)); }
  void resize(std::size_t n) { kept_.resize(n); }
  friend bool operator==(const Cells& a, const Cells& b);

 private:
  std::vector<Row> kept_;
  std::shared_ptr<const ViewData> data_;
};

struct Scene {
  Tool tool = Tool::rowscope;
  std::string title;
  std::vector<std::string> axes;  // the axis captions, x first
  /// The first and last value along each axis, as texts (empty for a category axis).
  std::vector<std::pair<std::string, std::string>> ranges;
  /// Where along its axis (0..1) each end of `ranges` is drawn, as the items of those values.
  std::vector<std::pair<double, double>> rangeAt;
  /// A number axis's values, which the picture captions at round steps: the lowest and the
  /// highest, and where along the axis (0..1) they are drawn. One per axis, x first; `numbers`
  /// is false for a category axis or one without a value.
  struct Span {
    bool numbers = false;
    double low = 0, high = 0, lowAt = 0, highAt = 1;
  };
  std::vector<Span> spans;
  /// Captions along the bottom: a position across and a text (category axes, groups of bars).
  std::vector<std::pair<double, std::string>> ticks;
  /// The same up the left side, for a category axis upwards.
  std::vector<std::pair<double, std::string>> sideTicks;
  /// Headings up the left side, each over the side captions that follow it.
  std::vector<std::pair<double, std::string>> groups;
  /// The colours' meaning: a shade and what it stands for.
  std::vector<std::pair<double, std::string>> legend;
  /// The colours the legend stands for beyond its entries (categories past the twelfth), which
  /// the picture counts where it says how many it shows.
  std::size_t legendLeftOut = 0;
  /// How many of the legend's first entries name the colours; the entries after them (the
  /// sizes' range, the summary's bar, "? missing") show whole before any more colours do. All
  /// of them when 0.
  std::size_t legendColours = 0;
  std::vector<Item> items;
  /// A point field's points, in place of items.
  Points points;
  /// What a click chooses among: the points of a point field, else the items.
  [[nodiscard]] std::size_t count() const {
    return rowItems ? cells.size() : points.empty() ? items.size() : points.size();
  }
  /// A curve: its points joined by a line in their order (a classifier's lift or learning
  /// curve).
  bool curve = false;
  /// A line of reference across the plot, from (x0, y0) to (x1, y1) in the unit square, and
  /// what it stands for.
  struct Guide {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string caption;
  };
  std::vector<Guide> guides;
  Style style;
  std::vector<Dim> sliders;  // the enumerations the sliders step through
  std::vector<int> keyColumns;
  /// A table in place of a picture: the header and the rows (rowscope and the fallback).
  bool table = false;
  std::vector<std::string> header;
  Cells cells;
  /// A table of data rows: item i is row i of the data, picked by the key columns, and the
  /// scene keeps no item for it.
  bool rowItems = false;
  /// Why the selection cannot be sent back, when it cannot.
  std::optional<std::string> noDrill;
  std::vector<std::string> notes;  // what the view left out, for the status line
};

/// Everything a viewer has read: the options file (none for a schema started directly), the
/// data, and for the map its outline file.
struct Inputs {
  Tool tool = Tool::rowscope;
  std::optional<OptionsFile> options;
  std::optional<ViewData> data;
  std::vector<std::vector<std::string>> rules;  // the rule visualiser's rule lines, by field
  std::vector<std::string> ruleHeader;
  std::string rulesPath;  // the rules file the rules schema names
  struct Outline {
    std::string keyword, name;
    std::vector<std::vector<std::pair<double, double>>> rings;
  };
  std::vector<Outline> outlines;
};

/// Reads what `file` names for `tool`: an options file and the schema it includes, or a schema
/// (a classifier view, a record viewer's data) directly; the rules file of the rule
/// visualiser; the outline file of a map.
[[nodiscard]] base::Result<Inputs> readInputs(Tool tool, const std::string& file);

/// Adds the outlines of a map outline file to `in`: each object's rings, a macro object by the
/// rings of its parts, in the reader's scaled coordinates.
[[nodiscard]] base::Status readOutlines(const std::string& path, Inputs& in);

/// The scene of `inputs` with the sliders at `sliders` (one position per scene slider).
[[nodiscard]] Scene buildScene(const Inputs& inputs, const std::vector<int>& sliders);

/// What the status line says of item `i` of `scene`: a point of the point field by each value
/// it shows ("product apples, price 0.55, region north") and the rows it stands for when more
/// than one; any other item by its label.
[[nodiscard]] std::string itemSaid(const Scene& scene, const Inputs& inputs, std::size_t i,
                                   const std::vector<int>& sliders);

/// The selection of the chosen items of `scene`.
[[nodiscard]] Selection selectionOf(const Scene& scene, const std::vector<std::size_t>& chosen,
                                    const std::vector<int>& sliders);

}  // namespace viewers
