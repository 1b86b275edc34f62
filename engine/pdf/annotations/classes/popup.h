#pragma once
// Popup annotations: the window that shows a markup annotation's text. The popup keeps its own
// rectangle and open state; text, name, modification date and colour belong to the parent.

#include "engine/pdf/annotations/annot.h"

namespace TQ {
namespace PDF {

class CPopup final : public CAnnot<IPopup> {
 public:
  explicit CPopup(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindPopup) {}

  // Forwarded to the parent; ErrorInvalidUse without one.
  ISmartPtr<IStr> GetContents() override;
  void SetContents(const char16_t* text) override;
  ISmartPtr<IStr> GetName() override;
  void SetName(const char16_t* text) override;
  bool GetModDate(DateRecord& date) override;
  void SetModDate(const DateRecord& date) override;
  const ColorRecord* GetColor() override;
  void SetColor(const ColorRecord& colour) override;
  ISmartPtr<IPDFActions> GetActions(uint32_t) override { return nullptr; }

  bool GetOpen() override;
  void SetOpen(bool open) override;
  ISmartPtr<IAnnot> GetParent() override;

  // The viewer's popup-note control of this popup.
  ISmartPtr<IRefObject> CreateControl() override;

 private:
  // The parent's object (borrowed: its dictionary holds it); ErrorInvalidUse without one.
  IAnnot* Parent();
};

}  // namespace PDF
}  // namespace TQ
