/*
 * Blank trimming and padding for fixed-width record text fields.
 */
#include "common/records.h"

namespace vx {

std::string trimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string padRight(std::string_view text, std::size_t width) {
  // Cut first, then padded, so the result is exactly width long.
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

}  // namespace vx
