#pragma once
// Server: one client's conversation with the mining server, request by request.
//
// The loop takes one message at a time from the data channel and answers it with exactly one
// reply (or a fatal error in its place); a failed request never ends the loop. It ends at the
// end of input or on a broken channel. Received files land in the connection's scratch area,
// never among the kept files of the server directory; the scratch area goes with the
// connection.
//
// What is answered: the server lock (22, 21), the DBMS list (12), the file lists (7), the
// schema of a server file (9, kind 1), data files (acknowledged) and job files. Requests that
// need a DBMS or a stored classifier answer with a fatal error that says what this server does
// not offer. Jobs are run by JobRun.

#include <string>

#include "client/VdNetConn.h"
#include "companions/ferrant/Lock.h"

namespace ferrant {

class Server {
 public:
  /// `home` is the server directory, `scratch` this connection's area inside it.
  Server(client::NetConn& conn, std::string home, std::string scratch);
  /// Answers requests until the channel ends; 0 at a clean end of input.
  int run();

 private:
  void answer(const client::Message& request);
  void lockRequest();
  void stopOther();
  void fileList(std::int32_t kind);
  void schemaRequest(const client::Message& request);
  void serverFileSchema(std::string_view name);
  void fileReceived(const client::Message& received);
  void fatal(std::string_view text);
  void send(const client::Message& message);

  client::NetConn& conn_;
  std::string home_;
  std::string scratch_;
  ServerLock lock_;
};

}  // namespace ferrant
