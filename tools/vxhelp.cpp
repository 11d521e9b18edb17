// vxhelp: compiles the readable help source into the one-file screen file, or dumps a screen file as source.
//   vxhelp SOURCE -o FILE
//   vxhelp SOURCE --menu VANTORIX.MNU --dir FOLDER   the file named by the menu file, in FOLDER
//   vxhelp --dump FILE [-o SOURCE]
#include <cstdio>
#include <optional>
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

struct Arguments {
  std::string input, output, menu, folder;
  bool dump = false;
};

// The command line; nothing when it is not one of the three forms.
std::optional<Arguments> parseArguments(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dump") a.dump = true;
    else if (arg == "-o" && i + 1 < argc) a.output = argv[++i];
    else if (arg == "--menu" && i + 1 < argc) a.menu = argv[++i];
    else if (arg == "--dir" && i + 1 < argc) a.folder = argv[++i];
    else if (!arg.empty() && arg[0] != '-' && a.input.empty()) a.input = arg;
    else return std::nullopt;
  }
  if (a.input.empty()) return std::nullopt;
  if (!a.dump && a.output.empty() && (a.menu.empty() || a.folder.empty())) return std::nullopt;
  return a;
}

// Writes the screen file back as source, to `output` or standard output.
int dump(const std::string& input, const std::vector<std::uint8_t>& bytes, const std::string& output) {
  const vx::tools::HelpDumpResult dumped = vx::tools::dumpHelpFile(bytes);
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

// The screen file's path in `folder`: its name is the text of menu 0, entry 2 of the menu file. Nothing, after
// one line saying why, when the menu file names none.
std::optional<std::string> screenFileNamedBy(const std::string& menu, const std::string& folder) {
  const vx::tools::FileRead menuRead = vx::tools::readFileBytes(menu);
  if (!menuRead.bytes) {
    std::fprintf(stderr, "vxhelp: cannot read %s: %s\n", menu.c_str(), menuRead.reason.c_str());
    return std::nullopt;
  }
  const vx::MenuFileResult decoded = vx::decodeMenuFile(*menuRead.bytes);
  if (!decoded.image || decoded.image->menus[0].entries.size() < 3) {
    std::fprintf(stderr, "vxhelp: %s does not name a help file (menu 0, entry 2)\n", menu.c_str());
    return std::nullopt;
  }
  // As the program forms it: the first 12 characters, blanks trimmed.
  std::string name = vx::trimRight(vx::padRight(decoded.image->menus[0].entries[2].text, 12));
  name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
  if (name.empty() || name.find_first_of("/\\") != std::string::npos) {
    std::fprintf(stderr, "vxhelp: the help file name '%s' in %s is not a plain file name\n", name.c_str(),
                 menu.c_str());
    return std::nullopt;
  }
  return folder + "/" + name;
}

// Compiles the source into the screen file at `output`.
int compile(const std::string& input, const std::vector<std::uint8_t>& bytes, const std::string& output) {
  const vx::tools::HelpSourceResult compiled =
      vx::tools::compileHelpSource(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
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

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> args = parseArguments(argc, argv);
  if (!args) return usage();
  const vx::tools::FileRead read = vx::tools::readFileBytes(args->input);
  if (!read.bytes) {
    std::fprintf(stderr, "vxhelp: cannot read %s: %s\n", args->input.c_str(), read.reason.c_str());
    return 1;
  }
  if (args->dump) return dump(args->input, *read.bytes, args->output);
  std::string output = args->output;
  if (output.empty()) {
    const std::optional<std::string> named = screenFileNamedBy(args->menu, args->folder);
    if (!named) return 1;
    output = *named;
  }
  return compile(args->input, *read.bytes, output);
}
