// The private-profile (INI) functions: GetPrivateProfileStringW, GetPrivateProfileIntW
// and WritePrivateProfileStringW.
//
// A file is kept as its raw lines, each with its own line ending, so that a write
// re-encodes only the lines it changes and every other byte of the file (other keys,
// other sections, comments, blank lines, even bytes that are not valid text) stays
// exactly as it was. Files in UTF-8 (with or without a byte-order mark) and in
// UTF-16LE with a byte-order mark are read; a write keeps the file's encoding and its
// line endings.
//
// A new file is written in UTF-8 without a byte-order mark, with CRLF line endings.
// Windows creates a new profile file in the 8-bit code page of the system, not in
// UTF-16; UTF-8 is this system's 8-bit encoding and, unlike a code page, keeps every
// text intact.
//
// Section and key names match without regard to the case of ASCII letters. White
// space around names and values is not part of them, and a value enclosed in a pair
// of single or double quotation marks is read without them. Lines starting with ';'
// are comments. A write goes to a temporary file beside the target that then replaces
// it, so a crash never leaves a half-written file.
//
// A write reads the file, changes it and replaces it; two writers, in this process or
// in two processes sharing the file, must not interleave those steps, or the later
// replacement drops the earlier one's change. So a write holds an exclusive flock on
// the folder that holds the file for the whole step. The folder rather than the file,
// which the step replaces (a lock on it would guard the old file only), and rather than
// a lock file beside it, which would be the only trace of the stand-in in the folder.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/last_error.h"
#include "platform/win32/utf.h"

namespace qp::win32 {
namespace {

struct Line {
  std::string raw;  // the line's bytes without its ending
  std::string end;  // its ending as found: CRLF, LF or nothing (last line)
};

struct ProfileFile {
  bool utf16 = false;
  std::string bom;
  std::string newline;  // for lines this code adds
  std::vector<Line> lines;
};

enum class Kind { Other, Section, Key };

struct Parsed {
  Kind kind = Kind::Other;
  std::u16string name;   // section or key name, trimmed
  std::u16string value;  // key value, trimmed
};

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; }

std::u16string Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

std::u16string Decode(const ProfileFile& f, const std::string& raw) {
  if (!f.utf16) return Utf8ToUtf16(raw);
  std::u16string out;
  out.reserve(raw.size() / 2);
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    out += char16_t(static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8));
  return out;
}

std::string Encode(const ProfileFile& f, std::u16string_view text) {
  if (!f.utf16) return Utf16ToUtf8(text);
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

Parsed Parse(const ProfileFile& f, const Line& line) {
  std::u16string text = Trim(Decode(f, line.raw));
  Parsed p;
  if (text.empty() || text[0] == u';') return p;
  if (text[0] == u'[') {
    size_t close = text.find(u']');
    p.kind = Kind::Section;
    p.name = Trim(std::u16string_view(text).substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
    return p;
  }
  size_t eq = text.find(u'=');
  if (eq == std::u16string::npos) return p;
  p.kind = Kind::Key;
  p.name = Trim(std::u16string_view(text).substr(0, eq));
  p.value = Trim(std::u16string_view(text).substr(eq + 1));
  return p;
}

// Splits the file's bytes into lines; the encoding comes from the byte-order mark.
ProfileFile Split(const std::string& bytes) {
  ProfileFile f;
  size_t start = 0;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    f.utf16 = true;
    f.bom = bytes.substr(0, 2);
    start = 2;
  } else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    f.bom = bytes.substr(0, 3);
    start = 3;
  }
  size_t step = f.utf16 ? 2 : 1;
  std::string lf = f.utf16 ? std::string("\n\0", 2) : std::string("\n");
  std::string cr = f.utf16 ? std::string("\r\0", 2) : std::string("\r");
  f.newline.clear();
  // A UTF-16 file of odd length ends in half a character: it is no text and is dropped,
  // or every line written after it would be one byte out of step.
  size_t end = bytes.size();
  if (f.utf16 && (end - start) % 2 != 0) --end;
  size_t lineStart = start;
  for (size_t i = start; i + step <= end; i += step) {
    if (bytes.compare(i, step, lf) != 0) continue;
    size_t contentEnd = i;
    if (contentEnd >= lineStart + step && bytes.compare(contentEnd - step, step, cr) == 0) contentEnd -= step;
    Line line{bytes.substr(lineStart, contentEnd - lineStart), bytes.substr(contentEnd, i + step - contentEnd)};
    if (f.newline.empty()) f.newline = line.end;  // new lines follow the file's first ending
    f.lines.push_back(std::move(line));
    lineStart = i + step;
  }
  if (lineStart < end) f.lines.push_back(Line{bytes.substr(lineStart, end - lineStart), {}});
  if (f.newline.empty()) f.newline = cr + lf;
  return f;
}

std::optional<std::string> ReadBytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(chunk, size_t(n));
  }
  ::close(fd);
  return bytes;
}

// A path too long for Windows reads as a missing file, as it does there. The file is
// opened as by CreateFileW, so a CreateFileW fault aimed at its path keeps it unread.
std::optional<ProfileFile> Load(const char16_t* fileName) {
  if (PathExceeds(fileName, kMaxFilePath) || FaultFails("CreateFileW", fileName)) return std::nullopt;
  std::optional<std::string> bytes = ReadBytes(PosixPath(fileName));
  if (!bytes) return std::nullopt;
  return Split(*bytes);
}

// The key's value in the first section of that name, if any.
std::optional<std::u16string> Lookup(const ProfileFile& f, std::u16string_view section, std::u16string_view key) {
  bool inSection = false, seenSection = false;
  for (const Line& line : f.lines) {
    Parsed p = Parse(f, line);
    if (p.kind == Kind::Section) {
      if (inSection) return std::nullopt;  // only the first section of a name counts
      inSection = !seenSection && SameName(p.name, section);
      seenSection = seenSection || inSection;
    } else if (inSection && p.kind == Kind::Key && SameName(p.name, key)) {
      std::u16string v = p.value;
      if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
      return v;
    }
  }
  return std::nullopt;
}

// The names of every section, or of every key of one section, in file order.
std::vector<std::u16string> Names(const ProfileFile& f, const char16_t* section) {
  std::vector<std::u16string> names;
  bool inSection = false, seenSection = false;
  for (const Line& line : f.lines) {
    Parsed p = Parse(f, line);
    if (p.kind == Kind::Section) {
      if (!section) {
        names.push_back(p.name);
      } else {
        if (inSection) break;
        inSection = !seenSection && SameName(p.name, section);
        seenSection = seenSection || inSection;
      }
    } else if (section && inSection && p.kind == Kind::Key) {
      names.push_back(p.name);
    }
  }
  return names;
}

// Writes names as a list of zero-terminated texts ending with an extra zero, cut as
// Windows cuts it; returns the characters copied without the final zero.
DWORD CopyNameList(const std::vector<std::u16string>& names, char16_t* buffer, DWORD size) {
  if (size < 2) {
    if (size == 1) buffer[0] = 0;
    return 0;
  }
  std::u16string list;
  for (const std::u16string& n : names) {
    list += n;
    list += u'\0';
  }
  if (list.size() + 1 <= size) {
    std::char_traits<char16_t>::copy(buffer, list.data(), list.size());
    buffer[list.size()] = 0;
    if (list.empty()) buffer[1] = 0;
    return DWORD(list.size());
  }
  // Too small: as much as fits, then two zeros; the result is size - 2.
  std::char_traits<char16_t>::copy(buffer, list.data(), size - 2);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size - 2;
}

DWORD CopyValue(std::u16string_view value, char16_t* buffer, DWORD size) {
  size_t n = value.size() < size_t(size) - 1 ? value.size() : size_t(size) - 1;
  std::char_traits<char16_t>::copy(buffer, value.data(), n);
  buffer[n] = 0;
  // Stop at an embedded zero, as a zero-terminated text does.
  return DWORD(std::char_traits<char16_t>::length(buffer));
}

Line MakeLine(const ProfileFile& f, std::u16string_view text) { return Line{Encode(f, text), f.newline}; }

// Inserts a line at index, giving the line before it an ending if it was the last
// line of the file without one.
void InsertLine(ProfileFile& f, size_t index, Line line) {
  if (index > 0 && index == f.lines.size() && f.lines.back().end.empty()) {
    f.lines.back().end = f.newline;
    line.end.clear();  // the file keeps ending without a line break
  }
  f.lines.insert(f.lines.begin() + std::ptrdiff_t(index), std::move(line));
}

// Applies the write to the file's lines. Returns false when nothing changes.
bool Apply(ProfileFile& f, std::u16string_view section, const char16_t* key, const char16_t* value) {
  // Find the first section of that name: its header and where it ends.
  size_t header = f.lines.size(), end = f.lines.size();
  for (size_t i = 0; i < f.lines.size(); ++i) {
    Parsed p = Parse(f, f.lines[i]);
    if (p.kind != Kind::Section) continue;
    if (header == f.lines.size()) {
      if (SameName(p.name, section)) header = i;
    } else {
      end = i;
      break;
    }
  }
  if (!key) {
    // A null key removes the whole section.
    if (header == f.lines.size()) return false;
    f.lines.erase(f.lines.begin() + std::ptrdiff_t(header), f.lines.begin() + std::ptrdiff_t(end));
    if (!f.lines.empty() && header == f.lines.size()) f.lines.back().end.clear();
    return true;
  }
  std::u16string keyName = Trim(key);
  if (header == f.lines.size()) {
    if (!value) return false;
    InsertLine(f, f.lines.size(), MakeLine(f, u"[" + std::u16string(section) + u"]"));
    InsertLine(f, f.lines.size(), MakeLine(f, keyName + u"=" + std::u16string(value)));
    return true;
  }
  size_t lastContent = header;  // new keys go after the section's last non-blank line
  for (size_t i = header + 1; i < end; ++i) {
    Parsed p = Parse(f, f.lines[i]);
    if (p.kind == Kind::Key && SameName(p.name, keyName)) {
      if (!value) {
        bool wasLast = i + 1 == f.lines.size();
        f.lines.erase(f.lines.begin() + std::ptrdiff_t(i));
        if (wasLast && !f.lines.empty()) f.lines.back().end.clear();
        return true;
      }
      // Replaced in place: the key keeps its spelling and the line its ending.
      f.lines[i].raw = Encode(f, p.name + u"=" + std::u16string(value));
      return true;
    }
    if (!Trim(Decode(f, f.lines[i].raw)).empty()) lastContent = i;
  }
  if (!value) return false;
  InsertLine(f, lastContent + 1, MakeLine(f, keyName + u"=" + std::u16string(value)));
  return true;
}

// mode: the permissions of the file being replaced, or nullopt for a new file.
bool WriteAtomically(const std::string& path, const std::string& bytes, std::optional<mode_t> mode) {
  static std::atomic<unsigned> counter{0};
  std::string temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  if (mode) ::fchmod(fd, *mode);  // the replacement keeps the old file's permissions
  size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += size_t(n);
  }
  if (!error && ::fsync(fd) != 0) error = errno;
  ::close(fd);
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temporary.c_str());
    SetLastErrorFromErrno(error);
    return false;
  }
  return true;
}

// Writers of the same file must not interleave their read-change-replace steps: the
// mutex orders this process's writers, the folder's flock those of every process.
std::mutex g_writeLock;

class FolderLock {
 public:
  // Unlocked when the folder cannot be opened for reading (a folder with no read
  // permission): the writers of this process are still ordered by g_writeLock.
  explicit FolderLock(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // lets go of the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace
}  // namespace qp::win32

using namespace qp::win32;

extern "C" {

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR defaultValue, LPWSTR returnedString,
                                      DWORD size, LPCWSTR fileName) {
  if (!returnedString || size == 0) return 0;
  returnedString[0] = 0;
  if (FaultFails("GetPrivateProfileStringW", keyName)) return 0;
  // Without a file name Windows reads win.ini from its own folder; there is none here, so
  // it reads as a missing file.
  std::optional<ProfileFile> file;
  if (fileName) file = Load(fileName);
  if (!appName || !keyName) {
    std::vector<std::u16string> names;
    if (file) names = Names(*file, appName);
    return CopyNameList(names, returnedString, size);
  }
  std::optional<std::u16string> value;
  if (file) value = Lookup(*file, Trim(appName), Trim(keyName));
  if (!file) SetLastError(ERROR_FILE_NOT_FOUND);
  if (!value) {
    // The default loses its trailing white space, as on Windows.
    std::u16string d = defaultValue ? std::u16string(defaultValue) : std::u16string();
    while (!d.empty() && IsSpace(d.back())) d.pop_back();
    return CopyValue(d, returnedString, size);
  }
  return CopyValue(*value, returnedString, size);
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR appName, LPCWSTR keyName, INT defaultValue, LPCWSTR fileName) {
  if (!appName || !keyName || !fileName) return UINT(defaultValue);
  if (FaultFails("GetPrivateProfileIntW", keyName)) return UINT(defaultValue);
  std::optional<ProfileFile> file = Load(fileName);
  if (!file) return UINT(defaultValue);
  std::optional<std::u16string> value = Lookup(*file, Trim(appName), Trim(keyName));
  // An empty value reads as absent; any other text is converted as RtlUnicodeStringToInteger
  // does with base 0, from the first 29 characters (the reader's buffer has 30): white
  // space, one sign, an optional "0x", "0o" or "0b", then the digits of that base,
  // modulo 2^32. A text without digits is 0.
  if (!value || value->empty()) return UINT(defaultValue);
  const std::u16string v = value->substr(0, 29);
  size_t i = 0;
  while (i < v.size() && v[i] <= u' ') ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == u'+' || v[i] == u'-')) negative = v[i++] == u'-';
  uint32_t base = 10;
  if (i + 1 < v.size() && v[i] == u'0') {
    const char16_t prefix = v[i + 1];
    base = prefix == u'x' ? 16 : prefix == u'o' ? 8 : prefix == u'b' ? 2 : 10;
    if (base != 10) i += 2;
  }
  uint32_t result = 0;
  for (; i < v.size(); ++i) {
    const char16_t c = v[i];
    uint32_t digit = base;
    if (c >= u'0' && c <= u'9') digit = uint32_t(c - u'0');
    else if (c >= u'a' && c <= u'f') digit = uint32_t(c - u'a' + 10);
    else if (c >= u'A' && c <= u'F') digit = uint32_t(c - u'A' + 10);
    if (digit >= base) break;
    result = result * base + digit;
  }
  return negative ? UINT(0u - result) : UINT(result);
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR value, LPCWSTR fileName) {
  if (!appName || !fileName || Trim(appName).empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (keyName && Trim(keyName).empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (FaultFails("WritePrivateProfileStringW", keyName)) return FALSE;
  if (PathExceeds(fileName, kMaxFilePath)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  if (FaultFails("CreateFileW", fileName)) return FALSE;
  std::string path = PosixPath(fileName);
  const std::string folder = FolderOf(path);
  std::lock_guard guard(g_writeLock);
  FolderLock folderLock(folder);
  std::optional<std::string> bytes = ReadBytes(path);
  std::optional<mode_t> mode;
  struct stat st;
  if (bytes && ::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  ProfileFile file;
  if (bytes) {
    file = Split(*bytes);
  } else {
    struct stat parent;
    if (::stat(folder.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    file.newline = "\r\n";
  }
  if (!Apply(file, Trim(appName), keyName, value)) return TRUE;  // nothing to delete: done
  std::string out = file.bom;
  for (const Line& line : file.lines) {
    out += line.raw;
    out += line.end;
  }
  // A value written again as it stands changes nothing, and the file is left alone, as
  // Windows leaves it: a dialog saves its settings on every Print, mostly unchanged, and
  // each replacement costs a flush to disk (milliseconds on a busy disk).
  if (bytes && out == *bytes) return TRUE;
  return WriteAtomically(path, out, mode) ? TRUE : FALSE;
}

}  // extern "C"
