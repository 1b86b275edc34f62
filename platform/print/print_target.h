#pragma once
// The print-document package target: where the pages of a print job go. There is no printer
// service here; the one target writes the job as a PDF file through Cairo's PDF surface, page by
// page as they are added, to a writer of the caller's (an engine stream, a file).

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/d2d/d2d1.h"

namespace TQ::Platform::Print {

constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);

struct IPrintDocumentPackageTarget : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x801);
  // A new page of `size` DIPs (1/96 inch) with the closed list drawn on it; E_INVALIDARG for a
  // size that is not finite and positive or past what a PDF page holds, D2DERR_WRONG_STATE once
  // closed, and the drawing's failure (the page is added all the same, as far as it was drawn).
  virtual HRESULT AddPage(ID2D1CommandList* list, D2D1_SIZE_F size) = 0;
  // Finishes the file: S_OK, or STG_E_WRITEFAULT when a write failed (then or before),
  // D2DERR_WRONG_STATE when already closed.
  virtual HRESULT Close() = 0;
  virtual uint32_t GetPageCount() = 0;

 protected:
  ~IPrintDocumentPackageTarget() = default;
};

// Receives the file's bytes in order; false reports a failed write.
using PrintWriter = std::function<bool(const uint8_t* data, size_t size)>;

// The largest page edge in DIPs (200 inches, what a PDF page holds).
constexpr float kMaxPrintPageEdge = 19200;

HRESULT CreatePdfPrintTarget(PrintWriter writer, IPrintDocumentPackageTarget** target);

}  // namespace TQ::Platform::Print
