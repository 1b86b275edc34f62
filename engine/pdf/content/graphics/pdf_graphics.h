#pragma once
// The PDF drawing interface: drawing calls in, content operators out. CPDFGraphics appends one
// operator per call to a content stream, registers every resource it uses in the content's
// resource set (once per object), and tracks the graphics state so that a setter whose value is
// already in effect writes nothing.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/geometry/path_saver.h"

namespace TQ {

class IStream;
struct tq_rect;

namespace Graphics {
class IBitmapDataEx;
}

namespace PDF {

class IObject;
class IDictionary;
class IObjectFactory;
class IDOMService;
class IResources;
class CFont;

namespace Content {

class CContentStream;
class IContentFactory;

// An ordered set of graphics-state parameters: ExtGState keys, each with a PDF object or a name
// as its value.
class IGraphicsParameters {
 public:
  virtual uint32_t GetCount() = 0;
  virtual std::string_view GetKey(uint32_t index) = 0;
  // The object under `key`, or null when the value is a name (or the key is absent).
  virtual IObject* GetObject(std::string_view key) = 0;
  // The name under `key`, or empty when the value is an object.
  virtual std::string_view GetName(std::string_view key) = 0;

 protected:
  ~IGraphicsParameters() = default;
};

// The plain parameter set: entries in the order they were added; adding a key again replaces
// its value in place.
class CGraphicsParameters final : public IGraphicsParameters {
 public:
  void SetObject(std::string_view key, IObject* value);
  void SetName(std::string_view key, std::string_view value);

  uint32_t GetCount() override { return static_cast<uint32_t>(m_entries.size()); }
  std::string_view GetKey(uint32_t index) override;
  IObject* GetObject(std::string_view key) override;
  std::string_view GetName(std::string_view key) override;

 private:
  struct Entry {
    std::string key;
    IObject* object = nullptr;
    std::string name;
  };
  Entry& Slot(std::string_view key);
  const Entry* Find(std::string_view key) const;
  std::vector<Entry> m_entries;
};

// One element of a TJ array: character codes as written, then the adjustment that follows them
// (thousandths of a text-space unit; positive moves the next glyph left).
struct TextArrayElement {
  AString bytes;
  double adjustment = 0;
};

// Paint of strokes or fills as last written.
struct PaintRecord {
  enum : int32_t {
    PaintNone = 0,
    PaintRGB = 1,
    PaintGray = 2,
    PaintCMYK = 3,
    PaintColorSpace = 8,
    PaintPattern = 12,
  };
  ColorRecord color{};
  float alpha = 1.0f;
  AString pattern;
  AString colorSpace;
  int32_t type = PaintNone;
  uint8_t stroke = 0;
  ISmartPtr<IRefObject> object;
};

class CPDFGraphicsState final : public CRefCounter<IRefObject> {
 public:
  CPDFGraphicsState();
  // The copy a save makes: everything, except that the paints' pattern and colour-space names
  // start empty.
  explicit CPDFGraphicsState(const CPDFGraphicsState& other);

  tq_matrix ctm;
  // With deferred transforms: the part of ctm not written yet, and the part that is.
  tq_matrix deferred;
  tq_matrix written;
  PaintRecord strokePaint;
  PaintRecord fillPaint;
  IObject* softMask = nullptr;
  int32_t lineCap = 0;
  int32_t lineJoin = 0;
  float lineWidth = 1.0f;
  float miterLimit = 10.0f;
  int32_t renderingIntent = 2;
  CFont* font = nullptr;
  double fontSize = 0;
  float horizontalScaling = 100.0f;
  double textRise = 0;
  double leading = 0;
  double charSpacing = 0;
  double wordSpacing = 0;
  std::vector<float> dash;
  float dashPhase = 0;
  int32_t textRenderMode = 0;
  IGraphicsParameters* lastParameters = nullptr;
};

class IPDFGraphics : public Graphics::IPathSaver {
 public:
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;
  virtual void SetExtGState(IGraphicsParameters* parameters) = 0;
  virtual void PushMatrix(const tq_matrix& matrix) = 0;
  virtual void Concat(const tq_matrix& matrix) = 0;
  virtual tq_matrix GetCTM() = 0;
  virtual void SetLineCap(int32_t cap) = 0;
  virtual void SetLineJoin(int32_t join) = 0;
  virtual void SetLineWidth(float width) = 0;
  virtual void SetDash(const std::vector<float>& dash, float phase) = 0;
  virtual void SetMiterLimit(float limit) = 0;
  virtual void SetRenderingIntent(int32_t intent) = 0;
  // A negative alpha leaves that alpha as it is; a null mask is no mask.
  virtual void SetTransparency(float fillAlpha, float strokeAlpha, IObject* softMask) = 0;
  // Sets `softMask` (not null) even when it is in force, so that it is placed under the current
  // transformation.
  virtual void PlaceSoftMask(IObject* softMask) = 0;
  // Device colour by the component count, or in `colorSpace`, or a pattern's colour; with both,
  // an uncoloured pattern in the colour of the components in `colorSpace` (a pattern space).
  virtual void SetColor(const ColorRecord& color, bool stroke, IObject* colorSpace, IObject* pattern) = 0;
  virtual void SetPattern(IObject* pattern, bool stroke) = 0;
  // Inline when small enough, unmasked and of a format inline images carry; else through a new
  // image XObject, which is returned.
  virtual IRefObject* DrawImage(Graphics::IBitmapDataEx* bitmap, Graphics::IBitmapDataEx* mask,
                                bool imageMask, uint32_t inlineLimit) = 0;
  // `xobject` is the document object of an image or form; `matrix` and `clip` may be null.
  virtual void DrawXObject(IRefObject* xobject, const tq_matrix* matrix, const tq_rect* clip,
                           bool bracket) = 0;
  virtual void DrawInlineImage(Graphics::IBitmapDataEx* bitmap, bool imageMask) = 0;
  virtual void Clip(const tq_rect& rect) = 0;

  // Text and marked content.
  virtual bool BeginText() = 0;
  virtual void SetFont(CFont* font, double size) = 0;
  virtual void SetTextRise(double rise) = 0;
  virtual void MoveText(double tx, double ty, bool absolute) = 0;
  virtual void ShowText(std::string_view bytes) = 0;
  virtual void ShowTextArray(const std::vector<TextArrayElement>& elements, bool forceArray) = 0;
  virtual void SetLeading(double leading) = 0;
  virtual void NextLineShowText(std::string_view bytes) = 0;
  virtual void NextLine() = 0;
  virtual void SetTextMatrix(const tq_matrix& matrix) = 0;
  virtual void SetTextRenderMode(int32_t mode) = 0;
  virtual void SetHorizontalScaling(float scaling) = 0;
  virtual void SetCharSpacing(double spacing) = 0;
  virtual void SetWordSpacing(double spacing) = 0;
  virtual void EndText() = 0;
  virtual void MarkPointInline(std::string_view tag, std::string_view dictionaryText) = 0;
  virtual void MarkPoint(std::string_view tag, IObject* properties) = 0;
  virtual void BeginMarkedContentInline(std::string_view tag, std::string_view dictionaryText) = 0;
  virtual void BeginMarkedContent(std::string_view tag, IObject* properties) = 0;
  virtual void EndMarkedContent() = 0;

  virtual IObjectFactory* GetObjectFactory() = 0;
  virtual IDOMService* GetDOM() = 0;
  // Ends an open text object and writes the content into a new memory stream.
  virtual ISmartPtr<IStream> WriteTo() = 0;
  virtual IDictionary* GetResourcesDictionary() = 0;
  virtual IContentFactory* GetContentFactory() = 0;
  virtual CFont* GetFont() = 0;
  virtual double GetFontSize() = 0;
  virtual CContentStream* GetContentStream() = 0;
  // A new image XObject of the bitmap, made by the document; returns its stream dictionary.
  virtual IDictionary* CreateImageXObject(Graphics::IBitmapDataEx* bitmap) = 0;

 protected:
  ~IPDFGraphics() = default;
};

class CPDFGraphics final : public CRefCounter<IPDFGraphics> {
 public:
  static constexpr int32_t kKind = 1;

  // Draws into `content`, or into an empty content stream of its own when null. `resources`
  // is the resource set of the page, form or appearance the content belongs to.
  CPDFGraphics(IResources* resources, CContentStream* content);
  ~CPDFGraphics() override;
  CPDFGraphics(const CPDFGraphics&) = delete;
  CPDFGraphics& operator=(const CPDFGraphics&) = delete;

  int32_t GetType() const override { return kKind; }

  // IPathSaver
  void SetTransform(const tq_matrix& matrix) override;
  void SetEvenOdd(bool evenOdd) override { m_evenOdd = evenOdd; }
  void EndPath(int32_t kind) override;
  void MoveTo(const tq_point& point) override;
  void ClosePath(bool close) override;
  void AddRect(const tq_rect& rect) override;
  void LineTo(const tq_point* points, uint32_t count) override;
  void CurveTo(const tq_point* points, uint32_t count) override;
  void QuadTo(const tq_point* points, uint32_t count) override;
  void SmoothCurveTo(const tq_point* points, uint32_t count) override;
  void ArcTo(const tq_point& radii, double rotation, const tq_point& end, bool largeArc, bool sweep) override;

  // IPDFGraphics
  void SaveState() override;
  void RestoreState() override;
  void SetExtGState(IGraphicsParameters* parameters) override;
  void PushMatrix(const tq_matrix& matrix) override;
  void Concat(const tq_matrix& matrix) override;
  tq_matrix GetCTM() override { return State().ctm; }
  void SetLineCap(int32_t cap) override;
  void SetLineJoin(int32_t join) override;
  void SetLineWidth(float width) override;
  void SetDash(const std::vector<float>& dash, float phase) override;
  void SetMiterLimit(float limit) override;
  void SetRenderingIntent(int32_t intent) override;
  void SetTransparency(float fillAlpha, float strokeAlpha, IObject* softMask) override;
  void PlaceSoftMask(IObject* softMask) override;
  void SetColor(const ColorRecord& color, bool stroke, IObject* colorSpace, IObject* pattern) override;
  void SetPattern(IObject* pattern, bool stroke) override;
  IRefObject* DrawImage(Graphics::IBitmapDataEx* bitmap, Graphics::IBitmapDataEx* mask, bool imageMask,
                        uint32_t inlineLimit) override;
  void DrawXObject(IRefObject* xobject, const tq_matrix* matrix, const tq_rect* clip, bool bracket) override;
  void DrawInlineImage(Graphics::IBitmapDataEx* bitmap, bool imageMask) override;
  void Clip(const tq_rect& rect) override;

  bool BeginText() override;
  void SetFont(CFont* font, double size) override;
  void SetTextRise(double rise) override;
  void MoveText(double tx, double ty, bool absolute) override;
  void ShowText(std::string_view bytes) override;
  void ShowTextArray(const std::vector<TextArrayElement>& elements, bool forceArray) override;
  void SetLeading(double leading) override;
  void NextLineShowText(std::string_view bytes) override;
  void NextLine() override;
  void SetTextMatrix(const tq_matrix& matrix) override;
  void SetTextRenderMode(int32_t mode) override;
  void SetHorizontalScaling(float scaling) override;
  void SetCharSpacing(double spacing) override;
  void SetWordSpacing(double spacing) override;
  void EndText() override;
  void MarkPointInline(std::string_view tag, std::string_view dictionaryText) override;
  void MarkPoint(std::string_view tag, IObject* properties) override;
  void BeginMarkedContentInline(std::string_view tag, std::string_view dictionaryText) override;
  void BeginMarkedContent(std::string_view tag, IObject* properties) override;
  void EndMarkedContent() override;

  IObjectFactory* GetObjectFactory() override { return m_factory; }
  IDOMService* GetDOM() override { return m_dom; }
  ISmartPtr<IStream> WriteTo() override;
  IDictionary* GetResourcesDictionary() override { return m_resourcesDictionary; }
  IContentFactory* GetContentFactory() override;
  CFont* GetFont() override { return State().font; }
  double GetFontSize() override { return State().fontSize; }
  CContentStream* GetContentStream() override { return m_content; }
  IDictionary* CreateImageXObject(Graphics::IBitmapDataEx* bitmap) override;

  // Text in `font` is written under `name`, an entry the resources already hold for it.
  void UseFontName(CFont* font, const AString& name);

  // Matrices given to Concat are kept instead of written, and the points of filled and clipping
  // paths are written through them, on a grid of 1/256 unit of the space `space` maps the
  // content into. A stroke, text, an image, an XObject or a soft mask first writes what
  // is kept. `kept` starts as what is kept (content drawn for another one's written space). Call before
  // anything is drawn.
  void DeferTransforms(const tq_matrix& space, const tq_matrix& kept = tq_matrix());
  // The part of the CTM kept unwritten (identity without deferred transforms), and the CTM as
  // written.
  tq_matrix GetDeferred() const { return m_defer ? State().deferred : tq_matrix(); }
  tq_matrix GetWrittenCTM() const { return m_defer ? State().written : State().ctm; }
  // Draws a form, or sets a soft mask, whose content lies in the written space: what is kept
  // stays kept.
  void DrawWrittenXObject(IRefObject* xobject);
  void SetWrittenSoftMask(IObject* softMask);

 private:
  // Names given to the resources of one kind, one per object.
  struct NameMap {
    int32_t kind;
    int32_t counter = 0;
    std::map<IObject*, AString> names;
  };

  CPDFGraphicsState& State() const { return *m_states.back(); }
  AString RegisterResource(NameMap& map, IObject* object);
  tq_point Transformed(const tq_point& point) const;
  // Path pieces in the space of the caller's points (after the path transform), as they are
  // written: moves, lines, curves (shortened to v or y where a control point sits on its end),
  // unshortened curves, rectangles (x, y, width, height in the first two points) and closes.
  enum class Piece : uint8_t { Move, Line, Curve, PlainCurve, Rect, Close };
  struct PathPiece {
    Piece kind;
    tq_point points[3];
  };
  void EmitPiece(Piece kind, const tq_point& a = {0, 0}, const tq_point& b = {0, 0},
                 const tq_point& c = {0, 0});
  void WritePiece(const PathPiece& piece, bool placed);
  // Writes the kept path pieces: through the kept matrix onto the grid, or (for a stroke) as they
  // are, after the kept matrix is written.
  void WritePath(bool stroke);
  // Writes the kept matrix as a cm.
  void WriteDeferred();
  tq_point Placed(const tq_point& point) const;
  void SetPaint(PaintRecord& record, const ColorRecord& color, std::string_view name, int32_t type);
  // The text that identifies a parameter value, for sharing one ExtGState among equal sets.
  static void AppendParameterText(std::string& text, IObject* object, uint32_t depth);
  IObject* MakeExtGState(IGraphicsParameters* parameters);

  ISmartPtr<CContentStream> m_ownedContent;
  std::vector<ISmartPtr<CPDFGraphicsState>> m_states;
  CContentStream* m_content = nullptr;
  IResources* m_resources = nullptr;
  IDictionary* m_resourcesDictionary = nullptr;
  IObjectFactory* m_factory = nullptr;
  IDOMService* m_dom = nullptr;
  NameMap m_colorSpaces;
  NameMap m_fonts;
  NameMap m_patterns;
  NameMap m_extGStates;
  NameMap m_xobjects;
  NameMap m_properties;
  // The current point as written, and as the caller gave it (arcs are built from it).
  tq_point m_current{0, 0};
  tq_point m_currentInput{0, 0};
  tq_matrix m_pathTransform;
  bool m_transformed = false;
  bool m_defer = false;
  tq_matrix m_deferSpace;
  std::vector<PathPiece> m_pieces;
  // The last point written, against which curves are shortened.
  tq_point m_written{0, 0};
  bool m_evenOdd = true;
  bool m_hasLastCurve = false;
  tq_point m_lastControl{0, 0};
  bool m_inText = false;
  tq_point m_lineStart{0, 0};
  tq_matrix m_textMatrix;
  std::map<std::tuple<float, float, IObject*, bool>, IObject*> m_transparency;
  std::map<std::string, AString> m_parameterSets;
};

// Places characters of one font as TJ elements at the positions the font's metrics give: codes
// from the font's encoding (`conversionFlag` passed on), a new element with an adjustment
// wherever the next character does not follow the previous one (an `order` other than the
// given one). Stops before the extent would pass `maxWidth` (negative: no limit). Returns the
// width placed, in units of the font size.
double RC2PDFWriteTextLine(CFont* font, const char16_t* characters, uint32_t count, bool conversionFlag,
                           double maxWidth, std::vector<TextArrayElement>& elements, const uint32_t* order);

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
