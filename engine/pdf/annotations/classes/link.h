#pragma once
// Link annotations: the target (an explicit destination, a named one, or a URI action under
// "PA"), the highlight mode, optional quadrilaterals and the border, drawn as the appearance.

#include <cstdint>

#include "engine/graphics/regions/region.h"
#include "engine/pdf/annotations/annot.h"

namespace TQ {
namespace PDF {

class CDest;

class ILink : public IAnnot {
 public:
  // "Dest" as a name or string; null for an explicit destination or none.
  virtual ISmartPtr<IStr> GetDestName() = 0;
  // A name the document's named destinations lack, or an empty one, raises ErrorInvalidParam.
  virtual void SetDestName(const char16_t* name) = 0;
  // The URI of a URI action under "PA"; null for other actions or none.
  virtual ISmartPtr<IStr> GetURI() = 0;
  // "PA" becomes a URI action when it is none.
  virtual void SetURI(const char16_t* uri) = 0;
  // The explicit destination of "Dest"; null for a named one or none.
  virtual ISmartPtr<CDest> GetDest() = 0;
  virtual ISmartPtr<Graphics::IRegion> GetQuadPoints() = 0;
  // "Dest" becomes a new empty destination for the caller to fill.
  virtual ISmartPtr<CDest> CreateDest() = 0;
  // A list without quadrilaterals raises ErrorInvalidParam; null removes "QuadPoints". The
  // rectangle becomes the list's bounds and the appearance is built again.
  virtual void SetQuadPoints(Graphics::IRegion* quads) = 0;
  virtual int32_t GetHighlightMode() = 0;
  virtual void SetHighlightMode(int32_t mode) = 0;
  virtual double GetBorderWidth() = 0;
  virtual void SetBorderWidth(double width) = 0;
  virtual int32_t GetBorderStyle() = 0;
  virtual void SetBorderStyle(int32_t style) = 0;

 protected:
  ~ILink() = default;
};

class CLink final : public CAnnot<ILink> {
 public:
  explicit CLink(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindLink) {}

  ISmartPtr<IStr> GetDestName() override;
  void SetDestName(const char16_t* name) override;
  ISmartPtr<IStr> GetURI() override;
  void SetURI(const char16_t* uri) override;
  ISmartPtr<CDest> GetDest() override;
  ISmartPtr<Graphics::IRegion> GetQuadPoints() override;
  ISmartPtr<CDest> CreateDest() override;
  void SetQuadPoints(Graphics::IRegion* quads) override;
  int32_t GetHighlightMode() override;
  void SetHighlightMode(int32_t mode) override;
  double GetBorderWidth() override;
  void SetBorderWidth(double width) override;
  int32_t GetBorderStyle() override;
  void SetBorderStyle(int32_t style) override;

  // While "QuadPoints" exists the rectangle follows them.
  void SetRect(const tq_rect& rect) override;
  void Transform(const tq_matrix& matrix) override;

 protected:
  bool BuildsOwnAppearance() override { return true; }
  IStreamObject* BuildAppearance() override;

 private:
  ISmartPtr<Graphics::IRegion> m_quads;
};

}  // namespace PDF
}  // namespace TQ
