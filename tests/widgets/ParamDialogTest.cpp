// The parameter-dialog frame and the binding table of a form.

#include <map>

#include "WidgetsFixture.h"

// clang-format off
#include <Xm/MessageB.h>
// clang-format on
#include "widgets/FormBinding.h"
#include "widgets/ParamDialog.h"

namespace {

// Holds the kinds of member a binding can point to here: text, optional text, a 32-bit integer,
// real numbers and a flag. The initial values are what a newly filled form shows.
struct Settings {
  std::string name = "a";
  std::optional<std::string> note;
  std::int32_t count = 3;
  double ratio = 0.5;
  double start = 0;
  bool keep = true;
};

// Each row ties a widget name and its label to a member, with a number format where the usual one
// is not wanted. The same table drives fill, from record to widgets, and store, from widgets to
// record.
const vd::FormBinding<Settings> kBinding = {
    vd::bind("nameText", "Name:", &Settings::name),
    vd::bind("noteText", "Note:", &Settings::note),
    vd::bind("countText", "Count:", &Settings::count),
    vd::bind("ratioText", "Ratio:", &Settings::ratio, vd::FieldFormat::realFixed6),
    vd::bind("startText", "Start:", &Settings::start),
    vd::bind("keepToggle", "Keep", &Settings::keep),
};

// Keeps the fields in two maps, so that fill and store can be tested without a window. The readers
// do not check the result of find, so a name has to be set before it is read; fill does this for
// the whole table. The transparent std::less<> lets find take a string_view without making a
// string.
struct MapFields : vd::FieldAccess {
  std::map<std::string, std::string, std::less<>> texts;
  std::map<std::string, bool, std::less<>> states;
  std::string text(std::string_view n) const override { return texts.find(n)->second; }
  void setText(std::string_view n, std::string_view v) override { texts[std::string(n)] = v; }
  bool state(std::string_view n) const override { return states.find(n)->second; }
  void setState(std::string_view n, bool on) override { states[std::string(n)] = on; }
};

// The plain real format keeps every digit needed to read the number back. The short one has six
// significant digits, so 1234567 becomes 1.23457e+06. The fixed one rounds to six decimals and
// drops trailing zeros, and the integer one cuts 1000.9 to 1000.
TEST(FormBinding, NumbersReadBackExactly) {
  struct Case {
    double value;
    vd::FieldFormat format;
    const char* text;
  } cases[] = {
      {1234567, vd::FieldFormat::real, "1234567"},
      {-98765432109, vd::FieldFormat::real, "-98765432109"},
      {0.1, vd::FieldFormat::real, "0.1"},
      {1e-7, vd::FieldFormat::real, "1e-07"},
      {1234567, vd::FieldFormat::realShort, "1.23457e+06"},
      {12.5, vd::FieldFormat::realShort, "12.5"},
      {1.0 / 3, vd::FieldFormat::realShort, "0.333333"},
      {0.6666667, vd::FieldFormat::realFixed6, "0.666667"},
      {0.05, vd::FieldFormat::realFixed6, "0.05"},
      {7258789, vd::FieldFormat::realFixed6, "7258789"},
      {1000.9, vd::FieldFormat::integer, "1000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vd::formatNumber(c.value, c.format), c.text) << c.value;
    // The other formats may lose digits: 1.23457e+06 reads back as 1234570.
    if (c.format == vd::FieldFormat::real) {
      EXPECT_EQ(vd::parseReal(c.text), c.value);
    }
  }
  // The whole text has to be a finite number: 1e999 is too large for a double, and "nan" is
  // refused although C's own conversion functions accept it.
  for (const char* bad : {"", "1x", "x1", "1e999", "nan", " "})
    EXPECT_FALSE(vd::parseReal(bad)) << bad;
  // Spaces around an integer are allowed. The twenty nines below do not fit in 64 bits.
  EXPECT_EQ(vd::parseInteger(" -12 "), -12);
  for (const char* bad : {"", "1.5", "99999999999999999999", "12abc"})
    EXPECT_FALSE(vd::parseInteger(bad)) << bad;
}

// One bad field must leave the record untouched, even for the good fields that stand before it in
// the table. Once that field is corrected, the same call stores them all.
TEST(FormBinding, FillsAndStoresAllOrNothing) {
  MapFields fields;
  Settings s;
  vd::fill(fields, kBinding, s);
  EXPECT_EQ(fields.texts["ratioText"], "0.5");
  // An optional without a value is shown as an empty text.
  EXPECT_EQ(fields.texts["noteText"], "");
  EXPECT_TRUE(fields.states["keepToggle"]);

  fields.texts["nameText"] = "b";
  fields.texts["noteText"] = "n";
  fields.texts["countText"] = "4000000000";  // beyond 32 bits
  fields.states["keepToggle"] = false;
  std::optional<vd::FieldError> error = vd::store(fields, kBinding, s);
  ASSERT_TRUE(error);
  // The error names both the widget and its label, which lets a caller point at the field and
  // speak of it in the user's terms.
  EXPECT_EQ(error->widget, "countText");
  EXPECT_EQ(error->label, "Count:");
  EXPECT_EQ(s.name, "a");  // nothing stored
  EXPECT_TRUE(s.keep);

  fields.texts["countText"] = "12";
  fields.texts["startText"] = "1234567";
  ASSERT_FALSE(vd::store(fields, kBinding, s));
  EXPECT_EQ(s.name, "b");
  EXPECT_EQ(s.note, "n");
  EXPECT_EQ(s.count, 12);
  EXPECT_EQ(s.start, 1234567);
  EXPECT_FALSE(s.keep);
}

// A dialog with one field, whose OK is refused while the field is empty and whose Apply takes
// effect when the field holds "go".
class Probe : public vd::ParamDialog {
 public:
  Probe(vd::DialogEnding ending)
      : ParamDialog("probeDialog",
                    {"probe_form", "Probe", 300, 120, vd::HelpTopic::sampleRows, ending}) {}
  // Besides being checked, these counters tell the queued steps that a click on OK or Apply has
  // been dealt with.
  int refused = 0;
  int applies = 0;

 protected:
  qw::form::Node layout() override {
    using namespace qw::form;
    return column("probeColumn", vd::fieldRows(binding()));
  }
  // Copies the record into the widgets; accept goes the other way through the same binding.
  void filled() override {
    vd::FormFields f(form());
    vd::fill(f, binding(), record);
  }
  bool accept() override {
    vd::FormFields f(form());
    // Store returns an error or nothing. An empty word is stored without error, so it is tested
    // separately afterwards. The comma expression counts the refusal and returns false, which
    // keeps the dialog up.
    if (vd::store(f, binding(), record) || record.name.empty()) return ++refused, false;
    return true;
  }
  // Returns whether the Apply took effect. It reads the widget directly and leaves the record as
  // it was.
  bool applyChanges() override {
    ++applies;
    return form().text("nameText") == "go";
  }

 private:
  static const vd::FormBinding<Settings>& binding() {
    static const vd::FormBinding<Settings> b = {vd::bind("nameText", "Word:", &Settings::name)};
    return b;
  }

 public:
  // Empties the default name "a"; with it in the field the first OK would be accepted.
  Settings record = [] {
    Settings s;
    s.name.clear();
    return s;
  }();
};

class ParamDialogTest : public WidgetWindow {};

// A chain of three steps, each started by what the one before it did: Help brings up the
// information box, closing that box leads to an OK with an empty field, and the refusal leads to
// typing a word and a second OK.
TEST_F(ParamDialogTest, RefusedOkStaysUpThenAccepts) {
  Probe probe(vd::DialogEnding::refusableOk);
  driver.when([&] { return probe.built() && driver.shown("probeDialog*nameText"); },
              [&] {
                EXPECT_FALSE(driver.shown("probeDialog*apply"));
                driver.click(driver.find("probeDialog*Help"));
              });
  std::string help;
  driver.when([&] { return getTheInfoDialog()->showing() > 0; },
              [&] {
                help = qw::getLabel(
                    XmMessageBoxGetChild(getTheInfoDialog()->lastPosted(), XmDIALOG_MESSAGE_LABEL));
                // Taken down before OK is clicked, because a box posted over the dialog would keep
                // the click from it.
                getTheInfoDialog()->unpost();
                driver.click(probe.okButton());
              });
  driver.when([&] { return probe.refused == 1; },
              [&] {
                EXPECT_TRUE(driver.shown("probeDialog*nameText"));
                shoot(probe.messageBox(), "param-dialog.png");
                EXPECT_TRUE(driver.focus(driver.find("probeDialog*nameText")));
                driver.type("word");
                driver.click(probe.okButton());
              });
  // Blocks through the whole chain, the refused OK included, and returns true for the accepted
  // one.
  EXPECT_TRUE(probe.run());
  EXPECT_EQ(probe.reason(), 1);
  EXPECT_EQ(probe.record.name, "word");
  EXPECT_EQ(help, vd::dialogHelpText(vd::HelpTopic::sampleRows));
}

TEST_F(ParamDialogTest, TheWindowKeepsTheFormsMinimumAboveItsButtons) {
  Probe probe(vd::DialogEnding::ok);
  driver.when(
      [&] { return probe.built() && driver.shown("probeDialog*nameText"); },
      [&] {
        Widget shell = XtParent(probe.messageBox());
        const int width = qw::get<Dimension>(shell, XmNwidth);
        const int height = qw::get<Dimension>(shell, XmNheight);
        // The form opens at its own minimum height (120) at least, above the button row.
        const int needed = 120 + qw::get<Dimension>(probe.okButton(), XmNheight);
        EXPECT_GE(height, needed);
        EXPECT_GE(width, 300);
        // Once the mapping is seen, the minimum takes in the buttons.
        EXPECT_TRUE(driver.waitFor([&] { return qw::get<int>(shell, XmNminHeight) >= needed; }));
        // Made larger at once, the window can still be shrunk to the size it opened at, and
        // no further.
        qw::set(shell, {{XmNwidth, static_cast<Dimension>(width + 90)},
                        {XmNheight, static_cast<Dimension>(height + 70)}});
        EXPECT_TRUE(driver.waitFor([&] {
          return qw::get<Dimension>(shell, XmNwidth) == width + 90 &&
                 qw::get<Dimension>(shell, XmNheight) == height + 70;
        }));
        // Gives a late change of the minimum time to happen. For a window opened 300 wide and
        // enlarged to 390, the minimum must still be 300.
        driver.settle();
        EXPECT_EQ(qw::get<int>(shell, XmNminWidth), width);
        EXPECT_EQ(qw::get<int>(shell, XmNminHeight), height);
        driver.click(probe.cancelButton());
      });
  EXPECT_FALSE(probe.run());
}

// In the first case "no" has no effect and leaving gives false. In the second "go" takes effect,
// the button turns from Cancel to Close, and leaving by it gives true. In the third the dialog is
// taken down after a successful Apply, which gives false.
TEST_F(ParamDialogTest, ApplyAndCloseCountsOnlyAfterAnApplyThatTookEffect) {
  struct Case {
    const char* typed;
    bool takenDown;
    bool counts;
  } cases[] = {{"no", false, false}, {"go", false, true}, {"go", true, false}};
  for (const Case& c : cases) {
    Probe probe(vd::DialogEnding::applyAndClose);
    driver.when([&] { return probe.built() && qw::isViewable(probe.form()["nameText"]); },
                [&] {
                  EXPECT_FALSE(qw::isViewable(probe.okButton()));
                  EXPECT_TRUE(driver.focus(probe.form()["nameText"]));
                  driver.type(c.typed);
                  driver.click(probe.applyButton());
                });
    driver.when([&] { return probe.applies == 1; },
                [&] {
                  if (c.takenDown) {
                    // Ends the dialog from outside, so that run returns without a click on Close.
                    unpostAllDialogs();
                    return;
                  }
                  EXPECT_EQ(qw::getLabel(probe.cancelButton()), c.counts ? "Close" : "Cancel");
                  driver.click(probe.cancelButton());
                });
    EXPECT_EQ(probe.run(), c.counts) << c.typed << c.takenDown;
    // Tells whether an Apply took effect, however the dialog ended: it is true in the third case
    // too, where run gives false.
    EXPECT_EQ(probe.applied(), std::string(c.typed) == "go");
    driver.finish();
  }
}

}  // namespace
