// Every system call the champions file store makes, under one name each. The game's own build
// maps each name straight onto the call; the fault tests build the same store a second time
// (FIFTEEN_STORE_FAULTS) with each name going through a table they may change, so that any call
// can be made to fail at a chosen moment without the game carrying a single hook.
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

#ifdef FIFTEEN_STORE_FAULTS
#include "champions/store/sys_faults.h"
#endif

namespace fifteen::sys {

#ifdef FIFTEEN_STORE_FAULTS

// Wraps each call the store makes in two sets of inline functions with the same names and
// signatures, so that code such as ReplaceWhole compiles unchanged whichever set the preprocessor
// picks. This first set looks the table up through Calls() every time, so a replaced entry takes
// effect from the very next call. Results pass through raw: nothing is retried or translated, and
// callers read errno straight after a failure. A call added here needs its twin in the other set,
// a field in SystemCalls and an entry in SystemCalls::Real().
inline int openat(int dir, const char* name, int flags, mode_t mode) {
  return Calls().openat(dir, name, flags, mode);
}
inline int close(int fd) {
  return Calls().close(fd);
}
inline ssize_t read(int fd, void* buffer, std::size_t size) {
  return Calls().read(fd, buffer, size);
}
// May report fewer bytes than `size`; the short count goes back to the caller as it is, so a table
// entry can also imitate a partly written file.
inline ssize_t write(int fd, const void* buffer, std::size_t size) {
  return Calls().write(fd, buffer, size);
}
inline off_t lseek(int fd, off_t offset, int whence) {
  return Calls().lseek(fd, offset, whence);
}
inline int fstat(int fd, struct stat* info) {
  return Calls().fstat(fd, info);
}
inline int fstatat(int dir, const char* name, struct stat* info, int flags) {
  return Calls().fstatat(dir, name, info, flags);
}
inline int faccessat(int dir, const char* name, int mode, int flags) {
  return Calls().faccessat(dir, name, mode, flags);
}
inline ssize_t readlinkat(int dir, const char* name, char* buffer, std::size_t size) {
  return Calls().readlinkat(dir, name, buffer, size);
}
inline int fsync(int fd) {
  return Calls().fsync(fd);
}
inline int ftruncate(int fd, off_t size) {
  return Calls().ftruncate(fd, size);
}
// RewriteInPlace stops only on ENOSPC or EDQUOT from this; with any other error it goes on and
// writes without reserved room.
inline int fallocate(int fd, int mode, off_t offset, off_t size) {
  return Calls().fallocate(fd, mode, offset, size);
}
inline int flock(int fd, int how) {
  return Calls().flock(fd, how);
}
inline int fcntl_lock(int fd, int command, struct flock* lock) {
  return Calls().fcntl_lock(fd, command, lock);
}
inline int renameat(int fromDir, const char* from, int toDir, const char* to) {
  return Calls().renameat(fromDir, from, toDir, to);
}
// Name() tries this in two ways: through /proc/self/fd with AT_SYMLINK_FOLLOW, then, on ENOENT,
// with an empty path and AT_EMPTY_PATH. Failing the first with ENOENT is how the second is
// reached.
inline int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  return Calls().linkat(fromDir, from, toDir, to, flags);
}
inline int unlinkat(int dir, const char* name, int flags) {
  return Calls().unlinkat(dir, name, flags);
}
inline int fchmod(int fd, mode_t mode) {
  return Calls().fchmod(fd, mode);
}
inline int fchown(int fd, uid_t uid, gid_t gid) {
  return Calls().fchown(fd, uid, gid);
}
// With size 0 it only reports the room needed. Names come back each ended by a zero byte: "user.a"
// and "user.bc" take 7 + 8 = 15 bytes, and CopyAttributes steps from 0 to 7 to 15.
inline ssize_t flistxattr(int fd, char* names, std::size_t size) {
  return Calls().flistxattr(fd, names, size);
}
inline ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) {
  return Calls().fgetxattr(fd, name, value, size);
}
inline int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  return Calls().fsetxattr(fd, name, value, size, flags);
}
inline ssize_t getrandom(void* buffer, std::size_t size, unsigned flags) {
  return Calls().getrandom(buffer, size, flags);
}
// Being in the table, the user can be changed without changing the process, which reaches both
// branches of TakeOver: owner or root, and anyone else.
inline uid_t geteuid() {
  return Calls().geteuid();
}
inline DIR* fdopendir(int fd) {
  return Calls().fdopendir(fd);
}
inline dirent* readdir(DIR* listing) {
  return Calls().readdir(listing);
}
inline int closedir(DIR* listing) {
  return Calls().closedir(listing);
}
// Time goes through the table too, so waits can be tested against a clock that the test moves
// itself.
inline std::chrono::steady_clock::time_point Now() {
  return Calls().now();
}
inline void SleepFor(std::chrono::milliseconds pause) {
  Calls().sleep(pause);
}

#else

// The leading :: is needed in this whole set: without it the name would find the wrapper itself
// and call it without end. `mode` is passed every time, and the system ignores it unless the flags
// can create a file.
inline int openat(int dir, const char* name, int flags, mode_t mode) {
  return ::openat(dir, name, flags, mode);
}
inline int close(int fd) {
  return ::close(fd);
}
inline ssize_t read(int fd, void* buffer, std::size_t size) {
  return ::read(fd, buffer, size);
}
inline ssize_t write(int fd, const void* buffer, std::size_t size) {
  return ::write(fd, buffer, size);
}
inline off_t lseek(int fd, off_t offset, int whence) {
  return ::lseek(fd, offset, whence);
}
inline int fstat(int fd, struct stat* info) {
  return ::fstat(fd, info);
}
inline int fstatat(int dir, const char* name, struct stat* info, int flags) {
  return ::fstatat(dir, name, info, flags);
}
inline int faccessat(int dir, const char* name, int mode, int flags) {
  return ::faccessat(dir, name, mode, flags);
}
inline ssize_t readlinkat(int dir, const char* name, char* buffer, std::size_t size) {
  return ::readlinkat(dir, name, buffer, size);
}
inline int fsync(int fd) {
  return ::fsync(fd);
}
inline int ftruncate(int fd, off_t size) {
  return ::ftruncate(fd, size);
}
inline int fallocate(int fd, int mode, off_t offset, off_t size) {
  return ::fallocate(fd, mode, offset, size);
}
inline int flock(int fd, int how) {
  return ::flock(fd, how);
}
// A name of its own and a fixed third parameter, because ::fcntl is variadic; only commands that
// take a struct flock pointer fit here.
inline int fcntl_lock(int fd, int command, struct flock* lock) {
  return ::fcntl(fd, command, lock);
}
// Within one file system the new name is replaced atomically: another process opening it finds the
// old file or the new one, not a gap.
inline int renameat(int fromDir, const char* from, int toDir, const char* to) {
  return ::renameat(fromDir, from, toDir, to);
}
inline int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  return ::linkat(fromDir, from, toDir, to, flags);
}
inline int unlinkat(int dir, const char* name, int flags) {
  return ::unlinkat(dir, name, flags);
}
inline int fchmod(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}
inline int fchown(int fd, uid_t uid, gid_t gid) {
  return ::fchown(fd, uid, gid);
}
inline ssize_t flistxattr(int fd, char* names, std::size_t size) {
  return ::flistxattr(fd, names, size);
}
inline ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) {
  return ::fgetxattr(fd, name, value, size);
}
inline int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  return ::fsetxattr(fd, name, value, size, flags);
}
// May return fewer bytes than asked for; TemporaryName takes anything but the full 8 as a failure
// and falls back on the clock.
inline ssize_t getrandom(void* buffer, std::size_t size, unsigned flags) {
  return ::getrandom(buffer, size, flags);
}
inline uid_t geteuid() {
  return ::geteuid();
}
// On success the listing owns the descriptor, and closedir() closes it; the caller must not close
// it as well.
inline DIR* fdopendir(int fd) {
  return ::fdopendir(fd);
}
inline dirent* readdir(DIR* listing) {
  return ::readdir(listing);
}
inline int closedir(DIR* listing) {
  return ::closedir(listing);
}
// The steady clock does not jump when the system time is set, so differences between two readings
// stay meaningful.
inline std::chrono::steady_clock::time_point Now() {
  return std::chrono::steady_clock::now();
}
inline void SleepFor(std::chrono::milliseconds pause) {
  std::this_thread::sleep_for(pause);
}

#endif

}  // namespace fifteen::sys
