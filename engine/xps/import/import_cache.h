#pragma once
// What one PDF-to-XPS conversion shares between its pages and nested content: the part or
// brush key made for each PDF object (images, fonts, shadings, patterns, forms, glyph
// procedures), the resolution of each image part, the parts a keyed brush's content needs, the
// counter of brush keys, and the objects whose content is being converted right now.

#include <cstdint>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {
class IDictionary;
namespace Content {
class CContentStream;
}
}  // namespace PDF
namespace XPS::Import {

class CImportCache {
 public:
  // Content nested deeper than this (forms in patterns in glyphs ...) is left out.
  static constexpr uint32_t kMaxNesting = 64;
  // Nested content written in place is written again wherever it is used; past this many runs
  // in one conversion, further nested content is left out.
  static constexpr uint32_t kMaxNestedRuns = 10000;

  CImportCache();
  ~CImportCache();
  CImportCache(const CImportCache&) = delete;
  CImportCache& operator=(const CImportCache&) = delete;

  // The part name or key made for `object` (in the variant `variant`, say the colour its
  // content is drawn with); null when none was made. An empty text records that the object
  // produced nothing.
  const AString* Find(const void* object, uint64_t variant = 0) const;
  void Store(const void* object, AString value, uint64_t variant = 0) {
    m_objects[{object, variant}] = std::move(value);
  }

  double GetResolution(const AString& part) const;
  void SetResolution(const AString& part, double resolution) { m_resolutions[part] = resolution; }

  // A key no other object of this conversion has: "br" and eight hexadecimal digits.
  AString NewBrushKey();

  // The parts that the content of the keyed brush `key` needs relationships to.
  tq_vector<WString>& PartsOf(const AString& key) { return m_keyParts[key]; }

  // False when the object's content is being converted already or nesting is too deep: the
  // caller leaves it out. Every true Enter is paired with a Leave.
  bool Enter(const void* object);
  void Leave(const void* object);

  // The parsed content of a pattern cell or glyph procedure, read once per conversion; null
  // for what is no stream.
  PDF::Content::CContentStream* ParseContent(PDF::IDictionary* stream);

 private:
  tq_map<std::pair<const void*, uint64_t>, AString> m_objects;
  tq_map<AString, double> m_resolutions;
  tq_map<AString, tq_vector<WString>> m_keyParts;
  tq_set<const void*> m_inUse;
  tq_map<const void*, ISmartPtr<PDF::Content::CContentStream>> m_parsed;
  uint32_t m_depth = 0;
  uint32_t m_runs = 0;
  uint32_t m_nextKey = 1;
};

}  // namespace XPS::Import
}  // namespace TQ
