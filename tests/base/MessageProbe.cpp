// Runs one call of the console message layer, named by argv[1], for the message tests.

#include <cstdio>
#include <cstring>

#include "base/Messages.h"

int main(int argc, char** argv) {
  // Status 2 stands for a missing or unknown mode, so a mistyped test is not taken for a result.
  if (argc < 2) return 2;
  const char* mode = argv[1];
  if (!std::strcmp(mode, "ask")) {
    // Two questions in one process show whether the first leaves the second its own answer.
    bool first = getResponseFromUser("Stop the other server?");
    bool second = getResponseFromUser("Again?");
    std::printf("%d %d\n", first, second);
  } else if (!std::strcmp(mode, "busy")) {
    reportBusy("Working...");
    reportNotBusy();
  } else if (!std::strcmp(mode, "messages")) {
    // The percent signs must come out unchanged. Used as a printf format, %s and %n would look for
    // arguments that were never passed.
    reportError("error 100% %s %n");
    reportWarning("warning");
    reportStatus("status");
    report_status_non_blocking_wrapped("one two three four five six seven eight nine ten", 30);
  } else if (!std::strcmp(mode, "login")) {
    LoginRequest request;
    request.prompt = "Password: ";
    request.label = "Server Name:";
    request.login = "me";
    bool entered = getLoginAndPassword(request);
    // The leading line feed separates the result from a prompt that may still stand on the same
    // line.
    std::printf("\n%d [%s] [%s]\n", entered, request.login.c_str(), request.password.c_str());
  } else if (!std::strcmp(mode, "two-logins")) {
    LoginRequest server, dbms;
    server.prompt = "Server password: ";
    dbms.prompt = "DBMS password: ";
    // If the first login fails, the second is not asked and its password prints empty.
    bool entered = getLoginAndPassword(server) && getLoginAndPassword(dbms);
    std::printf("\n%d [%s] [%s]\n", entered, server.password.c_str(), dbms.password.c_str());
  } else {
    return 2;
  }
  return 0;
}
