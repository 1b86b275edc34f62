#include "platform/rt/event_source.h"

namespace TQ::Platform {

EventRegistrationToken NewEventToken() noexcept {
  static std::atomic<int64_t> next{0};
  return EventRegistrationToken{next.fetch_add(1, std::memory_order_relaxed) + 1};
}

}  // namespace TQ::Platform
