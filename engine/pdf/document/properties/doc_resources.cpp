// The catalog object's resources: images and forms made for page content, the raster options
// that decide how bitmaps are compressed, and the image cache behind de-duplication.

#include <algorithm>
#include <limits>
#include <memory>
#include <span>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/text_style.h"
#include "engine/documents/image_document.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_embedder.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/streams/stream_access.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/graphics/ink/ink_image.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/annotations/appearance/ink_forms.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/security/crypto/encoder_sha.h"
#include "engine/vector/dxf/dxf_importer.h"
#include "engine/vector/mathml/math_layout.h"

namespace TQ {
namespace PDF {

namespace {

constexpr int32_t kCompressionNone = 0;
constexpr int32_t kCompressionFlate = 4;
constexpr int32_t kCompressionFax = 6;
constexpr int32_t kCompressionJpeg = 8;
constexpr int32_t kCompressionAuto = 255;

// Below these ratios of Flate output to pixel bytes the pixels are flat enough that lossless
// compression beats JPEG; at high JPEG qualities the larger bound applies.
constexpr double kFlateBetter = 0.02;
constexpr double kFlateBetterAtHighQuality = 0.05;
constexpr uint32_t kHighJpegQuality = 90;

// The JPEG encoder of image objects takes no bitmap narrower or lower than this, so automatic
// compression keeps such bitmaps lossless whatever the minimum JPEG size says.
constexpr uint32_t kSmallestJpeg = 32;

// Bytes of all pixel rows: each row is (bits x components x width + 7) / 8 bytes. A size that
// no memory could hold is a bitmap that is not what it says.
uint64_t PixelBytes(Graphics::IBitmapDataEx* bitmap) {
  const uint32_t format = bitmap->GetFormat();
  const uint64_t bits = uint64_t{format & 0xF} * ((format >> 4) & 0xF) * bitmap->GetWidth();
  const uint64_t row = (bits + 7) / 8;
  const uint64_t height = bitmap->GetHeight();
  if (height && row > std::numeric_limits<uint64_t>::max() / height) ThrowEngineError(ErrorInvalidFormat);
  return row * height;
}

// The size of the pieces in which data without one contiguous buffer is read: the cache budget
// in KiB, at least 32 KiB, and never more than the data.
uint32_t ReadPieceSize(uint64_t total) {
  const uint64_t budget =
      std::max<uint64_t>(uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 1024, 0x8000);
  return static_cast<uint32_t>(std::min<uint64_t>({budget, total, 0x40000000}));
}

// Feeds the first `count` bytes of `stream` to `sha` without copying when the stream has its
// bytes in memory.
void DigestStream(Encoders::CEncoderSHA& sha, IStream* stream, uint64_t count) {
  CStreamAccess access(stream, ReadPieceSize(count));
  uint64_t piece = 0;
  while (count) {
    const uint8_t* bytes = access.GetData(piece);
    if (!bytes || piece == 0) break;
    const uint64_t used = std::min(piece, count);
    sha.Update(bytes, static_cast<size_t>(used));
    count -= used;
  }
}

void DigestUInt32(Encoders::CEncoderSHA& sha, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  sha.Update(bytes, sizeof bytes);
}

AString FinalDigest(Encoders::CEncoderSHA& sha) {
  ByteBuffer digest;
  sha.Final(digest);
  return AString(reinterpret_cast<const char*>(digest.Data()), digest.Size());
}

// Output bytes of Flate over the bitmap's pixel rows.
uint64_t FlateSize(IStream* rows) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  std::unique_ptr<Filters::IFilter, void (*)(Filters::IFilter*)> flate(
      Filters::CreateFilter("FlateDecode"), [](Filters::IFilter* filter) { filter->Destroy(); });
  flate->SetParams(nullptr);
  rows->Seek(0, SeekFromStart);
  flate->Encode(rows, out.Get());
  return out->GetSize();
}

}  // namespace

void CDocProps::SetMinJpegSize(uint32_t size) { m_minJpegSize = std::max(size, 1u); }

void CDocProps::SetJpegQuality(uint32_t quality) { m_jpegQuality = std::clamp(quality, 1u, 100u); }

int32_t CDocProps::ChooseImageCompression(Graphics::IBitmapDataEx* bitmap, int32_t compression,
                                          int32_t& quality) {
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  if (compression != kCompressionNone && compression != kCompressionFlate && compression != kCompressionFax &&
      compression != kCompressionJpeg && compression != kCompressionAuto) {
    ThrowEngineError(ErrorInvalidParam);
  }
  if (compression == kCompressionAuto) {
    quality = static_cast<int32_t>(m_jpegQuality);
    bool jpeg = false;
    const uint32_t least = std::max(m_minJpegSize, kSmallestJpeg);
    if (bitmap->GetWidth() >= least && bitmap->GetHeight() >= least) {
      switch (bitmap->GetFormat()) {
        case Graphics::BitmapGray8:
          jpeg = m_jpegForGrey;
          break;
        case Graphics::BitmapRGB:
        case Graphics::BitmapRGBA:
          jpeg = m_jpegForColour;
          break;
        case Graphics::BitmapCMYK:
          jpeg = m_jpegForCmyk;
          break;
        default:
          break;
      }
    }
    compression = jpeg ? kCompressionJpeg : kCompressionFlate;
  }
  if (compression == kCompressionJpeg && m_ratioCheck) {
    const uint64_t raw = PixelBytes(bitmap);
    IStream* rows = bitmap->GetStream();
    if (raw == 0 || !rows || rows->GetSize() == 0) ThrowEngineError(ErrorInvalidFormat);
    const double ratio = static_cast<double>(FlateSize(rows)) / static_cast<double>(raw);
    if (ratio < kFlateBetter || (ratio < kFlateBetterAtHighQuality && m_jpegQuality > kHighJpegQuality))
      compression = kCompressionFlate;
  }
  return compression;
}

AString CDocProps::ImageDigest(Graphics::IBitmapDataEx* bitmap) {
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  Encoders::CEncoderSHA sha(1);
  DigestUInt32(sha, bitmap->GetWidth());
  DigestUInt32(sha, bitmap->GetHeight());
  DigestUInt32(sha, bitmap->GetFormat());
  const uint64_t pixels = PixelBytes(bitmap);
  if (const uint8_t* buffer = bitmap->GetBuffer()) {
    sha.Update(buffer, static_cast<size_t>(pixels));
  } else if (IStream* rows = bitmap->GetStream()) {
    DigestStream(sha, rows, pixels);
  }
  Graphics::IPaletteData* palette = bitmap->GetPalette();
  const uint32_t entries = palette ? palette->GetCount() : 0;
  if (entries) {
    DigestUInt32(sha, entries);
    // Grey entries are one byte, colour and CMYK entries four.
    const uint32_t entryBytes = palette->GetKind() == Graphics::BitmapGray8 ? 1 : 4;
    if (const uint8_t* data = palette->GetData()) sha.Update(data, size_t{entries} * entryBytes);
  }
  return FinalDigest(sha);
}

ISmartPtr<IRefObject> CDocProps::CreateImage(Graphics::IBitmapDataEx* bitmap, int32_t compression,
                                             int32_t quality) {
  compression = ChooseImageCompression(bitmap, compression, quality);
  AString digest;
  if (m_imageDedup) {
    digest = ImageDigest(bitmap);
    auto found = m_imageCache.find(digest);
    if (found != m_imageCache.end())
      return ISmartPtr<IRefObject>(DocObjectFromDictionary<CXOImage>(found->second)->AsRefObject());
  }
  IObjectFactory* factory = GetTrailer()->GetObjectFactory();
  IStreamObject* stream = factory->CreateStream(nullptr, ISmartPtr<IStream>(), false);
  stream->Set("Type", factory->CreateName("XObject", true, false));
  stream->Set("Subtype", factory->CreateName("Image", true, false));
  // The stream keeps the image object; the caller gets a reference of its own.
  auto* image = new CXOImage(stream);
  ISmartPtr<IRefObject> held(image->AsRefObject());
  image->ReplaceRaster(bitmap, compression, quality);
  if (m_imageDedup) m_imageCache[digest] = stream;
  return held;
}

ISmartPtr<IRefObject> CDocProps::CreateImageFromStream(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStream> keep(stream);
  AString digest;
  if (m_imageDedup) {
    Encoders::CEncoderSHA sha(1);
    DigestStream(sha, stream, stream->GetSize());
    digest = FinalDigest(sha);
    auto found = m_imageCache.find(digest);
    if (found != m_imageCache.end())
      return ISmartPtr<IRefObject>(DocObjectFromDictionary<CXOImage>(found->second)->AsRefObject());
  }
  IObjectFactory* factory = GetTrailer()->GetObjectFactory();
  IStreamObject* target = factory->CreateStream(nullptr, ISmartPtr<IStream>(), false);
  target->Set("Type", factory->CreateName("XObject", true, false));
  target->Set("Subtype", factory->CreateName("Image", true, false));
  auto* image = new CXOImage(target);
  ISmartPtr<IRefObject> held(image->AsRefObject());
  try {
    // JPEG and JPEG 2000 files are kept as they are.
    image->ReplaceWithEncodedImage(stream);
  } catch (const CException& e) {
    if (e.GetCode() != ErrorInvalidFormat) throw;
    // Files of the other codecs (PNG, TIFF, GIF ...) are decoded, and their first frame is
    // stored lossless, as its source was.
    stream->Rewind();
    ISmartPtr<Graphics::IBitmapDataEx> bitmap =
        OS::CSystemTools::Instance()->GetWICLibrary()->DecodeStream(stream, nullptr);
    if (!bitmap) ThrowEngineError(ErrorInvalidFormat);
    image->ReplaceRaster(bitmap.Get(), kCompressionFlate, 0);
  }
  if (m_imageDedup) m_imageCache[digest] = target;
  return held;
}

ISmartPtr<IRefObject> CDocProps::CreateForm(double width, double height) {
  if (!(width > 1) || !(height > 1)) ThrowEngineError(ErrorInvalidParam);
  IDOMService* dom = GetTrailer()->GetDOM();
  CXOForm* form = CreateFormXObject(dom, tq_rect(0, 0, width, height));
  return ISmartPtr<IRefObject>(form->AsRefObject());
}

ISmartPtr<IRefObject> CDocProps::CreateFormFromImage(IRefObject* image) {
  auto* object = dynamic_cast<IDocObject*>(image);
  auto* raster = dynamic_cast<IRasterImage*>(image);
  if (!object || !raster || !object->GetDictionary()) ThrowEngineError(ErrorInvalidParam);
  IDOMService* dom = GetTrailer()->GetDOM();
  if (object->GetDictionary()->GetDOM() != dom) ThrowEngineError(ErrorInvalidUse);
  const double width = raster->GetWidth();
  const double height = raster->GetHeight();
  CXOForm* form = CreateFormXObject(dom, tq_rect(0, 0, width, height));
  ISmartPtr<IRefObject> held(form->AsRefObject());
  // The form's own resource set, which names the image.
  IDictionary* stream = form->GetDictionary();
  stream->Set("Resources", stream->GetObjectFactory()->CreateDictionary(nullptr, false));
  auto* content = static_cast<Content::CContentStream*>(form->GetContentStream());
  ISmartPtr<Content::CPDFGraphics> graphics =
      MakeRef<Content::CPDFGraphics>(form->GetResources(true), content);
  // The image's unit square, stretched to one unit per pixel.
  const tq_matrix scale(width, 0, 0, height, 0, 0);
  graphics->DrawXObject(image, &scale, nullptr, true);
  content->SetModified();
  form->Flush();
  return held;
}

ISmartPtr<IRefObject> CDocProps::CreateFormFromBitmapFrame(IImageDocument* source, uint32_t frame,
                                                           int32_t compression, int32_t quality) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = source->GetImage();
  // Each step follows one link, so a chain that ends early ends the walk there.
  for (uint32_t i = 0; i < frame && bitmap; ++i) bitmap = bitmap->GetNextFrame();
  if (!bitmap) ThrowEngineError(ErrorOutOfRange);
  ISmartPtr<IRefObject> image = CreateImage(bitmap.Get(), compression, quality);
  return CreateFormFromImage(image.Get());
}

ISmartPtr<IRefObject> CDocProps::GetImages(bool withAnnotations) {
  return ISmartPtr<IRefObject>::Adopt(GetPageTree()->GetImages(nullptr, withAnnotations));
}

ISmartPtr<IRefObject> CDocProps::CreateTableAppearance(IRefObject* table, double, double, uint32_t) {
  if (!table) ThrowEngineError(ErrorInvalidParam);
  ThrowEngineError(ErrorNotImplemented);
}

ISmartPtr<IRefObject> CDocProps::ImportPage(IBaseDocument* document, uint32_t pageIndex) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Viewer::IViewableDocument> viewable =
      ISmartPtr<Viewer::IViewableDocument>::Adopt(document->CreateViewable());
  if (!viewable) ThrowEngineError(ErrorInvalidUse);
  if (pageIndex >= viewable->GetPageCount()) return nullptr;
  // The page reaches PDF through its document's own combiner, so that every document kind
  // comes in the same way; the PDF page is then made a form of this document.
  ISmartPtr<CDoc> scratch = CDoc::CreateNew();
  scratch->BeginCombine(document, 0);
  scratch->CombinePage(pageIndex, 0, 0);
  scratch->EndCombine();
  IPagesEx* pages = scratch->GetPages();
  if (!pages || pages->GetCount() == 0) ThrowEngineError(ErrorInvalidFormat);
  CPage* page = CPage::FromDictionary(pages->GetPageDictionaries()[0]);
  if (!page) ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<IXOFormEx> form = ISmartPtr<IXOFormEx>::Adopt(page->MakeFormXObject(GetTrailer()->GetDOM(), false));
  return ISmartPtr<IRefObject>(static_cast<IRefObject*>(form.Get()));
}

ISmartPtr<IRefObject> CDocProps::CreateFormFromRichContent(::TQ::Content::IRichContent* content) {
  if (!content) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IXOFormEx> form = RichObjectToFormXObject(GetTrailer()->GetDOM(), content);
  // Content laid out at another resolution than 72 units per inch shows at its size in points;
  // a content that names no resolution is taken at 72.
  const int32_t resolution = content->GetResolution();
  if (resolution > 0 && resolution != 72) {
    const double scale = 72.0 / resolution;
    auto* object = dynamic_cast<IDocObject*>(static_cast<IRefObject*>(form.Get()));
    IDictionary* stream = object ? object->GetDictionary() : nullptr;
    if (!stream) ThrowEngineError(ErrorInvalidFormat);
    IObjectFactory* factory = stream->GetObjectFactory();
    IArray* matrix = factory->CreateArray(false);
    for (double value : {scale, 0.0, 0.0, scale, 0.0, 0.0})
      matrix->Add(factory->CreateNumeric(value, true, false));
    stream->Set("Matrix", matrix);
  }
  return ISmartPtr<IRefObject>(static_cast<IRefObject*>(form.Get()));
}

ISmartPtr<IRefObject> CDocProps::ImportInk(IStream* stream, uint32_t) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Graphics::IInkImageEx> ink = CApp::Instance()->GetFactory()->CreateInkImage(stream);
  if (!ink) ThrowEngineError(ErrorInvalidFormat);
  return InkToForm(ink.Get());
}

ISmartPtr<IRefObject> CDocProps::InkToForm(Graphics::IInkImageEx* ink) {
  if (!ink) ThrowEngineError(ErrorInvalidParam);
  const uint32_t resolution = ink->GetResolution();
  tq_rect bounds;
  ink->GetBounds(bounds);
  // A drawing without its own extent is as large as its strokes.
  if (!(bounds.width > 0 && bounds.height > 0) && !ink->GetStrokeBounds(bounds)) ThrowEngineError(ErrorInvalidFormat);
  if (resolution == 0 || !(bounds.width > 0 && bounds.height > 0)) ThrowEngineError(ErrorInvalidFormat);
  const double scale = 72.0 / resolution;
  tq_vector<InkStroke> strokes(ink->GetStrokeCount());
  for (uint32_t i = 0; i < strokes.size(); ++i) {
    Graphics::IInkLineSegmentEx* segment = ink->GetStroke(i);
    InkStroke& stroke = strokes[i];
    stroke.points.resize(segment->GetPointCount());
    for (uint32_t k = 0; k < stroke.points.size(); ++k) segment->GetPoint(k, stroke.points[k]);
    segment->GetMatrix(stroke.matrix);
    stroke.penWidth = segment->GetWidth() * 2540.0 / resolution;
    // Strokes are drawn in 2540 units per inch: points of another resolution are scaled first.
    if (resolution != 2540) stroke.matrix.Scale(2540.0 / resolution, 2540.0 / resolution, true);
    segment->GetColor(stroke.colour);
  }
  IDOMService* dom = GetTrailer()->GetDOM();
  // The drawing's box in points; ink runs downwards, so the form turns it upright.
  const tq_rect box(bounds.x * scale, bounds.y * scale, bounds.width * scale, bounds.height * scale);
  CXOForm* form = CreateFormXObject(dom, box);
  ISmartPtr<IRefObject> held(form->AsRefObject());
  IDictionary* stream = form->GetDictionary();
  IObjectFactory* factory = stream->GetObjectFactory();
  stream->Set("Resources", factory->CreateDictionary(nullptr, false));
  IArray* matrix = factory->CreateArray(false);
  for (double value : {1.0, 0.0, 0.0, -1.0, 0.0, 2 * box.y + box.height})
    matrix->Add(factory->CreateNumeric(value, true, false));
  stream->Set("Matrix", matrix);
  auto* content = static_cast<Content::CContentStream*>(form->GetContentStream());
  ISmartPtr<Content::CPDFGraphics> graphics = MakeRef<Content::CPDFGraphics>(form->GetResources(true), content);
  DrawInkStrokes(strokes, graphics.Get());
  content->SetModified();
  form->Flush();
  return held;
}

ISmartPtr<IRefObject> CDocProps::ImportMathML(IStream* stream, uint32_t options) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // The packaged MathML DTD serves the entities and default attributes formulas rely on.
  XML::Document document;
  document.SetOptions(XML::XmlMathML3Dtd);
  document.Load(stream, false);
  return ImportMathML(document.GetRoot(), options);
}

ISmartPtr<IRefObject> CDocProps::ImportMathML(const XML::Node* root, uint32_t) {
  if (!root) ThrowEngineError(ErrorInvalidParam);
  ::TQ::Content::CRCHolder holder;
  ISmartPtr<::TQ::Content::IRichContentEx> page = holder.AddPage(0, 0, 0);
  ::TQ::Content::IRichObject* group =
      page->GetRootCollection()->CreateObject(0, ::TQ::Content::RichObjectGroup);
  ::TQ::Content::ITextStyle* style = page->CreateTextStyle(nullptr);
  style->SetFontByName(Math::MathLayout::kMathFamily, 12, 400, false, 5);
  ColorRecord black{};
  black.tag = ColorTagRGBFloat;
  style->SetFillColor(black);
  Math::MathLayout layout;
  layout.Init(root);
  if (!layout.Layout(group, style, nullptr, 72)) {
    layout.Clear();
    ThrowEngineError(ErrorInvalidFormat);
  }
  tq_rect box = layout.GetLayoutRect();
  layout.Clear();
  // The form's origin is the formula's baseline at its left edge: its box reaches the ascent
  // above and the descent below, at least one unit each way so that an empty formula still
  // has a box.
  const double ascent = std::max(-box.y, 0.0);
  const double descent = std::max(box.y + box.height, 0.0);
  const double width = std::max(box.width, 1.0);
  const double height = std::max(ascent + descent, 1.0);
  group->SetMatrix(tq_matrix::MakeTranslate(-box.x, height - descent - descent));
  page->SetPageBox(width, height, 0, -descent);
  ISmartPtr<IXOFormEx> form = RichObjectToFormXObject(GetTrailer()->GetDOM(), page.Get());
  return ISmartPtr<IRefObject>(static_cast<IRefObject*>(form.Get()));
}

ISmartPtr<IRefObject> CDocProps::ImportDXF(IStream* stream, uint32_t resolution) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStream> held(stream);
  IDictionary* trailer = GetTrailer();
  IStreamObject* form = RunDXFImport(trailer->GetObjectFactory(), trailer->GetDOM(), stream, resolution);
  return ISmartPtr<IRefObject>(GetXObject(form));
}

bool CDocProps::EmbedFontsWithOption(uint32_t option) {
  // With the option every font the pages use is embedded, also those the application has.
  CFontEmbedder embedder(GetCatalog()->GetDOM());
  return embedder.RunWithOption(option != 0);
}

bool CDocProps::EmbedFonts() {
  CFontEmbedder embedder(GetCatalog()->GetDOM());
  return embedder.RunWithOption(false);
}

ISmartPtr<CFont> CDocProps::CreateFontByName(const char16_t* name, int32_t weight, bool italic,
                                             int32_t charset, bool composite) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  // Fonts made by name are found again by name, style and kind, so that a document asks for
  // each once; the standard 14 serve their names where a simple font is asked for.
  CFont* font = GetTrailer()->GetDOM()->CreateStandardFont(name, charset, weight, italic ? 1 : 0, composite,
                                                           false, true, true);
  return ISmartPtr<CFont>(font);
}

ISmartPtr<CFont> CDocProps::CreateFont(IStream* stream, uint32_t options) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStream> holder(stream);
  holder->Rewind();
  ISmartPtr<IFontFile> program = CreateFontFile(holder, 0, nullptr, 1);
  if (!program || !program->IsValid()) return nullptr;
  CFont* font = GetTrailer()->GetDOM()->CreateCIDFont(program.Get(), true, static_cast<int32_t>(options),
                                                      nullptr, true, false, false);
  return ISmartPtr<CFont>(font);
}

ISmartPtr<IRefObject> CDocProps::GetFonts(bool withAnnotations) {
  // One walk over the pages and then the form's default resources: a font both use is listed
  // once, where the pages reach it.
  const tq_vector<IDictionary*>& pages = GetPageTree()->GetPageDictionaries();
  ISmartPtr<CFonts> fonts = MakeRef<CFonts>();
  {
    CResourceWalker walker(fonts.Get(), 63);
    walker.WalkPages(std::span<IDictionary* const>(pages.data(), pages.size()), withAnnotations);
    IDictionary* form = GetCatalog()->GetDictionary("AcroForm");
    if (IDictionary* defaults = form ? form->GetDictionary("DR") : nullptr) walker.WalkResources(defaults);
  }
  return ISmartPtr<IRefObject>(static_cast<IFonts*>(fonts.Get()));
}

ISmartPtr<IRefObject> CDocProps::CreateFileSpec() {
  IObjectFactory* factory = GetCatalog()->GetObjectFactory();
  IDictionary* spec = factory->CreateDictionary(nullptr, false);
  spec->Set("Type", factory->CreateName("Filespec", false, false));
  ISmartPtr<CFileRef> file = GetOrCreateFileRef(spec);
  return ISmartPtr<IRefObject>(static_cast<IPortfolioFile*>(file.Get()));
}

}  // namespace PDF
}  // namespace TQ
