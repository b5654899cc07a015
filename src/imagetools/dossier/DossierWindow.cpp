// dossier's window mode.

// clang-format off
#include "imagetools/dossier/PrintInfo.h"  // the image layer before X, whose None macro breaks it
#include "imagetools/dossier/DossierWindow.h"
// clang-format on

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fmt/format.h"
#include "imagetools/startup/Startup.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Form.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"

namespace dossier {

namespace {

/// The text with its tabs expanded to stops of eight columns, as a terminal shows it.
std::string expandTabs(const std::string& text) {
  std::string out;
  std::size_t column = 0;
  for (char c : text) {
    if (c == '\t') {
      do out += ' ';
      while (++column % 8 != 0);
    } else {
      out += c;
      column = c == '\n' ? 0 : column + 1;
    }
  }
  return out;
}

std::vector<std::unique_ptr<QwSimpleWindow>> windows;

class DossierWindow : public QwSimpleWindow {
 public:
  DossierWindow(const std::string& text, const std::string& name)
      : QwSimpleWindow("dossierWindow"),
        form_(workArea(),
              qw::form::column("dossierForm",
                               {qw::form::text("pxqwinfoform", 18, 64).readOnlyText().growing()})) {
    addView(form_.root());
    qw::set(form_.root(), {{XmNwidth, Dimension(461)}, {XmNheight, Dimension(291)}});
    form_.setText("pxqwinfoform", expandTabs(text));
    std::string base = getTitle();
    if (base.empty() || base == this->name()) base = "Dossier";
    auto slash = name.rfind('/');
    setTitle(
        fmt::format("{}: {}", base, slash == std::string::npos ? name : name.substr(slash + 1)));
  }
  const char* className() const override { return "DossierWindow"; }
  void handleWmDeleteMessage() override {
    hide();
    // Destroyed after the current event, which is still this window's.
    XtAppAddTimeOut(
        theApplication->context(), 0,
        [](XtPointer self, XtIntervalId*) {
          // Windows of the program's list go, and the last one ends dossier; one made
          // otherwise (lumen's Info window) is its owner's and stays hidden.
          if (std::erase_if(windows, [self](auto& w) { return w.get() == self; }) > 0 &&
              windows.empty())
            theApplication->quit();
        },
        this);
  }

 private:
  qw::form::Form form_;
};

}  // namespace

base::Result<std::unique_ptr<QwSimpleWindow>> openDossierWindow(const std::string& name) {
  auto file = pictora::ImageFile::open(name);
  if (!file) return base::fail("Could not open image file:\n", name);
  return std::unique_ptr<QwSimpleWindow>(std::make_unique<DossierWindow>(
      printInfo(file.value(), name, name.find(':') != std::string::npos, true), name));
}

int runWindows(int argc, char** argv) {
  QwApp::setFallbacks({"*keyboardFocusPolicy: explicit", "*dossierWindow*title:  Dossier",
                       "*dossierWindow*iconName:  Dossier"});
  QwApp app("Dossier");
  // "-gu" chooses window mode as "-gui" does.
  int kept = 1;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) != "-gu") argv[kept++] = argv[i];
  argc = kept;
  imagetools::Flags flags({"gui", "nofork", "verbose"});
  flags.parse(argc, argv);
  app.openOrExit(argc, argv);
  flags.readResources(app);
  if (app.argc() < 2) {
    fmt::print("Usage: {} [-gui -verbose] <imgfiles>\n", argv[0]);
    return 1;
  }
  imagetools::detachUnless(flags["nofork"]);
  std::string errors;
  for (int i = 1; i < app.argc(); ++i) {
    auto window = openDossierWindow(app.argv(i));
    if (!window) {
      errors += window.message() + "\n";
      continue;
    }
    windows.push_back(std::move(window.value()));
    windows.back()->show();
  }
  if (windows.empty()) {
    // Nothing to show: the reasons go where the user started the program.
    std::fputs(errors.c_str(), stdout);
    return 1;
  }
  if (!errors.empty()) getTheErrorDialog()->post(errors);
  app.run();
  windows.clear();
  return 0;
}

}  // namespace dossier
