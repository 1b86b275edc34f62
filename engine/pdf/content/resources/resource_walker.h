#pragma once
// The walk over every resource that content can reach: pages, annotations' appearance streams,
// form XObjects, tiling patterns, soft-mask groups and Type 3 glyph procedures. A job derives
// from CResourceWalker, implements IResourceCallback in the same object and walks its roots;
// each object is reported at most once per walker.
//
// Objects the walker enters carry flag 0x08 (FlagVisited) until Reset or destruction, and also
// when a callback throws: the walk then clears its marks before the exception leaves it. No
// other code that uses 0x08 may run on the same document during a walk.

#include <cstdint>
#include <span>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/objects/model/dict_enumerator.h"

namespace TQ {
namespace PDF {

class IObject;
class IDictionary;
class IStreamObject;

// What a walk reports. Each call returns false to stop the walk (except where the walker says
// otherwise); the defaults accept and go on.
class IResourceCallback {
 public:
  virtual bool OnExtGState(IDictionary* /*extGState*/) { return true; }
  // A name, array or any other colour-space value.
  virtual bool OnColorSpace(IObject* /*colorSpace*/) { return true; }
  // A pattern dictionary or stream.
  virtual bool OnPattern(IDictionary* /*pattern*/) { return true; }
  // A shading dictionary or stream.
  virtual bool OnShading(IDictionary* /*shading*/) { return true; }
  // An XObject, or a stream walked like a form (tiling pattern, soft-mask group, glyph procedure,
  // appearance stream).
  virtual bool OnXObject(IStreamObject* /*xobject*/) { return true; }
  virtual bool OnFont(IDictionary* /*font*/) { return true; }
  // A Resources dictionary, before its categories.
  virtual bool OnResources(IDictionary* /*resources*/) { return true; }

 protected:
  ~IResourceCallback() = default;
};

class CResourceWalker {
 public:
  // The kinds of resources reported (the walker's mask).
  enum ResourceKind : uint32_t {
    KindExtGState = 0x01,
    KindColorSpace = 0x02,
    KindPattern = 0x04,
    KindShading = 0x08,
    // Also everything that behaves like a form: tiling patterns, soft-mask groups, glyph
    // procedures.
    KindXObject = 0x10,
    // Also fonts named by graphics states and by annotations' default appearance.
    KindFont = 0x20,
  };

  // The deepest nesting of forms, patterns, groups and glyph procedures a walk follows; what
  // lies deeper is skipped.
  static constexpr uint32_t kMaxNesting = Content::kMaxContentNesting;

  // `callback` is borrowed, usually the derived object itself.
  CResourceWalker(IResourceCallback* callback, uint32_t mask);
  CResourceWalker(const CResourceWalker&) = delete;
  CResourceWalker& operator=(const CResourceWalker&) = delete;
  // Clears the visited marks.
  virtual ~CResourceWalker();

  // Each returns false when a callback stopped the walk.
  bool WalkResources(IDictionary* resources);
  bool WalkXObject(IStreamObject* xobject);
  bool WalkFont(IDictionary* font);
  // The page's resources (its own or the nearest ancestor's), then with `withAnnotations` the
  // appearance streams of its annotations.
  bool WalkPage(IDictionary* page, bool withAnnotations);
  bool WalkPages(std::span<IDictionary* const> pages, bool withAnnotations);
  // The normal, rollover and down appearances and their resources; a false from OnXObject for
  // one of these streams only skips that stream's resources.
  bool WalkAnnot(IDictionary* annotation);

  // Clears the visited marks so that the same walker can walk again.
  void Reset();

  uint32_t GetMask() const { return m_mask; }

 private:
  // Resolves each entry value before the kind's own test.
  class CResourceEnumerator : public IDictEnumerator {
   public:
    explicit CResourceEnumerator(CResourceWalker& walker) : m_walker(walker) {}
    bool OnEntry(std::string_view key, IObject* value) final;

   protected:
    virtual bool OnValue(IObject* value) = 0;
    CResourceWalker& m_walker;
  };
  class CExtGStateEnumerator;
  class CColorSpaceEnumerator;
  class CPatternEnumerator;
  class CShadingEnumerator;
  class CXObjectEnumerator;
  class CFontEnumerator;
  class CEntryScope;
  class CNestingScope;

  // True when `object` is new to this walk (it is then marked); null counts as visited.
  bool Visit(IObject* object);
  bool WalkTilingPattern(IStreamObject* pattern);
  bool WalkAppearance(IObject* appearance);
  // The font that the annotation's default appearance string names in the form's default
  // resources, walked like any other font.
  bool WalkDefaultAppearanceFont(IDictionary* annotation);

  IResourceCallback* m_callback;
  uint32_t m_mask;
  tq_vector<IObject*> m_visited;
  // Forms, patterns, groups and glyph procedures being walked.
  uint32_t m_depth = 0;
  // Public walks in progress; only the outermost one clears the marks when an exception leaves.
  uint32_t m_entered = 0;
};

}  // namespace PDF
}  // namespace TQ
