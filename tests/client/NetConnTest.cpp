/*
 * Drives a NetConn over a socket pair whose far end the test plays by hand. It compares sent
 * frames byte by byte, feeds sound, broken and cut-off frames to the receiving calls, and checks
 * the status that comes back. A bad frame leaves its status stored in the connection, while a
 * timeout or a signal during the wait leaves it usable, so each broken frame gets a pair of its
 * own.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "Peer.h"

namespace {

using namespace client;

TEST(NetConn, SendLaysOutHeaderAndBodyByTheByte) {
  peer::Pair p;
  ASSERT_EQ(p.conn->send_message(makeTextMessage(kDatabaseSelect, {}, "db")), kMsgOk);
  const std::vector<std::uint8_t> expected = {
      '_', 'f', 'r', 'n', 0, 0, 0, 8,  0,   0,   0, 19,  // magic, version, body length
      0,   0,   0,   0,   0, 0, 0, 0,  0,   0,   0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  // reserved
      0,   0,   0,   15,  0, 0, 0, 16,                                           // tag, fixed size
      0,   0,   0,   0,   0, 0, 0, 3,  'd', 'b', 0};
  // Reads the 32-byte header and the 19-byte body, 51 bytes in all. A connection closed early
  // would give an empty vector and fail the comparison.
  EXPECT_EQ(p.read(expected.size()), expected);
}

TEST(NetConn, ReceivesAHandLaidFrameAndNewerVersions) {
  peer::Pair p;
  // The third word of the head is filled with a pattern that is neither a size nor a tag: the
  // receiver must take the message whatever stands there. The fixed size 20 is the head of 16 plus
  // the severity.
  const std::vector<std::uint8_t> body = {0, 0, 0, 3, 0, 0, 0, 20, 0xDE, 0xAD, 0xBE, 0xEF,
                                          0, 0, 0, 3, 0, 0, 0, 1,  'n',  'o',  0};
  p.send(peer::frame(body));
  // Version 9 is newer than the 8 that frame() writes by default and is accepted; the next test
  // shows 7 refused.
  p.send(peer::frame(body, 9));
  for (int i = 0; i < 2; ++i) {
    std::optional<Message> m;
    ASSERT_EQ(p.conn->receive_message_wait(m), kMsgOk);
    ASSERT_TRUE(m);
    ServerError e = readServerError(*m);
    EXPECT_EQ(e.severity, 1);
    EXPECT_EQ(e.text, "no");
  }
}

TEST(NetConn, BadFramesGiveTheirStatusAndTheConnectionStaysFailed) {
  auto ack = encodeBody(makeMessage(kAck));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::int32_t status;
  };
  // The frame length still matches the bytes sent, so the one changed size inside the body must
  // cause the refusal.
  auto lying = [&](std::size_t at, std::uint8_t value) {
    auto body = ack;
    body[at] = value;
    return peer::frame(body);
  };
  // 0x03D8 is 984, and 16 + 984 gives the announced 1000. The sizes agree with each other, so the
  // missing bytes are the sole reason for failure.
  std::vector<std::uint8_t> shortBody = ack;
  shortBody[14] = 0x03;  // variable length 984: 1000 bytes announced, 16 sent
  shortBody[15] = 0xD8;
  const Case cases[] = {
      {"bad magic", peer::frame(ack, 8, "_frm"), kMsgCorruptHeader},
      {"older protocol", peer::frame(ack, 7), kMsgVersionMismatch},
      {"fixed size beyond the body", lying(7, 40), kMsgCorruptHeader},
      {"fixed size below the head", lying(7, 8), kMsgCorruptHeader},
      {"variable length beyond the body", lying(15, 1), kMsgCorruptHeader},
      {"negative body length", peer::frame(ack, 8, "_frn", 0xFFFFFFF0), kMsgCorruptHeader},
      {"body shorter than announced, then hang-up", peer::frame(shortBody, 8, "_frn", 1000),
       kMsgReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer::Pair p;
    p.send(c.bytes);
    // Without the hang-up the receiver would keep waiting for the other 984 bytes.
    if (c.status == kMsgReadError) p.hangUp();
    std::optional<Message> m;
    EXPECT_EQ(p.conn->receive_message_wait(m), c.status);
    EXPECT_FALSE(m);
    // Stored: a later send returns it without writing anything.
    EXPECT_EQ(p.conn->send_message(makeMessage(kAck)), c.status);
    // A zero timeout asks whether bytes are there now; 0 means the refused send wrote none. After
    // a hang-up there is no far end left to ask.
    if (p.far >= 0) {
      pollfd fd{p.far, POLLIN, 0};
      EXPECT_EQ(::poll(&fd, 1, 0), 0);
    }
  }
}

// A frame announcing a fixed part of 256 MiB and sending a few bytes costs those bytes: read
// where the heap cannot hold the announced size, it ends as a read error, not an allocation.
TEST(NetConn, AFrameIsAllocatedAsItsBytesArrive) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own mappings exceed any heap limit set here";
#endif
  for (std::uint32_t fixed : {std::uint32_t{1} << 28, (std::uint32_t{1} << 28) - 4096}) {
    // Tag, fixed size, an unused word, variable length 0 and 64 zeros make 80 bytes. The header
    // announces the same size as the fixed part, so nothing contradicts the claim before the data
    // runs out.
    base::BeWriter body;
    body.i32(kAck);
    body.u32(fixed);
    body.i32(0);
    body.i32(0);
    body.zeros(64);
    std::vector<std::uint8_t> bytes = peer::frame(body.take(), 8, "_frn", fixed);
    // The limit is set in a child so that the test process keeps its own heap.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // 96 MiB is well below the announced 256 MiB, so reserving the whole body up front would
      // fail.
      rlimit limit{std::size_t{96} << 20, std::size_t{96} << 20};
      ::setrlimit(RLIMIT_DATA, &limit);
      // The exit code carries the result to the parent: 0 for the read error, 1 for another
      // status, 2 for an exception such as a failed allocation. _exit leaves without running the
      // test program's own exit work a second time.
      try {
        peer::Pair p;
        p.send(bytes);
        p.hangUp();
        std::optional<Message> m;
        ::_exit(p.conn->receive_message_wait(m) == kMsgReadError ? 0 : 1);
      } catch (...) {
        ::_exit(2);
      }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fixed << ": " << status;
  }
}

TEST(NetConn, NoWaitReturnsEmptyAfterHalfASecondThenTheMessage) {
  peer::Pair p;
  std::optional<Message> m;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(p.conn->receive_message_no_wait(m), kMsgOk);
  EXPECT_FALSE(m);
  // The limit is a little under half a second to leave room for timer inaccuracy.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
  p.sendFrame(encodeBody(makeMessage(kAck)));
  p.sendFrame(encodeBody(makeMessage(kTableList)));
  EXPECT_EQ(p.conn->receive_message_no_wait(m), kMsgOk);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->tag, kAck);
  // The second frame is already buffered: it must be seen without new data on the channel.
  EXPECT_EQ(p.conn->receive_message_no_wait(m), kMsgOk);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->tag, kTableList);
}

TEST(NetConn, ASignalDuringTheWaitIsNoDataYet) {
  // Zero initialisation leaves the flags empty, which the interruption depends on.
  struct sigaction onAlarm {};
  onAlarm.sa_handler = [](int) {};  // no SA_RESTART: the wait is cut short
  struct sigaction previous {};
  ::sigaction(SIGALRM, &onAlarm, &previous);
  itimerval timer{};
  // Fires once after 0.1 s, since the interval stays zero. The wait must have begun by then, or no
  // signal would shorten it.
  timer.it_value.tv_usec = 100000;
  ::setitimer(ITIMER_REAL, &timer, nullptr);
  peer::Pair p;
  std::optional<Message> m;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(p.conn->receive_message_no_wait(m), kMsgOk);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
  EXPECT_FALSE(m);
  EXPECT_EQ(p.conn->get_status(), kMsgOk);
  ::sigaction(SIGALRM, &previous, nullptr);
}

TEST(StatusText, CoversEveryCode) {
  EXPECT_STREQ(statusText(0), "Ok");
  EXPECT_STREQ(statusText(7), "No Socket");
  EXPECT_STREQ(statusText(13), "Veldrun version mismatch between client and server");
  EXPECT_STREQ(statusText(14), "Cancelled");
  // 15 and -1 lie just outside the known codes 0 to 14 and get a text instead of a read past the
  // table.
  EXPECT_STREQ(statusText(15), "***Unknown status***");
  EXPECT_STREQ(statusText(-1), "***Unknown status***");
}

}  // namespace
