// The two ways a save writes the champions file: a new file renamed over the old one, or, where
// that cannot be done, the old file rewritten in place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "champions/store/build.h"
#include "champions/store/open.h"

namespace fifteen::store_detail {
FIFTEEN_STORE_BUILD_BEGIN

// One page: a kill cannot split a write within it, so a rewrite in place of a table up to this
// size reads as the old table or the new one after any kill; a longer one may not.
inline constexpr std::size_t kWholeWriteBytes = 4096;

// Replaces the locked file whole with `content`: a temporary file beside it, with the old one's
// owner, permissions (never wider) and extended attributes (its ACL among them), flushed to disk
// and renamed over it. Returns the refusal to say if this fails where the file itself may still
// be written (the folder refuses new files or renames, the name is a mount point of its own,
// the attributes cannot be carried over); then nothing has changed and the file is to be
// rewritten in place. Throws ChampionsError for any other failure, leaving the old file.
std::optional<std::string> ReplaceWhole(const std::filesystem::path& file, Locked& locked,
                                        const std::string& content);

// Rewrites the locked file in place, never emptying it first; on a failure it puts the old bytes
// back. `refusal` is why the file was not replaced whole. Returns whether the table was longer
// than kWholeWriteBytes (a kill could then have torn it). Throws ChampionsError.
bool RewriteInPlace(const std::filesystem::path& file, Locked& locked, const std::string& content,
                    const std::string& refusal);

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen::store_detail
