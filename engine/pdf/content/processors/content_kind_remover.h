#pragma once
// Removal of kinds of content from a page: text, invisible text, images, fills, strokes,
// shadings, the page background, and the font and XObject resources no longer used. Forms the
// content draws are rewritten through copies, so that other placements keep the original;
// Type 3 glyph procedures count the fonts and XObjects they use.

#include <cstdint>
#include <string_view>
#include <tuple>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/content/processors/remove_ref_state.h"
#include "engine/pdf/content/processors/shared_objects.h"
#include "engine/pdf/objects/model/dict_enumerator.h"

namespace TQ {
namespace Graphics {
class IPathHelper;
}
namespace PDF {

class IObject;
class IResources;
class IStreamObject;

namespace Content {

class CContentStream;
class CContentImporter;
struct TextGState;
struct CContentProcessState;
class CTextStateStack;
class IOperator;

// Kinds of content to remove (bits).
enum RemovalKind : uint32_t {
  RemoveBackground = 0x01,       // the first fill or shading covering more than 80 % of the area
  RemoveCoverImage = 0x02,       // the first image covering more than 80 % of the area
  RemoveEarlyFills = 0x04,       // fills and shadings before any image or text
  RemoveEarlyImages = 0x08,      // images before any text or painted path
  RemoveFills = 0x10,            // fills and shadings
  RemoveStrokes = 0x20,          // strokes
  RemoveImages = 0x40,           // image XObjects and inline images
  RemoveText = 0x80,             // text with its text state
  RemoveInvisibleText = 0x100,   // text in render mode 3 (without 0x80)
  RemoveUnusedFonts = 0x200,     // font resources no longer used
  RemoveUnusedXObjects = 0x400,  // XObject resources no longer used
  RemoveOutsideArea = 0x1000,    // content outside the area rectangle
};

// 0x10 clears 0x05, 0x40 clears 0x0A, 0x04 clears 0x01, 0x08 clears 0x02.
uint32_t NormaliseRemovalFlags(uint32_t flags);

class CContentKindRemover {
 public:
  // `area` is the page box the coverage tests measure against; an empty one is covered by
  // nothing.
  CContentKindRemover(uint32_t flags, const tq_rect& area);
  ~CContentKindRemover();
  CContentKindRemover(const CContentKindRemover&) = delete;
  CContentKindRemover& operator=(const CContentKindRemover&) = delete;

  // Removes the chosen kinds from `content` and the forms it draws. Unless `sharedResources`,
  // the fonts and XObjects no longer used leave the resources. `usage` (may be null) collects
  // the uses. True when content changed.
  bool ProcessContentStream(CContentStream* content, IResources* resources, bool sharedResources,
                            ResourceUsage* usage);

  uint32_t GetFlags() const { return m_flags; }
  // The share of the area that `geometry` (page space) covers, 0 for an empty area.
  double Coverage(Graphics::IPathHelper* geometry);

 private:
  friend class CFontType3Processor;
  friend bool ProcessContentStream(CContentProcessState&, CContentStream*, IResources*, bool, ResourceUsage*);
  struct Walk;

  bool ProcessStream(CContentStream* content, IResources* resources, bool sharedResources,
                     ResourceUsage& usage);
  bool WalkOperators(Walk& walk);
  void ProcessType3Fonts(IResources* resources, ResourceUsage& usage);
  bool DecidePathPainting(Walk& walk, IOperator* op);
  // Whether a form's Do stays as it is (false) or names a rewritten copy.
  void ProcessForm(Walk& walk, IOperator* op, IStreamObject* stream);
  bool DecideImage(Walk& walk, bool isInline);
  Graphics::IPathHelper* NewPath();
  ISmartPtr<Graphics::IPathHelper> BuildPendingGeometry(Walk& walk, bool close, bool nonZero);
  double UnitSquareCoverage(const tq_matrix& matrix);

  uint32_t m_flags;
  tq_rect m_area;
  ISmartPtr<Graphics::IPathHelper> m_areaGeometry;
  bool m_backgroundFound = false;
  bool m_coverImageRemoved = false;
  bool m_textSeen = false;
  bool m_imageSeen = false;
  bool m_pathPainted = false;
  // Set when flags are exactly 0x01 and the background was removed: the rest stays as it is.
  bool m_stop = false;
  tq_matrix m_ctm;
  // Forms being walked (a form drawing itself is not entered again) and the nesting depth.
  tq_set<const IObject*> m_formsInUse;
  uint32_t m_depth = 0;
  uint32_t m_formEntries = 0;
  CXObjectCopies m_copies;
  // The text state a form's walk starts from (the drawing content's), taken by that walk.
  const TextGState* m_inheritedText = nullptr;
  // What a form placement came to (the name of its rewritten copy, empty when unchanged), by
  // form, resources it was drawn with and starting render mode.
  using FormKey = std::tuple<const IStreamObject*, const IResources*, int32_t>;
  tq_map<FormKey, AString> m_formResults;
  // Font names whose Type 3 glyph procedures were followed.
  tq_set<AString, std::less<>> m_type3Visited;
};

// Removal by kind with the processing state of InitContentProcessState (its flags and area
// rectangle); the state's progress bytes (background found, cover image removed, text, image and
// painted path seen) are read and written back, so that one state serves a page and then its
// annotations' appearances. A missing `usage` is replaced by a local one.
bool ProcessContentStream(CContentProcessState& state, CContentStream* content, IResources* resources,
                          bool sharedResources, ResourceUsage* usage);

// Counts the fonts and XObjects the glyph procedures of one Type 3 font use.
class CFontType3Processor final : public IDictEnumerator {
 public:
  CFontType3Processor(CContentKindRemover& owner, IResources* resources, ResourceUsage& usage)
      : m_owner(owner), m_resources(resources), m_usage(usage) {}
  bool OnEntry(std::string_view key, IObject* value) override;

 private:
  CContentKindRemover& m_owner;
  IResources* m_resources;
  ResourceUsage& m_usage;
};

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
