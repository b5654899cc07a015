// The colour list editor: its value text, and editing swatches under Xvfb.

// clang-format off
#include <gtest/gtest.h>  // before X, whose macros (None, Bool) break it
#include <Xm/MessageB.h>
// clang-format on

#include "platform/kz/Kz.h"
#include "platform/qwframe/Dialogs.h"
#include "support/LayoutCheck.h"
#include "widgets/VdwColorList.h"
#include "widgets/WidgetsFixture.h"

namespace {

struct ParseCase {
  const char* text;
  std::vector<std::string> items;
};

TEST(ColorListText, ParsesQuotedAndBareItems) {
  const ParseCase cases[] = {
      {"red, \"dark green\"  blue", {"red", "dark green", "blue"}},
      {"", {}},
      {"   ", {}},
      {"red,,blue", {"red", "", "blue"}},           // an empty item between two commas
      {"red \"dark green", {"red", "dark green"}},  // an unclosed quote takes the rest
      {"#ff0000\tgray50", {"#ff0000", "gray50"}},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(parseColorList(c.text), c.items) << c.text;
}

TEST(ColorListText, FormatsInEachStyle) {
  std::vector<std::string> two{"red", "blue"};
  EXPECT_EQ(formatColorList(two, true, false), "\"red\" \"blue\"");
  EXPECT_EQ(formatColorList(two, false, true), "red, blue");
  EXPECT_EQ(formatColorList(two, true, true), "\"red\", \"blue\"");
  EXPECT_EQ(formatColorList({}, true, true), "");
}

class ColorList : public WidgetWindow {};

TEST_F(ColorList, EditsSwatchesAndKeepsTheValueText) {
  VdwColorList list("lineColors", form);
  qw::set(list.baseWidget(), {{XmNleftAttachment, XmATTACH_FORM},
                              {XmNrightAttachment, XmATTACH_FORM},
                              {XmNtopAttachment, XmATTACH_FORM}});
  list.setValue("red, \"dark green\"  blue");
  EXPECT_EQ(list.getValue(), "\"red\" \"dark green\" \"blue\"");
  list.show();
  open(320, 60);
  // A real click on the second swatch selects it and opens the chooser.
  driver.click(list.swatch(1));
  ASSERT_TRUE(driver.waitFor([&] { return list.chooser()->showing() > 0; }));
  EXPECT_EQ(list.selected(), 1);
  int r = 0, g = 0, b = 0;
  list.chooser()->getColor(r, g, b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 100);  // dark green is #006400
  // The row's swatch shows the colour: the chooser keeps only its sliders and its list.
  Widget selector = list.chooser()->selector();
  EXPECT_FALSE(XtIsManaged(KzColorChooserGetChild(selector, 1)));
  EXPECT_FALSE(XtIsManaged(KzColorChooserGetChild(selector, 2)));
  EXPECT_TRUE(XtIsManaged(KzColorChooserGetChild(selector, 0)));
  EXPECT_EQ(KzColorChooserGetChild(selector, 4), nullptr);
  // Its button takes the colour, as the image tools' OK does: it reads "OK".
  EXPECT_EQ(qw::getLabel(list.chooser()->okButton()), "OK");
  shoot(list.baseWidget(), "colorlist.png");
  shoot(list.chooser()->messageBox(), "colorchooser.png");
  // Help explains the chooser in plain words, naming what it shows (the switch to named colours
  // and the swatch with its colour's name are hidden).
  const std::string_view hidden[] = {XtName(KzColorChooserGetChild(selector, 1)),
                                     XtName(KzColorChooserGetChild(selector, 2))};
  for (const std::string& name : testing_support::namesLeftOutOf(
           VdwColorList::chooserHelpText(), list.chooser()->messageBox(), hidden))
    ADD_FAILURE() << "the Help does not name \"" << name << "\"";
  Widget help = XmMessageBoxGetChild(list.chooser()->messageBox(), XmDIALOG_HELP_BUTTON);
  ASSERT_TRUE(XtIsManaged(help));
  driver.click(help);
  ASSERT_TRUE(driver.waitFor([] { return getTheInfoDialog()->showing() > 0; }));
  EXPECT_EQ(
      qw::getLabel(XmMessageBoxGetChild(getTheInfoDialog()->lastPosted(), XmDIALOG_MESSAGE_LABEL)),
      VdwColorList::chooserHelpText());
  getTheInfoDialog()->unpostAll();
  list.chooser()->unpostAll();

  list.changeColor(1, 255, 128, 0);
  EXPECT_EQ(list.getValue(), "\"red\" \"#ff8000\" \"blue\"");
  list.rightColor();
  EXPECT_EQ(list.selected(), 2);
  EXPECT_EQ(list.getValue(), "\"red\" \"blue\" \"#ff8000\"");
  list.deleteColor();
  EXPECT_EQ(list.selected(), -1);  // the chooser edits no neighbour now
  list.setQuoteResults(false);
  list.setCommaResults(true);
  EXPECT_EQ(list.getValue(), "red, blue");

  // Add appends white, selects it and opens the chooser on it; the others keep their places.
  list.select(0, false);
  list.addColor();
  EXPECT_EQ(list.getValue(), "red, blue, white");
  EXPECT_EQ(list.selected(), 2);
  EXPECT_TRUE(driver.waitFor([&] { return list.chooser()->showing() > 0; }));
  list.chooser()->unpostAll();
}

TEST_F(ColorList, ItsMessagesComeFromItsOwnTable) {
  VdwColorList list("colors", form);
  // How the list warns when no colour cell is left: the key names a resource of the list.
  postNonBlockingDialog(getTheWarningDialog(), DT_WARNING, nullptr, 0, "vdwColorListOutOfColors",
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, list.baseWidget());
  EXPECT_EQ(qw::getLabel(getTheWarningDialog()->lastPosted(), XmNmessageString),
            "Unable to allocate colors");
}

TEST_F(ColorList, ArrowsScrollARowThatOverflowsAndGoWhenItFits) {
  VdwColorList list("manyColors", form);
  qw::set(list.baseWidget(), {{XmNleftAttachment, XmATTACH_FORM},
                              {XmNrightAttachment, XmATTACH_FORM},
                              {XmNtopAttachment, XmATTACH_FORM}});
  list.setValue(
      "red orange yellow green cyan blue navy purple magenta pink brown gray black "
      "white gold olive teal coral");
  list.show();
  open(300, 60);
  ASSERT_TRUE(driver.waitFor([&] { return list.scrolling(); }));
  Widget toRight = driver.find("testForm*vdwColorListScrollRight");
  Widget toLeft = driver.find("testForm*vdwColorListScrollLeft");
  ASSERT_TRUE(toRight && toLeft);
  EXPECT_FALSE(XtIsSensitive(toLeft));  // nothing hidden yet
  auto scrollToTheEnd = [&] {
    for (int i = 0; i < 40 && XtIsSensitive(toRight); ++i) {
      int before = list.hiddenCount();
      driver.click(toRight);
      ASSERT_TRUE(driver.waitFor([&] { return list.hiddenCount() == before + 1; }));
    }
  };
  shoot(list.baseWidget(), "colorlist-arrows.png");

  // Real clicks on the right-pointing arrow move the row on until its last swatch shows.
  scrollToTheEnd();
  EXPECT_FALSE(list.overflows());
  EXPECT_GT(list.hiddenCount(), 0);
  EXPECT_TRUE(XtIsSensitive(toLeft));
  EXPECT_FALSE(XtIsManaged(list.swatch(0)));
  shoot(list.baseWidget(), "colorlist-scrolled.png");

  // Selecting a hidden colour brings it into view.
  list.select(0, false);
  EXPECT_EQ(list.hiddenCount(), 0);
  EXPECT_TRUE(XtIsManaged(list.swatch(0)));

  // Deleting down to fewer colours than were hidden shows the rest again.
  scrollToTheEnd();
  int hidden = list.hiddenCount();
  ASSERT_GT(hidden, 1);
  while (list.count() > hidden) {
    list.select(list.count() - 1, false);
    list.deleteColor();
  }
  EXPECT_LT(list.hiddenCount(), list.count());
  for (int i = 0; i < list.count(); ++i)
    EXPECT_EQ(XtIsManaged(list.swatch(i)), i >= list.hiddenCount()) << i;

  // A short list has no arrows.
  list.setValue("red blue");
  EXPECT_FALSE(list.scrolling());
  EXPECT_FALSE(XtIsManaged(toRight));
  EXPECT_TRUE(XtIsManaged(list.swatch(0)));
}

TEST_F(ColorList, EachShellHasOneChooserForItsListsAndItEndsWithTheShell) {
  VdwColorList first("lineColors", form), second("fillColors", form);
  first.setValue("red blue");
  second.setValue("white");
  qw::set(second.baseWidget(),
          {{XmNtopAttachment, XmATTACH_WIDGET}, {XmNtopWidget, first.baseWidget()}});
  first.show();
  second.show();
  open(320, 100);
  ASSERT_EQ(first.chooser(), second.chooser());

  auto other = std::make_unique<QwSimpleWindow>("otherWindow");
  Widget otherForm = qw::make(xmFormWidgetClass, "otherForm", other->workArea());
  auto elsewhere = std::make_unique<VdwColorList>("edgeColors", otherForm);
  elsewhere->setValue("black");
  elsewhere->show();
  other->addView(otherForm);
  qw::set(other->shell(), {{XmNx, Position{400}}, {XmNy, Position{300}}});  // clear of the first
  other->show();
  QwColorChooserDialog* otherChooser = elsewhere->chooser();
  EXPECT_NE(otherChooser, first.chooser());

  // The lists of one shell take the chooser from each other; another shell's list keeps its own.
  driver.click(first.swatch(1));
  ASSERT_TRUE(driver.waitFor([&] { return first.chooser()->showing() > 0; }));
  elsewhere->select(0, true);
  ASSERT_TRUE(driver.waitFor([&] { return otherChooser->showing() > 0; }));
  EXPECT_EQ(first.selected(), 1);
  second.select(0, true);  // the chooser now covers the window: no real click
  EXPECT_EQ(second.selected(), 0);
  EXPECT_EQ(first.selected(), -1);
  EXPECT_EQ(elsewhere->selected(), 0);
  EXPECT_EQ(first.chooser()->showing(), 1);  // raised again, not posted twice
  int r = 0, g = 0, b = 0;
  first.chooser()->getColor(r, g, b);
  EXPECT_EQ(r + g + b, 3 * 255);

  // Its shell gone, the other window's chooser goes with it; a new list there makes a new one.
  elsewhere.reset();
  other.reset();
  other = std::make_unique<QwSimpleWindow>("otherWindow");
  otherForm = qw::make(xmFormWidgetClass, "otherForm", other->workArea());
  VdwColorList again("edgeColors", otherForm);
  again.setValue("black");
  again.show();
  other->addView(otherForm);
  other->show();
  again.select(0, true);
  ASSERT_TRUE(driver.waitFor([&] { return again.chooser()->showing() > 0; }));
  EXPECT_EQ(again.chooser()->messageBox(), again.chooser()->lastPosted());
  again.chooser()->unpostAll();
  first.chooser()->unpostAll();
}

TEST_F(ColorList, OneColourWithLimitsOfOneHidesTheButtons) {
  VdwColorList list("background", form);
  Widget frame = XtNameToWidget(list.baseWidget(), "vdwColorListFrame");
  ASSERT_TRUE(frame);
  qw::set(frame, {{XmNshadowThickness, Dimension{3}}});  // as a resource file might say
  list.setMinColors(1);
  list.setMaxColors(1);
  list.setValue("white");
  EXPECT_TRUE(list.singleColorMode());
  EXPECT_EQ(qw::get<Dimension>(frame, XmNshadowThickness), 0);
  list.setValue("white black");
  EXPECT_FALSE(list.singleColorMode());
  EXPECT_EQ(qw::get<Dimension>(frame, XmNshadowThickness), 3);  // its own shadow, back
  list.select(0, false);
  list.deleteColor();
  EXPECT_EQ(list.count(), 1);
  list.deleteColor();  // at the minimum: kept
  EXPECT_EQ(list.count(), 1);
}

TEST_F(ColorList, AnUnknownNameWarnsAndStaysInTheValue) {
  VdwColorList list("colors", form);
  list.setValue("red nosuchcolour");
  ASSERT_EQ(open_dialogs.size(), 1u);
  EXPECT_EQ(open_dialogs[0].type, DT_WARNING);
  EXPECT_EQ(qw::getLabel(getTheWarningDialog()->lastPosted(), XmNmessageString),
            "Unknown color \"nosuchcolour\"");
  EXPECT_EQ(list.getValue(), "\"red\" \"nosuchcolour\"");
}

TEST_F(ColorList, ASecondListTakesTheChooserOver) {
  VdwColorList first("first", form);
  VdwColorList second("second", form);
  first.setValue("red");
  second.setValue("blue");
  first.select(0, false);
  second.select(0, false);
  EXPECT_EQ(first.selected(), -1);
  EXPECT_EQ(second.selected(), 0);
}

}  // namespace
