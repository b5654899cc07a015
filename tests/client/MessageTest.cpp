/*
 * Checks message bodies byte by byte and field by field, without a socket. Built messages pass
 * through encodeBody, and sound and broken bodies go to decodeBody and the reply readers, which
 * must refuse counts, sizes and offsets that the data cannot hold. schemaMessage builds the schema
 * replies from three numbers, so one changed argument gives one broken reply.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "client/VdMessage.h"
#include "client/VdStringBlob.h"

namespace {

using namespace client;

TEST(Message, DbmsLoginIsLaidOutFieldByField) {
  // The 54 bytes are a fixed part of 20 (a head of 16 and the type code 2 for Informix) and a list
  // of 34: count 4, three offsets 12, three terminated texts of 6 each.
  Message m = makeDbmsLogin("Informix", "scott", "tiger", "sales");
  auto body = encodeBody(m);
  const std::vector<std::uint8_t> head = {0, 0, 0, 2, 0, 0,  0, 20, 0, 0,
                                          0, 0, 0, 0, 0, 34, 0, 0,  0, 2};
  ASSERT_EQ(body.size(), 54u);
  EXPECT_EQ(std::vector<std::uint8_t>(body.begin(), body.begin() + 20), head);
  std::span<const std::uint8_t> list(body.data() + 20, 34);
  EXPECT_EQ(StringBlob::strings(list), (std::vector<std::string>{"scott", "tiger", "sales"}));
  for (auto [vendor, code] : {std::pair{"SYBASE", 1}, {"oracle", 0}, {"other", 0}, {"informix", 2}})
    EXPECT_EQ(dbmsTypeCode(vendor), code) << vendor;
}

TEST(Message, DecodeRejectsSizesThatDoNotAddUp) {
  auto body = encodeBody(makeTextMessage(kDatabaseSelect, {}, "db"));
  auto decoded = decodeBody(body);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->tag, kDatabaseSelect);
  EXPECT_EQ(decoded->text(), "db");

  // Changes a fresh copy on each call, so one byte is the sole difference from the sound 19-byte
  // body. Value 4 at index 15 claims 16 + 4 = 20 bytes.
  auto patched = [&](std::size_t at, std::uint8_t value) {
    auto copy = body;
    copy[at] = value;
    return copy;
  };
  EXPECT_FALSE(decodeBody(patched(7, 15)).ok());     // fixed size below the head
  EXPECT_FALSE(decodeBody(patched(15, 4)).ok());     // variable length too long
  EXPECT_FALSE(decodeBody(patched(12, 0x80)).ok());  // negative variable length
  EXPECT_FALSE(decodeBody(std::span(body).first(10)).ok());

  // Bodies without a variable part read as empty texts (the sanitizer build checks the way).
  EXPECT_EQ(makeMessage(kErrorMsg, {1}).text(), "");
  EXPECT_EQ(readServerError(makeMessage(kErrorMsg, {1})).text, "");
}

Message schemaMessage(std::int32_t columns, std::int32_t listOffset, std::size_t recordBytes) {
  StringBlob list;
  for (const char* s : {"age", "int", "name", "VARCHAR", "classA"}) list.addString(s);
  auto packed = list.serialize();
  std::vector<std::uint8_t> data(recordBytes, 0);
  data[7] = 13;  // first column: a DBMS column
  data.insert(data.end(), packed.begin(), packed.end());
  // Here -1 means no schema text. The one class starts at list index 4, which is also the target's
  // index, so both are "classA".
  return makeMessage(kSchemaMsg, {0, columns, -1, 4, 1, 4, 7, 8, listOffset}, data);
}

TEST(Message, SchemaReplyIsCheckedAgainstItsBody) {
  auto reply = readSchemaReply(schemaMessage(2, 24, 24));
  ASSERT_TRUE(reply.ok()) << reply.message();
  ASSERT_EQ(reply->columns.size(), 2u);
  EXPECT_EQ(reply->columns[0].dvType, 13);
  EXPECT_EQ(reply->columns[0].name, "age");
  // Names and types alternate in the list, so column 1 has its type at index 3.
  EXPECT_EQ(reply->columns[1].dbmsTypeName, "VARCHAR");
  EXPECT_EQ(reply->string(reply->targetIndex), "classA");
  EXPECT_EQ(reply->string(reply->schemaTextIndex), std::nullopt);
  EXPECT_EQ(reply->extra2, 8);

  // Three 12-byte records need 36 bytes, but the list begins at 24.
  EXPECT_FALSE(readSchemaReply(schemaMessage(3, 24, 24)).ok());   // records overlap the list
  EXPECT_FALSE(readSchemaReply(schemaMessage(2, 999, 24)).ok());  // list offset outside
  EXPECT_FALSE(readSchemaReply(schemaMessage(-1, 24, 24)).ok());
  EXPECT_FALSE(readSchemaReply(makeMessage(kSchemaMsg, {0, 0})).ok());
}

TEST(Message, DbmsListCountMustFitItsRecords) {
  // A record is two zero-padded fields of 64 bytes, name then vendor, so a count of 2 would need
  // 256 bytes.
  std::vector<std::uint8_t> record(128, 0);
  std::memcpy(record.data(), "pg", 2);
  std::memcpy(record.data() + 64, "postgres", 8);
  auto one = readDbmsList(makeMessage(kDbmsList, {1}, record));
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->at(0).name, "pg");
  EXPECT_EQ(one->at(0).vendor, "postgres");
  EXPECT_TRUE(readDbmsList(makeMessage(kDbmsList, {0})).ok());
  EXPECT_FALSE(readDbmsList(makeMessage(kDbmsList, {2}, record)).ok());
}

}  // namespace
