// The library's four custom print options as the dialog shows them: id, kind, where
// their texts stand in the host's array of option labels, their items and their place
// among the displayed options. What creates, lays out, recognises or reads the options
// takes them from here.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "settings/render_scaling.h"

// Where each display text stands in the host's array of option labels.
struct OptionLabel {
  enum : size_t {
    Mode,            // the scaling mode option
    Fit,             // its items
    Actual,
    Custom,
    Percent,         // the percentage option
    InvalidPercent,  // the percentage option's error text
    Orientation,     // the orientation option
    Auto,            // its items
    Manual,
    Unused,          // present, never read
    PageBorder,      // the page border option
    BorderOff,       // its items
    BorderOn,
    Count
  };
};

// The item values the library acts on besides the scaling mode's, which are the mode
// texts of the settings file (ScaleModeText).
inline constexpr char16_t kOrientationAuto[] = u"auto";
inline constexpr char16_t kOrientationManual[] = u"manual";
inline constexpr char16_t kPageBorderOff[] = u"off";
inline constexpr char16_t kPageBorderOn[] = u"on";

enum class OptionKind { ItemList, Text };
enum class OptionShown { Always, InCustomMode };

struct OptionItem {
  const char16_t* value;  // the option's value while the item is chosen
  size_t label;
};

struct CustomOption {
  const char16_t* id;
  OptionKind kind;
  size_t label;
  std::span<const OptionItem> items;  // in the order the dialog lists them; none for text
  // Its place among the options the library puts in front of the dialog's own; one that
  // is not shown gives its place up to those after it.
  size_t position;
  OptionShown shown;
  size_t errorLabel = OptionLabel::Count;  // a text option's error text, Count for none
  unsigned maxCharacters = 0;              // what a user may type into a text option
};

inline constexpr OptionItem kScaleModeItems[] = {
    {ScaleModeText(Fit), OptionLabel::Fit},
    {ScaleModeText(Actual), OptionLabel::Actual},
    {ScaleModeText(Custom), OptionLabel::Custom}};
inline constexpr OptionItem kOrientationItems[] = {{kOrientationAuto, OptionLabel::Auto},
                                                   {kOrientationManual, OptionLabel::Manual}};
inline constexpr OptionItem kPageBorderItems[] = {{kPageBorderOff, OptionLabel::BorderOff},
                                                  {kPageBorderOn, OptionLabel::BorderOn}};

// The dialog's own orientation option stands among ours, after the orientation choice
// that decides whether it counts.
inline constexpr size_t kStandardOrientationPosition = 1;

inline constexpr CustomOption kOrientationOption{
    u"qpOrientation", OptionKind::ItemList, OptionLabel::Orientation, kOrientationItems, 0, OptionShown::Always};
inline constexpr CustomOption kScaleModeOption{
    u"qpScaleMode", OptionKind::ItemList, OptionLabel::Mode, kScaleModeItems, 2, OptionShown::Always};
inline constexpr CustomOption kScalePercentOption{u"qpScalePercent", OptionKind::Text,    OptionLabel::Percent,
                                                  {},               3,                   OptionShown::InCustomMode,
                                                  OptionLabel::InvalidPercent,           8};
inline constexpr CustomOption kPageBorderOption{
    u"qpPageBorder", OptionKind::ItemList, OptionLabel::PageBorder, kPageBorderItems, 4, OptionShown::Always};

// In the order of their places.
inline constexpr std::array<const CustomOption*, 4> kCustomOptions = {&kOrientationOption, &kScaleModeOption,
                                                                      &kScalePercentOption, &kPageBorderOption};
// The places in front of the dialog's own options: ours and the dialog's orientation.
inline constexpr size_t kFrontPositions = kCustomOptions.size() + 1;

// The option with that id, or null for any other id.
constexpr const CustomOption* FindCustomOption(std::u16string_view id) {
  for (const CustomOption* option : kCustomOptions)
    if (id == option->id) return option;
  return nullptr;
}

// The option at that place, or null for the dialog's orientation and places beyond ours.
constexpr const CustomOption* CustomOptionAt(size_t position) {
  for (const CustomOption* option : kCustomOptions)
    if (option->position == position) return option;
  return nullptr;
}

// Every option has an id of its own and a place of its own in front, the dialog's
// orientation's left free; every label index is one option's, item's or error text's,
// and item lists have items where text options have none.
constexpr bool CustomOptionsAreConsistent() {
  bool labelUsed[OptionLabel::Count] = {};
  auto takeLabel = [&labelUsed](size_t label) {
    if (label >= OptionLabel::Count || labelUsed[label]) return false;
    labelUsed[label] = true;
    return true;
  };
  for (size_t i = 0; i < kCustomOptions.size(); ++i) {
    const CustomOption& option = *kCustomOptions[i];
    if (FindCustomOption(option.id) != &option || CustomOptionAt(option.position) != &option) return false;
    if (option.position >= kFrontPositions || option.position == kStandardOrientationPosition) return false;
    if (i > 0 && kCustomOptions[i - 1]->position > option.position) return false;
    if (!takeLabel(option.label)) return false;
    if ((option.kind == OptionKind::ItemList) == option.items.empty()) return false;
    for (const OptionItem& item : option.items)
      if (!takeLabel(item.label)) return false;
    if (option.errorLabel != OptionLabel::Count && !takeLabel(option.errorLabel)) return false;
  }
  return takeLabel(OptionLabel::Unused);
}
static_assert(CustomOptionsAreConsistent());
// The percentage is shown and hidden right after the mode option.
static_assert(CustomOptionAt(kScalePercentOption.position - 1) == &kScaleModeOption);
