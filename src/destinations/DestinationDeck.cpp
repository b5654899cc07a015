#include "destinations/DestinationDeck.h"

#include <Xm/Form.h>

#include "destinations/Panels.h"
#include "destinations/RunProtocol.h"
#include "platform/qwframe/Xt.h"

namespace destinations {

namespace {

/// The mining tab's page until a mining frame is given.
class EmptyMiningPage : public MiningPage {
 public:
  EmptyMiningPage(Widget parent, const char* name)
      : base_(qw::make(xmFormWidgetClass, name, parent)) {}
  [[nodiscard]] Widget baseWidget() const override { return base_; }
  void setParent(vd::FormHost*, DeckHost*) override {}
  int update_parent_table() override { return 0; }
  void read(DeckReading&) const override {}
  void restore(const jobs::VdDataDest&) override {}
  void changeServer() override {}

 private:
  Widget base_;
};

const char* displayNameOf(const std::string& program) {
  for (const VizTool& t : vizTools())
    if (t.record != ToolRecord::plain && program == t.program) return t.display;
  return nullptr;
}

}  // namespace

DataDestinationTabbedDeck::DataDestinationTabbedDeck(const char* name, Widget parent,
                                                     const MiningPageFactory& mining)
    : QwTabbedDeck(name, parent) {
  viz_ = std::make_unique<VizToolDestPanel>("useVizToolForm1", pageParent());
  viz_->show();
  mining_ = mining ? mining(pageParent(), "mining_frame")
                   : std::make_unique<EmptyMiningPage>(pageParent(), "mining_frame");
  file_ = std::make_unique<DataFileDestPanel>("dataFileDestPanel", pageParent());
  file_->show();
  registerChild(viz_->baseWidget(), "Visual Tool");
  registerChild(mining_->baseWidget(), "Data Mining");
  registerChild(file_->baseWidget(), "Data File");
  selectTab(0);
}

DataDestinationTabbedDeck::~DataDestinationTabbedDeck() = default;

void DataDestinationTabbedDeck::setParent(vd::FormHost* form, DeckHost* deck) {
  form_ = form;
  viz_->setParent(form, deck);
  mining_->setParent(form, deck);
  file_->setParent(form, deck);
}

void DataDestinationTabbedDeck::setParent(vd::FormHost* form, std::unique_ptr<DeckHost> deck) {
  ownedHost_ = std::move(deck);
  setParent(form, ownedHost_.get());
}

void DataDestinationTabbedDeck::change_selected() { logStep(form_); }

int DataDestinationTabbedDeck::update_parent_table() {
  const int dropped = viz_->update_parent_table();
  mining_->update_parent_table();
  file_->update_parent_table();
  return dropped;
}

DeckReading DataDestinationTabbedDeck::read() const {
  DeckReading r;
  const int tab = selectedTab();
  if (tab < 0 || tab > 2) return r;
  r.tab = static_cast<DeckTab>(tab);
  const VizToolModel& viz = viz_->model;
  r.tool_name = viz.toolName();
  if (viz.tool().record != ToolRecord::plain) r.tool_options = viz.currentOptions();
  mining_->read(r);
  r.server_file = file_->model.serverFile;
  r.client_path = file_->model.clientName;
  r.server_name = file_->model.serverName;
  return r;
}

int DataDestinationTabbedDeck::restore(const jobs::VdDataDest& destination) {
  using jobs::dest_kind;
  switch (destination.kind) {
    case dest_kind::CLIENT_FILE_DEST:
    case dest_kind::SERVER_FILE_DEST:
      selectTab(static_cast<int>(DeckTab::dataFile));
      file_->restore(destination.kind == dest_kind::SERVER_FILE_DEST,
                     destination.file_name.value_or(""));
      return 0;
    case dest_kind::RECORD_VIEWER_DEST:
    case dest_kind::TEXT_VIEWER_DEST:
      setSelectedTool("Record Viewer");
      return 0;
    case dest_kind::STATS_DEST:
      setSelectedTool("Tallyview");
      return 0;
    case dest_kind::TOOL_DEST:
      if (destination.tool_options) {
        if (const char* display = displayNameOf(destination.tool_options->GetToolName())) {
          setSelectedTool(display);
          return viz_->restore(*destination.tool_options);
        }
      }
      break;
    case dest_kind::ASSOC_DEST:
      break;
  }
  selectTab(static_cast<int>(DeckTab::mining));
  mining_->restore(destination);
  return 0;
}

void DataDestinationTabbedDeck::setFilesStale() { viz_->model.setFilesStale(); }

void DataDestinationTabbedDeck::changeServer() { mining_->changeServer(); }

void DataDestinationTabbedDeck::setSelectedTool(const std::string& tool_name) {
  selectTab(static_cast<int>(DeckTab::visualTool));
  viz_->setSelectedTool(tool_name);
}

std::unique_ptr<DataDestinationTabbedDeck> makeDestinationDeck(Widget parent,
                                                               const MiningPageFactory& mining) {
  auto deck = std::make_unique<DataDestinationTabbedDeck>("dataDestination", parent, mining);
  deck->show();
  return deck;
}

}  // namespace destinations
