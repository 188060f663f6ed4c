// On glibc's iconv, which knows every form of UTF-16 and rejects malformed input.
#include "tools/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

std::optional<std::string> Convert(const char* to, const char* from, std::string_view input) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string output(input.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  size_t done = 0;
  bool ok = true;
  while (inLeft > 0) {
    char* out = output.data() + done;
    size_t outLeft = output.size() - done;
    size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    done = output.size() - outLeft;
    if (result != static_cast<size_t>(-1)) break;
    if (errno != E2BIG) {
      ok = false;
      break;
    }
    output.resize(output.size() * 2);
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  output.resize(done);
  return output;
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
  auto bytes = Convert("UTF-16LE", "UTF-8", text);
  if (!bytes) return std::nullopt;
  std::u16string result(bytes->size() / 2, u'\0');
  for (size_t i = 0; i < result.size(); ++i)
    result[i] = static_cast<char16_t>(static_cast<unsigned char>((*bytes)[2 * i]) |
                                      (static_cast<unsigned char>((*bytes)[2 * i + 1]) << 8));
  return result;
}

std::optional<std::string> Utf16LeToUtf8(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    bytes.remove_prefix(2);
  if (bytes.size() % 2 != 0) return std::nullopt;
  return Convert("UTF-8", "UTF-16LE", bytes);
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return Convert("UTF-8", "UTF-16LE", bytes);
}
