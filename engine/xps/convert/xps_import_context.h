#pragma once
// What one conversion of XPS pages into a PDF document shares between its pages and the nested
// converters of brush visuals: the PDF objects made for images and colour profiles, the PDF
// fonts made for each XPS font with the builders that record the glyphs shown, and the visuals
// being drawn.

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {

class IFontFile;

namespace XML {
class Node;
}
namespace PDF {
class CFont;
class IDOMService;
class IFontBuilder;
class IObject;
class IObjectFactory;
}  // namespace PDF

namespace XPS {

class CColorTansformer;
class CImage;
class CXPSFont;

// The two PDF fonts of one XPS font: 0 a simple font for WinAnsi text, 1 a composite font for
// everything else, each with the builder that records what it showed.
struct XPSFontEntry {
  ISmartPtr<CXPSFont> source;
  PDF::CFont* fonts[2] = {nullptr, nullptr};
  ISmartPtr<PDF::IFontBuilder> builders[2];
  ISmartPtr<IFontFile> program;
  bool programRead = false;
};

struct XPSImageRecord {
  ISmartPtr<IRefObject> image;
  double resolutionX = 96;
  double resolutionY = 96;
  uint32_t width = 0;
  uint32_t height = 0;
};

class XPSImportContext {
 public:
  // Visual brushes nest at most this deep; deeper ones paint nothing.
  static constexpr uint32_t kMaxNesting = 64;

  explicit XPSImportContext(PDF::IDOMService* dom);
  ~XPSImportContext();
  XPSImportContext(const XPSImportContext&) = delete;
  XPSImportContext& operator=(const XPSImportContext&) = delete;

  PDF::IDOMService* GetDOM() const { return m_dom; }
  PDF::IObjectFactory* GetFactory() const;

  // The entry of `font`, made empty on first request.
  XPSFontEntry& FontEntry(CXPSFont* font);
  // Writes every font's widths and maps, embedding the glyphs shown when the choice for its kind
  // says so: `embedInstalled` for fonts the system has installed under the font's name,
  // `embedOther` for the rest. The builders are released.
  void FlushFonts(bool embedOther, bool embedInstalled);

  std::map<std::pair<CImage*, CColorTansformer*>, XPSImageRecord> images;
  std::map<CColorTansformer*, PDF::IObject*> colorSpaces;

  // A visual being drawn is not drawn again inside itself.
  bool EnterVisual(XML::Node* visual);
  void LeaveVisual(XML::Node* visual);

 private:
  PDF::IDOMService* m_dom;
  std::map<CXPSFont*, XPSFontEntry> m_fonts;
  std::set<XML::Node*> m_visuals;
};

}  // namespace XPS
}  // namespace TQ
