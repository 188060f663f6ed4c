// Stand-in internal: the print control. Every page's command list is replayed into a
// cairo PDF surface (page size in points, images at their own resolution, lines as
// vectors); the file goes to the print system's job target.
#pragma once

#include <cairo.h>

#include <cstdio>
#include <string>

#include "platform/graphics/d2d_resources.h"
#include "platform/printing/print_job_target.h"

namespace qp::graphics {

class PdfPrintControl final : public RuntimeClass<ID2D1PrintControl> {
 public:
  PdfPrintControl(FactoryLock lock, ComPtr<IQpPrintJobTarget> target, const D2D1_PRINT_CONTROL_PROPERTIES& properties);
  ~PdfPrintControl() override;

  // Opens the job's output file; fails with the file's error.
  HRESULT Start();

  HRESULT STDMETHODCALLTYPE AddPage(ID2D1CommandList* commandList, D2D_SIZE_F pageSize,
                                    IStream* pagePrintTicketStream, D2D1_TAG* tag1, D2D1_TAG* tag2) override;
  HRESULT STDMETHODCALLTYPE Close() override;

 private:
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);
  // Stops the job: no further byte reaches the file, and what is there is removed,
  // so that nothing that looks like a finished job is left behind.
  void Abandon();

  FactoryLock lock_;
  ComPtr<IQpPrintJobTarget> target_;
  D2D1_PRINT_CONTROL_PROPERTIES properties_;
  std::string path_;
  FILE* file_ = nullptr;
  bool writeFailed_ = false;
  cairo_surface_t* pdf_ = nullptr;
  bool closed_ = false;
  int pages_ = 0;
};

}  // namespace qp::graphics
