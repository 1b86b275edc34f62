#pragma once
// The appearance settings of a widget or screen annotation (border, colours, rotation, font,
// captions and icons of buttons) and the icon fit of a push button. The settings hold their
// engine design object; the icon fit is a view of it that also goes stale when its
// annotation's page is removed.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::PDF {
class CDoc;
class IAnnotDesignEx;
}  // namespace TQ::PDF

namespace TQ::UWP {
class tq_color;
}

namespace TQ::UWP::PDF {

class AnnotDesign;
class Font;
class IconProperties;
class IImageObject;

// A new object over `design` (taken over), the design of the engine annotation `annot` of
// `doc`; null gives null.
Platform::CRuntimePtr<AnnotDesign> MakeAnnotDesign(ISmartPtr<::TQ::PDF::IAnnotDesignEx> design,
                                                   IRefObject* annot, ::TQ::PDF::CDoc* doc);

namespace Impl {

class CAnnotDesign {
 public:
  CAnnotDesign(ISmartPtr<::TQ::PDF::IAnnotDesignEx> design, IRefObject* annot, ::TQ::PDF::CDoc* doc);
  ~CAnnotDesign();

  // Stale once the document replaced its content.
  const CAnchor& GetAnchor() const { return m_doc; }

  int32_t GetRotation();
  void PutRotation(int32_t value);
  Platform::CRuntimePtr<tq_color> GetBackgroundColor();
  void PutBackgroundColor(tq_color* value);
  double GetBorderWidth();
  void PutBorderWidth(double value);
  int32_t GetBorderStyle();
  void PutBorderStyle(int32_t value);
  Platform::CRuntimePtr<tq_color> GetBorderColor();
  void PutBorderColor(tq_color* value);
  Platform::CRuntimePtr<Font> GetFont();
  void PutFont(Font* value);
  uint32_t GetFontSize();
  void PutFontSize(uint32_t value);
  Platform::CRuntimePtr<tq_color> GetTextColor();
  // No colour raises ErrorInvalidParam.
  void PutTextColor(tq_color* value);
  Platform::CRuntimePtr<IconProperties> GetIconProperties();
  int32_t GetHighlighting();
  void PutHighlighting(int32_t value);
  Platform::HString GetCaption(int32_t state);
  void SetCaption(const Platform::HString& caption, int32_t state);
  Platform::CRuntimePtr<IImageObject> GetIcon(int32_t state);
  void SetIcon(IImageObject* icon, int32_t state);

 private:
  CAnchor m_doc;
  ISmartPtr<IRefObject> m_annot;
  ::TQ::PDF::CDoc* m_owner;
  ISmartPtr<::TQ::PDF::IAnnotDesignEx> m_design;
};

class CIconProperties {
 public:
  CIconProperties(ISmartPtr<::TQ::PDF::IAnnotDesignEx> design, IRefObject* annot, ::TQ::PDF::CDoc* doc);
  ~CIconProperties();

  const CAnchor& GetAnchor() const;

  int32_t GetTextPosition();
  void PutTextPosition(int32_t value);
  int32_t GetScaleWhen();
  void PutScaleWhen(int32_t value);
  bool GetIsProportional();
  void PutIsProportional(bool value);
  double GetPositionX();
  void PutPositionX(double value);
  double GetPositionY();
  void PutPositionY(double value);

 private:
  CAnchor m_doc;
  CAnchor m_annot;
  ISmartPtr<::TQ::PDF::IAnnotDesignEx> m_design;
};

// Over a square of a new document of its own, for the boundary sweep.
Platform::CRuntimePtr<AnnotDesign> SampleAnnotDesign();
Platform::CRuntimePtr<IconProperties> SampleIconProperties();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
