#pragma once
// The destination deck under the central form: three tabs, the visual-tool panel, the mining
// page and the data-file panel. The deck notices tab changes (the logging step) and is the one
// way the central form reaches the panels (the DestinationDeck port).
//
// The mining page is made by a factory that the deck's maker is given, so the mining frame
// lives in files of its own; without one the tab holds an empty page.
//
//   auto deck = destinations::makeDestinationDeck(parentWidget, makeMiningFrame);
//   deck->setParent(&form, &form);   // the central form, as FormHost and DeckHost

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>

#include "destinations/DeckHost.h"
#include "destinations/DeckPort.h"
#include "platform/qwframe/Deck.h"
#include "widgets/FormHost.h"

namespace destinations {

class VizToolDestPanel;
class DataFileDestPanel;

/// The mining tab's page, as the deck sees it.
class MiningPage {
 public:
  virtual ~MiningPage() = default;
  [[nodiscard]] virtual Widget baseWidget() const = 0;
  /// Set once by the central form; null until then.
  virtual void setParent(vd::FormHost* form, DeckHost* deck) = 0;
  /// The classifier, association and mining-deck refreshes, in that order.
  virtual int update_parent_table() = 0;
  /// Fills the mining members of the reading (the mining tab, rule name and items).
  virtual void read(DeckReading& reading) const = 0;
  /// Takes a loaded association or classifier destination.
  virtual void restore(const jobs::VdDataDest& destination) = 0;
  virtual void changeServer() = 0;
};

/// Makes the mining page as a child of `parent` with the widget name `name`.
using MiningPageFactory =
    std::function<std::unique_ptr<MiningPage>(Widget parent, const char* name)>;

class DataDestinationTabbedDeck : public QwTabbedDeck, public DestinationDeck {
 public:
  DataDestinationTabbedDeck(const char* name, Widget parent, const MiningPageFactory& mining);
  ~DataDestinationTabbedDeck() override;
  const char* className() const override { return "DataDestinationTabbedDeck"; }

  /// The central form, as both of its ports; set once.
  void setParent(vd::FormHost* form, DeckHost* deck);
  /// The same, the deck keeping the second port.
  void setParent(vd::FormHost* form, std::unique_ptr<DeckHost> deck);

  int update_parent_table() override;
  [[nodiscard]] DeckReading read() const override;
  int restore(const jobs::VdDataDest& destination) override;
  void setFilesStale() override;
  void changeServer() override;
  void setSelectedTool(const std::string& tool_name) override;
  [[nodiscard]] Widget baseWidget() const override { return QwTabbedDeck::baseWidget(); }

  [[nodiscard]] VizToolDestPanel& vizToolPanel() const { return *viz_; }
  [[nodiscard]] DataFileDestPanel& dataFilePanel() const { return *file_; }
  [[nodiscard]] MiningPage& miningPage() const { return *mining_; }

 protected:
  void change_selected() override;

 private:
  vd::FormHost* form_ = nullptr;
  std::unique_ptr<DeckHost> ownedHost_;
  std::unique_ptr<VizToolDestPanel> viz_;
  std::unique_ptr<MiningPage> mining_;
  std::unique_ptr<DataFileDestPanel> file_;
};

/// The deck as the central form's layout makes it, named "dataDestination".
[[nodiscard]] std::unique_ptr<DataDestinationTabbedDeck> makeDestinationDeck(
    Widget parent, const MiningPageFactory& mining = {});

}  // namespace destinations
