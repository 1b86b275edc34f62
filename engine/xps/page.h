#pragma once
// One FixedPage of an XPS document: made with its part name only, its markup loaded on first
// use and dropped again when its document unloads it. This holds what the package model needs
// of a page: its markup, its size and content box, and its format conversion.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
struct tq_matrix;
struct tq_quad;
namespace Content {
class IRichContentEx;
class IRichContentProvider;
}  // namespace Content
namespace Graphics {
class IBitmapDataEx;
class IDrawingContext;
class IGlyphsMeasure;
}  // namespace Graphics
namespace OPC {
class XmlPart;
}
namespace XML {
class Node;
}

namespace XPS {

class CDocument;
class CLinks;
class CPageRichProvider;
struct FixedPageHeader;

// A rectangle of page units (1/96 inch).
struct PageBox {
  double x = 0, y = 0, width = 0, height = 0;
};

class CPage final : public CRefCounter<IRefObject> {
 public:
  // Pages without a size of their own are Letter.
  static constexpr double kDefaultWidth = 816;
  static constexpr double kDefaultHeight = 1056;

  CPage(CDocument* document, AString partName);

  const char* GetPartName() const { return m_name.c_str(); }
  CDocument* GetDocument() const { return m_document; }
  bool IsLoaded() const { return m_part != nullptr; }

  // The FixedPage element, loading the part first; a missing part, one that is no XML or whose
  // root is no FixedPage raises ErrorInvalidFormat.
  XML::Node* GetMarkup();
  OPC::XmlPart* GetPart();
  // Writes changed markup back into the archive and lets it go.
  void Unload();
  // Writes changed markup back and keeps it.
  void Commit();

  // Width and Height of the FixedPage (Letter where absent). A value that is no positive finite
  // number raises ErrorInvalidFormat. These and the content box come from the loaded markup, or,
  // without it, from the start tag read off the first bytes of the part (the markup is loaded
  // only when that scan cannot decide), so listing pages loads none of them.
  double GetWidth();
  double GetHeight();
  // Write Width or Height in the shortest text that reads back as the same number, then tell
  // the document's observer (EventPageChanged with the page's index). A value that is no
  // positive finite number would leave a page no reader takes: ErrorInvalidParam, and the page
  // stays as it was. A page outside any document raises ErrorInvalidUse.
  void SetWidth(double width);
  void SetHeight(double height);
  // The page's xml:lang, empty when absent; written as given.
  WString GetLanguage();
  void SetLanguage(const char16_t* language);
  // ContentBox when it gives four numbers inside the page, else the whole page.
  PageBox GetContentBox();
  // Puts `matrix` on the page's content. With a name the content moves into a new Canvas of
  // that Name whose RenderTransform is the matrix, behind FixedPage.Resources, which stays the
  // first child. Without one each Canvas, Path and Glyphs of the page takes the matrix after its
  // own RenderTransform. With `resize` the page then takes the extent of its content box through
  // the matrix as its Width and Height (notifying as SetWidth and SetHeight do). A matrix that is
  // not finite, or one that leaves the resized page without area, raises ErrorInvalidParam
  // before anything changes.
  void WrapContent(const tq_matrix& matrix, bool resize, const char16_t* name);
  // The text of the page's Glyphs (flags as for CTextExtractor; 0 gives each UnicodeString as
  // written), runs measured with the package's fonts.
  WString GetText(uint32_t flags);
  // The text in count mode from its first character, with one quadrilateral per UTF-16 unit in
  // page units appended to `quads`: glyph boxes measured with the package's fonts.
  WString GetTextRegion(uint32_t flags, tq_vector<tq_quad>& quads);
  // The text of GetTextRegion as a text region (one reference): each code unit has its
  // quadrilateral, an unmeasured one that of the unit before it.
  IRefObject* CreateTextRegion(uint32_t flags);
  // The folder of the part name, with a leading and a trailing "/".
  AString GetFolder() const;

  // The page's links, collected from its markup on the first call.
  CLinks* GetLinks();
  // Page units to device pixels: centred on the content box, scaled by resolution / 96 × zoom,
  // turned by `rotation` degrees and placed with the turned page's top-left corner at the offset.
  void GetPageMatrix(tq_matrix& matrix, int32_t rotation, double resolution, double zoom, double offsetX,
                     double offsetY);
  // Draws through the context's XPS renderer; the context must offer the extended drawing
  // interface (ErrorInvalidUse otherwise). With an annotation filter other than 0 the page's
  // annotations of the package's store are drawn over its content.
  bool DrawPage(Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t annotationFilter = 0);
  // The content box through `matrix` into a new bitmap (one reference) at 96 dpi cleared to
  // `background`, as PDF pages render into theirs: flag 0x2000000 keeps the alpha channel, and
  // the other flags and the annotation filter go to the drawing.
  Graphics::IBitmapDataEx* RenderToBitmap(const ColorRecord& background, const tq_matrix& matrix,
                                          uint32_t flags, uint32_t annotationFilter = 0);
  // A glyph measurer over the package's resources, relative names taken from this page's
  // folder; null for a page outside any package.
  ISmartPtr<Graphics::IGlyphsMeasure> CreateMeasure();

  // The markup rewritten for the package format.
  void ConvertFormat(int32_t format);

  // The page as an editable rich content (one reference for the caller): made on the first call
  // (the document hears EventRichContentCreated) and filled from the markup when first used.
  ISmartPtr<Content::IRichContentEx> GetRichContent();
  // The page's markup imported into `target`.
  void LoadRichContent(Content::IRichContentEx* target);
  // When the rich content changed since it was made or last committed, the page's markup is
  // rebuilt from it: its content, required resources, links and named targets are written
  // again, and the document hears EventPageContentChanged. When writing fails, the page keeps
  // the markup and resources it had.
  void CommitRichContent();
  // CommitRichContent for the callers that must go on with the page's last markup when the
  // content cannot be written (saving, drawing): false then, with one log line.
  bool FlushRichContent();
  // The provider behind the rich content; null before GetRichContent.
  Content::IRichContentProvider* GetRichContentProvider();
  // The rich content when one was made, else null; makes none.
  ISmartPtr<Content::IRichContentEx> PeekRichContent() const;

  // The document lets go of the page (it left the document).
  void Detach() { m_document = nullptr; }

 private:
  ~CPage() override;
  // The start tag of the unloaded part, scanned once; null when the markup is loaded or only
  // the full parse can read the page.
  const FixedPageHeader* ScanHeader();
  // A root attribute of the two routes: Width, Height or ContentBox; null when absent.
  const char16_t* RootAttribute(const char16_t* name);
  // The markup of a page its document still holds, for a change; ErrorInvalidUse otherwise
  // (a change there would never reach the package).
  XML::Node* EditableMarkup();
  void WriteSize(const char16_t* attribute, double value);
  void ReleaseRichContent();
  void NotifyChanged();

  CDocument* m_document;
  AString m_name;
  ISmartPtr<OPC::XmlPart> m_part;
  std::unique_ptr<CLinks> m_links;
  ISmartPtr<CPageRichProvider> m_richProvider;
  ISmartPtr<Content::IRichContentEx> m_rich;
  // The rich content's edit generation when it was last written into the markup.
  uint64_t m_committedGeneration = 0;
  // The rich content was filled from the markup.
  bool m_richFilled = false;
  // Dropped whenever the markup loads or unloads, so it never outlives a change written back.
  std::unique_ptr<FixedPageHeader> m_header;
};

}  // namespace XPS
}  // namespace TQ
