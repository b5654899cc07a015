#include "platform/qwframe/Deck.h"

#include <Xm/TabStack.h>

#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Xt.h"

QwTabbedDeck::QwTabbedDeck(std::string name, Widget parent) : QwComponent(std::move(name)) {
  setBaseWidget(qw::make(xmTabStackWidgetClass, this->name().c_str(), parent, {}, false));
  qw::on(baseWidget(), XmNtabSelectedCallback, [this](XtPointer) {
    int index = selectedTab();
    callCallbacks(tabSelectCallback, &index);
  });
}

void QwTabbedDeck::registerChild(Widget page, const std::string& label) {
  std::string text = QwGetResource(page, "tabLabel", "TabLabel", label.c_str());
  if (text.empty()) text = XtName(page);
  qw::setLabel(page, text, XmNtabLabelString);
  XtManageChild(page);
  pages_.push_back(page);
}

void QwTabbedDeck::selectTab(int index) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  XmTabStackSelectTab(pages_[static_cast<std::size_t>(index)], False);
}

int QwTabbedDeck::selectedTab() const {
  Widget chosen = XmTabStackGetSelectedTab(baseWidget());
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i] == chosen) return static_cast<int>(i);
  return -1;
}
