#include "destinations/FeatureSelectDialog.h"

#include <Xm/List.h>
#include <Xm/Text.h>

#include "base/Messages.h"
#include "destinations/Importance.h"
#include "jobs/ClassifierRun.h"
#include "jobs/Runs.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Xt.h"
#include "widgets/OpenDialogs.h"
#include "widgets/VdwCascadeMenu.h"
#include "widgets/WindowUtils.h"

namespace destinations {

using namespace qw::form;

namespace {

/// The runs' console output, appended to the dialog's text.
class TextArea : public jobs::StatusArea {
 public:
  explicit TextArea(Widget text) : text_(text) {}
  void append(std::string_view text) override {
    const std::string s(text);
    XmTextInsert(text_, XmTextGetLastPosition(text_), const_cast<char*>(s.c_str()));
    XmTextShowPosition(text_, XmTextGetLastPosition(text_));
  }
  [[nodiscard]] int columns() const override { return 60; }

 private:
  Widget text_;
};

void setItems(Widget list, const std::vector<std::string>& texts) {
  XmListDeleteAllItems(list);
  for (const std::string& t : texts) XmListAddItemUnselected(list, qw::XmText(t), 0);
}

std::vector<std::size_t> selected(Widget list) {
  int* positions = nullptr;
  int count = 0;
  std::vector<std::size_t> out;
  if (XmListGetSelectedPos(list, &positions, &count))
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::size_t>(positions[i] - 1));
  XtFree(reinterpret_cast<char*>(positions));
  return out;
}

std::optional<std::size_t> current(const VdwCascadeMenu& menu) {
  const int i = menu.selectedIndex;
  if (i < 0 || i >= static_cast<int>(menu.items().size())) return std::nullopt;
  return static_cast<std::size_t>(i);
}

}  // namespace

FeatureSelectDialog::FeatureSelectDialog() : QwGenericDialog("FeatureSelectDialog") {
  record_.Init();
}

FeatureSelectDialog::~FeatureSelectDialog() = default;

FeatureSelectDialog& getTheFeatureSelectDialog() {
  // Kept to the end of the process: its widgets must not be destroyed after the display closed.
  static auto* dialog = new FeatureSelectDialog;
  return *dialog;
}

Widget FeatureSelectDialog::createDialog(Widget parent) {
  Widget box = QwGenericDialog::createDialog(parent);
  qw::setLabel(box, "Find Important Columns", XmNdialogTitle);
  auto menu = [this](std::unique_ptr<VdwCascadeMenu>& m, const char* none, bool label) {
    return [this, &m, none, label](Widget p, const char* n) {
      m = std::make_unique<VdwCascadeMenu>(n, p);
      m->defaultLabel = none;
      m->selectCallback = [this, label](void*) {
        if (label)
          change_label_callback();
        else
          model.chooseWeight(current(*weights_));
      };
      m->show();
      return m->baseWidget();
    };
  };
  form_ =
      std::make_unique<Form>(
          box,
          column("featureSelect_form",
                 {row("labelRow",
                      {label("importanceLabel", "Label:").min(100, 0),
                       custom("cascadeMenuUI", menu(labels_, "No Discrete Columns", true))
                           .growing()}),
                  row("weightRow",
                      {toggle("feature_select_weight_toggle", "Weight by:",
                              [this](bool on) {
                                model.setUseWeight(on);
                                show();
                              })
                           .min(100, 0),
                       custom("feature_select_weight_menu", menu(weights_, "No Weight", false))
                           .growing(),
                       toggle("feature_select_dup_col", "Also an input column",
                              [this](bool on) { model.setWeightIsColumn(on); })}),
                  row("listsRow",
                      {column("candidatesColumn", {label("acLabel", "Candidate columns:"),
                                                   list("columns_scrolledList4", 8)
                                                       .multipleSelection()
                                                       .keepsWidth()
                                                       .growing()
                                                       .min(200, 0)})
                           .spanning(0, 42),
                       column("arrowsColumn",
                              {label("fICLabel1", " "),
                               qw::form::button("arrow2", "Hold Fixed >", this,
                                                &FeatureSelectDialog::move_left_to_right),
                               qw::form::button("arrow3", "< Release", this,
                                                &FeatureSelectDialog::move_right_to_left)})
                           .spanning(43, 60),
                       column("fixedColumn", {label("findingImpLabel", "Columns held fixed:"),
                                              list("hold_fixed_scrolledList", 8)
                                                  .multipleSelection()
                                                  .keepsWidth()
                                                  .growing()
                                                  .min(220, 0)})
                           .spanning(61, 100)})
                      .growing(),
                  row("kindRow", {custom("radiobox1",
                                         [this](Widget p, const char* n) {
                                           kind_ = std::make_unique<QwRadioGroup>(n, p);
                                           kind_->addToggle("easy_toggle", "Pick more columns");
                                           kind_->addToggle("advanced_toggle", "Rate every column");
                                           kind_->set(0);
                                           return kind_->baseWidget();
                                         }),
                                  label("icLabel", "Columns to add:"), field("textfield1", 3)}),
                  // Columns count in the font's widest glyph: 24 of them take about 550 pixels.
                  text("featureScrolledText", 6, 24).readOnlyText(),
                  buttons(
                      "computeRow",
                      {qw::form::button("button", "Compute", this,
                                        &FeatureSelectDialog::compute_importances_callback)})}));
  form_->setText("textfield1", "3");
  // The candidates keep their share of the width: a list follows its widest item, so the
  // importances shown after a run would otherwise push the buttons and the other list aside.
  qw::set((*form_)["candidatesColumn"],
          {{XmNrightAttachment, XmATTACH_POSITION}, {XmNrightPosition, 42}});
  // A click adds a column to the selection or takes it out, as in the mapping dialog.
  for (const char* list : {"columns_scrolledList4", "hold_fixed_scrolledList"})
    qw::set((*form_)[list], {{XmNselectionPolicy, XmMULTIPLE_SELECT}});
  // The window can be made no smaller than it first showed the form whole, with its button.
  vdwKeepFormWhole(XtParent(box), form_->root(), 0, 0);
  return box;
}

void FeatureSelectDialog::post(vd::FormHost& form, const client::VdTable& table,
                               const std::optional<std::string>& deck_label) {
  host_ = &form;
  model.init(table, deck_label);
  prepost();
  form_->setText("featureScrolledText", "\n");
  form_->setState("feature_select_dup_col", true);
  form_->setState("feature_select_weight_toggle", false);
  show();
  setButtonLabels(nullptr, "Close");
  (void)postDialog(this, DT_GENERIC, nullptr, 0, "", 0, 1, 0, nullptr, nullptr);
  setButtonLabels(nullptr, nullptr);
  host_ = nullptr;
}

void FeatureSelectDialog::show() {
  labels_->setItems(model.labels());
  labels_->selectItem(model.label() ? static_cast<int>(*model.label())
                                    : static_cast<int>(model.labels().size()));
  weights_->setItems(model.weights());
  weights_->selectItem(model.weight() ? static_cast<int>(*model.weight())
                                      : static_cast<int>(model.weights().size()));
  form_->setState("feature_select_weight_toggle", model.useWeight());
  XtSetSensitive((*form_)["feature_select_weight_toggle"], !model.weights().empty());
  XtSetSensitive(weights_->baseWidget(), model.useWeight());
  XtSetSensitive((*form_)["feature_select_dup_col"], model.useWeight());
  setItems((*form_)["columns_scrolledList4"], model.candidateTexts());
  setItems((*form_)["hold_fixed_scrolledList"], model.fixedTexts());
}

void FeatureSelectDialog::change_label_callback() {
  model.chooseLabel(current(*labels_));
  show();
}

void FeatureSelectDialog::move_left_to_right() {
  model.moveToFixed(selected((*form_)["columns_scrolledList4"]));
  show();
}

void FeatureSelectDialog::move_right_to_left() {
  model.moveToCandidates(selected((*form_)["hold_fixed_scrolledList"]));
  show();
}

void FeatureSelectDialog::set_sensitivity(bool on) {
  XtSetSensitive(form_->root(), on);
  for (Widget b : {okButton(), cancelButton()})
    if (b) XtSetSensitive(b, on);
}

void FeatureSelectDialog::compute_importances_callback() {
  if (!host_) return;
  run(kind_->selected() == 1);
}

void FeatureSelectDialog::run(bool advanced) {
  const int count = leadingNumber(form_->text("textfield1"));
  for (const std::string& message : model.prepareRun(record_, advanced, count))
    reportError(message);
  show();
  if (!advanced && count <= 0) {
    reportError("Sorry, you must enter a positive number of 'additional important attributes'");
    return;
  }
  const client::VdTable table = model.table();
  if (advanced) reportBusy(" Finding importances (this may take a while)... ");
  jobs::VdDataDest dest = host_->getDestInfo();
  dest.tool_options = &record_;
  set_sensitivity(false);
  TextArea output((*form_)["featureScrolledText"]);
  std::optional<std::string> status, name;
  const bool ran =
      jobs::run_history(host_->history(), dest, host_->connection(), status, name,
                        std::string(".tempfile"), true, host_->includeNulls(), &output) != 0;
  jobs::removeClassifierScratch(host_->connection(), host_->history(), record_, ".tempfile");
  set_sensitivity(true);
  if (advanced) reportNotBusy();
  if (!ran) {
    reportNotBusy();
    return;
  }
  if (!advanced) record_.column_names.clear();
  base::Result<std::vector<float>> values =
      takeImportanceFile(host_->connection().receiptDirectory + "/" + kImportanceFile, table);
  if (!values) {
    reportError(values.message());
    reportNotBusy();
    return;
  }
  if (advanced)
    model.showAdvanced(*values);
  else
    model.showEasy(*values);
  reportNotBusy();
  show();
}

}  // namespace destinations
