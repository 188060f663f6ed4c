// An IPP Everywhere printer for the tests: ippeveprinter on the loopback address at a
// free port, with the papers, margins, sides and copies of an attribute file, keeping
// every document it is sent in its spool folder. Runs inside in_printer_namespace.sh.
#pragma once

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ipp_test {

// One paper of a printer: its PWG name, size and margins in hundredths of a millimetre.
struct Paper {
  std::string name;
  int width, length;
  int left, top, right, bottom;
};

struct PrinterSpec {
  std::string name;
  std::vector<Paper> papers;
  std::string defaultPaper;
  std::string sides = "one-sided";
  std::string copies = "1-1";
  int dpi = 300;
  std::string formats = "application/pdf";  // empty: ippeveprinter's own list
  std::string command = "/bin/true";        // what "prints" each document
};

inline int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

inline bool Answers(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

class EvePrinter {
 public:
  EvePrinter(const PrinterSpec& printer, const std::filesystem::path& folder) : folder_(folder) {
    std::filesystem::create_directories(spool());
    std::ofstream conf(folder / "printer.conf");
    std::string names;
    for (const Paper& p : printer.papers) names += (names.empty() ? "" : ",") + p.name;
    conf << "ATTR keyword media-supported " << names << "\n";
    conf << "ATTR collection media-col-database ";
    for (size_t i = 0; i < printer.papers.size(); ++i) {
      const Paper& p = printer.papers[i];
      conf << (i ? "," : "") << "{ MEMBER collection media-size { MEMBER integer x-dimension " << p.width
           << " MEMBER integer y-dimension " << p.length << " } MEMBER keyword media-size-name " << p.name
           << " MEMBER integer media-left-margin " << p.left << " MEMBER integer media-top-margin " << p.top
           << " MEMBER integer media-right-margin " << p.right << " MEMBER integer media-bottom-margin " << p.bottom
           << " }";
    }
    conf << "\nATTR keyword media-default " << printer.defaultPaper << "\n";
    conf << "ATTR keyword media-ready " << printer.defaultPaper << "\n";
    conf << "ATTR keyword sides-supported " << printer.sides << "\n";
    conf << "ATTR rangeOfInteger copies-supported " << printer.copies << "\n";
    conf << "ATTR resolution printer-resolution-default " << printer.dpi << "dpi\n";
    // (ippeveprinter takes no -f with -a; the first list is the one it goes by.)
    if (!printer.formats.empty()) conf << "ATTR mimeMediaType document-format-supported " << printer.formats << "\n";
    conf.close();

    port_ = FreeLoopbackPort();
    std::vector<std::string> args = {"ippeveprinter",
                                     "-n",
                                     "localhost",
                                     "-p",
                                     std::to_string(port_),
                                     "-a",
                                     (folder / "printer.conf").string(),
                                     "-d",
                                     spool().string(),
                                     "-k",
                                     "-c",
                                     printer.command};
    args.push_back(printer.name);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string log = (folder / "ippeveprinter.log").string();
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    if (posix_spawnp(&pid_, "ippeveprinter", &files, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&files);
    // Ready once it accepts connections (or gone: then Ready() is false).
    for (int i = 0; pid_ && i < 200 && !Answers(port_); ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ready_ = pid_ && Answers(port_);
  }
  ~EvePrinter() { Stop(); }
  EvePrinter(const EvePrinter&) = delete;
  EvePrinter& operator=(const EvePrinter&) = delete;

  bool Ready() const { return ready_; }
  std::string Log() const {
    std::ifstream in(folder_ / "ippeveprinter.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Uri() const { return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print"; }
  int Port() const { return port_; }
  std::filesystem::path spool() const { return folder_ / "spool"; }

  // The documents the printer kept for job id (every job with 0), without what the
  // print command wrote (.prn).
  std::vector<std::filesystem::path> Documents(int jobId = 0) const {
    std::vector<std::filesystem::path> found;
    const std::string prefix = jobId ? std::to_string(jobId) + "-" : "";
    for (auto& entry : std::filesystem::directory_iterator(spool()))
      if (entry.path().filename().string().rfind(prefix, 0) == 0 && entry.path().extension() != ".prn")
        found.push_back(entry.path());
    return found;
  }

  // The job's attributes as the printer holds them: name -> the values' text.
  std::map<std::string, std::string> JobAttributes(int jobId) const {
    std::map<std::string, std::string> values;
    http_t* http = httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
    if (!http) return values;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, Uri().c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t* response = cupsDoRequest(http, request, "/ipp/print");
    for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr; a; a = ippNextAttribute(response)) {
      if (!ippGetName(a)) continue;
      char text[1024];
      ippAttributeString(a, text, sizeof text);
      values[ippGetName(a)] = text;
    }
    ippDelete(response);
    httpClose(http);
    return values;
  }

  // Cancel-Job as another user of the printer would send it.
  bool CancelJob(int jobId) const {
    http_t* http = httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
    if (!http) return false;
    ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, Uri().c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippDelete(cupsDoRequest(http, request, "/ipp/print"));
    const bool done = cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    httpClose(http);
    return done;
  }

  void Stop() {
    if (!pid_) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  std::filesystem::path folder_;
  int port_ = 0;
  pid_t pid_ = 0;
  bool ready_ = false;
};

}  // namespace ipp_test
