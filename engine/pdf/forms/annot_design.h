#pragma once
// How an annotation or form widget is to look: the appearance characteristics (MK: colours,
// captions, icons, icon fit, rotation), the border (BS, or the older Border array), the default
// appearance string (DA: font, size, text colour), the quadding Q and the highlighting mode H.
// CAnnotDesign works on the dictionary itself and keeps only the colours it last returned.
// The module also holds the colour-array and DA helpers that the forms, the free text and
// redaction annotations and the rich text share.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class CFont;
class IDictionary;
class IObject;
class IString;

// Border style codes (BS S).
enum BorderStyle : int32_t {
  BorderSolid = 1,
  BorderDashed = 2,
  BorderBeveled = 3,
  BorderInset = 4,
  BorderUnderline = 5,
};

// Highlighting modes (H).
enum HighlightMode : int32_t {
  HighlightNone = 0,
  HighlightInvert = 1,
  HighlightOutline = 2,
  HighlightPush = 3
};

// Icon states (MK I, IX, RI) and caption kinds (MK CA, AC, RC).
enum IconState : int32_t { IconNormal = 0, IconDown = 1, IconRollover = 2 };
enum CaptionKind : int32_t { CaptionNormal = 0, CaptionDown = 1, CaptionRollover = 2 };

// Scaling of icons (IF SW, IF S).
enum ScaleWhen : int32_t { ScaleAlways = 0, ScaleWhenBigger = 1, ScaleWhenSmaller = 2, ScaleNever = 3 };

// Reads the DA found on `dictionary` or along its "Parent" chain. Without one the defaults
// stay: font "ZaDb" for a check box, else "Helv", size 0, gray 0. Every Tf sets the font and the
// size, every g, rg and k the colour; later operators win. Malformed DA raises the content
// reader's ErrorInvalidFormat.
void ParseDefaultAppearance(IDictionary* dictionary, AString& fontName, double& size, ColorRecord& colour,
                            bool checkBox);
// Writes "DA" on the dictionary itself: Tf with the font resource name and the size, then g, rg
// or k for 1, 3 or 4 components (none for other colours), on one line.
void SetDefaultAppearance(IDictionary* dictionary, std::string_view fontName, double size,
                          const ColorRecord& colour);

// A colour array: 1 element gray (a non-number reads 1), 3 RGB and 4 CMYK (non-numbers read 0),
// as float records; anything else the empty colour (tag 0).
ColorRecord ReadColorArray(IDictionary* dictionary, std::string_view key);
// The empty colour removes the key; other colours fill the array under the key (made when
// missing), bytes as fractions of 255.
void WriteColorArray(IDictionary* dictionary, std::string_view key, const ColorRecord& colour);
// The value of `type` under `key` on the dictionary or the nearest dictionary along "Parent";
// a chain that loops ends where it comes back.
IObject* FindInheritedEntryOfType(IDictionary* dictionary, std::string_view key, int32_t type);

// The icon fit of MK IF and the caption position MK TP.
class IIconProperties {
 public:
  virtual int32_t GetTextPosition() = 0;
  virtual void SetTextPosition(int32_t position) = 0;
  virtual int32_t GetScaleWhen() = 0;
  virtual void SetScaleWhen(int32_t when) = 0;
  // 0 anamorphic, 1 proportional.
  virtual int32_t GetScaleType() = 0;
  virtual void SetScaleType(bool proportional) = 0;
  virtual double GetHorizontalAlign() = 0;
  virtual void SetHorizontalAlign(double value) = 0;
  virtual double GetVerticalAlign() = 0;
  virtual void SetVerticalAlign(double value) = 0;

 protected:
  ~IIconProperties() = default;
};

class IAnnotDesign : public IRefObject {
 public:
  // The font object of the DA font, with a reference; null when none.
  virtual ISmartPtr<CFont> GetFont() = 0;
  virtual void SetFont(CFont* font) = 0;
  virtual uint32_t GetFontSize() = 0;
  virtual void SetFontSize(uint32_t size) = 0;
  // The colour getters return a record owned by the object, valid until the same getter runs
  // again.
  virtual const ColorRecord* GetTextColor() = 0;
  virtual void SetTextColor(const ColorRecord& colour) = 0;
  virtual const ColorRecord* GetBackgroundColor() = 0;
  virtual void SetBackgroundColor(const ColorRecord& colour) = 0;
  virtual double GetBorderWidth() = 0;
  virtual void SetBorderWidth(double width) = 0;
  virtual int32_t GetBorderStyle() = 0;
  virtual void SetBorderStyle(int32_t style) = 0;
  virtual const ColorRecord* GetBorderColor() = 0;
  virtual void SetBorderColor(const ColorRecord& colour) = 0;
  virtual int32_t GetRotation() = 0;
  virtual void SetRotation(int32_t rotation) = 0;
  virtual IIconProperties* GetIconProperties() = 0;
  virtual int32_t GetHighlight() = 0;
  virtual void SetHighlight(int32_t mode) = 0;

 protected:
  ~IAnnotDesign() = default;
};

class IAnnotDesignEx : public IAnnotDesign {
 public:
  // The caption for display (button widgets only); null for others.
  virtual ISmartPtr<IStr> GetCaptionText(int32_t kind) = 0;
  virtual void SetCaption(const char16_t* text, int32_t kind) = 0;
  // MK I, IX or RI as the document's XObject object, with a reference; null when absent.
  virtual ISmartPtr<IRefObject> GetIcon(int32_t state) = 0;
  // Push buttons only (else ErrorInvalidUse); null removes the icon. `xobject` is the XObject's
  // document object.
  virtual void SetIcon(IRefObject* xobject, int32_t state) = 0;
  virtual int32_t GetQuadding() = 0;
  // Appends the icon fit of an icon box `iconBox` into `rect` to `matrix`.
  virtual void GetIconMatrix(tq_matrix& matrix, const tq_rect& iconBox, const tq_rect& rect) = 0;
  // The dash array of a dashed border; empty for other styles.
  virtual tq_vector<float> GetDashPattern() = 0;
  // MK CA, AC or RC as text; empty when absent.
  virtual WString GetCaption(int32_t kind) = 0;
  virtual void SetQuadding(int32_t quadding) = 0;

 protected:
  ~IAnnotDesignEx() = default;
};

class CAnnotDesign final : public CRefCounter<IAnnotDesignEx>, public IIconProperties {
 public:
  // Borrows the annotation's dictionary (a widget, a free text annotation ...). Counted with
  // one reference, or made on the stack around an appearance build.
  explicit CAnnotDesign(IDictionary* annotation) : m_annotation(annotation) {}
  ~CAnnotDesign() override = default;

  // The font dictionary that the first Tf of the DA names in the form's default resources
  // (the AcroForm's DR Font). The DA is the annotation chain's, else the form's. Null when
  // there is no DA, no Tf or no font of that name in DR.
  IDictionary* GetFontDictionary();

  ISmartPtr<CFont> GetFont() override;
  void SetFont(CFont* font) override;
  uint32_t GetFontSize() override;
  void SetFontSize(uint32_t size) override;
  const ColorRecord* GetTextColor() override;
  void SetTextColor(const ColorRecord& colour) override;
  const ColorRecord* GetBackgroundColor() override;
  void SetBackgroundColor(const ColorRecord& colour) override;
  double GetBorderWidth() override;
  void SetBorderWidth(double width) override;
  int32_t GetBorderStyle() override;
  void SetBorderStyle(int32_t style) override;
  const ColorRecord* GetBorderColor() override;
  void SetBorderColor(const ColorRecord& colour) override;
  int32_t GetRotation() override;
  void SetRotation(int32_t rotation) override;
  IIconProperties* GetIconProperties() override { return this; }
  int32_t GetHighlight() override;
  void SetHighlight(int32_t mode) override;
  ISmartPtr<IStr> GetCaptionText(int32_t kind) override;
  void SetCaption(const char16_t* text, int32_t kind) override;
  ISmartPtr<IRefObject> GetIcon(int32_t state) override;
  void SetIcon(IRefObject* xobject, int32_t state) override;
  int32_t GetQuadding() override;
  void GetIconMatrix(tq_matrix& matrix, const tq_rect& iconBox, const tq_rect& rect) override;
  tq_vector<float> GetDashPattern() override;
  WString GetCaption(int32_t kind) override;
  void SetQuadding(int32_t quadding) override;

  int32_t GetTextPosition() override;
  void SetTextPosition(int32_t position) override;
  int32_t GetScaleWhen() override;
  void SetScaleWhen(int32_t when) override;
  int32_t GetScaleType() override;
  void SetScaleType(bool proportional) override;
  double GetHorizontalAlign() override;
  void SetHorizontalAlign(double value) override;
  double GetVerticalAlign() override;
  void SetVerticalAlign(double value) override;

 private:
  // The DA of the annotation chain, else of the AcroForm; null when neither has one.
  IString* FindDefaultAppearance(IDictionary* form);
  // The document's AcroForm dictionary, or null.
  IDictionary* GetForm();
  IDictionary* GetMK(bool create);
  IDictionary* GetIF(bool create);
  IDictionary* GetBS(bool create);
  double GetAlign(uint32_t index);
  void SetAlign(uint32_t index, double value);
  // Tells the field of a widget that its look changed.
  void Refresh();

  IDictionary* m_annotation;
  ColorRecord m_textColour{};
  ColorRecord m_backgroundColour{};
  ColorRecord m_borderColour{};
};

}  // namespace PDF
}  // namespace TQ
