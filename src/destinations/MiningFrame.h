#pragma once
// The mining page of the destination deck: a frame holding a deck of three pages, the
// association panel, the classifier panel and the page that finds important columns. The
// panels show their models (AssocModel, ClassifierModel) and run through the run protocol; the
// viewers that a run starts go through a starter that tests replace.
//
//   auto deck = destinations::makeDestinationDeck(parent, destinations::makeMiningFrame);
//
// The classifier settings dialog is handed in (`ClassifierSettings`); without one the panel's
// settings button stays insensitive.

#include <Xm/Xm.h>  // first: its Status macro must meet base/Result.h after it

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "destinations/AssocModel.h"
#include "destinations/ClassifierModel.h"
#include "destinations/DestinationDeck.h"
#include "destinations/VizToolModel.h"
#include "platform/qwframe/Component.h"
#include "platform/qwframe/Deck.h"
#include "platform/qwframe/Form.h"

class QwOptionMenu;
class VdwCascadeMenu;

namespace destinations {

/// Posts the classifier settings for `record` with the weight candidates and the chosen one;
/// true after OK with the values taken. `from_run`: asked from the run's warning, no Cancel.
using ClassifierSettings = std::function<bool(tooloptions::ClassifyOptions& record,
                                              const std::vector<std::string>& weights,
                                              std::size_t weight_index, bool from_run)>;

class AssocDestPanel : public QwComponent {
 public:
  AssocDestPanel(const char* name, Widget parent);
  ~AssocDestPanel() override;
  const char* className() const override { return "AssocDestPanel"; }

  AssocModel model;
  VizToolModel::Starter starter = startInBackground;
  /// Existing binary transaction files, handed to the search options dialog; nothing lists
  /// them yet, so it stays empty.
  std::vector<std::string> bin_files;

  void setParent(vd::FormHost* form, DeckHost* deck);
  void update_parent_table();
  /// The rule search's and the rule viewer's options dialogs; OK logs the session.
  void assoc_options_callback();
  void antecedo_options_callback();
  void assoc_convert_options_callback();
  void antecedo_mappings_callback();
  void run_antecedo_callback();
  [[nodiscard]] std::string ruleName() const;
  void setRuleName(const std::string& name);
  /// A loaded session's items, so that running or saving it again keeps them; a definition
  /// whose names no longer match the current table's columns leaves the default.
  void restoreItems(const jobs::VdDataDest& destination);

  [[nodiscard]] qw::form::Form& form() const { return *form_; }

 private:
  vd::FormHost* host_ = nullptr;
  DeckHost* deck_ = nullptr;
  std::unique_ptr<qw::form::Form> form_;
};

class ClassifierDestPanel : public QwComponent {
 public:
  ClassifierDestPanel(const char* name, Widget parent);
  ~ClassifierDestPanel() override;
  const char* className() const override { return "ClassifierDestPanel"; }

  VizToolModel::Starter starter = startInBackground;
  /// The settings dialog; none leaves its button insensitive.
  void setSettings(ClassifierSettings settings);

  void setParent(vd::FormHost* form, DeckHost* deck);
  void update_parent_table();
  void update_classify_options();
  void change_label_callback();
  void change_algorithm_callback(int index);
  void change_mode_callback(int index);
  void classifier_options_callback();
  void create_classifier_callback();
  /// A loaded session's record: its label, the weights for it, its mode and inducer.
  void showRecord();

  [[nodiscard]] ClassifierModel* model() const { return model_.get(); }
  [[nodiscard]] VdwCascadeMenu& labelMenu() const { return *labels_; }
  [[nodiscard]] QwOptionMenu& modeMenu() const { return *modes_; }
  [[nodiscard]] QwOptionMenu& inducerMenu() const { return *inducers_; }
  [[nodiscard]] qw::form::Form& form() const { return *form_; }

 private:
  void refresh();
  vd::FormHost* host_ = nullptr;
  DeckHost* deck_ = nullptr;
  std::unique_ptr<ClassifierModel> model_;
  ClassifierSettings settings_;
  bool from_run_ = false;
  std::unique_ptr<VdwCascadeMenu> labels_;
  std::unique_ptr<QwOptionMenu> inducers_;
  std::unique_ptr<QwOptionMenu> modes_;
  std::unique_ptr<qw::form::Form> form_;
};

class MiningDeck : public QwTabbedDeck {
 public:
  MiningDeck(const char* name, Widget parent);
  ~MiningDeck() override;
  const char* className() const override { return "MiningDeck"; }

  void setParent(vd::FormHost* form, DeckHost* deck);
  void update_parent_table();
  void find_important_callback();
  /// Posts the column-importance dialog for the current table.
  void do_advanced_mode();
  void setButtonsSensitive(bool on);

  [[nodiscard]] AssocDestPanel& assocPanel() const { return *assoc_; }
  [[nodiscard]] ClassifierDestPanel& classifierPanel() const { return *classifier_; }
  [[nodiscard]] VdwCascadeMenu& labelMenu() const { return *labels_; }
  [[nodiscard]] qw::form::Form& importantPage() const { return *page_; }

 protected:
  void change_selected() override;

 private:
  vd::FormHost* host_ = nullptr;
  DeckHost* deck_ = nullptr;
  std::unique_ptr<AssocDestPanel> assoc_;
  std::unique_ptr<ClassifierDestPanel> classifier_;
  std::unique_ptr<VdwCascadeMenu> labels_;
  std::unique_ptr<qw::form::Form> page_;
  std::optional<std::string> last_table_name_;
};

/// The mining tab's page: a frame around the mining deck.
class MiningFrame : public MiningPage {
 public:
  MiningFrame(Widget parent, const char* name);
  ~MiningFrame() override;
  [[nodiscard]] Widget baseWidget() const override { return frame_; }
  void setParent(vd::FormHost* form, DeckHost* deck) override;
  int update_parent_table() override;
  void read(DeckReading& reading) const override;
  void restore(const jobs::VdDataDest& destination) override;
  void changeServer() override {}
  [[nodiscard]] MiningDeck& deck() const { return *deck_; }

 private:
  Widget frame_ = nullptr;
  std::unique_ptr<MiningDeck> deck_;
};

/// The factory that the destination deck takes.
[[nodiscard]] std::unique_ptr<MiningPage> makeMiningFrame(Widget parent, const char* name);
/// The same with the classifier settings dialog handed to the classifier panel.
[[nodiscard]] MiningPageFactory miningFrameWith(ClassifierSettings settings);

}  // namespace destinations
