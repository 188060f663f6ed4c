// A scratch folder for one benchmark program, removed with its contents at the end:
// the tests' folder maker under a name of its own.
#pragma once

#include "tests/support/unique_folder.h"

namespace qp_bench {

class BenchFolder : public qp_test::UniqueFolder {
 public:
  BenchFolder() : UniqueFolder("qp-bench") {}
};

using qp_test::WindowsPath;

}  // namespace qp_bench
