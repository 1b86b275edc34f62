#pragma once
// The computed style of one SVG element: presentation attributes, the document's style sheets
// and the style attribute all arrive through SetProperty, in that order, over a copy of the
// inherited properties of the parent's style. The style is also the element's face to the CSS
// engine, which matches selectors against it and hands it the cascaded declarations.

#include <cstdint>
#include <deque>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/xhtml/css/node_styler.h"

namespace TQ {
namespace XML {
class Node;
}

namespace SVG {

class IStyle : public IRefObject {
 public:
  // The element's face to the CSS engine; null for a style without element.
  virtual CSS::INodeStyler* GetNodeStyler() = 0;
  // Unknown names are ignored; "inherit" takes the parent's value.
  virtual void SetProperty(const char16_t* name, const char16_t* value) = 0;

  virtual bool GetDisplay() const = 0;
  virtual bool GetVisibility() const = 0;
  virtual bool GetOverflow() const = 0;
  virtual ColorRecord GetColor() const = 0;
  virtual double GetOpacity() const = 0;
  virtual const char16_t* GetFill() const = 0;
  virtual double GetFillOpacity() const = 0;
  virtual int32_t GetFillRule() const = 0;
  virtual const char16_t* GetStroke() const = 0;
  virtual double GetStrokeOpacity() const = 0;
  virtual int32_t GetStrokeLineCap() const = 0;
  virtual int32_t GetStrokeLineJoin() const = 0;
  virtual double GetStrokeMiterLimit() const = 0;
  virtual const char16_t* GetStrokeWidth() const = 0;
  virtual const char16_t* GetStrokeDashOffset() const = 0;
  virtual const char16_t* GetStrokeDashArray() const = 0;
  virtual const char16_t* GetStopColor() const = 0;
  virtual double GetStopOpacity() const = 0;
  virtual const char16_t* GetMask() const = 0;
  virtual const char16_t* GetClipPath() const = 0;
  virtual int32_t GetClipRule() const = 0;
  virtual const char16_t* GetMarker() const = 0;
  virtual const char16_t* GetMarkerStart() const = 0;
  virtual const char16_t* GetMarkerMid() const = 0;
  virtual const char16_t* GetMarkerEnd() const = 0;
  virtual int32_t GetFontStretch() const = 0;
  virtual int32_t GetFontWeight() const = 0;
  virtual int32_t GetFontStyle() const = 0;
  virtual const char16_t* GetFontFamily() const = 0;
  virtual const char16_t* GetFontSize() const = 0;
  virtual const char16_t* GetLetterSpacing() const = 0;
  virtual const char16_t* GetWordSpacing() const = 0;
  virtual int32_t GetTextAnchor() const = 0;
  virtual const char16_t* GetTextDecoration() const = 0;
  // The font size in user units, for em (the size) and ex (half of it) lengths.
  virtual double GetFontSizeValue() const = 0;

 protected:
  ~IStyle() = default;
};

class CStyle final : public CRefCounter<IStyle>, public CSS::INodeStyler {
 public:
  // `resolution` reads absolute font sizes of a style without parent; children take the parent's.
  CStyle(const XML::Node* node, IStyle* parent, double resolution = 96);
  ~CStyle() override;

  CSS::INodeStyler* GetNodeStyler() override { return m_node ? this : nullptr; }
  void SetProperty(const char16_t* name, const char16_t* value) override;

  bool GetDisplay() const override { return m_display; }
  bool GetVisibility() const override { return m_visibility; }
  bool GetOverflow() const override { return m_overflow; }
  ColorRecord GetColor() const override { return m_color; }
  double GetOpacity() const override { return m_opacity; }
  const char16_t* GetFill() const override { return m_fill; }
  double GetFillOpacity() const override { return m_fillOpacity; }
  int32_t GetFillRule() const override { return m_fillRule; }
  const char16_t* GetStroke() const override { return m_stroke; }
  double GetStrokeOpacity() const override { return m_strokeOpacity; }
  int32_t GetStrokeLineCap() const override { return m_lineCap; }
  int32_t GetStrokeLineJoin() const override { return m_lineJoin; }
  double GetStrokeMiterLimit() const override { return m_miterLimit; }
  const char16_t* GetStrokeWidth() const override { return m_strokeWidth; }
  const char16_t* GetStrokeDashOffset() const override { return m_dashOffset; }
  const char16_t* GetStrokeDashArray() const override { return m_dashArray; }
  const char16_t* GetStopColor() const override { return m_stopColor; }
  double GetStopOpacity() const override { return m_stopOpacity; }
  const char16_t* GetMask() const override { return m_mask; }
  const char16_t* GetClipPath() const override { return m_clipPath; }
  int32_t GetClipRule() const override { return m_clipRule; }
  const char16_t* GetMarker() const override { return m_marker; }
  const char16_t* GetMarkerStart() const override { return m_markerStart; }
  const char16_t* GetMarkerMid() const override { return m_markerMid; }
  const char16_t* GetMarkerEnd() const override { return m_markerEnd; }
  int32_t GetFontStretch() const override { return m_fontStretch; }
  int32_t GetFontWeight() const override { return m_fontWeight; }
  int32_t GetFontStyle() const override { return m_fontStyle; }
  const char16_t* GetFontFamily() const override { return m_fontFamily; }
  const char16_t* GetFontSize() const override { return m_fontSize; }
  const char16_t* GetLetterSpacing() const override { return m_letterSpacing; }
  const char16_t* GetWordSpacing() const override { return m_wordSpacing; }
  int32_t GetTextAnchor() const override { return m_textAnchor; }
  const char16_t* GetTextDecoration() const override { return m_textDecoration; }
  double GetFontSizeValue() const override { return m_fontSizeValue; }

  // CSS::INodeStyler
  AString GetTagName() override;
  CSS::INodeStyler* GetParent() override;
  AString GetAttribute(const WString& name) override;
  bool HasAttribute(const WString& name) override;
  int32_t SetProperty(std::string_view name, std::string_view value) override;

 private:
  void SetFontSize(const char16_t* value);
  // A copy of a value that lives as long as the style; texts taken from the parent point into
  // the parent's, which this style keeps alive.
  const char16_t* Keep(const char16_t* value);

  const XML::Node* m_node;
  ISmartPtr<IStyle> m_parent;
  double m_resolution;

  bool m_display = true;
  bool m_visibility = true;
  bool m_overflow = false;
  ColorRecord m_color;
  double m_opacity = 1;
  const char16_t* m_fill = u"black";
  double m_fillOpacity = 1;
  int32_t m_fillRule = 0;
  const char16_t* m_stroke = u"none";
  double m_strokeOpacity = 1;
  int32_t m_lineCap = 0;
  int32_t m_lineJoin = 0;
  double m_miterLimit = 4;
  const char16_t* m_strokeWidth = u"1";
  const char16_t* m_dashOffset = u"0";
  const char16_t* m_dashArray = u"none";
  const char16_t* m_stopColor = u"black";
  double m_stopOpacity = 1;
  const char16_t* m_mask = u"none";
  const char16_t* m_clipPath = u"none";
  int32_t m_clipRule = 0;
  const char16_t* m_marker = u"none";
  const char16_t* m_markerStart = u"none";
  const char16_t* m_markerMid = u"none";
  const char16_t* m_markerEnd = u"none";
  int32_t m_fontStretch = 5;
  int32_t m_fontWeight = 400;
  int32_t m_fontStyle = 0;
  const char16_t* m_fontFamily = u"";
  const char16_t* m_fontSize = u"medium";
  const char16_t* m_letterSpacing = u"normal";
  const char16_t* m_wordSpacing = u"normal";
  int32_t m_textAnchor = 0;
  const char16_t* m_textDecoration = u"none";
  double m_fontSizeValue = 12;
  std::deque<WString> m_kept;
};

}  // namespace SVG
}  // namespace TQ
