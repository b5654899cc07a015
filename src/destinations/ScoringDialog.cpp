/*
 * Drives a dialog whose main form and three tabs share one ScoringModel. Callbacks copy the
 * widgets into model.choices with readFields() where text or flags matter, call the model, and let
 * show() write its state back to the widgets. While show() writes, updating_ is true and the
 * callbacks that would change the model return at once. OK goes to accept(), which either takes a
 * result from the Apply tab or runs the host's history for Test or Fit and starts viewers on the
 * outcome. postScoringDialog() wraps one posting and turns its result into an operation.
 */
#include "destinations/ScoringDialog.h"

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>

#include "base/Messages.h"
#include "jobs/Runs.h"
#include "platform/host/ViewerPlace.h"
#include "platform/qwframe/Deck.h"
#include "platform/qwframe/Xt.h"
#include "widgets/DialogHelp.h"
#include "widgets/VdwCascadeMenu.h"

namespace destinations {

using namespace qw::form;

namespace {

/// The fields of the main form and the three tabs, by name.
class PageFields : public vd::FieldAccess {
 public:
  // `forms` must not be empty, because of() falls back on the first one. A name is looked up in
  // the given order, so the first form that has it wins.
  explicit PageFields(std::vector<Form*> forms) : forms_(std::move(forms)) {}
  [[nodiscard]] std::string text(std::string_view name) const override {
    return of(name).text(name);
  }
  void setText(std::string_view name, std::string_view value) override {
    // Left alone when unchanged, so that typing keeps its place.
    if (of(name).text(name) != value) of(name).setText(name, value);
  }
  [[nodiscard]] bool state(std::string_view name) const override { return of(name).state(name); }
  void setState(std::string_view name, bool on) override { of(name).setState(name, on); }

 private:
  [[nodiscard]] Form& of(std::string_view name) const {
    for (Form* f : forms_)
      if (f->has(name)) return *f;
    return *forms_.front();  // names the form lacks are our mistake; the form asserts
  }
  std::vector<Form*> forms_;
};

/// A run's console output, appended to a tab's text.
class TextArea : public jobs::StatusArea {
 public:
  // Keeps the widget without owning it, so the text widget must outlive the run that writes here.
  explicit TextArea(Widget text) : text_(text) {}
  void append(std::string_view text) override {
    // The copy gives Motif the terminated string it needs; a string_view need not end in a null
    // character.
    const std::string s(text);
    XmTextInsert(text_, XmTextGetLastPosition(text_), const_cast<char*>(s.c_str()));
    XmTextShowPosition(text_, XmTextGetLastPosition(text_));
  }
  [[nodiscard]] int columns() const override {
    const short c = qw::get<short>(text_, XmNcolumns);
    // A widget 50 columns wide reports 50, while one of 20 or fewer reports 60, so output is not
    // laid out for a uselessly narrow line.
    return c > 20 ? c : 60;
  }

 private:
  Widget text_;
};

// Searches the binding table from the start. The empty string for an unknown widget is static, so
// the returned reference stays valid after the call.
const std::string& labelOf(std::string_view widget) {
  for (const auto& b : scoringBinding())
    if (b.widget == widget) return b.label;
  static const std::string none;
  return none;
}

/// Replaces the items of `list` when they differ from `items`.
void showItems(Widget list, const std::vector<std::string>& items) {
  // `table` points at the list's own items and must not be freed, unlike each text that
  // XmStringGetLtoR allocates below. Comparing first avoids a rebuild, which would lose the scroll
  // position and the selection.
  XmStringTable table = nullptr;
  int count = 0;
  XtVaGetValues(list, XmNitems, &table, XmNitemCount, &count, nullptr);
  bool same = count == static_cast<int>(items.size());
  for (int i = 0; same && i < count; ++i) {
    char* t = nullptr;
    if (XmStringGetLtoR(table[i], const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &t))
      same = items[static_cast<std::size_t>(i)] == t;
    else
      same = false;
    XtFree(t);
  }
  if (same) return;
  // Position 0 appends, which keeps the order of `items`. The rebuilt list has nothing selected,
  // so show() calls showSelection() after this function.
  XmListDeleteAllItems(list);
  for (const std::string& item : items) XmListAddItemUnselected(list, qw::XmText(item), 0);
}

/// Selects exactly the entries at 0-based `positions`, touching the list only when it shows
/// another selection.
void showSelection(Widget list, const std::vector<std::size_t>& positions) {
  // Motif counts positions from 1 and the model from 0: shown positions 1 and 3 become 0 and 2
  // here, and 1 is added again when selecting. The array belongs to the caller and is freed; it
  // stays null when nothing is selected, which XtFree accepts.
  int* shown = nullptr;
  int count = 0;
  std::vector<std::size_t> now;
  if (XmListGetSelectedPos(list, &shown, &count))
    for (int i = 0; i < count; ++i) now.push_back(static_cast<std::size_t>(shown[i] - 1));
  XtFree(reinterpret_cast<char*>(shown));
  if (now == positions) return;
  XmListDeselectAllItems(list);
  // False keeps XmListSelectPos from calling the selection callback, so showing a selection does
  // not look like a click.
  for (std::size_t at : positions) XmListSelectPos(list, static_cast<int>(at) + 1, False);
}

// No selection is passed as the index one past the last item, for example 3 for a menu of three.
// The menu callback in layout() turns an index outside the items back into no selection.
void showMenu(VdwCascadeMenu& menu, const MenuChoice& choice) {
  if (menu.items() != choice.items) menu.setItems(choice.items);
  const int none = static_cast<int>(choice.items.size());
  menu.selectItem(choice.selected ? static_cast<int>(*choice.selected) : none);
}

}  // namespace

// The functions hold `host` by reference, so it must outlive the returned ScoringServer and any
// dialog that keeps a copy of it.
ScoringServer scoringServer(vd::FormHost& host) {
  ScoringServer s;
  s.classifiers = [&host] { return host.connection().GetServerClassifierList(); };
  s.schema = [&host](const std::string& name) {
    ClassifierSchema out;
    // The call fills all of these, but `count` and `number` are dropped; the schema keeps the
    // inputs, the label, its values and the kind.
    std::int32_t count = 0, number = 0, kind = 0;
    out.inputs = host.connection().get_schema_for_classifier(name, out.label, count,
                                                             out.label_values, number, kind);
    out.inducer_kind = kind;
    return out;
  };
  return s;
}

// The preset and the server are just stored here. filled() passes them to model.open() once the
// widgets exist to show the outcome.
ScoringDialog::ScoringDialog(vd::FormHost& form, client::VdTable table, ScoringModel::Preset preset,
                             ScoringServer server)
    // 682 pixels of form would not fit a 768-pixel screen with the buttons and the window
    // manager's frame; the form is as tall as its content.
    : ParamDialog("ScoringDialog", {"scoring_form", "Score with a Classifier", 544, 600,
                                    vd::HelpTopic::applyClassifier, vd::DialogEnding::refusableOk}),
      model(std::move(table), form.currentTable()),
      host_(form),
      preset_(std::move(preset)),
      server_(std::move(server)) {}

// Defined here because the header merely declares QwTabbedDeck and VdwCascadeMenu, and their
// unique_ptr members need the complete types to delete them.
ScoringDialog::~ScoringDialog() = default;

// The tab pages exist once the deck's builder in layout() has run; asking for 1 to 3 before that
// dereferences a null pointer. Any other index gives the main form.
Form& ScoringDialog::page(int index) const {
  switch (index) {
    case 1:
      return *apply_;
    case 2:
      return *test_;
    case 3:
      return *fit_;
    default:
      return form();
  }
}

// Describes the widgets as a tree of nodes. The builders inside it create the menus and the deck
// when the form is made, and store them in the members that show() and filled() use later.
Node ScoringDialog::layout() {
  auto menu = [this](int i) {
    return [this, i](Widget parent, const char* name) {
      menus_[i] = std::make_unique<VdwCascadeMenu>(name, parent);
      menus_[i]->defaultLabel = kNoClassifier;
      menus_[i]->selectCallback = [this, i](void*) {
        if (updating_) return;
        // Index `i` ties a menu to its choice: 0 label value, 1 test weight, 2 lift value, 3 fit
        // weight. show() and the menu accessors use the same order, so a change here must be made
        // there too.
        MenuChoice* choices[] = {&model.label_value, &model.test_weight, &model.lift_value,
                                 &model.fit_weight};
        const int at = menus_[i]->selectedIndex;
        // The choice is cleared first, so an index outside the items, such as the one for no
        // selection, leaves it empty.
        choices[i]->selected.reset();
        if (at >= 0 && at < static_cast<int>(choices[i]->items.size()))
          choices[i]->selected = static_cast<std::size_t>(at);
        show();
      };
      menus_[i]->show();
      return menus_[i]->baseWidget();
    };
  };
  // A flag can enable or disable other controls, so the whole dialog is shown again after the
  // fields are read.
  auto changed = [this](bool) {
    if (updating_) return;
    readFields();
    show();
  };
  auto flag = [&](const char* widget) { return toggle(widget, labelOf(widget), changed); };
  Node applyPage =
      column("applyClassifierForm",
             {label("createNewColFromLabel", "The new column holds:"),
              column("newColumnRadioBox",
                     {toggle("predictedDiscreteLabelValuesToggle",
                             labelOf("predictedDiscreteLabelValuesToggle"),
                             [this](bool on) {
                               // The two toggles sit in different containers, so the model keeps
                               // them exclusive. Switching one on sets the estimate flag;
                               // switching the lit one off leaves the model alone, and show()
                               // fills both toggles from it again.
                               if (updating_) return;
                               if (on) model.setEstimate(false);
                               show();
                             }),
                      row("estimateRow",
                          {toggle("estimateProbabilityToggle", labelOf("estimateProbabilityToggle"),
                                  [this](bool on) {
                                    if (updating_) return;
                                    if (on) model.setEstimate(true);
                                    show();
                                  }),
                           custom("scoring_test_value", menu(0)).growing()})}),
              row("newColumnRow",
                  {label("newcolLabel", labelOf("new_col_name_textfield2")).min(130, 0),
                   field("new_col_name_textfield2", 20).growing()})})
          .min(530, 300);
  Node testPage = column("testClassifierForm",
                         {row("testWeightRow", {flag("useWeightToggle_test").min(200, 0),
                                                custom("weightMenu_test", menu(1)).growing()}),
                          row("testTreeRow", {flag("testShowVizToolToggle").min(200, 0),
                                              field("testVizNameTextfield", 20).growing()}),
                          flag("showConfusionMatToggle"),
                          row("liftRow", {flag("showLiftCurveToggle"),
                                          custom("liftCurve_menu", menu(2)).growing()}),
                          text("applyClassifierDribbleText", 6, 50).readOnlyText().growing()})
                      .min(530, 300);
  Node fitPage =
      column(
          "fitDataToClassifierForm",
          {row("fitWeightRow", {flag("useWeightToggle_fit").min(200, 0),
                                custom("weightMenu_fit", menu(3)).growing()}),
           row("fitNameRow",
               {label("newClassifierNameLabel", labelOf("newClassifierNameTextfield")).min(200, 0),
                field("newClassifierNameTextfield", 20).growing(),
                label("classSuffixLabel", ".class")}),
           flag("useVizToggle"),
           text("applyClassifierDribbleText1", 6, 50).readOnlyText().growing()})
          .min(530, 300);
  return column(
      "scoring",
      {row("listsRow",
           {column("availColumn",
                   {label("availClasslabel", "Classifiers on the server:"),
                    list("classifiers_scrolledList", 8).keepsWidth().growing().min(240, 0)})
                .growing(),
            column("needsColumn", {label("selectedClassLabel", "Columns it reads:"),
                                   list("classifier_needs_scrolledList", 8)
                                       .multipleSelection()
                                       .keepsWidth()
                                       .growing()
                                       .min(240, 0)})
                .growing()}),
       label("scoringLabel", model.status()),
       frame("frame5", "With the chosen classifier",
             custom("tabbedDeck",
                    [this, applyPage, testPage, fitPage](Widget parent, const char* name) {
                      // The pages are captured by copy because this builder can run after layout()
                      // has returned, when its local nodes are gone.
                      deck_ = std::make_unique<QwTabbedDeck>(name, parent);
                      apply_ = std::make_unique<Form>(deck_->pageParent(), applyPage);
                      test_ = std::make_unique<Form>(deck_->pageParent(), testPage);
                      fit_ = std::make_unique<Form>(deck_->pageParent(), fitPage);
                      // The order of registration gives the tab indexes 0, 1 and 2, which accept()
                      // tests through model.tab(). page() numbers the same tabs from 1.
                      deck_->registerChild(apply_->root(), "Apply");
                      deck_->registerChild(test_->root(), "Test");
                      deck_->registerChild(fit_->root(), "Fit");
                      deck_->addCallback(QwTabbedDeck::tabSelectCallback, [this](void* index) {
                        // The callback data is a pointer to the tab's index, not the index itself.
                        selectDeck(*static_cast<int*>(index));
                      });
                      return deck_->baseWidget();
                    })
                 .growing())
           .growing()});
}

// Finishes what the node tree cannot express, connects the callbacks, and then opens the model.
// The order matters: all four forms and menus must exist before the first show() touches them.
void ScoringDialog::filled() {
  // The radio look must be set by hand, since these are separate toggles and not children of one
  // Motif radio box.
  for (const char* t : {"predictedDiscreteLabelValuesToggle", "estimateProbabilityToggle"})
    qw::set((*apply_)[t], {{XmNindicatorType, XmONE_OF_MANY}});
  // The two lists keep half the width each: a list follows its widest item, so a new list of
  // classifiers would otherwise narrow its own and clip the names.
  qw::set(form()["availColumn"], {{XmNrightAttachment, XmATTACH_POSITION}, {XmNrightPosition, 50}});
  // The menus pop up over the whole form, not inside a tab.
  for (auto& m : menus_) m->buildPopup(form().root());
  Widget classifiers = form()["classifiers_scrolledList"];
  qw::on(classifiers, XmNbrowseSelectionCallback,
         [this](XtPointer) { classifier_selection_callback(); });
  // The highlight says what is missing: a click does not change it.
  Widget needs = form()["classifier_needs_scrolledList"];
  qw::set(needs, {{XmNselectionPolicy, XmMULTIPLE_SELECT}});
  // show() compares the list's selection with model.missing() and puts the highlight back after
  // the click has changed it.
  qw::on(needs, XmNmultipleSelectionCallback, [this](XtPointer) { show(); });
  // Motif also calls this when a program sets the text, so without the test of updating_ the
  // filling in show() would come back here and start another show().
  qw::on((*apply_)["new_col_name_textfield2"], XmNvalueChangedCallback, [this](XtPointer) {
    if (updating_) return;
    readFields();
    const std::vector<std::string> messages = model.new_col_name_callback();
    show();
    report(messages);
  });
  // These two names are stored as they are typed, with no check and no redraw, unlike the column
  // name above.
  for (Widget w : {(*test_)["testVizNameTextfield"], (*fit_)["newClassifierNameTextfield"]})
    qw::on(w, XmNvalueChangedCallback, [this](XtPointer) {
      if (!updating_) readFields();
    });
  // The OK button keeps the width of its widest label, which the tabs give it.
  if (Widget ok = XmMessageBoxGetChild(XtParent(form().root()), XmDIALOG_OK_BUTTON)) {
    qw::setLabel(ok, "Run Test");
    qw::set(ok, {{XmNrecomputeSize, false}});
  }
  // selectDeck() is called directly as well, so the model's tab and the OK label are set whether
  // or not selectTab() calls back.
  deck_->selectTab(0);
  selectDeck(0);
  const bool connected = (host_.connection().stateBits & client::kConnected) != 0;
  // The messages are held until show() has run, so the widgets already match the model when the
  // user reads them. The other callbacks keep the same order.
  const std::vector<std::string> messages = model.open(connected, server_, preset_);
  show();
  report(messages);
}

// Copies all bound widgets of the four forms into model.choices. It must not run while show() is
// filling them: fields not yet written would put their old values back into the model.
void ScoringDialog::readFields() {
  PageFields fields({&form(), apply_.get(), test_.get(), fit_.get()});
  // Every field is a text or a flag: reading them cannot fail.
  (void)vd::store(fields, scoringBinding(), model.choices);
}

// Brings every part of the dialog in line with the model. It overwrites the bound fields from
// model.choices, so a caller must first read in any typed text it wants to keep.
void ScoringDialog::show() {
  updating_ = true;
  PageFields fields({&form(), apply_.get(), test_.get(), fit_.get()});
  vd::fill(fields, scoringBinding(), model.choices);
  form().setText("scoringLabel", model.status());
  Widget list = form()["classifiers_scrolledList"];
  showItems(list, model.classifier_names());
  std::vector<std::size_t> chosen;
  // Without a selection in the model `chosen` stays empty, and showSelection() then clears the
  // list.
  if (std::optional<std::size_t> at = model.listSelection()) chosen.push_back(*at);
  showSelection(list, chosen);
  Widget needs = form()["classifier_needs_scrolledList"];
  showItems(needs, model.inputEntries());
  showSelection(needs, model.missing());
  showMenu(*menus_[0], model.label_value);
  showMenu(*menus_[1], model.test_weight);
  showMenu(*menus_[2], model.lift_value);
  showMenu(*menus_[3], model.fit_weight);
  // The sensitivity of the tab controls and of OK comes from this one snapshot, so they agree with
  // each other. A new control that depends on the choices needs a flag there and an entry in the
  // table below.
  const ScoringControls c = model.controls();
  struct Live {
    Widget w;
    bool on;
  };
  for (Live l :
       {Live{(*apply_)["predictedDiscreteLabelValuesToggle"], c.new_column},
        Live{(*apply_)["new_col_name_textfield2"], c.new_column},
        Live{(*apply_)["newcolLabel"], c.new_column},
        Live{(*apply_)["estimateProbabilityToggle"], c.estimate},
        Live{menus_[0]->baseWidget(), c.label_value},
        Live{(*test_)["useWeightToggle_test"], c.test_weight},
        Live{menus_[1]->baseWidget(), c.test_weight_menu},
        Live{(*test_)["testShowVizToolToggle"], c.tree},
        Live{(*test_)["testVizNameTextfield"], c.tree_name},
        Live{(*test_)["showConfusionMatToggle"], c.confusion},
        Live{(*test_)["showLiftCurveToggle"], c.lift}, Live{menus_[2]->baseWidget(), c.lift_value},
        Live{(*fit_)["useWeightToggle_fit"], c.fit_weight},
        Live{menus_[3]->baseWidget(), c.fit_weight_menu},
        Live{(*fit_)["newClassifierNameTextfield"], c.fit},
        Live{(*fit_)["newClassifierNameLabel"], c.fit}, Live{(*fit_)["useVizToggle"], c.fit}})
    XtSetSensitive(l.w, l.on);
  setOkSensitive(c.ok);
  // Cleared last, after the final widget change, so that user actions count again.
  updating_ = false;
}

void ScoringDialog::report(const std::vector<std::string>& messages) {
  for (const std::string& m : messages) reportError(m);
}

// Turns Motif's first selected position into a 0-based index, so position 1 becomes 0; with
// nothing selected the model gets no index. The fields are read before the model call because
// show() would otherwise replace them with older values.
void ScoringDialog::classifier_selection_callback() {
  if (updating_) return;
  int* positions = nullptr;
  int count = 0;
  std::optional<std::size_t> index;
  if (XmListGetSelectedPos(form()["classifiers_scrolledList"], &positions, &count) && count > 0)
    index = static_cast<std::size_t>(positions[0] - 1);
  XtFree(reinterpret_cast<char*>(positions));
  readFields();
  const std::vector<std::string> messages = model.classifier_selection_callback(index, server_);
  show();
  report(messages);
}

// The model remembers the tab, which later decides what accept() does, and returns the text for
// the OK button. That text is also set on the button widget itself when the message box has one.
void ScoringDialog::selectDeck(int tab) {
  const std::string label = model.selectTab(tab);
  setButtonLabels(label.c_str(), nullptr);
  if (Widget ok = XmMessageBoxGetChild(XtParent(form().root()), XmDIALOG_OK_BUTTON))
    qw::setLabel(ok, label);
}

// Reads the fields first, so the run or the result uses what stands in the widgets now. Test and
// Fit return false even after a successful run, which keeps the dialog up; Apply accepts only when
// the model yields a result.
bool ScoringDialog::accept() {
  readFields();
  switch (model.tab()) {
    case 1:
      do_testClassifier();
      return false;
    case 2:
      do_fitDataToClassifier();
      return false;
    default:
      result = model.result();
      return result.has_value();
  }
}

bool ScoringDialog::runHistory(tooloptions::ClassifyOptions& record, const std::string& name,
                               Widget text) {
  // The destination holds the address of `record`, so the run's results land in the caller's
  // object, which must live until the call returns.
  jobs::VdDataDest dest(jobs::dest_kind::TOOL_DEST, &record, std::nullopt);
  TextArea area(text);
  // The dialog's own buttons and form are disabled besides the host, so a second OK cannot start
  // another run during this one. Both are enabled again whether the run succeeded or failed.
  setButtonsSensitive(false);
  XtSetSensitive(form().root(), false);
  bool ran = false;
  {
    vd::FormBusyScope busy(host_);
    std::optional<std::string> status, output;
    // A nonzero return means success. The console output reaches the tab through `area`; the
    // status and output strings are not used further.
    ran = jobs::run_history(host_.history(), dest, host_.connection(), status, output, name, true,
                            host_.includeNulls(), &area) != 0;
  }
  XtSetSensitive(form().root(), true);
  setButtonsSensitive(true);
  return ran;
}

// Runs when the model's plan allows it and starts the viewers after a successful run. The plan's
// messages are reported last in either case, after the dialog has been shown again.
void ScoringDialog::do_testClassifier() {
  tooloptions::ClassifyOptions record;
  const ScoringRun plan = model.prepareTest(record);
  if (plan.run && runHistory(record, plan.run_name, (*test_)["applyClassifierDribbleText"])) {
    // The record now holds the names the run gave its result files.
    const host::ViewerRun run;  // the run's windows cascade
    for (const ViewerStart& v :
         ScoringModel::testViewers(record, host_.connection().receiptDirectory))
      (void)starter(v.program, v.arguments);
  }
  show();
  report(plan.messages);
}

// Unlike the test, a refused plan returns early here and leaves the classifier list as it is.
void ScoringDialog::do_fitDataToClassifier() {
  tooloptions::ClassifyOptions record;
  const ScoringRun plan = model.prepareFit(record);
  if (!plan.run) {
    show();
    report(plan.messages);
    return;
  }
  if (runHistory(record, plan.run_name, (*fit_)["applyClassifierDribbleText1"])) {
    // Held until the loop ends, so it covers all the viewers started for this fit.
    const host::ViewerRun run;
    for (const ViewerStart& v :
         ScoringModel::fitViewers(record, host_.connection().receiptDirectory))
      (void)starter(v.program, v.arguments);
  }
  // Done even when the run failed, so the list is brought up to date through the server after each
  // attempt.
  const std::vector<std::string> messages = model.reset_classifier_list(server_);
  show();
  report(messages);
}

// Returns no operation when the dialog is cancelled, even if Test or Fit ran before that; those
// runs leave `result` unset.
std::optional<history::table_op> postScoringDialog(vd::FormHost& host, const client::VdTable& start,
                                                   const history::table_op* editing) {
  ScoringModel::Preset preset;
  // Both a null `editing` and an operation of another kind give a null pointer here, and the
  // dialog then opens with an empty preset.
  if (const auto* p = editing ? editing->get<history::ClassifierParams>() : nullptr) {
    preset.preset_classifier = p->expression;
    preset.preset_column_name = p->new_name;
    preset.preset_label_value = p->label_value;
  }
  ScoringDialog dialog(host, start, std::move(preset), scoringServer(host));
  if (!dialog.run(host.dialogParent()) || !dialog.result) return std::nullopt;
  // `r` refers into the dialog, so the operation is built from it before the dialog goes out of
  // scope.
  const ScoringResult& r = *dialog.result;
  return history::table_op::applyClassifier(start, r.column_name, r.classifier, r.label_value);
}

}  // namespace destinations
