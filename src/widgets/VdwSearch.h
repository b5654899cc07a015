#pragma once
// The members of the filter panel: a condition row (VdwVarSearch), a value list
// (VdwKeySelectionSearch) and the collection that ANDs them (VdwSearchCollection), all of them
// VdwSearchExp. What a member's condition means is plain code in FilterLogic.h; a member only
// shows it and reads it back.
//
// The options a member consults (`search_options`) are lent by the panel, which outlives its
// members; a member without options uses the defaults. A collection does not own its members.

#include <X11/Intrinsic.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/qwframe/Component.h"
#include "widgets/BuilderInterface.h"
#include "widgets/FilterLogic.h"

class QwOptionMenu;
class QwMenuItem;

/// A condition of the filter panel.
class VdwSearchExp : public QwComponent {
 public:
  using QwComponent::QwComponent;
  const char* className() const override { return "VdwSearchExp"; }

  /// This member's condition; null for none. May warn the user about what was typed.
  [[nodiscard]] virtual FilterExpPtr getExp() = 0;
  /// Back to no condition.
  virtual void clear() {}
  virtual void setSensitive(bool on);
  /// `soFar` AND this member's condition; whichever exists when one is missing.
  [[nodiscard]] FilterExpPtr andExp(FilterExpPtr soFar);

  const SearchOptions* search_options = nullptr;

 protected:
  [[nodiscard]] const SearchOptions& options() const;
};

/// A scrolled column of members whose condition is ((e1 AND e2) AND e3).
class VdwSearchCollection : public VdwSearchExp {
 public:
  VdwSearchCollection(const char* name, Widget parent);
  static std::unique_ptr<VdwSearchCollection> CreateVdwSearchCollection(const char* name,
                                                                        Widget parent);
  static VdwBuilderInterface RegisterVdwSearchCollectionInterface() { return {}; }
  const char* className() const override { return "VdwSearchCollection"; }

  /// The parent for members' widgets ("vdwSearchCollectionRC").
  [[nodiscard]] Widget rowParent() const { return rows_; }
  /// Appends a member; the caller keeps it alive while the collection lives.
  void addExp(VdwSearchExp* exp);
  /// Makes room for `n` members.
  void setNumExps(int n);
  [[nodiscard]] int numExps() const { return static_cast<int>(exps_.size()); }
  [[nodiscard]] VdwSearchExp* exp(int i) const { return exps_[static_cast<std::size_t>(i)]; }

  [[nodiscard]] FilterExpPtr getExp() override;
  void clear() override;
  void setSensitive(bool on) override;

 private:
  Widget rows_ = nullptr;
  std::vector<VdwSearchExp*> exps_;
};

/// One condition row for a column: a label, a comparison menu, a value field (or, for a
/// key-index column, a menu of its keys) and an and/or menu that opens a chained row of the
/// same column below it ("vdwSubSearch", made on first use). One chain uses one connective:
/// the rows below offer only the one chosen above.
class VdwVarSearch : public VdwSearchExp {
 public:
  VdwVarSearch(const char* name, Widget parent);
  ~VdwVarSearch() override;
  static std::unique_ptr<VdwVarSearch> CreateVdwVarSearch(const char* name, Widget parent);
  static VdwBuilderInterface RegisterVdwVarSearchInterface() { return {}; }
  const char* className() const override { return "VdwVarSearch"; }

  /// Numbers, key indexes and texts can be searched.
  [[nodiscard]] static bool supportsType(FilterKind kind);
  /// Sets the row up for `column`, with `label` shown before it: the comparisons its kind
  /// offers, its keys, and "Contains" to start with for a text. Called once.
  void setInfo(const FilterColumn& column, const std::string& label);
  void setInfo(const FilterColumn& column) { setInfo(column, column.name); }
  /// A chained row: the label is blank but keeps its room, so the fields line up.
  void setSubSearch();
  /// The width that the label's text needs.
  [[nodiscard]] Dimension naturalLabelWidth() const;
  /// Gives the label, and the labels of the rows chained below, this width, so that the rows
  /// of a panel line up.
  void setLabelWidth(Dimension width);

  /// Chooses a comparison (a CompareType), as its menu entry would.
  void setCompare(int compareType);
  /// Chooses a connective, as the and/or menu would.
  void setAndOr(AndOr choice);

  [[nodiscard]] FilterExpPtr getExp() override;
  void clear() override;

  [[nodiscard]] int compare_type() const { return compare_; }
  [[nodiscard]] AndOr and_or() const { return andOr_; }
  /// The row chained below, or null before one was opened.
  [[nodiscard]] VdwVarSearch* sub_search() const { return sub_.get(); }
  [[nodiscard]] Widget valueField() const { return value_; }
  [[nodiscard]] QwOptionMenu* compareMenu() const { return compareMenu_.get(); }
  [[nodiscard]] QwOptionMenu* indexMenu() const { return indexMenu_.get(); }
  [[nodiscard]] QwOptionMenu* andOrMenu() const { return andOrMenu_.get(); }
  [[nodiscard]] const FilterColumn& column() const { return column_; }

 private:
  void hideSubSearch();
  [[nodiscard]] ConditionRow collect() const;

  FilterColumn column_;
  int compare_ = kEqual;
  int indexPosition_ = 0;  // 0 is "<Ignored>"
  AndOr andOr_ = AndOr::Alone;
  Dimension labelWidth_ = 120;
  std::unique_ptr<VdwVarSearch> sub_;
  Widget line_ = nullptr, label_ = nullptr, value_ = nullptr;
  std::unique_ptr<QwOptionMenu> compareMenu_, indexMenu_, andOrMenu_;
  QwMenuItem* connective_[3] = {};  // the and/or menu's entries by AndOr
};

/// A list of a text column's distinct values; the picked ones are joined with OR, and picking
/// none or all means no condition. "Clear" and "Set All" pick none and all.
class VdwKeySelectionSearch : public VdwSearchExp {
 public:
  VdwKeySelectionSearch(const char* name, Widget parent);
  static std::unique_ptr<VdwKeySelectionSearch> CreateVdwKeySelectionSearch(const char* name,
                                                                            Widget parent);
  static VdwBuilderInterface RegisterVdwKeySelectionSearchInterface() { return {}; }
  const char* className() const override { return "VdwKeySelectionSearch"; }

  /// Shows `column`'s name and lists `values` ("?" stands for null), none picked.
  void setKeyColumn(const std::string& column, std::vector<std::string> values);
  [[nodiscard]] FilterExpPtr getExp() override;
  void clear() override { clearAll(); }
  /// Also hides the list while insensitive.
  void setSensitive(bool on) override;
  void clearAll();
  /// Picks every value, without telling the list's listeners.
  void setAll();

  [[nodiscard]] const std::string& key_column() const { return column_; }
  [[nodiscard]] Widget list() const { return list_; }

 private:
  std::string column_;
  std::vector<std::string> values_;
  Widget list_ = nullptr;
  Widget label_ = nullptr;
};
