#pragma once
// Redaction annotations: regions of the page (the rectangle or quadrilaterals) marked for
// removal, with how they look while pending (the mark, the normal appearance) and once redacted
// (the overlay: interior colour, overlay text; the rollover and down appearances). Removing the
// content under them is the page's work, not this class's.

#include <cstdint>

#include "engine/graphics/regions/region.h"
#include "engine/pdf/annotations/annot.h"

namespace TQ {
namespace PDF {

class CFont;
class IXObject;

class IRedact : public IMarkupAnnot {
 public:
  // With a reference; null without "QuadPoints".
  virtual ISmartPtr<Graphics::IRegion> GetQuadPoints() = 0;
  // Null or empty removes QuadPoints and AP; otherwise Rect follows the quads and AP is built.
  virtual void SetQuadPoints(Graphics::IRegion* quads) = 0;
  // Colours: owned by the annotation until the next read; null when not set.
  virtual const ColorRecord* GetMarkFillColor() = 0;
  virtual void SetMarkFillColor(const ColorRecord& colour) = 0;
  virtual const ColorRecord* GetMarkOutlineColor() = 0;
  virtual void SetMarkOutlineColor(const ColorRecord& colour) = 0;
  virtual const ColorRecord* GetInteriorColor() = 0;
  virtual void SetInteriorColor(const ColorRecord& colour) = 0;
  // RO as a form; an image RO raises ErrorNotImplemented until images can be wrapped in forms.
  virtual ISmartPtr<IXOForm> GetOverlayAppearance() = 0;
  // RO names the form's stream; null removes RO.
  virtual void SetOverlayAppearance(IXOForm* form) = 0;
  virtual ISmartPtr<IStr> GetOverlayText() = 0;
  virtual void SetOverlayText(const char16_t* text) = 0;
  virtual bool GetRepeat() = 0;
  virtual void SetRepeat(bool repeat) = 0;
  // The font the first Tf of DA (on the annotation or along Parent) names in the form's default
  // resources; "Cour" is made there when missing; null otherwise.
  virtual ISmartPtr<CFont> GetOverlayFont() = 0;
  // The font joins the form's default resources and DA names it, keeping size and colour. Null:
  // ErrorInvalidParam; a font of another document, or a document without a form: ErrorInvalidUse.
  virtual void SetOverlayFont(CFont* font) = 0;
  virtual int32_t GetOverlayFontSize() = 0;
  // Below 2: ErrorInvalidParam.
  virtual void SetOverlayFontSize(int32_t size) = 0;
  virtual int32_t GetQuadding() = 0;
  virtual void SetQuadding(int32_t quadding) = 0;
  virtual ColorRecord GetOverlayTextColor() = 0;
  // The empty colour: ErrorInvalidParam.
  virtual void SetOverlayTextColor(const ColorRecord& colour) = 0;
  // AP built again; ErrorInvalidUse when there is neither a quad nor a rectangle.
  virtual void UpdateAppearance() = 0;

 protected:
  ~IRedact() = default;
};

class IRedactEx : public IRedact {
 protected:
  ~IRedactEx() = default;
};

class CRedaction final : public CAnnot<IRedactEx> {
 public:
  explicit CRedaction(IDictionary* dictionary) : CAnnot<IRedactEx>(dictionary, AnnotKindRedact) {}

  void SetRect(const tq_rect& rect) override;
  void Transform(const tq_matrix& matrix) override;
  IDictionary* GetAppearanceDict(bool regenerate) override;
  // The viewer's control of the mark: the rollover appearance while the pointer is over it.
  ISmartPtr<IRefObject> CreateControl() override;

  ISmartPtr<Graphics::IRegion> GetQuadPoints() override;
  void SetQuadPoints(Graphics::IRegion* quads) override;
  const ColorRecord* GetMarkFillColor() override;
  void SetMarkFillColor(const ColorRecord& colour) override;
  const ColorRecord* GetMarkOutlineColor() override;
  void SetMarkOutlineColor(const ColorRecord& colour) override;
  const ColorRecord* GetInteriorColor() override;
  void SetInteriorColor(const ColorRecord& colour) override;
  ISmartPtr<IXOForm> GetOverlayAppearance() override;
  void SetOverlayAppearance(IXOForm* form) override;
  ISmartPtr<IStr> GetOverlayText() override;
  void SetOverlayText(const char16_t* text) override;
  bool GetRepeat() override;
  void SetRepeat(bool repeat) override;
  ISmartPtr<CFont> GetOverlayFont() override;
  void SetOverlayFont(CFont* font) override;
  int32_t GetOverlayFontSize() override;
  void SetOverlayFontSize(int32_t size) override;
  int32_t GetQuadding() override;
  void SetQuadding(int32_t quadding) override;
  ColorRecord GetOverlayTextColor() override;
  void SetOverlayTextColor(const ColorRecord& colour) override;
  void UpdateAppearance() override;

 private:
  // The mark and the overlay over the quads' bounds (else the rectangle), turned by MK R about
  // its centre; null when there is no area.
  IDictionary* BuildAppearances();
  IStreamObject* BuildMark(const tq_rect& area, const tq_matrix& matrix);
  IStreamObject* BuildOverlay(const tq_rect& area, const tq_matrix& matrix);
  void StoreAppearances();

  ISmartPtr<Graphics::IRegion> m_quads;
  ColorRecord m_fill{}, m_outline{}, m_interior{};
};

}  // namespace PDF
}  // namespace TQ
