// The job folder seam on the stand-in: each process's folder holds an owner file, locked
// (flock) for as long as the process runs, so that the folder of a process that ended,
// however it ended, can be told from one in use, also across PID namespaces that share
// the temporary folder.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "platform/printing/job_folder.h"

namespace qp::printing {
namespace {

constexpr char kOwnerFile[] = ".owner";

std::string& OwnJobFolder() {
  static std::string* folder = new std::string;  // read at exit
  return *folder;
}

void RemoveOwnJobFolder() {
  std::error_code ignored;
  if (!OwnJobFolder().empty()) std::filesystem::remove_all(OwnJobFolder(), ignored);
}

// Removes the job folders of processes that no longer run: their owner files are
// locked by nobody. A folder without one is not known to be abandoned and stays.
void RemoveAbandonedJobFolders(const std::filesystem::path& temp, const std::string& stem, const std::string& own) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(temp, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(stem, 0) != 0 || it->path().string() == own) continue;
    const int fd = ::open((it->path() / kOwnerFile).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      std::filesystem::remove_all(it->path(), ignored);
    }
    ::close(fd);
  }
}

}  // namespace

std::string ClaimJobFolder(const std::filesystem::path& temp, const std::string& stem) {
  const std::string path = (temp / (stem + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()))).string();
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // Held to the process's end: the descriptor is never closed.
  const int owner = error ? -1 : ::open((path + "/" + kOwnerFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (owner >= 0 && ::flock(owner, LOCK_EX | LOCK_NB) == 0) {
    OwnJobFolder() = path;
    std::atexit(RemoveOwnJobFolder);
  }
  RemoveAbandonedJobFolders(temp, stem, path);
  return path;
}

}  // namespace qp::printing
