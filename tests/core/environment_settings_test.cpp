// The environment's settings, read once: every value taken as its variable says, and a value that does not read
// refused with its one line.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/environment_settings.h"

namespace vx {
namespace {

// Builds the settings from a map standing in for the process environment: the lambda returns a
// variable's value, or nullopt when the map lacks the name, so a test can tell an unset variable
// from one set to "".
EnvironmentSettings read(const std::map<std::string, std::string>& env) {
  return readEnvironmentSettings([&](const std::string& name) -> std::optional<std::string> {
    const auto it = env.find(name);
    return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
  });
}

TEST(EnvironmentSettings, EveryVariableTakenInOneValue) {
  const EnvironmentSettings unset = read({});
  EXPECT_EQ(unset.fault, "");
  // With nothing set, the defaults are read: an idle limit of 300'000 ms, an alert gap of 60'000
  // ms and no repeat.
  EXPECT_EQ(unset.idleLimitMs, 300'000);
  EXPECT_EQ(unset.alertGapMs, 60'000);
  EXPECT_EQ(unset.alertRepeatMs, 0);
  EXPECT_FALSE(unset.alertCommand.has_value());
  EXPECT_FALSE(unset.sound.has_value());
  EXPECT_FALSE(unset.noColour);

  // Values given in seconds come back in milliseconds: "25" gives 25'000 and "600" gives 600'000,
  // while "0" stays 0.
  const EnvironmentSettings set = read({{"VANTORIX_SENSOR_TIMEOUT", "25"},
                                        {"VANTORIX_IDLE", "0"},
                                        {"VANTORIX_ALERT", "cat >> alerts.txt"},
                                        {"VANTORIX_ALERT_GAP", "5"},
                                        {"VANTORIX_ALERT_REPEAT", "600"},
                                        {"VANTORIX_STRIPS", "shapes"},
                                        {"NO_COLOR", "1"},
                                        {"VANTORIX_SOUND", "Off"}});
  EXPECT_EQ(set.fault, "");
  EXPECT_EQ(set.sensorTimeLimitMs, 25'000);
  EXPECT_EQ(set.idleLimitMs, 0);
  EXPECT_EQ(set.alertCommand, "cat >> alerts.txt");
  EXPECT_EQ(set.alertGapMs, 5'000);
  EXPECT_EQ(set.alertRepeatMs, 600'000);
  EXPECT_EQ(set.strips, "shapes");
  EXPECT_TRUE(set.noColour);
  // The sound word is matched without regard to case, so "Off" reads as kOff.
  EXPECT_EQ(set.sound, SoundMode::kOff);
  // NO_COLOR counts only when it holds text; set but empty, colour stays on.
  EXPECT_FALSE(read({{"NO_COLOR", ""}}).noColour);
}

TEST(EnvironmentSettings, SoundTakesItsThreeWordsAndRefusesAnyOther) {
  EXPECT_EQ(read({{"VANTORIX_SOUND", "tones"}}).sound, SoundMode::kTones);
  EXPECT_EQ(read({{"VANTORIX_SOUND", "BELL"}}).sound, SoundMode::kBell);
  // An empty sound value reads as unset, not as a refusal.
  EXPECT_FALSE(read({{"VANTORIX_SOUND", ""}}).sound.has_value());
  EXPECT_EQ(read({{"VANTORIX_SOUND", "loud"}}).fault, "VANTORIX_SOUND=loud: the alert sound must be tones, bell or off");
  // The fault line shows the control byte as the text \x1B rather than writing it raw.
  EXPECT_EQ(read({{"VANTORIX_SOUND", "\x1b[2J"}}).fault,
            "VANTORIX_SOUND=\\x1B[2J: the alert sound must be tones, bell or off");
}

TEST(EnvironmentSettings, ABadValueOfAnyVariableIsRefusedWithItsLine) {
  const std::map<std::string, std::string> bad = {
      {"VANTORIX_SENSOR_TIMEOUT", "soon"}, {"VANTORIX_IDLE", "soon"},        {"VANTORIX_ALERT_GAP", "soon"},
      {"VANTORIX_ALERT_REPEAT", "soon"},   {"VANTORIX_STRIPS", "stripes"},   {"VANTORIX_SOUND", "soon"}};
  for (const auto& [name, value] : bad) {
    const std::string fault = read({{name, value}}).fault;
    // rfind(prefix, 0) is 0 only when the fault begins with "NAME=value: ", so each refusal must
    // start with its variable and value, whatever the reason that follows.
    EXPECT_EQ(fault.rfind(name + "=" + value + ": ", 0), 0U) << name << ": " << fault;
  }
}

}  // namespace
}  // namespace vx
