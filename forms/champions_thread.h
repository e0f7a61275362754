// The champions file's store on a thread of its own, so that a wait for the file's lock (up to
// its patience, a few seconds, while another program holds it) never stops the windows.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "champions/format.h"
#include "champions/storage.h"

namespace fifteen {

class ChampionsThread final : public ChampionsStorage {
 public:
  // Runs every call on `store` on its thread, one after the other.
  explicit ChampionsThread(std::unique_ptr<ChampionsStorage> store);
  // A read begun by ReadAhead that still waits for the lock is left to end on its own: the
  // game does not wait for a table it no longer needs.
  ~ChampionsThread() override;
  ChampionsThread(const ChampionsThread&) = delete;
  ChampionsThread& operator=(const ChampionsThread&) = delete;

  const std::filesystem::path& File() const override;

  // Called on the windows' thread, each waits for the store's thread in an event loop of its
  // own: the windows go on painting and the timers ticking, but no click or key is taken until
  // the call ends (they come afterwards). Throws what the store threw.
  void Load(ChampionList& entries) override;
  ChampionList Update(const std::function<ChampionList(ChampionList stored)>& change) override;

  // What the store has told since the last time; never waits.
  std::string TakeNotice() override;

  // Begins a read of the table and returns at once. When the read has ended, `done` runs on the
  // windows' thread, unless another call came first; the Load that `done` makes then gives that
  // read's result at once, failure included.
  void ReadAhead(std::function<void()> done);

 private:
  struct Shared;
  struct Ahead;
  void Run(std::function<void()> job);

  std::shared_ptr<Shared> shared_;
  std::shared_ptr<Ahead> ahead_;  // the result of ReadAhead until a Load takes it
  const std::filesystem::path file_;
};

}  // namespace fifteen
