#pragma once
// The fonts of PDF documents, the lists of fonts that pages and resources use, and the document
// event the engine raises when it first makes the font object of a Chinese, Japanese or Korean
// font.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "tq/uwp/doc_cjk_font_event.h"
#include "tq/uwp/doc_event.h"
#include "tq/uwp/pdf/font.h"
#include "tq/uwp/pdf/fonts.h"

namespace TQ {
class IDocCJKFontEvent;
namespace PDF {
class CDoc;
class IFont;
class IFonts;
}  // namespace PDF
}  // namespace TQ

namespace TQ::UWP::PDF {

// Null for null; else a new wrapper anchored on `owner` (the engine document).
Platform::CRuntimePtr<Font> MakeFont(ISmartPtr<::TQ::PDF::IFont> font, ::TQ::PDF::CDoc* owner);
// `fonts` is the engine's collection (IFonts, as pages and resources hand it out); null gives null.
Platform::CRuntimePtr<Fonts> MakeFonts(ISmartPtr<IRefObject> fonts, ::TQ::PDF::CDoc* owner);

namespace Impl {

class CFont {
 public:
  CFont(ISmartPtr<::TQ::PDF::IFont> font, ::TQ::PDF::CDoc* owner);
  ~CFont();

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::IFont* GetEngineFont() const noexcept { return m_font; }

  int32_t GetFontType() const;
  int32_t GetProgramFormat() const;
  bool GetIsEmbedded() const;
  bool GetIsSubset() const;
  bool GetIsSymbolic() const;
  int32_t GetStyle() const;
  Platform::HString GetName() const;
  Platform::HString GetEncodingName() const;
  bool GetHasDifferences() const;
  bool EmbedUsedGlyphs();
  // False for a font that is embedded already.
  bool EmbedProgram();
  Platform::HString GetProgramName();

 private:
  // Owned by its font dictionary (see files_impl.h).
  ::TQ::PDF::IFont* m_font;
  CAnchor m_anchor;
};

class CFonts {
 public:
  CFonts(ISmartPtr<::TQ::PDF::IFonts> fonts, ::TQ::PDF::CDoc* owner);
  ~CFonts();

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  // ErrorInvalidParam outside 0 .. Count - 1.
  Platform::CRuntimePtr<Font> Item(int32_t index);

 private:
  ISmartPtr<::TQ::PDF::IFonts> m_fonts;
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
};

Platform::CRuntimePtr<Font> SampleFont();
Platform::CRuntimePtr<Fonts> SampleFonts();

}  // namespace Impl
}  // namespace TQ::UWP::PDF

namespace TQ::UWP::Impl {

// The CJK font request: what the engine found of the font, copied when the event is made, and
// an inner DocEvent over the same engine event for the document-event members (whose handled
// flag reaches the engine only while the raise lasts).
class CDocCJKFontEvent {
 public:
  explicit CDocCJKFontEvent(::TQ::IDocCJKFontEvent* event);
  ~CDocCJKFontEvent();

  int32_t GetKind() const;
  bool GetHandled() const;
  void PutHandled(bool handled);
  Platform::CRuntimePtr<IBaseDocument> GetDocument() const;

  bool GetPackageAvailable() const { return m_package; }
  bool GetProgramAvailable() const { return m_program; }
  Platform::HString GetCharacterCollection() const { return m_collection; }
  // A new wrapper of the font on every call; null when the engine gave none.
  Platform::CRuntimePtr<PDF::Font> GetFont() const;

  // Ends the raise (see CDocEventValues).
  void Detach();

 private:
  Platform::CRuntimePtr<DocEvent> m_inner;
  bool m_package;
  bool m_program;
  Platform::HString m_collection;
  // The font belongs to the document's content, which the anchor guards.
  ::TQ::PDF::IFont* m_font = nullptr;
  ::TQ::PDF::CDoc* m_doc = nullptr;
  CAnchor m_anchor;
};

// The public event of an engine CJK font request.
Platform::CRuntimePtr<DocCJKFontEvent> MakeDocCJKFontEvent(::TQ::IDocCJKFontEvent* event);
// For the boundary sweep: an event whose raise has ended.
Platform::CRuntimePtr<DocCJKFontEvent> SampleDocCJKFontEvent();

}  // namespace TQ::UWP::Impl
