// The association-rule and rule-visualiser option forms' logic over plain field values.

#include <gtest/gtest.h>

#include "optiondialogs/AntecedoForm.h"
#include "optiondialogs/AssocForm.h"

namespace {

using optiondialogs::FieldMap;
using optiondialogs::sortToggle;

/// The position of each key's toggle that is on, -1 for none (RHS, Pred, Prev, LHS).
std::vector<int> grid(const FieldMap& f) {
  std::vector<int> out;
  for (int key = 0; key < 4; ++key) {
    int at = -1;
    for (int p = 0; p < 4; ++p)
      if (f.state(sortToggle(key, p))) at = at == -1 ? p : 9;
    out.push_back(at);
  }
  return out;
}

/// A click on the toggle of `key` at `position`, as the widget would report it.
void click(FieldMap& f, int key, int position) {
  f.setState(sortToggle(key, position), !f.state(sortToggle(key, position)));
  optiondialogs::sortGridChanged(f, position);
}

TEST(AssocForm, TheSortGridStaysOneToOne) {
  tooloptions::AssocOptions record;
  record.Init();
  FieldMap f;
  optiondialogs::fillAssoc(f, record);
  EXPECT_EQ(f.text("to_prevelence_textfield"), "1.00");
  EXPECT_EQ(f.text("to_predictability_textfield"), "50.00");
  EXPECT_EQ(grid(f), (std::vector<int>{0, 1, 2, 3}));
  click(f, 1, 0);  // Pred at 1st: RHS takes Pred's place
  EXPECT_EQ(grid(f), (std::vector<int>{1, 0, 2, 3}));
  click(f, 3, 0);  // LHS at 1st: Pred goes to 4th
  EXPECT_EQ(grid(f), (std::vector<int>{1, 3, 2, 0}));
  click(f, 3, 0);  // the chosen toggle clicked again stays chosen
  EXPECT_EQ(grid(f), (std::vector<int>{1, 3, 2, 0}));
  EXPECT_TRUE(optiondialogs::storeAssoc(f, record).empty());
  EXPECT_EQ(record.RHS_sort_order, 2);
  EXPECT_EQ(record.Pred_sort_order, 4);
  EXPECT_EQ(record.LHS_sort_order, 1);

  // An order outside 1 to 4 shows no toggle and, left so, is kept.
  record.Prev_sort_order = 7;
  optiondialogs::fillAssoc(f, record);
  EXPECT_EQ(grid(f)[2], -1);
  EXPECT_TRUE(optiondialogs::storeAssoc(f, record).empty());
  EXPECT_EQ(record.Prev_sort_order, 7);
}

TEST(AssocForm, ThresholdsOutOfRangeAreRefusedAndStoreNothing) {
  struct Case {
    const char *prevalence, *predictability;
    std::vector<std::string> refused;
  };
  const std::string prev = "Prevalence must be in the range [0.01,100]";
  const std::string pred = "Predictability must be in the range [1,100]";
  const Case cases[] = {{"0.01", "1", {}},        {"100", "100", {}},    {"0.0099", "50", {prev}},
                        {"100.01", "50", {prev}}, {"5", "0.99", {pred}}, {"", "x", {prev, pred}},
                        {"2.5 percent", "60", {}}};
  for (const Case& c : cases) {
    tooloptions::AssocOptions record;
    record.Init();
    FieldMap f;
    optiondialogs::fillAssoc(f, record);
    f.setText("to_prevelence_textfield", c.prevalence);
    f.setText("to_predictability_textfield", c.predictability);
    EXPECT_EQ(optiondialogs::storeAssoc(f, record), c.refused) << c.prevalence;
    if (!c.refused.empty()) {
      EXPECT_EQ(record.prevelance, 1.0F);
      EXPECT_EQ(record.predictability, 50.0F);
    }
  }
}

TEST(AntecedoForm, OneFieldForBothHeightsMenusAndCommas) {
  tooloptions::AntecedoOptions record;
  record.Init();
  FieldMap f;
  optiondialogs::fillAntecedo(f, record);
  EXPECT_EQ(f.index("to_max_scale_optionMenu"), 0);
  EXPECT_EQ(f.text("to_bars_max_scale_textfield1"), "20.00");
  EXPECT_EQ(f.text("to_bars_color_mapping_textfield1"), "0 25 50 75 100");
  EXPECT_EQ(f.text("to_disks_hide_distance_textfield"), "500.0");
  EXPECT_EQ(f.text("to_bar_label_size_textfield"), "0.4");
  EXPECT_TRUE(f.state("to_disk_height_legend_toggle"));
  EXPECT_FALSE(f.state("to_disk_color_legend_toggle"));

  f.setIndex("to_max_scale_optionMenu", 1);
  f.setText("to_bars_max_scale_textfield1", "3.5");
  f.setText("to_bars_color_mapping_textfield1", "0,50,100");
  f.setIndex("to_disk_color_mapping_optionMenu1", 1);
  optiondialogs::storeAntecedo(f, record);
  EXPECT_EQ(record.bar_max, 0);
  EXPECT_EQ(record.bar_scale, 1);
  EXPECT_EQ(record.bar_max_height, 3.5F);
  EXPECT_EQ(record.bar_scale_height, 3.5F);
  EXPECT_EQ(record.bar_color_mapping, "0 50 100");
  EXPECT_EQ(record.disk_map_continuous, 0);
  EXPECT_EQ(record.disk_map_discrete, 1);
  FieldMap again;
  optiondialogs::fillAntecedo(again, record);
  EXPECT_EQ(again.index("to_max_scale_optionMenu"), 1);
  EXPECT_EQ(again.text("to_bars_max_scale_textfield1"), "3.50");

  // A record that says neither continuous nor discrete shows Discrete; OK makes it one of them.
  record.bar_map_continuous = 0;
  record.bar_map_discrete = 0;
  optiondialogs::fillAntecedo(again, record);
  EXPECT_EQ(again.index("to_bars_color_mapping_optionMenu"), 1);
  optiondialogs::storeAntecedo(again, record);
  EXPECT_EQ(record.bar_map_continuous + record.bar_map_discrete, 1);
}

}  // namespace
