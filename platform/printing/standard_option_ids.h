// Stand-in internal: the ids of the standard options, as the print system names them.
#pragma once

namespace qp::printing {

inline constexpr char16_t kMediaSizeOptionId[] = u"PageMediaSize";
inline constexpr char16_t kDuplexOptionId[] = u"JobDuplexAllDocumentsContiguously";
inline constexpr char16_t kCopiesOptionId[] = u"JobCopiesAllDocuments";
inline constexpr char16_t kOrientationOptionId[] = u"PageOrientation";
inline constexpr char16_t kCustomPageRangesOptionId[] = u"CustomPageRanges";
inline constexpr char16_t kColorModeOptionId[] = u"PageOutputColor";

}  // namespace qp::printing
