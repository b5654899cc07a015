// Opens the application the way every windowed program does; run by the tests without a display.
#include "platform/qwframe/App.h"

int main(int argc, char** argv) {
  QwApp app("Veldrun");
  app.openOrExit(argc, argv);
  return 0;
}
