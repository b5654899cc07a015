#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "Peer.h"
#include "support/TestSupport.h"

namespace {

using namespace client;
namespace fs = std::filesystem;

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

struct Receiver : peer::Pair {
  testing_support::Scratch dir;
  Receiver() { conn->setReceiptDirectory(dir.path()); }
  std::int32_t receive(std::optional<Message>& m) { return conn->receive_message_wait(m); }
};

TEST(FileReception, ARunOfChunksBecomesAFileInsideTheReceiptDirectory) {
  Receiver r;
  r.sendFrame(peer::chunk(16, kChunkFirst, peer::named("sub/out.txt", "ab")));
  r.sendFrame(peer::chunk(0, kChunkMiddle, "cd"));
  r.sendFrame(peer::chunk(0, kChunkLast, "e"));
  std::optional<Message> m;
  ASSERT_EQ(r.receive(m), kMsgOk);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->tag, kFileReceived);
  EXPECT_EQ(m->fixedSize(), 92);
  EXPECT_EQ(m->text(), "/out.txt");
  EXPECT_EQ(m->field(88), 1);
  EXPECT_EQ(testing_support::slurp(r.dir.file("out.txt")), "abcde");
  EXPECT_EQ(entries(r.dir.path()), std::vector<std::string>{"out.txt"});

  r.sendFrame(peer::chunk(8, kChunkOnly, peer::named("plain", ""), 0));
  ASSERT_EQ(r.receive(m), kMsgOk);
  EXPECT_EQ(m->text(), "plain");
  EXPECT_EQ(m->field(88), 0);
  EXPECT_EQ(testing_support::slurp(r.dir.file("plain")), "");
}

TEST(FileReception, BrokenTransfersLeaveNoFileThatLooksWhole) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::uint8_t>> frames;
    bool hangUp;
    std::int32_t status;
    bool stored;
  };
  auto first = peer::chunk(8, kChunkFirst, peer::named("f.txt", "part"));
  const Case cases[] = {
      {"hang-up in the middle",
       {first, peer::chunk(0, kChunkMiddle, "more")},
       true,
       kMsgReadError,
       true},
      {"a second first chunk", {first, first}, false, kMsgReadError, false},
      {"a middle chunk with no transfer open",
       {peer::chunk(0, kChunkMiddle, "x")},
       false,
       kMsgReadError,
       false},
      {"a data offset past the chunk",
       {peer::chunk(64, kChunkOnly, peer::named("f", "x"))},
       false,
       kMsgCorruptHeader,
       true},
      {"a name without terminator",
       {peer::chunk(4, kChunkOnly, "abcdefgh")},
       false,
       kMsgCorruptHeader,
       true},
      {"an unknown position",
       {peer::chunk(8, 7, peer::named("f", "x"))},
       false,
       kMsgCorruptHeader,
       true},
      {"another message while a file is open",
       {first, encodeBody(makeMessage(kAck))},
       false,
       kMsgOk,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Receiver r;
    for (const auto& f : c.frames) r.sendFrame(f);
    if (c.hangUp) r.hangUp();
    std::optional<Message> m;
    EXPECT_EQ(r.receive(m), c.status);
    EXPECT_TRUE(entries(r.dir.path()).empty());
    EXPECT_EQ(r.conn->get_status(), c.stored ? c.status : kMsgOk);
  }
}

// Megabytes in, the received part is written on a thread of its own; a hang-up then still
// leaves nothing behind, and a whole run still arrives whole.
TEST(FileReception, ALargeFileCutShortLeavesNothingAndAWholeOneArrivesWhole) {
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole" : "cut short");
    Receiver r;
    std::string piece(kChunkData, 'x');
    std::thread peerSide([&] {
      r.sendFrame(peer::chunk(8, kChunkFirst, peer::named("f.txt", "part")));
      for (int i = 0; i < 700; ++i) r.sendFrame(peer::chunk(0, kChunkMiddle, piece));
      if (whole) r.sendFrame(peer::chunk(0, kChunkLast, "end"));
      r.hangUp();
    });
    std::optional<Message> m;
    EXPECT_EQ(r.receive(m), whole ? kMsgOk : kMsgReadError);
    peerSide.join();
    if (!whole) {
      EXPECT_TRUE(entries(r.dir.path()).empty());
      continue;
    }
    EXPECT_EQ(entries(r.dir.path()), std::vector<std::string>{"f.txt"});
    std::string got = testing_support::slurp(r.dir.file("f.txt"));
    std::string expected = "part";
    for (int i = 0; i < 700; ++i) expected += piece;
    EXPECT_TRUE(got == expected + "end") << got.size();
  }
}

TEST(FileReception, AFileThatCannotBeCreatedIsDrainedSoTheStreamStaysInStep) {
  Receiver r;
  r.sendFrame(peer::chunk(8, kChunkFirst, peer::named("..", "x")));
  r.sendFrame(peer::chunk(0, kChunkMiddle, "y"));
  r.sendFrame(peer::chunk(0, kChunkLast, "z"));
  r.sendFrame(encodeBody(makeMessage(kAck)));
  std::optional<Message> m;
  EXPECT_EQ(r.receive(m), kMsgFileOpenError);
  EXPECT_EQ(r.conn->get_status(), kMsgOk);
  ASSERT_EQ(r.receive(m), kMsgOk);
  EXPECT_EQ(m->tag, kAck);

  r.conn->setReceiptDirectory(r.dir.file("missing"));
  r.sendFrame(peer::chunk(8, kChunkOnly, peer::named("f", "x")));
  EXPECT_EQ(r.receive(m), kMsgFileOpenError);
}

/// The chunks a NetConn sends for `contents` under `name`: {position, data offset, size}.
std::vector<std::array<std::int32_t, 3>> chunksFor(const std::string& name, std::size_t size) {
  testing_support::Scratch dir;
  std::string path = dir.write("in", std::string(size, 'x'));
  peer::Pair p;
  std::vector<std::array<std::int32_t, 3>> out;
  std::thread reader([&] {
    for (;;) {
      Message m = p.readMessage();
      if (m.tag != kFileChunk) return;
      out.push_back({m.field(24), m.field(16), static_cast<std::int32_t>(m.data.size())});
      if (m.field(24) == kChunkLast || m.field(24) == kChunkOnly) return;
    }
  });
  EXPECT_EQ(p.conn->send_file(path, FileTransmitType::data, name), kMsgOk);
  reader.join();
  return out;
}

TEST(FileSending, ChunkBoundariesAndNameAreas) {
  using V = std::vector<std::array<std::int32_t, 3>>;
  EXPECT_EQ(chunksFor("seven77", 0), (V{{kChunkOnly, 8, 8}}));
  EXPECT_EQ(chunksFor("eight888", 3), (V{{kChunkOnly, 16, 19}}));
  // Exactly filling the first chunk: an empty last chunk follows.
  EXPECT_EQ(chunksFor("seven77", kChunkData - 8), (V{{kChunkFirst, 8, 4068}, {kChunkLast, 0, 0}}));
  EXPECT_EQ(chunksFor("seven77", kChunkData - 8 + kChunkData + 5),
            (V{{kChunkFirst, 8, 4068}, {kChunkMiddle, 0, 4068}, {kChunkLast, 0, 5}}));
  peer::Pair p;
  EXPECT_EQ(p.conn->send_file("/nonexistent/file", FileTransmitType::data), kMsgReadError);
}

TEST(FileSending, AFileCrossesToAReceiverIntact) {
  testing_support::Scratch dir;
  std::string contents(3 * 1000 * 1000 + 17, '\0');
  std::mt19937 random(7);
  for (char& c : contents) c = static_cast<char>(random());
  std::string path = dir.write("data.bin", contents);
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  NetConn sender{base::UniqueFd(fds[0]), base::UniqueFd()};
  NetConn receiver{base::UniqueFd(fds[1]), base::UniqueFd()};
  testing_support::Scratch out;
  receiver.setReceiptDirectory(out.path() + "/");
  std::int32_t sent = -1;
  std::thread send([&] { sent = sender.send_file(path, FileTransmitType::data, "/x/copy.bin"); });
  std::optional<Message> m;
  EXPECT_EQ(receiver.receive_message_wait(m), kMsgOk);
  send.join();
  EXPECT_EQ(sent, kMsgOk);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->text(), "/copy.bin");
  EXPECT_TRUE(testing_support::slurp(out.file("copy.bin")) == contents);
}

}  // namespace
