#pragma once
// The folder the program keeps its files in (settings, sensors, recordings, the menu and help files): the one
// VANTORIX_HOME names, or, when it is unset or empty, the folder of the executable.
#include <optional>
#include <string>

namespace vx {

struct HomeChoice {
  std::string folder;  // the folder named, ending in '/'; empty: the executable's folder
  std::string fault;   // one line naming the folder and why it cannot be used; empty when it can
};

// value: VANTORIX_HOME as the environment holds it (nullopt: unset). A named folder must exist, be a folder
// and let this user create files in it.
HomeChoice chooseHome(const std::optional<std::string>& value);

// The folder of an executable's path, up to and including its last '/'; empty when the path holds none.
std::string executableFolder(const std::string& executablePath);

}  // namespace vx
