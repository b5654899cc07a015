#pragma once
// The image save-as dialog: a file selection box with an option menu of the image formats that
// can be written (the suite's own first) and a choice between the whole window and its main
// area. Choosing a format changes a known suffix of the file name to the format's.
//
// The formats come from an ImageFormatDatabase, which the image layer provides. Choosing and
// renaming are plain code (`offeredFormats`, `replaceSuffix`), tested without a display.

#include <X11/Intrinsic.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qwframe/Component.h"
#include "platform/qwframe/Dialogs.h"
#include "widgets/BuilderInterface.h"

class QwOptionMenu;

struct ImageFormatEntry {
  std::string name;         // "ORV", "TIFF", ...
  std::string description;  // shown in the menu
  std::string suffix;       // default suffix, with its dot
  bool writable = false;
};

/// What the dialog needs of the image layer's format database.
class ImageFormatDatabase {
 public:
  virtual ~ImageFormatDatabase() = default;
  /// Every format, in the database's order.
  [[nodiscard]] virtual std::vector<ImageFormatEntry> formats() const = 0;
};

/// The formats offered, in menu order: the preferred names that exist and can be written, in
/// their order, then every other writable format in database order; never "YUV".
[[nodiscard]] std::vector<ImageFormatEntry> offeredFormats(const ImageFormatDatabase& database);
/// `file` with the first offered suffix that ends it replaced by `chosen`'s; unchanged when no
/// known suffix ends it.
[[nodiscard]] std::string replaceSuffix(const std::string& file,
                                        const std::vector<ImageFormatEntry>& offered,
                                        const ImageFormatEntry& chosen);

/// Two one-of-many toggles: the whole window (0, the start) or its main area (1).
class VdwImageAreaForm : public QwComponent {
 public:
  VdwImageAreaForm(const char* name, Widget parent);
  static std::unique_ptr<VdwImageAreaForm> CreateVdwImageAreaForm(const char* name, Widget parent);
  static VdwBuilderInterface RegisterVdwImageAreaFormInterface();
  const char* className() const override { return "VdwImageAreaForm"; }
  int imageArea = 0;
};

class VdwVizSaveAsFileselection : public QwFileSelectionDialog {
 public:
  VdwVizSaveAsFileselection(const char* name, const ImageFormatDatabase& database);
  ~VdwVizSaveAsFileselection() override;
  Widget createDialog(Widget parent) override;

  /// The chosen format; empty when none could be chosen.
  [[nodiscard]] const std::optional<ImageFormatEntry>& selectedFormat() const { return format_; }
  [[nodiscard]] int imageArea() const { return area_ ? area_->imageArea : 0; }
  [[nodiscard]] QwOptionMenu* formatMenu() const { return menu_.get(); }
  [[nodiscard]] VdwImageAreaForm* areaForm() const { return area_.get(); }
  /// The menu entry `index` was chosen.
  void setFormatButton(int index);

 private:
  const ImageFormatDatabase& database_;
  std::vector<ImageFormatEntry> offered_;
  std::optional<ImageFormatEntry> format_;
  std::unique_ptr<QwOptionMenu> menu_;
  std::unique_ptr<VdwImageAreaForm> area_;
};
