// No X headers here: the image layer's names would meet their macros.
#include "destinations/TallyFiles.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/Files.h"
#include "base/Messages.h"
#include "jobs/SummaryTable.h"
#include "platform/host/Process.h"
#include "platform/pictora/Formats.h"
#include "widgets/WindowImage.h"

namespace destinations {

// Compares device and inode, because an inode number is unique only within its device. stat
// follows symbolic links, so a link and its target are the same file; if either path cannot be
// examined the answer is false.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

TargetKind targetKind(const std::string& path) {
  struct stat st {};
  // Any failure counts as absent, including a dangling link or a directory that may not be
  // searched. A link to a directory is reported as a directory.
  if (::stat(path.c_str(), &st) != 0) return TargetKind::absent;
  if (S_ISDIR(st.st_mode)) return TargetKind::directory;
  if (S_ISREG(st.st_mode)) return TargetKind::regular;
  return TargetKind::other;
}

// The reader takes a schema, not the data file itself, so a temporary schema for `path` is written
// first and then read. Failures up to that point are reported here and give an empty pointer.
DvPtr<DvTable> readSummaryFile(const std::string& path) {
  base::Result<base::TempFile> schema = base::TempFile::create("summarySchema", ".schema");
  if (!schema) {
    reportError(fmt::format("Cannot build schemaFile\n{}", schema.message()));
    return {};
  }
  schema->closeFd();
  if (!jobs::write_summary_info_schema(schema->path(), path)) {
    reportError("Cannot build schemaFile");
    return {};
  }
  return jobs::read_summary_info_file(schema->path());
}

// The source is read whole before the target is touched, so an unreadable source leaves the target
// as it was.
base::Status copySummary(const std::string& from, const std::string& target) {
  base::Result<std::string> contents = base::readFile(from);
  if (!contents) return contents.error();
  return base::replaceFile(target, *contents);
}

std::vector<ImageFormatRow> imageFormatRows() {
  std::vector<ImageFormatRow> rows;
  // The table has no count; a null entry ends the loop.
  for (std::size_t i = 0; const pictora::Format* f = pictora::formatAt(i); ++i)
    rows.push_back({std::string(f->name), std::string(f->description), std::string(f->suffix),
                    f->access == 2});
  return rows;
}

// ORV is written directly. Other formats go through a temporary ORV file that the converter
// program turns into the target.
base::Status savePicture(const Picture& picture, const std::string& format,
                         const std::string& target, const std::string& recast) {
  if (format == "ORV") return writeRgbAsOrv(picture.width, picture.height, picture.rgb, target);
  base::Result<base::TempFile> orv = base::TempFile::create("tallyview", ".orv");
  if (!orv) return orv.error();
  orv->closeFd();
  if (base::Status s = writeRgbAsOrv(picture.width, picture.height, picture.rgb, orv->path()); !s)
    return s;
  base::Result<base::TempFile> messages = base::TempFile::create("recast", ".err");
  if (!messages) return messages.error();
  host::SpawnOptions options;
  // The first argument is only the name the program sees; the file that runs is `recast`. By
  // common convention "--" ends the options, so a path beginning with a hyphen is not taken for
  // one.
  options.argv = {"recast", "-f" + format, "--", orv->path(), target};
  options.program = recast;
  options.nullInput = true;
  // The converter's error output goes to the temporary file, which is why that descriptor stays
  // open while the ORV one was closed.
  options.fds = {{messages->fd(), 2}};
  base::Result<host::ExitStatus> status = host::run(options);
  if (!status) return status.error();
  if (!status->success()) {
    base::Result<std::string> said = base::readFile(messages->path());
    // If the messages cannot be read, the error still names the exit status and ends with a plain
    // full stop.
    std::string text = said ? *said : std::string();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return base::fail("The image converter ", recast, " ended with ", status->describe(),
                      text.empty() ? "." : ":\n" + text);
  }
  return {};
}

// Expects rgb to hold width * height * 3 bytes. Small pictures are enlarged too, and a zero width
// or height counts as 1 in the division.
std::string picturePostScript(const Picture& p) {
  // Fitted into a page of 540 x 720 points, a margin of 36 all round, the aspect kept.
  const double scale = std::min(540.0 / std::max(p.width, 1), 720.0 / std::max(p.height, 1));
  // A picture of 1080 x 720 gets scale min(0.5, 1) = 0.5, so 540 x 360 points and a bounding box
  // ending at 576 and 396.
  const double w = p.width * scale, h = p.height * scale;
  // The negative height in the image matrix puts the first row at the top, since PostScript's y
  // axis points up. Adding 0.999 rounds a fractional size up so the box does not cut the picture.
  std::string out = fmt::format(
      "%!PS-Adobe-3.0\n%%BoundingBox: 36 36 {} {}\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n"
      "/line {} string def\n36 36 translate {:.3f} {:.3f} scale\n"
      "{} {} 8 [{} 0 0 -{} 0 {}] {{currentfile line readhexstring pop}} false 3 colorimage\n",
      36 + static_cast<int>(w + 0.999), 36 + static_cast<int>(h + 0.999), p.width * 3, w, h,
      p.width, p.height, p.width, p.height, p.height);
  static constexpr char kHex[] = "0123456789abcdef";
  const std::size_t rowBytes = static_cast<std::size_t>(p.width) * 3;
  // Two hex digits for each byte, a line end for each row and some room for the trailer.
  out.reserve(out.size() + p.rgb.size() * 2 + static_cast<std::size_t>(p.height) + 32);
  for (int y = 0; y < p.height; ++y) {
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const std::uint8_t b = p.rgb[static_cast<std::size_t>(y) * rowBytes + i];
      // The high half comes first: byte 167 is written as "a7".
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    out += '\n';
  }
  out += "showpage\n%%EOF\n";
  return out;
}

}  // namespace destinations
