// Record readers: see Records.h.

#include "assoc/txbasket/Records.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assoc/formats/Cli.h"

namespace txbasket {

namespace {

constexpr std::size_t kBlock = 262144;
/// The longest TAB-delimited record, its line end included.
constexpr std::size_t kMaxRecord = std::size_t{1} << 20;

class Input {
 public:
  Input(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  [[nodiscard]] base::Status rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0)
      return base::fail("Numeric columns need an input that can be read twice; ",
                        assoc::systemError(name_), "\n");
    return {};
  }
  /// Fills `buffer` as far as the input goes; `got` bytes arrived.
  [[nodiscard]] base::Status read(char* buffer, std::size_t size, std::size_t& got) {
    return assoc::readFull(fd_, buffer, size, got, name_);
  }
  const std::string& name() const { return name_; }

 private:
  int fd_;
  std::string name_;
};

class FixedSource : public RecordSource {
 public:
  FixedSource(int fd, std::string name, int recordSize)
      : in_(fd, std::move(name)), record_(static_cast<std::size_t>(recordSize) + 1) {
    std::size_t n = std::max<std::size_t>(1, kBlock / record_);
    block_.resize(n * record_);
  }
  base::Result<const char*> next() override {
    if (pos_ + record_ <= have_) {
      const char* r = block_.data() + pos_;
      pos_ += record_;
      return r;
    }
    if (ended_) return finish();
    // A read that fills less than the block ends the input; the fragment left over is the
    // start of the next block.
    std::size_t left = have_ - pos_;
    std::memmove(block_.data(), block_.data() + pos_, left);
    std::size_t got = 0;
    if (auto s = in_.read(block_.data() + left, block_.size() - left, got); !s) return s.error();
    have_ = left + got;
    pos_ = 0;
    if (left + got < block_.size()) ended_ = true;
    return next();
  }
  base::Status rewind() override {
    pos_ = have_ = 0;
    ended_ = false;
    return in_.rewind();
  }

 private:
  base::Result<const char*> finish() {
    std::size_t left = have_ - pos_;
    if (left == 0) return static_cast<const char*>(nullptr);
    have_ = pos_;
    if (left == record_ - 1) {
      // Only the ending byte is missing: the record is whole.
      return block_.data() + pos_;
    }
    std::fprintf(stderr, "Warning: the last %zu bytes of %s are not a whole record; ignored\n",
                 left, in_.name().c_str());
    return static_cast<const char*>(nullptr);
  }

  Input in_;
  std::size_t record_;
  std::vector<char> block_;
  std::size_t have_ = 0, pos_ = 0;
  bool ended_ = false;
};

class DelimitedSource : public RecordSource {
 public:
  DelimitedSource(int fd, std::string name, const Layout& layout, int recordSize)
      : in_(fd, std::move(name)),
        widths_(layout.widths),
        record_(static_cast<std::size_t>(recordSize), ' '),
        block_(kBlock) {}

  base::Result<const char*> next() override {
    std::fill(record_.begin(), record_.end(), ' ');
    std::size_t offset = 0;
    bool consumed = false;
    std::size_t read = 0;  // bytes of this record so far
    ++number_;
    for (std::size_t c = 0; c < widths_.size(); ++c) {
      const std::size_t width = static_cast<std::size_t>(widths_[c]);
      std::size_t used = 0;
      for (;;) {
        int ch = 0;
        if (auto s = get(ch); !s) return s.error();
        if (ch < 0) {
          if (!consumed && used == 0 && c == 0) return static_cast<const char*>(nullptr);
          if (c + 1 == widths_.size()) return record_.data();  // only the line end is missing
          std::fprintf(stderr, "Warning: the last record of %s is incomplete; ignored\n",
                       in_.name().c_str());
          return static_cast<const char*>(nullptr);
        }
        consumed = true;
        // The bytes past a column's width are skipped, but not without end: an input with no
        // line ends (a device, a hole in a file) is not a record.
        if (++read > kMaxRecord)
          return base::fail(in_.name(), ": record ", std::to_string(number_), " is longer than ",
                            std::to_string(kMaxRecord), " bytes\n");
        if (ch == '\t' || ch == '\n') break;
        if (ch == '\\') {
          if (auto s = get(ch); !s) return s.error();
          if (ch < 0) continue;
        }
        // A value longer than its column keeps the column's width.
        if (used < width) record_[offset + used] = static_cast<char>(ch);
        ++used;
      }
      offset += width;
    }
    return record_.data();
  }
  base::Status rewind() override {
    pos_ = have_ = 0;
    number_ = 0;
    ended_ = false;
    return in_.rewind();
  }

 private:
  base::Status get(int& ch) {
    if (pos_ == have_) {
      if (ended_) {
        ch = -1;
        return {};
      }
      std::size_t got = 0;
      if (auto s = in_.read(block_.data(), block_.size(), got); !s) return s;
      have_ = got;
      pos_ = 0;
      if (got < block_.size()) ended_ = true;
      if (got == 0) {
        ch = -1;
        return {};
      }
    }
    ch = static_cast<unsigned char>(block_[pos_++]);
    return {};
  }

  Input in_;
  std::uint64_t number_ = 0;  // of the record being read, from 1
  std::vector<int> widths_;
  std::vector<char> record_;
  std::vector<char> block_;
  std::size_t have_ = 0, pos_ = 0;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<RecordSource> makeRecordSource(int fd, std::string name, const Layout& layout,
                                               int recordSize) {
  if (layout.fixed) return std::make_unique<FixedSource>(fd, std::move(name), recordSize);
  return std::make_unique<DelimitedSource>(fd, std::move(name), layout, recordSize);
}

}  // namespace txbasket
