#pragma once
// The viewer's settings as the drawing code reads them.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ::Viewer {

// Bits of IViewerConfig::GetFlags.
enum ViewerConfigFlags : uint32_t {
  ViewerTextColorOverride = 0x1000,
  ViewerBackgroundOverride = 0x2000,
  ViewerTextFieldBorder = 0x4000,
};

class IViewerConfigPDF : public IRefObject {
 public:
  virtual double GetPopupOpacity() = 0;
  // Null or empty: none configured.
  virtual const char16_t* GetDefaultFontName() = 0;
  virtual double GetDefaultFontSize() = 0;
  // 8-bit RGB.
  virtual ColorRecord GetDefaultTextColor() = 0;

 protected:
  ~IViewerConfigPDF() = default;
};

class IViewerConfig : public IRefObject {
 public:
  virtual uint32_t GetDpi() = 0;
  // 0 aliased, 2 grayscale, 3 subpixel; other values the default.
  virtual int32_t GetTextAntialias() = 0;
  virtual uint32_t GetFlags() = 0;
  virtual ColorRecord GetSelectionColor() = 0;
  virtual ColorRecord GetBackgroundOverrideColor() = 0;
  virtual ColorRecord GetTextOverrideColor() = 0;
  // Not counted for the caller; may be null.
  virtual IViewerConfigPDF* GetPDFSettings() = 0;

 protected:
  ~IViewerConfig() = default;
};

}  // namespace TQ::Viewer
