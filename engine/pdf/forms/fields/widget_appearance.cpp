#include "engine/pdf/forms/fields/widget_appearance.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

void BuildWidgetAppearance(const WidgetDesign&) { ThrowEngineError(ErrorNotImplemented); }
WidgetFrame ReadWidgetFrame(const WidgetDesign&) { ThrowEngineError(ErrorNotImplemented); }
tq_rect ApplyBorderInset(const tq_rect&, int32_t&, double&) { ThrowEngineError(ErrorNotImplemented); }
void DrawWidgetBorder(AppearanceBuilder&, double, const tq_rect&, const ColorRecord&, const ColorRecord&,
                      int32_t, bool, const tq_vector<float>&) {
  ThrowEngineError(ErrorNotImplemented);
}
ColorRecord BevelColor(int32_t, int32_t, bool, const ColorRecord&) { ThrowEngineError(ErrorNotImplemented); }
void DrawRoundBorder(AppearanceBuilder&, double, const tq_rect&, const ColorRecord&, const ColorRecord&,
                     int32_t, bool, const tq_vector<float>&) {
  ThrowEngineError(ErrorNotImplemented);
}
void EnsureOnStateAppearance(const WidgetDesign&, std::string_view) { ThrowEngineError(ErrorNotImplemented); }
double ListItemHeight(const WidgetDesign&, std::string_view, const tq_size&, double&) {
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace PDF
}  // namespace TQ
