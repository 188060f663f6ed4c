// The remembered scaling choices and the settings file that keeps them.
#pragma once

#include "base/wide_text.h"

struct ScalingSettings {
  WideString mode;         // "fit", "actual" or "custom"
  WideString percent;      // the percentage text as entered
  WideString orientation;  // "auto" or "manual"
};

// Full path of the settings file, or the empty text when there is no usable local
// application data folder. Creates the "quorbelPDF" folder as a side effect.
WideString SettingsFilePath();
// The saved choices, each key judged by itself, with the defaults for what is missing
// or unusable.
ScalingSettings LoadScalingSettings(bool fitByDefault);
// The saved page border: "PageBorder" read as a number, off without a settings file.
bool LoadSavedPageBorder();
// Saves the choices, the percentage without the white space around it; best effort.
void SaveScalingSettings(WideView mode, WideView percent, WideView orientation, bool pageBorder);
