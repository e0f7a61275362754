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

enum class LockKind { Flock, OpenFileDescription, None };

// One try without waiting: the lock taken (and of which kind), or nullopt while another open
// file holds a lock that conflicts. LockKind::None: no lock works on this file at all.
std::optional<LockKind> TryLock(int fd, bool exclusive);

// Who holds a lock on the open file `fd` that `info` describes, as far as /proc/locks tells;
// nullopt when no holder can be seen (a lock of another machine, or one without a process).
std::optional<store_text::LockHolder> LockHolderOf(int fd, const struct stat& info);

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen::store_detail
