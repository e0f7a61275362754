// What the game settles before any window: --help and --version, a missing session, and the
// platform it asks Qt for.
#include "app/launch.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <cstdlib>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fifteen {
namespace {

// The world a launch sees, as plain data: the arguments without the program's name, the
// environment, and the socket paths that exist. Tests fill it by position, so the order of the
// fields matters.
struct Surroundings {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> variables;
  std::set<std::string> sockets;
};

// Runs the decision on made-up surroundings, so these tests neither read nor change the real
// environment. The lambdas refer to the argument, which outlives the call that uses them.
LaunchDecision Decide(const Surroundings& given) {
  LaunchSurroundings s;
  s.Arguments = given.arguments;
  s.Variable = [&given](const char* name) {
    const auto found = given.variables.find(name);
    // An unset variable reads as an empty string, the same as one set to nothing, so the decision
    // cannot tell the two apart.
    return found == given.variables.end() ? std::string() : found->second;
  };
  s.SocketExists = [&given](const std::string& path) { return given.sockets.count(path) > 0; };
  s.Version = "1.2.3";
  s.QtVersion = "6.4.2";
  return DecideLaunch(s);
}

TEST(Launch, HelpAndVersionAnswerOnTheTerminalAndEndTheGame) {
  const LaunchDecision version = Decide({{"--version"}, {}, {}});
  EXPECT_EQ(version.ExitStatus, 0);
  EXPECT_EQ(version.Output, "fifteen 1.2.3 (Qt 6.4.2)\n");
  EXPECT_EQ(version.Error, "");

  // Answered even without a display: nothing is opened for them.
  const LaunchDecision help = Decide({{"-style", "fusion", "--help", "--version"}, {}, {}});
  // The option -style and its value are passed over to reach --help. Of the two requests the first
  // one wins.
  EXPECT_EQ(help.ExitStatus, 0);
  EXPECT_NE(help.Output.find("Использование: fifteen [--help | --version]"), std::string::npos);
  EXPECT_NE(help.Output.find("Usage: fifteen [--help | --version]"), std::string::npos);
  EXPECT_NE(help.Output.find("1.2.3"), std::string::npos);

  // The value of one of Qt's options is Qt's, whatever it reads; others are left to Qt.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"-qwindowtitle", "--help"},
                                             {"--qwindowtitle", "--version"},
                                             {"-reverse"},
                                             {"-help"},
                                             {"--helpme"}}) {
    SCOPED_TRACE(arguments.front());
    // A display is given, so that a refusal for want of a session cannot be mistaken for an answer
    // to the arguments.
    const LaunchDecision decision = Decide({arguments, {{"DISPLAY", ":0"}}, {}});
    // No status means the game goes on to start, whereas status 0 ends it with success. Near
    // misses such as -help and --helpme must not count as requests.
    EXPECT_FALSE(decision.ExitStatus);
    EXPECT_EQ(decision.Output, "");
  }
}

TEST(Launch, WithoutASessionTheGameSaysWhichVariableIsMissing) {
  const std::string neither =
      "fifteen: игре нужен графический сеанс, а не задана ни переменная окружения DISPLAY, ни "
      "WAYLAND_DISPLAY.\n"
      "fifteen: the game needs a graphical session, but neither DISPLAY nor WAYLAND_DISPLAY is "
      "set.\n";
  const std::string noDisplay =
      "fifteen: игре нужен графический сеанс, а переменная окружения DISPLAY не задана.\n"
      "fifteen: the game needs a graphical session, but the environment variable DISPLAY is not "
      "set.\n";
  const std::string noWayland =
      "fifteen: игре нужен графический сеанс, а переменная окружения WAYLAND_DISPLAY не задана.\n"
      "fifteen: the game needs a graphical session, but the environment variable WAYLAND_DISPLAY "
      "is not set.\n";
  struct Case {
    const char* name;
    Surroundings surroundings;
    const std::string* error;  // null: the game starts
  };
  // The platform named decides which variable is required. A Wayland display does not help when X
  // is named, nor an X display when Wayland is. With a list, or with nothing named, one of the two
  // is enough. The option -display stands in for DISPLAY, and a socket wayland-0 in
  // XDG_RUNTIME_DIR for WAYLAND_DISPLAY; the directory alone, as in the first case, does not.
  const Case cases[] = {
      {"nothing", {{}, {{"XDG_RUNTIME_DIR", "/run/user/1"}}, {}}, &neither},
      {"an empty DISPLAY", {{}, {{"DISPLAY", ""}}, {}}, &neither},
      {"X named, no DISPLAY", {{"-platform", "xcb"}, {{"WAYLAND_DISPLAY", "w"}}, {}}, &noDisplay},
      {"X named by the variable", {{}, {{"QT_QPA_PLATFORM", "xcb"}}, {}}, &noDisplay},
      {"Wayland named, none there",
       {{"--platform", "wayland"}, {{"DISPLAY", ":0"}}, {}},
       &noWayland},
      {"a list, neither there", {{}, {{"QT_QPA_PLATFORM", "wayland;xcb"}}, {}}, &neither},
      {"a list, one there",
       {{}, {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, {}},
       nullptr},
      {"X named, -display given", {{"-platform", "xcb", "-display", ":3"}, {}, {}}, nullptr},
      {"Wayland at its default socket",
       {{"-platform", "wayland"}, {{"XDG_RUNTIME_DIR", "/run/user/1"}}, {"/run/user/1/wayland-0"}},
       nullptr},
      {"no display needed", {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, {}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LaunchDecision decision = Decide(c.surroundings);
    if (c.error == nullptr) {
      EXPECT_FALSE(decision.ExitStatus);
      EXPECT_EQ(decision.Error, "");
    } else {
      // The complaint goes to the error text with a failing status, and the ordinary output stays
      // empty.
      EXPECT_EQ(decision.ExitStatus, 1);
      EXPECT_EQ(decision.Error, *c.error);
      EXPECT_EQ(decision.Output, "");
    }
  }
}

TEST(Launch, XIsPreferredWhereBothAreThereAndThePlayersChoiceIsKept) {
  struct Case {
    const char* name;
    Surroundings surroundings;
    // Empty when the player has already named a platform: the decision then adds nothing of its
    // own.
    const char* platform;
  };
  // With both displays there, X wins, through XWayland. Wayland is chosen only when DISPLAY is not
  // set, whether it is found by its variable or by its default socket.
  const Case cases[] = {
      {"X only", {{}, {{"DISPLAY", ":0"}}, {}}, "xcb"},
      {"both: XWayland", {{}, {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-1"}}, {}}, "xcb"},
      {"Wayland only", {{}, {{"WAYLAND_DISPLAY", "wayland-1"}}, {}}, "wayland"},
      {"Wayland only, default socket",
       {{}, {{"XDG_RUNTIME_DIR", "/run/user/1"}}, {"/run/user/1/wayland-0"}},
       "wayland"},
      {"named by the variable",
       {{}, {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "w"}, {"QT_QPA_PLATFORM", "wayland"}}, {}},
       ""},
      {"named by the option",
       {{"-platform", "wayland"}, {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "w"}}, {}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LaunchDecision decision = Decide(c.surroundings);
    EXPECT_FALSE(decision.ExitStatus);
    EXPECT_EQ(decision.Platform, c.platform);
  }
}

// Unlike the tests above, this one calls Launch itself and works on the real environment of the
// process, so the variables are first put into a known state.
TEST(Launch, ThePlatformChosenForTheGameIsNotHandedOnToTheProgramsItStarts) {
  // An X display: the game asks Qt for xcb through the environment, before the application.
  ::setenv("DISPLAY", ":99", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("QT_QPA_PLATFORM");
  // A writable array, since argv takes pointers to non-const characters.
  char name[] = "fifteen";
  char* argv[] = {name, nullptr};
  int argc = 1;
  // No value means that the caller should carry on and create the application.
  ASSERT_EQ(Launch(argc, argv), std::nullopt);
  ASSERT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");

  // A core application opens no display, so nothing has to be running at :99. It comes after
  // Launch and the check above: the variable must be there before the application is created and
  // gone once it exists.
  const QCoreApplication app(argc, argv);
  // A program the game starts now (a help file's handler, the browser) chooses its own.
  QProcess child;
  // The form ${NAME-unset}, without a colon, prints the word only if the variable does not exist.
  // One left behind empty would print nothing and fail the comparison.
  child.start(QStringLiteral("sh"),
              {QStringLiteral("-c"), QStringLiteral("printf %s \"${QT_QPA_PLATFORM-unset}\"")});
  // Waits up to 20 seconds without an event loop, and also fails if the shell could not be
  // started.
  ASSERT_TRUE(child.waitForFinished(20000));
  EXPECT_EQ(child.readAllStandardOutput(), QByteArray("unset"));
}

}  // namespace
}  // namespace fifteen
