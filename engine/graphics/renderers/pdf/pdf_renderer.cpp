/*
 * Draws PDF content operator by operator onto a Direct2D device context, in blocks that a caller
 * can interleave with other work. Construction saves the device state, pushes the page content as
 * the first level of a context stack and queues annotations. Begin then fixes the transform, clip
 * and block budget, and may swap the device context for a blender's offscreen target. Next runs
 * the top level until the block budget is spent or the stack and the annotation queue are empty; a
 * form pushes a further level, which finishes before its parent goes on. The in-use set, which
 * nested renderers can share, stops recursion and holds the work budget of the whole walk.
 */
#include "engine/graphics/renderers/pdf/pdf_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/log.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_log.h"
#include "engine/graphics/renderers/pdf/pattern_brushes.h"
#include "engine/graphics/resampling/resize_engine.h"
#include "engine/pdf/content/colour/pdf_function.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::Graphics {

namespace {

// Serves both as "no block limit" and as the ceiling at which operator counts stick.
constexpr uint32_t kUnlimited = 0xFFFFFFFFu;
// Blending draws into offscreen bitmaps of at most this side, unless the device allows less.
constexpr uint32_t kBlendLimit = 4096;

// The sum is formed in 64 bits and clamped, so a huge weight cannot wrap the counter to a small
// value and prolong a block: 0xFFFFFFF0 + 0x20 gives 0xFFFFFFFF, not 0x10.
uint32_t SaturatingAdd(uint32_t a, uint64_t b) {
  const uint64_t sum = static_cast<uint64_t>(a) + b;
  return sum > kUnlimited ? kUnlimited : static_cast<uint32_t>(sum);
}

// Rounds to the nearest whole pixel (99.5 gives 100, 0.4 gives 0); negative sides become 0 before
// the cast, which is undefined for negative results of -1 or less.
uint32_t PixelSide(double side) { return static_cast<uint32_t>(std::max(0.0, side + 0.5)); }

}  // namespace

// --- in-use set ---

bool CContentInUse::Enter(const void* object) {
  // The test comes before the charge, so a refused duplicate costs nothing. With only 500 left in
  // the budget, Spend refuses the 1024 of an entry and also uses up the 500, so plain operators
  // are refused from then on.
  if (!CanEnter(object) || !Spend(kContentEntryWork)) return false;
  m_objects.push_back(object);
  return true;
}

bool CContentInUse::CanEnter(const void* object) const {
  return object && !Contains(object) && m_objects.size() < PDF::Content::kMaxContentNesting &&
         !IsBudgetSpent();
}

void CContentInUse::Leave(const void* object) {
  auto it = std::find(m_objects.rbegin(), m_objects.rend(), object);
  // The search runs from the back to drop the latest entry. A reverse iterator's base() points one
  // element past it, hence the std::next before the conversion. An object that is not in the set
  // is ignored.
  if (it != m_objects.rend()) m_objects.erase(std::next(it).base());
}

bool CContentInUse::Contains(const void* object) const {
  return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

// A null set counts as not entered, and the destructor then leaves nothing; the same holds for an
// object refused because an outer scope has it, whose entry must survive this one.
CContentInUseScope::CContentInUseScope(CContentInUse* inUse, const void* object)
    : m_inUse(inUse), m_object(object), m_entered(inUse && inUse->Enter(object)) {}

CContentInUseScope::~CContentInUseScope() {
  if (m_entered) m_inUse->Leave(m_object);
}

// --- construction ---

CD2DRendererPDF::CD2DRendererPDF(ID2D1DeviceContext* deviceContext, PDF::Content::IContentStream* content,
                                 PDF::IResources* resources, const RenderSettings& settings,
                                 PDF::IDOMService* document, PDF::IArray* annotations, uint32_t annotationMask,
                                 IRefObject* owner)
    : CPDFFonts(settings.fontMode) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  m_deviceContext = deviceContext;
  // After h the current point is the start of the closed subpath, as a following l expects.
  m_path.Init(true);
  m_tileLimit = deviceContext->GetMaximumBitmapSize() / 2;
  m_settings = settings;
  m_resampler = std::make_unique<CResizeEngine>(settings.filterKind);
  m_document = document;
  SetDocument(document);
  m_pageResources = resources;
  m_inUse = MakeRef<CContentInUse>();
  m_inUse->SetWorkBudget(settings.workBudget);

  // GetFactory returns no result code, so the pointer itself is tested.
  deviceContext->GetFactory(m_factory.ReleaseAndGetAddressOf());
  if (!m_factory) ThrowPlatformError(E_POINTER);
  SetFactory(m_factory.Get());
  // Must come before the antialias mode and transform are changed, as the destructor puts this
  // state back. If the block cannot be made, nothing is saved and the restore is skipped.
  m_factory->CreateDrawingStateBlock(nullptr, nullptr, m_savedDrawingState.ReleaseAndGetAddressOf());
  if (m_savedDrawingState) deviceContext->SaveDrawingState(m_savedDrawingState.Get());
  deviceContext->GetTransform(&m_pageClip.matrix);

  if (content) {
    // The context keeps a reference of its own to the owner.
    SafeAddRef(owner);
    // The page level has no in-use key, so popping it leaves nothing in the set. Its base matrix
    // is the identity until Begin replaces it.
    PushContext(MakeRef<RenderContext>(content, resources, D2D1::IdentityMatrix(), 0, owner), nullptr);
  }
  m_states.current = MakeRef<PDFGraphicsState>(deviceContext, resources, nullptr);
  m_path.NewGeometry(m_factory.Get());
  QueueAnnotations(annotations, annotationMask);

  deviceContext->SetTextAntialiasMode(TextAntialiasModeOf(settings.textAntialias));
}

CD2DRendererPDF::~CD2DRendererPDF() {
  // While blending, m_deviceContext is the offscreen target; the saved state belongs to the
  // context given at construction, which the blender keeps as its destination.
  ID2D1DeviceContext* original = m_blender.destination ? m_blender.destination.Get() : m_deviceContext.Get();
  // Contexts go first: each gives back its in-use entry.
  while (!m_contexts.empty()) {
    if (m_contextKeys.back()) m_inUse->Leave(m_contextKeys.back());
    m_contextKeys.pop_back();
    m_contexts.pop_back();
  }
  if (original && m_savedDrawingState) original->RestoreDrawingState(m_savedDrawingState.Get());
}

// Replaces the renderer's own set, and with it the budget taken from its settings, so nested
// drawing is charged to the starting renderer. It must happen before anything is entered, since
// Leave later goes to the new set. Null keeps the present set.
void CD2DRendererPDF::SetContentInUse(CContentInUse* inUse) {
  if (inUse) m_inUse.Assign(inUse);
}

void CD2DRendererPDF::LogStatus(uint32_t bit) {
  switch (bit) {
    case DrawStatusFont:
      LogD2D(2, "DrawStatus: font");
      break;
    case DrawStatusImage:
      LogD2D(2, "DrawStatus: image");
      break;
    case DrawStatusMask:
      LogD2D(2, "DrawStatus: mask");
      break;
    case DrawStatusContent:
      LogD2D(2, "DrawStatus: content");
      break;
    case DrawStatusBlend:
      LogD2D(2, "DrawStatus: blend");
      break;
    case DrawStatusFunction:
      LogD2D(2, "DrawStatus: function");
      break;
    case DrawStatusBudget:
      LogD2D(2, "DrawStatus: work budget spent");
      break;
    default:
      break;
  }
}

void CD2DRendererPDF::AddStatus(uint32_t bits) {
  // Only bits not yet set are logged: status 1 with bits 3 added logs 2 alone.
  const uint32_t added = bits & ~m_status;
  m_status |= bits;
  // The test for 0 ends the loop after the top bit, whose shift gives 0, a value that would still
  // pass bit <= added.
  for (uint32_t bit = 1; bit != 0 && bit <= added; bit <<= 1) {
    if (added & bit) LogStatus(bit);
  }
}

// --- Begin ---

void CD2DRendererPDF::Begin(int32_t qualityLevel, const tq_matrix* matrix, const tq_rect* clip, uint32_t flags) {
  m_flags = flags;
  m_snapBaselines = !(flags & RenderFlagPrint) && !KeepsVectors(m_deviceContext.Get());
  if (flags & RenderFlagPartialEdges) m_partialEdges = true;
  if (qualityLevel != 0) {
    // The level is a power of two: 12 allows 4096 operators a block and 18 allows 262144; lower or
    // higher levels are clamped to these. Level 0 keeps the budget as it was, unlimited by
    // default.
    const int32_t level = std::clamp(qualityLevel, 12, 18);
    m_blockBudget = 1u << level;
  }
  if (matrix) {
    if (flags & RenderFlagPrint) m_hairlineWidth = 1.0;
    const D2D1_MATRIX_3X2_F device = MatrixToD2D(*matrix);
    // The level pushed at construction gets the real matrix here; PopContext later copies a
    // level's base matrix into m_patternBase.
    if (!m_contexts.empty()) m_contexts.back()->baseMatrix = device;
    m_patternBase = device;
    m_deviceMatrix = device;
    m_deviceContext->SetTransform(device);
    m_states.current->ctm = device;
    tq_point unit{1, 0};
    matrix->TransformVector(unit);
    // True when one horizontal user unit maps to less than 0.05 device units, as under a scale of
    // 0.04.
    m_tinyScale = std::sqrt(unit.x * unit.x + unit.y * unit.y) < 0.05;
  }
  if (clip) {
    // The rectangle is only recorded here; Next hands it to ApplyPageClip before running
    // operators.
    m_pageClip.hasRect = true;
    m_pageClip.applied = false;
    m_pageClip.rect = *clip;
  }

  if ((m_flags & (RenderFlagHideTextBackground | RenderFlagOutlineTextBackground)) && !m_contexts.empty())
    PrepareTextBackground();

  if (!(m_flags & RenderFlagBlend) || !m_pageResources) return;
  // Offscreen blending is set up only when the page resources or a queued annotation use blend
  // modes; other pages draw straight to the target.
  if (!m_pageResources->UsesBlendModes(nullptr) && !QueuedAnnotationsUseBlendModes()) return;
  // A page kept as vectors holds blend modes itself: no page-size bitmap for them.
  m_vectorBlend = KeepsVectors(m_deviceContext.Get());
  if (m_vectorBlend) return;
  D2D1_SIZE_U pixels = m_deviceContext->GetPixelSize();
  float dpiX = 96, dpiY = 96;
  m_deviceContext->GetDpi(&dpiX, &dpiY);
  const D2D1_SIZE_F size = m_deviceContext->GetSize();
  // A target may report no pixel size, so one is derived from the clip under the device matrix, in
  // DIPs of 1/96 inch: 600 DIPs at 192 dpi give 1200 pixels.
  if (pixels.width == 0 || pixels.height == 0) {
    const tq_rect bounds = TransformRectToBounds(m_pageClip.rect, m_deviceMatrix, false);
    pixels = {PixelSide(bounds.width * dpiX / 96), PixelSide(bounds.height * dpiY / 96)};
  }
  const uint32_t limit = std::min(kBlendLimit, m_deviceContext->GetMaximumBitmapSize());
  if (pixels.width > limit || pixels.height > limit) {
    if (m_flags & RenderFlagForceBlend) {
      // The larger excess scales both sides, which keeps the proportions. With a limit of 4096,
      // 8192 × 2048 gives sx 2, sy 1 and s 0.5, so 4096 × 1024.
      const double sx = static_cast<double>(pixels.width) / std::min(pixels.width, limit);
      const double sy = static_cast<double>(pixels.height) / std::min(pixels.height, limit);
      const double s = 1 / std::max(sx, sy);
      pixels = {PixelSide(pixels.width * s), PixelSide(pixels.height * s)};
      if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5)) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", s);
        LogLine(log) << "TQ: Blend is forced " << text << "\n";
      }
    } else {
      LogD2D(5, "Blend is skipped");
      // Clearing the flag makes later tests of m_flags see a render without blending.
      m_flags &= ~static_cast<uint32_t>(RenderFlagBlend);
      return;
    }
  }
  LogD2D(5, "Blender is active");
  m_blender.Setup(m_deviceContext.Get(), pixels, size);
  if (m_blender.IsActive()) {
    // From here drawing goes to the offscreen target. Its result is handed over by Finish at the
    // end of Next, so the block limit is lifted to let the page run through in one call.
    m_deviceContext = m_blender.drawingTarget;
    m_blockBudget = kUnlimited;
  }
}


// --- blocks ---

bool CD2DRendererPDF::Next() {
  LogD2D(6, "Next block of PDF");
  // The state is dropped once a blended page is finished, so a further call does nothing.
  if (!m_states.current) return false;
  // Functions fail quietly (their callers fall back); the block reports that some did.
  struct FunctionFailures {
    CD2DRendererPDF& renderer;
    // The count is taken before the block and compared in the destructor, which covers each return
    // as well as an exception.
    const uint64_t before = PDF::CPDFFunction::FailureCount();
    ~FunctionFailures() {
      if (PDF::CPDFFunction::FailureCount() != before) renderer.AddStatus(DrawStatusFunction);
    }
  } failures{*this};
  ApplyPageClip(m_pageClip, m_deviceContext.Get(), *m_states.current, !(m_flags & RenderFlagPrint));
  uint32_t counter = 0;
  // Queued appearances start once no content level is left (also when the page had none).
  const auto startQueued = [this] {
    // An annotation that is not drawn is passed over; the loop stops at the first one that starts,
    // and the index keeps its place for later blocks.
    while (m_contexts.empty() && m_queueIndex < static_cast<int32_t>(m_annotQueue.size())) {
      if (StartAnnotation(m_annotQueue[m_queueIndex++])) break;
    }
  };
  startQueued();
  while (!m_contexts.empty()) {
    RenderContext* context = m_contexts.back().Get();
    // False means an operator pushed a level, so the loop takes the new top of the stack.
    if (!RunBlock(context, counter)) continue;
    // Operators left over mean the block budget ran out. The stack stays as it is, and the next
    // call resumes at nextOperator.
    if (context->nextOperator < context->OperatorCount()) {
      LogD2D(6, "Next block of PDF +");
      return true;
    }
    PopContext(true);
    startQueued();
  }
  LogD2D(6, "Next block of PDF x");
  if (m_blender.IsActive()) {
    // Suspending needs the current state, so it comes before the states are dropped. The device
    // context returns to the destination last, after the blender has finished.
    SetActive(false);
    m_blender.FlushCurrent();
    m_states.current = nullptr;
    m_states.saved.clear();
    m_blender.Finish();
    m_deviceContext = m_blender.destination;
  }
  return false;
}

bool CD2DRendererPDF::RunBlock(RenderContext* context, uint32_t& counter) {
  if (!context->content) return true;
  if (context->nextOperator == 0 && !context->content->IsValid()) AddStatus(DrawStatusContent);
  // The pointer is fetched once and used again after ReadOn, so the stream must keep the same
  // array object when it loads its next part.
  tq_array<PDF::Content::IOperator*>* operators = context->content->GetOperators();
  uint32_t count = context->OperatorCount();
  // Content read a part at a time goes on with its next part once this one is drawn; the
  // context ends only after the last.
  const auto readOn = [&] {
    bool more = false;
    try {
      more = context->content->ReadOn();
    } catch (const IException&) {
      // What could not be read costs the rest of the content, not what was drawn of it.
      AddStatus(DrawStatusContent);
    }
    if (!context->content->IsValid()) AddStatus(DrawStatusContent);
    if (more) {
      context->nextOperator = 0;
      count = context->OperatorCount();
    }
    return more;
  };
  // Reached when the last operator of a part pushed a form: RunBlock returned before reading on,
  // so the next part is fetched now that the form is done.
  if (context->nextOperator >= count && !readOn()) return true;
  const size_t depth = m_contexts.size();
  while (context->nextOperator < count) {
    // Content run at once ignores the block budget, because its caller is in the middle of an
    // operator and cannot resume later. The work budget below still applies.
    if (m_atOnceDepth == 0 && counter >= m_blockBudget) return true;
    if (!m_inUse->Spend(1)) {
      // The rest of the page is left out: every level ends here in turn.
      AddStatus(DrawStatusBudget);
      context->nextOperator = count;
      return true;
    }
    counter = SaturatingAdd(counter, 1);
    // The index moves on before the operator runs, so a level resumed after a form does not draw
    // that form again.
    PDF::Content::IOperator* op = (*operators)[context->nextOperator++];
    m_opWeight = 0;
    Dispatch(op, counter);
    counter = SaturatingAdd(counter, m_opWeight);
    m_opWeight = 0;
    // The pushed level must run before this one's next operator, so control goes back to the
    // caller's loop.
    if (m_contexts.size() > depth) return false;
    if (context->nextOperator >= count && !readOn()) return true;
  }
  return true;
}

void CD2DRendererPDF::AddWeight(uint64_t weight) {
  m_opWeight = std::min<uint64_t>(m_opWeight + weight, kUnlimited);
}

void CD2DRendererPDF::PushContext(ISmartPtr<RenderContext> context, const void* inUseKey) {
  m_contexts.push_back(std::move(context));
  m_contextKeys.push_back(inUseKey);
}

void CD2DRendererPDF::PopContext(bool extraRestore) {
  // The context is held in a local until its states are restored, then released. RestoreTo undoes
  // saves its content left open, so an unmatched q does not reach the parent.
  ISmartPtr<RenderContext> context = std::move(m_contexts.back());
  m_patternBase = context->baseMatrix;
  if (m_states.current) {
    m_states.RestoreTo(m_deviceContext.Get(), static_cast<uint32_t>(std::max(context->savedDepth, 0)));
  }
  m_contexts.pop_back();
  if (const void* key = m_contextKeys.back()) m_inUse->Leave(key);
  m_contextKeys.pop_back();
  context = nullptr;
  // Undoes the save made before a form was pushed; for the page content there is nothing left.
  if (extraRestore) Restore();
  if (m_states.current) {
    // The restored state may have another blend mode than the finished content, so suppression is
    // worked out again.
    m_suppressed = (m_flags & RenderFlagSkipBlendModes) && m_states.current->blendMode != Blender::kNormal;
  }
}

bool CD2DRendererPDF::RunContentAtOnce(ISmartPtr<RenderContext> context, const void* inUseKey) {
  if (inUseKey && !m_inUse->Enter(inUseKey)) return false;
  const size_t base = m_contexts.size();
  PushContext(std::move(context), inUseKey);
  // RunBlock resets m_opWeight for each operator it runs, so the weight of the operator that
  // started this content is kept aside. A weight of 10 with 200 counted inside ends as 210.
  const uint64_t outerWeight = m_opWeight;
  ++m_atOnceDepth;
  uint32_t counter = 0;
  try {
    while (m_contexts.size() > base) {
      RenderContext* running = m_contexts.back().Get();
      if (!RunBlock(running, counter)) continue;
      // Forms met inside end with their extra restore; the content run here does not.
      PopContext(m_contexts.size() > base + 1);
    }
  } catch (...) {
    // The same unwinding as a normal end, so that a caller catching the exception finds the stack,
    // in-use set, states and weight as they were before the call.
    --m_atOnceDepth;
    while (m_contexts.size() > base) PopContext(m_contexts.size() > base + 1);
    m_opWeight = outerWeight;
    throw;
  }
  --m_atOnceDepth;
  m_opWeight = std::min<uint64_t>(outerWeight + counter, kUnlimited);
  return true;
}

void CD2DRendererPDF::Save() { m_states.Save(m_deviceContext.Get()); }

void CD2DRendererPDF::Restore() {
  if (!m_states.current) return;
  // The floor is the depth to which the running content is unwound when it ends, so a surplus Q
  // stays within that content.
  const uint32_t floor = m_contexts.empty() ? 0 : static_cast<uint32_t>(std::max(m_contexts.back()->savedDepth, 0));
  m_states.Restore(m_deviceContext.Get(), floor);
}

void CD2DRendererPDF::SetActive(bool active) {
  if (!m_states.current) return;
  if (active) {
    m_states.Resume(m_deviceContext.Get());
  } else {
    m_states.Suspend(m_deviceContext.Get());
  }
}

// Needs a current state. The space is set before the colour, so the copied colour stands whatever
// the change of space does to the old one.
void CD2DRendererPDF::CopyPaints(const PaintParams& fill, const PaintParams& stroke) {
  PDFGraphicsState& current = *m_states.current;
  current.fill.SetColorSpace(fill.colorSpace);
  current.fill.color = fill.color;
  current.strokePaint.SetColorSpace(stroke.colorSpace);
  current.strokePaint.color = stroke.color;
}

PDF::IResources* CD2DRendererPDF::CurrentResources() {
  // Content without resources of its own falls back to those of the page.
  if (!m_contexts.empty() && m_contexts.back()->resources) return m_contexts.back()->resources;
  if (m_pageResources) return m_pageResources;
  ThrowEngineError(ErrorInvalidFormat);
}

PDF::IObject* CD2DRendererPDF::LookupResource(int32_t kind, const PDF::COperandText& name) {
  // Resources are resolved before the name is tested, so their absence throws even for an operand
  // without bytes, which otherwise gives null.
  PDF::IResources* resources = CurrentResources();
  if (!name.bytes) return nullptr;
  return resources->GetResource(kind, std::string_view(name.bytes, name.length));
}

bool CD2DRendererPDF::IsContentVisible(PDF::IObject* optionalContent) {
  // Without a document (content drawn on its own) every group is visible.
  return !m_document || PDF::IsOptionalContentVisible(m_document, optionalContent);
}

}  // namespace TQ::Graphics
