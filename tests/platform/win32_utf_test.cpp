#include <gtest/gtest.h>

#include "platform/win32/utf.h"

namespace {

using qp::win32::PosixPath;
using qp::win32::Utf16ToUtf8;
using qp::win32::Utf8ToUtf16;

TEST(Utf, WellFormedRoundTrips) {
  for (const char16_t* text : {u"", u"printing.ini", u"Gr\u00FC\u00DFe", u"\u20AC100", u"\U0001F600x", u"\uFFFF"}) {
    std::u16string s(text);
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
  }
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},                    // never valid
      {"\xC3", u"\uFFFD"},                           // cut short at the end
      {"\xE2\x82" "A", u"\uFFFD\uFFFDA"},            // cut short before a new character
      {"\xC0\x80", u"\uFFFD\uFFFD"},                 // overlong zero
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},       // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.utf8.size();
  // Unpaired surrogates in UTF-16 cannot be written as UTF-8.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Utf, WindowsPathsUseSlashes) {
  EXPECT_EQ(PosixPath(u"\\tmp\\quorbelPDF\\printing.ini"), "/tmp/quorbelPDF/printing.ini");
  EXPECT_EQ(PosixPath(nullptr), "");
}

}  // namespace
