#pragma once
// The catalog object of a PDF document: attached to the trailer dictionary, it stands over
// the catalog ("Root") and hands out the document's properties and collections. Every
// document-structure object is reached through it.

#include <cstdint>
#include <map>
#include <memory>

#include "engine/content/model/auto_text.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/properties/doc_properties.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/pages/raster_options.h"
#include "engine/pdf/document/properties/viewer_options.h"

namespace TQ {
class IDocLoader;
class IStream;
namespace XML {
class Node;
}
struct tq_rect;
namespace Graphics {
class IBitmapDataEx;
class IInkImageEx;
}
namespace PDF {

class CCommonDocProps;
class CDocSecurity;
class CFont;
class CPages;
// The caller's callback of the PDF/A conversion.
class IStatusPDFA;

class CDocProps final : public CDocObjectT<IRefObject>,
                        public IDocProperties,
                        public IDocCollections,
                        public IRasterOptions,
                        public IViewerOptions,
                        public ::TQ::Content::IAutoText {
 public:
  static constexpr int32_t kKind = DocObjectCatalog;

  // Attaches the catalog object to `trailer` (null raises ErrorInvalidUse). The save options
  // and the security state belong to the document and outlive this object; `security` may be
  // null for a document without one.
  CDocProps(IDictionary* trailer, CCommonDocProps* saveOptions, CDocSecurity* security, bool fdf);

  // The catalog object attached to `trailer`, or null; an object of another kind raises
  // ErrorInvalidFormat.
  static CDocProps* FromTrailer(IDictionary* trailer) { return GetAttachedObject<CDocProps>(trailer); }

  int32_t GetType() const override { return kKind; }

  // IDocProperties
  ISmartPtr<IStr> GetPermanentID() override { return GetIDElement(0); }
  void SetPermanentID(const char16_t* hex) override;
  ISmartPtr<IStr> GetChangingID() override { return GetIDElement(1); }
  void SetChangingID(const char16_t* hex) override;
  CDocSecurity* GetDocSecurity() override { return m_security; }
  ISmartPtr<IStr> GetVersion() override;
  void SetVersion(const char16_t* version) override;
  bool IsLinearized() override;
  ISmartPtr<IStr> GetExtensionBaseVersion(const char16_t* prefix) override;
  uint32_t GetExtensionLevel(const char16_t* prefix) override;
  void SetExtension(const char16_t* prefix, const char16_t* baseVersion, uint32_t level) override;
  int32_t GetRevisionCount() override;
  int32_t GetCurrentRevision() override;
  CDest* GetOpenActionDest() override;
  IPDFAction* GetOpenAction() override;
  IPDFAction* SetOpenAction(int32_t kind) override;
  CActions* CreateActions(uint32_t trigger) override;
  uint32_t GetInfoCount() override;
  ISmartPtr<IStr> GetInfoKey(uint32_t index) override;
  ISmartPtr<IStr> GetInfoText(const char16_t* key) override;
  void SetInfoText(const char16_t* key, const char16_t* value) override;
  DateRecord GetCreationDate() override { return GetInfoDate("CreationDate"); }
  DateRecord GetModDate() override { return GetInfoDate("ModDate"); }
  ISmartPtr<IStr> GetMetadata() override;
  void SetMetadata(const char16_t* text) override;
  IRawProps* GetPieceInfo(const char16_t* application, bool create) override;
  IViewerOptions* GetViewerOptions() override;
  CLogicalStructure* GetLogicalStructure() override;
  CAssociatedFiles* GetAssociatedFiles() override;
  CDocReqs* GetRequirements() override;
  CDocScripts* GetScripts() override;
  ISmartPtr<IStr> GetBaseURI() override;
  void SetBaseURI(const char16_t* uri) override;
  int32_t GetXFAState() override;
  ISignatures* GetSignatures() override;
  CSignature* GetPermsSignature(const char16_t* name) override;
  void SetPermsEntry(const char16_t* name, IDocObject* object) override;
  CSignature* CreatePermsSignature(const char16_t* name) override;
  IRawProps* GetLegal(bool create) override;
  CDocParts* GetDocParts(bool create) override;
  IFormData* GetFormData() override;
  bool GetLoadState() override;
  ISaveOptions* GetSaveOptions() override;

  // IViewerOptions
  int32_t GetPageLayout() override;
  void SetPageLayout(int32_t layout) override;
  uint32_t GetViewerFlags() override;
  void SetViewerFlags(uint32_t flags) override;

  // IDocCollections
  IDictionary* GetCatalog() override;
  IPagesEx* GetPages() override;
  CLayers* GetLayers() override;
  CFormFields* GetFormFields() override;
  CNamedDests* GetNamedDests() override;
  COutlineItem* GetOutlines() override;
  CLabelsTree* GetPageLabels() override;
  CEmbeddedFiles* GetEmbeddedFiles() override;
  CPortfolio* GetPortfolio(bool create) override;
  void RemovePortfolio() override;
  CArticles* GetArticles() override;
  COptimizer* GetOptimizer() override;
  ::TQ::Content::IRichContent* GetScratchRichContent() override;

  // IDocResources
  IRasterOptions* GetRasterOptions() override { return this; }
  bool GetImageDedup() override { return m_imageDedup; }
  void SetImageDedup(bool dedup) override { m_imageDedup = dedup; }
  ISmartPtr<IRefObject> CreateImage(Graphics::IBitmapDataEx* bitmap, int32_t compression,
                                    int32_t quality) override;
  ISmartPtr<IRefObject> CreateImageFromStream(IStream* stream) override;
  ISmartPtr<IRefObject> CreateFormFromImage(IRefObject* image) override;
  ISmartPtr<IRefObject> CreateForm(double width, double height) override;
  ISmartPtr<IRefObject> CreateFormFromBitmapFrame(IImageDocument* source, uint32_t frame, int32_t compression,
                                                  int32_t quality) override;
  ISmartPtr<IRefObject> GetImages(bool withAnnotations) override;
  ISmartPtr<IRefObject> CreateTableAppearance(IRefObject* table, double width, double height,
                                              uint32_t options) override;
  ISmartPtr<IRefObject> ImportPage(IBaseDocument* document, uint32_t pageIndex) override;
  ISmartPtr<IRefObject> CreateFormFromRichContent(::TQ::Content::IRichContent* content) override;
  ISmartPtr<IRefObject> ImportInk(IStream* stream, uint32_t options) override;
  // A form XObject drawing the ink's strokes over its bounds (its strokes' box when it has none),
  // upright, at 72 / its resolution points per unit.
  ISmartPtr<IRefObject> InkToForm(Graphics::IInkImageEx* ink);
  // A form XObject drawn from an EMF or an SVG image in `stream`, with one reference.
  IRefObject* ImportEMF(IStream* stream, double resolution, uint32_t flags) override;
  IRefObject* ImportSVG(IStream* stream, uint32_t options, const tq_rect* viewport) override;
  // An SVG drawing as a form XObject (borrowed, kept by the document): lengths at `resolution`
  // units per inch (0: 72), the viewport `width` by `height` for a drawing without its own size.
  // References outside the drawing go through `loader`; without one nothing outside is loaded.
  IRefObject* ImportSVG(IStream* stream, uint32_t resolution, uint32_t flags, double width, double height,
                        IDocLoader* loader);
  // The same for a drawing already parsed: `root` is its svg element.
  IRefObject* ImportSVGElement(XML::Node* root, uint32_t resolution, uint32_t flags, double width, double height,
                               IDocLoader* loader);
  ISmartPtr<IRefObject> ImportMathML(IStream* stream, uint32_t options) override;
  // A formula already parsed: `root` is its math element.
  ISmartPtr<IRefObject> ImportMathML(const XML::Node* root, uint32_t options);
  ISmartPtr<IRefObject> ImportDXF(IStream* stream, uint32_t options) override;
  bool EmbedFontsWithOption(uint32_t option) override;
  bool EmbedFonts() override;
  ISmartPtr<CFont> CreateFontByName(const char16_t* name, int32_t weight, bool italic, int32_t charset,
                                    bool composite) override;
  ISmartPtr<CFont> CreateFont(IStream* stream, uint32_t options) override;
  ISmartPtr<IRefObject> GetFonts(bool withAnnotations) override;
  ISmartPtr<IRefObject> CreateFileSpec() override;

  // IRasterOptions
  bool GetJpegForColour() override { return m_jpegForColour; }
  void SetJpegForColour(bool jpeg) override { m_jpegForColour = jpeg; }
  bool GetJpegForCmyk() override { return m_jpegForCmyk; }
  void SetJpegForCmyk(bool jpeg) override { m_jpegForCmyk = jpeg; }
  bool GetJpegForGrey() override { return m_jpegForGrey; }
  void SetJpegForGrey(bool jpeg) override { m_jpegForGrey = jpeg; }
  uint32_t GetMinJpegSize() override { return m_minJpegSize; }
  void SetMinJpegSize(uint32_t size) override;
  uint32_t GetJpegQuality() override { return m_jpegQuality; }
  void SetJpegQuality(uint32_t quality) override;
  bool GetRatioCheck() override { return m_ratioCheck; }
  void SetRatioCheck(bool check) override { m_ratioCheck = check; }

  // The compression code that CreateImage uses for `bitmap` when asked for `compression`:
  // automatic mode (255) follows the raster options and takes their quality into `quality`,
  // and a JPEG choice becomes Flate when the ratio check finds Flate far better. Checks the
  // arguments as CreateImage does; a bitmap without pixels raises ErrorInvalidFormat there.
  int32_t ChooseImageCompression(Graphics::IBitmapDataEx* bitmap, int32_t compression, int32_t& quality);
  // The key under which an image made from `bitmap` is found again: SHA-1 over the size, the
  // pixel format, the pixels and the palette.
  static AString ImageDigest(Graphics::IBitmapDataEx* bitmap);

  // The values of the auto-text macros of `macro`'s pattern; true when every macro was known.
  bool ExpandAutoText(::TQ::Content::IAutoTextMacro* macro) override;
  // The layer object of an optional-content dictionary that has none attached yet.
  IRefObject* GetLayer(IDictionary* optionalContent);

  // The page tree as its class.
  CPages* GetPageTree();
  // The trailer's "Info" dictionary; with `create` a missing one is made (indirect) and stored.
  IDictionary* GetInfo(bool create);
  // The catalog holds a portfolio ("Collection" dictionary).
  bool IsPortfolio();
  // Prepares the catalog and Info for a save: 0 full save, 1 incremental save.
  void PrepareSave(uint32_t mode);
  // Writes the collections back into the catalog before a save.
  void FlushCollections();
  // Brings the XMP metadata in line with Info.
  void UpdateMetadata();
  // Reads the PDF/A level from the metadata's identification schema into the save options.
  void DetectPDFALevel();
  // The decoded catalog metadata stream (Type Metadata, Subtype XML), or null.
  ISmartPtr<IStream> GetMetadataStream();
  // Replaces the data of the catalog's metadata stream, which is made when missing.
  void SetMetadataStream(IStream* stream);
  // Converts the document to the PDF/A level `level` (part in the high hexadecimal digit, 0xA,
  // 0xB or 0xC for a, b and u in the low one).
  void ConvertToPDFA(int32_t level, int32_t reserved, IStatusPDFA* status);
  // Releases what the object caches; the document is closing.
  void Detach();
  // Detaches the cached collection objects from their dictionaries and forgets them; the
  // document is about to show another revision.
  void ResetCaches();

  bool IsFDF() const { return m_fdf; }

 private:
  // One catalog entry served by a collection object. The holding dictionary is where the entry
  // must still be written at save; the object stays attached to its own dictionary.
  struct CollectionSlot {
    IDictionary* holding;
    IDocObject* object;
    const char* key;
    const char* parentKey;
    const char* typeName;
  };
  enum SlotIndex {
    SlotPageLabels,
    SlotDests,
    SlotOutlines,
    SlotAcroForm,
    SlotOCProperties,
    SlotEmbeddedFiles,
    SlotJavaScript,
    SlotCount
  };

  ~CDocProps() override;

  IDictionary* GetTrailer() const { return GetDictionary(); }
  ISmartPtr<IStr> GetIDElement(uint32_t index);
  // The trailer's ID array, created empty when missing.
  IArray* GetOrCreateIDArray();
  DateRecord GetInfoDate(const char* key);
  IDictionary* GetExtension(const char16_t* prefix);
  // The dictionary of a keyed slot as the catalog holds it, or a new one that is not stored
  // anywhere yet (the slot then holds on to the catalog until the write-back at save).
  IDictionary* GetSlotDictionary(CollectionSlot& slot);
  // The collection object of a slot, made on first request; every slot is served here.
  IDocObject* GetSlotObject(SlotIndex index);
  void FlushNamedDests(CollectionSlot& slot);
  // Whether the collection of the slot has no entries, so that save leaves its entry out.
  bool IsSlotEmpty(SlotIndex index);

  CCommonDocProps* m_saveOptions;
  CDocSecurity* m_security;
  IDictionary* m_catalog = nullptr;
  IDictionary* m_pagesRoot = nullptr;
  CollectionSlot m_slots[SlotCount];
  bool m_fdf;
  // The view of the logical structure, made on first request.
  std::unique_ptr<CLogicalStructure> m_logicalStructure;
  // Auxiliary objects of the catalog, made on first request.
  std::unique_ptr<CArticles> m_articles;
  std::unique_ptr<CDocReqs> m_requirements;
  std::unique_ptr<CAssociatedFiles> m_associatedFiles;
  std::unique_ptr<COptimizer> m_optimizer;
  std::unique_ptr<CDocParts> m_docParts;

  bool m_jpegForColour = false;
  bool m_jpegForCmyk = false;
  bool m_jpegForGrey = false;
  uint32_t m_minJpegSize = 100;
  uint32_t m_jpegQuality = 75;
  bool m_ratioCheck = true;
  bool m_imageDedup = false;
  // Images by the digest of what they were made from, while de-duplication is on. The stream
  // dictionary is kept rather than its image object: the dictionary lives as long as the
  // document, and its image object is made again should it have been dropped.
  std::map<AString, IDictionary*> m_imageCache;
  // The scratch form of 10 by 10 units and its rich content, made on first request and kept
  // until the document closes.
  ISmartPtr<IRefObject> m_scratchForm;
  ISmartPtr<IRefObject> m_scratchContent;
  ::TQ::Content::IRichContent* m_scratchView = nullptr;
};

}  // namespace PDF
}  // namespace TQ
