#pragma once
// Free text annotations: a text box on the page with an optional border (plain, dashed or
// cloudy), background colour, rotation and callout line. The outer rectangle, the text box
// inside it (the RD margins, stored left, top, right, bottom) and the callout points (CL) are
// kept consistent. The text itself is laid out by the rich-text engine, which is not built yet:
// an appearance with text raises ErrorNotImplemented.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/forms/annot_design.h"

namespace TQ {
namespace PDF {

class CAnnotDesign;
class CFont;

class IFreeText : public IMarkupAnnot {
 protected:
  ~IFreeText() = default;
};

class IFreeTextEx : public IFreeText {
 public:
  virtual bool GetTextRect(tq_rect& rect) = 0;
  virtual void SetTextRect(const tq_rect& rect) = 0;
  virtual void SetCallout(const tq_rect& rect, const tq_rect& textRect, const tq_point& end,
                          const tq_point& knee, const tq_point& start) = 0;
  virtual void RemoveCallout() = 0;
  virtual bool GetCalloutEnd(tq_point& point) = 0;
  virtual void SetCalloutEnd(const tq_point& point) = 0;
  virtual bool GetCalloutKnee(tq_point& point) = 0;
  virtual void SetCalloutKnee(const tq_point& point) = 0;
  virtual void RemoveCalloutKnee() = 0;
  virtual bool GetCalloutStart(tq_point& point) = 0;
  virtual void SetCalloutStart(const tq_point& point) = 0;
  virtual int32_t GetRotate() = 0;
  virtual void SetRotate(int32_t degrees) = 0;
  virtual ISmartPtr<CFont> GetFont() = 0;
  virtual void SetFont(CFont* font) = 0;
  virtual uint32_t GetFontSize() = 0;
  // Below 2 raises ErrorInvalidParam.
  virtual void SetFontSize(uint32_t size) = 0;
  virtual const ColorRecord* GetTextColor() = 0;
  virtual void SetTextColor(const ColorRecord& colour) = 0;
  virtual uint32_t GetQuadding() = 0;
  virtual void SetQuadding(uint32_t quadding) = 0;
  virtual double GetBorderWidth() = 0;
  virtual void SetBorderWidth(double width) = 0;
  virtual int32_t GetBorderStyle() = 0;
  virtual void SetBorderStyle(int32_t style) = 0;
  virtual int32_t GetBorderEffect() = 0;
  virtual void SetBorderEffect(int32_t effect) = 0;
  virtual double GetBorderEffectIntensity() = 0;
  virtual void SetBorderEffectIntensity(double value) = 0;
  virtual int32_t GetLineEnding() = 0;
  virtual void SetLineEnding(int32_t code) = 0;
  virtual ISmartPtr<IStr> GetIntent() = 0;
  virtual void SetIntent(const char16_t* text) = 0;
  // ErrorInvalidUse when nothing can be built.
  virtual void RebuildAppearance() = 0;
  virtual bool GetCalloutPoint(uint32_t index, tq_point& point) = 0;
  virtual void SetCalloutPoint(uint32_t index, const tq_point& point) = 0;
  virtual bool GetRD(double& left, double& lower, double& right, double& upper) = 0;
  virtual void SetRD(double left, double lower, double right, double upper) = 0;
  virtual bool HasRichText() = 0;

 protected:
  ~IFreeTextEx() = default;
};

class CFreeText final : public CAnnot<IFreeTextEx> {
 public:
  explicit CFreeText(IDictionary* dictionary);
  ~CFreeText() override;

  bool GetTextRect(tq_rect& rect) override;
  void SetTextRect(const tq_rect& rect) override;
  void SetCallout(const tq_rect& rect, const tq_rect& textRect, const tq_point& end, const tq_point& knee,
                  const tq_point& start) override;
  void RemoveCallout() override;
  bool GetCalloutEnd(tq_point& point) override;
  void SetCalloutEnd(const tq_point& point) override;
  bool GetCalloutKnee(tq_point& point) override;
  void SetCalloutKnee(const tq_point& point) override;
  void RemoveCalloutKnee() override;
  bool GetCalloutStart(tq_point& point) override;
  void SetCalloutStart(const tq_point& point) override;
  int32_t GetRotate() override;
  void SetRotate(int32_t degrees) override;
  ISmartPtr<CFont> GetFont() override;
  void SetFont(CFont* font) override;
  uint32_t GetFontSize() override;
  void SetFontSize(uint32_t size) override;
  const ColorRecord* GetTextColor() override;
  void SetTextColor(const ColorRecord& colour) override;
  uint32_t GetQuadding() override;
  void SetQuadding(uint32_t quadding) override;
  double GetBorderWidth() override;
  void SetBorderWidth(double width) override;
  int32_t GetBorderStyle() override;
  void SetBorderStyle(int32_t style) override;
  int32_t GetBorderEffect() override;
  void SetBorderEffect(int32_t effect) override;
  double GetBorderEffectIntensity() override;
  void SetBorderEffectIntensity(double value) override;
  int32_t GetLineEnding() override;
  void SetLineEnding(int32_t code) override;
  ISmartPtr<IStr> GetIntent() override;
  void SetIntent(const char16_t* text) override;
  void RebuildAppearance() override;
  bool GetCalloutPoint(uint32_t index, tq_point& point) override;
  void SetCalloutPoint(uint32_t index, const tq_point& point) override;
  bool GetRD(double& left, double& lower, double& right, double& upper) override;
  void SetRD(double left, double lower, double right, double upper) override;
  bool HasRichText() override;
  // The appearance with `richText` (a rich-text document, or null for none) laid out in the text
  // box; stored under "AP" with `storeAP`. Null when the rectangles cannot be read. (Kept off the
  // interface: the base's own appearance hook has the same name.)
  IStreamObject* BuildAppearance(IRefObject* richText, bool storeAP);

  void SetRect(const tq_rect& rect) override;
  void Transform(const tq_matrix& matrix) override;
  IDictionary* GetAppearanceDict(bool regenerate) override;
  // The viewer's in-page editing control of the text, a new one on every call.
  ISmartPtr<IRefObject> CreateControl() override;

 protected:
  using CAnnot::BuildAppearance;

 private:
  // The number of callout points (0 to 3) read into `points`.
  uint32_t CalloutPoints(tq_point (&points)[3]);
  // The appearance with rich text, or else with `plainText` (when given) in the DA's font, size
  // and colour, aligned by Q.
  IStreamObject* Build(IRefObject* richText, const WString* plainText, bool storeAP);

  ISmartPtr<CAnnotDesign> m_design;
};

}  // namespace PDF
}  // namespace TQ
