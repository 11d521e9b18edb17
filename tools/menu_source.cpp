#include "tools/menu_source.h"

#include <array>
#include <cstdio>
#include <optional>

#include "tools/source_lexer.h"

namespace vx::tools {

namespace {

struct KindName {
  std::uint8_t code;
  std::string_view name;
};
constexpr std::array<KindName, 7> kKinds{{{125, "separator"},
                                          {126, "shaded"},
                                          {127, "blank"},
                                          {128, "inactive"},
                                          {129, "item"},
                                          {130, "checked"},
                                          {32, "none"}}};

std::optional<std::uint8_t> kindFromWord(std::string_view word) {
  for (const KindName& k : kKinds)
    if (k.name == word) return k.code;
  if (auto n = parseNumber(word, 0, 255)) return static_cast<std::uint8_t>(*n);
  return std::nullopt;
}

std::string kindWord(std::uint8_t code) {
  for (const KindName& k : kKinds)
    if (k.code == code) return std::string(k.name);
  return std::to_string(code);
}

std::optional<std::uint8_t> hotKeyFromWord(const Word& word) {
  if (word.quoted) return std::nullopt;
  if (word.character) return static_cast<std::uint8_t>(word.text[0]);
  if (word.text == "-") return static_cast<std::uint8_t>(' ');
  if (word.text.size() == 1) return static_cast<std::uint8_t>(word.text[0]);
  return std::nullopt;
}

std::string hotKeyWord(std::uint8_t key) {
  if (key == ' ') return "-";
  if (key > 0x20 && key < 0x7F && key != '-' && key != '#' && key != '\'' && key != '"' && key != '\\')
    return std::string(1, static_cast<char>(key));
  return quoteText(std::string(1, static_cast<char>(key)), '\'');
}

std::string colourValue(int word, std::int16_t value) {
  const bool isAttribute = word != 3 && word != 7 && word != 10;  // barFrame, menuFrame, menuShadow are styles
  char text[16];
  if (isAttribute && value >= 0 && value <= 255)
    std::snprintf(text, sizeof text, "0x%02X", value);
  else
    std::snprintf(text, sizeof text, "%d", value);
  return text;
}

}  // namespace

MenuSourceResult compileMenuSource(std::string_view source) {
  MenuSourceResult result;
  MenuFileImage& image = result.image;
  std::array<int, 11> colourLine{};
  int barLine = 0;
  std::vector<std::optional<int>> widths;  // per menu: the width written in the source
  std::vector<int> menuLines;               // per menu: the line of its "menu" line
  std::vector<std::vector<int>> entryLines; // per menu and entry: its line
  auto fault = [&](int line, std::string_view message) { result.faults.push_back(atLine(line, message)); };

  // A menu line opens its menu even when it has a fault, so the entries after it are numbered from 0 as written.
  // An out-of-order number takes the place it names (within the table), so only that line is reported.
  auto openMenu = [&](std::optional<long> number, int line, std::optional<int> width) {
    if (number && *number < kMenuFileMaxMenus && *number != static_cast<long>(image.menus.size())) {
      image.menus.resize(static_cast<std::size_t>(*number));
      widths.resize(image.menus.size());
      menuLines.resize(image.menus.size(), line);
      entryLines.resize(image.menus.size());
    }
    image.menus.emplace_back();
    widths.push_back(width);
    menuLines.push_back(line);
    entryLines.emplace_back();
  };
  // An entry line takes its place in the numbering even when it has a fault; an out-of-order number takes the
  // place it names. Gives the entry to fill, or nothing when the line cannot hold one.
  // With report unset the line has had its message already.
  auto takeEntry = [&](const std::string& word, int line, bool report) -> MenuFileEntry* {
    const std::optional<long> number = parseNumber(word, 0, 1000);
    if (image.menus.empty()) {
      if (report) fault(line, "an entry before the first menu line");
      return nullptr;
    }
    MenuFileMenu& menu = image.menus.back();
    if (*number > kMenuFileMaxLastItem) {
      if (report) fault(line, "entries run from 0 to 30");
      return nullptr;
    }
    if (*number != static_cast<long>(menu.entries.size())) {
      if (report)
        fault(line, "entry " + word + " out of order: the next entry is " + std::to_string(menu.entries.size()));
      menu.entries.resize(static_cast<std::size_t>(*number));
      entryLines.back().resize(menu.entries.size(), line);
    }
    menu.entries.emplace_back();
    entryLines.back().push_back(line);
    return &menu.entries.back();
  };

  int lineNumber = 0;
  std::size_t start = 0;
  while (start <= source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    const std::string_view line = source.substr(start, end - start);
    start = end + 1;
    ++lineNumber;

    SplitLine split = splitWords(line);
    if (!split.fault.empty()) {
      fault(lineNumber, split.fault);
      // What the line was meant to be still counts: an entry keeps its number, a menu line opens its menu.
      const std::vector<Word>& before = split.words;
      if (!before.empty() && !before[0].quoted && !before[0].character) {
        if (before[0].text == "menu")
          openMenu(before.size() >= 2 ? parseNumber(before[1].text, 0, 1000) : std::nullopt, lineNumber, {});
        else if (parseNumber(before[0].text, 0, 1000) && !image.menus.empty())
          takeEntry(before[0].text, lineNumber, false);
      }
      continue;
    }
    const std::vector<Word>& w = split.words;
    if (w.empty()) continue;
    const std::string& key = w[0].text;
    if (w[0].quoted || w[0].character) {
      fault(lineNumber, "a line starts with a keyword or an entry number, not a text");
      continue;
    }

    std::size_t colour = 0;
    while (colour < kMenuColourNames.size() && kMenuColourNames[colour] != key) ++colour;
    if (colour < kMenuColourNames.size()) {
      std::optional<long> value = w.size() == 2 ? parseNumber(w[1].text, -32768, 32767) : std::nullopt;
      if (!value) {
        fault(lineNumber, key + " needs one number from -32768 to 32767");
      } else if (colourLine[colour] != 0) {
        fault(lineNumber, key + " is already set on line " + std::to_string(colourLine[colour]));
      } else {
        image.colours[colour] = static_cast<std::int16_t>(*value);
        colourLine[colour] = lineNumber;
      }
      continue;
    }

    if (key == "bar") {
      std::optional<long> value = w.size() == 2 ? parseNumber(w[1].text, 0, kMenuFileMaxBarMenus) : std::nullopt;
      if (!value) fault(lineNumber, "bar needs the number of bar menus, 0 to 10");
      else if (barLine != 0) fault(lineNumber, "bar is already set on line " + std::to_string(barLine));
      else {
        image.barMenuCount = static_cast<int>(*value);
        barLine = lineNumber;
      }
      continue;
    }

    if (key == "reserved") {
      if (w.size() != 17) {
        fault(lineNumber, "reserved needs 16 hexadecimal bytes");
        continue;
      }
      for (std::size_t i = 0; i < 16; ++i) {
        std::optional<long> b = parseNumber("0x" + w[i + 1].text, 0, 255);
        if (!b || w[i + 1].text.size() != 2) {
          fault(lineNumber, "reserved byte '" + w[i + 1].text + "' is not two hexadecimal digits");
          break;
        }
        image.reserved[i] = static_cast<std::uint8_t>(*b);
      }
      continue;
    }

    if (key == "menu") {
      std::optional<long> number = w.size() >= 2 ? parseNumber(w[1].text, 0, 1000) : std::nullopt;
      std::optional<int> width;
      if (!number) {
        fault(lineNumber, "menu needs its number");
      } else if (*number != static_cast<long>(image.menus.size())) {
        fault(lineNumber, "menu " + w[1].text + " out of order: the next menu is " + std::to_string(image.menus.size()));
      } else if (image.menus.size() >= static_cast<std::size_t>(kMenuFileMaxMenus)) {
        fault(lineNumber, "more than 31 menus (0 to 30)");
      } else if (w.size() == 4 && w[2].text == "width") {
        std::optional<long> value = parseNumber(w[3].text, 0, 255);
        if (!value) fault(lineNumber, "width needs a number from 0 to 255");
        else width = static_cast<int>(*value);
      } else if (w.size() != 2) {
        fault(lineNumber, "write \"menu N\" or \"menu N width W\"");
      }
      openMenu(number, lineNumber, width);
      continue;
    }

    // An entry of the current menu: number, kind, hot key, help screen, text.
    if (!parseNumber(key, 0, 1000)) {
      fault(lineNumber, "unknown keyword '" + key + "'");
      continue;
    }
    MenuFileEntry* slot = takeEntry(key, lineNumber, true);
    if (slot == nullptr) continue;
    if (w.size() == 2 && split.comment) {
      fault(lineNumber, "an unquoted # starts a comment: write the hot key # as '#'");
      continue;
    }
    if (w.size() != 5 || !w[4].quoted) {
      fault(lineNumber, "an entry is: number, kind, hot key, help screen, \"text\"");
      continue;
    }
    std::optional<std::uint8_t> kind = kindFromWord(w[1].text);
    std::optional<std::uint8_t> hotKey = hotKeyFromWord(w[2]);
    std::optional<long> help = parseNumber(w[3].text, -32768, 32767);
    if (!kind || w[1].quoted || w[1].character)
      fault(lineNumber, "unknown kind '" + w[1].text +
                            "' (separator, shaded, blank, inactive, item, checked, none or a code 0-255)");
    else if (!hotKey)
      fault(lineNumber, "the hot key '" + w[2].text + "' is not one character (- for none)");
    else if (!help)
      fault(lineNumber, "the help screen '" + w[3].text + "' is not a number from -32768 to 32767");
    else if (w[4].text.size() > 255)
      fault(lineNumber, "the text is longer than 255 characters");
    else
      *slot = MenuFileEntry{*kind, *hotKey, static_cast<std::int16_t>(*help), w[4].text};
  }

  auto atEnd = [&](std::string_view message) { result.faults.push_back("end of source: " + std::string(message)); };
  for (std::size_t c = 0; c < kMenuColourNames.size(); ++c)
    if (colourLine[c] == 0) atEnd(std::string(kMenuColourNames[c]) + " is never set");
  if (barLine == 0) atEnd("bar (the number of bar menus) is never set");
  for (std::size_t m = 0; m < image.menus.size(); ++m) {
    image.menus[m].width = static_cast<std::uint8_t>(widths[m] ? *widths[m] : itemWidth(image.menus[m]));
  }
  if (result.faults.empty()) {
    // A menu the program could not show is reported at the line that makes it so.
    const MenuImageFault problem = findMenuImageFault(image);
    if (problem.message.empty()) return result;
    const auto m = static_cast<std::size_t>(problem.menu);
    if (problem.menu >= 0 && problem.entry >= 0 && static_cast<std::size_t>(problem.entry) < entryLines[m].size())
      fault(entryLines[m][static_cast<std::size_t>(problem.entry)], problem.message);
    else if (problem.menu >= 0)
      fault(menuLines[m], problem.message);
    else
      atEnd(problem.message);
  }
  return result;
}

std::string dumpMenuSource(const MenuFileImage& image) {
  std::string out = "# VANTORIX menu source (vxmenu)\n";
  for (std::size_t c = 0; c < kMenuColourNames.size(); ++c) {
    char line[64];
    std::snprintf(line, sizeof line, "%-17s%s\n", std::string(kMenuColourNames[c]).c_str(),
                  colourValue(static_cast<int>(c), image.colours[c]).c_str());
    out += line;
  }
  out += "bar " + std::to_string(image.barMenuCount) + "\n";
  bool reservedUsed = false;
  for (std::uint8_t b : image.reserved) reservedUsed = reservedUsed || b != 0;
  if (reservedUsed) {
    out += "reserved";
    for (std::uint8_t b : image.reserved) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", b);
      out += hex;
    }
    out += "\n";
  }
  for (std::size_t m = 0; m < image.menus.size(); ++m) {
    const MenuFileMenu& menu = image.menus[m];
    out += "\nmenu " + std::to_string(m);
    if (menu.width != itemWidth(menu)) out += " width " + std::to_string(menu.width);
    out += "\n";
    for (std::size_t k = 0; k < menu.entries.size(); ++k) {
      const MenuFileEntry& e = menu.entries[k];
      char line[64];
      std::snprintf(line, sizeof line, "  %-2zu %-9s %-3s %-4d ", k, kindWord(e.kind).c_str(),
                    hotKeyWord(e.hotKey).c_str(), e.helpIndex);
      out += line + quoteText(e.text) + "\n";
    }
  }
  return out;
}

}  // namespace vx::tools
