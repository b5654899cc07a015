// Menu labels and keys from the windows' tables.

#include "imagetools/lumen/MenuKeys.h"

#include <X11/cursorfont.h>
#include <Xm/Xm.h>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"

namespace lumen {

// Lookups go by widget name through tables that the caller owns, and a name the table lacks serves
// as its own label. Labels are read while a menu is built; `applyMenuKeys` runs afterwards,
// because it searches the finished widget tree. The Help actions keep spans into those tables and
// read them at click time, so the tables must outlive the menu.
std::string menuLabel(std::span<const MenuKey> table, std::string_view widget) {
  for (const MenuKey& k : table)
    if (k.widget == widget) return std::string(k.label);
  return std::string(widget);
}

void applyMenuKeys(Widget root, std::span<const MenuKey> table) {
  for (const MenuKey& k : table) {
    // The leading "*" is a loose binding: "*help_index" finds that widget at whatever depth it
    // lies under `root`.
    std::string path = "*" + std::string(k.widget);
    Widget w = XtNameToWidget(root, path.c_str());
    if (!w) continue;
    // A resource of the user's keeps its value: only unset keys take the table's.
    if (k.mnemonic && QwGetResource(w, XmNmnemonic, XmCMnemonic, "").empty())
      qw::set(w, {{XmNmnemonic, static_cast<unsigned long>(k.mnemonic)}});
    // Accelerator and text go together, so a user's own accelerator never gets the table's text
    // beside it.
    if (!k.accelerator.empty() && QwGetResource(w, XmNaccelerator, XmCAccelerator, "").empty()) {
      std::string accelerator(k.accelerator);
      qw::set(w, {{XmNaccelerator, accelerator.c_str()}});
      qw::XmText text(k.acceleratorText);
      qw::set(w, {{XmNacceleratorText, static_cast<XmString>(text)}});
    }
  }
}

std::string describeKeys(std::span<const MenuKey> table) {
  std::string out;
  for (const MenuKey& k : table)
    if (!k.acceleratorText.empty())
      out += std::string(k.label) + "\t" + std::string(k.acceleratorText) + "\n";
  return out;
}

void addHelpEntries(QwMenu* pane, const std::string& suffix, std::span<const MenuKey> keys,
                    std::span<const HelpText> parts, std::string overview, QwSimpleWindow& window) {
  // Copied into each action with a reference to `window`, which must therefore outlive the pane's
  // entries.
  auto info = [&window](const std::string& text) {
    getTheInfoDialog()->post(text, nullptr, nullptr, nullptr, nullptr, nullptr, &window);
  };
  auto entry = [&](const char* name, std::function<void()> action) {
    pane->addAction(name + suffix, menuLabel(keys, name + suffix), std::move(action));
  };
  entry("help_click_for_help", [info, parts, &window] {
    // The pointer becomes a question mark until the user clicks a part of the window.
    Cursor cursor = XCreateFontCursor(XtDisplay(window.shell()), XC_question_arrow);
    Widget w = XmTrackingLocate(window.workArea(), cursor, False);
    XFreeCursor(XtDisplay(window.shell()), cursor);
    // Climbs from the clicked widget to its ancestors, so the innermost part with a text wins.
    for (; w; w = XtParent(w))
      for (const HelpText& h : parts)
        if (h.widget == XtName(w)) return info(std::string(h.text));
    info("Click on a part of the window after choosing Click For Help to learn what it is for.");
  });
  entry("help_overview", [info, overview] { info(overview); });
  entry("help_index", [info, keys] {
    std::string text;
    // Table order matters: a "Pane" entry opens a line and later labels join it, as in "File: Open
    // Close".
    for (const MenuKey& k : keys)
      if (k.widget.ends_with("Pane"))
        text += (text.empty() ? "" : "\n") + std::string(k.label) + ":";
      else if (!k.widget.starts_with("help"))
        text += " " + std::string(k.label);
    info(text);
  });
  entry("help_keys_and_short", [info, keys] { info(describeKeys(keys)); });
  entry("help_prod_info", [info] { info(theApplication->versionString()); });
}

}  // namespace lumen
