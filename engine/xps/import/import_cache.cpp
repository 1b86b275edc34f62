/*
 * Holds the lookup tables and nesting state shared by one conversion. Callers look an object up
 * before converting it and store the result, and bracket nested content with Enter and Leave so
 * that self-referencing content ends.
 */
#include "engine/xps/import/import_cache.h"

#include <cstdio>

#include "engine/foundation/log.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::XPS::Import {

CImportCache::CImportCache() = default;
CImportCache::~CImportCache() = default;

const AString* CImportCache::Find(const void* object, uint64_t variant) const {
  const auto found = m_objects.find({object, variant});
  return found == m_objects.end() ? nullptr : &found->second;
}

// A part with no recorded resolution reports 72.
double CImportCache::GetResolution(const AString& part) const {
  const auto found = m_resolutions.find(part);
  return found == m_resolutions.end() ? 72 : found->second;
}

AString CImportCache::NewBrushKey() {
  // The first key is br00000001; ten characters and the terminator fit the buffer.
  char key[16];
  std::snprintf(key, sizeof key, "br%08X", m_nextKey++);
  return AString(key);
}

bool CImportCache::Enter(const void* object) {
  // Limits are checked before the insert, so a refused call changes nothing. A null object skips
  // the recursion test but still counts. Leave lowers m_depth, never m_runs.
  if (m_depth >= kMaxNesting || m_runs >= kMaxNestedRuns) return false;
  if (object && !m_inUse.insert(object).second) return false;
  ++m_depth;
  ++m_runs;
  return true;
}

// Call only after a successful Enter, with the same object; otherwise an outer conversion loses
// its mark.
void CImportCache::Leave(const void* object) {
  if (object) m_inUse.erase(object);
  if (m_depth) --m_depth;
}

PDF::Content::CContentStream* CImportCache::ParseContent(PDF::IDictionary* stream) {
  PDF::IStreamObject* object = PDF::AsStream(stream);
  if (!object) return nullptr;
  ISmartPtr<PDF::Content::CContentStream>& slot = m_parsed[object];
  if (!slot) {
    // Entered before it is read: content whose data raises is not read again.
    slot = MakeRef<PDF::Content::CContentStream>(2u);
    if (object->GetData()) slot->Parse(object, object->GetDictionary("Resources"));
  }
  // The cache keeps the reference, so the pointer must not outlive it.
  return slot.Get();
}

}  // namespace TQ::XPS::Import
