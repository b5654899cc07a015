// The statistics summary view: its geometry as plain code, and its OpenGL drawing on screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "base/Ink.h"
#include "widgets/StatLayout.h"
#include "widgets/VdwStatSummary.h"
#include "widgets/WidgetsFixture.h"
#include "widgets/WindowUtils.h"

namespace {

using namespace statlayout;

TEST(StatLayout, EqualBoundariesShareOneValueLabelAndSpreadUpward) {
  Frame f{200, 270};  // plot from 30 to 230: 20 pixels per unit over 0..10
  std::array<double, 5> q{0, 1, 1, 1, 10};
  std::array<float, 5> y = boundaryY(f, q, 0, 10);
  EXPECT_FLOAT_EQ(y[0], 30);
  EXPECT_FLOAT_EQ(y[1], 50);
  EXPECT_FLOAT_EQ(y[3], 50);
  EXPECT_FLOAT_EQ(y[4], 230);
  EXPECT_EQ(valueLabels(q), (std::array<bool, 5>{true, true, false, false, true}));
  std::array<float, 5> at = labelY(y);
  EXPECT_FLOAT_EQ(at[1], 50);
  EXPECT_FLOAT_EQ(at[2], 59);
  EXPECT_FLOAT_EQ(at[3], 68);
  EXPECT_FLOAT_EQ(at[4], 230);
}

TEST(StatLayout, ZeroRangeLevelsAndMiddleMean) {
  EXPECT_EQ(rangeLevels(5, 5), (std::array<double, 5>{3, 4, 5, 6, 7}));
  EXPECT_EQ(rangeLevels(0, 8), (std::array<double, 5>{0, 2, 4, 6, 8}));
  Frame f{200, 270};
  EXPECT_FLOAT_EQ(valueY(f, 5, 5, 5), 130);
}

TEST(StatLayout, NumbersKeepFewerDecimalsAsTheyGrow) {
  const std::pair<double, const char*> cases[] = {
      {12.5, "12.5"},       {0.25, "0.25"},          {1234.56, "1234.6"},  {3.0, "3"},
      {0.000123, "0.0001"}, {123.4567, "123.46"},    {12345.6, "12346"},   {1e6, "1000000"},
      {-2.5, "-2.5"},       {9876543.21, "9876543"}, {1234567, "1234567"}, {0, "0"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(numberText(value), text) << value;
}

TEST(StatLayout, TheRangeAndTheOuterBoundariesAgree) {
  ColumnStatistics s;
  s.quartiles = std::array<double, 5>{0, 1, 2, 3, 10};
  s.reconcileRange();  // no range given: the boundaries give it
  EXPECT_EQ(s.minimum, 0);
  EXPECT_EQ(s.maximum, 10);
  s.minimum = -1;
  s.maximum = 8;  // narrower than the boundaries at the top
  s.reconcileRange();
  EXPECT_EQ(s.minimum, -1);
  EXPECT_EQ(s.maximum, 10);
  EXPECT_EQ((*s.quartiles)[0], -1);
  EXPECT_EQ((*s.quartiles)[4], 10);
}

TEST(StatLayout, CategoryBars) {
  Frame f{200, 270};  // box from 93 to 107
  std::vector<std::pair<std::string, double>> same{{"a", 10}, {"b", 10}, {"c", 10}};
  float limit = barLimit(f, same);
  EXPECT_FLOAT_EQ(limit, 110.5f);
  EXPECT_FLOAT_EQ(barLength(f, 10, 10, limit), 17.5f);
  std::vector<std::pair<std::string, double>> two{{"a", 10}, {"b", 5}};
  limit = barLimit(f, two);
  EXPECT_FLOAT_EQ(limit, 150);
  EXPECT_FLOAT_EQ(barLength(f, 5, 10, limit), 28.5f);
  EXPECT_FLOAT_EQ(barLength(f, 0, 10, limit), 1);
  // Names fit by their width in the font, a cut one ending in "...": 13 * 7 = 91 fits 93; a
  // date fits 121 at 6 a glyph; where not even the dots fit, nothing.
  EXPECT_EQ(fitName("a long category", 93, FontMetrics::fixed(7, 10, 2)), "a long cat...");
  EXPECT_EQ(fitName("02/27/2024 00:00:00", 121, FontMetrics::fixed(6, 10, 2)),
            "02/27/2024 00:00:00");
  EXPECT_EQ(fitName("north-cherries-11-yes", 114, FontMetrics::fixed(6, 10, 2)),
            "north-cherries-1...");
  EXPECT_EQ(fitName("plums", 17, FontMetrics::fixed(6, 10, 2)), "");
  EXPECT_EQ(fitName(std::string(10000, 'x'), 93, FontMetrics::fixed(7, 10, 2)),
            std::string(10, 'x') + "...");
  // Rows run down from the plot's top, 14 pixels each; a name wider than the view takes lines.
  EXPECT_EQ(bucketAt(f, 3, f.plotTop() - 1), 0u);
  EXPECT_EQ(bucketAt(f, 3, f.plotTop() - 15), 1u);
  EXPECT_EQ(bucketAt(f, 3, f.plotTop() - 43), std::nullopt);
  EXPECT_EQ(bucketAt(f, 3, f.plotTop() + 1), std::nullopt);
  EXPECT_EQ(wholeLines("abcdefghij", 24, FontMetrics::fixed(6, 10, 2)),
            (std::vector<std::string>{"abcd", "efgh", "ij"}));
  // Fitted to its room, a long name ends left of the box and keeps off the view's edge.
  const FontMetrics six = FontMetrics::fixed(6, 10, 2);
  for (const char* name : {"a long category name", "a longer category name, cut", "plums"}) {
    const Placed p = placeText(f, fitName(name, nameRoom(f), six), f.boxLeft(), 50, six);
    EXPECT_GE(p.x, kEdge) << name;
    EXPECT_LE(p.x + six.width(p.text), f.boxLeft() - 2) << name;
  }
}

TEST(StatLayout, TheMeanTextMovesOffTheValueLabelsInItsWay) {
  const FontMetrics font = FontMetrics::fixed(6, 10, 2);
  Frame f{260, 300};  // box from 123 to 137, plot from 30 to 260
  const float left = f.boxLeft() - 0.3f * kBoxWidth, meanAt = f.boxLeft() - 3.6f * kBoxWidth;
  const std::vector<Placed> labels{placeText(f, "0", left, 30, font),
                                   placeText(f, "499.75", left, 145, font),
                                   placeText(f, "1000", left, 260, font)};
  // Kept off the view's left edge, the long text reaches under the median's label.
  Placed mean = placeText(f, "502.28+-289.05", meanAt, 146, font);
  EXPECT_EQ(mean.x, kEdge);
  ASSERT_TRUE(overlap(mean, labels[1], font));
  mean.y = clearOf(f, mean, labels, font);
  for (const Placed& label : labels) EXPECT_FALSE(overlap(mean, label, font)) << label.text;
  EXPECT_FLOAT_EQ(mean.y, 142 + font.height());  // the nearest free line, just above
  // A short text clear of the labels keeps its place.
  Placed shortMean = placeText(f, "5+-1", meanAt, 146, font);
  EXPECT_FLOAT_EQ(clearOf(f, shortMean, labels, font), shortMean.y);
}

TEST(StatLayout, TheMeanLineCrossesNoNameRightOfTheBox) {
  const FontMetrics font = FontMetrics::fixed(6, 10, 2);
  const Frame f{260, 300};  // box from 123 to 137, plot from 30 to 260
  const float right = f.boxRight() + 0.3f * kBoxWidth, lineEnd = f.boxRight() + 3.6f * kBoxWidth;
  static constexpr const char* kNames[] = {"min", "25%", "median", "75%", "max"};
  const struct {
    std::array<double, 5> q;
    double mean;
  } cases[] = {
      {{0, 250.25, 499.75, 750.25, 1000}, 502.28},  // a pixel over the median
      {{0, 250.25, 499.75, 750.25, 1000}, 497},     // just under it
      {{0, 250.25, 499.75, 750.25, 1000}, 530},     // under the line's reach of its top
      {{1, 5, 7, 9, 17}, 6.8472},                   // a pixel under it
      {{0, 10, 12, 13, 100}, 11.5},                 // among three close boundaries
      {{0, 0.1, 0.2, 0.3, 10}, 0.1},                // among labels pushed up from the minimum
      {{0, 990, 995, 999, 1000}, 998},              // and crowded at the top
  };
  for (const auto& c : cases) {
    const float line = valueY(f, c.mean, c.q[0], c.q[4]);
    std::array<float, 5> at = labelY(boundaryY(f, c.q, c.q[0], c.q[4]));
    avoidLine(at, 2, line, f.plotBottom(), font);
    EXPECT_GE(at[0], f.plotBottom()) << c.mean;
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_FALSE(
          crosses(placeText(f, kNames[k], right, at[k], font), f.boxRight(), lineEnd, line, font))
          << c.mean << " " << kNames[k];
      if (k > 0) {
        EXPECT_GE(at[k], at[k - 1] + kLabelGap) << c.mean << " " << kNames[k];
      }
    }
  }
  // A label the line does not reach stays where it was; one it does goes to the nearer side.
  std::array<float, 5> at{30, 100, 145, 200, 260};
  avoidLine(at, 2, 150, 30, font);
  EXPECT_EQ(at, (std::array<float, 5>{30, 100, 140, 200, 260}));  // under: its top 2 below
  at = {30, 135, 145, 200, 260};
  avoidLine(at, 2, 150, 30, font);
  EXPECT_EQ(at, (std::array<float, 5>{30, 135, 156, 200, 260}));  // no room under: over it
  at = {30, 100, 145, 154, 163};
  avoidLine(at, 2, 143, 30, font);
  EXPECT_EQ(at, (std::array<float, 5>{30, 100, 149, 158, 167}));  // and those above move up
  // The range box's "min" and "max", drawn 3 below their position, leave the line too.
  std::array<float, 2> ends{f.plotBottom(), f.plotTop()};
  avoidLine(ends, 3, f.plotBottom() + 1, f.plotBottom(), font);
  EXPECT_FALSE(
      crosses({"min", right + 2, ends[0] - 3}, f.boxRight(), lineEnd, f.plotBottom() + 1, font));
  EXPECT_FLOAT_EQ(ends[1], f.plotTop());
}

TEST(StatLayout, TheRangeAndTheBoundariesTakeEachOtherIn) {
  // Boundaries first: the range starts at their ends, and a later range widens both.
  ColumnStatistics a;
  a.setQuartileBoundaries({2, 3, 4, 5, 6});
  EXPECT_EQ(a.minimum, 2);
  EXPECT_EQ(a.maximum, 6);
  a.setMinMax(0, 5);
  EXPECT_EQ(a.minimum, 0);
  EXPECT_EQ(a.maximum, 6);  // the highest boundary is kept
  EXPECT_EQ(*a.quartiles, (std::array<double, 5>{0, 3, 4, 5, 6}));
  // Range first: the boundaries' ends move out to it.
  ColumnStatistics b;
  b.setMinMax(1, 9);
  b.setQuartileBoundaries({2, 3, 4, 5, 10});
  EXPECT_EQ(b.minimum, 1);
  EXPECT_EQ(b.maximum, 10);
  EXPECT_EQ(*b.quartiles, (std::array<double, 5>{1, 3, 4, 5, 10}));
}

TEST(StatLayout, TextsAreDrawnOneByteACharacter) {
  const struct {
    const char* utf8;
    const char* drawn;
  } cases[] = {
      {"plain", "plain"},
      {"\xc3\x89mile", "\xc9mile"},  // up to U+00FF as itself
      {"\xe2\x82\xac 5", "? 5"},     // beyond it, a question mark
      {"\xf0\x9f\x8d\x8e!", "?!"},   // four bytes, one character
      {"a\xc3", "a?"},               // cut short
      {"\x80x", "?x"},               // no character starts here
      {"\xc1\x81", "?"},             // an overlong "A"
  };
  for (const auto& c : cases) EXPECT_EQ(drawnText(c.utf8), c.drawn) << c.utf8;
}

class StatView : public WidgetWindow {
 protected:
  /// Counts pixels of the view that are mostly of one colour channel.
  int count(const qw::RgbImage& image, int channel) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const std::uint8_t* p = image.pixel(x, y);
        int others = (p[0] + p[1] + p[2] - p[channel]) / 2;
        if (p[channel] > 150 && others < 60) ++n;
      }
    return n;
  }
};

TEST_F(StatView, NumericAndTextColumns) {
  VdwStatSummary number("ageSummary", form);
  VdwStatSummary text("colourSummary", form);
  qw::set(number.baseWidget(), {{XmNleftAttachment, XmATTACH_FORM},
                                {XmNtopAttachment, XmATTACH_FORM},
                                {XmNbottomAttachment, XmATTACH_FORM}});
  qw::set(text.baseWidget(), {{XmNleftAttachment, XmATTACH_WIDGET},
                              {XmNleftWidget, number.baseWidget()},
                              {XmNtopAttachment, XmATTACH_FORM},
                              {XmNbottomAttachment, XmATTACH_FORM},
                              {XmNrightAttachment, XmATTACH_FORM}});
  // The mean and its deviation at the median's height, and a date that fits by its width.
  number.setTitle("revenue");
  number.setMinMax(0, 1000);
  number.setQuartileBoundaries({0, 250.25, 499.75, 750.25, 1000});
  number.setMean(502.28);
  number.setStdDev(289.05);
  number.setNumDistinctValues(61);
  number.setNumTotalValues(1000, 3);
  text.setTitle("sold");
  const std::string date = "02/27/2024 00:00:00";
  for (auto [name, n] :
       {std::pair<std::string, double>{date, 40.0}, {"green", 25.0}, {"blue", 20.0}, {"?", 5.0}})
    text.addCategoricalBucket(name, n);
  number.show();
  text.show();
  open(540, 320);
  driver.settle();
  base::Result<qw::RgbImage> left = vdwCaptureWindow(number.baseWidget(), nullptr);
  base::Result<qw::RgbImage> right = vdwCaptureWindow(text.baseWidget(), nullptr);
  ASSERT_TRUE(left && right);
  shoot(form, "statistics.png");
  EXPECT_EQ(left->height, static_cast<int>(qw::get<Dimension>(number.baseWidget(), XmNheight)));
  EXPECT_GT(count(*left, 1), 200);   // the green quartile bands
  EXPECT_GT(count(*left, 0), 10);    // the red mean
  EXPECT_EQ(count(*left, 2), 0);     // no category bars
  EXPECT_GT(count(*right, 2), 300);  // the blue category bars
  EXPECT_EQ(count(*right, 1), 0);

  // Measured in the font the server gave: no text left of the box runs into another.
  const FontMetrics& font = VdwStatSummary::labelFont();
  EXPECT_EQ(font.width("0"), 6);  // "6x12"
  const std::vector<Placed>& labels = number.leftTexts();
  ASSERT_EQ(labels.size(), 6u);  // five values and the mean
  EXPECT_EQ(labels.back().text, "502.28+-289.05");
  for (std::size_t i = 0; i < labels.size(); ++i)
    for (std::size_t j = i + 1; j < labels.size(); ++j)
      EXPECT_FALSE(overlap(labels[i], labels[j], font)) << labels[i].text << " " << labels[j].text;
  // The mean's text in its red, dark enough to read on the grey, where pure red read by 2.5 to
  // 1: its commonest colour that is not a grey (the ground, black) is a red that reads.
  std::map<std::array<int, 3>, int> inks;
  const Placed& mean = labels.back();
  for (int y = static_cast<int>(mean.y) - font.descent; y < mean.y + font.ascent; ++y)
    for (int x = static_cast<int>(mean.x); x < mean.x + font.width(mean.text); ++x) {
      const std::uint8_t* p = left->pixel(x, left->height - 1 - y);
      if (p[0] != p[1] || p[1] != p[2]) ++inks[{p[0], p[1], p[2]}];
    }
  ASSERT_FALSE(inks.empty());
  const auto ink = std::max_element(inks.begin(), inks.end(), [](const auto& a, const auto& b) {
                     return a.second < b.second;
                   })->first;
  EXPECT_GT(ink[0], 100);
  EXPECT_EQ(ink[1], 0);
  EXPECT_EQ(ink[2], 0);
  EXPECT_GE(base::contrast({ink[0] / 255.0, 0, 0}, {0.8, 0.8, 0.8}), base::kReadable) << ink[0];
  ASSERT_FALSE(text.leftTexts().empty());
  EXPECT_EQ(text.leftTexts()[0].text, date);
  // The mean's line, a pixel over the median, crosses none of the names right of the box, and
  // no text touches the view's left edge.
  const Frame frame{static_cast<float>(left->width), static_cast<float>(left->height)};
  const float line = valueY(frame, 502.28, 0, 1000);
  ASSERT_EQ(number.rightTexts().size(), 6u);  // five names and "mean"
  for (const Placed& name : number.rightTexts())
    EXPECT_FALSE(crosses(name, frame.boxRight(), frame.boxRight() + 3.6f * kBoxWidth, line, font))
        << name.text;
  for (const Placed& label : labels) EXPECT_GE(label.x, kEdge) << label.text;
}

TEST_F(StatView, ManyCategoriesMakeTheViewTallEnoughForEveryRow) {
  VdwStatSummary view("citySummary", form);
  view.setTitle("city");
  for (int i = 0; i < 30; ++i) view.addCategoricalBucket("city" + std::to_string(i), 30 - i);
  EXPECT_EQ(qw::get<Dimension>(view.baseWidget(), XmNheight), 40 + 30 + 30 * 14 + 1);
  view.show();
  open(300, 520);
  driver.settle();
  shoot(form, "statistics-categories.png");
  // Drawn once, the view keeps its size; a reset hides it until it is filled and shown again.
  view.resetCategoricalBuckets();
  EXPECT_FALSE(XtIsManaged(view.baseWidget()));
  view.addCategoricalBucket("one", 1);
  EXPECT_EQ(qw::get<Dimension>(view.baseWidget(), XmNheight), 40 + 30 + 30 * 14 + 1);
}

TEST_F(StatView, ACutNameShowsWholeUnderThePointer) {
  VdwStatSummary view("longSummary", form);
  view.setTitle("item");
  const std::string name = "north-cherries-11-yes";
  view.addCategoricalBucket("plums", 9);
  view.addCategoricalBucket(name, 7);
  view.show();
  open(260, 300);
  driver.settle();
  ASSERT_EQ(view.leftTexts().size(), 2u);
  EXPECT_EQ(view.leftTexts()[0].text, "plums");
  const std::string shown = view.leftTexts()[1].text;
  EXPECT_TRUE(shown.ends_with("...")) << shown;
  EXPECT_TRUE(name.starts_with(shown.substr(0, shown.size() - 3))) << shown;
  // On the cut name's row the name shows whole; on a whole one, and off the rows, none.
  const Widget w = view.baseWidget();
  const int height = qw::get<Dimension>(w, XmNheight);
  const int row1 = static_cast<int>(kTopMargin + kRowHeight) + 7;  // rows run down from 40
  driver.pointAt(w, 20, row1);
  EXPECT_TRUE(driver.waitFor([&] { return view.wholeName() == name; })) << view.wholeName();
  shoot(form, "statistics-whole-name.png");
  base::Result<qw::RgbImage> image = vdwCaptureWindow(w, nullptr);
  ASSERT_TRUE(image);
  int white = 0;  // the whole name's ground
  for (int x = 0; x < image->width; ++x) {
    const std::uint8_t* p = image->pixel(x, row1);
    white += p[0] == 255 && p[1] == 255 && p[2] == 255;
  }
  EXPECT_GT(white, static_cast<int>(VdwStatSummary::labelFont().width(name)) / 2);
  driver.pointAt(w, 20, row1 - static_cast<int>(kRowHeight));
  EXPECT_TRUE(driver.waitFor([&] { return view.wholeName().empty(); })) << view.wholeName();
  driver.pointAt(w, 20, row1);
  EXPECT_TRUE(driver.waitFor([&] { return view.wholeName() == name; }));
  driver.pointAt(w, 20, height - 5);
  EXPECT_TRUE(driver.waitFor([&] { return view.wholeName().empty(); })) << view.wholeName();
}

TEST_F(StatView, WithoutValuesItSaysSo) {
  VdwStatSummary view("emptySummary", form);
  view.setTitle("nothing");
  view.show();
  open(260, 300);
  driver.settle();
  base::Result<qw::RgbImage> image = vdwCaptureWindow(view.baseWidget(), nullptr);
  ASSERT_TRUE(image);
  EXPECT_GT(count(*image, 2), 20);  // the blue notice
}

TEST_F(StatView, AccentedNamesAreDrawnWithTheirAccents) {
  // The same bar with "Émile" and with "mile": the accented name has more ink, where its first
  // letter had been left blank.
  auto ink = [&](const std::string& name) {
    VdwStatSummary view("nameSummary", form);
    view.setTitle("customer");
    view.addCategoricalBucket(name, 7);
    view.show();
    open(260, 300);
    driver.settle();
    base::Result<qw::RgbImage> image = vdwCaptureWindow(view.baseWidget(), nullptr);
    shoot(form, "statistics-name-" + std::to_string(name.size()) + ".png");
    int dark = 0;
    if (image)
      for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
          const std::uint8_t* p = image->pixel(x, y);
          if (p[0] < 80 && p[1] < 80 && p[2] < 80) ++dark;
        }
    return dark;
  };
  const int plain = ink("mile");
  EXPECT_GT(ink("\xc3\x89mile"), plain + 10);
}

TEST_F(StatView, ANameTheFontsLackIsNoNullCategory) {
  // "€" is drawn as "?", yet its bar is blue like any value's and the view keeps the name.
  VdwStatSummary view("priceSummary", form);
  view.setTitle("currency");
  view.addCategoricalBucket("\xe2\x82\xac", 7);
  view.show();
  open(260, 300);
  driver.settle();
  base::Result<qw::RgbImage> image = vdwCaptureWindow(view.baseWidget(), nullptr);
  ASSERT_TRUE(image);
  EXPECT_GT(count(*image, 2), 150);  // its bar
  EXPECT_EQ(view.statistics().buckets.at(0).first, "\xe2\x82\xac");
  ASSERT_FALSE(view.leftTexts().empty());
  EXPECT_EQ(view.leftTexts()[0].text, "?");
}

}  // namespace
