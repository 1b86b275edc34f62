#pragma once
// The root of one page's, form's, pattern's or clipboard's rich content: the root collection,
// the arena that every object and most resources are carved from, the objects that release
// outside references when the content goes, the lookup tables, the clipboard view and the link
// to the page provider. It is the factory of everything that lives in a content.

#include <cstdint>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {
struct ColorRecord;
class IStream;
namespace OS {
class IClusterHeap;
}
namespace Graphics {
class IFontMetrics;
}
namespace PDF::Content {
class IContentFactory;
class IPDFExtState;
}  // namespace PDF::Content
namespace Viewer {
class IUndoStackEx;
class CUndoStackHandle;
}  // namespace Viewer
namespace Content {

class IRichContentProvider;
class IPath;
class IPen;
class IBrush;
class IDashStyle;
class IColorStops;
class IFont;
class ITextStyle;
class IRichFontStream;
class CRichFont;
class ISharedBitmap;
class IMarkInfoEx;
class IMarkPropertiesEx;
class IAutoText;
class COriginalColor;

// Format flags fixed at creation and passed on to the pages and placed contents a content makes.
enum RichFormatFlags : uint32_t {
  RichFormatRegroup = 0x01,
  RichFormatTextPerOperator = 0x02,
  RichFormatApplyTransform = 0x04,
  RichFormatWriteTransform = 0x08,
  RichFormatTagGroups = 0x10,
  RichFormatShapeText = 0x40,
  RichFormatNoMarkedContent = 0x1000,
};

constexpr int32_t kRichContentType = 44;

class IRichContent : public IRefObject {
 public:
  // Loads the content from its provider on first access.
  virtual IRichCollectionEx* GetRootCollection() = 0;
  virtual bool IsModified() = 0;
  virtual bool IsDeferred() = 0;
  virtual void SetDeferred(bool deferred) = 0;
  virtual int32_t GetResolution() = 0;
  // ErrorInvalidUse without a provider.
  virtual void GetMatrix(tq_matrix& matrix) = 0;
  virtual bool GetPageBox(tq_rect& box) = 0;
  virtual void GetBounds(const tq_matrix& matrix, tq_rect& bounds) = 0;
  // True when the box is at least 1 × 1.
  virtual bool GetContentBox(tq_rect& box) = 0;
  virtual bool UpdateAutoText(IAutoText* info, int32_t pageIndex) = 0;
  virtual bool SetPageBox(double width, double height, double dx, double dy) = 0;
  virtual void Clear() = 0;
  virtual IRichClipboard* GetClipboard() = 0;
  virtual IPath* CreatePath() = 0;
  virtual IPen* CreatePen(const double& width) = 0;
  virtual IBrush* CreateBrush(int32_t kind) = 0;
  virtual IBrush* CreateSolidBrush(const ColorRecord& color) = 0;
  virtual IDashStyle* CreateDashStyle() = 0;
  virtual IColorStops* CreateColorStops() = 0;
  virtual IFont* CreateFont(const char16_t* name, int32_t weight, bool italic, int32_t stretch) = 0;
  virtual ITextStyle* CreateDefaultTextStyle() = 0;
  virtual ISmartPtr<IRichContentEx> CreatePage(double width, double height) = 0;
  virtual ISmartPtr<IRefObject> CreateObjectFinder() = 0;
  virtual ISmartPtr<ISharedBitmap> CreateSharedBitmap() = 0;
  virtual ISmartPtr<IRichFontStream> CreateFontStream(IStream* data, int32_t weight, bool italic,
                                                      int32_t stretch) = 0;
  virtual ISmartPtr<IRichFontStream> CreateSystemFontStream(const char16_t* name, int32_t weight, bool italic,
                                                            int32_t stretch) = 0;
  virtual ISmartPtr<IRichFontStream> CreateEmptyFontStream() = 0;

 protected:
  ~IRichContent() = default;
};

class IRichContentEx : public IRichContent {
 public:
  // Neither is counted.
  virtual void SetProvider(IRichContentProvider* provider, int32_t resolution) = 0;
  virtual IRichContentProvider* GetProvider() = 0;
  virtual OS::IClusterHeap* GetArena() = 0;
  virtual bool IsLoaded() = 0;
  virtual void SetLoaded(bool loaded) = 0;
  virtual void SetModified() = 0;
  // A new object of the kind, not inserted; a null collection means the root collection.
  virtual IRichObject* CreateRichObject(int32_t kind, IRichCollectionEx* collection) = 0;
  virtual COriginalColor* CreateOriginalColor(const ColorRecord& color, uint32_t first, uint32_t second) = 0;
  virtual ITextStyle* CreateTextStyle(IFont* font) = 0;
  virtual PDF::Content::IPDFExtState* CreateExtState(PDF::Content::IPDFExtState* from) = 0;
  virtual IMarkInfoEx* CreateMarkInfo(const char16_t* tag, IMarkPropertiesEx* properties) = 0;
  virtual ISmartPtr<Graphics::IFontMetrics> CreateFontMetrics(IFont* font) = 0;
  virtual void* GetUserPointer() = 0;
  virtual void SetUserPointer(void* pointer) = 0;
  virtual void AddToReleaseList(IDataEx* data) = 0;
  virtual ISmartPtr<IRefObject> AddPageFrom(IRefObject* object) = 0;
  // With an object: keeps it under the key and returns it; with null: the kept object or null.
  virtual IRefObject* KeyedObject(uint64_t key, IRefObject* object) = 0;
  // With a name: the registered content of that name, or null; without: registers the content.
  virtual IRichContentEx* RegisterContent(IRichContentEx* content, const char16_t* name) = 0;
  // The content's own copy of the text, the same pointer for equal texts; null for null.
  virtual const char16_t* InternString(const char16_t* text) = 0;
  virtual void SetName(const char16_t* name) = 0;
  virtual const char16_t* GetName() = 0;
  virtual uint32_t GetFormatFlags() = 0;
  virtual void* GetOwner() = 0;
  virtual PDF::Content::IContentFactory* GetContentFactory() = 0;
  virtual void GetProviderMatrix(tq_matrix& matrix) = 0;
  // Clear: empties the map and returns null; with a copy: stores it under the source; else the
  // stored copy of the source or null.
  virtual void* CopyMap(const void* source, void* copy, bool clear) = 0;
  virtual bool IsLoading() = 0;
  virtual int32_t ProviderCommand(int32_t command) = 0;
  virtual void ClearDeferred() = 0;
  // Force: the attached stack; else the stack only while it records rich-content edits and the
  // content is not loading.
  virtual Viewer::IUndoStackEx* GetUndoStack(bool force) = 0;
  virtual void SetUndoStack(Viewer::IUndoStackEx* stack) = 0;
  virtual bool UpdateAutoTextIn(IRichCollectionEx* collection, IAutoText* info, int32_t pageIndex) = 0;
  // The root's own object view, the end of every total-matrix chain.
  virtual IRichObject* GetRootObject() = 0;
  // Grows with every edit: walks that keep positions in the tree check it.
  virtual uint64_t GetEditGeneration() = 0;
  // Resources shared by value, so that restyling many texts makes no new resource per call: an
  // equal request gives the object the content made first.
  virtual CRichFont* InternFont(const char16_t* family, const char16_t* face, int32_t weight, bool italic,
                                int32_t stretch) = 0;
  // A solid brush is given out again only while it still holds the colour at full opacity.
  virtual IBrush* InternSolidBrush(const ColorRecord& color) = 0;
  // With a stream: keeps it for the family and style word and returns it; without: the kept one.
  virtual IRefObject* InternFontStream(const char16_t* family, uint32_t style, IRefObject* stream) = 0;
  // Drops the references the content holds to other contents: what its composites and pattern
  // brushes place, its kept objects and registered contents. Contents that place each other
  // (forms drawing each other) keep each other alive until one of them is told so, when its
  // owner goes; the content draws without them afterwards.
  virtual void ReleasePlacedContents() = 0;

 protected:
  ~IRichContentEx() = default;
};

class CRichContent final : public IRichContentEx, public CBaseMemObject {
 public:
  CRichContent(uint32_t formatFlags, void* owner);
  CRichContent(const CRichContent&) = delete;
  CRichContent& operator=(const CRichContent&) = delete;

  int32_t GetType() const override { return kRichContentType; }
  int32_t AddRef() override { return ++m_count; }
  // At one reference left, the provider hears that only its own reference remains.
  int32_t Release() override;

  IRichCollectionEx* GetRootCollection() override;
  bool IsModified() override { return m_modified; }
  bool IsDeferred() override { return m_deferred; }
  void SetDeferred(bool deferred) override;
  int32_t GetResolution() override { return m_resolution; }
  void GetMatrix(tq_matrix& matrix) override;
  bool GetPageBox(tq_rect& box) override;
  void GetBounds(const tq_matrix& matrix, tq_rect& bounds) override;
  bool GetContentBox(tq_rect& box) override;
  bool UpdateAutoText(IAutoText* info, int32_t pageIndex) override;
  bool SetPageBox(double width, double height, double dx, double dy) override;
  void Clear() override;
  IRichClipboard* GetClipboard() override;
  IPath* CreatePath() override;
  IPen* CreatePen(const double& width) override;
  IBrush* CreateBrush(int32_t kind) override;
  IBrush* CreateSolidBrush(const ColorRecord& color) override;
  IDashStyle* CreateDashStyle() override;
  IColorStops* CreateColorStops() override;
  IFont* CreateFont(const char16_t* name, int32_t weight, bool italic, int32_t stretch) override;
  ITextStyle* CreateDefaultTextStyle() override { return CreateTextStyle(nullptr); }
  ISmartPtr<IRichContentEx> CreatePage(double width, double height) override;
  ISmartPtr<IRefObject> CreateObjectFinder() override;
  ISmartPtr<ISharedBitmap> CreateSharedBitmap() override;
  ISmartPtr<IRichFontStream> CreateFontStream(IStream* data, int32_t weight, bool italic,
                                              int32_t stretch) override;
  ISmartPtr<IRichFontStream> CreateSystemFontStream(const char16_t* name, int32_t weight, bool italic,
                                                    int32_t stretch) override;
  ISmartPtr<IRichFontStream> CreateEmptyFontStream() override;

  void SetProvider(IRichContentProvider* provider, int32_t resolution) override;
  IRichContentProvider* GetProvider() override { return m_provider; }
  OS::IClusterHeap* GetArena() override { return m_arena; }
  bool IsLoaded() override { return m_deferred ? m_loaded : true; }
  void SetLoaded(bool loaded) override { m_loaded = loaded; }
  void SetModified() override;
  IRichObject* CreateRichObject(int32_t kind, IRichCollectionEx* collection) override;
  COriginalColor* CreateOriginalColor(const ColorRecord& color, uint32_t first, uint32_t second) override;
  ITextStyle* CreateTextStyle(IFont* font) override;
  PDF::Content::IPDFExtState* CreateExtState(PDF::Content::IPDFExtState* from) override;
  IMarkInfoEx* CreateMarkInfo(const char16_t* tag, IMarkPropertiesEx* properties) override;
  ISmartPtr<Graphics::IFontMetrics> CreateFontMetrics(IFont* font) override;
  void* GetUserPointer() override { return m_userPointer; }
  void SetUserPointer(void* pointer) override { m_userPointer = pointer; }
  void AddToReleaseList(IDataEx* data) override;
  ISmartPtr<IRefObject> AddPageFrom(IRefObject* object) override;
  IRefObject* KeyedObject(uint64_t key, IRefObject* object) override;
  IRichContentEx* RegisterContent(IRichContentEx* content, const char16_t* name) override;
  const char16_t* InternString(const char16_t* text) override;
  void SetName(const char16_t* name) override;
  const char16_t* GetName() override { return m_name.c_str(); }
  uint32_t GetFormatFlags() override { return m_formatFlags; }
  void* GetOwner() override { return m_owner; }
  PDF::Content::IContentFactory* GetContentFactory() override;
  void GetProviderMatrix(tq_matrix& matrix) override;
  void* CopyMap(const void* source, void* copy, bool clear) override;
  bool IsLoading() override { return m_loading; }
  int32_t ProviderCommand(int32_t command) override;
  void ReleasePlacedContents() override;
  void ClearDeferred() override { m_deferred = false; }
  Viewer::IUndoStackEx* GetUndoStack(bool force) override;
  void SetUndoStack(Viewer::IUndoStackEx* stack) override;
  bool UpdateAutoTextIn(IRichCollectionEx* collection, IAutoText* info, int32_t pageIndex) override;
  IRichObject* GetRootObject() override { return &m_rootView; }
  uint64_t GetEditGeneration() override { return m_generation; }
  CRichFont* InternFont(const char16_t* family, const char16_t* face, int32_t weight, bool italic,
                        int32_t stretch) override;
  IBrush* InternSolidBrush(const ColorRecord& color) override;
  IRefObject* InternFontStream(const char16_t* family, uint32_t style, IRefObject* stream) override;

 private:
  ~CRichContent() override;

  // The root in the object tree: kind 0, the page matrix, setters that change nothing.
  class CRootView final : public IRichObject {
   public:
    explicit CRootView(CRichContent* content) : m_content(content) {}
    int32_t GetType() override { return RichObjectBase; }
    IRichObjectEx* GetExtended() override { return nullptr; }
    IRichCollectionEx* GetCollection() override { return nullptr; }
    IPath* GetClip() override { return nullptr; }
    void SetClip(IPath*) override {}
    double GetOpacity() override { return 1.0; }
    void SetOpacity(const double&) override {}
    IRichObject* GetMask() override { return nullptr; }
    void SetMask(IRichObject*) override {}
    ISmartPtr<IStr> GetBlendMode() override { return nullptr; }
    void SetBlendMode(const char16_t*) override {}
    uint16_t GetFlags() override { return 0; }
    void SetFlags(uint16_t) override {}
    void GetMatrix(tq_matrix& matrix) override { m_content->GetMatrix(matrix); }
    void SetMatrix(const tq_matrix&) override {}
    void GetTotalMatrix(tq_matrix& matrix) override { m_content->GetMatrix(matrix); }
    void Transform(const tq_matrix&) override {}
    void GetBounds(const tq_matrix& matrix, tq_rect& bounds) override {
      m_content->GetBounds(matrix, bounds);
    }
    ISmartPtr<IRefObject> CreateTrunk() override { return nullptr; }
    IMarkInfoEx* GetMarkInfo() override { return nullptr; }
    void SetMarkTag(const char16_t*) override {}

   private:
    CRichContent* m_content;
  };

  int32_t m_count = 1;
  void* m_userPointer = nullptr;
  IRichContentProvider* m_provider = nullptr;
  WString m_name;
  int32_t m_resolution = 72;
  bool m_modified = false;
  bool m_loaded = false;
  bool m_deferred = true;
  CRootView m_rootView{this};
  CRichCollection m_root;
  tq_array<IDataEx*> m_releaseList;
  OS::IClusterHeap* m_arena;
  tq_set<WString> m_strings;
  tq_set<IRichContentEx*> m_contents;
  uint32_t m_formatFlags;
  void* m_owner;
  ISmartPtr<IRefObject> m_factory;
  PDF::Content::IContentFactory* m_factoryView = nullptr;
  tq_map<const void*, void*> m_copyMap;
  bool m_loading = false;
  // The provider's matrix, asked for once while it loads the content.
  bool m_loadMatrixKnown = false;
  tq_matrix m_loadMatrix;
  ISmartPtr<Viewer::CUndoStackHandle> m_undoStack;
  tq_map<uint64_t, ISmartPtr<IRefObject>> m_objects;
  CRichClipboard m_clipboard;
  uint64_t m_generation = 0;
  struct FontKey {
    const char16_t* family;
    const char16_t* face;
    uint32_t style;
    auto operator<=>(const FontKey&) const = default;
  };
  tq_map<FontKey, CRichFont*> m_fonts;
  tq_map<AString, IBrush*> m_solidBrushes;
  tq_map<std::pair<WString, uint32_t>, ISmartPtr<IRefObject>> m_fontStreams;
};

// Collects the contents placed by the composites of a tree, each once.
class CUndoWalker final : public IRCWalker {
 public:
  explicit CUndoWalker(IRichContentEx* start);
  bool Visit(IRichObject* object) override;
  const tq_set<const void*>& GetContents() const { return m_contents; }

 private:
  tq_set<const void*> m_contents;
  uint32_t m_depth = 0;
};

}  // namespace Content
}  // namespace TQ
