// The login dialog: the password mask as plain code, then the dialog under Xvfb, typed into and
// clicked as a person would, reached through the message layer's login question.

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "base/Messages.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "widgets/DialogFrontend.h"
#include "widgets/DialogHelp.h"
#include "widgets/LoginDialog.h"
#include "widgets/OpenDialogs.h"
#include "widgets/PasswordMask.h"

// clang-format off
#include <Xm/TextF.h>
// clang-format on

namespace {

using testing_support::GuiDriver;
using widgets::PasswordMask;

TEST(PasswordMask, HoldsWhatIsTypedAndShowsOneStarPerCharacter) {
  struct Step {
    std::size_t start, end;
    std::string inserted;
    bool accept;
    std::string shown;
    std::string held;
  };
  const Step steps[] = {
      {0, 0, "a", true, "*", "a"},    {1, 1, "b", true, "*", "ab"}, {2, 2, "c", true, "*", "abc"},
      {1, 2, "x", true, "*", "axc"},   // a selected character is replaced
      {2, 3, "", true, "", "ax"},      // backspace
      {2, 2, "ß", true, "*", "axß"},   // two bytes, one character: typed, not pasted
      {2, 3, "", true, "", "ax"},      // and deleted as one character
      {2, 2, "pq", false, "", "ax"},   // a paste is refused
      {0, 2, "**", true, "**", "ax"},  // the field's own display of the held text passes
      {0, 0, "", true, "", "ax"},      // an empty change
      {5, 7, "", false, "", "ax"},     // nothing there to delete
      {0, 2, "", true, "", ""},
  };
  PasswordMask mask;
  for (const Step& s : steps) {
    PasswordMask::Verdict v = mask.change({s.start, s.end, s.inserted});
    EXPECT_EQ(v.accept, s.accept) << s.inserted << " at " << s.start;
    if (v.accept) {
      EXPECT_EQ(v.shown, s.shown) << s.inserted;
    }
    EXPECT_EQ(mask.clear(), s.held) << s.inserted << " at " << s.start;
  }
  // A preset of any length is held whole (it comes from an owner-only file, up to 4 KB).
  std::string longPreset(4000, 'k');
  EXPECT_EQ(mask.preset(longPreset), std::string(4000, '*'));
  EXPECT_EQ(mask.clear(), longPreset);
  EXPECT_EQ(mask.preset("pä:ss"), "*****");
}

class Login : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogFrontend::install();
    open_dialogs.clear();
  }
  void TearDown() override {
    driver.finish();
    unpostAllDialogs();
  }
  void shoot(Widget w, const std::string& file) {
    std::filesystem::create_directories(testing_support::helper("screenshots"));
    ASSERT_TRUE(driver.screenshot(w, testing_support::helper("screenshots/" + file)));
  }
  std::string fieldText(const char* name) {
    char* s = XmTextFieldGetString(driver.find(name));
    std::string out = s;
    XtFree(s);
    return out;
  }
  GuiDriver driver;
};

TEST_F(Login, TypingEditingAndPastingThePasswordShowOnlyStars) {
  LoginDialog dialog("ServerLoginDialog");
  dialog.prompt = "Enter server name, login name and password:";
  dialog.server_caption = "Server name:";
  dialog.server_name = "localhost";
  dialog.login_name = "anna";
  std::string shown;
  const char* field = "ServerLoginDialog*password_textfield";
  // Keys arrive through the event loop: each step waits for the one before to land.
  driver.when([&] { return driver.shown(field); },
              [&] {
                EXPECT_FALSE(driver.shown("ServerLoginDialog*dBMS_optionMenu1"));
                // The dialog says what to type for the server on this computer.
                EXPECT_TRUE(driver.shown("ServerLoginDialog*localHint"));
                std::string hint = qw::getLabel(driver.find("ServerLoginDialog*localHint"));
                EXPECT_NE(hint.find("localhost"), std::string::npos) << hint;
                EXPECT_NE(hint.find("login name"), std::string::npos) << hint;
                EXPECT_TRUE(driver.focus(driver.find(field)));
                driver.type("abc");
              });
  driver.when([&] { return dialog.hiddenPassword() == "abc"; },
              [&] {
                driver.key("BackSpace");
                driver.type("d");
              });
  driver.when([&] { return dialog.hiddenPassword() == "abd"; },
              [&] {
                // Select the second star and type over it.
                XmTextFieldSetSelection(driver.find(field), 1, 2, CurrentTime);
                driver.type("x");
              });
  driver.when([&] { return dialog.hiddenPassword() == "axd"; },
              [&] {
                // A paste goes through the same check and is refused.
                XmTextFieldInsert(driver.find(field), 3, const_cast<char*>("pasted"));
                shown = fieldText(field);
                shoot(driver.find("ServerLoginDialog"), "login-server.png");
                driver.click(driver.find("ServerLoginDialog*OK"));
              });
  ASSERT_TRUE(dialog.post("Enter server username and password:"));
  EXPECT_EQ(shown, "***");
  EXPECT_EQ(dialog.hiddenPassword(), "axd");
  EXPECT_EQ(dialog.serverText(), "localhost");
  EXPECT_EQ(dialog.loginText(), "anna");
  EXPECT_TRUE(open_dialogs.empty());

  // Cancel: not accepted, whatever was typed.
  driver.when([&] { return driver.shown("ServerLoginDialog*password_textfield"); },
              [&] {
                EXPECT_TRUE(driver.focus(driver.find("ServerLoginDialog*password_textfield")));
                driver.type("zz");
                driver.click(driver.find("ServerLoginDialog*Cancel"));
              });
  EXPECT_FALSE(dialog.post("again"));
  EXPECT_FALSE(dialog.accepted());
}

TEST_F(Login, APresetPasswordOfAnyLengthComesBackUntouched) {
  // One character is the case to watch: its single star must not count as typed.
  for (const std::string preset : {"x", "\xc3\x9f", "ab", ""}) {
    LoginDialog dialog("ServerLoginDialog");
    dialog.server_name = "localhost";
    dialog.password = preset;
    std::string shown;
    driver.when([&] { return driver.shown("ServerLoginDialog*password_textfield"); },
                [&] {
                  shown = fieldText("ServerLoginDialog*password_textfield");
                  driver.click(driver.find("ServerLoginDialog*OK"));
                });
    ASSERT_TRUE(dialog.post("Enter server username and password:")) << preset;
    EXPECT_EQ(dialog.hiddenPassword(), preset);
    EXPECT_EQ(shown, std::string(widgets::utf8Length(preset), '*')) << preset;
  }
}

/// The prompt and the hint of the login dialog, which say what to do rather than name a control.
constexpr std::string_view kShowAValue[] = {"message_label", "localHint"};

TEST_F(Login, TheMessageLayerAsksThroughTheDialogInBothForms) {
  // A server login: the preset password comes back untouched, the edited server is returned.
  LoginRequest server;
  server.prompt = "Enter password for server \"far\", login \"bo\": ";
  server.label = "Server Name:";
  server.login = "bo";
  server.password = "preset:with:colons";
  server.server = "far";
  std::string stars;
  driver.when([&] { return driver.shown("ServerLoginDialog*server_name_textfield3"); },
              [&] {
                stars = fieldText("ServerLoginDialog*password_textfield");
                for (const std::string& name :
                     testing_support::namesLeftOutOf(vd::dialogHelpText(vd::HelpTopic::login),
                                                     driver.find("ServerLoginDialog"), kShowAValue))
                  ADD_FAILURE() << "the Help does not name \"" << name << "\"";
                Widget host = driver.find("ServerLoginDialog*server_name_textfield3");
                driver.click(host);
                driver.key("End");
                driver.type("ther");
                driver.click(driver.find("ServerLoginDialog*username_textfield"));
                driver.key("Return");  // Return accepts
              });
  ASSERT_TRUE(getLoginAndPassword(server));
  EXPECT_EQ(stars, std::string(18, '*'));
  EXPECT_EQ(server.password, "preset:with:colons");
  EXPECT_EQ(server.server, "farther");

  // A DBMS login: the menu shows the choices with the given one chosen, and no server field.
  LoginRequest dbms;
  dbms.prompt = "Enter password for DBMS \"pgtest\", login \"veld\": ";
  dbms.label = "DBMS/Vendor:";
  dbms.login = "veld";
  dbms.choices = {"local - sqlite", "pgtest - PostgreSQL Unicode"};
  dbms.choice = 1;
  std::string chosenLabel;
  driver.when([&] { return driver.shown("DatabaseLoginDialog*password_textfield"); },
              [&] {
                EXPECT_FALSE(driver.shown("DatabaseLoginDialog*server_name_textfield3"));
                EXPECT_TRUE(driver.shown("DatabaseLoginDialog*dBMS_optionMenu1"));
                EXPECT_FALSE(driver.shown("DatabaseLoginDialog*localHint"));
                for (const std::string& name : testing_support::namesLeftOutOf(
                         vd::dialogHelpText(vd::HelpTopic::login),
                         driver.find("DatabaseLoginDialog"), kShowAValue))
                  ADD_FAILURE() << "the Help does not name \"" << name << "\"";
                chosenLabel = qw::getLabel(qw::get<Widget>(
                    driver.find("DatabaseLoginDialog*dBMS_optionMenu1"), XmNmenuHistory));
                shoot(driver.find("DatabaseLoginDialog"), "login-dbms.png");
                EXPECT_TRUE(driver.focus(driver.find("DatabaseLoginDialog*password_textfield")));
                driver.type("secret");
                driver.click(driver.find("DatabaseLoginDialog*OK"));
              });
  ASSERT_TRUE(getLoginAndPassword(dbms));
  EXPECT_EQ(chosenLabel, "pgtest - PostgreSQL Unicode");
  EXPECT_EQ(dbms.choice, 1);
  EXPECT_EQ(dbms.password, "secret");
  EXPECT_EQ(dbms.login, "veld");

  // Declined: false, and the request keeps its values.
  LoginRequest declined = dbms;
  driver.clickWhenShown("DatabaseLoginDialog*Cancel");
  EXPECT_FALSE(getLoginAndPassword(declined));
  EXPECT_EQ(declined.password, "secret");
}

}  // namespace
