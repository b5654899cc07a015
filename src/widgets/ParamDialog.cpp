#include "widgets/ParamDialog.h"

#include <algorithm>
#include <cctype>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"
#include "widgets/OpenDialogs.h"
#include "widgets/WindowUtils.h"

// clang-format off
#include <Xm/MessageB.h>
// clang-format on

namespace vd {

ParamDialog::ParamDialog(std::string name, ParamDialogLook look)
    : QwGenericDialog(std::move(name)), look_(std::move(look)) {}

ParamDialog::~ParamDialog() {
  unpostAll();
  form_.reset();
  // The widgets go with the dialog, so the next dialog of the same name is the one found.
  if (!box_) return;
  XtDestroyWidget(XtParent(box_));
}

Widget ParamDialog::createDialog(Widget parent) {
  Widget box = QwGenericDialog::createDialog(parent);
  box_ = box;
  if (!look_.title.empty()) qw::set(XtParent(box), {{XmNtitle, look_.title.c_str()}});
  // The message label and symbol take no room: the form is the whole dialog.
  for (unsigned char child : {XmDIALOG_MESSAGE_LABEL, XmDIALOG_SYMBOL_LABEL})
    if (Widget w = XmMessageBoxGetChild(box, child)) XtUnmanageChild(w);
  using namespace qw::form;
  Node root = layout();
  root.growing();
  form_ = std::make_unique<qw::form::Form>(box, column(look_.formName, {std::move(root)}));
  // The width starts at the look's: growing fields would otherwise stretch the dialog to the
  // screen's width. The height is the content's.
  if (look_.minWidth > 0)
    qw::set(form_->root(), {{XmNwidth, static_cast<Dimension>(look_.minWidth)}});
  XtManageChild(form_->root());
  // Its size is the user's, or the look's: a field that asks for more room does not widen it.
  Widget shell = XtParent(box);
  qw::set(shell, {{XmNallowShellResize, false}});
  // Laid out by then, the form grows to the look's size where its content needs less, before
  // the dialog is centred at the size it pops up at.
  XtAddCallback(
      shell, XmNpopupCallback,
      [](Widget, XtPointer self, XtPointer) { static_cast<ParamDialog*>(self)->growToLook(); },
      this);
  // The window can be made no smaller than the form it first showed whole, with the buttons.
  vdwKeepFormWhole(shell, form_->root(), look_.minWidth, look_.minHeight);
  // The Help button shows an application resource: the dialog's text from the table of Help
  // texts, unless the user's resources already give one under its key.
  if (look_.help)
    vdwInstallHelpText(box, vd::dialogHelp(*look_.help).key, vd::dialogHelpText(*look_.help));
  filled();
  return box;
}

void ParamDialog::growToLook() {
  if (!form_) return;
  Widget root = form_->root();
  const int width = qw::get<Dimension>(root, XmNwidth);
  const int height = qw::get<Dimension>(root, XmNheight);
  if (width >= look_.minWidth && height >= look_.minHeight) return;
  Widget shell = XtParent(box_);
  qw::set(shell, {{XmNallowShellResize, true}});
  qw::set(root, {{XmNwidth, static_cast<Dimension>(std::max(width, look_.minWidth))},
                 {XmNheight, static_cast<Dimension>(std::max(height, look_.minHeight))}});
  qw::set(shell, {{XmNallowShellResize, false}});
}

bool ParamDialog::run(Widget parent) {
  if (parent) setParentWidget(parent);
  closedByUser_ = false;
  okAccepted_ = false;
  const bool applyMode = look_.ending == DialogEnding::applyAndClose;
  const char* help = look_.help ? vd::dialogHelp(*look_.help).key : nullptr;
  reason_ = postDialog(this, DT_GENERIC, nullptr, 0, nullptr, applyMode ? 0 : 1, 1,
                       applyMode ? 1 : 0, help);
  if (applyMode) return reason_ == 0 && closedByUser_ && applied_;
  return reason_ == 1 && okAccepted_;
}

void ParamDialog::ok() {
  if (look_.ending == DialogEnding::applyAndClose) return;
  const bool agreed = accept();
  if (look_.ending == DialogEnding::refusableOk && !agreed) return;
  okAccepted_ = true;
  QwGenericDialog::ok();
}

void ParamDialog::cancel() {
  if (applying_) return;  // a server run is in progress: its own Cancel stops it
  closedByUser_ = true;
  QwGenericDialog::cancel();
}

void ParamDialog::apply() {
  if (look_.ending != DialogEnding::applyAndClose || applying_) return;
  applying_ = true;
  bool took = applyChanges();
  applying_ = false;
  if (took) markApplied();
}

void ParamDialog::markApplied() {
  if (applied_) return;
  applied_ = true;
  setButtonLabels(nullptr, "Close");
  if (Widget b = box_ ? button(box_, kCancel) : nullptr) qw::setLabel(b, "Close");
}

void ParamDialog::setButtonsSensitive(bool on) {
  if (!box_) return;
  for (Button which : {kOk, kCancel, kApply})
    if (Widget b = button(box_, which)) XtSetSensitive(b, on);
  if (Widget h = XmMessageBoxGetChild(box_, XmDIALOG_HELP_BUTTON)) XtSetSensitive(h, on);
}

void ParamDialog::setOkSensitive(bool on) {
  if (Widget b = box_ ? button(box_, kOk) : nullptr) XtSetSensitive(b, on);
}

void ParamDialog::setReturnPressesOk(bool on) {
  if (box_)
    qw::set(box_, {{XmNdefaultButton, on ? button(box_, kOk) : static_cast<Widget>(nullptr)}});
}

}  // namespace vd
