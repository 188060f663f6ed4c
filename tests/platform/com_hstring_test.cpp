#include <gtest/gtest.h>

#include "platform/com/hstring.h"

namespace {

TEST(HString, CreateCopiesAndDuplicateShares) {
  char16_t source[] = u"Scaling";
  HSTRING s = nullptr;
  ASSERT_EQ(WindowsCreateString(source, 7, &s), S_OK);
  source[0] = u'X';  // the string owns a copy
  UINT32 length = 0;
  EXPECT_EQ(std::u16string(WindowsGetStringRawBuffer(s, &length)), u"Scaling");
  EXPECT_EQ(length, 7u);

  HSTRING d = nullptr;
  ASSERT_EQ(WindowsDuplicateString(s, &d), S_OK);
  EXPECT_EQ(WindowsDeleteString(s), S_OK);
  // The duplicate keeps the characters alive after the original is deleted.
  EXPECT_EQ(std::u16string(WindowsGetStringRawBuffer(d, nullptr)), u"Scaling");
  EXPECT_EQ(WindowsDeleteString(d), S_OK);
}

TEST(HString, ReferenceUsesCallerStorageAndDuplicatesOwn) {
  char16_t source[] = u"qpScaleMode";
  HSTRING_HEADER header;
  HSTRING r = nullptr;
  ASSERT_EQ(WindowsCreateStringReference(source, 11, &header, &r), S_OK);
  EXPECT_EQ(WindowsGetStringRawBuffer(r, nullptr), source);  // no copy
  EXPECT_EQ(WindowsGetStringLen(r), 11u);

  HSTRING d = nullptr;
  ASSERT_EQ(WindowsDuplicateString(r, &d), S_OK);
  EXPECT_NE(WindowsGetStringRawBuffer(d, nullptr), source);
  EXPECT_EQ(WindowsDeleteString(r), S_OK);  // deleting a reference frees nothing
  source[0] = u'X';
  EXPECT_EQ(std::u16string(WindowsGetStringRawBuffer(d, nullptr)), u"qpScaleMode");
  WindowsDeleteString(d);

  // The terminator at [length] is required.
  EXPECT_EQ(WindowsCreateStringReference(source, 4, &header, &r), E_INVALIDARG);
  EXPECT_EQ(WindowsCreateStringReference(source, 11, nullptr, &r), E_INVALIDARG);
}

TEST(HString, NullIsTheEmptyString) {
  HSTRING s = reinterpret_cast<HSTRING>(1);
  ASSERT_EQ(WindowsCreateString(u"", 0, &s), S_OK);
  EXPECT_EQ(s, nullptr);
  ASSERT_EQ(WindowsCreateString(nullptr, 0, &s), S_OK);
  EXPECT_EQ(s, nullptr);
  UINT32 length = 5;
  EXPECT_EQ(std::u16string(WindowsGetStringRawBuffer(nullptr, &length)), u"");
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(WindowsGetStringLen(nullptr), 0u);
  EXPECT_EQ(WindowsDeleteString(nullptr), S_OK);
  EXPECT_EQ(WindowsCreateString(nullptr, 3, &s), E_POINTER);
  EXPECT_EQ(WindowsCreateString(u"abc", 3, nullptr), E_INVALIDARG);
}

TEST(HString, CompareOrdinalByCodeUnits) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int expected;
  } cases[] = {
      {u"fit", u"fit", 0},   {u"fit", u"Fit", 1}, {u"ab", u"abc", -1},
      {u"", u"a", -1},       {u"", u"", 0},       {u"\xD800", u"\xFFFF", -1},
  };
  for (const Case& c : cases) {
    HSTRING a = nullptr, b = nullptr;
    WindowsCreateString(c.a, UINT32(std::char_traits<char16_t>::length(c.a)), &a);
    WindowsCreateString(c.b, UINT32(std::char_traits<char16_t>::length(c.b)), &b);
    INT32 result = 99;
    EXPECT_EQ(WindowsCompareStringOrdinal(a, b, &result), S_OK);
    EXPECT_EQ(result, c.expected) << std::string(c.a, c.a + std::char_traits<char16_t>::length(c.a));
    WindowsDeleteString(a);
    WindowsDeleteString(b);
  }
}

}  // namespace
