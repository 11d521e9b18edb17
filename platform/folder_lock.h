#pragma once
// One program per folder of files: a program that uses a folder holds a lock on the file VANTORIX.LCK in it for
// as long as it runs. The kernel holds the lock, not the file: it ends with the program however the program ends
// (a crash or SIGKILL included), and a file left behind locks nothing.
#include <string>

namespace vx {

inline constexpr const char* kFolderLockFile = "VANTORIX.LCK";

class FolderLock {
 public:
  // Takes the lock of folder (ending in '/'). When another program holds it, fault is one line naming the
  // folder and, where the system tells it, that program's process id. Where the lock cannot be taken for any
  // other reason (a folder, link or FIFO at its name, no permission, no inodes), fault is one line naming the
  // folder and the reason: the folder is never used without the lock.
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  const std::string& fault() const { return fault_; }

 private:
  int fd_ = -1;
  std::string fault_;
};

}  // namespace vx
