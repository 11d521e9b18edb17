#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/visible_text.h"

namespace vx {

namespace {

// A write lock on the whole file, as fcntl takes it.
struct flock wholeFile() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// Why the lock file cannot be opened, as the refusal line says it.
std::string openFault(const std::string& path, int error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return "it is a link";
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a plain file";
  }
  return std::strerror(error);
}

// The refusal of a folder whose lock cannot be taken.
std::string cannotLock(const std::string& folder, const std::string& reason) {
  return visibleText(folder) + " cannot be locked (" + kFolderLockFile + ": " + reason +
         "): one program per folder of files";
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
  const std::string path = folder + kFolderLockFile;
  // Closed on exec: no command the program starts holds the lock beyond it. A link at the name is not followed,
  // and a FIFO or a device there never makes the program wait. A lock file this user may read but not write (left
  // by another user in a shared folder, or in a read-only folder) locks as well.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  bool writable = true;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    const int writeError = errno;
    writable = false;
    fd_ = ::open(path.c_str(), O_RDONLY | kFlags);
    if (fd_ < 0 && errno == ENOENT) errno = writeError;  // no file, and none could be made
  }
  struct stat st {};
  std::string reason;
  if (fd_ < 0) {
    reason = openFault(path, errno);
  } else if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = "it is not a plain file";
  }
  if (!reason.empty()) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    fault_ = cannotLock(folder, reason);
    return;
  }
  // The kernel's whole-file lock needs no write access; with it, where the file can be written, a record lock
  // names the holding program's process to the next one.
  int r;
  do {
    r = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (r < 0 && errno == EINTR);
  if (r == 0 && writable) {
    struct flock lock = wholeFile();
    do {
      r = ::fcntl(fd_, F_SETLK, &lock);
    } while (r < 0 && errno == EINTR);
  }
  if (r == 0) return;
  if (errno != EWOULDBLOCK && errno != EAGAIN && errno != EACCES) {
    const std::string why = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    fault_ = cannotLock(folder, why);
    return;
  }
  // Held by another program: ask which one.
  struct flock holder = wholeFile();
  std::string who;
  if (::fcntl(fd_, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK && holder.l_pid > 0)
    who = " (process " + std::to_string(holder.l_pid) + ")";
  ::close(fd_);
  fd_ = -1;
  fault_ = visibleText(folder) + " is in use by another VANTORIX" + who +
           ": one program per folder of files (VANTORIX_HOME names another folder)";
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vx
