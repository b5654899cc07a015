// The cascading item menu and the matrix wrapper.

#include <gtest/gtest.h>

#include "widgets/VdwCascadeMenu.h"
#include "widgets/VdwXbaeMatrix.h"
#include "widgets/WidgetsFixture.h"

// clang-format off
#include <Xbae/Matrix.h>
// clang-format on

namespace {

// Up to 30 items need no submenus. The larger cases fit n / 30 + 1 menus of n / menus + 1 items in
// integer division, the last menu taking the rest: 100 gives 4 menus, three of 26 and one of 100 -
// 78 = 22.
TEST(CascadeLayout, SpreadsMoreThanThirtyItemsEvenly) {
  EXPECT_EQ(VdwCascadeMenu::subMenuSizes(0), std::vector<int>{});
  EXPECT_EQ(VdwCascadeMenu::subMenuSizes(30), std::vector<int>{});
  EXPECT_EQ(VdwCascadeMenu::subMenuSizes(31), (std::vector<int>{16, 15}));
  EXPECT_EQ(VdwCascadeMenu::subMenuSizes(60), (std::vector<int>{21, 21, 18}));
  EXPECT_EQ(VdwCascadeMenu::subMenuSizes(100), (std::vector<int>{26, 26, 26, 22}));
}

// Each label carries its own index, so a label seen on the button tells which item was chosen.
std::vector<std::string> numbered(int n) {
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) items.push_back("value " + std::to_string(i));
  return items;
}

// Adds nothing to the base; TEST_F uses the class name as the suite name.
class Cascade : public WidgetWindow {};

TEST_F(Cascade, AHundredItemsAreChosenThroughSubMenus) {
  VdwCascadeMenu menu("valueMenu", form);
  menu.show();
  int hooked = 0;
  // Hooked up before setItems, so the final count of 1 also shows that the initial selection of
  // item 0 does not call it.
  menu.selectCallback = [&](void*) { ++hooked; };
  menu.setItems(numbered(100));
  EXPECT_EQ(menu.selectedIndex, 0);
  EXPECT_EQ(qw::getLabel(menu.baseWidget()), "value 0");
  // An assertion rather than an expectation, because the lines below index into the submenus.
  ASSERT_EQ(menu.popup().submenus().size(), 4u);
  EXPECT_EQ(qw::getLabel(menu.popup().submenus()[1]->cascade()), "value 26  ---  value 51");
  EXPECT_EQ(menu.popup().submenus()[3]->numItems(), 22);
  open(300, 120);

  driver.click(menu.baseWidget());
  // Submenu 2 starts at item 2 * 26 = 52, so its entry 5 is item 57.
  Widget third = menu.popup().submenus()[2]->cascade();
  // Menus are mapped asynchronously; a click sent before the widget is viewable would miss it.
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(third); }));
  driver.click(third);
  Widget entry = menu.popup().submenus()[2]->item(5)->baseWidget();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(entry); }));
  // Both pictures are taken before the entry is clicked, while the menus are still up.
  shoot(entry, "cascade-popup.png");
  shoot(third, "cascade-menu.png");
  driver.click(entry);
  ASSERT_TRUE(driver.waitFor([&] { return menu.selectedIndex == 57; }));
  EXPECT_EQ(qw::getLabel(menu.baseWidget()), "value 57");
  EXPECT_EQ(hooked, 1);
}

TEST_F(Cascade, ReplacingItemsLeavesNothingOfTheOldMenuBehind) {
  VdwCascadeMenu menu("valueMenu", form);
  menu.setItems(numbered(40));
  EXPECT_EQ(menu.popup().submenus().size(), 2u);
  menu.setItems({"a", "label", "c", "d", "e"});
  EXPECT_TRUE(menu.popup().submenus().empty());
  EXPECT_EQ(menu.popup().numItems(), 5);
  // "label" is shown as itself under an entry name that cannot clash with the resource.
  EXPECT_EQ(menu.popup().item(1)->name(), "label ");
  EXPECT_EQ(menu.popup().item(1)->label(), "label");
  menu.setItems(numbered(30));
  EXPECT_TRUE(menu.popup().submenus().empty());
  EXPECT_EQ(menu.popup().numItems(), 30);
  // One item more than the flat limit of 30 moves all entries into submenus, leaving none directly
  // in the popup.
  menu.setItems(numbered(31));
  EXPECT_EQ(menu.popup().numItems(), 0);
  EXPECT_EQ(menu.popup().submenus().size(), 2u);
}

TEST_F(Cascade, ThePopupLivesOnTheOwnersWidgetAndGoesWithTheMenu) {
  Widget owner = qw::make(xmFormWidgetClass, "ownerForm", form);
  // Held by pointer so that the menu can be destroyed while the owner widget lives on.
  auto menu = std::make_unique<VdwCascadeMenu>("valueMenu", form);
  menu->setItems({"a", "b", "c"});
  menu->selectItem(2);
  // Rebuilding under another parent must carry over the items and the selection. Motif names the
  // shell of a popup menu popup_ plus the menu's name, which gives the paths looked up below.
  menu->buildPopup(owner);
  EXPECT_EQ(XtNameToWidget(form, "popup_popupMenu.popupMenu"), nullptr);  // the first is gone
  ASSERT_NE(XtNameToWidget(owner, "popup_popupMenu.popupMenu"), nullptr);
  EXPECT_EQ(menu->popup().numItems(), 3);
  EXPECT_EQ(menu->selectedIndex, 2);
  EXPECT_EQ(qw::getLabel(menu->baseWidget()), "c");
  // Its entries call back into the menu, so they must not stay behind it.
  menu.reset();
  // The owner still exists here, so the popup went with the menu and not with its parent widget.
  EXPECT_EQ(XtNameToWidget(owner, "popup_popupMenu.popupMenu"), nullptr);
}

TEST_F(Cascade, AnEmptyListShowsTheDefaultLabelAndNoPopup) {
  VdwCascadeMenu menu("valueMenu", form);
  menu.show();
  menu.defaultLabel = "No Discrete Values";
  menu.setItems({});
  EXPECT_EQ(menu.selectedIndex, -1);
  EXPECT_EQ(qw::getLabel(menu.baseWidget()), "No Discrete Values");
  open(300, 120);
  driver.click(menu.baseWidget());
  // There is no event to wait for when nothing should appear, so pending events are worked off
  // before the check.
  driver.settle();
  EXPECT_FALSE(qw::isViewable(menu.popup().pane()));
  menu.setItems({"x", "y"});
  menu.selectItem(2);  // one past the end: nothing visible
  EXPECT_EQ(qw::getLabel(menu.baseWidget()), "No Discrete Values");
  menu.selectItem(7);  // out of range: unchanged
  // With two items, index 2 is still accepted as the blank choice, while 7 is ignored.
  EXPECT_EQ(menu.selectedIndex, 2);
}

class Matrix : public WidgetWindow {};

TEST_F(Matrix, SuspensionsNestAndTheCoverShowsOnlyOnceRealized) {
  VdwXbaeMatrix matrix("lossMatrix", form);
  qw::set(matrix.baseWidget(), {{XmNrows, 6},
                                {XmNcolumns, 3},
                                {XmNvisibleRows, 6},
                                {XmNvisibleColumns, 3},
                                {XmNleftAttachment, XmATTACH_FORM},
                                {XmNtopAttachment, XmATTACH_FORM}});
  // The suspension counts even without a cover, so it is paired with an enable before the window
  // opens.
  matrix.disableRedisplay(true);  // not realized: no cover
  EXPECT_FALSE(matrix.covered());
  matrix.enableRedisplay(false);
  matrix.show();
  open(360, 220);
  // Cells are numbered row by row from 0 to 17, which makes a misplaced one visible in the
  // picture.
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 3; ++c)
      XbaeMatrixSetCell(matrix.baseWidget(), r, c,
                        const_cast<char*>(std::to_string(r * 3 + c).c_str()));
  shoot(matrix.baseWidget(), "matrix.png");

  matrix.disableRedisplay(true);
  matrix.disableRedisplay(true);  // already covered
  EXPECT_TRUE(matrix.covered());
  EXPECT_EQ(matrix.suspensions(), 2);
  // Passing false takes back one suspension; the cover stays until the count reaches zero.
  matrix.enableRedisplay(false);
  EXPECT_TRUE(matrix.covered());
  EXPECT_EQ(matrix.suspensions(), 1);
  matrix.enableRedisplay(false);
  EXPECT_FALSE(matrix.covered());
  EXPECT_EQ(matrix.suspensions(), 0);

  // Three suspensions, one of them asking for the cover, are pending when the call with true
  // clears them together.
  matrix.disableRedisplay(false);
  matrix.disableRedisplay(true);
  matrix.disableRedisplay(false);
  matrix.enableRedisplay(true);  // all at once
  EXPECT_EQ(matrix.suspensions(), 0);
  EXPECT_FALSE(matrix.covered());
}

}  // namespace
