#pragma once
// HTML form controls shown as static boxes: text fields and buttons get a place context for their
// caption; other controls show nothing of their own.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/xhtml/layout/layout_objects.h"

namespace TQ {
namespace XML {
class Document;
}
namespace XHTML {

class CXHTMLPlaceContext;

enum FormControlType : int32_t {
  ControlUnknown = 0,
  ControlTextArea = 1,
  ControlText = 2,
  ControlPassword = 3,
  ControlListBox = 4,
  ControlDropDown = 5,
  ControlCheckBox = 6,
  ControlRadio = 7,
  ControlButton = 8,
  ControlReset = 9,
  ControlSubmit = 10,
  ControlFile = 11,
};

class CHTMLFormCtrl final : public CBaseHTMLObject {
 public:
  CHTMLFormCtrl(CEntity* entity, double width);

  int32_t GetLayoutKind() const override { return LayoutFormControl; }
  IStyle* GetStyle() const override { return m_style.Get(); }

  int32_t GetControlType() const { return m_type; }
  // Text fields and buttons only; made on the first request.
  CXHTMLPlaceContext* GetControlContext();
  WString GetCaption() const { return m_caption; }

 protected:
  ~CHTMLFormCtrl() override;

 private:
  ISmartPtr<IStyle> m_style;
  int32_t m_type = ControlUnknown;
  WString m_caption;
  std::unique_ptr<XML::Document> m_markup;
  ISmartPtr<CXHTMLPlaceContext> m_context;
  ISmartPtr<CEntity> m_entity;
  double m_width;
};

}  // namespace XHTML
}  // namespace TQ
