#pragma once
// The version texts by which each program identifies itself. A program picks its words once, at
// the start of `main`, with `setProgramVersion`; the texts are static and never freed.

namespace base {

/// The program words of each program that has version texts.
enum class VersionWords {
  Switchyard,  // veldrun
  Harbrook,    // itemtally, rulemaker, glossify
  Stilvane,    // txbasket
  Plain,       // shapefuse: no program words
};

void setProgramVersion(VersionWords words);

}  // namespace base

/// The version line ("Veldrun Switchyard 2.01 "), in its snapshot form (no blank after the
/// number) when VELDRUN_SNAPSHOT is set, to any value.
const char* getVersionString();
/// The trademark line; its two forms are the same.
const char* getVersionTMString();
/// The trademark line, a blank line and the copyright notice.
const char* getVersionAndCopyright();
