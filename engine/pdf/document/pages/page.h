#pragma once
// One page of a PDF document: the object attached to a page dictionary. It answers for the
// page's size, boxes, rotation, user unit and label, and is the entry point of the page's
// content, annotations and drawing.

#include <cstdint>
#include <memory>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
struct ColorRecord;
namespace Graphics {
class IBitmap;
class IBitmapDataEx;
class IRegion;
class IDrawingContext;
}  // namespace Graphics
namespace Content {
class IRichContent;
class IRichContentEx;
class IRichObject;
class IAutoText;
}  // namespace Content
namespace OGC {
class CMapFrames;
}
namespace Platform {
class IOcrEngine;
}
namespace PDF {

class IAnnotsEx;
class IStreamObject;
class IAnnot;
namespace Content {
class IContentStream;
class CContentStream;
class CStreamedContent;
struct CContentProcessState;
}  // namespace Content
class IResources;
class CContentResources;
class IImageObject;
class IXOFormEx;
class IDOMService;
class CPageTransition;
class CAssociatedFiles;
class CDocPart;
class CFont;
class CActions;
class CReplies;
class CMeasureViewport;
class IRawProps;
class CConvert2PDFAContext;
class IDocumentEx;

// Settings of the text, image and picture queries of a page, defined with those queries.
struct TextOptions;
struct TextRegions;
struct PictureOptions;

class IPage : public IRefObject {
 public:
  // The visible box's size in user units (no rotation, no user unit applied).
  virtual double GetWidth() = 0;
  virtual double GetHeight() = 0;
  // In degrees, a multiple of 90 in 0..270.
  virtual int32_t GetRotate() = 0;
  virtual void SetRotate(int32_t rotate) = 0;
  virtual double GetUserUnit() = 0;
  virtual void SetUserUnit(double unit) = 0;
  virtual int32_t GetStructParents() = 0;
  virtual void SetStructParents(int32_t value) = 0;
  virtual IAnnotsEx* GetAnnots() = 0;
  virtual ISmartPtr<IStr> GetLabel() = 0;
  // New references or null.
  virtual IImageObject* GetThumbnail() = 0;
  virtual CPageTransition* GetTransition() = 0;
  virtual CAssociatedFiles* GetAssociatedFiles() = 0;
  virtual CDocPart* GetDocPart() = 0;
  virtual void GetMediaBox(tq_rect& box) = 0;
  virtual void SetMediaBox(const tq_rect& box) = 0;
  virtual void GetCropBox(tq_rect& box) = 0;
  virtual void SetCropBox(const tq_rect& box) = 0;
  virtual bool GetContentBBox(tq_rect& box, uint32_t analyserFlags) = 0;
  virtual void GetPageMatrix(tq_matrix& matrix, int32_t rotation, double resolution, double zoom,
                             double offsetX, double offsetY) = 0;
  virtual bool DrawPage(Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                        uint32_t annotFlags) = 0;
  virtual bool DrawPageMarked(Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                              uint32_t annotFlags) = 0;
  virtual Graphics::IBitmapDataEx* RenderToBitmap(const ColorRecord& background, const tq_matrix* matrix,
                                                  uint32_t flags, uint32_t annotFlags) = 0;
  virtual Graphics::IBitmapDataEx* RenderToBitmapWhite(const tq_matrix* matrix, uint32_t flags,
                                                       uint32_t annotFlags) = 0;
  virtual IXOFormEx* ToFormXObject(IDocumentEx* target) = 0;
  virtual IXOFormEx* ToFormXObjectWithAnnots(uint32_t annotKinds, IDocumentEx* target) = 0;
  virtual void PlaceXObject(IRefObject* xobject, const tq_matrix& matrix, bool underlay) = 0;
  virtual bool RemoveImage(const char16_t* name) = 0;
  virtual void RunContentProcessor(Content::CContentProcessState* processor) = 0;
  virtual ISmartPtr<IStr> ExtractText(const TextOptions& options) = 0;
  virtual IRefObject* GetTextRegions(const TextOptions& options) = 0;
  virtual IImageObject* GetSingleImage() = 0;
  virtual void ScaleContent(bool transformAnnots, double factorX, double factorY) = 0;
  virtual void RotateContent(int32_t angle, bool transformAnnots) = 0;
  virtual ::TQ::Content::IRichContent* GetRichContent() = 0;
  virtual IRefObject* GetImages(IRefObject* target, bool includeAnnots) = 0;
  virtual IRefObject* GetPictures(const PictureOptions& options) = 0;
  virtual IRefObject* GetFonts(bool includeAnnots) = 0;
  virtual void CreateThumbnail(uint32_t maxWidth, uint32_t maxHeight) = 0;
  virtual CActions* CreateActions(uint32_t triggers) = 0;
  // Refreshes the page's auto-text blocks from `source`, or from the document's values for null.
  virtual void UpdateAutoText(::TQ::Content::IAutoText* source) = 0;
  virtual int32_t PlaceRichObject(::TQ::Content::IRichObject* group) = 0;
  // The text of the selected fonts (OutlineFontSelection bits, kOutlineNested) becomes paths,
  // with `includeAnnots` also in the annotations' appearances; the converted fonts leave the
  // resources. `font` (may be null) is converted whatever the selection says: with no selection
  // bits it is the only one, and the text of every other font stays text. True when anything
  // was converted.
  virtual bool ConvertTextToOutlines(uint32_t options, bool includeAnnots, CFont* font = nullptr) = 0;
  virtual bool FlattenAnnotations(uint32_t kinds, uint32_t flags, IAnnot* annot) = 0;
  virtual bool FlattenLayers(IRefObject* flattener) = 0;
  // Removes what the page draws under `redaction` (its quadrilaterals, else its rectangle) or,
  // for null, under every redaction of the page, then draws their overlays and removes them with
  // their popups and replies. False when nothing was done or `redaction` is not on the page.
  virtual bool ApplyRedaction(IAnnot* redaction) = 0;
  // Every annotation whose Rect meets the area (page space) leaves the page with its popup and
  // replies, a widget also its field; redactions stay. True when any went.
  virtual bool RemoveAnnotsInArea(Graphics::IRegion* area) = 0;
  virtual void Compact(uint32_t flags) = 0;
  virtual ISmartPtr<IStr> GetMetadata() = 0;
  virtual void SetMetadata(const char16_t* text) = 0;
  virtual IRawProps* GetPieceInfo(const char16_t* application, bool create) = 0;
  virtual int32_t GetLastRenderStatus() = 0;

 protected:
  ~IPage() = default;
};

// A mode bit of PlaceXObjectCore: what is larger than the page box is scaled down to fit it.
constexpr int32_t kPlaceFit = 0x100;

class IPageEx : public IPage {
 public:
  virtual void RemoveViewport(CMeasureViewport* viewport) = 0;
  virtual OGC::CMapFrames* GetMapFrames() = 0;
  virtual IRefObject* ExtractTextObject(const TextOptions& options) = 0;
  virtual bool Draw(Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                    uint32_t annotFlags) = 0;
  // The page's content, parsed on the first request (with the inherited Resources) and kept.
  virtual Content::IContentStream* GetContentStream() = 0;
  virtual IResources* GetResources(bool create, bool store) = 0;
  // The visible box: the crop box clipped to the media box, or the media box.
  virtual void GetPageBox(tq_rect& box) = 0;
  virtual CReplies* GetReplies() = 0;
  virtual void ConvertToPDFA(CConvert2PDFAContext* context) = 0;
  virtual IXOFormEx* MakeFormXObject(IDOMService* target, bool reuse) = 0;
  // Replaces the characters first .. last - 1 of the page's text, counted as the text extractor
  // with `extractorFlags` counts them, by `replacement` (kReplaceAllowSubstitute in `options`);
  // true when text was replaced.
  virtual bool ReplaceText(uint32_t first, uint32_t last, const char16_t* replacement, uint32_t extractorFlags,
                           uint32_t options) = 0;
  virtual bool ProcessContent(Content::CContentProcessState* processor, uint32_t options) = 0;
  // The object is centred on the page and turned against the page's Rotate, so that it stands
  // upright where the page is seen; with kPlaceFit in `mode`, one larger than the page box is
  // scaled down to fit it, keeping its aspect.
  virtual void PlaceXObjectCore(IRefObject* xobject, const tq_matrix& matrix, bool underlay,
                                int32_t mode) = 0;
  // Draws an image or form of the page's document over the content so that it fills `rect`
  // (page space, negative extents flipped): an image's unit square, or a form's box as its
  // Matrix shows it, stretched onto the rectangle. A page without box and content first takes
  // the object's size (an image one point per pixel); a form placed on such a page without
  // `keepAsForm` gives the page its content and resources instead of being drawn by name.
  // ErrorInvalidParam for a rectangle without area.
  virtual void PlaceXObjectInRect(IRefObject* xobject, const tq_rect& rect, bool keepAsForm) = 0;
  virtual bool FlattenAnnotationsCore(uint32_t kinds, uint32_t flags, IAnnot* annot, int32_t appearance) = 0;

 protected:
  ~IPageEx() = default;
};

class CPage;

// The page as the provider of its rich content: the page box and matrix, loading from the page's
// content, new forms of the page's document. It lives inside the page and is counted with it.
class CPageRCProvider final : public ::TQ::Content::IRichContentProvider {
 public:
  explicit CPageRCProvider(CPage* page) : m_page(page) {}
  CPageRCProvider(const CPageRCProvider&) = delete;
  CPageRCProvider& operator=(const CPageRCProvider&) = delete;

  int32_t GetType() const override { return ::TQ::Content::ProviderPDF; }
  int32_t AddRef() override;
  int32_t Release() override;
  // The page box on the device at 72 dpi, its origin at the top (a negative height).
  bool GetPageBox(tq_rect& box) override;
  void GetMatrix(tq_matrix& matrix) override;
  void GetPlacementMatrix(tq_matrix& matrix) override { matrix.SetIdentity(); }
  int32_t ReleaseNotice() override;
  void Load(::TQ::Content::IRichContentEx* content) override;
  // A page's content is placed nowhere.
  bool Accepts(IRichContentProvider*) override { return false; }
  ISmartPtr<IRefObject> AddPageFrom(IRefObject* object, uint32_t formatFlags) override;
  ISmartPtr<IRefObject> AddPage(double width, double height, uint32_t formatFlags) override;
  ::TQ::Content::CRCHolder* GetHolder() override { return nullptr; }
  IRefObject* GetDocument() override;
  int32_t GetPageIndex() override;
  ::TQ::Content::IAutoText* GetAutoTextInfo() override;
  int32_t ProviderCommand(int32_t) override { return 0; }
  // The page itself, which forms check before they are placed on it.
  IRefObject* GetBackingObject() override;
  void Commit(uint32_t) override {}
  IRefObject* GetBackingDocument() override { return nullptr; }
  bool SetPageBox(double, double, double, double) override { return false; }
  ::TQ::Content::IRichContentEx* GetClipboard() override;

 private:
  CPage* m_page;
};

class CPage final : public CDocObjectT<IPageEx> {
 public:
  static constexpr int32_t kKind = DocObjectPage;
  // A page without a media box is shown as a US Letter page.
  static constexpr tq_rect kDefaultMediaBox{0, 0, 612, 792};

  // Attaches a new page object to `page`; use FromDictionary or GetOrCreatePage instead.
  explicit CPage(IDictionary* page);

  // The page object of `page` (created on first request), without and with a reference.
  static CPage* FromDictionary(IDictionary* page) { return DocObjectFromDictionary<CPage>(page); }
  static ISmartPtr<CPage> GetOrCreatePage(IDictionary* page) { return GetOrCreateDocObject<CPage>(page); }

  int32_t GetType() const override { return kKind; }

  double GetWidth() override;
  double GetHeight() override;
  int32_t GetRotate() override;
  void SetRotate(int32_t rotate) override;
  double GetUserUnit() override;
  void SetUserUnit(double unit) override;
  int32_t GetStructParents() override;
  void SetStructParents(int32_t value) override;
  IAnnotsEx* GetAnnots() override;
  ISmartPtr<IStr> GetLabel() override;
  IImageObject* GetThumbnail() override;
  CPageTransition* GetTransition() override;
  CAssociatedFiles* GetAssociatedFiles() override;
  CDocPart* GetDocPart() override;
  void GetMediaBox(tq_rect& box) override;
  void SetMediaBox(const tq_rect& box) override;
  void GetCropBox(tq_rect& box) override;
  void SetCropBox(const tq_rect& box) override;
  bool GetContentBBox(tq_rect& box, uint32_t analyserFlags) override;
  void GetPageMatrix(tq_matrix& matrix, int32_t rotation, double resolution, double zoom, double offsetX,
                     double offsetY) override;
  bool DrawPage(Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t annotFlags) override;
  bool DrawPageMarked(Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                      uint32_t annotFlags) override;
  Graphics::IBitmapDataEx* RenderToBitmap(const ColorRecord& background, const tq_matrix* matrix,
                                          uint32_t flags, uint32_t annotFlags) override;
  Graphics::IBitmapDataEx* RenderToBitmapWhite(const tq_matrix* matrix, uint32_t flags,
                                               uint32_t annotFlags) override;
  // The page as a new form XObject of `target` (the page's own document when null), with a
  // reference for the caller.
  IXOFormEx* ToFormXObject(IDocumentEx* target) override;
  // The same with the normal appearances of the visible annotations whose kind bits `annotKinds`
  // holds drawn over the page.
  IXOFormEx* ToFormXObjectWithAnnots(uint32_t annotKinds, IDocumentEx* target) override;
  // Draws an image or form of the page's document over the content (under it with `underlay`),
  // centred on the page box; a page without box and content takes the placed object's box.
  void PlaceXObject(IRefObject* xobject, const tq_matrix& matrix, bool underlay) override;
  bool RemoveImage(const char16_t* name) override;
  void RunContentProcessor(Content::CContentProcessState* processor) override;
  ISmartPtr<IStr> ExtractText(const TextOptions& options) override;
  IRefObject* GetTextRegions(const TextOptions& options) override;
  IImageObject* GetSingleImage() override;
  void ScaleContent(bool transformAnnots, double factorX, double factorY) override;
  void RotateContent(int32_t angle, bool transformAnnots) override;
  // The page's rich content (a new reference), made on first request with the writing and
  // reading of transform data (options 0x0C).
  ::TQ::Content::IRichContent* GetRichContent() override;
  // The same with the rich content's options given, when it is made by this call.
  ::TQ::Content::IRichContent* GetRichContentWith(uint32_t formatFlags);
  // Writes pending rich-content edits back into the page's content and resources.
  void CommitRichContent();
  // Releases the rich content after writing its edits back.
  void ReleaseRichContent();
  // Converts the page's content into `content`.
  void FillRichContent(::TQ::Content::IRichContentEx* content);
  // False when the conversion left out part of the content, which a commit would lose: the page
  // then keeps its content.
  bool IsRichContentComplete() const { return !m_richIncomplete; }
  IRefObject* GetImages(IRefObject* target, bool includeAnnots) override;
  IRefObject* GetPictures(const PictureOptions& options) override;
  IRefObject* GetFonts(bool includeAnnots) override;
  void CreateThumbnail(uint32_t maxWidth, uint32_t maxHeight) override;
  CActions* CreateActions(uint32_t triggers) override;
  void UpdateAutoText(::TQ::Content::IAutoText* source) override;
  // A group of a rich content written into a new form, which is placed over the page's content;
  // 1 when placed, 0 when the group is being written already.
  int32_t PlaceRichObject(::TQ::Content::IRichObject* group) override;
  bool ConvertTextToOutlines(uint32_t options, bool includeAnnots, CFont* font = nullptr) override;
  bool FlattenAnnotations(uint32_t kinds, uint32_t flags, IAnnot* annot) override;
  bool FlattenLayers(IRefObject* flattener) override;
  bool ApplyRedaction(IAnnot* redaction) override;
  bool RemoveAnnotsInArea(Graphics::IRegion* area) override;
  // Bit 0 writes modified content back into "Contents" and drops the parsed operators, which
  // are parsed again on the next request.
  void Compact(uint32_t flags) override;
  ISmartPtr<IStr> GetMetadata() override;
  void SetMetadata(const char16_t* text) override;
  IRawProps* GetPieceInfo(const char16_t* application, bool create) override;
  int32_t GetLastRenderStatus() override { return m_lastRenderStatus; }

  // Modified when the page object is, or when its parsed content was edited and not written back.
  bool IsModified() override;
  // Whether the page's content is held parsed, where a caller may change it without the
  // document hearing of it until it is written back.
  bool HoldsParsedContent() const { return m_content || m_rich; }
  // Writes edited content as one new Flate-compressed stream, which replaces "Contents".
  void Flush() override;

  // Viewports of the page's "VP" array: the one after `viewport`, or the first for null (null
  // past the last; ErrorInvalidParam for a viewport not in the array), and a new one appended.
  ISmartPtr<CMeasureViewport> GetNextViewport(CMeasureViewport* viewport);
  ISmartPtr<CMeasureViewport> AddViewport();

  // Null removes "VP" whole; an array left empty is removed too.
  void RemoveViewport(CMeasureViewport* viewport) override;
  // The page's map frames, made on the first request and kept with the page object.
  OGC::CMapFrames* GetMapFrames() override;
  IRefObject* ExtractTextObject(const TextOptions& options) override;
  bool Draw(Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
            uint32_t annotFlags) override;
  Content::IContentStream* GetContentStream() override;
  IResources* GetResources(bool create, bool store) override;
  void GetPageBox(tq_rect& box) override;
  CReplies* GetReplies() override;
  void ConvertToPDFA(CConvert2PDFAContext* context) override;
  // With `reuse` a single content stream becomes the form itself. A new reference.
  IXOFormEx* MakeFormXObject(IDOMService* target, bool reuse) override;
  bool ReplaceText(uint32_t first, uint32_t last, const char16_t* replacement, uint32_t extractorFlags,
                   uint32_t options) override;
  bool ProcessContent(Content::CContentProcessState* processor, uint32_t options) override;
  // Mode 0 on an empty page makes a form's data the page's content.
  void PlaceXObjectCore(IRefObject* xobject, const tq_matrix& matrix, bool underlay, int32_t mode) override;
  void PlaceXObjectInRect(IRefObject* xobject, const tq_rect& rect, bool keepAsForm) override;
  bool FlattenAnnotationsCore(uint32_t kinds, uint32_t flags, IAnnot* annot, int32_t appearance) override;

  // Recognises the text of the images the page draws and lays it over them as invisible text, in
  // a form XObject drawn last on the page; true when text was added. ErrorInvalidParam without an
  // OCR engine.
  bool AddOcrText(Platform::IOcrEngine* engine);

  // The page's resources in a dictionary of the page's own (made on the first request), so that
  // what is taken out of them is taken out for this page only.
  IResources* GetOwnResources();

  // The "Annots" array of the page itself, as found at construction.
  IArray* GetAnnotsArray() const { return m_annots; }

 private:
  ~CPage() override;

  // The inherited value of `key` as a number, or null.
  INumeric* InheritedNumber(const char* key);
  // The inherited box under `key` as a normalised rectangle; false when there is none.
  bool InheritedBox(const char* key, tq_rect& box);
  // Tells the document that the page's geometry changed.
  void FireGeometryChanged();
  void FirePageEvent(int32_t code);
  // Draws `content` as the page's content, with the page's resources and annotations.
  bool DrawContent(Graphics::IDrawingContext* context, Content::IContentStream* content,
                   const tq_matrix& matrix, uint32_t flags, uint32_t annotFlags);
  // The page's content read a part at a time for one drawing with `flags`, when it is large
  // enough to be worth it and is not parsed already; null otherwise.
  ISmartPtr<Content::CStreamedContent> OpenStreamedContent(uint32_t flags);
  // Puts "q `matrix` cm" in front of the page's content and Q after it; with `transformAnnots`
  // the annotations follow (widgets also turn by `angle`).
  void TransformContent(const tq_matrix& matrix, bool transformAnnots, int32_t angle);
  // The rich content no longer matches the content: the page makes a new one when next asked.
  void DropRichContent();
  // What the placing operations share. The stream of a placed image or form, which must belong
  // to the page's document (ErrorInvalidParam otherwise); whether the page has neither a box
  // nor content, and so takes the placed object's; the page's boxes set to `placed`; a form's
  // data made the page's content, drawn through `placement`; the object drawn through
  // `placement` over the content (under it with `underlay`).
  IStreamObject* PlacedStream(IRefObject* xobject);
  bool IsBlankForPlacing();
  bool IsBlankForRectPlacing();
  void TakePlacedBox(const tq_rect& placed);
  void TakeFormContent(IStreamObject* form, const tq_matrix& placement, bool recording);
  void DrawPlacedXObject(IRefObject* xobject, const tq_matrix& placement, bool underlay, bool recording);

  IArray* m_annots = nullptr;
  int32_t m_lastRenderStatus = 0;
  ISmartPtr<Content::CContentStream> m_content;
  ISmartPtr<CContentResources> m_resources;
  ISmartPtr<CPageTransition> m_transition;
  std::unique_ptr<OGC::CMapFrames> m_mapFrames;
  std::unique_ptr<CReplies> m_replies;
  // The "AF" list, made on the first request and kept with the page object.
  std::unique_ptr<CAssociatedFiles> m_associatedFiles;
  ISmartPtr<::TQ::Content::IRichContentEx> m_rich;
  CPageRCProvider m_provider{this};
  bool m_committing = false;
  bool m_releasing = false;
  // The conversion left out part of the content (text): writing it back would lose it.
  bool m_richIncomplete = false;
};

}  // namespace PDF
}  // namespace TQ
