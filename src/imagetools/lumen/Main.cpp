// lumen: the interactive image viewer. Every argument left after the toolkit's options and
// lumen's own is an image file; each opens in a window of its own, or all in one with -compare.
// With -exitOnError a file that cannot be opened ends the program with status 1. -usePopup puts
// the menus in a popup menu on the third button; -noBorders also leaves out the window
// manager's decorations.

#include <cstdio>
#include <vector>

#include "base/SignalCleanup.h"
#include "base/StandardStreams.h"
#include "base/Version.h"
#include "imagetools/lumen/LumenWindow.h"
#include "imagetools/startup/Startup.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"

namespace {

const std::vector<std::string> kFallbacks = {
    "*usePalettes:     all",
    "*orvMode:        true",
    "*useRichFileBox: true",
    "*keyboardFocusPolicy: explicit",
    "*mainWindow*title:  Lumen",
    "*processWindow*title:  Lumen: Process",
    "*frameControlsWindow*title:  Lumen: Frame",
    "*allowShellResize: true",
    "*mainWindow*iconName:  Lumen",
    "*fileSelectionDialog_popup*dialogTitle:  Lumen: Select File",
    "*areaDialog_popup*dialogTitle:  Lumen: Save",
    "*SaveDialog_popup*dialogTitle:  Lumen: Save As",
    "*AttrDialog_popup*dialogTitle:  Lumen: Set Attributes",
    "*colorChooserDialog_popup*dialogTitle:  Lumen: Choose Color",
    // The toolkit's colour chooser is a shell of this name, titled by its own resource.
    "*colorChooser_popup.title:  Lumen: Choose Color",
    "*printDialog*title:  Lumen: Print",
    "*printDialog*iconName:  Lumen: Print",
    "*dossierWindow*title:  Lumen: Info",
    "*dossierWindow*iconName:  Lumen: Info",
    "*imageDetailWindow*title:  Lumen: Detail",
    "*imageDetailWindow*iconName:  Lumen: Detail",
    "*histogramWindow*title:  Lumen: Histogram",
    "*histogramWindow*iconName:  Lumen: Histogram",
    "*highlightThickness: 0",
};

}  // namespace

int main(int argc, char** argv) {
  if (!base::openClosedStandardStreams()) return 1;
  base::cleanUpOnSignals();  // an interrupted save leaves no new file beside the image
  QwApp::setFallbacks(kFallbacks);
  QwApp app("Lumen");
  app.setVersionString(getVersionString());
  imagetools::Flags flags({"noBorders", "usePopup", "exitOnError", "nofork", "compare"});
  imagetools::startWindowed(app, argc, argv, flags);

  std::vector<lumen::OpenedImage> images;
  std::string errors;
  for (int i = 1; i < app.argc(); ++i) {
    auto image = lumen::openImageFile(app.argv(i));
    if (image) {
      images.push_back(std::move(image.value()));
      continue;
    }
    if (flags["exitOnError"]) {
      std::fprintf(stderr, "%s: %s\n", app.name().c_str(), image.message().c_str());
      return 1;
    }
    errors += image.message() + "\n";
  }
  lumen::WindowFlags windowFlags{flags["noBorders"], flags["usePopup"]};
  if (flags["compare"] || images.empty()) {
    lumen::LumenWindow::create(std::move(images), windowFlags);
  } else {
    for (auto& image : images) {
      std::vector<lumen::OpenedImage> one;
      one.push_back(std::move(image));
      lumen::LumenWindow::create(std::move(one), windowFlags);
    }
  }
  if (!errors.empty()) getTheErrorDialog()->post(errors);
  app.run();
  lumen::LumenWindow::all().clear();
  return 0;
}
