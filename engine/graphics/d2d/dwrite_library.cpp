#include "engine/graphics/d2d/dwrite_library.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/file_system.h"
#include "engine/os/system_tools.h"
#include "platform/fonts/font_service.h"

namespace TQ::OS {

namespace {

struct CjkDefault {
  uint32_t codePage;
  const char16_t* family;
};
constexpr CjkDefault kCjkDefaults[] = {
    {932, u"Noto Sans CJK JP"},
    {936, u"Noto Sans CJK SC"},
    {949, u"Noto Sans CJK KR"},
};

std::u16string Plain(const WString& text) { return std::u16string(text.data(), text.size()); }
WString Engine(const std::u16string& text) { return WString(text.data(), text.size()); }

bool SameFolded(const std::u16string& a, const char16_t* b) {
  const size_t bLength = std::char_traits<char16_t>::length(b);
  return Platform::CompareFolded(a.data(), a.size(), b, bLength) == 0;
}

uint32_t StyleDistance(uint32_t a, uint32_t b) {
  auto diff = [](uint32_t x, uint32_t y) { return x > y ? x - y : y - x; };
  return diff((a >> 8) & 15, (b >> 8) & 15) * 10000 + diff(a & 0xFF, b & 0xFF) * 100 +
         diff((a >> 12) & 3, (b >> 12) & 3);
}

// The family's faces in a fixed order (file, then face), so that ties always go the same way.
std::vector<Platform::InstalledFace> SortedFaces(const std::u16string& family) {
  std::vector<Platform::InstalledFace> faces = Platform::FacesOfFamily(family);
  std::sort(faces.begin(), faces.end(),
            [](const Platform::InstalledFace& a, const Platform::InstalledFace& b) {
              return a.file != b.file ? a.file < b.file : a.index < b.index;
            });
  return faces;
}

// The face nearest to the style: the same style, else a variable face, else the nearest.
// Style 0 takes the first face.
const Platform::InstalledFace* NearestFace(const std::vector<Platform::InstalledFace>& faces,
                                           uint32_t style) {
  if (faces.empty()) return nullptr;
  if (style == 0) return &faces.front();
  const uint32_t wanted = style & FontStyleMask;
  const Platform::InstalledFace* best = nullptr;
  uint32_t bestDistance = UINT32_MAX;
  for (const Platform::InstalledFace& face : faces) {
    if (face.style == wanted) return &face;
    const uint32_t distance = face.variable ? 0 : StyleDistance(face.style, wanted);
    if (distance < bestDistance) {
      best = &face;
      bestDistance = distance;
    }
  }
  return best;
}

bool FindFace(CDWriteLibrary& library, const char16_t* family, uint32_t style,
              Platform::InstalledFace& found) {
  const WString resolved = library.ResolveFamily(family);
  if (resolved.empty()) return false;
  const std::vector<Platform::InstalledFace> faces = SortedFaces(Plain(resolved));
  const Platform::InstalledFace* face = NearestFace(faces, style);
  if (!face) return false;
  found = *face;
  return true;
}

void LogFontLine(const char16_t* text, const std::u16string& first, const char16_t* separator,
                 const std::u16string& second, const uint32_t* style) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(5)) return;
  LogLine line(log);
  line << u"TQ: " << text << Engine(first) << separator << Engine(second);
  if (style) line << u"; " << *style;
  line << u"\n";
}

}  // namespace

WString CDWriteLibrary::ResolveFamily(const char16_t* family) {
  if (!family || !*family) return {};
  const std::u16string name(family);
  if (!Platform::FacesOfFamily(name).empty()) return WString(family);
  const std::u16string substitute = Platform::FamilySubstitute(name);
  if (!substitute.empty() && !Platform::FacesOfFamily(substitute).empty()) return Engine(substitute);
  return {};
}

void CDWriteLibrary::EnumerateSystemFonts(SystemFontMap& postScriptNames, FullNameFontMap& fullNames) {
  // Families the registry already knows from its own tables keep their entries.
  tq_set<WString, FoldedLess> known;
  for (const auto& [name, entry] : postScriptNames) known.insert(entry.family);
  for (const Platform::InstalledFace& face : Platform::ListInstalledFaces()) {
    if (face.postScriptName.empty() || face.family.empty()) continue;
    const WString family = Engine(face.family);
    if (known.count(family)) continue;
    const uint32_t style = face.style | (face.variable ? uint32_t{FontStyleVariable} : 0u);
    const WString postScriptName = Engine(face.postScriptName);
    auto found = postScriptNames.find(postScriptName);
    if (found == postScriptNames.end()) {
      postScriptNames.emplace(postScriptName, FontRegistryEntry{family, style});
      LogFontLine(u"System font: ", face.postScriptName, u"; ", face.family, &style);
    } else if ((found->second.style & FontStyleMask) != face.style) {
      // One name with several styles: instances of one variable font.
      found->second.style |= FontStyleVariable;
      LogFontLine(u"System var font? ", face.postScriptName, u"; ", Plain(found->second.family), nullptr);
    }
    for (const std::u16string& fullName : face.fullNames) {
      if (fullName.empty() || SameFolded(fullName, family.c_str())) continue;
      fullNames[Engine(fullName)][face.style] = FontRegistryEntry{family, face.style};
    }
  }
}

bool CDWriteLibrary::WriteSystemFontFile(const char16_t* family, uint32_t style, IStream* target,
                                         uint32_t* faceIndex) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  Platform::InstalledFace face;
  if (!FindFace(*this, family, style, face) || face.file.empty()) return false;
  const WString path = CSystemTools::Instance()->MultiByteToWide(
      face.file.data(), static_cast<int32_t>(face.file.size()), CodePageUtf8);
  ISmartPtr<IFile> file;
  try {
    file = CFileSystem::Instance().Open(path.c_str(), OpenExisting, AccessRead);
  } catch (const IException&) {
    // A file removed since the fonts were listed: the family is not there any more.
    return false;
  }
  if (!file) return false;
  const uint64_t size = file->GetSize();
  file->Seek(0, SeekFromStart);
  if (file->CopyTo(target, size) != size) return false;
  if (faceIndex) *faceIndex = face.index;
  return true;
}

int32_t CDWriteLibrary::CountDisplayableCharacters(const char16_t* text, int32_t length,
                                                   const char16_t* family, uint32_t style) {
  if (!text || length <= 0) return 0;
  Platform::InstalledFace face;
  if (!FindFace(*this, family, style, face)) return 0;
  return static_cast<int32_t>(Platform::CountCoveredUnits(face, text, static_cast<size_t>(length)));
}

void CDWriteLibrary::GetDefaultCjkFamily(WString& family, uint32_t codePage) {
  family.clear();
  for (const CjkDefault& candidate : kCjkDefaults) {
    if (candidate.codePage == codePage && !Platform::FacesOfFamily(candidate.family).empty())
      family = candidate.family;
  }
}

// Drawing, layout and shaping come with the text layer.

IDWriteFactory* CDWriteLibrary::GetFactory() { ThrowEngineError(ErrorNotImplemented); }

CFontCollection* CDWriteLibrary::CreateFontCollection() { ThrowEngineError(ErrorNotImplemented); }

IDWriteFontCollection* CDWriteLibrary::GetSystemFontCollection() { ThrowEngineError(ErrorNotImplemented); }

bool CDWriteLibrary::FindFontFace(WString&, uint32_t&, IDWriteFontFace**, IDWriteFont**) {
  ThrowEngineError(ErrorNotImplemented);
}

bool CDWriteLibrary::FindFontFaceInStream(IStream*, IDWriteFontFace**, IDWriteFont**, const char16_t*,
                                          uint32_t) {
  ThrowEngineError(ErrorNotImplemented);
}

bool CDWriteLibrary::CreateTextFormat(const char16_t*, double*, uint32_t, IDWriteTextFormat**) {
  ThrowEngineError(ErrorNotImplemented);
}

bool CDWriteLibrary::CreateTextFormatInCollection(CFontCollection*, IDWriteFontFace*, const void*, uint32_t,
                                                  IDWriteTextFormat**) {
  ThrowEngineError(ErrorNotImplemented);
}

bool CDWriteLibrary::CreateTextFormatForFontFace(IDWriteFontFace*, IDWriteTextFormat**,
                                                 IDWriteFontCollection*) {
  ThrowEngineError(ErrorNotImplemented);
}

bool CDWriteLibrary::AnalyzeBidi(const char16_t*, int32_t, bool, tq_vector<uint8_t>&) {
  ThrowEngineError(ErrorNotImplemented);
}

bool CDWriteLibrary::ShapeText(const char16_t*, uint32_t, const char16_t*, int32_t, const uint8_t*,
                               tq_vector<uint16_t>&, tq_vector<uint32_t>&, tq_vector<WString>*) {
  ThrowEngineError(ErrorNotImplemented);
}

bool CDWriteLibrary::WriteClosestFontByPanose(const uint8_t*, IStream*) {
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace TQ::OS
