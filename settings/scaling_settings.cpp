#include "settings/scaling_settings.h"

#include "base/app_folder.h"
#include "platform/win32/win32.h"
#include "settings/parse_percent.h"
#include "settings/render_scaling.h"

namespace {

constexpr const char16_t* kSection = u"Scaling";
// Profile values are read into this many characters, so at most 31 are judged.
constexpr DWORD kValueBuffer = 32;

// The profile value of key, or defaultValue, cut to 31 characters. Sets count to what
// the read returned.
WideString ReadValue(const char16_t* key, const char16_t* defaultValue, const WideString& path, DWORD& count) {
  char16_t buffer[kValueBuffer] = {};
  count = GetPrivateProfileStringW(AsWcstr(kSection), AsWcstr(key), AsWcstr(defaultValue), AsWcstr(buffer),
                                   kValueBuffer, AsWcstr(path));
  if (count >= kValueBuffer) count = kValueBuffer - 1;
  return WideString(buffer, count);
}

}  // namespace

WideString SettingsFilePath() {
  const AppFolder found = FindAppFolder();
  if (found.length == 0) return WideString();
  const WideString folder(found.path, found.length);
  CreateDirectoryW(AsWcstr(folder), nullptr);
  return folder + u"\\printing.ini";
}

ScalingSettings LoadScalingSettings(bool fitByDefault) {
  ScalingSettings settings{fitByDefault ? u"fit" : u"actual", u"100", u"auto"};
  try {
    const WideString path = SettingsFilePath();
    if (path.empty()) return settings;

    // Each key stands on its own: a bad value costs only that key its saved choice.
    DWORD count = 0;
    WideString mode = ReadValue(u"Mode", settings.mode.c_str(), path, count);
    int32_t known = Fit;
    if (count != 0 && ScaleModeFromText(mode, known)) settings.mode = mode;

    WideString percent = ReadValue(u"Percent", u"100", path, count);
    double number = 100.0;
    // The text is kept as entered (white space and a comma included), not the number.
    if (count != 0 && ParsePercent(percent, number)) settings.percent = percent;

    const WideString orientation = ReadValue(u"Orientation", u"auto", path, count);
    // The dialog's own orientation names both mean the user picks the orientation.
    if (orientation == u"manual" || orientation == u"portrait" || orientation == u"landscape")
      settings.orientation = u"manual";
  } catch (...) {
    // Out of memory while composing a path: the defaults (or what was read) stand.
  }
  return settings;
}

bool LoadSavedPageBorder() {
  const WideString path = SettingsFilePath();
  return !path.empty() && GetPrivateProfileIntW(AsWcstr(kSection), AsWcstr(u"PageBorder"), 0, AsWcstr(path)) != 0;
}

void SaveScalingSettings(WideView mode, WideView percent, WideView orientation, bool pageBorder) {
  auto write = [](const char16_t* key, const WideString& value, const WideString& path) {
    WritePrivateProfileStringW(AsWcstr(kSection), AsWcstr(key), AsWcstr(value), AsWcstr(path));
  };
  WideString path = SettingsFilePath();
  if (!path.empty()) {
    write(u"Mode", WideString(mode), path);
    // Trimmed: a line break typed around the number would otherwise split the key's line.
    write(u"Percent", WideString(TrimPercentText(percent)), path);
    write(u"Orientation", WideString(orientation), path);
  }
  path = SettingsFilePath();
  if (!path.empty()) write(u"PageBorder", pageBorder ? u"1" : u"0", path);
}
