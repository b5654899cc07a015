/*
 * Checks that base::BeWriter and base::BeReader agree on one big-endian layout. The bytes are also
 * compared with a table laid out by hand, so an error made alike in both classes cannot cancel
 * out. The other tests cover short reads, counts too large for the data, and a size filled in
 * after its payload.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/BigEndian.h"

namespace {

TEST(BigEndian, EveryFieldRoundTripsThroughAHandLaidLayout) {
  base::BeWriter w;
  w.u8(0x01);
  w.u16(0x0203);
  w.u32(0x04050607);
  w.u64(0x08090A0B0C0D0E0FULL);
  w.i32(-2);
  w.f64(1.5);
  w.text("ab");
  // The value -2 is stored in two's complement as FF FF FF FE, and 1.5 as an IEEE 754 double
  // beginning 3F F8.
  const std::vector<std::uint8_t> expected = {
      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
      0xFF, 0xFF, 0xFF, 0xFE, 0x3F, 0xF8, 0,    0,    0,    0,    0,    0,    'a',  'b'};
  EXPECT_EQ(w.data(), expected);

  base::BeReader r(w.data());
  EXPECT_EQ(r.u8(), 0x01);
  EXPECT_EQ(r.u16(), 0x0203);
  EXPECT_EQ(r.u32(), 0x04050607u);
  EXPECT_EQ(r.u64(), 0x08090A0B0C0D0E0FULL);
  EXPECT_EQ(r.i32(), -2);
  EXPECT_EQ(r.f64(), 1.5);
  EXPECT_EQ(r.text(2), "ab");
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.atEnd());
}

TEST(BigEndian, ReadingPastTheEndFailsForGoodAndYieldsZero) {
  const std::uint8_t bytes[] = {0xAA, 0xBB, 0xCC};
  base::BeReader r{std::span<const std::uint8_t>(bytes)};
  EXPECT_EQ(r.u16(), 0xAABB);
  EXPECT_EQ(r.u32(), 0u);  // two bytes short
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.u8(), 0);  // sticky: the byte that is left is not read either
  EXPECT_TRUE(r.bytes(0).empty());
}

TEST(BigEndian, CountsFromOutsideAreCheckedWithoutOverflow) {
  const std::uint8_t bytes[16] = {};
  base::BeReader r{std::span<const std::uint8_t>(bytes)};
  EXPECT_TRUE(r.has(4, 4));
  // This product does not fit in 64 bits, so the check cannot rely on a plain multiplication.
  EXPECT_FALSE(r.has(std::numeric_limits<std::uint64_t>::max(), 8));
  EXPECT_FALSE(r.ok());

  base::BeReader lying{std::span<const std::uint8_t>(bytes)};
  EXPECT_TRUE(lying.text(std::numeric_limits<std::uint32_t>::max()).empty());
  EXPECT_FALSE(lying.ok());
}

TEST(BigEndian, PatchedSizeLandsWhereItWasReserved) {
  base::BeWriter w;
  w.u32(0);
  w.text("payload");
  // Four reserved bytes and seven of payload make 11.
  w.patchU32(0, static_cast<std::uint32_t>(w.size()));
  base::BeReader r(w.view());
  EXPECT_EQ(r.u32(), 11u);
}

}  // namespace
