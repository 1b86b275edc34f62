#pragma once
// One page or form of rich content at the public boundary. The wrapper holds the engine content
// counted; the parts it hands out are anchored on it.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/content/auto_text_impl.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/content/rich_content.h"
#include "tq/uwp/graphics/values.h"

namespace TQ {
class IStream;
}
namespace TQ::Content {
class IRichContentEx;
}

namespace TQ::UWP {
class SequentialStream;
class tq_color;
namespace PDF {
class CompositeImage;
}
}  // namespace TQ::UWP

namespace TQ::UWP::Content {

class Bitmap;
class ColorStops;
class DashStyle;
class Font;
class FontStream;
class IBrush;
class ObjectFinder;
class Path;
class Pen;
class RichClipboard;
class RichCollection;
class SolidBrush;
class TextStyle;

// A new wrapper that takes over the reference; null gives null.
Platform::CRuntimePtr<RichContent> MakeRichContent(ISmartPtr<::TQ::Content::IRichContentEx> content);
// The engine content of a wrapper; null for null.
::TQ::Content::IRichContentEx* UnwrapRichContent(RichContent* content);
// The engine stream of a stream argument: null or one still held by an asynchronous operation
// raises ErrorInvalidParam.
::TQ::IStream* UsableStream(SequentialStream* stream);

namespace Impl {

class CRichContent final : public IEngineHandle {
 public:
  explicit CRichContent(ISmartPtr<::TQ::Content::IRichContentEx> content);
  ~CRichContent();

  ::TQ::Content::IRichContentEx* Engine() const { return m_content.Get(); }
  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::RichContent; }
  void* GetEnginePointer() const noexcept override { return m_content.Get(); }
  void Attach(RichContent* self);

  bool GetInheritedFlag();
  void PutInheritedFlag(bool value);
  Platform::CRuntimePtr<RichCollection> GetObjects();
  bool GetIsLoadSuppressed();
  // True for a page of rich content made by its provider, false for one that shows a PDF form.
  bool GetIsPlainPage();
  // A new page of rich content in the provider's page store showing a copy of the form; null
  // raises ErrorInvalidParam, a content without a provider ErrorInvalidUse.
  Platform::CRuntimePtr<RichContent> ImportContent(PDF::CompositeImage* form);
  int32_t GetResolution();
  Graphics::tq_matrix GetPageMatrix();
  Graphics::tq_rect GetPageBox();
  Graphics::tq_rect GetTransformedPageBox(const Graphics::tq_matrix& matrix);
  bool GetObjectsBounds(Graphics::tq_rect& bounds);
  // Removes every object: wrappers of its parts made before go stale.
  void Clear();
  Platform::CRuntimePtr<RichClipboard> GetClipboard();
  Platform::CRuntimePtr<Path> CreatePath();
  Platform::CRuntimePtr<Pen> CreatePen(double width);
  Platform::CRuntimePtr<IBrush> CreateBrush(int32_t kind);
  Platform::CRuntimePtr<SolidBrush> CreateSolidBrush(tq_color* color);
  Platform::CRuntimePtr<DashStyle> CreateDashStyle();
  Platform::CRuntimePtr<ColorStops> CreateColorStops();
  Platform::CRuntimePtr<Font> CreateFont(const Platform::HString& family, int32_t weight, int32_t style,
                                         int32_t stretch);
  Platform::CRuntimePtr<TextStyle> CreateTextStyle();
  Platform::CRuntimePtr<RichContent> CreateContent(double width, double height);
  Platform::CRuntimePtr<ObjectFinder> CreateObjectFinder();
  Platform::CRuntimePtr<Bitmap> CreateBitmap();
  Platform::CRuntimePtr<FontStream> CreateFontStream();
  Platform::CRuntimePtr<FontStream> CreateFontStreamByName(const Platform::HString& family, int32_t weight,
                                                           int32_t style, int32_t stretch);
  Platform::CRuntimePtr<FontStream> CreateFontStreamFromStream(SequentialStream* stream, int32_t weight,
                                                               int32_t style, int32_t stretch);
  bool UpdateAutoText(int32_t pageNumber);
  bool Resize(double width, double height, double dx, double dy);

  Platform::EventRegistrationToken AddAutoText(std::function<bool(AutoTextMacro*)> handler) {
    return m_autoText.Add(std::move(handler));
  }
  void RemoveAutoText(Platform::EventRegistrationToken token) { m_autoText.Remove(token); }
  bool RaiseAutoText(AutoTextMacro* macro) { return m_autoText.Raise(macro); }

 private:
  ISmartPtr<::TQ::Content::IRichContentEx> m_content;
  TAutoTextEvent<RichContent> m_autoText;
};

Platform::CRuntimePtr<RichContent> SampleRichContent();

}  // namespace Impl
}  // namespace TQ::UWP::Content
