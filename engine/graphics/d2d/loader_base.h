#pragma once
// What the graphics loaders share: the library file and the entry function they stand for. The
// libraries are linked in; the names are only recorded.

#include <cstdint>

namespace TQ::OS {

template <class Entry>
class CLibT {
 public:
  const char16_t* GetFileName() const { return m_fileName; }
  const char* GetEntryName() const { return m_entryName; }
  bool IsComInitialized() const { return m_comInitialized; }

 protected:
  CLibT(const char16_t* fileName, const char* entryName, Entry entry)
      : m_fileName(fileName), m_entryName(entryName), m_entry(entry) {}

  // No apartment to join on this system: the component objects are free-threaded.
  bool m_comInitialized = true;
  const char16_t* m_fileName;
  const char* m_entryName;
  Entry m_entry;
};

}  // namespace TQ::OS
