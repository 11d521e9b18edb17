#include "tools/help_source.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>

#include "screen/screen_file.h"
#include "tools/help_colours.h"
#include "tools/source_lexer.h"

namespace vx::tools {

namespace {

std::vector<std::string> splitBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// "[blink] foreground [on background]" or 0xNN. A foreground alone keeps the background of current.
std::optional<int> parseColour(std::string_view spec, int current) {
  std::vector<std::string> w = splitBlanks(spec);
  if (w.size() == 1)
    if (auto n = parseNumber(w[0], 0, 255); n && w[0].rfind("0x", 0) == 0) return static_cast<int>(*n);
  std::size_t i = 0;
  int blink = 0;
  if (i < w.size() && w[i] == "blink") {
    blink = 0x80;
    ++i;
  }
  if (i >= w.size()) return std::nullopt;
  std::optional<int> fg = colourIndex(w[i++], 16);
  if (!fg) return std::nullopt;
  int bg = (current >> 4) & 7;
  if (i < w.size()) {
    if (w[i] != "on" || i + 2 != w.size()) return std::nullopt;
    std::optional<int> b = colourIndex(w[i + 1], 8);
    if (!b) return std::nullopt;
    bg = *b;
  }
  return blink | bg << 4 | *fg;
}

struct PendingScreen {
  int number = 0;
  int line = 0;
  bool keep = true;  // false for a screen whose line was refused: its lines are checked, the screen is not stored
  int mode = 0, frame = 1, shadow = 0, effect = 0, helpLine = 0;
  int attribute = 0x07;
  bool areaSet = false;
  int row = 1, column = 1, height = 1, width = 1;
  std::vector<TextCell> cells;
  int lines = 0;
  int helpLineAt = 0;  // the line of its helpline setting
};

// One text line of a screen into width cells; fault set when it cannot be.
std::vector<TextCell> parseTextLine(std::string_view text, const PendingScreen& s, std::string& fault) {
  std::vector<TextCell> cells;
  const int window = s.attribute;
  int attr = window;
  auto put = [&](std::uint8_t ch, int count) {
    for (int i = 0; i < count; ++i) cells.push_back(TextCell{ch, static_cast<std::uint8_t>(attr)});
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{') {
      if (i + 1 < text.size() && text[i + 1] == '{') {
        put('{', 1);
        ++i;
        continue;
      }
      const std::size_t close = text.find('}', i);
      if (close == std::string_view::npos) {
        fault = "a { without its }";
        return {};
      }
      const std::string_view inner = text.substr(i + 1, close - i - 1);
      i = close;
      if (inner == "/") {
        attr = window;
      } else if (inner == "fill") {
        put(' ', std::max(0, s.width - static_cast<int>(cells.size())));
      } else if (!inner.empty() && inner[0] == '#') {
        const std::string_view body = inner.substr(1);
        const std::size_t star = body.find('*');
        std::optional<long> code = parseNumber(body.substr(0, star), 0, 255);
        std::optional<long> count = star == std::string_view::npos ? 1L : parseNumber(body.substr(star + 1), 1, 255);
        if (!code || !count) {
          fault = "{" + std::string(inner) + "} is not {#code} or {#code*count} (code 0-255, count 1-255)";
          return {};
        }
        put(static_cast<std::uint8_t>(*code), static_cast<int>(*count));
      } else if (std::optional<int> colour = parseColour(inner, attr)) {
        attr = *colour;
      } else {
        fault = "{" + std::string(inner) + "} is not a colour, {/}, {fill} or {#code}";
        return {};
      }
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || u < 0x20) {
      fault = u == '\t' ? "a tab in a text line: use blanks" : "a character outside ASCII: write it as {#code}";
      return {};
    }
    put(u, 1);
  }
  if (static_cast<int>(cells.size()) > s.width) {
    fault = "the line is " + std::to_string(cells.size()) + " characters long; the area is " + std::to_string(s.width) +
            " wide";
    return {};
  }
  cells.resize(static_cast<std::size_t>(s.width), TextCell{' ', static_cast<std::uint8_t>(window)});
  return cells;
}

// What keeps the window as the viewer opens it, and its shadow, from showing where the screen says; empty when
// nothing does.
std::string windowFault(const PendingScreen& s, int pageRows) {
  const bool framed = s.mode == 0 || s.mode == 1;
  const int top = s.row - (framed ? 1 : 0), left = s.column - (framed ? 1 : 0);
  const int height = s.height + (framed ? 2 : 0) + (s.helpLine != 0 ? 2 : 0);
  const int width = s.width + (framed ? 2 : 0);
  const int bottom = top + height - 1, right = left + width - 1;
  if (top < 1 || left < 1 || bottom > pageRows || right > 80)
    return "the window (rows " + std::to_string(top) + "-" + std::to_string(bottom) + ", columns " +
           std::to_string(left) + "-" + std::to_string(right) + ") does not fit on the " + std::to_string(pageRows) +
           " x 80 page";
  const bool shadowFits = s.shadow == 0 || ((s.shadow == 1 || s.shadow == 3 ? left > 1 : right < 80) &&
                                            (s.shadow <= 2 ? bottom < pageRows : top > 1));
  if (!shadowFits) return "the window's shadow would fall off the page";
  // The window stack keeps a shadowed window off column 1 and row 25 by moving it, away from its text.
  if (s.shadow != 0 && (left == 1 || bottom >= 25))
    return "the window stack would move the window (columns " + std::to_string(left) + "-" + std::to_string(right) +
           ", rows " + std::to_string(top) + "-" + std::to_string(bottom) +
           "): a window with a shadow must start after column 1 and end above row 25";
  return {};
}

// What keeps the help line from showing whole; empty when nothing does. The viewer draws the separator on the
// third row from the window's foot: under the text when a frame takes the last row, but on the text's own last
// row, and hidden by it, when there is no frame. "ESC - Cancel" takes columns 4-15 of the window and a scrolling
// screen's keys the 16 columns that end 3 before its right edge; a narrower window would have them over its frame.
std::string helpLineFault(const PendingScreen& s) {
  if (s.helpLine == 0) return {};
  if (s.mode == 2 || s.mode == 3)
    return "a help line needs a frame: in mode " + std::to_string(s.mode) +
           " its separator would lie on the text's last row, under the text (use mode 0 or 1, or helpline off)";
  const int window = s.width + 2;
  if (s.mode == 1 && window <= 33)
    return "a scrolling window with a help line needs 34 columns or more, this one has " + std::to_string(window) +
           ": \"ESC - Cancel\" and the scroll keys would overlap (make the area 32 wide or more)";
  if (window < 16)
    return "a window with a help line needs 16 columns or more, this one has " + std::to_string(window) +
           ": \"ESC - Cancel\" would run over its frame (make the area 14 wide or more)";
  return {};
}

// Checks the finished screen and encodes it; faults go to the screen's own line, or to the setting that makes it so.
std::vector<std::uint8_t> encodeScreen(const PendingScreen& s, int pageRows, std::vector<std::string>& faults) {
  auto fault = [&](std::string_view message) {
    faults.push_back(atLine(s.line, "screen " + std::to_string(s.number) + ": " + std::string(message)));
  };
  if (!s.areaSet) {
    fault("no area line");
    return {};
  }
  if (s.lines > 255) {
    fault("more than 255 text lines");
    return {};
  }
  if (static_cast<std::size_t>(s.lines) * static_cast<std::size_t>(s.width) > kHelpCells) {
    fault(std::to_string(s.lines) + " lines of " + std::to_string(s.width) + " cells exceed the viewer's " +
          std::to_string(kHelpCells) + " cells");
    return {};
  }
  if (const std::string problem = windowFault(s, pageRows); !problem.empty()) {
    fault(problem);
    return {};
  }
  if (const std::string problem = helpLineFault(s); !problem.empty()) {
    faults.push_back(atLine(s.helpLineAt, "screen " + std::to_string(s.number) + ": " + problem));
    return {};
  }

  ScreenHeader header;
  header.style = ScreenHeader::makeStyle(s.frame, s.shadow, s.effect, s.mode, s.helpLine);
  header.attribute = static_cast<std::uint8_t>(s.attribute);
  header.row = static_cast<std::uint8_t>(s.row);
  header.column = static_cast<std::uint8_t>(s.column);
  header.height = static_cast<std::uint8_t>(s.height);
  header.width = static_cast<std::uint8_t>(s.width);
  header.lines = static_cast<std::uint8_t>(s.lines);
  std::vector<std::uint8_t> record = encodeScreenRecord(header, s.cells);
  if (record.size() - kScreenHeaderBytes > kHelpEncodedBytes) {
    fault("the encoded screen takes " + std::to_string(record.size() - kScreenHeaderBytes) + " bytes; the viewer holds " +
          std::to_string(kHelpEncodedBytes));
    return {};
  }
  const HelpScreenResult back = readScreenAt(record, 0);
  if (!back.screen || back.screen->cells != s.cells) {
    fault("the screen does not read back as written (an attribute 08h or a character 1Ah standing alone cannot be "
          "stored: choose another colour or character)");
    return {};
  }
  return record;
}

// One pass over the source, a line at a time: text lines, the screen line and each setting have their own reader.
class HelpCompiler {
 public:
  explicit HelpCompiler(int pageRows) : pageRows_(pageRows) {}
  HelpSourceResult compile(std::string_view source);

 private:
  void fault(std::string_view message) { result_.faults.push_back(atLine(line_, message)); }
  void readLine(std::string_view text);
  void textLine(std::string_view text);
  void screenLine(const std::vector<std::string>& args);
  void settingLine(const std::string& key, const std::vector<std::string>& args);
  void areaLine(const std::vector<std::string>& args);
  void finishScreen();
  void finish();

  const int pageRows_;
  HelpSourceResult result_;
  int line_ = 0;
  std::optional<PendingScreen> current_;
  std::map<int, std::vector<std::uint8_t>> records_;  // the finished screens by number
  std::map<int, int> screenLines_;                     // the line of each screen number's "screen" line
};

HelpSourceResult HelpCompiler::compile(std::string_view source) {
  std::size_t start = 0;
  while (start <= source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(start, end - start);
    start = end + 1;
    ++line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    readLine(line);
  }
  finishScreen();
  finish();
  return std::move(result_);
}

void HelpCompiler::readLine(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first != std::string_view::npos && text[first] == '|') {
    textLine(text.substr(first + 1));
    return;
  }
  SplitLine split = splitWords(text);
  if (!split.fault.empty()) {
    fault(split.fault);
    return;
  }
  if (split.words.empty()) return;
  const std::string& key = split.words[0].text;
  std::vector<std::string> args;
  for (std::size_t i = 1; i < split.words.size(); ++i) args.push_back(split.words[i].text);
  if (key == "screen") screenLine(args);
  else if (!current_) fault("'" + key + "' outside a screen (start one with \"screen N\")");
  else if (current_->lines > 0) fault("'" + key + "' after the screen's text lines: settings come first");
  else settingLine(key, args);
}

// Everything after the bar: one stored line of the current screen.
void HelpCompiler::textLine(std::string_view text) {
  if (!current_) {
    fault("a text line outside a screen");
    return;
  }
  if (!current_->areaSet) {
    fault("a text line before the screen's area line");
    return;
  }
  std::string problem;
  std::vector<TextCell> cells = parseTextLine(text, *current_, problem);
  if (!problem.empty()) {
    fault(problem);
    return;
  }
  current_->cells.insert(current_->cells.end(), cells.begin(), cells.end());
  ++current_->lines;
}

void HelpCompiler::screenLine(const std::vector<std::string>& args) {
  finishScreen();
  std::optional<long> number = args.size() == 1 ? parseNumber(args[0], 0, 9999) : std::nullopt;
  // A refused screen line still opens a screen, so the lines after it are checked as its own.
  current_ = PendingScreen{};
  current_->line = line_;
  if (!number) {
    fault("screen needs its number, 0 to 9999");
    current_->keep = false;
    current_->number = -1;
  } else if (auto seen = screenLines_.find(static_cast<int>(*number)); seen != screenLines_.end()) {
    fault("screen " + args[0] + " is already defined on line " + std::to_string(seen->second));
    current_->keep = false;
    current_->number = static_cast<int>(*number);
  } else {
    screenLines_[static_cast<int>(*number)] = line_;
    current_->number = static_cast<int>(*number);
  }
}

void HelpCompiler::settingLine(const std::string& key, const std::vector<std::string>& args) {
  auto number = [&](long low, long high) -> std::optional<long> {
    return args.size() == 1 ? parseNumber(args[0], low, high) : std::nullopt;
  };
  PendingScreen& s = *current_;
  if (key == "mode") {
    if (auto v = number(0, 3)) s.mode = static_cast<int>(*v);
    else fault("mode is 0, 1, 2 or 3");
  } else if (key == "frame") {
    if (auto v = number(0, 15)) s.frame = static_cast<int>(*v);
    else fault("frame is a style from 0 to 15");
  } else if (key == "shadow") {
    if (auto v = number(0, 3)) s.shadow = static_cast<int>(*v);
    else fault("shadow is a style from 0 to 3");
  } else if (key == "effect") {
    if (auto v = number(0, 15)) s.effect = static_cast<int>(*v);
    else fault("effect is an opening effect from 0 to 15");
  } else if (key == "helpline") {
    if (args.size() == 1 && args[0] == "on") s.helpLine = 1;
    else if (args.size() == 1 && args[0] == "off") s.helpLine = 0;
    else if (auto v = number(0, 3)) s.helpLine = static_cast<int>(*v);
    else fault("helpline is on, off or 0-3");
    s.helpLineAt = line_;
  } else if (key == "colour" || key == "color") {
    std::string spec;
    for (const std::string& a : args) spec += (spec.empty() ? "" : " ") + a;
    if (auto c = parseColour(spec, 0)) s.attribute = *c;
    else fault("colour is [blink] foreground [on background] (names like white, blue) or 0xNN");
  } else if (key == "area") {
    areaLine(args);
  } else {
    fault("unknown setting '" + key + "'");
  }
}

void HelpCompiler::areaLine(const std::vector<std::string>& args) {
  std::array<std::optional<long>, 4> v{};
  if (args.size() == 4)
    for (std::size_t i = 0; i < 4; ++i) v[i] = parseNumber(args[i], 1, 255);
  if (!v[0] || !v[1] || !v[2] || !v[3]) {
    fault("area is: top row, left column, height, width (each 1-255)");
    return;
  }
  PendingScreen& s = *current_;
  s.row = static_cast<int>(*v[0]);
  s.column = static_cast<int>(*v[1]);
  s.height = static_cast<int>(*v[2]);
  s.width = static_cast<int>(*v[3]);
  s.areaSet = true;
}

void HelpCompiler::finishScreen() {
  // A screen without a number has had its lines checked one by one; as a whole it has no name to report by.
  if (current_ && current_->number >= 0) {
    std::vector<std::uint8_t> record = encodeScreen(*current_, pageRows_, result_.faults);
    if (!record.empty() && current_->keep) records_[current_->number] = std::move(record);
  }
  current_.reset();
}

// The screen file, when every line was right and screen 0 is there.
void HelpCompiler::finish() {
  if (!screenLines_.contains(0))
    result_.faults.push_back("end of source: screen 0 is missing (numbers past the last screen show it)");
  if (!result_.faults.empty()) return;
  const int last = records_.rbegin()->first;
  std::vector<std::vector<std::uint8_t>> ordered(static_cast<std::size_t>(last) + 1);
  for (auto& [n, record] : records_) ordered[static_cast<std::size_t>(n)] = std::move(record);
  result_.file = encodeScreenFile(ordered);
}

}  // namespace

HelpSourceResult compileHelpSource(std::string_view source, int pageRows) { return HelpCompiler{pageRows}.compile(source); }

}  // namespace vx::tools
