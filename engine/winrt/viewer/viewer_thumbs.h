#pragma once
// The runtime face of the viewer's thumbnail strip: its marking switches, mark colour, values and
// marked pages, forwarded to the strip the canvas owns. Made over a viewer, the face holds the
// viewer and raises object-closed once the viewer has gone.

#include <cstdint>

#include "engine/winrt/viewer/viewer_part_ref.h"
#include "platform/rt/rt_object.h"

namespace TQ::Viewer {
class IViewerThumbs;
}

namespace TQ::UWP {
class tq_color_i_rgb;
}

namespace TQ::UWP::Viewer {

class ViewerThumbs final : public Platform::CRtObject {
 public:
  explicit ViewerThumbs(TQ::Viewer::IViewerThumbs* thumbs) : m_thumbs(thumbs) {}
  ViewerThumbs(TQ::Viewer::IViewer* viewer, TQ::Viewer::IViewerThumbs* thumbs)
      : m_ref(viewer, TQ::Viewer::ViewerPart::Viewer), m_thumbs(thumbs) {}
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.ViewerThumbs"; }

  bool GetMultiMark();
  void SetMultiMark(bool on);
  // A new colour object on every call.
  Platform::CRuntimePtr<tq_color_i_rgb> GetMarkColor();
  // A null colour raises ErrorInvalidParam.
  void SetMarkColor(tq_color_i_rgb* colour);
  int32_t GetThumbValue1();
  void SetThumbValue1(int32_t value);
  bool GetMarkOnPress();
  void SetMarkOnPress(bool on);
  int32_t GetMarkedCount();
  // An index not below the marked count raises ErrorOutOfRange.
  int32_t GetMarkedPage(int32_t index);
  void MarkPage(int32_t page, bool on);
  int32_t GetThumbValue2();
  void SetThumbValue2(int32_t value);
  int32_t GetThumbValue3();
  void SetThumbValue3(int32_t value);

 private:
  TQ::Viewer::IViewerThumbs* Thumbs() const {
    if (m_ref.GetViewerUnchecked()) m_ref.Check();
    return m_thumbs;
  }
  CViewerPartRef m_ref;
  TQ::Viewer::IViewerThumbs* m_thumbs;
};

}  // namespace TQ::UWP::Viewer
