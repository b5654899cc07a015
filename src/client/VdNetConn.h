#pragma once
// NetConn: the framed message connection to the mining server `ferrant`.
//
// Every message travels as a 32-byte header (the magic "_frn", protocol version 8, the body
// length, 20 zero bytes) and its body (VdMessage.h). On top of the frames the connection sends a
// local file as a run of chunk messages and turns a received run back into a file in the receipt
// directory. A received file is written under a temporary name beside its final one and renamed
// into place only when its last chunk has arrived whole, so a transfer that breaks off leaves no
// file that looks complete.
//
// Status: once a send or a blocking receive fails, the failure is stored and every later send
// and blocking receive returns it without touching the channel, until a new start succeeds.
// Results of a failed wait, an out-of-order chunk and a received file that cannot be created or
// written are returned but not stored.
//
// Costs: frames are read through a 256 KiB buffer. A sent file is read in blocks (a regular file
// a block ahead of the sending, on a thread of its own) and its chunks are written many to a
// system call, each chunk's header laid beside the file's bytes rather than copied with them;
// each chunk keeps its size (at most 4096 body bytes) on the wire. A received run's chunks after
// the first are read with their file bytes straight into the file's pieces, many to a system
// call, where they come as full chunks (as this class sends them), and else go from the read
// buffer into the pieces in one copy; no message is made for them.

#include <sys/uio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/VdMessage.h"
#include "platform/host/RemoteExec.h"

namespace client {

/// The status of a connection and of each of its operations.
enum MsgStatus : std::int32_t {
  kMsgOk = 0,
  kMsgWriteError = 1,
  kMsgReadError = 2,
  kMsgCorruptHeader = 3,
  kMsgOverflows = 4,
  kMsgNoService = 5,
  kMsgUnknownHost = 6,
  kMsgNoSocket = 7,
  kMsgCannotConnect = 8,
  kMsgGotNak = 9,
  kMsgUnknownResponse = 10,
  kMsgFileOpenError = 11,
  kMsgFileWriteError = 12,
  kMsgVersionMismatch = 13,
  /// Not from the wire: the pacer stopped a transfer (see `setPacer`).
  kMsgCancelled = 14,
};

/// The text every message of the client prints for a status.
[[nodiscard]] const char* statusText(std::int32_t status);

inline constexpr std::size_t kFrameHeaderSize = 32;
inline constexpr std::int32_t kProtocolVersion = 8;
/// Largest chunk body, and the file bytes a chunk can hold after its 28-byte fixed part.
inline constexpr std::size_t kChunkBody = 4096;
inline constexpr std::size_t kChunkData = 4068;
/// Chunks of a sent file that go out in one write.
inline constexpr std::size_t kChunksPerWrite = 64;

/// The 32-byte frame header for a body of `length` bytes.
[[nodiscard]] std::vector<std::uint8_t> frameHeader(std::size_t length);
/// The same laid out in place.
void layFrameHeader(std::span<std::uint8_t, kFrameHeaderSize> at, std::size_t length);
/// The size of the name area that opens a first chunk: the name, its terminator and zeros up to
/// a multiple of 8.
[[nodiscard]] std::size_t nameAreaSize(std::size_t nameLength);
/// The file-received record (tag 5) that a completed reception turns into.
[[nodiscard]] Message makeFileReceived(std::string_view name, FileTransmitType type);

class NetConn {
 public:
  /// Starts `ferrant` on `host` as `login` and waits for its greeting (see `Connect`). On
  /// success the four values are remembered process-wide for `ReopenConnection`; on failure they
  /// are forgotten. An empty `user` stands for "UNKNOWN".
  NetConn(std::string host, std::string login, std::string password, std::string user);
  /// A connection over channels already open, with no start and no greeting; for a peer in the
  /// same process.
  NetConn(base::UniqueFd data, base::UniqueFd aux);
  /// The server's side of a connection started by a client: greets on `data` ("+Go\r\n") and
  /// receives files into the temporary directory. The status is 1 when the greeting could not
  /// be written.
  [[nodiscard]] static std::unique_ptr<NetConn> serverSide(base::UniqueFd data);
  NetConn(const NetConn&) = delete;
  NetConn& operator=(const NetConn&) = delete;

  /// Starts the server: as a child over socket pairs when the host is this machine and the login
  /// is empty or the current user's, else through the host's remote execution service. Waits
  /// for the greeting "+Go\r\n", which other output of the host may precede.
  std::int32_t Connect(const std::string& host, const std::string& login,
                       const std::string& password, const std::string& user);
  /// Starts again with the remembered values of the last successful start; 1 when the status is
  /// then 0, else 0.
  [[nodiscard]] int ReopenConnection();

  [[nodiscard]] std::int32_t get_status() const { return status_; }
  std::int32_t send_message(const Message& message);
  /// Blocks until a message has arrived; a completed file transfer comes back as a
  /// file-received message (tag 5). `out` is empty when no message is returned.
  std::int32_t receive_message_wait(std::optional<Message>& out);
  /// Waits at most half a second for data, then as `receive_message_wait`; no data (or a wait
  /// cut short by a signal) gives 0 and an empty `out`.
  std::int32_t receive_message_no_wait(std::optional<Message>& out);
  /// Sends a local file as chunks under `remoteName` (the path itself when empty); 2 when the
  /// file cannot be opened or read, with `fileFailure()` saying why. When nothing of it was sent
  /// the connection stays good (`get_status()` is 0).
  std::int32_t send_file(const std::string& path, FileTransmitType type,
                         std::string_view remoteName = {});

  /// While set, every send and blocking receive waits for the channel in steps of at most 50 ms
  /// and calls `pacer` between them, and at least every 50 ms while bytes flow, so that a
  /// waiting window keeps its events. When the pacer returns false the transfer stops where it
  /// is: the operation returns kMsgCancelled, which is stored, as the stream is no longer in
  /// step (a restart clears it). An empty function ends the pacing.
  void setPacer(std::function<bool()> pacer) { pacer_ = std::move(pacer); }

  void setReceiptDirectory(std::string directory) { receiptDirectory_ = std::move(directory); }
  [[nodiscard]] const std::string& receiptDirectory() const { return receiptDirectory_; }
  /// What the server wrote on its auxiliary channel when it did not greet as expected.
  [[nodiscard]] const std::optional<std::string>& unknownResponse() const {
    return unknownResponse_;
  }
  /// Why the last file could not be stored here or read here to be sent (the file and the
  /// system's text), after receive_message_wait or send_file failed on a file; empty otherwise.
  [[nodiscard]] const std::string& fileFailure() const { return fileFailure_; }
  /// Writes interrupt bytes on the auxiliary channel.
  [[nodiscard]] base::Status interrupt(std::string_view bytes) { return process_.interrupt(bytes); }
  /// Closes both channels (the status is left as it is).
  void closeChannels();

  /// Forgets the process-wide values of the last successful start.
  static void forgetLastStart();

 private:
  struct Reception;
  std::int32_t readExact(std::uint8_t* to, std::size_t count);
  /// Tries to have `count` bytes buffered, reading more when needed; false when the channel
  /// ends or fails first, with what was buffered kept for readFrame to meet the same end.
  bool buffer(std::size_t count);
  std::int32_t readFrame(Message& out);
  std::int32_t writeAll(const std::uint8_t* bytes, std::size_t count);
  /// Writes all the bytes of `parts`, which it advances as they go.
  std::int32_t writeAll(std::span<iovec> parts);
  void queueFrame(const Message& message);
  std::int32_t flushQueue();
  std::int32_t readGreeting();
  std::int32_t startReception(const Message& chunk, std::optional<Reception>& file);
  struct ChunkHead {
    std::int32_t position;
    std::size_t size;  // of the file's bytes that follow
  };
  /// The frame header and fixed part of a plain chunk.
  static constexpr std::size_t kChunkHead = kFrameHeaderSize + kMessageHead + 12;
  /// False when the first `have` bytes of a frame (at most kChunkHead) show that it is no middle
  /// or last chunk that readFrame and receive_message_wait would take, with the plain 28-byte
  /// fixed part and at most a chunk body of data; with all kChunkHead bytes, says what follows.
  static bool mayBeChunk(const std::uint8_t* frame, std::size_t have,
                         std::optional<ChunkHead>& chunk);
  /// When the next frame is such a chunk, consumes its header and fixed part and says what
  /// follows. Otherwise consumes nothing. It waits only for bytes that readFrame would wait for
  /// too.
  std::optional<ChunkHead> nextChunkHead();
  /// Takes the middle and last chunks that follow in the stream straight into `file`. Stops in
  /// front of the first frame that is anything else, or anything that readFrame and
  /// receive_message_wait would not take as such a chunk, and leaves that frame unread; sets
  /// `ended` when it took the last chunk. A read error within a frame it took is returned.
  std::int32_t takeChunkRun(Reception& file, bool& ended);
  /// With nothing buffered, reads the `left` file bytes of the chunk being taken and, unless it
  /// is the `last`, what follows as if it were full middle chunks: their headers aside and their
  /// file bytes straight into the file's piece, in one read. The bytes from the first header
  /// that is not such a chunk's (or that the read cut short) on are put in the read buffer, as
  /// if read there. `full` is cleared by a middle chunk of another size, which says that this
  /// sender's chunks are not worth the guess.
  std::int32_t readChunksDirect(Reception& file, std::size_t& left, bool last, bool& full);
  std::int32_t finishReception(Reception& file, std::optional<Message>& out);
  void drainFileTransfer();
  /// With a pacer: waits until the data channel is ready for `events`, calling the pacer as
  /// `setPacer` says; false once it asked to stop. Without one: true at once.
  [[nodiscard]] bool awaitChannel(short events);
  /// The result of an operation that may have been stopped by the pacer.
  std::int32_t unlessStopped(std::int32_t status);
  std::int32_t receiveWait(std::optional<Message>& out);
  std::int32_t sendFile(const std::string& path, FileTransmitType type,
                        std::string_view remoteName);

  static constexpr std::size_t kReadBuffer = 1 << 18;

  host::RemoteProcess process_;
  std::int32_t status_ = kMsgOk;
  std::optional<std::string> unknownResponse_;
  std::string fileFailure_;
  std::string receiptDirectory_ = ".";
  std::unique_ptr<std::uint8_t[]> in_;  // bytes read but not yet used: in_[inPos_, inEnd_)
  std::size_t inPos_ = 0;
  std::size_t inEnd_ = 0;
  std::vector<std::uint8_t> out_;  // frames queued for one write
  std::function<bool()> pacer_;
  std::chrono::steady_clock::time_point nextPace_{};
  bool stopped_ = false;  // the pacer stopped the operation under way
};

}  // namespace client
