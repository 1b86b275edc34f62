/*
 * Hands out font programs and byte streams for sixteen fixed font names, reading them from the
 * application's default package on demand. A name is first turned into a slot, then the slot's
 * entry is filled and used under the lock. An entry's bytes are a stage on the way to its program
 * and are dropped once that is opened.
 */
#include "engine/fonts/pdf/standard_font_cache.h"

#include <iterator>

#include "engine/fonts/programs/font_factory_readers.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_resources.h"
#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

namespace {

// The names the package holds a program for, in slot order.
constexpr const char16_t* kStandardNames[] = {
    u"Helvetica",
    u"Helvetica-Bold",
    u"Helvetica-Oblique",
    u"Helvetica-BoldOblique",
    u"Times-Roman",
    u"Times-Bold",
    u"Times-Italic",
    u"Times-BoldItalic",
    u"Courier",
    u"Courier-Bold",
    u"Courier-Oblique",
    u"Courier-BoldOblique",
    u"Symbol",
    u"ZapfDingbats",
    u"Serif",
    u"Sans",
};

// An exception from the storage query counts as a missing package, so callers need only one check.
bool PackageMissing() {
  try {
    return CApp::Instance()->IsStorageMissing(CApp::kDefaultPackage);
  } catch (const CException&) {
    return true;
  }
}

}  // namespace

CStandardFontCache::CStandardFontCache() = default;

CStandardFontCache::~CStandardFontCache() = default;

ISmartPtr<IStream> CStandardFontCache::OpenPackageFont(const WString& name) {
  ISmartPtr<IStream> stream;
  if (PackageMissing()) return stream;
  try {
    CApp::Instance()->GetStdFontStream(stream, name.c_str());
  } catch (const CException&) {
    stream = nullptr;
  }
  return stream;
}

size_t CStandardFontCache::SlotOf(const WString& name) {
  // Ties the name list to the size of m_entries, so a name added to one without the other does not
  // compile.
  static_assert(std::size(kStandardNames) == kNameCount);
  for (size_t slot = 0; slot < kNameCount; ++slot) {
    if (name == kStandardNames[slot]) return slot;
  }
  return kNameCount;
}

// The returned entry points into m_entries, so it may be used only while the caller still holds
// m_lock.
CStandardFontCache::Entry* CStandardFontCache::Fill(size_t slot, const WString& name) {
  Entry& entry = m_entries[slot];
  if (!entry.bytes) {
    ISmartPtr<IStream> stream = OpenPackageFont(name);
    if (!stream) return nullptr;
    entry.bytes = CResourceData::ReadAll(stream.Get());
  }
  return &entry;
}

bool CStandardFontCache::GetProgram(const WString& name, ISmartPtr<IFontFile>& program) {
  program = nullptr;
  const size_t slot = SlotOf(name);
  if (slot == kNameCount) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  Entry& entry = m_entries[slot];
  // If no program results, the entry stays without one and the next call tries again.
  if (!entry.program) {
    if (!Fill(slot, name)) return true;
    ISmartPtr<IStream> stream = CResourceStream::Create(entry.bytes.Get());
    entry.program = OpenType1Font(stream.Get());
    // The program keeps what it needs of the bytes; a stand-in asked for its bytes later
    // reads them again.
    entry.bytes = nullptr;
  }
  program = entry.program;
  return true;
}

bool CStandardFontCache::GetStream(const WString& name, ISmartPtr<IStream>& stream) {
  stream = nullptr;
  const size_t slot = SlotOf(name);
  if (slot == kNameCount) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  // Each caller gets a new stream over the shared bytes, so read positions do not interfere.
  if (Entry* entry = Fill(slot, name)) stream = CResourceStream::Create(entry->bytes.Get());
  return true;
}

}  // namespace PDF
}  // namespace TQ
