/*
 * Keeps the PDF graphics state in step with what is pushed on a Direct2D target, and moves the
 * text matrix through shown strings. Clip entries are recorded per save level, so a restore pops
 * what was pushed since the matching save, while suspend and resume replay the recorded lists
 * without changing them. Those lists must mirror the device's clip stack, because Direct2D pops in
 * strict reverse order. A string is walked by Next, then GlyphMatrix for the glyph, then Advance,
 * which writes the new text matrix back into the state.
 */
#include "engine/graphics/renderers/pdf/pdf_graphics_state.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::Graphics {

namespace {

// Matrices here act on row vectors, so the left factor of a product applies first: put in front of
// a matrix, this offset is measured in that matrix's own units.
constexpr D2D1_MATRIX_3X2_F Translation(double tx, double ty) {
  return {1, 0, 0, 1, static_cast<float>(tx), static_cast<float>(ty)};
}

}  // namespace

// PaintParams

void PaintParams::SetColorSpace(ISmartPtr<PDF::ICSTransformer> space) {
  colorSpace = std::move(space);
  brush = nullptr;
}

void PaintParams::SetColor(const float* components, uint32_t count) {
  // Null components count as none, which the conversion without a colour space turns into black.
  if (!components) count = 0;
  ColorRecord in{};
  in.tag = ColorTagN;
  // The limit is applied before narrowing to a byte; a count of 256 would otherwise wrap to 0.
  in.count = static_cast<uint8_t>(std::min<uint32_t>(count, ColorRecord::kMaxComponents));
  for (int i = 0; i < in.count; ++i) in.SetFloat(i, components[i]);
  ColorRecord out{};
  out.tag = ColorTagRGBFloat;
  if (colorSpace && colorSpace->GetOutputKind() == PDF::OutputRGB) {
    colorSpace->ConvertColor(in, out, renderingIntent);
  } else {
    // Without a space to convert through the count tells the family, as the device spaces do.
    float r = 0, g = 0, b = 0;
    auto c = [&](int i) { return std::clamp(in.GetFloat(i), 0.0f, 1.0f); };
    if (in.count >= 4) {
      // Each ink is multiplied by what black leaves: cyan 0.2 with black 0.5 gives red 0.8 × 0.5 =
      // 0.4.
      r = (1 - c(0)) * (1 - c(3));
      g = (1 - c(1)) * (1 - c(3));
      b = (1 - c(2)) * (1 - c(3));
    } else if (in.count == 3) {
      r = c(0), g = c(1), b = c(2);
    } else if (in.count >= 1) {
      r = g = b = c(0);
    }
    out.SetFloat(0, r);
    out.SetFloat(1, g);
    out.SetFloat(2, b);
  }
  // NaN needs its own test because std::clamp compares false on it and would pass it through to
  // the brush colour.
  auto unit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
  color = {unit(out.GetFloat(0)), unit(out.GetFloat(1)), unit(out.GetFloat(2)), 1};
  pattern = nullptr;
  brush = nullptr;
}

void PaintParams::SetPattern(PDF::IObject* object) {
  brush = nullptr;
  PDF::IDictionary* dictionary = PDF::AsDictionary(object);
  if (!dictionary) dictionary = PDF::AsStream(object);
  // A plain pointer that takes no reference, so the object has to outlive its use by this paint.
  // Anything other than a dictionary or stream leaves it null.
  pattern = dictionary;
  patternMatrix = D2D1::IdentityMatrix();
  if (!dictionary) return;
  if (PDF::IArray* matrix = dictionary->GetArray("Matrix"); matrix && matrix->GetCount() >= 6) {
    float v[6];
    for (uint32_t i = 0; i < 6; ++i) {
      PDF::INumeric* number = matrix->GetNumericAt(i);
      // An entry that is not a number takes its identity value: 1 for the two scale entries (0 and
      // 3), 0 for the rest.
      v[i] = number ? static_cast<float>(number->GetReal()) : (i == 0 || i == 3 ? 1.0f : 0.0f);
    }
    patternMatrix = {v[0], v[1], v[2], v[3], v[4], v[5]};
  }
}

void PaintParams::SetAlpha(float value) {
  alpha = value;
  brush = nullptr;
}

// Half opacity replaces the paint's own alpha and does not multiply it: with group 0.8 and alpha
// 0.3 the result is 0.4 instead of 0.24.
float PaintParams::EffectiveOpacity() const { return halfOpacity ? groupOpacity * 0.5f : groupOpacity * alpha; }

// TextState

void TextState::BeginText() { tm = tlm = D2D1::IdentityMatrix(); }

void TextState::SetMatrix(const D2D1_MATRIX_3X2_F& matrix) { tm = tlm = matrix; }

void TextState::MoveLine(float tx, float ty) {
  // The offset starts from the line matrix, not from tm, so the distance covered by glyphs already
  // shown is discarded. With a line matrix of scale 2 at (100, 700), a move of (0, -12) lands at
  // (100, 676).
  tlm = D2D1::Multiply(Translation(tx, ty), tlm);
  tm = tlm;
}

void TextState::SetFont(PDF::CFont* newFont, float size) {
  fontSize = size;
  font = ISmartPtr<PDF::CFont>(newFont);
}

void TextState::EndText(ID2D1RenderTarget* deviceContext, PDFGraphicsState& state) {
  if (textClip.empty()) return;
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  TComPtr<ID2D1Factory> factory;
  deviceContext->GetFactory(factory.ReleaseAndGetAddressOf());
  tq_vector<ID2D1Geometry*> geometries;
  geometries.reserve(textClip.size());
  for (const TComPtr<ID2D1Geometry>& g : textClip) geometries.push_back(g.Get());
  TComPtr<ID2D1GeometryGroup> group;
  // Overlapping contours of one glyph, and glyphs that overlap, are all inside the clip.
  if (factory)
    factory->CreateGeometryGroup(D2D1_FILL_MODE_WINDING, geometries.data(), static_cast<uint32_t>(geometries.size()),
                                 group.ReleaseAndGetAddressOf());
  // The group holds its own references to the geometries, so the list can be emptied before the
  // clip is pushed.
  textClip.clear();
  if (group) state.AddClip(deviceContext, ClipEntry::FromGeometry(group.Get(), state.ctm));
}

// PDFGraphicsState

PDFGraphicsState::PDFGraphicsState(ID2D1RenderTarget* deviceContext, PDF::IResources* resources,
                                   const PDFGraphicsState* source) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  // A source takes precedence over the resources, which are then not looked at.
  if (source) {
    stroke = source->stroke;
    fill = source->fill;
    strokePaint = source->strokePaint;
    text = source->text;
    softMask = source->softMask;
    clips = source->clips;
    blendMode = source->blendMode;
    strokeAdjustment = source->strokeAdjustment;
    uncolouredGlyph = source->uncolouredGlyph;
  } else if (resources) {
    ISmartPtr<PDF::ICSTransformer> gray = resources->GetColorSpaceByName("DeviceGray");
    fill.colorSpace = gray;
    strokePaint.colorSpace = gray;
  }
  // The CTM is read from the device even when copying a source, so the device must already be at
  // the source's CTM when a state is saved.
  deviceContext->GetTransform(&ctm);
}

PDFGraphicsState::~PDFGraphicsState() = default;

void PDFGraphicsState::Concat(ID2D1RenderTarget* deviceContext, const D2D1_MATRIX_3X2_F& matrix) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  ctm = D2D1::Multiply(matrix, ctm);
  deviceContext->SetTransform(ctm);
  stroke.ReleaseStyle();
}

void PDFGraphicsState::ApplyTransform(ID2D1RenderTarget* deviceContext) const {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  deviceContext->SetTransform(ctm);
}

// Only the first letter decides; an empty or unknown name falls back to relative colorimetric.
int32_t PDFGraphicsState::IntentFromName(std::string_view name) {
  switch (name.empty() ? '\0' : name[0]) {
    case 'A':
      return PDF::IntentAbsoluteColorimetric;
    case 'P':
      return PDF::IntentPerceptual;
    case 'S':
      return PDF::IntentSaturation;
    default:
      return PDF::IntentRelativeColorimetric;
  }
}

void PDFGraphicsState::SetRenderingIntent(std::string_view name) {
  const int32_t intent = IntentFromName(name);
  fill.renderingIntent = intent;
  strokePaint.renderingIntent = intent;
}

void PDFGraphicsState::SetGlyphWidth(float x, float y, bool uncoloured) {
  text.wx = x;
  text.wy = y;
  // The flag is only raised here: a later call with false does not clear it.
  if (uncoloured) uncolouredGlyph = true;
}

void PDFGraphicsState::AddClip(ID2D1RenderTarget* deviceContext, ClipEntry entry) {
  entry.Push(deviceContext);
  clips.push_back(std::move(entry));
  // Pushing set the entry's transform; drawing goes on under the CTM.
  deviceContext->SetTransform(ctm);
}

// The entries stay in the list after a pop, which is what lets Resume push them again. A caller
// that pops for good must also discard the list or its state.
void WalkClips(PDFGraphicsState& state, ID2D1RenderTarget* deviceContext, bool pop) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  if (pop) {
    for (auto it = state.clips.rbegin(); it != state.clips.rend(); ++it) it->Pop(deviceContext);
  } else {
    for (ClipEntry& entry : state.clips) entry.Push(deviceContext);
  }
}

// PDFStateStack

void PDFStateStack::Save(ID2D1RenderTarget* deviceContext) {
  // The copy goes on the stack and the live object stays current, so pointers to the current state
  // survive a save but not a restore. If it holds clips a and b, the copy takes over both and the
  // current list restarts empty; a later clip c is then the only one the matching restore pops.
  saved.push_back(ISmartPtr<PDFGraphicsState>::Adopt(new PDFGraphicsState(deviceContext, nullptr, current.Get())));
  current->clips.clear();
}

bool PDFStateStack::Restore(ID2D1RenderTarget* deviceContext, uint32_t floorDepth) {
  // Content that began at depth 2 cannot undo its caller's states: a surplus Q at depth 2 returns
  // false and touches nothing.
  if (saved.empty() || Depth() <= floorDepth) return false;
  // The pops must come before the state is replaced, since its clip list goes away with it.
  WalkClips(*current, deviceContext, true);
  current = std::move(saved.back());
  saved.pop_back();
  current->ApplyTransform(deviceContext);
  return true;
}

// Passing the target as the floor makes each Restore succeed while the depth is above it, so the
// loop ends; a target at or above the present depth does nothing.
void PDFStateStack::RestoreTo(ID2D1RenderTarget* deviceContext, uint32_t depth) {
  while (Depth() > depth) Restore(deviceContext, depth);
}

// No clip may be added and no state saved or restored before the matching Resume, or the lists
// would no longer match the device.
void PDFStateStack::Suspend(ID2D1RenderTarget* deviceContext) {
  WalkClips(*current, deviceContext, true);
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) WalkClips(**it, deviceContext, true);
}

void PDFStateStack::Resume(ID2D1RenderTarget* deviceContext) {
  for (ISmartPtr<PDFGraphicsState>& state : saved) WalkClips(*state, deviceContext, false);
  WalkClips(*current, deviceContext, false);
  // Pushing a clip entry changes the device transform, so the CTM has to be set last.
  current->ApplyTransform(deviceContext);
}

// Page clip

void ApplyPageClip(PageClip& clip, ID2D1RenderTarget* deviceContext, PDFGraphicsState& state, bool mark) {
  if (!clip.hasRect || clip.applied) return;
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  const D2D1_RECT_F rect = RectToD2D(clip.rect);
  deviceContext->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_ALIASED);
  D2D1_MATRIX_3X2_F transform;
  deviceContext->GetTransform(&transform);
  // Recorded directly because the clip is already on the device; AddClip would push it a second
  // time. Without `mark` the clip stays unapplied, and the next call pushes it again.
  state.clips.push_back(ClipEntry::FromRect(rect, transform, D2D1_ANTIALIAS_MODE_ALIASED));
  clip.matrix = transform;
  clip.applied = mark;
  if (mark) {
    const D2D1_RECT_F device = TransformRectF(rect, transform);
    const D2D1_SIZE_F size = deviceContext->GetSize();
    // The kept rectangle is cut to the target, in the target's units: with a width of 500, edges
    // at -20 and 580 become left 0 and width 500. One wholly outside gets size 0, not a negative
    // size.
    const double left = std::max<double>(device.left, 0), top = std::max<double>(device.top, 0);
    const double right = std::min<double>(device.right, size.width), bottom = std::min<double>(device.bottom, size.height);
    clip.deviceRect = {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
  }
}

// TextRunCursor

TextRunCursor::TextRunCursor(std::string_view string, const PDFGraphicsState& state, bool forDrawing) {
  // The cursor points into the caller's bytes and holds the font by plain pointer, so both must
  // outlive it.
  position = reinterpret_cast<const uint8_t*>(string.data());
  end = position + string.size();
  font = state.text.font.Get();
  fontSize = state.text.fontSize;
  const float th = state.text.horizontalScaling;
  // Fixed at construction, so later changes to size, scaling or rise do not reach it. Size 12 at
  // half scaling gives 6 across and -12 down; the minus turns y-down glyph space upright.
  glyphMatrix = {th * fontSize, 0, 0, -fontSize, 0, state.text.rise};
  if (!font) {
    position = end;
    return;
  }
  fontObject = font->GetDictionary();
  decoder = font->GetEncoding();
  widths = font->GetGlyphMetrics();
  vertical = widths && widths->IsVertical();
  if (forDrawing && !font->IsEmbedded()) styleFlags = font->GetStyle();
}

bool TextRunCursor::Next() {
  if (!decoder || !position || position >= end) return false;
  uint32_t next = 0;
  const uint8_t* after = decoder->NextCode(position, end, next);
  // A decoder that fails, stands still or runs past the end drops the rest of the string;
  // otherwise the loop over codes could run forever or read beyond the buffer.
  if (!after || after <= position || after > end) {
    position = end;
    return false;
  }
  // The byte length matters as well as the value: a two-byte code equal to 32 gets no word
  // spacing.
  wordSpace = after - position == 1 && next == 32;
  position = after;
  code = next;
  // Without metrics each glyph is one em wide; a non-finite width becomes 0 so that it cannot
  // spoil the text matrix.
  advance = widths ? widths->GetWidth(code) : 1;
  if (!std::isfinite(advance)) advance = 0;
  return true;
}

void TextRunCursor::Advance(PDFGraphicsState& state) const {
  const TextState& text = state.text;
  const double spacing = double(text.charSpacing) + (wordSpace ? double(text.wordSpacing) : 0.0);
  // Advance 0.5 at size 12 with character spacing 1 and word spacing 2 moves a space by 6 + 3 = 9,
  // or 4.5 at half horizontal scaling. Vertical text ignores that scaling.
  const double moved = advance * fontSize + spacing;
  state.text.tm = D2D1::Multiply(vertical ? Translation(0, moved) : Translation(moved * text.horizontalScaling, 0),
                                 state.text.tm);
}

void TextRunCursor::Adjust(PDFGraphicsState& state, double n) const {
  // Positive numbers move backwards: n = 120 at size 10 shifts by -1.2 before horizontal scaling.
  const double moved = -0.001 * fontSize * n;
  state.text.tm = D2D1::Multiply(
      vertical ? Translation(0, moved) : Translation(moved * state.text.horizontalScaling, 0), state.text.tm);
}

// A glyph point passes through the slant, the vertical origin shift, the size matrix and then tm.
// The slant is negative because y points down: a point one em above the baseline, at y = -1, moves
// 0.3 to the right.
D2D1_MATRIX_3X2_F TextRunCursor::GlyphMatrix(const PDFGraphicsState& state) const {
  D2D1_MATRIX_3X2_F m = D2D1::Multiply(glyphMatrix, state.text.tm);
  if (vertical && widths) {
    double vx = 0, vy = 0;
    widths->GetPositionVector(code, vx, vy);
    // The position vector's y keeps its sign while x is negated, again because glyph space has y
    // down.
    if (std::isfinite(vx) && std::isfinite(vy)) m = D2D1::Multiply(Translation(-vx, vy), m);
  }
  // A substitute without an italic face of its own is slanted.
  if (styleFlags & 2) m = D2D1::Multiply({1, 0, -0.3f, 1, 0, 0}, m);
  return m;
}

tq_rect TextRunCursor::GlyphBox() const {
  // Glyph space is in units of the font size: an em and the advance, with an em to spare.
  const double reach = std::max(std::fabs(advance), 1.0) + 1;
  // The box is centred on the glyph origin, so it serves both writing directions: an advance of
  // 0.5 gives a reach of 2 and a box from -2 to 2, an advance of 3 one from -4 to 4.
  return {-reach, -reach, 2 * reach, 2 * reach};
}

}  // namespace TQ::Graphics
