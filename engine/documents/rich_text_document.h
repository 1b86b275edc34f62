#pragma once
// The document whose pages are laid out from sources into rich content: HTML, XHTML,
// FictionBook, raster images, SVG drawings and plain text, each read from a stream, with
// everything a source refers to read through the document's loader. Every load appends pages to
// the document's page store, through which the document is viewed, searched and printed.
//
// Owners that lay several streams out one after another into one document (the e-book packages)
// set their loader once (SetLoader: a document loader also names the part and is asked before
// every page), set the page layout, and call Load (or LoadMarkup) per part; ResolveLinks of the
// page store then joins the links between the parts.

#include <cstdint>
#include <memory>

#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
class ILoadProvider;
class IStream;
namespace Content {
class IRichContentEx;
}
namespace Graphics {
class IBitmapDataEx;
}
namespace XHTML {

class CImportProps;
class CImportProvider;
class IImportProvider;
class IRichTextEx;
class IRichTextStyleEx;
struct PageLayout;

// Source kinds of Load.
enum RichTextSourceKind : uint32_t {
  SourceDetect = 0,
  SourcePlainText = 1,
  SourceRaster = 2,
  SourceSvg = 4,
  SourceMarkup = 8,
  SourceMathML = 16,
  SourceFictionBook = 32,
};

// Layout options of the layouters the document makes.
enum RichTextLayoutOption : uint32_t {
  LayoutOptionParseXml = 0x1,
  LayoutOptionFictionBook = 0x4,
  LayoutOptionSourceOffsets = 0x8,
};

class IRichTextDocument : public Content::ISimpleDocument {
 public:
  // The import settings (page layout, default text style, resolution, flags) with a reference.
  virtual ISmartPtr<IRichTextStyleEx> GetImportProps() = 0;
  // Margins and page size in points; a negative gap is one column. ErrorInvalidParam for a
  // layout that leaves no room.
  virtual void SetPageLayout(const PageLayout& layout, double columnGap) = 0;
  virtual void SetBackgroundColor(const ColorRecord& color) = 0;
  // Not owned; it must outlive every load that uses it.
  virtual void SetLoader(ILoadProvider* loader) = 0;
  // Whether the stream's text, read in `codePage` with its line ends and tabs as single blanks,
  // holds `text` under the search options (1 case, 2 whole words, 4 regular expression).
  // ErrorInvalidParam without a stream or a text.
  virtual bool StreamContainsText(IStream* stream, const char16_t* text, uint32_t codePage,
                                  uint32_t flags) = 0;

  // The typed loads append pages; ErrorInvalidParam without a stream.
  virtual void LoadText(IStream* stream, uint32_t codePage, uint32_t importFlags) = 0;
  virtual void LoadImage(IStream* stream, uint32_t resolution, uint32_t importFlags) = 0;
  virtual void LoadMarkup(IStream* stream, uint32_t importFlags) = 0;
  virtual void LoadSvg(IStream* stream, uint32_t resolution, uint32_t importFlags) = 0;
  virtual void LoadMathML(IStream* stream, uint32_t resolution, const char16_t* text, uint32_t codePage,
                          uint32_t importFlags) = 0;

  virtual void RegisterDocumentName(const char16_t* name, const char16_t* path) = 0;
  // A null or empty value changes nothing.
  virtual void SetInfo(const char16_t* key, const char16_t* value) = 0;
  // The page drawn to fit a square of `size` pixels (16 to 1024) on white.
  virtual ISmartPtr<Graphics::IBitmapDataEx> CreateThumbnail(uint32_t page, uint32_t size) = 0;
  virtual bool IsTwoColumnLayout() = 0;

 protected:
  ~IRichTextDocument() = default;
};

class IRichTextDocumentEx : public IRichTextDocument {
 public:
  // Appends the pages laid out from the stream as a source of `kind` (RichTextSourceKind);
  // SourceDetect tells raster images from markup by the first 16 bytes.
  virtual void Load(IStream* stream, uint32_t importFlags, uint32_t kind) = 0;
  // The rich text laid out `width` points wide (100000 below 1) as one rich content of unlimited
  // height, with a reference; null for an empty text.
  virtual ISmartPtr<Content::IRichContentEx> CreateRichTextContent(IRichTextEx* text, double width,
                                                                   uint32_t importFlags) = 0;
  // The single-file import mode; null while it is off.
  virtual IImportProvider* EnableImportProvider(bool on) = 0;
  virtual ILoadProvider* GetLoader() = 0;
  virtual void SetLayoutOptions(uint32_t options) = 0;

 protected:
  ~IRichTextDocumentEx() = default;
};

class CRichTextDocument final : public CRefCounter<CBaseEventDocument<IRichTextDocumentEx>>,
                                public Content::IRCDocExtension {
 public:
  static constexpr int32_t kKind = DocumentKindRichText;

  CRichTextDocument();

  int32_t GetType() const override { return kKind; }

  // IBaseDocument: the page store's.
  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  // A new empty page store and default import settings, the import mode off; the loader, the
  // background, the text code page and the layout options stay.
  void Close() override;

  // ISimpleDocument: the page store's.
  uint32_t GetPageCount() override;
  ISmartPtr<Content::CRCOutline> GetOutlineRoot() override;
  ISmartPtr<Content::CRCOutline> FindOutlineItem(uint32_t page) override;
  void ResolveLinks() override;
  ISmartPtr<Graphics::IBitmapDataEx> RenderPages(const ColorRecord& background, double resolution,
                                                 uint32_t first, uint32_t last) override;
  ISmartPtr<IStr> GetText(uint32_t first, uint32_t last) override;
  void DeletePage(uint32_t page) override;

  // IRichTextDocument. The typed loads raise ErrorInvalidUse while the import mode is on, and so
  // does GetImportProps.
  ISmartPtr<IRichTextStyleEx> GetImportProps() override;
  void SetPageLayout(const PageLayout& layout, double columnGap) override;
  void SetBackgroundColor(const ColorRecord& color) override;
  void SetLoader(ILoadProvider* loader) override;
  bool StreamContainsText(IStream* stream, const char16_t* text, uint32_t codePage, uint32_t flags) override;
  void LoadText(IStream* stream, uint32_t codePage, uint32_t importFlags) override;
  // The resolution holds for this load only.
  void LoadImage(IStream* stream, uint32_t resolution, uint32_t importFlags) override;
  void LoadMarkup(IStream* stream, uint32_t importFlags) override;
  void LoadSvg(IStream* stream, uint32_t resolution, uint32_t importFlags) override;
  // MathML is not laid out: the text and code page are kept and no page is made.
  void LoadMathML(IStream* stream, uint32_t resolution, const char16_t* text, uint32_t codePage,
                  uint32_t importFlags) override;
  void RegisterDocumentName(const char16_t* name, const char16_t* path) override;
  void SetInfo(const char16_t* key, const char16_t* value) override;
  ISmartPtr<Graphics::IBitmapDataEx> CreateThumbnail(uint32_t page, uint32_t size) override;
  bool IsTwoColumnLayout() override;

  // IRichTextDocumentEx
  void Load(IStream* stream, uint32_t importFlags, uint32_t kind) override;
  ISmartPtr<Content::IRichContentEx> CreateRichTextContent(IRichTextEx* text, double width,
                                                           uint32_t importFlags) override;
  // On: the single-file import provider becomes the loader, wrapping the loader set before
  // (SetLoader then sets the wrapped one). Off: the wrapped loader is the loader again.
  IImportProvider* EnableImportProvider(bool on) override;
  ILoadProvider* GetLoader() override { return m_loader; }
  void SetLayoutOptions(uint32_t options) override { m_layoutOptions = options; }

  // IRCDocExtension
  IBaseDocument* GetDocument() override { return this; }
  Content::CRCDocProvider* GetPageProvider() override { return m_store.Get(); }

  // The source kind that a detecting load gives the stream's first bytes: SourceDetect (load
  // nothing) for fewer than 16 bytes, markup for a text with a byte-order mark, a raster image
  // when any byte is 0 to 8, markup otherwise.
  static uint32_t DetectSourceKind(const uint8_t* bytes, size_t count);

  CImportProps& GetSettings() { return *m_props; }
  const WString& GetMathMLText() const { return m_mathText; }
  uint32_t GetTextCodePage() const { return m_textCodePage; }

 private:
  ~CRichTextDocument() override;

  void CheckTypedLoad(IStream* stream);
  // Runs a load under `resolution` and restores the settings' resolution afterwards.
  template <class Work>
  void WithResolution(uint32_t resolution, Work&& work);
  void LoadPlainText(IStream* stream);

  ISmartPtr<Content::CRCDocProvider> m_store;
  ISmartPtr<CImportProps> m_props;
  ILoadProvider* m_loader = nullptr;
  // Present while the import mode is on; it is then m_loader too.
  std::unique_ptr<CImportProvider> m_import;
  ColorRecord m_background{};
  WString m_mathText;
  uint32_t m_textCodePage = 0;
  uint32_t m_layoutOptions = 0;
};

}  // namespace XHTML
}  // namespace TQ
