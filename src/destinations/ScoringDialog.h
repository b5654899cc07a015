#pragma once
// ScoringDialog: the scoring dialog, over ScoringModel. The server's classifiers stand in one
// list, the chosen one's input columns in another (those the table lacks highlighted), and three
// tabs say what to do with it: Apply adds the column it computes (OK ends the posting with the
// apply-classifier operation's parameters), Test and Fit run it on the central form's history
// (OK runs, and the dialog stays up for the next run). The runs start their viewers in the
// background through `starter`, which tests replace.
//
//   destinations::ScoringDialog dialog(host, start, {}, destinations::scoringServer(host));
//   if (dialog.run(host.dialogParent())) use(*dialog.result);

#include <Xm/Xm.h>  // first: its Status macro must meet base/Result.h after it

#include <memory>
#include <optional>

#include "destinations/ScoringModel.h"
#include "destinations/VizToolModel.h"
#include "history/TableOp.h"
#include "widgets/FormHost.h"
#include "widgets/ParamDialog.h"

class QwTabbedDeck;
class VdwCascadeMenu;

namespace destinations {

/// The server road of the dialog: the central form's connection, looked up at each request.
[[nodiscard]] ScoringServer scoringServer(vd::FormHost& host);

class ScoringDialog : public vd::ParamDialog {
 public:
  /// `table`: the schema the new column would join (the current table, or the start of the
  /// operation being edited); the runs go through `form`.
  ScoringDialog(vd::FormHost& form, client::VdTable table, ScoringModel::Preset preset,
                ScoringServer server);
  ~ScoringDialog() override;

  ScoringModel model;
  VizToolModel::Starter starter = startInBackground;
  /// After an accepted posting: what the new column is.
  std::optional<ScoringResult> result;

  /// 0 the main form, 1 to 3 the Apply, Test and Fit tabs.
  [[nodiscard]] qw::form::Form& page(int index) const;
  [[nodiscard]] QwTabbedDeck& deck() const { return *deck_; }
  [[nodiscard]] VdwCascadeMenu& labelValueMenu() const { return *menus_[0]; }
  [[nodiscard]] VdwCascadeMenu& testWeightMenu() const { return *menus_[1]; }
  [[nodiscard]] VdwCascadeMenu& liftMenu() const { return *menus_[2]; }
  [[nodiscard]] VdwCascadeMenu& fitWeightMenu() const { return *menus_[3]; }

 private:
  qw::form::Node layout() override;
  void filled() override;
  bool accept() override;
  void show();
  void report(const std::vector<std::string>& messages);
  void readFields();
  void classifier_selection_callback();
  void selectDeck(int tab);
  void do_testClassifier();
  void do_fitDataToClassifier();
  /// Runs the history into the local record under `name`, output into `text`; true on success.
  bool runHistory(tooloptions::ClassifyOptions& record, const std::string& name, Widget text);

  vd::FormHost& host_;
  ScoringModel::Preset preset_;
  ScoringServer server_;
  bool updating_ = false;
  std::unique_ptr<QwTabbedDeck> deck_;
  std::unique_ptr<qw::form::Form> apply_, test_, fit_;
  std::unique_ptr<VdwCascadeMenu> menus_[4];
};

/// The scoring dialog as the apply-classifier builder posts it: on `start`, filled from
/// `editing` when given; the operation the user accepted, or none.
[[nodiscard]] std::optional<history::table_op> postScoringDialog(vd::FormHost& host,
                                                                 const client::VdTable& start,
                                                                 const history::table_op* editing);

}  // namespace destinations
