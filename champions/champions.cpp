// The champions table: judging and ranking a result, and saving and clearing as transactions
// on the file, so that what one copy of the game saved is never undone by another.
#include "champions/champions.h"

#include <filesystem>
#include <utility>

#include "champions/cp1251.h"
#include "champions/storage.h"

namespace fifteen {

namespace {

// Control characters would end or split a line of the file, or end the file: they become
// blanks.
std::string WithoutControls(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32) {
      c = ' ';
    }
  }
  return text;
}

// A line as the table keeps it: no control characters, at most kMaxChampionLineBytes bytes.
std::string TableLine(std::string text) {
  text = WithoutControls(std::move(text));
  if (text.size() > kMaxChampionLineBytes) {
    // A fresh string: one cut in place would keep the memory of the whole text.
    return text.substr(0, kMaxChampionLineBytes);
  }
  return text;
}

// Said after a store's message when a recorded result did not reach the file.
constexpr const char* kResultKept =
    " Новый результат остался в таблице этой игры и будет записан в файл при следующем "
    "сохранении.";

// "«Оля» (01:00), «Ян» (01:05)"
std::string NamedResults(const ChampionList& results) {
  std::string text;
  for (const ChampionEntry& result : results) {
    if (!text.empty()) {
      text += ", ";
    }
    text += "«" + DecodeCp1251(result.name) + "» (" + DecodeCp1251(result.time) + ")";
  }
  return text;
}

}  // namespace

// One call on the store: the table is busy until it returns, and is not to be used meanwhile. A
// call made while another waits is refused, and must do nothing.
class Champions::Call {
 public:
  explicit Call(Champions& table) : table_(table), refused_(table.busy_) { table_.busy_ = true; }
  ~Call() {
    if (!refused_) {
      table_.busy_ = false;
    }
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  bool Refused() const { return refused_; }

 private:
  Champions& table_;
  const bool refused_;
};

bool InsertByRank(ChampionList& table, ChampionEntry entry) {
  std::size_t p = 0;
  while (p < table.size() && table[p].time < entry.time) {
    ++p;
  }
  if (p >= kMaxChampions) {
    return false;
  }
  // Added at the end and moved up to its place, the ones below moved down one each: the
  // vector's general insert and resize are large, and the table is ten at most.
  table.push_back(std::move(entry));
  for (std::size_t i = table.size() - 1; i > p; --i) {
    std::swap(table[i], table[i - 1]);
  }
  while (table.size() > kMaxChampions) {
    table.pop_back();
  }
  return true;
}

Champions::Champions(std::unique_ptr<ChampionsStorage> store) : store_(std::move(store)) {}

Champions::~Champions() = default;

const std::filesystem::path& Champions::File() const {
  return store_->File();
}

void Champions::Show(const ChampionList& entries) {
  count_ = 0;
  for (std::size_t i = 1; i <= kMaxChampions; ++i) {
    if (i <= entries.size()) {
      names_[i] = entries[i - 1].name;
      times_[i] = entries[i - 1].time;
      count_ = static_cast<std::uint8_t>(i);
    } else {
      names_[i].clear();
      times_[i].clear();
    }
  }
}

void Champions::ShowWithUnsaved(ChampionList onDisk) {
  for (const ChampionEntry& result : unsaved_) {
    InsertByRank(onDisk, result);
  }
  Show(onDisk);
}

ChampionsOutcome Champions::LoadChampions() {
  const Call call(*this);
  if (call.Refused()) {
    return ChampionsOutcome::GameFault();
  }
  StoreResult read = store_->Load();
  // Also on a failure: the whole pairs read before it.
  ShowWithUnsaved(std::move(read.entries));
  return std::move(read.outcome);
}

ChampionsOutcome Champions::ReadChampions() {
  const Call call(*this);
  if (call.Refused()) {
    return ChampionsOutcome::GameFault();
  }
  StoreResult read = store_->Load();
  if (!read.outcome.Failed()) {
    ShowWithUnsaved(std::move(read.entries));
  }
  return std::move(read.outcome);
}

bool Champions::CheckResult() {
  const ChampionsOutcome read = ReadChampions();
  if (read.Failed()) {
    notice_ = read.Text();
  }
  return count_ < kMaxChampions || times_[0] < times_[kMaxChampions];
}

void Champions::SetNewChampionName(std::string_view utf8) {
  // Cleaned before encoding (a byte below 32 is always a whole character in UTF-8), cut after it
  // (a Cyrillic letter takes two bytes in UTF-8 and one in the file).
  newName_ = TableLine(EncodeCp1251(WithoutControls(std::string(utf8))));
}

Recording Champions::RecordChampion() {
  const std::size_t before = unsaved_.size();
  InsertChampion();
  const bool pending = unsaved_.size() > before;
  ChampionsOutcome saved = SaveChampions();
  if (saved.Failed()) {
    // Only a result that entered the table waits there for the next save.
    return {pending ? std::move(saved).Adding(kResultKept) : std::move(saved)};
  }
  if (!pending) {
    return {{}, Recorded::TooSlow};
  }
  // Whether the new one made it: it is in what was written.
  return {{}, entered_ ? Recorded::Entered : Recorded::PushedOut};
}

void Champions::InsertChampion() {
  // The pending time comes from the clock; cleaned all the same, so the file stays readable.
  ChampionEntry entry{std::move(newName_), TableLine(std::move(times_[0]))};
  times_[0].clear();
  newName_.clear();
  ChampionList table;
  for (std::size_t i = 1; i <= count_; ++i) {
    table.push_back({names_[i], times_[i]});
  }
  if (InsertByRank(table, entry)) {
    unsaved_.push_back(std::move(entry));
    Show(table);
  }
}

ChampionsOutcome Champions::SaveChampions() {
  const Call call(*this);
  if (call.Refused()) {
    return ChampionsOutcome::GameFault();
  }
  entered_ = true;
  StoreResult written = store_->Update([this](ChampionList onDisk) {
    for (std::size_t i = 0; i < unsaved_.size(); ++i) {
      entered_ = InsertByRank(onDisk, unsaved_[i]);
    }
    return onDisk;
  });
  if (written.outcome.Failed()) {
    return std::move(written.outcome);
  }
  unsaved_.clear();
  Show(written.entries);
  return {};
}

ChampionsOutcome Champions::ClearChampions() {
  const Call call(*this);
  if (call.Refused()) {
    return ChampionsOutcome::GameFault();
  }
  StoreResult cleared = store_->Update([](const ChampionList&) { return ChampionList{}; });
  if (cleared.outcome.Failed()) {
    return std::move(cleared.outcome);
  }
  unsaved_.clear();
  Show({});
  return {};
}

std::string Champions::SaveBeforeEnd() {
  if (unsaved_.empty()) {
    return {};
  }
  const ChampionList lost = unsaved_;
  const ChampionsOutcome saved = SaveChampions();
  if (!saved.Failed()) {
    return {};
  }
  const bool one = lost.size() == 1;
  std::string text = one ? "Результат " : "Результаты ";
  text += NamedResults(lost);
  text += " не удалось записать в файл ";
  text += store_->ShownName();
  text += one ? ", и с закрытием игры он пропадёт. " : ", и с закрытием игры они пропадут. ";
  text += saved.Text();
  return text;
}

std::string Champions::TakeNotice() {
  std::string notice;
  {
    const Call call(*this);
    if (call.Refused()) {
      return {};  // told once the call under way has ended
    }
    notice = store_->TakeNotice();
  }
  if (!notice_.empty()) {
    notice = notice.empty() ? std::move(notice_) : notice + "\n\n" + notice_;
    notice_.clear();
  }
  return notice;
}

}  // namespace fifteen
