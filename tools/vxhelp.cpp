// vxhelp: compiles the readable help source into the one-file screen file, or dumps a screen file as source.
//   vxhelp SOURCE -o FILE
//   vxhelp SOURCE --menu VANTORIX.MNU --dir FOLDER   the file named by the menu file, in FOLDER
//   vxhelp --dump FILE [-o SOURCE]
#include <cstdio>
#include <string>
#include <string_view>

#include "common/records.h"
#include "menus/menu_file.h"
#include "tools/help_source.h"
#include "tools/tool_files.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vxhelp SOURCE -o SCREENFILE                    compile a help source\n"
               "       vxhelp SOURCE --menu MENUFILE --dir FOLDER      compile into the file the menu names\n"
               "       vxhelp --dump SCREENFILE [-o SOURCE]            write a screen file back as source\n");
  return 2;
}

bool writeText(const std::string& path, const std::string& text) {
  return vx::tools::writeFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, menu, folder;
  bool dump = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dump") dump = true;
    else if (arg == "-o" && i + 1 < argc) output = argv[++i];
    else if (arg == "--menu" && i + 1 < argc) menu = argv[++i];
    else if (arg == "--dir" && i + 1 < argc) folder = argv[++i];
    else if (!arg.empty() && arg[0] != '-' && input.empty()) input = arg;
    else return usage();
  }
  if (input.empty()) return usage();

  const vx::tools::FileRead read = vx::tools::readFileBytes(input);
  if (!read.bytes) {
    std::fprintf(stderr, "vxhelp: cannot read %s: %s\n", input.c_str(), read.reason.c_str());
    return 1;
  }
  const std::vector<std::uint8_t>* bytes = &*read.bytes;
  if (dump) {
    const vx::tools::HelpDumpResult dumped = vx::tools::dumpHelpFile(*bytes);
    if (!dumped.fault.empty()) {
      std::fprintf(stderr, "vxhelp: %s: %s\n", input.c_str(), dumped.fault.c_str());
      return 1;
    }
    if (output.empty()) {
      std::fwrite(dumped.text.data(), 1, dumped.text.size(), stdout);
      return 0;
    }
    if (!writeText(output, dumped.text)) {
      std::fprintf(stderr, "vxhelp: cannot write %s\n", output.c_str());
      return 1;
    }
    return 0;
  }

  if (output.empty()) {
    // The screen file's name is the text of menu 0, entry 2 of the menu file.
    if (menu.empty() || folder.empty()) return usage();
    const vx::tools::FileRead menuRead = vx::tools::readFileBytes(menu);
    if (!menuRead.bytes) {
      std::fprintf(stderr, "vxhelp: cannot read %s: %s\n", menu.c_str(), menuRead.reason.c_str());
      return 1;
    }
    const vx::MenuFileResult decoded = vx::decodeMenuFile(*menuRead.bytes);
    if (!decoded.image || decoded.image->menus[0].entries.size() < 3) {
      std::fprintf(stderr, "vxhelp: %s does not name a help file (menu 0, entry 2)\n", menu.c_str());
      return 1;
    }
    // As the program forms it: the first 12 characters, blanks trimmed.
    std::string name = vx::trimRight(vx::padRight(decoded.image->menus[0].entries[2].text, 12));
    name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) {
      std::fprintf(stderr, "vxhelp: the help file name '%s' in %s is not a plain file name\n", name.c_str(),
                   menu.c_str());
      return 1;
    }
    output = folder + "/" + name;
  }

  const vx::tools::HelpSourceResult compiled =
      vx::tools::compileHelpSource(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!compiled.ok()) {
    for (const std::string& fault : compiled.faults) std::fprintf(stderr, "%s: %s\n", input.c_str(), fault.c_str());
    return 1;
  }
  if (!vx::tools::writeFileBytes(output, compiled.file)) {
    std::fprintf(stderr, "vxhelp: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
