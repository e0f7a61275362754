// The store of toppop.res: the file on disk behind the champions table. Every copy of the game
// takes the file's lock before it reads or writes, so a change made by one copy is never undone
// by another.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "champions/error.h"
#include "champions/format.h"
#include "champions/storage.h"
#include "champions/store/build.h"

namespace fifteen {
namespace store_detail {
FIFTEEN_STORE_BUILD_BEGIN
// What happened during a save that the player is to be told once, though nothing failed.
struct Notes {
  bool longInPlace = false;
  bool othersHold = false;
  bool noLock = false;
};
FIFTEEN_STORE_BUILD_END
}  // namespace store_detail

FIFTEEN_STORE_BUILD_BEGIN

class ChampionsStore final : public ChampionsStorage {
 public:
  // `file` is resolved against the working directory at each access.
  explicit ChampionsStore(std::filesystem::path file = "toppop.res");

  const std::filesystem::path& File() const override { return file_; }
  std::string ShownName() const override { return store_text::FullPath(File()); }

  // Reads the table under a shared lock, up to the size the file had when it was opened (or the
  // tenth pair). A missing file is created empty; nothing else is ever written. Only a regular
  // file is read: a named pipe, a device, a directory, a loop of symbolic links or a link of
  // another user in a shared sticky folder is reported without being waited on or touched.
  // A failure's result holds the whole pairs read before it.
  StoreResult Load() override;

  // One change to the file as one transaction: takes the exclusive lock, reads the file again,
  // hands what is on disk now to `change`, writes what it returns and lets go of the lock.
  // Returns what was written. When the file cannot be read again or may not be written, nothing
  // is written.
  //
  // The new file replaces the old one whole (a temporary file beside it with the old one's
  // owner, permissions and extended attributes, flushed to disk, renamed over it; a symbolic
  // link stays and the file it leads to is replaced). A kill at any moment then leaves a file
  // that reads as the old table or the new one; a temporary file a kill leaves behind is removed
  // by a later save. Where the file cannot be replaced (the folder refuses, the file is a mount
  // of its own, has more than one name, or attributes that cannot be carried over), it is
  // rewritten in place without ever being emptied first: a kill then leaves the old or the new
  // table only for a table of up to 4 KiB (one page); a longer one may be left part new.
  //
  // Load and Update each wait for their file at most 10 s (the 5 s patience for another copy's
  // lock included): a file system that stops answering (a dead network share) makes them fail
  // with a message rather than hang. The calls they started are then left to end on their own,
  // touching nothing of the caller's; a save may still land in the file afterwards, and the
  // message says so. A call stuck for good in the kernel (a hard-mounted share that never comes
  // back) is beyond any program's reach: the game's window can still be closed, but its
  // process may not end until the share answers.
  //
  // Where no lock works on the file system, or only other users' processes hold the lock (so
  // that no neighbour who may read the file can hold off the player's saves), the save reads
  // the file back and makes its change again if another copy wrote over it meanwhile;
  // TakeNotice says so once. What `change` throws is thrown on, and nothing more is written.
  StoreResult Update(const std::function<ChampionList(ChampionList onDisk)>& change) override;

  std::string TakeNotice() override;

 private:
  // How long a call may take, in whole seconds, as the player's messages give it.
  static long Patience();
  void Tell(const store_detail::Notes& notes);

  std::filesystem::path file_;
  std::string notice_;
  bool toldNoLock_ = false;
  bool toldOthersHold_ = false;
  bool toldLongInPlace_ = false;
};

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen
