/*
 * Puts the public resource, font and image objects on top of the engine's package registry: names,
 * streams and content types are checked and converted on the way in, and engine parts are wrapped
 * on the way out. The wrapping functions near the top turn a null part into a null result, which
 * is how a failed lookup reaches the caller. Font and image wrappers capture the package's
 * registry when they are built and compare it again before each read, so they must be made right
 * after the part is obtained. The samples at the end build a small package in memory and go
 * through the same wrapping functions.
 */
#include "engine/winrt/xps/resources_impl.h"

#include <iterator>
#include <set>
#include <string_view>
#include <utility>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/xps/documents.h"
#include "engine/xps/font_part.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/xps_image.h"
#include "tq/uwp/graphics/bitmap_data.h"

namespace TQ::UWP::XPS {

namespace {

Platform::HString ToPlatform(const WString& text) { return Platform::HString(text.data(), text.size()); }

// The three tests rely on their order, each needing the one before it. The returned pointer is
// borrowed, so the public stream must outlive its use.
IStream* UsableStream(SequentialStream* stream) {
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  return stream->GetEngineStream();
}

// Both an empty and an unrecognised content type raise here, so the registry is never asked to add
// a part with ImageTypeNone.
int32_t ImageTypeOf(const Platform::HString& contentType) {
  if (contentType.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  const int32_t type = ::TQ::XPS::ImageTypeOfContentType(OPC::OpcNarrow(contentType.Data()).c_str());
  if (type == ::TQ::XPS::ImageTypeNone) ThrowEngineError(ErrorInvalidParam);
  return type;
}

// A font's cache key is its part name, followed by "#" and a face index where one was asked for;
// "#" never occurs in a part name.
std::string_view PartNameOfKey(const AString& key) {
  // "/Resources/a.ttf#1" gives "/Resources/a.ttf"; without a "#", find returns npos and substr
  // keeps the whole key. The result points into the key's own characters, so the key must outlive
  // it.
  const std::string_view view(key);
  return view.substr(0, view.find('#'));
}

// The font part names of the registry, each once, in name order.
std::set<std::string_view, ZIP::CArchiveNameLess> FontNames(::TQ::XPS::CPackageResources* registry,
                                                            tq_vector<AString>& keys) {
  // The set holds views into the strings of keys, which is why the caller supplies the vector and
  // must keep it unchanged while using the set.
  const uint32_t count = registry->GetFontCount();
  keys.reserve(count);
  for (uint32_t i = 0; i < count; ++i) keys.push_back(OPC::OpcNarrow(registry->GetFontName(i).c_str()));
  std::set<std::string_view, ZIP::CArchiveNameLess> names;
  // Views are taken only after the vector is full, since growing it could move the strings they
  // point into. Keys "/a.ttf", "/a.ttf#1" and "/b.ttf" leave two names.
  for (const AString& key : keys) names.insert(PartNameOfKey(key));
  return names;
}

// ErrorInvalidUse once the package has replaced `registry` or no longer holds the part.
void CheckCurrent(::TQ::XPS::CPackage* package, ::TQ::XPS::CPackageResources* registry, std::string_view key) {
  // The name test alone is not enough: newly opened content may hold a part of the same name.
  // Comparing addresses is reliable because the wrapper's reference keeps the old registry alive,
  // so its address cannot be reused.
  if (package->GetResources() != registry) ThrowEngineError(ErrorInvalidUse);
  // The temporary key lives until the end of this declaration, just long enough for name to be
  // built from the view into it. Keeping that view in a variable of its own would leave it
  // dangling.
  const AString name(PartNameOfKey(AString(key)));
  if (!package->GetOPCPackage()->HasPart(name.c_str())) ThrowEngineError(ErrorInvalidUse);
}

}  // namespace

Platform::CRuntimePtr<Resources> MakeResources(ISmartPtr<::TQ::XPS::CPackage> package) {
  if (!package) return nullptr;
  return Resources::FromImpl(std::make_unique<Impl::CResources>(std::move(package)));
}

Platform::CRuntimePtr<Image> WrapImage(ISmartPtr<::TQ::XPS::CPackage> package, ISmartPtr<::TQ::XPS::CImage> image) {
  if (!package || !image) return nullptr;
  return Image::FromImpl(std::make_unique<Impl::CImage>(std::move(package), std::move(image)));
}

Platform::CRuntimePtr<Font> WrapFont(ISmartPtr<::TQ::XPS::CPackage> package, ISmartPtr<::TQ::XPS::CFontPart> font) {
  if (!package || !font) return nullptr;
  return Font::FromImpl(std::make_unique<Impl::CFont>(std::move(package), std::move(font)));
}

namespace Impl {

// ---- Resources ----

CResources::CResources(ISmartPtr<::TQ::XPS::CPackage> package) : m_package(std::move(package)) {}
// Defined here, where the engine package type is complete; the header only forward-declares it.
CResources::~CResources() = default;

::TQ::XPS::CPackageResources* CResources::Registry() const { return m_package->GetResources(); }

void CResources::Collect(bool clear) { Registry()->Refresh(clear); }

uint32_t CResources::GetImageCount() const { return Registry()->GetImageCount(); }

Platform::HString CResources::GetImageName(uint32_t index) const {
  return ToPlatform(Registry()->GetImageName(index));
}

// An empty name is an error, while a name the registry does not find comes back as null through
// WrapImage.
Platform::CRuntimePtr<Image> CResources::GetImage(const Platform::HString& name) {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  ::TQ::XPS::CImage* image = Registry()->FindImage(name.Data());
  return WrapImage(m_package, ISmartPtr<::TQ::XPS::CImage>(image));
}

Platform::CRuntimePtr<Image> CResources::AddImageFromStream(SequentialStream* data,
                                                            const Platform::HString& contentType) {
  // The stream and the content type are both checked before the registry is called, so a rejected
  // argument adds no part.
  IStream* stream = UsableStream(data);
  const int32_t type = ImageTypeOf(contentType);
  return WrapImage(m_package, Registry()->AddImageData(stream, type, nullptr));
}

Platform::CRuntimePtr<Image> CResources::AddImageFromBitmap(Graphics::BitmapData* bitmap,
                                                            const Platform::HString& contentType) {
  ::TQ::Graphics::IBitmapDataEx* engine = Graphics::EngineBitmapOf(bitmap);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  const int32_t type = ImageTypeOf(contentType);
  return WrapImage(m_package, Registry()->AddBitmap(engine, type, nullptr));
}

uint32_t CResources::GetFontCount() const {
  tq_vector<AString> keys;
  return static_cast<uint32_t>(FontNames(Registry(), keys).size());
}

// The index counts distinct part names, not registry entries: with three keys for two parts, index
// 2 is already out of range. The set is rebuilt on each call, so adding a font can shift the
// indexes of others.
Platform::HString CResources::GetFontName(uint32_t index) const {
  tq_vector<AString> keys;
  const auto names = FontNames(Registry(), keys);
  if (index >= names.size()) ThrowEngineError(ErrorOutOfRange);
  auto it = names.begin();
  std::advance(it, index);
  // The view may end in the middle of a longer key, before "#1" for instance, so it is copied to
  // get a terminated string of just the part name.
  return ToPlatform(OPC::OpcWide(AString(*it).c_str()));
}

Platform::CRuntimePtr<Font> CResources::GetFont(const Platform::HString& name) {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return WrapFont(m_package, ISmartPtr<::TQ::XPS::CFontPart>(Registry()->FindFont(name.Data())));
}

Platform::CRuntimePtr<Font> CResources::AddFontByName(const Platform::HString& family, int32_t weight, int32_t style,
                                                      int32_t stretch, const Platform::HString&) {
  if (family.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return WrapFont(m_package, Registry()->AddSystemFont(family.Data(), static_cast<uint32_t>(weight),
                                                       static_cast<uint32_t>(style),
                                                       static_cast<uint32_t>(stretch), nullptr));
}

Platform::CRuntimePtr<Font> CResources::AddFontFromStream(SequentialStream* data, const Platform::HString& name) {
  IStream* stream = UsableStream(data);
  // An empty name is passed as a null pointer, leaving the registry to choose the part name.
  return WrapFont(m_package, Registry()->AddFontData(stream, name.IsEmpty() ? nullptr : name.Data()));
}

// ---- Font ----

CFont::CFont(ISmartPtr<::TQ::XPS::CPackage> package, ISmartPtr<::TQ::XPS::CFontPart> font)
    : m_package(std::move(package)), m_font(std::move(font)) {
  // Read through m_package because the package parameter has already been moved from.
  m_registry = ISmartPtr<::TQ::XPS::CPackageResources>(m_package->GetResources());
}
CFont::~CFont() = default;

::TQ::XPS::CFontPart* CFont::Checked() const {
  // m_font keeps the engine object alive even after the package has dropped the part, so its name
  // can still be read for the check.
  CheckCurrent(m_package.Get(), m_registry.Get(), m_font->GetName());
  return m_font.Get();
}

Platform::HString CFont::GetName() const {
  // Checked first, so a stale font raises ErrorInvalidUse like the other getters, and only a
  // current one reaches ErrorNotImplemented.
  Checked();
  ThrowEngineError(ErrorNotImplemented);
}

Platform::HString CFont::GetFamilyName() const { return ToPlatform(Checked()->GetFamilyName()); }
int32_t CFont::GetWeight() const { return Checked()->GetWeight(); }
int32_t CFont::GetStretch() const { return Checked()->GetStretch(); }
bool CFont::GetIsItalic() const { return Checked()->IsItalic(); }

// ---- Image ----

CImage::CImage(ISmartPtr<::TQ::XPS::CPackage> package, ISmartPtr<::TQ::XPS::CImage> image)
    : m_package(std::move(package)), m_image(std::move(image)) {
  m_registry = ISmartPtr<::TQ::XPS::CPackageResources>(m_package->GetResources());
}
CImage::~CImage() = default;

::TQ::XPS::CImage* CImage::Checked() const {
  CheckCurrent(m_package.Get(), m_registry.Get(), m_image->GetName());
  return m_image.Get();
}

uint32_t CImage::GetWidth() const { return Checked()->GetWidth(); }
uint32_t CImage::GetHeight() const { return Checked()->GetHeight(); }
int32_t CImage::GetFormat() const { return Checked()->GetImageType(); }
int32_t CImage::GetPixelFormat() const { return static_cast<int32_t>(Checked()->GetPixelFormat()); }

Platform::CRuntimePtr<Graphics::BitmapData> CImage::GetBitmap() const {
  ::TQ::XPS::CImage* image = Checked();
  // The stale check stays outside the try. Wrapping is inside it, so running out of memory there
  // also gives null.
  try {
    return Graphics::WrapBitmap(image->GetBitmap());
  } catch (const CException& e) {
    // Data that does not decode, or an image past the pixel limit, gives no bitmap.
    if (e.GetCode() == ErrorInvalidFormat || e.GetCode() == ErrorOutOfMemory) return nullptr;
    // Other engine errors go on to the caller unchanged.
    throw;
  }
}

// ---- sweep samples ----

namespace {

// A 2 x 1 RGB PNG: one green pixel and one blue.
constexpr uint8_t kSamplePng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00,
    0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0x00, 0x04, 0xff, 0x01, 0x07, 0x00, 0x01, 0xff,
    0xe2, 0x23, 0x9e, 0x59, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

ISmartPtr<IStream> BytesStream(const void* data, uint32_t size) {
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  stream->Write(data, size);
  // Writing leaves the position at the end; without the rewind a reader would find no data.
  stream->Rewind();
  // The returned pointer takes its own reference before the local one is released.
  return ISmartPtr<IStream>(stream.Get());
}

ISmartPtr<::TQ::XPS::CPackage> SamplePackageWithParts() {
  auto package = MakeRef<::TQ::XPS::CPackage>();
  package->OpenDocumentSequence()->AddDocument()->AppendPage();
  ::TQ::XPS::CPackageResources* registry = package->GetResources();
  registry->AddImageData(BytesStream(kSamplePng, sizeof kSamplePng).Get(), ::TQ::XPS::ImageTypePNG, nullptr);
  // Not a font program: the font reads as an unnamed regular face.
  const char junk[] = "not a font program";
  // sizeof counts the terminating zero, so 19 bytes are stored for the 18 characters. The stream
  // is a temporary that lasts until the call returns.
  registry->AddFontData(BytesStream(junk, sizeof junk).Get(), u"/Resources/sample.ttf");
  return package;
}

}  // namespace

Platform::CRuntimePtr<Resources> SampleResources() { return MakeResources(SamplePackageWithParts()); }

Platform::CRuntimePtr<Font> SampleFont() {
  ISmartPtr<::TQ::XPS::CPackage> package = SamplePackageWithParts();
  // The name must match the one given in SamplePackageWithParts, or the lookup finds nothing and
  // the sample is null.
  ISmartPtr<::TQ::XPS::CFontPart> font(package->GetResources()->FindFont(u"/Resources/sample.ttf"));
  return WrapFont(package, font);
}

Platform::CRuntimePtr<Image> SampleImage() {
  ISmartPtr<::TQ::XPS::CPackage> package = SamplePackageWithParts();
  ::TQ::XPS::CPackageResources* registry = package->GetResources();
  // The registry chose the image's part name, so it is asked for; index 0 is the only image in
  // this new package.
  ISmartPtr<::TQ::XPS::CImage> image(registry->FindImage(registry->GetImageName(0).c_str()));
  return WrapImage(package, image);
}

}  // namespace Impl
}  // namespace TQ::UWP::XPS
