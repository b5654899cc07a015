// The finder's drop pocket: a Motif label that carries a name (resource "name", a compound
// string). Dragging from the pocket hands the name over as text; text dropped on it is passed
// to its "dropCallback" list (call data: the UTF-8 text, a const char*).

#include <X11/Xatom.h>
#include <Xm/AtomMgr.h>
#include <Xm/DragC.h>
#include <Xm/DrawP.h>
#include <Xm/DropSMgr.h>
#include <Xm/DropTrans.h>
#include <Xm/LabelP.h>
#include <Xm/Transfer.h>
#include <Xm/Xm.h>  // first: it fixes the layout of Motif's own records

#include <cstddef>
#include <string>

#include "platform/kz/Kz.h"
#include "platform/qwframe/Xt.h"

namespace kz {
namespace {

// Text passes through the pocket in two directions. Outwards, convert answers the requests of a
// drag with the widget's name, while starting the drag is left to what the label class provides.
// Inwards, drop picks one of the offered targets and starts a transfer, and transfer later
// receives the data, turns it into a string and calls the drop callbacks. The widget owns its copy
// of the name: initialize and setValues make it, setValues and destroy free it, and exportName
// gives readers another copy.
struct PocketPart {
  XmString name;
  XtCallbackList drop_callback;
};

// The parts must follow the class chain in order, Core, Primitive, Label, then the pocket's own,
// because the superclasses' code reaches their fields through the same pointer.
struct PocketRec {
  CorePart core;
  XmPrimitivePart primitive;
  XmLabelPart label;
  PocketPart pocket;
};

struct PocketClassRec {
  CoreClassPart core_class;
  XmPrimitiveClassPart primitive_class;
  XmLabelClassPart label_class;
  struct {
    XtPointer extension;
  } pocket_class;
};

// Valid only for a widget of the pocket class or a subclass: the cast is not checked.
PocketPart& pocket(Widget w) { return reinterpret_cast<PocketRec*>(w)->pocket; }

XtResource resources[] = {
    {const_cast<char*>("name"), const_cast<char*>("Name"), const_cast<char*>(XmRXmString),
     sizeof(XmString), static_cast<Cardinal>(offsetof(PocketRec, pocket.name)),
     const_cast<char*>(XmRImmediate), nullptr},
    {const_cast<char*>("dropCallback"), const_cast<char*>(XmCCallback),
     const_cast<char*>(XmRCallback), sizeof(XtCallbackList),
     static_cast<Cardinal>(offsetof(PocketRec, pocket.drop_callback)),
     const_cast<char*>(XmRImmediate), nullptr},
};

// Like every compound-string resource of Motif, the name is handed out as a copy.
void exportName(Widget w, int, XtArgVal* value) {
  *value = reinterpret_cast<XtArgVal>(pocket(w).name ? XmStringCopy(pocket(w).name) : nullptr);
}

// Motif calls exportName when the resource is read with XtGetValues. No import function is given,
// so a name being set reaches initialize or setValues as the caller's own pointer.
XmSyntheticResource synthetic[] = {
    {const_cast<char*>("name"), sizeof(XmString),
     static_cast<Cardinal>(offsetof(PocketRec, pocket.name)), exportName, nullptr},
};

// False makes the server create an atom that does not exist yet, so comparing with the result
// never means comparing with None for want of the name.
Atom atom(Widget w, const char* name) { return XInternAtom(XtDisplay(w), name, False); }

// The first argument is the transfer object, not the pocket; the pocket comes as the client data
// that drop put in its entry. Without a value the callbacks are not called.
void transfer(Widget, XtPointer client, Atom*, Atom* type, XtPointer value, unsigned long* length,
              int*) {
  auto w = static_cast<Widget>(client);
  if (!value) return;
  std::string text;
  // The type that actually arrived decides how the bytes are read, not the target that drop asked
  // for.
  if (*type == atom(w, "COMPOUND_TEXT")) {
    // The data comes with a length, whereas the converter wants a terminated string; the
    // std::string supplies the terminator.
    std::string ct(static_cast<const char*>(value), *length);
    XmString s = XmCvtCTToXmString(ct.data());
    text = qw::plain(s);
    XmStringFree(s);
  } else {
    text.assign(static_cast<const char*>(value), *length);
  }
  // The value is ours to free, and `text` already holds a copy of it.
  XtFree(static_cast<char*>(value));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  // The text lives only until the callbacks return, so one that keeps it must copy it. Text that
  // trimming leaves empty is still passed on, as "".
  XtCallCallbackList(w, pocket(w).drop_callback, const_cast<char*>(text.c_str()));
}

void drop(Widget w, XtPointer, XtPointer data) {
  auto* d = static_cast<XmDropProcCallbackStruct*>(data);
  Atom* offered = nullptr;
  Cardinal count = 0;
  XtVaGetValues(d->dragContext, XmNexportTargets, &offered, XmNnumExportTargets, &count, nullptr);
  Atom chosen = None;
  // The outer loop runs over the pocket's own preferences, so the source's order does not matter:
  // an offer of STRING, then UTF8_STRING, gives UTF8_STRING.
  for (const char* want : {"UTF8_STRING", "COMPOUND_TEXT", "STRING", "TEXT"}) {
    for (Cardinal i = 0; i < count && chosen == None; ++i)
      if (offered[i] == atom(w, want)) chosen = offered[i];
    if (chosen != None) break;
  }
  // A drop that is refused must still be answered: a transfer with no entries and a failure status
  // tells Motif that the drag is over.
  if (d->dropAction != XmDROP || chosen == None) {
    Arg a[2];
    XtSetArg(a[0], XmNtransferStatus, XmTRANSFER_FAILURE);
    XtSetArg(a[1], XmNnumDropTransfers, 0);
    XmDropTransferStart(d->dragContext, a, 2);
    return;
  }
  // The widget travels as client data, as transfer has no other way to find its pocket.
  XmDropTransferEntryRec entry{static_cast<XtPointer>(w), chosen};
  Arg a[3];
  XtSetArg(a[0], XmNdropTransfers, &entry);
  XtSetArg(a[1], XmNnumDropTransfers, 1);
  XtSetArg(a[2], XmNtransferProc, transfer);
  XmDropTransferStart(d->dragContext, a, 3);
}

// What a drag from the pocket hands over: its name as text, in whichever form is asked.
void convert(Widget w, XtPointer, XtPointer data) {
  auto* c = static_cast<XmConvertCallbackStruct*>(data);
  std::string text = pocket(w).name ? qw::plain(pocket(w).name) : "";
  Atom utf8 = atom(w, "UTF8_STRING"), compound = atom(w, "COMPOUND_TEXT");
  // Asked which forms it can give, the pocket lists its three; XmCONVERT_MERGE has Motif add them
  // to those the label offers itself.
  if (c->target == atom(w, "TARGETS") || c->target == atom(w, "_MOTIF_EXPORT_TARGETS")) {
    auto* list = reinterpret_cast<Atom*>(XtMalloc(3 * sizeof(Atom)));
    list[0] = utf8;
    list[1] = compound;
    list[2] = XA_STRING;
    c->value = list;
    c->type = XA_ATOM;
    c->format = 32;
    // Counts atoms, not bytes. Xlib takes items of format 32 as longs, which is the size of Atom.
    c->length = 3;
    c->status = XmCONVERT_MERGE;
    return;
  }
  std::string bytes;
  if (c->target == compound) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
    char* ct = XmCvtXmStringToCT(s);
    // The converter may return null; the name then goes over as empty text, and XtFree accepts the
    // null.
    bytes = ct ? ct : "";
    XtFree(ct);
    XmStringFree(s);
  } else if (c->target == utf8 || c->target == XA_STRING || c->target == atom(w, "TEXT") ||
             c->target == atom(w, "UTF-8")) {
    bytes = text;  // the locale is UTF-8
  } else {
    // The status stays as it came, which leaves the request to the label's own conversion.
    return;  // the label's own forms
  }
  // The buffer comes from XtMalloc because Motif takes it over. The terminator is extra and is not
  // counted in the length: "abc" takes 4 bytes and reports 3.
  char* copy = XtMalloc(static_cast<Cardinal>(bytes.size() + 1));
  bytes.copy(copy, bytes.size());
  copy[bytes.size()] = '\0';
  c->value = copy;
  // TEXT lets the owner choose the encoding, so the reply names the real one, UTF8_STRING; other
  // targets are answered with their own type.
  c->type = c->target == atom(w, "TEXT") ? utf8 : c->target;
  c->format = 8;
  c->length = bytes.size();
  c->status = XmCONVERT_DONE;
}

void initialize(Widget, Widget w, ArgList, Cardinal*) {
  PocketPart& p = pocket(w);
  // Until here the field holds the creator's pointer, which the creator may free after the call;
  // destroy must free only a string the widget owns.
  if (p.name) p.name = XmStringCopy(p.name);
  Atom targets[] = {atom(w, "UTF8_STRING"), atom(w, "COMPOUND_TEXT"), XA_STRING, atom(w, "TEXT")};
  Arg a[4];
  XtSetArg(a[0], XmNdropSiteOperations, XmDROP_COPY);
  XtSetArg(a[1], XmNimportTargets, targets);
  XtSetArg(a[2], XmNnumImportTargets, 4);
  XtSetArg(a[3], XmNdropProc, drop);
  XmDropSiteRegister(w, a, 4);
  XtAddCallback(w, XmNconvertCallback, convert, nullptr);
}

void destroy(Widget w) {
  if (pocket(w).name) XmStringFree(pocket(w).name);
}

// Xt has already put the new pointer in `w`, while `old` still has the widget's previous copy. A
// different pointer means a new name: the old copy is freed and the new one copied. False asks for
// no redraw, as the name is not what the label shows.
Boolean setValues(Widget old, Widget, Widget w, ArgList, Cardinal*) {
  if (pocket(w).name != pocket(old).name) {
    if (pocket(old).name) XmStringFree(pocket(old).name);
    if (pocket(w).name) pocket(w).name = XmStringCopy(pocket(w).name);
  }
  return False;
}

// A label draws no edge of its own: the pocket's raised outline shows it as a thing to drag from
// and drop on, not as plain text.
void expose(Widget w, XEvent* event, Region region) {
  // The label paints first, so that its drawing cannot cover the outline.
  xmLabelClassRec.core_class.expose(w, event, region);
  auto* p = reinterpret_cast<PocketRec*>(w);
  const Dimension highlight = p->primitive.highlight_thickness;
  // Leaves before the sizes below could reach zero or wrap round as unsigned: with highlight 2, a
  // width of 4 draws nothing and a width of 5 leaves 1.
  if (!XtIsRealized(w) || w->core.width <= 2 * highlight || w->core.height <= 2 * highlight) return;
  XmeDrawShadows(XtDisplay(w), XtWindow(w), p->primitive.top_shadow_GC,
                 p->primitive.bottom_shadow_GC, static_cast<Position>(highlight),
                 static_cast<Position>(highlight),
                 static_cast<Dimension>(w->core.width - 2 * highlight),
                 static_cast<Dimension>(w->core.height - 2 * highlight),
                 p->primitive.shadow_thickness, XmSHADOW_OUT);
}

// The pocket's fields lie right behind XmLabelRec as the header declares it. If the library's
// label were of another size, the two would overlap or leave a gap, so the program stops here,
// before any pocket is made.
void classInitialize() {
  if (xmLabelClassRec.core_class.widget_size != sizeof(XmLabelRec))
    XtError("kz: the Motif label record differs from its header");
}

PocketClassRec pocketClassRec = {
    .core_class =
        {
            .superclass = reinterpret_cast<WidgetClass>(&xmLabelClassRec),
            .class_name = const_cast<char*>("KzDropPocket"),
            .widget_size = sizeof(PocketRec),
            .class_initialize = classInitialize,
            .class_part_initialize = nullptr,
            .class_inited = False,
            .initialize = initialize,
            .initialize_hook = nullptr,
            .realize = XtInheritRealize,
            .actions = nullptr,
            .num_actions = 0,
            .resources = resources,
            .num_resources = XtNumber(resources),
            .xrm_class = NULLQUARK,
            .compress_motion = True,
            .compress_exposure = XtExposeCompressMaximal,
            .compress_enterleave = True,
            .visible_interest = False,
            .destroy = destroy,
            .resize = XtInheritResize,
            .expose = expose,
            .set_values = setValues,
            .set_values_hook = nullptr,
            .set_values_almost = XtInheritSetValuesAlmost,
            .get_values_hook = nullptr,
            .accept_focus = nullptr,
            .version = XtVersion,
            .callback_private = nullptr,
            .tm_table = XtInheritTranslations,
            .query_geometry = XtInheritQueryGeometry,
            .display_accelerator = nullptr,
            .extension = nullptr,
        },
    .primitive_class =
        {
            .border_highlight = XmInheritBorderHighlight,
            .border_unhighlight = XmInheritBorderUnhighlight,
            .translations = XtInheritTranslations,
            .arm_and_activate = nullptr,
            .syn_resources = synthetic,
            .num_syn_resources = XtNumber(synthetic),
            .extension = nullptr,
        },
    .label_class =
        {
            .setOverrideCallback = XmInheritSetOverrideCallback,
            .menuProcs = XmInheritMenuProc,
            .translations = XtInheritTranslations,
            .extension = nullptr,
        },
    .pocket_class = {.extension = nullptr},
};

}  // namespace
}  // namespace kz

WidgetClass kzDropPocketWidgetClass = reinterpret_cast<WidgetClass>(&kz::pocketClassRec);
