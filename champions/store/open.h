// Finding the champions file and opening it under its lock. The name is resolved once into the
// folder that really holds the file (kept open) and the file's own name in it; everything after
// works relative to that folder, so nothing swapped in under the name later can redirect a save.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "champions/store/build.h"
#include "champions/store/io.h"
#include "champions/store/lock.h"

namespace fifteen::store_detail {
FIFTEEN_STORE_BUILD_BEGIN

// How long a copy waits for another one to finish its save before it gives up.
inline constexpr auto kLockPatience = std::chrono::seconds(5);

// A folder others may write into: a sticky one, or one its group or everyone may write. There
// a name may be swapped by someone else at any moment, so a link is followed only if it is the
// player's or the folder owner's, and a file is written into only if it is theirs and has no
// other name.
inline bool SharedFolder(const struct stat& folder) {
  return (folder.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0;
}

// How often a file another machine replaced under an open descriptor (ESTALE) is opened again
// before that is told: a file system that answers so for ever still gets an answer.
inline constexpr int kStaleRounds = 5;

// Where the file is: its folder, open, and its name there, after every symbolic link.
struct Place {
  Fd dir;
  std::string name;
  std::filesystem::path dirPath;  // the folder as the player's messages name it
};

// Follows the symbolic links from `file` to the name that is not one (which may not exist yet),
// name by name along the whole path, never following one that sits in a shared folder and
// belongs to someone else (neither the player nor the folder's owner). Throws ChampionsError,
// naming `file`.
Place Resolve(const std::filesystem::path& file);

// The file, open and locked; the lock goes with the descriptor.
struct Locked {
  Place place;
  Fd fd;
  struct stat info {};   // after the lock was taken
  bool created = false;  // there was no file: this copy made an empty one
  LockKind lock = LockKind::None;
};

// Opens `file` for reading (shared lock) or for a change (exclusive lock, read and write),
// creating it empty if it is missing, and makes sure that after the lock the name still leads to
// the locked file. Throws ChampionsError.
Locked OpenLocked(const std::filesystem::path& file, bool exclusive);

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen::store_detail
