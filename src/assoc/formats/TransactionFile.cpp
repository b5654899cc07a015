// Transaction file header and streaming reader: see TransactionFile.h.

#include "assoc/formats/TransactionFile.h"

#include <cstring>
#include <utility>

#include "assoc/formats/Cli.h"
#include "base/BigEndian.h"

namespace assoc {

namespace {
// Writes and checks the file header, then streams count-prefixed records out of a sliding buffer.
// readHeader has to run before next, since it sets the width that next decodes with and moves
// begin_ past the header. Both get their bytes through fill; the unread ones are buffer_[begin_,
// end_), and eof_ stops further reading.
constexpr std::size_t kReadSize = 1 << 20;
}

std::string makeTxHeader(int itemWidth) {
  // The parts must add up to kTxHeaderSize: 8 + 6 + 2 + 48 = 64.
  base::BeWriter w;
  w.text("txbasket");
  w.text("010000");
  w.u16(static_cast<std::uint16_t>(itemWidth));
  w.text(std::string(48, ' '));
  return std::string(w.view());
}

base::Result<int> parseTxHeader(std::span<const std::uint8_t> header, std::string_view name) {
  base::BeReader r(header);
  const std::string file = std::string(name);
  if (!r.has(kTxHeaderSize))
    return base::fail(">>! Transaction file ", file, ": Incomplete header\n");
  if (r.text(8) != "txbasket")
    return base::fail(">>! Transaction file ", file, ": Corrupted header\n");
  r.skip(6);
  int width = r.u16();
  if (width != 2 && width != 4)
    return base::fail(">>! Transaction integer size not one of [2, 4]\n");
  return width;
}

TxReader::TxReader(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

// Success does not mean that `need` bytes are there, as the input may have ended; callers compare
// end_ - begin_ again. Pointers into buffer_ do not survive a call, because the bytes may move.
base::Status TxReader::fill(std::size_t need) {
  // Keeps the unread tail at the front and reads behind it until `need` bytes are buffered or
  // the input ends. The buffer grows only as far as bytes actually arrive.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (!eof_ && end_ < need) {
    if (buffer_.size() < end_ + kReadSize) buffer_.resize(end_ + kReadSize);
    std::size_t want = buffer_.size() - end_, got = 0;
    if (auto s = readFull(fd_, buffer_.data() + end_, want, got, name_); !s) return s;
    end_ += got;
    if (got < want) eof_ = true;
  }
  return {};
}

base::Status TxReader::readHeader() {
  if (auto s = fill(kTxHeaderSize); !s) return s;
  // A shorter input passes on just what arrived, which parseTxHeader reports as an incomplete
  // header.
  auto width = parseTxHeader({buffer_.data(), std::min(end_, kTxHeaderSize)}, name_);
  if (!width) return width.error();
  width_ = *width;
  begin_ = kTxHeaderSize;
  return {};
}

base::Result<bool> TxReader::next(std::span<const std::uint32_t>& items) {
  const std::size_t w = static_cast<std::size_t>(width_);
  if (end_ - begin_ < w) {
    if (auto s = fill(w); !s) return s.error();
    // Nothing left at a record boundary is a normal end, while one byte of a two-byte count is a
    // cut record.
    if (end_ - begin_ == 0) return false;
    if (end_ - begin_ < w) return base::fail(">>! Transaction file: ends inside a record\n");
  }
  const std::uint8_t* p = buffer_.data() + begin_;
  std::uint64_t count = w == 2 ? base::loadBig<std::uint16_t>(p) : base::loadBig<std::uint32_t>(p);
  // begin_ stays on the zero count, so further calls return false as well.
  if (count == 0) return false;
  // The count itself takes one more field: 3 items of width 2 need 8 bytes. The 64-bit count keeps
  // count + 1 from wrapping at the largest 32-bit value.
  std::size_t need = static_cast<std::size_t>((count + 1) * w);
  if (end_ - begin_ < need) {
    if (auto s = fill(need); !s) return s.error();
    if (end_ - begin_ < need) return base::fail(">>! Transaction file: ends inside a record\n");
  }
  // Taken afresh because fill may have moved the record.
  p = buffer_.data() + begin_ + w;
  // items_ grows but does not shrink, so the span below carries the count and not the vector's
  // size.
  if (items_.size() < count) items_.resize(count);
  if (w == 2) {
    for (std::size_t i = 0; i < count; ++i) items_[i] = base::loadBig<std::uint16_t>(p + 2 * i);
  } else {
    for (std::size_t i = 0; i < count; ++i) items_[i] = base::loadBig<std::uint32_t>(p + 4 * i);
  }
  begin_ += need;
  items = {items_.data(), static_cast<std::size_t>(count)};
  return true;
}

}  // namespace assoc
