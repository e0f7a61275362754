// The fault tests' table of the store's system calls (only in the store built for them): each
// entry starts as the real call, and a test replaces the ones it breaks. SystemCalls::Real() is
// the untouched table; Calls() is the one the store calls through.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>

namespace fifteen::sys {

struct SystemCalls {
  std::function<int(int dir, const char* name, int flags, mode_t mode)> openat;
  std::function<int(int fd)> close;
  std::function<ssize_t(int fd, void* buffer, std::size_t size)> read;
  std::function<ssize_t(int fd, const void* buffer, std::size_t size)> write;
  std::function<off_t(int fd, off_t offset, int whence)> lseek;
  std::function<int(int fd, struct stat* info)> fstat;
  std::function<int(int dir, const char* name, struct stat* info, int flags)> fstatat;
  std::function<int(int dir, const char* name, int mode, int flags)> faccessat;
  std::function<ssize_t(int dir, const char* name, char* buffer, std::size_t size)> readlinkat;
  std::function<int(int fd)> fsync;
  std::function<int(int fd, off_t size)> ftruncate;
  std::function<int(int fd, int mode, off_t offset, off_t size)> fallocate;
  std::function<int(int fd, int how)> flock;
  std::function<int(int fd, int command, struct flock* lock)> fcntl_lock;
  std::function<int(int fromDir, const char* from, int toDir, const char* to)> renameat;
  std::function<int(int fromDir, const char* from, int toDir, const char* to, int flags)> linkat;
  std::function<int(int dir, const char* name, int flags)> unlinkat;
  std::function<int(int fd, mode_t mode)> fchmod;
  std::function<int(int fd, uid_t uid, gid_t gid)> fchown;
  std::function<ssize_t(int fd, char* names, std::size_t size)> flistxattr;
  std::function<ssize_t(int fd, const char* name, void* value, std::size_t size)> fgetxattr;
  std::function<int(int fd, const char* name, const void* value, std::size_t size, int flags)>
      fsetxattr;
  std::function<ssize_t(void* buffer, std::size_t size, unsigned flags)> getrandom;
  std::function<uid_t()> geteuid;
  std::function<DIR*(int fd)> fdopendir;
  std::function<dirent*(DIR* listing)> readdir;
  std::function<int(DIR* listing)> closedir;
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds pause)> sleep;

  static SystemCalls Real();
};

// The table the store calls through; a test changes it and puts SystemCalls::Real() back.
SystemCalls& Calls();

}  // namespace fifteen::sys
