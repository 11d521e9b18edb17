/*
 * Each test gets a fresh folder made by mkdtemp and a Program built on the member machine m, with
 * its home directory set to that folder and a sample interval of 300 seconds. Tests then fill
 * sensor slots through setSensor, run a whole sample, and check the drawn page with span or
 * inAttribute. TearDown destroys the program before it restores the folder's permissions and
 * deletes it.
 */
#pragma once
// A program on the headless machine with its home in a temp directory of its own, and the few helpers the
// sensor and recorder tests share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/program.h"
#include "platform/headless/headless_machine.h"
#include "screen/screen.h"
#include "tests/sensors/whole_sample.h"

namespace vx::testing {

class SensorProgram : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp fills in the trailing XXXXXX in place, so it needs the string's writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "vx-sensors-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home = pattern;
    m.exePath = home + "/vantorix";
    // The program keeps m, so m must outlive p; p is declared last and is destroyed first.
    p = std::make_unique<Program>(m);
    p->status.homeDir = home + "/";
    // With a 300 s interval, tests that run the sensors unforced only run them when that much time
    // has passed.
    p->store.settings.sampleSeconds = 300;
  }
  void TearDown() override {
    p.reset();
    std::error_code ignored;
    // Owner permissions come back first so a test that locked the folder can still have it
    // removed; the error_code overloads keep teardown from throwing.
    std::filesystem::permissions(home, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(home, ignored);
  }

  // A whole sample, waited for.
  void runSensors(bool force) { runWholeSample(p->sensors, m, force); }

  void setSensor(int n, std::string_view title, std::string_view command) {
    // n indexes the sensor records directly; the tests use slots 1 to 6.
    SensorRecord& s = p->store.sensors[static_cast<std::size_t>(n)];
    const std::string t = padRight(title, 10), c = padRight(command, 50);
    std::copy(t.begin(), t.end(), s.title.begin());
    std::copy(c.begin(), c.end(), s.command.begin());
  }

  std::string readFile(const std::string& name) const {
    std::ifstream in(home + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool fileThere(const std::string& name) const { return std::filesystem::exists(home + "/" + name); }

  // Every cell of (row, column .. column + width - 1) holds ch in attr.
  ::testing::AssertionResult span(int row, int column, int width, std::uint8_t ch, int attr) const {
    // The first cell that does not match ends the check and names its row, column, character and
    // attribute.
    for (int x = column; x < column + width; ++x) {
      TextCell cell = m.page.cell(row, x);
      if (cell.ch != ch || cell.attr != attr)
        return ::testing::AssertionFailure() << "row " << row << " column " << x << ": char " << int(cell.ch)
                                             << " attr " << std::hex << int(cell.attr) << ", expected char "
                                             << std::dec << int(ch) << " attr " << std::hex << attr;
    }
    return ::testing::AssertionSuccess();
  }

  // Every cell of the span is in attr, whatever its character.
  ::testing::AssertionResult inAttribute(int row, int column, int width, int attr) const {
    for (int x = column; x < column + width; ++x)
      if (m.page.cell(row, x).attr != attr)
        return ::testing::AssertionFailure() << "row " << row << " column " << x << ": attr " << std::hex
                                             << int(m.page.cell(row, x).attr) << ", expected " << attr;
    return ::testing::AssertionSuccess();
  }

  HeadlessMachine m;
  std::string home;
  std::unique_ptr<Program> p;
};

}  // namespace vx::testing
