/*
 * Builds a read-only report form and the dialog that holds it. The dialog makes the form in
 * createDialog and fills it from initialText; later text goes straight to the form through Init or
 * AddText.
 */
#include "destinations/TextDisplay.h"

#include <Xm/Text.h>

#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Xt.h"

namespace destinations {

TextDisplay_form::TextDisplay_form(const char* name, Widget parent) : QwComponent(name) {
  using namespace qw::form;
  form_ = std::make_unique<Form>(
      parent, column(name, {label("scrolled_text_label", "Report"),
                            qw::form::text("scrolledText", 16, 80).readOnlyText().growing()}));
  setBaseWidget(form_->root());
  installDestroyHandler();
  // Long lines wrap; the window keeps its size as text arrives.
  qw::set(text(), {{XmNwordWrap, true}, {XmNresizeWidth, false}, {XmNresizeHeight, false}});
}

Widget TextDisplay_form::text() const { return (*form_)["scrolledText"]; }

void TextDisplay_form::Init(std::string_view text) { form_->setText("scrolledText", text); }

// A string_view need not end in a null, which XmTextInsert requires, so the text is copied first.
// The end is read again after the insert because the first position is by then the start of the
// new text.
void TextDisplay_form::AddText(std::string_view added) {
  Widget w = text();
  const std::string s(added);
  XmTextInsert(w, XmTextGetLastPosition(w), const_cast<char*>(s.c_str()));
  const XmTextPosition end = XmTextGetLastPosition(w);
  XmTextSetInsertionPosition(w, end);
  XmTextShowPosition(w, end);
}

void TextDisplay_form::apply() { QwUnimplemented(baseWidget(), "TextDisplay_form::apply"); }

Widget TextDisplayDialog::createDialog(Widget parent) {
  Widget box = QwGenericDialog::createDialog(parent);
  form_ = std::make_unique<TextDisplay_form>("textDisplay_form", box);
  form_->setParent(this);
  qw::set(form_->baseWidget(),
          {{XmNwidth, static_cast<Dimension>(705)}, {XmNheight, static_cast<Dimension>(313)}});
  form_->show();
  // Read only here, so a later change to initialText does not reach a form that already exists.
  if (initialText) form_->Init(*initialText);
  return box;
}

void TextDisplayDialog::ok() {
  QwGenericDialog::ok();
  done = true;
}

// Sets done just as ok does, so done alone does not tell the two answers apart.
void TextDisplayDialog::cancel() {
  QwGenericDialog::cancel();
  done = true;
}

void TextDisplayDialog::apply() {
  if (form_) form_->apply();
}

TextDisplayDialog& getTheTextDisplayDialog() {
  static TextDisplayDialog dialog;
  return dialog;
}

}  // namespace destinations
