#pragma once
// The document-wide formatting state of one word-processing import: the settings part, the
// styles part with its document defaults, the theme fonts, and the caches of resolved
// properties and pictures. Paragraphs, runs and tables resolve their direct formatting against
// the styles and defaults here; a table's style set is pushed while its cells are laid out, so
// their paragraphs and runs start from it.
//
// Only the main part is required: a missing settings or styles part reads as an empty one. Style
// chains (basedOn) are walked with a visited set, so a loop ends the chain; a style named where
// another type is expected adds nothing. Resolved objects are shared with the caches and never
// changed: the Resolve operations hand out new objects.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace XML {
class Node;
}
namespace OPC {
class Package;
class XmlPart;
}  // namespace OPC
namespace Content {
class ISharedBitmap;
}

namespace OOXML::DOCX {

class CParagraphProperties;
class CRunProperties;
class CTableStyleSet;
class CTblProperties;

inline constexpr char16_t kSettingsRelationship[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
inline constexpr char16_t kStylesRelationship[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr char16_t kThemeRelationship[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";

class CDocSettings {
 public:
  CDocSettings(OPC::Package* package, const char* mainPartName);
  virtual ~CDocSettings();

  // Reads the settings part. A missing part leaves the settings empty and is no failure (the
  // answer is still true); a refused part raises ErrorInvalidFormat.
  bool Load();
  bool HasSettingsPart() const { return m_root != nullptr; }
  bool GetEvenAndOddHeaders() const;
  bool GetMirrorMargins() const;
  double GetDefaultTabStop() const { return defaultTabStop; }

  // Points; 35.4 when not given or below 5 points.
  double defaultTabStop = 35.4;

 private:
  bool ReadFlag(const char16_t* name) const;

  OPC::Package* m_package;
  AString m_mainPart;
  ISmartPtr<OPC::XmlPart> m_part;
  XML::Node* m_root = nullptr;
};

class CTheme {
 public:
  virtual ~CTheme();
  void LoadFonts(OPC::Package* package, const char* mainPartName);
  XML::Node* GetMajorFont() const { return m_major; }
  XML::Node* GetMinorFont() const { return m_minor; }
  // The latin typeface a theme font name ("majorHAnsi", "minorBidi" …) stands for; null when the
  // name refers to neither font or the theme gives none.
  const char16_t* GetTypeface(const char16_t* themeName) const;

 private:
  ISmartPtr<OPC::XmlPart> m_part;
  XML::Node* m_major = nullptr;
  XML::Node* m_minor = nullptr;
};

enum StyleType : int32_t {
  StyleOther = 0,
  StyleParagraph = 1,
  StyleCharacter = 2,
  StyleTable = 3,
  StyleNumbering = 4
};

class CStyle final : public CRefCounter<IRefObject> {
 public:
  // The style ids point into the tree of `style`, which must outlive the style.
  explicit CStyle(const XML::Node* style);

  // The style's type (IRefObject::GetType stays the counted object's own).
  int32_t GetStyleType() const { return m_type; }
  const char16_t* GetStyleId() const { return m_id; }
  const char16_t* GetBasedOn() const { return m_basedOn; }
  bool IsDefault() const { return m_default; }
  ISmartPtr<CRunProperties> GetRunProperties() const;
  // ErrorInvalidUse for a character, table or numbering style.
  ISmartPtr<CParagraphProperties> GetParagraphProperties() const;
  ISmartPtr<CTableStyleSet> GetTableStyle() const;

 private:
  ~CStyle() override;

  int32_t m_type = StyleOther;
  const char16_t* m_id = nullptr;
  const char16_t* m_basedOn = nullptr;
  bool m_default = false;
  ISmartPtr<CParagraphProperties> m_paragraph;
  ISmartPtr<CRunProperties> m_run;
  ISmartPtr<CTableStyleSet> m_table;
};

// What the numbering part tells the styles about one level of a list.
class INumberingLevels {
 public:
  // The paragraph properties of level `level` of list `numId` (null when the list or level does
  // not exist or gives none) and the paragraph style the level names (null for none).
  virtual ISmartPtr<CParagraphProperties> GetLevelParagraphProperties(int32_t numId, int32_t level,
                                                                      const char16_t** paragraphStyle) = 0;

 protected:
  ~INumberingLevels() = default;
};

// The font a run asks the font table for.
struct FontRequest {
  WString Name = u"Arial";
  int32_t Weight = 400;
  // 0 upright, 2 italic.
  int32_t Style = 0;
  int32_t Stretch = 5;
};

enum FontScript : int32_t { ScriptAscii = 0, ScriptHighAnsi = 1, ScriptComplex = 2, ScriptEastAsian = 3 };

class CStyles {
 public:
  CStyles(OPC::Package* package, const char* mainPartName, CDocSettings* settings);
  virtual ~CStyles();

  // Reads the styles part, its defaults and the theme. A missing styles part gives no styles
  // and empty defaults; true unless a part is refused (ErrorInvalidFormat).
  bool LoadDefaults();
  void SetNumbering(INumberingLevels* numbering) { m_numbering = numbering; }

  ISmartPtr<CStyle> FindStyle(const char16_t* id) const;
  const WString& GetDefaultStyleId(int32_t type) const;
  CTheme& GetTheme() { return m_theme; }
  CDocSettings* GetSettings() const { return m_settings; }
  ISmartPtr<CParagraphProperties> GetParagraphDefaults() const { return m_paragraphDefaults; }
  ISmartPtr<CRunProperties> GetRunDefaults() const { return m_runDefaults; }

  // A style's properties along its basedOn chain; null for no such style. Cached and shared.
  ISmartPtr<CParagraphProperties> GetStyleParagraphProperties(const char16_t* id);
  ISmartPtr<CRunProperties> GetStyleRunProperties(const char16_t* id);
  ISmartPtr<CTableStyleSet> GetStyleTableStyle(const char16_t* id);

  // New effective properties for direct formatting (null for none).
  ISmartPtr<CParagraphProperties> ResolveParagraph(const CParagraphProperties* direct);
  ISmartPtr<CRunProperties> ResolveRun(const CRunProperties* direct, const CParagraphProperties* paragraph);
  ISmartPtr<CTableStyleSet> ResolveTable(CTblProperties* direct);
  // Pushes a table's set; null pops the innermost one.
  void PushTableStyle(CTableStyleSet* set);

  // The numbering level's paragraph properties and style for a paragraph (numId and ilvl 0 when
  // not given); null without numbering properties or numbering.
  ISmartPtr<CParagraphProperties> GetNumberingLevel(const CParagraphProperties* paragraph,
                                                    const char16_t** paragraphStyle);
  // The font a run's text of a script is drawn with, before the font table picks one.
  FontRequest GetFontRequest(const CRunProperties* run, int32_t script) const;
  // The picture a relationship of the main part names; null when there is none or it does not
  // decode (asked again, it is tried again).
  ISmartPtr<Content::ISharedBitmap> GetImage(const char16_t* id);
  // The target of a relationship of the main part; empty when there is none.
  WString GetRelationshipTarget(const char16_t* id) const;

 private:
  template <class T, class Own, class Cache>
  ISmartPtr<T> ResolveChain(const char16_t* id, Cache& cache, Own own);

  OPC::Package* m_package;
  AString m_mainPart;
  CDocSettings* m_settings;
  INumberingLevels* m_numbering = nullptr;
  CTheme m_theme;
  ISmartPtr<OPC::XmlPart> m_part;
  tq_map<WString, ISmartPtr<CStyle>> m_styles;
  WString m_defaultIds[5];
  ISmartPtr<CParagraphProperties> m_paragraphDefaults;
  ISmartPtr<CRunProperties> m_runDefaults;
  tq_vector<ISmartPtr<CTableStyleSet>> m_tableStack;
  tq_map<WString, ISmartPtr<CParagraphProperties>> m_paragraphCache;
  tq_map<WString, ISmartPtr<CRunProperties>> m_runCache;
  tq_map<WString, ISmartPtr<CTableStyleSet>> m_tableCache;
  tq_map<WString, ISmartPtr<Content::ISharedBitmap>> m_images;
};

}  // namespace OOXML::DOCX
}  // namespace TQ
