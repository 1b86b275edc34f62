#pragma once
// Everything that decides how the characters of a run look and advance: font, size, scaling,
// rise, spacing, line height, paint, bidirectional level, simulations and orientation. The font
// is either a light reference by family (CRichFont, resolved when metrics are needed) or counted
// font data (a PDF font or a rich font stream) that measures glyphs itself.

#include <cstdint>

#include "engine/content/text/rich_font.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
struct ColorRecord;
class IStream;
namespace Content {

class IRichContentEx;
class IBrush;
class IPen;

// The PDF font object's type among counted objects.
constexpr int32_t kPDFFontObjectType = 15;

class CTextStyle;

class ITextStyle {
 public:
  // The model's style behind the interface.
  virtual CTextStyle* GetModelStyle() = 0;
  // The explicit font when set, else the style's own view of its font data.
  virtual IFont* GetFont() = 0;
  // A rich font of this content, or null to drop it; ErrorInvalidParam for any other font.
  virtual void SetFont(IFont* font) = 0;
  virtual double GetFontSize() = 0;
  virtual void SetFontSize(const double& size) = 0;
  virtual double GetHorizontalScaling() = 0;
  // ErrorInvalidParam for a magnitude of 0.1 or less.
  virtual void SetHorizontalScaling(const double& percent) = 0;
  virtual double GetRise() = 0;
  virtual void SetRise(const double& rise) = 0;
  virtual double GetCharSpacing() = 0;
  virtual void SetCharSpacing(const double& spacing) = 0;
  virtual double GetWordSpacing() = 0;
  virtual void SetWordSpacing(const double& spacing) = 0;
  virtual double GetLineHeight() = 0;
  // A change of 0.001 or more switches automatic line height off.
  virtual void SetLineHeight(const double& height) = 0;
  // The colour of a solid fill brush; an empty record otherwise.
  virtual ColorRecord GetFillColor() = 0;
  // An empty record removes the fill brush.
  virtual void SetFillColor(const ColorRecord& color) = 0;
  virtual IBrush* GetFillBrush() = 0;
  // ErrorInvalidUse for a brush of another content.
  virtual void SetFillBrush(IBrush* brush) = 0;
  virtual IBrush* GetStrokeBrush() = 0;
  virtual void SetStrokeBrush(IBrush* brush) = 0;
  virtual IPen* GetPen() = 0;
  // ErrorInvalidParam for a pen of another content.
  virtual void SetPen(IPen* pen) = 0;
  virtual bool IsRightToLeft() = 0;
  virtual void SetRightToLeft(bool rightToLeft) = 0;
  virtual bool IsSideways() = 0;
  virtual void SetSideways(bool sideways) = 0;
  // ErrorInvalidParam for null or unloaded font data.
  virtual void SetFontData(IRefObject* data) = 0;
  // ErrorInvalidParam without a stream, ErrorInvalidFormat for data that is no font.
  virtual void SetFontFile(IStream* stream) = 0;
  virtual void SetFontAndFill(const ColorRecord& color, const char16_t* family, const double& size,
                              int32_t weight, bool italic, int32_t stretch) = 0;
  // Never fails for a font that cannot be found: the style then asks for Arial.
  virtual void SetFontByName(const char16_t* family, const double& size, int32_t weight, bool italic,
                             int32_t stretch) = 0;
  virtual ITextStyle* Clone() = 0;
  virtual bool Equals(ITextStyle* other) = 0;
  // Null while an explicit font decides.
  virtual IRefObject* GetFontData() = 0;
  virtual uint16_t GetBidiLevel() = 0;
  virtual void SetBidiLevel(uint16_t level) = 0;
  virtual uint8_t GetSimulations() = 0;
  virtual void SetSimulations(uint8_t simulations) = 0;
  virtual bool CanDisplay(const char16_t* text) = 0;
  virtual void FitFontToText(const char16_t* text, int32_t count) = 0;

 protected:
  ~ITextStyle() = default;
};

class ITextStyleEx : public ITextStyle {
 public:
  // The style's copy in the target content, made once per target (the target's copy map).
  virtual ITextStyleEx* CopyTo(IRichContentEx* target) = 0;
  virtual IRichContentEx* GetContent() = 0;
  // As SetFontData without the loaded test.
  virtual void AttachFontData(IRefObject* data) = 0;
  virtual bool IsPDFFont() = 0;
  // In em units; false when no metrics are known.
  virtual bool GetFontMetrics(double& ascent, double& descent, double& lineGap) = 0;
  // Runs of the style hold glyph indices instead of characters.
  virtual bool IsGlyphIndexed() = 0;

 protected:
  ~ITextStyleEx() = default;
};

class CTextStyle final : public ITextStyleEx, public IDataEx, public IFont, public CBaseHeapObject {
 public:
  explicit CTextStyle(IRichContentEx* owner);

  CTextStyle* GetModelStyle() override { return this; }
  IFont* GetFont() override;
  void SetFont(IFont* font) override;
  double GetFontSize() override { return m_fontSize; }
  void SetFontSize(const double& size) override;
  double GetHorizontalScaling() override { return m_scaling; }
  void SetHorizontalScaling(const double& percent) override;
  double GetRise() override { return m_rise; }
  void SetRise(const double& rise) override;
  double GetCharSpacing() override { return m_charSpacing; }
  void SetCharSpacing(const double& spacing) override;
  double GetWordSpacing() override { return m_wordSpacing; }
  void SetWordSpacing(const double& spacing) override;
  double GetLineHeight() override;
  void SetLineHeight(const double& height) override;
  ColorRecord GetFillColor() override;
  void SetFillColor(const ColorRecord& color) override;
  IBrush* GetFillBrush() override { return m_fill; }
  void SetFillBrush(IBrush* brush) override;
  IBrush* GetStrokeBrush() override { return m_stroke; }
  void SetStrokeBrush(IBrush* brush) override;
  IPen* GetPen() override { return m_pen; }
  void SetPen(IPen* pen) override;
  bool IsRightToLeft() override { return (m_flags & 1) != 0; }
  void SetRightToLeft(bool rightToLeft) override;
  bool IsSideways() override { return (m_flags & 0x80000000u) != 0; }
  void SetSideways(bool sideways) override;
  void SetFontData(IRefObject* data) override;
  void SetFontFile(IStream* stream) override;
  void SetFontAndFill(const ColorRecord& color, const char16_t* family, const double& size, int32_t weight,
                      bool italic, int32_t stretch) override;
  void SetFontByName(const char16_t* family, const double& size, int32_t weight, bool italic,
                     int32_t stretch) override;
  ITextStyle* Clone() override;
  bool Equals(ITextStyle* other) override;
  IRefObject* GetFontData() override { return m_explicit ? nullptr : m_data.Get(); }
  uint16_t GetBidiLevel() override { return static_cast<uint16_t>(m_flags & 0xFFFF); }
  void SetBidiLevel(uint16_t level) override;
  uint8_t GetSimulations() override { return static_cast<uint8_t>((m_flags >> 16) & 0xFF); }
  void SetSimulations(uint8_t simulations) override;
  bool CanDisplay(const char16_t* text) override;
  void FitFontToText(const char16_t* text, int32_t count) override;

  ITextStyleEx* CopyTo(IRichContentEx* target) override;
  IRichContentEx* GetContent() override { return m_owner; }
  void AttachFontData(IRefObject* data) override;
  bool IsPDFFont() override;
  bool GetFontMetrics(double& ascent, double& descent, double& lineGap) override;
  bool IsGlyphIndexed() override;

  // IDataEx: the font data, which the content releases before it goes.
  void Clear() override { m_data.Reset(); }
  IRefObject* GetData() override { return m_data.Get(); }
  void SetData(IRefObject* data) override;

  // IFont: the font data's description.
  ISmartPtr<IStr> GetFamilyName() override;
  int32_t GetStyle() override;
  int32_t GetWeight() override;
  int32_t GetStretch() override;
  ISmartPtr<IStr> GetFaceName() override;

  bool IsAutomaticLineHeight() const { return m_autoLineHeight; }

 private:
  // Stores a loaded font stream as the font data and tells the content.
  void UseFontData(IRefObject* data);
  // A font stream of the application's answer for the family, or null; `unreadable` tells that
  // the font was there but its data could not be read.
  ISmartPtr<IRefObject> LoadFontStream(int32_t answer, const WString& family, uint32_t style,
                                       bool& unreadable);

  IRichContentEx* m_owner;
  uint32_t m_flags = 0;
  float m_fontSize = 10.0f;
  float m_scaling = 100.0f;
  float m_rise = 0;
  float m_charSpacing = 0;
  float m_wordSpacing = 0;
  float m_lineHeight = 0;
  bool m_autoLineHeight = true;
  float m_lineHeightFactor = 0;
  IBrush* m_fill = nullptr;
  IBrush* m_stroke = nullptr;
  IPen* m_pen = nullptr;
  ISmartPtr<IRefObject> m_data;
  CRichFont* m_explicit = nullptr;
};

// The text-style view of a style made by a content, or null.
CTextStyle* AsTextStyle(ITextStyle* style);

}  // namespace Content
}  // namespace TQ
