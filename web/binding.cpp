// The web edition's one link to the game: the logic, unchanged, behind plain exported functions
// that the page calls for its clicks, keys and ticks, and a FrontEnd and a ChampionsStorage that
// hand everything the logic writes to the page (web/game.js, Module.page). The windows'
// behaviour is the desktop's (flows/flows.h): the page only shows it. Strings cross as UTF-8,
// except the champions file, which crosses as its exact windows-1251 bytes.
#include <emscripten/emscripten.h>
#include <emscripten/stack.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "champions/champions.h"
#include "champions/format.h"
#include "champions/outcome.h"
#include "champions/storage.h"
#include "champions/store/messages.h"
#include "clock/time_of_day.h"
#include "flows/flows.h"
#include "flows/front_end.h"
#include "puzzle/game.h"
#include "puzzle/game_window.h"

// --- What the page is told (web/game.js fills Module.page before the game starts) ---

// clang-format off
EM_JS(void, PageTile, (int number, const char* caption, int length, int visible), {
  Module.page.tile(number, UTF8ToString(caption, length), !!visible);
});
EM_JS(void, PageLabel, (int label, const char* text, int length), {
  Module.page.label(label, UTF8ToString(text, length));
});
EM_JS(void, PageTimeControl, (int visible), { Module.page.timeControl(!!visible); });
EM_JS(void, PageProgress, (int min, int max, int position, int enabled), {
  Module.page.progress(min, max, position, !!enabled);
});
EM_JS(void, PageTimer, (int interval, int enabled), { Module.page.timer(interval, !!enabled); });
EM_JS(void, PageButton17, (int enabled), { Module.page.button17(!!enabled); });
EM_JS(void, PageClickButton17, (), { Module.page.clickButton17(); });
EM_JS(void, PageForm, (int form, int visible), { Module.page.form(form, !!visible); });
EM_JS(void, PageError, (const char* text, int length), {
  Module.page.error(UTF8ToString(text, length));
});
EM_JS(void, PageRaise, (int form), { Module.page.raise(form); });
EM_JS(int, PageFormOpen, (int form), { return Module.page.formOpen(form) ? 1 : 0; });
EM_JS(void, PageControlVisible, (int control, int visible), {
  Module.page.controlVisible(control, !!visible);
});
EM_JS(void, PageControlEnabled, (int control, int enabled), {
  Module.page.controlEnabled(control, !!enabled);
});
EM_JS(void, PageControlText, (int control, const char* text, int length), {
  Module.page.controlText(control, UTF8ToString(text, length));
});
EM_JS(void, PageCheck, (int control), { Module.page.check(control); });
EM_JS(void, PageSelect, (int control, int index), { Module.page.select(control, index); });
EM_JS(void, PageGrid, (int row, int column, const char* text, int length), {
  Module.page.grid(row, column, UTF8ToString(text, length));
});
EM_JS(void, PageBox, (int information, const char* title, int titleLength, const char* text,
                      int textLength, int over, int afterOpening), {
  Module.page.box(!!information, UTF8ToString(title, titleLength), UTF8ToString(text, textLength),
                  over, !!afterOpening);
});
EM_JS(void, PageHelp, (const char* file, int length, int topic), {
  Module.page.help(UTF8ToString(file, length), topic);
});
// The page runs store call `call` (RunStoreCall) in a transaction on the stored file, one that
// may write it if `change`.
EM_JS(void, PageStoreCall, (int call, int change), { Module.page.storeCall(call, !!change); });
EM_JS(void, PageEnd, (), { Module.page.end(); });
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

// The messages are the desktop's (what failed, the file, why, and what became of it); the
// stored file is known by its name alone.
std::string Failure(std::string_view step, std::string_view cause, std::string_view outcome = "",
                    std::string_view file = kStoredName) {
  return store_text::Failure(step, file, cause, outcome);
}

constexpr const char* kRefused = "браузер не даёт этой странице хранить данные";
constexpr const char* kFull = "хранилище браузера переполнено";
// A file brought in that could not be read leaves the stored one as it was.
constexpr const char* kStoredUnchanged = " Сохранённый файл рекордов не изменён.";

std::string& Stored() {
  static std::string bytes;
  return bytes;
}

// The page keeps the file's bytes; every change reads them again first, in the page's
// transaction.
class PageStorage : public ChampionsStorage {
 public:
  const std::filesystem::path& File() const override { return file_; }
  // A browser keeps no folders: the file is known by its name.
  std::string ShownName() const override { return kStoredName; }

  StoreResult Load() override {
    if (PageReadStored() != 0) {
      return {{}, ChampionsOutcome::FileError(Failure("открыть", kRefused))};
    }
    return {ParseChampions(Stored()), {}};
  }

  StoreResult Update(const std::function<ChampionList(ChampionList stored)>& change) override {
    if (PageReadStored() != 0) {
      return {
          {},
          ChampionsOutcome::FileError(Failure("прочитать", kRefused, store_text::kNothingWritten))};
    }
    ChampionList entries = change(ParseChampions(Stored()));
    ChampionsOutcome written = Write(FormatChampions(entries));
    if (written.Failed()) {
      return {{}, std::move(written)};
    }
    return {std::move(entries), {}};
  }

  // Puts a whole file in place of the stored one, as the game writes it.
  static ChampionsOutcome Write(const std::string& bytes) {
    const int written = PageWriteStored(bytes.data(), static_cast<int>(bytes.size()));
    if (written != 0) {
      return ChampionsOutcome::FileError(
          Failure("сохранить", written == 2 ? kFull : kRefused, store_text::kOldFileKept));
    }
    return {};
  }

 private:
  std::filesystem::path file_{kStoredName};
};

// A text crosses as its bytes and their count, read by the page as the zero-ended copy it
// replaces was: up to the first byte 0.
int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

// The six windows are the page's; forms are numbered 1 to 6 and controls as ControlId counts.
class PageFrontEnd : public FrontEnd {
 public:
  void ShowTileButton(int number, std::string_view caption, bool visible) override {
    PageTile(number, caption.data(), Length(caption), visible);
  }
  void SetLabelText(LabelId label, std::string_view text) override {
    PageLabel(static_cast<int>(label), text.data(), Length(text));
  }
  void SetTimeControlVisible(bool visible) override { PageTimeControl(visible); }
  void ProgressBarChanged(const ProgressBar& bar) override {
    PageProgress(bar.Min, bar.Max, bar.Position, bar.Enabled);
  }
  void TimerChanged(const Timer& timer) override { PageTimer(timer.Interval, timer.Enabled); }
  void SetButton17Enabled(bool enabled) override { PageButton17(enabled); }
  void ClickButton17() override { PageClickButton17(); }
  void SetFormVisible(FormId form, bool visible) override { PageForm(Number(form), visible); }

  void RaiseForm(FormId form) override { PageRaise(Number(form)); }
  bool FormOpen(FormId form) override { return PageFormOpen(Number(form)) != 0; }
  // The page never takes a window from the player: the main window is hidden, not disabled,
  // while the name is asked for.
  void SetFormEnabled(FormId, bool) override {}
  void SetControlVisible(ControlId control, bool visible) override {
    PageControlVisible(static_cast<int>(control), visible);
  }
  void SetControlEnabled(ControlId control, bool enabled) override {
    PageControlEnabled(static_cast<int>(control), enabled);
  }
  void SetControlText(ControlId control, std::string_view text) override {
    PageControlText(static_cast<int>(control), text.data(), Length(text));
  }
  void CheckControl(ControlId control) override { PageCheck(static_cast<int>(control)); }
  void SelectEntry(ControlId control, int index) override {
    PageSelect(static_cast<int>(control), index);
  }
  void SetGridCell(int row, int column, std::string_view text) override {
    PageGrid(row, column, text.data(), Length(text));
  }
  void ShowMessage(const MessageBox& box) override {
    PageBox(box.kind == MessageBox::Kind::Information, box.title.data(), Length(box.title),
            box.text.data(), Length(box.text), Number(box.over), box.afterOpening);
  }
  void OpenHelp(std::string_view file, int topic) override {
    PageHelp(file.data(), Length(file), topic);
  }
  // The page read the stored file before the game started, so the first read runs now; every
  // other call runs in a transaction of the browser's store, on what is stored at that moment:
  // a change is one transaction for all tabs of the game.
  void RunStoreCall(StoreCall kind, std::function<void()> call) override {
    if (kind == StoreCall::FirstRead) {
      call();
      return;
    }
    const int id = ++lastCall_;
    calls_.push_back({id, std::move(call)});
    PageStoreCall(id, kind == StoreCall::Change);
  }
  void EndApplication() override { PageEnd(); }
  // The page's transaction for call `id` has begun.
  void RunCall(int id) {
    for (auto it = calls_.begin(); it != calls_.end(); ++it) {
      if (it->id == id) {
        const std::function<void()> call = std::move(it->call);
        calls_.erase(it);
        call();
        return;
      }
    }
  }

 private:
  static int Number(FormId form) { return static_cast<int>(form) + 1; }

  // The calls whose transaction has not begun yet: a few at most, so a list searched in turn.
  struct Waiting {
    int id;
    std::function<void()> call;
  };
  std::vector<Waiting> calls_;
  int lastCall_ = 0;
};

struct WebGame {
  PageFrontEnd window;
  Champions champions{std::make_unique<PageStorage>()};
  Game game{window, champions, MillisecondsSinceMidnightUtc};
  Flows flows{window, game, champions};
};

WebGame* g = nullptr;

// A text for the page's error box.
void TellPage(std::string_view text) {
  PageError(text.data(), Length(text));
}

// A champions operation's failure is said to the player; 0 done, -1 failed.
int Reported(const ChampionsOutcome& outcome) {
  if (outcome.Failed()) {
    TellPage(outcome.Text());
    return -1;
  }
  return 0;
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
// endless line) would turn the champions into rubbish, and an empty one (0 bytes, or only the
// end-of-file byte) would wipe them, so it is refused and nothing is stored.
bool IsChampionsFile(const ChampionList& entries) {
  if (entries.empty()) {
    return false;
  }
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
  g->flows.FormCreate();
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
EMSCRIPTEN_KEEPALIVE void N10Click() {
  g->flows.N10Click();
}
EMSCRIPTEN_KEEPALIVE void N6Click() {
  g->flows.N6Click();
}
EMSCRIPTEN_KEEPALIVE void N5Click() {
  g->flows.N5Click();
}
EMSCRIPTEN_KEEPALIVE void N9Click() {
  g->flows.N9Click();
}
EMSCRIPTEN_KEEPALIVE void N11Click() {
  g->flows.N11Click();
}
// F1 on Button1.
EMSCRIPTEN_KEEPALIVE void Button1Help() {
  g->flows.Button1Help();
}
EMSCRIPTEN_KEEPALIVE void Button17Click() {
  g->flows.Button17Click();
}
EMSCRIPTEN_KEEPALIVE void Form2Show() {
  g->flows.Form2Show();
}
EMSCRIPTEN_KEEPALIVE void Form2FormActivate() {
  g->flows.Form2FormActivate();
}
EMSCRIPTEN_KEEPALIVE void Form2Button1Click() {
  g->flows.Form2Button1Click();
}
EMSCRIPTEN_KEEPALIVE void Form2Button2Click() {
  g->flows.Form2Button2Click();
}
EMSCRIPTEN_KEEPALIVE void Form3Button1Click() {
  g->flows.Form3Button1Click();
}
EMSCRIPTEN_KEEPALIVE void Form3Button2Click() {
  g->flows.Form3Button2Click();
}
EMSCRIPTEN_KEEPALIVE void Form4RadioButton1Click() {
  g->flows.Form4RadioButton1Click();
}
EMSCRIPTEN_KEEPALIVE void Form4RadioButton2Click() {
  g->flows.Form4RadioButton2Click();
}
EMSCRIPTEN_KEEPALIVE void Form4Button1Click(int timed, int selectedIndex) {
  g->flows.Form4Button1Click(timed != 0, selectedIndex);
}
EMSCRIPTEN_KEEPALIVE void Form5Button1Click(int championsChosen) {
  g->flows.Form5Button1Click(championsChosen != 0);
}
EMSCRIPTEN_KEEPALIVE void Form6Edit1Change(const char* utf8) {
  g->flows.Form6Edit1Change(utf8);
}
EMSCRIPTEN_KEEPALIVE void Form6Button1Click(const char* utf8) {
  g->flows.Form6Button1Click(utf8);
}
// The page's transaction for store call `id` has begun: it runs now (the call itself tells the
// player what failed).
EMSCRIPTEN_KEEPALIVE void RunStoreCall(int id) {
  g->window.RunCall(id);
}
// "Выход" and the main window's close box.
EMSCRIPTEN_KEEPALIVE void N3Click() {
  g->flows.N3Click();
}
EMSCRIPTEN_KEEPALIVE void Timer2Timer() {
  g->flows.Timer2Timer();
}
EMSCRIPTEN_KEEPALIVE int TimerEnabled() {
  return g->game.State().Clock.Timer2.Enabled;
}

// The stored file changed in another tab: the table is read again.
EMSCRIPTEN_KEEPALIVE void StoreChanged() {
  g->flows.StoreChanged();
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
    fifteen::TellPage(fifteen::Failure("прочитать", "в нём нет таблицы чемпионов игры",
                                       fifteen::kStoredUnchanged, fifteen::importName));
    return -1;
  }
  const fifteen::ChampionsOutcome written =
      fifteen::PageStorage::Write(fifteen::FormatChampions(entries));
  if (written.Failed()) {
    return fifteen::Reported(written);
  }
  return fifteen::Reported(g->champions.LoadChampions());
}
// A file brought in could not be read: `step` and `cause` as the desktop's reader says them.
EMSCRIPTEN_KEEPALIVE void ImportFailed(const char* name, const char* step, const char* cause) {
  fifteen::importing.reset();
  fifteen::TellPage(fifteen::Failure(step, cause, fifteen::kStoredUnchanged, name));
}

// The memory the game uses, which the page copies to undo a change the browser's store refused
// only as it committed: all below HeapEnd but the stack (StackLow to StackHigh), which holds
// nothing between calls.
EMSCRIPTEN_KEEPALIVE std::uintptr_t HeapEnd() {
  return reinterpret_cast<std::uintptr_t>(sbrk(0));
}
EMSCRIPTEN_KEEPALIVE std::uintptr_t StackLow() {
  return emscripten_stack_get_end();
}
EMSCRIPTEN_KEEPALIVE std::uintptr_t StackHigh() {
  return emscripten_stack_get_base();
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
