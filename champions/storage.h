// Where the champions table keeps its file: the table asks only for these three things, so the
// same rules run over the file on disk and over the bytes a browser keeps.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "champions/format.h"
#include "champions/outcome.h"
#include "champions/store/messages.h"

namespace fifteen {

// What a call on a store gives back: the table and what became of the call.
struct [[nodiscard]] StoreResult {
  // Load: the table read, on a failure the whole pairs read before it. Update: the table stored,
  // empty on a failure.
  ChampionList entries;
  ChampionsOutcome outcome;
};

class ChampionsStorage {
 public:
  virtual ~ChampionsStorage() = default;

  // The file's name as the player's messages give it.
  virtual const std::filesystem::path& File() const = 0;
  // The file as a message of the table names it: its full path (store_text::FullPath), unless
  // the store has no paths. Each store says it, so a store without paths (the page's) links no
  // path handling.
  virtual std::string ShownName() const = 0;

  // Reads the table by the file's rules.
  virtual StoreResult Load() = 0;

  // One change as one transaction: hands what is stored now to `change`, stores what it returns
  // and returns it. Nothing is stored when it fails.
  virtual StoreResult Update(const std::function<ChampionList(ChampionList stored)>& change) = 0;

  // What the player should be told once about the store although nothing failed (UTF-8), then
  // empty until there is something new to tell.
  virtual std::string TakeNotice() { return {}; }
};

}  // namespace fifteen
