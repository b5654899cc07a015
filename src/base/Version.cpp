// Version texts: six fixed strings per program, chosen by VELDRUN_SNAPSHOT.

#include "base/Version.h"

#include <cstdlib>

namespace {

// Gives the program its identifying texts from a static table with one row per set of program
// words. setProgramVersion points the shared `current` at a row, and each getter picks the
// ordinary or the snapshot column of that row. Until a program chooses, the first row applies.
#define VELDRUN_NOTICE "Copyright 2026 the Veldrun developers. All rights reserved."

struct VersionTable {
  const char* line;
  const char* lineSnapshot;
  const char* trademark;
  const char* trademarkSnapshot;
  const char* notice;
  const char* noticeSnapshot;
};

// W is a blank, the program's words and a blank.
#define VELDRUN_TABLE(W)                                                                       \
  VersionTable {                                                                               \
    "Veldrun" W "2.01 ", "Veldrun" W "2.01", "Veldrun(TM)" W "2.01 ", "Veldrun(TM)" W "2.01 ", \
        "Veldrun(TM)" W "2.01 \n\n" VELDRUN_NOTICE, "Veldrun(TM)" W "2.01\n\n" VELDRUN_NOTICE  \
  }

// The rows must stand in the order of VersionWords, whose value is the index: Stilvane is 2 and
// picks the third row. A new enumerator needs its row at the same position.
constexpr VersionTable kTables[] = {
    VELDRUN_TABLE(" Switchyard "),
    VELDRUN_TABLE(" Harbrook "),
    VELDRUN_TABLE(" Stilvane "),
    VELDRUN_TABLE("  "),
};

const VersionTable* current = &kTables[0];

// The environment is asked on each call, so nothing is cached between two texts.
bool snapshot() { return std::getenv("VELDRUN_SNAPSHOT") != nullptr; }

}  // namespace

void base::setProgramVersion(VersionWords words) { current = &kTables[static_cast<int>(words)]; }

const char* getVersionString() { return snapshot() ? current->lineSnapshot : current->line; }
const char* getVersionTMString() {
  return snapshot() ? current->trademarkSnapshot : current->trademark;
}
const char* getVersionAndCopyright() {
  return snapshot() ? current->noticeSnapshot : current->notice;
}
