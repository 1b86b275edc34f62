#pragma once
// What the sources of the text stand-in share: font file bytes, the face core over FreeType and
// HarfBuzz, the font records of the collections and the families' matching rule.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dwrite/dwrite.h"

struct hb_face_t;
struct hb_font_t;

namespace TQ::Platform::DWrite {

using FileBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The largest font file read (bytes).
constexpr uint64_t kMaxFontFileSize = uint64_t{1} << 30;

// Reads a whole font file through its loader's stream (a file on disk by path, shared between
// faces while any holds it). An error code when the file cannot be read whole.
HRESULT ReadFontFile(IDWriteFontFile* file, FileBytes& bytes);

// Kind and face count of sfnt bytes; false for anything else.
bool AnalyzeSfnt(const uint8_t* data, size_t size, DWRITE_FONT_FILE_TYPE& fileType,
                 DWRITE_FONT_FACE_TYPE& faceType, uint32_t& faces);

// The loader of installed files: keys are UTF-8 paths.
IDWriteFontFileLoader* LocalFileLoader();
HRESULT CreateLocalFontFile(const std::string& path, IDWriteFontFile** file);
// A file over a loader's key (copied).
HRESULT CreateFontFileObject(const void* key, uint32_t keySize, IDWriteFontFileLoader* loader,
                             IDWriteFontFile** file);

// A localized name.
struct LocalName {
  std::u16string locale;  // lower case, "en-us"
  std::u16string text;
};
using LocalNames = std::vector<LocalName>;
HRESULT CreateLocalizedStrings(const LocalNames& names, IDWriteLocalizedStrings** strings);
// The English (US) name, else the first; empty without names.
std::u16string PreferredName(const LocalNames& names);

// What the names and OS/2 table of one face say.
struct FaceDescription {
  LocalNames family;          // typographic family (name 16), else the family (name 1)
  LocalNames faceNames;       // typographic subfamily (17), else the subfamily (2)
  LocalNames win32Family;     // name 1
  LocalNames win32Subfamily;  // name 2
  LocalNames fullName;        // name 4
  LocalNames postScriptName;  // name 6
  DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
  DWRITE_FONT_STRETCH stretch = DWRITE_FONT_STRETCH_NORMAL;
  DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL;
  DWRITE_PANOSE panose{};
  bool symbol = false;
};

// Reads the description of face `index` of sfnt bytes; false when FreeType cannot open it.
bool DescribeFace(const uint8_t* data, size_t size, uint32_t index, FaceDescription& description);
// The same for a file on disk.
bool DescribeFaceFile(const std::string& path, uint32_t index, FaceDescription& description);
// The same read from the file's tables without opening the face: false where a table is missing,
// short or unusual (variations, a symbol cmap), which DescribeFaceFile then settles.
bool DescribeFaceTables(const std::string& path, uint32_t index, FaceDescription& description);

// Creates a face over one file's bytes.
HRESULT CreateFontFaceObject(IDWriteFontFile* file, DWRITE_FONT_FACE_TYPE faceType, uint32_t faceIndex,
                             DWRITE_FONT_SIMULATIONS simulations, IDWriteFontFace** face);

// The FreeType and HarfBuzz objects of a face, for the analyzer (shaping) and the font objects.
struct FaceCore;
FaceCore* CoreOf(IDWriteFontFace* face);  // null for a face that is not this stand-in's
hb_font_t* HbFontOf(FaceCore* core);      // scaled to design units
std::mutex& MutexOf(FaceCore* core);      // held around every use of the HarfBuzz font
uint16_t UnitsPerEmOf(FaceCore* core);
bool FaceHasCharacter(IDWriteFontFace* face, uint32_t codePoint);

// One face of a collection: file, index, description.
struct FontRecord {
  TComPtr<IDWriteFontFile> file;
  std::string path;  // installed faces: the file's path
  uint32_t index = 0;
  DWRITE_FONT_FACE_TYPE faceType = DWRITE_FONT_FACE_TYPE_TRUETYPE;
  FaceDescription description;
};

// Builds a collection from records; families by their preferred family name in record order.
// `aliases` answers further family names (system collection).
using AliasFunction = std::u16string (*)(const std::u16string& name);
HRESULT CreateCollection(IDWriteFactory* factory, std::vector<FontRecord> records, AliasFunction aliases,
                         IDWriteFontCollection** collection);

// The record behind a font object of this stand-in (null otherwise).
const FontRecord* RecordOfFont(IDWriteFont* font);

// The system collection: every installed sfnt face, in the font service's order, each read when
// a lookup first needs it.
HRESULT CreateSystemCollection(IDWriteFactory* factory, AliasFunction aliases,
                               IDWriteFontCollection** collection);

HRESULT CreateTextAnalyzerObject(IDWriteTextAnalyzer** analyzer);

}  // namespace TQ::Platform::DWrite
