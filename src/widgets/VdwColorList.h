#pragma once
// VdwColorList: edits an ordered list of colours whose value is a text. A row of swatches with
// buttons to add, delete and move colours, and arrows that scroll the row when it holds more
// swatches than it shows; pressing a swatch opens the colour chooser of the list's shell, which
// then edits that swatch while the user drags. A list under the same shell that takes the chooser
// clears the other's selection.
//
// The value text is parsed by `parseColorList` and rebuilt by `formatColorList` (plain code,
// below). Limits are kept through the sensitivity of Add and Delete; setValue takes any number.

#include <X11/Intrinsic.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qwframe/Component.h"
#include "widgets/BuilderInterface.h"

class QwColorChooserDialog;

/// Items of a colour list text: a double-quoted item runs to the next quote (or the end); any
/// other runs to a blank, tab or comma. A comma between items may stand with blanks around it;
/// two commas in a row give an empty item.
[[nodiscard]] std::vector<std::string> parseColorList(std::string_view text);
/// Joins colour texts: by default each in double quotes with one blank between them.
[[nodiscard]] std::string formatColorList(const std::vector<std::string>& colors, bool quote,
                                          bool comma);

class VdwColorList : public QwComponent {
 public:
  VdwColorList(const char* name, Widget parent);
  ~VdwColorList() override;
  static std::unique_ptr<VdwColorList> CreateVdwColorList(const char* name, Widget parent);
  static VdwBuilderInterface RegisterVdwColorListInterface();
  const char* className() const override { return "VdwColorList"; }
  /// What the chooser's Help shows, unless the user's resources give another text.
  [[nodiscard]] static const char* chooserHelpText();

  void setValue(const std::string& text);
  [[nodiscard]] std::string getValue() const;
  void setQuoteResults(bool on) { quote_ = on; }
  void setCommaResults(bool on) { comma_ = on; }
  void setMaxColors(int n);
  void setMinColors(int n);

  /// Button actions. Add appends white, selects it and opens the chooser on it; Delete drops
  /// the selected colour and leaves nothing selected.
  void addColor();
  void deleteColor();
  void leftColor();
  void rightColor();

  /// Selects entry `index` (-1 for none); with `post`, opens the chooser on it.
  void select(int index, bool post);
  [[nodiscard]] int selected() const { return selected_; }
  [[nodiscard]] int count() const { return static_cast<int>(entries_.size()); }
  [[nodiscard]] Widget swatch(int index) const;
  /// Sets entry `index` to the 8-bit colour, as the chooser does while the user drags.
  void changeColor(int index, int red, int green, int blue);
  [[nodiscard]] bool singleColorMode() const { return single_; }
  /// The chooser of this list's shell, shared by the lists under it; made on first use and
  /// destroyed with the shell.
  [[nodiscard]] QwColorChooserDialog* chooser() const;

  /// The scroll arrows' actions: hide the first shown swatch, or show the last hidden one.
  void scrollLeft();
  void scrollRight();
  /// Shows or hides the arrows as the row overflows; done on every change and on mapping.
  void checkScrollers();
  [[nodiscard]] bool scrolling() const { return scrolling_; }
  /// The number of leading swatches scrolled out of view.
  [[nodiscard]] int hiddenCount() const { return hidden_; }
  [[nodiscard]] bool overflows() const;

 private:
  struct Entry {
    std::string text;
    int red = 255, green = 255, blue = 255;
    bool allocated = false;
    Pixel pixel = 0;
    Widget swatch = nullptr;
  };
  void append(const std::string& text);
  void makeSwatch(Entry& entry);
  void freeColors();
  void restack();
  /// The buttons' sensitivity from the selection and the limits; then the arrows and the
  /// single-colour mode.
  void updateSensitivity();
  void checkSingleColorMode();
  void paint(Entry& entry);
  void applyHidden();
  void hideScrollers();
  void makeSelectionVisible();

  std::vector<Entry> entries_;
  int selected_ = -1;
  bool quote_ = true;
  bool comma_ = false;
  int max_ = 0;
  int min_ = 0;
  bool single_ = false;
  Dimension frameShadow_ = 2;
  Widget frame_ = nullptr, row_ = nullptr;
  Widget add_ = nullptr, delete_ = nullptr, left_ = nullptr, right_ = nullptr;
  Widget scrollLeft_ = nullptr, scrollRight_ = nullptr;
  bool scrolling_ = false;
  int hidden_ = 0;
};
