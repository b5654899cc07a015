/*
 * Draws the history editor's working copy as a graph and turns clicks on its nodes, buttons and
 * menus into commands on that copy. layout() builds the graph and the controls; filled() then
 * makes the two popup menus, connects them to their buttons and draws the first graph. A click on
 * a node is passed to the editor, whose state decides which buttons are sensitive. A command that
 * changes the copy ends in UpdateGraph(), because the nodes stand for positions in the history and
 * no longer match after a change.
 */
#include "tabledialogs/HistoryViewDialog.h"

#include <algorithm>

#include "history/ServerQueries.h"
#include "platform/qwframe/Xt.h"
#include "widgets/DialogHelp.h"

// clang-format off
#include <Xm/PushB.h>
#include <Xm/Separator.h>
// clang-format on

namespace tabledialogs {

using history::op_kind;
using namespace qw::form;

namespace {

struct KindItem {
  const char* name;
  const char* label;
  op_kind kind;
};
// The kinds offered for a new operation. RENAME_COL_OP has no entry, so the menu can never set it
// as the chosen kind.
constexpr KindItem kKinds[] = {
    {"removeColumnItem", "Remove Column", op_kind::REMOVE_COL_OP},
    {"binColumnsItem", "Bin Columns", op_kind::BIN_COLS_OP},
    {"aggregateItem", "Aggregate", op_kind::AGGREGATE_OP},
    {"changeTypesItem", "Change Types", op_kind::CHANGE_TYPES_OP},
    {"addColumnItem", "Add Column", op_kind::ADD_COL_OP},
    {"applyClassifierItem", "Apply Classifier", op_kind::APPLY_CLASSIFIER_OP},
    {"filterItem", "Filter", op_kind::SELECT_OP},
    {"sampleItem", "Sample", op_kind::SAMPLE_OP},
};

struct SourceItem {
  const char* name;
  const char* label;
  vd::SourceDialog which;
};
constexpr SourceItem kSources[] = {
    {"dbmsTableItem", "...to DBMS Table", vd::SourceDialog::dbmsTable},
    {"dbmsQueryItem", "...to DBMS Query", vd::SourceDialog::sqlQuery},
    {"dataFileItem", "...to Data File", vd::SourceDialog::dataFile},
};

// The event of the button press, handed on to the popup menu's show(); null when the callback
// brought no call data.
XEvent* eventOf(XtPointer callData) {
  return callData ? static_cast<XmPushButtonCallbackStruct*>(callData)->event : nullptr;
}

}  // namespace

HistoryViewDialog::HistoryViewDialog(const char* name, BuildContext ctx,
                                     history::manipulation_history copy)
    : ParamDialog(name, {"historyView_form", "Edit History", 770, 415, vd::HelpTopic::historyEditor,
                         vd::DialogEnding::ok}),
      ctx_(ctx),
      editor_(std::move(copy), [host = ctx.host] {
        // Evaluated at each query, so it sees the connection the host has at that moment. The
        // lambda keeps a copy of the host pointer, so a host that is given must outlive the
        // editor's queries.
        return history::classifierSchemaQuery(host ? &host->connection() : nullptr);
      }) {
  setButtonLabels("Apply History Changes", "Discard Changes");
}

// nodes_ holds plain pointers to nodes that the graph made, so the list is emptied together with
// the graph.
HistoryViewDialog::~HistoryViewDialog() {
  unpostAll();
  if (graph_) graph_->removeAllNodes();
  nodes_.clear();
}

Node HistoryViewDialog::layout() {
  // graph_ is made inside this factory and is null until it has run, which is why the other
  // methods test it before use.
  Node graph = custom("history_graph", [this](Widget parent, const char* name) {
    graph_ = std::make_unique<QwGraph>(name, parent);
    QwGraph::Settings& s = graph_->settings();
    s.okToAdd = True;
    s.editableArcs = True;
    s.autoLayoutMode = 0;
    s.arcDrawMode = 1;
    s.allowGrandchildInput = True;
    s.editable = True;
    s.allowMultipleSelections = False;  // one node at a time
    s.selectableArcs = False;
    // The graph's own overview and layout buttons are not offered here; the view takes
    // their room.
    for (int child : {1, 2}) {
      XtSetMappedWhenManaged(graph_->child(child), True);
      XtUnmanageChild(graph_->child(child));
    }
    qw::set(graph_->child(0), {{XmNbottomAttachment, XmATTACH_FORM}, {XmNbottomOffset, 0}});
    graph_->addCallback(QwGraph::selectNodeCallback,
                        [this](void* data) { select_node_callback(static_cast<Widget>(data)); });
    // Losing the selection changes no operation, so only the buttons are updated and the graph is
    // not rebuilt.
    graph_->addCallback(QwGraph::deselectCallback, [this](void*) {
      editor_.deselect();
      showButtons();
    });
    return graph_->baseWidget();
  });
  Node vertical = custom("separator26", [](Widget parent, const char* name) {
    return qw::make(xmSeparatorWidgetClass, name, parent, {{XmNorientation, XmVERTICAL}}, false);
  });
  return column(
      "historyView",
      {graph.min(770, 316).growing(), separator("separator10"),
       row("historyControls",
           {column(
                "operationColumn",
                {label("selectedOpLabel", "Selected operation:"),
                 row("operationButtons", {qw::form::button("edit_op_button3", "Edit...", this,
                                                           &HistoryViewDialog::edit_op_callback),
                                          qw::form::button("delete_op_button", "Delete", this,
                                                           &HistoryViewDialog::delete_op_callback),
                                          label("operationButtonsEnd", "").growing()}),
                 row("addButtons", {qw::form::button("add_op_before_button", "Add Before..."),
                                    qw::form::button("add_op_after_button", "Add After...")})}),
            vertical,
            // The buttons keep their own width; the room beside them stays empty.
            column(
                "sourceColumn",
                {label("historyViewLabel2", "Data source:"),
                 row("sourceButtons", {qw::form::button("editDataSourceButton", "Change Source..."),
                                       label("sourceButtonsEnd", "").growing()})})
                .growing()})});
}

// Needs the form to exist already: the menus are created under its root and the buttons are looked
// up by name.
void HistoryViewDialog::filled() {
  qw::form::Form& f = form();
  kind_menu_ = std::make_unique<QwPopupMenu>("popupMenu", f.root());
  for (const KindItem& item : kKinds) {
    const op_kind kind = item.kind;
    QwMenuItem* entry = kind_menu_->addAction(item.name, item.label, [this, kind] {
      // The kind has to be stored before the add callback runs, since AddNewOp reads it.
      // insert_before_ was set when the button opened the menu, so one menu serves both add
      // buttons.
      chosen_kind_ = kind;
      insert_before_ ? add_op_before_callback() : add_op_after_callback();
    });
    // Without a scoring dialog there is nothing to build an applied classifier with.
    if (kind == op_kind::APPLY_CLASSIFIER_OP && !ctx_.classifier) entry->deactivate();
  }
  source_menu_ = std::make_unique<QwPopupMenu>("popupMenu", f.root());
  for (const SourceItem& item : kSources) {
    const vd::SourceDialog which = item.which;
    source_menu_->addAction(item.name, item.label, [this, which] { changeSource(which); });
  }
  // The add buttons and the source button offer their menus when clicked; the menu stays up
  // until an item is chosen or the user clicks elsewhere (which chooses nothing).
  qw::on(f["add_op_before_button"], XmNactivateCallback,
         [this](XtPointer data) { doAddOpButton(eventOf(data), true); });
  qw::on(f["add_op_after_button"], XmNactivateCallback,
         [this](XtPointer data) { doAddOpButton(eventOf(data), false); });
  qw::on(f["editDataSourceButton"], XmNactivateCallback,
         [this](XtPointer data) { source_menu_->show(eventOf(data)); });
  UpdateGraph();
}

// Each command has already changed the editor's copy when it ran, so there is nothing left to
// collect or check here and OK is accepted every time.
bool HistoryViewDialog::accept() {
  if (graph_) graph_->hideOverview();
  return true;
}

void HistoryViewDialog::cancel() {
  if (graph_) graph_->hideOverview();
  ParamDialog::cancel();
}

// The whole graph is rebuilt rather than patched, because one command can also remove later
// operations. nodes_ is emptied first, so a lookup during the removal finds no old pointer.
void HistoryViewDialog::UpdateGraph() {
  if (!graph_) return;
  nodes_.clear();
  graph_->removeAllNodes();
  // The editor lists a parent before its child, so the pointer needed is already in nodes_. With
  // two operations there are five nodes, and node 3 (operation 1) hangs from node 2, the table it
  // starts from.
  for (const HistoryNode& n : editor_.nodes())
    nodes_.push_back(graph_->addNode(
        n.name, n.parent >= 0 ? nodes_[static_cast<std::size_t>(n.parent)] : nullptr, n.label));
  graph_->doLayout();
  graph_->show();
  showButtons();
}

// The source button is left out of the list because changing the source needs no selected
// operation. Before the form is built there are no buttons to look up.
void HistoryViewDialog::showButtons() {
  if (!built()) return;
  const bool live = editor_.selectionLive();
  for (const char* name :
       {"edit_op_button3", "delete_op_button", "add_op_before_button", "add_op_after_button"})
    XtSetSensitive(form()[name], live);
}

// Finds the node's position from its base widget; this works because nodes_ keeps the editor's
// order. A click on nodes_[3] selects operation 1 (3 = 2*1+1), while nodes_[2] is a table and
// makes the four buttons insensitive. An unknown widget changes nothing.
void HistoryViewDialog::select_node_callback(Widget node) {
  auto at = std::find_if(nodes_.begin(), nodes_.end(),
                         [node](const QwNode* n) { return n->baseWidget() == node; });
  if (at == nodes_.end()) return;
  editor_.selectNode(static_cast<int>(at - nodes_.begin()));
  showButtons();
}

// Clears the kind left from an earlier use, so that closing the menu without a choice leaves none
// set.
void HistoryViewDialog::doAddOpButton(XEvent* event, bool before) {
  chosen_kind_.reset();
  insert_before_ = before;
  kind_menu_->show(event);
}

// The new operation takes the index of the selected one: before operation 2 means position 2, and
// the old operation 2 moves behind it.
void HistoryViewDialog::add_op_before_callback() {
  if (editor_.selectedOp() >= 0) AddNewOp(static_cast<std::size_t>(editor_.selectedOp()));
}

// After operation 2 means position 3. Behind the last of three operations this equals the count,
// which startAt() still accepts as a position.
void HistoryViewDialog::add_op_after_callback() {
  if (editor_.selectedOp() >= 0) AddNewOp(static_cast<std::size_t>(editor_.selectedOp()) + 1);
}

void HistoryViewDialog::AddNewOp(std::size_t position) {
  if (!chosen_kind_) return;
  // Taken by value, so the builder works on its own table and not on a reference from the editor.
  const client::VdTable start = editor_.startAt(position);
  Built built;
  switch (*chosen_kind_) {
    case op_kind::SELECT_OP:
      built = buildFilter(ctx_, start, nullptr, "AddColDialog");
      break;
    case op_kind::REMOVE_COL_OP:
      built = buildRemoveColumns(ctx_, start, nullptr);
      break;
    case op_kind::ADD_COL_OP:
      built = buildAddColumn(ctx_, start, nullptr, "AddColumnDialog");
      break;
    case op_kind::BIN_COLS_OP: {
      // Automatic binning runs the operations in front of the new one on the server.
      const history::manipulation_history front = editor_.before(position);
      built = buildBin(ctx_, start, {}, front, nullptr);
      break;
    }
    case op_kind::AGGREGATE_OP:
      built = buildAggregate(ctx_, start, nullptr);
      break;
    case op_kind::CHANGE_TYPES_OP:
      built = buildChangeTypes(ctx_, start, {}, nullptr, "ChangeTypesDialog");
      break;
    case op_kind::APPLY_CLASSIFIER_OP:
      built = buildApplyClassifier(ctx_, start, nullptr);
      break;
    case op_kind::SAMPLE_OP:
      built = buildSample(ctx_, start, nullptr);
      break;
    // Builds nothing, so built.op stays empty and the method returns below without touching the
    // copy.
    case op_kind::RENAME_COL_OP:
      break;
  }
  if (!built.op) return;  // cancelled, or nothing to do: the selection stays
  (void)editor_.insert(std::move(*built.op), position);
  UpdateGraph();
}

void HistoryViewDialog::edit_op_callback() {
  const int selected = editor_.selectedOp();
  // The index must lie inside the history: with three operations 0 to 2 go on, while -1 and 3 end
  // here.
  if (selected < 0 || static_cast<std::size_t>(selected) >= editor_.history().ops.size()) return;
  // The copy is changed only after edit_op has returned, with one of three results: a replacement,
  // a request to drop the operation, or neither, which leaves copy, graph and selection as they
  // were. A replacement takes precedence over a drop.
  EditOutcome outcome =
      edit_op(ctx_, editor_.history().ops[static_cast<std::size_t>(selected)], editor_.history());
  if (outcome.replacement)
    (void)editor_.replaceSelected(std::move(*outcome.replacement));
  else if (outcome.drop)
    (void)editor_.eraseSelected();
  else
    return;
  UpdateGraph();
}

// Deletes without asking first. The returned count is ignored here, as in the other commands,
// because the editor has already warned about later operations that were removed too.
void HistoryViewDialog::delete_op_callback() {
  if (editor_.selectedOp() < 0) return;
  (void)editor_.eraseSelected();
  UpdateGraph();
}

// Works without a selection, but needs the host for its open-data dialogs; when nothing is chosen
// the copy keeps its source.
void HistoryViewDialog::changeSource(vd::SourceDialog which) {
  if (!ctx_.host) return;
  std::optional<client::VdTableInfo> chosen = ctx_.host->chooseDataSource(which);
  if (!chosen) return;
  (void)editor_.setSource(*chosen);
  UpdateGraph();
}

}  // namespace tabledialogs
