#pragma once
// The engine's lock: a re-entrant critical section behind a plain interface.

#include <mutex>

namespace TQ::OS {

class ICriticalSection {
 public:
  // The thread that holds the section may enter again; each Enter needs its Leave.
  virtual void Enter() = 0;
  virtual void Leave() = 0;
  // Frees the section; it must not be held by any thread.
  virtual void Destroy() = 0;

 protected:
  ~ICriticalSection() = default;
};

class CCritSection final : public ICriticalSection {
 public:
  CCritSection() = default;
  CCritSection(const CCritSection&) = delete;
  CCritSection& operator=(const CCritSection&) = delete;

  void Enter() override { m_mutex.lock(); }
  void Leave() override { m_mutex.unlock(); }
  void Destroy() override;

  static void* operator new(size_t size);
  static void operator delete(void* p) noexcept;

 private:
  ~CCritSection() = default;
  std::recursive_mutex m_mutex;
};

// Holds a section for one scope, also while an exception unwinds.
class CCritSectionLock {
 public:
  explicit CCritSectionLock(ICriticalSection* section) : m_section(section) { m_section->Enter(); }
  ~CCritSectionLock() { m_section->Leave(); }
  CCritSectionLock(const CCritSectionLock&) = delete;
  CCritSectionLock& operator=(const CCritSectionLock&) = delete;

 private:
  ICriticalSection* m_section;
};

}  // namespace TQ::OS
