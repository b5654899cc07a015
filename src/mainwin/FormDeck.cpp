/*
 * Builds the factory that makes the central form's destination deck, and adapts that form to the
 * interface through which the deck's panels reach it. Panel requests pass through the adapter
 * straight to the form's own state.
 */
#include "mainwin/FormDeck.h"

#include "base/Messages.h"
#include "destinations/DestinationDeck.h"
#include "mainwin/TopLevelFormClass.h"

namespace mainwin {

namespace {

/// The central form as the panels' DeckHost.
class FormDeckHost : public destinations::DeckHost {
 public:
  FormDeckHost(TopLevelFormClass& form, std::function<void(TopLevelFormClass&)> statistics)
      : form_(form), statistics_(std::move(statistics)) {}
  void clearFutureHistory() override { form_.ClearFutureHistory(); }
  [[nodiscard]] std::vector<int> selectedColumns() const override {
    return form_.GetSelectedCols();
  }
  [[nodiscard]] std::optional<std::string> sessionName() const override {
    return form_.session_name;
  }
  void clearSourceAsIs() override { form_.source_as_is = false; }
  void openStatistics() override {
    // Calling an empty std::function would throw, so a missing opener is tested for here.
    if (statistics_)
      statistics_(form_);
    else
      reportError("The statistics window is not part of this program.");
  }

 private:
  // Not owned: the form must outlive the deck that is handed this adapter.
  TopLevelFormClass& form_;
  std::function<void(TopLevelFormClass&)> statistics_;
};

}  // namespace

decltype(FormParts::deck) destinationDeckPart(
    destinations::MiningPageFactory mining,
    std::function<void(TopLevelFormClass& form)> openStatistics) {
  // Captured by value, because the factory runs after this function's parameters are gone.
  return [mining, openStatistics](
             Widget parent, vd::FormHost& host) -> std::unique_ptr<destinations::DestinationDeck> {
    auto deck = destinations::makeDestinationDeck(parent, mining);
    // With any other kind of FormHost the cast gives null, and the deck is returned without a
    // parent or DeckHost being set here.
    if (auto* form = dynamic_cast<TopLevelFormClass*>(&host))
      deck->setParent(form, std::make_unique<FormDeckHost>(*form, openStatistics));
    return deck;
  };
}

}  // namespace mainwin
