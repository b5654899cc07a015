/*
 * Builds the filter panel's widgets and fills them from a table's columns: condition rows in the
 * upper pane, value lists in the lower one. Rows and lists are owned here, but their plain
 * pointers also go into the collection, and that is the path by which Apply reaches them. When
 * Apply is pressed, the collection folds its members' expressions into one, which goes to the
 * callback listeners together with the toggle's state. Rows and lists hold a pointer to the
 * panel's own `search_options`, so a change made there later is seen by them as well.
 */
#include "widgets/VdwFilterPanel.h"

#include <algorithm>

#include "platform/qwframe/Xt.h"

// clang-format off
#include <Xm/Form.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/ToggleB.h>
// clang-format on

namespace {
// Fallback resource lines; the null at the end marks where the list stops.
constexpr const char* kResources[] = {
    "*vdwScaleToFilterToggle.labelString:  Scale to filter",
    "*vdwFilterButton.labelString:  Apply",
    "*vdwFilterCloseButton.labelString:  Close",
    nullptr,
};
// The value lists' pane shows at least this much, the rows' pane at most this much at first.
constexpr Dimension kListsHeight = 150, kRowsMaxHeight = 320;
}  // namespace

VdwFilterPanel::VdwFilterPanel(const char* name, Widget parent) : QwComponent(name) {
  // The fallbacks have to be in place before the children are made, because Xt reads a widget's
  // resources while creating it.
  setDefaultResources(parent, kResources);
  Widget form = qw::make(xmFormWidgetClass, name, parent, {}, false);
  setBaseWidget(form);
  toggle_ = qw::make(xmToggleButtonWidgetClass, "vdwScaleToFilterToggle", form,
                     {{XmNtopAttachment, XmATTACH_FORM},
                      {XmNleftAttachment, XmATTACH_FORM},
                      {XmNtopOffset, 6},
                      {XmNleftOffset, 8}});
  // With a fraction base of 20, button 0 spans positions 1 to 9 and button 1 spans 11 to 19, which
  // leaves an equal gap at both ends and a double one in the middle. The form is managed only
  // after both buttons exist, so it is laid out once.
  Widget buttons = qw::make(xmFormWidgetClass, "vdwFilterButtonsRC", form,
                            {{XmNbottomAttachment, XmATTACH_FORM},
                             {XmNleftAttachment, XmATTACH_FORM},
                             {XmNrightAttachment, XmATTACH_FORM},
                             {XmNbottomOffset, 6},
                             {XmNfractionBase, 20}},
                            false);
  const char* names[] = {"vdwFilterButton", "vdwFilterCloseButton"};
  for (int i = 0; i < 2; ++i) {
    Widget b = qw::make(xmPushButtonWidgetClass, names[i], buttons,
                        {{XmNleftAttachment, XmATTACH_POSITION},
                         {XmNleftPosition, i * 10 + 1},
                         {XmNrightAttachment, XmATTACH_POSITION},
                         {XmNrightPosition, i * 10 + 9}});
    if (i == 0) {
      qw::on(b, XmNactivateCallback, [this](XtPointer) { doFilter(); });
      // As the form's default button, Apply also answers the Return key.
      qw::set(form, {{XmNdefaultButton, b}});
    } else {
      qw::on(b, XmNactivateCallback, [this](XtPointer) { close(); });
    }
  }
  XtManageChild(buttons);
  // Rows above, value lists below, with a sash between them.
  panes_ = qw::make(xmPanedWindowWidgetClass, "vdwFilterPanes", form,
                    {{XmNtopAttachment, XmATTACH_WIDGET},
                     {XmNtopWidget, toggle_},
                     {XmNbottomAttachment, XmATTACH_WIDGET},
                     {XmNbottomWidget, buttons},
                     {XmNleftAttachment, XmATTACH_FORM},
                     {XmNrightAttachment, XmATTACH_FORM},
                     {XmNwidth, Dimension{480}}});
  // A paned window stacks its children in the order they are made, so the collection has to be
  // created before the lists' pane to stand above it.
  collection_ = std::make_unique<VdwSearchCollection>("varFilters", panes_);
  // The lists' pane shows once it holds a list; until then the rows have the room.
  listsPane_ = qw::make(xmScrolledWindowWidgetClass, "vdwItemListScrolledWindow", panes_,
                        {{XmNscrollingPolicy, XmAUTOMATIC},
                         {XmNheight, kListsHeight},
                         {XmNpaneMinimum, Dimension{60}}},
                        false);
  lists_ = qw::make(xmRowColumnWidgetClass, "vdwItemListParent", listsPane_,
                    {{XmNorientation, XmHORIZONTAL}});
}

VdwFilterPanel::~VdwFilterPanel() = default;

// Makes one row per searchable column, lines up their labels, sizes the upper pane and then adds
// the value lists. The lists are chosen from the full `columns`, not from the searchable ones.
// Rows are appended to those already held.
void VdwFilterPanel::setTable(const std::vector<FilterColumn>& columns,
                              const DistinctValues& distinct) {
  // The reservation below uses the full column count, which is only a hint for the capacity.
  std::vector<FilterColumn> searchable = searchableColumns(columns);
  collection_->setNumExps(static_cast<int>(columns.size()));
  for (const FilterColumn& column : searchable) {
    auto row = std::make_unique<VdwVarSearch>("varSearchEntry", collection_->rowParent());
    // Set before the row is used, since a chained row copies this pointer from the row above it.
    row->search_options = &search_options;
    collection_->addExp(row.get());
    row->setInfo(column);
    row->show();
    rows_.push_back(std::move(row));
  }
  // Every label as wide as the widest, so that the fields of all rows line up.
  Dimension labels = 120;
  // Two passes are needed: the widest label is known only after every row has been measured. With
  // natural widths of 90, 150 and 130 all labels become 150; with none above 120 they stay at 120.
  for (const auto& row : rows_) labels = std::max(labels, row->naturalLabelWidth());
  for (const auto& row : rows_) row->setLabelWidth(labels);
  if (!searchable.empty()) {
    // Room for every row, up to a point; the sash and the scroll bar do the rest.
    XtWidgetGeometry wanted{};
    // Asks the rows' container for the height it would like. A wish of 200 gives a pane of 208,
    // and a wish of 500 is cut to 320.
    XtQueryGeometry(collection_->rowParent(), nullptr, &wanted);
    auto height = static_cast<Dimension>(std::min<int>(wanted.height + 8, kRowsMaxHeight));
    qw::set(collection_->baseWidget(), {{XmNheight, height}, {XmNpaneMinimum, Dimension{40}}});
    collection_->show();
  }
  setKeyTables(columns, distinct);
}

void VdwFilterPanel::setKeyTables(const std::vector<FilterColumn>& columns,
                                  const DistinctValues& distinct) {
  // An empty function means that the caller has no distinct values to offer, so no list is made.
  if (!distinct) return;
  for (const FilterColumn& column : columns) {
    // Skips unnamed columns, names that begin with '%' and columns that are not interned, before
    // `distinct` is called for them.
    if (column.name.empty() || column.name[0] == '%' || !column.interned) continue;
    addKeyTable(column.name, distinct(column));
  }
}

void VdwFilterPanel::addKeyTable(const std::string& column, std::vector<std::string> values) {
  auto list = std::make_unique<VdwKeySelectionSearch>("keyFilter", lists_);
  list->search_options = &search_options;
  list->setKeyColumn(column, std::move(values));
  list->show();
  // Needed for the first list only; managing a pane that is already managed changes nothing.
  XtManageChild(listsPane_);
  // The collection keeps the plain pointer. Moving the unique_ptr into `keyLists_` afterwards
  // leaves the object at the same address, so that pointer stays good.
  collection_->addExp(list.get());
  keyLists_.push_back(std::move(list));
}

// Hiding the toggle does not reset it: `doFilter` still reads its last state.
void VdwFilterPanel::showScaleToggle(bool on) {
  if (on)
    XtManageChild(toggle_);
  else
    XtUnmanageChild(toggle_);
}

void VdwFilterPanel::close() {
  // The target belongs to someone else and may be gone by now, so it is looked up among the
  // components before it is used.
  if (closeTarget_ && QwComponent::isComponent(closeTarget_)) closeTarget_->hide();
}

// Not a silent query: a row whose number cannot be read posts its warning from here too.
FilterExpPtr VdwFilterPanel::currentExp() { return collection_->getExp(); }

void VdwFilterPanel::doFilter() {
  // A local object, so listeners must copy what they want to keep before they return. They are
  // called even when a row has just warned about its number.
  FilterResult result{currentExp(), XmToggleButtonGetState(toggle_) != 0};
  callCallbacks(filterCallback, &result);
}

void VdwFilterPanel::clear() { collection_->clear(); }

// Finds the first top row of that name, then follows the chain: depth 0 is the row itself, depth 2
// the second row below it. Null when the name is unknown or the chain ends earlier.
VdwVarSearch* VdwFilterPanel::row(const std::string& column, int depth) const {
  for (const auto& top : rows_) {
    if (top->column().name != column) continue;
    VdwVarSearch* r = top.get();
    for (int d = 0; r && d < depth; ++d) r = r->sub_search();
    return r;
  }
  return nullptr;
}

Widget VdwFilterPanel::valueField(const std::string& column, int depth) const {
  VdwVarSearch* r = row(column, depth);
  return r ? r->valueField() : nullptr;
}

QwOptionMenu* VdwFilterPanel::compareMenu(const std::string& column, int depth) const {
  VdwVarSearch* r = row(column, depth);
  return r ? r->compareMenu() : nullptr;
}

QwOptionMenu* VdwFilterPanel::andOrMenu(const std::string& column, int depth) const {
  VdwVarSearch* r = row(column, depth);
  return r ? r->andOrMenu() : nullptr;
}

Widget VdwFilterPanel::keyList(const std::string& column) const {
  for (const auto& key : keyLists_)
    if (key->key_column() == column) return key->list();
  return nullptr;
}

std::unique_ptr<VdwFilterPanel> VdwFilterPanel::CreateVdwFilterPanel(const char* name,
                                                                     Widget parent) {
  return std::make_unique<VdwFilterPanel>(name, parent);
}

VdwBuilderInterface VdwFilterPanel::RegisterVdwFilterPanelInterface() { return {}; }
