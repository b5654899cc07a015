#include "platform/qwframe/Graph.h"

#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/ToggleB.h>

#include <algorithm>

#include "platform/qwframe/Xt.h"

QwGraph::QwGraph(std::string name, Widget parent) : QwComponent(std::move(name)) {
  Widget scroll = qw::make(xmScrolledWindowWidgetClass, this->name().c_str(), parent,
                           {{XmNscrollingPolicy, XmAUTOMATIC}}, false);
  setBaseWidget(scroll);
  column_ = qw::make(xmRowColumnWidgetClass, "graphColumn", scroll,
                     {{XmNorientation, XmVERTICAL},
                      {XmNentryAlignment, XmALIGNMENT_CENTER},
                      {XmNspacing, Dimension{0}},
                      {XmNmarginWidth, Dimension{12}},
                      {XmNmarginHeight, Dimension{12}}});
}

QwNode* QwGraph::addNode(const std::string& name, QwNode* parent, const std::string& label) {
  nodes_.push_back(std::make_unique<QwNode>(name, parent, label));
  QwNode* node = nodes_.back().get();
  if (parent) {
    node->arrow_ = qw::make(xmLabelWidgetClass, "arc", column_, {}, false);
    qw::setLabel(node->arrow_, "↓");
  }
  node->widget_ = qw::make(xmToggleButtonWidgetClass, name.c_str(), column_,
                           {{XmNindicatorOn, XmINDICATOR_NONE},
                            {XmNshadowThickness, Dimension{1}},
                            {XmNfillOnSelect, true},
                            {XmNalignment, XmALIGNMENT_BEGINNING},
                            {XmNmarginWidth, Dimension{8}},
                            {XmNmarginHeight, Dimension{4}}},
                           false);
  qw::setLabel(node->widget_, label);
  qw::on(node->widget_, XmNvalueChangedCallback, [this, node](XtPointer) { pressed(node); });
  return node;
}

void QwGraph::removeAllNodes() {
  for (auto& node : nodes_) {
    if (node->arrow_) XtDestroyWidget(node->arrow_);
    XtDestroyWidget(node->widget_);
  }
  nodes_.clear();
  selected_ = nullptr;
}

void QwGraph::doLayout() {
  // A chain: each node directly after its parent, which the order of adding already gives.
  for (auto& node : nodes_) {
    if (node->arrow_) XtManageChild(node->arrow_);
    XtManageChild(node->widget_);
  }
}

void QwGraph::select(QwNode* node) {
  selected_ = node;
  for (auto& n : nodes_) XmToggleButtonSetState(n->widget_, n.get() == node, False);
}

void QwGraph::pressed(QwNode* node) {
  if (selected_ == node) {
    select(nullptr);
    callCallbacks(deselectCallback, nullptr);
    return;
  }
  select(node);
  callCallbacks(selectNodeCallback, node->widget_);
}
