/*
 * Builds the mining tabs: association rules, the classifier and the search for important columns.
 * The frame owns the deck, the deck owns the pages, and setParent() hands them the host, whose
 * table, history, connection and option records they share without owning. Until that call most
 * handlers return at once. A run checks the connection and the place in the history, fills the
 * destination or the classifier record, runs the history and then starts a viewer or shows the
 * result. When the table changes, update_parent_table() refills the pages; restore() sets them
 * from a loaded session.
 */
#include "destinations/MiningFrame.h"

#include <Xm/Frame.h>
#include <fmt/format.h>

#include "base/Messages.h"
#include "destinations/FeatureSelectDialog.h"
#include "destinations/Importance.h"
#include "destinations/MappingDialog.h"
#include "destinations/RunProtocol.h"
#include "jobs/ClassifierRun.h"
#include "jobs/Runs.h"
#include "optiondialogs/AntecedoForm.h"
#include "optiondialogs/AssocForm.h"
#include "platform/host/ViewerPlace.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Xt.h"
#include "widgets/OpenDialogs.h"
#include "widgets/VdwCascadeMenu.h"

namespace destinations {

using namespace qw::form;

namespace {

constexpr const char* kNoLabel = "No Discrete Label";

// A null host counts as not connected, so callers may use the host freely once this is true.
bool connected(vd::FormHost* form) { return form && vd::serverAtHand(*form); }

/// The checks before both searches for important columns.
const RunSteps kImportantColumnsChecks{
    .connection_message = "You must have a connection to the server to find important columns.",
    .position_question =
        "You are in the middle of the table history.  Any\nmodifications will "
        "erase later operations.  Continue?"};

/// The main window's status pane as the mining utility's console: its output shows there as it
/// arrives.
class StatusPane : public jobs::StatusArea {
 public:
  void append(std::string_view text) override { reportStatusToWindow(text); }
  // A fixed width given to the run, whatever size the window has.
  [[nodiscard]] int columns() const override { return 80; }
};

/// The question dialog with its buttons relabelled for one question; true for OK.
int askWith(const std::string& text, const char* ok, const char* cancel, const char* third) {
  // Callers compare the answer with 1 for the first button, 0 for cancel and 2 for the third,
  // which is offered only when `third` is given.
  QwDialogManager* q = getTheQuestionDialog();
  q->setButtonLabels(ok, cancel, third);
  const int answer = postDialog(q, DT_QUESTION, nullptr, 0, text.c_str(), 1, 1, third ? 1 : 0);
  // Cleared after the answer, so that this question's button texts are not left on the dialog for
  // the next question.
  q->setButtonLabels(nullptr, nullptr, nullptr);
  return answer;
}

/// The label candidates of the mining deck's own menu: int, text and bin columns.
std::vector<std::string> labelColumns(const client::VdTable& table) {
  using client::ColumnType;
  // A column without a name still gets an entry, an empty one; the names keep the order of the
  // table.
  std::vector<std::string> names;
  for (const auto& c : table.columns)
    if (c.type == ColumnType::intType || c.type == ColumnType::dataString ||
        c.type == ColumnType::string || c.type == ColumnType::fixedString ||
        c.type == ColumnType::bin)
      names.push_back(c.name.value_or(""));
  return names;
}

// Any index outside the items means that no label is chosen. With three items the panels select
// index 3 for "none", and that gives nullopt here.
std::optional<std::string> chosen(const VdwCascadeMenu& menu) {
  const int i = menu.selectedIndex;
  if (i < 0 || i >= static_cast<int>(menu.items().size())) return std::nullopt;
  return menu.items()[static_cast<std::size_t>(i)];
}

Widget cascade(std::unique_ptr<VdwCascadeMenu>& menu, Widget parent, const char* name,
               std::function<void()> picked) {
  // The menu is stored in the panel's member before its callback is set, so a handler that reads
  // the member finds it filled.
  menu = std::make_unique<VdwCascadeMenu>(name, parent);
  menu->defaultLabel = kNoLabel;
  menu->selectCallback = [picked = std::move(picked)](void*) { picked(); };
  menu->show();
  return menu->baseWidget();
}

}  // namespace

// ---- Associations ----

AssocDestPanel::AssocDestPanel(const char* name, Widget parent) : QwComponent(name) {
  form_ = std::make_unique<Form>(
      parent,
      column(name,
             {label("assoc_execute_label", "Association rules"),
              label("createBinaryLabel", "Items and the rule search:"),
              row("itemsRow", {button("flat_options_button", "Combine...", this,
                                      &AssocDestPanel::assoc_convert_options_callback),
                               button("assoc_options_button", "Options...", this,
                                      &AssocDestPanel::assoc_options_callback)}),
              row("rulesRow", {label("createRulesLabel", "Rule files:"),
                               field("rule_name_textfield", 10).growing(),
                               label("rule_suffix_label", ".rules")}),
              label("runningRulesLabel", "The rule viewer:"),
              row("viewRow", {button("mining_tool_options_button1", "Map Values...", this,
                                     &AssocDestPanel::antecedo_mappings_callback),
                              button("mining_tool_options_button4", "Options...", this,
                                     &AssocDestPanel::antecedo_options_callback)}),
              buttons("assocActions", {button("mining_tool_options_button6", "Find Rules", this,
                                              &AssocDestPanel::run_antecedo_callback)})}));
  // The widgets exist only once the form is built, so its root can become the base widget no
  // earlier than here.
  setBaseWidget(form_->root());
  installDestroyHandler();
}

AssocDestPanel::~AssocDestPanel() = default;

// Both pointers are borrowed: the panel neither copies nor deletes what they point to, so they
// must outlive its use of them.
void AssocDestPanel::setParent(vd::FormHost* form, DeckHost* deck) {
  host_ = form;
  deck_ = deck;
}

std::string AssocDestPanel::ruleName() const { return form_->text("rule_name_textfield"); }

void AssocDestPanel::setRuleName(const std::string& name) {
  // Model and field are set together, so that the next update_parent_table(), which reads the
  // field back into the model, keeps this name.
  model.setRuleName(name);
  form_->setText("rule_name_textfield", name);
}

void AssocDestPanel::update_parent_table() {
  if (!host_) return;
  // The field may have been edited since the model last saw it. It is read first so the model
  // updates from what the user typed, and the model's resulting name is then shown.
  model.setRuleName(ruleName());
  model.update(host_->currentTable());
  form_->setText("rule_name_textfield", model.ruleName());
}

void AssocDestPanel::restoreItems(const jobs::VdDataDest& destination) {
  // The check for an empty list also makes back() below valid.
  if (!host_ || destination.item_column_indices.empty()) return;
  const client::VdTable& table = host_->currentTable();
  // Taken only while the indices still name the columns the session named.
  if (assocItems(table, destination.item_column_indices).item_names != destination.item_names)
    return;
  // With a spare item at the end, as the item dialog leaves it, so that it can add one.
  IndexLists indices = destination.item_column_indices;
  // For example {{0, 1}, {2}} becomes {{0, 1}, {2}, {}}, while a list already ending in an empty
  // item is left as it is.
  if (!indices.back().empty()) indices.emplace_back();
  model.acceptItems(table, indices);
}

void AssocDestPanel::assoc_options_callback() {
  if (!host_) return;
  auto& dialog = optiondialogs::getTheAssocOptionsDialog();
  dialog.binEntryFlag = true;
  dialog.binFileNames = bin_files;
  // The dialog gets a pointer to the host's own record, not a copy, so nothing has to be stored
  // back here; a step is logged only when the dialog reports success.
  dialog.options = &host_->assocOptions();
  if (optiondialogs::postOptionDialog(dialog, "assocOptionsHelp",
                                      deck_ ? deck_->sessionName() : std::nullopt))
    logStep(host_);
}

void AssocDestPanel::antecedo_options_callback() {
  if (!host_) return;
  auto& dialog = optiondialogs::getTheAntecedoOptionsDialog();
  // As for the search options, the dialog works on the host's record itself.
  dialog.options = &host_->antecedoOptions();
  if (optiondialogs::postOptionDialog(dialog, "antecedoOptionsHelp",
                                      deck_ ? deck_->sessionName() : std::nullopt))
    logStep(host_);
}

// Without a connection the button does nothing and shows no message.
void AssocDestPanel::assoc_convert_options_callback() {
  if (!connected(host_)) return;
  const client::VdTable& table = host_->currentTable();
  MappingDialog dialog("ItemMappingDialog", model.itemMapping(table));
  // The mapping lives in the dialog's model until it is accepted, so leaving the dialog without OK
  // keeps the present items.
  if (!dialog.run(host_->dialogParent())) return;
  model.acceptItems(table, dialog.model().state().mappings);
  logStep(host_);
}

void AssocDestPanel::antecedo_mappings_callback() {
  if (!host_) return;
  tooloptions::AntecedoOptions& record = host_->antecedoOptions();
  // One dialog, posted again after a refusal with the mapping the user left in it.
  MappingDialog dialog("AntecedoMappingDialog", antecedoMapping(record));
  // The loop ends in one of two ways: the user leaves the dialog, and nothing is stored, or a
  // mapping is accepted and logged.
  while (dialog.run(host_->dialogParent())) {
    // Only a mapping with bar height is stored.
    if (std::optional<std::string> refused =
            storeAntecedoMapping(dialog.model().state().mappings, record)) {
      reportError(*refused);
      continue;
    }
    logStep(host_);
    return;
  }
}

void AssocDestPanel::run_antecedo_callback() {
  if (!host_ || !deck_) return;
  if (!connected(host_)) {
    reportError("Sorry, you must be connected to a server to run assoc");
    return;
  }
  // The name is taken from the field now, as it may have been typed after the last table change.
  model.setRuleName(ruleName());
  // Asked before runDestination() raises the question about the table history, so a No here leaves
  // the history as it was. Any answer but the first button stops the run.
  if (model.items().has_numeric_items &&
      askWith("You are running associations on unbinned non-categorical (number) data.\nBinning "
              "is recommended for producing more useful rules.  Go ahead anyway?",
              "Yes", "No", nullptr) != 1)
    return;
  RunSteps steps;
  steps.position_question =
      "You are in the middle of the table history. Any\nmodifications will erase later "
      "operations.   Continue?";
  (void)runDestination(*host_, *deck_, steps, [this](jobs::VdDataDest& dest) {
    std::optional<std::string> status, output;
    const std::optional<std::string> session = deck_->sessionName();
    // A zero result means that the run failed; returning false then keeps the viewer from starting
    // on files that may not be there.
    if (!jobs::run_history(host_->history(), dest, host_->connection(), status, output, session,
                           host_->useBinaryFiles(), host_->includeNulls(), nullptr))
      return false;
    // The viewer reads the files of the run's own rule name, whatever the field shows now.
    const std::string rule = dest.rule_file.value_or("");
    host_->antecedoOptions().rule_file_prefix = rule;
    // A rule name "sales" gives "sales.antecedo" in the receipt directory. The name was also put
    // into the viewer's options just above, so both refer to the same run.
    const std::string options = host_->connection().receiptDirectory + "/" + rule + ".antecedo";
    // A viewer that does not start is reported, but the step still returns true because the run
    // itself succeeded.
    if (!starter("antecedo", {options})) reportError("Error spawning Antecedo");
    return true;
  });
}

// ---- Classifier ----

ClassifierDestPanel::ClassifierDestPanel(const char* name, Widget parent) : QwComponent(name) {
  // The three menus are created by the builders inside the layout, so labels_, inducers_ and
  // modes_ are set once the form is complete. The call to refresh() must therefore come after it.
  form_ = std::make_unique<Form>(
      parent,
      column(name, {row("labelRow", {label("discreteLabel", "Label:").min(60, 0),
                                     custom("discrete_label_menu",
                                            [this](Widget p, const char* n) {
                                              return cascade(labels_, p, n,
                                                             [this] { change_label_callback(); });
                                            })}),
                    row("inducerRow", {label("inducerLabel", "Inducer:").min(60, 0),
                                       custom("algorithm_optionMenu",
                                              [this](Widget p, const char* n) {
                                                inducers_ = std::make_unique<QwOptionMenu>(n, p);
                                                const char* items[][2] = {
                                                    {"optionA31", "Decision Tree"},
                                                    {"optionTreeInducerButton", "Option Tree"},
                                                    {"optionB53", "Evidence"}};
                                                // An item's position is the number handed to the
                                                // model, and refresh() selects by the model's
                                                // number, so reordering these items would change
                                                // what each one means.
                                                for (int i = 0; i < 3; ++i)
                                                  inducers_->addAction(
                                                      items[i][0], items[i][1],
                                                      [this, i] { change_algorithm_callback(i); });
                                                return inducers_->baseWidget();
                                              })}),
                    row("modeRow", {label("modeLabel", "Mode:").min(60, 0),
                                    custom("classify_mode_optionMenu",
                                           [this](Widget p, const char* n) {
                                             modes_ = std::make_unique<QwOptionMenu>(n, p);
                                             const char* items[][2] = {
                                                 {"optionA1", "Classifier, Error"},
                                                 {"optionB60", "Classifier Only"},
                                                 {"optionB61", "Estimate Error"},
                                                 {"learningCurveModeButton", "Learning Curve"}};
                                             // Positions 0 to 3 are the classifier's mode numbers;
                                             // MiningFrame::restore() opens this page for a record
                                             // whose mode lies in that range.
                                             for (int i = 0; i < 4; ++i)
                                               modes_->addAction(
                                                   items[i][0], items[i][1],
                                                   [this, i] { change_mode_callback(i); });
                                             return modes_->baseWidget();
                                           })}),
                    buttons("classifierActions",
                            {button("classifier_options_button", "Settings...", this,
                                    &ClassifierDestPanel::classifier_options_callback),
                             button("create_classifier_button1", "Create", this,
                                    &ClassifierDestPanel::create_classifier_callback)})}));
  setBaseWidget(form_->root());
  installDestroyHandler();
  refresh();
}

ClassifierDestPanel::~ClassifierDestPanel() = default;

void ClassifierDestPanel::setSettings(ClassifierSettings settings) {
  settings_ = std::move(settings);
  // The Settings button is enabled only when there is a settings function, so its state is worked
  // out again.
  refresh();
}

void ClassifierDestPanel::setParent(vd::FormHost* form, DeckHost* deck) {
  host_ = form;
  deck_ = deck;
  // A model exists exactly when there is a host, which lets other methods test model_ alone before
  // using host_. The page is not redrawn here; that waits for the next table update.
  model_ = form ? std::make_unique<ClassifierModel>(form->classifyOptions()) : nullptr;
}

void ClassifierDestPanel::refresh() {
  const bool any = model_ && !model_->labels().empty();
  // Without a label candidate there is nothing to classify, so both buttons are off. This runs
  // before the return below, so a panel without a model has them off too.
  XtSetSensitive(form_->operator[]("create_classifier_button1"), any);
  XtSetSensitive(form_->operator[]("classifier_options_button"), any && settings_ != nullptr);
  if (!model_) return;
  labels_->setItems(model_->labels());
  const std::optional<std::size_t> shown = model_->selectedLabel();
  // One past the last item stands for "no label": with four labels and none selected, index 4 is
  // chosen and the menu shows its default text.
  labels_->selectItem(shown ? static_cast<int>(*shown) : static_cast<int>(model_->labels().size()));
  modes_->set(model_->mode());
  inducers_->set(model_->algorithm());
}

void ClassifierDestPanel::update_parent_table() {
  if (!model_) return;
  // The model adapts to the new table first, and refresh() then shows what it settled on, whether
  // or not there was a warning.
  if (std::optional<std::string> warning = model_->update(host_->currentTable()))
    reportWarning(*warning);
  refresh();
}

void ClassifierDestPanel::update_classify_options() {
  if (model_) model_->tabSelected();
}

void ClassifierDestPanel::change_label_callback() {
  if (!model_) return;
  const int i = labels_->selectedIndex;
  // A negative menu index is passed on as one past the last label, the same "no label" index that
  // refresh() uses.
  if (std::optional<std::string> warning = model_->chooseLabel(
          host_->currentTable(), i < 0 ? model_->labels().size() : static_cast<std::size_t>(i)))
    reportWarning(*warning);
  logStep(host_);
}

void ClassifierDestPanel::change_algorithm_callback(int index) {
  if (!model_) return;
  model_->chooseAlgorithm(index);
  logStep(host_);
}

void ClassifierDestPanel::change_mode_callback(int index) {
  if (!model_) return;
  model_->chooseMode(index);
  logStep(host_);
}

void ClassifierDestPanel::showRecord() {
  if (!model_ || !host_) return;
  // Takes the choices from a loaded record, where update_parent_table() follows a changed table;
  // the menus are redrawn in both cases.
  if (std::optional<std::string> warning = model_->restore(host_->currentTable()))
    reportWarning(*warning);
  refresh();
}

void ClassifierDestPanel::classifier_options_callback() {
  if (!connected(host_)) {
    reportError(
        "Sorry, you must first open a connection to the server to establish classification "
        "options.");
    return;
  }
  if (!settings_ || !model_) return;
  tooloptions::ClassifyOptions& r = model_->record();
  // The menu decides the label, so the record is brought into line before the settings see it; an
  // empty string means none.
  r.label = chosen(*labels_).value_or("");
  model_->optionsEdited(host_->history());
  // from_run_ tells the settings whether they were opened from Create or by their own button.
  if (settings_(r, model_->weights(), model_->weightIndex(), from_run_)) logStep(host_);
}

void ClassifierDestPanel::create_classifier_callback() {
  if (!model_ || !deck_ || !host_) return;
  // Within this method the name hides the connected() helper above. It carries only a connection
  // message; the question about the history is put separately, further down.
  RunSteps connected;
  connected.connection_message =
      "Sorry, you must first open a connection to the server to do classification.";
  if (!checkBeforeRun(*host_, *deck_, connected)) return;
  // A reference to the model's record, so changes made in the settings dialog below are part of
  // the run.
  tooloptions::ClassifyOptions& r = model_->record();
  r.label = chosen(*labels_).value_or("");
  // Asked before the later operations go, as Find Rules asks: a No leaves the history whole.
  if (std::optional<std::string> numbers = model_->unbinnedNumbersQuestion(host_->currentTable());
      numbers && askWith(*numbers, "Yes", "No", nullptr) != 1)
    return;
  if (!checkPosition(*host_, *deck_,
                     "You are in the middle of the table history.  Creating\na classifier will "
                     "erase later operations.  Continue?"))
    return;
  // Cancel ends here, Continue runs with the options as they are, and the third button opens the
  // settings first and then goes on with the run.
  if (std::optional<std::string> stale = model_->staleOptionsWarning(host_->history())) {
    const int answer = askWith(*stale, "Continue", "Cancel", "Edit Inducer Options");
    if (answer == 0) return;
    if (answer == 2) {
      from_run_ = true;
      classifier_options_callback();
      // Put back at once, or the next use of the Settings button would look as if it came from a
      // run.
      from_run_ = false;
      r.label = chosen(*labels_).value_or("");
    }
  }
  RunSteps steps;
  // Connection and position were checked above, so this asks only for the log and repeats no
  // question.
  steps.log = true;
  (void)runDestination(*host_, *deck_, steps, [this, &r](jobs::VdDataDest& dest) {
    std::optional<std::string> status, output;
    StatusPane pane;
    // Binary files are used here whatever the host's setting, unlike the rule search, which
    // follows it. The pane receives the utility's output as it arrives.
    if (!jobs::run_history(host_->history(), dest, host_->connection(), status, output,
                           deck_->sessionName(), true, host_->includeNulls(), &pane))
      return false;
    const host::ViewerRun run;  // the run's windows cascade
    // The viewers depend on the record and on the run's output, so they can be worked out only
    // after the run has succeeded.
    for (const ViewerStart& v :
         classifierViewers(r, host_->connection().receiptDirectory, output.value_or("")))
      (void)starter(v.program, v.arguments);
    return true;
  });
}

// ---- The deck ----

// The tabs stand above the pages, so that the pages keep the width of the narrow destination
// area.
MiningDeck::MiningDeck(const char* name, Widget parent) : QwTabbedDeck(name, parent) {
  setOrientation(0);
  setTabStyle(0);
  assoc_ = std::make_unique<AssocDestPanel>("useAssocFormClass1", pageParent());
  assoc_->show();
  classifier_ = std::make_unique<ClassifierDestPanel>("useClassifierFormClass1", pageParent());
  classifier_->show();
  page_ = std::make_unique<Form>(
      pageParent(),
      column("featureSelect_form1",
             {row("importantLabelRow", {label("discreteLabel1", "Label:").min(60, 0),
                                        custom("discrete_label_menu2",
                                               [this](Widget p, const char* n) {
                                                 return cascade(labels_, p, n, [this] {
                                                   if (!host_) return;
                                                   // Written straight into the host's classifier
                                                   // record, the one the classifier page's model was
                                                   // also made from.
                                                   host_->classifyOptions().label =
                                                       chosen(*labels_).value_or("");
                                                   logStep(host_);
                                                 });
                                               })}),
              row("importantCountRow",
                  {label("numColumnsLabel", "Columns to find:"), field("num_attrs_textfield", 6)}),
              buttons("importantActions",
                      {button("create_classifier_button2", "Find", this,
                              &MiningDeck::find_important_callback),
                       button("button1", "Advanced...", this, &MiningDeck::do_advanced_mode)})}));
  page_->setText("num_attrs_textfield", "3");
  // The order of registration gives the tab numbers: 0 for rules, 1 for the classifier, 2 for
  // columns. change_selected(), read() and restore() rely on them.
  registerChild(assoc_->baseWidget(), "Rules");
  registerChild(classifier_->baseWidget(), "Classifier");
  registerChild(page_->root(), "Columns");
  setOrientation(0);
  setTabStyle(0);
  // The column search stays off until update_parent_table() finds a table with at least one label
  // candidate.
  setButtonsSensitive(false);
  selectTab(0);
}

MiningDeck::~MiningDeck() = default;

void MiningDeck::setParent(vd::FormHost* form, DeckHost* deck) {
  // The deck keeps the pointers for its own page and passes the same ones to the other two, so all
  // three pages work on one host.
  host_ = form;
  deck_ = deck;
  assoc_->setParent(form, deck);
  classifier_->setParent(form, deck);
}

void MiningDeck::setButtonsSensitive(bool on) {
  for (const char* w : {"create_classifier_button2", "num_attrs_textfield", "button1"})
    XtSetSensitive((*page_)[w], on);
  XtSetSensitive(labels_->baseWidget(), on);
}

void MiningDeck::update_parent_table() {
  if (!host_) return;
  // Read before the menu is refilled, since setItems() replaces the names the selection refers to.
  const std::optional<std::string> remembered = chosen(*labels_);
  const client::VdTable& table = host_->currentTable();
  const std::vector<std::string> names = labelColumns(table);
  labels_->setItems(names);
  // The default is the last candidate, index 3 of four. The earlier choice wins only if the table
  // has the same name as before and still offers that column.
  int select = static_cast<int>(names.size()) - 1;
  if (last_table_name_ && table.name && *last_table_name_ == *table.name && remembered) {
    auto at = std::find(names.begin(), names.end(), *remembered);
    if (at != names.end()) select = static_cast<int>(at - names.begin());
  }
  // With no names, select would be -1; index 0 is then one past the end of the empty list, which
  // chosen() reads as no label.
  labels_->selectItem(names.empty() ? 0 : select);
  setButtonsSensitive(!names.empty());
  last_table_name_ = table.name;
}

void MiningDeck::change_selected() {
  logStep(host_);
  // The classifier writes its choices back when its tab is opened, because the column search
  // changes the record they share.
  if (selectedTab() == 1) classifier_->update_classify_options();
}

void MiningDeck::find_important_callback() {
  if (!host_ || !deck_ || !checkBeforeRun(*host_, *deck_, kImportantColumnsChecks)) return;
  const int count = leadingNumber(page_->text("num_attrs_textfield"));
  // leadingNumber() gives 0 for an empty field or plain text, so this catches those as well as 0
  // and negative numbers.
  if (count <= 0) {
    reportError("Sorry, you must enter a positive number of 'Columns to Find'");
    return;
  }
  // Off during the run, so that a second search cannot be started from the page; every path from
  // here on reaches the line that turns them on again.
  setButtonsSensitive(false);
  tooloptions::ClassifyOptions& record = host_->classifyOptions();
  // Overwrites mode, column count and file names in the host's record and drops its fixed columns,
  // so it comes after the checks that can still end the search.
  prepareEasyImportance(record, chosen(*labels_), count);
  // A copy taken before the run, so that the importances are matched against the columns as they
  // stood when it started.
  const client::VdTable table = host_->currentTable();
  bool ran = false;
  {
    // The inner block ends the busy state before any error or listing is shown.
    vd::FormBusyScope busy(*host_);
    jobs::VdDataDest dest = host_->getDestInfo();
    std::optional<std::string> status, output;
    StatusPane pane;
    ran = jobs::run_history(host_->history(), dest, host_->connection(), status, output,
                            std::string(".tempfile"), true, host_->includeNulls(), &pane) != 0;
    // The scratch files go whether or not the run succeeded. The name must be the session name
    // given to the run above.
    jobs::removeClassifierScratch(host_->connection(), host_->history(), record, ".tempfile");
  }
  if (ran) {
    // The file is read and removed here. A failure to read it is reported in place of the listing,
    // as the run alone does not prove that there are values.
    base::Result<std::vector<float>> values =
        takeImportanceFile(host_->connection().receiptDirectory + "/" + kImportanceFile, table);
    if (!values) {
      reportError(values.message());
    } else {
      reportStatusNonBlocking(importanceListing(record.label, *values, table));
    }
  }
  reportNotBusy();
  setButtonsSensitive(true);
}

void MiningDeck::do_advanced_mode() {
  // The same checks as for the easy search, made before the dialog opens; the label chosen on this
  // page is passed along as its starting label.
  if (!host_ || !deck_ || !checkBeforeRun(*host_, *deck_, kImportantColumnsChecks)) return;
  getTheFeatureSelectDialog().post(*host_, host_->currentTable(), chosen(*labels_));
}

// ---- The frame ----

MiningFrame::MiningFrame(Widget parent, const char* name) {
  frame_ = qw::make(xmFrameWidgetClass, name, parent);
  deck_ = std::make_unique<MiningDeck>("mining_deck", frame_);
  deck_->show();
}

MiningFrame::~MiningFrame() = default;

void MiningFrame::setParent(vd::FormHost* form, DeckHost* deck) { deck_->setParent(form, deck); }

int MiningFrame::update_parent_table() {
  deck_->classifierPanel().update_parent_table();
  deck_->assocPanel().update_parent_table();
  deck_->update_parent_table();
  return 0;
}

void MiningFrame::read(DeckReading& reading) const {
  const int tab = deck_->selectedTab();
  // A tab number outside 0 to 2 is reported as none, so the cast never yields a value without a
  // page.
  reading.mining_tab = tab >= 0 && tab <= 2 ? static_cast<MiningTab>(tab) : MiningTab::none;
  const AssocDestPanel& assoc = deck_->assocPanel();
  reading.rule_name = assoc.ruleName();
  reading.item_names = assoc.model.items().item_names;
  reading.item_columns = assoc.model.items().item_columns;
  reading.item_column_indices = assoc.model.items().item_column_indices;
}

void MiningFrame::restore(const jobs::VdDataDest& destination) {
  if (destination.kind == jobs::dest_kind::ASSOC_DEST) {
    deck_->selectTab(0, true);
    // The session names the rules in the destination, or else in the search's options.
    std::string rule = destination.rule_file.value_or("");
    // The search options are consulted only when the destination gives no name; if they are of
    // another type or absent, the name stays empty.
    if (rule.empty())
      if (const auto* search =
              dynamic_cast<const tooloptions::AssocOptions*>(destination.tool_options))
        rule = search->output_file_name;
    // The name is set even when restoreItems() then finds that the session's columns no longer
    // match the table and leaves the items alone.
    deck_->assocPanel().setRuleName(rule);
    deck_->assocPanel().restoreItems(destination);
    return;
  }
  // The rule viewer's own session shows the page of the rules it draws.
  if (dynamic_cast<const tooloptions::AntecedoOptions*>(destination.tool_options)) {
    deck_->selectTab(0, true);
    return;
  }
  const auto* record = dynamic_cast<const tooloptions::ClassifyOptions*>(destination.tool_options);
  // A destination with no options, or with options of another kind, leaves the tab and the pages
  // unchanged.
  if (!record) return;
  if (record->mode >= 0 && record->mode <= 3) {
    // Shown first, so that the tab's choice writes the loaded label back, not the old one.
    deck_->classifierPanel().showRecord();
    deck_->selectTab(1, true);
  } else if (record->mode == 5 || record->mode == 6) {
    // Mode 6 is what the easy search sets. Only the tab is chosen here; its label menu and count
    // are not touched.
    deck_->selectTab(2, true);
  }
}

std::unique_ptr<MiningPage> makeMiningFrame(Widget parent, const char* name) {
  return std::make_unique<MiningFrame>(parent, name);
}

MiningPageFactory miningFrameWith(ClassifierSettings settings) {
  // The closure keeps its own copy and hands a copy to each frame, so the factory can be called
  // more than once.
  return [settings = std::move(settings)](Widget parent, const char* name) {
    auto frame = std::make_unique<MiningFrame>(parent, name);
    frame->deck().classifierPanel().setSettings(settings);
    return std::unique_ptr<MiningPage>(std::move(frame));
  };
}

}  // namespace destinations
