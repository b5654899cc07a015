// The history editor opened from veldrun's window with the real operation dialogs, driven as a
// user would: nodes clicked in the graph, operations inserted through the kind menu, edited and
// deleted, then the changes applied or discarded; screenshots at default size and resized.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "SalesWindow.h"
#include "mainwin/FormFrontend.h"
#include "mainwin/VeldrunMainWindow.h"
#include "mainwin/sources/SourceDialogs.h"
#include "platform/kz/Kz.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"
#include "tabledialogs/Builders.h"
#include "tabledialogs/Lists.h"
#include "widgets/OpenDialogs.h"

// After the window's headers, which settle Xlib's Status macro.
#include "jobs/JobText.h"

// clang-format off
#include <X11/IntrinsicP.h>
#include <Xm/MessageB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
// clang-format on

namespace fs = std::filesystem;

namespace {

using history::table_op;

StringList used(std::initializer_list<const char*> names) {
  StringList list;
  for (const char* n : names) list.Append(n);
  return list;
}

class HistoryEditorWindow : public SalesWindow {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::startWindowManager());
    enterSalesWork(false);
    mainwin::FormParts parts = realOperations();
    parts.actions["edit_history_button"] = [](mainwin::TopLevelFormClass& f) {
      f.edit_history_callback();
    };
    mainwin::addSourceParts(parts);
    ASSERT_NO_FATAL_FAILURE(showWindow(std::move(parts)));
    openSales();
  }
  void add(table_op op) {
    form().AddOpToHistory(op);
    form().update_manipulated_table(true);
  }
  table_op filterOnUnits() {
    return table_op::select(form().currentTable(), "units >= 2", used({"units"}));
  }

  /// The graph's nodes as shown, top to bottom in the order made.
  std::vector<Widget> nodes() {
    std::vector<Widget> out;
    Widget area = driver.find("HistoryEdit*graphArea");
    if (!area) return out;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(area, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i)
      if (XtIsManaged(children[i]) && !children[i]->core.being_destroyed)
        out.push_back(children[i]);
    return out;
  }
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (Widget w : nodes()) out.push_back(qw::getLabel(w));
    return out;
  }
  bool sensitive(const char* name) {
    Widget w = driver.find(std::string("HistoryEdit*") + name);
    return w && XtIsSensitive(w);
  }
  /// Queues: once the graph shows `count` nodes, scroll node `index` into view and click it.
  void clickNode(std::size_t count, std::size_t index) {
    driver.when([this, count] { return up("HistoryEdit*graphArea") && nodes().size() == count; },
                [this, index] {
                  XmScrollVisible(driver.find("HistoryEdit*graphView"), nodes()[index], 10, 10);
                });
    driver.when([this, index] { return qw::isViewable(nodes()[index]); },
                [this, index] {
                  XmUpdateDisplay(nodes()[index]);
                  driver.click(nodes()[index]);
                });
  }
  /// Queues: the add button `button` pressed, then `item` of the kind menu chosen.
  /// With `picture`, the menu is shot before the choice.
  void chooseKind(const char* button, const char* item, const char* picture = nullptr) {
    driver.when(
        [this] {
          return up("HistoryEdit*add_op_before_button") && sensitive("add_op_before_button");
        },
        [this, button] { driver.click(driver.find(std::string("HistoryEdit*") + button)); });
    driver.when([this, item] { return up(item); },
                [this, item, picture] {
                  if (picture) shoot(item, picture);
                  driver.click(driver.find(item));
                });
  }
  /// Queues: when `dialog` shows a message, note it and press its OK.
  void answer(QwDialogManager* dialog, std::string* text) {
    driver.when([dialog] { return dialog->showing() > 0 && qw::isViewable(dialog->okButton()); },
                [this, dialog, text] {
                  *text = qw::getLabel(
                      XmMessageBoxGetChild(dialog->lastPosted(), XmDIALOG_MESSAGE_LABEL),
                      XmNlabelString);
                  driver.click(dialog->okButton());
                });
  }
  /// Queues: once `path` shows, replace its text by `text` as typing would.
  void typeInto(const std::string& path, const std::string& text) {
    driver.when([this, path] { return up(path); },
                [this, path, text] {
                  Widget w = driver.find(path);
                  qw::set(w, {{XmNvalue, ""}});
                  driver.click(w);
                });
    // Typed once the click has given the field the focus.
    driver.when([this, path] { return XmGetFocusWidget(driver.find(path)) == driver.find(path); },
                [this, text] { driver.type(text); });
    driver.when(
        [this, path, text] {
          Widget w = driver.find(path);
          char* now = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
          const bool done = now && text == now;
          XtFree(now);
          return done;
        },
        [] {});
  }
};

TEST_F(HistoryEditorWindow, InsertEditAndDeleteOperationsThenApply) {
  add(filterOnUnits());
  add(table_op::sample(form().currentTable(), false, 50, 7));
  form().saved = true;
  ASSERT_TRUE(XtIsSensitive(panel("edit_history_button")));

  // The graph at default size: two operations between three tables; nothing selected yet.
  driver.when(
      [this] { return up("HistoryEdit*graphArea") && nodes().size() == 5; },
      [this] {
        const std::vector<std::string> l = labels();
        EXPECT_EQ(l[1], "Op 1 - Filter where:\nunits >= 2");
        EXPECT_EQ(l[3], "Op 2 - Sample to %50\nusing random seed: 7");
        EXPECT_EQ(l[0].rfind("Table: sales\n------------\nregion - string\nproduct - string\n", 0),
                  0u)
            << l[0];
        EXPECT_EQ(qw::getLabel(driver.find("HistoryEdit*OK")), "Apply History Changes");
        EXPECT_EQ(qw::getLabel(driver.find("HistoryEdit*Cancel")), "Discard Changes");
        for (const char* b :
             {"edit_op_button3", "delete_op_button", "add_op_before_button", "add_op_after_button"})
          EXPECT_FALSE(sensitive(b)) << b;
        EXPECT_TRUE(sensitive("editDataSourceButton"));
        shoot("HistoryEdit", "history-editor.png");
      });
  // A table node leaves the commands off; an operation node turns them on.
  clickNode(5, 2);
  driver.when([this] { return XmToggleButtonGetState(nodes()[2]); },
              [this] { EXPECT_FALSE(sensitive("delete_op_button")); });
  clickNode(5, 1);

  // A computed column after the filter.
  chooseKind("add_op_after_button", "addColumnItem");
  typeInto("AddColumnDialog*new_col_name_textfield", "revenue");
  typeInto("AddColumnDialog*expression_scrolledText", "`units` * `price`");
  driver.clickWhenShown("AddColumnDialog*OK");

  // The sample, now the third operation, deleted.
  clickNode(7, 5);
  driver.when([this] { return sensitive("delete_op_button"); },
              [this] {
                EXPECT_EQ(labels()[5], "Op 3 - Sample to %50\nusing random seed: 7");
                driver.click(driver.find("HistoryEdit*delete_op_button"));
              });

  // The filter edited through its own dialog: a Cancel first keeps it selected, then OK.
  clickNode(5, 1);
  driver.when([this] { return sensitive("edit_op_button3"); },
              [this] { driver.click(driver.find("HistoryEdit*edit_op_button3")); });
  driver.clickWhenShown("FilterDialog*Cancel");
  driver.when([this] { return !up("FilterDialog") && sensitive("edit_op_button3"); },
              [this] {
                EXPECT_TRUE(sensitive("delete_op_button"));
                EXPECT_EQ(labels()[1], "Op 1 - Filter where:\nunits >= 2");
                driver.click(driver.find("HistoryEdit*edit_op_button3"));
              });
  typeInto("FilterDialog*expression_scrolledText", "units >= 3");
  driver.clickWhenShown("FilterDialog*OK");

  // The window manager's answers to a resize: each is a configure event on the shell.
  int configured = 0, askedAt = -1;
  XtEventHandler count = [](Widget, XtPointer counter, XEvent* e, Boolean*) {
    if (e->type == ConfigureNotify) ++*static_cast<int*>(counter);
  };
  // Shrunk, the window keeps the graph's room; larger, the graph takes the room; then applied.
  driver.when(
      [this] {
        return !up("FilterDialog") && nodes().size() == 5 &&
               labels()[1] == "Op 1 - Filter where:\nunits >= 3";
      },
      [&] {
        EXPECT_EQ(labels()[3], "Op 2 - Add column revenue =\n`units` * `price`");
        Widget shell = qw::shellOf(driver.find("HistoryEdit"));
        XtAddEventHandler(shell, StructureNotifyMask, False, count, &configured);
        // Whatever the server had sent before is in; the next configure event is the answer.
        XSync(XtDisplay(shell), False);
        theApplication->handlePendingEvents();
        askedAt = configured;
        XResizeWindow(XtDisplay(shell), XtWindow(shell), 400, 300);
      });
  // The window manager answers with the size the window allows.
  driver.when([&] { return askedAt >= 0 && configured > askedAt; },
              [&] {
                Widget graph = driver.find("HistoryEdit*history_graph");
                EXPECT_GE(qw::get<Dimension>(graph, XmNheight), 316);
                EXPECT_GE(qw::get<Dimension>(qw::shellOf(graph), XmNwidth), 770);
                shoot("HistoryEdit", "history-editor-shrunk.png");
                Widget shell = qw::shellOf(driver.find("HistoryEdit"));
                XtRemoveEventHandler(shell, StructureNotifyMask, False, count, &configured);
                qw::set(shell, {{XmNwidth, Dimension{1000}}, {XmNheight, Dimension{700}}});
              });
  driver.when(
      [this] {
        return qw::get<Dimension>(driver.find("HistoryEdit*history_graph"), XmNheight) > 500;
      },
      [this] {
        shoot("HistoryEdit", "history-editor-resized.png");
        driver.click(driver.find("HistoryEdit*OK"));
      });
  driver.click(panel("edit_history_button"));
  driver.finish();

  ASSERT_EQ(form().history().ops.size(), 2u);
  EXPECT_EQ(form().history().ops[0].get<history::SelectParams>()->where_expr, "units >= 3");
  EXPECT_EQ(form().history().ops[1].get<history::AddColumnParams>()->new_name, "revenue");
  EXPECT_EQ(form().historyPosition(), 3);
  EXPECT_EQ(form().currentTable(), form().history().current_table);
  EXPECT_FALSE(form().saved);
}

// The journey: a column removal put in front of a filter on that column drops the filter with
// a warning; Discard then leaves the session as it was.
TEST_F(HistoryEditorWindow, ARemovalBeforeAFilterOnItWarnsAndDiscardChangesNothing) {
  add(filterOnUnits());
  form().saved = true;
  const history::manipulation_history before = form().history();
  std::string warning;

  clickNode(3, 1);
  chooseKind("add_op_before_button", "removeColumnItem", "history-editor-kind-menu.png");
  driver.when([this] { return up("RemoveColumnDialog*columns_scrolledList5"); },
              [this] {
                tabledialogs::selectRows(driver.find("RemoveColumnDialog*columns_scrolledList5"),
                                         {3});  // units
                shoot("RemoveColumnDialog", "history-editor-remove-column.png");
                driver.click(driver.find("RemoveColumnDialog*OK"));
              });
  answer(getTheWarningDialog(), &warning);
  driver.when(
      [this] {
        return !getTheWarningDialog()->showing() && nodes().size() == 3 &&
               labels()[1] == "Op 1 - Remove columns:\nunits";
      },
      [this] {
        EXPECT_FALSE(sensitive("delete_op_button")) << "no selection after a change";
        driver.click(driver.find("HistoryEdit*Cancel"));
      });
  driver.click(panel("edit_history_button"));
  driver.finish();

  EXPECT_EQ(warning,
            "Warning, the last change made 1 later operation(s) invalid.\nThose operations "
            "were removed.");
  EXPECT_TRUE(form().history() == before);
  ASSERT_EQ(form().history().ops.size(), 1u);
  EXPECT_EQ(form().history().ops[0].kind(), history::op_kind::SELECT_OP);
  EXPECT_EQ(form().historyPosition(), 2);
  EXPECT_TRUE(form().saved);
}

// The history's comparison leaves a seed out; the editor's own flag carries the edit to the
// history, and the next job samples with the new seed.
TEST_F(HistoryEditorWindow, AnAppliedSeedEditReachesTheNextJob) {
  add(table_op::sample(form().currentTable(), false, 50, 7));
  form().saved = true;

  clickNode(3, 1);
  driver.when([this] { return sensitive("edit_op_button3"); },
              [this] { driver.click(driver.find("HistoryEdit*edit_op_button3")); });
  typeInto("Sampling*seedText", "99");
  driver.when([this] { return up("Sampling*OK") && XtIsSensitive(driver.find("Sampling*OK")); },
              [this] { driver.click(driver.find("Sampling*OK")); });
  driver.when(
      [this] {
        return !up("Sampling") && nodes().size() == 3 &&
               labels()[1] == "Op 1 - Sample to %50\nusing random seed: 99";
      },
      [this] { driver.click(driver.find("HistoryEdit*OK")); });
  driver.click(panel("edit_history_button"));
  driver.finish();

  ASSERT_EQ(form().history().ops.size(), 1u);
  EXPECT_EQ(form().history().ops[0].get<history::SampleParams>()->seed, 99);
  EXPECT_FALSE(form().saved);
  jobs::OutputSpec spec;
  spec.name = "out";
  base::Result<std::string> job = jobs::writeJob(form().history(), spec);
  ASSERT_TRUE(job) << job.message();
  EXPECT_NE(job->find("seed 99"), std::string::npos) << *job;
  EXPECT_EQ(job->find("seed 7"), std::string::npos) << *job;
}

// A new data file through the open-data dialog: the filter on a column that the file lacks
// goes, with the warning; applied, the file is the session's source as it stands.
TEST_F(HistoryEditorWindow, ChangingTheSourceDropsWhatNoLongerFits) {
  work.write("fruit.schema",
             "Veldrun 2.0\ninput { file \"fruit.data\"; string region; double price; };\n");
  work.write("fruit.data", "east\t0.5\n");
  add(filterOnUnits());
  std::string warning;

  driver.when([this] { return up("HistoryEdit*editDataSourceButton"); },
              [this] { driver.click(driver.find("HistoryEdit*editDataSourceButton")); });
  driver.clickWhenShown("dataFileItem");
  driver.when([this] { return up("OpenDataFileDialog*finder"); },
              [this] {
                Widget field = KzFinderGetChild(driver.find("OpenDataFileDialog*finder"), 0);
                XmTextFieldSetString(field, const_cast<char*>(""));
                driver.click(field);
              });
  driver.when(
      [this] {
        Widget field = KzFinderGetChild(driver.find("OpenDataFileDialog*finder"), 0);
        return XmGetFocusWidget(field) == field;
      },
      [this] { driver.type(work.file("fruit.schema")); });
  driver.when(
      [this] {
        return qw::get<int>(driver.find("OpenDataFileDialog*previewCols_scrolledList1"),
                            XmNitemCount) == 2;
      },
      [this] {
        driver.click(KzFinderGetChild(driver.find("OpenDataFileDialog*finder"), 0));
        driver.key("End");
        driver.key("Return");
      });
  answer(getTheWarningDialog(), &warning);
  driver.when(
      [this] {
        return !getTheWarningDialog()->showing() && !up("OpenDataFileDialog") &&
               nodes().size() == 1;
      },
      [this] {
        EXPECT_EQ(labels()[0], "Table: fruit\n------------\nregion - string\nprice - double");
        driver.click(driver.find("HistoryEdit*OK"));
      });
  driver.click(panel("edit_history_button"));
  driver.finish();

  EXPECT_EQ(warning,
            "Warning, the last change made 1 later operation(s) invalid.\nThose operations "
            "were removed.");
  EXPECT_TRUE(form().history().ops.empty());
  ASSERT_TRUE(form().history().data_source_client_file());
  EXPECT_EQ(form().currentTable().columns.size(), 2u);
  EXPECT_EQ(form().historyPosition(), 1);
  EXPECT_TRUE(form().sourceAsIs()) << "no operation over a client file";
}

}  // namespace
