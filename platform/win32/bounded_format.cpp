// swprintf_s, vswprintf_s and sprintf_s. The directives are parsed here; numbers are
// formatted by the C library's snprintf, so rounding and padding are exactly C's, and
// the result is widened. Integer sizes follow Windows (LLP64): "l" is 32 bits, "ll"
// and "I64" are 64, "z" and "I" are pointer-sized.
#include <climits>
#include <cstdio>
#include <string>

#include "platform/win32/utf.h"
#include "platform/win32/win32.h"

namespace {

enum class Size { Char, Short, Int, Long64, Pointer, LongDouble };

struct Directive {
  std::string flags;
  int width = -1;
  int precision = -1;
  Size size = Size::Int;
  bool narrowText = false;  // "h" on a text or character
  bool wideText = false;    // "l" or "w" on a text or character
  char conversion = 0;
};

template <class Ch>
void AppendAscii(std::basic_string<Ch>& out, const std::string& text) {
  for (char c : text) out += Ch(static_cast<unsigned char>(c));
}

template <class Ch>
void AppendPadded(std::basic_string<Ch>& out, const std::basic_string<Ch>& text, const Directive& d) {
  size_t width = d.width > 0 ? size_t(d.width) : 0;
  bool left = d.flags.find('-') != std::string::npos;
  if (!left && text.size() < width) out.append(width - text.size(), Ch(' '));
  out += text;
  if (left && text.size() < width) out.append(width - text.size(), Ch(' '));
}

std::string CFormat(const Directive& d, const char* length, char conversion) {
  std::string f = "%" + d.flags;
  if (d.width >= 0) f += std::to_string(d.width);
  if (d.precision >= 0) f += "." + std::to_string(d.precision);
  f += length;
  f += conversion;
  return f;
}

template <class T>
bool Snprintf(std::string& out, const std::string& format, T value) {
  char small[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int n = std::snprintf(small, sizeof small, format.c_str(), value);
  if (n < 0) return false;
  if (size_t(n) < sizeof small) {
    out.assign(small, size_t(n));
    return true;
  }
  out.assign(size_t(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format.c_str(), value);
#pragma GCC diagnostic pop
  out.resize(size_t(n));
  return true;
}

// Text of a character type to the output's character type.
template <class Ch>
std::basic_string<Ch> Convert(std::u16string_view wide);
template <>
std::u16string Convert<char16_t>(std::u16string_view wide) {
  return std::u16string(wide);
}
template <>
std::string Convert<char>(std::u16string_view wide) {
  return qp::win32::Utf16ToUtf8(wide);
}
template <class Ch>
std::basic_string<Ch> ConvertNarrow(std::string_view narrow);
template <>
std::u16string ConvertNarrow<char16_t>(std::string_view narrow) {
  return qp::win32::Utf8ToUtf16(narrow);
}
template <>
std::string ConvertNarrow<char>(std::string_view narrow) {
  return std::string(narrow);
}

// Formats into out; false for a directive that is malformed or not supported.
template <class Ch>
bool Format(std::basic_string<Ch>& out, const Ch* format, va_list args) {
  constexpr bool kWide = sizeof(Ch) == 2;
  for (const Ch* p = format; *p; ++p) {
    if (*p != Ch('%')) {
      out += *p;
      continue;
    }
    ++p;
    if (*p == Ch('%')) {
      out += Ch('%');
      continue;
    }
    Directive d;
    while (*p == Ch('-') || *p == Ch('+') || *p == Ch(' ') || *p == Ch('#') || *p == Ch('0')) d.flags += char(*p++);
    if (*p == Ch('*')) {
      d.width = va_arg(args, int);
      if (d.width < 0) {
        d.flags += '-';
        d.width = d.width == INT_MIN ? INT_MAX : -d.width;
      }
      ++p;
    } else {
      while (*p >= Ch('0') && *p <= Ch('9')) {
        if (d.width < 0) d.width = 0;
        if (d.width > 100000) return false;
        d.width = d.width * 10 + int(*p++ - Ch('0'));
      }
    }
    if (*p == Ch('.')) {
      ++p;
      d.precision = 0;
      if (*p == Ch('*')) {
        d.precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= Ch('0') && *p <= Ch('9')) {
          if (d.precision > 100000) return false;
          d.precision = d.precision * 10 + int(*p++ - Ch('0'));
        }
      }
    }
    // Length modifiers.
    if (*p == Ch('h')) {
      ++p;
      d.size = Size::Short;
      d.narrowText = true;
      if (*p == Ch('h')) {
        ++p;
        d.size = Size::Char;
      }
    } else if (*p == Ch('l')) {
      ++p;
      d.wideText = true;
      if (*p == Ch('l')) {
        ++p;
        d.size = Size::Long64;
      }
    } else if (*p == Ch('w')) {
      ++p;
      d.wideText = true;
    } else if (*p == Ch('L')) {
      ++p;
      d.size = Size::LongDouble;
    } else if (*p == Ch('z') || *p == Ch('t') || *p == Ch('j')) {
      d.size = *p == Ch('j') ? Size::Long64 : Size::Pointer;
      ++p;
    } else if (*p == Ch('I')) {
      ++p;
      if (p[0] == Ch('6') && p[1] == Ch('4')) {
        p += 2;
        d.size = Size::Long64;
      } else if (p[0] == Ch('3') && p[1] == Ch('2')) {
        p += 2;
        d.size = Size::Int;
      } else {
        d.size = Size::Pointer;
      }
    }
    if (*p == 0) return false;
    Ch c = *p;
    std::string number;
    switch (c) {
      case Ch('d'):
      case Ch('i'): {
        long long v;
        switch (d.size) {
          case Size::Char: v = static_cast<signed char>(va_arg(args, int)); break;
          case Size::Short: v = static_cast<short>(va_arg(args, int)); break;
          case Size::Long64: v = va_arg(args, long long); break;
          case Size::Pointer: v = static_cast<long long>(va_arg(args, ptrdiff_t)); break;
          default: v = va_arg(args, int); break;
        }
        if (!Snprintf(number, CFormat(d, "ll", char(c)), v)) return false;
        AppendAscii(out, number);
        break;
      }
      case Ch('u'):
      case Ch('x'):
      case Ch('X'):
      case Ch('o'): {
        unsigned long long v;
        switch (d.size) {
          case Size::Char: v = static_cast<unsigned char>(va_arg(args, unsigned)); break;
          case Size::Short: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
          case Size::Long64: v = va_arg(args, unsigned long long); break;
          case Size::Pointer: v = va_arg(args, size_t); break;
          default: v = va_arg(args, unsigned); break;
        }
        if (!Snprintf(number, CFormat(d, "ll", char(c)), v)) return false;
        AppendAscii(out, number);
        break;
      }
      case Ch('f'):
      case Ch('F'):
      case Ch('e'):
      case Ch('E'):
      case Ch('g'):
      case Ch('G'):
      case Ch('a'):
      case Ch('A'): {
        bool ok = d.size == Size::LongDouble ? Snprintf(number, CFormat(d, "L", char(c)), va_arg(args, long double))
                                             : Snprintf(number, CFormat(d, "", char(c)), va_arg(args, double));
        if (!ok) return false;
        AppendAscii(out, number);
        break;
      }
      case Ch('p'): {
        // As the Windows C runtime shows pointers: all digits, upper case.
        if (!Snprintf(number, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(args, void*)))))
          return false;
        AppendPadded(out, ConvertNarrow<Ch>(number), d);
        break;
      }
      case Ch('c'): {
        int v = va_arg(args, int);
        bool wide = kWide ? !d.narrowText : d.wideText;
        std::basic_string<Ch> text = wide ? Convert<Ch>(std::u16string(1, char16_t(v)))
                                          : ConvertNarrow<Ch>(std::string(1, char(v)));
        AppendPadded(out, text, d);
        break;
      }
      case Ch('s'):
      case Ch('S'): {
        // In the wide functions a bare %s is a wide text, as in the Windows C runtime.
        bool wide = kWide ? !d.narrowText : d.wideText;
        if (c == Ch('S')) wide = !wide;
        std::basic_string<Ch> text;
        if (wide) {
          const char16_t* s = va_arg(args, const char16_t*);
          std::u16string_view v = s ? std::u16string_view(s) : std::u16string_view(u"(null)");
          if (d.precision >= 0 && size_t(d.precision) < v.size()) v = v.substr(0, size_t(d.precision));
          text = Convert<Ch>(v);
        } else {
          const char* s = va_arg(args, const char*);
          std::string_view v = s ? std::string_view(s) : std::string_view("(null)");
          if (d.precision >= 0 && size_t(d.precision) < v.size()) v = v.substr(0, size_t(d.precision));
          text = ConvertNarrow<Ch>(v);
        }
        AppendPadded(out, text, d);
        break;
      }
      default:
        // Includes %n, which the bounded functions refuse as the Windows C runtime does.
        return false;
    }
  }
  return true;
}

template <class Ch>
int Bounded(Ch* buffer, size_t size, const Ch* format, va_list args) {
  if (!buffer || size == 0) return -1;
  buffer[0] = 0;
  if (!format) return -1;
  std::basic_string<Ch> out;
  try {
    if (!Format(out, format, args)) return -1;
  } catch (...) {
    return -1;
  }
  if (out.size() + 1 > size || out.size() > size_t(INT_MAX)) return -1;
  std::char_traits<Ch>::copy(buffer, out.data(), out.size());
  buffer[out.size()] = 0;
  return int(out.size());
}

}  // namespace

int vswprintf_s(WCHAR* buffer, size_t size, const WCHAR* format, va_list args) {
  return Bounded(buffer, size, format, args);
}

int swprintf_s(WCHAR* buffer, size_t size, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int n = Bounded(buffer, size, format, args);
  va_end(args);
  return n;
}

int sprintf_s(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = Bounded(buffer, size, format, args);
  va_end(args);
  return n;
}
