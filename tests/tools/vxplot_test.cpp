// vxplot as a user runs it, with the real gnuplot, on files the monitor's own recorder wrote. The SVG's paths
// are read back: each plotted line is one path whose first stretch is its legend sample, and every gap starts a
// new stretch.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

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
  EXPECT_EQ(file.err, "vxplot: cannot read NONE.CPU\n");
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

  const ParsedArguments ok =
      parsePlotArguments({"--out", "A.PNG", "--servers", "FS1,,FS2", "--dir", "/x", "121292", "b/121392.vol"});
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
  for (const Fault& f : {Fault{{}, "no day or recording file given"},
                         Fault{{"121292", "--out", "a.pdf"}, "the output a.pdf is neither .svg nor .png"},
                         Fault{{"121292", "--out"}, "--out needs a file name ending in .svg or .png"},
                         Fault{{"133192"}, "133192 is no calendar day"},
                         Fault{{"notes.txt"}, "notes.txt is neither a day (mmddyy, yyyy-mm-dd) nor a .CPU or .VOL file"},
                         Fault{{"121292", "--colour"}, "unknown option --colour"}}) {
    const ParsedArguments parsed = parsePlotArguments(f.args);
    EXPECT_FALSE(parsed.arguments) << f.fault;
    EXPECT_EQ(parsed.fault, f.fault);
  }
}

TEST_F(Vxplot, AWrongCommandLineIsStatusTwoWithTheUsage) {
  const ToolRun run = vxplot("--out x.pdf 121292");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("vxplot: the output x.pdf is neither .svg nor .png\nusage: vxplot", 0), 0u) << run.err;
}

}  // namespace
}  // namespace vx::tools
