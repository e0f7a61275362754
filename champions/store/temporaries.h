// The temporary files of a save that replaces the champions file whole. Each gets a name no one
// can guess in advance (".toppop.res.tmp-" and 16 random hex digits), holds a shared lock for as
// long as its save runs, and so can be told apart from one a killed save left behind.
#pragma once

#include <cstddef>
#include <string>

#include "champions/store/build.h"
#include "champions/store/io.h"

namespace fifteen::store_detail {
FIFTEEN_STORE_BUILD_BEGIN

// A fresh name for a temporary file beside `fileName`.
std::string TemporaryName(const std::string& fileName);

// Whether `name` is one TemporaryName(fileName) could give.
bool IsTemporaryName(const std::string& name, const std::string& fileName);

// How much one sweep does at most: entries of the folder read, names like the game's
// temporaries looked at, and files of the player's among them opened to be removed. A killed
// save leaves one file, which a later save removes unless the folder holds more than this
// (a hidden file is then left, never another's removed).
inline constexpr int kSweepEntries = 10000;
inline constexpr int kSweepLooks = 64;
inline constexpr std::size_t kSweepRemovals = 8;

// Removes from the folder `dir` what killed saves of `fileName` left: regular files of the
// player with one name, named as the game names its temporaries, whose lock no running save
// holds. Nothing is removed where the file system has no lock at all: a running save could not
// be told from a dead one. Reads no more than kSweepEntries entries, looks at no more than
// kSweepLooks such names and opens no more than kSweepRemovals files.
void RemoveStaleTemporaries(int dir, const std::string& fileName);

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen::store_detail
