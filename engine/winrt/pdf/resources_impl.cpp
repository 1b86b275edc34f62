// The document resources, raster options, optimizer and image settings of a PDF document.

#include "engine/winrt/pdf/resources_impl.h"

#include "engine/documents/image_document.h"
#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/optimize/image_optimizer.h"
#include "engine/pdf/document/optimize/optimizer.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/fonts_impl.h"
#include "engine/winrt/pdf/images_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "tq/uwp/image_document.h"

namespace TQ::UWP::PDF {

namespace {

// The engine stream of a stream argument, rewound; null or busy raises ErrorInvalidParam.
IStream* StreamOf(SequentialStream* stream, bool rewind = true) {
  // The tests short-circuit from left to right, so a null wrapper is never dereferenced. A wrapper
  // that is usable but has no engine stream ends in the same error.
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  IStream* engine = stream->GetEngineStream();
  // Callers that keep the default have the engine read from the start, however much the app has
  // already consumed. ImportEmfForm passes false, because its picture may begin in the middle of
  // the stream.
  if (rewind) engine->Rewind();
  return engine;
}

// The engine's new form XObject as a CompositeImage of `doc`; null stays null.
Platform::CRuntimePtr<CompositeImage> WrapComposite(const ISmartPtr<IRefObject>& object,
                                                    ::TQ::PDF::CDoc* doc) {
  // Null is returned before the cast so that "the engine made nothing" stays distinct from "the
  // engine made something else", which raises ErrorInvalidFormat below.
  if (!object) return nullptr;
  auto* form = dynamic_cast<::TQ::PDF::ICompositeImage*>(object.Get());
  if (!form) ThrowEngineError(ErrorInvalidFormat);
  // The cast yields a plain pointer, and building a counted pointer from it adds a reference. The
  // wrapper's hold is therefore independent of `object`, which the caller releases on its own.
  return MakeCompositeImage(ISmartPtr<::TQ::PDF::ICompositeImage>(form), doc);
}

// Follows the same rule as WrapComposite for raster images: null passes through, and an object of
// another type raises ErrorInvalidFormat instead of looking like a missing image.
Platform::CRuntimePtr<RasterImage> WrapRaster(const ISmartPtr<IRefObject>& object, ::TQ::PDF::CDoc* doc) {
  if (!object) return nullptr;
  auto* image = dynamic_cast<::TQ::PDF::IRasterImage*>(object.Get());
  if (!image) ThrowEngineError(ErrorInvalidFormat);
  return MakeRasterImage(ISmartPtr<::TQ::PDF::IRasterImage>(image), doc);
}

// No run-time cast is needed here, since the compiler converts CFont to IFont itself. Null is thus
// the only special case, and there is no ErrorInvalidFormat path.
Platform::CRuntimePtr<Font> WrapFont(const ISmartPtr<::TQ::PDF::CFont>& font, ::TQ::PDF::CDoc* doc) {
  if (!font) return nullptr;
  return MakeFont(ISmartPtr<::TQ::PDF::IFont>(font.Get()), doc);
}

}  // namespace

// Each call builds a new wrapper that owns its own implementation object. Wrappers made for the
// same document are distinct objects but act on the same document state.
Platform::CRuntimePtr<DocResources> MakeDocResources(::TQ::PDF::CDoc* doc) {
  return DocResources::FromImpl(std::make_unique<Impl::CDocResources>(doc));
}

Platform::CRuntimePtr<RasterOptions> MakeRasterOptions(::TQ::PDF::CDoc* doc) {
  return RasterOptions::FromImpl(std::make_unique<Impl::CRasterOptions>(doc));
}

Platform::CRuntimePtr<Optimizer> MakeOptimizer(::TQ::PDF::CDoc* doc) {
  return Optimizer::FromImpl(std::make_unique<Impl::COptimizer>(doc));
}

namespace Impl {

// ---------------------------------------------------------------------------------------------
// DocResources

bool CDocResources::EmbedFonts(bool all) { return Props()->EmbedFontsWithOption(all ? 1 : 0); }
// Uses the same engine option as EmbedFonts(true), so the two must stay in step if the option
// value changes.
bool CDocResources::EmbedAllFonts() { return Props()->EmbedFontsWithOption(1); }
// The switch lives in the document properties and is not cached here, so a value written through
// one wrapper is read back through another one of the same document.
bool CDocResources::GetReuseImages() { return Props()->GetImageDedup(); }
void CDocResources::PutReuseImages(bool value) { Props()->SetImageDedup(value); }
// Returns a new wrapper on each call. The settings sit behind the document's properties, so two
// RasterOptions objects obtained here change the same values.
Platform::CRuntimePtr<RasterOptions> CDocResources::GetRasterOptions() { return MakeRasterOptions(Doc()); }

// Narrows the argument in two steps: the unwrap yields a general engine document, and the cast
// then keeps only one that offers image frames. A document of another kind therefore ends in
// ErrorInvalidParam, as does an unwrap that yields null, because a dynamic_cast of null gives
// null.
ISmartPtr<IRefObject> CDocResources::CompositeFromFrame(ImageDocument* document, uint32_t frame,
                                                        int32_t filter, int32_t quality) {
  auto* source = dynamic_cast<::TQ::IImageDocument*>(
      UnwrapEngine<::TQ::IBaseDocument>(document, EngineFamily::Document));
  if (!source) ThrowEngineError(ErrorInvalidParam);
  return Props()->CreateFormFromBitmapFrame(source, frame, filter, quality);
}

ISmartPtr<IRefObject> CDocResources::CompositeFromInkData(SequentialStream* stream) {
  return Props()->ImportInk(StreamOf(stream), 0);
}

// The flags keep their bit pattern through the cast to unsigned: -1 arrives as 0xFFFFFFFF. The
// resolution is widened to double, which holds every 32-bit value exactly.
ISmartPtr<IRefObject> CDocResources::ImportEmfForm(SequentialStream* stream, uint32_t resolution,
                                                   int32_t flags) {
  // The picture starts at the stream's position. The form stream keeps its object: the result
  // is borrowed, so the counted pointer adds the caller's reference.
  return ISmartPtr<IRefObject>(Props()->ImportEMF(StreamOf(stream, false), static_cast<double>(resolution),
                                                  static_cast<uint32_t>(flags)));
}

// The unnamed parameter is the resolution. It stays in the signature to match ImportSvg but has no
// influence on the result.
ISmartPtr<IRefObject> CDocResources::ImportSvgForm(SequentialStream* stream, uint32_t, int32_t flags,
                                                   double width, double height) {
  IStream* engine = StreamOf(stream);
  // The importer lays the drawing out in points; it takes no resolution.
  const tq_rect viewport(0, 0, width, height);
  // The importer gets the address of a local rectangle, which is valid only during this call. With
  // width 200 and height 100 it spans from the origin to (200, 100).
  return ISmartPtr<IRefObject>(Props()->ImportSVG(engine, static_cast<uint32_t>(flags), &viewport));
}

ISmartPtr<IRefObject> CDocResources::ImportMathMLForm(SequentialStream* stream) {
  return Props()->ImportMathML(StreamOf(stream), 0);
}

ISmartPtr<IRefObject> CDocResources::ImportDxfForm(SequentialStream* stream, int32_t flags) {
  return Props()->ImportDXF(StreamOf(stream), static_cast<uint32_t>(flags));
}

// Differs from the Wrap helpers in how it treats a missing result: a null spec also fails the cast
// and raises ErrorInvalidUse, so the caller need not expect null from a failed creation.
Platform::CRuntimePtr<IFileRef> CDocResources::CreateFileRef() {
  ISmartPtr<IRefObject> spec = Props()->CreateFileSpec();
  auto* file = dynamic_cast<::TQ::PDF::IFileRef*>(spec.Get());
  if (!file) ThrowEngineError(ErrorInvalidUse);
  return MakeFileRef(ISmartPtr<::TQ::PDF::IFileRef>(file), Doc());
}

Platform::CRuntimePtr<RasterImage> CDocResources::CreateImageFromBitmap(Graphics::BitmapData* bitmap,
                                                                        int32_t filter, int32_t quality) {
  ::TQ::Graphics::IBitmapDataEx* engine = bitmap ? Graphics::EngineBitmapOf(bitmap) : nullptr;
  // A null wrapper skips the lookup above and arrives here as a null engine bitmap, so one test
  // covers both a missing argument and a wrapper without an engine bitmap.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return WrapRaster(Props()->CreateImage(engine, filter, quality), Doc());
}

// Reads the image from the start of the stream. If the engine returns no object, the caller gets
// null and not an error.
Platform::CRuntimePtr<RasterImage> CDocResources::CreateImageFromStream(SequentialStream* stream) {
  return WrapRaster(Props()->CreateImageFromStream(StreamOf(stream)), Doc());
}

Platform::CRuntimePtr<CompositeImage> CDocResources::CreateComposite(double width, double height) {
  return WrapComposite(Props()->CreateForm(width, height), Doc());
}

// The result is a form that draws an image already belonging to this document, which is why the
// owner has to be checked before the engine is asked.
Platform::CRuntimePtr<CompositeImage> CDocResources::CreateCompositeFromImage(RasterImage* image) {
  auto* engine = dynamic_cast<::TQ::PDF::IRasterImage*>(EngineImageOf(image));
  // The engine pointer is tested first, so `image` is dereferenced only after it has yielded a
  // raster image. Ownership is compared by address: an image of a second document is refused even
  // if both documents have the same content. The cast brings both sides to the type in which the
  // anchor stores its owner.
  if (!engine || image->GetImplementation()->GetAnchor().GetOwner() != static_cast<IRefObject*>(Doc()))
    ThrowEngineError(ErrorInvalidParam);
  return WrapComposite(Props()->CreateFormFromImage(engine), Doc());
}

Platform::CRuntimePtr<CompositeImage> CDocResources::CreateCompositeFromFrame(ImageDocument* document,
                                                                              uint32_t frame, int32_t filter,
                                                                              int32_t quality) {
  return WrapComposite(CompositeFromFrame(document, frame, filter, quality), Doc());
}

Platform::CRuntimePtr<Images> CDocResources::GetImages(bool withAnnotations) {
  return MakeImages(Props()->GetImages(withAnnotations), Doc());
}

// Takes any document that unwraps to the engine's base type, without the narrowing to image
// documents that CompositeFromFrame does. The page index goes to the engine untested, and a null
// form comes back to the caller as null.
Platform::CRuntimePtr<CompositeImage> CDocResources::CreateCompositeFromPage(
    Platform::IRuntimeObject* document, uint32_t page) {
  auto* source = UnwrapEngine<::TQ::IBaseDocument>(document, EngineFamily::Document);
  if (!source) ThrowEngineError(ErrorInvalidParam);
  return WrapComposite(Props()->ImportPage(source, page), Doc());
}

// The unnamed integer is ignored; CompositeFromInkData takes nothing but the stream.
Platform::CRuntimePtr<CompositeImage> CDocResources::CreateCompositeFromInkData(SequentialStream* stream,
                                                                                int32_t) {
  return WrapComposite(CompositeFromInkData(stream), Doc());
}

Platform::CRuntimePtr<CompositeImage> CDocResources::ImportEmf(SequentialStream* stream, uint32_t resolution,
                                                               int32_t flags) {
  return WrapComposite(ImportEmfForm(stream, resolution, flags), Doc());
}

// The resolution is handed on only to be dropped by ImportSvgForm: 72 and 300 give the same form,
// while width and height decide its viewport.
Platform::CRuntimePtr<CompositeImage> CDocResources::ImportSvg(SequentialStream* stream, uint32_t resolution,
                                                               int32_t flags, double width, double height) {
  return WrapComposite(ImportSvgForm(stream, resolution, flags, width, height), Doc());
}

Platform::CRuntimePtr<CompositeImage> CDocResources::ImportMathML(SequentialStream* stream, int32_t) {
  return WrapComposite(ImportMathMLForm(stream), Doc());
}

Platform::CRuntimePtr<CompositeImage> CDocResources::ImportDxf(SequentialStream* stream, int32_t flags) {
  return WrapComposite(ImportDxfForm(stream, flags), Doc());
}

Platform::CRuntimePtr<Font> CDocResources::CreateFont(const Platform::HString& name, int32_t weight,
                                                      bool italic, int32_t charset, bool cid) {
  // An empty name is refused here, before any font lookup begins. The other arguments are passed
  // on unchanged.
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return WrapFont(Props()->CreateFontByName(name.Data(), weight, italic, charset, cid), Doc());
}

// A null font from the engine stays null through WrapFont, so callers must test the result; only a
// null or busy stream raises in this layer.
Platform::CRuntimePtr<Font> CDocResources::CreateFontFromStream(SequentialStream* stream, int32_t options) {
  return WrapFont(Props()->CreateFont(StreamOf(stream), static_cast<uint32_t>(options)), Doc());
}

Platform::CRuntimePtr<Fonts> CDocResources::GetFonts(bool withAnnotations) {
  return MakeFonts(Props()->GetFonts(withAnnotations), Doc());
}

// ---------------------------------------------------------------------------------------------
// RasterOptions

bool CRasterOptions::GetJpegForColor() { return Props()->GetJpegForColour(); }
void CRasterOptions::PutJpegForColor(bool value) { Props()->SetJpegForColour(value); }
bool CRasterOptions::GetJpegForCmyk() { return Props()->GetJpegForCmyk(); }
void CRasterOptions::PutJpegForCmyk(bool value) { Props()->SetJpegForCmyk(value); }
bool CRasterOptions::GetJpegForGray() { return Props()->GetJpegForGrey(); }
void CRasterOptions::PutJpegForGray(bool value) { Props()->SetJpegForGrey(value); }
uint32_t CRasterOptions::GetJpegMinSize() { return Props()->GetMinJpegSize(); }
// Nothing is limited here. The adjustment noted in the header happens behind the engine's setter,
// so a value read back can differ from the one written: after 0 is written, 1 is read.
void CRasterOptions::PutJpegMinSize(uint32_t value) { Props()->SetMinJpegSize(value); }
uint32_t CRasterOptions::GetJpegQuality() { return Props()->GetJpegQuality(); }
// Also forwarded as given; the engine keeps the stored quality within 1 to 100. Code that needs
// the effective value should read it back.
void CRasterOptions::PutJpegQuality(uint32_t value) { Props()->SetJpegQuality(value); }
// The property goes by another name in the engine, where it is the ratio check.
bool CRasterOptions::GetJpegCheckFlate() { return Props()->GetRatioCheck(); }
void CRasterOptions::PutJpegCheckFlate(bool value) { Props()->SetRatioCheck(value); }

// ---------------------------------------------------------------------------------------------
// Optimizer

namespace {
// Conversion to unsigned is defined modulo 2^32, so it preserves the flag bits: 5 stays 5 and -1
// becomes 0xFFFFFFFF, which sets all of them.
uint32_t Bits(int32_t flags) { return static_cast<uint32_t>(flags); }
}  // namespace

// Like the members below, this fetches the optimizer from the document on each call. No optimizer
// pointer is stored in the wrapper, so none can be left over from earlier content.
void COptimizer::RemovePrivateData(int32_t flags) { Doc()->GetOptimizer()->CleanDocument(Bits(flags)); }
void COptimizer::OptimizePageTree(int32_t flags) { Doc()->GetOptimizer()->OptimizePageTree(Bits(flags)); }
void COptimizer::RemoveUnusedNamedDests(int32_t flags) {
  Doc()->GetOptimizer()->CleanNamedDests(Bits(flags));
}
void COptimizer::CleanOutlines(int32_t flags) { Doc()->GetOptimizer()->CleanOutlines(Bits(flags)); }
void COptimizer::CleanLinks(int32_t flags) { Doc()->GetOptimizer()->CleanLinks(Bits(flags)); }
void COptimizer::CleanForms(int32_t flags) { Doc()->GetOptimizer()->CleanFormFields(Bits(flags)); }
void COptimizer::CleanStructure(int32_t flags) { Doc()->GetOptimizer()->CleanStructure(Bits(flags)); }
void COptimizer::OptimizeImages(int32_t flags) { Doc()->GetOptimizer()->OptimizeImages(Bits(flags)); }

void COptimizer::CompressStreams(int32_t flags) {
  // Higher bits are dropped before the test: 0x1003 becomes 0x003 and reaches the engine, while
  // 0x1000 becomes 0 and makes the whole call do nothing. -1 becomes 0xFFF.
  const uint32_t mask = Bits(flags) & 0xFFF;
  if (mask) Doc()->GetOptimizer()->RecompressStreams(mask);
}

Platform::CRuntimePtr<ImageOptimizer> COptimizer::GetImageOptimizer(int32_t imageClass) {
  ::TQ::PDF::COptimizer* optimizer = Doc()->GetOptimizer();
  // Held as the base type because the two branches below use different engine calls.
  IRefObject* settings = nullptr;
  // The class is matched as a single value and not as a set of bits. A value of 3 equals none of
  // the three and takes the other branch.
  if (imageClass == ::TQ::PDF::ImageClassColor || imageClass == ::TQ::PDF::ImageClassGray ||
      imageClass == ::TQ::PDF::ImageClassBitonal) {
    settings = optimizer->GetImageOptimizer(imageClass);
  } else {
    // This call only looks up and does not create. Asking a new document for class 3 therefore
    // gives null, but the same request gives the colour settings once class 1 has been asked for.
    settings = optimizer->FindImageOptimizer(::TQ::PDF::ImageClassColor);
  }
  if (!settings) return nullptr;
  // The static_cast is not checked at run time, so both engine calls above must return objects of
  // this type. The counted pointer adds a reference that lets the wrapper hold the settings
  // itself.
  ISmartPtr<::TQ::PDF::IImageOptimizer> counted(static_cast<::TQ::PDF::IImageOptimizer*>(settings));
  return ImageOptimizer::FromImpl(std::make_unique<CImageOptimizer>(Doc(), std::move(counted)));
}

// ---------------------------------------------------------------------------------------------
// ImageOptimizer

CImageOptimizer::CImageOptimizer(::TQ::PDF::CDoc* doc, ISmartPtr<::TQ::PDF::IImageOptimizer> settings)
    : m_anchor(doc), m_settings(std::move(settings)) {
  // Tests the member and not the parameter, which has been moved from by the time the body runs.
  if (!m_settings) ThrowEngineError(ErrorInvalidParam);
}

// Defined here because the header only forward-declares IImageOptimizer, and releasing the counted
// pointer needs the complete type.
CImageOptimizer::~CImageOptimizer() = default;

// The cast back to signed loses nothing for a limit stored by PutPixelLimit, which accepts only
// 255 up to the largest int32_t.
int32_t CImageOptimizer::GetPixelLimit() { return static_cast<int32_t>(m_settings->GetPixelThreshold()); }

// The comparison is made on the signed value, before the cast: 254 and -1 raise, 255 is accepted.
// Converted first, -1 would be 4294967295 and pass the test.
void CImageOptimizer::PutPixelLimit(int32_t value) {
  // A negative limit is below 255 too, whatever its unsigned form.
  if (value < 255) ThrowEngineError(ErrorInvalidParam);
  m_settings->SetPixelThreshold(static_cast<uint32_t>(value));
}

int32_t CImageOptimizer::GetScaleBase() { return static_cast<int32_t>(m_settings->GetTargetSize()); }
void CImageOptimizer::PutScaleBase(int32_t value) { m_settings->SetTargetSize(static_cast<uint32_t>(value)); }
double CImageOptimizer::GetRatio() { return m_settings->GetScale(); }
// There is no range test in this layer; the bounds given in the header are enforced by the
// engine's setter, whose error reaches the caller unchanged.
void CImageOptimizer::PutRatio(double value) { m_settings->SetScale(value); }
// Some properties have other names in the engine: the resample mode is its filter, and the target
// class further down is its color class. The values are passed through without translation.
int32_t CImageOptimizer::GetResampleMode() { return m_settings->GetFilter(); }
void CImageOptimizer::PutResampleMode(int32_t value) { m_settings->SetFilter(value); }
int32_t CImageOptimizer::GetQuality() { return m_settings->GetQuality(); }
void CImageOptimizer::PutQuality(int32_t value) { m_settings->SetQuality(value); }
int32_t CImageOptimizer::GetCompression() { return m_settings->GetCompression(); }
void CImageOptimizer::PutCompression(int32_t value) { m_settings->SetCompression(value); }
int32_t CImageOptimizer::GetTargetClass() { return m_settings->GetColorClass(); }
void CImageOptimizer::PutTargetClass(int32_t value) { m_settings->SetColorClass(value); }

// ---------------------------------------------------------------------------------------------
// Samples

Platform::CRuntimePtr<DocResources> SampleDocResources() {
  // The temporary counted pointer lives until the end of the full expression, so the document
  // exists while the wrapper is built. Afterwards only what the wrapper holds refers to it.
  return MakeDocResources(::TQ::PDF::CDoc::CreateNew().Get());
}

Platform::CRuntimePtr<RasterOptions> SampleRasterOptions() {
  return MakeRasterOptions(::TQ::PDF::CDoc::CreateNew().Get());
}

Platform::CRuntimePtr<Optimizer> SampleOptimizer() {
  return MakeOptimizer(::TQ::PDF::CDoc::CreateNew().Get());
}

Platform::CRuntimePtr<ImageOptimizer> SampleImageOptimizer() {
  // The class must be one of the three that are created on request, since a new document has no
  // settings yet and a lookup would give null. The temporary Optimizer goes away after this
  // statement; the result has its own anchor and its own reference to the settings.
  return SampleOptimizer()->GetImplementation()->GetImageOptimizer(::TQ::PDF::ImageClassColor);
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
