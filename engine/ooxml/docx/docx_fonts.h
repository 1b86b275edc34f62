#pragma once
// The font table of a word-processing document and the fonts its runs are measured with. A
// request (name, weight, style, stretch) is met by a font already made, a font the document
// embeds (de-obfuscated with the key its fontKey GUID gives), an installed or application font
// of that name, the description's alternative names, and finally "Arial"; each answer is kept
// under the name asked for. Fonts keep the advances they were asked for.
//
// A missing font table is an empty one. An embedded font that is damaged costs only itself: the
// request goes on to the installed fonts.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
namespace XML {
class Node;
}
namespace OPC {
class XmlPart;
}
namespace Graphics {
class IFontMetrics;
}

namespace OOXML {
class CPackageContent;

// Weight / 50 in bits 0-7, stretch in bits 8-11, italic (style 2) as 0x2000.
uint32_t FontStyleKey(int32_t weight, int32_t stretch, int32_t style);

class IFont : public IRefObject {
 public:
  // Null when the font has no name.
  virtual const char16_t* GetName() = 0;
  virtual int32_t GetWeight() = 0;
  virtual int32_t GetStretch() = 0;
  virtual bool IsItalic() = 0;
  virtual bool HasFontFile() = 0;
  // In em: the metrics' ascent and descent, 0.9 and 0.1 without metrics.
  virtual double GetAscent() = 0;
  virtual double GetDescent() = 0;
  virtual ISmartPtr<Graphics::IFontMetrics> GetMetrics() = 0;
  // The font program, or null.
  virtual ISmartPtr<IStream> GetFontFile() = 0;
  // The advance of a character in em; 0 without metrics.
  virtual float GetCharWidth(char16_t code) = 0;

 protected:
  ~IFont() = default;
};

class CFont final : public CRefCounter<IFont> {
 public:
  // Over a font program in the style of the key; `name` is the family it answers to (may be
  // empty).
  CFont(ISmartPtr<IStream> file, const char16_t* name, uint32_t styleKey);
  // An installed font by family name.
  CFont(const char16_t* name, int32_t weight, int32_t stretch, bool italic);

  const char16_t* GetName() override { return m_name.empty() ? nullptr : m_name.c_str(); }
  int32_t GetWeight() override { return m_weight; }
  int32_t GetStretch() override { return m_stretch; }
  bool IsItalic() override { return m_italic; }
  bool HasFontFile() override { return m_file != nullptr; }
  double GetAscent() override;
  double GetDescent() override;
  ISmartPtr<Graphics::IFontMetrics> GetMetrics() override;
  ISmartPtr<IStream> GetFontFile() override { return m_file; }
  float GetCharWidth(char16_t code) override;

  bool HasValidMetrics() const;

 private:
  ~CFont() override;

  ISmartPtr<IStream> m_file;
  ISmartPtr<Graphics::IFontMetrics> m_metrics;
  std::map<char16_t, float> m_widths;
  WString m_name;
  int32_t m_weight = 400;
  int32_t m_stretch = 5;
  bool m_italic = false;
};

namespace DOCX {

// The 16 key bytes of a braced GUID text, in text order: a pair of hexadecimal digits gives a
// byte, a digit followed by a non-digit is skipped with it, any other character alone. False
// when the text holds fewer than 16 bytes.
bool ReadFontKey(const char16_t* text, uint8_t key[16]);
// Undoes the obfuscation of an embedded font's first 32 bytes in place.
void DeobfuscateFontHead(uint8_t head[32], const uint8_t key[16]);

class IFontRel {
 public:
  virtual const char16_t* GetId() = 0;
  virtual const char16_t* GetFontKey() = 0;
  virtual bool IsSubsetted() = 0;
  virtual ~IFontRel() = default;
};

class CFontRel final : public IFontRel {
 public:
  explicit CFontRel(const XML::Node* element);
  const char16_t* GetId() override { return m_id.c_str(); }
  const char16_t* GetFontKey() override { return m_fontKey.c_str(); }
  bool IsSubsetted() override { return m_subsetted; }

 private:
  WString m_id;
  WString m_fontKey;
  bool m_subsetted = false;
};

enum FontPitch : int32_t { PitchDefault = 0, PitchFixed = 1, PitchVariable = 2 };
enum FontFamily : int32_t {
  FamilyAuto = 0,
  FamilyDecorative = 1,
  FamilyModern = 2,
  FamilyRoman = 3,
  FamilyScript = 4,
  FamilySwiss = 5,
};

class IFontDescription : public IRefObject {
 public:
  virtual const char16_t* GetName() = 0;
  virtual const char16_t* GetAltName() = 0;
  // The 10 PANOSE bytes, or null.
  virtual const uint8_t* GetPanose() = 0;
  virtual void GetSignature(uint32_t& usb0, uint32_t& usb1, uint32_t& usb2, uint32_t& usb3, uint32_t& csb0,
                            uint32_t& csb1) = 0;
  virtual const char16_t* GetCharset() = 0;
  virtual int32_t GetPitch() = 0;
  virtual int32_t GetFamily() = 0;
  virtual bool IsNotTrueType() = 0;
  // Not counted: they live as long as the description.
  virtual IFontRel* GetEmbedRegular() = 0;
  virtual IFontRel* GetEmbedItalic() = 0;
  virtual IFontRel* GetEmbedBold() = 0;
  virtual IFontRel* GetEmbedBoldItalic() = 0;

 protected:
  ~IFontDescription() = default;
};

class CFontDescription final : public CRefCounter<IFontDescription> {
 public:
  // A child of the fontTable root.
  explicit CFontDescription(const XML::Node* element);

  const char16_t* GetName() override { return m_name.c_str(); }
  const char16_t* GetAltName() override { return m_altName.c_str(); }
  const uint8_t* GetPanose() override { return m_hasPanose ? m_panose : nullptr; }
  void GetSignature(uint32_t& usb0, uint32_t& usb1, uint32_t& usb2, uint32_t& usb3, uint32_t& csb0,
                    uint32_t& csb1) override;
  const char16_t* GetCharset() override { return m_charset.c_str(); }
  int32_t GetPitch() override { return m_pitch; }
  int32_t GetFamily() override { return m_family; }
  bool IsNotTrueType() override { return !m_trueType; }
  IFontRel* GetEmbedRegular() override { return m_embeds[0].get(); }
  IFontRel* GetEmbedItalic() override { return m_embeds[1].get(); }
  IFontRel* GetEmbedBold() override { return m_embeds[2].get(); }
  IFontRel* GetEmbedBoldItalic() override { return m_embeds[3].get(); }

 private:
  ~CFontDescription() override = default;
  WString m_name;
  WString m_altName;
  WString m_charset;
  int32_t m_pitch = PitchDefault;
  int32_t m_family = FamilyAuto;
  bool m_trueType = true;
  bool m_hasPanose = false;
  uint8_t m_panose[10] = {};
  uint32_t m_signature[6] = {};
  std::unique_ptr<CFontRel> m_embeds[4];
};

class CFontTable {
 public:
  explicit CFontTable(CPackageContent* entry) : m_entry(entry) {}
  virtual ~CFontTable();
  CFontTable(const CFontTable&) = delete;
  CFontTable& operator=(const CFontTable&) = delete;

  // Reads the main part's font table; false when the document has none (then the table is
  // empty and every request goes to the installed fonts).
  bool Load();
  // Reads a fontTable root element.
  void LoadRoot(const XML::Node* root);
  // With one reference, or null. Style 0 upright, 2 italic.
  ISmartPtr<CFont> GetFont(const char16_t* name, int32_t weight, int32_t style, int32_t stretch);
  // The font data of an embedded font, de-obfuscated, with one reference; null when its part is
  // missing or past 64 MiB. A null relation raises ErrorInvalidParam; an obfuscated font of 32 bytes or fewer
  // ErrorInvalidFormat.
  ISmartPtr<IStream> LoadEmbeddedFont(IFontRel* relation);
  ISmartPtr<CFont> FindInstalledFont(const char16_t* name, uint32_t styleKey);
  // Null for a name the table does not describe.
  CFontDescription* FindDescription(const char16_t* name) const;

 private:
  // The embedded font of a description for the request, or null.
  ISmartPtr<CFont> EmbeddedFont(CFontDescription* description, const char16_t* name, int32_t weight,
                                int32_t style, uint32_t styleKey);

  CPackageContent* m_entry;
  ISmartPtr<OPC::XmlPart> m_part;
  AString m_partName;
  std::map<WString, ISmartPtr<CFontDescription>> m_descriptions;
  std::map<std::pair<WString, uint32_t>, ISmartPtr<CFont>> m_fonts;
};

}  // namespace DOCX
}  // namespace OOXML
}  // namespace TQ
