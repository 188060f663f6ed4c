#include "platform/win32/utf.h"

#include <unistd.h>

#include <climits>

namespace qp::win32 {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += char16_t(c);
  } else {
    c -= 0x10000;
    out += char16_t(0xD800 + (c >> 10));
    out += char16_t(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + size_t(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are malformed too.
    if (ok && ((extra == 1 && c < 0x80) || (extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
               (c >= 0xD800 && c < 0xE000)))
      ok = false;
    if (!ok) {
      out += char16_t(0xFFFD);
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += size_t(extra) + 1;
  }
  return out;
}

namespace {
constexpr std::u16string_view kLongPathPrefix = u"\\\\?\\";
constexpr size_t kMaxLongPath = 32767;
}  // namespace

std::string PosixPath(const char16_t* path) {
  std::u16string_view view = path ? std::u16string_view(path) : std::u16string_view();
  if (view.substr(0, kLongPathPrefix.size()) == kLongPathPrefix) view.remove_prefix(kLongPathPrefix.size());
  std::string out = Utf16ToUtf8(view);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool PathExceeds(const char16_t* path, size_t limit) {
  std::u16string_view view = path ? std::u16string_view(path) : std::u16string_view();
  if (view.substr(0, kLongPathPrefix.size()) == kLongPathPrefix) return view.size() + 1 > kMaxLongPath;
  size_t length = view.size();
  if (!view.empty() && view[0] != u'\\' && view[0] != u'/') {
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder)) length += Utf8ToUtf16(folder).size() + 1;
  }
  return length + 1 > limit;
}

}  // namespace qp::win32
