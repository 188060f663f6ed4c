#include "tools/file_io.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

std::string TemporaryPathFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

bool CommitTemporary(const std::string& temporary, const std::string& path, std::string& why) {
  if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  why = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
  std::remove(temporary.c_str());
  return false;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& why) {
  std::string temporary = TemporaryPathFor(path);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      why = "cannot write " + temporary;
      out.close();
      std::remove(temporary.c_str());
      return false;
    }
  }
  return CommitTemporary(temporary, path, why);
}

// The kernel copies the bytes: a job of hundreds of pages never passes through memory.
bool CopyFileAtomically(const std::string& from, const std::string& path, std::string& why) {
  std::error_code error;
  auto status = std::filesystem::status(from, error);
  if (error || !std::filesystem::exists(status)) {
    why = from + " does not exist";
    return false;
  }
  if (std::filesystem::is_directory(status)) {
    why = from + " is a folder";
    return false;
  }
  std::string temporary = TemporaryPathFor(path);
  if (!std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing, error)) {
    why = "cannot copy " + from + " to " + temporary + ": " + error.message();
    std::remove(temporary.c_str());
    return false;
  }
  return CommitTemporary(temporary, path, why);
}

bool WritePngAtomically(cairo_surface_t* surface, const std::string& path, std::string& why) {
  std::string temporary = TemporaryPathFor(path);
  cairo_status_t status = cairo_surface_write_to_png(surface, temporary.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    why = "cannot write " + temporary + ": " + cairo_status_to_string(status);
    std::remove(temporary.c_str());
    return false;
  }
  return CommitTemporary(temporary, path, why);
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& why) {
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) {
    why = "does not exist";
    return false;
  }
  if (std::filesystem::is_directory(status)) {
    why = "is a folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot be opened";
    return false;
  }
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    in.setstate(std::ios::badbit);
  }
  if (in.bad()) {
    why = "cannot be read";
    return false;
  }
  return true;
}
