/*
 * Compares the config files written by the Geoshade, Densecloud, Antecedo and Arborlook records
 * with literal text, down to tabs and blank lines. Tests map columns to numbered slots, set
 * options through the option string or the fields, and write through Writer, which also collects
 * the errors. CheckMapping is tried separately, as it judges one column for one slot against the
 * mappings already present. Several tests write the same record repeatedly, so later expectations
 * build on earlier settings.
 */
#include <gtest/gtest.h>

#include "Fixture.h"
#include "tooloptions/AntecedoOptions.h"
#include "tooloptions/ArborlookOptions.h"
#include "tooloptions/DensecloudOptions.h"
#include "tooloptions/GeoshadeOptions.h"

namespace {

using namespace tooloptions;
using namespace tooltest;

const std::string kView = "#\n# the view section\n#\n\n";

TEST(Geoshade, EveryStatementInOrder) {
  Writer<GeoshadeOptions> w;
  w.table.columns = {plain("state"), array("sales", {"year", "month"}, true), plain("cost")};
  // The separator is character 27. The c of cost is spelled \x63 because a hex escape takes in
  // every hex digit that follows, and \x1bc would be read as a single escape.
  w.record.SetMappings("state\x1bsales\x1b\x63ost", 27);
  // Quotes inside a file name are escaped in the output, while message and title are copied
  // exactly as given, including their own quotes and blanks.
  w.record.SetOptions(
      "geo_entities_file:maps/us\"1\".ent|geo_outlines_file:maps/us.out|legend_on:1|"
      "colors_continuous:0|colors_legend_on:1|message:\"m\"|title:  \"T\" |",
      '|');
  // The two sliders come from the indexes of the array mapped to height, and its null key adds the
  // word null to each.
  EXPECT_EQ(w.write(), std::string(kHeader) + kView +
                           "view map {\n"
                           "\tmap objects \"maps/us\\\"1\\\".ent\";\n\n"
                           "\tmap outlines \"maps/us.out\";\n\n"
                           "# specify the slider(s)\n\n"
                           "\tslider null enum `year`;\n"
                           "\tslider null enum `month`;\n"
                           "\tentity `state`;\n"
                           "\theight `sales`, legend on;\n"
                           "\tcolor `cost`,buckets 0 100, legend on, normalize on;\n"
                           "\tcolor colors \"gray\" \"green\";\n"
                           "\tmessage \"m\";\n"
                           "\ttitle   \"T\" ;\n"
                           "}\n\n");
  // The sliders derived from the array go only into the file; the record's own slider key is empty
  // afterwards.
  EXPECT_EQ(w.record.x_slider_key, "");
  EXPECT_TRUE(w.shown.errors.empty());
}

TEST(Geoshade, TitlesArrayIndexesAndTheDoubledKey) {
  // A lone quote cannot serve as both the opening and the closing one, so it fails like the
  // unquoted titles. A bad title is reported once but does not stop the write, which still returns
  // 1.
  for (const char* title : {"T", "\"", "   "}) {
    Writer<GeoshadeOptions> w;
    w.record.title = title;
    EXPECT_NE(w.write().find(std::string("\ttitle ") + title + ";\n"), std::string::npos);
    EXPECT_EQ(w.shown.errors,
              std::vector<std::string>{"Title string must be enclosed by doublequotes."});
  }
  Writer<GeoshadeOptions> w;
  w.table.columns = {array("h", {"year", "month"}), array("c", {"year"}), array("x", {"z"})};
  w.record.mappings[1] = "h";
  // The arrays c and x, mapped to neither height nor colour, do not count.
  EXPECT_NE(w.write().find("`year`;\n\tslider `month`"), std::string::npos);
  w.record.mappings[2] = "c";
  // Height now has indexes year and month but colour only year. The conflict is found before the
  // view section begins, so only the header is in the output.
  EXPECT_EQ(w.write(0), kHeader);
  EXPECT_EQ(w.shown.errors.back(),
            "For Geoshade, you cannot map two columns with different array indexes.");

  // Both keys set the same field and the last one read wins, so a, b, c leaves c. Writing the
  // options gives the value under both keys.
  w.record.SetOptions("geo_file:a|geo_entities_file:b|geo_file:c|", '|');
  EXPECT_EQ(w.record.geo_entities_file, "c");
  EXPECT_NE(w.record.GetOptions('|').find("geo_entities_file:c|geo_file:c|"), std::string::npos);
  EXPECT_STREQ(w.record.CheckMapping(1, plain("s")), nullptr);
  // Slot 4 is a slider. The same column was acceptable for slot 1 until it was mapped there.
  w.record.mappings[4] = "s";
  EXPECT_STREQ(w.record.CheckMapping(1, plain("s")),
               "Sorry, a column mapped to a slider cannot be mapped to another variable.");
}

TEST(Densecloud, StatementsAndOptionsAgainstDefaults) {
  Writer<DensecloudOptions> w;
  w.record.mappings[0] = "x";
  // With nothing but the first axis mapped and all options at their defaults, no options lines
  // appear.
  EXPECT_EQ(w.write(),
            std::string(kHeader) + kView + "view {\n\taxis `x`, color \"#a5a5ff\";\n}\n\n");

  // Empty pieces leave slots 1 and 2 unmapped, so c falls in slot 3, o in 4, the sliders in 5 and
  // 6 and the summary in 7. The backtick in the first name must come out escaped, since backticks
  // enclose names in the file.
  w.record.SetMappings("a`b\x1b\x1b\x1b\x63\x1bo\x1bs1\x1bs2\x1bsum", 27);
  // Setting only the y grid size still writes all three numbers, 5 6 5. The label size 11.000001
  // is printed as 11.
  w.record.SetOptions(
      "axis1_label:L\"1\"|axis1_extend:1|color_mapping:0 5|color_continuous:0|"
      "axis_label_size:11.000001|grid_y_size:6|shape:0|message:\"m\"|",
      '|');
  EXPECT_EQ(w.write(), std::string(kHeader) + kView +
                           "view {\n"
                           "\tslider  `s1`;\n"
                           "\tslider  `s2`;\n"
                           "\topacity `o`;\n"
                           "\tcolor `c`, buckets 0 5, legend on;\n"
                           "\taxis `a\\`b`, label \"L\\\"1\\\"\", extend on, color \"#a5a5ff\";\n"
                           "\tsummary `sum`, color \"red\", legend on;\n"
                           "\tmessage \"m\";\n"
                           "\toptions axis label size 11;\n"
                           "\toptions grid size 5 6 5;\n"
                           "\toptions shape constant;\n"
                           "}\n\n");
  // An unknown shape number puts a marker in the file, and the write still reports success.
  w.record.shape = 7;
  EXPECT_NE(w.write().find("\toptions shape *error*;\n"), std::string::npos);
  // Slot 5 already holds s1, so the other slider refuses it, yet an axis may share a column with a
  // slider. An array column is refused on the axis.
  EXPECT_STREQ(w.record.CheckMapping(6, plain("s1")),
               " You cannot map the same column to both sliders.");
  EXPECT_EQ(w.record.CheckMapping(0, plain("s1")), nullptr);
  EXPECT_NE(w.record.CheckMapping(0, array("arr", {"i"})), nullptr);
}

TEST(Antecedo, DefaultFileAndClauses) {
  Writer<AntecedoOptions> w;
  w.record.SetMappings("predictability\x1b\x65xpected\x1bprevalence", 27);
  // This file is named after the rule file prefix and not the data name, so it has its own head
  // instead of kHeader. The prefix is still empty, which leaves the bare endings .rules and
  // .antecedo-schema.
  const std::string head =
      "#\n# config file for rules file .rules\n# automatically generated\n#\n\n"
      "#\n# describe the input data file\n#\n\n"
      "include \".antecedo-schema\"\n\n"
      "#\n# now describe the mapping to the tool\n#\n\n"
      "# the expressions section\n\n"
      "expressions { float pred_div_expect = predictability / expected; }\n\n"
      "# the view section\n\nview {\n";
  // None of the options changed below touch these lines, so both writes must end with them.
  const std::string tail =
      "    options bar label size 0.4;\n"
      "    options hide bar label distance 120;\n"
      "    options item size 2;\n"
      "    options hide item distance 500;\n"
      "    options hide disk distance 500;\n"
      "}\n\n";
  EXPECT_EQ(w.write(), head +
                           "    height predictability, max 20, legend on;\n"
                           "    color prevalence, colors \"#0000ff\" \"#00ffff\" \"#00ff00\" "
                           "\"#ffff00\" \"#ff0000\", scale 0 25 50 75 100, legend on;\n"
                           "    disk height `expected`, legend on;\n"
                           "    item colors \"gray\" \"gray\";\n"
                           "    grid  color \"#202020\";\n"
                           "    options grid size 5;\n" +
                           tail);

  // With bar_scale on, the height clause uses scale 3 in place of a maximum. The unquoted bar
  // legend is quoted and its inner quotes escaped, while the already quoted colour legend keeps a
  // single pair.
  w.record.SetOptions(
      "bar_max_height:1|bar_scale:1|bar_scale_height:3|bar_legend:say \"x\"|bar_color_mapping:|"
      "bar_color_legend:\"c\"|items_left_color:|items_right_color:|grid_on:0|labels_on:1|"
      "disk_color_legend_on:0|rule_file_prefix:r/p|",
      '|');
  w.record.mappings[3] = "pred_div_expect";
  w.record.mappings[4] = "prevalence";
  std::string file = w.write();
  EXPECT_NE(file.find("rules file r/p.rules\n"), std::string::npos);
  EXPECT_NE(file.find("include \"r/p.antecedo-schema\""), std::string::npos);
  EXPECT_NE(file.find("view {\n"
                      "    height predictability, scale 3, legend label \"say \\\"x\\\"\";\n"
                      "    color prevalence, legend label \"c\";\n"
                      "    label `prevalence`, color \"gray\";\n"
                      "    disk height `expected`, legend on;\n"
                      "    disk color `pred_div_expect`, colors ;\n"
                      "items on;\n"
                      "    options grid off;\n" +
                      tail),
            std::string::npos)
      << file;
}

struct Arborlook : ::testing::Test, Writer<ArborlookOptions> {
  // The Writer base is complete before this reference is bound, so it names the same record that
  // write uses.
  ArborlookOptions& a = record;
  void map(std::size_t slot, const char* name) { a.mappings[slot] = name; }
};

TEST_F(Arborlook, DefaultFileWithKeyHeightAndRoot) {
  table.columns = {plain("K"), plain("H"), plain("R")};
  map(0, "K");
  map(1, "H");
  map(8, "R");
  // Height is shown by an aggregate, so the file first defines H_sum from H and then refers to
  // that made name. With no column mapped to colour, the bars are coloured by key.
  EXPECT_EQ(write(), std::string(kHeader) +
                         "hierarchy\n{\n"
                         "    levels `R`;\n"
                         "    key `K` sort;\n"
                         "    aggregate\n    {\n"
                         "\t`H_sum` = sum `H`;\n"
                         "    }\n"
                         "    sort key, ascending;\n"
                         "}\n\n"
                         "view hierarchy landscape\n{\n"
                         "    height `H_sum`, normalize levels, max 1;\n"
                         "    base height normalize levels;\n"
                         "    base height max 1;\n"
                         "    color key;\n"
                         "    options rows 1;\n"
                         "    options sky color \"#006795\" \"#91fff0\";\n"
                         "    options ground color \"#216a39\" \"#0f2f1a\";\n"
                         "    options base label color \"#cccccc\";\n"
                         "    options bar label color \"#000000\";\n"
                         "    options line color \"#cccccc\";\n"
                         "}\n\n");
}

TEST_F(Arborlook, MadeNamesNeverTakeAnotherColumnsPlace) {
  struct Case {
    const char* key;
    std::vector<client::VdTable_column> columns;
    std::vector<std::pair<std::size_t, const char*>> slots;
    // Pointers to members let a case name the aggregate field it changes; the loop applies them to
    // the record after the mappings.
    std::vector<std::pair<std::int32_t ArborlookValues::*, std::int32_t>> kinds;
    const char* aggregate;
  };
  using V = ArborlookValues;
  // A made name that is already taken gets the first free number, so with H_sum and H_sum_1 both
  // present it becomes H_sum_2. In the third case the closing brace belongs to the expected text,
  // which proves that no second aggregate line follows.
  const Case cases[] = {
      {"K", {plain("H_sum")}, {{1, "H"}}, {}, "\t`H_sum_1` = sum `H`;\n"},
      {"K", {plain("H_sum"), plain("H_sum_1")}, {{1, "H"}}, {}, "\t`H_sum_2` = sum `H`;\n"},
      // The same column and kind share one made column ...
      {"K", {}, {{1, "H"}, {4, "H"}}, {}, "\t`H_sum` = sum `H`;\n    }"},
      // ... a different kind gets its own.
      {"K",
       {},
       {{1, "H"}, {4, "H"}},
       {{&V::bars_color_aggr, 1}},
       "\t`H_sum` = sum `H`;\n\t`H_average` = average `H`;\n"},
      // A key that bears the plain name is not the sum of H.
      {"H_sum", {}, {{1, "H"}}, {}, "\t`H_sum_1` = sum `H`;\n"},
  };
  for (const Case& c : cases) {
    // A new Writer for each case keeps mappings and kinds from carrying over. Its frontend stands
    // in for the fixture's until the pass ends.
    Writer<ArborlookOptions> w;
    w.table.columns = c.columns;
    w.record.mappings[0] = c.key;
    w.record.mappings[8] = "R";
    w.record.bars_mapping = "0 1";
    for (auto [slot, name] : c.slots) w.record.mappings[slot] = name;
    for (auto [member, kind] : c.kinds) w.record.*member = kind;
    std::string file = w.write();
    EXPECT_NE(file.find(c.aggregate), std::string::npos) << file;
  }
}

TEST_F(Arborlook, RefusalsLeaveWhatWasWritten) {
  // Levels start at slot 8. Filling 8, 9 and 11 leaves a gap at 10, which is noticed only after
  // the hierarchy heading has been written.
  map(8, "a");
  map(9, "b");
  map(11, "d");
  EXPECT_EQ(write(0), std::string(kHeader) + "hierarchy\n{\n");
  // Closing the gap lets the write get further, up to base colour, which needs mapping values of
  // its own; those given for the bars do not count. The output stops in the middle of that
  // statement.
  a.mappings[11].reset();
  map(1, "H");
  map(6, "C");
  a.bars_mapping = "1 2";
  std::string file = write(0);
  EXPECT_TRUE(file.ends_with("    base color `C_sum`")) << file;
  EXPECT_EQ(shown.errors,
            (std::vector<std::string>{
                "Error: gaps of unspecified hierarchy levels between specified levels.",
                "When you specify a mapping to base color, you must also specify values\nfor "
                "the color mapping in the Tool Options."}));
}

TEST_F(Arborlook, SortKeyAndViewClauses) {
  table.columns = {array("K", {"i"}), plain("H")};
  map(0, "K");
  // H serves height, colour and sorting at once, and all three statements refer to the same H_sum.
  map(1, "H");
  map(4, "H");
  map(7, "H");
  map(8, "R");
  // Giving a filter threshold is enough to produce the filter clause. With rows released and
  // columns fixed, the count of 3 is written as columns.
  a.SetOptions(
      "bars_normalize_levels:0|bars_filter_shortest:12.5|bars_mapping:0 9|bars_continuous:0|"
      "bars_discrete:0|bars_colors:\"red\"|bar_color_legend:1|sort_ascending:0|fix_rows:0|"
      "fix_cols:1|num_rows_cols:3|",
      '|');
  std::string file = write();
  EXPECT_NE(file.find("    key `K`;\n"), std::string::npos) << file;
  EXPECT_NE(file.find("    sort `H_sum`, descending;\n"), std::string::npos);
  EXPECT_NE(file.find("    height `H_sum`, scale 1, filter > 12.5%;\n"), std::string::npos);
  EXPECT_NE(file.find("    color `H_sum`, 0 9, colors \"red\", legend on;\n"), std::string::npos);
  EXPECT_NE(file.find("    options columns 3;\n"), std::string::npos);
}

TEST_F(Arborlook, FilterSwitchFollowsItsThresholdUnlessGiven) {
  // A threshold alone turns the filter on. An explicit switch wins whether it comes before or
  // after the threshold, so the result cannot depend on the order of the items.
  for (const char* options : {"", "bars_filter_shortest:5|",
                              "bars_filter_shortest_on:0|"
                              "bars_filter_shortest:5|",
                              "bars_filter_shortest:5|bars_filter_shortest_on:0|"}) {
    a.Init();
    a.SetOptions(options, '|');
    bool on = std::string(options) == "bars_filter_shortest:5|";
    EXPECT_EQ(a.bars_filter_shortest_on, on ? 1 : 0) << options;
  }
}

TEST_F(Arborlook, MappingChecks) {
  map(1, "H");
  map(8, "L");
  EXPECT_NE(std::string(a.CheckMapping(3, array("A", {"i", "j"}))).find("more than one"),
            std::string::npos);
  // Slot 7 sorts by a column already used, so H passes through its height mapping and X does not.
  EXPECT_NE(a.CheckMapping(7, plain("X")), nullptr);
  EXPECT_EQ(a.CheckMapping(7, plain("H")), nullptr);
  // Levels and the other uses exclude each other in both directions: H cannot become a level, nor
  // L the key. Height and colour may share H.
  EXPECT_NE(a.CheckMapping(8, plain("H")), nullptr);
  EXPECT_NE(a.CheckMapping(0, plain("L")), nullptr);
  EXPECT_EQ(a.CheckMapping(4, plain("H")), nullptr);
  // Slot 8 is filled, so 9 may follow; 10 is refused while 9 is still empty.
  EXPECT_EQ(a.CheckMapping(9, plain("M")), nullptr);
  EXPECT_NE(std::string(a.CheckMapping(10, plain("M"))).find("hierachy"), std::string::npos);
  // Init tops up missing slots but does not cut a longer list, so extra levels survive it.
  a.mappings.resize(20);
  a.Init();
  EXPECT_EQ(a.mappings.size(), 20U);
}

}  // namespace
