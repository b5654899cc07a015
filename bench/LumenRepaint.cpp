// Times lumen's repaint after a brightness change: a picture far larger than its view against
// one the size of the view. Each picture is opened in a view of 1024 x 768; the brightness is
// changed ten times and the wall time to the end of each repaint summed.
//
//   lumen_repaint BIG.ppm SMALL.ppm     (needs a display)

// clang-format off
#include "imagetools/lumen/LumenWindow.h"  // the image layer before X
// clang-format on

#include <Xm/Xm.h>

#include <chrono>
#include <cstdio>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"

namespace {

double repaintSeconds(const std::string& path) {
  auto opened = lumen::openImageFile(path);
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.message().c_str());
    std::exit(1);
  }
  QwSimpleWindow window("benchWindow");
  lumen::ImageView view(window.workArea(), path, std::move(opened->image), 0, 1);
  qw::set(view.widget(), {{XmNwidth, Dimension(1024)}, {XmNheight, Dimension(768)}});
  window.addView(view.widget());
  window.show();
  auto settle = [&](int paints) {
    while (view.paintsFinished() < paints || view.paintPending()) {
      // A short timer keeps the loop turning while only the work procedure has work.
      XtAppAddTimeOut(
          theApplication->context(), 5, [](XtPointer, XtIntervalId*) {}, nullptr);
      theApplication->processOneEvent();
    }
  };
  while (!qw::isViewable(view.widget())) theApplication->processOneEvent();
  view.queuePaint(false);
  settle(1);
  double total = 0;
  for (int i = 1; i <= 10; ++i) {
    int before = view.paintsFinished();
    auto start = std::chrono::steady_clock::now();
    view.panel().setParam(lumen::ParamBrightness, float(i % 2 ? 0.3 : -0.2), 0);
    settle(before + 1);
    XSync(theApplication->display(), False);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  QwApp app("LumenBench");
  app.openOrExit(argc, argv);
  if (app.argc() != 3) {
    std::fputs("usage: lumen_repaint BIG SMALL\n", stderr);
    return 1;
  }
  double big = repaintSeconds(app.argv(1));
  double small = repaintSeconds(app.argv(2));
  std::printf("lumen_brightness_repaint_seconds %.4f %.4f 1.5\n", big, small);
  return 0;
}
