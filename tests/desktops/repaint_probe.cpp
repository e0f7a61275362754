// Covers a window of another program with a plain window of its own, uncovers it, and times
// how long the other program takes to draw the uncovered area again, as an X server without a
// compositor leaves it to the program: until it paints, the screen keeps what covered it.
//
//   repaint_probe WINDOW ROUNDS LIMIT_MS
//
// Prints one line per round, the milliseconds from the uncover to the first capture of the
// screen that shows the window's content again (or that it did not within five times the
// limit). Succeeds when more than half of the rounds were repainted within the limit.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Area {
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
};

// The pixels of the screen in an area, as the player sees them.
std::vector<unsigned long> Capture(Display* display, const Area& area) {
  // XDestroyImage is a macro, hence the lambda.
  const auto destroy = [](XImage* image) { XDestroyImage(image); };
  std::unique_ptr<XImage, decltype(destroy)> image(
      XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height,
                AllPlanes, ZPixmap),
      destroy);
  std::vector<unsigned long> pixels;
  if (image == nullptr) {
    return pixels;
  }
  pixels.reserve(std::size_t{area.width} * area.height);
  for (int y = 0; y < static_cast<int>(area.height); ++y) {
    for (int x = 0; x < static_cast<int>(area.width); ++x) {
      pixels.push_back(XGetPixel(image.get(), x, y));
    }
  }
  return pixels;
}

bool AllOf(const std::vector<unsigned long>& pixels, unsigned long colour) {
  return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(),
                                        [colour](unsigned long p) { return p == colour; });
}

// Drawn again: nothing of the cover is left, and the area shows what it showed before the cover
// (all but a few pixels, should a clock have ticked meanwhile), not a blank background.
bool Repainted(const std::vector<unsigned long>& now, const std::vector<unsigned long>& before,
               unsigned long cover) {
  if (now.size() != before.size() || now.empty()) {
    return false;
  }
  std::size_t same = 0;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (now[i] == cover) {
      return false;
    }
    same += now[i] == before[i] ? 1 : 0;
  }
  return same * 100 >= now.size() * 98;
}

// Waits up to `patience` for `done` to hold of a capture; returns when it did.
template <typename Done>
std::optional<Clock::time_point> WaitFor(Display* display, const Area& area,
                                         Clock::duration patience, Done done) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    const bool seen = done(Capture(display, area));
    const auto now = Clock::now();
    if (seen) {
      return now;
    }
    if (now > deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: repaint_probe WINDOW ROUNDS LIMIT_MS\n");
    return 2;
  }
  const auto target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const int rounds = std::atoi(argv[2]);
  const auto limit = std::chrono::milliseconds(std::atoi(argv[3]));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);

  XWindowAttributes attributes;
  Window child = 0;
  Area area;
  if (XGetWindowAttributes(display, target, &attributes) == 0 ||
      XTranslateCoordinates(display, target, root, 0, 0, &area.x, &area.y, &child) == 0) {
    std::fprintf(stderr, "no window %s\n", argv[1]);
    return 2;
  }
  // Only the part on the screen can be captured.
  const int right = std::min(area.x + attributes.width, DisplayWidth(display, 0));
  const int bottom = std::min(area.y + attributes.height, DisplayHeight(display, 0));
  area.x = std::max(area.x, 0);
  area.y = std::max(area.y, 0);
  if (right <= area.x || bottom <= area.y) {
    std::fprintf(stderr, "window %s is off the screen\n", argv[1]);
    return 2;
  }
  area.width = static_cast<unsigned>(right - area.x);
  area.height = static_cast<unsigned>(bottom - area.y);

  const std::vector<unsigned long> before = Capture(display, area);
  // A colour the window does not show, so that a pixel of it left is the cover's.
  unsigned long cover = 0;
  for (const unsigned long candidate : {0xff00ffUL, 0x00ff7fUL, 0x7f00ffUL, 0xff7f00UL}) {
    cover = candidate;
    if (std::find(before.begin(), before.end(), candidate) == before.end()) {
      break;
    }
  }

  // Above every window and out of the window manager's hands, so it lies exactly over the area.
  XSetWindowAttributes set;
  set.override_redirect = True;
  set.background_pixel = cover;
  const Window coverWindow =
      XCreateWindow(display, root, area.x, area.y, area.width, area.height, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &set);

  int inTime = 0;
  for (int round = 1; round <= rounds; ++round) {
    XMapRaised(display, coverWindow);
    XSync(display, False);
    const auto covered = WaitFor(display, area, std::chrono::seconds(1),
                                 [cover](const auto& now) { return AllOf(now, cover); });
    if (!covered) {
      std::fprintf(stderr, "round %d: the cover did not show over the window\n", round);
      return 2;
    }
    XUnmapWindow(display, coverWindow);
    XSync(display, False);
    const auto uncovered = Clock::now();
    const auto drawn = WaitFor(display, area, 5 * limit, [&before, cover](const auto& now) {
      return Repainted(now, before, cover);
    });
    if (drawn) {
      const auto ms = std::chrono::duration<double, std::milli>(*drawn - uncovered).count();
      std::printf("round %d: repainted %.1f ms after the uncover\n", round, ms);
      inTime += ms <= static_cast<double>(limit.count()) ? 1 : 0;
    } else {
      std::printf("round %d: not repainted within %d ms of the uncover\n", round,
                  static_cast<int>(5 * limit.count()));
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XDestroyWindow(display, coverWindow);
  XCloseDisplay(display);
  return inTime * 2 > rounds ? 0 : 1;
}
