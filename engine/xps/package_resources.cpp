/*
 * Keeps a registry of a package's fonts, images, colour profiles and resource dictionaries, so
 * that repeated requests share one object. A lookup turns the name into an absolute one, which is
 * the map key, opens the part on a miss and caches the wrapper; names and parts that do not fit
 * give null. The Add calls settle a free name, record the content type, then store the stream, in
 * that order. Parts are reached through m_package, which Detach clears when the container goes
 * away. New brushes go into one shared dictionary part, opened or created on demand.
 */
#include "engine/xps/package_resources.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/d2d/font_collection.h"
#include "engine/os/system_tools.h"
#include "engine/xps/color_transformer.h"
#include "engine/xps/font_part.h"
#include "engine/xps/package.h"
#include "engine/xps/part_names.h"
#include "engine/xps/xps_image.h"

namespace TQ::XPS {

namespace {

struct ImageKind {
  int32_t type;
  const char* extension;
  const char* contentType;
  // Whether the package deflates the part. JPEG, PNG and JPEG XR data is compressed already and
  // would hardly shrink.
  bool compress;
};

constexpr ImageKind kImageKinds[] = {
    {ImageTypeJPEG, "jpg", "image/jpeg", false},
    {ImageTypePNG, "png", "image/png", false},
    {ImageTypeTIFF, "tif", "image/tiff", true},
    {ImageTypeJPEGXR, "wdp", "image/vnd.ms-photo", false},
};

const ImageKind* FindImageKind(int32_t type) {
  for (const ImageKind& kind : kImageKinds)
    if (kind.type == type) return &kind;
  return nullptr;
}

AString WithSlash(AString name) {
  if (!name.empty() && name.front() == '/') return name;
  AString absolute("/");
  absolute += name;
  return absolute;
}

// Walks the map to the index, so an index is good only until an entry is added or removed. The
// result is the map key, which for a font may end in a face suffix such as "#2".
template <typename Map>
WString NameAt(const Map& map, uint32_t index) {
  if (index >= map.size()) ThrowEngineError(ErrorOutOfRange);
  auto it = map.begin();
  std::advance(it, index);
  return OPC::OpcWide(it->first.c_str());
}

}  // namespace

CPackageResources::CPackageResources(CPackage* package) : m_package(package) {}

CPackageResources::~CPackageResources() = default;

// Holders of the registry may outlive the package. From here on GetOPC gives null, which lookups
// answer with null and additions with ErrorInvalidParam.
void CPackageResources::Detach() {
  Refresh(true);
  m_collection.Reset();
  m_sharedDictionary.Reset();
  m_systemFonts.clear();
  m_package = nullptr;
}

OPC::Package* CPackageResources::GetOPC() const { return m_package ? m_package->GetOPCPackage() : nullptr; }

// Packs a style into one number: weight / 50 in bits 0 to 7, stretch in bits 8 to 11, style in
// bits 12 and 13. Weight 400, style 2, stretch 5 give 0x8 | 0x500 | 0x2000 = 0x2508. Weights 400
// and 449 share a key. WriteSystemFontFile receives the same packing, so the two have to agree.
uint32_t CPackageResources::StyleKey(uint32_t weight, uint32_t style, uint32_t stretch) {
  return ((weight / 50) & 0xFF) | ((stretch & 15) << 8) | ((style & 3) << 12);
}

// "Resources/a.png" and "/Resources/a.png" both end up as the second form, so they meet at one
// cache entry.
bool CPackageResources::ReadName(const char* name, AString& normalized) const {
  if (!name || !NormalizePartName(name, normalized)) return false;
  normalized = WithSlash(std::move(normalized));
  return true;
}

// For names given to the Add calls: a bad one raises here, where a lookup would answer null.
AString CPackageResources::CallerName(const char16_t* name) const {
  AString normalized;
  if (!name || !ReadName(OPC::OpcNarrow(name).c_str(), normalized)) ThrowEngineError(ErrorInvalidParam);
  return normalized;
}

// XML parts are refused, so markup is never wrapped as a font, an image or a profile.
ISmartPtr<OPC::Part> CPackageResources::OpenDataPart(const char* name) {
  OPC::Package* opc = GetOPC();
  ISmartPtr<OPC::Part> part = opc ? opc->OpenPart(name) : nullptr;
  if (!part || part->IsXml()) return nullptr;
  return part;
}

bool CPackageResources::Resolve(const char* basePart, const char* uri, AString& partName) {
  partName.clear();
  if (!uri || !*uri) return false;
  AString folder(basePart ? basePart : "");
  // The folder is the base part up to its last slash: "/Documents/1/Pages/1.fpage" gives
  // "/Documents/1/Pages/". A base without a slash, or a null one, gives the root "/".
  folder = WithSlash(folder.substr(0, folder.rfind('/') == AString::npos ? 0 : folder.rfind('/') + 1));
  AString resolved;
  if (!TryResolvePartName(folder.c_str(), uri, resolved)) return false;
  partName = WithSlash(std::move(resolved));
  return true;
}

CXPSFont* CPackageResources::GetFont(const char* partName, uint32_t faceIndex) {
  AString name;
  if (!ReadName(partName, name)) return nullptr;
  AString key = name;
  // Face 0 uses the plain part name and face 2 adds "#2". UINT32_MAX, which FindFont and OnPart
  // pass, is written as "#-1".
  if (faceIndex != 0) key += "#" + AString(std::to_string(static_cast<int32_t>(faceIndex)).c_str());
  if (auto found = m_fonts.find(key); found != m_fonts.end()) return found->second.Get();
  ISmartPtr<OPC::Part> part = OpenDataPart(name.c_str());
  if (!part) return nullptr;
  // An index that is negative as a signed number opens face 0, but under its own key, apart from
  // the entry for face 0.
  const uint32_t face = static_cast<int32_t>(faceIndex) < 0 ? 0 : faceIndex;
  auto font = MakeRef<CFontPart>(part.Get(), key, GetOPC()->GetContentType(name.c_str()), face);
  // The plain pointer is taken before the move empties `font`; the map then holds the reference
  // and the caller gets none.
  CFontPart* result = font.Get();
  m_fonts[key] = std::move(font);
  return result;
}

// Adopt takes over the reference that CreateFontCollection returns. Without the library the result
// is null and the next call tries again.
OS::ICustomFontCollection* CPackageResources::GetFontCollection() {
  if (m_collection || !m_package) return m_collection.Get();
  if (OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary())
    m_collection = ISmartPtr<OS::ICustomFontCollection>::Adopt(library->CreateFontCollection());
  return m_collection.Get();
}

CImage* CPackageResources::GetImage(const char* partName) {
  AString name;
  if (!ReadName(partName, name)) return nullptr;
  if (auto found = m_images.find(name); found != m_images.end()) return found->second.Get();
  ISmartPtr<OPC::Part> part = OpenDataPart(name.c_str());
  if (!part) return nullptr;
  auto image = MakeRef<CImage>(part.Get(), name, GetOPC()->GetContentType(name.c_str()));
  CImage* result = image.Get();
  m_images[name] = std::move(image);
  return result;
}

CColorTansformer* CPackageResources::GetColorTransformer(const char* partName) {
  AString name;
  if (!ReadName(partName, name)) return nullptr;
  if (auto found = m_profiles.find(name); found != m_profiles.end()) return found->second.Get();
  ISmartPtr<OPC::Part> part = OpenDataPart(name.c_str());
  if (!part) return nullptr;
  auto profile = MakeRef<CColorTansformer>(part.Get(), OPC::OpcWide(name.c_str()));
  CColorTansformer* result = profile.Get();
  m_profiles[name] = std::move(profile);
  return result;
}

XML::Node* CPackageResources::GetResourceDictionary(const char* partName) {
  AString name;
  if (!m_package || !ReadName(partName, name)) return nullptr;
  // The cached part owns the parsed document, so the returned root stays valid only while the
  // entry is in the map.
  if (auto found = m_dictionaries.find(name); found != m_dictionaries.end())
    return found->second->GetDocument()->GetRoot();
  ISmartPtr<OPC::Part> part = m_package->OpenPart(name.c_str());
  if (!part || !part->IsXml()) return nullptr;
  try {
    OPC::XmlPart* xml = m_package->ReadMarkup(part.Get());
    XML::Node* root = xml->GetDocument()->GetRoot();
    if (!root) return nullptr;
    // Only a dictionary with a root is cached; one that fails is read again at the next request.
    m_dictionaries[name] = ISmartPtr<OPC::XmlPart>(xml);
    return root;
  } catch (const CException&) {
    // A dictionary that does not read adds nothing; the page goes on without it.
    return nullptr;
  }
}

// Clearing only empties the maps. Otherwise each part is passed to OnPart, which opens the fonts
// and images not yet cached; entries already there stay as they are, and profiles and dictionaries
// wait for their first request.
void CPackageResources::Refresh(bool clear) {
  if (clear) {
    m_fonts.clear();
    m_images.clear();
    m_profiles.clear();
    m_dictionaries.clear();
    return;
  }
  if (OPC::Package* opc = GetOPC()) opc->EnumParts(this);
}

// The content type, not the extension, decides what a part is. The result is true for skipped
// parts as well, so one of them does not cut the enumeration short.
bool CPackageResources::OnPart(const char* name) {
  OPC::Package* opc = GetOPC();
  if (!name || !opc) return true;
  const AString type = opc->GetContentType(name);
  if (type.empty()) return true;
  const AString full = WithSlash(AString(name));
  if (type == kFontContentType || type == kObfuscatedFontContentType) {
    // The same index as in FindFont, so that a later FindFont hits this entry.
    GetFont(full.c_str(), UINT32_MAX);
  } else if (ImageTypeOfContentType(type.c_str()) != ImageTypeNone) {
    GetImage(full.c_str());
  }
  return true;
}

WString CPackageResources::GetImageName(uint32_t index) const { return NameAt(m_images, index); }
WString CPackageResources::GetFontName(uint32_t index) const { return NameAt(m_fonts, index); }

CImage* CPackageResources::FindImage(const char16_t* name) {
  return name ? GetImage(OPC::OpcNarrow(name).c_str()) : nullptr;
}

// Drops the cached wrapper only. The part stays in the package, and the next GetImage wraps it
// anew.
void CPackageResources::ForgetImage(const char* partName) {
  AString name;
  if (ReadName(partName, name)) m_images.erase(name);
}

CFontPart* CPackageResources::FindFont(const char16_t* name) {
  // The cast holds because GetFont and AddFont put nothing but CFontPart objects into m_fonts.
  return name ? static_cast<CFontPart*>(GetFont(OPC::OpcNarrow(name).c_str(), UINT32_MAX)) : nullptr;
}

// Takes a folder, where Resolve takes the name of the part that holds the reference.
AString CPackageResources::ResolveReference(const char* baseFolder, const char* reference) {
  return WithSlash(ResolvePartName(baseFolder ? baseFolder : "/", reference));
}

bool CPackageResources::IsJpegImage(const char* name) {
  AString normalized;
  OPC::Package* opc = GetOPC();
  return opc && ReadName(name, normalized) && opc->GetContentType(normalized.c_str()) == "image/jpeg";
}

// Callers have checked that the container is there. A part whose type is already known keeps it.
void CPackageResources::RegisterDefault(const char* name, const char* extension, const char* contentType) {
  OPC::Package* opc = GetOPC();
  if (!opc->GetContentType(name).empty()) return;
  // A caller's name keeps its own extension: the entry must describe this part, whatever the
  // extension of its type.
  const AString own = GetExtension(GetFileName(name).c_str());
  if (own.size() >= 2 && own.substr(1) != extension)
    opc->AddContentType(own.substr(1).c_str(), contentType, true);
  else if (own.size() < 2)
    opc->AddContentType(name, contentType, false);
  else
    opc->AddContentType(extension, contentType, true);
}

AString CPackageResources::AddImage(IStream* stream, int32_t type, const char16_t* name) {
  OPC::Package* opc = GetOPC();
  const ImageKind* kind = FindImageKind(type);
  if (!stream || !opc || !kind) ThrowEngineError(ErrorInvalidParam);
  AString partName;
  if (name) {
    partName = CallerName(name);
  } else {
    const AString pattern = AString("/Resources/image_#.") + kind->extension;
    if (!opc->MakeUniquePartName(pattern.c_str(), partName)) ThrowEngineError(ErrorInvalidParam);
  }
  // A taken name fails before any content type is recorded for it.
  if (opc->HasPart(partName.c_str())) ThrowEngineError(ErrorInvalidParam);
  RegisterDefault(partName.c_str(), kind->extension, kind->contentType);
  // The caller may have left the stream at its end, as after writing it; the part must hold all of
  // it.
  stream->Rewind();
  ISmartPtr<OPC::Part> part = opc->AddPart(partName.c_str(), stream, kind->compress);
  // The type is read back from the package, because an entry that was there before wins over the
  // one in the table.
  m_images[partName] = MakeRef<CImage>(part.Get(), partName, opc->GetContentType(partName.c_str()));
  return partName;
}

ISmartPtr<CImage> CPackageResources::AddImageData(IStream* stream, int32_t type, const char16_t* name) {
  const AString partName = AddImage(stream, type, name);
  // AddImage has just cached the image, so this finds it without opening the part again.
  return ISmartPtr<CImage>(GetImage(partName.c_str()));
}

ISmartPtr<CImage> CPackageResources::AddBitmap(Graphics::IBitmapDataEx* bitmap, int32_t type,
                                               const char16_t* name) {
  // The type is checked before the encoding, so no work is done for one that AddImage would
  // refuse.
  if (!bitmap || !FindImageKind(type)) ThrowEngineError(ErrorInvalidParam);
  Graphics::CWICLibrary* library = OS::CSystemTools::Instance()->GetWICLibrary();
  if (!library) ThrowEngineError(ErrorLibrary);
  ISmartPtr<CSmartStream> encoded = CSmartStream::Create();
  if (library->EncodeBitmap(bitmap, encoded.Get(), type, 50) == 0) ThrowEngineError(ErrorInvalidFormat);
  return AddImageData(encoded.Get(), type, name);
}

AString CPackageResources::AddFont(IStream* stream, const char16_t* name) {
  OPC::Package* opc = GetOPC();
  if (!stream || !opc) ThrowEngineError(ErrorInvalidParam);
  AString partName;
  AString extension = "ttf";
  if (name) {
    partName = CallerName(name);
    const AString dotted = GetExtension(GetFileName(partName.c_str()).c_str());
    // A font name needs an extension, unlike an image name, because the content type is registered
    // by it.
    if (dotted.size() < 2) ThrowEngineError(ErrorInvalidParam);
    extension = dotted.substr(1);
  } else {
    partName = "/Resources/" + OS::CSystemTools::Instance()->CreateGuidText() + ".ttf";
  }
  if (opc->HasPart(partName.c_str())) ThrowEngineError(ErrorInvalidParam);
  // An extension that already names another type (a font stored as ".bin") gets an entry for
  // this part alone rather than retyping every part with that extension.
  const AString existing = opc->GetContentType(partName.c_str());
  if (existing.empty())
    opc->AddContentType(extension.c_str(), kFontContentType, true);
  else if (existing != kFontContentType)
    opc->AddContentType(partName.c_str(), kFontContentType, false);
  stream->Rewind();
  ISmartPtr<OPC::Part> part = opc->AddPart(partName.c_str(), stream, true);
  // Stored under the plain name, the key of face 0, so GetFont with index 0 returns this object.
  m_fonts[partName] = MakeRef<CFontPart>(part.Get(), partName, AString(kFontContentType), 0);
  return partName;
}

ISmartPtr<CFontPart> CPackageResources::AddFontData(IStream* stream, const char16_t* name) {
  const AString partName = AddFont(stream, name);
  // AddFont has just filled this entry, so the lookup adds no empty one.
  return m_fonts[partName];
}

ISmartPtr<CFontPart> CPackageResources::AddSystemFont(const char16_t* family, uint32_t weight, uint32_t style,
                                                      uint32_t stretch, const char16_t* partName) {
  if (!family || !*family) ThrowEngineError(ErrorInvalidParam);
  const uint32_t key = StyleKey(weight, style, stretch);
  for (const SystemFont& entry : m_systemFonts)
    if (entry.style == key && entry.family == family) return entry.font;
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  ISmartPtr<CSmartStream> data = CSmartStream::Create();
  // The order matters: the library is tested before it is called, and the size only after the font
  // was written. An unknown font therefore raises before any part is added.
  if (!library || !library->WriteSystemFontFile(family, key, data.Get(), nullptr) || data->GetSize() == 0)
    ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<CFontPart> font = AddFontData(data.Get(), partName);
  m_systemFonts.push_back(SystemFont{WString(family), key, font});
  return font;
}

// Opens the dictionary the package already has, or creates it. Here a dictionary that does not
// read raises, where GetResourceDictionary answers null, because callers are about to write into
// it.
OPC::XmlPart* CPackageResources::SharedDictionary() {
  if (m_sharedDictionary) return m_sharedDictionary.Get();
  OPC::Package* opc = GetOPC();
  if (!opc || !m_package) ThrowEngineError(ErrorInvalidFormat);
  if (opc->HasPart(kDictionaryPartName)) {
    ISmartPtr<OPC::Part> part = opc->OpenPart(kDictionaryPartName);
    if (!part || !part->IsXml()) ThrowEngineError(ErrorInvalidFormat);
    OPC::XmlPart* xml = m_package->ReadMarkup(part.Get());
    if (!xml->GetDocument()->GetRoot()) ThrowEngineError(ErrorInvalidFormat);
    m_sharedDictionary = ISmartPtr<OPC::XmlPart>(xml);
    return xml;
  }
  opc->AddContentType("dict", kDictionaryContentType, true);
  ISmartPtr<OPC::XmlPart> part = opc->CreateXmlPart(kDictionaryPartName);
  if (!part) ThrowEngineError(ErrorInvalidFormat);
  // The shared dictionary is written in the XPS names whatever the package's format.
  XML::Node* root = part->GetDocument()->CreateRoot(u"ResourceDictionary");
  root->SetAttribute(u"xmlns", GetFormatName(NameMarkup, FormatXPS));
  root->SetAttribute(u"xmlns:x", GetFormatName(NameResourceDictionaryKey, FormatXPS));
  m_sharedDictionary = part;
  return part.Get();
}

// An entry with the same key is emptied of its children and reused under its own element name, so
// `kind` matters only when a new one is appended.
XML::Node* CPackageResources::GetDictionaryEntry(const char16_t* key, int32_t kind) {
  if (!key) ThrowEngineError(ErrorInvalidParam);
  XML::Node* root = SharedDictionary()->GetDocument()->GetRoot();
  const std::u16string_view wanted(key);
  for (XML::Node* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    const char16_t* value = child->GetAttribute(u"x:Key");
    if (!value || std::u16string_view(value) != wanted) continue;
    while (XML::Node* inner = child->GetFirstChild()) child->RemoveChild(inner);
    child->SetAttribute(u"x:Key", key);
    return child;
  }
  const char16_t* element = kind == DictionaryLinearGradient   ? u"LinearGradientBrush"
                            : kind == DictionaryRadialGradient ? u"RadialGradientBrush"
                            : kind == DictionaryVisualBrush    ? u"VisualBrush"
                                                               : nullptr;
  // An unknown kind raises before anything is appended, so the dictionary gains no half-made
  // entry.
  if (!element) ThrowEngineError(ErrorInvalidParam);
  XML::Node* child = root->AppendChild(element, XML::XmlElement);
  child->SetAttribute(u"x:Key", key);
  return child;
}

WString CPackageResources::GetDictionaryPartName() const { return OPC::OpcWide(kDictionaryPartName); }

// Nothing is cached here: GetColorTransformer wraps the part when it is first asked for.
AString CPackageResources::AddColorProfile(IStream* stream) {
  OPC::Package* opc = GetOPC();
  if (!stream || !opc) ThrowEngineError(ErrorInvalidParam);
  AString partName;
  if (!opc->MakeUniquePartName("/Resources/color_profile_#.icc", partName))
    ThrowEngineError(ErrorInvalidParam);
  RegisterDefault(partName.c_str(), "icc", kColorProfileContentType);
  stream->Rewind();
  opc->AddPart(partName.c_str(), stream, true);
  return partName;
}

// One counter serves all bases and goes up on each call: with the counter at 3, "Brush" gives
// "Brush3", and "Image" after it "Image4". A null base gives the number alone.
WString CPackageResources::MakeUniqueKey(const char16_t* base) {
  WString key(base ? base : u"");
  const std::string number = std::to_string(m_keyCounter++);
  key.append(number.begin(), number.end());
  return key;
}

}  // namespace TQ::XPS
