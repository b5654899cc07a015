#pragma once
// Resources: the compiled-in look of every program, default-resource tables of components, and
// reading resources.
//
// The compiled-in lines give anti-aliased text and a light palette with nothing installed; a
// user's resource files and -xrm options override them. Table lines of components may begin
// with "+" (a font line) and may name one of the suite's font aliases ("ORV_DYNAMIC
// PlainLabelFont", "ORV_DYNAMIC BoldLabelFont", "ORV_DYNAMIC ExtraLargeBoldLabelFont",
// "ORV_DYNAMIC SmallBoldLabelFont", "ORV_DYNAMIC TinyBoldLabelFont"); such a line becomes a
// render-table line with an installed font.

#include <X11/Intrinsic.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qw {

/// The compiled-in resource lines, in Xrm line syntax.
[[nodiscard]] std::span<const char* const> compiledResources();

/// Rewrites one table line: strips a leading "+", maps a font alias to a render table.
[[nodiscard]] std::string translateResourceLine(std::string line);

}  // namespace qw

/// Installs `table` (lines "*path.resource:  value") as defaults for widgets about to be made
/// under `parent` whose component is `component`; resources already in the database win.
void QwSetDefaultResources(Widget parent, const char* component,
                           std::span<const char* const> table);

/// An application resource by name and class; empty when unset.
[[nodiscard]] std::optional<std::string> QwGetResource(const char* name, const char* cls);
/// A text resource of `w` by name and class, or `fallback`.
[[nodiscard]] std::string QwGetResource(Widget w, const char* name, const char* cls,
                                        const char* fallback);

/// Tells the user that an operation is not implemented, naming it.
void QwUnimplemented(Widget w, const char* text);
