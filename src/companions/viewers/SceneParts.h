#pragma once
// The pieces the scene builders share: the placing of a column's values along an axis, the
// captions and legends they give, the sliders and key columns of a scene, the table that
// stands in for a picture, and the layout of a tree. Internal to the viewers' model.

#include <string>
#include <string_view>
#include <vector>

#include "companions/viewers/Scene.h"

namespace viewers::parts {

/// The values of one column placed along an axis: numbers over 0.05..0.95 by value, categories
/// (bins in their order, other texts sorted) each in the middle of its slot.
struct Scale {
  std::vector<float> at;  // per row; NaN for none
  std::vector<std::string> categories;
  double low = 0, high = 0;
};
[[nodiscard]] Scale scaleOf(const ViewData& d, int c, const std::vector<std::string>& indexes,
                            const std::vector<int>& sliders);
/// The captions of an axis: its range, or its categories along the bottom when `across`.
void describeAxis(Scene& scene, const Scale& s, bool across);
void describeColours(Scene& scene, const Scale& s);
/// The column named by the first statement `head` of `b`, or -1.
[[nodiscard]] int columnOf(const ViewData& d, const Block* b, std::string_view head);
/// The sliders: the enumerations the file names in slider statements, else those of the
/// arrays among `columns`.
void addSliders(Scene& scene, const ViewData& d, const Block* b, const std::vector<int>& columns);
[[nodiscard]] std::vector<std::string> indexesOf(const Scene& s);
/// Keys the scene by the texts, bins and arrays among `mapped`; by all of them when none is.
void keyBy(Scene& scene, const ViewData& d, const std::vector<int>& mapped);
/// Every row as a table, keyed by the columns that are not arrays.
void tableScene(Scene& s, const ViewData& d);
/// Lays out a tree of items (parents before children) by depth across and leaves downwards,
/// children in their order or, with `byLabel`, in the order of their labels.
void layoutTree(std::vector<Item>& items, bool byLabel);

// The builders, one a tool.
void pointScene(Scene& s, const ViewData& d, const Block* b, const std::vector<int>& sliders);
void densityScene(Scene& s, const ViewData& d, const Block* b, const std::vector<int>& sliders);
void mapScene(Scene& s, const Inputs& in, const ViewData& d, const Block* b,
              const std::vector<int>& sliders);
void hierarchyScene(Scene& s, const ViewData& d, const OptionsFile& f);
void classifierTreeScene(Scene& s, const ViewData& d);
void rulesScene(Scene& s, const Inputs& in);
void evidenceScene(Scene& s, const ViewData& d, const std::vector<int>& sliders);

}  // namespace viewers::parts
