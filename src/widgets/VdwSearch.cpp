/*
 * Implements the parts a filter is put together from: a condition row, a list of values to pick
 * from, and a collection that joins the expressions of its members. The widgets are only the input
 * side; a row is first copied into a plain `ConditionRow`, a list into its selected texts, and
 * functions outside the widgets turn these into expressions. Rows can chain further rows below
 * themselves with And or Or, and calls such as clearing or setting the label width run down that
 * chain. A row needs `setInfo` before use, since its menus and fields depend on the column's kind.
 */
#include "widgets/VdwSearch.h"

#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Resources.h"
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
// clang-format on

namespace {

// One entry of the comparison menu. Its place in the table is also its item number in the menu, so
// the order of the table matters to `offered`, `entryOf` and `setInfo`.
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
// Positions in the table above; they have to follow when entries are added or moved, as does the 6
// in `offered`.
constexpr std::size_t kTextEquals = 8, kIsNullEntry = 9;

// Text columns get entries 6 to 9, other kinds 0 to 5 and 9.
bool offered(FilterKind kind, std::size_t entry) {
  if (entry == kIsNullEntry) return true;
  return kind == FilterKind::Text ? entry >= 6 : entry < 6;
}

// The menu entry that shows `type` for a column of `kind`.
std::size_t entryOf(FilterKind kind, int type) {
  // `kEqual` stands in the table twice, at 0 as "=" and at 8 as "Equals". The search below would
  // stop at 0, which is hidden for texts, so this case is settled first.
  if (type == kEqual && kind == FilterKind::Text) return kTextEquals;
  for (std::size_t i = 0; i < std::size(kComparisons); ++i)
    if (kComparisons[i].type == type) return i;
  // A type that is not in the table shows as the first entry, "=".
  return 0;
}

constexpr const char* kVarSearchResources[] = {
    "*vdwVarSearchLabel.labelString:  A reasonably long string",
    nullptr,
};

constexpr const char* kKeySearchResources[] = {
    "*vdwKeySelectionSearchName.labelString:  Name",
    "*vdwKeySelectionSearchClearButton.labelString:  Clear",
    "*vdwKeySelectionSearchAllButton.labelString:  Set All",
    nullptr,
};

// Motif hands out an allocated copy of the text, which the caller has to free; a null result
// becomes an empty string.
std::string fieldText(Widget w) {
  char* s = XmTextFieldGetString(w);
  std::string out = s ? s : "";
  XtFree(s);
  return out;
}

void setManaged(Widget w, bool on) {
  if (on)
    XtManageChild(w);
  else
    XtUnmanageChild(w);
}

}  // namespace

void VdwSearchExp::setSensitive(bool on) {
  if (baseWidget()) XtSetSensitive(baseWidget(), on);
}

// One step of the collection's fold: joins what the earlier members gave with this member's own
// expression.
FilterExpPtr VdwSearchExp::andExp(FilterExpPtr soFar) {
  return andAll({std::move(soFar), getExp()});
}

// The options are lent by the owner. Without any, all searches share one static set of defaults,
// which also keeps the returned reference valid.
const SearchOptions& VdwSearchExp::options() const {
  static const SearchOptions defaults;
  return search_options ? *search_options : defaults;
}

// The collection -------------------------------------------------------------------------------

VdwSearchCollection::VdwSearchCollection(const char* name, Widget parent) : VdwSearchExp(name) {
  // Made unmanaged; the owner shows the collection once it has something to hold. The background
  // is taken from the parent.
  Widget scroll = qw::make(
      xmScrolledWindowWidgetClass, name, parent,
      {{XmNscrollingPolicy, XmAUTOMATIC}, {XmNbackground, qw::get<Pixel>(parent, XmNbackground)}},
      false);
  setBaseWidget(scroll);
  rows_ = qw::make(xmRowColumnWidgetClass, "vdwSearchCollectionRC", scroll,
                   {{XmNorientation, XmVERTICAL}});
}

std::unique_ptr<VdwSearchCollection> VdwSearchCollection::CreateVdwSearchCollection(
    const char* name, Widget parent) {
  return std::make_unique<VdwSearchCollection>(name, parent);
}

// Takes no ownership, so the member has to live as long as the collection may call it. Order
// counts, as `getExp` visits members in the order added, and a member added twice is visited
// twice.
void VdwSearchCollection::addExp(VdwSearchExp* exp) { exps_.push_back(exp); }

// Only reserves capacity. The test keeps a negative count from turning into a huge unsigned one.
void VdwSearchCollection::setNumExps(int n) {
  if (n > 0) exps_.reserve(static_cast<std::size_t>(n));
}

// Starts from null, meaning no condition, and passes the growing result through each member in
// turn; an empty collection therefore returns null.
FilterExpPtr VdwSearchCollection::getExp() {
  FilterExpPtr result;
  for (VdwSearchExp* e : exps_) result = e->andExp(std::move(result));
  return result;
}

void VdwSearchCollection::clear() {
  for (VdwSearchExp* e : exps_) e->clear();
}

// A widget takes input only while it and all its ancestors are sensitive, so both the members and
// the scrolled window around them are switched.
void VdwSearchCollection::setSensitive(bool on) {
  for (VdwSearchExp* e : exps_) e->setSensitive(on);
  VdwSearchExp::setSensitive(on);
}

// A condition row ------------------------------------------------------------------------------

VdwVarSearch::VdwVarSearch(const char* name, Widget parent) : VdwSearchExp(name) {
  setDefaultResources(parent, kVarSearchResources);
  // The row's line and, below it, the row chained to it.
  setBaseWidget(qw::make(xmRowColumnWidgetClass, name, parent,
                         {{XmNorientation, XmVERTICAL}, {XmNmarginHeight, 0}, {XmNmarginWidth, 0}},
                         false));
  line_ = qw::make(xmRowColumnWidgetClass, "vdwVarSearchLine", baseWidget(),
                   {{XmNorientation, XmHORIZONTAL}, {XmNmarginWidth, 0}});
  // Without `XmNrecomputeSize` off, the label would resize to each new text and the fields of the
  // rows would no longer line up.
  label_ = qw::make(
      xmLabelWidgetClass, "vdwVarSearchLabel", line_,
      {{XmNwidth, labelWidth_}, {XmNrecomputeSize, false}, {XmNalignment, XmALIGNMENT_BEGINNING}});
  // All entries are added, in table order; `setInfo` later hides those that do not suit the
  // column. Hiding rather than leaving out keeps item numbers equal to table positions.
  compareMenu_ = std::make_unique<QwOptionMenu>("vdwVarSearchOptionMenu", line_);
  for (const Comparison& c : kComparisons) {
    int type = c.type;
    compareMenu_->addAction(c.name, c.label, [this, type] { setCompare(type); });
  }
  value_ = qw::make(xmTextFieldWidgetClass, "vdwVarSearchValue", line_, {{XmNcolumns, 14}});
  indexMenu_ = std::make_unique<QwOptionMenu>("vdwVarSearchIndexOptionMenu", line_);
  // Entry 0 and position 0 both mean that the key is ignored; the keys that `setInfo` adds follow
  // from 1.
  indexMenu_->addAction("vdwVarSearchIndexIgnored", "<Ignored>", [this] { indexPosition_ = 0; });
  andOrMenu_ = std::make_unique<QwOptionMenu>("vdwVarSearchAndOrMenu", line_);
  const struct {
    AndOr choice;
    const char* name;
    const char* label;
  } connectives[] = {{AndOr::Alone, "vdwVarSearchNoAndOr", " "},
                     {AndOr::And, "vdwVarSearchAnd", "And"},
                     {AndOr::Or, "vdwVarSearchOr", "Or"}};
  // The entries are kept by their `AndOr` value, because `setAndOr` must later show or hide them
  // in the rows below.
  for (const auto& c : connectives) {
    AndOr choice = c.choice;
    connective_[static_cast<int>(choice)] =
        andOrMenu_->addAction(c.name, c.label, [this, choice] { setAndOr(choice); });
  }
}

VdwVarSearch::~VdwVarSearch() = default;

std::unique_ptr<VdwVarSearch> VdwVarSearch::CreateVdwVarSearch(const char* name, Widget parent) {
  return std::make_unique<VdwVarSearch>(name, parent);
}

bool VdwVarSearch::supportsType(FilterKind kind) { return kind != FilterKind::Other; }

// Fits the row to its column. Meant to be called once per row: entries hidden here are not shown
// again, and keys are added to those already in the index menu.
void VdwVarSearch::setInfo(const FilterColumn& column, const std::string& label) {
  column_ = column;
  qw::setLabel(label_, label);
  for (std::size_t i = 0; i < std::size(kComparisons); ++i)
    if (!offered(column.kind, i)) compareMenu_->item(static_cast<int>(i))->hide();
  // A key-index column is set through the index menu instead of the text field. Keys "a" and "b"
  // get positions 1 and 2, since 0 is taken by "<Ignored>".
  if (column.kind == FilterKind::KeyIndex) {
    XtUnmanageChild(value_);
    for (std::size_t k = 0; k < column.keys.size(); ++k) {
      int position = static_cast<int>(k) + 1;
      indexMenu_->addAction("key" + std::to_string(k), column.keys[k],
                            [this, position] { indexPosition_ = position; });
    }
  } else {
    XtUnmanageChild(indexMenu_->baseWidget());
  }
  // Comes last because `setCompare` depends on `column_` and on the entries chosen above. The
  // starting comparison is the one a fresh condition row has for this column.
  setCompare(makeConditionRow(column).compare);
}

// The blank label keeps its width, so a chained row's menu stands right below that of the row
// above.
void VdwVarSearch::setSubSearch() { qw::setLabel(label_, " "); }

// Computes the width the label would need, as its actual width is fixed. Text of 90 pixels with a
// margin width of 2 and no other frame or margins gives 94.
Dimension VdwVarSearch::naturalLabelWidth() const {
  // Reading `XmNlabelString` yields a copy, hence the free below.
  XmString text = qw::get<XmString>(label_, XmNlabelString);
  Dimension width = 0, height = 0;
  XmStringExtent(qw::get<XmRenderTable>(label_, XmNrenderTable), text, &width, &height);
  XmStringFree(text);
  auto frame = [&](const char* resource) { return qw::get<Dimension>(label_, resource); };
  return static_cast<Dimension>(
      width +
      2 * (frame(XmNmarginWidth) + frame(XmNshadowThickness) + frame(XmNhighlightThickness)) +
      frame(XmNmarginLeft) + frame(XmNmarginRight));
}

// The width is also remembered, so that a chained row made later gets the same one.
void VdwVarSearch::setLabelWidth(Dimension width) {
  labelWidth_ = width;
  qw::set(label_, {{XmNwidth, width}});
  if (sub_) sub_->setLabelWidth(width);
}

// Used by the menu's actions and by `setInfo`. The field is left alone for key-index rows, because
// managing it for any comparison but "Is Null" would bring back what `setInfo` took away.
void VdwVarSearch::setCompare(int compareType) {
  compare_ = compareType;
  compareMenu_->set(static_cast<int>(entryOf(column_.kind, compareType)));
  // "Is Null" needs no value; a key-index row has none to show.
  if (column_.kind != FilterKind::KeyIndex) setManaged(value_, compareType != kIsNull);
}

// Opens or closes the row chained below this one, then brings the rest of the chain into line with
// the choice.
void VdwVarSearch::setAndOr(AndOr choice) {
  andOrMenu_->set(connective_[static_cast<int>(choice)]);
  if (choice == AndOr::Alone) {
    hideSubSearch();
    return;
  }
  andOr_ = choice;
  // The chained row is made on first need and then kept: going back to no connective merely hides
  // and clears it. It gets the same column, options and label width as this row.
  if (!sub_) {
    sub_ = std::make_unique<VdwVarSearch>("vdwSubSearch", baseWidget());
    sub_->search_options = search_options;
    sub_->setInfo(column_);
    sub_->setSubSearch();
    sub_->setLabelWidth(labelWidth_);
  }
  sub_->show();
  // One connective down the whole chain: rows below offer only this one, and a row that chose
  // the other one falls back to none.
  AndOr other = choice == AndOr::And ? AndOr::Or : AndOr::And;
  // Visits hidden rows too, so they offer the right entry if shown again. Say A, B and C are
  // chained with And, and A changes to Or: B now offers Or only and, having chosen And, drops back
  // to none, which hides and clears C; the loop then sets C's entries as well.
  for (VdwVarSearch* below = sub_.get(); below; below = below->sub_.get()) {
    below->connective_[static_cast<int>(choice)]->show();
    below->connective_[static_cast<int>(other)]->hide();
    if (below->andOr_ == other) below->hideSubSearch();
    // Hiding an entry can leave the menu's button showing its own name: show the choice again.
    below->andOrMenu_->set(below->connective_[static_cast<int>(below->andOr_)]);
  }
}

// Ends the chain at this row. Setting `andOr_` is what keeps the rows below out of `collect`, as
// they still exist. The calls run down the chain until a row has none below it.
void VdwVarSearch::hideSubSearch() {
  andOr_ = AndOr::Alone;
  andOrMenu_->set(connective_[0]);
  if (!sub_) return;
  sub_->hide();
  sub_->hideSubSearch();
  sub_->clear();
}

// Empties the value and the key choice and closes the chain; the chosen comparison stays as it is.
void VdwVarSearch::clear() {
  XmTextFieldSetString(value_, const_cast<char*>(""));
  indexMenu_->set(0);
  indexPosition_ = 0;
  hideSubSearch();
}

// Copies the widgets' state into plain data, recursively for the chain. The text is read even
// while its field is hidden for "Is Null".
ConditionRow VdwVarSearch::collect() const {
  ConditionRow out;
  out.column = column_;
  out.compare = compare_;
  out.value = fieldText(value_);
  out.indexPosition = indexPosition_;
  out.andOr = andOr_;
  // Both tests are needed: a row that was closed again still has its `sub_`.
  if (sub_ && andOr_ != AndOr::Alone) out.sub = std::make_unique<ConditionRow>(sub_->collect());
  return out;
}

// Evaluates this row with its whole chain. A number that cannot be read is reported through `bad`,
// and the expression is returned all the same.
FilterExpPtr VdwVarSearch::getExp() {
  std::optional<BadNumber> bad;
  FilterExpPtr e = conditionExp(collect(), options(), &bad);
  if (bad) {
    // The message text can be replaced through a resource; `kBadNumberText` is the fallback.
    std::string text = QwGetResource(baseWidget(), "vdwVarSearchBadNumber", "VdwVarSearchBadNumber",
                                     kBadNumberText);
    // Does not wait for the user, so evaluation goes on while the warning is up.
    postNonBlockingDialog(getTheWarningDialog(), DT_WARNING, nullptr, 0,
                          badNumberMessage(*bad, text).c_str(), nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, baseWidget());
  }
  return e;
}

// A value list ---------------------------------------------------------------------------------

VdwKeySelectionSearch::VdwKeySelectionSearch(const char* name, Widget parent) : VdwSearchExp(name) {
  setDefaultResources(parent, kKeySearchResources);
  Widget box = qw::make(xmFormWidgetClass, name, parent, {}, false);
  setBaseWidget(box);
  label_ = qw::make(xmLabelWidgetClass, "vdwKeySelectionSearchName", box,
                    {{XmNtopAttachment, XmATTACH_FORM},
                     {XmNleftAttachment, XmATTACH_FORM},
                     {XmNrightAttachment, XmATTACH_FORM},
                     {XmNalignment, XmALIGNMENT_BEGINNING}});
  // Two equal halves: button 0 spans positions 0 to 1, button 1 spans 1 to 2.
  Widget buttons = qw::make(xmFormWidgetClass, "vdwKeySelectionSearchButtons", box,
                            {{XmNbottomAttachment, XmATTACH_FORM},
                             {XmNleftAttachment, XmATTACH_FORM},
                             {XmNrightAttachment, XmATTACH_FORM},
                             {XmNfractionBase, 2}},
                            false);
  const char* names[] = {"vdwKeySelectionSearchClearButton", "vdwKeySelectionSearchAllButton"};
  for (int i = 0; i < 2; ++i) {
    Widget b = qw::make(xmPushButtonWidgetClass, names[i], buttons,
                        {{XmNtopAttachment, XmATTACH_FORM},
                         {XmNbottomAttachment, XmATTACH_FORM},
                         {XmNleftAttachment, XmATTACH_POSITION},
                         {XmNleftPosition, i},
                         {XmNrightAttachment, XmATTACH_POSITION},
                         {XmNrightPosition, i + 1}});
    qw::on(b, XmNactivateCallback, [this, i](XtPointer) { i == 0 ? clearAll() : setAll(); });
  }
  XtManageChild(buttons);
  // Fills the space between label and buttons, so both must exist first to be attached to. With
  // the application-defined policy the list widget does its own scrolling.
  Widget scroll = qw::make(xmScrolledWindowWidgetClass, "vdwKeySelectionSearchKeyListWindow", box,
                           {{XmNscrollingPolicy, XmAPPLICATION_DEFINED},
                            {XmNvisualPolicy, XmVARIABLE},
                            {XmNscrollBarDisplayPolicy, XmSTATIC},
                            {XmNtopAttachment, XmATTACH_WIDGET},
                            {XmNtopWidget, label_},
                            {XmNbottomAttachment, XmATTACH_WIDGET},
                            {XmNbottomWidget, buttons},
                            {XmNleftAttachment, XmATTACH_FORM},
                            {XmNrightAttachment, XmATTACH_FORM}});
  // Under the multiple-select policy a click switches one item and leaves the others as they are.
  list_ = qw::make(xmListWidgetClass, "vdwKeySelectionSearchKeyList", scroll,
                   {{XmNselectionPolicy, XmMULTIPLE_SELECT},
                    {XmNvisibleItemCount, 6},
                    {XmNwidth, Dimension{160}}});
}

std::unique_ptr<VdwKeySelectionSearch> VdwKeySelectionSearch::CreateVdwKeySelectionSearch(
    const char* name, Widget parent) {
  return std::make_unique<VdwKeySelectionSearch>(name, parent);
}

// Replaces the contents. Items are added in the order of `values_`, position 0 meaning the end of
// the list, so list position p always shows `values_[p - 1]`; `getExp` relies on this.
void VdwKeySelectionSearch::setKeyColumn(const std::string& column,
                                         std::vector<std::string> values) {
  column_ = column;
  values_ = std::move(values);
  qw::setLabel(label_, column_);
  XmListDeleteAllItems(list_);
  for (const std::string& v : values_) {
    qw::XmText item(v);
    XmListAddItemUnselected(list_, item, 0);
  }
}

FilterExpPtr VdwKeySelectionSearch::getExp() {
  int* positions = nullptr;
  int count = 0;
  std::vector<std::string> selected;
  // Returns false when nothing is selected, and then there is no array to free.
  if (XmListGetSelectedPos(list_, &positions, &count)) {
    for (int i = 0; i < count; ++i) {
      // List positions count from 1. With values a, b and c, positions 1 and 3 pick a and c.
      auto at = static_cast<std::size_t>(positions[i] - 1);
      if (at < values_.size()) selected.push_back(values_[at]);
    }
    XtFree(reinterpret_cast<char*>(positions));
  }
  // The total goes along so that the selection can be judged against the number of values.
  return keySelectionExp(column_, selected, values_.size());
}

void VdwKeySelectionSearch::setSensitive(bool on) {
  VdwSearchExp::setSensitive(on);
  // Unmaps the scrolled window around the list but leaves it managed, so it vanishes while its
  // space in the layout is kept.
  XtSetMappedWhenManaged(XtParent(list_), on);
}

void VdwKeySelectionSearch::clearAll() { XmListDeselectAllItems(list_); }

void VdwKeySelectionSearch::setAll() {
  // Starting from an empty selection gives the same result whatever was picked before.
  XmListDeselectAllItems(list_);
  // False keeps the list's selection callbacks from being called for every item.
  for (int i = 1; i <= static_cast<int>(values_.size()); ++i) XmListSelectPos(list_, i, False);
}
