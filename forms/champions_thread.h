// The champions file's store on a thread of its own, so that a wait for the file's lock (up to
// its patience, a few seconds, while another program holds it) or for a disk that does not
// answer never stops the windows.
//
// The rule it rests on: the windows' thread never touches the champions table while a call on
// its file runs. The table enforces it (a second call meanwhile is refused: Champions::Busy),
// the windows hold every command that needs the table until the call has ended
// (WhenTableFree), and this thread hands each result over under its own lock, so that nothing
// the store's thread wrote is read before the call is seen to have ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "champions/format.h"
#include "champions/storage.h"

class QSocketNotifier;

namespace fifteen {

class ChampionsThread final : public ChampionsStorage {
 public:
  // How long the windows wait for one call: the store's patience for a lock another program
  // holds (5 s), with room for a slow disk. Past it the call is given up (see Load).
  static constexpr std::chrono::milliseconds kPatience{10000};

  // Runs every call on `store` on its thread, one after the other.
  explicit ChampionsThread(std::unique_ptr<ChampionsStorage> store,
                           std::chrono::milliseconds patience = kPatience);
  // A call still under way (a read begun by ReadAhead that waits for the lock, a call given up
  // on a disk that does not answer) is left to end on its own: the game is not held by it.
  ~ChampionsThread() override;
  ChampionsThread(const ChampionsThread&) = delete;
  ChampionsThread& operator=(const ChampionsThread&) = delete;

  const std::filesystem::path& File() const override;
  std::string ShownName() const override { return store_text::FullPath(File()); }

  // Called on the windows' thread, each waits for the store's thread in an event loop of its
  // own: the windows go on painting and the timers ticking, but no click or key is taken until
  // the call ends (they come afterwards, in order). Returns what the store returned. A call that
  // has not ended after the patience is given up: it fails saying so (in Russian), the windows
  // answer again, and what the call still does is never used. A given-up Update never changes
  // the file unless it had already begun writing, and says which. A Load made while a read
  // begun by ReadAhead is still under way takes that read's result.
  StoreResult Load() override;
  StoreResult Update(const std::function<ChampionList(ChampionList stored)>& change) override;

  // What the store has told since the last time; never waits.
  std::string TakeNotice() override;

  // Begins a read of the table and returns at once. When the read has ended, `done` runs on the
  // windows' thread, unless another call came first; the Load that `done` makes then gives that
  // read's result at once, failure included.
  void ReadAhead(std::function<void()> done);

  // The session is ending and the windows may be gone with it: from now on a call waits
  // without an event loop, for at most the patience all the same.
  void WaitWithoutWindows();

 private:
  struct Shared;
  struct Call;
  // Runs on the store's thread; what it returns is the call's result.
  using Work = std::function<StoreResult(ChampionsStorage& store, Shared& shared, Call& call)>;
  std::shared_ptr<Call> Begin(Work work);
  // Waits for `call` to end, as Load says; false when it was given up.
  bool Wait(const std::shared_ptr<Call>& call);
  // Waits for `call` and takes its result, or gives it up: then the failure that says so.
  StoreResult Finish(const std::shared_ptr<Call>& call, bool update);
  // On the windows' thread: a call has ended.
  void CallEnded();

  std::shared_ptr<Shared> shared_;
  // The windows' thread only.
  std::shared_ptr<Call> ahead_;  // the read of ReadAhead until a Load takes it
  std::function<void()> aheadDone_;
  bool delivering_ = false;  // aheadDone_ runs
  std::uint64_t calls_ = 0;
  struct Waiting;
  Waiting* waiting_ = nullptr;  // the event loop of the call waited for, if any
  bool withoutWindows_ = false;
  std::unique_ptr<QSocketNotifier> ended_;  // tells the windows' thread that a call has ended
  const std::chrono::milliseconds patience_;
  const std::filesystem::path file_;
};

}  // namespace fifteen
