// The launch before any window: the terminal's questions, the display, the platform.
#include "app/launch.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace fifteen {

namespace {

// Qt's own command-line options that take a value (QGuiApplication, QApplication and the X11
// platform), which is skipped when the game looks for its two questions.
constexpr std::string_view kQtOptionsWithValue[] = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-session",       "-style",  "-stylesheet",
    "-display",     "-geometry",           "-name",          "-title"};

// Qt reads "--option" as "-option".
std::string_view QtOption(std::string_view argument) {
  if (argument.size() > 2 && argument.substr(0, 2) == "--") {
    argument.remove_prefix(1);
  }
  return argument;
}

bool TakesValue(std::string_view argument) {
  const std::string_view option = QtOption(argument);
  for (const std::string_view known : kQtOptionsWithValue) {
    if (option == known) {
      return true;
    }
  }
  return false;
}

// The value of one of Qt's options, e.g. "-platform wayland"; empty when it is not given.
std::string QtOptionValue(const std::vector<std::string>& arguments, std::string_view name) {
  std::string value;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (TakesValue(arguments[i]) && i + 1 < arguments.size()) {
      if (QtOption(arguments[i]) == name) {
        value = arguments[i + 1];
      }
      ++i;
    }
  }
  return value;
}

std::string HelpText(const std::string& version) {
  return "Использование: fifteen [--help | --version] [параметры Qt]\n"
         "Игра «Пятнадцать» " +
         version +
         ": передвигайте фишки на поле 4×4, пока они не встанут по порядку.\n"
         "  --help     показать эту справку и выйти\n"
         "  --version  показать версию игры и Qt и выйти\n"
         "Своих настроек у игры нет; параметры Qt (например, -platform wayland) действуют как\n"
         "обычно. Список чемпионов хранится в файле toppop.res в текущей папке.\n"
         "\n"
         "Usage: fifteen [--help | --version] [Qt options]\n"
         "The fifteen puzzle " +
         version +
         ": slide the tiles on a 4x4 board until they stand in order.\n"
         "  --help     show this help and exit\n"
         "  --version  show the versions of the game and of Qt and exit\n"
         "The game has no settings of its own; Qt's options (such as -platform wayland) work as\n"
         "usual. The champions table is kept in the file toppop.res in the current directory.\n";
}

// `x` and `wayland`: the variables of the window systems that were looked for.
std::string NoSessionText(bool x, bool wayland) {
  if (x && wayland) {
    return "fifteen: игре нужен графический сеанс, а не задана ни переменная окружения DISPLAY, "
           "ни WAYLAND_DISPLAY.\n"
           "fifteen: the game needs a graphical session, but neither DISPLAY nor WAYLAND_DISPLAY "
           "is set.\n";
  }
  const std::string variable = x ? "DISPLAY" : "WAYLAND_DISPLAY";
  return "fifteen: игре нужен графический сеанс, а переменная окружения " + variable +
         " не задана.\n"
         "fifteen: the game needs a graphical session, but the environment variable " +
         variable + " is not set.\n";
}

struct Displays {
  bool X;
  bool Wayland;
};

Displays FindDisplays(const LaunchSurroundings& s) {
  Displays found{!s.Variable("DISPLAY").empty() || !QtOptionValue(s.Arguments, "-display").empty(),
                 !s.Variable("WAYLAND_DISPLAY").empty()};
  // Without WAYLAND_DISPLAY a client tries the socket "wayland-0" of the runtime directory.
  const std::string runtime = s.Variable("XDG_RUNTIME_DIR");
  if (!found.Wayland && !runtime.empty()) {
    found.Wayland = s.SocketExists(runtime + "/wayland-0");
  }
  return found;
}

// A platform named by the player (the -platform option or QT_QPA_PLATFORM), possibly a list
// "wayland;xcb" that Qt tries in turn. False when none of them can start for want of a session;
// then `x` and `wayland` tell which sessions were wanted.
bool NamedPlatformCanStart(const std::string& named, const Displays& displays, bool& x,
                           bool& wayland) {
  std::size_t start = 0;
  while (start <= named.size()) {
    const std::size_t end = std::min(named.find(';', start), named.size());
    const std::string entry = named.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) {
      continue;
    }
    if (entry == "xcb") {
      x = true;
      if (displays.X) {
        return true;
      }
    } else if (entry.rfind("wayland", 0) == 0) {
      wayland = true;
      if (displays.Wayland) {
        return true;
      }
    } else {
      return true;  // offscreen, vnc, eglfs...: not a question of a session
    }
  }
  return !x && !wayland;
}

// Qt's last word when no platform could start would send the player to reinstall the game.
QtMessageHandler qtHandler = nullptr;
std::string unreachableText;

void ReportUnreachableDisplay(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
  if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
    std::fputs(unreachableText.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (qtHandler != nullptr) {
    qtHandler(type, context, message);
  }
}

// The platform is chosen for the game alone: once the application has its platform, programs
// the game starts choose their own again.
std::string chosenPlatform;
void ForgetChosenPlatform() {
  if (!chosenPlatform.empty()) {
    qunsetenv("QT_QPA_PLATFORM");
  }
  qInstallMessageHandler(qtHandler);
}

}  // namespace

LaunchDecision DecideLaunch(const LaunchSurroundings& s) {
  LaunchDecision decision;
  for (std::size_t i = 0; i < s.Arguments.size(); ++i) {
    const std::string& argument = s.Arguments[i];
    if (argument == "--help") {
      decision.ExitStatus = 0;
      decision.Output = HelpText(s.Version);
      return decision;
    }
    if (argument == "--version") {
      decision.ExitStatus = 0;
      decision.Output = "fifteen " + s.Version + " (Qt " + s.QtVersion + ")\n";
      return decision;
    }
    if (TakesValue(argument)) {
      ++i;
    }
  }

  const Displays displays = FindDisplays(s);
  std::string named = QtOptionValue(s.Arguments, "-platform");
  if (named.empty()) {
    named = s.Variable("QT_QPA_PLATFORM");
  }
  bool x = true;
  bool wayland = true;
  bool canStart = false;
  if (!named.empty()) {
    x = wayland = false;
    canStart = NamedPlatformCanStart(named, displays, x, wayland);
  } else if (displays.X) {
    decision.Platform = "xcb";
    canStart = true;
  } else if (displays.Wayland) {
    decision.Platform = "wayland";
    canStart = true;
  }
  if (!canStart) {
    decision.ExitStatus = 1;
    decision.Error = NoSessionText(x, wayland);
  }
  return decision;
}

std::optional<int> Launch(int argc, char** argv) {
  LaunchSurroundings s;
  for (int i = 1; i < argc; ++i) {
    s.Arguments.emplace_back(argv[i]);
  }
  s.Variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value == nullptr ? "" : value);
  };
  s.SocketExists = [](const std::string& path) {
    std::error_code failed;
    return std::filesystem::is_socket(path, failed);
  };
  s.Version = FIFTEEN_VERSION;
  s.QtVersion = qVersion();
  const LaunchDecision decision = DecideLaunch(s);
  std::fputs(decision.Output.c_str(), stdout);
  std::fputs(decision.Error.c_str(), stderr);
  if (decision.ExitStatus) {
    return decision.ExitStatus;
  }

  chosenPlatform = decision.Platform;
  if (!chosenPlatform.empty()) {
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(chosenPlatform));
  }
  const std::string display = s.Variable("DISPLAY");
  const std::string wayland = s.Variable("WAYLAND_DISPLAY");
  const std::string where = !display.empty()   ? "DISPLAY=" + display
                            : !wayland.empty() ? "WAYLAND_DISPLAY=" + wayland
                                               : "WAYLAND_DISPLAY";
  unreachableText = "fifteen: не удалось подключиться к графическому сеансу (" + where +
                    ").\nfifteen: cannot connect to the graphical session (" + where + ").\n";
  qtHandler = qInstallMessageHandler(ReportUnreachableDisplay);
  qAddPreRoutine(ForgetChosenPlatform);
  return std::nullopt;
}

}  // namespace fifteen
