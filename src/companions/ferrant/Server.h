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
// DBMS login (2), database selection (15), the schema of an SQL query or of a server file (9,
// kinds 0 and 1), data files (acknowledged) and job files (run by JobRun). A stored classifier
// is answered with a fatal error until the classifier utility is there.

#include <string>

#include "client/VdNetConn.h"
#include "companions/ferrant/Dbms.h"
#include "companions/ferrant/JobRun.h"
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
  void utilityReply(const JobOutcome& outcome);
  void dbmsList();
  void dbmsLogin(const client::Message& request);
  void selectDatabase(std::string_view name);
  void sendTables();
  void sqlSchema(const std::string& sql);
  void fatal(std::string_view text);
  void send(const client::Message& message);

  client::NetConn& conn_;
  std::string home_;
  std::string scratch_;
  ServerLock lock_;
  DbmsSession dbms_;
  bool loggedIn_ = false;
};

}  // namespace ferrant
