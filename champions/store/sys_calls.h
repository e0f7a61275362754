// The one list of the system calls the champions file store makes: each entry is its result, its
// name, its parameters, the arguments passed on and the real call behind it. The game's calls
// (sys.h), the fault tests' table (sys_faults.h) and that table's real entries (sys_faults.cpp)
// are all made from this list, so a call added here is at once a call a test can break.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <thread>

namespace fifteen::sys::real {

// The few entries that are not one plain call.
inline int fcntl_lock(int fd, int command, struct flock* lock) {
  return ::fcntl(fd, command, lock);
}
inline std::chrono::steady_clock::time_point now() {
  return std::chrono::steady_clock::now();
}
inline void sleep(std::chrono::milliseconds pause) {
  std::this_thread::sleep_for(pause);
}
// How long one call of the store may take before its caller is told, in real time.
inline std::chrono::milliseconds patience() {
  return std::chrono::seconds(10);
}

}  // namespace fifteen::sys::real

// X(result, name, (parameters), (arguments), real call)
#define FIFTEEN_STORE_SYSTEM_CALLS(X)                                                              \
  X(int, openat, (int dir, const char* name, int flags, mode_t mode), (dir, name, flags, mode),    \
    ::openat)                                                                                      \
  X(int, close, (int fd), (fd), ::close)                                                           \
  X(ssize_t, read, (int fd, void* buffer, std::size_t size), (fd, buffer, size), ::read)           \
  X(ssize_t, write, (int fd, const void* buffer, std::size_t size), (fd, buffer, size), ::write)   \
  X(off_t, lseek, (int fd, off_t offset, int whence), (fd, offset, whence), ::lseek)               \
  X(int, fstat, (int fd, struct stat* info), (fd, info), ::fstat)                                  \
  X(int, fstatat, (int dir, const char* name, struct stat* info, int flags),                       \
    (dir, name, info, flags), ::fstatat)                                                           \
  X(int, faccessat, (int dir, const char* name, int mode, int flags), (dir, name, mode, flags),    \
    ::faccessat)                                                                                   \
  X(ssize_t, readlinkat, (int dir, const char* name, char* buffer, std::size_t size),              \
    (dir, name, buffer, size), ::readlinkat)                                                       \
  X(int, fsync, (int fd), (fd), ::fsync)                                                           \
  X(int, ftruncate, (int fd, off_t size), (fd, size), ::ftruncate)                                 \
  X(int, fallocate, (int fd, int mode, off_t offset, off_t size), (fd, mode, offset, size),        \
    ::fallocate)                                                                                   \
  X(int, flock, (int fd, int how), (fd, how), ::flock)                                             \
  X(int, fcntl_lock, (int fd, int command, struct flock* lock), (fd, command, lock),               \
    real::fcntl_lock)                                                                              \
  X(int, renameat, (int fromDir, const char* from, int toDir, const char* to),                     \
    (fromDir, from, toDir, to), ::renameat)                                                        \
  X(int, linkat, (int fromDir, const char* from, int toDir, const char* to, int flags),            \
    (fromDir, from, toDir, to, flags), ::linkat)                                                   \
  X(int, unlinkat, (int dir, const char* name, int flags), (dir, name, flags), ::unlinkat)         \
  X(int, fchmod, (int fd, mode_t mode), (fd, mode), ::fchmod)                                      \
  X(int, fchown, (int fd, uid_t uid, gid_t gid), (fd, uid, gid), ::fchown)                         \
  X(ssize_t, flistxattr, (int fd, char* names, std::size_t size), (fd, names, size), ::flistxattr) \
  X(ssize_t, fgetxattr, (int fd, const char* name, void* value, std::size_t size),                 \
    (fd, name, value, size), ::fgetxattr)                                                          \
  X(int, fsetxattr, (int fd, const char* name, const void* value, std::size_t size, int flags),    \
    (fd, name, value, size, flags), ::fsetxattr)                                                   \
  X(ssize_t, getrandom, (void* buffer, std::size_t size, unsigned flags), (buffer, size, flags),   \
    ::getrandom)                                                                                   \
  X(uid_t, geteuid, (), (), ::geteuid)                                                             \
  X(DIR*, fdopendir, (int fd), (fd), ::fdopendir)                                                  \
  X(dirent*, readdir, (DIR * listing), (listing), ::readdir)                                       \
  X(int, closedir, (DIR * listing), (listing), ::closedir)                                         \
  X(std::chrono::steady_clock::time_point, now, (), (), real::now)                                 \
  X(void, sleep, (std::chrono::milliseconds pause), (pause), real::sleep)                          \
  X(std::chrono::milliseconds, patience, (), (), real::patience)
