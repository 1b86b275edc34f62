/*
 * Splits a batch of pointer samples into the current point and the earlier ones, and joins them
 * again on request.
 */
#include "platform/xaml/routed_events.h"

namespace TQ::Platform::Xaml {

CPointerRoutedEventArgs::CPointerRoutedEventArgs(std::vector<PointerPoint> intermediate,
                                                 uint32_t keyModifiers)
    : m_keyModifiers(keyModifiers) {
  if (intermediate.empty()) ThrowRuntimeError(kInvalidArgument);
  // Of the samples A, B, C, C becomes the current point and A, B stay as the coalesced moves.
  m_point = intermediate.back();
  intermediate.pop_back();
  m_intermediate = std::move(intermediate);
}

std::vector<PointerPoint> CPointerRoutedEventArgs::GetIntermediatePoints(const CUIElement*) const {
  std::vector<PointerPoint> points;
  points.reserve(m_intermediate.size() + 1);
  points = m_intermediate;
  points.push_back(m_point);
  return points;
}

}  // namespace TQ::Platform::Xaml
