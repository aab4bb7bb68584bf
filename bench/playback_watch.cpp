// playback-watch fastest FRAMES PROGRAM [ARGS...]
// playback-watch fastest-zoomed FRAMES STEPS PROGRAM [ARGS...]
// playback-watch design SECONDS PROGRAM [ARGS...]
// Starts PROGRAM, the player, in the current directory, which holds the recording
// "bench.dat". Through the X server's test input it opens the recording with Load File
// and presses Play, as a user would, and watches the server's damage reports on the
// window. "fastest" first sets the speed slider to its fastest end and prints the mean
// interval, in microseconds, between the first FRAMES pictures put into the picture area
// after Play; "fastest-zoomed" the same after STEPS turns of the wheel forward over the
// middle of the picture area. "design" leaves the speed as it starts and prints the processor time the
// program used over SECONDS of playback, in percent of one core. Ends the program.
// Exits non-zero when a step fails.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/x_window_title.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where the controls lie in the window's client area, below the menu bar.
constexpr int kClientHeight = 561;
constexpr int kPictureLeft = 6, kPictureTop = 6;
constexpr int kLoadFileX = 756, kLoadFileY = 29;
constexpr int kPlayX = 756, kPlayY = 136;
constexpr int kSpeedX = 830, kSpeedY = 224;
// More turns of the wheel than the speed slider has steps.
constexpr int kSpeedNotches = 200;

struct Watch {
  Display* display = nullptr;
  int damageEvent = 0;
  Window player = 0;
  int rootX = 0, rootY = 0, menuHeight = 0;
  std::vector<Clock::time_point> pictures;  // when each picture reached the window
};

// Handles events until `done` says so or `seconds` pass; false on the time-out.
bool Pump(Watch& w, double seconds, const std::function<bool(const XEvent&)>& done) {
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    while (XPending(w.display) > 0) {
      XEvent event;
      XNextEvent(w.display, &event);
      if (event.type == w.damageEvent) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        // Each flush of the picture area puts its top-left corner first.
        if (damage.area.x == kPictureLeft && damage.area.y == w.menuHeight + kPictureTop) {
          w.pictures.push_back(Clock::now());
        }
      }
      if (done && done(event)) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(w.display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

void Settle(Watch& w, double seconds) { Pump(w, seconds, nullptr); }

void Click(Watch& w, int x, int y) {
  XTestFakeMotionEvent(w.display, -1, w.rootX + x, w.rootY + w.menuHeight + y, 0);
  XTestFakeButtonEvent(w.display, 1, True, 0);
  XTestFakeButtonEvent(w.display, 1, False, 0);
  XFlush(w.display);
}

// `notches` turns of the wheel forward with the pointer at (x, y).
void WheelForward(Watch& w, int x, int y, int notches) {
  XTestFakeMotionEvent(w.display, -1, w.rootX + x, w.rootY + w.menuHeight + y, 0);
  for (int i = 0; i < notches; ++i) {
    XTestFakeButtonEvent(w.display, 4, True, 0);
    XTestFakeButtonEvent(w.display, 4, False, 0);
  }
  XFlush(w.display);
}

void Key(Watch& w, KeySym symbol) {
  const KeyCode code = XKeysymToKeycode(w.display, symbol);
  XTestFakeKeyEvent(w.display, code, True, 0);
  XTestFakeKeyEvent(w.display, code, False, 0);
  XFlush(w.display);
}

// Processor time, user and system, that process `pid` has used so far, in seconds.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The fields after the command name, which is in parentheses and may hold blanks.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int Fail(const char* what, pid_t child) {
  std::fprintf(stderr, "playback-watch: %s\n", what);
  if (child > 0) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool zoomed = argc >= 5 && std::strcmp(argv[1], "fastest-zoomed") == 0;
  const bool fastest = zoomed || (argc >= 4 && std::strcmp(argv[1], "fastest") == 0);
  if (argc < 4 || (!fastest && std::strcmp(argv[1], "design") != 0)) {
    std::fprintf(stderr,
                 "usage: playback-watch fastest FRAMES PROGRAM [ARGS...]\n"
                 "       playback-watch fastest-zoomed FRAMES STEPS PROGRAM [ARGS...]\n"
                 "       playback-watch design SECONDS PROGRAM [ARGS...]\n");
    return 2;
  }
  const int zoomSteps = zoomed ? std::atoi(argv[3]) : 0;
  char** const program = argv + (zoomed ? 4 : 3);
  const std::size_t frames = static_cast<std::size_t>(std::atol(argv[2]));
  const double seconds = std::atof(argv[2]);
  Watch w;
  w.display = XOpenDisplay(nullptr);
  if (w.display == nullptr) return Fail("no X display", 0);
  int damageError = 0, major = 0, minor = 0, testEvent = 0, testError = 0;
  if (!XDamageQueryExtension(w.display, &w.damageEvent, &damageError) ||
      !XTestQueryExtension(w.display, &testEvent, &testError, &major, &minor)) {
    return Fail("the X server lacks the damage or the test extension", 0);
  }
  w.damageEvent += XDamageNotify;
  XSelectInput(w.display, DefaultRootWindow(w.display), SubstructureNotifyMask);
  XSync(w.display, False);

  const pid_t child = fork();
  if (child == 0) {
    execvp(program[0], program);
    _exit(127);
  }
  const bool mapped = Pump(w, 30, [&](const XEvent& e) {
    if (e.type != MapNotify || WindowTitle(w.display, e.xmap.window) != "Vantrel Player") return false;
    w.player = e.xmap.window;
    return true;
  });
  if (!mapped) return Fail("the player's window did not appear", child);
  XWindowAttributes attributes{};
  XGetWindowAttributes(w.display, w.player, &attributes);
  w.menuHeight = attributes.height - kClientHeight;
  Window unused = 0;
  XTranslateCoordinates(w.display, w.player, DefaultRootWindow(w.display), 0, 0, &w.rootX, &w.rootY, &unused);
  XDamageCreate(w.display, w.player, XDamageReportRawRectangles);
  Settle(w, 0.5);

  // Load File, then the file name typed into the dialog.
  Click(w, kLoadFileX, kLoadFileY);
  const bool dialog = Pump(w, 10, [&](const XEvent& e) { return e.type == MapNotify && e.xmap.window != w.player; });
  if (!dialog) return Fail("the open dialog did not appear", child);
  Settle(w, 0.5);
  for (const char c : std::string("bench.dat")) Key(w, c == '.' ? XK_period : static_cast<KeySym>(c));
  Key(w, XK_Return);
  w.pictures.clear();
  if (!Pump(w, 10, [&](const XEvent&) { return !w.pictures.empty(); })) {
    return Fail("the recording's first frame was not shown", child);
  }
  Settle(w, 0.5);

  if (!fastest) {
    Click(w, kPlayX, kPlayY);
    Settle(w, 0.5);
    w.pictures.clear();
    const double cpu0 = ProcessCpuSeconds(child);
    const auto t0 = Clock::now();
    Settle(w, seconds);
    const double cpu = ProcessCpuSeconds(child) - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    // At 152 ms a frame a few seconds show a few dozen pictures; none means no playback.
    if (w.pictures.size() < static_cast<std::size_t>(seconds * 3)) return Fail("playback did not run", child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(w.display);
    std::printf("%.2f\n", cpu / wall * 100.0);
    return 0;
  }

  if (zoomed) {
    w.pictures.clear();
    WheelForward(w, kPictureLeft + 320, kPictureTop + 240, zoomSteps);
    if (!Pump(w, 5, [&](const XEvent&) { return !w.pictures.empty(); })) {
      return Fail("the wheel did not zoom the picture area", child);
    }
    Settle(w, 0.3);
  }
  // The speed slider to its fastest end, with the wheel over it, then Play. The wheel
  // goes to the slider under the pointer whatever has the focus. A click on the slider
  // and End did not always leave the focus on the slider, and the End then went to the
  // window's own End key: the last frame, from which Play showed no picture.
  WheelForward(w, kSpeedX, kSpeedY, kSpeedNotches);
  Settle(w, 0.3);
  w.pictures.clear();
  Click(w, kPlayX, kPlayY);
  if (!Pump(w, 60, [&](const XEvent&) { return w.pictures.size() >= frames; })) {
    return Fail("fewer pictures than asked for were shown", child);
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(w.display);
  const double micros = std::chrono::duration<double, std::micro>(w.pictures[frames - 1] - w.pictures[0]).count() /
                        static_cast<double>(frames - 1);
  std::printf("%.1f\n", micros);
  return 0;
}
