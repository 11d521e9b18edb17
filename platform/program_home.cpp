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
    const int error = errno;
    choice.fault = named + (error == ENOENT ? "no such folder" : error == ENOTDIR ? "not a folder" : std::strerror(error));
  } else if (!S_ISDIR(info.st_mode)) {
    choice.fault = named + "not a folder";
  } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    choice.fault = named + "cannot be written (" + std::strerror(errno) + ")";
  } else {
    choice.folder = folder.back() == '/' ? folder : folder + '/';
  }
  return choice;
}

std::string executableFolder(const std::string& executablePath) {
  const std::size_t slash = executablePath.rfind('/');
  return slash == std::string::npos ? std::string() : executablePath.substr(0, slash + 1);
}

}  // namespace vx
