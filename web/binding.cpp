// The web edition's one link to the game: the logic, unchanged, behind plain exported functions
// that the page calls for its clicks and ticks, and a GameWindow and a ChampionsStorage that hand
// everything the logic writes to the page (web/game.js, Module.page). Strings cross as UTF-8,
// except the champions file, which crosses as its exact windows-1251 bytes.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "champions/champions.h"
#include "champions/cp1251.h"
#include "champions/error.h"
#include "champions/format.h"
#include "champions/storage.h"
#include "clock/time_of_day.h"
#include "puzzle/game.h"
#include "puzzle/game_window.h"

// --- What the page is told (web/game.js fills Module.page before the game starts) ---

// clang-format off
EM_JS(void, PageTile, (int number, const char* caption, int visible), {
  Module.page.tile(number, UTF8ToString(caption), !!visible);
});
EM_JS(void, PageLabel, (int label, const char* text), {
  Module.page.label(label, UTF8ToString(text));
});
EM_JS(void, PageTimeControl, (int visible), { Module.page.timeControl(!!visible); });
EM_JS(void, PageProgress, (int min, int max, int position, int enabled), {
  Module.page.progress(min, max, position, !!enabled);
});
EM_JS(void, PageTimer, (int interval, int enabled), { Module.page.timer(interval, !!enabled); });
EM_JS(void, PageButton17, (int enabled), { Module.page.button17(!!enabled); });
EM_JS(void, PageClickButton17, (), { Module.page.clickButton17(); });
EM_JS(void, PageForm, (int form, int visible), { Module.page.form(form, !!visible); });
EM_JS(void, PageError, (const char* text), { Module.page.error(UTF8ToString(text)); });
// The stored file's bytes into Stored(); 0 read, 1 refused.
EM_JS(int, PageReadStored, (), {
  var bytes = Module.page.readStored();
  if (!bytes) return 1;
  var at = _StoredBytes(bytes.length);
  HEAPU8.set(bytes, at);
  return 0;
});
// 0 written, 1 refused, 2 full.
EM_JS(int, PageWriteStored, (const char* bytes, int length), {
  return Module.page.writeStored(HEAPU8.subarray(bytes, bytes + length));
});
// clang-format on

namespace fifteen {
namespace {

constexpr const char* kStoredName = "toppop.res";

// The messages keep the desktop's form: what failed, the file, why, and what became of it.
std::string Failure(const char* step, const char* cause, const char* outcome = "",
                    std::string_view file = kStoredName) {
  return std::string("Не удалось ") + step + " файл рекордов «" + std::string(file) +
         "»: " + cause + "." + outcome;
}

constexpr const char* kRefused = "браузер не даёт этой странице хранить данные";
constexpr const char* kFull = "хранилище браузера переполнено";
constexpr const char* kStoredKept = " Прежний файл рекордов не изменён.";

std::string& Stored() {
  static std::string bytes;
  return bytes;
}

// The page keeps the file's bytes; every change reads them again first, inside the page's lock.
class PageStorage : public ChampionsStorage {
 public:
  const std::filesystem::path& File() const override { return file_; }

  void Load(ChampionList& entries) override {
    if (PageReadStored() != 0) {
      throw ChampionsError(Failure("открыть", kRefused));
    }
    entries = ParseChampions(Stored());
  }

  ChampionList Update(const std::function<ChampionList(ChampionList stored)>& change) override {
    if (PageReadStored() != 0) {
      throw ChampionsError(Failure("прочитать", kRefused, " В файл ничего не записано."));
    }
    ChampionList entries = change(ParseChampions(Stored()));
    Write(FormatChampions(entries));
    return entries;
  }

  // Puts a whole file in place of the stored one, as the game writes it.
  static void Write(const std::string& bytes) {
    switch (PageWriteStored(bytes.data(), static_cast<int>(bytes.size()))) {
      case 0:
        return;
      case 2:
        throw ChampionsError(Failure("сохранить", kFull, kStoredKept));
      default:
        throw ChampionsError(Failure("сохранить", kRefused, kStoredKept));
    }
  }

 private:
  std::filesystem::path file_{kStoredName};
};

class PageWindow : public GameWindow {
 public:
  void ShowTileButton(int number, std::string_view caption, bool visible) override {
    PageTile(number, std::string(caption).c_str(), visible);
  }
  void SetLabelText(LabelId label, std::string_view text) override {
    PageLabel(static_cast<int>(label), std::string(text).c_str());
  }
  void SetTimeControlVisible(bool visible) override { PageTimeControl(visible); }
  void ProgressBarChanged(const ProgressBar& bar) override {
    PageProgress(bar.Min, bar.Max, bar.Position, bar.Enabled);
  }
  void TimerChanged(const Timer& timer) override { PageTimer(timer.Interval, timer.Enabled); }
  void SetButton17Enabled(bool enabled) override { PageButton17(enabled); }
  void ClickButton17() override { PageClickButton17(); }
  void SetFormVisible(FormId form, bool visible) override {
    PageForm(static_cast<int>(form) + 1, visible);
  }
};

struct WebGame {
  PageWindow window;
  Champions champions{std::make_unique<PageStorage>()};
  Game game{window, champions, MillisecondsSinceMidnightUtc};
};

WebGame* g = nullptr;

// A champions operation: its failure is said to the player; 0 done, -1 failed.
template <typename F>
int Reported(F&& operation) {
  try {
    operation();
    return 0;
  } catch (const std::exception& error) {
    PageError(error.what());
    return -1;
  }
}

// A text handed back to the page, valid until the next call that returns one; its length by
// HandedLength (a name brought in from a file may hold byte 0).
std::string& Held() {
  static std::string held;
  return held;
}
const char* Handed(std::string text) {
  Held() = std::move(text);
  return Held().c_str();
}

std::unique_ptr<ChampionsReader> importing;
std::string importName;

// A brought-in file replaces the stored one only if it is a champions file as the game writes
// one: every pair has a time in clock form. Anything else (a picture, a text, a file of one
// endless line) would turn the champions into rubbish, so it is refused and nothing is stored.
bool IsChampionsFile(const ChampionList& entries) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (const ChampionEntry& e : entries) {
    const std::string& t = e.time;
    if (t.size() != 5 || !digit(t[0]) || !digit(t[1]) || t[2] != ':' || !digit(t[3]) ||
        !digit(t[4])) {
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace fifteen

using fifteen::g;

extern "C" {

// The main window is created: the board is locked and the champions are loaded.
EMSCRIPTEN_KEEPALIVE void FormCreate() {
  if (g == nullptr) {
    g = new fifteen::WebGame;
  }
  fifteen::Reported([] { g->champions.LoadChampions(); });
}

// Room for the stored file's bytes, which the page copies in.
EMSCRIPTEN_KEEPALIVE char* StoredBytes(int length) {
  std::string& bytes = fifteen::Stored();
  bytes.assign(static_cast<std::size_t>(length), '\0');
  return bytes.data();
}

EMSCRIPTEN_KEEPALIVE void ButtonClick(int number) {
  if (number >= 1 && number <= fifteen::kCells) {
    g->game.ButtonClick(number);
  }
}
EMSCRIPTEN_KEEPALIVE void N2Click() {
  g->game.N2Click();
}
EMSCRIPTEN_KEEPALIVE void N8Click() {
  g->game.N8Click();
}
EMSCRIPTEN_KEEPALIVE void ApplySettings(int timed, int selectedIndex) {
  g->game.ApplySettings(timed != 0, selectedIndex);
}
EMSCRIPTEN_KEEPALIVE void StopClock() {
  g->game.StopClock();
}
EMSCRIPTEN_KEEPALIVE void Timer2Timer() {
  g->game.Timer2Timer();
}
EMSCRIPTEN_KEEPALIVE int TimerEnabled() {
  return g->game.State().Clock.Timer2.Enabled;
}

// The table as the champions window shows it, UTF-8; places 1 to 10.
EMSCRIPTEN_KEEPALIVE const char* ChampionName(int place) {
  return fifteen::Handed(
      fifteen::DecodeCp1251(g->champions.ChampionNames().at(static_cast<std::size_t>(place))));
}
EMSCRIPTEN_KEEPALIVE const char* ChampionTime(int place) {
  return fifteen::Handed(
      fifteen::DecodeCp1251(g->champions.ChampionTimes().at(static_cast<std::size_t>(place))));
}

// The stored file changed in another tab: the table is read again.
EMSCRIPTEN_KEEPALIVE int LoadChampions() {
  return fifteen::Reported([] { g->champions.LoadChampions(); });
}

EMSCRIPTEN_KEEPALIVE void SetNewChampionName(const char* utf8) {
  g->champions.SetNewChampionName(utf8);
}
// The name was confirmed. 0 entered, 1 too slow, 2 pushed out by another tab, -1 not stored.
EMSCRIPTEN_KEEPALIVE int RecordChampion() {
  int recorded = -1;
  fifteen::Reported([&] { recorded = static_cast<int>(g->champions.RecordChampion()); });
  return recorded;
}
EMSCRIPTEN_KEEPALIVE int ClearChampions() {
  return fifteen::Reported([] { g->champions.ClearChampions(); });
}

// A file brought in is read in pieces by the file's own rules; 0 once it has ended (the rest need
// not be read).
EMSCRIPTEN_KEEPALIVE void ImportBegin(const char* name) {
  fifteen::importing = std::make_unique<fifteen::ChampionsReader>();
  fifteen::importName = name;
}
EMSCRIPTEN_KEEPALIVE char* ImportBuffer(int length) {
  return StoredBytes(length);
}
EMSCRIPTEN_KEEPALIVE int ImportFeed() {
  return fifteen::importing->Feed(fifteen::Stored()) ? 1 : 0;
}
// The file read whole takes the stored one's place, as the game writes it, and the table then
// shows it; a file that holds no champions table, or a store that refuses, leaves what is
// stored as it was.
EMSCRIPTEN_KEEPALIVE int ImportEnd() {
  fifteen::importing->Finish();
  const fifteen::ChampionList entries = fifteen::importing->TakeEntries();
  fifteen::importing.reset();
  if (!fifteen::IsChampionsFile(entries)) {
    PageError(fifteen::Failure("прочитать", "в нём нет таблицы чемпионов игры",
                               " Сохранённый файл рекордов не изменён.", fifteen::importName)
                  .c_str());
    return -1;
  }
  return fifteen::Reported([&] {
    fifteen::PageStorage::Write(fifteen::FormatChampions(entries));
    g->champions.LoadChampions();
  });
}
// A file brought in could not be read: `step` and `cause` as the desktop's reader says them.
EMSCRIPTEN_KEEPALIVE void ImportFailed(const char* name, const char* step, const char* cause) {
  fifteen::importing.reset();
  PageError(fifteen::Failure(step, cause, " Сохранённый файл рекордов не изменён.", name).c_str());
}

EMSCRIPTEN_KEEPALIVE int HandedLength() {
  return static_cast<int>(fifteen::Held().size());
}

// The table as a file, for the player to take away; its length by HandedLength.
EMSCRIPTEN_KEEPALIVE const char* TableFile() {
  fifteen::ChampionList entries;
  for (std::size_t i = 1; i <= g->champions.ChampionCount(); ++i) {
    entries.push_back({g->champions.ChampionNames()[i], g->champions.ChampionTimes()[i]});
  }
  return fifteen::Handed(fifteen::FormatChampions(entries));
}

}  // extern "C"
