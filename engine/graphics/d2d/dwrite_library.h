#pragma once
// The system's font service: the installed fonts for the font registry (their names and styles,
// their files, their character coverage, the default CJK family of a code page), text formats
// and font faces for the drawing layer, bidi analysis and shaping. The font table, font files and
// coverage come from the font configuration library (platform/fonts/font_service); faces, formats,
// analysis and shaping from the text stand-in (platform/dwrite).

#include <cstdint>
#include <mutex>

#include "engine/foundation/app/font_maps.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/os/mapped_file.h"
#include "platform/dwrite/dwrite.h"

namespace TQ {
class IStream;

namespace OS {

class CFontCollection;

class IDWriteLibrary {
 public:
  virtual IDWriteFactory* GetFactory() = 0;
  virtual CFontCollection* CreateFontCollection() = 0;
  // Adds every installed face: its PostScript name with family and style word to
  // `postScriptNames` (0x10000 on variable fonts and on names met again with another style),
  // its full names that differ from the family, under the face's style, to `fullNames`. Families
  // that `postScriptNames` already holds as values are left out.
  virtual void EnumerateSystemFonts(SystemFontMap& postScriptNames, FullNameFontMap& fullNames) = 0;
  // Writes the file of the family's face nearest to `style` (style word; 0: any face) into
  // `target`; `faceIndex`, when given, receives the face's index in that file. False when the
  // family is not installed (nor any family it stands for here).
  virtual bool WriteSystemFontFile(const char16_t* family, uint32_t style, IStream* target,
                                   uint32_t* faceIndex) = 0;
  // Kept by the library: no reference is added.
  virtual IDWriteFontCollection* GetSystemFontCollection() = 0;
  virtual bool FindFontFace(WString& family, uint32_t& style, IDWriteFontFace** face, IDWriteFont** font) = 0;
  virtual bool FindFontFaceInStream(IStream* stream, IDWriteFontFace** face, IDWriteFont** font,
                                    const char16_t* family, uint32_t style) = 0;
  virtual bool CreateTextFormat(const char16_t* family, double* size, uint32_t style,
                                IDWriteTextFormat** format) = 0;
  virtual bool CreateTextFormatInCollection(CFontCollection* collection, IDWriteFontFace* face,
                                            const void* key, uint32_t keySize,
                                            IDWriteTextFormat** format) = 0;
  virtual bool CreateTextFormatForFontFace(IDWriteFontFace* face, IDWriteTextFormat** format,
                                           IDWriteFontCollection* collection) = 0;
  // How many code units of the text the family's face nearest to `style` shows (tab, line
  // breaks and the direction marks always count); 0 for a family that is not installed.
  virtual int32_t CountDisplayableCharacters(const char16_t* text, int32_t length, const char16_t* family,
                                             uint32_t style) = 0;
  // Levels per code unit; true when the analysis reached the end and some level is odd.
  virtual bool AnalyzeBidi(const char16_t* text, int32_t length, bool rightToLeft,
                           tq_vector<uint8_t>& levels) = 0;
  // Glyphs of the text in visual order with, for each, its index among the glyphs in logical order;
  // `clusters` receives the text of every cluster, run by run in logical order, and
  // `glyphClusters`, for each glyph in visual order, the index of its cluster there.
  virtual bool ShapeText(const char16_t* family, uint32_t style, const char16_t* text, int32_t length,
                         const uint8_t* levels, tq_vector<uint16_t>& glyphs, tq_vector<uint32_t>& positions,
                         tq_vector<WString>* clusters, tq_vector<uint32_t>* glyphClusters = nullptr) = 0;
  virtual bool WriteClosestFontByPanose(const uint8_t* panose, IStream* target) = 0;
  // The CJK family for code page 932, 936 or 949 that is installed; empty otherwise.
  virtual void GetDefaultCjkFamily(WString& family, uint32_t codePage) = 0;

 protected:
  ~IDWriteLibrary() = default;
};

class CDWriteLibrary final : public IDWriteLibrary {
 public:
  CDWriteLibrary() = default;
  ~CDWriteLibrary() = default;
  CDWriteLibrary(const CDWriteLibrary&) = delete;
  CDWriteLibrary& operator=(const CDWriteLibrary&) = delete;

  IDWriteFactory* GetFactory() override;
  CFontCollection* CreateFontCollection() override;
  void EnumerateSystemFonts(SystemFontMap& postScriptNames, FullNameFontMap& fullNames) override;
  bool WriteSystemFontFile(const char16_t* family, uint32_t style, IStream* target,
                           uint32_t* faceIndex) override;
  // The file WriteSystemFontFile would write, mapped instead of copied, so that a reader holds
  // only the parts it reads; null when the family is not installed or its file cannot be mapped.
  // The mapping is shared by every caller (each with a stream of its own) and kept while the
  // library lives.
  ISmartPtr<IStream> MapSystemFontFile(const char16_t* family, uint32_t style, uint32_t* faceIndex);
  IDWriteFontCollection* GetSystemFontCollection() override;
  bool FindFontFace(WString& family, uint32_t& style, IDWriteFontFace** face, IDWriteFont** font) override;
  bool FindFontFaceInStream(IStream* stream, IDWriteFontFace** face, IDWriteFont** font,
                            const char16_t* family, uint32_t style) override;
  bool CreateTextFormat(const char16_t* family, double* size, uint32_t style,
                        IDWriteTextFormat** format) override;
  bool CreateTextFormatInCollection(CFontCollection* collection, IDWriteFontFace* face, const void* key,
                                    uint32_t keySize, IDWriteTextFormat** format) override;
  bool CreateTextFormatForFontFace(IDWriteFontFace* face, IDWriteTextFormat** format,
                                   IDWriteFontCollection* collection) override;
  int32_t CountDisplayableCharacters(const char16_t* text, int32_t length, const char16_t* family,
                                     uint32_t style) override;
  bool AnalyzeBidi(const char16_t* text, int32_t length, bool rightToLeft,
                   tq_vector<uint8_t>& levels) override;
  bool ShapeText(const char16_t* family, uint32_t style, const char16_t* text, int32_t length,
                 const uint8_t* levels, tq_vector<uint16_t>& glyphs, tq_vector<uint32_t>& positions,
                 tq_vector<WString>* clusters, tq_vector<uint32_t>* glyphClusters = nullptr) override;
  bool WriteClosestFontByPanose(const uint8_t* panose, IStream* target) override;
  void GetDefaultCjkFamily(WString& family, uint32_t codePage) override;

  // The installed family that serves `family` here: the family itself when it is installed,
  // else the one of the fixed substitution table (Arial → Liberation Sans, MS Mincho → Noto
  // Serif CJK JP ...) when that is installed; empty otherwise.
  WString ResolveFamily(const char16_t* family);

 private:
  TComPtr<IDWriteFactory> m_factory;
  TComPtr<IDWriteFontCollection> m_systemCollection;
  bool ShapeTextUncached(const char16_t* family, uint32_t style, const char16_t* text, int32_t length,
                         const uint8_t* levels, tq_vector<uint16_t>& glyphs, tq_vector<uint32_t>& positions,
                         tq_vector<WString>* clusters, tq_vector<uint32_t>* glyphClusters);

  // The face shaping last found, by the family and style asked for: layouts shape paragraph
  // after paragraph in one font.
  std::mutex m_shapeFaceLock;
  WString m_shapeFamily;
  uint32_t m_shapeStyle = 0;
  TComPtr<IDWriteFontFace> m_shapeFace;
  // The paragraphs shaped last, with their results: a text laid out again (every edit and
  // redraw of an editor) is not shaped again.
  struct ShapedParagraph {
    WString family;
    uint32_t style = 0;
    WString text;
    tq_vector<uint8_t> levels;
    tq_vector<uint16_t> glyphs;
    tq_vector<uint32_t> positions;
    tq_vector<WString> clusters;
    tq_vector<uint32_t> glyphClusters;
  };
  tq_vector<ShapedParagraph> m_shaped;
  size_t m_shapedNext = 0;
  // Installed files mapped so far, by path: the families a file serves (the languages and
  // styles of a CJK collection) read one mapping, so its pages are in memory once.
  std::mutex m_mappedLock;
  tq_map<AString, ISmartPtr<CMappedFile>> m_mapped;
};

}  // namespace OS
}  // namespace TQ
