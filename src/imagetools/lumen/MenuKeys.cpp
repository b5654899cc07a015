// Menu labels and keys from the windows' tables.

#include "imagetools/lumen/MenuKeys.h"

#include <Xm/Xm.h>

#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Xt.h"

namespace lumen {

std::string menuLabel(std::span<const MenuKey> table, std::string_view widget) {
  for (const MenuKey& k : table)
    if (k.widget == widget) return std::string(k.label);
  return std::string(widget);
}

void applyMenuKeys(Widget root, std::span<const MenuKey> table) {
  for (const MenuKey& k : table) {
    std::string path = "*" + std::string(k.widget);
    Widget w = XtNameToWidget(root, path.c_str());
    if (!w) continue;
    // A resource of the user's keeps its value: only unset keys take the table's.
    if (k.mnemonic && QwGetResource(w, XmNmnemonic, XmCMnemonic, "").empty())
      qw::set(w, {{XmNmnemonic, static_cast<unsigned long>(k.mnemonic)}});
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

}  // namespace lumen
