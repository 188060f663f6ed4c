#include "fuzz/pdf_images.h"

#define POINTERHOLDER_TRANSITION 4  // qpdf's pointers as std::shared_ptr
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <exception>
#include <memory>

std::string ReadPdfImages(const std::string& path, std::vector<PdfImage>& images) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str());
    int pageNumber = 0;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      ++pageNumber;
      for (auto& [name, stream] : page.getImages()) {
        PdfImage image;
        image.name = name + " of page " + std::to_string(pageNumber);
        QPDFObjectHandle dict = stream.getDict();
        image.width = uint32_t(dict.getKey("/Width").getIntValue());
        image.height = uint32_t(dict.getKey("/Height").getIntValue());
        // The samples with the compression and the PNG predictors undone.
        const std::shared_ptr<Buffer> samples = stream.getStreamData(qpdf_dl_all);
        QPDFObjectHandle space = dict.getKey("/ColorSpace");
        std::string lookup;  // an indexed space's palette
        size_t channels = 3;
        if (space.isName())
          channels = space.getName() == "/DeviceGray" ? 1 : 3;
        else
          lookup = space.getArrayItem(3).getStringValue(), channels = 1;
        std::shared_ptr<Buffer> alpha;
        if (QPDFObjectHandle mask = dict.getKey("/SMask"); mask.isStream()) alpha = mask.getStreamData(qpdf_dl_all);
        const size_t pixels = size_t(image.width) * image.height;
        if (samples->getSize() < pixels * channels || (alpha && alpha->getSize() < pixels))
          return image.name + " holds fewer samples than its pixels";
        const uint8_t* s = samples->getBuffer();
        image.rgba.resize(pixels * 4);
        for (size_t i = 0; i < pixels; ++i) {
          uint8_t* out = &image.rgba[i * 4];
          if (!lookup.empty()) {
            const size_t at = size_t(s[i]) * 3;
            if (at + 3 > lookup.size()) return image.name + " has an index past its palette";
            for (size_t c = 0; c < 3; ++c) out[c] = uint8_t(lookup[at + c]);
          } else {
            for (size_t c = 0; c < 3; ++c) out[c] = s[i * channels + (channels == 1 ? 0 : c)];
          }
          out[3] = alpha ? alpha->getBuffer()[i] : 255;
        }
        images.push_back(std::move(image));
      }
    }
  } catch (const std::exception& e) {
    return std::string("qpdf cannot read the job: ") + e.what();
  }
  return {};
}
