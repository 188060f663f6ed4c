// Stand-in internal seam: the process's own job folder under the temporary folder, named
// after the stem, the process id and a random number (in a namespace of its own every
// run's process may have the same id). The stand-in makes it at once, holds it for as
// long as the process runs, removes it at exit and removes those of processes that ended
// (job_folder_standin.cpp); the component under Windows only names it, and the first
// job makes it (testing/component/job_folder_windows.cpp).
#pragma once

#include <filesystem>
#include <string>

namespace qp::printing {

// The path of this process's job folder below temp; called once.
std::string ClaimJobFolder(const std::filesystem::path& temp, const std::string& stem);

}  // namespace qp::printing
