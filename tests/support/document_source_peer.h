// The document source's private state, for tests that read or arrange it directly. They
// do so without the lock, while no other thread works on the source.
#pragma once

#include "document/document_source.h"

struct DocumentSourcePeer {
  bool& closed;
  std::atomic<bool>& refreshRequested;
  uint32_t& currentPage;
  float& currentWidth;
  float& currentHeight;
  bool& refreshingStale;
  RenderScaling& scaling;
  std::vector<PageEntry>& pages;
  std::vector<PageRenderRecord>& pageRecords;
  std::shared_ptr<State>& state;
  qp::ComPtr<ID3D11Device>& d3dDevice;
  qp::ComPtr<ID2D1DeviceContext>& d2dContext;
  qp::ComPtr<IWICImagingFactory>& wicFactory;
  qp::ComPtr<IPrintPreviewDxgiPackageTarget>& previewTarget;
  qp::ComPtr<IPrintTaskOptionsCore>& taskOptions;
  qp::ComPtr<IPrintTaskOptionDetails>& optionDetails;

  static DocumentSourcePeer Of(DocumentSource& s) {
    return DocumentSourcePeer{s.closed,       s.refreshRequested, s.currentPage, s.currentWidth, s.currentHeight,
                              s.refreshingStale, s.scaling,       s.pages,       s.pageRecords,  s.state,
                              s.d3dDevice,    s.d2dContext,       s.wicFactory,  s.previewTarget, s.taskOptions,
                              s.optionDetails};
  }
};

inline DocumentSourcePeer Peek(DocumentSource& source) { return DocumentSourcePeer::Of(source); }
inline DocumentSourcePeer Peek(const qp::ComPtr<DocumentSource>& source) {
  return DocumentSourcePeer::Of(*source.Get());
}
