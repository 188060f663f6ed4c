// Printers on IPP servers, through libcups: the printer's attributes become the printer
// model, and a printed job is sent with Print-Job and followed with Get-Job-Attributes
// to its end. Linux only; the print system reaches it through printer_link.h.
#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/printing/ipp_raster.h"
#include "platform/printing/printer_link.h"
#include "platform/win32/utf.h"

namespace qp::printing {
namespace {

using IppPtr = std::unique_ptr<ipp_t, decltype(&ippDelete)>;
using HttpPtr = std::unique_ptr<http_t, decltype(&httpClose)>;

IppPtr Own(ipp_t* ipp) { return IppPtr(ipp, ippDelete); }

std::string LastError() {
  const char* text = cupsLastErrorString();
  return text && *text ? text : ippErrorString(cupsLastError());
}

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

constexpr int kConnectMilliseconds = 10000;

// Why no connection to the printer's host could be made. libcups (2.4) reports every
// failed connect as "Host is down", whatever the socket said, so a connect that failed
// before the time was up is tried once more, briefly, to learn the socket's own error
// ("Connection refused" for a port nothing listens on).
std::string WhyNoConnection(const Endpoint& printer, std::chrono::steady_clock::duration tried) {
  const std::string libcups = LastError();
  if (tried >= std::chrono::milliseconds(kConnectMilliseconds - 500))
    return "no answer within " + std::to_string(kConnectMilliseconds / 1000) + " s";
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
  return found ? std::strerror(found) : libcups;
}

HttpPtr Connect(const Endpoint& printer, std::string& error) {
  const auto start = std::chrono::steady_clock::now();
  http_t* http = httpConnect2(printer.host.c_str(), printer.port, nullptr, AF_UNSPEC,
                              printer.encrypted ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, 1,
                              kConnectMilliseconds, nullptr);
  if (!http)
    error = "cannot reach " + printer.uri + ": " +
            (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
                 ? WhyNoConnection(printer, std::chrono::steady_clock::now() - start)
                 : LastError());
  return HttpPtr(http, httpClose);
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

// A resolution's horizontal dots per inch.
int DotsPerInch(ipp_attribute_t* resolution, int element) {
  ipp_res_t units;
  int y = 0;
  int x = ippGetResolution(resolution, element, &y, &units);
  return units == IPP_RES_PER_CM ? static_cast<int>(x * 2.54 + 0.5) : x;
}

int IntegerOf(ipp_t* collection, const char* name, int fallback) {
  ipp_attribute_t* attr = ippFindAttribute(collection, name, IPP_TAG_INTEGER);
  return attr ? ippGetInteger(attr, 0) : fallback;
}

// The printer's name for a paper of that size (hundredths of a millimetre): one of its
// media-supported keywords of the same size, else the PWG name of the size.
std::string NameOfSize(ipp_attribute_t* supported, int width, int length) {
  for (int i = 0; supported && i < ippGetCount(supported); ++i) {
    const char* name = ippGetString(supported, i, nullptr);
    pwg_media_t* media = name ? pwgMediaForPWG(name) : nullptr;
    if (media && media->width == width && media->length == length) return name;
  }
  pwg_media_t* media = pwgMediaForSize(width, length);
  return media && media->pwg ? media->pwg : std::string();
}

void AddPaper(PrinterModel& model, const std::string& name, int width, int length, const PaperMargins& margins) {
  if (name.empty() || width <= 0 || length <= 0) return;
  PaperSize paper{SizeOfName(name), width / 100.0, length / 100.0, margins, name};
  // The first entry of a paper is its usual form (later ones are borderless and such).
  for (auto& known : model.papers)
    if (PaperItemId(known) == PaperItemId(paper)) return;
  model.papers.push_back(paper);
}

class IppPrinterLink final : public PrinterLink {
 public:
  IppPrinterLink(Endpoint printer, std::vector<std::string> formats, RasterForm raster)
      : printer_(std::move(printer)), formats_(std::move(formats)), raster_(std::move(raster)) {}
  std::string Name() const override { return printer_.uri; }
  JobOutcome Print(const JobTicket& ticket, const std::function<bool()>& giveUp) const override;

 private:
  bool Takes(const char* format) const {
    for (auto& f : formats_)
      if (f == format) return true;
    return false;
  }
  // The job's state and why it is there, or false when the printer did not answer.
  bool ReadJob(http_t* http, int jobId, ipp_jstate_t& state, std::string& why) const;

  const Endpoint printer_;
  const std::vector<std::string> formats_;
  const RasterForm raster_;  // the pages' form where PWG raster is sent
};

JobOutcome IppPrinterLink::Print(const JobTicket& ticket, const std::function<bool()>& giveUp) const {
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
  std::string document = ticket.documentPath;
  struct Removal {
    std::string path;
    ~Removal() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } raster;
  if (std::strcmp(format, "image/pwg-raster") == 0) {
    RasterForm form = raster_;
    if (sides) form.sides = sides;
    raster.path = document = ticket.documentPath + ".pwg";
    if (!WritePwgRaster(ticket.documentPath, document, form, outcome.reason)) return outcome;
  }
  HttpPtr http = Connect(printer_, outcome.reason);
  if (!http) return outcome;

  IppPtr request = Request(IPP_OP_PRINT_JOB, printer_);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
               qp::win32::Utf16ToUtf8(ticket.title).c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
  ippAddInteger(request.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", static_cast<int>(ticket.copies));
  if (sides) ippAddString(request.get(), IPP_TAG_JOB, IPP_TAG_KEYWORD, "sides", nullptr, sides);
  if (!ticket.media.empty())
    ippAddString(request.get(), IPP_TAG_JOB, IPP_TAG_KEYWORD, "media", nullptr, ticket.media.c_str());

  IppPtr response = Own(cupsDoFileRequest(http.get(), request.release(), printer_.resource.c_str(), document.c_str()));
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    outcome.reason = "the printer refused the job: " + LastError();
    return outcome;
  }
  ipp_attribute_t* id = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
  outcome.jobId = id ? ippGetInteger(id, 0) : 0;
  if (!outcome.jobId) {
    outcome.reason = "the printer took the job but gave it no number";
    return outcome;
  }

  ipp_jstate_t state = IPP_JSTATE_PENDING;
  std::string why;
  int unanswered = 0;
  while (state < IPP_JSTATE_CANCELED) {
    if (giveUp()) {
      IppPtr cancel = Request(IPP_OP_CANCEL_JOB, printer_);
      ippAddInteger(cancel.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", outcome.jobId);
      Own(cupsDoRequest(http.get(), cancel.release(), printer_.resource.c_str()));
      const bool cancelled = cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
      outcome.completion = PrintTaskCompletion_Abandoned;
      outcome.state = ippEnumString("job-state", state);
      outcome.reason = "the print was given up while the job was " + outcome.state + "; the printer " +
                       (cancelled ? "was asked to cancel it" : "did not take its cancelling: " + LastError());
      return outcome;
    }
    if (ReadJob(http.get(), outcome.jobId, state, why)) {
      unanswered = 0;
    } else if (++unanswered == 3) {  // one lost answer is not yet a printer gone
      outcome.state = ippEnumString("job-state", state);
      outcome.reason = "the printer stopped answering while the job was " + outcome.state + ": " + LastError();
      return outcome;
    }
    if (state < IPP_JSTATE_CANCELED) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  outcome.state = ippEnumString("job-state", state);
  if (state == IPP_JSTATE_COMPLETED) {
    outcome.completion = PrintTaskCompletion_Submitted;
  } else {
    outcome.completion = state == IPP_JSTATE_CANCELED ? PrintTaskCompletion_Abandoned : PrintTaskCompletion_Failed;
    outcome.reason = "the printer " + std::string(state == IPP_JSTATE_CANCELED ? "canceled" : "aborted") + " the job" +
                     (why.empty() ? "" : ": " + why);
  }
  return outcome;
}

bool IppPrinterLink::ReadJob(http_t* http, int jobId, ipp_jstate_t& state, std::string& why) const {
  IppPtr request = Request(IPP_OP_GET_JOB_ATTRIBUTES, printer_);
  ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  static const char* const wanted[] = {"job-state", "job-state-message", "job-state-reasons"};
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
  IppPtr response = Own(cupsDoRequest(http, request.release(), printer_.resource.c_str()));
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) return false;
  ipp_attribute_t* attr = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
  if (!attr) return false;
  state = static_cast<ipp_jstate_t>(ippGetInteger(attr, 0));
  why.clear();
  if ((attr = ippFindAttribute(response.get(), "job-state-message", IPP_TAG_TEXT)) && ippGetString(attr, 0, nullptr))
    why = ippGetString(attr, 0, nullptr);
  if ((attr = ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD))) {
    for (int i = 0; i < ippGetCount(attr); ++i) {
      const char* reason = ippGetString(attr, i, nullptr);
      if (reason && std::strcmp(reason, "none") != 0) why += (why.empty() ? "" : "; ") + std::string(reason);
    }
  }
  return true;
}

OpenedPrinter OpenIppPrinter(const std::string& name) {
  OpenedPrinter opened;
  std::string uri = name;
  if (name.rfind("ipp://", 0) != 0 && name.rfind("ipps://", 0) != 0 && !DestinationUri(name, uri, opened.error))
    return opened;
  Endpoint printer;
  if (!ParseUri(uri, printer, opened.error)) return opened;
  HttpPtr http = Connect(printer, opened.error);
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
  IppPtr answer = Own(cupsDoRequest(http.get(), request.release(), printer.resource.c_str()));
  if (!answer || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    opened.error = "the printer at " + uri + " did not describe itself: " + LastError();
    return opened;
  }
  ipp_t* attrs = answer.get();

  PrinterModel model;
  model.papers.clear();
  ipp_attribute_t* supported = ippFindAttribute(attrs, "media-supported", IPP_TAG_ZERO);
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
    if (paperName.empty()) paperName = NameOfSize(supported, width, length);
    PaperMargins margins{IntegerOf(col, "media-left-margin", 0) / 100.0, IntegerOf(col, "media-top-margin", 0) / 100.0,
                         IntegerOf(col, "media-right-margin", 0) / 100.0,
                         IntegerOf(col, "media-bottom-margin", 0) / 100.0};
    AddPaper(model, paperName, width, length, margins);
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
    if (media && std::strncmp(text, "custom_m", 8) != 0) AddPaper(model, text, media->width, media->length, general);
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
    if (int dpi = DotsPerInch(attr, 0); dpi > 0) model.dpi = static_cast<UINT32>(dpi);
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

  // PWG raster in colour where the printer takes it, at its resolution where listed.
  RasterForm raster;
  raster.dpi = static_cast<int>(model.dpi);
  if (ipp_attribute_t* attr = ippFindAttribute(attrs, "pwg-raster-document-type-supported", IPP_TAG_KEYWORD))
    if (!ippContainsString(attr, "srgb_8") && ippContainsString(attr, "sgray_8")) raster.type = "sgray_8";
  if (ipp_attribute_t* attr = ippFindAttribute(attrs, "pwg-raster-document-resolution-supported", IPP_TAG_RESOLUTION)) {
    bool listed = false;
    for (int i = 0; i < ippGetCount(attr); ++i) listed = listed || DotsPerInch(attr, i) == raster.dpi;
    if (!listed && DotsPerInch(attr, 0) > 0) raster.dpi = DotsPerInch(attr, 0);
  }
  model.link = std::make_shared<IppPrinterLink>(printer, std::move(formats), raster);
  opened.model = std::move(model);
  return opened;
}

[[maybe_unused]] const bool registered = (RegisterPrinterOpener(OpenIppPrinter), true);

}  // namespace
}  // namespace qp::printing
