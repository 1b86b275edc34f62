#pragma once
// TQ.UWP.FB.Package, OCF.Package and PALM.Package: each holds one counted engine e-book package
// and forwards to it. The wrapper checks its arguments and that the book was opened into a state
// the operation can use; the engine package does the reading and the layout.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/fb/package.h"
#include "tq/uwp/ocf/package.h"
#include "tq/uwp/palm/package.h"

namespace TQ {
namespace FB {
class IPackage;
}
namespace OCF {
class IPackage;
}
namespace PALM {
class IPackage;
}
namespace XHTML {
class IRichTextDocumentEx;
}
}  // namespace TQ

namespace TQ::UWP {
class SequentialStream;
namespace Graphics {
class BitmapData;
}
namespace XHTML {
class RichTextDocument;
}
}  // namespace TQ::UWP

namespace TQ::UWP::Impl {

// The engine rich-text document behind a public one; null for null and for any other object.
::TQ::XHTML::IRichTextDocumentEx* UnwrapRichTextDocument(XHTML::RichTextDocument* document) noexcept;

// FictionBook and EPUB books: the same members over either engine package. Book operations need
// one of the states the kind reaches when a book was opened, else ErrorInvalidFormat.
template <class EnginePackage>
class CBookPackage {
 public:
  explicit CBookPackage(ISmartPtr<EnginePackage> package);
  ~CBookPackage();

  int32_t GetState() const;
  // Empty without one.
  Platform::HString GetTitle() const;
  Platform::HString GetAuthor() const;
  // A null or busy stream raises ErrorInvalidParam.
  void Open(SequentialStream* stream);
  // The pages the document gained; a null document raises ErrorInvalidParam.
  int32_t LoadInto(XHTML::RichTextDocument* document, int32_t flags);
  int32_t LoadIntoEngine(::TQ::XHTML::IRichTextDocumentEx* document, int32_t flags);
  // With render, the first page drawn (dpi above 20); without, the book's cover image or null.
  Platform::CRuntimePtr<Graphics::BitmapData> GetCover(bool render, uint32_t dpi);
  // A null or empty text raises ErrorInvalidParam.
  bool Find(const Platform::HString& text, int32_t flags);

 private:
  void RequireBook() const;

  ISmartPtr<EnginePackage> m_package;
};

class CFBPackage final : public CBookPackage<::TQ::FB::IPackage> {
 public:
  using CBookPackage::CBookPackage;
};

class COCFPackage final : public CBookPackage<::TQ::OCF::IPackage> {
 public:
  using CBookPackage::CBookPackage;
};

// Palm database books: PalmDOC (state 1) and MOBI (3, 4 with a KF8 part).
class CPalmPackage {
 public:
  explicit CPalmPackage(ISmartPtr<::TQ::PALM::IPackage> package);
  ~CPalmPackage();

  int32_t GetState() const;
  int32_t GetEncryption() const;
  Platform::HString GetTitle() const;
  Platform::HString GetAuthor() const;
  // A null or busy stream raises ErrorInvalidParam, an opened package ErrorInvalidUse; a book
  // that is refused (another database type, a damaged header, encryption) ErrorInvalidFormat.
  void Open(SequentialStream* stream);
  // Bit 0 of options lays out the KF8 part of a book that has one.
  int32_t LoadInto(XHTML::RichTextDocument* document, int32_t flags, int32_t options);
  int32_t LoadIntoEngine(::TQ::XHTML::IRichTextDocumentEx* document, int32_t flags, int32_t options);
  Platform::CRuntimePtr<SequentialStream> GetTextStream();
  // With parts, the book's parts as a ZIP archive; without, its embedded source archive or null.
  Platform::CRuntimePtr<SequentialStream> GetArchiveStream(bool parts);
  Platform::CRuntimePtr<Graphics::BitmapData> GetCover(bool render, uint32_t dpi);
  bool Find(const Platform::HString& text, int32_t flags);

 private:
  // The book opened into one of the states (a bit per state) and not encrypted.
  void RequireBook(uint32_t states) const;

  ISmartPtr<::TQ::PALM::IPackage> m_package;
};

// New wrappers taking over the engine packages; null for null.
Platform::CRuntimePtr<FB::Package> WrapFBPackage(ISmartPtr<::TQ::FB::IPackage> package);
Platform::CRuntimePtr<OCF::Package> WrapOCFPackage(ISmartPtr<::TQ::OCF::IPackage> package);
Platform::CRuntimePtr<PALM::Package> WrapPalmPackage(ISmartPtr<::TQ::PALM::IPackage> package);

// For the boundary sweep: new packages, no book opened.
Platform::CRuntimePtr<FB::Package> SampleFBPackage();
Platform::CRuntimePtr<OCF::Package> SampleOCFPackage();
Platform::CRuntimePtr<PALM::Package> SamplePalmPackage();

}  // namespace TQ::UWP::Impl
