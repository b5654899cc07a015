// Opens the application the way every windowed program does, with one option of its own that
// sets a resource; prints the arguments that remain and the resource's value, one a line.
#include <cstdio>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Resources.h"

int main(int argc, char** argv) {
  QwApp app("Veldrun");
  XrmOptionDescRec options[] = {
      {const_cast<char*>("-drill"), const_cast<char*>("*drillThruFile"), XrmoptionSepArg, nullptr}};
  app.openOrExit(argc, argv, options);
  for (int i = 1; i < app.argc(); ++i) std::printf("%s\n", app.argv(i).c_str());
  std::printf("drillThruFile=%s\n",
              QwGetResource("drillThruFile", "DrillThruFile").value_or("").c_str());
  return 0;
}
