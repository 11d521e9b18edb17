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
  // folder and, where the system tells it, that program's process id. A folder in which the lock file cannot
  // be opened (read-only) is used without a lock.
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
