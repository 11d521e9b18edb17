#pragma once
// The menu codes: what the menu bar returns for a choice and what its callers start it at, 100 x menu + item.
// The bar menus are 1 the product name (no commands), 2 File, 3 Options, 4 Sensors.
namespace vx::menucode {

inline constexpr int kProductMenu = 1, kFileMenu = 2, kOptionsMenu = 3, kSensorsMenu = 4;

constexpr int code(int menu, int item) { return 100 * menu + item; }

// File.
inline constexpr int kRecordingItem = 1;
inline constexpr int kRecordingSwitch = code(kFileMenu, kRecordingItem);
inline constexpr int kDosShell = code(kFileMenu, 3);
inline constexpr int kExit = code(kFileMenu, 4);
// Options.
inline constexpr int kThresholds = code(kOptionsMenu, 1);
inline constexpr int kSampleRate = code(kOptionsMenu, 2);
inline constexpr int kRefreshRate = code(kOptionsMenu, 3);
// Sensors: items 1 to 6 edit sensors A to F.
inline constexpr int kFirstSensor = code(kSensorsMenu, 1);
inline constexpr int kLastSensor = code(kSensorsMenu, 6);
constexpr int sensorOf(int menuCode) { return menuCode - code(kSensorsMenu, 0); }

// Where the monitor's keys open the menu: F1 and F10 on the first menu, Alt+F, Alt+O and Alt+S on theirs, each
// with its first item.
inline constexpr int kStartProduct = code(kProductMenu, 1);
inline constexpr int kStartFile = code(kFileMenu, 1);
inline constexpr int kStartOptions = code(kOptionsMenu, 1);
inline constexpr int kStartSensors = code(kSensorsMenu, 1);

// The recording item's kinds as setMenuItem takes them: a plain item while off, a checked one while on.
inline constexpr int kPlainItem = 1, kCheckedItem = 2;

}  // namespace vx::menucode
