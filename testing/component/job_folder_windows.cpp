// The job folder seam under Windows: the folder is only named; the first job makes it.
#include <windows.h>

#include <random>

#include "platform/printing/job_folder.h"

namespace qp::printing {

std::string ClaimJobFolder(const std::filesystem::path& temp, const std::string& stem) {
  return (temp / (stem + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(std::random_device{}()))).string();
}

}  // namespace qp::printing
