// vxplot as a user runs it, with the real gnuplot, on files the monitor's own recorder wrote. The SVG's paths
// are read back: each plotted line is one path whose first stretch is its legend sample, and every gap starts a
// new stretch.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "common/settings_store.h"
#include "platform/calendar.h"
#include "tests/tools/recorded_day.h"
#include "tools/day_plots.h"
#include "tools/gnuplot_script.h"
#include "tools/plot_arguments.h"
#include "tools/recording_reader.h"

namespace vx::tools {
namespace {

struct SvgLine {
  std::string title;
  std::vector<int> stretches;  // points of each stretch of the line, legend sample left out
};

struct SvgPanel {
  std::vector<SvgLine> lines;
  std::vector<std::string> legendOnly;  // legend entries without a line
  int lonePoints = 0;                   // points drawn without a line or a legend entry
};

// The end of the <g> element that starts at `open`.
std::size_t groupEnd(const std::string& svg, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < svg.size(); ++i) {
    if (svg.compare(i, 3, "<g ") == 0 || svg.compare(i, 3, "<g>") == 0) ++depth;
    else if (svg.compare(i, 4, "</g>") == 0 && --depth == 0) return i;
  }
  return svg.size();
}

// The panels of a multiplot SVG, in order: gnuplot names each plotted line "gnuplot_plot_<n><panel letter>".
std::vector<SvgPanel> readSvgPanels(const std::string& svg) {
  std::vector<SvgPanel> panels;
  const std::regex groupId("<g id=\"gnuplot_plot_[0-9]+([a-z])\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), groupId); it != std::sregex_iterator(); ++it) {
    const std::size_t panel = static_cast<std::size_t>((*it)[1].str()[0] - 'a');
    if (panels.size() <= panel) panels.resize(panel + 1);
    const std::size_t open = static_cast<std::size_t>(it->position());
    const std::string group = svg.substr(open, groupEnd(svg, open) - open);
    const std::size_t text = group.find("<text>");
    if (text == std::string::npos) {
      // Points without a title, or gnuplot's stand-in for a panel without lines.
      for (std::size_t at = group.find("#gpPt"); at != std::string::npos; at = group.find("#gpPt", at + 1))
        ++panels[panel].lonePoints;
      continue;
    }
    const std::string title = group.substr(text + 6, group.find("</text>") - text - 6);
    const std::size_t d = group.find(" d='");
    if (d == std::string::npos) {
      panels[panel].legendOnly.push_back(title);
      continue;
    }
    // "M x,y L x,y L x,y M x,y ...": the points of each stretch, which must run forwards in time.
    SvgLine line{title, {}};
    std::istringstream path(group.substr(d + 4, group.find('\'', d + 4) - d - 4));
    std::string point;
    double lastX = 0;
    while (path >> point) {
      const double x = std::stod(point.substr(1));
      if (point[0] == 'M') line.stretches.push_back(1);
      else if (point[0] == 'L') ++line.stretches.back();
      if (point[0] == 'L' || line.stretches.size() > 2) {
        EXPECT_GT(x, lastX) << title << ": a line runs backwards";
      }
      lastX = x;
    }
    EXPECT_EQ(line.stretches.front(), 2) << title << ": the legend sample";
    line.stretches.erase(line.stretches.begin());
    panels[panel].lines.push_back(line);
  }
  return panels;
}

std::vector<std::string> titles(const SvgPanel& panel) {
  std::vector<std::string> out;
  for (const SvgLine& line : panel.lines) out.push_back(line.title);
  return out;
}

struct ToolRun {
  int status = -1;
  std::string out, err;
};

class Vxplot : public testing::RecordedDay {
 public:
  // vxplot ARGS run by /bin/sh in the home folder, with the environment settings `env` ("NAME=value ...").
  ToolRun vxplot(const std::string& args, const std::string& env = "") {
    const std::string command =
        "cd '" + home + "' && " + env + " " VANTORIX_TOOLS_DIR "/vxplot " + args + " >stdout.txt 2>stderr.txt";
    ToolRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile("stdout.txt");
    run.err = readFile("stderr.txt");
    return run;
  }
};

TEST_F(Vxplot, SvgHasALinePerServerAndVolumeWithItsPointsAndGaps) {
  recordDay(1992, 12, 12);
  const ToolRun run = vxplot("--dir . 121292 --out day.svg");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fileThere("day.svg.part"));
  const std::string svg = readFile("day.svg");
  EXPECT_NE(svg.find("VANTORIX: 12-12-1992"), std::string::npos);

  const std::vector<SvgPanel> panels = readSvgPanels(svg);
  ASSERT_EQ(panels.size(), 10u);  // utilization, connections, then megabytes and entries of each server
  using Titles = std::vector<std::string>;
  using Stretches = std::vector<int>;

  // Utilization: FS1 and GONE with all eight records; OLD3 and the server that never answered are only named.
  EXPECT_EQ(titles(panels[0]), (Titles{"FS1", "GONE"}));
  EXPECT_EQ(panels[0].lines[0].stretches, Stretches{8});
  EXPECT_EQ(panels[0].lines[1].stretches, Stretches{8});
  EXPECT_EQ(panels[0].legendOnly, (Titles{"OLD3: NetWare 3, no utilization recorded", "(no name): did not answer"}));

  // Connections: every server that answered; GONE's line breaks where it did not (records 4 and 5).
  EXPECT_EQ(titles(panels[1]), (Titles{"FS1", "OLD3", "GONE"}));
  EXPECT_EQ(panels[1].lines[0].stretches, Stretches{8});
  EXPECT_EQ(panels[1].lines[1].stretches, Stretches{8});
  EXPECT_EQ(panels[1].lines[2].stretches, (Stretches{3, 3}));
  EXPECT_EQ(panels[1].legendOnly, Titles{"(no name): did not answer"});

  // Volumes: one line per volume, a point for each of the two volume writes.
  for (std::size_t p : {2u, 3u}) {
    EXPECT_EQ(titles(panels[p]), (Titles{"SYS", "DATA"}));
    for (const SvgLine& line : panels[p].lines) EXPECT_EQ(line.stretches, Stretches{2}) << line.title;
  }
  for (std::size_t p : {4u, 5u}) {
    EXPECT_EQ(titles(panels[p]), Titles{"SYS"});
    EXPECT_EQ(panels[p].lines.at(0).stretches, Stretches{2});
  }
  for (std::size_t p : {6u, 7u, 8u, 9u}) {
    EXPECT_TRUE(panels[p].lines.empty());
    EXPECT_EQ(panels[p].legendOnly, Titles{"no volumes recorded"});
  }
  for (const char* heading : {"Average CPU utilization (%)", "Connections in use", "FS1: free megabytes",
                              "OLD3: free directory entries", "GONE: free megabytes",
                              "(no name): free directory entries"})
    EXPECT_NE(svg.find(std::string("<text>") + heading + "</text>"), std::string::npos) << heading;
}

TEST_F(Vxplot, SeveralDaysMakeOneTimeAxisAndServersCanBeChosen) {
  recordDay(1992, 12, 12);
  recordDay(1992, 12, 13);
  const ToolRun run = vxplot("--dir . 1992-12-13 121292 --servers gone,FS1,NOSUCH --out days.svg");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "vxplot: no server NOSUCH in the recordings\n");
  const std::string svg = readFile("days.svg");
  EXPECT_NE(svg.find("VANTORIX: 12-12-1992 to 12-13-1992"), std::string::npos);
  const std::vector<SvgPanel> panels = readSvgPanels(svg);
  ASSERT_EQ(panels.size(), 6u);
  EXPECT_EQ(titles(panels[0]), (std::vector<std::string>{"FS1", "GONE"}));
  // Nothing was recorded over the night between the two days: each line breaks there.
  EXPECT_EQ(panels[0].lines[0].stretches, (std::vector<int>{8, 8}));
  EXPECT_EQ(panels[1].lines[1].stretches, (std::vector<int>{3, 3, 3, 3}));
  EXPECT_EQ(panels[2].lines.at(0).stretches, (std::vector<int>{2, 2}));
  for (const SvgPanel& panel : panels) EXPECT_EQ(panel.lonePoints, 0);
}

// Records five minutes apart, then the program stopped for two hours and ran for a single record, then for two
// hours more: three stretches without records. The lone record is drawn as a point of its own.
TEST_F(Vxplot, AStretchWithoutRecordsIsAGapAndALoneRecordAPoint) {
  std::string cpu, vol;
  for (const char* time : {"10:00:00", "10:05:00", "10:10:00", "12:00:00", "14:00:00", "14:05:00", "14:10:00"}) {
    cpu += "\"12-12-1992\",\"" + std::string(time) + "\",\"FS1\", 20 , 5 \r\n";
    vol += "\"12-12-1992\",\"" + std::string(time) + "\",FS1, 5 ,SYS, 1234 , 12.29 \r\n";
  }
  writeFile("121292.CPU", cpu);
  writeFile("121292.VOL", vol);
  const ToolRun run = vxplot("--dir . 121292 --out day.svg");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<SvgPanel> panels = readSvgPanels(readFile("day.svg"));
  ASSERT_EQ(panels.size(), 4u);
  for (const SvgPanel& panel : panels) {
    ASSERT_EQ(panel.lines.size(), 1u);
    EXPECT_EQ(panel.lines[0].stretches, (std::vector<int>{3, 3}));
    EXPECT_EQ(panel.lonePoints, 1);
  }
}

TEST_F(Vxplot, FilesNamedDirectlyAndAPngPicture) {
  recordDay(1992, 12, 12);
  const ToolRun run = vxplot("121292.CPU --out day.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile("day.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_FALSE(fileThere("day.png.part"));
}

TEST_F(Vxplot, WithoutOutTheDayIsDrawnAsTextInTheTerminal) {
  recordDay(1992, 12, 12);
  const ToolRun run = vxplot("--dir . 121292");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* text : {"VANTORIX: 12-12-1992, Average CPU utilization (%)", "VANTORIX: 12-12-1992, Connections in use",
                           "VANTORIX: 12-12-1992, FS1: free megabytes", "OLD3: NetWare 3, no utilization recorded",
                           "10:00"})
    EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
  EXPECT_EQ(run.out.find("\x1b["), std::string::npos) << "colours only on a terminal";
}

TEST_F(Vxplot, AMalformedLineIsOneWarningAndTheRestIsDrawn) {
  recordDay(1992, 12, 12);
  std::string cpu = readFile("121292.CPU");
  cpu.insert(cpu.find('\n') + 1, "\"12-12-1992\",\"10:02:00\",\"FS1\", 2x , 5 \r\n"
                                  "\"12-12-1992\",\"10:03:00\",\"\x1b]2;owned\x07\x9b\", 2x , 5 \r\n");
  writeFile("121292.CPU", cpu);
  const ToolRun run = vxplot("--dir . 121292 --out day.svg");
  ASSERT_EQ(run.status, 0) << run.err;
  // A control character of the file reaches the terminal as text, never as itself.
  EXPECT_EQ(run.err, "./121292.CPU: line 2: server FS1: a figure is not a number; line skipped\n"
                     "./121292.CPU: line 3: server \\x1B]2;owned\\x07\\x9B: a figure is not a number; line skipped\n");
  EXPECT_EQ(readSvgPanels(readFile("day.svg")).at(0).lines.at(0).stretches, std::vector<int>{8});
}

TEST_F(Vxplot, AMissingDayIsOneLineAndStatusOne) {
  recordDay(1992, 12, 12);
  const ToolRun run = vxplot("--dir . 121292 121392 --out day.svg");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vxplot: no recording of day 121392: neither ./121392.CPU nor ./121392.VOL can be read\n");
  EXPECT_FALSE(fileThere("day.svg"));
  const ToolRun file = vxplot("NONE.CPU");
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err, "vxplot: cannot read NONE.CPU: No such file or directory\n");
}

// The paths a message names are never cut, however long the folder.
TEST_F(Vxplot, AMessageKeepsItsPathsWhole) {
  const std::string folder = home + "/" + std::string(60, 'f');
  std::filesystem::create_directory(folder);
  const ToolRun run = vxplot("--dir '" + folder + "' 121392");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vxplot: no recording of day 121392: neither " + folder + "/121392.CPU nor " + folder +
                         "/121392.VOL can be read\n");
}

TEST_F(Vxplot, DaysAreLookedUpInTheFolderOfOnesOwnUnlessDirNamesAnother) {
  recordDay(1992, 12, 12);
  const ToolRun own = vxplot("121292 --out own.svg", "VANTORIX_HOME='" + home + "'");
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_TRUE(fileThere("own.svg"));
  const ToolRun dir = vxplot("--dir . 121292 --out dir.svg", "VANTORIX_HOME=/nonexistent");
  EXPECT_EQ(dir.status, 0) << dir.err;
  EXPECT_TRUE(fileThere("dir.svg"));
  const ToolRun missing = vxplot("121392", "VANTORIX_HOME=/nonexistent/vx");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "vxplot: no recording of day 121392: neither /nonexistent/vx/121392.CPU nor "
                         "/nonexistent/vx/121392.VOL can be read\n");
}

TEST_F(Vxplot, FilesWithNoRecordAreNothingToPlot) {
  writeFile("121292.CPU", "garbage\r\n");
  const ToolRun run = vxplot("--dir . 121292");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "./121292.CPU: line 1: the line does not start with the quoted date and time; line skipped\n"
                     "vxplot: nothing to plot: no records read\n");
}

TEST_F(Vxplot, WithoutGnuplotItSaysWhatIsMissing) {
  recordDay(1992, 12, 12);
  const ToolRun run = vxplot("--dir . 121292 --out day2.svg", "PATH=/nonexistent");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("vxplot: cannot run gnuplot"), std::string::npos) << run.err;
  EXPECT_FALSE(fileThere("day2.svg"));
  EXPECT_FALSE(fileThere("day2.svg.part"));
}

// A day recorded every ten seconds is drawn from the rows a panel can show: each spike and dip stays, the
// thousands of rows between them do not reach gnuplot.
TEST(GnuplotScript, ADenseDayKeepsItsHighestAndLowestFigures) {
  Recording recording;
  std::string cpu;
  for (int s = 0; s < 86400; s += 10) {
    char line[96];
    const int value = s == 13 * 3600 + 10 ? 99 : s == 15 * 3600 + 20 ? 1 : 50;
    std::snprintf(line, sizeof line, "\"12-12-1992\",\"%02d:%02d:%02d\",\"FS1\", %d , 5 \r\n", s / 3600,
                  s / 60 % 60, s % 60, value);
    cpu += line;
  }
  readUtilizationFile(cpu, "121292.CPU", recording);
  ASSERT_EQ(recording.utilization.size(), 8640u);
  const std::string script = gnuplotScript(buildDayPlots(recording, {}), ScriptOptions{});
  const std::size_t start = script.find("$D1 << EOD\n"), end = script.find("EOD\n", start + 11);
  ASSERT_NE(end, std::string::npos);
  const std::string rows = script.substr(start, end - start);
  EXPECT_LT(std::count(rows.begin(), rows.end(), '\n'), 1000);
  // 13:00:10 and 15:00:20 on 12 December 1992, in seconds since 1970.
  EXPECT_NE(rows.find("\n724165210 99\n"), std::string::npos);
  EXPECT_NE(rows.find("\n724172420 1\n"), std::string::npos);
  EXPECT_NE(rows.find("\n724118400 50\n"), std::string::npos) << "the first record";
  EXPECT_NE(rows.find("\n724204790 50\n"), std::string::npos) << "the last record";
}

TEST(PlotArguments, DaysOptionsAndFaults) {
  struct Case {
    const char* day;
    std::optional<std::string> stem;
  };
  for (const Case& c : {Case{"121292", "121292"}, Case{"1992-12-12", "121292"}, Case{"2005-03-07", "030705"},
                        Case{"022996", "022996"}, Case{"2001-02-29", std::nullopt}, Case{"133192", std::nullopt},
                        Case{"120092", std::nullopt}, Case{"12129", std::nullopt}, Case{"1992-13-01", std::nullopt},
                        Case{"1992/12/12", std::nullopt}})
    EXPECT_EQ(dayStem(c.day), c.stem) << c.day;

  const std::int64_t today = dayNumber(1992, 12, 12);
  const ParsedArguments ok = parsePlotArguments(
      {"--out", "A.PNG", "--servers", "FS1,,FS2", "--dir", "/x", "121292", "b/121392.vol"}, today);
  ASSERT_TRUE(ok.arguments) << ok.fault;
  EXPECT_EQ(ok.arguments->output, PlotOutput::Png);
  EXPECT_EQ(ok.arguments->servers, (std::vector<std::string>{"FS1", "FS2"}));
  EXPECT_EQ(ok.arguments->dir, "/x");
  ASSERT_EQ(ok.arguments->inputs.size(), 2u);
  EXPECT_EQ(ok.arguments->inputs[0].kind, PlotInput::Kind::Day);
  EXPECT_EQ(ok.arguments->inputs[1].kind, PlotInput::Kind::VolumeFile);

  struct Fault {
    std::vector<std::string> args;
    const char* fault;
  };
  for (const Fault& f : {Fault{{"121292", "--out", "a.pdf"}, "the output a.pdf is neither .svg nor .png"},
                         Fault{{"121292", "--out"}, "--out needs a file name ending in .svg or .png"},
                         Fault{{"133192"}, "133192 is no calendar day"},
                         Fault{{"notes.txt"}, "notes.txt is neither a day (mmddyy, yyyy-mm-dd, today, yesterday) "
                                              "nor a .CPU or .VOL file"},
                         Fault{{"121292", "--colour"}, "unknown option --colour"}}) {
    const ParsedArguments parsed = parsePlotArguments(f.args, today);
    EXPECT_FALSE(parsed.arguments) << f.fault;
    EXPECT_EQ(parsed.fault, f.fault);
  }
}

// No day is today; "today" and "yesterday" are days too, on the clock's date (here a fixed one).
TEST(PlotArguments, NoDayIsTodayAndTodayAndYesterdayAreDays) {
  struct Case {
    std::vector<std::string> args;
    std::int64_t today;
    std::vector<std::string> stems;
  };
  for (const Case& c : {Case{{}, dayNumber(1992, 12, 12), {"121292"}},
                        Case{{"--out", "x.svg"}, dayNumber(2026, 12, 14), {"121426"}},
                        Case{{"today", "yesterday"}, dayNumber(1992, 12, 12), {"121292", "121192"}},
                        Case{{"yesterday"}, dayNumber(1993, 1, 1), {"123192"}},
                        Case{{"yesterday"}, dayNumber(2000, 3, 1), {"022900"}}}) {
    const ParsedArguments parsed = parsePlotArguments(c.args, c.today);
    ASSERT_TRUE(parsed.arguments) << parsed.fault;
    std::vector<std::string> stems;
    for (const PlotInput& input : parsed.arguments->inputs) {
      EXPECT_EQ(input.kind, PlotInput::Kind::Day);
      stems.push_back(input.text);
    }
    EXPECT_EQ(stems, c.stems);
    EXPECT_TRUE(parsed.arguments->thresholds);
  }
  EXPECT_FALSE(parsePlotArguments({"--no-thresholds"}, 0).arguments->thresholds);
}

// The tick labels under the first panel of the text output: the row (or, over several days, the two rows)
// after the bottom border of the utilization scale, "    0 +----".
std::vector<std::string> axisRows(const std::string& out) {
  std::istringstream lines(out);
  std::string line;
  std::vector<std::string> rows;
  while (std::getline(lines, line))
    if (std::regex_search(line, std::regex("^ +0 \\+-+\\+ *$"))) break;
  for (int i = 0; i < 2 && std::getline(lines, line); ++i)
    if (line.find("FS1") == std::string::npos) rows.push_back(line);
  return rows;
}

// Every label of an axis row is whole and apart from the next: words of the form `pattern` alone, at least two.
void expectApartLabels(const std::string& row, const std::string& pattern) {
  std::istringstream words(row);
  std::string word;
  int labels = 0;
  while (words >> word) {
    EXPECT_TRUE(std::regex_match(word, std::regex(pattern))) << "\"" << word << "\" in:\n" << row;
    ++labels;
  }
  EXPECT_GE(labels, 2) << row;
}

TEST_F(Vxplot, TheTimeAxisLabelsNeverRunIntoEachOther) {
  // Ten minutes of records ten seconds apart, and three days of records ten minutes apart.
  std::string minutes, days;
  for (int s = 0; s < 600; s += 10) {
    char line[96];
    std::snprintf(line, sizeof line, "\"12-12-1992\",\"03:%02d:%02d\",\"FS1\", %d , 5 \r\n", 5 + s / 60, s % 60,
                  20 + s % 7);
    minutes += line;
  }
  for (int d = 12; d <= 14; ++d)
    for (int s = 0; s < 86400; s += 600) {
      char line[96];
      std::snprintf(line, sizeof line, "\"12-%02d-1992\",\"%02d:%02d:00\",\"FS1\", 30 , 5 \r\n", d, s / 3600,
                    s / 60 % 60);
      days += line;
    }
  writeFile("MINUTES.CPU", minutes);
  writeFile("DAYS.CPU", days);
  for (const char* columns : {"80", "132"}) {
    const std::string env = std::string("COLUMNS=") + columns + " LINES=25";
    const ToolRun shortRun = vxplot("MINUTES.CPU --no-thresholds", env);
    ASSERT_EQ(shortRun.status, 0) << shortRun.err;
    const std::vector<std::string> shortAxis = axisRows(shortRun.out);
    ASSERT_EQ(shortAxis.size(), 1u) << shortRun.out;
    expectApartLabels(shortAxis[0], "0[3-4]:[0-5][0-9](:[0-5][0-9])?");

    const ToolRun longRun = vxplot("DAYS.CPU --no-thresholds", env);
    ASSERT_EQ(longRun.status, 0) << longRun.err;
    const std::vector<std::string> longAxis = axisRows(longRun.out);
    ASSERT_EQ(longAxis.size(), 2u) << longRun.out;
    expectApartLabels(longAxis[0], "12-1[2-5]");
    expectApartLabels(longAxis[1], "[0-2][0-9]:00");
  }
}

// The CPU chart carries the warning and alarm levels of the recordings' folder, labelled; the defaults (60 and
// 85) when the folder has no VANTORIX.CFG.
TEST_F(Vxplot, TheCpuChartShowsTheThresholdsOfTheRecordingsFolder) {
  recordDay(1992, 12, 12);
  const ToolRun defaults = vxplot("--dir . 121292 --out defaults.svg");
  ASSERT_EQ(defaults.status, 0) << defaults.err;
  std::string svg = readFile("defaults.svg");
  EXPECT_NE(svg.find(">warning 60</text>"), std::string::npos);
  EXPECT_NE(svg.find(">alarm 85</text>"), std::string::npos);

  SettingsRecord settings;  // the other fields 0: their defaults
  settings.cpuWarning = 70;
  settings.cpuAlarm = 92.5F;
  const auto bytes = encodeSettings(settings);
  writeFile("VANTORIX.CFG", std::string(bytes.begin(), bytes.end()));
  const ToolRun own = vxplot("--dir . 121292 --out own.svg");
  ASSERT_EQ(own.status, 0) << own.err;
  svg = readFile("own.svg");
  EXPECT_NE(svg.find(">warning 70</text>"), std::string::npos);
  EXPECT_NE(svg.find(">alarm 92.5</text>"), std::string::npos);
  EXPECT_EQ(svg.find("warning 60"), std::string::npos);
  // The lines are drawn across the panel at their levels, in the order warning, alarm: the y of each dashed line
  // against the y of the first scale's ticks 0 and 100.
  const auto ys = [&](const std::string& pattern) {
    std::vector<double> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
      out.push_back(std::stod((*it)[1]));
    return out;
  };
  const std::vector<double> zero = ys("d='M[0-9.]+,([0-9.]+) L[^']*'/>\\s*<g transform[^>]*>\\s*<text> 0</text>");
  const std::vector<double> hundred = ys("d='M[0-9.]+,([0-9.]+) L[^']*'/>\\s*<g transform[^>]*>\\s*<text> 100</text>");
  const std::vector<double> dashed = ys("stroke-dasharray='[^']*'\\s+d='M[0-9.]+,([0-9.]+) L");
  ASSERT_FALSE(zero.empty());
  ASSERT_FALSE(hundred.empty());  // the first ticks are the utilization panel's, the first panel
  ASSERT_EQ(dashed.size(), 2u);
  const auto level = [&](double y) { return (zero[0] - y) / (zero[0] - hundred[0]) * 100; };
  EXPECT_NEAR(level(dashed[0]), 70, 0.5);
  EXPECT_NEAR(level(dashed[1]), 92.5, 0.5);

  // In the terminal each label stands on its line's own row, over the start of its dashes.
  const ToolRun text = vxplot("--dir . 121292", "COLUMNS=80 LINES=25");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(std::regex_search(text.out, std::regex("[|+]warning 70-{20,}"))) << text.out;
  EXPECT_TRUE(std::regex_search(text.out, std::regex("[|+]alarm 92.5-{20,}"))) << text.out;

  // Files named directly take the thresholds of their own folder; --no-thresholds draws none.
  const ToolRun file = vxplot("./121292.CPU --out file.svg");
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_NE(readFile("file.svg").find(">alarm 92.5</text>"), std::string::npos);
  const ToolRun none = vxplot("--dir . 121292 --no-thresholds --out none.svg");
  ASSERT_EQ(none.status, 0) << none.err;
  svg = readFile("none.svg");
  EXPECT_EQ(svg.find("warning"), std::string::npos);
  EXPECT_EQ(svg.find("alarm"), std::string::npos);
}

// A link or a FIFO planted at the name the picture used to be written through never receives it: the picture
// goes to a file made new, then renamed into place.
TEST_F(Vxplot, ThePictureIsNeverWrittenThroughAPlantedLinkOrFifo) {
  recordDay(1992, 12, 12);
  writeFile("victim.txt", "keep me\n");
  ASSERT_EQ(::symlink((home + "/victim.txt").c_str(), (home + "/linked.svg.part").c_str()), 0);
  if (::geteuid() == 0) {  // the link another user's
    ASSERT_EQ(::lchown((home + "/linked.svg.part").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::mkfifo((home + "/fifo.svg.part").c_str(), 0666), 0);
  for (const char* out : {"linked.svg", "fifo.svg"}) {
    // A run that waits on the FIFO is ended after a generous minute, and fails.
    const ToolRun run = vxplot(std::string("--dir . 121292 --out ") + out, "timeout 60");
    EXPECT_EQ(run.status, 0) << out << ": " << run.err;
    EXPECT_NE(readFile(out).find("</svg>"), std::string::npos) << out;
  }
  EXPECT_EQ(readFile("victim.txt"), "keep me\n");
  struct stat st {};
  ASSERT_EQ(::stat((home + "/linked.svg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());
  // The planted names are left as they were, and nothing of the run's own is left beside the pictures.
  EXPECT_TRUE(std::filesystem::is_symlink(home + "/linked.svg.part"));
  EXPECT_TRUE(std::filesystem::is_fifo(home + "/fifo.svg.part"));
  for (const auto& entry : std::filesystem::directory_iterator(home))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << " left behind";
}

// A picture that replaces a file keeps its permissions: a private picture stays private.
TEST_F(Vxplot, AReplacedPictureKeepsItsMode) {
  recordDay(1992, 12, 12);
  writeFile("private.svg", "old picture\n");
  ASSERT_EQ(::chmod((home + "/private.svg").c_str(), 0600), 0);
  const ToolRun run = vxplot("--dir . 121292 --out private.svg");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(readFile("private.svg").find("</svg>"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((home + "/private.svg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A day file that cannot be read is one line naming it and the reason, and the status says so; what can be
// read is still drawn.
TEST_F(Vxplot, AnUnreadableDayFileIsOneLineAndAFailingStatus) {
  recordDay(1992, 12, 12);
  // Over the 64 MB a recording file may have (sparse: it takes no room).
  const std::string volume = home + "/121292.VOL";
  ASSERT_EQ(::truncate(volume.c_str(), 80LL << 20), 0);
  ToolRun run = vxplot("--dir . 121292 --out big.svg");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vxplot: cannot read ./121292.VOL: larger than 64 MB\n");
  EXPECT_NE(readFile("big.svg").find("Average CPU utilization"), std::string::npos) << "the rest is drawn";

  ASSERT_EQ(::unlink(volume.c_str()), 0);
  ASSERT_EQ(::mkfifo(volume.c_str(), 0666), 0);
  run = vxplot("--dir . 121292 --out fifo.svg", "timeout 60");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vxplot: cannot read ./121292.VOL: not a regular file\n");

  // Both unreadable: the one line gives both reasons.
  const std::string cpu = home + "/121292.CPU";
  ASSERT_EQ(::unlink(cpu.c_str()), 0);
  ASSERT_EQ(::mkdir(cpu.c_str(), 0755), 0);
  run = vxplot("--dir . 121292 --out none.svg", "timeout 60");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vxplot: no recording of day 121292: ./121292.CPU: Is a directory; ./121292.VOL: not a "
                     "regular file\n");
  EXPECT_FALSE(fileThere("none.svg"));
}

// Two servers whose names agree in the 8 characters recorded are two lines, told apart by their place.
TEST_F(Vxplot, ServersOfOneRecordedNameAreToldApartByTheirPlace) {
  std::string cpu, vol;
  for (const char* time : {"10:00:00", "10:05:00", "10:10:00"}) {
    cpu += "\"12-12-1992\",\"" + std::string(time) + "\",\"ACCOUNTS\", 10 , 5 ,\"FS1\", 50 , 3 ,\"ACCOUNTS\", 80 , 9 \r\n";
    vol += "\"12-12-1992\",\"" + std::string(time) + "\",ACCOUNTS, 5 ,SYS, 100 , 1.5 \r\n";
    vol += "\"12-12-1992\",\"" + std::string(time) + "\",ACCOUNTS, 9 ,SYS, 900 , 9.5 \r\n";
  }
  writeFile("121292.CPU", cpu);
  writeFile("121292.VOL", vol);
  const ToolRun run = vxplot("--dir . 121292 --out day.svg");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = readFile("day.svg");
  const std::vector<SvgPanel> panels = readSvgPanels(svg);
  ASSERT_EQ(panels.size(), 6u);
  using Titles = std::vector<std::string>;
  for (std::size_t p : {0u, 1u}) {
    EXPECT_EQ(titles(panels[p]), (Titles{"ACCOUNTS (1)", "FS1", "ACCOUNTS (2)"}));
    for (const SvgLine& line : panels[p].lines) EXPECT_EQ(line.stretches, std::vector<int>{3}) << line.title;
  }
  for (const char* heading : {"ACCOUNTS (1): free megabytes", "ACCOUNTS (2): free directory entries"})
    EXPECT_NE(svg.find(std::string("<text>") + heading + "</text>"), std::string::npos) << heading;
}

// A day of one record draws every server as a point, each named in the legend, and gnuplot's warnings about
// series without a line never reach the user.
TEST_F(Vxplot, ASingleRecordIsAPointNamedInTheLegendAndGnuplotStaysQuiet) {
  writeFile("121292.CPU", "\"12-12-1992\",\"10:00:00\",\"FS1\", 20 , 5 ,\"FS2\", 30 , 6 \r\n");
  writeFile("121292.VOL", "\"12-12-1992\",\"10:00:00\",FS1, 5 ,SYS, 1234 , 12.29 \r\n");
  const ToolRun run = vxplot("--dir . 121292 --out day.svg");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<SvgPanel> panels = readSvgPanels(readFile("day.svg"));
  ASSERT_EQ(panels.size(), 4u);
  EXPECT_EQ(panels[0].legendOnly, (std::vector<std::string>{"FS1", "FS2"}));
  EXPECT_EQ(panels[1].legendOnly, (std::vector<std::string>{"FS1", "FS2"}));
  EXPECT_EQ(panels[2].legendOnly, std::vector<std::string>{"SYS"});
  for (const SvgPanel& panel : panels) EXPECT_EQ(panel.lonePoints, 0);
}

// What gnuplot says reaches the user only when it fails: then every line of it, cut as a warning is.
TEST_F(Vxplot, GnuplotsMessagesShowOnlyWhenItFails) {
  recordDay(1992, 12, 12);
  std::filesystem::create_directory(home + "/bin");
  const auto fakeGnuplot = [&](const std::string& body) {
    writeFile("bin/gnuplot", "#!/bin/sh\n" + body);
    std::filesystem::permissions(home + "/bin/gnuplot", std::filesystem::perms::owner_all);
  };
  fakeGnuplot("echo 'warning: Skipping data file with no valid points' >&2\nexit 0\n");
  ToolRun run = vxplot("--dir . 121292", "PATH=\"$PWD/bin:$PATH\"");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  fakeGnuplot("echo '\"/tmp/x\" line 12: undefined variable: q' >&2\nprintf '%0300d\\n' 0 >&2\nexit 1\n");
  run = vxplot("--dir . 121292", "PATH=\"$PWD/bin:$PATH\"");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "gnuplot: \"/tmp/x\" line 12: undefined variable: q\n"
                     "gnuplot: " + std::string(197, '0') + "...\n"
                     "vxplot: gnuplot did not finish the plots\n");
}

// A warning quotes at most 200 characters of a bad line, however long the line; the file is named whole.
TEST_F(Vxplot, AWarningQuotesAtMostTwoHundredCharacters) {
  recordDay(1992, 12, 12);
  std::string cpu = readFile("121292.CPU");
  cpu += "\"12-12-1992\",\"11:00:00\",\"" + std::string(3'000'000, 'N') + "\", 2x , 5 \r\n";
  writeFile("121292.CPU", cpu);
  const ToolRun run = vxplot("--dir . 121292 --out day.svg");
  ASSERT_EQ(run.status, 0) << run.err.substr(0, 300);
  const std::string start = "./121292.CPU: line 9: server NNNN";
  EXPECT_EQ(run.err.substr(0, start.size()), start);
  EXPECT_EQ(run.err.size(),
            std::string("./121292.CPU: line 9: ").size() + 200 + std::string("; line skipped\n").size());
  EXPECT_EQ(run.err.substr(22 + 197), "...; line skipped\n");
}

TEST_F(Vxplot, AWrongCommandLineIsStatusTwoWithTheUsage) {
  const ToolRun run = vxplot("--out x.pdf 121292");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("vxplot: the output x.pdf is neither .svg nor .png\nusage: vxplot", 0), 0u) << run.err;
}

}  // namespace
}  // namespace vx::tools
