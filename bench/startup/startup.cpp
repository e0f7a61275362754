// startup: how fast an X11 program opens its main window and how much memory it then holds,
// measured for several programs round-robin in one run so that machine noise hits all alike.
//
//   startup [-n RUNS] [-w WARMUP] [-s SETTLE_MS] [-t TIMEOUT_MS] [-r REF]
//           [-g METRIC/LABEL<=LIMIT]... [-k] [-e VAR=VALUE]... LABEL=COMMAND...
//
// Each run gets its own Xvfb (a free display, from -displayfd) and its own session D-Bus
// (dbus-daemon --session, as dbus-run-session would start it), a private HOME, runtime dir and
// working dir shared by all runs. Before the program is spawned, the harness selects
// SubstructureNotify on the root window and XDamage on the root; it then records
//   map    spawn -> MapNotify of the first non-override-redirect child of the root (with no
//          window manager that is the program's top-level window),
//   paint  spawn -> the first damage inside that window after it was mapped,
//   rss    VmRSS of the spawned process SETTLE_MS after the map (VmHWM and Pss beside it),
//   cpu    its user + system time at that moment.
// The window's _NET_WM_PID is checked against the spawned process.
// COMMAND is split on blanks. REF (default: the first label) is compared with every other
// program; each -g is a goal on one of those ratios of medians (METRIC: map, paint or rss), told
// met or not at the end. -k keeps going when a run fails (it is reported and left out of the
// medians). -e sets a variable for every program.
// Whatever ends the harness (a failed run, an exception, SIGINT, SIGTERM, SIGHUP), the X servers,
// buses and programs it started are stopped; should it be killed outright, they get SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/startup/child.h"
#include "bench/startup/proc.h"

namespace {

using Clock = std::chrono::steady_clock;

// SIGINT, SIGTERM or SIGHUP: the run in progress stops what it started, and the harness ends.
void OnInterrupt(int) {
  startup::interrupted = 1;
}

// Sleeps in short steps, so that an interruption is seen at once.
void SleepUntil(Clock::time_point until) {
  while (Clock::now() < until) {
    startup::CheckInterrupt();
    std::this_thread::sleep_for(
        std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(20)));
  }
}

double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Program {
  std::string label;
  std::vector<std::string> argv;
};

struct Run {
  bool ok = false;
  std::string error;
  double mapMs = 0;
  double paintMs = -1;  // -1: nothing was drawn within the wait
  long rssKb = 0;
  double rss = 0;  // rssKb, for the ratios
  long hwmKb = 0;
  long pssKb = 0;
  long cpuMs = 0;
  int width = 0;
  int height = 0;
  std::string title;
  std::string pidMatch = "unset";
  std::string helpers;  // processes that exist because of the run, beside the program
};

// A goal on a ratio of medians: METRIC of the reference / METRIC of LABEL <= LIMIT.
struct Goal {
  std::string metric;  // map, paint or rss
  std::string label;
  double limit = 0;
};

struct Options {
  int runs = 10;
  int warmup = 1;
  int settleMs = 1000;
  int timeoutMs = 20000;
  std::string ref;
  std::vector<Goal> goals;
  bool keepGoing = false;
  std::vector<std::string> env;
  std::vector<Program> programs;
};

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) {
    words.push_back(w);
  }
  return words;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: startup [-n RUNS] [-w WARMUP] [-s SETTLE_MS] [-t TIMEOUT_MS] [-r REF] "
               "[-g METRIC/LABEL<=LIMIT]... [-k] [-e VAR=VALUE]... LABEL=COMMAND...\n");
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  int c = 0;
  while ((c = getopt(argc, argv, "n:w:s:t:r:g:ke:")) != -1) {
    switch (c) {
      case 'n':
        o.runs = std::atoi(optarg);
        break;
      case 'w':
        o.warmup = std::atoi(optarg);
        break;
      case 's':
        o.settleMs = std::atoi(optarg);
        break;
      case 't':
        o.timeoutMs = std::atoi(optarg);
        break;
      case 'r':
        o.ref = optarg;
        break;
      case 'g': {
        // METRIC/LABEL<=LIMIT
        const std::string g = optarg;
        const auto slash = g.find('/');
        const auto le = g.find("<=");
        if (slash == std::string::npos || le == std::string::npos || le < slash) {
          Usage();
        }
        Goal goal{g.substr(0, slash), g.substr(slash + 1, le - slash - 1),
                  std::atof(g.c_str() + le + 2)};
        if ((goal.metric != "map" && goal.metric != "paint" && goal.metric != "rss") ||
            goal.label.empty() || goal.limit <= 0) {
          Usage();
        }
        o.goals.push_back(goal);
        break;
      }
      case 'k':
        o.keepGoing = true;
        break;
      case 'e':
        o.env.push_back(optarg);
        break;
      default:
        Usage();
    }
  }
  for (int i = optind; i < argc; ++i) {
    const std::string spec = argv[i];
    const auto eq = spec.find('=');
    if (eq == std::string::npos || eq == 0) {
      Usage();
    }
    o.programs.push_back({spec.substr(0, eq), Split(spec.substr(eq + 1))});
    if (o.programs.back().argv.empty()) {
      Usage();
    }
  }
  if (o.programs.empty() || o.runs < 1 || o.warmup < 0) {
    Usage();
  }
  if (o.ref.empty()) {
    o.ref = o.programs.front().label;
  }
  return o;
}

bool Alive(pid_t pid) {
  return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

std::string ProcName(pid_t pid) {
  std::string name = startup::ReadProcFile(pid, "comm").value_or("");
  if (!name.empty() && name.back() == '\n') {
    name.pop_back();
  }
  return name;
}

// Our own children (the harness is a subreaper, so orphans of a run land here too).
std::vector<pid_t> OwnChildren() {
  return startup::ChildrenOf(getpid());
}

long StatusField(pid_t pid, const char* file, const char* field) {
  const auto text = startup::ReadProcFile(pid, file);
  return text ? startup::StatusValue(*text, field) : -1;
}

long CpuMs(pid_t pid) {
  const auto text = startup::ReadProcFile(pid, "stat");
  const auto stat = text ? startup::ParseStat(*text) : std::nullopt;
  if (!stat) {
    return -1;
  }
  return (stat->utimeTicks + stat->stimeTicks) * 1000 / sysconf(_SC_CLK_TCK);
}

int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

std::string WindowTitle(Display* d, Window w) {
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, netName, 0, 256, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) {
    XFree(data);
  }
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name != nullptr) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

long WindowPid(Display* d, Window w) {
  const Atom netPid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(d, w, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && count == 1) {
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) {
    XFree(data);
  }
  return pid;
}

class Harness {
 public:
  explicit Harness(Options options) : o_(std::move(options)) {
    char tmpl[] = "/tmp/startup.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
      std::perror("mkdtemp");
      std::exit(2);
    }
    work_ = tmpl;
    for (const char* sub : {"home", "runtime", "cwd", "logs"}) {
      std::filesystem::create_directories(work_ + "/" + sub);
    }
    chmod((work_ + "/runtime").c_str(), 0700);
  }
  ~Harness() {
    std::error_code ignored;
    std::filesystem::remove_all(work_, ignored);
  }

  // One run; whatever ends it (a failure, an exception, an interruption), everything it started
  // is stopped before it returns.
  Run Once(const Program& p, const std::string& tag) {
    Run r;
    RunProcesses procs;
    try {
      OnceIn(procs, p, tag, r);
    } catch (const std::exception& e) {
      r.ok = false;
      r.error = std::string("exception(") + e.what() + ")";
    }
    procs.StopAll();
    return r;
  }

 private:
  // The processes of one run, stopped in reverse order of their start: the program and what it
  // left behind, the bus and what it activated, then the X server.
  struct RunProcesses {
    Display* display = nullptr;
    pid_t app = 0;
    pid_t bus = 0;
    pid_t xvfb = 0;
    RunProcesses() = default;
    RunProcesses(const RunProcesses&) = delete;
    RunProcesses& operator=(const RunProcesses&) = delete;
    ~RunProcesses() { StopAll(); }
    void StopAll() {
      startup::Stop(app);
      for (pid_t k : OwnChildren()) {
        if (k != bus && k != xvfb) {
          startup::Stop(k);
        }
      }
      startup::Stop(bus);
      for (pid_t k : OwnChildren()) {
        if (k != xvfb) {
          startup::Stop(k);
        }
      }
      if (display != nullptr) {
        XCloseDisplay(display);
      }
      startup::Stop(xvfb);
      app = bus = xvfb = 0;
      display = nullptr;
    }
  };

  void OnceIn(RunProcesses& procs, const Program& p, const std::string& tag, Run& r) {
    const std::string log = work_ + "/logs/" + p.label + "-" + tag;
    // 1. A fresh X server on a free display.
    int fds[2];
    if (pipe(fds) != 0) {
      r.error = "pipe";
      return;
    }
    const pid_t xvfb = procs.xvfb =
        startup::Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                        "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                       BaseEnv(), "", log + ".xvfb", fds[1]);
    close(fds[1]);
    const auto number = startup::ReadLine(fds[0], 10000);
    close(fds[0]);
    if (!number) {
      r.error = "xvfb_failed";
      return;
    }
    const std::string display = ":" + *number;
    Display* d = procs.display = XOpenDisplay(display.c_str());
    if (d == nullptr) {
      r.error = "no_display";
      return;
    }
    XSetErrorHandler(IgnoreXErrors);

    // 2. A private session bus, as dbus-run-session gives one.
    std::vector<std::string> env = BaseEnv();
    env.push_back("DISPLAY=" + display);
    int busFds[2];
    if (pipe(busFds) != 0) {
      r.error = "pipe";
      return;
    }
    procs.bus = startup::Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                "--print-address=" + std::to_string(busFds[1])},
                               env, "", log + ".dbus", busFds[1]);
    close(busFds[1]);
    const auto address = startup::ReadLine(busFds[0], 5000);
    close(busFds[0]);
    if (!address) {
      r.error = "dbus_failed";
      return;
    }
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + *address);
    for (const std::string& kv : o_.env) {
      const std::string name = kv.substr(0, kv.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
      env.push_back(kv);
    }

    // 3. Watch the root before the program exists.
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(d, &damageEvent, &damageError)) {
      r.error = "no_xdamage";
      return;
    }
    const Damage damage = XDamageCreate(d, root, XDamageReportRawRectangles);
    XSync(d, False);

    // 4. Spawn it.
    const auto t0 = Clock::now();
    const pid_t app = procs.app = startup::Spawn(p.argv, env, work_ + "/cwd", log + ".app");

    // 5. Wait for the map, then for the first drawing inside the window.
    Window mapped = 0;
    int mx = 0;
    int my = 0;
    Clock::time_point tMap;
    const auto mapDeadline = t0 + std::chrono::milliseconds(o_.timeoutMs);
    Clock::time_point paintDeadline;
    const int fd = ConnectionNumber(d);
    bool painted = false;
    while (!painted) {
      while (XPending(d) > 0 && !painted) {
        XEvent ev;
        XNextEvent(d, &ev);
        const auto t = Clock::now();
        if (mapped == 0 && ev.type == MapNotify && ev.xmap.event == root &&
            !ev.xmap.override_redirect) {
          mapped = ev.xmap.window;
          tMap = t;
          XWindowAttributes wa;
          if (XGetWindowAttributes(d, mapped, &wa)) {
            mx = wa.x;
            my = wa.y;
            r.width = wa.width;
            r.height = wa.height;
          }
          paintDeadline = t + std::chrono::seconds(5);
        } else if (mapped != 0 && ev.type == damageEvent + XDamageNotify) {
          const auto& de = reinterpret_cast<const XDamageNotifyEvent&>(ev);
          const auto& a = de.area;
          if (a.x < mx + r.width && a.x + a.width > mx && a.y < my + r.height &&
              a.y + a.height > my) {
            r.paintMs = MsBetween(t0, t);
            painted = true;
          }
        }
      }
      startup::CheckInterrupt();
      const auto now = Clock::now();
      if (mapped == 0 && (now >= mapDeadline || !Alive(app))) {
        r.error = Alive(app) ? "timeout" : "exited";
        return;
      }
      if (mapped != 0 && now >= paintDeadline) {
        break;
      }
      pollfd pf{fd, POLLIN, 0};
      poll(&pf, 1, 20);
    }
    r.mapMs = MsBetween(t0, tMap);
    r.title = WindowTitle(d, mapped);
    const long windowPid = WindowPid(d, mapped);
    if (windowPid > 0) {
      r.pidMatch = windowPid == app ? "yes" : "no(" + std::to_string(windowPid) + ")";
    }

    // 6. Settle, then read the memory.
    SleepUntil(tMap + std::chrono::milliseconds(o_.settleMs));
    if (!Alive(app)) {
      r.error = "exited_after_map";
      return;
    }
    r.rssKb = StatusField(app, "status", "VmRSS");
    r.rss = static_cast<double>(r.rssKb);
    r.hwmKb = StatusField(app, "status", "VmHWM");
    r.pssKb = StatusField(app, "smaps_rollup", "Pss");
    r.cpuMs = CpuMs(app);
    for (pid_t k : OwnChildren()) {
      if (k != app && k != procs.bus && k != xvfb) {
        r.helpers += (r.helpers.empty() ? "" : ",") + ProcName(k);
      }
    }
    r.ok = true;
    XDamageDestroy(d, damage);
  }

  std::vector<std::string> BaseEnv() const {
    std::vector<std::string> env;
    for (const char* keep : {"PATH", "LANG", "LC_ALL", "TERM", "USER", "LOGNAME", "SHELL"}) {
      if (const char* v = std::getenv(keep)) {
        env.push_back(std::string(keep) + "=" + v);
      }
    }
    env.push_back("HOME=" + work_ + "/home");
    env.push_back("XDG_RUNTIME_DIR=" + work_ + "/runtime");
    return env;
  }

  Options o_;
  std::string work_;
};

struct Stats {
  double median = 0;
  double min = 0;
  double max = 0;
  bool any = false;
};

Stats Summary(std::vector<double> v) {
  Stats s;
  if (v.empty()) {
    return s;
  }
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  s.median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.min = v.front();
  s.max = v.back();
  s.any = true;
  return s;
}

std::string Show(const Stats& s, double scale = 1, int decimals = 1) {
  if (!s.any) {
    return "NA";
  }
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*f (%.*f-%.*f)", decimals, s.median * scale, decimals,
                s.min * scale, decimals, s.max * scale);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = ParseOptions(argc, argv);
  // Services a program starts through the bus, or daemons it forks, re-parent to us; we stop
  // them by their ids after each run.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  signal(SIGPIPE, SIG_IGN);
  struct sigaction stop {};
  stop.sa_handler = OnInterrupt;
  sigemptyset(&stop.sa_mask);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(sig, &stop, nullptr);
  }
  Harness harness(o);
  const std::size_t n = o.programs.size();
  std::vector<std::vector<Run>> results(n);
  std::printf(
      "# startup: runs=%d warm-up rounds=%d settle=%d ms, each run on its own Xvfb and "
      "session bus\n",
      o.runs, o.warmup, o.settleMs);
  for (const std::string& kv : o.env) {
    std::printf("#   env %s\n", kv.c_str());
  }
  for (const auto& p : o.programs) {
    std::string cmd;
    for (const auto& a : p.argv) {
      cmd += " " + a;
    }
    std::printf("#   %s =%s\n", p.label.c_str(), cmd.c_str());
  }
  bool failed = false;
  for (int round = 1 - o.warmup; round <= o.runs; ++round) {
    for (std::size_t k = 0; k < n; ++k) {
      // The order turns every round, so that no program always follows the same one.
      const std::size_t i = (k + static_cast<std::size_t>(round + o.warmup)) % n;
      const Program& p = o.programs[i];
      const std::string tag =
          round < 1 ? "warm" + std::to_string(round + o.warmup) : std::to_string(round);
      Run r = harness.Once(p, tag);
      if (startup::interrupted != 0) {
        std::fprintf(stderr, "startup: interrupted; everything it started is stopped\n");
        return 130;
      }
      if (r.ok) {
        std::printf(
            "%-10s run=%-5s map_ms=%.1f paint_ms=%.1f rss_kb=%ld hwm_kb=%ld pss_kb=%ld "
            "cpu_ms=%ld win=%dx%d pid_match=%s title=\"%s\" helpers=%s\n",
            p.label.c_str(), tag.c_str(), r.mapMs, r.paintMs, r.rssKb, r.hwmKb, r.pssKb, r.cpuMs,
            r.width, r.height, r.pidMatch.c_str(), r.title.c_str(),
            r.helpers.empty() ? "none" : r.helpers.c_str());
      } else {
        std::printf("%-10s run=%-5s error=%s\n", p.label.c_str(), tag.c_str(), r.error.c_str());
        if (round >= 1) {
          failed = true;
        }
      }
      std::fflush(stdout);
      if (round >= 1) {
        results[i].push_back(r);
      }
      if (failed && !o.keepGoing) {
        std::fprintf(stderr, "startup: %s failed (%s); -k keeps going\n", p.label.c_str(),
                     r.error.c_str());
        return 1;
      }
    }
  }

  struct Row {
    std::string label;
    int ok = 0;
    Stats map, paint, rss, pss, cpu;
  };
  std::vector<Row> rows;
  for (std::size_t i = 0; i < n; ++i) {
    Row row;
    row.label = o.programs[i].label;
    std::vector<double> map, paint, rss, pss, cpu;
    for (const Run& r : results[i]) {
      if (!r.ok) {
        continue;
      }
      ++row.ok;
      map.push_back(r.mapMs);
      if (r.paintMs >= 0) {
        paint.push_back(r.paintMs);
      }
      rss.push_back(static_cast<double>(r.rssKb));
      pss.push_back(static_cast<double>(r.pssKb));
      cpu.push_back(static_cast<double>(r.cpuMs));
    }
    row.map = Summary(map);
    row.paint = Summary(paint);
    row.rss = Summary(rss);
    row.pss = Summary(pss);
    row.cpu = Summary(cpu);
    rows.push_back(row);
  }

  std::printf("\n| program | ok | map ms | first paint ms | RSS MiB | PSS MiB | CPU ms |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const Row& row : rows) {
    std::printf("| %s | %d/%d | %s | %s | %s | %s | %s |\n", row.label.c_str(), row.ok, o.runs,
                Show(row.map).c_str(), Show(row.paint).c_str(), Show(row.rss, 1 / 1024.0).c_str(),
                Show(row.pss, 1 / 1024.0).c_str(), Show(row.cpu, 1, 0).c_str());
  }

  const auto ref =
      std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.label == o.ref; });
  if (ref == rows.end() || !ref->map.any) {
    return failed ? 1 : 0;
  }
  const std::size_t refIndex = static_cast<std::size_t>(ref - rows.begin());
  // The ratio of the medians, and beside it the spread of the ratios within each round (the
  // runs of one round are next to each other in time, so they share the machine's load).
  const auto ratio = [](const Stats& a, const Stats& b) {
    return a.any && b.any && b.median > 0 ? a.median / b.median : -1.0;
  };
  const auto perRound = [&](std::size_t other, double Run::*field) {
    std::vector<double> v;
    for (std::size_t j = 0; j < results[refIndex].size() && j < results[other].size(); ++j) {
      const Run& a = results[refIndex][j];
      const Run& b = results[other][j];
      if (a.ok && b.ok && a.*field >= 0 && b.*field > 0) {
        v.push_back(a.*field / b.*field);
      }
    }
    return Summary(v);
  };
  std::printf(
      "\nratio of the medians; in brackets the median and range of the ratios within a round:\n"
      "\n| ratio | map | first paint | RSS |\n|---|---|---|---|\n");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (i == refIndex || !row.map.any) {
      continue;
    }
    std::printf("| %s / %s | %.2f [%s] | %.2f [%s] | %.2f [%s] |\n", ref->label.c_str(),
                row.label.c_str(), ratio(ref->map, row.map),
                Show(perRound(i, &Run::mapMs), 1, 2).c_str(), ratio(ref->paint, row.paint),
                Show(perRound(i, &Run::paintMs), 1, 2).c_str(), ratio(ref->rss, row.rss),
                Show(perRound(i, &Run::rss), 1, 2).c_str());
  }
  if (!o.goals.empty()) {
    std::printf("\ngoals (ratio of the medians in this run):\n");
  }
  for (const Goal& g : o.goals) {
    const auto other = std::find_if(rows.begin(), rows.end(),
                                    [&](const Row& row) { return row.label == g.label; });
    double r = -1;
    if (other != rows.end()) {
      r = g.metric == "map"     ? ratio(ref->map, other->map)
          : g.metric == "paint" ? ratio(ref->paint, other->paint)
                                : ratio(ref->rss, other->rss);
    }
    std::printf("  %s %s / %s <= %.2f: %.2f %s\n", g.metric.c_str(), ref->label.c_str(),
                g.label.c_str(), g.limit, r,
                r < 0          ? "NA"
                : r <= g.limit ? "met"
                               : "NOT met");
  }
  return failed ? 1 : 0;
}
