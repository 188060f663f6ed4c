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
// A Windows path as a POSIX one: UTF-8 with '\' turned into '/', without a "\\?\" prefix.
std::string PosixPath(const char16_t* path);

// Windows limits on a path without the "\\?\" prefix, terminator included, counted on the
// full path (a relative one joined to the current folder): MAX_PATH for a file, and 12
// fewer for a folder to be created, leaving room for an 8.3 name in it.
constexpr size_t kMaxFilePath = 260;
constexpr size_t kMaxFolderPath = 260 - 12;
// True when path is too long for limit; the function then fails with ERROR_FILENAME_EXCED_RANGE.
bool PathExceeds(const char16_t* path, size_t limit);

}  // namespace qp::win32
