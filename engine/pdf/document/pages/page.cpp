/*
 * Reads and changes a page through its dictionary: boxes, rotation, resources, content, metadata
 * and the conversion to PDF/A. The content can exist in three forms: the streams in the
 * dictionary, the parsed operators in m_content and the editable objects in m_rich.
 * GetContentStream and GetResources commit edits of the rich content before they answer, and Flush
 * writes the parsed forms back to the dictionary, so code that works on the dictionary directly
 * has to flush first. CPageRCProvider links the rich content to its page: it loads the content,
 * supplies geometry and passes on the notice on which the page commits and drops it.
 */
#include "engine/pdf/document/pages/page.h"

#include <cmath>

#include "engine/content/model/auto_text.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/replies.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/content/richcontent/rich_pdf_state.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/measure/map_frames.h"
#include "engine/pdf/document/measure/measure_viewport.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/page_labels.h"
#include "engine/pdf/document/navigation/page_transition.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/parts/doc_parts.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/pdfa/convert_pdfa_actions.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/properties/piece_info.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// A rotation from the file as a multiple of 90 in 0..270.
int32_t NormalizeRotation(int64_t degrees) {
  int64_t reduced = degrees % 360;
  if (reduced < 0) reduced += 360;
  // Rounds to the nearest quarter turn: -90 has become 270 and stays 270, 45 gives 90, and 350
  // gives four quarters, which the last modulo turns back into 0.
  const int64_t quarters = (reduced + 45) / 90;
  return static_cast<int32_t>((quarters * 90) % 360);
}

}  // namespace

CPage::CPage(IDictionary* page) : CDocObjectT(page) { m_annots = page->GetArray("Annots"); }

CPage::~CPage() {
  // The content may outlive the page in other hands: it no longer reaches the page.
  if (m_rich) {
    m_rich->SetProvider(nullptr, 72);
    m_rich = nullptr;
  }
}

// The cast relies on the type passed to the lookup, which has to match the interface cast to.
INumeric* CPage::InheritedNumber(const char* key) {
  return static_cast<INumeric*>(FindInheritedEntry(GetDictionary(), key, ObjectNumeric));
}

// On false the box is left untouched, so the caller has to supply its own default.
bool CPage::InheritedBox(const char* key, tq_rect& box) {
  auto* array = static_cast<IArray*>(FindInheritedEntry(GetDictionary(), key, ObjectArray));
  if (!array) return false;
  box = ReadRectArray(array);
  return true;
}

void CPage::GetMediaBox(tq_rect& box) {
  // A media box without area is taken as none: the page gets the default size.
  if (!InheritedBox("MediaBox", box) || !(box.width > 0 && box.height > 0)) box = kDefaultMediaBox;
}

// Gives the crop box as the file states it, or zeros when there is none; GetPageBox is the one
// that clips it to the media box and falls back.
void CPage::GetCropBox(tq_rect& box) {
  if (!InheritedBox("CropBox", box)) box = tq_rect{0, 0, 0, 0};
}

void CPage::GetPageBox(tq_rect& box) {
  tq_rect media;
  GetMediaBox(media);
  tq_rect crop;
  // A crop box counts as absent only when both its sides are zero.
  if (!InheritedBox("CropBox", crop) || (crop.width == 0 && crop.height == 0)) {
    box = media;
    return;
  }
  // With media 0, 0, 612, 792 and crop 100, 100, 600, 800 the page box becomes 100, 100, 512, 692.
  crop.Intersect(media);
  // A crop box wholly outside the media box would leave nothing to show.
  box = (crop.width == 0 && crop.height == 0) ? media : crop;
  box.Normalize();
}

// Takes the crop box unclipped, and neither rotation nor user unit enters: a page 612 wide with
// Rotate 90 still reports 612. GetHeight works the same way.
double CPage::GetWidth() {
  tq_rect box;
  if (!InheritedBox("CropBox", box)) GetMediaBox(box);
  return box.width;
}

double CPage::GetHeight() {
  tq_rect box;
  if (!InheritedBox("CropBox", box)) GetMediaBox(box);
  return box.height;
}

int32_t CPage::GetRotate() {
  INumeric* rotate = InheritedNumber("Rotate");
  return rotate ? NormalizeRotation(rotate->GetInt()) : 0;
}

void CPage::SetRotate(int32_t rotate) {
  // Compared with the effective rotation, so a value already inherited is not copied into the
  // page. The number is stored as given and reduced only on reading: 450 is written as 450 and
  // read as 90. The event is fired even when nothing changed.
  if (GetRotate() != rotate) {
    GetDictionary()->Set("Rotate", MakeNumber(GetDictionary()->GetObjectFactory(), rotate));
  }
  FireGeometryChanged();
}

double CPage::GetUserUnit() {
  INumeric* unit = InheritedNumber("UserUnit");
  if (!unit) return 1.0;
  const double value = unit->GetReal();
  // A unit that is not a positive size would collapse or mirror the page.
  return std::isfinite(value) && value > 0 ? value : 1.0;
}

void CPage::SetUserUnit(double unit) {
  // Stricter than the getter, which accepts 0.5 from a file. The negated comparison also refuses
  // NaN.
  if (!(unit >= 1.0) || !std::isfinite(unit)) ThrowEngineError(ErrorInvalidParam);
  if (GetUserUnit() != unit)
    GetDictionary()->Set("UserUnit", MakeNumber(GetDictionary()->GetObjectFactory(), unit));
  FireGeometryChanged();
}

int32_t CPage::GetStructParents() {
  // "StructParent" is read as a substitute for "StructParents"; -1 stands for neither being there.
  INumeric* value = InheritedNumber("StructParents");
  if (!value) value = InheritedNumber("StructParent");
  return value ? static_cast<int32_t>(value->GetUInt()) : -1;
}

void CPage::SetStructParents(int32_t value) {
  IDictionary* page = GetDictionary();
  // Removed before the comparison below, because GetStructParents falls back to this key: an equal
  // number found there would keep "StructParents" from being written.
  page->Remove("StructParent");
  if (value == -1) {
    page->Remove("StructParents");
  } else if (GetStructParents() != value) {
    page->Set("StructParents", MakeNumber(page->GetObjectFactory(), value));
  }
}

void CPage::SetMediaBox(const tq_rect& box) {
  if (!(box.width > 0) || !(box.height > 0)) ThrowEngineError(ErrorInvalidParam);
  IDictionary* page = GetDictionary();
  tq_rect media = box;
  tq_rect crop;
  if (InheritedBox("CropBox", crop)) {
    // The media box never cuts the crop box.
    media.Union(crop);
    // A crop box equal to the media box says nothing more, so it is dropped. Setting 0, 0, 500,
    // 500 with a crop of 0, 0, 600, 400 gives a media box of 0, 0, 600, 500 and keeps the crop.
    if (media == crop) page->Remove("CropBox");
  }
  page->Set("MediaBox", MakeRectArray(page->GetObjectFactory(), media));
  FireGeometryChanged();
}

void CPage::SetCropBox(const tq_rect& box) {
  if (!(box.width > 0) || !(box.height > 0)) ThrowEngineError(ErrorInvalidParam);
  IDictionary* page = GetDictionary();
  tq_rect crop = box;
  tq_rect media;
  // The file's own media box is asked for, not GetMediaBox: where none is given, the crop box is
  // stored unclipped instead of being cut to the default size.
  if (InheritedBox("MediaBox", media)) {
    crop.Intersect(media);
    // A crop that covers the whole media box needs no entry, since GetPageBox uses the media box
    // without one.
    if (crop == media) {
      page->Remove("CropBox");
      FireGeometryChanged();
      return;
    }
  }
  page->Set("CropBox", MakeRectArray(page->GetObjectFactory(), crop));
  FireGeometryChanged();
}

// Maps page space to the device in four steps whose order matters: centre to the origin, scale
// with y turned downwards, rotate, then move the shown box's upper left corner to the offset. For
// a 612 by 792 page at 90 degrees, scale 1 and no offset, the corner (0, 0) goes to (-306, -396),
// (-306, 396), (-396, -306) and, after adding (396, 306), to (0, 0).
void CPage::GetPageMatrix(tq_matrix& matrix, int32_t rotation, double resolution, double zoom, double offsetX,
                          double offsetY) {
  tq_rect box;
  GetPageBox(box);
  // A resolution of 144 with zoom 1.5 and user unit 1 gives 3 device units for each page unit.
  const double s = GetUserUnit() * (resolution / 72.0) * zoom;
  // Added in 64 bits, so that a large rotation from the caller cannot overflow the sum.
  const int32_t angle = NormalizeRotation(int64_t{GetRotate()} + rotation);

  matrix = tq_matrix(1, 0, 0, 1, -(box.x + box.width / 2), -(box.y + box.height / 2));
  matrix.Multiply(tq_matrix(s, 0, 0, -s, 0, 0), true);
  // Quarter turns exactly, clockwise on the device as the page's Rotate means.
  switch (angle) {
    case 90:
      matrix.Multiply(tq_matrix(0, 1, -1, 0, 0, 0), true);
      break;
    case 180:
      matrix.Multiply(tq_matrix(-1, 0, 0, -1, 0, 0), true);
      break;
    case 270:
      matrix.Multiply(tq_matrix(0, -1, 1, 0, 0, 0), true);
      break;
    default:
      break;
  }
  // After a quarter turn width and height change places on the device, so the shift back has to
  // use the swapped halves.
  const bool sideways = angle == 90 || angle == 270;
  const double halfX = s * (sideways ? box.height : box.width) / 2;
  const double halfY = s * (sideways ? box.width : box.height) / 2;
  matrix.Multiply(tq_matrix(1, 0, 0, 1, halfX + offsetX, halfY + offsetY), true);
}

ISmartPtr<IStr> CPage::GetLabel() {
  CPages* tree = FindPageTree(GetDictionary(), true);
  const int32_t index = tree ? tree->IndexOfDictionary(GetDictionary()) : -1;
  // A page that its tree does not list has no label, and this is reported as an error instead of
  // returning an empty string.
  if (index < 0) ThrowEngineError(ErrorOutOfRange);
  if (CLabelsTree* labels = tree->GetLabelsTree()) return CRefString::CreateFromWide(labels->GetLabel(index));
  // Without a labels tree the label is made from the page's position counted from 1, so index 0 is
  // passed as 1.
  return CRefString::CreateFromWide(FormatPageLabel(nullptr, static_cast<uint32_t>(index) + 1));
}

void CPage::FireGeometryChanged() {
  IDOMService* dom = GetDictionary()->GetDOM();
  IBaseDocEvents* sink = dom ? dom->GetEventSink() : nullptr;
  if (!sink) return;
  // Only a tree that exists already is asked: the event must not build one.
  int32_t index = -1;
  if (CPages* tree = FindPageTree(GetDictionary(), false); tree)
    index = tree->IndexOfDictionary(GetDictionary());
  // The index is -1 when no tree has been built yet or the page is not in it; listeners have to
  // expect that.
  sink->FireEvent(PageEventGeometry, index);
}

// Rich content counts as modified only until it is committed, the same test that CommitRichContent
// makes.
bool CPage::IsModified() {
  return CDocObjectT::IsModified() || (m_content && m_content->IsModified()) ||
         (m_resources && m_resources->IsModified()) ||
         (m_rich && m_rich->IsModified() && !m_rich->IsLoaded());
}

void CPage::Flush() {
  // Has to come first: a commit replaces m_content and m_resources, and the lines below then write
  // the new ones.
  CommitRichContent();
  if (m_content && m_content->IsModified()) {
    IDictionary* page = GetDictionary();
    IDOMService* dom = page->GetDOM();
    if (!dom) ThrowEngineError(ErrorInvalidUse);
    ISmartPtr<IStream> bytes;
    m_content->Write(bytes);
    IStreamObject* stream = CreateFlateStream(dom, bytes.Get());
    // A single stream or an array: either way the rewritten stream takes its place whole.
    page->Set("Contents", dom->GetObjectStorage()->CreateReference(stream));
  }
  if (m_resources) m_resources->Flush();
}

// Bit 1 writes the content out and drops its parsed form; the bits in 0x0E are left to the
// resources, which stay loaded.
void CPage::Compact(uint32_t flags) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3)) LogLine(log) << "TQ: Compact page\n";
  CommitRichContent();
  if (flags & 1) {
    Flush();
    // GetContentStream hands out its pointer without a reference, so a pointer obtained earlier
    // must not be used after this.
    m_content = nullptr;
  }
  if (m_resources && (flags & 0x0E)) m_resources->Compact(flags);
}

// Detach leaves the reference with the caller, who has to release it.
IAnnotsEx* CPage::GetAnnots() { return CreatePageAnnots(this).Detach(); }
IImageObject* CPage::GetThumbnail() {
  IStreamObject* thumb = GetDictionary()->GetStream("Thumb");
  if (!thumb) return nullptr;
  // A damaged thumbnail is no thumbnail; the page itself is not at fault.
  try {
    auto* image = dynamic_cast<IImageObject*>(GetXObject(thumb));
    // This reference is the caller's.
    if (image) image->AddRef();
    return image;
  } catch (const CException&) {
    return nullptr;
  }
}

// Built on first use and then shared; each call adds a reference that the caller has to release.
CPageTransition* CPage::GetTransition() {
  if (!m_transition) m_transition = ISmartPtr<CPageTransition>::Adopt(new CPageTransition(GetDictionary()));
  m_transition->AddRef();
  return m_transition.Get();
}
// Owned by the page: the pointer carries no reference, must not be released and ends with the
// page. GetMapFrames and GetReplies follow the same rule.
CAssociatedFiles* CPage::GetAssociatedFiles() {
  if (!m_associatedFiles) m_associatedFiles = std::make_unique<CAssociatedFiles>(GetDictionary());
  return m_associatedFiles.get();
}
CDocPart* CPage::GetDocPart() {
  IDictionary* part = GetDictionary()->GetDictionary("DPart");
  if (!part) return nullptr;
  return GetDocPartObject(part).Detach();
}
CActions* CPage::CreateActions(uint32_t triggers) {
  return CActions::ForPage(GetDictionary(), triggers).Detach();
}
ISmartPtr<IStr> CPage::GetMetadata() {
  IStreamObject* stream = GetDictionary()->GetStream("Metadata");
  // A stream without both names is treated as no metadata, and the caller gets null instead of an
  // error.
  if (!stream || !HasName(stream, "Type", "Metadata") || !HasName(stream, "Subtype", "XML")) return nullptr;
  ISmartPtr<IStream> data;
  stream->GetDOM()->DecodeStream(stream, data, true);
  AString bytes;
  data->Rewind();
  // Page metadata is a packet like the catalog's, and bounded like one.
  if (data->GetSize() > (64u << 20)) ThrowEngineError(ErrorInvalidFormat);
  bytes.resize(static_cast<size_t>(data->GetSize()));
  // Cut down to the number of bytes actually read. An empty stream is not read at all.
  bytes.resize(bytes.empty() ? 0 : data->Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
  return CRefString::CreateFromWide(Utf8ToWide(bytes));
}

void CPage::SetMetadata(const char16_t* text) {
  IDictionary* page = GetDictionary();
  // Null removes the entry, while an empty string keeps the stream and leaves it without data.
  if (!text) {
    if (page->Get("Metadata")) page->Remove("Metadata");
    return;
  }
  IObjectFactory* factory = page->GetObjectFactory();
  // A stream that is already there is refilled in place, so the page's reference to it stays
  // valid.
  IStreamObject* stream = page->GetStream("Metadata");
  if (!stream) {
    ISmartPtr<IStream> empty(CMemoryStream::Create().Get());
    stream = factory->CreateStream(nullptr, empty, false);
    stream->Set("Type", factory->CreateName("Metadata", true, false));
    page->Set("Metadata", factory->CreateReference(stream));
  }
  // GetMetadata ignores a stream that lacks this name.
  if (!HasName(stream, "Subtype", "XML")) stream->Set("Subtype", factory->CreateName("XML", true, false));
  const AString bytes = WideToUtf8(WString(text));
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  if (!bytes.empty()) data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  data->Rewind();
  ISmartPtr<IStream> input(data.Get());
  stream->GetDOM()->EncodeStream(stream, input, nullptr);
}
IRawProps* CPage::GetPieceInfo(const char16_t* application, bool create) {
  if (!application) ThrowEngineError(ErrorInvalidParam);
  return GetPieceInfoView(GetDictionary(), WideToUtf8(WString(application)), create);
}
ISmartPtr<CMeasureViewport> CPage::GetNextViewport(CMeasureViewport* viewport) {
  return NextPageViewport(GetDictionary(), viewport);
}
ISmartPtr<CMeasureViewport> CPage::AddViewport() { return AddPageViewport(GetDictionary()); }
void CPage::RemoveViewport(CMeasureViewport* viewport) { RemovePageViewport(GetDictionary(), viewport); }
OGC::CMapFrames* CPage::GetMapFrames() {
  if (!m_mapFrames) m_mapFrames = std::make_unique<OGC::CMapFrames>(GetDictionary());
  return m_mapFrames.get();
}
Content::IContentStream* CPage::GetContentStream() {
  // The commit may set m_content itself, in which case nothing is parsed below and the caller gets
  // the operators just written.
  CommitRichContent();
  if (!m_content) {
    // Inline images may name colour spaces of Resources inherited from the page tree: without
    // them their data could not be sized and would be lost on a rewrite.
    IDictionary* page = GetDictionary();
    auto* resources = static_cast<IDictionary*>(FindInheritedEntry(page, "Resources", ObjectDictionary));
    ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(4u);
    // Contents that is neither a stream nor an array of streams draws nothing.
    IObject* contents = page->GetResolved("Contents");
    if (contents && contents->GetType() != ObjectStream && contents->GetType() != ObjectArray)
      contents = nullptr;
    content->Parse(contents, resources);
    m_content = content;
  }
  return m_content.Get();
}
IResources* CPage::GetResources(bool create, bool store) {
  CommitRichContent();
  IDictionary* page = GetDictionary();
  // The create flag matters only while no set is loaded. Without it a page lacking resources gets
  // a set over a loose dictionary that the page does not name.
  if (!m_resources) {
    auto* resources = static_cast<IDictionary*>(FindInheritedEntry(page, "Resources", ObjectDictionary));
    if (!resources) {
      IObjectFactory* factory = page->GetObjectFactory();
      if (!factory) ThrowEngineError(ErrorInvalidUse);
      // A page whose Resources is not a dictionary gets a new one only when asked to create.
      resources = factory->CreateDictionary(nullptr, false);
      if (create) page->Set("Resources", factory->CreateReference(resources));
    }
    m_resources = ISmartPtr<CContentResources>(CContentResources::FromDictionary(resources, page));
  }
  // A set made private holds a dictionary of its own, which the page must name.
  if (store && m_resources->IsPrivate() && page->GetResolved("Resources") != m_resources->GetDictionary()) {
    IObjectFactory* factory = page->GetObjectFactory();
    if (!factory) ThrowEngineError(ErrorInvalidUse);
    page->Set("Resources", factory->CreateReference(m_resources->GetDictionary()));
  }
  return m_resources.Get();
}
CReplies* CPage::GetReplies() {
  if (!m_replies) m_replies = std::make_unique<CReplies>(GetDictionary());
  return m_replies.get();
}
namespace {

// A kept annotation converts itself: flags, opacity, actions, appearance and colour. Widgets wait
// for their field objects; until then one without a normal appearance is reported as such. An
// annotation that fails is left as it is, and the rest of the page goes on.
void ConvertAnnotationForPDFA(IDictionary* annot, CConvert2PDFAContext* context) {
  CConvert2PDFAContext::CSubject subject(context, annot);
  try {
    // An annotation whose object does not offer this interface is passed over without a report.
    auto* object = dynamic_cast<IAnnotEx*>(CreateAnnotObject(annot, 0));
    if (object) object->ConvertToPDFA(context);
  } catch (const CException& e) {
    // This code asks for the whole conversion to stop, so it must not be swallowed like the
    // failure of a single annotation.
    if (e.GetCode() == ErrorBreakProcessing) throw;
    // A failed widget is reported only if its "AP" has no "N" entry; otherwise it is passed over
    // without a log line.
    if (AnnotSubtypeCode(annot) == AnnotKindWidget) {
      IDictionary* appearance = annot->GetDictionary("AP");
      if (!appearance || !appearance->Get("N")) context->Report(0x400A);
      return;
    }
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2)) {
      LogLine(log) << "TQ: an annotation could not be converted for PDF/A (error " << e.GetCode() << ")\n";
    }
  }
}

}  // namespace

// Changes the page dictionary in place and reports each repair to the context. Entries are dropped
// first, then annotations are filtered and converted, then resources and content are dealt with,
// and the walk at the end sees the result.
void CPage::ConvertToPDFA(CConvert2PDFAContext* context) {
  if (!context) ThrowEngineError(ErrorInvalidParam);
  IDictionary* page = GetDictionary();
  CConvert2PDFAContext::CSubject subject(context, page);
  const int32_t level = context->GetLevel();
  const bool part1 = context->IsPart1();
  // What follows works on the dictionary itself, so pending edits have to be in it first.
  Flush();
  // Reports only what was really there, so a page without the entry leaves no trace in the report.
  auto removeReported = [&](const char* key, int32_t code) {
    if (!page->Get(key)) return;
    page->Remove(key);
    context->Report(code);
  };
  removeReported("Metadata", 0x203F);
  // A unit above 1 gets a code of its own: 2.0 is reported as 0x402C, 1.0 as 0x202C. The value is
  // read before the entry is removed. An entry that is not a number is dropped under the second
  // code.
  if (INumeric* unit = page->GetNumeric("UserUnit")) {
    context->Report(unit->GetReal() > 1.0 ? 0x402C : 0x202C);
    page->Remove("UserUnit");
  } else if (page->Get("UserUnit")) {
    page->Remove("UserUnit");
    context->Report(0x202C);
  }
  removeReported("PresSteps", 0x2033);
  // Part 1 loses its transparency group and keeps those page actions that survive conversion; the
  // other parts keep the group and lose "AA" altogether.
  if (part1) {
    IDictionary* group = page->GetDictionary("Group");
    IName* kind = group ? group->GetName("S") : nullptr;
    if (kind && kind->GetValue() == "Transparency") {
      page->Remove("Group");
      context->Report(0x2022);
    }
    if (IDictionary* triggers = page->GetDictionary("AA")) {
      for (const char* key : {"O", "C"})
        if (triggers->Get(key)) ConvertActionsForPDFA(triggers, key, context);
      // Converting the triggers may have removed them all, and an empty dictionary is not kept.
      if (triggers->GetCount() == 0) page->Remove("AA");
    }
  } else {
    removeReported("AA", 0x2018);
  }
  if (IArray* annots = page->GetArray("Annots")) {
    // The index moves on only when the entry stays: after removing entry 1 of three, the former
    // entry 2 is at 1 and is looked at next. Entries that are not dictionaries are kept.
    for (uint32_t i = 0; i < annots->GetCount();) {
      IDictionary* annot = annots->GetDictionaryAt(i);
      if (annot && !IsAnnotKindAllowedForPDFA(annot, level)) {
        annots->RemoveAt(i);
        context->Report(0x2013);
        continue;
      }
      ++i;
      if (annot) ConvertAnnotationForPDFA(annot, context);
    }
  }
  auto* resources = static_cast<IDictionary*>(FindInheritedEntry(page, "Resources", ObjectDictionary));
  if (!resources) {
    // Every page has resources, if only an empty dictionary; validators refuse a page without.
    resources = page->GetObjectFactory()->CreateDictionary(nullptr, false);
    page->Set("Resources", resources);
    context->Report(PDFAPageResourcesAdded);
  }
  IObject* contents = page->GetResolved("Contents");
  if (contents && (contents->GetType() == ObjectStream || contents->GetType() == ObjectArray)) {
    ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(2u);
    bool parsed = false;
    try {
      parsed = content->Parse(contents, resources);
    } catch (const CException&) {
      // Content that cannot be read shows no text; its resources are still checked.
      parsed = false;
    }
    // "Contents" is replaced only when parsing succeeded and CollectFonts reports a change;
    // otherwise the original streams remain as they are.
    if (parsed && context->CollectFonts(content.Get(), resources, true)) {
      // The repairs changed the content: it is written back as one stream.
      IDOMService* dom = page->GetDOM();
      if (!dom) ThrowEngineError(ErrorInvalidUse);
      ISmartPtr<IStream> bytes;
      content->Write(bytes);
      IStreamObject* stream = CreateFlateStream(dom, bytes.Get());
      page->Set("Contents", dom->GetObjectStorage()->CreateReference(stream));
    }
  }
  if (IStreamObject* thumb = page->GetStream("Thumb")) context->WalkXObject(thumb);
  // Walked last, when the dropped entries are gone and "Contents" has its final form.
  context->WalkPage(page, true);
}

// ---- rich content ----

namespace {

void LogPage(int32_t level, const char* text) {
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(level)) LogLine(log) << "TQ: " << text << "\n";
}

constexpr uint32_t kDefaultRichFormat = 0x0C;

}  // namespace

// Like FireGeometryChanged, but with the caller's event code; here too the index is -1 when no
// tree exists.
void CPage::FirePageEvent(int32_t code) {
  IDOMService* dom = GetDictionary()->GetDOM();
  IBaseDocEvents* sink = dom ? dom->GetEventSink() : nullptr;
  if (!sink) return;
  int32_t index = -1;
  if (CPages* tree = FindPageTree(GetDictionary(), false); tree)
    index = tree->IndexOfDictionary(GetDictionary());
  sink->FireEvent(code, index);
}

::TQ::Content::IRichContent* CPage::GetRichContent() { return GetRichContentWith(kDefaultRichFormat); }

::TQ::Content::IRichContent* CPage::GetRichContentWith(uint32_t formatFlags) {
  // The format flags count only for the call that builds the content; later calls get the existing
  // one whatever they pass.
  if (!m_rich) {
    LogPage(5, "Create page RC");
    auto* content = new ::TQ::Content::CRichContent(formatFlags, GetDictionary()->GetDOM());
    // The page's reference is the content's first: a second one dropped here would tell the page
    // that only its own is left.
    m_rich = ISmartPtr<::TQ::Content::IRichContentEx>::Adopt(content);
    content->SetProvider(&m_provider, 72);
    FirePageEvent(PageEventRichContentCreated);
  }
  // One reference for the caller, on top of the one the page keeps.
  m_rich->AddRef();
  return m_rich.Get();
}

void CPage::CommitRichContent() {
  // A content never built, or built and not edited since it was written, has nothing to write.
  if (!m_rich || m_committing || !m_rich->IsModified() || m_rich->IsLoaded()) return;
  // What the content could not hold (text, so far) would be lost: the page keeps its content.
  if (m_richIncomplete) {
    LogPage(4, "Page RC not written back: it lacks part of the page");
    return;
  }
  LogPage(4, "Page RC to CS");
  IDictionary* page = GetDictionary();
  // Guards against re-entry: GetContentStream and GetResources commit too, and a call to either
  // while the writer runs has to return without starting a second commit.
  m_committing = true;
  // Clears the flag on every way out, including the early return and exceptions; left set, it
  // would block all later commits.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{m_committing};
  ::TQ::Content::IRichCollectionEx* root = m_rich->GetRootCollection();
  // Rich content without objects means an empty page, so the entries and both cached forms go
  // together.
  if (!root || root->GetCount() == 0) {
    m_content = nullptr;
    m_resources = nullptr;
    page->Remove("Contents");
    page->Remove("Resources");
  } else {
    IObjectFactory* factory = page->GetObjectFactory();
    if (!factory) ThrowEngineError(ErrorInvalidUse);
    // The writer fills a new dictionary and a new content stream, so a failure halfway leaves the
    // page's own untouched.
    IDictionary* dictionary = factory->CreateDictionary(nullptr, false);
    ISmartPtr<CContentResources> resources(CContentResources::FromDictionary(dictionary, page));
    ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(4u);
    ISmartPtr<Content::CPDFGraphics> graphics =
        MakeRef<Content::CPDFGraphics>(resources.Get(), content.Get());
    RC2PDFContext context;
    InitRC2PDFContext(context, graphics.Get(), nullptr, nullptr);
    // The page still names its old resources at this point, because "Resources" is replaced only
    // after the write.
    context.sourceResources =
        static_cast<IDictionary*>(FindInheritedEntry(page, "Resources", ObjectDictionary));
    try {
      RC2PDFWriteObject(context, m_rich.Get(), tq_matrix(), 0, true);
    } catch (const CException& e) {
      // Other errors go to the caller. For this one the flag set below makes later commits return
      // at once instead of trying again.
      if (e.GetCode() != ErrorNotImplemented) throw;
      // Objects the writer cannot write yet (text): the page keeps its content.
      m_richIncomplete = true;
      LogPage(4, "Page RC not written back: it holds objects the writer lacks");
      return;
    }
    // Text still open in the graphics has to be ended before the content is taken over.
    graphics->EndText();
    DestroyRC2PDFContext(context);
    // Only a complete write replaces what the page had.
    page->Set("Resources", dictionary);
    m_resources = resources;
    m_content = content;
    // Flush writes only modified content, so without this mark the new operators would not reach
    // "Contents".
    m_content->SetModified();
  }
  SetModified(true);
  // Marks the rich content as being in step with the page; otherwise the next reader would commit
  // it again.
  m_rich->SetLoaded(true);
  FirePageEvent(PageEventRichContentCommitted);
}

// Does nothing during a commit or while another release runs, since either can lead back here.
void CPage::ReleaseRichContent() {
  if (!m_rich || m_committing || m_releasing) return;
  m_releasing = true;
  // A content that cannot be written back is kept, so that its edits are not lost.
  try {
    CommitRichContent();
  } catch (const CException&) {
    m_releasing = false;
    LogPage(4, "Page RC kept: it could not be written back");
    return;
  }
  m_releasing = false;
  LogPage(5, "Destroy page RC");
  // Moved out of the member first, so that a notice arriving while the content is taken apart
  // finds m_rich empty and returns. The provider is detached before the last reference held here
  // goes.
  ISmartPtr<::TQ::Content::IRichContentEx> content = std::move(m_rich);
  content->SetProvider(nullptr, 72);
}

// Converts the page's operators into rich content objects and records in m_richIncomplete whether
// all of them arrived, which decides if CommitRichContent may ever write the content back.
void CPage::FillRichContent(::TQ::Content::IRichContentEx* content) {
  LogPage(5, "Page CS to RC");
  Content::IContentStream* stream = GetContentStream();
  IResources* resources = GetResources(false, false);
  RichPDFStateData context;
  InitRichPDFState(context, stream, resources);
  // The state has to be destroyed on both ways out, and the error is passed on to whoever asked
  // for the content.
  try {
    CRichPDFState::Convert(context, content);
  } catch (...) {
    // A conversion that stopped holds part of the page at most: it is never written back.
    m_richIncomplete = true;
    DestroyRichPDFStateData(context);
    throw;
  }
  // Content the reader could not read whole is not held whole either: written back, the page
  // would lose what the reader passed over.
  m_richIncomplete = (context.status & RichStatusTextSkipped) != 0 || (stream && !stream->IsValid());
  // Comes last, since the status in it has only just been read.
  DestroyRichPDFStateData(context);
}

// The provider has no count of its own: a reference to it is a reference to the page, which
// therefore lives as long as its provider is held.
int32_t CPageRCProvider::AddRef() { return m_page->AddRef(); }
int32_t CPageRCProvider::Release() { return m_page->Release(); }

bool CPageRCProvider::GetPageBox(tq_rect& box) {
  m_page->GetPageBox(box);
  tq_matrix matrix;
  m_page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  matrix.TransformRect(box);
  // Describes the same area from the opposite edge: a mapped box of 0, 0, 612, 792 becomes y 792
  // with height -792.
  box.y += box.height;
  box.height = -box.height;
  return true;
}

void CPageRCProvider::GetMatrix(tq_matrix& matrix) { m_page->GetPageMatrix(matrix, 0, 72, 1, 0, 0); }

// Arrives when the page holds the only reference left; the page then commits the edits and drops
// the content, or keeps it if writing fails.
int32_t CPageRCProvider::ReleaseNotice() {
  m_page->ReleaseRichContent();
  return 0;
}

void CPageRCProvider::Load(::TQ::Content::IRichContentEx* content) { m_page->FillRichContent(content); }

ISmartPtr<IRefObject> CPageRCProvider::AddPageFrom(IRefObject* object, uint32_t formatFlags) {
  auto* source = dynamic_cast<IXOFormEx*>(object);
  IDOMService* dom = m_page->GetDictionary()->GetDOM();
  // Both a source that is not a form and a page without a document count as a bad parameter.
  if (!source || !dom) ThrowEngineError(ErrorInvalidParam);
  // The form is copied into this page's document first, so the content returned belongs to the
  // copy and not to the source.
  ISmartPtr<IXOFormEx> copy(source->CopyTo(dom, false));
  if (!copy) return nullptr;
  return ISmartPtr<IRefObject>(copy->GetRichContent(static_cast<int32_t>(formatFlags)));
}

ISmartPtr<IRefObject> CPageRCProvider::AddPage(double width, double height, uint32_t) {
  // The negated comparisons refuse NaN along with zero and negative sizes.
  if (!(width > 0) || !(height > 0)) return nullptr;
  // The new page is a form XObject with its box at the origin, not an entry in the page tree.
  CXOForm* form = CreateFormXObject(m_page->GetDictionary()->GetDOM(), tq_rect(0, 0, width, height));
  return ISmartPtr<IRefObject>(form->AsRefObject());
}

// The document is found as the event sink of the DOM; null when there is no sink or it is not a
// document.
IRefObject* CPageRCProvider::GetDocument() {
  IDOMService* dom = m_page->GetDictionary()->GetDOM();
  IBaseDocEvents* sink = dom ? dom->GetEventSink() : nullptr;
  return sink ? dynamic_cast<IDocumentEx*>(sink) : nullptr;
}

int32_t CPageRCProvider::GetPageIndex() {
  // Asks only a tree that already exists, so -1 can also mean that none has been built yet.
  CPages* tree = FindPageTree(m_page->GetDictionary(), false);
  return tree ? tree->IndexOfDictionary(m_page->GetDictionary()) : -1;
}

::TQ::Content::IAutoText* CPageRCProvider::GetAutoTextInfo() {
  IDOMService* dom = m_page->GetDictionary()->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  // The collections object itself serves as the source of automatic text if it offers that
  // interface.
  return collections ? dynamic_cast<::TQ::Content::IAutoText*>(collections) : nullptr;
}

IRefObject* CPageRCProvider::GetBackingObject() { return m_page->AsRefObject(); }

::TQ::Content::IRichContentEx* CPageRCProvider::GetClipboard() {
  // The scratch content belongs to the document's collections, so pages of one document share it.
  IDOMService* dom = m_page->GetDictionary()->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  return collections ? dynamic_cast<::TQ::Content::IRichContentEx*>(collections->GetScratchRichContent())
                     : nullptr;
}

}  // namespace PDF
}  // namespace TQ
