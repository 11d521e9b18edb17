// vxmenu: compiles the readable menu source into the binary menu file, or dumps a menu file as source.
//   vxmenu SOURCE -o VANTORIX.MNU
//   vxmenu --dump VANTORIX.MNU [-o SOURCE]
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/menu_source.h"
#include "tools/tool_files.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vxmenu SOURCE -o MENUFILE      compile a menu source\n"
               "       vxmenu --dump MENUFILE [-o SOURCE]  write a menu file back as source\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  bool dump = false;
  // Options may come in any order. The first argument without a dash is the source; a second one,
  // an unknown option, or -o with no name after it gives the usage and exit code 2.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dump") dump = true;
    else if (arg == "-o" && i + 1 < argc) output = argv[++i];
    else if (!arg.empty() && arg[0] != '-' && input.empty()) input = arg;
    else return usage();
  }
  // Compiling needs -o, while a dump without -o goes to standard output.
  if (input.empty() || (!dump && output.empty())) return usage();

  const vx::tools::FileRead read = vx::tools::readFileBytes(input);
  if (!read.bytes) {
    std::fprintf(stderr, "vxmenu: cannot read %s: %s\n", input.c_str(), read.reason.c_str());
    return 1;
  }
  // Points into read, which lives until main returns.
  const std::vector<std::uint8_t>* bytes = &*read.bytes;
  if (dump) {
    const vx::MenuFileResult decoded = vx::decodeMenuFile(*bytes);
    // A file that decodes to no menu image stops with the decoder's fault and exit code 1.
    if (!decoded.image) {
      std::fprintf(stderr, "vxmenu: %s is not a menu file: %s\n", input.c_str(), decoded.fault.c_str());
      return 1;
    }
    const std::string text = vx::tools::dumpMenuSource(*decoded.image);
    if (output.empty()) {
      std::fwrite(text.data(), 1, text.size(), stdout);
      return 0;
    }
    if (!vx::tools::writeFileBytes(output, std::vector<std::uint8_t>(text.begin(), text.end()))) {
      std::fprintf(stderr, "vxmenu: cannot write %s\n", output.c_str());
      return 1;
    }
    return 0;
  }

  const vx::tools::MenuSourceResult compiled =
      vx::tools::compileMenuSource(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  // Any fault stops the build before anything is written, and every fault is printed after the
  // source's name.
  if (!compiled.ok()) {
    for (const std::string& fault : compiled.faults) std::fprintf(stderr, "%s: %s\n", input.c_str(), fault.c_str());
    return 1;
  }
  // A warning does not stop the build: the file is written, and the author sees the line.
  for (const std::string& warning : compiled.warnings)
    std::fprintf(stderr, "%s: %s\n", input.c_str(), warning.c_str());
  // writeFileBytes renames a temporary file into place, so when writing fails an existing menu
  // file is left as it was.
  if (!vx::tools::writeFileBytes(output, vx::encodeMenuFile(compiled.image))) {
    std::fprintf(stderr, "vxmenu: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
