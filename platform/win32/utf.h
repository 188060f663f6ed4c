// Stand-in internal: UTF-16 <-> UTF-8 for the texts that cross into POSIX (paths,
// environment, file contents), and the mapping of Windows paths.
#pragma once

#include <string>
#include <string_view>

namespace qp::win32 {

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Malformed sequences become U+FFFD, one per bad byte.
std::u16string Utf8ToUtf16(std::string_view text);
// A Windows path as a POSIX one: UTF-8 with '\' turned into '/'.
std::string PosixPath(const char16_t* path);

}  // namespace qp::win32
