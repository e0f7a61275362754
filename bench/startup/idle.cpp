// idle: what the game costs while nobody plays and while a timed game runs, and how soon a
// click on a tile shows on the screen.
//
//   idle [-s SECONDS] [-c CLICKS] PROGRAM [ARG]...
//
// The game runs on its own Xvfb (a free display, from -displayfd) with its own session D-Bus and
// a scratch HOME and working directory, driven through XTest as a player would:
//   idle     SECONDS with the window just open: CPU time of all its threads (schedstat, in ns)
//            and their context switches, and how often it drew (XDamage, bursts of drawing);
//   clicks   "Перемешать", then CLICKS clicks on the tiles: from the button's release to the
//            first damage inside the window (the tile moved, or the red message shown);
//   timed    "Настройки" -> "Время игры", "Выбрать время игры", "OK" (a limit of one minute),
//            then SECONDS of the clock ticking, measured as the idle phase.
// Everything it started is stopped when it ends; should it be killed, its children are sent
// SIGTERM.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/startup/child.h"
#include "bench/startup/proc.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// CPU time (ns) and context switches of all threads of a process, as far as they still exist.
struct Cost {
  double cpuNs = 0;
  long switches = 0;
};

Cost CostOf(pid_t pid) {
  Cost c;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) {
    return c;
  }
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') {
      continue;
    }
    const std::string task = "task/" + std::string(e->d_name);
    if (const auto s = startup::ReadProcFile(pid, (task + "/schedstat").c_str())) {
      c.cpuNs += std::atof(s->c_str());
    }
    if (const auto s = startup::ReadProcFile(pid, (task + "/status").c_str())) {
      c.switches += std::max(0L, startup::StatusValue(*s, "voluntary_ctxt_switches")) +
                    std::max(0L, startup::StatusValue(*s, "nonvoluntary_ctxt_switches"));
    }
  }
  closedir(dir);
  return c;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) {
    return -1;
  }
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

class Session {
 public:
  Session() {
    char tmpl[] = "/tmp/idle.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
      std::perror("mkdtemp");
      std::exit(2);
    }
    work_ = tmpl;
    for (const char* sub : {"home", "runtime", "cwd"}) {
      std::filesystem::create_directories(work_ + "/" + sub);
    }
    chmod((work_ + "/runtime").c_str(), 0700);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    startup::Stop(app_);
    for (const pid_t k : startup::ChildrenOf(getpid())) {
      if (k != bus_ && k != xvfb_) {
        startup::Stop(k);
      }
    }
    startup::Stop(bus_);
    for (const pid_t k : startup::ChildrenOf(getpid())) {
      if (k != xvfb_) {
        startup::Stop(k);
      }
    }
    if (d_ != nullptr) {
      XCloseDisplay(d_);
    }
    startup::Stop(xvfb_);
    std::error_code ignored;
    std::filesystem::remove_all(work_, ignored);
  }

  // Xvfb, the bus, the program; then waits for its window.
  bool Start(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) {
      return Fail("pipe");
    }
    std::vector<std::string> env;
    for (const char* keep : {"PATH", "LANG", "LC_ALL", "FONTCONFIG_FILE"}) {
      if (const char* v = std::getenv(keep)) {
        env.push_back(std::string(keep) + "=" + v);
      }
    }
    env.push_back("HOME=" + work_ + "/home");
    env.push_back("XDG_RUNTIME_DIR=" + work_ + "/runtime");
    env.push_back("NO_AT_BRIDGE=1");
    xvfb_ = startup::Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                            "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                           env, "", work_ + "/xvfb.log", fds[1]);
    close(fds[1]);
    const auto number = startup::ReadLine(fds[0], 10000);
    close(fds[0]);
    if (!number) {
      return Fail("xvfb_failed");
    }
    const std::string display = ":" + *number;
    d_ = XOpenDisplay(display.c_str());
    if (d_ == nullptr) {
      return Fail("no_display");
    }
    XSetErrorHandler(IgnoreXErrors);
    env.push_back("DISPLAY=" + display);
    if (pipe(fds) != 0) {
      return Fail("pipe");
    }
    bus_ = startup::Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                           "--print-address=" + std::to_string(fds[1])},
                          env, "", work_ + "/dbus.log", fds[1]);
    close(fds[1]);
    const auto address = startup::ReadLine(fds[0], 5000);
    close(fds[0]);
    if (!address) {
      return Fail("dbus_failed");
    }
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + *address);
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XDamageQueryExtension(d_, &damageEvent_, &errorBase) ||
        !XTestQueryExtension(d_, &errorBase, &errorBase, &major, &minor)) {
      return Fail("no_xdamage_or_xtest");
    }
    root_ = DefaultRootWindow(d_);
    XSelectInput(d_, root_, SubstructureNotifyMask);
    XDamageCreate(d_, root_, XDamageReportRawRectangles);
    XSync(d_, False);
    app_ = startup::Spawn(argv, env, work_ + "/cwd", work_ + "/app.log");
    window_ = WaitForWindow(20000);
    if (window_.id == 0) {
      return Fail("no_window");
    }
    return true;
  }

  struct Placed {
    Window id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };

  // The next top-level window mapped (not a popup menu or list), seen by any wait.
  Placed WaitForWindow(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (mapped_.empty() && Clock::now() < until) {
      Pump(Clock::now() + std::chrono::milliseconds(20));
    }
    if (mapped_.empty()) {
      return {};
    }
    Placed p;
    p.id = mapped_.front();
    mapped_.erase(mapped_.begin());
    XWindowAttributes wa;
    if (XGetWindowAttributes(d_, p.id, &wa)) {
      p.x = wa.x;
      p.y = wa.y;
      p.width = wa.width;
      p.height = wa.height;
    }
    return p;
  }

  // The time of the first damage inside the main window after `since`, waiting at most `ms`.
  std::optional<Clock::time_point> WaitForDamage(Clock::time_point since, int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      while (XPending(d_) > 0) {
        XEvent ev;
        XNextEvent(d_, &ev);
        const auto t = Clock::now();
        if (Count(ev) && t >= since) {
          return t;
        }
      }
      if (Clock::now() >= until) {
        return std::nullopt;
      }
      Poll(until);
    }
  }

  // Handles the X events until `until`.
  void Pump(Clock::time_point until) {
    while (Clock::now() < until) {
      while (XPending(d_) > 0) {
        XEvent ev;
        XNextEvent(d_, &ev);
        Count(ev);
      }
      Poll(until);
    }
  }

  // The cost of `seconds` left alone, and how it drew meanwhile.
  struct Phase {
    double seconds = 0;
    double cpuMs = 0;
    long switches = 0;
    long bursts = 0;
    double pixels = 0;
  };

  Phase Measure(double seconds) {
    Pump(Clock::now() + std::chrono::milliseconds(300));
    bursts_ = 0;
    pixels_ = 0;
    const Cost before = CostOf(app_);
    const auto t0 = Clock::now();
    Pump(t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    const Cost after = CostOf(app_);
    Phase p;
    p.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    p.cpuMs = (after.cpuNs - before.cpuNs) / 1e6;
    p.switches = after.switches - before.switches;
    p.bursts = bursts_;
    p.pixels = pixels_;
    return p;
  }

  void MoveTo(const Placed& w, int x, int y) {
    XTestFakeMotionEvent(d_, DefaultScreen(d_), w.x + x, w.y + y, 0);
    XFlush(d_);
  }

  void Button(bool down) {
    XTestFakeButtonEvent(d_, 1, down ? True : False, 0);
    XFlush(d_);
  }

  void Click(const Placed& w, int x, int y) {
    MoveTo(w, x, y);
    Button(true);
    Button(false);
    Pump(Clock::now() + std::chrono::milliseconds(300));
  }

  void Key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(d_, sym);
    XTestFakeKeyEvent(d_, code, True, 0);
    XTestFakeKeyEvent(d_, code, False, 0);
    XFlush(d_);
    Pump(Clock::now() + std::chrono::milliseconds(150));
  }

  // Opens the menu whose title stands at x in the menu bar and picks its n-th command.
  void MenuCommand(int x, int n) {
    Click(window_, x, 9);
    for (int i = 0; i < n; ++i) {
      Key(XK_Down);
    }
    Key(XK_Return);
  }

  bool Alive() const { return waitpid(app_, nullptr, WNOHANG) == 0; }
  const Placed& MainWindow() const { return window_; }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const char* what) {
    error_ = what;
    return false;
  }

  void Poll(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    pollfd p{ConnectionNumber(d_), POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::clamp<long>(left.count(), 0, 20)));
  }

  // Counts a damage inside the main window (a burst is drawing after 5 ms without any); true
  // when `ev` was one.
  bool Count(const XEvent& ev) {
    if (ev.type == MapNotify && ev.xmap.event == root_ && !ev.xmap.override_redirect) {
      mapped_.push_back(ev.xmap.window);
      return false;
    }
    if (ev.type == ConfigureNotify && window_.id != 0 && ev.xconfigure.window == window_.id) {
      // The main window grows by the time control in a timed game.
      window_.x = ev.xconfigure.x;
      window_.y = ev.xconfigure.y;
      window_.width = ev.xconfigure.width;
      window_.height = ev.xconfigure.height;
      return false;
    }
    if (window_.id == 0 || ev.type != damageEvent_ + XDamageNotify) {
      return false;
    }
    const auto& a = reinterpret_cast<const XDamageNotifyEvent&>(ev).area;
    const int x0 = std::max<int>(a.x, window_.x);
    const int y0 = std::max<int>(a.y, window_.y);
    const int x1 = std::min<int>(a.x + a.width, window_.x + window_.width);
    const int y1 = std::min<int>(a.y + a.height, window_.y + window_.height);
    if (x0 >= x1 || y0 >= y1) {
      return false;
    }
    const auto now = Clock::now();
    if (now - lastDamage_ > std::chrono::milliseconds(5)) {
      ++bursts_;
    }
    lastDamage_ = now;
    pixels_ += static_cast<double>(x1 - x0) * (y1 - y0);
    return true;
  }

  std::string work_;
  std::string error_;
  Display* d_ = nullptr;
  Window root_ = 0;
  int damageEvent_ = 0;
  pid_t xvfb_ = 0;
  pid_t bus_ = 0;
  pid_t app_ = 0;
  Placed window_;
  std::vector<Window> mapped_;
  Clock::time_point lastDamage_;
  long bursts_ = 0;
  double pixels_ = 0;
};

void Report(const char* name, const Session::Phase& p) {
  std::printf(
      "%-6s %.1f s: CPU %.2f ms (%.3f ms/s), %ld context switches (%.2f/s), %ld bursts of "
      "drawing (%.2f/s), %.0f pixels drawn per burst\n",
      name, p.seconds, p.cpuMs, p.cpuMs / p.seconds, p.switches,
      static_cast<double>(p.switches) / p.seconds, p.bursts,
      static_cast<double>(p.bursts) / p.seconds,
      p.bursts > 0 ? p.pixels / static_cast<double>(p.bursts) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 30;
  int clicks = 200;
  int c = 0;
  while ((c = getopt(argc, argv, "+s:c:")) != -1) {
    if (c == 's') {
      seconds = std::atof(optarg);
    } else if (c == 'c') {
      clicks = std::atoi(optarg);
    } else {
      std::fprintf(stderr, "usage: idle [-s SECONDS] [-c CLICKS] PROGRAM [ARG]...\n");
      return 2;
    }
  }
  if (optind >= argc || seconds <= 0 || clicks < 1) {
    std::fprintf(stderr, "usage: idle [-s SECONDS] [-c CLICKS] PROGRAM [ARG]...\n");
    return 2;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> program(argv + optind, argv + argc);
  // Stopped on the way out; should the tool be killed, its children get SIGTERM.
  Session session;
  if (!session.Start(program)) {
    std::fprintf(stderr, "idle: %s\n", session.Error().c_str());
    return 1;
  }
  std::printf("# idle: %s, %.0f s per phase, %d clicks, on its own Xvfb and session bus\n",
              program.front().c_str(), seconds, clicks);
  session.Pump(Clock::now() + std::chrono::seconds(2));
  Report("idle", session.Measure(seconds));

  // A new game, then clicks on the tiles row by row, each 30 ms after the last repaint.
  const Session::Placed& w = session.MainWindow();
  const int bar = w.height - 264;
  session.MenuCommand(25, 1);  // "Перемешать"
  std::vector<double> latencies;
  int missed = 0;
  for (int i = 0; i < clicks; ++i) {
    const int cell = i % 16;
    session.MoveTo(w, 84 + cell % 4 * 48, bar + 44 + cell / 4 * 48);
    session.Button(true);
    session.WaitForDamage(Clock::now(), 200);  // the pressed tile
    session.Pump(Clock::now() + std::chrono::milliseconds(10));
    const auto released = Clock::now();
    session.Button(false);
    if (const auto t = session.WaitForDamage(released, 500)) {
      latencies.push_back(MsBetween(released, *t));
    } else {
      ++missed;
    }
    session.Pump(Clock::now() + std::chrono::milliseconds(30));
  }
  std::printf(
      "clicks %zu: release to repaint median %.2f ms, p90 %.2f, p99 %.2f, max %.2f; %d "
      "without a repaint\n",
      latencies.size(), Percentile(latencies, 0.5), Percentile(latencies, 0.9),
      Percentile(latencies, 0.99), Percentile(latencies, 1.0), missed);

  // A timed game of one minute: the clock ticks every 955 ms.
  session.MenuCommand(90, 1);  // "Время игры"
  const Session::Placed settings = session.WaitForWindow(5000);
  if (settings.id == 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "idle: the settings window did not open\n");
    return 1;
  }
  session.Pump(Clock::now() + std::chrono::milliseconds(300));
  session.Click(settings, 22, 64);   // "Выбрать время игры"
  session.Click(settings, 80, 132);  // "OK"
  const Session::Phase timed = session.Measure(std::min(seconds, 45.0));
  Report("timed", timed);
  std::printf("timed  %.2f ticks a second expected (955 ms)\n", 1000.0 / 955);
  if (!session.Alive()) {
    std::fflush(stdout);
    std::fprintf(stderr, "idle: the game ended while measured\n");
    return 1;
  }
  return 0;
}
