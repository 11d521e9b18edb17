#include "platform/folder_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
  const std::string path = folder + kFolderLockFile;
  // Closed on exec: no command the program starts holds the lock beyond it. A link at the name is not followed,
  // and a FIFO or a device there never makes the program wait.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd_ < 0) return;
  struct flock lock = wholeFile();
  int r;
  do {
    r = ::fcntl(fd_, F_SETLK, &lock);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return;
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
