/*
 * Edits a list of colours as a row of swatches with buttons to add, delete, move and scroll them,
 * and converts it from and to one line of text. Text enters through setValue, is split by
 * parseColorList and becomes entries with a swatch each; getValue joins the entries' texts again.
 * A click on a swatch goes to select, which makes this list the client of its shell's colour
 * chooser, and the chooser's changes come back through changeColor. Lists in one shell share that
 * chooser, so selecting in one clears the selection in the other. Code that changes the entries or
 * the selection has to end in updateSensitivity, directly or through select, so that buttons,
 * scroll arrows and single-colour mode follow.
 */
#include "widgets/VdwColorList.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <list>
#include <map>
#include <string_view>
#include <tuple>

#include "platform/kz/Kz.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Xt.h"
#include "widgets/DialogHelp.h"
#include "widgets/OpenDialogs.h"
#include "widgets/WindowUtils.h"

// clang-format off
#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
// clang-format on

namespace {

constexpr const char* kResources[] = {
    "*vdwColorListAdd.labelString:  +",
    "*vdwColorListDelete.labelString:  -",
    "*vdwColorListLeft.labelString:  <",
    "*vdwColorListRight.labelString:  >",
    "*vdwColorListOutOfColors: Unable to allocate colors",
    "*vdwColorListBadColor: Unknown color \"%s\"",
    nullptr,
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Each shell has its own chooser, made on first use and ended with the shell, and at most
// one list that the chooser edits: its client.
struct ShellChooser {
  Widget shell = nullptr;
  // Owned by the record, so erasing the record when the shell is destroyed ends the dialog too.
  std::unique_ptr<QwColorChooserDialog> chooser;
  // Not owned. The list's destructor resets it, so that a chooser still open does not call a list
  // that is gone.
  VdwColorList* client = nullptr;
};

std::list<ShellChooser>& shellChoosers() {
  // A std::list keeps its elements in place as others come and go. The destroy callback and the
  // chooser's callback both hold a record's address, which a vector could invalidate when it
  // grows.
  static std::list<ShellChooser> all;
  return all;
}

// Finds the record of the shell that holds w, or adds one and ties its life to the shell's destroy
// callback. The chooser itself is not made here but in chooserOf.
ShellChooser& shellChooserOf(Widget w) {
  Widget shell = qw::shellOf(w);
  auto& all = shellChoosers();
  for (ShellChooser& c : all)
    if (c.shell == shell) return c;
  ShellChooser& record = all.emplace_back();
  record.shell = shell;
  XtAddCallback(
      shell, XmNdestroyCallback,
      [](Widget, XtPointer client, XtPointer) {
        auto* gone = static_cast<ShellChooser*>(client);
        shellChoosers().remove_if([gone](const ShellChooser& c) { return &c == gone; });
      },
      &record);
  return record;
}

QwColorChooserDialog& chooserOf(ShellChooser& record) {
  if (!record.chooser) {
    record.chooser = std::make_unique<QwColorChooserDialog>("colorChooser");
    record.chooser->setParentWidget(record.shell);
    record.chooser->addValueChangedCallback([&record] {
      VdwColorList* client = record.client;
      // The chooser can outlive the list or stay open after a deletion; with no client or no
      // selection its changes go nowhere.
      if (!client || client->selected() < 0) return;
      int r = 0, g = 0, b = 0;
      record.chooser->getColor(r, g, b);
      client->changeColor(client->selected(), r, g, b);
    });
  }
  return *record.chooser;
}

// The buttons' 12 x 12 pictures, "#" in the button's foreground. Left is Right mirrored: the
// filled square moves the way the arrow points.
using Picture = std::array<std::string_view, 12>;
constexpr Picture kPlus = {"............", ".....##.....", ".....##.....", ".....##.....",
                           ".....##.....", ".##########.", ".##########.", ".....##.....",
                           ".....##.....", ".....##.....", ".....##.....", "............"};
constexpr Picture kMinus = {"............", "............", "............", "............",
                            "............", ".##########.", ".##########.", "............",
                            "............", "............", "............", "............"};
constexpr Picture kRight = {"........#...", "#.........#.", "###########.", "..........#.",
                            "........#...", "............", "#####..#####", "#####..#...#",
                            "#####..#...#", "#####..#...#", "#####..#####", "............"};

/// The picture drawn in `button`'s colours; `stippled` keeps every other point, for the
/// insensitive look. Pictures are made once for each colour pair and live with the process:
/// buttons of every list may show them.
Pixmap picture(Widget button, const Picture& rows, bool mirrored, bool stippled) {
  struct Key {
    Pixel fg, bg;
    // Pictures are told apart by address, which works because they are constants at namespace
    // scope. A temporary Picture as the argument would break the cache.
    const Picture* rows;
    bool mirrored, stippled;
    bool operator<(const Key& o) const {
      return std::tie(fg, bg, rows, mirrored, stippled) <
             std::tie(o.fg, o.bg, o.rows, o.mirrored, o.stippled);
    }
  };
  static std::map<Key, Pixmap> made;
  Key key{qw::get<Pixel>(button, XmNforeground), qw::get<Pixel>(button, XmNbackground), &rows,
          mirrored, stippled};
  if (auto it = made.find(key); it != made.end()) return it->second;
  Display* display = XtDisplay(button);
  Pixmap pixmap = XCreatePixmap(display, RootWindowOfScreen(XtScreen(button)), 12, 12,
                                qw::get<Cardinal>(button, XmNdepth));
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XSetForeground(display, gc, key.bg);
  XFillRectangle(display, pixmap, gc, 0, 0, 12, 12);
  XSetForeground(display, gc, key.fg);
  // Mirroring reads column 11 - x: the "#" in column 8 of kRight's first row lands at x = 3. The
  // stipple test uses the drawn position, so points with an odd x + y stay in the background
  // colour.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (rows[std::size_t(y)][std::size_t(mirrored ? 11 - x : x)] == '#' &&
          (!stippled || (x + y) % 2 == 0))
        XDrawPoint(display, pixmap, gc, x, y);
  XFreeGC(display, gc);
  made.emplace(key, pixmap);
  return pixmap;
}

void showPicture(Widget button, const Picture& rows, bool mirrored) {
  qw::set(button, {{XmNlabelType, XmPIXMAP},
                   {XmNlabelPixmap, picture(button, rows, mirrored, false)},
                   {XmNlabelInsensitivePixmap, picture(button, rows, mirrored, true)}});
}

}  // namespace

// Splits at blanks and commas; a double quote at the start of an item makes it run to the next
// quote, blanks and commas included. So red, "light blue" #fff gives three items: red, light blue
// and #fff. There is no escape for a quote inside a quoted item.
std::vector<std::string> parseColorList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && blank(text[i])) ++i;
  };
  skip();
  while (i < text.size()) {
    std::size_t start = i;
    if (text[i] == '"') {
      std::size_t end = text.find('"', i + 1);
      // An unclosed quote takes the rest of the text. If the quote is the last character, the item
      // is empty.
      if (end == std::string_view::npos) end = text.size();
      items.emplace_back(text.substr(i + 1, end - i - 1));
      i = end == text.size() ? end : end + 1;
    } else {
      while (i < text.size() && !blank(text[i]) && text[i] != ',') ++i;
      // A comma where an item should start yields an empty item, and the step below then passes
      // that comma, so the loop still advances: a,,b gives a, an empty item and b. A single comma
      // at the end adds nothing.
      items.emplace_back(text.substr(start, i - start));
    }
    skip();
    if (i < text.size() && text[i] == ',') {
      ++i;
      skip();
    }
  }
  return items;
}

// Puts the quotes into the separator: red and blue give "red", "blue" with both options, and red
// blue with neither. A name with a blank in it comes back from parseColorList as one item only
// when quoted.
std::string formatColorList(const std::vector<std::string>& colors, bool quote, bool comma) {
  if (colors.empty()) return {};
  std::string separator = comma ? ", " : " ";
  if (quote) separator = "\"" + separator + "\"";
  std::string out = quote ? "\"" : "";
  for (std::size_t i = 0; i < colors.size(); ++i) {
    if (i) out += separator;
    out += colors[i];
  }
  if (quote) out += "\"";
  return out;
}

VdwColorList::VdwColorList(const char* name, Widget parent) : QwComponent(name) {
  setDefaultResources(parent, kResources);
  // XmRESIZE_NONE keeps the form from changing its own size as swatches and buttons come and go.
  Widget form =
      qw::make(xmFormWidgetClass, name, parent, {{XmNresizePolicy, XmRESIZE_NONE}}, false);
  setBaseWidget(form);
  auto button = [&](const char* n, Widget rightOf) {
    Widget b = qw::make(xmPushButtonWidgetClass, n, form,
                        {{XmNtopAttachment, XmATTACH_FORM},
                         {XmNbottomAttachment, XmATTACH_FORM},
                         {XmNmarginWidth, Dimension{4}},
                         {XmNmarginHeight, Dimension{2}}});
    if (rightOf)
      qw::set(b, {{XmNrightAttachment, XmATTACH_WIDGET}, {XmNrightWidget, rightOf}});
    else
      qw::set(b, {{XmNrightAttachment, XmATTACH_FORM}});
    return b;
  };
  // The buttons are chained from the form's right edge inwards, each needing the one to its right
  // to exist already. On the screen they read add, delete, right, left, and the frame takes the
  // room that remains.
  left_ = button("vdwColorListLeft", nullptr);
  right_ = button("vdwColorListRight", left_);
  delete_ = button("vdwColorListDelete", right_);
  add_ = button("vdwColorListAdd", delete_);
  showPicture(add_, kPlus, false);
  showPicture(delete_, kMinus, false);
  showPicture(right_, kRight, false);
  showPicture(left_, kRight, true);
  qw::on(add_, XmNactivateCallback, [this](XtPointer) { addColor(); });
  qw::on(delete_, XmNactivateCallback, [this](XtPointer) { deleteColor(); });
  qw::on(left_, XmNactivateCallback, [this](XtPointer) { leftColor(); });
  qw::on(right_, XmNactivateCallback, [this](XtPointer) { rightColor(); });
  frame_ = qw::make(xmFrameWidgetClass, "vdwColorListFrame", form,
                    {{XmNshadowType, XmSHADOW_ETCHED_IN},
                     {XmNleftAttachment, XmATTACH_FORM},
                     {XmNtopAttachment, XmATTACH_FORM},
                     {XmNbottomAttachment, XmATTACH_FORM},
                     {XmNrightAttachment, XmATTACH_WIDGET},
                     {XmNrightWidget, add_},
                     {XmNrightOffset, 4},
                     {XmNmarginWidth, Dimension{2}},
                     {XmNmarginHeight, Dimension{2}}});
  // The zero margin height matters to overflows, which takes any y above 0 as a second line of
  // swatches.
  row_ = qw::make(xmRowColumnWidgetClass, "vdwColorListRC", frame_,
                  {{XmNorientation, XmHORIZONTAL},
                   {XmNmarginWidth, Dimension{0}},
                   {XmNmarginHeight, Dimension{0}},
                   {XmNspacing, Dimension{3}}});
  // The arrows scroll a row that holds more swatches than it shows; hidden until it does.
  scrollLeft_ = qw::make(xmArrowButtonWidgetClass, "vdwColorListScrollLeft", form,
                         {{XmNarrowDirection, XmARROW_LEFT},
                          {XmNtopAttachment, XmATTACH_FORM},
                          {XmNbottomAttachment, XmATTACH_FORM},
                          {XmNleftAttachment, XmATTACH_FORM},
                          {XmNwidth, Dimension{16}}},
                         false);
  scrollRight_ = qw::make(xmArrowButtonWidgetClass, "vdwColorListScrollRight", form,
                          {{XmNarrowDirection, XmARROW_RIGHT},
                           {XmNtopAttachment, XmATTACH_FORM},
                           {XmNbottomAttachment, XmATTACH_FORM},
                           {XmNrightAttachment, XmATTACH_WIDGET},
                           {XmNrightWidget, add_},
                           {XmNrightOffset, 4},
                           {XmNwidth, Dimension{16}}},
                          false);
  // The arrows and the methods are named from opposite views: the left arrow uncovers earlier
  // colours, for which the row's content moves right, hence scrollRight.
  qw::on(scrollLeft_, XmNactivateCallback, [this](XtPointer) { scrollRight(); });
  qw::on(scrollRight_, XmNactivateCallback, [this](XtPointer) { scrollLeft(); });
  // Whether the row overflows is known only once it is laid out on the screen.
  XtAddEventHandler(
      form, StructureNotifyMask, False,
      [](Widget, XtPointer self, XEvent* event, Boolean*) {
        if (event->type == MapNotify || event->type == ConfigureNotify)
          static_cast<VdwColorList*>(self)->checkScrollers();
      },
      this);
  updateSensitivity();
}

VdwColorList::~VdwColorList() {
  for (ShellChooser& c : shellChoosers())
    if (c.client == this) c.client = nullptr;
}

// Creates the shell's record and dialog on the first call, so asking for the chooser is not a mere
// lookup.
QwColorChooserDialog* VdwColorList::chooser() const {
  return baseWidget() ? &chooserOf(shellChooserOf(baseWidget())) : nullptr;
}

std::unique_ptr<VdwColorList> VdwColorList::CreateVdwColorList(const char* name, Widget parent) {
  return std::make_unique<VdwColorList>(name, parent);
}

void VdwColorList::freeColors() {
  for (Entry& e : entries_) {
    if (!e.swatch) continue;
    XtUnmanageChild(e.swatch);  // destruction may wait for the end of the callback
    XtDestroyWidget(e.swatch);
  }
  // The entries go before hideScrollers runs, because applyHidden walks them and would otherwise
  // manage swatches already marked for destruction.
  entries_.clear();
  selected_ = -1;
  hideScrollers();
}

// Makes the managed state of the swatches match hidden_, the number of colours scrolled off at the
// left. The clamp leaves at least the last swatch showing: with hidden_ at 4 and the list cut to 3
// colours, hidden_ becomes 2. An empty list gives 0.
void VdwColorList::applyHidden() {
  hidden_ = std::clamp(hidden_, 0, std::max(count() - 1, 0));
  for (int i = 0; i < count(); ++i) {
    Widget w = swatch(i);
    if (i < hidden_ && XtIsManaged(w))
      XtUnmanageChild(w);
    else if (i >= hidden_ && !XtIsManaged(w))
      XtManageChild(w);
  }
}

void VdwColorList::scrollLeft() {
  if (hidden_ + 1 >= count()) return;
  ++hidden_;
  applyHidden();
  checkScrollers();
}

void VdwColorList::scrollRight() {
  if (hidden_ == 0) return;
  --hidden_;
  applyHidden();
  checkScrollers();
}

// A horizontal row-column that runs out of width wraps onto another line, so a last swatch with y
// above 0 means that not all fit. The last one is a valid probe because applyHidden never hides
// it.
bool VdwColorList::overflows() const {
  return !entries_.empty() && qw::get<Position>(entries_.back().swatch, XmNy) > 0;
}

void VdwColorList::checkScrollers() {
  // Before realization there is no layout to judge; the form's map and configure events bring the
  // check back later.
  if (!XtIsRealized(baseWidget())) return;
  if (entries_.empty()) {
    hideScrollers();
    return;
  }
  bool overflow = overflows();
  // The arrows appear at the first overflow and then stay, even when the rest of the row fits
  // after scrolling; otherwise they could not be used to scroll back. They go when the list is
  // emptied.
  if (overflow && !scrolling_) {
    scrolling_ = true;
    XtManageChild(scrollLeft_);
    XtManageChild(scrollRight_);
    qw::set(frame_, {{XmNleftAttachment, XmATTACH_WIDGET},
                     {XmNleftWidget, scrollLeft_},
                     {XmNrightWidget, scrollRight_}});
  }
  if (!scrolling_) return;
  // The right arrow works while swatches are still wrapped out of view, the left one while some
  // are hidden at the front.
  XtSetSensitive(scrollRight_, overflow);
  XtSetSensitive(scrollLeft_, hidden_ > 0);
}

void VdwColorList::hideScrollers() {
  hidden_ = 0;
  applyHidden();
  if (!scrolling_) return;
  scrolling_ = false;
  XtUnmanageChild(scrollLeft_);
  XtUnmanageChild(scrollRight_);
  qw::set(frame_, {{XmNleftAttachment, XmATTACH_FORM}, {XmNrightWidget, add_}});
}

void VdwColorList::makeSelectionVisible() {
  // Scrolls back until the selected swatch is no longer hidden, or forward one colour at a time
  // until it stands on the first line, reading its y again after each step. The second loop ends
  // at the latest when the selected swatch is the first one shown.
  if (!scrolling_ || selected_ < 0) return;
  while (selected_ < hidden_) scrollRight();
  while (hidden_ < selected_ && qw::get<Position>(swatch(selected_), XmNy) > 0) scrollLeft();
}

// Replaces the whole list. The limits of setMinColors and setMaxColors are not applied to the
// text; they govern the buttons and the single-colour mode.
void VdwColorList::setValue(const std::string& text) {
  freeColors();
  for (const std::string& item : parseColorList(text)) append(item);
  // Runs once after the last append, so the single-colour mode is judged on the finished list and
  // not on the empty one in between.
  updateSensitivity();
}

std::string VdwColorList::getValue() const {
  std::vector<std::string> texts;
  // A text stays as it was given until changeColor rewrites it, so a name such as white comes back
  // as a name.
  for (const Entry& e : entries_) texts.push_back(e.text);
  return formatColorList(texts, quote_, comma_);
}

void VdwColorList::append(const std::string& text) {
  Entry entry;
  entry.text = text;
  Display* display = XtDisplay(row_);
  Colormap map = qw::get<Colormap>(baseWidget(), XmNcolormap);
  XColor c;
  if (XParseColor(display, map, text.c_str(), &c)) {
    // X gives 16 bits a channel; the high byte is kept, so 65535 becomes 255. paint goes the other
    // way.
    entry.red = c.red >> 8;
    entry.green = c.green >> 8;
    entry.blue = c.blue >> 8;
  } else {
    std::string message = QwGetResource(baseWidget(), "vdwColorListBadColor",
                                        "VdwColorListBadColor", "Unknown color \"%s\"");
    if (std::size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, text);
    postNonBlockingDialog(getTheWarningDialog(), DT_WARNING, nullptr, 0, message.c_str());
  }
  // An unknown colour is kept with its text after the warning, so getValue still returns it.
  // Callers of append must bring the buttons up to date themselves.
  entries_.push_back(std::move(entry));
  makeSwatch(entries_.back());
}

void VdwColorList::paint(Entry& entry) {
  XColor c{};
  // Multiplying by 257 repeats the byte in both halves and so spans the full range: 255 becomes
  // 65535, and 128 (0x80) becomes 0x8080.
  c.red = static_cast<unsigned short>(entry.red * 257);
  c.green = static_cast<unsigned short>(entry.green * 257);
  c.blue = static_cast<unsigned short>(entry.blue * 257);
  Colormap map = qw::get<Colormap>(baseWidget(), XmNcolormap);
  // The entry's previous colour cell goes back first, so a full colormap may offer it again for
  // the new colour.
  if (entry.allocated) XFreeColors(XtDisplay(row_), map, &entry.pixel, 1, 0);
  entry.allocated = XAllocColor(XtDisplay(row_), map, &c) != 0;
  // The warning is given once for a run of failures, not for every colour of a long list.
  static bool outOfColors = false;
  if (entry.allocated) {
    outOfColors = false;
    entry.pixel = c.pixel;
    if (entry.swatch) qw::set(entry.swatch, {{XmNbackground, entry.pixel}});
  } else if (entry.swatch) {
    // No colour to show: the swatch names it instead.
    if (!outOfColors)
      postNonBlockingDialog(getTheWarningDialog(), DT_WARNING, nullptr, 0,
                            "vdwColorListOutOfColors", nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, baseWidget());
    // The flag is shared by all lists; the next colour that can be allocated, in whichever list,
    // arms the warning again.
    outOfColors = true;
    qw::setLabel(entry.swatch, entry.text);
  }
}

void VdwColorList::makeSwatch(Entry& entry) {
  // The border is always there, in the row's background colour, and select only recolours it, so
  // marking a swatch moves nothing. Without size recomputation a text put in by paint does not
  // widen the swatch.
  entry.swatch = qw::make(xmLabelWidgetClass, "colorListSwatch", row_,
                          {{XmNwidth, Dimension{16}},
                           {XmNheight, Dimension{18}},
                           {XmNrecomputeSize, false},
                           {XmNborderWidth, Dimension{2}},
                           {XmNborderColor, qw::get<Pixel>(row_, XmNbackground)}});
  // A Motif label shows its widget name unless told otherwise. This comes before paint, which may
  // set the colour's text when no cell is free.
  qw::setLabel(entry.swatch, "");
  paint(entry);
  // The handler looks the swatch up by widget, because deleting and moving change the index of an
  // entry. Button 1 also opens the chooser; another button only selects.
  XtAddEventHandler(
      entry.swatch, ButtonPressMask, False,
      [](Widget w, XtPointer self, XEvent* event, Boolean*) {
        auto* list = static_cast<VdwColorList*>(self);
        for (int i = 0; i < list->count(); ++i)
          if (list->swatch(i) == w) list->select(i, event->xbutton.button == Button1);
      },
      this);
}

Widget VdwColorList::swatch(int index) const {
  return index >= 0 && index < count() ? entries_[static_cast<std::size_t>(index)].swatch : nullptr;
}

const char* VdwColorList::chooserHelpText() {
  return vd::dialogHelpText(vd::HelpTopic::colorChooser).c_str();
}

// Marks one swatch and points the shell's chooser at it; post also opens or raises the dialog. An
// index of -1 clears the selection and leaves other lists alone.
void VdwColorList::select(int index, bool post) {
  Pixel plain = qw::get<Pixel>(row_, XmNbackground);
  Pixel marked = BlackPixelOfScreen(XtScreen(row_));
  for (int i = 0; i < count(); ++i)
    qw::set(swatch(i), {{XmNborderColor, i == index ? marked : plain}});
  ShellChooser& record = shellChooserOf(row_);
  // The recursion ends after one level: the other list is called with -1, which fails the index
  // test here.
  if (record.client && record.client != this && index >= 0) record.client->select(-1, false);
  selected_ = index >= 0 && index < count() ? index : -1;
  if (selected_ >= 0) {
    // Client and selection are in place before setColor, so a change reported from there reaches
    // the right entry, where changeColor finds the same values and returns.
    record.client = this;
    QwColorChooserDialog& chooser = chooserOf(record);
    const Entry& e = entries_[static_cast<std::size_t>(selected_)];
    chooser.setColor(e.red, e.green, e.blue);
    Widget last = chooser.lastPosted();
    if (post && last && XtIsManaged(last) && XtIsRealized(last)) {
      // A chooser that is already up is raised, through the shell that is its parent, and not
      // posted a second time.
      XMapRaised(XtDisplay(last), XtWindow(XtParent(last)));
    } else if (post) {
      // The static initializer runs once in the process, so the help text is installed at the
      // first posting, whichever list causes it.
      static const bool helpInstalled =
          (vdwInstallHelpText(baseWidget(), "vdwColorBrowserHelp", chooserHelpText()), true);
      (void)helpInstalled;
      chooser.post("", nullptr, nullptr, nullptr, nullptr, "vdwColorBrowserHelp", nullptr,
                   baseWidget());
      // The row's swatch shows the colour; the chooser needs only its sliders.
      for (int child : {1, 2})
        if (Widget w = KzColorChooserGetChild(chooser.selector(), child)) XtUnmanageChild(w);
    }
  }
  // This order matters: updateSensitivity may bring up the scroll arrows, and makeSelectionVisible
  // does nothing until they are there.
  updateSensitivity();
  makeSelectionVisible();
}

void VdwColorList::changeColor(int index, int red, int green, int blue) {
  if (index < 0 || index >= count()) return;
  Entry& e = entries_[static_cast<std::size_t>(index)];
  // Equal values leave the text alone, so a colour given as white is not rewritten as #ffffff
  // merely because the chooser reports it back.
  if (e.red == red && e.green == green && e.blue == blue) return;
  e.red = red;
  e.green = green;
  e.blue = blue;
  char text[8];
  // Each channel is masked to two hex digits, so # plus six digits and the terminator fill the 8
  // bytes exactly: 255, 128, 0 gives #ff8000.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", red & 255, green & 255, blue & 255);
  e.text = text;
  paint(e);
}

void VdwColorList::addColor() {
  // Appended, so that the colours already there keep their places.
  append("white");
  // select opens the chooser on the new colour and also updates the buttons, which append leaves
  // to its caller. The upper limit is kept by the add button's sensitivity, not checked here.
  select(count() - 1, true);
}

void VdwColorList::deleteColor() {
  if (selected_ < 0 || count() <= min_) return;
  Entry& e = entries_[static_cast<std::size_t>(selected_)];
  if (e.allocated)
    XFreeColors(XtDisplay(row_), qw::get<Colormap>(baseWidget(), XmNcolormap), &e.pixel, 1, 0);
  XtUnmanageChild(e.swatch);
  XtDestroyWidget(e.swatch);
  // e and its swatch must not be used past this point, and selected_ is out of date until the
  // select(-1) below.
  entries_.erase(entries_.begin() + selected_);
  applyHidden();  // fewer colours than were hidden: the last ones come back
  // Nothing is selected, so the chooser, which may still be open, edits no other colour.
  select(-1, false);
}

void VdwColorList::leftColor() {
  if (selected_ <= 0) return;
  // The swap moves the whole entry, swatch widget included, so nothing is repainted; restack then
  // puts the widgets in the new order.
  std::swap(entries_[static_cast<std::size_t>(selected_)],
            entries_[static_cast<std::size_t>(selected_ - 1)]);
  restack();
  select(selected_ - 1, false);
}

void VdwColorList::rightColor() {
  if (selected_ < 0 || selected_ + 1 >= count()) return;
  std::swap(entries_[static_cast<std::size_t>(selected_)],
            entries_[static_cast<std::size_t>(selected_ + 1)]);
  restack();
  select(selected_ + 1, false);
}

void VdwColorList::restack() {
  for (int i = 0; i < count(); ++i) qw::set(swatch(i), {{XmNpositionIndex, i}});
  // A swap can cross the edge of the hidden part. With hidden_ at 2, moving colour 2 left puts its
  // swatch at index 1, to be hidden, and uncovers the one now at 2; the select that follows
  // scrolls back to the moved colour.
  applyHidden();
}

void VdwColorList::setMaxColors(int n) {
  // 0 means no upper limit, as updateSensitivity reads it. Colours beyond a lowered limit stay in
  // the list.
  max_ = n;
  updateSensitivity();
}

void VdwColorList::setMinColors(int n) {
  min_ = n;
  updateSensitivity();
}

void VdwColorList::updateSensitivity() {
  bool has = selected_ >= 0;
  XtSetSensitive(left_, has && selected_ > 0);
  XtSetSensitive(right_, has && selected_ + 1 < count());
  XtSetSensitive(delete_, has && count() > min_);
  XtSetSensitive(add_, max_ == 0 || count() < max_);
  checkScrollers();
  checkSingleColorMode();
}

void VdwColorList::checkSingleColorMode() {
  bool single = min_ == 1 && max_ == 1 && count() == 1;
  // Only a change of mode goes on. A second pass in single mode would otherwise save the zeroed
  // shadow as frameShadow_ and lose the real one.
  if (single == single_) return;
  single_ = single;
  // One colour, no choice of how many: the list is a single swatch that opens the chooser.
  for (Widget b : {add_, delete_, left_, right_}) {
    if (single)
      XtUnmanageChild(b);
    else
      XtManageChild(b);
  }
  // The frame's own shadow (from the resources) comes back when the mode ends.
  if (single) {
    frameShadow_ = qw::get<Dimension>(frame_, XmNshadowThickness);
    qw::set(frame_, {{XmNrightAttachment, XmATTACH_FORM}, {XmNshadowThickness, Dimension{0}}});
  } else {
    qw::set(frame_, {{XmNrightAttachment, XmATTACH_WIDGET},
                     {XmNrightWidget, add_},
                     {XmNshadowThickness, frameShadow_}});
  }
}

VdwBuilderInterface VdwColorList::RegisterVdwColorListInterface() {
  // The table is static, so it outlives the call. Each row pairs an attribute with the name of its
  // setter and the type of its value.
  static constexpr VdwBuilderAttribute kAttributes[] = {
      {"maxColors", "setMaxColors", "int"},
      {"minColors", "setMinColors", "int"},
      {"quoteResults", "setQuoteResults", "Boolean"},
      {"commaResults", "setCommaResults", "Boolean"},
      {"value", "setValue", "String"},
  };
  return kAttributes;
}
