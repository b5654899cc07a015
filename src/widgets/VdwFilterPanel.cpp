#include "widgets/VdwFilterPanel.h"

#include <algorithm>

#include "platform/qwframe/Form.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Xt.h"
#include "widgets/OpenDialogs.h"

// clang-format off
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
// clang-format on

namespace {

struct Comparison {
  int type;
  const char* name;
  const char* label;
};

// Numbers and key indexes offer the first six, texts "Equals", "Contains" and "Matches"; both
// offer "Is Null".
constexpr Comparison kComparisons[] = {
    {kEqual, "vdwVarSearchEq", "="},
    {kNotEqual, "vdwVarSearchNe", "!="},
    {kGreater, "vdwVarSearchGt", ">"},
    {kLess, "vdwVarSearchLt", "<"},
    {kGreaterEqual, "vdwVarSearchGe", ">="},
    {kLessEqual, "vdwVarSearchLe", "<="},
    {kContains, "vdwVarSearchContains", "Contains"},
    {kMatches, "vdwVarSearchMatches", "Matches"},
    {kEqual, "vdwVarSearchEquals", "Equals"},
    {kIsNull, "vdwVarSearchIsNull", "Is Null"},
};

bool offered(FilterKind kind, std::size_t entry) {
  bool text = kind == FilterKind::Text;
  if (entry == 9) return true;
  return text ? entry >= 6 : entry < 6;
}

std::string fieldText(Widget w) {
  char* s = XmTextFieldGetString(w);
  std::string out = s ? s : "";
  XtFree(s);
  return out;
}

}  // namespace

// One condition row; a row chained below it with "And" or "Or" lives inside it as "vdwSubSearch",
// made on first use.
struct VdwFilterPanel::Row {
  ConditionRow state;  // the value is read from the field when asked
  Widget box = nullptr, line = nullptr, value = nullptr;
  std::unique_ptr<QwOptionMenu> compare, index, andOr;
  QwMenuItem* connective[3] = {};  // the and/or menu's entries by AndOr
  std::unique_ptr<Row> sub;

  Row(const FilterColumn& column, Widget parent, const char* name, bool labelled);
  void chooseAndOr(AndOr choice);
  void hideSub();
  void clear();
  [[nodiscard]] ConditionRow collect() const;
};

VdwFilterPanel::Row::Row(const FilterColumn& column, Widget parent, const char* name,
                         bool labelled) {
  state = makeConditionRow(column);
  box = qw::make(xmRowColumnWidgetClass, name, parent,
                 {{XmNorientation, XmVERTICAL}, {XmNmarginHeight, 0}, {XmNmarginWidth, 0}});
  line = qw::make(xmRowColumnWidgetClass, "vdwVarSearchLine", box,
                  {{XmNorientation, XmHORIZONTAL}, {XmNmarginWidth, 0}});
  // A chained row keeps the label's room, blank, so that its fields line up with the row above.
  Widget label = qw::make(xmLabelWidgetClass, "vdwVarSearchLabel", line,
                          {{XmNwidth, Dimension{120}},
                           {XmNrecomputeSize, false},
                           {XmNalignment, XmALIGNMENT_BEGINNING}});
  qw::setLabel(label, labelled ? column.name : " ");
  Row* r = this;
  compare = std::make_unique<QwOptionMenu>("vdwVarSearchOptionMenu", line);
  for (std::size_t i = 0; i < std::size(kComparisons); ++i) {
    const Comparison& c = kComparisons[i];
    QwMenuItem* item = compare->addAction(c.name, c.label, [r, c, i] {
      r->state.compare = c.type;
      r->compare->set(static_cast<int>(i));
      // "Is Null" needs no value.
      if (r->value && r->state.column.kind != FilterKind::KeyIndex) {
        if (c.type == kIsNull)
          XtUnmanageChild(r->value);
        else
          XtManageChild(r->value);
      }
    });
    if (!offered(column.kind, i)) item->hide();
  }
  compare->set(column.kind == FilterKind::Text ? 6 : 0);
  value = qw::make(xmTextFieldWidgetClass, "vdwVarSearchValue", line, {{XmNcolumns, 14}});
  index = std::make_unique<QwOptionMenu>("vdwVarSearchIndexOptionMenu", line);
  index->addAction("vdwVarSearchIndexIgnored", "<Ignored>", [r] { r->state.indexPosition = 0; });
  if (column.kind == FilterKind::KeyIndex) {
    XtUnmanageChild(value);
    for (std::size_t k = 0; k < column.keys.size(); ++k) {
      int position = static_cast<int>(k) + 1;
      index->addAction("key" + std::to_string(k), column.keys[k],
                       [r, position] { r->state.indexPosition = position; });
    }
  } else {
    XtUnmanageChild(index->baseWidget());
  }
  andOr = std::make_unique<QwOptionMenu>("vdwVarSearchAndOrMenu", line);
  const struct {
    AndOr choice;
    const char* name;
    const char* label;
  } connectives[] = {{AndOr::Alone, "vdwVarSearchNoAndOr", " "},
                     {AndOr::And, "vdwVarSearchAnd", "And"},
                     {AndOr::Or, "vdwVarSearchOr", "Or"}};
  for (const auto& c : connectives) {
    AndOr choice = c.choice;
    connective[static_cast<int>(choice)] =
        andOr->addAction(c.name, c.label, [r, choice] { r->chooseAndOr(choice); });
  }
}

void VdwFilterPanel::Row::chooseAndOr(AndOr choice) {
  andOr->set(connective[static_cast<int>(choice)]);
  if (choice == AndOr::Alone) {
    hideSub();
    return;
  }
  state.andOr = choice;
  if (!sub) sub = std::make_unique<Row>(state.column, box, "vdwSubSearch", false);
  XtManageChild(sub->box);
  // One connective down the whole chain: rows below offer only this one, and a row that chose
  // the other one falls back to none.
  AndOr other = choice == AndOr::And ? AndOr::Or : AndOr::And;
  for (Row* below = sub.get(); below; below = below->sub.get()) {
    below->connective[static_cast<int>(choice)]->show();
    below->connective[static_cast<int>(other)]->hide();
    if (below->state.andOr == other) below->hideSub();
    // Hiding an entry can leave the menu's button showing its own name: show the choice again.
    below->andOr->set(below->connective[static_cast<int>(below->state.andOr)]);
  }
}

void VdwFilterPanel::Row::hideSub() {
  state.andOr = AndOr::Alone;
  andOr->set(connective[0]);
  if (!sub) return;
  XtUnmanageChild(sub->box);
  sub->hideSub();
  sub->clear();
}

void VdwFilterPanel::Row::clear() {
  XmTextFieldSetString(value, const_cast<char*>(""));
  index->set(0);
  state.indexPosition = 0;
  hideSub();
}

ConditionRow VdwFilterPanel::Row::collect() const {
  ConditionRow out;
  out.column = state.column;
  out.compare = state.compare;
  out.value = fieldText(value);
  out.indexPosition = state.indexPosition;
  out.andOr = state.andOr;
  if (sub && state.andOr != AndOr::Alone) out.sub = std::make_unique<ConditionRow>(sub->collect());
  return out;
}

struct VdwFilterPanel::KeyList {
  std::string column;
  std::vector<std::string> values;
  Widget list = nullptr;
};

VdwFilterPanel::VdwFilterPanel(const char* name, Widget parent) : QwComponent(name) {
  using namespace qw::form;
  Widget form = qw::make(xmFormWidgetClass, name, parent, {}, false);
  setBaseWidget(form);
  toggle_ = qw::make(xmToggleButtonWidgetClass, "vdwScaleToFilterToggle", form,
                     {{XmNtopAttachment, XmATTACH_FORM},
                      {XmNleftAttachment, XmATTACH_FORM},
                      {XmNtopOffset, 6},
                      {XmNleftOffset, 8}});
  qw::setLabel(toggle_, "Scale to filter");
  Widget buttons = qw::make(xmFormWidgetClass, "vdwFilterButtonsRC", form,
                            {{XmNbottomAttachment, XmATTACH_FORM},
                             {XmNleftAttachment, XmATTACH_FORM},
                             {XmNrightAttachment, XmATTACH_FORM},
                             {XmNbottomOffset, 6},
                             {XmNfractionBase, 20}},
                            false);
  const char* names[] = {"vdwFilterButton", "vdwFilterCloseButton"};
  const char* labels[] = {"Apply", "Close"};
  for (int i = 0; i < 2; ++i) {
    Widget b = qw::make(xmPushButtonWidgetClass, names[i], buttons,
                        {{XmNleftAttachment, XmATTACH_POSITION},
                         {XmNleftPosition, i * 10 + 1},
                         {XmNrightAttachment, XmATTACH_POSITION},
                         {XmNrightPosition, i * 10 + 9}});
    qw::setLabel(b, labels[i]);
    if (i == 0) qw::on(b, XmNactivateCallback, [this](XtPointer) { doFilter(); });
    if (i == 0) qw::set(form, {{XmNdefaultButton, b}});
  }
  XtManageChild(buttons);
  Widget scroll = qw::make(xmScrolledWindowWidgetClass, "vdwItemListScrolledWindow", form,
                           {{XmNscrollingPolicy, XmAUTOMATIC},
                            {XmNtopAttachment, XmATTACH_WIDGET},
                            {XmNtopWidget, toggle_},
                            {XmNbottomAttachment, XmATTACH_WIDGET},
                            {XmNbottomWidget, buttons},
                            {XmNleftAttachment, XmATTACH_FORM},
                            {XmNrightAttachment, XmATTACH_FORM},
                            {XmNwidth, Dimension{480}},
                            {XmNheight, Dimension{200}}});
  Widget inner =
      qw::make(xmRowColumnWidgetClass, "vdwFilterPanes", scroll, {{XmNorientation, XmVERTICAL}});
  rows_ = qw::make(xmRowColumnWidgetClass, "vdwSearchCollectionRC", inner,
                   {{XmNorientation, XmVERTICAL}});
  lists_ = qw::make(xmRowColumnWidgetClass, "vdwItemListParent", inner,
                    {{XmNorientation, XmHORIZONTAL}});
}

VdwFilterPanel::~VdwFilterPanel() = default;

void VdwFilterPanel::setTable(const std::vector<FilterColumn>& columns,
                              const DistinctValues& distinct) {
  for (const FilterColumn& column : searchableColumns(columns)) addRow(column);
  for (const FilterColumn& column : columns) {
    if (column.name.empty() || column.name[0] == '%' || !column.interned || !distinct) continue;
    addKeyList(column, distinct(column));
  }
}

void VdwFilterPanel::addRow(const FilterColumn& column) {
  rowList_.push_back(std::make_unique<Row>(column, rows_, "varSearchEntry", true));
}

void VdwFilterPanel::addKeyList(const FilterColumn& column, std::vector<std::string> values) {
  auto key = std::make_unique<KeyList>();
  key->column = column.name;
  key->values = std::move(values);
  Widget box = qw::make(xmFormWidgetClass, "keyFilter", lists_);
  Widget name = qw::make(xmLabelWidgetClass, "vdwKeySelectionSearchName", box,
                         {{XmNtopAttachment, XmATTACH_FORM}, {XmNleftAttachment, XmATTACH_FORM}});
  qw::setLabel(name, column.name);
  key->list = qw::make(XmCreateScrolledList, "vdwKeySelectionSearchKeyList", box,
                       {{XmNselectionPolicy, XmMULTIPLE_SELECT},
                        {XmNvisibleItemCount, 6},
                        {XmNwidth, Dimension{160}}});
  qw::set(XtParent(key->list), {{XmNtopAttachment, XmATTACH_WIDGET},
                                {XmNtopWidget, name},
                                {XmNleftAttachment, XmATTACH_FORM},
                                {XmNrightAttachment, XmATTACH_FORM}});
  for (const std::string& v : key->values) {
    qw::XmText item(v);
    XmListAddItemUnselected(key->list, item, 0);
  }
  keyLists_.push_back(std::move(key));
}

void VdwFilterPanel::showScaleToggle(bool on) {
  if (on)
    XtManageChild(toggle_);
  else
    XtUnmanageChild(toggle_);
}

FilterExpPtr VdwFilterPanel::currentExp() {
  std::vector<FilterExpPtr> members;
  for (auto& row : rowList_) {
    std::string bad;
    members.push_back(conditionExp(row->collect(), search_options, &bad));
    if (!bad.empty())
      postNonBlockingDialog(getTheWarningDialog(), DT_WARNING, nullptr, 0, bad.c_str());
  }
  for (auto& key : keyLists_) {
    int* positions = nullptr;
    int count = 0;
    std::vector<std::string> selected;
    if (XmListGetSelectedPos(key->list, &positions, &count)) {
      for (int i = 0; i < count; ++i)
        selected.push_back(key->values[static_cast<std::size_t>(positions[i] - 1)]);
      XtFree(reinterpret_cast<char*>(positions));
    }
    members.push_back(keySelectionExp(key->column, selected, key->values.size()));
  }
  return andAll(members);
}

void VdwFilterPanel::doFilter() {
  FilterResult result{currentExp(), XmToggleButtonGetState(toggle_) != 0};
  callCallbacks(filterCallback, &result);
}

void VdwFilterPanel::clear() {
  for (auto& row : rowList_) row->clear();
  for (auto& key : keyLists_) XmListDeselectAllItems(key->list);
}

VdwFilterPanel::Row* VdwFilterPanel::row(const std::string& column, int depth) const {
  for (const auto& top : rowList_) {
    if (top->state.column.name != column) continue;
    Row* r = top.get();
    for (int d = 0; r && d < depth; ++d) r = r->sub.get();
    return r;
  }
  return nullptr;
}

Widget VdwFilterPanel::valueField(const std::string& column, int depth) const {
  Row* r = row(column, depth);
  return r ? r->value : nullptr;
}

QwOptionMenu* VdwFilterPanel::compareMenu(const std::string& column, int depth) const {
  Row* r = row(column, depth);
  return r ? r->compare.get() : nullptr;
}

QwOptionMenu* VdwFilterPanel::andOrMenu(const std::string& column, int depth) const {
  Row* r = row(column, depth);
  return r ? r->andOr.get() : nullptr;
}

Widget VdwFilterPanel::keyList(const std::string& column) const {
  for (const auto& key : keyLists_)
    if (key->column == column) return key->list;
  return nullptr;
}

std::unique_ptr<VdwFilterPanel> VdwFilterPanel::CreateVdwFilterPanel(const char* name,
                                                                     Widget parent) {
  return std::make_unique<VdwFilterPanel>(name, parent);
}

VdwBuilderInterface VdwFilterPanel::RegisterVdwFilterPanelInterface() { return {}; }
