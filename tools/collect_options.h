#pragma once
// vxcollect's command line.
#include <string>
#include <vector>

namespace vx::collect {

struct Options {
  std::string config;
  std::string out;
  int everySeconds = 5;
  bool once = false;
  bool help = false;
  bool version = false;
  std::string fault;  // one line when the command line is wrong
};

Options parseOptions(const std::vector<std::string>& args);
extern const char* const kUsage;

}  // namespace vx::collect
