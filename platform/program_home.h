#pragma once
// The two folders of the program's files, worked out once at start-up. The operator's files (settings, sensors,
// recordings, the folder lock) are kept in the folder VANTORIX_HOME names, or, when it is unset or empty, in the
// program's folder. The program's own files (the menu file and the help file it names) are read from
// VANTORIX_HOME when the menu file is there, else from the program's folder.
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

struct ProgramHome {
  std::string programFolder;   // the menu and help files, ending in '/'
  std::string operatorFolder;  // settings, sensors, recordings and the folder lock, ending in '/'
  std::string fault;           // VANTORIX_HOME cannot be used: one line naming it and why
};

// vantorixHome: VANTORIX_HOME as the environment holds it. The program's folder is the executable's when the
// executable is found there (a directory whose name holds a dot keeps its files), else the current one ("./").
ProgramHome workOutHome(const std::optional<std::string>& vantorixHome, const std::string& executablePath);

}  // namespace vx
