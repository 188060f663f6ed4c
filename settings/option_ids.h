// The ids of the library's four custom print options, as the dialog reports them.
#pragma once

inline constexpr char16_t kScaleModeOptionId[] = u"qpScaleMode";
inline constexpr char16_t kScalePercentOptionId[] = u"qpScalePercent";
inline constexpr char16_t kOrientationOptionId[] = u"qpOrientation";
inline constexpr char16_t kPageBorderOptionId[] = u"qpPageBorder";
