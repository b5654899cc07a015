#pragma once
// QwGraph: a scrolled chain of selectable nodes with multi-line labels, drawn top to bottom,
// each node below its parent. One node at a time is selected; selecting calls the callbacks
// "selectNodeCallback" with the node's widget as call data, and taking the selection away
// (pressing the selected node again) calls "deselectCallback".
//
// The graph owns its nodes; removeAllNodes destroys them.

#include <X11/Intrinsic.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/qwframe/Component.h"

class QwNode {
 public:
  QwNode(std::string name, QwNode* parent, std::string label)
      : name_(std::move(name)), parent_(parent), label_(std::move(label)) {}
  [[nodiscard]] Widget baseWidget() const { return widget_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] QwNode* parent() const { return parent_; }
  [[nodiscard]] const std::string& label() const { return label_; }

 private:
  friend class QwGraph;
  std::string name_;
  QwNode* parent_;
  std::string label_;
  Widget widget_ = nullptr;
  Widget arrow_ = nullptr;
};

class QwGraph : public QwComponent {
 public:
  static constexpr const char* selectNodeCallback = "selectNodeCallback";
  static constexpr const char* deselectCallback = "deselectCallback";

  QwGraph(std::string name, Widget parent);
  const char* className() const override { return "QwGraph"; }

  /// Adds a node (shown after doLayout) and returns it.
  QwNode* addNode(const std::string& name, QwNode* parent, const std::string& label);
  void removeAllNodes();
  /// Places every node below its parent, in the order added.
  void doLayout();
  [[nodiscard]] const std::vector<std::unique_ptr<QwNode>>& nodes() const { return nodes_; }
  [[nodiscard]] QwNode* selected() const { return selected_; }
  /// Selects `node` (null clears) without calling callbacks.
  void select(QwNode* node);
  /// There is no separate overview window; kept for callers that hide one.
  void hideOverview() {}

 private:
  void pressed(QwNode* node);
  Widget column_ = nullptr;
  std::vector<std::unique_ptr<QwNode>> nodes_;
  QwNode* selected_ = nullptr;
};
