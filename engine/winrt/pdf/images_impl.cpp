/*
 * Wraps the engine's PDF image objects for the app and turns app calls into engine calls. The Make
 * functions pick a wrapper by the interface the engine object answers with, and EngineImageOf goes
 * the other way, from wrapper to engine object. The wrappers share the owning document: it anchors
 * them and is passed on to the images, layers, files and property views they hand out. Reference
 * handling follows one pattern: Adopt takes over a reference the engine already counted for the
 * caller, while the plain ISmartPtr constructor adds one of its own. Bad arguments are mostly
 * refused here with engine errors before the engine is reached.
 */
#include "engine/winrt/pdf/images_impl.h"

#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/xobjects/image_lists.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/content/model/rich_content.h"
#include "engine/winrt/content/auto_text_impl.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/layers_impl.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/i_layer.h"
#include "tq/uwp/tq_color_i_rgba.h"

namespace TQ::UWP::PDF {
namespace {

// Engine sizes and counts are unsigned while the app's are signed, so large values saturate
// instead of turning negative: 3000000000 becomes 2147483647, and 640 stays 640.
int32_t Clamp32(uint32_t value) {
  return value > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(value);
}

// The engine identity of an image object of this library, seen through the interface its kind
// answers with; null for null and foreign objects.
const void* IdentityOf(IImageObject* image) {
  ::TQ::PDF::IImageObject* engine = EngineImageOf(image);
  // A dynamic_cast to void gives the address of the most derived object. Two interface pointers
  // into one object can differ in value, so comparing them directly could miss a match; this
  // address is the same for both.
  return engine ? dynamic_cast<const void*>(engine) : nullptr;
}

}  // namespace

Platform::CRuntimePtr<IImageObject> MakeImageObject(ISmartPtr<::TQ::PDF::IImageObject> object,
                                                    ::TQ::PDF::CDoc* owner) {
  if (!object) return nullptr;
  // An object that reports itself as an image but lacks IRasterImage is not refused at once: it
  // drops through to the form test below and fails only if that cast fails too.
  if (object->IsImage()) {
    if (auto* raster = dynamic_cast<::TQ::PDF::IRasterImage*>(object.Get()))
      return MakeRasterImage(ISmartPtr<::TQ::PDF::IRasterImage>(raster), owner);
  }
  if (auto* form = dynamic_cast<::TQ::PDF::ICompositeImage*>(object.Get()))
    return MakeCompositeImage(ISmartPtr<::TQ::PDF::ICompositeImage>(form), owner);
  // Reached only by a non-null object that is neither kind. Null has already returned above, so
  // callers can tell "nothing there" from "something unusable".
  ThrowEngineError(ErrorInvalidFormat);
}

Platform::CRuntimePtr<RasterImage> MakeRasterImage(ISmartPtr<::TQ::PDF::IRasterImage> image,
                                                   ::TQ::PDF::CDoc* owner) {
  if (!image) return nullptr;
  // Each call builds a new wrapper, so two wrappers over one engine image are different app
  // objects. CImages::IsSame is the way to compare them.
  return RasterImage::FromImpl(std::make_unique<Impl::CRasterImage>(std::move(image), owner));
}

Platform::CRuntimePtr<CompositeImage> MakeCompositeImage(ISmartPtr<::TQ::PDF::ICompositeImage> form,
                                                         ::TQ::PDF::CDoc* owner) {
  if (!form) return nullptr;
  return CompositeImage::FromImpl(std::make_unique<Impl::CCompositeImage>(std::move(form), owner));
}

Platform::CRuntimePtr<Images> MakeImages(ISmartPtr<IRefObject> images, ::TQ::PDF::CDoc* owner) {
  // The cast needs no separate null test, since dynamic_cast of null is null. A list of some other
  // type also ends up as a null result here, not as an error as in MakeImageObject.
  ISmartPtr<::TQ::PDF::IImages> list(dynamic_cast<::TQ::PDF::IImages*>(images.Get()));
  if (!list) return nullptr;
  return Images::FromImpl(std::make_unique<Impl::CImages>(std::move(list), owner));
}

Platform::CRuntimePtr<Pictures> MakePictures(ISmartPtr<IRefObject> pictures, ::TQ::PDF::CDoc* owner) {
  ISmartPtr<::TQ::PDF::IPictures> list(dynamic_cast<::TQ::PDF::IPictures*>(pictures.Get()));
  if (!list) return nullptr;
  return Pictures::FromImpl(std::make_unique<Impl::CPictures>(std::move(list), owner));
}

::TQ::PDF::IImageObject* EngineImageOf(IImageObject* image) {
  // The three wrapper classes are tried in turn, and each keeps its engine pointer in its own
  // implementation class. A new wrapper class for image objects needs a branch here, or it counts
  // as foreign and IsSame answers false for it.
  if (auto* raster = dynamic_cast<RasterImage*>(image)) return raster->GetImplementation()->GetEngineImage();
  if (auto* form = dynamic_cast<CompositeImage*>(image)) return form->GetImplementation()->GetEngineForm();
  if (auto* plain = dynamic_cast<ImageObject*>(image)) return plain->GetImplementation()->GetEngineObject();
  return nullptr;
}

namespace Impl {

// ---------------------------------------------------------------------------------------------
// The shared members

CImageObject::CImageObject(::TQ::PDF::IImageObject* object, ::TQ::PDF::CDoc* owner)
    : m_object(object), m_anchor(owner), m_doc(owner) {}

bool CImageObject::GetIsRaster() const { return m_object->IsImage(); }

namespace {

::TQ::PDF::IDictionary* DictionaryOfImage(::TQ::PDF::IImageObject* object) {
  // A cross-cast to an interface that IImageObject does not promise. An object without it yields a
  // null dictionary, which the optional content calls below receive as it is.
  auto* attached = dynamic_cast<::TQ::PDF::IDocObject*>(object);
  return attached ? attached->GetDictionary() : nullptr;
}

}  // namespace

Platform::CRuntimePtr<ILayer> CImageObject::GetOptionalContent() const {
  // The adopted reference keeps the layer object alive until the function returns; the ISmartPtr
  // built for WrapLayer counts a second one. An entry that is not an ILayer comes back as null.
  ISmartPtr<IRefObject> layer =
      ISmartPtr<IRefObject>::Adopt(::TQ::PDF::GetOptionalContentOf(DictionaryOfImage(m_object)));
  auto* engine = dynamic_cast<::TQ::PDF::ILayer*>(layer.Get());
  return engine ? WrapLayer(ISmartPtr<::TQ::PDF::ILayer>(engine), m_doc) : nullptr;
}

void CImageObject::PutOptionalContent(ILayer* value) {
  ::TQ::PDF::SetOptionalContentOf(DictionaryOfImage(m_object), UnwrapLayer(value));
}

int32_t CImageObject::GetStructParent() const { return m_object->GetStructParent(); }

void CImageObject::PutStructParent(int32_t value) {
  // Comparing first means that setting the same number again never reaches the engine's setter.
  if (value == m_object->GetStructParent()) return;
  m_object->SetStructParent(value);
}

Platform::CRuntimePtr<AssociatedFiles> CImageObject::GetAssociatedFiles() const {
  return MakeAssociatedFiles(m_object->GetAssociatedFiles(), m_object, m_doc);
}

Platform::CRuntimePtr<IImageObject> CImageObject::CopyTo(Document* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  auto* base = UnwrapEngine<::TQ::IBaseDocument>(target, EngineFamily::Document);
  auto* doc = dynamic_cast<::TQ::PDF::CDoc*>(base);
  // One test covers two refusals: a target whose engine document is not a PDF document, where the
  // cast gave null, and the document this object already belongs to.
  if (!doc || doc == m_doc) ThrowEngineError(ErrorInvalidParam);
  ::TQ::PDF::IImageObject* copy = m_object->CopyToDocument(doc->GetDOMService());
  if (!copy) return nullptr;
  // An image's copy comes with a reference for the caller; a form's belongs to its dictionary.
  ISmartPtr<::TQ::PDF::IImageObject> held = copy->IsImage() ? ISmartPtr<::TQ::PDF::IImageObject>::Adopt(copy)
                                                            : ISmartPtr<::TQ::PDF::IImageObject>(copy);
  // The new wrapper is anchored on the target document, not on m_doc, because the copy lives
  // there.
  return MakeImageObject(std::move(held), doc);
}

// ---------------------------------------------------------------------------------------------
// ImageObject

CPlainImageObject::CPlainImageObject(ISmartPtr<::TQ::PDF::IImageObject> object, ::TQ::PDF::CDoc* owner)
    : CImageObject(object.Get(), owner), m_held(std::move(object)) {
  // The test can wait until here because the base constructor only stores the object pointer and
  // does not follow it. The base is also initialised before m_held, so it reads the pointer before
  // the move empties `object`.
  if (!m_held) ThrowEngineError(ErrorInvalidParam);
}

// Defined here because the header only forward-declares the engine interface, and releasing m_held
// needs the full type.
CPlainImageObject::~CPlainImageObject() = default;

// ---------------------------------------------------------------------------------------------
// RasterImage

CRasterImage::CRasterImage(ISmartPtr<::TQ::PDF::IRasterImage> image, ::TQ::PDF::CDoc* owner)
    : CImageObject(image.Get(), owner), m_image(image.Get()) {}

CRasterImage::~CRasterImage() = default;

int32_t CRasterImage::GetWidth() const { return Clamp32(m_image->GetWidth()); }
int32_t CRasterImage::GetHeight() const { return Clamp32(m_image->GetHeight()); }
int32_t CRasterImage::GetBitsPerComponent() const { return Clamp32(m_image->GetBitsPerComponent()); }
int32_t CRasterImage::GetColorSpace() const { return m_image->GetColorFamily(); }
int32_t CRasterImage::GetIntent() const { return m_image->GetIntent(); }
int32_t CRasterImage::GetFilter() const { return m_image->GetFilter(); }

Platform::CRuntimePtr<RasterImage> CRasterImage::GetSoftMask() const {
  return MakeRasterImage(m_image->GetSoftMask(), Owner());
}

void CRasterImage::PutSoftMask(RasterImage* value) {
  // Null is a valid value and is handed to the engine as a null mask, unlike the null bitmap that
  // SetFromBitmap refuses.
  m_image->SetSoftMask(value ? value->GetImplementation()->GetEngineImage() : nullptr);
}

bool CRasterImage::GetInterpolate() const { return m_image->GetInterpolate(); }
void CRasterImage::PutInterpolate(bool value) { m_image->SetInterpolate(value); }

Platform::CRuntimePtr<Graphics::BitmapData> CRasterImage::GetBitmap() {
  return Graphics::WrapBitmap(m_image->GetRaster());
}

void CRasterImage::SetFromBitmap(Graphics::BitmapData* bitmap, int32_t filter, int32_t quality) {
  ::TQ::Graphics::IBitmapDataEx* engine = bitmap ? Graphics::EngineBitmapOf(bitmap) : nullptr;
  // Catches both a null wrapper and a wrapper for which no engine bitmap is found, so
  // ReplaceRaster always gets a real pointer.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  m_image->ReplaceRaster(engine, filter, quality);
}

void CRasterImage::SetFromStream(SequentialStream* stream) {
  // The order matters: the null test must come first, as the other two call through the pointer.
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  m_image->ReplaceWithEncodedImage(stream->GetEngineStream());
}

void CRasterImage::Recompress(int32_t filter, int32_t outerFilter, int32_t quality) {
  m_image->Encode(filter, outerFilter, quality);
}

Platform::CRuntimePtr<Graphics::BitmapData> CRasterImage::GetBitmapWithMask() {
  return Graphics::WrapBitmap(m_image->GetRasterWithAlpha());
}

// ---------------------------------------------------------------------------------------------
// CompositeImage

CCompositeImage::CCompositeImage(ISmartPtr<::TQ::PDF::ICompositeImage> form, ::TQ::PDF::CDoc* owner)
    : CImageObject(form.Get(), owner), m_form(form.Get()) {}

// Kept out of the header because destroying m_bridge needs the complete CAutoText, which is only
// forward-declared there.
CCompositeImage::~CCompositeImage() = default;

// The wrapper owns this object, so a counted reference back to it would form a cycle and neither
// would be freed. This has to run before the first UpdateAutoText, which resolves m_self to build
// its bridge.
void CCompositeImage::Attach(CompositeImage* self) { m_self = Platform::CWeakRef<CompositeImage>(self); }

Graphics::tq_rect CCompositeImage::GetBBox() const {
  ::TQ::tq_rect box{};
  // A form that yields no box gives the zero rectangle, which the caller cannot tell from a box
  // that really is 0, 0, 0, 0.
  if (!m_form->GetBBox(box)) return Graphics::tq_rect{0, 0, 0, 0};
  return Graphics::FromEngine(box);
}

void CCompositeImage::PutBBox(const Graphics::tq_rect& value) { m_form->SetBBox(Graphics::ToEngine(value)); }

Graphics::tq_matrix CCompositeImage::GetMatrix() const {
  ::TQ::tq_matrix matrix;
  m_form->GetMatrix(matrix);
  return Graphics::FromEngine(matrix);
}

void CCompositeImage::PutMatrix(const Graphics::tq_matrix& value) {
  m_form->SetMatrix(Graphics::ToEngine(value));
}

Graphics::tq_matrix CCompositeImage::GetPlacementMatrix(int32_t rotation, uint32_t resolution, double zoom,
                                                        double x, double y) {
  ::TQ::tq_matrix matrix;
  m_form->GetPageMatrix(matrix, rotation, static_cast<double>(resolution), zoom, x, y);
  return Graphics::FromEngine(matrix);
}

Platform::CRuntimePtr<Graphics::BitmapData> CCompositeImage::RenderToBitmap(tq_color_i_rgba* background,
                                                                            const Graphics::tq_matrix& matrix,
                                                                            int32_t flags) {
  // Without a background the colour stays 0, with alpha and all three channels zero.
  uint32_t argb = 0;
  if (background) {
    // Packs the channels as ARGB, alpha in the top byte: A 255, R 16, G 32, B 48 gives 0xFF102030.
    // Each is widened to uint32_t before its shift, so an alpha of 128 or more does not run into
    // the sign bit of an int.
    argb = (uint32_t{background->GetA()} << 24) | (uint32_t{background->GetR()} << 16) |
           (uint32_t{background->GetG()} << 8) | uint32_t{background->GetB()};
  }
  // All six values must be exactly zero to count as none. A matrix with only e = 5 is still passed
  // on, as is the identity with a = 1 and d = 1.
  const bool none =
      matrix.a == 0 && matrix.b == 0 && matrix.c == 0 && matrix.d == 0 && matrix.e == 0 && matrix.f == 0;
  // A named local, because its address goes into RenderBitmap and must stay valid through that
  // call.
  const ::TQ::tq_matrix engine = Graphics::ToEngine(matrix);
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap = ISmartPtr<::TQ::Graphics::IBitmapDataEx>::Adopt(
      m_form->RenderBitmap(argb, none ? nullptr : &engine, static_cast<uint32_t>(flags)));
  return Graphics::WrapBitmap(std::move(bitmap));
}

Platform::CRuntimePtr<CompositeImage> CCompositeImage::CreateCopy(bool flag) {
  // The copy belongs to its dictionary; the wrapper takes its own reference.
  return MakeCompositeImage(ISmartPtr<::TQ::PDF::ICompositeImage>(m_form->Duplicate(flag)), Owner());
}

// The engine walks the form and calls back through the bridge, which ends in RaiseAutoText and so
// in the app's handlers. Handlers must therefore be added before this call to have a say in it.
bool CCompositeImage::UpdateAutoText(int32_t value) {
  auto* form = dynamic_cast<::TQ::PDF::IXOFormEx*>(m_form);
  if (!form) ThrowEngineError(ErrorInvalidUse);
  // The bridge is built on the first update and reused by later ones. If Attach was never called,
  // or the wrapper is already gone, m_self resolves to null and the update is refused.
  if (!m_bridge) {
    Platform::CRuntimePtr<CompositeImage> self = m_self.Resolve();
    if (!self) ThrowEngineError(ErrorInvalidUse);
    m_bridge = std::make_unique<Content::TAutoText<CompositeImage>>(self.Get());
  }
  return form->UpdateAutoTextWith(m_bridge.get(), nullptr, value);
}

void CCompositeImage::SetStructParents(int32_t value) { m_form->SetStructParents(value); }

Platform::CRuntimePtr<Content::RichContent> CCompositeImage::GetRichContent(int32_t flags) {
  // The form keeps its content; the wrapper takes a reference of its own.
  auto* content = dynamic_cast<::TQ::Content::IRichContentEx*>(m_form->GetRichContent(flags));
  if (!content) return nullptr;
  return Content::MakeRichContent(ISmartPtr<::TQ::Content::IRichContentEx>(content));
}

void CCompositeImage::SetRichContent(int32_t flags, Content::RichContent* content) {
  // Writing content needs the extended form interface. It is tested before the null content case,
  // so both ways of writing fail alike on a form without it.
  auto* form = dynamic_cast<::TQ::PDF::IXOFormEx*>(m_form);
  if (!form) ThrowEngineError(ErrorInvalidUse);
  // Without a content the form's own, as edited through GetRichContent, is written back.
  if (!content) {
    // The closing step of an edit in place: call GetRichContent, change what it returns, then call
    // SetRichContent with null. Returning here also keeps the null from being unwrapped below.
    form->CommitRichContent(static_cast<uint32_t>(flags));
    return;
  }
  form->RCtoCS(Content::UnwrapRichContent(content), static_cast<uint32_t>(flags));
}

Platform::CRuntimePtr<RawProps> CCompositeImage::GetPieceInfo(const Platform::HString& name, int32_t create) {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<::TQ::PDF::IRawProps> view =
      ISmartPtr<::TQ::PDF::IRawProps>::Adopt(m_form->GetPieceInfo(name.Data(), create != 0));
  return MakeRawProps(std::move(view), Owner());
}

Platform::EventRegistrationToken CCompositeImage::AddAutoText(
    std::function<bool(Content::AutoTextMacro*)> handler) {
  // An empty std::function would otherwise be stored without complaint and throw only when called,
  // in the middle of a later update.
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  // The event source passes an out pointer instead of collecting return values, so the lambda
  // stores the handler's result there. Each handler overwrites the one before: true followed by
  // false gives false.
  return m_autoText.Add(
      [h = std::move(handler)](Content::AutoTextMacro* macro, bool* answer) { *answer = h(macro); });
}

void CCompositeImage::RemoveAutoText(Platform::EventRegistrationToken token) { m_autoText.Remove(token); }

bool CCompositeImage::RaiseAutoText(Content::AutoTextMacro* macro) {
  // This start value is the answer when no handler is registered, as nothing then writes to it.
  bool answer = false;
  m_autoText.Raise(macro, &answer);
  return answer;
}

// ---------------------------------------------------------------------------------------------
// Images and Pictures

CImages::CImages(ISmartPtr<::TQ::PDF::IImages> images, ::TQ::PDF::CDoc* owner)
    : m_images(std::move(images)), m_anchor(owner), m_doc(owner) {}

CImages::~CImages() = default;

int32_t CImages::GetCount() const { return Clamp32(m_images->GetCount()); }

Platform::CRuntimePtr<IImageObject> CImages::Item(int32_t index) {
  // The negative test has to come before the cast to unsigned, where -1 would become 4294967295.
  // With a count of 3, indexes 0 to 2 pass; an empty list refuses every index.
  if (index < 0 || index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  ISmartPtr<IRefObject> object = ISmartPtr<IRefObject>::Adopt(m_images->GetAt(static_cast<uint32_t>(index)));
  // An entry that is no image object turns into null here, and MakeImageObject then returns null
  // to the app without raising an error.
  auto* image = dynamic_cast<::TQ::PDF::IImageObject*>(object.Get());
  return MakeImageObject(ISmartPtr<::TQ::PDF::IImageObject>(image), m_doc);
}

bool CImages::IsSame(IImageObject* a, IImageObject* b) {
  // With at least one side null, the two are the same only if both are.
  if (!a || !b) return !a && !b;
  const void* x = IdentityOf(a);
  // The test on x keeps two foreign objects from matching merely because both have a null
  // identity.
  return x && x == IdentityOf(b);
}

CPictures::CPictures(ISmartPtr<::TQ::PDF::IPictures> pictures, ::TQ::PDF::CDoc* owner)
    : CImages(ISmartPtr<::TQ::PDF::IImages>(pictures.Get()), owner) {}

// This body runs before the base class destroys m_images, so detaching here is still in time to
// prevent the release.
CPictures::~CPictures() {
  // The entries hold references to objects of the document's content: released after that
  // content went, they would reach it. The list is left behind instead.
  if (!m_anchor.IsCurrent()) m_images.Detach();
}

::TQ::PDF::IPictures* CPictures::Pictures() const {
  // The downcast needs no check because the constructor accepts only an IPictures, and no code
  // here puts another list in m_images.
  return static_cast<::TQ::PDF::IPictures*>(m_images.Get());
}

void CPictures::CheckIndex(int32_t index) const {
  // The searches use this for their start as well, so on an empty list even start 0 raises an
  // error instead of answering -1. A caller that resumes after a hit must stop at the end: with 3
  // pictures and a hit at 2, starting again at 3 raises.
  if (index < 0 || index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
}

Graphics::tq_quad CPictures::GetQuad(int32_t index) {
  CheckIndex(index);
  ::TQ::tq_quad quad{};
  Pictures()->GetPlacement(static_cast<uint32_t>(index), quad);
  return Graphics::FromEngine(quad);
}

int32_t CPictures::FindAt(double x, double y, int32_t start) {
  CheckIndex(start);
  ::TQ::tq_point point{};
  point.x = x, point.y = y;
  return Pictures()->FindAtPoint(point, static_cast<uint32_t>(start));
}

int32_t CPictures::FindIn(const Graphics::tq_rect& rect, int32_t start, int32_t flags) {
  CheckIndex(start);
  return Pictures()->FindInRect(Graphics::ToEngine(rect), static_cast<uint32_t>(start),
                                static_cast<uint32_t>(flags));
}

// ---------------------------------------------------------------------------------------------
// Samples

namespace {

// The document goes back through the parameter because callers need it twice: to keep it alive
// while they wrap the form, and as the owner they pass on.
ISmartPtr<IRefObject> SampleForm(ISmartPtr<::TQ::PDF::CDoc>& doc) {
  doc = ::TQ::PDF::CDoc::CreateNew();
  return doc->GetDocCollections()->CreateForm(20, 10);
}

}  // namespace

Platform::CRuntimePtr<CompositeImage> SampleCompositeImage() {
  // Declared before the form so that it is destroyed after it: the local reference to the form
  // goes first, then the one to the document.
  ISmartPtr<::TQ::PDF::CDoc> doc;
  ISmartPtr<IRefObject> form = SampleForm(doc);
  return MakeCompositeImage(
      ISmartPtr<::TQ::PDF::ICompositeImage>(dynamic_cast<::TQ::PDF::ICompositeImage*>(form.Get())),
      doc.Get());
}

Platform::CRuntimePtr<ImageObject> SampleImageObject() {
  ISmartPtr<::TQ::PDF::CDoc> doc;
  ISmartPtr<IRefObject> form = SampleForm(doc);
  // If this cast gave null, the CPlainImageObject constructor would raise ErrorInvalidParam,
  // whereas MakeCompositeImage would quietly return null.
  ISmartPtr<::TQ::PDF::IImageObject> object(dynamic_cast<::TQ::PDF::IImageObject*>(form.Get()));
  return ImageObject::FromImpl(std::make_unique<CPlainImageObject>(std::move(object), doc.Get()));
}

Platform::CRuntimePtr<RasterImage> SampleRasterImage() {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  // Held in a local so that the engine bitmap behind it outlives the CreateImage call.
  Platform::CRuntimePtr<Graphics::BitmapData> bitmap = Graphics::Impl::SampleBitmapData();
  ISmartPtr<IRefObject> image =
      doc->GetDocCollections()->CreateImage(Graphics::EngineBitmapOf(bitmap.Get()), 4, 0);
  return MakeRasterImage(
      ISmartPtr<::TQ::PDF::IRasterImage>(dynamic_cast<::TQ::PDF::IRasterImage*>(image.Get())), doc.Get());
}

Platform::CRuntimePtr<Images> SampleImages() {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  return MakeImages(doc->GetDocCollections()->GetImages(false), doc.Get());
}

Platform::CRuntimePtr<Pictures> SamplePictures() {
  ISmartPtr<::TQ::PDF::CContentPictures> pictures = MakeRef<::TQ::PDF::CContentPictures>();
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  // The list is made directly instead of being fetched from the document as in SampleImages. It
  // travels as a plain IRefObject, and MakePictures casts it back to IPictures.
  return MakePictures(ISmartPtr<IRefObject>(static_cast<::TQ::PDF::IPictures*>(pictures.Get())), doc.Get());
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
