/*
 * Holds a built-in table of X resource lines, merges the tables of components into the screen's
 * resource database as defaults, and reads text resources back. Each component line goes through
 * translateResourceLine, which turns a font alias into a render-table line naming a rendition that
 * the built-in table defines. The component's name is then put in front, and the merge leaves
 * entries already in the database alone. A component's table has to be merged before its widgets
 * are created, since Xt looks resources up at creation.
 */
#include "platform/qwframe/Resources.h"

#include <X11/StringDefs.h>
#include <X11/Xresource.h>

#include <cstdio>
#include <string_view>

#include "platform/qwframe/App.h"

namespace qw {
namespace {

// Renditions: ui (plain), bold, large, and the smaller bold ones small and tiny. Text widgets
// and lists take the plain one.
// The matrix of the Xbae library cannot draw Xft text, so it keeps core fonts.
constexpr const char* kLines[] = {
    "*renderTable: ui",
    "*ui.fontType: FONT_IS_XFT",
    "*ui.fontName: DejaVu Sans",
    "*ui.fontSize: 9",
    "*bold.fontType: FONT_IS_XFT",
    "*bold.fontName: DejaVu Sans:bold",
    "*bold.fontSize: 9",
    "*large.fontType: FONT_IS_XFT",
    "*large.fontName: DejaVu Sans:bold",
    "*large.fontSize: 13",
    "*small.fontType: FONT_IS_XFT",
    "*small.fontName: DejaVu Sans:bold",
    "*small.fontSize: 8",
    "*tiny.fontType: FONT_IS_XFT",
    "*tiny.fontName: DejaVu Sans:bold",
    "*tiny.fontSize: 7",
    "*mono.fontType: FONT_IS_XFT",
    "*mono.fontName: DejaVu Sans Mono",
    "*mono.fontSize: 9",
    "*background: #f0f0f0",
    "*foreground: #202020",
    "*topShadowColor: #c4c4c4",
    "*bottomShadowColor: #a8a8a8",
    "*shadowThickness: 1",
    "*highlightThickness: 1",
    "*highlightColor: #3b78c4",
    "*troughColor: #dedede",
    "*selectColor: #cfe2f8",
    "*enableThinThickness: True",
    "*enableEtchedInMenu: True",
    "*enableToggleVisual: True",
    "*enableToggleColor: True",
    "*XmTextField.background: white",
    "*XmText.background: white",
    // Ctrl+A and Ctrl+E go to the start and the end of the line, where they would put a
    // control character into the text.
    "*XmTextField.translations: #override\\n"
    "Ctrl<Key>a: beginning-of-line()\\nCtrl<Key>e: end-of-line()",
    "*XmText.translations: #override\\n"
    "Ctrl<Key>a: beginning-of-line()\\nCtrl<Key>e: end-of-line()",
    "*XmList.background: white",
    "*XmList.selectColor: #cfe2f8",
    "*XmForm.shadowThickness: 0",
    "*XmLabel.shadowThickness: 0",
    "*XmLabelGadget.shadowThickness: 0",
    "*XmToggleButton.shadowThickness: 0",
    "*XmToggleButton.selectColor: #3b78c4",
    "*XmToggleButtonGadget.selectColor: #3b78c4",
    "*XmToggleButton.unselectColor: white",
    "*XmScrollBar.showArrows: False",
    "*XmScrollBar.background: #c8c8c8",
    "*XmTabStack.tabStyle: SQUARED",
    "*XmMessageBox.marginWidth: 12",
    "*XmMessageBox.marginHeight: 10",
    "*XmPushButton.marginWidth: 8",
    "*XmPushButton.marginHeight: 3",
    "*XmFrame.shadowType: SHADOW_ETCHED_IN",
    "*XmFrame.marginWidth: 6",
    "*XmFrame.marginHeight: 4",
    "*XmFrame.shadowThickness: 2",
    "*XbaeMatrix.renderTable: labels,core",
    "*XbaeMatrix*fontType: FONT_IS_FONT",
    "*XbaeMatrix*fontName: -misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso10646-1",
    "*XbaeMatrix.gridType: grid_cell_line",
    "*XbaeMatrix.gridLineColor: #d8d8d8",
    "*XbaeMatrix.cellShadowThickness: 1",
    "*XbaeMatrix.evenRowBackground: white",
    "*XbaeMatrix.oddRowBackground: white",
    "*XbaeMatrix.background: white",
    // Read-only text fields otherwise get black text on a black background.
    "*readOnlyBackground: #e8e8e8",
    // The history graph: nodes on a white canvas, the selected one light blue.
    "*graphColumn*background: white",
    "*graphColumn*selectColor: #cfe2f8",
    "*graphColumn*XmToggleButton.shadowThickness: 1",
    "*vdwNoManual: The user guide is not installed on this computer.",
    // Dialog titles where a component sets none.
    "*errorDialog_popup.title: Error",
    "*warningDialog_popup.title: Warning",
    "*infoDialog_popup.title: Information",
    "*questionDialog_popup.title: Question",
    "*busyDialog_popup.title: Working",
    "*BusyDialogWithCancel_popup.title: Working",
    "*fileSelectionDialog_popup.title: Choose a File",
    "*colorChooser_popup.title: Choose a Colour",
};

// Pairs a font alias, as component tables spell it, with the rendition that stands in for it.
struct Alias {
  std::string_view name;
  std::string_view rendition;
};

// Each rendition named here needs its fontType, fontName and fontSize lines in kLines, or text
// that uses the alias loses its font.
constexpr Alias kFonts[] = {
    {"ORV_DYNAMIC PlainLabelFont", "ui"},
    {"ORV_DYNAMIC BoldLabelFont", "bold"},
    {"ORV_DYNAMIC ExtraLargeBoldLabelFont", "large"},
    {"ORV_DYNAMIC SmallBoldLabelFont", "small"},
    {"ORV_DYNAMIC TinyBoldLabelFont", "tiny"},
};

}  // namespace

// The span views a constant array, so it stays valid for the whole run and the caller frees
// nothing.
std::span<const char* const> compiledResources() { return kLines; }

// Only the value decides whether a line is rewritten; the resource name in front of it is then
// replaced, whatever it was. "+*title.fontList: ORV_DYNAMIC BoldLabelFont" becomes
// "*title.renderTable: bold". Other lines come back as they were, less a leading "+".
std::string translateResourceLine(std::string line) {
  if (!line.empty() && line[0] == '+') line.erase(0, 1);
  std::size_t colon = line.find(':');
  // Without a colon there is no value to compare, so the line passes through.
  if (colon == std::string::npos) return line;
  std::string_view value(line);
  // The view points into line, which must therefore stay unmodified while the aliases are
  // compared.
  value.remove_prefix(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  for (const Alias& alias : kFonts) {
    // The match is exact, so a different case or a trailing blank leaves the line untranslated.
    if (value != alias.name) continue;
    std::string path = line.substr(0, colon);
    // The last binding, "." or "*", separates the widget path from the resource name. It is kept
    // in the prefix, so a loose binding stays loose: "*list*fontList" gives "*list*renderTable". A
    // name with no binding gives a bare "renderTable".
    std::size_t dot = path.find_last_of(".*");
    std::string prefix = dot == std::string::npos ? std::string() : path.substr(0, dot + 1);
    return prefix + "renderTable: " + std::string(alias.rendition);
  }
  return line;
}

}  // namespace qw

// Collects the whole table in a private database first, then merges it in one step. A line that
// occurs twice in the table therefore ends with its last value, while the screen's database still
// wins over both.
void QwSetDefaultResources(Widget parent, const char* component,
                           std::span<const char* const> table) {
  XrmDatabase defaults = nullptr;
  for (const char* line : table) {
    // A null entry ends the table, so arrays that carry a terminating null can be passed whole.
    if (line == nullptr) break;
    std::string text = qw::translateResourceLine(line);
    // The line's own "*" is dropped because the join below supplies one. For component "panel",
    // "*title.width: 5" becomes "*panel*title.width: 5".
    if (!text.empty() && text[0] == '*') text.erase(0, 1);
    text = "*" + std::string(component) + "*" + text;
    XrmPutLineResource(&defaults, text.c_str());
  }
  // XrmPutLineResource creates the database on the first line it stores; an empty table leaves it
  // null with nothing to merge.
  if (defaults == nullptr) return;
  XrmDatabase db = XtScreenDatabase(XtScreen(parent));
  // False keeps the existing entry when both databases have the same specifier. The call also
  // destroys the source database, so defaults must not be used or freed afterwards.
  XrmCombineDatabase(defaults, &db, False);
}

// Looks the resource up on the application's top shell, and also gives nothing while there is no
// application or shell yet.
std::optional<std::string> QwGetResource(const char* name, const char* cls) {
  if (theApplication == nullptr || theApplication->topShell() == nullptr) return std::nullopt;
  // The control character serves as a fallback that marks "unset", so a resource that is set to an
  // empty text still comes back as an empty string and not as nullopt.
  std::string value = QwGetResource(theApplication->topShell(), name, cls, "\x01");
  if (value == "\x01") return std::nullopt;
  return value;
}

std::string QwGetResource(Widget w, const char* name, const char* cls, const char* fallback) {
  char* value = nullptr;
  // The resource is described as a String stored at offset 0 of value. With XtRString as the
  // default type, the default address is the fallback text itself, so no conversion takes place.
  XtResource resource = {const_cast<char*>(name),
                         const_cast<char*>(cls),
                         const_cast<char*>(XtRString),
                         sizeof(char*),
                         0,
                         const_cast<char*>(XtRString),
                         const_cast<char*>(fallback)};
  XtGetApplicationResources(w, &value, &resource, 1, nullptr, 0);
  // The text is copied because the pointer refers to storage that the caller does not own; a null
  // result becomes an empty string.
  return value ? value : "";
}

void QwUnimplemented(Widget w, const char* text) {
  std::fprintf(stderr, "%s: not implemented: %s\n", w ? XtName(w) : "veldrun", text);
}
