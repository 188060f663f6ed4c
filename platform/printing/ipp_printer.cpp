// Printers on IPP servers, through libcups: the printer's attributes become the printer
// model, and a printed job is sent with Print-Job and followed with Get-Job-Attributes
// to its end. Linux only; the print system reaches it through printer_link.h.
#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/printing/ipp_raster.h"
#include "platform/printing/printer_link.h"
#include "platform/win32/utf.h"

namespace qp::printing {
namespace {

using IppPtr = std::unique_ptr<ipp_t, decltype(&ippDelete)>;
using HttpPtr = std::unique_ptr<http_t, decltype(&httpClose)>;

IppPtr Own(ipp_t* ipp) { return IppPtr(ipp, ippDelete); }

// Where a printer URI leads.
struct Endpoint {
  std::string uri;
  std::string host;
  int port = 0;
  std::string resource;
  bool encrypted = false;
};

bool ParseUri(const std::string& uri, Endpoint& out, std::string& error) {
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                      &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
    error = "\"" + uri + "\" is not a printer URI";
    return false;
  }
  if (std::strcmp(scheme, "ipp") != 0 && std::strcmp(scheme, "ipps") != 0) {
    error = "\"" + uri + "\" is not an ipp:// or ipps:// URI";
    return false;
  }
  out = {uri, host, port, resource, std::strcmp(scheme, "ipps") == 0};
  return true;
}

using Clock = std::chrono::steady_clock;

// How long one exchange with a printer may take in all (connecting, sending, the whole
// answer), and how long a job may stay in one state without a sign of progress.
// QP_IPP_DEADLINE_MS and QP_IPP_JOB_STALL_MS shorten them for tests.
std::chrono::milliseconds Configured(const char* variable, std::chrono::milliseconds fallback) {
  const char* text = std::getenv(variable);
  char* end = nullptr;
  const long long value = text ? std::strtoll(text, &end, 10) : 0;
  return text && *text && end && !*end && value > 0 ? std::chrono::milliseconds(value) : fallback;
}
std::chrono::milliseconds ExchangeDeadline() {
  return Configured("QP_IPP_DEADLINE_MS", std::chrono::milliseconds(30000));
}
std::chrono::milliseconds JobStallDeadline() {
  return Configured("QP_IPP_JOB_STALL_MS", std::chrono::milliseconds(120000));
}
// The Cancel-Job sent after the user gave up the print: the print ends within two
// seconds of the user's cancel whether or not the printer answers it.
constexpr auto kCancelDeadline = std::chrono::milliseconds(1500);

std::string Seconds(std::chrono::milliseconds span) {
  const long long ms = span.count();
  return ms % 1000 ? std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s"
                   : std::to_string(ms / 1000) + " s";
}

// Holds one exchange to its deadline and to the user's giving up. libcups restarts
// its wait at every byte it gets, so a printer that trickles its answer would hold
// it for ever: the watch ends the connection instead, which makes the blocked read or
// write fail at once, whatever libcups is doing with it.
class Watch {
 public:
  Watch(Clock::time_point deadline, const std::function<bool()>* giveUp) : deadline_(deadline), giveUp_(giveUp) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Watch() {
    {
      std::lock_guard guard(lock_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // The connection it ends; none while connecting (then the cancel flag stops it).
  void Guard(http_t* http) {
    std::lock_guard guard(lock_);
    http_ = http;
  }
  // What httpConnect2 checks while it waits for the connection.
  int* ConnectCancel() { return &connectCancel_; }
  bool Expired() const { return expired_; }
  bool GivenUp() const { return givenUp_; }
  bool Fired() const { return expired_ || givenUp_; }
  std::chrono::milliseconds Remaining() const {
    return std::max(std::chrono::milliseconds(1),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()));
  }

 private:
  void Run() {
    std::unique_lock guard(lock_);
    while (!done_) {
      wake_.wait_for(guard, std::chrono::milliseconds(20));
      if (done_) break;
      if (!Fired()) {
        if (Clock::now() >= deadline_) expired_ = true;
        if (!expired_ && giveUp_ && *giveUp_) {
          guard.unlock();
          const bool gaveUp = (*giveUp_)();
          guard.lock();
          givenUp_ = gaveUp;
        }
      }
      if (!Fired()) continue;
      std::atomic_ref<int>(connectCancel_).store(1);
      // Again at every tick: libcups may connect anew after a failed exchange.
      if (http_ && httpGetFd(http_) >= 0) ::shutdown(httpGetFd(http_), SHUT_RDWR);
    }
  }

  const Clock::time_point deadline_;
  const std::function<bool()>* giveUp_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool done_ = false;
  http_t* http_ = nullptr;
  int connectCancel_ = 0;
  std::atomic<bool> expired_{false}, givenUp_{false};
  std::thread thread_;
};

// Why no connection to the printer's host could be made. libcups (2.4) reports every
// failed connect as "Host is down", whatever the socket said (and leaves errno as it
// pleases), so a connect that failed before its time was up is tried once more, briefly,
// to learn the socket's own error ("Connection refused" for a port nothing listens on).
std::string WhyNoConnection(const Endpoint& printer) {
  http_addrlist_t* addresses = httpAddrGetList(printer.host.c_str(), AF_UNSPEC, std::to_string(printer.port).c_str());
  int found = 0;
  for (http_addrlist_t* address = addresses; address && !found; address = address->next) {
    int sock = socket(httpAddrFamily(&address->addr), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock < 0) continue;
    int error = 0;
    if (connect(sock, &address->addr.addr, static_cast<socklen_t>(httpAddrLength(&address->addr))) != 0) {
      error = errno;
      pollfd waiting{sock, POLLOUT, 0};
      socklen_t size = sizeof error;
      if (error == EINPROGRESS)
        error = poll(&waiting, 1, 2000) == 1 && getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) == 0
                    ? error
                    : ETIMEDOUT;
    }
    close(sock);
    found = error;
  }
  httpAddrFreeList(addresses);
  return found ? std::strerror(found) : "no connection could be made";
}

HttpPtr Connect(const Endpoint& printer, Watch& watch, std::string& error) {
  const auto start = Clock::now();
  const int msec = static_cast<int>(std::min<long long>(watch.Remaining().count(), 10000));
  http_t* http = httpConnect2(printer.host.c_str(), printer.port, nullptr, AF_UNSPEC,
                              printer.encrypted ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, 1, msec,
                              watch.ConnectCancel());
  if (!http) {
    const auto tried = Clock::now() - start;
    error = "cannot reach " + printer.uri + ": " +
            (watch.Fired() || tried >= std::chrono::milliseconds(msec - std::min(msec / 2, 500))
                 ? "no connection within " + Seconds(std::chrono::milliseconds(msec))
                 : WhyNoConnection(printer));
  }
  watch.Guard(http);
  return HttpPtr(http, httpClose);
}

// Why an exchange brought no usable answer, in the printer's terms rather than
// libcups' last error text, which is often a stale errno ("Success", "No such file").
std::string ExchangeFailure(http_t* http, ipp_t* response, const Watch& watch, std::chrono::milliseconds deadline,
                            const char* operation) {
  if (watch.GivenUp()) return std::string(operation) + " was given up";
  if (watch.Expired()) return "no whole answer to " + std::string(operation) + " within " + Seconds(deadline);
  if (response && ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
    std::string text = ippErrorString(ippGetStatusCode(response));
    ipp_attribute_t* message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
    if (message && ippGetString(message, 0, nullptr)) text += ": " + std::string(ippGetString(message, 0, nullptr));
    return text;
  }
  // (libcups drops an answer that is not IPP and reports the exchange as failed)
  const char* type = httpGetField(http, HTTP_FIELD_CONTENT_TYPE);
  if (type && *type && std::strncmp(type, "application/ipp", 15) != 0)
    return "the printer answered " + std::string(operation) + " with " + type + ", not IPP";
  const http_status_t status = httpGetStatus(http);
  if (status == HTTP_STATUS_ERROR || status == HTTP_STATUS_NONE)
    return "the printer ended the connection without answering " + std::string(operation);
  if (status != HTTP_STATUS_OK)
    return "the printer answered " + std::string(operation) + " with HTTP " +
           std::to_string(static_cast<int>(status)) + " " + httpStatus(status);
  if (!response) return "the printer's answer to " + std::string(operation) + " is no IPP message";
  return ippErrorString(ippGetStatusCode(response));
}

IppPtr Request(ipp_op_t operation, const Endpoint& printer) {
  IppPtr request = Own(ippNewRequest(operation));
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer.uri.c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

// A CUPS destination's printer URI; "default" names the default destination.
bool DestinationUri(const std::string& name, std::string& uri, std::string& error) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name == "default" ? nullptr : name.c_str(), nullptr);
  if (!dest) {
    error = name == "default" ? "there is no default printer" : "there is no printer \"" + name + "\"";
    return false;
  }
  const char* found = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
  if (!found) found = cupsGetOption("device-uri", dest->num_options, dest->options);
  if (found) uri = found;
  cupsFreeDests(1, dest);
  if (uri.empty()) error = "the printer \"" + name + "\" has no URI";
  return !uri.empty();
}

struct SizeName {
  const char* prefix;  // the PWG name up to its dimensions
  PrintMediaSize size;
};
constexpr SizeName kPwgSizes[] = {{"iso_a0_", PrintMediaSize_IsoA0},
                                  {"iso_a1_", PrintMediaSize_IsoA1},
                                  {"iso_a2_", PrintMediaSize_IsoA2},
                                  {"iso_a3_", PrintMediaSize_IsoA3},
                                  {"iso_a4_", PrintMediaSize_IsoA4},
                                  {"iso_a5_", PrintMediaSize_IsoA5},
                                  {"iso_a10_", PrintMediaSize_IsoA10},
                                  {"na_executive_", PrintMediaSize_NorthAmericaExecutive},
                                  {"na_legal_", PrintMediaSize_NorthAmericaLegal},
                                  {"na_letter_", PrintMediaSize_NorthAmericaLetter}};

PrintMediaSize SizeOfName(const std::string& name) {
  for (auto& entry : kPwgSizes)
    if (name.rfind(entry.prefix, 0) == 0) return entry.size;
  return PrintMediaSize_PrinterCustom;
}

// The resolutions a print is ever made at: a printer's value outside them (a unit IPP
// has not, 100000 dpi) is not one it can mean.
constexpr int kLeastDpi = 36;
constexpr int kMostDpi = 4800;

// A resolution in dots per inch, none where the printer's value is no sane resolution.
std::optional<Resolution> ResolutionAt(ipp_attribute_t* resolution, int element) {
  ipp_res_t unitsAsSent{};
  int y = 0;
  const int x = ippGetResolution(resolution, element, &y, &unitsAsSent);
  // The units byte is the printer's and need not be one of the enumeration's values:
  // read it as the integer it is.
  int units = 0;
  static_assert(sizeof units == sizeof unitsAsSent);
  std::memcpy(&units, &unitsAsSent, sizeof units);
  if (units != IPP_RES_PER_INCH && units != IPP_RES_PER_CM) return std::nullopt;
  if (x <= 0 || y <= 0 || x > kMostDpi || y > kMostDpi) return std::nullopt;  // (and dots per cm beyond it)
  Resolution dpi{x, y};
  if (units == IPP_RES_PER_CM) dpi = {static_cast<int>(x * 2.54 + 0.5), static_cast<int>(y * 2.54 + 0.5)};
  if (dpi.x < kLeastDpi || dpi.y < kLeastDpi || dpi.x > kMostDpi || dpi.y > kMostDpi) return std::nullopt;
  return dpi;
}

// The printer's text for a resolution value, however wrong, for failures.
std::string ResolutionText(ipp_attribute_t* resolution, int element) {
  ipp_res_t unitsAsSent{};
  int y = 0;
  const int x = ippGetResolution(resolution, element, &y, &unitsAsSent);
  int units = 0;
  std::memcpy(&units, &unitsAsSent, sizeof units);
  std::string text = std::to_string(x) + (x == y ? "" : "x" + std::to_string(y));
  return text + (units == IPP_RES_PER_INCH ? " dpi" : units == IPP_RES_PER_CM ? " dots/cm" : " (unit " + std::to_string(units) + ")");
}

// A job-state as sent; none for a number IPP has no state for.
std::optional<ipp_jstate_t> JobStateOf(int value) {
  if (value < IPP_JSTATE_PENDING || value > IPP_JSTATE_COMPLETED) return std::nullopt;
  return static_cast<ipp_jstate_t>(value);
}

int IntegerOf(ipp_t* collection, const char* name, int fallback) {
  ipp_attribute_t* attr = ippFindAttribute(collection, name, IPP_TAG_INTEGER);
  return attr ? ippGetInteger(attr, 0) : fallback;
}

// The papers a print is ever made on, in hundredths of a millimetre each side: a
// printer's paper outside them (0.01 mm, 21 km) is not one it can mean.
constexpr int kLeastPaper = 1000;      // 10 mm
constexpr int kMostPaper = 10000000;   // 100 m (a roll)

// The printer's names for papers by their size (hundredths of a millimetre): the first
// of its media-supported keywords of each size.
using SizeKey = std::pair<int, int>;
struct SizeKeyHash {
  size_t operator()(const SizeKey& key) const { return std::hash<long long>()((long long)key.first << 32 ^ key.second); }
};
std::unordered_map<SizeKey, std::string, SizeKeyHash> NamesBySize(ipp_attribute_t* supported) {
  std::unordered_map<SizeKey, std::string, SizeKeyHash> names;
  for (int i = 0; supported && i < ippGetCount(supported); ++i) {
    const char* name = ippGetString(supported, i, nullptr);
    pwg_media_t* media = name ? pwgMediaForPWG(name) : nullptr;
    if (media) names.emplace(SizeKey{media->width, media->length}, name);
  }
  return names;
}

// The printer's name for a paper of that size: one of its media-supported keywords of
// the same size, else the PWG name of the size.
std::string NameOfSize(const std::unordered_map<SizeKey, std::string, SizeKeyHash>& names, int width, int length) {
  if (auto found = names.find({width, length}); found != names.end()) return found->second;
  pwg_media_t* media = pwgMediaForSize(width, length);
  return media && media->pwg ? media->pwg : std::string();
}

// The model's papers as the printer's answer names them, each once.
class PaperList {
 public:
  explicit PaperList(PrinterModel& model) : model_(model) {}
  // A paper of a sane size, its margins no less than none, and only where they leave
  // something to print on; the first entry of a paper is its usual form (later ones
  // are borderless and such).
  void Add(const std::string& name, int width, int length, PaperMargins margins) {
    if (name.empty() || width < kLeastPaper || length < kLeastPaper || width > kMostPaper || length > kMostPaper)
      return;
    for (double* edge : {&margins.left, &margins.top, &margins.right, &margins.bottom}) *edge = std::max(0.0, *edge);
    const double widthMm = width / 100.0, lengthMm = length / 100.0;
    if (margins.left + margins.right >= widthMm || margins.top + margins.bottom >= lengthMm) return;
    PaperSize paper{SizeOfName(name), widthMm, lengthMm, margins, name};
    if (!ids_.insert(PaperItemId(paper)).second) return;
    model_.papers.push_back(paper);
  }

 private:
  PrinterModel& model_;
  std::unordered_set<std::u16string> ids_;
};

class IppPrinterLink final : public PrinterLink {
 public:
  IppPrinterLink(Endpoint printer, std::vector<std::string> formats, RasterForm raster)
      : printer_(std::move(printer)), formats_(std::move(formats)), raster_(std::move(raster)) {}
  std::string Name() const override { return printer_.uri; }
  JobOutcome Print(const JobTicket& ticket, const std::function<bool()>& giveUp,
                   const std::function<void(const std::string&)>& progress) const override;

 private:
  bool Takes(const char* format) const {
    for (auto& f : formats_)
      if (f == format) return true;
    return false;
  }
  // What the printer said of the job.
  struct JobReading {
    int state = IPP_JSTATE_PENDING;  // as sent: it may be no state IPP has
    std::string why;                 // its message and reasons
    int impressions = -1;            // printed so far, where it says
    bool operator==(const JobReading&) const = default;
  };
  // One Get-Job-Attributes; false with failure when no usable answer came.
  bool ReadJob(http_t* http, int jobId, JobReading& reading, const std::function<bool()>& giveUp, bool& expired,
               std::string& failure) const;
  // Asks the printer to cancel the job, briefly; whether it took it.
  bool CancelJob(int jobId, std::string& failure) const;

  const Endpoint printer_;
  const std::vector<std::string> formats_;
  const RasterForm raster_;  // the pages' form where PWG raster is sent
};

std::string JobStateName(int state) {
  return JobStateOf(state) ? ippEnumString("job-state", state) : "in state " + std::to_string(state);
}

JobOutcome IppPrinterLink::Print(const JobTicket& ticket, const std::function<bool()>& giveUp,
                                 const std::function<void(const std::string&)>& progress) const {
  JobOutcome outcome;
  const char* sides = ticket.duplex == PrintDuplex_OneSided            ? "one-sided"
                      : ticket.duplex == PrintDuplex_TwoSidedLongEdge  ? "two-sided-long-edge"
                      : ticket.duplex == PrintDuplex_TwoSidedShortEdge ? "two-sided-short-edge"
                                                                       : nullptr;
  // The job is a PDF: sent as one where the printer lists it, else drawn as PWG raster,
  // else for the printer to recognise where it takes any document.
  const char* format = Takes("application/pdf")            ? "application/pdf"
                       : Takes("image/pwg-raster")         ? "image/pwg-raster"
                       : Takes("application/octet-stream") ? "application/octet-stream"
                                                           : nullptr;
  if (!format) {
    std::string listed;
    for (auto& f : formats_) listed += (listed.empty() ? "" : ", ") + f;
    outcome.reason =
        "the printer takes neither PDF nor PWG raster documents (only " + (listed.empty() ? "none" : listed) + ")";
    return outcome;
  }
  auto givenUp = [&](const std::string& when) {
    outcome.completion = PrintTaskCompletion_Abandoned;
    outcome.reason = "the print was given up " + when;
    return outcome;
  };
  std::string document = ticket.documentPath;
  struct Removal {
    std::string path;
    ~Removal() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } raster;
  if (std::strcmp(format, "image/pwg-raster") == 0) {
    if (!raster_.unusable.empty()) {
      outcome.reason = raster_.unusable;
      return outcome;
    }
    RasterForm form = raster_;
    if (sides) form.sides = sides;
    raster.path = document = ticket.documentPath + ".pwg";
    bool cancelled = false;
    if (!WritePwgRaster(ticket.documentPath, document, form, giveUp, progress, cancelled, outcome.reason)) {
      if (cancelled) return givenUp("while its pages were made into PWG raster");
      return outcome;
    }
  }

  // Print-Job carries the document: a second more for each megabyte of it, so that a
  // large raster over a slow link is not cut short while it still moves.
  std::error_code sizeUnknown;
  const uintmax_t documentBytes = std::filesystem::file_size(document, sizeUnknown);
  const std::chrono::milliseconds deadline =
      ExchangeDeadline() + std::chrono::seconds(sizeUnknown ? 0 : static_cast<long long>(documentBytes >> 20));
  HttpPtr http(nullptr, httpClose);
  {
    progress("sending the job to the printer");
    Watch watch(Clock::now() + deadline, &giveUp);
    http = Connect(printer_, watch, outcome.reason);
    if (!http) return watch.GivenUp() ? givenUp("while the printer was being reached") : outcome;

    IppPtr request = Request(IPP_OP_PRINT_JOB, printer_);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 qp::win32::Utf16ToUtf8(ticket.title).c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
    ippAddInteger(request.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", static_cast<int>(ticket.copies));
    if (sides) ippAddString(request.get(), IPP_TAG_JOB, IPP_TAG_KEYWORD, "sides", nullptr, sides);
    if (!ticket.media.empty())
      ippAddString(request.get(), IPP_TAG_JOB, IPP_TAG_KEYWORD, "media", nullptr, ticket.media.c_str());

    IppPtr response =
        Own(cupsDoFileRequest(http.get(), request.release(), printer_.resource.c_str(), document.c_str()));
    if (watch.GivenUp()) return givenUp("while the job was being sent");
    if (!response || watch.Fired() || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) {
      outcome.reason = "the printer refused the job: " +
                       ExchangeFailure(http.get(), response.get(), watch, deadline, "Print-Job");
      return outcome;
    }
    ipp_attribute_t* id = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
    outcome.jobId = id ? ippGetInteger(id, 0) : 0;
    if (outcome.jobId <= 0) {
      outcome.jobId = 0;
      outcome.reason = "the printer took the job but gave it no number";
      return outcome;
    }
  }

  // Followed to its end. A job that shows no progress for the stall deadline (held,
  // stopped, stuck) is not waited for any longer: it is a failed print.
  const std::chrono::milliseconds stallDeadline = JobStallDeadline();
  JobReading reading, last;
  auto lastChange = Clock::now();
  int unanswered = 0;
  std::string failure;
  auto cancelAtPrinter = [&] {
    std::string why;
    return CancelJob(outcome.jobId, why) ? std::string("the printer was asked to cancel it")
                                         : "the printer did not take its cancelling: " + why;
  };
  while (!JobStateOf(reading.state) || reading.state < IPP_JSTATE_CANCELED) {
    const std::string state = JobStateName(reading.state);
    if (giveUp()) {
      outcome.state = state;
      givenUp("while the job was " + state);
      outcome.reason += "; " + cancelAtPrinter();
      return outcome;
    }
    bool expired = false;
    if (ReadJob(http.get(), outcome.jobId, reading, giveUp, expired, failure)) {
      unanswered = 0;
      if (!JobStateOf(reading.state)) {
        outcome.state = JobStateName(reading.state);
        outcome.reason = "the printer gave the job the state " + std::to_string(reading.state) +
                         ", which IPP has not; " + cancelAtPrinter();
        return outcome;
      }
      if (!(reading == last)) {
        last = reading;
        lastChange = Clock::now();
      }
    } else if (giveUp()) {
      continue;  // (and given up above)
    } else if (expired || ++unanswered == 3) {  // one lost answer is not yet a printer gone
      outcome.state = state;
      outcome.reason = "the printer stopped answering while the job was " + state + ": " + failure;
      return outcome;
    }
    if (reading.state >= IPP_JSTATE_CANCELED) break;
    if (Clock::now() - lastChange >= stallDeadline) {
      outcome.state = JobStateName(reading.state);
      outcome.reason = "the job stayed " + outcome.state + " for " + Seconds(stallDeadline) + " without progress" +
                       (reading.why.empty() ? "" : " (" + reading.why + ")") + "; " + cancelAtPrinter();
      return outcome;
    }
    for (int i = 0; i < 5 && !giveUp(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  outcome.state = JobStateName(reading.state);
  if (reading.state == IPP_JSTATE_COMPLETED) {
    outcome.completion = PrintTaskCompletion_Submitted;
  } else {
    outcome.completion =
        reading.state == IPP_JSTATE_CANCELED ? PrintTaskCompletion_Abandoned : PrintTaskCompletion_Failed;
    outcome.reason = "the printer " + std::string(reading.state == IPP_JSTATE_CANCELED ? "canceled" : "aborted") +
                     " the job" + (reading.why.empty() ? "" : ": " + reading.why);
  }
  return outcome;
}

bool IppPrinterLink::ReadJob(http_t* http, int jobId, JobReading& reading, const std::function<bool()>& giveUp,
                             bool& expired, std::string& failure) const {
  const std::chrono::milliseconds deadline = ExchangeDeadline();
  Watch watch(Clock::now() + deadline, &giveUp);
  watch.Guard(http);
  IppPtr request = Request(IPP_OP_GET_JOB_ATTRIBUTES, printer_);
  ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  static const char* const wanted[] = {"job-state", "job-state-message", "job-state-reasons",
                                       "job-impressions-completed"};
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(wanted)), nullptr, wanted);
  IppPtr response = Own(cupsDoRequest(http, request.release(), printer_.resource.c_str()));
  expired = watch.Expired();
  if (!response || watch.Fired() || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) {
    failure = ExchangeFailure(http, response.get(), watch, deadline, "Get-Job-Attributes");
    return false;
  }
  ipp_attribute_t* attr = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
  if (!attr) {
    failure = "its answer to Get-Job-Attributes has no job-state";
    return false;
  }
  reading.state = ippGetInteger(attr, 0);
  reading.why.clear();
  if ((attr = ippFindAttribute(response.get(), "job-state-message", IPP_TAG_TEXT)) && ippGetString(attr, 0, nullptr))
    reading.why = ippGetString(attr, 0, nullptr);
  if ((attr = ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD))) {
    for (int i = 0; i < ippGetCount(attr); ++i) {
      const char* reason = ippGetString(attr, i, nullptr);
      if (reason && std::strcmp(reason, "none") != 0)
        reading.why += (reading.why.empty() ? "" : "; ") + std::string(reason);
    }
  }
  attr = ippFindAttribute(response.get(), "job-impressions-completed", IPP_TAG_INTEGER);
  reading.impressions = attr ? ippGetInteger(attr, 0) : -1;
  return true;
}

bool IppPrinterLink::CancelJob(int jobId, std::string& failure) const {
  Watch watch(Clock::now() + kCancelDeadline, nullptr);
  HttpPtr http = Connect(printer_, watch, failure);
  if (!http) return false;
  IppPtr cancel = Request(IPP_OP_CANCEL_JOB, printer_);
  ippAddInteger(cancel.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  IppPtr response = Own(cupsDoRequest(http.get(), cancel.release(), printer_.resource.c_str()));
  const bool taken = response && !watch.Fired() && ippGetStatusCode(response.get()) <= IPP_STATUS_OK_CONFLICTING;
  if (!taken)
    failure = ExchangeFailure(http.get(), response.get(), watch,
                              std::chrono::duration_cast<std::chrono::milliseconds>(kCancelDeadline), "Cancel-Job");
  watch.Guard(nullptr);
  return taken;
}

OpenedPrinter OpenIppPrinter(const std::string& name) {
  OpenedPrinter opened;
  std::string uri = name;
  if (name.rfind("ipp://", 0) != 0 && name.rfind("ipps://", 0) != 0 && !DestinationUri(name, uri, opened.error))
    return opened;
  Endpoint printer;
  if (!ParseUri(uri, printer, opened.error)) return opened;
  const std::chrono::milliseconds deadline = ExchangeDeadline();
  HttpPtr http(nullptr, httpClose);
  IppPtr answer = Own(nullptr);
  {
    Watch watch(Clock::now() + deadline, nullptr);
    http = Connect(printer, watch, opened.error);
    if (!http) return opened;

    IppPtr request = Request(IPP_OP_GET_PRINTER_ATTRIBUTES, printer);
    static const char* const wanted[] = {"media-supported",
                                         "media-col-database",
                                         "media-default",
                                         "printer-resolution-default",
                                         "sides-supported",
                                         "copies-supported",
                                         "document-format-supported",
                                         "media-left-margin-supported",
                                         "media-right-margin-supported",
                                         "media-top-margin-supported",
                                         "media-bottom-margin-supported",
                                         "pwg-raster-document-type-supported",
                                         "pwg-raster-document-resolution-supported"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(wanted)), nullptr, wanted);
    answer = Own(cupsDoRequest(http.get(), request.release(), printer.resource.c_str()));
    if (!answer || watch.Fired() || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_CONFLICTING) {
      opened.error = "the printer at " + uri + " did not describe itself: " +
                     ExchangeFailure(http.get(), answer.get(), watch, deadline, "Get-Printer-Attributes");
      return opened;
    }
    watch.Guard(nullptr);
  }
  ipp_t* attrs = answer.get();

  PrinterModel model;
  model.papers.clear();
  PaperList papers(model);
  ipp_attribute_t* supported = ippFindAttribute(attrs, "media-supported", IPP_TAG_ZERO);
  const auto namesBySize = NamesBySize(supported);
  ipp_attribute_t* database = ippFindAttribute(attrs, "media-col-database", IPP_TAG_BEGIN_COLLECTION);
  for (int i = 0; database && i < ippGetCount(database); ++i) {
    ipp_t* col = ippGetCollection(database, i);
    ipp_attribute_t* size = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
    if (!size) continue;
    // A range of sizes (custom paper) has no integer dimensions and is not a paper.
    int width = IntegerOf(ippGetCollection(size, 0), "x-dimension", 0);
    int length = IntegerOf(ippGetCollection(size, 0), "y-dimension", 0);
    std::string paperName;
    for (const char* key : {"media-size-name", "media-key"}) {
      ipp_attribute_t* attr = ippFindAttribute(col, key, IPP_TAG_ZERO);
      const char* text = attr ? ippGetString(attr, 0, nullptr) : nullptr;
      if (text && paperName.empty() && pwgMediaForPWG(text)) paperName = text;
    }
    if (paperName.empty()) paperName = NameOfSize(namesBySize, width, length);
    PaperMargins margins{IntegerOf(col, "media-left-margin", 0) / 100.0, IntegerOf(col, "media-top-margin", 0) / 100.0,
                         IntegerOf(col, "media-right-margin", 0) / 100.0,
                         IntegerOf(col, "media-bottom-margin", 0) / 100.0};
    papers.Add(paperName, width, length, margins);
  }
  // Papers named without a description have the printer's smallest margins.
  auto least = [&](const char* attrName) {
    ipp_attribute_t* attr = ippFindAttribute(attrs, attrName, IPP_TAG_INTEGER);
    int value = 0;
    for (int i = 0; attr && i < ippGetCount(attr); ++i)
      if (i == 0 || ippGetInteger(attr, i) < value) value = ippGetInteger(attr, i);
    return value / 100.0;
  };
  PaperMargins general{least("media-left-margin-supported"), least("media-top-margin-supported"),
                       least("media-right-margin-supported"), least("media-bottom-margin-supported")};
  for (int i = 0; supported && i < ippGetCount(supported); ++i) {
    const char* text = ippGetString(supported, i, nullptr);
    pwg_media_t* media = text ? pwgMediaForPWG(text) : nullptr;
    if (media && std::strncmp(text, "custom_m", 8) != 0) papers.Add(text, media->width, media->length, general);
  }
  if (model.papers.empty()) {
    opened.error = "the printer at " + uri + " names no papers";
    return opened;
  }

  model.defaultMediaSize = model.papers.front().mediaSize;
  model.defaultCustomPaper = model.papers.front().printerName;
  if (ipp_attribute_t* attr = ippFindAttribute(attrs, "media-default", IPP_TAG_ZERO)) {
    const char* text = ippGetString(attr, 0, nullptr);
    for (auto& paper : model.papers) {
      if (!text || paper.printerName != text) continue;
      model.defaultMediaSize = paper.mediaSize;
      model.defaultCustomPaper = paper.printerName;
    }
  }
  if (model.defaultMediaSize != PrintMediaSize_PrinterCustom) model.defaultCustomPaper.clear();

  if (ipp_attribute_t* attr = ippFindAttribute(attrs, "printer-resolution-default", IPP_TAG_RESOLUTION))
    if (auto dpi = ResolutionAt(attr, 0)) model.dpi = static_cast<UINT32>(std::max(dpi->x, dpi->y));
  model.duplexes.clear();
  if (ipp_attribute_t* attr = ippFindAttribute(attrs, "sides-supported", IPP_TAG_KEYWORD)) {
    if (ippContainsString(attr, "one-sided")) model.duplexes.push_back(PrintDuplex_OneSided);
    if (ippContainsString(attr, "two-sided-short-edge")) model.duplexes.push_back(PrintDuplex_TwoSidedShortEdge);
    if (ippContainsString(attr, "two-sided-long-edge")) model.duplexes.push_back(PrintDuplex_TwoSidedLongEdge);
  }
  if (model.duplexes.empty()) model.duplexes.push_back(PrintDuplex_OneSided);
  model.maxCopies = 1;
  if (ipp_attribute_t* attr = ippFindAttribute(attrs, "copies-supported", IPP_TAG_RANGE)) {
    int upper = 1;
    ippGetRange(attr, 0, &upper);
    if (upper > 1) model.maxCopies = static_cast<UINT32>(upper);
  }
  std::vector<std::string> formats;
  if (ipp_attribute_t* attr = ippFindAttribute(attrs, "document-format-supported", IPP_TAG_MIMETYPE))
    for (int i = 0; i < ippGetCount(attr); ++i)
      if (const char* text = ippGetString(attr, i, nullptr)) formats.push_back(text);

  // PWG raster in colour where the printer takes it, at the resolution it lists nearest
  // the pages' own 300 dpi: more costs time and spool for nothing the job holds.
  RasterForm raster;
  raster.dpi = {static_cast<int>(model.dpi), static_cast<int>(model.dpi)};
  if (ipp_attribute_t* attr = ippFindAttribute(attrs, "pwg-raster-document-type-supported", IPP_TAG_KEYWORD))
    if (!ippContainsString(attr, "srgb_8") && ippContainsString(attr, "sgray_8")) raster.type = "sgray_8";
  if (ipp_attribute_t* attr = ippFindAttribute(attrs, "pwg-raster-document-resolution-supported", IPP_TAG_RESOLUTION)) {
    std::optional<Resolution> nearest;
    auto distance = [](const Resolution& r) { return std::abs(r.x - 300) + std::abs(r.y - 300); };
    std::string listed;
    for (int i = 0; i < ippGetCount(attr); ++i) {
      listed += (i ? ", " : "") + ResolutionText(attr, i);
      auto dpi = ResolutionAt(attr, i);
      if (dpi && (!nearest || distance(*dpi) < distance(*nearest))) nearest = dpi;
    }
    if (nearest)
      raster.dpi = *nearest;
    else
      raster.unusable = "the printer takes PWG raster only at resolutions no page can be made at (" + listed +
                        "; from " + std::to_string(kLeastDpi) + " to " + std::to_string(kMostDpi) + " dpi can)";
  }
  model.link = std::make_shared<IppPrinterLink>(printer, std::move(formats), raster);
  opened.model = std::move(model);
  return opened;
}

[[maybe_unused]] const bool registered = (RegisterPrinterOpener(OpenIppPrinter), true);

}  // namespace
}  // namespace qp::printing
