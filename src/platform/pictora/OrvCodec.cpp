// The ORV format: our own, holding every data type, order, orientation, colour model and frame
// count, and any number of sub-images. docs/orv-format.md describes the layout.

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/BigEndian.h"
#include "fmt/format.h"
#include "platform/pictora/Formats.h"
#include "platform/pictora/Layout.h"

namespace pictora {

namespace {

// Four bytes, the number readAll takes from the start of the file.
constexpr std::string_view kMagic = "ORV\x1a";
constexpr std::uint16_t kVersion = 1;
// Where append patches the image count: after 4 bytes of magic, 2 of version and 2 of zero.
constexpr std::size_t kCountAt = 8;

/// Samples of one stored run: the unit that bit samples are packed by.
std::size_t runLength(const ImageInfo& info) {
  // An interleaved row mixes all its channels in one run; in the other orders a run is one row of
  // one channel.
  Point s = storedSize(info.orientation, info.size.x, info.size.y);
  return info.order == Order::Interleaved ? std::size_t(s.x) * std::size_t(info.size.c)
                                          : std::size_t(s.x);
}

// Size of the samples in the file before compression. Three rows of 10 one-channel bit samples
// take 2 bytes each, so 6 bytes, although they fill 30 bytes in memory.
std::size_t rawSize(const ImageInfo& info) {
  if (info.type == DataType::Bit) return packedSize(info.samples(), runLength(info));
  return info.samples() * std::size_t(sampleBytes(info.type));
}

// ---- run-length coding: a count byte n below 128 is followed by n + 1 literal bytes; n above
// 128 by one byte repeated 257 - n times; 128 is never written.

std::vector<std::uint8_t> rleEncode(const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> out;
  out.reserve(in.size() / 2 + 16);
  std::size_t i = 0, n = in.size();
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < 128 && in[i + run] == in[i]) ++run;
    // A pair costs two bytes as a run and no more inside a literal, so runs start at three. The
    // count byte then lies between 254 for 3 and 129 for 128, which is why 128 never appears.
    if (run >= 3) {
      out.push_back(std::uint8_t(257 - run));
      out.push_back(in[i]);
      i += run;
      continue;
    }
    std::size_t start = i, lit = 0;
    // Collects literals until three equal bytes begin or 128 are taken. The run test above has
    // just failed at i, so at least one byte is taken and lit - 1 cannot wrap. For example 7 7 7 7
    // 1 2 becomes 253 7, then 1 1 2.
    while (i < n && lit < 128) {
      if (i + 2 < n && in[i] == in[i + 1] && in[i] == in[i + 2]) break;
      ++i, ++lit;
    }
    out.push_back(std::uint8_t(lit - 1));
    out.insert(out.end(), in.begin() + long(start), in.begin() + long(start + lit));
  }
  return out;
}

// Both lengths are tested before each copy, so corrupt counts can neither read past in nor write
// past size. A count byte of 128 is skipped.
base::Status rleDecode(std::span<const std::uint8_t> in, std::uint8_t* out, std::size_t size) {
  std::size_t i = 0, o = 0;
  while (i < in.size() && o < size) {
    std::uint8_t n = in[i++];
    if (n < 128) {
      std::size_t lit = std::size_t(n) + 1;
      if (i + lit > in.size() || o + lit > size) return base::fail("run-length data is corrupt");
      std::memcpy(out + o, in.data() + i, lit);
      i += lit, o += lit;
    } else if (n > 128) {
      std::size_t rep = 257 - std::size_t(n);
      if (i >= in.size() || o + rep > size) return base::fail("run-length data is corrupt");
      std::memset(out + o, in[i++], rep);
      o += rep;
    }
  }
  // The data must fill the output exactly and be used up in doing so; too little and too much are
  // both errors.
  if (o != size || i != in.size()) return base::fail("run-length data is corrupt");
  return {};
}

/// Native samples of the stored layout to the file's big-endian bytes, and back.
std::vector<std::uint8_t> toBigEndian(const ImageInfo& info, std::vector<std::uint8_t> stored) {
  // Bit samples are single bytes in memory, so they are packed here and need no byte swap.
  if (info.type == DataType::Bit) return packBits(stored.data(), info.samples(), runLength(info));
  int n = sampleBytes(info.type);
  if (n > 1 && std::endian::native == std::endian::little)
    for (std::size_t i = 0; i < stored.size(); i += std::size_t(n))
      std::reverse(stored.begin() + long(i), stored.begin() + long(i) + n);
  return stored;
}

// stored must have room for the unpacked samples, which for bits is one byte each and so more than
// rawSize.
void fromBigEndian(const ImageInfo& info, const std::uint8_t* in, std::uint8_t* stored) {
  if (info.type == DataType::Bit) {
    unpackBits(in, info.samples(), runLength(info), stored);
    return;
  }
  std::size_t size = rawSize(info);
  std::memcpy(stored, in, size);
  int n = sampleBytes(info.type);
  if (n > 1 && std::endian::native == std::endian::little)
    for (std::size_t i = 0; i < size; i += std::size_t(n)) std::reverse(stored + i, stored + i + n);
}

// data does not own its bytes, so the file text given to readAll must outlive the record.
struct Record {
  ImageInfo info;
  std::span<const std::uint8_t> data;
};

bool validCode(const std::vector<Term>& terms, int code) {
  return std::any_of(terms.begin(), terms.end(), [&](const Term& t) { return t.code == code; });
}

// Reads the fields in the order writeRecord writes them; the two have to change together. The
// reader is left at the start of the next record.
base::Result<Record> readRecord(base::BeReader& in) {
  Record r;
  ImageInfo& info = r.info;
  auto dims = [&](Dims& d) { d.x = in.i32(), d.y = in.i32(), d.z = in.i32(), d.c = in.i32(); };
  dims(info.size);
  dims(info.page);
  // Declarators are evaluated from left to right, so the reads happen in file order.
  int type = in.u16(), order = in.u16(), model = in.u16(), orient = in.u16(),
      compression = in.u16();
  info.quality = in.u16();
  info.minValue = in.f64(), info.maxValue = in.f64();
  info.scaleMin = in.f64(), info.scaleMax = in.f64();
  std::uint32_t describe = in.u32();
  info.description = std::string(in.text(describe));
  std::uint32_t entries = in.u32();
  // An entry is three 16-bit values, 6 bytes. Testing that they are there before the resize keeps
  // a corrupt count from causing a huge allocation.
  if (!in.has(entries, 6)) return base::fail("the ORV file ends early");
  info.colorMap.resize(entries);
  for (MapEntry& e : info.colorMap) e = {in.u16(), in.u16(), in.u16()};
  std::uint64_t length = in.u64();
  if (!in.ok() || !in.has(length)) return base::fail("the ORV file ends early");
  r.data = in.bytes(length);
  // Codes are checked as plain integers before being cast to enums. decode takes anything that is
  // neither Uncompressed nor OrvRle for zlib data, so the compressions accepted here must match
  // what it handles.
  if (!validCode(dataTypeTerms(), type) || !validCode(orderTerms(), order) ||
      !validCode(colorModelTerms(), model) || !validCode(orientationTerms(), orient) ||
      (compression != 1 && compression != 2 && compression != 8))
    return base::fail("the ORV file holds an unknown code");
  info.type = DataType(type), info.order = Order(order), info.model = ColorModel(model);
  info.orientation = Orientation(orient), info.compression = Compression(compression);
  // Has to pass before rawSize multiplies the dimensions together.
  if (auto s = checkSize(info.size, info.type); !s) return s.error();
  int channels = colorModelChannels(info.model);
  // A model for which colorModelChannels gives 0 accepts any channel count.
  if (channels != 0 && channels != info.size.c)
    return base::fail("the ORV file's channel count does not match its colour model");
  std::uint64_t raw = rawSize(info);
  // A compressed image can expand only so far; a larger claim is corrupt, not a reason to
  // allocate.
  bool plausible = info.compression == Compression::Uncompressed ? raw == length
                   : info.compression == Compression::OrvRle     ? raw <= length * 64 + 64
                                                                 : raw <= length * 1032 + 1032;
  // The best run-length case is 2 bytes for 128, a factor of 64, and deflate cannot exceed about
  // 1032. So 100 run-length bytes may claim at most 6464 raw bytes. Uncompressed data must match
  // exactly, which decode relies on for its memcpy.
  if (!plausible) return base::fail("the ORV file's data does not match its size");
  return r;
}

// Parses and checks the whole file but decompresses nothing, so describe, decode and append all
// accept the same files.
base::Result<std::vector<Record>> readAll(std::string_view bytes, int& current) {
  base::BeReader in(bytes);
  if (in.text(4) != kMagic) return base::fail("not an ORV file");
  std::uint16_t version = in.u16();
  in.skip(2);
  std::uint32_t count = in.u32();
  current = int(in.u32());
  if (!in.ok()) return base::fail("the ORV file ends early");
  if (version != kVersion) return base::fail(fmt::format("ORV version {} is unknown", version));
  // 92 bytes is the smallest record: 32 for the two sizes, 12 for the codes and quality, 32 for
  // the value ranges, and 16 for the lengths of description, colour map and data. The test bounds
  // count before the loop.
  if (count == 0 || !in.has(count, 92)) return base::fail("the ORV file ends early");
  std::vector<Record> records;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto r = readRecord(in);
    if (!r) return r.error();
    records.push_back(std::move(r.value()));
  }
  if (!in.atEnd()) return base::fail("the ORV file has data after its last image");
  // A bad current index does not make the file unreadable; the first image is used.
  if (current < 0 || std::uint32_t(current) >= count) current = 0;
  return records;
}

void writeRecord(base::BeWriter& out, const Image& image) {
  const ImageInfo& info = image.info;
  auto dims = [&](const Dims& d) { out.i32(d.x), out.i32(d.y), out.i32(d.z), out.i32(d.c); };
  dims(info.size);
  dims(info.page);
  out.u16(std::uint16_t(info.type)), out.u16(std::uint16_t(info.order));
  out.u16(std::uint16_t(info.model)), out.u16(std::uint16_t(info.orientation));
  out.u16(std::uint16_t(info.compression)), out.u16(std::uint16_t(info.quality));
  out.f64(info.minValue), out.f64(info.maxValue), out.f64(info.scaleMin), out.f64(info.scaleMax);
  out.u32(std::uint32_t(info.description.size()));
  out.text(info.description);
  out.u32(std::uint32_t(info.colorMap.size()));
  for (const MapEntry& e : info.colorMap) out.u16(e[0]), out.u16(e[1]), out.u16(e[2]);
  // Reorder first, then swap or pack, then compress; decode undoes the steps in reverse.
  std::vector<std::uint8_t> data = toBigEndian(info, toStored(image));
  if (info.compression == Compression::OrvRle) {
    data = rleEncode(data);
  } else if (info.compression == Compression::Zip) {
    // compress2 needs room for the worst case and sets size to what it used, hence the resize
    // after it.
    uLongf size = compressBound(uLong(data.size()));
    std::vector<std::uint8_t> packed(size);
    (void)compress2(packed.data(), &size, data.data(), uLong(data.size()), 6);
    packed.resize(size);
    data = std::move(packed);
  }
  // The length after compression, which is what readRecord needs to find the next record.
  out.u64(data.size());
  out.bytes(data);
}

base::Result<Contents> describe(std::string_view bytes) {
  Contents c;
  auto records = readAll(bytes, c.current);
  if (!records) return records.error();
  for (Record& r : records.value()) c.infos.push_back(std::move(r.info));
  return c;
}

// index must be one of those describe listed, as it is not checked here. Every record is parsed,
// but only the chosen one is decompressed.
base::Result<Image> decode(std::string_view bytes, int index) {
  int current = 0;
  auto records = readAll(bytes, current);
  if (!records) return records.error();
  const Record& r = records.value()[std::size_t(index)];
  auto image = Image::create(r.info);
  if (!image) return image;
  std::vector<std::uint8_t> raw(rawSize(r.info));
  if (r.info.compression == Compression::Uncompressed) {
    std::memcpy(raw.data(), r.data.data(), raw.size());
  } else if (r.info.compression == Compression::OrvRle) {
    if (auto s = rleDecode(r.data, raw.data(), raw.size()); !s) return s.error();
  } else {
    uLongf size = uLongf(raw.size());
    // uncompress writes at most size bytes and then sets it to the number produced; a stream that
    // yields fewer than expected is rejected too.
    if (uncompress(raw.data(), &size, r.data.data(), uLong(r.data.size())) != Z_OK ||
        size != raw.size())
      return base::fail("the ORV file's compressed data is corrupt");
  }
  // A separate buffer, since unpacked bits take more room than raw, and fromStored cannot reorder
  // in place.
  std::vector<std::uint8_t> stored(image->bytes().size());
  fromBigEndian(r.info, raw.data(), stored.data());
  fromStored(image.value(), stored.data());
  return image;
}

// Nothing is ever refused, because the format can hold every model and type. Only unset fields and
// foreign compressions are changed.
void fit(ImageInfo& info, bool, bool&) {
  // Interleaved is also what walkFrame falls back to, and naming it makes runLength pack bits the
  // same way.
  if (info.order == Order::None) info.order = Order::Interleaved;
  if (info.orientation == Orientation::None) info.orientation = Orientation::TopLeft;
  // An unset compression becomes Uncompressed, while one belonging to another format, such as
  // Jpeg, becomes OrvRle, which loses nothing.
  if (info.compression != Compression::Uncompressed && info.compression != Compression::OrvRle &&
      info.compression != Compression::Zip)
    info.compression =
        info.compression == Compression::None ? Compression::Uncompressed : Compression::OrvRle;
  if (info.page.x <= 0 || info.page.y <= 0) info.page = {info.size.x, info.size.y, 1, info.size.c};
  if (info.page.z <= 0) info.page.z = 1;
  if (info.page.c <= 0) info.page.c = info.size.c;
}

// Each info should have been through fit, since writeRecord stores its codes as they are and
// readRecord turns down unknown ones.
base::Result<std::string> encode(std::span<const Image> images, int current) {
  base::BeWriter out;
  out.text(kMagic);
  out.u16(kVersion);
  // The two bytes readAll skips; they place the count at kCountAt.
  out.u16(0);
  out.u32(std::uint32_t(images.size()));
  out.u32(std::uint32_t(current));
  for (const Image& image : images) writeRecord(out, image);
  return std::string(out.view());
}

base::Result<std::string> append(std::string_view existing, const Image& image) {
  int current = 0;
  // Parsing the existing file first makes sure it is valid and ends right after its last record,
  // so the new one can simply be added. It also gives the present count.
  auto records = readAll(existing, current);
  if (!records) return records.error();
  base::BeWriter tail;
  writeRecord(tail, image);
  std::string out(existing);
  out.append(tail.view());
  std::uint8_t count[4];
  // The count is the only header field that changes, so the current index and the old records stay
  // byte for byte. It is stored big-endian, like the rest of the header.
  base::storeBig(count, std::uint32_t(records->size() + 1));
  std::memcpy(out.data() + kCountAt, count, 4);
  return out;
}

}  // namespace

const Codec kOrvCodec = {describe, decode, fit, encode, append};

}  // namespace pictora
