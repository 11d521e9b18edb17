// Fuzzes the menu compiler: any text either compiles into a menu file the program loads as it is, and whose dump
// compiles back to the same file, or is refused with faults that each name a line or the end of the source.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "menus/menu_file.h"
#include "tools/menu_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vx::tools::MenuSourceResult compiled = vx::tools::compileMenuSource(text);
  if (!compiled.ok()) {
    for (const std::string& fault : compiled.faults)
      if (fault.rfind("line ", 0) != 0 && fault.rfind("end of source: ", 0) != 0) __builtin_trap();
    return 0;
  }
  const std::vector<std::uint8_t> file = vx::encodeMenuFile(compiled.image);
  const vx::MenuFileResult loaded = vx::decodeMenuFile(file);
  if (!loaded.image || !(*loaded.image == compiled.image)) __builtin_trap();  // the program would refuse it
  const vx::tools::MenuSourceResult again = vx::tools::compileMenuSource(vx::tools::dumpMenuSource(*loaded.image));
  if (!again.ok() || vx::encodeMenuFile(again.image) != file) __builtin_trap();
  return 0;
}
