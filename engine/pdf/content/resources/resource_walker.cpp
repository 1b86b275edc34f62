/*
 * Walks the graph of PDF resources depth first and hands what it finds to the callback. Each
 * public walk opens a CEntryScope, and WalkResources runs one enumerator per category selected in
 * the mask; the enumerators call back into WalkXObject, WalkFont or WalkTilingPattern, which may
 * reach WalkResources again. Visit ends cycles and repeats by flagging objects, while
 * CNestingScope bounds the recursion. The mask limits reach as well as reports: without
 * KindXObject, for instance, WalkResources does not descend into forms. Marks last across
 * successive walks of one walker until Reset.
 */
#include "engine/pdf/content/resources/resource_walker.h"

#include <exception>

#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

// Dictionaries and streams.
IDictionary* AsDictionaryOrStream(IObject* object) {
  if (!object) return nullptr;
  const int32_t type = object->GetType();
  return type == ObjectDictionary || type == ObjectStream ? static_cast<IDictionary*>(object) : nullptr;
}

}  // namespace

// One public walk. The outermost one clears every mark when an exception leaves it, so that a
// throwing callback leaves no object flagged behind.
class CResourceWalker::CEntryScope {
 public:
  // The count of exceptions in flight is taken on entry, so a walk run from a destructor during
  // unwinding does not mistake that older exception for its own.
  explicit CEntryScope(CResourceWalker& walker) : m_walker(walker) { ++m_walker.m_entered; }
  ~CEntryScope() {
    // The decrement comes first so that it happens on every exit. In WalkPages, WalkPage,
    // WalkResources the count goes 1, 2, 3 and back, and only the step to 0 may clear. A walk that
    // a callback ended by returning false keeps its marks.
    if (--m_walker.m_entered == 0 && std::uncaught_exceptions() > m_exceptions) m_walker.Reset();
  }
  CEntryScope(const CEntryScope&) = delete;
  CEntryScope& operator=(const CEntryScope&) = delete;

 private:
  CResourceWalker& m_walker;
  const int m_exceptions = std::uncaught_exceptions();
};

// One level of forms, patterns, groups or glyph procedures; Entered() is false past the cap.
class CResourceWalker::CNestingScope {
 public:
  explicit CNestingScope(CResourceWalker& walker)
      : m_walker(walker), m_entered(walker.m_depth < kMaxNesting) {
    // The test precedes the increment, so at most kMaxNesting levels are open at once. A refused
    // level is not counted, and the destructor must then not count it down.
    if (m_entered) ++m_walker.m_depth;
  }
  ~CNestingScope() {
    if (m_entered) --m_walker.m_depth;
  }
  CNestingScope(const CNestingScope&) = delete;
  CNestingScope& operator=(const CNestingScope&) = delete;
  bool Entered() const { return m_entered; }

 private:
  CResourceWalker& m_walker;
  const bool m_entered;
};

// Resolving first puts the visited mark on the object itself, not on the reference, so two names
// for one object give one report.
bool CResourceWalker::CResourceEnumerator::OnEntry(std::string_view, IObject* value) {
  return OnValue(ResolveObject(value));
}

// Runs only under KindExtGState, so soft-mask groups and fonts named by graphics states are
// reached only when that kind is in the mask too.
class CResourceWalker::CExtGStateEnumerator final : public CResourceEnumerator {
 public:
  using CResourceEnumerator::CResourceEnumerator;

 protected:
  bool OnValue(IObject* value) override {
    IDictionary* extGState = AsDictionary(value);
    if (!extGState || !m_walker.Visit(extGState)) return true;
    if (!m_walker.m_callback->OnExtGState(extGState)) return false;
    if (m_walker.m_mask & KindXObject) {
      // SMask may also be the name None, which has no group. A missing G needs no test here
      // because WalkXObject accepts null.
      if (IDictionary* softMask = extGState->GetDictionary("SMask")) {
        if (!m_walker.WalkXObject(softMask->GetStream("G"))) return false;
      }
    }
    if (m_walker.m_mask & KindFont) {
      IArray* font = extGState->GetArray("Font");
      // The array holds the font and then its size, so only element 0 is walked; the count test
      // keeps an empty array from being indexed.
      if (font && font->GetCount() > 0) {
        if (!m_walker.WalkFont(AsDictionary(font->GetResolvedAt(0)))) return false;
      }
    }
    return true;
  }
};

class CResourceWalker::CColorSpaceEnumerator final : public CResourceEnumerator {
 public:
  using CResourceEnumerator::CResourceEnumerator;

 protected:
  bool OnValue(IObject* value) override {
    if (!m_walker.Visit(value)) return true;
    return m_walker.m_callback->OnColorSpace(value);
  }
};

class CResourceWalker::CPatternEnumerator final : public CResourceEnumerator {
 public:
  using CResourceEnumerator::CResourceEnumerator;

 protected:
  bool OnValue(IObject* value) override {
    IDictionary* pattern = AsDictionaryOrStream(value);
    if (!pattern) return true;
    IStreamObject* stream = AsStream(pattern);
    INumeric* patternType = stream ? stream->GetNumeric("PatternType") : nullptr;
    // Must come before Visit: WalkTilingPattern marks the stream itself and would return at once
    // if it were already marked. Other patterns have no content stream to enter and are only
    // reported.
    if (patternType && patternType->GetReal() == 1) return m_walker.WalkTilingPattern(stream);
    if (!m_walker.Visit(pattern)) return true;
    return m_walker.m_callback->OnPattern(pattern);
  }
};

class CResourceWalker::CShadingEnumerator final : public CResourceEnumerator {
 public:
  using CResourceEnumerator::CResourceEnumerator;

 protected:
  bool OnValue(IObject* value) override {
    IDictionary* shading = AsDictionaryOrStream(value);
    if (!shading || !m_walker.Visit(shading)) return true;
    return !(m_walker.m_mask & KindShading) || m_walker.m_callback->OnShading(shading);
  }
};

class CResourceWalker::CXObjectEnumerator final : public CResourceEnumerator {
 public:
  using CResourceEnumerator::CResourceEnumerator;

 protected:
  bool OnValue(IObject* value) override {
    // Also serves CharProcs and the state dictionaries of appearances. An entry that is not a
    // stream is passed over without ending the enumeration.
    IStreamObject* xobject = AsStream(value);
    return !xobject || m_walker.WalkXObject(xobject);
  }
};

class CResourceWalker::CFontEnumerator final : public CResourceEnumerator {
 public:
  using CResourceEnumerator::CResourceEnumerator;

 protected:
  bool OnValue(IObject* value) override {
    IDictionary* font = AsDictionary(value);
    return !font || m_walker.WalkFont(font);
  }
};

CResourceWalker::CResourceWalker(IResourceCallback* callback, uint32_t mask)
    : m_callback(callback), m_mask(mask) {}

CResourceWalker::~CResourceWalker() { Reset(); }

// Writes through the stored raw pointers, so every marked object must still exist when this runs,
// including when the destructor calls it.
void CResourceWalker::Reset() {
  for (IObject* object : m_visited) object->SetFlags(object->GetFlags() & ~FlagVisited);
  m_visited.clear();
}

bool CResourceWalker::Visit(IObject* object) {
  if (!object || (object->GetFlags() & FlagVisited)) return false;
  // Recorded before it is marked: a failed append must not leave a mark that nothing clears.
  m_visited.push_back(object);
  object->SetFlags(object->GetFlags() | FlagVisited);
  return true;
}

bool CResourceWalker::WalkResources(IDictionary* resources) {
  CEntryScope entry(*this);
  if (!Visit(resources)) return true;
  // Called whatever the mask holds, and before any category is read.
  if (!m_callback->OnResources(resources)) return false;
  if (m_mask & KindFont) {
    CFontEnumerator fonts(*this);
    if (!ForEachDictEntry(&fonts, resources->GetDictionary("Font"))) return false;
  }
  if (m_mask & KindXObject) {
    CXObjectEnumerator xobjects(*this);
    if (!ForEachDictEntry(&xobjects, resources->GetDictionary("XObject"))) return false;
  }
  if (m_mask & KindExtGState) {
    CExtGStateEnumerator extGStates(*this);
    if (!ForEachDictEntry(&extGStates, resources->GetDictionary("ExtGState"))) return false;
  }
  if (m_mask & KindColorSpace) {
    CColorSpaceEnumerator colorSpaces(*this);
    if (!ForEachDictEntry(&colorSpaces, resources->GetDictionary("ColorSpace"))) return false;
  }
  if (m_mask & KindPattern) {
    CPatternEnumerator patterns(*this);
    if (!ForEachDictEntry(&patterns, resources->GetDictionary("Pattern"))) return false;
  }
  if (m_mask & KindShading) {
    CShadingEnumerator shadings(*this);
    if (!ForEachDictEntry(&shadings, resources->GetDictionary("Shading"))) return false;
  }
  return true;
}

bool CResourceWalker::WalkXObject(IStreamObject* xobject) {
  CEntryScope entry(*this);
  CNestingScope level(*this);
  // Depth is tested before Visit so that an object skipped at the cap stays unmarked and can still
  // be walked if a shallower path reaches it later.
  if (!level.Entered() || !Visit(xobject)) return true;
  if ((m_mask & KindXObject) && !m_callback->OnXObject(xobject)) return false;
  // Images have no Resources, which counts as visited.
  return WalkResources(xobject->GetDictionary("Resources"));
}

// Has no CEntryScope because it is reached only from the pattern enumerator, inside a
// WalkResources that already holds one.
bool CResourceWalker::WalkTilingPattern(IStreamObject* pattern) {
  CNestingScope level(*this);
  if (!level.Entered() || !Visit(pattern)) return true;
  if (!m_callback->OnPattern(pattern)) return false;
  // With KindXObject a tiling pattern yields two callbacks, OnPattern and then OnXObject; a false
  // from either stops the walk before its resources.
  if ((m_mask & KindXObject) && !m_callback->OnXObject(pattern)) return false;
  return WalkResources(pattern->GetDictionary("Resources"));
}

bool CResourceWalker::WalkFont(IDictionary* font) {
  CEntryScope entry(*this);
  if (!Visit(font)) return true;
  // The mask is tested here because a default-appearance font can arrive with only KindXObject
  // set; it is then not reported, but its glyph procedures still are.
  if ((m_mask & KindFont) && !m_callback->OnFont(font)) return false;
  if (m_mask & KindXObject) {
    IName* subtype = font->GetName("Subtype");
    if (subtype && subtype->GetValue() == "Type3") {
      CXObjectEnumerator procedures(*this);
      if (!ForEachDictEntry(&procedures, font->GetDictionary("CharProcs"))) return false;
    }
  }
  return true;
}

bool CResourceWalker::WalkPage(IDictionary* page, bool withAnnotations) {
  CEntryScope entry(*this);
  // The page itself is marked, so a page listed twice is walked once. A page first walked without
  // annotations is also skipped by a later call that asks for them, unless Reset comes between.
  if (!Visit(page)) return true;
  IObject* resources = FindInheritedEntry(page, "Resources", ObjectDictionary);
  // The cast relies on the ObjectDictionary type requested above. A page with no Resources
  // anywhere gives null, which WalkResources counts as done.
  if (!WalkResources(static_cast<IDictionary*>(resources))) return false;
  if (!withAnnotations) return true;
  IArray* annots = page->GetArray("Annots");
  const uint32_t count = annots ? annots->GetCount() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (IDictionary* annotation = AsDictionary(annots->GetResolvedAt(i))) {
      if (!WalkAnnot(annotation)) return false;
    }
  }
  return true;
}

bool CResourceWalker::WalkPages(std::span<IDictionary* const> pages, bool withAnnotations) {
  CEntryScope entry(*this);
  for (IDictionary* page : pages) {
    if (!WalkPage(page, withAnnotations)) return false;
  }
  return true;
}

bool CResourceWalker::WalkAnnot(IDictionary* annotation) {
  CEntryScope entry(*this);
  // The annotation is not marked, only the streams and font below it, so walking it again reports
  // nothing twice.
  if (!annotation) return true;
  if (IDictionary* appearances = annotation->GetDictionary("AP")) {
    for (const char* key : {"N", "R", "D"}) {
      if (!WalkAppearance(appearances->GetResolved(key))) return false;
    }
  }
  return WalkDefaultAppearanceFont(annotation);
}

bool CResourceWalker::WalkAppearance(IObject* appearance) {
  // An appearance is either one stream or a dictionary of streams by state, such as On and Off for
  // a check box. Each state stream goes through WalkXObject, with its own nesting level.
  if (IDictionary* states = AsDictionary(appearance)) {
    CXObjectEnumerator streams(*this);
    return ForEachDictEntry(&streams, states);
  }
  IStreamObject* stream = AsStream(appearance);
  CNestingScope level(*this);
  if (!stream || !level.Entered() || !Visit(stream)) return true;
  // A refused appearance stream only keeps its resources out of the walk.
  if ((m_mask & KindXObject) && !m_callback->OnXObject(stream)) return true;
  return WalkResources(stream->GetDictionary("Resources"));
}

bool CResourceWalker::WalkDefaultAppearanceFont(IDictionary* annotation) {
  // KindXObject alone is enough to look the font up, since a Type 3 font leads to glyph
  // procedures. With neither kind WalkFont would report nothing, so the lookup is spared.
  if (!(m_mask & (KindFont | KindXObject))) return true;
  // A name the form's default resources do not hold names no font to walk.
  IDictionary* font = CAnnotDesign(annotation).GetFontDictionary();
  return font ? WalkFont(font) : true;
}

}  // namespace PDF
}  // namespace TQ
