#pragma once
// QwGraph: a scrolled graph of selectable nodes with multi-line labels, joined by arcs from
// parent to child and drawn top to bottom in layers, every node below all of its parents. A
// node may have several parents; arcs never make a cycle.
//
// The component's children are the view (0), the button that opens the overview (1) and the
// button that lays the graph out again (2); a caller may hide the two buttons. The overview is
// a small window of its own showing the whole graph and the part in view; pressing or dragging
// in it scrolls the view there.
//
// Pointer and keys: a click on a node selects it (Ctrl adds to the selection when several may
// be selected) and a click on the selected node takes the selection away. With editable arcs,
// dragging from a node to another with Shift held joins them, and the Delete key removes the
// selected arc; a click near an arc selects it when arcs are selectable.
//
// Callbacks, with their call data: "selectNodeCallback" (the node's widget), "deselectCallback"
// (null), "selectArcCallback", "arcAddedCallback" and "arcRemovedCallback" (a QwArc*, valid
// during the call). Program calls (select, addArc, removeArc) call none of them.
//
// Settings are resources of the component ("editable", "okToAdd", "editableArcs",
// "selectableArcs", "allowMultipleSelections", "allowGrandchildInput", "autoLayoutMode",
// "arcDrawMode"), read when it is made and changed through settings(). The graph owns its
// nodes; removeAllNodes destroys them with their arcs.

#include <X11/Intrinsic.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qwframe/Component.h"

class QwNode {
 public:
  QwNode(std::string name, QwNode* parent, std::string label)
      : name_(std::move(name)), parent_(parent), label_(std::move(label)) {}
  [[nodiscard]] Widget baseWidget() const { return widget_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  /// The parent given when the node was made (null for a root).
  [[nodiscard]] QwNode* parent() const { return parent_; }
  [[nodiscard]] const std::string& label() const { return label_; }

 private:
  friend class QwGraph;
  std::string name_;
  QwNode* parent_;
  std::string label_;
  Widget widget_ = nullptr;
  int layer_ = 0;
};

struct QwArc {
  QwNode* from;
  QwNode* to;
  bool operator==(const QwArc&) const = default;
};

class QwGraph : public QwComponent {
 public:
  static constexpr const char* selectNodeCallback = "selectNodeCallback";
  static constexpr const char* deselectCallback = "deselectCallback";
  static constexpr const char* selectArcCallback = "selectArcCallback";
  static constexpr const char* arcAddedCallback = "arcAddedCallback";
  static constexpr const char* arcRemovedCallback = "arcRemovedCallback";

  struct Settings {
    Boolean editable = True;         // the user may change the graph at all
    Boolean okToAdd = True;          // ... and join nodes by new arcs
    Boolean editableArcs = False;    // ... and remove arcs (and join, with okToAdd)
    Boolean selectableArcs = False;  // a click near an arc selects it
    Boolean allowMultipleSelections = False;
    Boolean allowGrandchildInput = True;  // nodes answer the pointer
    int autoLayoutMode = 0;               // 0: lay out on doLayout only; 1: after every change too
    int arcDrawMode = 1;                  // 0: plain lines; 1: arrows
  };

  QwGraph(std::string name, Widget parent);
  ~QwGraph() override;
  const char* className() const override { return "QwGraph"; }

  /// Adds a node (shown after doLayout) and returns it; a parent adds the arc from it.
  QwNode* addNode(const std::string& name, QwNode* parent, const std::string& label);
  void removeAllNodes();
  /// Joins two nodes; false (and nothing changes) for a node to itself, an arc that exists or
  /// one that would close a cycle.
  bool addArc(QwNode* from, QwNode* to);
  /// False when there is no such arc.
  bool removeArc(QwNode* from, QwNode* to);
  [[nodiscard]] const std::vector<QwArc>& arcs() const { return arcs_; }
  /// Places every node in the layer below its deepest parent, layers in the order added.
  void doLayout();
  [[nodiscard]] const std::vector<std::unique_ptr<QwNode>>& nodes() const { return nodes_; }
  /// The first selected node, or null.
  [[nodiscard]] QwNode* selected() const;
  [[nodiscard]] const std::vector<QwNode*>& selection() const { return selection_; }
  /// Selects only `node` (null clears) without calling callbacks.
  void select(QwNode* node);
  [[nodiscard]] const std::optional<QwArc>& selectedArc() const { return selectedArc_; }
  /// The Delete key: removes the selected arc when arcs are editable, as the user does.
  void deleteSelectedArc();

  [[nodiscard]] Settings& settings() { return settings_; }
  [[nodiscard]] Widget child(int index) const;
  /// The area that holds the nodes and on which the arcs are drawn.
  [[nodiscard]] Widget area() const { return area_; }

  void showOverview();
  void hideOverview();
  [[nodiscard]] Widget overview() const { return overview_; }

 private:
  struct Drag;
  void pressed(QwNode* node, bool extend);
  void pressedArea(int x, int y);
  void changed();
  void drawArcs();
  void drawOverview();
  void scrollOverviewTo(int x, int y);
  [[nodiscard]] QwNode* nodeAt(int x, int y) const;
  [[nodiscard]] QwNode* nodeOf(Widget w) const;
  static void arcAction(Widget w, XEvent* event, String* params, Cardinal* count);

  Settings settings_;
  Widget view_ = nullptr, area_ = nullptr;
  Widget overviewButton_ = nullptr, layoutButton_ = nullptr;
  Widget overview_ = nullptr, overviewArea_ = nullptr;
  GC gc_ = nullptr;
  std::vector<std::unique_ptr<QwNode>> nodes_;
  std::vector<QwArc> arcs_;
  std::vector<QwNode*> selection_;
  std::optional<QwArc> selectedArc_;
  std::unique_ptr<Drag> drag_;
};
