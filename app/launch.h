// What the game settles before it opens a window: the two questions it answers on the terminal
// (--help, --version), whether there is a graphical session to open a window on, and which one
// it prefers when a Wayland session also offers an X display.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fifteen {

// What the start-up reads of its surroundings; tests give their own.
struct LaunchSurroundings {
  std::vector<std::string> Arguments;  // without the program's name
  // An environment variable's value; empty when it is unset.
  std::function<std::string(const char* name)> Variable;
  // Whether a Wayland compositor listens at this socket path.
  std::function<bool(const std::string& path)> SocketExists;
  std::string Version;    // the game's
  std::string QtVersion;  // the toolkit's the game runs on
};

struct LaunchDecision {
  // Set when the game ends before any window: the exit status, with what it prints.
  std::optional<int> ExitStatus;
  std::string Output;  // for the standard output
  std::string Error;   // for the standard error
  // The Qt platform the game asks for; empty: Qt's own choice (the player named one, or
  // there is nothing to choose between).
  std::string Platform;
};

// --help and --version (the first of them) are answered, and end the game with status 0. Qt's
// own arguments are Qt's: a value of one of them is never taken for either. With no display
// to open a window on, the game ends with status 1 and a line in Russian and English naming the
// variable that is missing. Where both an X display and a Wayland compositor are there, X
// (XWayland on a Wayland session) is preferred: only there do the windows stand where the game
// puts them and carry the desktop's own title bars.
LaunchDecision DecideLaunch(const LaunchSurroundings& surroundings);

// The decision for this process; prints what it has to print. Returns the exit status when the
// game ends here. Otherwise the platform is chosen for the QApplication about to be created (the
// choice is not handed on to programs the game starts), and a display that cannot be reached
// after all is reported as clearly as a missing one.
std::optional<int> Launch(int argc, char** argv);

}  // namespace fifteen
