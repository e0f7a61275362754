// The store of toppop.res: opening, the checks for what is under the name, locking, reading, and
// replacing the file whole or rewriting it in place. Every copy of the game takes the file's lock
// before it reads or writes, so a change made by one copy is never undone by another.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "champions/error.h"
#include "champions/format.h"
#include "champions/storage.h"

namespace fifteen {

// The system calls the store makes on the file; the defaults are the real ones. Tests replace
// one of them to make a disk fill up or a directory refuse a new file at a chosen moment.
struct ChampionsFileCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, void* buffer, std::size_t size)> read;
  std::function<ssize_t(int fd, const void* buffer, std::size_t size)> write;
  std::function<int(int fd, struct stat* info)> fstat;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(const char* from, const char* to)> rename;

  static ChampionsFileCalls System();
};

class ChampionsStore final : public ChampionsStorage {
 public:
  // `file` is resolved against the working directory at each access; a call left empty in
  // `calls` is the real one.
  explicit ChampionsStore(std::filesystem::path file = "toppop.res", ChampionsFileCalls calls = {});

  const std::filesystem::path& File() const override { return file_; }

  // Reads the table under a shared lock. A missing file is created empty; nothing else is ever
  // written. Only a regular file is read: a named pipe, a device, a directory or a loop of
  // symbolic links is reported without being waited on or touched. Throws ChampionsError;
  // `entries` then holds the whole pairs read before the failure.
  void Load(ChampionList& entries) override;

  // One change to the file as one transaction: takes the exclusive lock, reads the file again,
  // hands what is on disk now to `change`, writes what it returns and lets go of the lock.
  // Returns what was written. When the file cannot be read again or may not be written, nothing
  // is written. The new file replaces the old one whole (a temporary file beside it, flushed to
  // disk, renamed over it; a symbolic link stays and its target is replaced); where the
  // directory refuses that but the file itself may be written, the file is rewritten in place,
  // without ever being emptied first. A kill at any moment leaves a file that reads as the old
  // table or the new one; a temporary file a kill leaves behind is removed by the next save.
  // Throws ChampionsError.
  ChampionList Update(const std::function<ChampionList(ChampionList onDisk)>& change) override;

 private:
  struct Locked;
  Locked OpenLocked(bool exclusive);
  void ReadAll(int fd, ChampionsReader& reader) const;
  void ReplaceWhole(Locked& file, const std::string& content);
  void RewriteInPlace(Locked& file, const std::string& content, const std::string& refusal);

  std::filesystem::path file_;
  ChampionsFileCalls calls_;
};

}  // namespace fifteen
