#pragma once
// The graphics state of a content interpreter: matrix, fill and stroke paint, line style, dash
// and the text state. An interpreter keeps one per q level and calls the setters as operators
// come; a setter answers whether the value changed, so that caches built from the old value
// can be dropped.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
namespace PDF {

class IObject;
class IFontEx;
class ICSTransformer;

// The paint of fills or of strokes.
struct PDFStateRecord {
  float alpha = 1.0f;
  // The colour as it was set.
  ColorRecord color{};
  // The operands of the last SC/SCN/sc/scn (at most six).
  ColorRecord components{};
  ISmartPtr<ICSTransformer> transformer;
  // Borrowed from the resources, which outlive the interpretation.
  IObject* pattern = nullptr;
  IObject* colorSpace = nullptr;
  int32_t intent = 2;
  // The colour in RGB.
  ColorRecord rgb{};
  // The colour reached rgb through the transformer's own conversion (not a device family).
  bool converted = false;

  // Sets the colour and its RGB value. Components go through the transformer's family: device
  // families take them as grey, RGB or CMYK, other families convert them. Without a transformer,
  // grey, RGB and CMYK colours (and components of 1, 3 or 4) convert by the device formulas and
  // anything else is black.
  void SetColor(const ColorRecord& c);
};

void InitPDFStateRecord(PDFStateRecord& record);
void CopyPDFStateRecord(PDFStateRecord& to, const PDFStateRecord& from);

struct PDFTextState {
  float fontSize = 10.0f;
  float leading = 0;
  float rise = 0;
  float horizontalScaling = 100.0f;
  float charSpacing = 0;
  float wordSpacing = 0;
  bool fill = true;
  bool stroke = false;
  bool clip = false;
  // The text matrix was moved by something other than shown text.
  bool matrixChanged = false;
  // The axis scales of the line matrix.
  tq_point scale{1, 1};
  tq_matrix lineMatrix;
  tq_matrix lineStartMatrix;
  tq_matrix textMatrix;
  int32_t renderMode = 0;
  // The TJ numbers met since the last shown string.
  float pendingAdjustment = 0;
  ISmartPtr<IFontEx> font;

  // BT: the matrices start again.
  bool BeginText();
  bool SetCharSpacing(float v);
  bool SetWordSpacing(float v);
  bool SetHorizontalScaling(float v);
  bool SetLeading(float v);
  bool SetRise(float v);
  bool SetRenderMode(int32_t mode);
  bool SetFont(float size, IFontEx* newFont);
  // Tm: false when `m` is the line matrix already (within 0.001 per coefficient).
  bool SetTextMatrix(const tq_matrix& m);
  // Td, TD, T*.
  void MoveTextLine(double tx, double ty);
  // How far showing `text` moves the pen, in the line matrix's scaled units.
  tq_point GetTextAdvance(std::string_view text);
  tq_matrix GetUnscaledTextMatrix() const;
  tq_matrix GetLineStartMatrix() const { return lineStartMatrix; }
  void StartLine();
  void SetTextMatrixFromUnscaled(const tq_matrix& m);
};

class CPDFState : public CRefCounter<IRefObject> {
 public:
  CPDFState();
  // The copy a q makes: the text matrix starts again, the line matrix and font stay.
  explicit CPDFState(const CPDFState& other);
  ~CPDFState() override;

  tq_matrix ctm;
  PDFStateRecord fill;
  PDFStateRecord stroke;
  std::vector<float> dash;
  float dashPhase = 0;
  float lineWidth = 1.0f;
  float miterLimit = 10.0f;
  int32_t lineCap = 0;
  int32_t lineJoin = 0;
  PDFTextState text;
};

}  // namespace PDF
}  // namespace TQ
