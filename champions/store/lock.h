// The lock every copy of the game takes on the champions file: flock(), or where the file system
// has none (some network and FUSE file systems), the open file description locks of fcntl(),
// which the kernel keeps per open file just as flock() does.
#pragma once

#include <sys/stat.h>

#include <optional>

#include "champions/store/build.h"
#include "champions/store/messages.h"

namespace fifteen::store_detail {
FIFTEEN_STORE_BUILD_BEGIN

// OthersHold: the lock could not be had because only processes of other users hold one on the
// file (a neighbour who may read the player's file may lock it, and for ever): the player's own
// copies are then kept apart as where no lock works, by reading the file back.
enum class LockKind { Flock, OpenFileDescription, None, OthersHold };

// One try without waiting: the lock taken (and of which kind), or nullopt while another open
// file holds a lock that conflicts. LockKind::None: no lock works on this file at all.
std::optional<LockKind> TryLock(int fd, bool exclusive);

// Who holds a lock on the open file `fd` that `info` describes, as far as /proc/locks tells;
// nullopt when no holder can be seen (a lock of another machine, or one without a process).
std::optional<store_text::LockHolder> LockHolderOf(int fd, const struct stat& info);

// Whether every lock /proc/locks shows on the open file `fd` is held by a running process of
// another user than the player. False when a holder cannot be seen (another machine's lock, a
// process that has ended while its lock lives on elsewhere, another user's process hidden by
// /proc's hidepid): such a lock is waited for as a lock of the player's own copy.
bool HeldOnlyByOthers(int fd, const struct stat& info);

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen::store_detail
