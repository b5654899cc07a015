// libtiff over memory.

#include "platform/pictora/TiffStream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace pictora::tiff {

// Gives libtiff a file that lives in memory. openStream registers the callbacks below with a
// pointer to the Stream, and they read from its view, write into its data and share one position.
// The Stream must therefore stay at the same address until the handle is closed, and borrowed
// input must last as long.
Stream reading(std::string_view bytes) {
  Stream s;
  s.source = bytes;
  s.writable = false;
  return s;
}

namespace {

tmsize_t readProc(thandle_t h, void* buf, tmsize_t size) {
  auto* s = static_cast<Stream*>(h);
  std::string_view in = s->view();
  if (s->pos >= in.size()) return 0;
  std::size_t n = std::min<std::size_t>(std::size_t(size), in.size() - s->pos);
  std::memcpy(buf, in.data() + s->pos, n);
  s->pos += n;
  return tmsize_t(n);
}
tmsize_t writeProc(thandle_t h, void* buf, tmsize_t size) {
  auto* s = static_cast<Stream*>(h);
  if (!s->writable) return 0;
  std::size_t end = std::size_t(s->pos) + std::size_t(size);
  // Writing past the end grows the data, and a gap left by an earlier seek is filled with zeros.
  if (end > s->data.size()) s->data.resize(end);
  std::memcpy(s->data.data() + s->pos, buf, std::size_t(size));
  s->pos = end;
  return size;
}
toff_t seekProc(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<Stream*>(h);
  std::uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->view().size() : 0;
  // The offset is unsigned; a negative one arrives wrapped, and the addition wraps back to the
  // right position.
  s->pos = base + off;
  return s->pos;
}
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<Stream*>(h)->view().size(); }
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

int onError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* s = static_cast<Stream*>(user);
  // Only the first error is kept, as later ones are often just its consequences.
  if (!s->error.empty()) return 1;
  va_list again;
  // Measuring the length uses up the argument list, so the second pass needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  std::string text(std::size_t(std::max(n, 0)) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(std::size_t(std::max(n, 0)));
  s->error = text;
  return 1;
}
int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

Handle openStream(Stream& s, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &s);
  TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &s);
  // Limits any single allocation by libtiff, whose sizes can come straight from the file.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxImageBytes));
  TIFF* t = TIFFClientOpenExt("image", mode, &s, readProc, writeProc, seekProc, closeProc, sizeProc,
                              mapProc, unmapProc, options);
  TIFFOpenOptionsFree(options);
  return Handle(t);
}

base::Error tiffError(const Stream& s, std::string_view what) {
  return base::fail(s.error.empty() ? std::string(what) : "TIFF: " + s.error);
}

}  // namespace pictora::tiff
