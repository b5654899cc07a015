#pragma once
// The fixture of the window tests: veldrun's main window over a copy of the example sales, in a
// working directory of its own, with the real table-operation dialogs.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "mainwin/FormFrontend.h"
#include "mainwin/VeldrunMainWindow.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"
#include "tabledialogs/Builders.h"
#include "widgets/OpenDialogs.h"

class SalesWindow : public ::testing::Test {
 protected:
  testing_support::Scratch home, work, server;
  testing_support::GuiDriver driver;
  std::unique_ptr<mainwin::VeldrunMainWindow> window;

  /// The home, a copy of the sales example as the working directory and, with
  /// `serverOfTheBuild`, the build's server with a server directory of the test's own.
  void enterSalesWork(bool serverOfTheBuild) {
    namespace fs = std::filesystem;
    testing_support::guiApp();
    startDir_ = fs::current_path().string();
    ::setenv("HOME", home.path().c_str(), 1);
    if (serverOfTheBuild) {
      ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
               1);
      ::setenv("FERRANT_HOME", server.path().c_str(), 1);
    }
    for (const char* f : {"sales.schema", "sales.data"})
      fs::copy_file(testing_support::sourceDir() + "/examples/sales/" + f, work.file(f));
    fs::current_path(work.path());
    mainwin::FormFrontend::install();
  }
  /// Parts whose table-operation dialogs are the real ones.
  static mainwin::FormParts realOperations() {
    mainwin::FormParts parts;
    parts.operations = [](vd::FormHost& host) -> std::unique_ptr<tabledialogs::OperationDialogs> {
      return std::make_unique<tabledialogs::TableDialogs>(host);
    };
    return parts;
  }
  /// Makes the window of `parts` and waits until it shows.
  void showWindow(mainwin::FormParts parts) {
    window = std::make_unique<mainwin::VeldrunMainWindow>("veldrun", std::move(parts));
    window->show();
    ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(window->baseWidget()); }));
  }
  /// Makes the sales schema the form's table.
  void openSales() {
    client::VdTableInfo info = form().connection().GetClientFileInfo(work.file("sales.schema"));
    form().change_table(&info);
  }
  void TearDown() override {
    driver.finish();
    unpostAllDialogs();
    window.reset();
    std::filesystem::current_path(startDir_);
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }

  mainwin::TopLevelFormClass& form() { return window->form(); }
  Widget panel(const char* name) { return window->layout().operationPanel()[name]; }
  bool up(const std::string& path) { return driver.shown(path); }
  void shoot(const std::string& path, const std::string& file) {
    // The last changes painted first (without serving the queued steps).
    XmUpdateDisplay(driver.find(path));
    std::filesystem::create_directories(testing_support::helper("screenshots"));
    EXPECT_TRUE(
        driver.screenshot(driver.find(path), testing_support::helper("screenshots/" + file)));
  }

 private:
  std::string startDir_;
};
