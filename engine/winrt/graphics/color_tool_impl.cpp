/*
 * Converts colours by way of ColorRecord, a tag for the kind followed by up to four 8-bit
 * components. RecordOf reads a public colour into a record, the colour service converts between
 * records, and Store writes the result into the public target. Conversions to and from the
 * platform colour skip the service where the components can be copied as they are.
 */
#include "engine/winrt/graphics/color_tool_impl.h"

#include <cstring>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/color_service.h"
#include "engine/winrt/app/color_values.h"
#include "engine/winrt/helper/platform_helpers.h"

namespace TQ::UWP::Graphics::Impl {

namespace {

// The 8-bit record of a public colour (tag 0 for kind 0).
ColorRecord RecordOf(tq_color* color) {
  ColorBytes compact = Helpers::ColorFromWinRT8(color);
  if (!compact) ThrowEngineError(ErrorOutOfMemory);
  ColorRecord record{};
  record.tag = compact[0];
  // Copies just the bytes the kind has: a grey colour reads only compact[1], and the rest of
  // record.data stays 0.
  const size_t components = record.tag == ColorTagGray8  ? 1
                            : record.tag == ColorTagRGB8 ? 3
                            : record.tag                 ? 4
                                                         : 0;
  std::memcpy(record.data, compact.get() + 1, components);
  return record;
}

// An empty 8-bit record of the kind of `color`.
ColorRecord EmptyRecordOfKind(tq_color* color) {
  ColorRecord record{};
  // The kind number of a public colour serves directly as the record tag, so the two numberings
  // must stay in step.
  record.tag = static_cast<uint8_t>(color->GetKind());
  return record;
}

// Writes the components of `record` (of the kind of `target`) into `target`.
void Store(const ColorRecord& record, tq_color* target) {
  const uint8_t* c = record.data;
  // The class of `target` picks the setters and must agree with the record's tag. A target of
  // another class is left unchanged.
  if (auto* g = dynamic_cast<tq_color_i_g*>(target)) {
    g->PutGray(c[0]);
  } else if (auto* rgb = dynamic_cast<tq_color_i_rgb*>(target)) {
    rgb->PutR(c[0]), rgb->PutG(c[1]), rgb->PutB(c[2]);
  } else if (auto* rgba = dynamic_cast<tq_color_i_rgba*>(target)) {
    rgba->PutR(c[0]), rgba->PutG(c[1]), rgba->PutB(c[2]), rgba->PutA(c[3]);
  } else if (auto* cmyk = dynamic_cast<tq_color_i_cmyk*>(target)) {
    cmyk->PutC(c[0]), cmyk->PutM(c[1]), cmyk->PutY(c[2]), cmyk->PutK(c[3]);
  }
}

}  // namespace

void CColor::Convert(tq_color* source, tq_color* target) {
  if (!source || !target) ThrowEngineError(ErrorInvalidParam);
  // Leaves before the source is read, so no conversion takes place.
  if (target->GetKind() == 0) return;
  // The source is copied before the target is written, so one object may be passed for both.
  const ColorRecord from = RecordOf(source);
  ColorRecord to = EmptyRecordOfKind(target);
  m_service->Convert(from, to);
  Store(to, target);
}

void CColor::FromWindowsColor(const Platform::Color& color, tq_color* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  ColorRecord to = EmptyRecordOfKind(target);
  switch (target->GetKind()) {
    case 1: {
      ColorRecord rgb{};
      rgb.tag = ColorTagRGB8;
      rgb.data[0] = color.R, rgb.data[1] = color.G, rgb.data[2] = color.B;
      m_service->Convert(rgb, to);
      break;
    }
    case 2:
    case 3:
      // Store reads the fourth byte only for an RGBA target; an RGB target drops the alpha.
      to.data[0] = color.R, to.data[1] = color.G, to.data[2] = color.B, to.data[3] = color.A;
      break;
    case 4: {
      // From the opaque colour: the colour service takes no alpha into CMYK, and CMYK has none.
      ColorRecord rgb{};
      rgb.tag = ColorTagRGB8;
      rgb.data[0] = color.R, rgb.data[1] = color.G, rgb.data[2] = color.B;
      // A component the service did not write would read as 255, not 0.
      std::memset(to.data, 255, 4);
      m_service->Convert(rgb, to);
      break;
    }
    default:
      // Skips Store, so a target of kind 0 or an unlisted kind keeps its values.
      return;
  }
  Store(to, target);
}

Platform::Color CColor::ToWindowsColor(tq_color* color) {
  if (!color) ThrowEngineError(ErrorInvalidParam);
  const ColorRecord from = RecordOf(color);
  const uint8_t* c = from.data;
  switch (from.tag) {
    case ColorTagGray8:
      // The platform colour takes alpha first, and grey has none, so 128 becomes {255, 128, 128,
      // 128}.
      return Platform::Color{255, c[0], c[0], c[0]};
    case ColorTagRGB8:
      return Platform::Color{255, c[0], c[1], c[2]};
    case ColorTagRGBA8:
      // Records keep alpha last: R 10, G 20, B 30, A 40 becomes {40, 10, 20, 30}.
      return Platform::Color{c[3], c[0], c[1], c[2]};
    case ColorTagCMYK8: {
      ColorRecord rgba{};
      rgba.tag = ColorTagRGBA8;
      // CMYK brings no alpha, so the result starts out opaque.
      rgba.data[3] = 255;
      m_service->Convert(from, rgba);
      return Platform::Color{rgba.data[3], rgba.data[0], rgba.data[1], rgba.data[2]};
    }
    default:
      return Platform::Color{};
  }
}

// Each call makes a separate tool, which only points to the factory's service.
Platform::CRuntimePtr<Color> SampleColor() {
  return Color::FromImpl(std::make_unique<CColor>(CApp::Instance()->GetFactory()->GetColorService()));
}

}  // namespace TQ::UWP::Graphics::Impl
