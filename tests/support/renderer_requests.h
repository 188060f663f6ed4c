// The renderer's side of the raster pipe's request protocol, for every stand-in renderer
// of the tests and benchmarks: request lines "INDEX DPI\n" read in whatever pieces the
// pipe gives, up to the end of the pipe or a "quit" line, which the renderers' owners
// write to stop them while the library may still hold the pipe.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace qp_test {

// read(buffer, size) gives the number of bytes read, 0 or less at the end of the pipe.
// onRequest(line, index, dpi) runs for each request in order; a line that is no request
// is skipped. Returns when the pipe ends or a "quit" line arrives.
template <typename Read, typename OnRequest>
void ServeRenderRequests(Read&& read, OnRequest&& onRequest) {
  std::string pending;
  char buffer[256];
  for (;;) {
    const long got = static_cast<long>(read(buffer, sizeof buffer));
    if (got <= 0) return;
    pending.append(buffer, static_cast<size_t>(got));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line == "quit") return;
      unsigned index = 0, dpi = 0;
      if (std::sscanf(line.c_str(), "%u %u", &index, &dpi) != 2) continue;
      onRequest(line, index, dpi);
    }
  }
}

}  // namespace qp_test
