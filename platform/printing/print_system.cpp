#include "platform/printing/print_system.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/printing/job_folder.h"
#include "platform/printing/package_targets.h"
#include "platform/printing/print_dialog.h"
#include "platform/printing/printer_model.h"
#include "platform/printing/winrt_text.h"
#include "platform/win32/win32.h"

namespace qp::printing {
namespace {

struct System {
  std::mutex lock;
  std::map<HWND, ComPtr<PrintManagerObject>> managers;
  std::shared_ptr<Dialog> dialog;
  std::string jobFolder;
  bool keepSentJobs = false;
  std::atomic<uint64_t> jobNumber{0};
};

System& TheSystem() {
  static System* system = new System;  // lives to the very end: dialog threads may still use it
  return *system;
}

std::string DefaultJobFolder() {
  static const std::string folder = [] {
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) temp = "/tmp";
    return ClaimJobFolder(temp, "qp-print-jobs-");
  }();
  return folder;
}

}  // namespace

HRESULT PrintManagerObject::add_PrintTaskRequested(TaskRequestedEventHandler* eventHandler,
                                                   EventRegistrationToken* eventCookie) {
  QP_FAULT_POINT("IPrintManager::add_PrintTaskRequested", nullptr);
  return taskRequested_.Add(eventHandler, eventCookie);
}

HRESULT PrintManagerObject::remove_PrintTaskRequested(EventRegistrationToken eventCookie) {
  QP_FAULT_POINT("IPrintManager::remove_PrintTaskRequested", nullptr);
  return taskRequested_.Remove(eventCookie);
}

HRESULT PrintManagerObject::GetRuntimeClassName(HSTRING* className) {
  return NewHString(u"Windows.Graphics.Printing.PrintManager", className);
}

HRESULT PrintManagerObject::RaiseTaskRequested(IPrintTaskRequestedEventArgs* args) {
  HRESULT first = S_OK;
  for (auto& handler : taskRequested_.Snapshot()) {
    HRESULT hr = handler->Invoke(this, args);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

ComPtr<PrintManagerObject> ManagerForWindow(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  System& s = TheSystem();
  std::lock_guard guard(s.lock);
  ComPtr<PrintManagerObject>& manager = s.managers[window];
  if (!manager) manager = Make<PrintManagerObject>(window);
  return manager;
}

void ForgetWindow(HWND window) {
  ComPtr<PrintManagerObject> manager;
  System& s = TheSystem();
  {
    std::lock_guard guard(s.lock);
    auto it = s.managers.find(window);
    if (it == s.managers.end()) return;
    manager = std::move(it->second);
    s.managers.erase(it);
  }
  manager->ReleaseHandlers();
}

std::shared_ptr<Dialog> CurrentDialog() {
  System& s = TheSystem();
  std::lock_guard guard(s.lock);
  return s.dialog;
}

bool ShowDialog(const std::shared_ptr<Dialog>& dialog) {
  std::shared_ptr<Dialog> previous;
  {
    System& s = TheSystem();
    std::lock_guard guard(s.lock);
    if (s.dialog && s.dialog->Window() == dialog->Window() && s.dialog->Showing()) return false;
    previous = std::exchange(s.dialog, dialog);
  }
  if (previous && !previous->Ended()) previous->Close();
  return true;
}

std::string JobFolder() {
  System& s = TheSystem();
  std::lock_guard guard(s.lock);
  if (s.jobFolder.empty()) s.jobFolder = DefaultJobFolder();
  return s.jobFolder;
}

void SetJobFolder(const std::string& folder) {
  System& s = TheSystem();
  std::lock_guard guard(s.lock);
  s.jobFolder = folder;
}

bool KeepSentJobs() {
  System& s = TheSystem();
  std::lock_guard guard(s.lock);
  return s.keepSentJobs;
}

void SetKeepSentJobs(bool keep) {
  System& s = TheSystem();
  std::lock_guard guard(s.lock);
  s.keepSentJobs = keep;
}

std::shared_ptr<JobRecord> NewJobRecord() {
  std::string folder = JobFolder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return nullptr;
  auto record = std::make_shared<JobRecord>();
  std::string name = "job-" + std::to_string(++TheSystem().jobNumber) + ".pdf";
  record->finalPath = (std::filesystem::path(folder) / name).string();
  record->partialPath = record->finalPath + ".partial";
  return record;
}

void ResetPrintSystem() {
  std::shared_ptr<Dialog> dialog;
  std::map<HWND, ComPtr<PrintManagerObject>> managers;
  {
    System& s = TheSystem();
    std::lock_guard guard(s.lock);
    dialog = std::move(s.dialog);
    managers.swap(s.managers);
    s.jobFolder.clear();
    s.keepSentJobs = false;
  }
  if (dialog) dialog->Abort();
  ResetApartmentDelivery();
  for (auto& entry : managers) entry.second->ReleaseHandlers();
  SetPrinterModel(PrinterModel{});
}

}  // namespace qp::printing
