#pragma once
// Brushes: how an area or a stroke is painted (a solid colour, a linear or radial gradient over
// colour stops, an image, or a tiled pattern made of another rich content), with the colour-stop
// lists and the original colours that they use. Every change is recorded for undo and marks the
// content modified.

#include <cstdint>

#include "engine/content/paths/path.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
namespace PDF {
class IObject;
}
namespace Content {

class IRichContentEx;
class IBrushEx;

enum BrushKind : int32_t {
  BrushSolid = 1,
  BrushLinear = 2,
  BrushRadial = 3,
  BrushImage = 4,
  BrushPattern = 5,
};

enum SpreadMode : int32_t {
  SpreadPad = 1,
  SpreadRepeat = 2,
  SpreadReflect = 3,
};

class IBrush : public IResource {
 public:
  virtual int32_t GetKind() = 0;
  // The model's own view of the same brush.
  virtual IBrushEx* GetBrushView() = 0;
  virtual double GetOpacity() = 0;
  virtual void SetOpacity(const double& opacity) = 0;
  virtual void GetMatrix(tq_matrix& matrix) = 0;
  virtual void SetMatrix(const tq_matrix& matrix) = 0;

 protected:
  ~IBrush() = default;
};

class IOriginalColor {
 public:
  // Copies the record; answers the first word.
  virtual uint32_t GetColor(ColorRecord& color) = 0;
  virtual uint32_t GetSecondWord() = 0;
  virtual class COriginalColor* Clone(IRichContentEx* target) = 0;

 protected:
  ~IOriginalColor() = default;
};

class COriginalColor final : public IOriginalColor, public CBaseHeapObject {
 public:
  COriginalColor(const ColorRecord& color, uint32_t first, uint32_t second)
      : m_color(color), m_first(first), m_second(second) {}
  uint32_t GetColor(ColorRecord& color) override {
    color = m_color;
    return m_first;
  }
  uint32_t GetSecondWord() override { return m_second; }
  COriginalColor* Clone(IRichContentEx* target) override;

  // The PDF colour space and pattern the colour was given in (not counted: their document
  // outlives the content), or null.
  PDF::IObject* GetColorSpaceObject() const { return m_colorSpace; }
  PDF::IObject* GetPatternObject() const { return m_pattern; }
  void SetPDFObjects(PDF::IObject* colorSpace, PDF::IObject* pattern) {
    m_colorSpace = colorSpace;
    m_pattern = pattern;
  }

 private:
  ColorRecord m_color;
  uint32_t m_first;
  uint32_t m_second;
  PDF::IObject* m_colorSpace = nullptr;
  PDF::IObject* m_pattern = nullptr;
};

class IColorStops : public IResource {
 public:
  virtual uint32_t GetCount() = 0;
  virtual const ColorRecord* GetStopColor(uint32_t index) = 0;
  virtual double GetStopOffset(uint32_t index) = 0;
  virtual void AddStop(const double& offset, const ColorRecord& color) = 0;
  virtual void Clear() = 0;
  // ErrorInvalidParam above 1; a stop goes after existing stops of the same offset.
  virtual void AddStopFull(const double& offset, const ColorRecord& color, const double& value) = 0;
  virtual double GetStopValue(uint32_t index) = 0;

 protected:
  ~IColorStops() = default;
};

class CColorStops final : public IColorStops, public CBaseHeapObject {
 public:
  explicit CColorStops(IRichContentEx* content) : m_content(content) {}

  ISmartPtr<IRichContentEx> GetContent() override;
  uint32_t GetCount() override { return m_offsets.Count(); }
  const ColorRecord* GetStopColor(uint32_t index) override;
  double GetStopOffset(uint32_t index) override;
  void AddStop(const double& offset, const ColorRecord& color) override { AddStopFull(offset, color, 1.0); }
  void Clear() override;
  void AddStopFull(const double& offset, const ColorRecord& color, const double& value) override;
  double GetStopValue(uint32_t index) override;

  IRichContentEx* GetContentPtr() const { return m_content; }
  IDataEx* GetDataView() { return &m_dataView; }

 private:
  class CDataView final : public IDataEx {
   public:
    explicit CDataView(CColorStops* owner) : m_owner(owner) {}
    void Clear() override {
      m_owner->m_offsets.Clear();
      m_owner->m_values.Clear();
      m_owner->m_colors.Clear();
    }
    IRefObject* GetData() override { return nullptr; }
    void SetData(IRefObject*) override {}

   private:
    CColorStops* m_owner;
  };

  tq_array<float> m_offsets;
  tq_array<float> m_values;
  tq_array<ColorRecord> m_colors;
  IRichContentEx* m_content;
  CDataView m_dataView{this};
};

// Everything a brush of any kind keeps: what undo records capture and restore.
struct BrushState {
  double matrix[6] = {1, 0, 0, 1, 0, 0};
  double opacity = 1;
  // Solid.
  ColorRecord color{};
  int32_t colorSource = 2;
  COriginalColor* original = nullptr;
  ColorRecord display{};
  // Gradients: points, or circle centres with their radii.
  int32_t spread = SpreadPad;
  float start[2] = {0, 0};
  float end[2] = {0, 0};
  float startRadius = 0;
  float endRadius = 0;
  IColorStops* stops = nullptr;
  uint32_t cache[2] = {0, 0};
  // Image.
  ISmartPtr<IRefObject> image;
  ISmartPtr<IRefObject> bitmap;
  tq_rect viewport{};
  tq_rect viewbox{};
  int32_t tileMode = 0;
  // Pattern.
  tq_point step{0, 0};
  ISmartPtr<IRichContentEx> pattern;
  IBrush* paint = nullptr;
  uint32_t writer = 0;
  // Brushes read from PDF: the pattern or shading object the brush was made from, and the
  // shading dictionary it paints (not counted: their document outlives the content); null for
  // brushes made otherwise.
  PDF::IObject* source = nullptr;
  PDF::IObject* shading = nullptr;
  // Gradients: the area before the start (1) and beyond the end (2) is painted too.
  uint32_t extend = 0;
};

class IBrushEx {
 public:
  virtual IBrush* Clone(IRichContentEx* target) = 0;
  virtual IRichContentEx* GetContentPtr() = 0;
  virtual bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) = 0;
  virtual IBrush* GetBrush() = 0;
  virtual BrushState& GetState() = 0;

 protected:
  ~IBrushEx() = default;
};

class ISolidBrush : public IBrush {
 public:
  virtual const ColorRecord& GetColor() = 0;
  virtual void SetColor(const ColorRecord& color) = 0;
  virtual int32_t GetColorSource() = 0;
  virtual void SetColorSource(int32_t source) = 0;
  virtual COriginalColor* GetOriginalColor() = 0;
  virtual void SetOriginalColor(COriginalColor* original) = 0;
  virtual void SetDisplayColor(const ColorRecord& color) = 0;
  virtual const ColorRecord& GetDisplayColor() = 0;

 protected:
  ~ISolidBrush() = default;
};

class IGradientBrushEx : public IBrush {
 public:
  virtual IColorStops* GetColorStops() = 0;
  // ErrorInvalidParam for null, ErrorInvalidUse for a list of another content.
  virtual void SetColorStops(IColorStops* stops) = 0;
  virtual int32_t GetSpreadMode() = 0;
  virtual void SetSpreadMode(int32_t mode) = 0;
  virtual uint32_t GetCacheWord() = 0;
  virtual void SetCacheWord(uint32_t value) = 0;

 protected:
  ~IGradientBrushEx() = default;
};

class ILinearGradientBrushEx : public IGradientBrushEx {
 public:
  virtual void GetStartPoint(tq_point& point) = 0;
  virtual void SetStartPoint(const tq_point& point) = 0;
  virtual void GetEndPoint(tq_point& point) = 0;
  virtual void SetEndPoint(const tq_point& point) = 0;

 protected:
  ~ILinearGradientBrushEx() = default;
};

class IRadialGradientBrushEx : public IGradientBrushEx {
 public:
  virtual void GetStartCircle(tq_point& centre, double& radius) = 0;
  virtual void SetStartCircle(const tq_point& centre, const double& radius) = 0;
  virtual void GetEndCircle(tq_point& centre, double& radius) = 0;
  virtual void SetEndCircle(const tq_point& centre, const double& radius) = 0;

 protected:
  ~IRadialGradientBrushEx() = default;
};

class IImageBrushEx : public IBrush {
 public:
  // The bitmap behind the image source, or null.
  virtual ISmartPtr<IRefObject> GetImage() = 0;
  virtual void SetImageSource(IRefObject* image) = 0;
  virtual ISmartPtr<IRefObject> GetSharedBitmap() = 0;
  virtual void SetSharedBitmap(IRefObject* bitmap) = 0;
  virtual int32_t GetTileMode() = 0;
  virtual void SetTileMode(int32_t mode) = 0;
  virtual void GetViewport(tq_rect& rect) = 0;
  virtual void SetViewport(const tq_rect& rect) = 0;
  virtual void GetViewbox(tq_rect& rect) = 0;
  virtual void SetViewbox(const tq_rect& rect) = 0;
  virtual void ReleaseImageSource() = 0;

 protected:
  ~IImageBrushEx() = default;
};

class IPatternBrushEx : public IBrush {
 public:
  virtual uint32_t GetWriterWord() = 0;
  virtual void SetWriterWord(uint32_t value) = 0;
  virtual ISmartPtr<IRichContentEx> GetPatternContent() = 0;
  // ErrorInvalidParam for null or for a content that places this brush's content;
  // ErrorInvalidUse without providers or with providers that do not go together.
  virtual void SetPatternContent(IRichContentEx* content) = 0;
  virtual void GetStep(tq_point& step) = 0;
  virtual void SetStep(const tq_point& step) = 0;
  virtual IBrush* GetPaintBrush() = 0;
  // ErrorInvalidParam for a brush of another content.
  virtual void SetPaintBrush(IBrush* brush) = 0;
  virtual void ReleasePatternContent() = 0;

 protected:
  ~IPatternBrushEx() = default;
};

// The model's own view of a brush of any kind; null for null.
IBrushEx* GetBrushEx(IBrush* brush);

// A new brush of the kind in the content's arena (ErrorInvalidParam for another kind).
IBrush* NewBrush(IRichContentEx* content, int32_t kind);

// A solid brush's colour into its state: the float form of the colour's model and the colour
// shown; a colour with alpha gives its RGB, and its alpha becomes the brush's opacity (a brush
// colour has no alpha of its own).
void StoreSolidColor(BrushState& state, const ColorRecord& color);

}  // namespace Content
}  // namespace TQ
