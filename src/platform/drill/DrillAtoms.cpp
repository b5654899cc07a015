/*
 * Builds the atom names that both sides of drill-through must share, and turns a window id into
 * text and back. Each atom getter keeps its own static atom and display, which cached refills when
 * needed.
 */
#include "platform/drill/DrillAtoms.h"

#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdlib>

namespace drill {

std::string atomName(std::string_view prefix, std::string_view host, std::string_view user) {
  return fmt::format("{}_{}_{}", prefix, host, user);
}

std::string hostName() {
  std::array<char, 256> buffer{};
  // The last byte is withheld from the call, so the zeroed buffer stays terminated even if the
  // name is cut.
  if (gethostname(buffer.data(), buffer.size() - 1) != 0 || buffer[0] == 0) return "UNKNOWN";
  return buffer.data();
}

std::string userName() {
  const char* user = std::getenv("USER");
  return user ? user : "UNKNOWN";
}

Atom makeDrillThruAtom(Display* display, const char* prefix) {
  return XInternAtom(display, atomName(prefix, hostName(), userName()).c_str(), False);
}

namespace {

Atom cached(Display* display, const char* prefix, Atom& slot, Display*& owner) {
  // Atom numbers belong to one X server, so a different display forces a new lookup.
  if (slot == 0 || owner != display) {
    slot = makeDrillThruAtom(display, prefix);
    owner = display;
  }
  return slot;
}

}  // namespace

Atom cfDrillThruServeAtom(Display* display) {
  static Atom atom = 0;
  static Display* owner = nullptr;
  return cached(display, kServePrefix, atom, owner);
}

Atom cfDrillThruRequestAtom(Display* display) {
  static Atom atom = 0;
  static Display* owner = nullptr;
  return cached(display, kRequestPrefix, atom, owner);
}

std::string windowText(Window window) { return fmt::format("0x{:x}", window); }

std::optional<Window> parseWindowText(std::string_view text) {
  if (!text.starts_with("0x") || text.size() < 3) return std::nullopt;
  unsigned long value = 0;
  auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
  // The whole text must be used up: "0x1f" gives 31, while "0x1fz" and "0x0" give none.
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return static_cast<Window>(value);
}

}  // namespace drill
