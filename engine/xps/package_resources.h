#pragma once
// The registry of one XPS package's shared resource parts: fonts, images, colour profiles and
// resource dictionaries, each wrapped once and cached by part name (compared without ASCII case),
// and the writer's side: new image, font and profile parts with their names and content types,
// the shared resource dictionary, and unique dictionary keys.
//
// Every name goes through the packaging grammar (part_names.h) before anything is opened: a name
// read from a file that breaks it names no part, one given by a caller raises ErrorInvalidParam.
// References with a scheme or external targets are never opened.

#include <cstdint>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xps/resources.h"

namespace TQ {
class IStream;
namespace Graphics {
class IBitmapDataEx;
}
namespace OPC {
class Part;
class XmlPart;
}  // namespace OPC

namespace XPS {

class CFontPart;
class CPackage;

// Kinds of shared dictionary entries.
enum DictionaryEntryKind : int32_t {
  DictionaryLinearGradient = 2,
  DictionaryRadialGradient = 3,
  DictionaryVisualBrush = 5,
};

class CPackageResources final : public CRefCounter<CResources>, public OPC::IEnumParts {
 public:
  static constexpr char kDictionaryPartName[] = "/Resources/tq.dict";
  static constexpr char kDictionaryContentType[] = "application/vnd.ms-package.xps-resourcedictionary+xml";
  static constexpr char kColorProfileContentType[] = "application/vnd.ms-color.iccprofile";

  explicit CPackageResources(CPackage* package);
  // The package goes (or replaces its container): every later call finds no parts.
  void Detach();

  // The part name of `uri` against the folder of `basePart`; false for schemes, names outside the
  // grammar and empty URIs.
  bool Resolve(const char* basePart, const char* uri, AString& partName) override;
  // Cached under the name, followed by "#" and the face index (as a signed number) when not 0.
  CXPSFont* GetFont(const char* partName, uint32_t faceIndex) override;
  // One per registry, made on first use: each font part's program is read into it once for
  // every page that measures or draws with it.
  OS::ICustomFontCollection* GetFontCollection() override;
  CImage* GetImage(const char* partName) override;
  CColorTansformer* GetColorTransformer(const char* partName) override;
  XML::Node* GetResourceDictionary(const char* partName) override;

  // clear false: every font and image part of the package into the caches; clear true: empties
  // the font, image, profile and dictionary caches (the system fonts and the shared dictionary
  // stay).
  void Refresh(bool clear);
  uint32_t GetImageCount() const { return static_cast<uint32_t>(m_images.size()); }
  // ErrorOutOfRange past the count.
  WString GetImageName(uint32_t index) const;
  CImage* FindImage(const char16_t* name);
  // Drops the cached image of that part name (for a part about to be removed).
  void ForgetImage(const char* partName);
  // AddImage, then the image of the new part, with a reference for the caller.
  ISmartPtr<CImage> AddImageData(IStream* stream, int32_t type, const char16_t* name);
  // The bitmap encoded in the type's format at quality 50, then AddImageData.
  ISmartPtr<CImage> AddBitmap(Graphics::IBitmapDataEx* bitmap, int32_t type, const char16_t* name);
  uint32_t GetFontCount() const { return static_cast<uint32_t>(m_fonts.size()); }
  WString GetFontName(uint32_t index) const;
  CFontPart* FindFont(const char16_t* name);
  // The installed face nearest to the family and style, stored as a new font part once per
  // family and style key. ErrorInvalidParam without a family or when no such face is installed.
  ISmartPtr<CFontPart> AddSystemFont(const char16_t* family, uint32_t weight, uint32_t style,
                                     uint32_t stretch, const char16_t* partName);
  // AddFont; the new font replaces any cached one of that name.
  ISmartPtr<CFontPart> AddFontData(IStream* stream, const char16_t* name);
  // A slot for one object of the caller's, released with the registry.
  ISmartPtr<IRefObject>& GetExtraSlot() { return m_extra; }
  // `reference` against the folder `baseFolder` (ErrorInvalidParam when it names no part).
  AString ResolveReference(const char* baseFolder, const char* reference);
  bool IsJpegImage(const char* name);
  // A new image part from the stream; named "/Resources/image_X###.ext" without a name. An
  // unknown type, a null stream, or a name outside the grammar or already taken raises
  // ErrorInvalidParam. TIFF parts are stored deflated.
  AString AddImage(IStream* stream, int32_t type, const char16_t* name);
  // A new font part ("/Resources/GUID.ttf" without a name; a name needs an extension), stored
  // deflated, never obfuscated. Its name.
  AString AddFont(IStream* stream, const char16_t* name);
  // A new "/Resources/color_profile_X###.icc" part; its name.
  AString AddColorProfile(IStream* stream);
  // The element of the shared dictionary keyed `key`, emptied for reuse, or a new one of the
  // kind.
  XML::Node* GetDictionaryEntry(const char16_t* key, int32_t kind);
  WString GetDictionaryPartName() const;
  // `base` and the next number of the registry's key counter (from 1).
  WString MakeUniqueKey(const char16_t* base);

  bool OnPart(const char* name) override;

  // The style key of a system font: weight / 50, the stretch in bits 8 to 11, the style in bits
  // 12 and 13.
  static uint32_t StyleKey(uint32_t weight, uint32_t style, uint32_t stretch);

 private:
  ~CPackageResources() override;
  OPC::Package* GetOPC() const;
  // The normalised name of a part read from a file; false when it names none.
  bool ReadName(const char* name, AString& normalized) const;
  // A caller's wide name, normalised; ErrorInvalidParam when it breaks the grammar.
  AString CallerName(const char16_t* name) const;
  // The part, or null when it is missing or an XML part.
  ISmartPtr<OPC::Part> OpenDataPart(const char* name);
  void RegisterDefault(const char* name, const char* extension, const char* contentType);
  OPC::XmlPart* SharedDictionary();

  template <typename T>
  using Cache = tq_map<AString, ISmartPtr<T>, ZIP::CArchiveNameLess>;

  CPackage* m_package;
  Cache<CFontPart> m_fonts;
  Cache<CImage> m_images;
  Cache<CColorTansformer> m_profiles;
  Cache<OPC::XmlPart> m_dictionaries;
  ISmartPtr<IRefObject> m_extra;
  ISmartPtr<OS::ICustomFontCollection> m_collection;
  ISmartPtr<OPC::XmlPart> m_sharedDictionary;
  struct SystemFont {
    WString family;
    uint32_t style = 0;
    ISmartPtr<CFontPart> font;
  };
  tq_vector<SystemFont> m_systemFonts;
  uint32_t m_keyCounter = 1;
};

}  // namespace XPS
}  // namespace TQ
