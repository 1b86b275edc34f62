#pragma once
// The numbering of a word-processing document: abstract definitions with their levels, the
// numbering instances over them (with level overrides), and the level objects that give a list
// paragraph its label, suffix, label run properties and level paragraph properties.
//
// A level carries its running counter. The levels of one list share a counter set: asking a
// level for its next label advances it, restarts the deeper levels of the list (unless their
// lvlRestart keeps them going), and fills every "%n" placeholder with level n's current number.
// Instances without overrides hand out their abstract definition's levels, so they continue one
// count; an instance with overrides (a level or a start value) is a list of its own.

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace XML {
class Node;
}
namespace OPC {
class XmlPart;
}

namespace OOXML {
class CPackageContent;

namespace DOCX {

class CParagraphProperties;
class CRunProperties;
class CNumberingLevelStyle;

enum NumberFormat : int32_t {
  NumberFormatNone = 0,
  NumberFormatBullet = 1,
  NumberFormatDecimal = 2,
  NumberFormatLowerLetter = 3,
  NumberFormatUpperLetter = 4,
  NumberFormatLowerRoman = 5,
  NumberFormatUpperRoman = 6,
  NumberFormatRussianLower = 7,
  NumberFormatRussianUpper = 8,
};

// The "val" word of numFmt; a missing or unknown word is decimal.
int32_t NumberFormatFromWord(const char16_t* word);

inline constexpr int32_t kMaxNumberingLevels = 16;

class INumberingLevelStyle : public IRefObject {
 public:
  virtual int32_t GetLevel() = 0;
  // Null when not given.
  virtual const char16_t* GetParagraphStyle() = 0;
  virtual ISmartPtr<CParagraphProperties> GetParagraphProperties() = 0;
  virtual ISmartPtr<CRunProperties> GetRunProperties() = 0;
  virtual std::optional<int32_t> GetNumberFormat() = 0;
  // The level text when lvlText was given (possibly empty), else null.
  virtual const char16_t* GetLevelText() = 0;
  virtual std::optional<int32_t> GetSuffix() = 0;
  virtual std::optional<int32_t> GetStart() = 0;
  virtual std::optional<int32_t> GetRestart() = 0;
  // The label of the next numbered paragraph of this level; advances the list's counters.
  virtual void GetLabelText(WString& label) = 0;
  // The suffix, a tab (2) when not given.
  virtual int32_t GetSuffixOrTab() = 0;

 protected:
  ~INumberingLevelStyle() = default;
};

// The running numbers of one list, by level; a level not used yet has none.
class CNumCounters final : public CRefCounter<IRefObject> {
 public:
  CNumCounters() = default;
  // The levels of the list by ilvl (null where the list has none); not counted: they hold this.
  CNumberingLevelStyle* levels[kMaxNumberingLevels] = {};
  std::optional<uint32_t> current[kMaxNumberingLevels];

 private:
  ~CNumCounters() override = default;
};

class CNumberingLevelStyle final : public CRefCounter<INumberingLevelStyle> {
 public:
  // An empty level (nothing given) at `level`.
  explicit CNumberingLevelStyle(int32_t level = kMaxNumberingLevels);
  // A lvl element.
  explicit CNumberingLevelStyle(const XML::Node* element);
  CNumberingLevelStyle(const CNumberingLevelStyle& other);

  int32_t GetLevel() override { return m_level; }
  const char16_t* GetParagraphStyle() override;
  ISmartPtr<CParagraphProperties> GetParagraphProperties() override;
  ISmartPtr<CRunProperties> GetRunProperties() override;
  std::optional<int32_t> GetNumberFormat() override;
  const char16_t* GetLevelText() override;
  std::optional<int32_t> GetSuffix() override;
  std::optional<int32_t> GetStart() override;
  std::optional<int32_t> GetRestart() override;
  void GetLabelText(WString& label) override;
  int32_t GetSuffixOrTab() override;

  // Fills what this level does not give from `base`.
  void Complete(const CNumberingLevelStyle& base);
  void SetStart(int32_t start) { m_start = start; }
  // Joins the list whose counters these are, as its level `ilvl`.
  void Attach(CNumCounters* counters, int32_t ilvl);

 private:
  ~CNumberingLevelStyle() override;
  // The first number of this level: its start, 1 when none is given.
  uint32_t FirstNumber() const;
  // Whether this level restarts when `higher` (a lower ilvl) advances.
  bool RestartsAfter(int32_t higher) const;
  // A number in a format; one that is not given counts in decimal.
  static WString NumberText(int32_t format, uint32_t n);

  int32_t m_level;
  WString m_paragraphStyle;
  int32_t m_format = -1;
  WString m_levelText;
  bool m_hasLevelText = false;
  int32_t m_suffix = -1;
  int32_t m_start = -1;
  int32_t m_restart = -1;
  ISmartPtr<CParagraphProperties> m_paragraph;
  ISmartPtr<CRunProperties> m_run;
  ISmartPtr<CNumCounters> m_counters;
  int32_t m_ilvl = -1;
};

// An abstractNum element.
class CNumStyle final : public CRefCounter<IRefObject> {
 public:
  explicit CNumStyle(const XML::Node* element);

  int32_t GetAbstractId() const { return m_abstractId; }
  // Null past the last level.
  CNumberingLevelStyle* GetLevel(int32_t ilvl) const;
  int32_t GetLevelCount() const { return static_cast<int32_t>(m_levels.size()); }
  // The numbering style this definition takes its levels from (numStyleLink), empty for none.
  const WString& GetStyleLink() const { return m_styleLink; }
  // The counters the definition's own levels share, made on first use.
  CNumCounters* GetCounters();

 private:
  ~CNumStyle() override = default;
  int32_t m_abstractId = 0xffff;
  tq_vector<ISmartPtr<CNumberingLevelStyle>> m_levels;
  WString m_styleLink;
  ISmartPtr<CNumCounters> m_counters;
};

// A num element.
class CNumInstance final : public CRefCounter<IRefObject> {
 public:
  explicit CNumInstance(const XML::Node* element);

  int32_t GetNumId() const { return m_numId; }
  int32_t GetAbstractId() const { return m_abstractId; }
  bool HasOverrides() const { return !m_overrides.empty() || !m_startOverrides.empty(); }
  CNumberingLevelStyle* GetOverride(int32_t ilvl) const;
  std::optional<int32_t> GetStartOverride(int32_t ilvl) const;
  CNumCounters* GetCounters();
  // Whether the instance's own list of levels was made.
  bool IsListMade() const { return m_listMade; }
  void SetListMade() { m_listMade = true; }

 private:
  ~CNumInstance() override = default;
  bool m_listMade = false;
  int32_t m_numId = 0xffff;
  int32_t m_abstractId = 0xffff;
  std::map<int32_t, ISmartPtr<CNumberingLevelStyle>> m_overrides;
  std::map<int32_t, int32_t> m_startOverrides;
  ISmartPtr<CNumCounters> m_counters;
};

class CNumStyles {
 public:
  CNumStyles() = default;
  virtual ~CNumStyles();
  CNumStyles(const CNumStyles&) = delete;
  CNumStyles& operator=(const CNumStyles&) = delete;

  // Reads the main part's numbering part; without one nothing is read.
  void Load(CPackageContent* entry);
  // Reads a numbering root element (the styles part's root, when given, resolves numStyleLink).
  void LoadRoot(const XML::Node* root, const XML::Node* stylesRoot);
  // With one reference, or null.
  ISmartPtr<CNumberingLevelStyle> GetLevel(int32_t numId, int32_t ilvl);

 private:
  // The definition an instance numbers by: its own, or the one its numbering style links to.
  CNumStyle* ResolveAbstract(CNumInstance* instance);
  // The numId the paragraph properties of the numbering style `styleId` name, or none.
  std::optional<int32_t> StyleNumId(const WString& styleId) const;

  ISmartPtr<OPC::XmlPart> m_part;
  ISmartPtr<OPC::XmlPart> m_stylesPart;
  const XML::Node* m_stylesRoot = nullptr;
  std::map<int32_t, ISmartPtr<CNumStyle>> m_abstracts;
  std::map<int32_t, ISmartPtr<CNumInstance>> m_instances;
  std::map<uint32_t, ISmartPtr<CNumberingLevelStyle>> m_levels;
};

}  // namespace DOCX
}  // namespace OOXML
}  // namespace TQ
