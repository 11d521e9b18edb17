/*
 * Turns VANTORIX_HOME and the executable's path into the operator's and the program's folders:
 * chooseHome checks a named folder with stat and access, executableFolder cuts a path at its last
 * '/', and workOutHome combines the two, returning only the fault when VANTORIX_HOME is unusable.
 */
#include "platform/program_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/visible_text.h"

namespace vx {

HomeChoice chooseHome(const std::optional<std::string>& value) {
  HomeChoice choice;
  if (!value || value->empty()) return choice;
  const std::string& folder = *value;
  const std::string named = "VANTORIX_HOME " + visibleText(folder) + ": ";
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    // Kept at once, since building the message strings may change errno.
    const int error = errno;
    choice.fault = named + (error == ENOENT ? "no such folder" : error == ENOTDIR ? "not a folder" : std::strerror(error));
  } else if (!S_ISDIR(info.st_mode)) {
    choice.fault = named + "not a folder";
  } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    choice.fault = named + "cannot be written (" + std::strerror(errno) + ")";
  } else {
    // The '/' is added only when missing, so "/srv/vx" and "/srv/vx/" both give "/srv/vx/".
    choice.folder = folder.back() == '/' ? folder : folder + '/';
  }
  return choice;
}

std::string executableFolder(const std::string& executablePath) {
  const std::size_t slash = executablePath.rfind('/');
  return slash == std::string::npos ? std::string() : executablePath.substr(0, slash + 1);
}

namespace {
bool regularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

ProgramHome workOutHome(const std::optional<std::string>& vantorixHome, const std::string& executablePath) {
  ProgramHome home;
  const HomeChoice choice = chooseHome(vantorixHome);
  if (!choice.fault.empty()) {
    home.fault = choice.fault;
    return home;
  }
  const std::string executables = executableFolder(executablePath);
  // A bare name such as "vantorix" has no folder and gives "./".
  const std::string programs = !executables.empty() && regularFile(executablePath) ? executables : "./";
  home.operatorFolder = choice.folder.empty() ? programs : choice.folder;
  // The program's files move to VANTORIX_HOME only when VANTORIX.MNU is a regular file there;
  // otherwise they stay with the executable while the operator's files move.
  home.programFolder = !choice.folder.empty() && regularFile(choice.folder + "VANTORIX.MNU") ? choice.folder : programs;
  return home;
}

}  // namespace vx
