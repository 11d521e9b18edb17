/*
 * Reads vxplot's command line into PlotArguments one argument at a time, stopping at the first one
 * that cannot be read and giving its reason. Days come as mmddyy, yyyy-mm-dd, today or yesterday
 * and become mmddyy file name stems, and .cpu and .vol names become file inputs. With no input at
 * all, the day passed as today is drawn.
 */
#include "tools/plot_arguments.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/calendar.h"

namespace vx::tools {

namespace {

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Callers pass only digit strings of two or four characters that have already been checked.
int value(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// The table allows 29 February, and the last line takes it back out in years that are not leap
// years, such as 1900 but not 2000.
bool realDay(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month != 2 || day <= 28 || leap;
}

// Either form of a day, valid or not: such an argument is never taken for a file name.
bool dayShaped(std::string_view t) {
  // Six digits, or four digits, dash, two, dash, two; "1992-13-40" has the shape but names no
  // calendar day.
  return (t.size() == 6 && allDigits(t)) ||
         (t.size() == 10 && t[4] == '-' && t[7] == '-' && allDigits(t.substr(0, 4)) && allDigits(t.substr(5, 2)) &&
          allDigits(t.substr(8, 2)));
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool endsWith(std::string_view text, std::string_view end) {
  // The text must be longer than the ending and is compared in lower case, so "PLOT.SVG" matches
  // ".svg" but ".svg" alone does not; the ending itself must be given in lower case.
  return text.size() > end.size() && lower(text.substr(text.size() - end.size())) == end;
}

// Empty names between commas are dropped, so "a,,b," gives a and b.
std::vector<std::string> splitNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (!name.empty()) names.emplace_back(name);
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
  }
  return names;
}

// The file name stem of a day number: mmddyy.
std::string stemOfDay(std::int64_t days) {
  const CivilDate date = civilDate(days);
  char stem[16];
  // Only the last two digits of the year are kept: 12 December 1992 gives "121292".
  std::snprintf(stem, sizeof stem, "%02d%02d%02d", date.month, date.day, date.year % 100);
  return stem;
}

}  // namespace

std::optional<std::string> dayStem(std::string_view t) {
  if (!dayShaped(t)) return std::nullopt;
  if (t.size() == 6) {
    // The year of mmddyy is not known: 29 February passes, as some century has it.
    if (!realDay(2000, value(t.substr(0, 2)), value(t.substr(2, 2)))) return std::nullopt;
    return std::string(t);
  }
  // "1992-12-12" is checked with its full year, then reordered into the stem "121292".
  const int year = value(t.substr(0, 4)), month = value(t.substr(5, 2)), day = value(t.substr(8, 2));
  if (!realDay(year, month, day)) return std::nullopt;
  return std::string(t.substr(5, 2)) + std::string(t.substr(8, 2)) + std::string(t.substr(2, 2));
}

ParsedArguments parsePlotArguments(const std::vector<std::string>& args, std::int64_t today) {
  PlotArguments a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Options with a value take the next argument with ++i, so that value is never read as an
    // argument of its own.
    const bool hasValue = i + 1 < args.size();
    if (arg == "-h" || arg == "--help") {
      a.help = true;
    } else if (arg == "--out" || arg == "-o") {
      if (!hasValue) return {std::nullopt, arg + " needs a file name ending in .svg or .png"};
      a.outFile = args[++i];
      // A later --out replaces both the file and the output kind of an earlier one.
      if (endsWith(a.outFile, ".svg")) a.output = PlotOutput::Svg;
      else if (endsWith(a.outFile, ".png")) a.output = PlotOutput::Png;
      else return {std::nullopt, "the output " + a.outFile + " is neither .svg nor .png"};
    } else if (arg == "--servers") {
      if (!hasValue) return {std::nullopt, "--servers needs server names separated by commas"};
      // Repeated --servers lists add up rather than replace each other.
      for (std::string& name : splitNames(args[++i])) a.servers.push_back(std::move(name));
    } else if (arg == "--dir") {
      if (!hasValue) return {std::nullopt, "--dir needs a folder"};
      a.dir = args[++i];
    } else if (arg == "--no-thresholds") {
      a.thresholds = false;
    } else if (arg == "today" || arg == "yesterday") {
      a.inputs.push_back(PlotInput{PlotInput::Kind::Day, stemOfDay(arg == "today" ? today : today - 1)});
    } else if (arg.size() > 1 && arg[0] == '-') {
      return {std::nullopt, "unknown option " + arg};
    } else if (dayShaped(arg)) {
      const auto stem = dayStem(arg);
      if (!stem) return {std::nullopt, arg + " is no calendar day"};
      a.inputs.push_back(PlotInput{PlotInput::Kind::Day, *stem});
    } else if (endsWith(arg, ".cpu")) {
      a.inputs.push_back(PlotInput{PlotInput::Kind::UtilizationFile, arg});
    } else if (endsWith(arg, ".vol")) {
      a.inputs.push_back(PlotInput{PlotInput::Kind::VolumeFile, arg});
    } else {
      return {std::nullopt, arg + " is neither a day (mmddyy, yyyy-mm-dd, today, yesterday) nor a .CPU or .VOL file"};
    }
  }
  if (a.inputs.empty()) a.inputs.push_back(PlotInput{PlotInput::Kind::Day, stemOfDay(today)});
  return {a, ""};
}

}  // namespace vx::tools
