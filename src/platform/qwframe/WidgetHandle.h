#pragma once
// The toolkit's widget handle, declared as Xt declares it, for headers of plain logic that pass
// a widget along but never use X themselves. Including it instead of the X headers keeps Xlib's
// macros (Status, None, Bool) out of every file that only needs the handle.

typedef struct _WidgetRec* Widget;
