#pragma once
// The most heap memory an action holds at once beyond what was in use when it started, as the
// AddressSanitizer allocator counts it (every engine allocation goes through malloc). Without
// that allocator there is no peak to count: Available() is false, and InUse() tells what the C
// library's allocator holds.

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define TQ_TEST_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_TEST_HEAP_HOOKS 1
#endif
#endif

// The allocator's hooks are declared by the compiler's sanitizer headers, where it ships them.
#ifdef TQ_TEST_HEAP_HOOKS
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
#undef TQ_TEST_HEAP_HOOKS
#endif
#endif

#if !defined(TQ_TEST_HEAP_HOOKS) && defined(__GLIBC__)
#include <malloc.h>
#endif

namespace TQ::Testing {

class HeapPeak {
 public:
  static constexpr bool Available() {
#ifdef TQ_TEST_HEAP_HOOKS
    return true;
#else
    return false;
#endif
  }

  // Peak bytes held by `action` (0 where nothing can be counted).
  template <class F>
  static int64_t Of(F&& action) {
#ifdef TQ_TEST_HEAP_HOOKS
    InstallHooks();
    State().current = 0;
    State().peak = 0;
    State().armed = true;
    try {
      action();
    } catch (...) {
      State().armed = false;
      throw;
    }
    State().armed = false;
    return State().peak;
#else
    action();
    return 0;
#endif
  }

  // The bytes the C library's allocator holds for the program now, where the sanitizer's
  // allocator does not stand in for it (0 where nothing tells): what an action kept is the
  // growth across it, in the builds where Of() cannot count.
  static int64_t InUse() {
#if !defined(TQ_TEST_HEAP_HOOKS) && defined(__GLIBC__)
    return static_cast<int64_t>(mallinfo2().uordblks);
#else
    return 0;
#endif
  }

 private:
#ifdef TQ_TEST_HEAP_HOOKS
  struct Counters {
    std::atomic<bool> armed{false};
    std::atomic<int64_t> current{0};
    std::atomic<int64_t> peak{0};
  };
  static Counters& State() {
    static Counters counters;
    return counters;
  }
  // The sanitizer keeps hooks for the life of the process and calls every pair installed: they
  // are installed once per process (not once per action type, which would count twice) and
  // count only while armed.
  static void InstallHooks() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
    (void)installed;
  }
  static void OnMalloc(const volatile void*, size_t size) {
    Counters& s = State();
    if (!s.armed) return;
    const int64_t now = s.current += static_cast<int64_t>(size);
    int64_t peak = s.peak;
    while (now > peak && !s.peak.compare_exchange_weak(peak, now)) {
    }
  }
  static void OnFree(const volatile void* block) {
    Counters& s = State();
    if (!s.armed || !block) return;
    s.current -= static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(block)));
  }
#endif
};

}  // namespace TQ::Testing
