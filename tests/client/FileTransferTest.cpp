#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <future>
#include <random>
#include <set>
#include <system_error>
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

/// `n` bytes drawn from `random`.
std::string randomBytes(std::size_t n, std::mt19937& random) {
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

/// A sender and a receiver joined by a socket pair; a send buffer of `sendBuffer` bytes when
/// given, so that a sent file fills it many times over.
struct Linked {
  NetConn sender, receiver;
};
Linked linked(int sendBuffer = 0) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    throw std::system_error(errno, std::generic_category(), "socketpair");
  if (sendBuffer > 0) ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  return {NetConn{base::UniqueFd(fds[0]), base::UniqueFd()},
          NetConn{base::UniqueFd(fds[1]), base::UniqueFd()}};
}

struct Receiver : peer::Pair {
  testing_support::Scratch dir;
  Receiver() { conn->setReceiptDirectory(dir.path()); }
  std::int32_t receive(std::optional<Message>& m) { return conn->receive_message_wait(m); }
  /// Receives one message while `bytes` arrive in two reads, cut after `first` of them; then,
  /// if asked, the far side hangs up.
  std::int32_t receiveCut(std::span<const std::uint8_t> bytes, std::size_t first, bool hangUp,
                          std::optional<Message>& m) {
    std::int32_t status = -1;
    std::atomic<bool> done = false;
    std::thread receiving([&] {
      status = receive(m);
      done = true;
    });
    sendAndLetRead(bytes.first(first), done);
    send({bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end()});
    if (hangUp) this->hangUp();
    receiving.join();
    return status;
  }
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

std::atomic<int> sizeSignals = 0;  // SIGXFSZ met, which would end the process by default

// A file of more than a piece is written into room reserved ahead of it and cut back to its
// bytes when whole. The room stops at a file size limit, and past it (as where a full file
// system has no room) the file is written as it comes; a write that fails is reported with the
// file's name and leaves nothing, and the messages after the file are still read in step. Only
// a write past the limit meets SIGXFSZ, as it always did, not the room for a file under it.
TEST(FileReception, AFileHoldsItsBytesAndNoRoomBeyondWhetherRoomCanBeReservedOrNot) {
  struct Case {
    const char* what;
    std::size_t size;
    rlim_t limit;
    bool stored;
  };
  const Case cases[] = {
      {"room reserved", 5 * 1000 * 1000 + 3, RLIM_INFINITY, true},
      {"room up to the limit", 2500 * 1000, 3000 * 1000, true},
      {"a write refused", 3500 * 1000, 3000 * 1000, false},
  };
  struct sigaction count {};
  count.sa_handler = [](int) { ++sizeSignals; };  // a write past the limit fails, no more
  struct sigaction previous {};
  ::sigaction(SIGXFSZ, &count, &previous);
  rlimit unlimited{};
  ::getrlimit(RLIMIT_FSIZE, &unlimited);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::Scratch dir;
    std::mt19937 random(11);
    std::string contents = randomBytes(c.size, random);
    std::string path = dir.write("data.bin", contents);
    auto [sender, receiver] = linked();
    testing_support::Scratch out;
    receiver.setReceiptDirectory(out.path());
    std::int32_t sent = -1;
    std::thread send([&] {
      sent = sender.send_file(path, FileTransmitType::data, "copy.bin");
      if (sent == kMsgOk) sent = sender.send_message(makeMessage(kAck));
    });
    rlimit limited{c.limit, unlimited.rlim_max};
    sizeSignals = 0;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    std::optional<Message> m;
    std::int32_t received = receiver.receive_message_wait(m);
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    send.join();
    EXPECT_EQ(sent, kMsgOk);
    EXPECT_EQ(sizeSignals > 0, !c.stored);
    if (c.stored) {
      EXPECT_EQ(received, kMsgOk);
      struct stat st {};
      ASSERT_EQ(::stat(out.file("copy.bin").c_str(), &st), 0);
      EXPECT_EQ(st.st_size, static_cast<off_t>(c.size));
      EXPECT_LT(st.st_blocks * 512, static_cast<off_t>(c.size + (1 << 20)));
      EXPECT_TRUE(testing_support::slurp(out.file("copy.bin")) == contents);
    } else {
      EXPECT_EQ(received, kMsgFileWriteError);
      EXPECT_EQ(receiver.fileFailure().rfind("cannot write \"" + out.file("copy.bin") + "\": ", 0),
                0u)
          << receiver.fileFailure();
      EXPECT_TRUE(entries(out.path()).empty());
    }
    EXPECT_EQ(receiver.get_status(), kMsgOk);
    ASSERT_EQ(receiver.receive_message_wait(m), kMsgOk);
    EXPECT_EQ(m->tag, kAck);
  }
  ::sigaction(SIGXFSZ, &previous, nullptr);
}

/// A frame of a chunk laid out by hand: a fixed part of `fixed` bytes (28 for a plain chunk,
/// more with zero fields after the position) and the given protocol version.
std::vector<std::uint8_t> chunkFrame(std::int32_t position, const std::string& data,
                                     std::int32_t fixed = 28, std::int32_t version = 8) {
  base::BeWriter body;
  for (std::int32_t field : {static_cast<std::int32_t>(kFileChunk), fixed, 0,
                             static_cast<std::int32_t>(data.size()), 0, 1, position})
    body.i32(field);
  body.zeros(static_cast<std::size_t>(fixed) - 28);
  body.text(data);
  return peer::frame(body.take(), version);
}

std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The chunks after the first are taken straight from the read buffer; a frame may be cut by the
// reads anywhere: in its header, its fixed part, its data or between frames. Chunks of a newer
// version, with a longer fixed part or with more data than a chunk body belong to the run too.
TEST(FileReception, ARunCutAcrossReadsAtAnyByteArrivesWhole) {
  const std::vector<std::uint8_t> run = joined({
      peer::frame(peer::chunk(8, kChunkFirst, peer::named("f.txt", "ab"))),
      chunkFrame(kChunkMiddle, "cde"),
      chunkFrame(kChunkMiddle, ""),
      chunkFrame(kChunkMiddle, "fg", 36),
      chunkFrame(kChunkMiddle, "hi", 28, 9),
      chunkFrame(kChunkMiddle, std::string(kChunkBody + 1, 'j')),
      chunkFrame(kChunkLast, "k"),
      peer::frame(encodeBody(makeMessage(kAck))),
  });
  const std::string expected = "abcdefghi" + std::string(kChunkBody + 1, 'j') + "k";
  const std::span<const std::uint8_t> bytes(run);
  for (std::size_t cut = 1; cut < run.size(); ++cut) {
    SCOPED_TRACE(cut);
    Receiver r;
    std::optional<Message> m;
    ASSERT_EQ(r.receiveCut(bytes, cut, false, m), kMsgOk);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->tag, kFileReceived);
    ASSERT_EQ(entries(r.dir.path()), std::vector<std::string>{"f.txt"});
    ASSERT_TRUE(testing_support::slurp(r.dir.file("f.txt")) == expected);
    ASSERT_EQ(r.receive(m), kMsgOk);
    EXPECT_EQ(m->tag, kAck);
  }
}

// Full chunks, as a sending NetConn lays them out, are read many to a read with their file bytes
// straight into the file. A read may end anywhere among them, and what comes after them (a chunk
// of another size, the last chunk even at full size, the next message) is taken as it is
// anywhere.
TEST(FileReception, FullChunksCutAcrossReadsAnywhereArriveWhole) {
  constexpr std::size_t kHead = kFrameHeaderSize + kMessageHead + 12;
  std::mt19937 random(13);
  auto bytes = [&](std::size_t n) { return randomBytes(n, random); };
  struct Case {
    const char* what;
    std::vector<std::string> middles;
    std::string last;
  };
  const Case cases[] = {
      {"full chunks, then the last",
       {bytes(kChunkData), bytes(kChunkData), bytes(kChunkData)},
       "k"},
      {"a shorter chunk among them",
       {bytes(kChunkData), bytes(kChunkData), "cde", bytes(kChunkData)},
       "k"},
      {"a last chunk of full size", {bytes(kChunkData), bytes(kChunkData)}, bytes(kChunkData)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> run =
        peer::frame(peer::chunk(8, kChunkFirst, peer::named("f", "ab")));
    std::string expected = "ab";
    std::set<std::size_t> cuts;
    auto add = [&](const std::vector<std::uint8_t>& frame) {
      for (std::size_t at = run.size() - kHead; at <= run.size() + kHead + 4; ++at) cuts.insert(at);
      cuts.insert(run.size() + frame.size() / 2);
      run.insert(run.end(), frame.begin(), frame.end());
    };
    for (const std::string& middle : c.middles) {
      add(chunkFrame(kChunkMiddle, middle));
      expected += middle;
    }
    add(chunkFrame(kChunkLast, c.last));
    expected += c.last;
    add(peer::frame(encodeBody(makeMessage(kAck))));
    for (std::size_t cut : cuts) {
      if (cut == 0 || cut >= run.size()) continue;
      SCOPED_TRACE(cut);
      Receiver r;
      std::optional<Message> m;
      ASSERT_EQ(r.receiveCut(run, cut, false, m), kMsgOk);
      ASSERT_TRUE(m);
      EXPECT_EQ(m->tag, kFileReceived);
      ASSERT_TRUE(testing_support::slurp(r.dir.file("f")) == expected);
      ASSERT_EQ(r.receive(m), kMsgOk);
      EXPECT_EQ(m->tag, kAck);
    }
  }
}

// A bad frame met within a run gives what it gives anywhere, whole or cut across reads, and the
// file is never left behind. A short message that is not a chunk is not waited past, one of a
// chunk's size is not taken for one, and a length beyond any frame is not read as data.
TEST(FileReception, ABadFrameWithinARunIsTakenAsEverywhereAndLeavesNoFile) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> frame;
    bool hangUp;
    std::int32_t status;
    bool stored;
  };
  auto body = [](std::initializer_list<std::int32_t> fields) {
    base::BeWriter w;
    for (std::int32_t f : fields) w.i32(f);
    return w.take();
  };
  auto cutTo = [](std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
  };
  const auto middle = chunkFrame(kChunkMiddle, "abcdef");
  const Case cases[] = {
      {"bad magic", peer::frame(peer::chunk(0, kChunkMiddle, "x"), 8, "_frm"), false,
       kMsgCorruptHeader, true},
      {"bad magic, then hang-up before a whole head",
       cutTo(peer::frame(peer::chunk(0, kChunkMiddle, "x"), 8, "_frm"), 40), true,
       kMsgCorruptHeader, true},
      {"hang-up within the frame header", cutTo(middle, 20), true, kMsgReadError, true},
      {"older version", chunkFrame(kChunkMiddle, "x", 28, 7), false, kMsgVersionMismatch, true},
      {"body length beyond its parts",
       peer::frame(peer::chunk(0, kChunkMiddle, "x"), 8, "_frn", 30), false, kMsgCorruptHeader,
       true},
      {"negative variable length",
       peer::frame(body({kFileChunk, 28, 0, -1, 0, 1, 0}), 8, "_frn", 27), false, kMsgCorruptHeader,
       true},
      {"fixed part too short for a position", peer::frame(body({kFileChunk, 24, 0, 0, 0, 1})),
       false, kMsgCorruptHeader, true},
      {"unknown position", chunkFrame(7, "x"), false, kMsgCorruptHeader, true},
      {"a second first chunk", peer::frame(peer::chunk(8, kChunkFirst, peer::named("g", "x"))),
       false, kMsgReadError, false},
      {"hang-up within the data", cutTo(middle, middle.size() - 3), true, kMsgReadError, true},
      {"hang-up within the fixed part", cutTo(middle, 50), true, kMsgReadError, true},
      {"another message", peer::frame(encodeBody(makeMessage(kAck))), false, kMsgOk, false},
      {"another message with a chunk's fields and size",
       peer::frame(encodeBody(makeTextMessage(kAck, {0, 1, kChunkMiddle}, "abcdef"))), true, kMsgOk,
       false},
      {"a chunk longer than any frame",
       peer::frame(body({kFileChunk, 28, 0, (1 << 28) - 27, 0, 1, kChunkMiddle}), 8, "_frn",
                   (1 << 28) + 1),
       true, kMsgCorruptHeader, true},
  };
  const auto opening = joined({peer::frame(peer::chunk(8, kChunkFirst, peer::named("f.txt", "a"))),
                               chunkFrame(kChunkMiddle, "b")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto stream = joined({opening, c.frame});
    const std::span<const std::uint8_t> bytes(stream);
    // 0: all at once; else the bad frame's first `cut` bytes reach the reader on their own.
    for (std::size_t cut = 0; cut < std::min<std::size_t>(c.frame.size(), 64); ++cut) {
      SCOPED_TRACE(cut);
      Receiver r;
      std::optional<Message> m;
      std::size_t first = cut == 0 ? stream.size() : opening.size() + cut;
      EXPECT_EQ(r.receiveCut(bytes, first, c.hangUp, m), c.status);
      EXPECT_EQ(m && m->tag == kAck, c.status == kMsgOk);
      EXPECT_TRUE(entries(r.dir.path()).empty());
      EXPECT_EQ(r.conn->get_status(), c.stored ? c.status : kMsgOk);
      if (::testing::Test::HasFailure()) return;
    }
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

/// Every byte that send_file writes for `contents` under `name`, over a socket or a pipe, from a
/// file or from a named pipe.
std::vector<std::uint8_t> wireOf(const std::string& contents, const std::string& name, bool socket,
                                 bool fromPipe = false) {
  testing_support::Scratch dir;
  std::string path = fromPipe ? dir.file("in") : dir.write("in", contents);
  std::thread feeder;
  if (fromPipe) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    feeder = std::thread([&] {
      base::UniqueFd out(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
      for (std::size_t at = 0; at < contents.size();) {
        ssize_t n = ::write(out.get(), contents.data() + at, contents.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
    });
  }
  int fds[2];
  EXPECT_EQ(
      socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) : ::pipe2(fds, O_CLOEXEC),
      0);
  int readEnd = fds[0];
  std::vector<std::uint8_t> got;
  std::thread reader([&] {
    std::vector<std::uint8_t> buffer(1 << 16);
    for (ssize_t n; (n = ::read(readEnd, buffer.data(), buffer.size())) > 0;)
      got.insert(got.end(), buffer.begin(), buffer.begin() + n);
  });
  {
    NetConn sender{base::UniqueFd(fds[1]), base::UniqueFd()};
    EXPECT_EQ(sender.send_file(path, FileTransmitType::data, name), kMsgOk);
  }  // closing the channel ends the reader
  reader.join();
  if (feeder.joinable()) feeder.join();
  ::close(readEnd);
  return got;
}

// The frames that the message encoder would make, byte for byte, over a socket and over a pipe:
// across writes of many chunks and with the file ending exactly where a write does; and the same
// from a named pipe, whose reads come in pieces of its own.
TEST(FileSending, TheWireHoldsTheEncodersFramesByTheByte) {
  const std::string name = "/x/seven7";
  const std::size_t area = nameAreaSize(name.size());
  const std::size_t firstRoom = kChunkData - area;
  const std::size_t perWrite = kChunksPerWrite * kChunkData;
  std::mt19937 random(11);
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, perWrite - area, 2 * perWrite - area,
                           2 * perWrite + 1234}) {
    std::string contents = randomBytes(size, random);
    std::vector<std::uint8_t> expected;
    std::size_t at = std::min(size, firstRoom);
    bool last = at < firstRoom;
    auto add = [&](const std::vector<std::uint8_t>& body) {
      auto f = peer::frame(body);
      expected.insert(expected.end(), f.begin(), f.end());
    };
    add(peer::chunk(static_cast<std::int32_t>(area), last ? kChunkOnly : kChunkFirst,
                    peer::named(name, contents.substr(0, at))));
    while (!last) {
      std::size_t take = std::min(size - at, kChunkData);
      last = take < kChunkData;
      add(peer::chunk(0, last ? kChunkLast : kChunkMiddle, contents.substr(at, take)));
      at += take;
    }
    for (bool socket : {true, false}) {
      SCOPED_TRACE(testing::Message() << size << (socket ? " over a socket" : " over a pipe"));
      EXPECT_TRUE(wireOf(contents, name, socket) == expected);
    }
    SCOPED_TRACE(testing::Message() << size << " from a named pipe");
    EXPECT_TRUE(wireOf(contents, name, true, true) == expected);
  }
}

// A file crosses whole, whether it is sent from one stretch of its pages in place or from many
// (the sender maps a large file 2 MiB at a time, and a write of chunks may straddle two).
TEST(FileSending, AFileCrossesToAReceiverIntact) {
  std::mt19937 random(7);
  for (std::size_t size : {std::size_t{3 * 1000 * 1000 + 17}, std::size_t{(20 << 20) + 4099}}) {
    testing_support::Scratch dir;
    std::string contents = randomBytes(size, random);
    std::string path = dir.write("data.bin", contents);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    NetConn receiver{base::UniqueFd(fds[1]), base::UniqueFd()};
    testing_support::Scratch out;
    receiver.setReceiptDirectory(out.path() + "/");
    std::int32_t sent = -1;
    std::string failure;
    std::thread send([&, fd = fds[0]] {
      NetConn sender{base::UniqueFd(fd), base::UniqueFd()};
      sent = sender.send_file(path, FileTransmitType::data, "/x/copy.bin");
      failure = sender.fileFailure();
    });  // the sender's end closes as it returns, so a failed sending does not hold the receiver
    std::optional<Message> m;
    EXPECT_EQ(receiver.receive_message_wait(m), kMsgOk);
    send.join();
    EXPECT_EQ(sent, kMsgOk) << failure;
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text(), "/copy.bin");
    EXPECT_TRUE(testing_support::slurp(out.file("copy.bin")) == contents) << size;
  }
}

// A file whose pages cannot be mapped (here for want of address space; a file system may have
// none to map) is read and sent as any other, not refused as unreadable.
TEST(FileSending, AFileWhosePagesCannotBeMappedIsReadInstead) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs the address space the test takes away";
#endif
  testing_support::Scratch dir;
  std::mt19937 random(11);
  std::string contents = randomBytes(3 * 1000 * 1000 + 5, random);
  std::string path = dir.write("data.bin", contents);
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  NetConn receiver{base::UniqueFd(fds[1]), base::UniqueFd()};
  testing_support::Scratch out;
  receiver.setReceiptDirectory(out.path());
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NetConn sender{base::UniqueFd(fds[0]), base::UniqueFd()};
    // Room for a MiB more than the process holds: a buffer, not the file's pages.
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    rlim_t room = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (1 << 20);
    rlimit limit{room, room};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(100);
    ::_exit(sender.send_file(path, FileTransmitType::data, "copy.bin"));
  }
  ::close(fds[0]);  // the child's alone, so that the receiver sees its end
  std::optional<Message> m;
  EXPECT_EQ(receiver.receive_message_wait(m), kMsgOk);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kMsgOk);
  EXPECT_TRUE(testing_support::slurp(out.file("copy.bin")) == contents);
}

// Signals that cut writes and reads short, part way through a write of many chunks, lose and
// repeat nothing.
TEST(FileSending, WritesAndReadsCutShortBySignalsGoOnWhereTheyStopped) {
  struct sigaction onAlarm {};
  onAlarm.sa_handler = [](int) {};  // no SA_RESTART
  struct sigaction previous {};
  ::sigaction(SIGALRM, &onAlarm, &previous);
  itimerval timer{};
  timer.it_interval.tv_usec = 200;
  timer.it_value.tv_usec = 200;
  ::setitimer(ITIMER_REAL, &timer, nullptr);
  testing_support::Scratch dir;
  std::mt19937 random(3);
  std::string contents = randomBytes(8 * 1000 * 1000 + 5, random);
  std::string path = dir.write("data.bin", contents);
  auto [sender, receiver] = linked(16 * 1024);
  receiver.setReceiptDirectory(dir.path());
  std::int32_t sent = -1;
  std::thread send([&] { sent = sender.send_file(path, FileTransmitType::data, "copy.bin"); });
  std::optional<Message> m;
  EXPECT_EQ(receiver.receive_message_wait(m), kMsgOk);
  send.join();
  timer = {};
  ::setitimer(ITIMER_REAL, &timer, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  EXPECT_EQ(sent, kMsgOk);
  EXPECT_TRUE(testing_support::slurp(dir.file("copy.bin")) == contents);
}

// A file that changes while it is sent, the transfer held after its first bytes: one that grows
// is read to its new end, and what was added arrives with the rest; one cut short fails the
// sending as a file that cannot be read, and the receiver keeps nothing of it. That holds for a
// file cut by a few bytes too, whose new end lies in a page that is still there, its bytes past
// the end read as zeros.
TEST(FileSending, AFileThatChangesWhileSentIsSentGrownOrFailsCutShort) {
  const std::string name = "copy.bin";
  std::mt19937 random(5);
  std::string contents = randomBytes(3 * kChunksPerWrite * kChunkData + 10, random);
  const std::string added(5000, 'a');
  // The file's size once changed: grown, cut to its first chunk's bytes, cut by a few bytes.
  for (std::size_t size : {contents.size() + added.size(), kChunkData, contents.size() - 100}) {
    bool grows = size > contents.size();
    SCOPED_TRACE(size);
    testing_support::Scratch dir;
    std::string path = dir.write("data.bin", contents);
    int toRelay[2], fromRelay[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toRelay), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fromRelay), 0);
    int small = 16 * 1024;
    ::setsockopt(toRelay[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::promise<void> started, changed;
    // Passes the bytes on, holding them after the first read until the file has changed.
    std::thread relay([&, in = base::UniqueFd(toRelay[1]), out = base::UniqueFd(fromRelay[0])] {
      std::vector<char> buffer(1 << 16);
      bool holding = true;
      for (ssize_t n; (n = ::read(in.get(), buffer.data(), buffer.size())) > 0;) {
        for (ssize_t at = 0, w; at < n; at += w)
          if ((w = ::write(out.get(), buffer.data() + at, static_cast<std::size_t>(n - at))) <= 0)
            return;
        if (std::exchange(holding, false)) {
          started.set_value();
          changed.get_future().wait();
        }
      }
    });
    std::int32_t sent = -1;
    std::string failure;
    std::thread send([&, fd = toRelay[0]] {
      NetConn sender{base::UniqueFd(fd), base::UniqueFd()};
      sent = sender.send_file(path, FileTransmitType::data, name);
      failure = sender.fileFailure();
    });  // the sender's end closes as it returns, which ends the relay
    started.get_future().wait();
    if (grows) {
      base::UniqueFd grow(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
      EXPECT_EQ(::write(grow.get(), added.data(), added.size()), ssize_t(added.size()));
    } else {
      EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    }
    changed.set_value();
    NetConn receiver{base::UniqueFd(fromRelay[1]), base::UniqueFd()};
    testing_support::Scratch out;
    receiver.setReceiptDirectory(out.path());
    std::optional<Message> m;
    std::int32_t received = receiver.receive_message_wait(m);
    send.join();
    relay.join();
    if (grows) {
      EXPECT_EQ(received, kMsgOk);
      EXPECT_EQ(sent, kMsgOk);
      EXPECT_TRUE(testing_support::slurp(out.file(name)) == contents + added);
    } else {
      EXPECT_NE(received, kMsgOk);
      EXPECT_EQ(sent, kMsgReadError);
      EXPECT_NE(failure.find("cut short while it was sent"), std::string::npos) << failure;
      EXPECT_EQ(entries(out.path()), std::vector<std::string>{});
    }
  }
}

TEST(FileTransfer, APacerRunsWhileThePeerTakesNothingAndStopsTheTransferWhereItIs) {
  testing_support::Scratch dir;
  const std::string path = dir.write("big.data", std::string(4 << 20, 'x'));
  // A peer that never reads: the file stays mostly unsent, and the pacer keeps running.
  peer::Pair sending;
  int calls = 0;
  sending.conn->setPacer([&] { return ++calls < 4; });
  EXPECT_EQ(sending.conn->send_file(path, FileTransmitType::data), kMsgCancelled);
  EXPECT_EQ(calls, 4);
  // Out of step now: nothing more is sent until a new start.
  EXPECT_EQ(sending.conn->get_status(), kMsgCancelled);
  EXPECT_EQ(sending.conn->send_message(makeMessage(kAck)), kMsgCancelled);

  // A reply that stops halfway: the wait keeps the pacer running and leaves no file behind.
  peer::Pair receiving;
  receiving.conn->setReceiptDirectory(dir.path());
  receiving.sendFrame(peer::chunk(nameAreaSize(4), kChunkFirst, peer::named("half", "abc")));
  calls = 0;
  receiving.conn->setPacer([&] { return ++calls < 3; });
  std::optional<Message> got;
  EXPECT_EQ(receiving.conn->receive_message_wait(got), kMsgCancelled);
  EXPECT_FALSE(got);
  EXPECT_EQ(calls, 3);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"big.data"});
}

}  // namespace
