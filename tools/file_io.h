// Reading and writing the demo's files. Files are written in one piece: the content
// goes to a temporary name beside the target and is renamed over it, so nobody ever
// finds half a file under the real name.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

// A fresh temporary name in the same folder as path (same file system, so the rename
// is atomic).
std::string TemporaryPathFor(const std::string& path);
// Renames temporary over path; removes temporary when that fails.
bool CommitTemporary(const std::string& temporary, const std::string& path, std::string& why);

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& why);
bool CopyFileAtomically(const std::string& from, const std::string& path, std::string& why);
bool WritePngAtomically(cairo_surface_t* surface, const std::string& path, std::string& why);

// The whole content of a regular file; false with why ("cannot be opened", "is a
// folder", ...), path not included.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& why);
