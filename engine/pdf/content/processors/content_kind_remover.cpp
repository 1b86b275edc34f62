/*
 * Removes chosen kinds of content, such as fills, strokes, images, text or a page background, and
 * unused resources from a content stream and the forms it draws. WalkOperators reads the operators
 * in drawing order and copies what stays into a CContentImporter; ProcessStream puts that list in
 * place only when something changed, then prunes resources by the uses counted on the way. Path
 * operators can wait in the walk until a painting operator decides about them. A form is walked
 * with a Walk of its own, while the matrix, the record of what has been seen and the stop flag
 * belong to the remover and carry through nested walks.
 */
#include "engine/pdf/content/processors/content_kind_remover.h"

#include <cmath>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/processors/content_process_state.h"
#include "engine/pdf/content/processors/text_state_stack.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::PDF::Content {

namespace {

// Form placements one walk follows at most: forms drawing each other many times over would
// otherwise multiply without end.
constexpr uint32_t kMaxFormEntries = 10000;

std::string_view NameOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

IObject* Resolved(IObject* object) {
  if (object && object->GetType() == ObjectIndirect) return static_cast<IIndirect*>(object)->Resolve();
  return object;
}

bool IsImageStream(IStreamObject* stream) {
  IName* subtype = stream->GetName("Subtype");
  if (subtype) return subtype->GetValue() == "Image";
  return stream->Get("Width") || stream->Get("Height");
}

bool IsFormStream(IStreamObject* stream) {
  IName* subtype = stream->GetName("Subtype");
  return subtype && subtype->GetValue() == "Form";
}

// Whether a shown string dropped at `index` must leave its advance behind: a later string of
// the same text object is placed after it.
bool LaterTextFollows(tq_array<IOperator*>* operators, uint32_t index) {
  for (uint32_t i = index + 1; i < operators->Count(); ++i) {
    switch ((*operators)[i]->GetType()) {
      case OpId_Tj:
      case OpId_TJ:
        return true;
      // These set or reset the text position, so what the dropped string advanced no longer
      // matters; T*, ' and " start from the beginning of a line.
      case OpId_BT:
      case OpId_ET:
      case OpId_Td:
      case OpId_TD:
      case OpId_Tm:
      case OpId_T_a:
      case OpId_q_1:
      case OpId_q_2:
        return false;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

// Drops a narrow kind when a wider one asked for includes it: RemoveFills with RemoveBackground
// leaves RemoveFills alone. The walk relies on this, as its tests for m_flags == RemoveBackground
// and its else-if chains expect no overlapping kinds.
uint32_t NormaliseRemovalFlags(uint32_t flags) {
  if (flags & RemoveFills) flags &= ~uint32_t(RemoveBackground | RemoveEarlyFills);
  if (flags & RemoveImages) flags &= ~uint32_t(RemoveCoverImage | RemoveEarlyImages);
  if (flags & RemoveEarlyFills) flags &= ~uint32_t(RemoveBackground);
  if (flags & RemoveEarlyImages) flags &= ~uint32_t(RemoveCoverImage);
  return flags;
}

// The state of one pass over one content stream. The raw pointers are borrowed and must outlive
// the walk; matrices holds one entry per open q.
struct CContentKindRemover::Walk {
  CContentStream* content = nullptr;
  IResources* resources = nullptr;
  ResourceUsage* usage = nullptr;
  ISmartPtr<CContentImporter> out;
  CTextStateStack text;
  tq_vector<tq_matrix> matrices;
  // Path construction since the last painting operator, and whether a clip already wrote it.
  tq_vector<IOperator*> pending;
  bool pathWritten = false;
  bool changed = false;
  uint32_t index = 0;
};

CContentKindRemover::CContentKindRemover(uint32_t flags, const tq_rect& area)
    : m_flags(NormaliseRemovalFlags(flags)), m_area(area) {}

CContentKindRemover::~CContentKindRemover() = default;

Graphics::IPathHelper* CContentKindRemover::NewPath() {
  return OS::CSystemTools::Instance()->GetD2DLibrary()->CreatePathHelper(nullptr);
}

// Gives the overlap of geometry and area as a ratio, which callers compare with 0.8. Null
// geometry, an empty or non-finite area and a failing computation all give 0, so doubt leads to
// keeping the element. The area's own geometry is built on first use and kept for later calls.
double CContentKindRemover::Coverage(Graphics::IPathHelper* geometry) {
  if (!geometry || !std::isfinite(m_area.width) || !std::isfinite(m_area.height) ||
      !std::isfinite(m_area.x) || !std::isfinite(m_area.y) || !(std::fabs(m_area.width) > 0) ||
      !(std::fabs(m_area.height) > 0))
    return 0;
  try {
    if (!m_areaGeometry) {
      m_areaGeometry = ISmartPtr<Graphics::IPathHelper>::Adopt(NewPath());
      m_areaGeometry->Rectangle(m_area, true);
      m_areaGeometry->EndPath(false);
    }
    const double ratio = m_areaGeometry->OverlapRatio(geometry, true);
    return std::isfinite(ratio) ? ratio : 0;
  } catch (const IException&) {
    // A geometry the library refuses covers nothing: the element stays.
    return 0;
  }
}

// Images are drawn into the unit square, so its four mapped corners outline what one covers; a
// shading's box is mapped onto it the same way. The corners are listed row by row, not around the
// outline, and one that maps to a non-finite point gives 0.
double CContentKindRemover::UnitSquareCoverage(const tq_matrix& matrix) {
  tq_quad quad;
  quad.p[0] = {0, 0};
  quad.p[1] = {1, 0};
  quad.p[2] = {0, 1};
  quad.p[3] = {1, 1};
  for (tq_point& point : quad.p) {
    matrix.TransformPoint(point);
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return 0;
  }
  try {
    ISmartPtr<Graphics::IPathHelper> path = ISmartPtr<Graphics::IPathHelper>::Adopt(NewPath());
    path->AddQuad(quad);
    path->EndPath(false);
    return Coverage(path.Get());
  } catch (const IException&) {
    return 0;
  }
}

// The held operators are in user space, so the finished path is taken through m_ctm to meet the
// area in one space. pending is only read here; DecidePathPainting clears it once the path is
// written or dropped.
ISmartPtr<Graphics::IPathHelper> CContentKindRemover::BuildPendingGeometry(Walk& walk, bool close,
                                                                           bool nonZero) {
  ISmartPtr<Graphics::IPathHelper> path = ISmartPtr<Graphics::IPathHelper>::Adopt(NewPath());
  AddPathOperators(*path, walk.pending.data(), walk.pending.size(), true);
  if (close) path->ClosePath(true);
  path->EndPath(!nonZero);
  path->Transform(m_ctm);
  return path;
}

bool CContentKindRemover::ProcessContentStream(CContentStream* content, IResources* resources,
                                               bool sharedResources, ResourceUsage* usage) {
  if (!content) return false;
  bool cropped = false;
  if (m_flags & RemoveOutsideArea) {
    // Keeping only what lies inside the area is the area walk's inverted mode, run first.
    CContentProcessState crop;
    InitContentProcessState(crop, 0, m_area);
    crop.inverted = true;
    cropped = ProcessContentOperators(crop, *content, resources, sharedResources);
    DestroyContentProcessState(crop);
    m_flags &= ~uint32_t(RemoveOutsideArea);
    if (m_flags == 0) return cropped;
  }
  ResourceUsage local;
  return ProcessStream(content, resources, sharedResources, usage ? *usage : local) || cropped;
}

bool CContentKindRemover::ProcessStream(CContentStream* content, IResources* resources, bool sharedResources,
                                        ResourceUsage& usage) {
  const uint32_t all = RemoveFills | RemoveStrokes | RemoveImages | RemoveText;
  if ((m_flags & all) == all) {
    const bool changed = content->GetOperators()->Count() > 0;
    content->Clear();
    if (!sharedResources && resources && resources->GetDictionary()) resources->GetDictionary()->Clear();
    return changed;
  }
  Walk walk;
  walk.content = content;
  walk.resources = resources;
  walk.usage = &usage;
  walk.out = MakeRef<CContentImporter>(content);
  // A form starts with the text state of the content drawing it.
  if (m_inheritedText) {
    // Copied, so what the form sets does not reach its parent's state. The pointer is then cleared
    // so that the next stream walked does not start from it.
    walk.text.Top() = *m_inheritedText;
    m_inheritedText = nullptr;
  }
  bool changed = WalkOperators(walk);
  // This needs the font names the walk counted and has to come before the pruning below, or fonts
  // used only by glyph procedures would be removed. The depth test makes it run for the outermost
  // stream alone, not for each form.
  if ((m_flags & RemoveUnusedFonts) && m_depth == 0 && resources) ProcessType3Fonts(resources, usage);
  if (changed) {
    content->Clear();
    walk.out->Insert(*content, false, true);
    content->SetModified();
    if (!sharedResources) {
      usage.fonts.RemoveUnusedCounted(ResourceFont, resources);
      usage.xobjects.RemoveUnusedCounted(ResourceXObject, resources);
    }
  }
  if (sharedResources || !resources) return changed;
  if (m_flags & RemoveUnusedXObjects)
    usage.xobjects.RemoveUnUsedResources(ResourceXObject, resources, nullptr);
  if (m_flags & RemoveUnusedFonts) {
    // Uses are counted where text is shown, so a font that a Tf selects without a string following
    // can be removed. Its Tf operators then have to go too, or they would name a missing resource.
    tq_set<AString, std::less<>> removed;
    if (usage.fonts.RemoveUnUsedResources(ResourceFont, resources, &removed)) {
      tq_array<IOperator*>* operators = content->GetOperators();
      ISmartPtr<CContentImporter> kept = MakeRef<CContentImporter>(content);
      for (uint32_t i = 0; i < operators->Count(); ++i) {
        IOperator* op = (*operators)[i];
        if (op->GetType() == OpId_Tf && removed.count(NameOf(static_cast<Operator_Tf*>(op)->font))) continue;
        kept->AddOperator(op);
      }
      if (kept->GetOperators()->Count() != operators->Count()) {
        content->Clear();
        kept->Insert(*content, false, true);
        content->SetModified();
        changed = true;
      }
    }
  }
  return changed;
}

// Returns whether the rewritten list differs. Cases that leave the switch with break have their
// operator written or dropped by keep at the bottom; those using continue have arranged their own
// output.
bool CContentKindRemover::WalkOperators(Walk& walk) {
  tq_array<IOperator*>* operators = walk.content->GetOperators();
  const uint32_t count = operators->Count();
  const bool text = (m_flags & RemoveText) != 0;
  const bool needFonts = (m_flags & (RemoveUnusedFonts | RemoveInvisibleText)) != 0;
  for (walk.index = 0; walk.index < count; ++walk.index) {
    IOperator* op = (*operators)[walk.index];
    if (m_stop) {
      walk.out->AddOperator(op);
      continue;
    }
    const int32_t id = op->GetType();
    bool keep = true;
    switch (id) {
      case OpId_b:
      case OpId_B:
      case OpId_b_a:
      case OpId_B_a:
      case OpId_f:
      case OpId_F:
      case OpId_f_a:
      case OpId_s:
      case OpId_S:
        if (!DecidePathPainting(walk, op)) walk.changed = true;
        if (m_flags == RemoveBackground && m_backgroundFound) m_stop = true;
        continue;
      case OpId_W:
      case OpId_W_a:
        // The clip keeps its path; the painting that follows decides only its own part.
        if (!walk.pathWritten)
          for (IOperator* path : walk.pending) walk.out->AddOperator(path);
        // pending stays filled, as the painting operator may still measure the outline; the flag
        // keeps it from being written twice.
        walk.pathWritten = true;
        break;
      case OpId_m:
      case OpId_l:
      case OpId_c:
      case OpId_v:
      case OpId_y:
      case OpId_h:
      case OpId_re:
        // A held path reaches the output later, through W, a painting operator or the end of the
        // walk. When paths are not held they go straight out and pending stays empty.
        if (m_flags & 0x35) {
          walk.pending.push_back(op);
          continue;
        }
        break;
      case OpId_n:
        walk.pending.clear();
        walk.pathWritten = false;
        break;
      case OpId_cm: {
        const auto* cm = static_cast<Operator_cm*>(op);
        // The new matrix applies before the current one: with a shift by 10 in m_ctm, a cm scaling
        // by 2 takes x = 1 to 2 and then to 12.
        m_ctm = tq_matrix(cm->a, cm->b, cm->c, cm->d, cm->e, cm->f).Multiplied(m_ctm);
        break;
      }
      case OpId_q:
        walk.matrices.push_back(m_ctm);
        walk.text.Push();
        break;
      case OpId_Q:
        // An extra Q, common in real files, restores nothing.
        if (!walk.matrices.empty()) {
          m_ctm = walk.matrices.back();
          walk.matrices.pop_back();
        }
        walk.text.Pop();
        break;
      case OpId_CS:
      case OpId_d:
      case OpId_G:
      case OpId_i:
      case OpId_j:
      case OpId_J:
      case OpId_K:
      case OpId_M:
      case OpId_RG:
      case OpId_SC:
      case OpId_SCN:
      case OpId_w:
        keep = !(text && (m_flags & RemoveStrokes));
        break;
      case OpId_cs:
      case OpId_g:
      case OpId_k:
      case OpId_rg:
      case OpId_scn:
        keep = !(text && (m_flags & RemoveFills));
        break;
      case OpId_BT:
      case OpId_ET:
      case OpId_d0:
      case OpId_d1:
      case OpId_T_a:
      case OpId_Td:
      case OpId_TD:
      case OpId_TL:
      case OpId_Tm:
      case OpId_Ts:
      case OpId_Tc:
      case OpId_Tw:
      case OpId_Tz:
        walk.text.Apply(op, walk.resources);
        keep = !text;
        break;
      case OpId_Tf:
        // Fonts are looked up only when unused fonts or invisible text are to go. Otherwise the
        // name alone is enough for counting uses, and content without resources raises no error
        // here.
        if (needFonts) {
          if (!walk.resources) ThrowEngineError(ErrorInvalidFormat);
          walk.text.Apply(op, walk.resources);
        } else {
          walk.text.Top().fontName.assign(NameOf(static_cast<Operator_Tf*>(op)->font));
        }
        keep = !text;
        break;
      case OpId_gs:
        if (needFonts) walk.text.Apply(op, walk.resources);
        break;
      case OpId_Tr:
        walk.text.Apply(op, walk.resources);
        keep = !text;
        break;
      case OpId_Tj:
      case OpId_TJ:
      case OpId_q_1:
      case OpId_q_2: {
        m_textSeen = true;
        TextGState& state = walk.text.Top();
        // A " operator sets both spacings before it shows its string. state refers to the same top
        // entry, so the values read below are the new ones.
        if (id == OpId_q_2) walk.text.Apply(op, walk.resources);
        if (text) {
          keep = false;
        } else if ((m_flags & RemoveInvisibleText) && state.renderMode == 3) {
          // Render mode 3 neither fills nor strokes, so only the side effects of the string have
          // to be kept.
          keep = false;
          // The text object goes on: its line moves and later strings keep their places.
          if (id == OpId_q_2) {
            walk.out->AddOp_Tw(state.wordSpacing);
            walk.out->AddOp_Tc(state.charSpacing);
          }
          // Both ' and " move to the next line before showing; T* does just that move.
          if (id == OpId_q_1 || id == OpId_q_2) walk.out->AddOp_T_a();
          // A TJ with an empty string and one number moves the position as far as the dropped
          // string would have.
          if (LaterTextFollows(operators, walk.index))
            walk.out->AddOp_TJ({{std::string_view(), AdvanceAsAdjustment(state, op)}});
        } else {
          walk.usage->fonts.AddUse(state.fontName);
        }
        break;
      }
      case OpId_BI:
        keep = DecideImage(walk, true);
        break;
      case OpId_Do: {
        if (!walk.resources) ThrowEngineError(ErrorInvalidFormat);
        const std::string_view name = NameOf(static_cast<Operator_Do*>(op)->name);
        walk.usage->xobjects.AddUse(name);
        IStreamObject* stream = AsStream(walk.resources->GetResource(ResourceXObject, name));
        if (!stream) break;
        if (IsImageStream(stream)) {
          keep = DecideImage(walk, false);
          if (!keep) walk.usage->xobjects.DropUse(name);
        } else if (IsFormStream(stream)) {
          // keep stays true here: the Do is written in any case, and ProcessForm may have changed
          // the name it draws.
          ProcessForm(walk, op, stream);
          if (m_flags == RemoveBackground && m_backgroundFound) m_stop = true;
        }
        break;
      }
      case OpId_sh: {
        if (!walk.resources) ThrowEngineError(ErrorInvalidFormat);
        const std::string_view name = NameOf(static_cast<Operator_sh*>(op)->name);
        IDictionary* shading = AsDictionary(walk.resources->GetResource(ResourceShading, name));
        if (!shading) {
          IStreamObject* stream = AsStream(walk.resources->GetResource(ResourceShading, name));
          shading = stream;
        }
        if (!shading) {
          keep = false;
          break;
        }
        walk.usage->shadings.AddUse(name);
        if (m_flags & RemoveFills) {
          keep = false;
        } else if ((m_flags & RemoveBackground) && !m_backgroundFound) {
          // A shading without a BBox is taken to fill the whole area, so it counts as 1 unless the
          // area is empty.
          double coverage = 1;
          if (IArray* box = shading->GetArray("BBox"); box && box->GetCount() >= 4) {
            double v[4] = {};
            for (uint32_t i = 0; i < 4; ++i)
              if (INumeric* n = box->GetNumericAt(i)) v[i] = n->GetReal();
            // For a box of 10 20 110 220 the matrix scales by 100 and 200 and shifts by 10 and 20,
            // so the unit square's corner (1, 1) lands on (110, 220) before m_ctm applies.
            coverage =
                UnitSquareCoverage(tq_matrix(v[2] - v[0], 0, 0, v[3] - v[1], v[0], v[1]).Multiplied(m_ctm));
          } else if (!(std::fabs(m_area.width) > 0 && std::fabs(m_area.height) > 0)) {
            coverage = 0;
          }
          if (coverage > 0.8) {
            m_backgroundFound = true;
            keep = false;
            if (m_flags == RemoveBackground) m_stop = true;
          }
        } else if ((m_flags & RemoveEarlyFills) && !m_imageSeen && !m_textSeen) {
          keep = false;
        }
        if (!keep) walk.usage->shadings.DropUse(name);
        break;
      }
      default:
        break;
    }
    if (keep) {
      walk.out->AddOperator(op);
    } else {
      walk.changed = true;
    }
  }
  // Path operators left without painting at the end stay.
  if (!walk.pathWritten)
    for (IOperator* path : walk.pending) walk.out->AddOperator(path);
  walk.pending.clear();
  return walk.changed;
}

// Settles fill and stroke separately, writes the path with the operator that still fits, and
// returns true only when nothing was taken away. B without its stroke becomes f, b without its
// fill becomes s, and b without its stroke becomes h and f. m_pathPainted is set even for a path
// that is removed, since it records what the content drew.
bool CContentKindRemover::DecidePathPainting(Walk& walk, IOperator* op) {
  m_pathPainted = true;
  const int32_t id = op->GetType();
  const bool fill = id == OpId_b || id == OpId_B || id == OpId_b_a || id == OpId_B_a || id == OpId_f ||
                    id == OpId_F || id == OpId_f_a;
  const bool stroke =
      id == OpId_b || id == OpId_B || id == OpId_b_a || id == OpId_B_a || id == OpId_s || id == OpId_S;
  const bool close = id == OpId_b || id == OpId_b_a || id == OpId_s;
  const bool nonZero = id == OpId_b || id == OpId_B || id == OpId_f || id == OpId_F;
  bool fillKept = fill;
  bool strokeKept = stroke && !(m_flags & RemoveStrokes);
  if (fill) {
    if (m_flags & RemoveFills) {
      fillKept = false;
    } else if ((m_flags & RemoveBackground) && !m_backgroundFound) {
      double coverage = 0;
      // Under a matrix that cannot be inverted a fill paints no area.
      if (m_ctm.IsInvertible()) {
        try {
          ISmartPtr<Graphics::IPathHelper> geometry = BuildPendingGeometry(walk, close, nonZero);
          coverage = Coverage(geometry.Get());
        } catch (const IException&) {
          coverage = 0;
        }
      }
      // Only the first fill to pass the mark is the background: a ratio of 0.85 passes, exactly
      // 0.8 does not. A stroke in the same operator is judged on its own and may stay.
      if (coverage > 0.8) {
        fillKept = false;
        m_backgroundFound = true;
      }
    } else if (m_flags & RemoveEarlyFills) {
      fillKept = m_imageSeen || m_textSeen;
    }
  }
  const bool whole = fillKept == fill && strokeKept == stroke;
  if (!fillKept && !strokeKept) {
    // A path a clip already wrote still needs its end.
    if (walk.pathWritten) walk.out->AddOp_n();
  } else {
    if (!walk.pathWritten)
      for (IOperator* path : walk.pending) walk.out->AddOperator(path);
    if (whole) {
      walk.out->AddOperator(op);
    } else if (strokeKept) {
      if (close) {
        walk.out->AddOp_s();
      } else {
        walk.out->AddOp_S();
      }
    } else {
      if (close) walk.out->AddOp_h();
      if (nonZero) {
        walk.out->AddOp_f();
      } else {
        walk.out->AddOp_f_a();
      }
    }
  }
  walk.pending.clear();
  walk.pathWritten = false;
  return whole;
}

// Returns whether the image stays. m_imageSeen is set first, so a removed image still ends the run
// of early fills. When a cover is sought, images up to the mark stay and do not end the search;
// the first one above 0.8 goes, and those after it stay.
bool CContentKindRemover::DecideImage(Walk&, bool) {
  m_imageSeen = true;
  if (m_flags & RemoveImages) return false;
  if (m_flags & RemoveCoverImage) {
    if (m_coverImageRemoved) return true;
    if (UnitSquareCoverage(m_ctm) > 0.8) {
      m_coverImageRemoved = true;
      return false;
    }
    return true;
  }
  if (m_flags & RemoveEarlyImages) return m_textSeen || m_pathPainted;
  return true;
}

// Runs one stream with progress carried over from the ones before: a background found or text seen
// in an earlier call with the same state counts here too. The members are copied back only when
// the walk finishes, so an exception leaves state as it was. The result speaks of this call alone,
// while state.changed gathers all of them.
bool ProcessContentStream(CContentProcessState& state, CContentStream* content, IResources* resources,
                          bool sharedResources, ResourceUsage* usage) {
  CContentKindRemover remover(state.flags, state.areaRect);
  remover.m_backgroundFound = state.backgroundFound;
  remover.m_coverImageRemoved = state.coverImageRemoved;
  remover.m_textSeen = state.textSeen;
  remover.m_imageSeen = state.imageSeen;
  remover.m_pathPainted = state.pathPainted;
  const bool changed = remover.ProcessContentStream(content, resources, sharedResources, usage);
  state.flags &= ~uint32_t(RemoveOutsideArea);
  state.backgroundFound = remover.m_backgroundFound;
  state.coverImageRemoved = remover.m_coverImageRemoved;
  state.textSeen = remover.m_textSeen;
  state.imageSeen = remover.m_imageSeen;
  state.pathPainted = remover.m_pathPainted;
  state.changed = state.changed || changed;
  return changed;
}

void CContentKindRemover::ProcessForm(Walk& walk, IOperator* op, IStreamObject* stream) {
  // A form that draws itself, directly or through others, is met again while still in m_formsInUse
  // and is left as it is; the same goes for forms past the depth and count limits.
  if (m_formsInUse.count(stream) || m_depth >= kMaxContentNesting || m_formEntries >= kMaxFormEntries) return;
  auto* doOp = static_cast<Operator_Do*>(op);
  const COperandText originalName = doOp->name;
  // Without the kinds that depend on what came before, a form comes out the same at every
  // placement (given the render mode it starts with): later placements name the first one's copy.
  const bool sameEverywhere = (m_flags & 0x0F) == 0;
  const FormKey key{stream, walk.resources, walk.text.Top().renderMode};
  if (sameEverywhere) {
    if (auto found = m_formResults.find(key); found != m_formResults.end()) {
      // An empty name records a form that came out unchanged, so its Do needs no edit. Otherwise
      // the use counted for the original moves to the copy.
      if (!found->second.empty()) {
        doOp->name = walk.content->NewString(found->second);
        walk.usage->xobjects.DropUse(NameOf(originalName));
        walk.usage->xobjects.AddUse(found->second);
        walk.changed = true;
      }
      return;
    }
  }
  // The form is rewritten through a copy that only this Do draws; when nothing changes, the Do
  // names the original again.
  IStreamObject* target = m_copies.PrepareForRewrite(*walk.resources, *walk.content, *doOp, stream);
  const bool copied = target != stream;
  CXOForm* form = CXOForm::FromStream(target);
  auto* content = form ? dynamic_cast<CContentStream*>(form->GetContentStream()) : nullptr;
  bool changed = false;
  if (content) {
    IResources* own = form->GetResources(false);
    tq_matrix formMatrix;
    form->GetMatrix(formMatrix);
    const tq_matrix saved = m_ctm;
    m_ctm = formMatrix.Multiplied(m_ctm);
    m_formsInUse.insert(stream);
    m_formsInUse.insert(target);
    ++m_depth;
    ++m_formEntries;
    // A form with resources of its own prunes them by what it uses itself; one drawing with the
    // current resources counts its uses there.
    ResourceUsage formUsage;
    // Needed on the normal way out and on the throwing one, as the matrix changes made by a form
    // end with it. m_formEntries is not taken back, since it limits the total and not the nesting.
    auto restore = [&] {
      --m_depth;
      m_formsInUse.erase(stream);
      m_formsInUse.erase(target);
      m_ctm = saved;
    };
    try {
      m_inheritedText = &walk.text.Top();
      // Resources are pruned only for a copy that has its own; in the other cases they are passed
      // as shared.
      changed =
          ProcessStream(content, own ? own : walk.resources, !own || !copied, own ? formUsage : *walk.usage);
    } catch (...) {
      restore();
      throw;
    }
    restore();
  }
  if (sameEverywhere) m_formResults[key] = changed ? AString(NameOf(doOp->name)) : AString();
  if (changed) {
    walk.changed = true;
    if (copied) {
      walk.usage->xobjects.DropUse(NameOf(originalName));
      walk.usage->xobjects.AddUse(NameOf(doOp->name));
    }
    return;
  }
  if (copied) {
    // The entry has to be removed while the Do still holds the copy's name, which the next line
    // overwrites.
    walk.resources->RemoveResource(ResourceXObject, NameOf(doOp->name));
    doOp->name = originalName;
  }
}

// Glyph procedures can show text in further Type 3 fonts, so rounds go on until one finds no new
// name: F1 is visited first, the F2 its glyphs use in the second round, and the third finds
// nothing and returns.
void CContentKindRemover::ProcessType3Fonts(IResources* resources, ResourceUsage& usage) {
  for (;;) {
    // Names are collected before any is processed, because processing can add to the map being
    // iterated.
    tq_vector<AString> fresh;
    for (const auto& [name, count] : usage.fonts.GetUses()) {
      if (!m_type3Visited.count(name)) fresh.push_back(name);
    }
    if (fresh.empty()) return;
    for (const AString& name : fresh) {
      m_type3Visited.insert(name);
      CFont* font = resources->GetFont(name);
      if (!font || font->GetKind() != FontKindType3) continue;
      IDictionary* dictionary = font->GetDictionary();
      IDictionary* procedures = dictionary ? dictionary->GetDictionary("CharProcs") : nullptr;
      if (!procedures) continue;
      CFontType3Processor processor(*this, resources, usage);
      ForEachDictEntry(&processor, procedures);
    }
  }
}

bool CFontType3Processor::OnEntry(std::string_view, IObject* value) {
  IStreamObject* procedure = AsStream(Resolved(value));
  // A procedure with Resources of its own resolves its names there and not in m_resources, so
  // counting its uses here would credit the wrong entries.
  if (!procedure || procedure->Get("Resources")) return true;
  CContentKindRemover& owner = m_owner;
  // A glyph procedure is walked only to count what it uses: nothing in it is removed.
  const uint32_t flags = owner.m_flags;
  const bool stop = owner.m_stop;
  const tq_matrix ctm = owner.m_ctm;
  owner.m_flags = RemoveUnusedFonts;
  owner.m_stop = false;
  // The raised depth keeps ProcessStream from starting another ProcessType3Fonts; the loop already
  // running there picks up the new names.
  ++owner.m_depth;
  try {
    ISmartPtr<CContentStream> content = MakeRef<CContentStream>(2u);
    content->Parse(procedure, m_resources->GetDictionary());
    // The parsed stream is temporary and dropped afterwards. Passing the resources as shared keeps
    // this walk from pruning them before the counting is complete.
    owner.ProcessStream(content.Get(), m_resources, true, m_usage);
  } catch (const IException&) {
    // A glyph procedure that cannot be read uses nothing more.
  }
  --owner.m_depth;
  owner.m_flags = flags;
  owner.m_stop = stop;
  owner.m_ctm = ctm;
  return true;
}

}  // namespace TQ::PDF::Content
