#pragma once
// The texts of markup values: booleans, numbers, colours, rectangles and key times.

#include <string_view>

#include "platform/rt/values.h"

namespace TQ::Platform::Xaml {

// "True" or "False" in any case.
bool ParseBooleanText(std::string_view text, bool& value);
// A decimal number, "Auto" or "NaN" (both NaN); infinities are refused.
bool ParseDoubleText(std::string_view text, double& value);
// "#RGB", "#ARGB", "#RRGGBB", "#AARRGGBB" or one of a few colour names.
bool ParseColorText(std::string_view text, Color& value);
// "x,y,width,height" (commas or blanks), sizes not negative.
bool ParseRectText(std::string_view text, Rect& value);
// Seconds ("0.5"), or [days.]hours:minutes[:seconds[.fraction]]; not negative.
bool ParseTimeSpanText(std::string_view text, TimeSpan& value);

}  // namespace TQ::Platform::Xaml
