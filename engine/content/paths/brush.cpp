/*
 * Implements the five kinds of brush, the stops of gradients and the copying of brushes between
 * contents. NewBrush creates a brush in its content's arena, and the brush keeps its data in a
 * BrushState, one structure for all kinds. Recorded setters run through Edit, which keeps that
 * state before and after for ApplyUndo and marks the content modified; edits of a gradient add
 * Change, which also drops derived data. Other setters write the state directly and leave no
 * record. Clone consults the target's map of copies, so a brush used twice is copied once.
 */
#include "engine/content/paths/brush.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/content/undo/undo_operations.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/xps/xps_image.h"

namespace TQ {
namespace Content {
namespace {

constexpr int32_t kBitmapType = 6;

// Kind is fixed at compile time, so GetKind and the switch in Clone agree with the class. IBrushEx
// is a second base, reached from an IBrush through GetBrushView.
template <class I, int32_t Kind>
class CBaseBrush : public I, public IBrushEx, public IDataEx, public CBaseHeapObject {
 public:
  explicit CBaseBrush(IRichContentEx* content) : m_content(content) {}

  ISmartPtr<IRichContentEx> GetContent() override { return ISmartPtr<IRichContentEx>(m_content); }
  int32_t GetKind() override { return Kind; }
  IBrushEx* GetBrushView() override { return this; }
  double GetOpacity() override { return m_state.opacity; }
  void SetOpacity(const double& opacity) override {
    Edit([&] { m_state.opacity = opacity; });
  }
  void GetMatrix(tq_matrix& matrix) override { matrix = tq_matrix(m_state.matrix); }
  void SetMatrix(const tq_matrix& matrix) override {
    Edit([&] { matrix.GetValues(m_state.matrix); });
  }

  IBrush* Clone(IRichContentEx* target) override;
  IRichContentEx* GetContentPtr() override { return m_content; }
  // Refuses records of other types with false. The state goes back as a whole and directly, so
  // undoing makes no new record here.
  bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) override {
    auto* record = dynamic_cast<CUndoBrush*>(operation);
    if (!record) return false;
    m_state = record->GetState(redo);
    m_content->SetModified();
    return true;
  }
  IBrush* GetBrush() override { return this; }
  // Gives writable state: writes through it, as in Clone and NewBrush, bypass the undo record and
  // the modified mark.
  BrushState& GetState() override { return m_state; }

  // The release view: what the brush holds by counted reference.
  void Clear() override {
    m_state.image = nullptr;
    m_state.bitmap = nullptr;
    m_state.pattern = nullptr;
  }
  IRefObject* GetData() override { return nullptr; }
  void SetData(IRefObject*) override {}

 protected:
  // Records the state before the change and after it, and marks the content modified.
  template <class F>
  void Edit(F&& change) {
    // The record must exist before the change runs, since it keeps the old state; it may be null,
    // and the change is still made.
    ISmartPtr<CUndoBrush> record = PushUndoRecord<CUndoBrush>(m_content, static_cast<IBrushEx*>(this));
    change();
    if (record) record->GetRedoState() = m_state;
    m_content->SetModified();
  }

  // Not counted: the brush lies in this content's arena, and a counted reference would let a brush
  // keep its own content alive.
  IRichContentEx* m_content;
  BrushState m_state;
};

class CSolidBrush final : public CBaseBrush<ISolidBrush, BrushSolid> {
 public:
  using CBaseBrush::CBaseBrush;
  const ColorRecord& GetColor() override { return m_state.color; }
  void SetColor(const ColorRecord& color) override {
    // A record without a colour is refused before the undo record is made.
    if (color.tag == ColorTagNone) ThrowEngineError(ErrorInvalidParam);
    Edit([&] {
      StoreSolidColor(m_state, color);
      m_state.colorSource = 2;
      // The original colour belonged to the value just replaced, so it goes with it.
      m_state.original = nullptr;
    });
  }
  int32_t GetColorSource() override { return m_state.colorSource; }
  void SetColorSource(int32_t source) override {
    m_state.colorSource = source;
    m_content->SetModified();
  }
  COriginalColor* GetOriginalColor() override { return m_state.original; }
  void SetOriginalColor(COriginalColor* original) override {
    m_state.original = original;
    m_content->SetModified();
  }
  void SetDisplayColor(const ColorRecord& color) override {
    // Replaces just the colour for display; the next SetColor derives it anew.
    m_state.display = color;
    m_content->SetModified();
  }
  const ColorRecord& GetDisplayColor() override { return m_state.display; }
};

template <class I, int32_t Kind>
class CGradientBrush : public CBaseBrush<I, Kind> {
 public:
  using CBaseBrush<I, Kind>::CBaseBrush;
  IColorStops* GetColorStops() override { return this->m_state.stops; }
  void SetColorStops(IColorStops* stops) override {
    if (!stops) ThrowEngineError(ErrorInvalidParam);
    // The cast relies on the list being a CColorStops; it is needed to learn which content the
    // stops belong to.
    auto* list = static_cast<CColorStops*>(stops);
    if (list->GetContentPtr() != this->m_content) ThrowEngineError(ErrorInvalidUse);
    Change([&] { this->m_state.stops = stops; });
  }
  int32_t GetSpreadMode() override { return this->m_state.spread; }
  void SetSpreadMode(int32_t mode) override {
    Change([&] { this->m_state.spread = mode; });
  }
  uint32_t GetCacheWord() override { return this->m_state.cache[1]; }
  // Written without a record or a modified mark; the next edit through Change sets it back to 0.
  void SetCacheWord(uint32_t value) override { this->m_state.cache[1] = value; }

 protected:
  template <class F>
  void Change(F&& change) {
    this->Edit([&] {
      change();
      // Values kept for the old gradient must not outlive it, so both words are cleared inside the
      // recorded change.
      this->m_state.cache[0] = this->m_state.cache[1] = 0;
      // A gradient read with its stops is written from its own state once edited; the pattern
      // it was read from no longer shows it. A shading without stops stays its source.
      if (this->m_state.stops) {
        this->m_state.source = nullptr;
        this->m_state.shading = nullptr;
      }
    });
  }
};

class CLinearGradientBrush final : public CGradientBrush<ILinearGradientBrushEx, BrushLinear> {
 public:
  using CGradientBrush::CGradientBrush;
  void GetStartPoint(tq_point& point) override { point.Set(m_state.start[0], m_state.start[1]); }
  void SetStartPoint(const tq_point& point) override {
    Change([&] {
      // Stored as float, so coordinates come back rounded to that precision.
      m_state.start[0] = static_cast<float>(point.x), m_state.start[1] = static_cast<float>(point.y);
    });
  }
  void GetEndPoint(tq_point& point) override { point.Set(m_state.end[0], m_state.end[1]); }
  void SetEndPoint(const tq_point& point) override {
    Change(
        [&] { m_state.end[0] = static_cast<float>(point.x), m_state.end[1] = static_cast<float>(point.y); });
  }
};

class CRadialGradientBrush final : public CGradientBrush<IRadialGradientBrushEx, BrushRadial> {
 public:
  using CGradientBrush::CGradientBrush;
  void GetStartCircle(tq_point& centre, double& radius) override {
    centre.Set(m_state.start[0], m_state.start[1]);
    radius = m_state.startRadius;
  }
  void SetStartCircle(const tq_point& centre, const double& radius) override {
    Change([&] {
      // Centre and radius go into one recorded change, so a single undo restores the whole circle.
      m_state.start[0] = static_cast<float>(centre.x), m_state.start[1] = static_cast<float>(centre.y);
      m_state.startRadius = static_cast<float>(radius);
    });
  }
  void GetEndCircle(tq_point& centre, double& radius) override {
    centre.Set(m_state.end[0], m_state.end[1]);
    radius = m_state.endRadius;
  }
  void SetEndCircle(const tq_point& centre, const double& radius) override {
    Change([&] {
      m_state.end[0] = static_cast<float>(centre.x), m_state.end[1] = static_cast<float>(centre.y);
      m_state.endRadius = static_cast<float>(radius);
    });
  }
};

XPS::CImage* XPSImageOf(IRefObject* image) {
  return image && image->GetType() == XPS::CImage::kKind ? static_cast<XPS::CImage*>(image) : nullptr;
}

class CImageBrush final : public CBaseBrush<IImageBrushEx, BrushImage> {
 public:
  using CBaseBrush::CBaseBrush;
  // A bitmap is handed out as it is, while an XPS image is asked for its bitmap. Null can mean
  // that there is no image or that it is of another kind.
  ISmartPtr<IRefObject> GetImage() override {
    IRefObject* image = m_state.image.Get();
    if (image && image->GetType() == kBitmapType) return m_state.image;
    if (auto* xps = XPSImageOf(image)) return ISmartPtr<IRefObject>(xps->GetBitmap().Get());
    // PDF image objects are decoded by their own format, not here.
    return nullptr;
  }
  void SetImageSource(IRefObject* image) override {
    if (!image) ThrowEngineError(ErrorInvalidParam);
    auto* bitmap = image->GetType() == kBitmapType ? dynamic_cast<Graphics::IBitmapData*>(image) : nullptr;
    XPS::CImage* xps = XPSImageOf(image);
    if (!bitmap && !xps) ThrowEngineError(ErrorNotImplemented);
    // An XPS image gives its size and resolution from its header, decoding nothing yet.
    const double w = bitmap ? bitmap->GetWidth() : xps->GetWidth();
    const double h = bitmap ? bitmap->GetHeight() : xps->GetHeight();
    double resolution = bitmap ? bitmap->GetResolution() : xps->GetResolution();
    // A bitmap without a resolution is taken at the screen's.
    if (!(resolution > 0)) resolution = 96;
    Edit([&] {
      m_state.image.Assign(image);
      // The viewbox counts pixels and the viewport units of 1/96 inch; both keep the viewbox's
      // corner. An image of 600 by 300 pixels at 300 dots per inch gets a viewbox of 600 by 300
      // and a viewport of 192 by 96.
      m_state.viewbox = tq_rect(m_state.viewbox.x, m_state.viewbox.y, w, h);
      m_state.viewport =
          tq_rect(m_state.viewbox.x, m_state.viewbox.y, w * 96 / resolution, h * 96 / resolution);
    });
  }
  ISmartPtr<IRefObject> GetSharedBitmap() override { return m_state.bitmap; }
  void SetSharedBitmap(IRefObject* bitmap) override {
    // Null fails the cast as well, so it raises the same error.
    auto* shared = dynamic_cast<ISharedBitmap*>(bitmap);
    if (!shared) ThrowEngineError(ErrorInvalidParam);
    uint32_t w = 0, h = 0;
    shared->GetSize(w, h);
    // Without a size no viewbox can be set, so the brush stays unchanged, without an error.
    if (w == 0 || h == 0) return;
    Edit([&] {
      m_state.bitmap.Assign(bitmap);
      m_state.viewbox = tq_rect(m_state.viewbox.x, m_state.viewbox.y, w, h);
      // A shared bitmap reports no resolution, so one pixel takes one viewport unit.
      m_state.viewport = m_state.viewbox;
    });
  }
  int32_t GetTileMode() override { return m_state.tileMode; }
  void SetTileMode(int32_t mode) override {
    Edit([&] { m_state.tileMode = mode; });
  }
  void GetViewport(tq_rect& rect) override { rect = m_state.viewport; }
  void SetViewport(const tq_rect& rect) override {
    Edit([&] { m_state.viewport = rect; });
  }
  void GetViewbox(tq_rect& rect) override { rect = m_state.viewbox; }
  void SetViewbox(const tq_rect& rect) override {
    Edit([&] { m_state.viewbox = rect; });
  }
  void ReleaseImageSource() override { m_state.image = nullptr; }
};

class CPatternBrush final : public CBaseBrush<IPatternBrushEx, BrushPattern> {
 public:
  using CBaseBrush::CBaseBrush;
  uint32_t GetWriterWord() override { return m_state.writer; }
  void SetWriterWord(uint32_t value) override { m_state.writer = value; }
  ISmartPtr<IRichContentEx> GetPatternContent() override { return m_state.pattern; }
  void SetPatternContent(IRichContentEx* content) override {
    if (!content) ThrowEngineError(ErrorInvalidParam);
    IRichContentProvider* mine = m_content->GetProvider();
    IRichContentProvider* theirs = content->GetProvider();
    // Both contents need a provider, and it is the pattern's that must accept this content's, not
    // the reverse.
    if (!mine || !theirs || !theirs->Accepts(mine)) ThrowEngineError(ErrorInvalidUse);
    // A cell that shows, at any depth, the content it paints would never end drawing.
    if (ContentPlaces(content, m_content)) ThrowEngineError(ErrorInvalidParam);
    tq_rect box{};
    content->GetPageBox(box);
    Edit([&] {
      m_state.pattern.Assign(content);
      m_state.cache[0] = 0;
      // Tiles as far apart as the page box is large meet edge to edge; SetStep can change this
      // afterwards.
      m_state.step = tq_point{box.width, box.height};
    });
  }
  void GetStep(tq_point& step) override { step = m_state.step; }
  void SetStep(const tq_point& step) override {
    Edit([&] {
      m_state.step = step;
      m_state.cache[0] = 0;
    });
  }
  IBrush* GetPaintBrush() override { return m_state.paint; }
  void SetPaintBrush(IBrush* brush) override {
    IBrushEx* ex = GetBrushEx(brush);
    // Null removes the paint brush; another one must belong to this content and differ from the
    // pattern brush itself.
    if (brush && (!ex || ex->GetContentPtr() != m_content || brush == this))
      ThrowEngineError(ErrorInvalidParam);
    m_state.paint = brush;
    m_content->SetModified();
  }
  void ReleasePatternContent() override { m_state.pattern = nullptr; }
};

template <class I, int32_t Kind>
IBrush* CBaseBrush<I, Kind>::Clone(IRichContentEx* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  // With a null copy, CopyMap looks up an earlier one: two objects sharing a brush share its clone
  // too.
  if (auto* copy = static_cast<IBrush*>(target->CopyMap(static_cast<IBrush*>(this), nullptr, false)))
    return copy;
  // The target must not be shown inside the pattern it receives. Checked before a brush is
  // created, so a refusal leaves no half-made copy.
  if (Kind == BrushPattern && m_state.pattern && ContentPlaces(m_state.pattern.Get(), target))
    ThrowEngineError(ErrorInvalidParam);
  IBrush* copy = target->CreateBrush(Kind);
  // The pair is known before the fields are copied, so that a brush painting itself ends.
  target->CopyMap(static_cast<IBrush*>(this), copy, false);
  copy->SetMatrix(tq_matrix(m_state.matrix));
  copy->SetOpacity(m_state.opacity);
  // From here fields go straight into the copy's state, kind by kind; fields that belong to other
  // kinds keep their defaults.
  BrushState& state = GetBrushEx(copy)->GetState();
  const BrushState& mine = m_state;
  state.source = mine.source;
  state.shading = mine.shading;
  state.extend = mine.extend;
  switch (Kind) {
    case BrushSolid:
      state.color = mine.color;
      state.colorSource = mine.colorSource;
      state.display = mine.display;
      state.original = mine.original ? mine.original->Clone(target) : nullptr;
      break;
    case BrushLinear:
    case BrushRadial:
      state.spread = mine.spread;
      std::copy(std::begin(mine.start), std::end(mine.start), state.start);
      std::copy(std::begin(mine.end), std::end(mine.end), state.end);
      state.startRadius = mine.startRadius;
      state.endRadius = mine.endRadius;
      state.cache[0] = mine.cache[0];
      state.cache[1] = mine.cache[1];
      if (mine.stops) {
        // Stops belong to a content, so the target gets a new list. They are added in ascending
        // order, and AddStopFull puts equal offsets after one another, so the order is kept.
        auto* stops = static_cast<CColorStops*>(target->CreateColorStops());
        for (uint32_t i = 0; i < mine.stops->GetCount(); ++i)
          stops->AddStopFull(mine.stops->GetStopOffset(i), *mine.stops->GetStopColor(i),
                             mine.stops->GetStopValue(i));
        state.stops = stops;
      }
      break;
    case BrushImage:
      state.tileMode = mine.tileMode;
      state.image = mine.image;
      state.viewport = mine.viewport;
      state.viewbox = mine.viewbox;
      break;
    case BrushPattern:
      state.step = mine.step;
      state.cache[0] = mine.cache[0];
      state.writer = mine.writer;
      // Both brushes refer to the same pattern content, but the paint brush is tied to a content
      // and is cloned.
      state.pattern = mine.pattern;
      state.paint = mine.paint ? GetBrushEx(mine.paint)->Clone(target) : nullptr;
      break;
  }
  target->SetModified();
  return copy;
}

}  // namespace

// Splits a colour with alpha into an RGB colour and the brush's opacity: (0.2, 0.4, 0.6) with
// alpha 0.5 is stored as that RGB and opacity 0.5. A colour without alpha leaves the opacity as it
// was.
void StoreSolidColor(BrushState& state, const ColorRecord& color) {
  if (color.tag == ColorTagRGBA8 || color.tag == ColorTagRGBAFloat) {
    ColorRecord rgba{};
    ColorToRGBAFloat(rgba, &color);
    // Cleared first, so nothing of the former colour remains beside the three components set
    // below.
    state.color = ColorRecord{};
    state.color.tag = ColorTagRGBFloat;
    for (int i = 0; i < 3; ++i) state.color.SetFloat(i, rgba.GetFloat(i));
    const float alpha = rgba.GetFloat(3);
    // Alpha 1.7 becomes 1 and -0.2 becomes 0. The finite test is needed because clamp passes NaN
    // through; NaN and infinities give 1.
    state.opacity = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
  } else {
    ColorToFloat(state.color, color);
  }
  // Derived from the stored colour, so it must come last.
  ColorToRGB(state.display, &state.color);
}

IBrushEx* GetBrushEx(IBrush* brush) {
  if (!brush) return nullptr;
  const int32_t kind = brush->GetKind();
  // The range test relies on the kinds being numbered without gaps from solid to pattern.
  return kind >= BrushSolid && kind <= BrushPattern ? brush->GetBrushView() : nullptr;
}

IBrush* NewBrush(IRichContentEx* content, int32_t kind) {
  OS::IClusterHeap* arena = content->GetArena();
  switch (kind) {
    case BrushSolid: {
      auto* brush = new (arena) CSolidBrush(content);
      // A new solid brush is black, with the display colour derived from it, so both are valid
      // before the first SetColor.
      ColorRecord black{};
      black.tag = ColorTagGrayFloat;
      black.SetFloat(0, 0.0f);
      ColorToFloat(brush->GetState().color, black);
      ColorToRGB(brush->GetState().display, &brush->GetState().color);
      return brush;
    }
    case BrushLinear:
      return new (arena) CLinearGradientBrush(content);
    case BrushRadial:
      return new (arena) CRadialGradientBrush(content);
    case BrushImage: {
      auto* brush = new (arena) CImageBrush(content);
      // Image and pattern brushes hold counted references, so they are entered in the content's
      // release list; solid and gradient brushes are not.
      content->AddToReleaseList(brush);
      return brush;
    }
    case BrushPattern: {
      auto* brush = new (arena) CPatternBrush(content);
      content->AddToReleaseList(brush);
      return brush;
    }
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

COriginalColor* COriginalColor::Clone(IRichContentEx* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  COriginalColor* copy = target->CreateOriginalColor(m_color, m_first, m_second);
  // The PDF objects are handed on as they are, not cloned for the target.
  copy->SetPDFObjects(m_colorSpace, m_pattern);
  return copy;
}

ISmartPtr<IRichContentEx> CColorStops::GetContent() { return ISmartPtr<IRichContentEx>(m_content); }

const ColorRecord* CColorStops::GetStopColor(uint32_t index) {
  if (index >= m_colors.Count()) ThrowEngineError(ErrorOutOfRange);
  // Points into the list: a later insertion shifts the entries, so copy the colour before adding
  // stops.
  return &m_colors[index];
}

double CColorStops::GetStopOffset(uint32_t index) {
  if (index >= m_offsets.Count()) ThrowEngineError(ErrorOutOfRange);
  return m_offsets[index];
}

double CColorStops::GetStopValue(uint32_t index) {
  if (index >= m_values.Count()) ThrowEngineError(ErrorOutOfRange);
  return m_values[index];
}

void CColorStops::Clear() {
  m_dataView.Clear();
  m_content->SetModified();
}

namespace {

// Appending makes room, then the tail moves up by one. Inserting 0.5 at index 2 of 0, 0.5, 1 gives
// 0, 0.5, 1, 0.5 first, then 0, 0.5, 1, 1, and at last 0, 0.5, 0.5, 1.
template <class T>
void InsertAt(tq_array<T>& array, uint32_t index, const T& value) {
  array.Append(value);
  T* data = array.Data();
  for (uint32_t i = array.Count() - 1; i > index; --i) data[i] = data[i - 1];
  data[index] = value;
}

}  // namespace

void CColorStops::AddStopFull(const double& offset, const ColorRecord& color, const double& value) {
  // Negated, so that NaN is refused along with offsets above 1.
  if (!(offset <= 1.0)) ThrowEngineError(ErrorInvalidParam);
  // Compared in the precision the offsets are stored in. As a float, 0.1 is slightly larger than
  // the double 0.1, so against the double a second stop at 0.1 would land before the first.
  const float t = static_cast<float>(offset);
  // After the stops of the same offset: a gradient with a hard edge keeps its order.
  uint32_t index = 0;
  while (index < m_offsets.Count() && m_offsets[index] <= t) ++index;
  ColorRecord floats{};
  ColorToFloat(floats, color);
  // The three lists share one index per stop, so each insertion must use the same place.
  InsertAt(m_offsets, index, t);
  InsertAt(m_colors, index, floats);
  InsertAt(m_values, index, static_cast<float>(value));
  m_content->SetModified();
}

}  // namespace Content
}  // namespace TQ
