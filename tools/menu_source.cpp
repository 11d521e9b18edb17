/*
 * Compiles the menu source into a MenuFileImage and writes an image back out as source.
 * MenuCompiler reads the text one line at a time and hands each line to the reader for its first
 * word. It records in colourLines_, barLine_, menuLines_ and entryLines_ where each setting came
 * from, so checks made only after the whole source is read (unset colours, findMenuImageFault) can
 * still point at a line. Faulty menu and entry lines keep their place in the numbering, so one
 * mistake gives one message. dumpMenuSource walks the image in the order the compiler expects:
 * colours, bar, reserved, then menus with their entries.
 */
#include "tools/menu_source.h"

#include <array>
#include <cstdio>
#include <optional>

#include "tools/source_lexer.h"

namespace vx::tools {

namespace {

// One kind word and the code it stands for; kKinds serves both directions, reading and dumping.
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

// A kind is either one of the names in kKinds or a bare code 0-255, so any stored code can be
// written; "item" gives 129, "200" gives 200.
std::optional<std::uint8_t> kindFromWord(std::string_view word) {
  for (const KindName& k : kKinds)
    if (k.name == word) return k.code;
  if (auto n = parseNumber(word, 0, 255)) return static_cast<std::uint8_t>(*n);
  return std::nullopt;
}

// The reverse of kindFromWord: a code with a name gets the name, any other its decimal number, so
// 129 dumps as "item" and 200 as "200", and both read back to the same code.
std::string kindWord(std::uint8_t code) {
  for (const KindName& k : kKinds)
    if (k.code == code) return std::string(k.name);
  return std::to_string(code);
}

// A double-quoted word is never a hot key. A character word gives its one character, a bare "-"
// means no key and is stored as a blank, any other one-character word is its own key, and longer
// words give nothing.
std::optional<std::uint8_t> hotKeyFromWord(const Word& word) {
  if (word.quoted) return std::nullopt;
  if (word.character) return static_cast<std::uint8_t>(word.text[0]);
  if (word.text == "-") return static_cast<std::uint8_t>(' ');
  if (word.text.size() == 1) return static_cast<std::uint8_t>(word.text[0]);
  return std::nullopt;
}

// Writes the form hotKeyFromWord reads back: a blank as "-", printable characters bare, except
// those the source would take otherwise ('-' as no key, '#' as a comment, quotes and backslash),
// which go in single quotes along with control and high codes.
std::string hotKeyWord(std::uint8_t key) {
  if (key == ' ') return "-";
  if (key > 0x20 && key < 0x7F && key != '-' && key != '#' && key != '\'' && key != '"' && key != '\\')
    return std::string(1, static_cast<char>(key));
  return quoteText(std::string(1, static_cast<char>(key)), '\'');
}

// Colour words 3, 7 and 10 hold styles, the rest attributes; an attribute from 0 to 255 dumps as
// two hex digits (112 gives "0x70"), while styles and out-of-range attributes such as -1 dump in
// decimal.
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

namespace {

// One pass over the source, a line at a time; each keyword has its own reader.
class MenuCompiler {
 public:
  MenuSourceResult compile(std::string_view source);

 private:
  void fault(std::string_view message) { result_.faults.push_back(atLine(line_, message)); }
  void atEnd(std::string_view message) { result_.faults.push_back("end of source: " + std::string(message)); }
  void readLine(std::string_view text);
  void afterFault(const std::vector<Word>& before);
  void colourLine(std::size_t colour, const std::vector<Word>& w);
  void barLine(const std::vector<Word>& w);
  void reservedLine(const std::vector<Word>& w);
  void menuLine(const std::vector<Word>& w);
  void entryLine(const SplitLine& split);
  void openMenu(std::optional<long> number, std::optional<int> width);
  MenuFileEntry* takeEntry(const std::string& word, bool report);
  void finish();
  void warnAboutHotKeys();

  // image_ is a reference into result_ and is declared after it, so it binds to an already
  // constructed member.
  MenuSourceResult result_;
  MenuFileImage& image_ = result_.image;
  // The number of the line being read, counted from 1, so 0 in colourLines_ and barLine_ can mean
  // never set.
  int line_ = 0;
  // Per colour word: the line that set it, or 0.
  std::array<int, 11> colourLines_{};
  // The line of the bar setting, or 0.
  int barLine_ = 0;
  std::vector<std::optional<int>> widths_;   // per menu: the width written in the source
  std::vector<int> menuLines_;               // per menu: the line of its "menu" line
  std::vector<std::vector<int>> entryLines_; // per menu and entry: its line
};

// Splits on LF only. The loop runs while start <= size, so the text after the last LF is read as
// one more line even when empty, and an empty source is one empty line. finish runs once after
// every line, then the result is moved out.
MenuSourceResult MenuCompiler::compile(std::string_view source) {
  std::size_t start = 0;
  while (start <= source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    ++line_;
    readLine(source.substr(start, end - start));
    start = end + 1;
  }
  finish();
  return std::move(result_);
}

// Dispatches on the first word: a colour name, bar, reserved, menu, or a number 0-1000 taken as an
// entry. A lexer fault still goes to afterFault so the line keeps its place.
void MenuCompiler::readLine(std::string_view text) {
  const SplitLine split = splitWords(text);
  if (!split.fault.empty()) {
    fault(split.fault);
    afterFault(split.words);
    return;
  }
  const std::vector<Word>& w = split.words;
  if (w.empty()) return;
  const std::string& key = w[0].text;
  if (w[0].quoted || w[0].character) {
    fault("a line starts with a keyword or an entry number, not a text");
    return;
  }
  // The index of the word in kMenuColourNames, equal to the size when it is none of them.
  std::size_t colour = 0;
  while (colour < kMenuColourNames.size() && kMenuColourNames[colour] != key) ++colour;
  if (colour < kMenuColourNames.size()) colourLine(colour, w);
  else if (key == "bar") barLine(w);
  else if (key == "reserved") reservedLine(w);
  else if (key == "menu") menuLine(w);
  else if (parseNumber(key, 0, 1000)) entryLine(split);
  else fault("unknown keyword '" + key + "'");
}

// What a line with a fault was meant to be still counts: an entry keeps its number, a menu line opens its menu.
void MenuCompiler::afterFault(const std::vector<Word>& before) {
  // A fault line that starts with a text gives no clue to what it was meant to be.
  if (before.empty() || before[0].quoted || before[0].character) return;
  // A menu line opens its menu with its number if that parses, otherwise openMenu appends the next
  // one. An entry line is numbered silently (report false), since its fault is already reported,
  // and only once a menu exists.
  if (before[0].text == "menu")
    openMenu(before.size() >= 2 ? parseNumber(before[1].text, 0, 1000) : std::nullopt, std::nullopt);
  else if (parseNumber(before[0].text, 0, 1000) && !image_.menus.empty())
    takeEntry(before[0].text, false);
}

void MenuCompiler::colourLine(std::size_t colour, const std::vector<Word>& w) {
  const std::string& key = w[0].text;
  // Exactly one number must follow the keyword; "barAttr" alone or "barAttr 1 2" gives no value.
  std::optional<long> value = w.size() == 2 ? parseNumber(w[1].text, -32768, 32767) : std::nullopt;
  if (!value) {
    fault(key + " needs one number from -32768 to 32767");
  } else if (colourLines_[colour] != 0) {
    fault(key + " is already set on line " + std::to_string(colourLines_[colour]));
  } else {
    image_.colours[colour] = static_cast<std::int16_t>(*value);
    // The line is kept so a second setting is refused with a pointer to the first, and so finish
    // can tell that it was set.
    colourLines_[colour] = line_;
  }
}

void MenuCompiler::barLine(const std::vector<Word>& w) {
  // kMenuFileMaxBarMenus bounds the count; the message names it as 0 to 10.
  std::optional<long> value = w.size() == 2 ? parseNumber(w[1].text, 0, kMenuFileMaxBarMenus) : std::nullopt;
  if (!value) {
    fault("bar needs the number of bar menus, 0 to 10");
  } else if (barLine_ != 0) {
    fault("bar is already set on line " + std::to_string(barLine_));
  } else {
    image_.barMenuCount = static_cast<int>(*value);
    barLine_ = line_;
  }
}

void MenuCompiler::reservedLine(const std::vector<Word>& w) {
  // The keyword and sixteen byte words; any other count is refused whole and the bytes stay as
  // they were.
  if (w.size() != 17) {
    fault("reserved needs 16 hexadecimal bytes");
    return;
  }
  for (std::size_t i = 0; i < 16; ++i) {
    // Each byte word gets "0x" put in front and must also be exactly two characters, so "7F" is
    // read while "F" or "07F" is refused even though they parse. A fault stops at that byte, and
    // the bytes before it stay written.
    std::optional<long> b = parseNumber("0x" + w[i + 1].text, 0, 255);
    if (!b || w[i + 1].text.size() != 2) {
      fault("reserved byte '" + w[i + 1].text + "' is not two hexadecimal digits");
      return;
    }
    image_.reserved[i] = static_cast<std::uint8_t>(*b);
  }
}

void MenuCompiler::menuLine(const std::vector<Word>& w) {
  // Checks run in order: the number, its place (it must equal the count of menus so far, so the
  // fourth menu line must say 3), the 31-menu limit, then the optional width. Whatever the fault,
  // openMenu still runs with the number parsed, and width stays unset unless it is valid.
  std::optional<long> number = w.size() >= 2 ? parseNumber(w[1].text, 0, 1000) : std::nullopt;
  std::optional<int> width;
  if (!number) {
    fault("menu needs its number");
  } else if (*number != static_cast<long>(image_.menus.size())) {
    fault("menu " + w[1].text + " out of order: the next menu is " + std::to_string(image_.menus.size()));
  } else if (image_.menus.size() >= static_cast<std::size_t>(kMenuFileMaxMenus)) {
    fault("more than 31 menus (0 to 30)");
  } else if (w.size() == 4 && w[2].text == "width") {
    std::optional<long> value = parseNumber(w[3].text, 0, 255);
    if (!value) fault("width needs a number from 0 to 255");
    else width = static_cast<int>(*value);
  } else if (w.size() != 2) {
    fault("write \"menu N\" or \"menu N width W\"");
  }
  openMenu(number, width);
}

// An entry of the current menu: number, kind, hot key, help screen, text.
void MenuCompiler::entryLine(const SplitLine& split) {
  const std::vector<Word>& w = split.words;
  // The slot is taken before anything else is checked, so the entry counts in the numbering even
  // when a later check fails and the slot stays default.
  MenuFileEntry* slot = takeEntry(w[0].text, true);
  if (slot == nullptr) return;
  // Two words plus a comment means an unquoted # cut the line short right where the hot key would
  // be.
  if (w.size() == 2 && split.comment) {
    fault("an unquoted # starts a comment: write the hot key # as '#'");
    return;
  }
  if (w.size() != 5 || !w[4].quoted) {
    fault("an entry is: number, kind, hot key, help screen, \"text\"");
    return;
  }
  std::optional<std::uint8_t> kind = kindFromWord(w[1].text);
  std::optional<std::uint8_t> hotKey = hotKeyFromWord(w[2]);
  std::optional<long> help = parseNumber(w[3].text, -32768, 32767);
  // Only the first failing field is reported, and the slot is filled only when kind, hot key, help
  // screen and text are all good. A quoted or character word is refused as a kind even when its
  // text is a kind name.
  if (!kind || w[1].quoted || w[1].character)
    fault("unknown kind '" + w[1].text + "' (separator, shaded, blank, inactive, item, checked, none or a code 0-255)");
  else if (!hotKey)
    fault("the hot key '" + w[2].text + "' is not one character (- for none)");
  else if (!help)
    fault("the help screen '" + w[3].text + "' is not a number from -32768 to 32767");
  else if (w[4].text.size() > 255)
    fault("the text is longer than 255 characters");
  else
    *slot = MenuFileEntry{*kind, *hotKey, static_cast<std::int16_t>(*help), w[4].text};
}

// A menu line opens its menu even when it has a fault, so the entries after it are numbered from 0 as written.
// An out-of-order number takes the place it names (within the table), so only that line is reported.
void MenuCompiler::openMenu(std::optional<long> number, std::optional<int> width) {
  // A number within the table that differs from the next place truncates or pads the per-menu
  // vectors to that number, padding menuLines_ with this line, so the new menu lands at that
  // index. A missing or too large number just appends.
  if (number && *number < kMenuFileMaxMenus && *number != static_cast<long>(image_.menus.size())) {
    image_.menus.resize(static_cast<std::size_t>(*number));
    widths_.resize(image_.menus.size());
    menuLines_.resize(image_.menus.size(), line_);
    entryLines_.resize(image_.menus.size());
  }
  image_.menus.emplace_back();
  widths_.push_back(width);
  menuLines_.push_back(line_);
  entryLines_.emplace_back();
}

// An entry line takes its place in the numbering even when it has a fault; an out-of-order number takes the
// place it names. Gives the entry to fill, or nothing when the line cannot hold one. With report unset the line
// has had its message already.
MenuFileEntry* MenuCompiler::takeEntry(const std::string& word, bool report) {
  // Both callers have checked word as a number 0-1000, so number always holds a value here.
  const std::optional<long> number = parseNumber(word, 0, 1000);
  if (image_.menus.empty()) {
    if (report) fault("an entry before the first menu line");
    return nullptr;
  }
  // Entries always belong to the last menu opened.
  MenuFileMenu& menu = image_.menus.back();
  if (*number > kMenuFileMaxLastItem) {
    if (report) fault("entries run from 0 to 30");
    return nullptr;
  }
  // Out of order, entries and their lines are resized so the new entry lands at the place it
  // names, and the padding takes this line as its line. After entries 0 and 1, "5 ..." pads slots
  // 2-4 with default entries and this one becomes 5.
  if (*number != static_cast<long>(menu.entries.size())) {
    if (report) fault("entry " + word + " out of order: the next entry is " + std::to_string(menu.entries.size()));
    menu.entries.resize(static_cast<std::size_t>(*number));
    entryLines_.back().resize(menu.entries.size(), line_);
  }
  menu.entries.emplace_back();
  entryLines_.back().push_back(line_);
  return &menu.entries.back();
}

// Reports each colour word and the bar count that was never set, then gives each menu its width:
// the one written, or itemWidth of its entries. The image check and the hot-key warnings run only
// when there are no faults so far.
void MenuCompiler::finish() {
  for (std::size_t c = 0; c < kMenuColourNames.size(); ++c)
    if (colourLines_[c] == 0) atEnd(std::string(kMenuColourNames[c]) + " is never set");
  if (barLine_ == 0) atEnd("bar (the number of bar menus) is never set");
  for (std::size_t m = 0; m < image_.menus.size(); ++m)
    image_.menus[m].width = static_cast<std::uint8_t>(widths_[m] ? *widths_[m] : itemWidth(image_.menus[m]));
  if (!result_.faults.empty()) return;
  // A menu the program could not show is reported at the line that makes it so.
  const MenuImageFault problem = findMenuImageFault(image_);
  if (problem.message.empty()) {
    warnAboutHotKeys();
    return;
  }
  // m is only used in the branches that have checked problem.menu >= 0.
  const auto m = static_cast<std::size_t>(problem.menu);
  // Picks the most specific line known: the entry's line when the fault names an entry that has
  // one, else the menu's line, else the end of source.
  if (problem.menu >= 0 && problem.entry >= 0 && static_cast<std::size_t>(problem.entry) < entryLines_[m].size())
    result_.faults.push_back(atLine(entryLines_[m][static_cast<std::size_t>(problem.entry)], problem.message));
  else if (problem.menu >= 0)
    result_.faults.push_back(atLine(menuLines_[m], problem.message));
  else
    atEnd(problem.message);
}

// The bar takes typed letters in upper case and compares its hot keys as stored, and space moves along it; an
// item's hot-key letter is the first one in its text of exactly that case. Menus past the bar never show.
void MenuCompiler::warnAboutHotKeys() {
  // Each warning points at the line of the entry it is about.
  auto warn = [&](std::size_t menu, std::size_t entry, const std::string& message) {
    result_.warnings.push_back(atLine(entryLines_[menu][entry], "warning: " + message));
  };
  // Only the bar menus, 1 to barMenuCount, are checked; the bar hot key of each is the one on its
  // entry 0.
  for (std::size_t m = 1; m <= static_cast<std::size_t>(image_.barMenuCount); ++m) {
    const std::vector<MenuFileEntry>& entries = image_.menus[m].entries;
    const std::string menu = "menu " + std::to_string(m);
    const std::uint8_t barKey = entries[0].hotKey;
    // A lower-case bar key can never match a typed key, which arrives in upper case; the warning
    // names the letter to write instead, so f gives F.
    if (barKey >= 'a' && barKey <= 'z')
      warn(m, 0, "the bar hot key " + hotKeyWord(barKey) + " of " + menu +
                     " is in lower case and can never be typed: keys are taken in upper case (write " +
                     static_cast<char>(barKey - 'a' + 'A') + ")");
    else if (barKey == ' ')
      warn(m, 0, menu + " has no bar hot key: its title is reached only with the arrow keys (space moves along the "
                        "bar)");
    for (std::size_t k = 1; k < entries.size(); ++k) {
      const MenuFileEntry& e = entries[k];
      // Codes 128, 129 and 130 are inactive, item and checked. For these a key not found in the
      // text with the same case is warned about, so 'f' in "File" warns while 'F' does not.
      const bool drawnWithItsKey = e.kind == 128 || e.kind == 129 || e.kind == 130;
      if (drawnWithItsKey && e.hotKey != ' ' && e.text.find(static_cast<char>(e.hotKey)) == std::string::npos)
        warn(m, k, "the hot key " + hotKeyWord(e.hotKey) + " of " + menu + ", entry " + std::to_string(k) +
                       " does not occur in its text (upper and lower case differ): no letter shows it");
    }
  }
}

}  // namespace

// Each call uses a fresh compiler, so no state carries over between sources.
MenuSourceResult compileMenuSource(std::string_view source) { return MenuCompiler{}.compile(source); }

std::string dumpMenuSource(const MenuFileImage& image) {
  // The dump starts with a comment line, which the compiler skips.
  std::string out = "# VANTORIX menu source (vxmenu)\n";
  for (std::size_t c = 0; c < kMenuColourNames.size(); ++c) {
    char line[64];
    // The colour word is left-aligned in 17 columns, followed by its value.
    std::snprintf(line, sizeof line, "%-17s%s\n", std::string(kMenuColourNames[c]).c_str(),
                  colourValue(static_cast<int>(c), image.colours[c]).c_str());
    out += line;
  }
  out += "bar " + std::to_string(image.barMenuCount) + "\n";
  // The reserved line is written only when some byte is not zero; when it is left out the bytes
  // read back as zeros.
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
    // The width is written only when it differs from itemWidth, because finish computes that same
    // width when none is written.
    if (menu.width != itemWidth(menu)) out += " width " + std::to_string(menu.width);
    out += "\n";
    for (std::size_t k = 0; k < menu.entries.size(); ++k) {
      const MenuFileEntry& e = menu.entries[k];
      char line[64];
      // The entry number, kind, hot key and help screen are padded to 2, 9, 3 and 4 characters,
      // then the quoted text follows; the padding only aligns the listing.
      std::snprintf(line, sizeof line, "  %-2zu %-9s %-3s %-4d ", k, kindWord(e.kind).c_str(),
                    hotKeyWord(e.hotKey).c_str(), e.helpIndex);
      out += line + quoteText(e.text) + "\n";
    }
  }
  return out;
}

}  // namespace vx::tools
