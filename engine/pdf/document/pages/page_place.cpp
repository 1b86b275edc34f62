// What a page does with its content as a whole: it becomes a form XObject, takes an image or
// a form over or under what it draws, is scaled or turned about its centre with its
// annotations, loses its hidden layers, or goes through a content processor.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_nesting.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/content_kind_remover.h"
#include "engine/pdf/content/processors/content_layer_flatter.h"
#include "engine/pdf/content/processors/content_process_state.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resource_cloner.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/content/xobjects/page_content_undo.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// Compact: write the edited content back and drop it, and release what the resources cached.
constexpr uint32_t kCompactForUndo = 0x0F;

IDictionary* DictionaryOfObject(IRefObject* object) {
  auto* docObject = dynamic_cast<IDocObject*>(object);
  return docObject ? docObject->GetDictionary() : nullptr;
}

// The unit square, or a box, under `matrix`: the bounds of its corners.
tq_rect Bounds(const tq_rect& box, const tq_matrix& matrix) {
  tq_point corners[4] = {{box.x, box.y},
                         {box.x + box.width, box.y},
                         {box.x, box.y + box.height},
                         {box.x + box.width, box.y + box.height}};
  matrix.TransformPoints(corners, 4);
  double left = corners[0].x, right = corners[0].x, bottom = corners[0].y, top = corners[0].y;
  for (const tq_point& p : corners) {
    left = std::fmin(left, p.x);
    right = std::fmax(right, p.x);
    bottom = std::fmin(bottom, p.y);
    top = std::fmax(top, p.y);
  }
  return tq_rect(left, bottom, right - left, top - bottom);
}

// The matrix that stretches `box` onto `rect` (both with area).
tq_matrix BoxOntoRect(const tq_rect& box, const tq_rect& rect) {
  tq_matrix matrix(1, 0, 0, 1, -box.x, -box.y);
  matrix.Multiply(tq_matrix(rect.width / box.width, 0, 0, rect.height / box.height, 0, 0), true);
  matrix.Multiply(tq_matrix(1, 0, 0, 1, rect.x, rect.y), true);
  return matrix;
}

// The bytes of a few operators as a stream object of `dom`, made indirect.
IIndirect* OperatorStream(IDOMService* dom, Content::CContentStream& operators) {
  ISmartPtr<IStream> bytes;
  operators.Write(bytes);
  IStreamObject* stream = CreateFlateStream(dom, bytes.Get());
  return dom->GetObjectStorage()->CreateReference(stream);
}

// The Resources a page's content is read with, inherited from the page tree when the page has
// none: inline images name colour spaces there, which size their data.
IDictionary* PageResourcesDictionary(IDictionary* page) {
  return static_cast<IDictionary*>(FindInheritedEntry(page, "Resources", ObjectDictionary));
}

// The streams of "Contents" as a new array of the same references: a Contents array may be
// shared by several pages, which must not change with this one.
IArray* ContentsArray(IDictionary* page) {
  IObjectFactory* factory = page->GetObjectFactory();
  IArray* array = factory->CreateArray(false);
  IObject* direct = page->Get("Contents");
  IObject* contents = page->GetResolved("Contents");
  if (!contents) return array;
  if (contents->GetType() == ObjectStream) {
    array->Add(direct->GetType() == ObjectIndirect ? direct : factory->CreateReference(contents));
    return array;
  }
  if (contents->GetType() != ObjectArray) return array;
  auto* old = static_cast<IArray*>(contents);
  for (uint32_t i = 0; i < old->GetCount(); ++i) {
    IObject* item = old->GetAt(i);
    if (item) array->Add(item);
  }
  return array;
}

// A rotation by `angle` degrees (counter-clockwise), exact for quarter turns.
tq_matrix RotationMatrix(int32_t angle) {
  int32_t reduced = angle % 360;
  if (reduced < 0) reduced += 360;
  switch (reduced) {
    case 0:
      return tq_matrix(1, 0, 0, 1, 0, 0);
    case 90:
      return tq_matrix(0, 1, -1, 0, 0, 0);
    case 180:
      return tq_matrix(-1, 0, 0, -1, 0, 0);
    case 270:
      return tq_matrix(0, -1, 1, 0, 0, 0);
    default: {
      const double radians = reduced * 3.14159265358979323846 / 180.0;
      const double c = std::cos(radians), s = std::sin(radians);
      return tq_matrix(c, s, -s, c, 0, 0);
    }
  }
}

// `matrix` applied about the centre of `box`.
tq_matrix AboutCentre(const tq_matrix& matrix, const tq_rect& box) {
  const double cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  tq_matrix result(1, 0, 0, 1, -cx, -cy);
  result.Multiply(matrix, true);
  result.Multiply(tq_matrix(1, 0, 0, 1, cx, cy), true);
  return result;
}

// One annotation follows the content. NoZoom and NoRotate keep their size: only the upper-left
// corner moves. A widget turns its appearance with the content.
void MoveAnnotation(IDictionary* dictionary, const tq_matrix& matrix, int32_t angle) {
  IAnnot* annot = nullptr;
  if (auto* attached = dynamic_cast<IAnnot*>(dictionary->GetDocObject()))
    annot = attached;
  else
    annot = CreateAnnotObject(dictionary, 0);
  if (!annot) return;
  const uint32_t flags = annot->GetFlags();
  if (flags & (AnnotFlagNoZoom | AnnotFlagNoRotate)) {
    tq_rect rect;
    if (!annot->GetRect(rect)) return;
    rect.Normalize();
    tq_point corner{rect.x, rect.y + rect.height};
    matrix.TransformPoint(corner);
    annot->SetRect(tq_rect(corner.x, corner.y - rect.height, rect.width, rect.height));
    return;
  }
  tq_rect rect;
  if (!annot->GetRect(rect)) return;
  annot->Transform(matrix);
  if (AnnotSubtypeCode(dictionary) != AnnotKindWidget || angle % 360 == 0) return;
  IObjectFactory* factory = dictionary->GetObjectFactory();
  IDictionary* mk = dictionary->GetDictionary("MK");
  if (!mk) {
    mk = factory->CreateDictionary(nullptr, false);
    dictionary->Set("MK", mk);
  }
  INumeric* old = mk->GetNumeric("R");
  int64_t rotation = (old ? static_cast<int64_t>(old->GetInt()) : 0) + angle;
  rotation %= 360;
  if (rotation < 0) rotation += 360;
  // Widgets turn by quarter turns only; a content turned otherwise keeps the nearest one.
  rotation = ((rotation + 45) / 90 * 90) % 360;
  mk->Set("R", MakeNumber(factory, static_cast<double>(rotation)));
  if (auto* widget = dynamic_cast<IWidget*>(annot)) widget->UpdateAppearance(false);
}

}  // namespace

void CPage::DropRichContent() {
  if (!m_rich) return;
  // Whoever holds the old content keeps an orphan; the page builds a new one from its content.
  ISmartPtr<::TQ::Content::IRichContentEx> content = std::move(m_rich);
  content->SetProvider(nullptr, 72);
  m_richIncomplete = false;
}

IXOFormEx* CPage::MakeFormXObject(IDOMService* target, bool reuse) {
  IDictionary* page = GetDictionary();
  IDOMService* own = page->GetDOM();
  if (!own) ThrowEngineError(ErrorInvalidUse);
  if (!target) target = own;
  Flush();
  IObjectFactory* factory = target->GetObjectStorage();
  if (!factory) ThrowEngineError(ErrorInvalidUse);
  IObject* contents = page->GetResolved("Contents");
  IStreamObject* stream = nullptr;
  if (reuse && target == own && contents && contents->GetType() == ObjectStream) {
    stream = static_cast<IStreamObject*>(contents);
  } else {
    ISmartPtr<IStream> data;
    if (contents && (contents->GetType() == ObjectStream || contents->GetType() == ObjectArray))
      data = Content::OpenContentsData(contents);
    if (!data) data = ISmartPtr<IStream>(CMemoryStream::Create().Get());
    stream = CreateFlateStream(target, data.Get());
  }

  tq_rect box;
  GetPageBox(box);
  stream->Set("BBox", MakeRectArray(factory, box));
  const int32_t rotation = GetRotate();
  const double unit = GetUserUnit();
  if (rotation != 0 || unit != 1.0) {
    // The form shows the page as a reader sees it: upright and at its user unit.
    tq_matrix matrix(1, 0, 0, 1, -(box.x + box.width / 2), -(box.y + box.height / 2));
    matrix.Multiply(tq_matrix(unit, 0, 0, unit, 0, 0), true);
    matrix.Multiply(RotationMatrix(-rotation), true);
    const bool sideways = rotation == 90 || rotation == 270;
    const double halfX = unit * (sideways ? box.height : box.width) / 2;
    const double halfY = unit * (sideways ? box.width : box.height) / 2;
    matrix.Multiply(tq_matrix(1, 0, 0, 1, halfX, halfY), true);
    IArray* values = factory->CreateArray(false);
    for (double v : {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f})
      values->Add(MakeNumber(factory, v));
    stream->Set("Matrix", values);
  } else if (stream->Get("Matrix")) {
    stream->Remove("Matrix");
  }

  auto* resources = static_cast<IDictionary*>(FindInheritedEntry(page, "Resources", ObjectDictionary));
  if (resources) {
    if (reuse && target == own) {
      stream->Set("Resources", resources->GetObjNum() != 0 ? factory->CreateReference(resources)
                                                           : static_cast<IObject*>(resources));
    } else {
      CResourceCloner cloner(factory);
      stream->Set("Resources", cloner.CloneResourcesInto(resources, stream));
    }
  } else {
    stream->Set("Resources", factory->CreateDictionary(nullptr, false));
  }
  stream->Set("Type", factory->CreateName("XObject", true, false));
  stream->Set("Subtype", factory->CreateName("Form", true, false));
  auto* form = dynamic_cast<IXOFormEx*>(GetXObject(stream));
  if (!form) ThrowEngineError(ErrorInvalidFormat);
  form->AddRef();
  return form;
}

IXOFormEx* CPage::ToFormXObject(IDocumentEx* target) {
  IDOMService* dom = target ? target->GetDOMService() : nullptr;
  if (target && !dom) ThrowEngineError(ErrorInvalidParam);
  return MakeFormXObject(dom, false);
}

namespace {

// The normal appearance of `annot` as a form of `target`, built when missing; null when there is
// none to draw.
IXOFormEx* AppearanceFor(IDictionary* annot, IDOMService* target) {
  IAnnot* object = dynamic_cast<IAnnot*>(annot->GetDocObject());
  if (!object) object = CreateAnnotObject(annot, 0);
  if (!object) return nullptr;
  ISmartPtr<IXOForm> appearance = object->GetAppearance();
  if (!appearance) {
    if (auto* builder = dynamic_cast<IAnnotEx*>(object)) builder->GetAppearanceDict(true);
    appearance = object->GetAppearance();
  }
  auto* form = dynamic_cast<IXOFormEx*>(appearance.Get());
  if (!form) return nullptr;
  IDictionary* stream = form->GetDictionary();
  if (stream->GetDOM() != target) form = form->CopyTo(target, true);
  if (!form) return nullptr;
  IDictionary* copy = form->GetDictionary();
  IName* subtype = copy->GetName("Subtype");
  if (!subtype || subtype->GetValue() != "Form")
    copy->Set("Subtype", copy->GetObjectFactory()->CreateName("Form", true, false));
  return form;
}

// The cm that puts an appearance's box, as its Matrix shows it, onto the annotation rectangle;
// false when the box or the Matrix leaves nothing to draw.
bool AppearancePlacement(IXOFormEx* form, const tq_rect& rect, tq_matrix& placement) {
  tq_rect bbox;
  if (!form->GetBBox(bbox)) return false;
  bbox.Normalize();
  tq_matrix own;
  form->GetMatrix(own);
  if (!IsFinite(own) || !own.IsInvertible()) return false;
  const tq_rect shown = Bounds(bbox, own);
  if (!(shown.width > 0) || !(shown.height > 0) || !(rect.width > 0) || !(rect.height > 0)) return false;
  placement = BoxOntoRect(shown, rect);
  return IsFinite(placement);
}

}  // namespace

IXOFormEx* CPage::ToFormXObjectWithAnnots(uint32_t annotKinds, IDocumentEx* target) {
  IDictionary* page = GetDictionary();
  IDOMService* dom = target ? target->GetDOMService() : page->GetDOM();
  if (!dom) ThrowEngineError(ErrorInvalidParam);
  annotKinds &= ~uint32_t(AnnotKindPopup | AnnotKindReply);
  std::vector<IDictionary*> selected;
  IArray* annots = page->GetArray("Annots");
  for (uint32_t i = 0; annots && annotKinds && i < annots->GetCount(); ++i) {
    IDictionary* annot = annots->GetDictionaryAt(i);
    if (!annot || !(AnnotSubtypeCode(annot) & annotKinds)) continue;
    INumeric* flags = annot->GetNumeric("F");
    if (flags && (static_cast<uint32_t>(flags->GetInt()) & (AnnotFlagHidden | AnnotFlagNoView))) continue;
    selected.push_back(annot);
  }
  ISmartPtr<IXOFormEx> form = ISmartPtr<IXOFormEx>::Adopt(MakeFormXObject(dom, false));
  if (selected.empty()) return form.Detach();

  auto* stream = static_cast<IStreamObject*>(form->GetDictionary());
  IResources* resources = form->GetResources(true);
  Content::CContentStream annotations;
  {
    ISmartPtr<Content::CPDFGraphics> graphics = MakeRef<Content::CPDFGraphics>(resources, &annotations);
    for (IDictionary* annot : selected) {
      // An annotation without a drawable appearance is left out; the others are drawn.
      try {
        tq_rect rect;
        IArray* rectArray = annot->GetArray("Rect");
        if (!rectArray) continue;
        rect = ReadRectArray(rectArray);
        rect.Normalize();
        IXOFormEx* appearance = AppearanceFor(annot, dom);
        tq_matrix placement;
        if (!appearance || !AppearancePlacement(appearance, rect, placement)) continue;
        graphics->DrawXObject(appearance, &placement, nullptr, true);
      } catch (const CException& e) {
        if (e.GetCode() == ErrorBreakProcessing) throw;
      }
    }
  }
  ISmartPtr<IStream> pageData;
  dom->DecodeStream(stream, pageData, true);
  ISmartPtr<IStream> drawn;
  annotations.Write(drawn);
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  // The page's content inside q … Q, so that what it leaves in force does not move the
  // appearances.
  auto* pageResources = static_cast<IDictionary*>(stream->GetResolved("Resources"));
  if (pageResources && pageResources->GetType() != ObjectDictionary) pageResources = nullptr;
  const Content::ContentNesting nesting = Content::MeasureContentNesting(stream, pageResources);
  const std::string opening = Content::WrapOpeningText(nesting);
  const std::string closing = "\n" + Content::WrapClosingText(nesting);
  data->Write(opening.data(), static_cast<uint32_t>(opening.size()));
  for (IStream* piece : {pageData.Get(), drawn.Get()}) {
    if (!piece) continue;
    piece->Rewind();
    uint8_t buffer[16384];
    for (uint32_t n; (n = piece->Read(buffer, sizeof buffer)) > 0;) data->Write(buffer, n);
    if (piece == pageData.Get()) data->Write(closing.data(), static_cast<uint32_t>(closing.size()));
  }
  data->Rewind();
  ISmartPtr<IStream> input(data.Get());
  CreateFlateStream(dom, input.Get(), stream);
  return form.Detach();
}

void CPage::PlaceXObject(IRefObject* xobject, const tq_matrix& matrix, bool underlay) {
  PlaceXObjectCore(xobject, matrix, underlay, 1);
}

// The placed object's dictionary: a stream of the page's own document, else ErrorInvalidParam.
IStreamObject* CPage::PlacedStream(IRefObject* xobject) {
  IDictionary* page = GetDictionary();
  if (!page->GetDOM() || !page->GetObjectFactory()) ThrowEngineError(ErrorInvalidUse);
  IDictionary* dictionary = DictionaryOfObject(xobject);
  if (!dictionary || dictionary->GetType() != ObjectStream ||
      dictionary->GetObjectFactory() != page->GetObjectFactory())
    ThrowEngineError(ErrorInvalidParam);
  return static_cast<IStreamObject*>(dictionary);
}

bool CPage::IsBlankForPlacing() {
  tq_rect media{}, crop{};
  const bool hasBox = (InheritedBox("MediaBox", media) && media.width != 0 && media.height != 0) ||
                      (InheritedBox("CropBox", crop) && crop.width != 0 && crop.height != 0);
  return !hasBox && !GetDictionary()->GetResolved("Contents");
}

// Placing into a rectangle, a page that draws nothing yet or shows nothing (its visible box,
// the crop box within the media box, has no area) first takes the object's size.
bool CPage::IsBlankForRectPlacing() {
  IDictionary* page = GetDictionary();
  if (!page->GetResolved("Contents") && (!m_content || m_content->GetOperators()->Count() == 0))
    return true;
  tq_rect media{}, crop{};
  if (!InheritedBox("MediaBox", media)) return true;
  media.Normalize();
  if (InheritedBox("CropBox", crop)) {
    crop.Normalize();
    const double left = std::max(media.x, crop.x), bottom = std::max(media.y, crop.y);
    const double right = std::min(media.x + media.width, crop.x + crop.width);
    const double top = std::min(media.y + media.height, crop.y + crop.height);
    return !(right > left) || !(top > bottom);
  }
  return !(media.width > 0) || !(media.height > 0);
}

void CPage::TakePlacedBox(const tq_rect& placed) {
  if (!(placed.width > 0) || !(placed.height > 0)) ThrowEngineError(ErrorInvalidParam);
  IDictionary* page = GetDictionary();
  IObjectFactory* factory = page->GetObjectFactory();
  page->Set("MediaBox", MakeRectArray(factory, placed));
  page->Set("CropBox", MakeRectArray(factory, placed));
  FireGeometryChanged();
}

void CPage::TakeFormContent(IStreamObject* stream, const tq_matrix& placement, bool recording) {
  IDictionary* page = GetDictionary();
  IDOMService* dom = page->GetDOM();
  IObjectFactory* factory = page->GetObjectFactory();
  // The form's data, as stored, becomes the page's content.
  ISmartPtr<IStream> raw;
  dom->GetRawStreamData(stream, raw);
  IStreamObject* content = factory->CreateStream(factory->CreateDictEntries(), raw, false);
  // Both live in the same document: the page names the form's own values.
  for (const char* key : {"Filter", "DecodeParms", "Length"})
    if (IObject* value = stream->Get(key)) content->Set(key, value);
  IIndirect* data = factory->CreateReference(content);
  if (placement.IsIdentity()) {
    page->Set("Contents", data);
  } else {
    // The copied operators drawn where the form would be: q cm before them, Q after, with what
    // they leave open closed and no Q of theirs reaching the cm.
    auto* formResources = static_cast<IDictionary*>(stream->GetResolved("Resources"));
    if (formResources && formResources->GetType() != ObjectDictionary) formResources = nullptr;
    const Content::ContentNesting nesting = Content::MeasureContentNesting(stream, formResources);
    IArray* contents = factory->CreateArray(false);
    Content::CContentStream open;
    Content::WriteWrapOpening(nesting, &placement, open);
    contents->Add(OperatorStream(dom, open));
    contents->Add(data);
    Content::CContentStream close;
    Content::WriteWrapClosing(nesting, close);
    contents->Add(OperatorStream(dom, close));
    page->Set("Contents", contents);
  }
  if (IObject* resources = stream->Get("Resources")) page->Set("Resources", resources);
  m_content = nullptr;
  m_resources = nullptr;
  if (recording) {
    ISmartPtr<IUndoPDFOperation> step = GetUndoTransaction(page);
    if (step) step->SetRecord(ISmartPtr<CUndoPageContent>::Adopt(new CUndoPageContent(this)).Get());
  }
  DropRichContent();
}

void CPage::PlaceXObjectCore(IRefObject* xobject, const tq_matrix& matrix, bool underlay, int32_t mode) {
  IStreamObject* stream = PlacedStream(xobject);
  if (!IsFinite(matrix)) ThrowEngineError(ErrorInvalidParam);
  IDOMService* dom = GetDictionary()->GetDOM();
  const bool recording = dom->GetUndoManager(0) != nullptr;
  if (recording) Compact(kCompactForUndo);

  const bool empty = IsBlankForPlacing();
  const bool fit = (mode & kPlaceFit) != 0;
  mode &= ~kPlaceFit;

  // P: what the placement's cm says; `placed` the box the object covers on the page.
  tq_matrix placement;
  tq_rect placed;
  auto* image = dynamic_cast<IRasterImage*>(xobject);
  auto* form = image ? nullptr : dynamic_cast<ICompositeImage*>(xobject);
  // What the object covers under `placement`: the unit square of an image, the box of a form
  // under its own Matrix (which Do applies; the cm adds only what the placement adds).
  tq_rect bbox;
  tq_matrix own;
  auto coverage = [&] {
    if (image) return Bounds(tq_rect(0, 0, 1, 1), placement);
    tq_matrix full = own;
    full.Multiply(placement, true);
    return Bounds(bbox, full);
  };
  if (image) {
    const double width = image->GetWidth(), height = image->GetHeight();
    if (!(width > 0) || !(height > 0)) ThrowEngineError(ErrorInvalidFormat);
    placement = tq_matrix(width, 0, 0, height, 0, 0);
    if (!empty) placement.Multiply(tq_matrix(1, 0, 0, 1, -width / 2, -height / 2), true);
    placement.Multiply(matrix, true);
  } else if (form) {
    if (!form->GetBBox(bbox)) ThrowEngineError(ErrorInvalidFormat);
    bbox.Normalize();
    form->GetMatrix(own);
    placement = tq_matrix(1, 0, 0, 1, 0, 0);
    if (empty && mode != 0) placement = matrix;
  } else {
    ThrowEngineError(ErrorInvalidParam);
  }
  tq_rect box;
  if (!empty) {
    GetPageBox(box);
    // A reader turns the page by its Rotate: the object is turned back, so that it stands upright
    // where the page is seen.
    if (const int32_t rotation = GetRotate(); rotation % 360 != 0)
      placement.Multiply(RotationMatrix(rotation), true);
    if (fit) {
      // Larger than the page: scaled down to fit it whole, keeping its aspect.
      const tq_rect covered = coverage();
      const double scale = std::min(covered.width > 0 ? box.width / covered.width : 1,
                                    covered.height > 0 ? box.height / covered.height : 1);
      if (scale < 1 && scale > 0) placement.Multiply(tq_matrix(scale, 0, 0, scale, 0, 0), true);
    }
  }
  placed = coverage();
  if (!std::isfinite(placed.x) || !std::isfinite(placed.y) || !std::isfinite(placed.width) ||
      !std::isfinite(placed.height))
    ThrowEngineError(ErrorInvalidParam);

  if (empty) {
    TakePlacedBox(placed);
    if (mode == 0 && form) {
      TakeFormContent(stream, tq_matrix(1, 0, 0, 1, 0, 0), recording);
      return;
    }
    GetPageBox(box);
  }
  placement.Multiply(tq_matrix(1, 0, 0, 1, (box.x + box.width / 2) - (placed.x + placed.width / 2),
                               (box.y + box.height / 2) - (placed.y + placed.height / 2)),
                     true);
  DrawPlacedXObject(xobject, placement, underlay, recording);
}

void CPage::PlaceXObjectInRect(IRefObject* xobject, const tq_rect& target, bool keepAsForm) {
  IStreamObject* stream = PlacedStream(xobject);
  tq_rect rect = target;
  rect.Normalize();
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
      !std::isfinite(rect.height) || !(rect.width > 0) || !(rect.height > 0))
    ThrowEngineError(ErrorInvalidParam);
  // What the object covers drawn as it is: an image one point per pixel, a form its box under
  // its own Matrix (which Do applies before the cm).
  auto* image = dynamic_cast<IRasterImage*>(xobject);
  auto* form = image ? nullptr : dynamic_cast<ICompositeImage*>(xobject);
  tq_rect natural;
  tq_matrix own;
  if (image) {
    const double width = image->GetWidth(), height = image->GetHeight();
    if (!(width > 0) || !(height > 0)) ThrowEngineError(ErrorInvalidFormat);
    natural = tq_rect(0, 0, width, height);
  } else if (form) {
    tq_rect bbox;
    if (!form->GetBBox(bbox)) ThrowEngineError(ErrorInvalidFormat);
    bbox.Normalize();
    form->GetMatrix(own);
    if (!IsFinite(own)) ThrowEngineError(ErrorInvalidFormat);
    natural = Bounds(bbox, own);
    if (!(natural.width > 0) || !(natural.height > 0)) ThrowEngineError(ErrorInvalidFormat);
  } else {
    ThrowEngineError(ErrorInvalidParam);
  }
  // The object fills the rectangle: an image's unit square, a form's box, stretched onto it.
  const tq_matrix placement =
      image ? tq_matrix(rect.width, 0, 0, rect.height, rect.x, rect.y) : BoxOntoRect(natural, rect);
  if (!IsFinite(placement)) ThrowEngineError(ErrorInvalidParam);

  const bool recording = GetDictionary()->GetDOM()->GetUndoManager(0) != nullptr;
  if (recording) Compact(kCompactForUndo);
  if (IsBlankForRectPlacing()) {
    TakePlacedBox(natural);
    if (form && !keepAsForm) {
      // The copied operators are in the form's space: its Matrix comes first.
      tq_matrix full = own;
      full.Multiply(placement, true);
      TakeFormContent(stream, full, recording);
      return;
    }
  }
  DrawPlacedXObject(xobject, placement, false, recording);
}

void CPage::DrawPlacedXObject(IRefObject* xobject, const tq_matrix& placement, bool underlay,
                              bool recording) {
  IDictionary* page = GetDictionary();
  IDOMService* dom = page->GetDOM();
  if (!page->GetResolved("Contents") && (!m_content || m_content->GetOperators()->Count() == 0))
    underlay = true;
  IResources* resources = GetResources(true, true);
  // Content that was not read whole is never written back: the streams take the new ones beside
  // them instead.
  if (m_content && !m_content->IsValid()) {
    if (m_content->IsModified()) ThrowEngineError(ErrorInvalidUse);
    m_content = nullptr;
  }
  Content::CContentStream* parsed = m_content.Get();
  Content::CContentImporter operators(parsed);
  // Drawn over the content, the object must not inherit what the content leaves in the graphics
  // state: the content goes between q and Q, its own nesting closed first. Streams kept as
  // stored are measured as the reader reads them; parsed content is rewritten.
  Content::ContentNesting nesting;
  if (!underlay && !parsed) {
    nesting = Content::MeasureContentNesting(page->GetResolved("Contents"), PageResourcesDictionary(page));
    Content::WriteWrapClosing(nesting, operators);
  }
  {
    ISmartPtr<Content::CPDFGraphics> graphics = MakeRef<Content::CPDFGraphics>(resources, &operators);
    operators.AddOp_q();
    if (!placement.IsIdentity()) operators.AddOp_cm(placement);
    graphics->DrawXObject(xobject, nullptr, nullptr, false);
    operators.AddOp_Q();
  }
  if (parsed) {
    if (!underlay) Content::WrapContentOperators(*parsed, nullptr);
    operators.Insert(*parsed, underlay, true);
    parsed->SetModified();
  } else {
    IArray* contents = ContentsArray(page);
    IIndirect* added = OperatorStream(dom, operators);
    if (underlay) {
      contents->Insert(added, 0);
    } else {
      Content::CContentStream open;
      Content::WriteWrapOpening(nesting, nullptr, open);
      contents->Insert(OperatorStream(dom, open), 0);
      contents->Add(added);
    }
    page->Set("Contents", contents);
  }
  if (recording) {
    ISmartPtr<IUndoPDFOperation> step = GetUndoTransaction(page);
    if (step) step->SetRecord(ISmartPtr<CUndoPageContent>::Adopt(new CUndoPageContent(this)).Get());
  }
  DropRichContent();
}

int32_t CPage::PlaceRichObject(::TQ::Content::IRichObject* group) {
  if (!group || group->GetType() != ::TQ::Content::RichObjectGroup) ThrowEngineError(ErrorInvalidParam);
  // Open rich content would be written back over what is placed here.
  if (m_rich) ThrowEngineError(ErrorInvalidUse);
  IDictionary* page = GetDictionary();
  IDOMService* dom = page->GetDOM();
  IObjectFactory* factory = page->GetObjectFactory();
  if (!dom || !factory) ThrowEngineError(ErrorInvalidUse);
  tq_rect box;
  GetPageBox(box);
  CXOForm* form = CreateFormXObject(dom, box);
  ISmartPtr<IRefObject> held(form->AsRefObject());
  IDictionary* stream = form->GetDictionary();
  IDictionary* resources = factory->CreateDictionary(nullptr, false);
  stream->Set("Resources", resources);
  ISmartPtr<Content::CPDFGraphics> graphics =
      MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, stream), nullptr);
  RC2PDFContext context;
  InitRC2PDFContext(context, graphics.Get(), nullptr, nullptr);
  bool written = false;
  try {
    written = ImportRichObject(context, group, tq_matrix(1, 0, 0, 1, 0, 0));
  } catch (...) {
    DestroyRC2PDFContext(context);
    throw;
  }
  DestroyRC2PDFContext(context);
  if (!written) return 0;
  ISmartPtr<IStream> bytes = graphics->WriteTo();
  CreateFlateStream(dom, bytes.Get(), static_cast<IStreamObject*>(stream));
  PlaceXObject(form->AsRefObject(), tq_matrix(1, 0, 0, 1, 0, 0), false);
  return 1;
}

void CPage::TransformContent(const tq_matrix& matrix, bool transformAnnots, int32_t angle) {
  IDictionary* page = GetDictionary();
  IDOMService* dom = page->GetDOM();
  if (!dom) ThrowEngineError(ErrorInvalidUse);
  Flush();
  if (!page->GetResolved("Contents")) return;
  // The page's streams stay as stored: the wrap around them closes what they leave open and
  // holds against the Q they have no q for.
  const Content::ContentNesting nesting =
      Content::MeasureContentNesting(page->GetResolved("Contents"), PageResourcesDictionary(page));
  IArray* contents = ContentsArray(page);
  Content::CContentStream open;
  Content::WriteWrapOpening(nesting, &matrix, open);
  contents->Insert(OperatorStream(dom, open), 0);
  Content::CContentStream close;
  Content::WriteWrapClosing(nesting, close);
  contents->Add(OperatorStream(dom, close));
  page->Set("Contents", contents);
  m_content = nullptr;
  DropRichContent();
  if (!transformAnnots) return;
  IArray* annots = page->GetArray("Annots");
  for (uint32_t i = 0; annots && i < annots->GetCount(); ++i) {
    IDictionary* annot = annots->GetDictionaryAt(i);
    if (!annot) continue;
    // An annotation that cannot follow stays where it is; the others still move.
    try {
      MoveAnnotation(annot, matrix, angle);
    } catch (const CException& e) {
      if (e.GetCode() == ErrorBreakProcessing) throw;
    }
  }
}

void CPage::ScaleContent(bool transformAnnots, double factorX, double factorY) {
  // Below a thousandth the content vanishes; NaN and infinities would make it unreadable.
  if (!std::isfinite(factorX) || !std::isfinite(factorY) || std::fabs(factorX) < 0.001 ||
      std::fabs(factorY) < 0.001)
    ThrowEngineError(ErrorInvalidParam);
  tq_rect box;
  GetPageBox(box);
  TransformContent(AboutCentre(tq_matrix(factorX, 0, 0, factorY, 0, 0), box), transformAnnots, 0);
}

void CPage::RotateContent(int32_t angle, bool transformAnnots) {
  tq_rect box;
  GetPageBox(box);
  TransformContent(AboutCentre(RotationMatrix(angle), box), transformAnnots, angle);
}

bool CPage::FlattenLayers(IRefObject* layer) {
  CommitRichContent();
  IObject* target = nullptr;
  if (layer) {
    target = DictionaryOfObject(layer);
    if (!target) ThrowEngineError(ErrorInvalidParam);
  }
  auto* content = static_cast<Content::CContentStream*>(GetContentStream());
  IResources* resources = GetResources(true, true);
  const bool own = GetDictionary()->GetResolved("Resources") != nullptr;
  Content::CContentLayerFlatter flatter(target, true, true);
  const bool changed = flatter.Run(content, resources, !own);
  if (changed) {
    content->SetModified();
    DropRichContent();
  }
  return changed;
}

bool CPage::ProcessContent(Content::CContentProcessState* processor, uint32_t options) {
  if (!processor) ThrowEngineError(ErrorInvalidUse);
  tq_rect box;
  GetPageBox(box);
  Content::InitContentProcessState(*processor, options, box);
  struct Destroy {
    Content::CContentProcessState& state;
    ~Destroy() { Content::DestroyContentProcessState(state); }
  } destroy{*processor};
  auto* content = static_cast<Content::CContentStream*>(GetContentStream());
  IResources* resources = GetResources(true, true);
  const bool own = GetDictionary()->GetResolved("Resources") != nullptr;
  const bool changed = Content::ProcessContentStream(*processor, content, resources, !own, nullptr);
  if (changed) {
    content->SetModified();
    DropRichContent();
  }
  return changed;
}

void CPage::RunContentProcessor(Content::CContentProcessState* processor) {
  if (!processor) ThrowEngineError(ErrorInvalidUse);
  ProcessContent(processor, processor->flags);
}

}  // namespace PDF
}  // namespace TQ
