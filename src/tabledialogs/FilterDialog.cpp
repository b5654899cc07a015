/*
 * Hosts a VdwFilterPanel inside the frame of a ParamDialog. layout() gives the form a function
 * that creates the panel when the node is built, and it ties the panel's close button to the
 * dialog's cancel button, so both take one path. accept(), cancel() and apply() each log a note,
 * and only cancel() goes on to the base class.
 */
#include "tabledialogs/FilterDialog.h"

#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Xt.h"
#include "widgets/VdwFilterPanel.h"

// clang-format off
#include <Xm/Frame.h>
// clang-format on

namespace tabledialogs {

namespace {
constexpr int kPanelWidth = 372, kPanelHeight = 314;
}  // namespace

FilterDialog::FilterDialog(const char* name)
    : ParamDialog(name, {"filterDialog_form", "Filter", kPanelWidth + 110, kPanelHeight + 40,
                         std::nullopt, vd::DialogEnding::ok}) {}

FilterDialog::~FilterDialog() = default;

qw::form::Node FilterDialog::layout() {
  using namespace qw::form;
  return custom("filter_frame",
                [this](Widget parent, const char* name) {
                  Widget frame = qw::make(xmFrameWidgetClass, name, parent, {}, false);
                  panel_ = std::make_unique<VdwFilterPanel>("vdwfilterpanel", frame);
                  qw::set(panel_->baseWidget(),
                          {{XmNwidth, static_cast<Dimension>(kPanelWidth)},
                           {XmNheight, static_cast<Dimension>(kPanelHeight)}});
                  // The leading "*" finds the button at any depth below the panel; if there is
                  // none, the link is skipped.
                  if (Widget close = XtNameToWidget(panel_->baseWidget(), "*vdwFilterCloseButton"))
                    qw::on(close, XmNactivateCallback, [this](XtPointer) {
                      // As the frame's Cancel button is pressed, so the posting ends the same way.
                      XtCallCallbacks(cancelButton(), XmNactivateCallback, nullptr);
                    });
                  panel_->show();
                  return frame;
                })
      .min(kPanelWidth + 4, kPanelHeight + 16)
      .growing();
}

bool FilterDialog::accept() {
  // True lets OK end the posting although nothing was committed.
  QwUnimplemented(nullptr, "Filter_frame::ok");
  return true;
}

void FilterDialog::cancel() {
  QwUnimplemented(nullptr, "Filter_frame::cancel");
  ParamDialog::cancel();
}

void FilterDialog::apply() { QwUnimplemented(nullptr, "Filter_frame::apply"); }

}  // namespace tabledialogs
