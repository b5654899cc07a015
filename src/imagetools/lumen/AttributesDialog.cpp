// The storage attributes of Save As.

#include "imagetools/lumen/AttributesDialog.h"

#include <Xm/RowColumn.h>

#include <string>

#include "platform/qwframe/Xt.h"

namespace lumen {

namespace {

// Builds one option menu per storage attribute from a table and keeps the picked codes in chosen_.
// The table, menus_ and chosen_ share one index, and config() and choose() spell out the same
// order by hand, so a change to one must be made in all. Menu actions write chosen_, config()
// turns it into a FileConfig, and choose() goes the other way.
struct Attribute {
  const char* menu;
  const char* label;
  const std::vector<pictora::Term>& (*terms)();
};

// In the order of the dialog and of AttributesDialog's arrays.
const Attribute kAttributes[] = {
    {"dataTypeMenu", "Data type", pictora::dataTypeTerms},
    {"orderMenu", "Order", pictora::orderTerms},
    {"orientationMenu", "Orientation", pictora::orientationTerms},
    {"compressionMenu", "Compression", pictora::compressionTerms},
};

}  // namespace

AttributesDialog::AttributesDialog() : QwDialogManager("AttrDialog", QwDialogKind::Question) {
  setTitle("Lumen: Set Attributes");
}

Widget AttributesDialog::createDialog(Widget parent) {
  Widget box = QwDialogManager::createDialog(parent);
  Widget column = qw::make(xmRowColumnWidgetClass, "attributes", box,
                           {{XmNorientation, (unsigned char)XmVERTICAL}});
  for (std::size_t k = 0; k < menus_.size(); ++k) {
    const Attribute& a = kAttributes[k];
    menus_[k] = std::make_unique<QwOptionMenu>(a.menu, column, a.label);
    menus_[k]->addAction("asPicture", "As the picture", [this, k] { chosen_[k] = 0; });
    for (const pictora::Term& t : a.terms()) {
      // Copied out so that the action holds the code itself; it runs long after this loop has
      // ended.
      int code = t.code;
      menus_[k]->addAction(std::string(t.words.front()), std::string(t.name),
                           [this, k, code] { chosen_[k] = code; });
    }
  }
  choose(config());  // what was chosen before the dialog was made
  return box;
}

pictora::FileConfig AttributesDialog::config() const {
  pictora::FileConfig c;
  c.type = pictora::DataType(chosen_[0]);
  c.order = pictora::Order(chosen_[1]);
  c.orientation = pictora::Orientation(chosen_[2]);
  c.compression = pictora::Compression(chosen_[3]);
  return c;
}

void AttributesDialog::choose(const pictora::FileConfig& c) {
  // Stored before the menus are touched, so a choice made before the dialog exists is kept and
  // shown when createDialog calls back here.
  chosen_ = {int(c.type), int(c.order), int(c.orientation), int(c.compression)};
  for (std::size_t k = 0; k < menus_.size(); ++k) {
    if (!menus_[k]) continue;
    const auto& terms = kAttributes[k].terms();
    // Entry 0 is "As the picture", so the terms are shifted by one: a match at terms[2] selects
    // entry 3. A code that matches no term shows entry 0.
    int index = 0;
    for (std::size_t i = 0; i < terms.size(); ++i)
      if (terms[i].code == chosen_[k]) index = int(i) + 1;
    menus_[k]->set(index);
  }
}

}  // namespace lumen
