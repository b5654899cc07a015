// The spring box: a Motif manager that lays its children out in a row or a column with
// SpringLayout. Its size is what its children want; its children get what the springs give.

#include <Xm/ManagerP.h>
#include <Xm/Xm.h>  // first: it fixes the layout of Motif's own records

#include <cstddef>
#include <vector>

#include "platform/kz/Kz.h"
#include "platform/kz/SpringLayout.h"

namespace kz {
namespace {

// The field types must match the sizes given in `resources`, since Xt writes the values straight
// into them by offset.
struct SpringBoxPart {
  Dimension min_spacing;
  unsigned char orientation;
};

// An instance as Xt sees it: the superclasses' parts come first, in class order, so that Core,
// Composite, Constraint and Manager code finds its fields at the offsets it expects. New fields
// belong in SpringBoxPart.
struct SpringBoxRec {
  CorePart core;
  CompositePart composite;
  ConstraintPart constraint;
  XmManagerPart manager;
  SpringBoxPart box;
};

struct SpringConstraintPart {
  int left, right, top, bottom, vertical, horizontal;
  Dimension wanted_width, wanted_height;  // set by a child's own request; 0 asks the child
};

// Xt allocates one of these for each child. The manager's part must stay first, because Motif's
// own constraint code uses the same block.
struct SpringConstraintRec {
  XmManagerConstraintPart manager;
  SpringConstraintPart spring;
};

struct SpringBoxClassPart {
  XtPointer extension;
};

struct SpringBoxClassRec {
  CoreClassPart core_class;
  CompositeClassPart composite_class;
  ConstraintClassPart constraint_class;
  XmManagerClassPart manager_class;
  SpringBoxClassPart spring_box_class;
};

// Valid for a spring box alone; the cast checks nothing.
SpringBoxPart& box(Widget w) { return reinterpret_cast<SpringBoxRec*>(w)->box; }
// Valid for a child of a spring box alone, as the parent's class decides what the constraint block
// holds.
SpringConstraintPart& springs(Widget child) {
  return static_cast<SpringConstraintRec*>(child->core.constraints)->spring;
}

// With XmRImmediate the default is the value carried in the pointer itself, not an address to read
// from.
XtResource resources[] = {
    {const_cast<char*>("minSpacing"), const_cast<char*>("MinSpacing"),
     const_cast<char*>(XmRDimension), sizeof(Dimension),
     static_cast<Cardinal>(offsetof(SpringBoxRec, box.min_spacing)),
     const_cast<char*>(XmRImmediate), XtPointer(2)},
    {const_cast<char*>(XmNorientation), const_cast<char*>(XmCOrientation),
     const_cast<char*>(XmROrientation), sizeof(unsigned char),
     static_cast<Cardinal>(offsetof(SpringBoxRec, box.orientation)),
     const_cast<char*>(XmRImmediate), XtPointer(XmHORIZONTAL)},
};

// One int constraint with default 0. The offset counts from the start of the child's constraint
// record, not from the widget.
#define SPRING(name, Name, field)                                                             \
  {                                                                                           \
    const_cast<char*>(name), const_cast<char*>(Name), const_cast<char*>(XmRInt), sizeof(int), \
        static_cast<Cardinal>(offsetof(SpringConstraintRec, spring.field)),                   \
        const_cast<char*>(XmRImmediate), XtPointer(0)                                         \
  }
XtResource constraints[] = {
    SPRING("leftSpring", "LeftSpring", left),
    SPRING("rightSpring", "RightSpring", right),
    SPRING("topSpring", "TopSpring", top),
    SPRING("bottomSpring", "BottomSpring", bottom),
    SPRING("verticalSpring", "VerticalSpring", vertical),
    SPRING("horizontalSpring", "HorizontalSpring", horizontal),
};
#undef SPRING

// Children in the composite's own order. layout() matches places to children by index, so it must
// pass this same list to wants().
std::vector<Widget> managedChildren(Widget w) {
  std::vector<Widget> out;
  auto* r = reinterpret_cast<SpringBoxRec*>(w);
  for (Cardinal i = 0; i < r->composite.num_children; ++i)
    if (XtIsManaged(r->composite.children[i])) out.push_back(r->composite.children[i]);
  return out;
}

// What each child wants, turned so that "along" runs with the box's orientation.
std::vector<SpringChild> wants(Widget w, const std::vector<Widget>& children) {
  bool vertical = box(w).orientation == XmVERTICAL;
  std::vector<SpringChild> out;
  for (Widget child : children) {
    SpringConstraintPart& s = springs(child);
    XtWidgetGeometry preferred{};
    // With no proposed geometry the child reports what it prefers. It may leave out a dimension,
    // so the mode bits are tested before a value is used.
    XtQueryGeometry(child, nullptr, &preferred);
    // A size the child asked for itself comes first, then its preferred size, then the size it has
    // now. Height follows the same order.
    int width = s.wanted_width
                    ? s.wanted_width
                    : (preferred.request_mode & CWWidth ? preferred.width : child->core.width);
    int height = s.wanted_height
                     ? s.wanted_height
                     : (preferred.request_mode & CWHeight ? preferred.height : child->core.height);
    // X counts a window's border outside its width and height, so both sides are added to get the
    // room taken up. A child that wants 80 with a border of 1 needs 82; layout() takes the 2 off
    // again.
    int border = 2 * child->core.border_width;
    width += border;
    height += border;
    SpringChild c;
    // A column swaps the roles: height runs along, the top and bottom springs stand before and
    // after the child, and the left and right ones act across.
    if (vertical)
      c = {height, width, s.top, s.vertical, s.bottom, s.left, s.horizontal, s.right};
    else
      c = {width, height, s.left, s.horizontal, s.right, s.top, s.vertical, s.bottom};
    out.push_back(c);
  }
  return out;
}

void preferredSize(Widget w, Dimension& width, Dimension& height) {
  auto [along, across] = springPreferred(wants(w, managedChildren(w)), box(w).min_spacing);
  bool vertical = box(w).orientation == XmVERTICAL;
  // An X window cannot have a zero size, so a box without managed children still wants 1 by 1.
  width = static_cast<Dimension>(std::max(1, vertical ? across : along));
  height = static_cast<Dimension>(std::max(1, vertical ? along : across));
}

// Places the children in the size the box has now and asks for no other, so it can run from
// resize() as well as after a request. XtConfigureWidget acts on the child directly, without
// passing through geometryManager().
void layout(Widget w) {
  std::vector<Widget> children = managedChildren(w);
  bool vertical = box(w).orientation == XmVERTICAL;
  int along = vertical ? w->core.height : w->core.width;
  int across = vertical ? w->core.width : w->core.height;
  std::vector<SpringPlace> places =
      springLayout(wants(w, children), box(w).min_spacing, along, across);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const SpringPlace& p = places[i];
    Widget child = children[i];
    int border = 2 * child->core.border_width;
    int x = vertical ? p.across : p.along, y = vertical ? p.along : p.across;
    // The places include the borders, the configured sizes do not: a length of 82 with a border of
    // 1 gives a width of 80.
    int width = (vertical ? p.thickness : p.length) - border;
    int height = (vertical ? p.length : p.thickness) - border;
    // Dimension is unsigned, so a negative size would turn into a huge one; the floor of 1 is
    // applied before the cast.
    XtConfigureWidget(child, static_cast<Position>(x), static_cast<Position>(y),
                      static_cast<Dimension>(std::max(1, width)),
                      static_cast<Dimension>(std::max(1, height)), child->core.border_width);
  }
}

// Xt does not run a widget's own resize procedure for a request that the widget made, so each
// caller follows this with layout().
void askForPreferredSize(Widget w) {
  Dimension width = 0, height = 0, gotWidth = 0, gotHeight = 0;
  preferredSize(w, width, height);
  if (width == w->core.width && height == w->core.height) return;
  // On XtGeometryAlmost the parent has put its compromise in gotWidth and gotHeight, and asking
  // for exactly that accepts it. If the parent refuses, the box keeps its size and the children
  // share what there is.
  if (XtMakeResizeRequest(w, width, height, &gotWidth, &gotHeight) == XtGeometryAlmost)
    (void)XtMakeResizeRequest(w, gotWidth, gotHeight, nullptr, nullptr);
}

void initialize(Widget, Widget w, ArgList, Cardinal*) {
  // Stands in until changeManaged() asks for the size that the children need; a size set by the
  // creator is kept.
  if (w->core.width == 0) w->core.width = 1;
  if (w->core.height == 0) w->core.height = 1;
}

void constraintInitialize(Widget, Widget child, ArgList, Cardinal*) {
  // These two are not resources, so Xt gives them no default. Zero makes wants() ask the child.
  springs(child).wanted_width = springs(child).wanted_height = 0;
}

void changeManaged(Widget w) {
  // The request comes first because layout() works from the size that the box ends up with.
  askForPreferredSize(w);
  layout(w);
}

void resize(Widget w) { layout(w); }

// A child's request is recorded as a wish and then met through a full layout, so the child may get
// another size than it asked for. The wish stays in its constraints and from then on outranks the
// child's preferred size in wants().
XtGeometryResult geometryManager(Widget child, XtWidgetGeometry* request, XtWidgetGeometry*) {
  if (request->request_mode & (CWX | CWY)) return XtGeometryNo;  // the springs place children
  // A query must change nothing, so it is answered before the wish is recorded.
  if (request->request_mode & XtCWQueryOnly) return XtGeometryYes;
  SpringConstraintPart& s = springs(child);
  if (request->request_mode & CWWidth) s.wanted_width = request->width;
  if (request->request_mode & CWHeight) s.wanted_height = request->height;
  Widget w = XtParent(child);
  askForPreferredSize(w);
  layout(w);
  // XtGeometryDone tells Xt that the child has been configured already; XtGeometryYes would make
  // Xt apply the requested size over the layout.
  return XtGeometryDone;
}

// Follows Xt's convention: Yes when the proposal names both dimensions and matches what the box
// wants, No when the box already has that size, Almost when the reply is a counter-proposal.
XtGeometryResult queryGeometry(Widget w, XtWidgetGeometry* request, XtWidgetGeometry* reply) {
  reply->request_mode = CWWidth | CWHeight;
  preferredSize(w, reply->width, reply->height);
  if ((request->request_mode & (CWWidth | CWHeight)) == (CWWidth | CWHeight) &&
      request->width == reply->width && request->height == reply->height)
    return XtGeometryYes;
  if (reply->width == w->core.width && reply->height == w->core.height) return XtGeometryNo;
  return XtGeometryAlmost;
}

Boolean setValues(Widget old, Widget, Widget w, ArgList, Cardinal*) {
  if (box(old).min_spacing != box(w).min_spacing || box(old).orientation != box(w).orientation) {
    askForPreferredSize(w);
    layout(w);
  }
  // Moving children needs no redraw of the box itself.
  return False;
}

Boolean constraintSetValues(Widget, Widget, Widget child, ArgList, Cardinal*) {
  // Springs do not count in the preferred size, so a changed spring redistributes the present room
  // without a request to the parent. An unmanaged child has no place to update.
  if (XtIsManaged(child)) layout(XtParent(child));
  return False;
}

}  // namespace

// Xt completes this record when the class is first used, replacing the XtInherit and XmInherit
// entries with the superclass's procedures, so it cannot be const. constraint_size is what makes
// Xt allocate a SpringConstraintRec per child, and it must cover the manager's part too.
SpringBoxClassRec springBoxClassRec = {
    .core_class =
        {
            .superclass = reinterpret_cast<WidgetClass>(&xmManagerClassRec),
            .class_name = const_cast<char*>("KzSpringBox"),
            .widget_size = sizeof(SpringBoxRec),
            .class_initialize = nullptr,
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
            .destroy = nullptr,
            .resize = resize,
            .expose = XtInheritExpose,
            .set_values = setValues,
            .set_values_hook = nullptr,
            .set_values_almost = XtInheritSetValuesAlmost,
            .get_values_hook = nullptr,
            .accept_focus = nullptr,
            .version = XtVersion,
            .callback_private = nullptr,
            .tm_table = XtInheritTranslations,
            .query_geometry = queryGeometry,
            .display_accelerator = nullptr,
            .extension = nullptr,
        },
    .composite_class =
        {
            .geometry_manager = geometryManager,
            .change_managed = changeManaged,
            .insert_child = XtInheritInsertChild,
            .delete_child = XtInheritDeleteChild,
            .extension = nullptr,
        },
    .constraint_class =
        {
            .resources = constraints,
            .num_resources = XtNumber(constraints),
            .constraint_size = sizeof(SpringConstraintRec),
            .initialize = constraintInitialize,
            .destroy = nullptr,
            .set_values = constraintSetValues,
            .extension = nullptr,
        },
    .manager_class =
        {
            .translations = XtInheritTranslations,
            .syn_resources = nullptr,
            .num_syn_resources = 0,
            .syn_constraint_resources = nullptr,
            .num_syn_constraint_resources = 0,
            .parent_process = XmInheritParentProcess,
            .extension = nullptr,
        },
    .spring_box_class = {.extension = nullptr},
};

}  // namespace kz

// The public handle, at global scope to match its declaration.
WidgetClass kzSpringBoxWidgetClass = reinterpret_cast<WidgetClass>(&kz::springBoxClassRec);
