/*
 * Owns one tree of objects with the resources they use, and has a provider fill the tree when the
 * root collection is first asked for. Objects, paths, pens and fonts are built in one arena that
 * goes as a whole, so those holding data to be let go are also entered in a release list, which
 * the destructor clears before the arena. While m_loading is set, the matrix is kept for reuse and
 * no undo is recorded. Walks into placed contents are bounded by a set of contents already seen
 * and by a nesting limit.
 */
#include "engine/content/model/rich_content.h"

#include <cstring>

#include "engine/content/paths/brush.h"
#include "engine/content/model/mark_info.h"
#include "engine/content/model/object_finder.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/rich_ext_state.h"
#include "engine/content/text/rich_font.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/content/text/text_style.h"
#include "engine/content/undo/undo_operations.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/memory/memory.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/pdf/content/model/content_factory.h"
#include "engine/viewer/undo/undo_stack.h"

namespace TQ {
namespace Content {
namespace {

// The bare object of kind 0: the common state only.
class CRichBaseObject final : public CRichObject<IRichObject> {
 public:
  using CRichObject::CRichObject;
};

}  // namespace

CRichContent::CRichContent(uint32_t formatFlags, void* owner)
    : m_root(&m_rootView, this),
      m_arena(OS::CMemory::Instance().CreateClusterHeap(2)),
      m_formatFlags(formatFlags),
      m_owner(owner) {}

CRichContent::~CRichContent() {
  // The listed objects live in the arena, and no destructor is called for them here. Their counted
  // data must be let go now, while their memory still exists.
  for (IDataEx* data : m_releaseList) data->Clear();
  m_clipboard.Release();
  m_objects.clear();
  m_fontStreams.clear();
  m_copyMap.clear();
  m_factory = nullptr;
  m_factoryView = nullptr;
  tq_set<IRichContentEx*> contents;
  // Gives back the one reference RegisterContent added for each content.
  contents.swap(m_contents);
  for (IRichContentEx* content : contents) content->Release();
  m_strings.clear();
  m_undoStack = nullptr;
  m_arena->Destroy();
  m_releaseList.Clear();
  // Frees just the array of pointers. The objects they pointed to went with the arena, so nothing
  // may follow them here.
  m_root.GetDataView()->Clear();
}

// Drops the references to other contents while this one stays alive: those of composites, pattern
// brushes, keyed objects and registered contents. Other entries of the release list keep their
// data.
void CRichContent::ReleasePlacedContents() {
  // What is released may release other contents in turn, never this one's lists: they are read
  // by index and the kept objects and contents are moved out first.
  for (uint32_t i = 0; i < m_releaseList.Count(); ++i) {
    IDataEx* data = m_releaseList[i];
    if (dynamic_cast<IRichCompositeEx*>(data)) {
      data->Clear();
    } else if (IBrushEx* brush = dynamic_cast<IBrushEx*>(data)) {
      brush->GetState().pattern = nullptr;
    }
  }
  tq_map<uint64_t, ISmartPtr<IRefObject>> objects;
  objects.swap(m_objects);
  objects.clear();
  tq_set<IRichContentEx*> contents;
  contents.swap(m_contents);
  for (IRichContentEx* content : contents) content->Release();
}

int32_t CRichContent::Release() {
  if (m_count == 0) ThrowEngineError(ErrorInvalidUse);
  const int32_t n = --m_count;
  if (n == 0) {
    delete this;
    return 0;
  }
  // When the count falls from 2 to 1, the last reference is taken to be the provider's, and the
  // provider is told that nobody else holds the content.
  if (n == 1 && m_provider) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(6)) LogLine(log) << "TQ: Release rc\n";
    // The provider may destroy this content: nothing of it is touched afterwards.
    IRichContentProvider* provider = m_provider;
    provider->ReleaseNotice();
  }
  return n;
}

IRichCollectionEx* CRichContent::GetRootCollection() {
  // A modified content is not loaded, as that would mix the provider's objects with the edits.
  // During a load, the provider's own calls come through here and get the partly filled collection
  // instead of starting a second load.
  if (!IsLoaded() && !m_modified && !m_loading) {
    if (!m_provider) ThrowEngineError(ErrorInvalidUse);
    ISmartPtr<IRichContentEx> hold(this);
    m_loading = true;
    m_loadMatrixKnown = false;
    try {
      m_provider->Load(this);
    } catch (...) {
      // m_loaded stays false, so a later call tries again unless the content was marked modified
      // in the meantime.
      m_loading = false;
      throw;
    }
    // Changes reported during the load are filling, not edits. SetModified also clears m_loaded,
    // so both flags are set here, after the provider is done.
    m_modified = false;
    m_loading = false;
    m_loaded = true;
  }
  return &m_root;
}

void CRichContent::SetDeferred(bool deferred) {
  // Contents placing contents pass the flag down a chain this deep at most.
  static thread_local uint32_t t_depth = 0;
  // Set before the depth test, so a content at the limit still takes the flag and merely stops
  // passing it on.
  m_deferred = deferred;
  if (t_depth >= kMaxRichNesting) return;
  ++t_depth;
  try {
    m_root.SetDeferredAll(deferred);
  } catch (...) {
    // A count left raised would shorten the chains of all later calls on this thread.
    --t_depth;
    throw;
  }
  --t_depth;
}

void CRichContent::GetMatrix(tq_matrix& matrix) {
  if (!m_provider) ThrowEngineError(ErrorInvalidUse);
  // While the provider fills the content, every new object asks for the same matrix: the page
  // does not change under its own conversion, so it is asked for once.
  if (m_loading && m_loadMatrixKnown) {
    matrix = m_loadMatrix;
    return;
  }
  m_provider->GetMatrix(matrix);
  // Outside a load nothing is kept and each call asks the provider. GetRootCollection and
  // SetProvider both discard the kept matrix.
  if (m_loading) {
    m_loadMatrix = matrix;
    m_loadMatrixKnown = true;
  }
}

bool CRichContent::GetPageBox(tq_rect& box) {
  if (!m_provider) ThrowEngineError(ErrorInvalidUse);
  if (m_provider->GetPageBox(box)) return true;
  // Without a box from the provider, the union of the items serves. False then means it is smaller
  // than 1 in width or height, though the box is filled all the same.
  return GetContentBox(box);
}

void CRichContent::GetBounds(const tq_matrix& matrix, tq_rect& bounds) {
  GetPageBox(bounds);
  matrix.TransformRect(bounds);
}

bool CRichContent::GetContentBox(tq_rect& box) {
  // Reads m_root directly, so measuring does not start a load. A union of 0.5 by 20 is returned in
  // the box with the answer false.
  m_root.GetItemsBounds(box);
  return box.width >= 1 && box.height >= 1;
}

bool CRichContent::UpdateAutoText(IAutoText* info, int32_t pageIndex) {
  // Without info, both the info and the page index come from the provider, and the index passed in
  // is ignored.
  if (!info) {
    if (!m_provider) return false;
    info = m_provider->GetAutoTextInfo();
    if (!info) return false;
    pageIndex = m_provider->GetPageIndex();
  }
  return UpdateAutoTextIn(GetRootCollection(), info, pageIndex);
}

namespace {

// Updates the auto texts of a tree; each placed content is entered once, so that contents
// placing each other end the walk.
class CAutoTextWalker final : public IRCWalker {
 public:
  CAutoTextWalker(IRichContentEx* start, IAutoText* info, int32_t pageIndex) : m_info(info), m_page(pageIndex) {
    // The start counts as entered, so a placed content leading back to it does not walk it again.
    m_contents.insert(start);
  }
  bool Visit(IRichObject* object) override {
    // True skips just this object and lets the walk go on with its neighbours; false would end it.
    if (m_depth >= kMaxRichNesting) return true;
    ++m_depth;
    try {
      if (CRichText* text = AsRichText(object)) {
        // The call runs for each text reached, even when an earlier one has already set the flag.
        m_updated |= text->UpdateAutoText(m_info, m_page);
      } else if (IRichCollectionEx* children = GetChildCollection(object)) {
        children->ForEach(this);
      } else if (IRichContentEx* placed = GetPlacedContent(object)) {
        if (m_contents.insert(placed).second) placed->GetRootCollection()->ForEach(this);
      }
    } catch (...) {
      --m_depth;
      throw;
    }
    --m_depth;
    return true;
  }
  bool Updated() const { return m_updated; }

 private:
  IAutoText* m_info;
  int32_t m_page;
  tq_set<const void*> m_contents;
  uint32_t m_depth = 0;
  bool m_updated = false;
};

}  // namespace

bool CRichContent::UpdateAutoTextIn(IRichCollectionEx* collection, IAutoText* info, int32_t pageIndex) {
  if (!collection) ThrowEngineError(ErrorInvalidParam);
  CAutoTextWalker walker(this, info, pageIndex);
  collection->ForEach(&walker);
  return walker.Updated();
}

bool CRichContent::SetPageBox(double width, double height, double dx, double dy) {
  // Written as a negated comparison so that NaN is refused too: NaN >= 1 is false, while a test
  // for width < 1 would let it pass.
  if (!m_provider || !(width >= 1) || !(height >= 1)) return false;
  if (ISmartPtr<CUndoTransformBox> record = PushUndoRecord<CUndoTransformBox>(this, this))
    record->SetChange(width, height, dx, dy);
  return m_provider->SetPageBox(width, height, dx, dy);
}

// Loads the content first if needed, so the provider's objects are there to be removed.
void CRichContent::Clear() { GetRootCollection()->Clear(); }

IRichClipboard* CRichContent::GetClipboard() {
  // Attaching twice is an error, hence the test. A null clipboard from the provider attaches
  // nothing, so the answer is null and the next call asks again.
  if (!m_clipboard.HasContent() && m_provider) m_clipboard.AttachContent(m_provider->GetClipboard());
  return m_clipboard.HasContent() ? &m_clipboard : nullptr;
}

// The resource factories below belong to parts of the model that have not landed yet.
IPath* CRichContent::CreatePath() { return new (m_arena) CPath(this); }
// Arena objects like this pen last until the content is destroyed and must not be deleted singly.
IPen* CRichContent::CreatePen(const double& width) { return new (m_arena) CRichPen(this, width); }
IBrush* CRichContent::CreateBrush(int32_t kind) { return NewBrush(this, kind); }
IBrush* CRichContent::CreateSolidBrush(const ColorRecord& color) {
  auto* brush = static_cast<ISolidBrush*>(NewBrush(this, BrushSolid));
  // A colour without a tag leaves the brush in the state NewBrush gave it.
  if (color.tag != ColorTagNone) StoreSolidColor(GetBrushEx(brush)->GetState(), color);
  return brush;
}
IDashStyle* CRichContent::CreateDashStyle() {
  auto* style = new (m_arena) CDashStyle(this);
  AddToReleaseList(style);
  return style;
}
IColorStops* CRichContent::CreateColorStops() {
  auto* stops = new (m_arena) CColorStops(this);
  AddToReleaseList(stops->GetDataView());
  return stops;
}
IFont* CRichContent::CreateFont(const char16_t* name, int32_t weight, bool italic, int32_t stretch) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  WString family(name);
  uint32_t style = FontStyleWord::Pack(weight, italic, stretch);
  if (CApp::Instance()->RequestFont(family, style, 5) == 0) return nullptr;
  // The font is entered under the family as it stands after the request, but with the weight,
  // slant and stretch the caller gave.
  return InternFont(family.c_str(), nullptr, weight, italic, stretch);
}
CRichFont* CRichContent::InternFont(const char16_t* family, const char16_t* face, int32_t weight, bool italic,
                                    int32_t stretch) {
  const FontKey key{InternString(family), InternString(face), FontStyleWord::Pack(weight, italic, stretch)};
  // A new entry starts as null. If building the font throws, the null stays and the next request
  // builds it again.
  CRichFont*& font = m_fonts[key];
  if (!font) font = new (m_arena) CRichFont(this, key.family, key.face, weight, italic, stretch);
  return font;
}
IBrush* CRichContent::InternSolidBrush(const ColorRecord& color) {
  const AString key(reinterpret_cast<const char*>(&color), sizeof color);
  IBrush*& brush = m_solidBrushes[key];
  if (brush) {
    // The brush may have been edited since: it is shared only while it still is this colour.
    BrushState wanted;
    // The wanted state is made by the same function that filled the brush, so the two can be
    // compared field by field.
    StoreSolidColor(wanted, color);
    const BrushState& state = GetBrushEx(brush)->GetState();
    if (std::memcmp(&state.color, &wanted.color, sizeof wanted.color) == 0 && state.opacity == wanted.opacity &&
        !state.original &&
        state.matrix[0] == 1 && state.matrix[1] == 0 && state.matrix[2] == 0 && state.matrix[3] == 1 &&
        state.matrix[4] == 0 && state.matrix[5] == 0)
      return brush;
  }
  // An edited brush stays with the objects using it, and the entry moves to a fresh one. If a
  // shared red brush was given another opacity, the next request for red gets a new brush.
  brush = CreateSolidBrush(color);
  return brush;
}
// Stores when given a stream, replacing an earlier one under the same key, and looks up when given
// null. A null family and an empty one share a key. The map holds the reference; the returned
// pointer is not counted.
IRefObject* CRichContent::InternFontStream(const char16_t* family, uint32_t style, IRefObject* stream) {
  auto key = std::make_pair(WString(family ? family : u""), style);
  if (stream) {
    m_fontStreams[key] = ISmartPtr<IRefObject>(stream);
    return stream;
  }
  auto found = m_fontStreams.find(key);
  return found == m_fontStreams.end() ? nullptr : found->second.Get();
}
ISmartPtr<IRefObject> CRichContent::CreateObjectFinder() { return MakeRef<CObjectFinder>(this); }
ISmartPtr<ISharedBitmap> CRichContent::CreateSharedBitmap() { return MakeRef<CSharedBitmap>(); }
ISmartPtr<IRichFontStream> CRichContent::CreateFontStream(IStream* data, int32_t weight, bool italic,
                                                          int32_t stretch) {
  ISmartPtr<IRichFontStream> stream = CRichFontStream::CreateRichFontStream();
  stream->LoadWithStyle(data, FontStyleWord::Pack(weight, italic, stretch));
  return stream;
}
ISmartPtr<IRichFontStream> CRichContent::CreateSystemFontStream(const char16_t* name, int32_t weight,
                                                                bool italic, int32_t stretch) {
  if (!name || !*name) return nullptr;
  CApp* app = CApp::Instance();
  WString family(name);
  uint32_t style = FontStyleWord::Pack(weight, italic, stretch);
  const int32_t answer = app->RequestFont(family, style, 3);
  // Answer 1 opens a system font file and answer 2 takes a stream from the application. Any other
  // answer, or an empty result from either, gives null.
  if (answer == 1) {
    // The application opens the face the font service chose, which in a collection need not be
    // the first, with a variable font's instance already selected.
    ISmartPtr<IFontFile> font;
    app->OpenSystemFontFile(font, family.c_str(), style, 0);
    if (!font) return nullptr;
    ISmartPtr<IRichFontStream> stream = CRichFontStream::CreateRichFontStream();
    stream->SetFontFile(font.Get());
    return stream;
  }
  if (answer == 2) {
    ISmartPtr<IStream> data;
    app->GetCustomFontStream(data, family.c_str(), style);
    if (!data) return nullptr;
    ISmartPtr<IRichFontStream> stream = CRichFontStream::CreateRichFontStream();
    stream->LoadWithStyle(data.Get(), style);
    return stream;
  }
  return nullptr;
}
ISmartPtr<IRichFontStream> CRichContent::CreateEmptyFontStream() {
  return CRichFontStream::CreateRichFontStream();
}
COriginalColor* CRichContent::CreateOriginalColor(const ColorRecord& color, uint32_t first, uint32_t second) {
  return new (m_arena) COriginalColor(color, first, second);
}
ITextStyle* CRichContent::CreateTextStyle(IFont* font) {
  auto* style = new (m_arena) CTextStyle(this);
  // Listed before a font is set, so the data is cleared at the end even if one of the calls below
  // throws.
  AddToReleaseList(style);
  if (font) {
    // A font that is counted data (a font stream's own view) becomes the style's data; a rich
    // font of this content its explicit font.
    if (auto* stream = dynamic_cast<CRichFontStream*>(font)) {
      style->SetData(static_cast<IRichFontStream*>(stream));
    } else {
      style->SetFont(font);
    }
  } else {
    style->SetFontByName(u"Arial", 10.0, 400, false, 5);
  }
  return style;
}
PDF::Content::IPDFExtState* CRichContent::CreateExtState(PDF::Content::IPDFExtState* from) {
  auto* state = new (m_arena) CRichExtState(from);
  AddToReleaseList(state);
  return state;
}
IMarkInfoEx* CRichContent::CreateMarkInfo(const char16_t* tag, IMarkPropertiesEx* properties) {
  CMarkInfo* info = nullptr;
  try {
    info = new (m_arena) CMarkInfo(InternString(tag), this, properties);
  } catch (...) {
    // The reference to the properties is handed over by the caller, so when no mark info comes to
    // hold it, it is released here.
    SafeRelease(properties);
    throw;
  }
  AddToReleaseList(info);
  return info;
}
ISmartPtr<Graphics::IFontMetrics> CRichContent::CreateFontMetrics(IFont* font) {
  if (!font) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStr> family = font->GetFamilyName();
  return Graphics::CreateFontMetrics(
      family ? family->GetText() : u"",
      FontStyleWord::Pack(font->GetWeight(), font->GetStyle() != 0, font->GetStretch()));
}

ISmartPtr<IRichContentEx> CRichContent::CreatePage(double width, double height) {
  if (!m_provider) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<IRefObject> page = m_provider->AddPage(width, height, m_formatFlags);
  if (!page) ThrowEngineError(ErrorInvalidParam);
  // A provider answering with a PDF form is converted by the PDF content layer, not here.
  if (page->GetType() != kRichContentType) ThrowEngineError(ErrorNotImplemented);
  ISmartPtr<IRichContentEx> content(static_cast<IRichContentEx*>(page.Get()));
  if (!m_deferred) content->ClearDeferred();
  // The new page shares this content's undo stack, even if recording is off at the moment.
  content->SetUndoStack(GetUndoStack(true));
  return content;
}

void CRichContent::SetProvider(IRichContentProvider* provider, int32_t resolution) {
  m_provider = provider;
  m_resolution = resolution;
  // A matrix kept from the previous provider must not be used for the new one.
  m_loadMatrixKnown = false;
}

void CRichContent::SetModified() {
  // Clearing m_loaded does not cause a reload, because GetRootCollection tests m_modified as well.
  m_loaded = false;
  m_modified = true;
  ++m_generation;
}

// A null collection stands for the root. Groups enter a view of their children in the release
// list; composites, rasters and texts enter themselves; base objects and vectors are not entered
// here. An unknown kind is ErrorInvalidParam.
IRichObject* CRichContent::CreateRichObject(int32_t kind, IRichCollectionEx* collection) {
  if (!collection) collection = &m_root;
  switch (kind) {
    case RichObjectBase:
      return new (m_arena) CRichBaseObject(collection);
    case RichObjectGroup: {
      auto* group = new (m_arena) CRichGroup(collection);
      AddToReleaseList(group->GetChildrenRelease());
      return group;
    }
    case RichObjectComposite: {
      auto* composite = new (m_arena) CRichComposite(collection);
      AddToReleaseList(composite);
      return composite;
    }
    case RichObjectVector:
      return new (m_arena) CRichVector(collection);
    case RichObjectRaster: {
      auto* raster = new (m_arena) CRichRaster(collection);
      AddToReleaseList(raster);
      return raster;
    }
    case RichObjectText: {
      auto* text = new (m_arena) CRichText(collection);
      AddToReleaseList(text);
      return text;
    }
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

// The list keeps plain pointers and drops none when an object leaves the tree, so an entry must
// stay valid until the content is destroyed.
void CRichContent::AddToReleaseList(IDataEx* data) {
  if (!data) ThrowEngineError(ErrorInvalidParam);
  m_releaseList.Append(data);
}

ISmartPtr<IRefObject> CRichContent::AddPageFrom(IRefObject* object) {
  if (!object) ThrowEngineError(ErrorInvalidParam);
  if (!m_provider) ThrowEngineError(ErrorInvalidUse);
  return m_provider->AddPageFrom(object, m_formatFlags);
}

// Stores or replaces with an object, looks up with null; an entry therefore cannot be removed
// through this call. The returned pointer is not counted.
IRefObject* CRichContent::KeyedObject(uint64_t key, IRefObject* object) {
  if (object) {
    m_objects[key].Assign(object);
    return object;
  }
  auto it = m_objects.find(key);
  return it == m_objects.end() ? nullptr : it->second.Get();
}

// With a name this is a pure lookup and the content argument is ignored. Without one, registering
// the same content twice adds a single reference, matching the single release later.
IRichContentEx* CRichContent::RegisterContent(IRichContentEx* content, const char16_t* name) {
  if (name) {
    const std::u16string_view wanted(name);
    for (IRichContentEx* registered : m_contents)
      if (wanted == registered->GetName()) return registered;
    return nullptr;
  }
  // A content holding itself would never be destroyed.
  if (!content || content == this) ThrowEngineError(ErrorInvalidParam);
  if (m_contents.insert(content).second) content->AddRef();
  return content;
}

// Font keys and mark infos keep the returned pointer, so an entry must neither move nor be removed
// before the destructor clears the strings. Equal texts give the same pointer.
const char16_t* CRichContent::InternString(const char16_t* text) {
  if (!text) return nullptr;
  return m_strings.emplace(text).first->c_str();
}

void CRichContent::SetName(const char16_t* name) { m_name = name ? name : u""; }

PDF::Content::IContentFactory* CRichContent::GetContentFactory() {
  if (!m_factoryView) {
    // The factory works in this content's arena, so the destructor drops it before destroying the
    // arena. m_factoryView stays valid as long as m_factory holds the count.
    ISmartPtr<PDF::Content::CContentFactory> factory = MakeRef<PDF::Content::CContentFactory>(m_arena, 2);
    m_factoryView = factory.Get();
    m_factory = factory;
  }
  return m_factoryView;
}

void CRichContent::GetProviderMatrix(tq_matrix& matrix) {
  if (!m_provider) ThrowEngineError(ErrorInvalidUse);
  m_provider->GetPlacementMatrix(matrix);
}

// Clearing wins over the other arguments; with a copy the pair is stored, without one the source
// is looked up. Neither pointer is counted.
void* CRichContent::CopyMap(const void* source, void* copy, bool clear) {
  if (clear) {
    m_copyMap.clear();
    return nullptr;
  }
  if (!source) return nullptr;
  if (copy) {
    m_copyMap[source] = copy;
    return copy;
  }
  auto it = m_copyMap.find(source);
  return it == m_copyMap.end() ? nullptr : it->second;
}

int32_t CRichContent::ProviderCommand(int32_t command) {
  if (!m_provider) ThrowEngineError(ErrorInvalidUse);
  return m_provider->ProviderCommand(command);
}

Viewer::IUndoStackEx* CRichContent::GetUndoStack(bool force) {
  Viewer::IUndoStackEx* stack = m_undoStack ? m_undoStack->GetStack() : nullptr;
  if (force) return stack;
  // Without force the answer is a stack that may be written to now. It is null during a load, so
  // the objects a provider creates leave no undo records.
  if (!stack || m_loading || !stack->IsRecording(Viewer::UndoRecordRichContent)) return nullptr;
  return stack;
}

void CRichContent::SetUndoStack(Viewer::IUndoStackEx* stack) {
  Viewer::IUndoStackEx* old = GetUndoStack(true);
  // Runs only when the stack is taken away, not when it is exchanged, and before the handle is
  // replaced. The walk starts at m_root directly, so this content is not loaded for it, though
  // placed contents may be.
  if (old && !stack) {
    CUndoWalker walker(this);
    m_root.ForEach(&walker);
    old->Clean(walker.GetContents());
  }
  m_undoStack.Assign(stack ? stack->GetHandle() : nullptr);
}

// The start is in the set from the beginning, so the old stack is cleaned for it even when its
// tree is empty.
CUndoWalker::CUndoWalker(IRichContentEx* start) { m_contents.insert(start); }

bool CUndoWalker::Visit(IRichObject* object) {
  // Groups and placed contents count towards the same depth; beyond the limit an object is passed
  // over and the walk continues beside it.
  if (m_depth >= kMaxRichNesting) return true;
  ++m_depth;
  if (IRichCollectionEx* children = GetChildCollection(object)) {
    children->ForEach(this);
  } else if (IRichContentEx* placed = GetPlacedContent(object)) {
    // Each content is walked once: contents placing each other end the walk here.
    if (m_contents.insert(placed).second) placed->GetRootCollection()->ForEach(this);
  }
  --m_depth;
  return true;
}

}  // namespace Content
}  // namespace TQ
