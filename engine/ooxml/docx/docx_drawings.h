#pragma once
// The drawings of a run: an inline or an anchored graphic with its extent, the room kept free
// around it, the room its effects take, and for an anchored one its wrap mode and position. Only
// pictures carry an image: the relationship id ("embed") of their image part. A linked picture
// ("link") is never read, so nothing outside the package is named.
//
// Lengths are points (12700 EMU a point). The standard lets effect extents go negative; a
// negative length of any kind reads as 0, as the layout expects room of zero or more.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace XML {
class Node;
}

namespace OOXML::DOCX {

struct DrawingSides {
  double left = 0, top = 0, right = 0, bottom = 0;
};
struct DrawingSize {
  double width = 0, height = 0;
};
struct DrawingPoint {
  double x = 0, y = 0;
};

enum WrapMode : int32_t {
  WrapBehindText = 0,
  WrapInFrontOfText = 1,
  WrapTopAndBottom = 2,
  WrapSquare = 3,
  WrapTight = 4,
  WrapThrough = 5,
  WrapPolygon = 6,
};

inline constexpr double kEmuPerPoint = 12700.0;

int32_t HorizontalAlignFromWord(const char16_t* word);
int32_t VerticalAlignFromWord(const char16_t* word);
int32_t HorizontalRelativeFromWord(const char16_t* word);
int32_t VerticalRelativeFromWord(const char16_t* word);

class IDrawingImage : public IRefObject {
 public:
  virtual int32_t GetImageKind() = 0;

 protected:
  ~IDrawingImage() = default;
};

class IPicture : public IDrawingImage {
 public:
  virtual const char16_t* GetEmbedId() = 0;

 protected:
  ~IPicture() = default;
};

class CPicture final : public CRefCounter<IPicture> {
 public:
  // The "pic" element.
  explicit CPicture(const XML::Node* element);

  int32_t GetImageKind() override { return 1; }
  const char16_t* GetEmbedId() override { return m_embedId.c_str(); }

 private:
  ~CPicture() override = default;
  WString m_embedId;
};

class IDrawingProperties {
 public:
  virtual int32_t GetImageKind() = 0;
  virtual const DrawingSides& GetDistances() = 0;
  virtual const DrawingSides& GetEffectExtent() = 0;
  virtual const DrawingSize& GetExtent() = 0;
  virtual ISmartPtr<IDrawingImage> GetDrawingImage() = 0;
  // The extent with the distances and effect extents around it.
  virtual DrawingSize GetOuterSize() = 0;
  // Where the extent begins inside the outer box.
  virtual DrawingPoint GetImageOffset() = 0;

 protected:
  ~IDrawingProperties() = default;
};

class IInlineDrawing : public IDrawingProperties {
 public:
  virtual ~IInlineDrawing() = default;
};

class IFloatingDrawing : public IDrawingProperties {
 public:
  virtual int32_t GetWrapMode() = 0;
  // 0 when no alignment was given.
  virtual int32_t GetHorizontalAlign() = 0;
  virtual int32_t GetVerticalAlign() = 0;
  virtual int32_t GetHorizontalRelativeFrom() = 0;
  virtual int32_t GetVerticalRelativeFrom() = 0;
  // In points, signed.
  virtual double GetHorizontalOffset() = 0;
  virtual double GetVerticalOffset() = 0;
  virtual ~IFloatingDrawing() = default;
};

template <class I>
class CDrawingProperties : public I {
 public:
  int32_t GetImageKind() override { return m_image ? m_image->GetImageKind() : 0; }
  const DrawingSides& GetDistances() override { return m_distances; }
  const DrawingSides& GetEffectExtent() override { return m_effect; }
  const DrawingSize& GetExtent() override { return m_extent; }
  ISmartPtr<IDrawingImage> GetDrawingImage() override { return m_image; }
  DrawingSize GetOuterSize() override {
    return {m_extent.width + m_distances.left + m_distances.right + m_effect.left + m_effect.right,
            m_extent.height + m_distances.top + m_distances.bottom + m_effect.top + m_effect.bottom};
  }
  DrawingPoint GetImageOffset() override {
    return {m_distances.left + m_effect.left, m_distances.top + m_effect.top};
  }

  // The distances of an "anchor" or "inline" element, its extent, effect extent and picture.
  void ReadDrawingExtent(const XML::Node* element);

 protected:
  ISmartPtr<IDrawingImage> m_image;
  DrawingSize m_extent;
  DrawingSides m_distances;
  DrawingSides m_effect;
};

class CInlineDrawing final : public CDrawingProperties<IInlineDrawing> {
 public:
  ~CInlineDrawing() override = default;
};

class CFloatingDrawing final : public CDrawingProperties<IFloatingDrawing> {
 public:
  ~CFloatingDrawing() override = default;

  int32_t GetWrapMode() override { return m_wrap; }
  int32_t GetHorizontalAlign() override { return m_alignH; }
  int32_t GetVerticalAlign() override { return m_alignV; }
  int32_t GetHorizontalRelativeFrom() override { return m_relativeH; }
  int32_t GetVerticalRelativeFrom() override { return m_relativeV; }
  double GetHorizontalOffset() override { return m_offsetH / kEmuPerPoint; }
  double GetVerticalOffset() override { return m_offsetV / kEmuPerPoint; }

  // The "anchor" element: its sizes, then wrap and position from its children.
  void ReadAnchor(const XML::Node* anchor);
  void ReadAnchorChild(const XML::Node* child);

 private:
  int32_t m_wrap = 0;
  int32_t m_alignH = 0;
  int32_t m_alignV = 0;
  int32_t m_relativeH = 0;
  int32_t m_relativeV = 0;
  int32_t m_offsetH = 0;
  int32_t m_offsetV = 0;
};

class IDrawing : public IRefObject {
 public:
  // Live as long as the drawing; no reference added.
  virtual IInlineDrawing* GetInline() = 0;
  virtual IFloatingDrawing* GetFloating() = 0;

 protected:
  ~IDrawing() = default;
};

class CDrawing final : public CRefCounter<IDrawing> {
 public:
  // The "drawing" element of a run.
  explicit CDrawing(const XML::Node* element);

  IInlineDrawing* GetInline() override { return m_inline.get(); }
  IFloatingDrawing* GetFloating() override { return m_floating.get(); }

 private:
  ~CDrawing() override;
  std::unique_ptr<CInlineDrawing> m_inline;
  std::unique_ptr<CFloatingDrawing> m_floating;
};

}  // namespace OOXML::DOCX
}  // namespace TQ
