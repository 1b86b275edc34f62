/*
 * Answers font and text questions from two sources. The platform's list of installed faces serves
 * to resolve families, fill the font registry, copy or map font files and count covered
 * characters; DirectWrite serves for faces, text formats, bidi levels, shaping and the search by
 * PANOSE values. Both use one packed style number: weight in the low byte, then stretch, then
 * slant. The factory and the system collection are made on first use and kept, and mapped files,
 * the last shaping face and shaped paragraphs are cached in the library under locks. Shaping
 * expects one bidi level per UTF-16 unit, as AnalyzeBidi delivers them.
 */
#include "engine/graphics/d2d/dwrite_library.h"

#include <algorithm>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/d2d/font_collection.h"
#include "engine/graphics/d2d/text_analysis.h"
#include "engine/os/file_system.h"
#include "engine/os/mapped_file.h"
#include "engine/os/system_tools.h"
#include "platform/dwrite/dwrite.h"
#include "platform/fonts/font_service.h"

namespace TQ::OS {

namespace {

// The family proposed for a code page; GetDefaultCjkFamily offers it only when it has installed
// faces.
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

// One step of stretch costs 10000, one of weight 100 and one of slant 1. For a wanted 0x50E, a
// face of 0x508 is 6 weight steps away and costs 600, while 0x60E costs 10000, so the lighter face
// of the right stretch wins. The largest possible sum is far below UINT32_MAX, the starting value
// of the search.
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
  // Flags outside the mask, such as the variable one, must not spoil the comparison with a face's
  // plain style.
  const uint32_t wanted = style & FontStyleMask;
  const Platform::InstalledFace* best = nullptr;
  uint32_t bestDistance = UINT32_MAX;
  for (const Platform::InstalledFace& face : faces) {
    if (face.style == wanted) return &face;
    // A variable face counts as distance 0, but the loop goes on, since a later face with exactly
    // the wanted style still wins. The strict comparison keeps the first of several equal faces,
    // which makes the sorted order matter.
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
  // Copied out, because the pointer leads into the local vector.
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

// Gives the family itself when it has installed faces, else its substitute when that one has some.
// An empty result means neither is installed, so a name that comes back non-empty had at least one
// face at the time of the call.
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
  // Collected before the loop on purpose: families added by the loop do not count as known, so the
  // second and later faces of a new family still get in.
  for (const auto& [name, entry] : postScriptNames) known.insert(entry.family);
  for (const Platform::InstalledFace& face : Platform::ListInstalledFaces()) {
    if (face.postScriptName.empty() || face.family.empty()) continue;
    const WString family = Engine(face.family);
    if (known.count(family)) continue;
    const uint32_t style = face.style | (face.variable ? uint32_t{FontStyleVariable} : 0u);
    const WString postScriptName = Engine(face.postScriptName);
    // The first face with a name decides the entry's family and style; later ones can only add the
    // variable flag. If a name comes with 0x508 and then with 0x50E, the entry stays at 0x508 plus
    // that flag.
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
      // A full name equal to the family, ignoring case, would only repeat the family.
      if (fullName.empty() || SameFolded(fullName, family.c_str())) continue;
      // A later face with the same full name and style replaces the earlier entry.
      fullNames[Engine(fullName)][face.style] = FontRegistryEntry{family, face.style};
    }
  }
}

bool CDWriteLibrary::WriteSystemFontFile(const char16_t* family, uint32_t style, IStream* target,
                                         uint32_t* faceIndex) {
  // A null target is a caller's mistake and raises; a font that cannot be found or read gives
  // false.
  if (!target) ThrowEngineError(ErrorInvalidParam);
  Platform::InstalledFace face;
  if (!FindFace(*this, family, style, face) || face.file.empty()) return false;
  // The list holds paths as UTF-8 bytes, while the file system takes wide strings.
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
  // After a short copy the target may already hold part of the file, so its content counts only
  // when the result is true. The face index is likewise written only on success.
  if (file->CopyTo(target, size) != size) return false;
  if (faceIndex) *faceIndex = face.index;
  return true;
}

ISmartPtr<IStream> CDWriteLibrary::MapSystemFontFile(const char16_t* family, uint32_t style,
                                                     uint32_t* faceIndex) {
  Platform::InstalledFace face;
  if (!FindFace(*this, family, style, face) || face.file.empty()) return {};
  // Held while the file is opened and entered, so that two callers asking for the same font do not
  // map it twice.
  std::lock_guard<std::mutex> lock(m_mappedLock);
  const AString path(face.file.data(), face.file.size());
  // The key is the path and not the family or style: faces that live in one collection file share
  // a single mapping and differ only in the index returned.
  auto found = m_mapped.find(path);
  if (found == m_mapped.end()) {
    ISmartPtr<CMappedFile> file = CMappedFile::Open(path.c_str());
    // A failure is not remembered, so the next request tries the file again.
    if (!file) return {};
    found = m_mapped.emplace(path, std::move(file)).first;
  }
  if (faceIndex) *faceIndex = face.index;
  return ISmartPtr<IStream>(found->second->Share().Get());
}

int32_t CDWriteLibrary::CountDisplayableCharacters(const char16_t* text, int32_t length,
                                                   const char16_t* family, uint32_t style) {
  // The answer 0 covers bad input, a family that is not installed and a text without any covered
  // character; the caller cannot tell them apart.
  if (!text || length <= 0) return 0;
  Platform::InstalledFace face;
  if (!FindFace(*this, family, style, face)) return 0;
  return static_cast<int32_t>(Platform::CountCoveredUnits(face, text, static_cast<size_t>(length)));
}

void CDWriteLibrary::GetDefaultCjkFamily(WString& family, uint32_t codePage) {
  // Cleared first, so an empty result tells that the code page is not in the table or its family
  // is not installed.
  family.clear();
  for (const CjkDefault& candidate : kCjkDefaults) {
    if (candidate.codePage == codePage && !Platform::FacesOfFamily(candidate.family).empty())
      family = candidate.family;
  }
}

// The text analysis source and sink.

HRESULT CTextAnalysisSource::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  // No reference is counted for the pointer handed out. The analysis calls below keep the source
  // and the sink on their own stack, so neither object may be held beyond the call.
  if (iid == IUnknown::kIID || iid == IDWriteTextAnalysisSource::kIID) {
    *object = static_cast<IDWriteTextAnalysisSource*>(this);
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT CTextAnalysisSource::GetTextAtPosition(uint32_t position, const char16_t** text, uint32_t* length) {
  if (!text || !length) return E_INVALIDARG;
  // The rest of the text goes out as one block: with 10 units, position 4 gives 6 units from the
  // fifth on. Null with length 0 tells the analyzer that the text has ended, and is not an error.
  if (position >= m_length) {
    *text = nullptr;
    *length = 0;
  } else {
    *text = m_text + position;
    *length = m_length - position;
  }
  return S_OK;
}

HRESULT CTextAnalysisSource::GetTextBeforePosition(uint32_t position, const char16_t** text,
                                                   uint32_t* length) {
  if (!text || !length) return E_INVALIDARG;
  // The block before a position starts at the beginning of the text, not at the position: position
  // 4 gives the first 4 units. Nothing lies before position 0.
  if (position == 0 || position > m_length) {
    *text = nullptr;
    *length = 0;
  } else {
    *text = m_text;
    *length = position;
  }
  return S_OK;
}

HRESULT CTextAnalysisSource::GetLocaleName(uint32_t position, uint32_t* length, const char16_t** localeName) {
  // The answer holds for the rest of the text, so the analyzer need not ask again for each unit.
  // No locale is named.
  if (length) *length = position < m_length ? m_length - position : 0;
  if (localeName) *localeName = nullptr;
  return S_OK;
}

HRESULT CTextAnalysisSource::GetNumberSubstitution(uint32_t position, uint32_t* length,
                                                   IDWriteNumberSubstitution** numberSubstitution) {
  if (length) *length = position < m_length ? m_length - position : 0;
  if (numberSubstitution) *numberSubstitution = nullptr;
  return S_OK;
}

HRESULT CTextAnalysisSink::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (iid == IUnknown::kIID || iid == IDWriteTextAnalysisSink::kIID) {
    *object = static_cast<IDWriteTextAnalysisSink*>(this);
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT CTextAnalysisSink::SetScriptAnalysis(uint32_t position, uint32_t length,
                                             const DWRITE_SCRIPT_ANALYSIS* analysis) {
  // A sink carries just the array it was made for; results of the other kind are accepted and
  // dropped, since an error code would stop the analysis.
  if (!m_scripts || !analysis) return S_OK;
  // Added in 64 bits, so that a large position plus length cannot wrap round and pass the range
  // check. A range reaching past the array is ignored.
  const uint64_t end = uint64_t{position} + length;
  if (end <= m_scripts->size()) {
    std::fill(m_scripts->begin() + position, m_scripts->begin() + static_cast<ptrdiff_t>(end), *analysis);
    // Judged by the latest accepted range alone, which relies on the ranges arriving in text
    // order. For 10 units, the range 0 to 6 leaves this false and 6 to 10 makes it true.
    m_complete = end == m_scripts->size();
  }
  return S_OK;
}

// Only the resolved level is kept; the explicit one, before the implicit bidi rules, is of no use
// for ordering.
HRESULT CTextAnalysisSink::SetBidiLevel(uint32_t position, uint32_t length, uint8_t, uint8_t resolvedLevel) {
  if (!m_levels) return S_OK;
  const uint64_t end = uint64_t{position} + length;
  if (end <= m_levels->size()) {
    std::fill(m_levels->begin() + position, m_levels->begin() + static_cast<ptrdiff_t>(end), resolvedLevel);
    m_complete = end == m_levels->size();
  }
  return S_OK;
}

// The text services.

namespace {

DWRITE_FONT_WEIGHT WeightOf(uint32_t style) {
  // The low byte counts steps of 50: 8 gives 400 and 14 gives 700. Zero, and 20 or more, fall
  // outside DirectWrite's 1 to 999 and become 400, the normal weight.
  const uint32_t weight = (style & 0xFF) * 50;
  return static_cast<DWRITE_FONT_WEIGHT>(weight >= 1 && weight <= 999 ? weight : 400);
}
DWRITE_FONT_STRETCH StretchOf(uint32_t style) {
  // DirectWrite knows the stretches 1 to 9; 0 and 10 to 15 become 5, the normal width.
  const uint32_t stretch = (style >> 8) & 15;
  return static_cast<DWRITE_FONT_STRETCH>(stretch >= 1 && stretch <= 9 ? stretch : 5);
}
// The face lookups take any slant for italic; the formats pass the two bits through.
DWRITE_FONT_STYLE SlantOf(uint32_t style, bool lookup) {
  const uint32_t slant = (style >> 12) & 3;
  if (lookup) return slant ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
  // In DirectWrite's numbering 1 is oblique and 2 italic; 3 has no meaning there and is taken for
  // italic.
  return static_cast<DWRITE_FONT_STYLE>(slant > 2 ? 2 : slant);
}

std::u16string FirstString(IDWriteLocalizedStrings* strings) {
  if (!strings || strings->GetCount() == 0) return {};
  uint32_t index = 0;
  bool exists = false;
  // Prefers the English name and falls back to the first one, so a family named only in another
  // language still gets a name.
  if (FAILED(strings->FindLocaleName(u"en-us", &index, &exists)) || !exists) index = 0;
  uint32_t length = 0;
  if (FAILED(strings->GetStringLength(index, &length)) || length > 0x10000) return {};
  // The reported length leaves out the terminator, but GetString writes one; hence the extra unit,
  // cut off again afterwards.
  std::u16string text(length + 1, u'\0');
  if (FAILED(strings->GetString(index, text.data(), length + 1))) return {};
  text.resize(length);
  return text;
}

TComPtr<IDWriteFontFamily> FamilyIn(IDWriteFontCollection* collection, const char16_t* name) {
  TComPtr<IDWriteFontFamily> family;
  uint32_t index = 0;
  bool exists = false;
  // An unknown name is reported through the exists flag and not through the HRESULT, so both are
  // tested.
  if (collection && name && SUCCEEDED(collection->FindFamilyName(name, &index, &exists)) && exists)
    collection->GetFontFamily(index, family.ReleaseAndGetAddressOf());
  return family;
}

// Copies a face's single file, read through its loader's stream in one fragment.
bool WriteFaceFile(IDWriteFontFace* face, IStream* target) {
  if (!face || !target) return false;
  uint32_t files = 0;
  // Called without an array, GetFiles only reports the count. A face spread over several files
  // cannot be written as one font file and is refused.
  if (FAILED(face->GetFiles(&files, nullptr)) || files != 1) return false;
  TComPtr<IDWriteFontFile> file;
  if (FAILED(face->GetFiles(&files, file.ReleaseAndGetAddressOf())) || !file) return false;
  const void* key = nullptr;
  uint32_t keySize = 0;
  TComPtr<IDWriteFontFileLoader> loader;
  TComPtr<IDWriteFontFileStream> stream;
  uint64_t size = 0;
  // The key belongs to the font file object, which must stay alive until the stream is made from
  // it. Sizes above 32 bits are refused because Write takes a 32-bit count.
  if (FAILED(file->GetReferenceKey(&key, &keySize)) ||
      FAILED(file->GetLoader(loader.ReleaseAndGetAddressOf())) || !loader ||
      FAILED(loader->CreateStreamFromKey(key, keySize, stream.ReleaseAndGetAddressOf())) || !stream ||
      FAILED(stream->GetFileSize(&size)) || size == 0 || size > UINT32_MAX)
    return false;
  const void* start = nullptr;
  void* context = nullptr;
  if (FAILED(stream->ReadFileFragment(&start, 0, size, &context)) || !start) return false;
  const uint32_t written = target->Write(start, static_cast<uint32_t>(size));
  // The fragment's memory is valid only until this release, so the bytes are written before it; a
  // short write still passes through here and is reported below.
  stream->ReleaseFileFragment(context);
  return written == size;
}

}  // namespace

IDWriteFactory* CDWriteLibrary::GetFactory() {
  // A failed creation leaves the pointer null, so the next call tries again. The pointer returned
  // is borrowed from the library.
  if (!m_factory) {
    DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::kIID,
                        reinterpret_cast<IUnknown**>(m_factory.ReleaseAndGetAddressOf()));
  }
  return m_factory.Get();
}

CFontCollection* CDWriteLibrary::CreateFontCollection() {
  IDWriteFactory* factory = GetFactory();
  // The new collection carries one reference that passes to the caller, which FindFontFaceInStream
  // adopts.
  return factory ? new CFontCollection(factory) : nullptr;
}

IDWriteFontCollection* CDWriteLibrary::GetSystemFontCollection() {
  if (!m_systemCollection) {
    IDWriteFactory* factory = GetFactory();
    if (factory) factory->GetSystemFontCollection(m_systemCollection.ReleaseAndGetAddressOf());
  }
  return m_systemCollection.Get();
}

bool CDWriteLibrary::FindFontFace(WString& family, uint32_t& style, IDWriteFontFace** face,
                                  IDWriteFont** font) {
  // The result tells whether the family was found, not whether a face was made: it can be true
  // with a null face, so callers must test the face too. Family and style are in-out, as the
  // substitution may rewrite them. A font is delivered only when a face is asked for as well.
  if (face) *face = nullptr;
  if (font) *font = nullptr;
  IDWriteFontCollection* collection = GetSystemFontCollection();
  if (!collection) return false;
  TComPtr<IDWriteFontFamily> found = FamilyIn(collection, family.c_str());
  if (!found) {
    // The application's substitutions, then its last resort.
    CApp::Instance()->RequestFont(family, style, 1 | 4);
    found = FamilyIn(collection, family.c_str());
    if (!found) return false;
  }
  if (face) {
    TComPtr<IDWriteFont> match;
    if (FAILED(found->GetFirstMatchingFont(WeightOf(style), StretchOf(style), SlantOf(style, true),
                                           match.ReleaseAndGetAddressOf())) ||
        !match)
      return true;
    if (FAILED(match->CreateFontFace(face))) *face = nullptr;
    if (font) *font = match.Detach();
  }
  return true;
}

bool CDWriteLibrary::FindFontFaceInStream(IStream* stream, IDWriteFontFace** face, IDWriteFont** font,
                                          const char16_t* family, uint32_t style) {
  if (face) *face = nullptr;
  if (font) *font = nullptr;
  if (!stream || !face) return false;
  // The collection is local and holds nothing but this stream's font, so the system fonts can
  // never answer the search.
  ISmartPtr<CFontCollection> fonts = ISmartPtr<CFontCollection>::Adopt(CreateFontCollection());
  if (!fonts) return false;
  // One name serves as the key for adding the font, for getting its collection and for making the
  // face; the three must agree.
  const std::string name = CFontCollection::NameOfObject(stream);
  fonts->AddFont(name.data(), static_cast<uint32_t>(name.size()), stream);
  TComPtr<IDWriteFontCollection> collection = TComPtr<IDWriteFontCollection>::Adopt(
      fonts->GetCollection(name.data(), static_cast<uint32_t>(name.size()), nullptr));
  if (!collection) return false;
  TComPtr<IDWriteFontFace> made;
  TComPtr<IDWriteFont> madeFont;
  // With a family, the font is matched by name and style within the stream; without one, the face
  // is made straight from the key and the style is not used. Results are stored in locals first,
  // so a failure on either path leaves the caller's pointers null.
  if (family) {
    TComPtr<IDWriteFontFamily> found = FamilyIn(collection.Get(), family);
    if (!found ||
        FAILED(found->GetFirstMatchingFont(WeightOf(style), StretchOf(style), SlantOf(style, true),
                                           madeFont.ReleaseAndGetAddressOf())) ||
        !madeFont || FAILED(madeFont->CreateFontFace(made.ReleaseAndGetAddressOf())))
      return false;
  } else {
    made = TComPtr<IDWriteFontFace>::Adopt(
        fonts->CreateFontFace(name.data(), static_cast<uint32_t>(name.size()), 0, 0, false));
    if (!made) return false;
    if (font) collection->GetFontFromFontFace(made.Get(), madeFont.ReleaseAndGetAddressOf());
  }
  *face = made.Detach();
  if (font) *font = madeFont.Detach();
  return true;
}

bool CDWriteLibrary::CreateTextFormat(const char16_t* family, double* size, uint32_t style,
                                      IDWriteTextFormat** format) {
  if (!format) return false;
  *format = nullptr;
  IDWriteFactory* factory = GetFactory();
  if (!factory || !size) return false;
  // Name and style are local copies, so a substitution made here does not reach the caller, unlike
  // in FindFontFace.
  WString name(family ? family : u"");
  CApp::Instance()->RequestFont(name, style, 1 | 4);
  return SUCCEEDED(factory->CreateTextFormat(name.c_str(), GetSystemFontCollection(), WeightOf(style),
                                             SlantOf(style, false), StretchOf(style),
                                             static_cast<float>(*size), u"", format)) &&
         *format;
}

bool CDWriteLibrary::CreateTextFormatInCollection(CFontCollection* collection, IDWriteFontFace* face,
                                                  const void* key, uint32_t keySize,
                                                  IDWriteTextFormat** format) {
  if (format) *format = nullptr;
  if (!collection || !face || !format) return false;
  // GetCollection passes a reference on, which Adopt takes over without counting a second one.
  TComPtr<IDWriteFontCollection> fonts =
      TComPtr<IDWriteFontCollection>::Adopt(collection->GetCollection(key, keySize, nullptr));
  if (!fonts) return false;
  return CreateTextFormatForFontFace(face, format, fonts.Get());
}

bool CDWriteLibrary::CreateTextFormatForFontFace(IDWriteFontFace* face, IDWriteTextFormat** format,
                                                 IDWriteFontCollection* collection) {
  if (format) *format = nullptr;
  IDWriteFactory* factory = GetFactory();
  if (!face || !format || !factory) return false;
  if (!collection) collection = GetSystemFontCollection();
  if (!collection) return false;
  TComPtr<IDWriteFont> font;
  TComPtr<IDWriteFontFamily> family;
  TComPtr<IDWriteLocalizedStrings> names;
  // Works back from the face to its family name, weight, slant and stretch, as a text format is
  // made from a name and not from a face. It fails when the face does not belong to the
  // collection, so a face from an embedded font needs the collection it came from.
  if (FAILED(collection->GetFontFromFontFace(face, font.ReleaseAndGetAddressOf())) || !font ||
      FAILED(font->GetFontFamily(family.ReleaseAndGetAddressOf())) || !family ||
      FAILED(family->GetFamilyNames(names.ReleaseAndGetAddressOf())))
    return false;
  const std::u16string name = FirstString(names.Get());
  // The size is always 1 here; the caller gets no say in it.
  return SUCCEEDED(factory->CreateTextFormat(name.c_str(), collection, font->GetWeight(), font->GetStyle(),
                                             font->GetStretch(), 1.0f, u"", format)) &&
         *format;
}

bool CDWriteLibrary::AnalyzeBidi(const char16_t* text, int32_t length, bool rightToLeft,
                                 tq_vector<uint8_t>& levels) {
  // Sized and zeroed before anything can fail, so the caller finds one level per unit even when
  // the result is false.
  levels.assign(length > 0 ? static_cast<size_t>(length) : 0, 0);
  IDWriteFactory* factory = GetFactory();
  if (!text || length <= 0 || !factory) return false;
  TComPtr<IDWriteTextAnalyzer> analyzer;
  if (FAILED(factory->CreateTextAnalyzer(analyzer.ReleaseAndGetAddressOf())) || !analyzer) return false;
  CTextAnalysisSource source(
      text, static_cast<uint32_t>(length),
      rightToLeft ? DWRITE_READING_DIRECTION_RIGHT_TO_LEFT : DWRITE_READING_DIRECTION_LEFT_TO_RIGHT);
  CTextAnalysisSink sink(&levels, nullptr);
  if (FAILED(analyzer->AnalyzeBidi(&source, 0, static_cast<uint32_t>(length), &sink)) || !sink.IsComplete())
    return false;
  // Odd levels run right to left. The result is therefore true only when some text does: a purely
  // Latin paragraph read left to right has level 0 throughout and gives false, as a failure does,
  // while a Hebrew word in it gets level 1 and gives true.
  return std::any_of(levels.begin(), levels.end(), [](uint8_t level) { return (level & 1) != 0; });
}

bool CDWriteLibrary::ShapeText(const char16_t* family, uint32_t style, const char16_t* text, int32_t length,
                               const uint8_t* levels, tq_vector<uint16_t>& glyphs,
                               tq_vector<uint32_t>& positions, tq_vector<WString>* clusters,
                               tq_vector<uint32_t>* glyphClusters) {
  // Paragraphs up to this length are kept, this many of them.
  constexpr int32_t kMaxKeptLength = 8192;
  constexpr size_t kKeptParagraphs = 64;
  // Only calls that want all four outputs are cached, because a kept paragraph must be able to
  // fill each of them.
  const bool keep = text && levels && length > 0 && length <= kMaxKeptLength && clusters && glyphClusters;
  if (!keep) return ShapeTextUncached(family, style, text, length, levels, glyphs, positions, clusters, glyphClusters);
  const std::u16string_view asked(family ? family : u"");
  const std::u16string_view units(text, static_cast<size_t>(length));
  const std::basic_string_view<uint8_t> bidi(levels, static_cast<size_t>(length));
  {
    std::lock_guard<std::mutex> hold(m_shapeFaceLock);
    for (const ShapedParagraph& kept : m_shaped) {
      // The cheap tests come first: style and length rule out most entries before any text is
      // compared. Levels are part of the key, since the same text under other levels comes out in
      // another order.
      if (kept.style != style || kept.text.size() != units.size() || kept.text != units || kept.family != asked ||
          std::basic_string_view<uint8_t>(kept.levels.data(), kept.levels.size()) != bidi)
        continue;
      glyphs = kept.glyphs;
      positions = kept.positions;
      *clusters = kept.clusters;
      *glyphClusters = kept.glyphClusters;
      return true;
    }
  }
  // The lock is not held here: ShapeTextUncached takes the same mutex, which is not recursive. Two
  // threads may thus shape one paragraph at once and both store it, which costs a slot but gives
  // the same glyphs. Failures are not kept.
  if (!ShapeTextUncached(family, style, text, length, levels, glyphs, positions, clusters, glyphClusters))
    return false;
  ShapedParagraph made;
  made.family.assign(asked.data(), asked.size());
  made.style = style;
  made.text.assign(units.data(), units.size());
  made.levels.assign(levels, levels + length);
  made.glyphs = glyphs;
  made.positions = positions;
  made.clusters = *clusters;
  made.glyphClusters = *glyphClusters;
  std::lock_guard<std::mutex> hold(m_shapeFaceLock);
  if (m_shaped.size() < kKeptParagraphs) {
    m_shaped.push_back(std::move(made));
  } else {
    // Once 64 paragraphs are kept, the slots are overwritten in turn, 0 to 63 and then 0 again, so
    // the oldest goes first regardless of how often it was used.
    m_shaped[m_shapedNext] = std::move(made);
    m_shapedNext = (m_shapedNext + 1) % kKeptParagraphs;
  }
  return true;
}

bool CDWriteLibrary::ShapeTextUncached(const char16_t* family, uint32_t style, const char16_t* text,
                                       int32_t length, const uint8_t* levels, tq_vector<uint16_t>& glyphs,
                                       tq_vector<uint32_t>& positions, tq_vector<WString>* clusters,
                                       tq_vector<uint32_t>* glyphClusters) {
  // Emptied first, so nothing of an earlier text remains. The clusters are filled run by run,
  // though, so after a false result they may hold a part and must not be used.
  glyphs.clear();
  positions.clear();
  if (clusters) clusters->clear();
  if (glyphClusters) glyphClusters->clear();
  uint32_t clusterCount = 0;
  if (!text || length <= 0 || !levels) return false;
  const WString asked(family ? family : u"");
  TComPtr<IDWriteFontFace> face;
  {
    std::lock_guard<std::mutex> hold(m_shapeFaceLock);
    if (m_shapeFace && m_shapeStyle == style && m_shapeFamily == asked) face = m_shapeFace;
  }
  if (!face) {
    // FindFontFace may rewrite both values, so it gets copies. The face is remembered under the
    // family and style asked for; stored under the substitute's name, it would be missed by the
    // next identical request.
    WString name = asked;
    uint32_t found = style;
    if (!FindFontFace(name, found, face.ReleaseAndGetAddressOf(), nullptr) || !face) return false;
    std::lock_guard<std::mutex> hold(m_shapeFaceLock);
    m_shapeFamily = asked;
    m_shapeStyle = style;
    m_shapeFace = face;
  }
  IDWriteFactory* factory = GetFactory();
  TComPtr<IDWriteTextAnalyzer> analyzer;
  if (!factory || FAILED(factory->CreateTextAnalyzer(analyzer.ReleaseAndGetAddressOf())) || !analyzer)
    return false;
  const uint32_t count = static_cast<uint32_t>(length);
  tq_vector<DWRITE_SCRIPT_ANALYSIS> scripts(count, DWRITE_SCRIPT_ANALYSIS{});
  CTextAnalysisSource source(text, count, DWRITE_READING_DIRECTION_LEFT_TO_RIGHT);
  CTextAnalysisSink sink(nullptr, &scripts);
  if (FAILED(analyzer->AnalyzeScript(&source, 0, count, &sink)) || !sink.IsComplete()) return false;

  // A stretch of text with one level and one script, as the half-open unit range from start to
  // end. Its glyphs stay in logical order until the runs are put in visual order at the end.
  struct Run {
    uint32_t start, end;
    uint8_t level;
    tq_vector<uint16_t> glyphs;
    uint32_t firstGlyph = 0;  // in logical order
    tq_vector<uint32_t> glyphCluster;  // per glyph of the run, its cluster's index
  };
  tq_vector<Run> runs;
  uint32_t logicalGlyphs = 0;
  for (uint32_t start = 0; start < count;) {
    uint32_t end = start + 1;
    // Shaping takes a single script and direction per call, so a run ends where either changes.
    while (end < count && levels[end] == levels[start] && scripts[end].script == scripts[start].script &&
           scripts[end].shapes == scripts[start].shapes)
      ++end;
    // A run longer than glyph clusters can address is shaped in pieces, never cut inside a pair.
    constexpr uint32_t kMaxRun = 16384;
    if (end - start > kMaxRun) {
      end = start + kMaxRun;
      // Of 20000 units, the first piece ends at 16384; when units 16383 and 16384 form a surrogate
      // pair, it ends at 16383 and the pair opens the next piece.
      if (text[end] >= 0xDC00 && text[end] <= 0xDFFF && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)
        --end;
    }
    Run run{start, end, levels[start], {}, logicalGlyphs, {}};
    const uint32_t runLength = end - start;
    const bool rtl = (run.level & 1) != 0;
    uint32_t room = 4 * runLength;
    tq_vector<uint16_t> clusterMap(runLength);
    tq_vector<DWRITE_SHAPING_TEXT_PROPERTIES> textProps(runLength);
    tq_vector<DWRITE_SHAPING_GLYPH_PROPERTIES> glyphProps;
    uint32_t actual = 0;
    HRESULT hr = E_NOT_SUFFICIENT_BUFFER;
    // The starting value of hr lets the loop begin. The first attempt allows four glyphs per unit,
    // the second takes the room reported by the first, and a further shortfall fails the call.
    for (int attempt = 0; attempt < 2 && hr == E_NOT_SUFFICIENT_BUFFER; ++attempt) {
      run.glyphs.resize(room);
      glyphProps.resize(room);
      hr = analyzer->GetGlyphs(text + start, runLength, face.Get(), false, rtl, &scripts[start], nullptr,
                               nullptr, nullptr, nullptr, 0, room, clusterMap.data(), textProps.data(),
                               run.glyphs.data(), glyphProps.data(), &actual);
      if (hr == E_NOT_SUFFICIENT_BUFFER) room = actual;
    }
    if (FAILED(hr)) return false;
    run.glyphs.resize(actual);
    if (clusters) {
      for (uint32_t p = 0; p < runLength; ++p) {
        // The map gives the first glyph for each unit, so a changed value starts a new cluster:
        // the map 0, 0, 1 makes one cluster of two units and one of a single unit.
        if (p == 0 || clusterMap[p] != clusterMap[p - 1]) clusters->emplace_back();
        clusters->back().push_back(text[start + p]);
      }
    }
    // A glyph belongs to the last cluster whose first glyph is not after it.
    run.glyphCluster.assign(actual, clusterCount);
    // Walks the units cluster by cluster and marks the glyphs up to the next cluster's first. With
    // the map 0, 0, 2, 3 and 5 glyphs, glyphs 0 and 1 go to the first cluster, 2 to the second, 3
    // and 4 to the third. The count runs on over the runs, so it matches the index in the clusters
    // list.
    for (uint32_t p = 0; p < runLength;) {
      uint32_t q = p + 1;
      while (q < runLength && clusterMap[q] == clusterMap[p]) ++q;
      const uint32_t endGlyph = q < runLength ? std::min<uint32_t>(clusterMap[q], actual) : actual;
      for (uint32_t g = clusterMap[p]; g < endGlyph; ++g) run.glyphCluster[g] = clusterCount;
      ++clusterCount;
      p = q;
    }
    logicalGlyphs += actual;
    runs.push_back(std::move(run));
    start = end;
  }
  // Visual order: from the highest level down to the lowest odd one, every maximal sequence of
  // runs at or above the level is reversed.
  tq_vector<size_t> order(runs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  uint8_t highest = 0, lowestOdd = 0xFF;
  for (const Run& run : runs) {
    highest = std::max(highest, run.level);
    if (run.level & 1) lowestOdd = std::min(lowestOdd, run.level);
  }
  // For runs of levels 0, 1, 2, 1, 0, level 2 turns a single run round and changes nothing; level
  // 1 then reverses the middle three, giving the order 0, 3, 2, 1, 4. Without an odd level,
  // lowestOdd stays at 255 and the order remains logical.
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (size_t i = 0; i < order.size();) {
      if (runs[order[i]].level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && runs[order[j]].level >= level) ++j;
      std::reverse(order.begin() + static_cast<ptrdiff_t>(i), order.begin() + static_cast<ptrdiff_t>(j));
      i = j;
    }
  }
  for (size_t index : order) {
    const Run& run = runs[index];
    const size_t n = run.glyphs.size();
    const bool rtl = (run.level & 1) != 0;
    for (size_t k = 0; k < n; ++k) {
      // Glyphs of a right-to-left run arrive in logical order and are emitted backwards. Positions
      // keep the logical index: a run of 3 glyphs starting at 5 yields 7, 6, 5.
      const size_t g = rtl ? n - 1 - k : k;
      glyphs.push_back(run.glyphs[g]);
      positions.push_back(run.firstGlyph + static_cast<uint32_t>(g));
      if (glyphClusters) glyphClusters->push_back(run.glyphCluster[g]);
    }
  }
  return true;
}

bool CDWriteLibrary::WriteClosestFontByPanose(const uint8_t* panose, IStream* target) {
  // The caller must pass ten PANOSE bytes, as the loop below reads that many.
  if (!panose || !target) return false;
  IDWriteFontCollection* collection = GetSystemFontCollection();
  if (!collection) return false;
  TComPtr<IDWriteFont> best;
  uint64_t bestSum = UINT64_MAX;
  const uint32_t families = collection->GetFontFamilyCount();
  // A sum of 0 is an exact match that nothing can beat, so both loops stop there.
  for (uint32_t f = 0; f < families && bestSum > 0; ++f) {
    TComPtr<IDWriteFontFamily> family;
    if (FAILED(collection->GetFontFamily(f, family.ReleaseAndGetAddressOf())) || !family) continue;
    const uint32_t fonts = family->GetFontCount();
    for (uint32_t i = 0; i < fonts && bestSum > 0; ++i) {
      TComPtr<IDWriteFont> font;
      TComPtr<IDWriteFont1> font1;
      // GetPanose belongs to IDWriteFont1, so a font that does not offer that interface is passed
      // over.
      if (FAILED(family->GetFont(i, font.ReleaseAndGetAddressOf())) || FAILED(font.As(&font1))) continue;
      DWRITE_PANOSE values{};
      font1->GetPanose(&values);
      uint64_t sum = 0;
      for (int k = 0; k < 10; ++k) {
        // Signed, as the difference may be negative; squaring makes one large difference weigh
        // more than several small ones. A 5 against an 8 adds 9, whereas three differences of 1
        // add only 3.
        const int64_t d = int64_t{values.values[k]} - panose[k];
        sum += static_cast<uint64_t>(d * d);
      }
      // The strict comparison keeps the first of equally close fonts, in the collection's order.
      if (sum < bestSum) {
        bestSum = sum;
        best = font;
      }
    }
  }
  if (!best) return false;
  TComPtr<IDWriteFontFace> face;
  if (FAILED(best->CreateFontFace(face.ReleaseAndGetAddressOf()))) return false;
  // Success also requires that the chosen face consists of a single file; no second-best font is
  // tried.
  return WriteFaceFile(face.Get(), target);
}

}  // namespace TQ::OS
