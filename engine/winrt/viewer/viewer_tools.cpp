/*
 * Wraps an engine tool state in the runtime face of its kind and forwards the face's calls to the
 * engine. WrapTool builds a CToolHold, which pins the tool and notes its viewer generations, then
 * picks the face by tool mode and confirms through WrapKind that the state has the matching engine
 * interface. The kind classes reach the engine tool through Tool<I>() and convert rectangles,
 * points, colours and annotations on the way in and out. Tracker styles and text editors are
 * wrapped only after the hold has been checked again.
 */
#include "engine/winrt/viewer/viewer_tools.h"
#include "engine/winrt/xhtml/rich_text_impl.h"

#include <utility>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/ink/ink_image.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tool_annot.h"
#include "engine/viewer/tools/tool_cropper.h"
#include "engine/viewer/tools/tool_eraser.h"
#include "engine/viewer/tools/tool_free_text.h"
#include "engine/viewer/tools/tool_ink.h"
#include "engine/viewer/tools/tool_lens.h"
#include "engine/viewer/tools/tool_page_content.h"
#include "engine/viewer/tools/tool_rect_mark.h"
#include "engine/viewer/tools/tool_shape.h"
#include "engine/viewer/tools/tool_snapshot.h"
#include "engine/viewer/tools/tool_stylus.h"
#include "engine/viewer/tools/tool_text_box.h"
#include "engine/viewer/tools/tool_text_select.h"
#include "engine/viewer/tools/tool_tracker.h"
#include "engine/viewer/tools/tracker_style.h"
#include "engine/viewer/viewer.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "engine/winrt/app/color_values.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/graphics/ink_image_impl.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/viewer/rich_text_editor.h"
#include "engine/winrt/viewer/tracker_style.h"
#include "engine/xhtml/richtext/xhtml_text_box.h"
#include "tq/uwp/pdf/free_text.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/ink.h"
#include "tq/uwp/viewer/tool_annot.h"
#include "tq/uwp/viewer/tool_cropper.h"
#include "tq/uwp/viewer/tool_eraser.h"
#include "tq/uwp/viewer/tool_free_text.h"
#include "tq/uwp/viewer/tool_ink.h"
#include "tq/uwp/viewer/tool_lens.h"
#include "tq/uwp/viewer/tool_page_content.h"
#include "tq/uwp/viewer/tool_rect_mark.h"
#include "tq/uwp/viewer/tool_shape.h"
#include "tq/uwp/viewer/tool_snapshot.h"
#include "tq/uwp/viewer/tool_state.h"
#include "tq/uwp/viewer/tool_stylus.h"
#include "tq/uwp/viewer/tool_text_box.h"
#include "tq/uwp/viewer/tool_text_select.h"
#include "tq/uwp/viewer/tool_tracker.h"

namespace TQ::UWP::Viewer {

namespace E = TQ::Viewer;
using Graphics::FromEngine;
using Graphics::ToEngine;
using Platform::CRuntimePtr;
using Platform::IRuntimeObject;

namespace {

// The standard COM E_NOINTERFACE code, raised when an annotation exists but is of another kind
// than the caller's class.
constexpr Platform::HResult kNoInterface = static_cast<Platform::HResult>(0x80004002u);

// Builds the implementation object of T from the arguments and passes its ownership to the face
// that FromImpl returns, so face and implementation live and die together.
template <class T, class... A>
CRuntimePtr<T> Make(A&&... args) {
  return T::FromImpl(std::make_unique<typename T::Implementation>(std::forward<A>(args)...));
}

// Converts a face of one kind to the common tool interface. The parameter keeps its own reference
// until the returned pointer has been built, so the object cannot vanish between the two.
template <class T>
CRuntimePtr<IToolState> AsTool(CRuntimePtr<T> object) {
  return CRuntimePtr<IToolState>(object.Get());
}

// A tool's tracker style as the configuration's tracker-style class, which closes with the tool.
CRuntimePtr<IRuntimeObject> WrapTrackerStyle(const Impl::CToolHold& hold, E::ITrackerStyle* style) {
  // No style is an ordinary answer: null is returned before the hold is checked, so this path
  // raises nothing.
  if (!style) return nullptr;
  // A face made now takes the tool's generation now: a tool already replaced must not lend it.
  hold.Check();
  return Platform::NewRtObject<TrackerStyle>(hold.GetViewer(), TQ::Viewer::ViewerPart::Tool, hold.GetTool(),
                                             style);
}

// A tool's text editor as the in-page editor's runtime object; null for none. The object closes
// with the editor (deactivated, or its control losing the focus), the tool or the viewer.
CRuntimePtr<IRuntimeObject> WrapRichTextEditor(const Impl::CToolHold& hold, TQ::Viewer::ITextEditorView* editor) {
  // As with tracker styles, null comes back without a check, which lets an application poll for an
  // editor while none is open.
  if (!editor) return nullptr;
  // The editor pointer was fetched before this call, so the hold is checked once more before a new
  // object is tied to its viewer.
  hold.Check();
  return CRuntimePtr<IRuntimeObject>(RichTextEditor::Create(hold.GetViewer(), editor).Get());
}

// The classes of rich content, page-content entries, text boxes and ink images are declared but
// not built yet: an engine object raises not-implemented, none gives null.
template <class T = IRuntimeObject>
CRuntimePtr<T> NotYetWrapped(const void* engineObject) {
  // The pointer is only compared with null and never kept, so a caller may pass one taken from a
  // temporary smart pointer.
  if (engineObject) ThrowEngineError(ErrorNotImplemented);
  return nullptr;
}
// Objects of those classes stand for no engine object yet: only null can be passed.
void RequireNullArgument(const void* object) {
  if (object) ThrowEngineError(ErrorNotImplemented);
}

// The PDF document the tool's viewer shows, for the annotations it hands out (may be null).
ISmartPtr<TQ::IBaseDocument> ShownDocument(const Impl::CToolHold& hold) {
  // Each link from hold to viewer to viewable to document may be missing, and each gives null
  // instead of an error. A tool never attached to a viewer therefore still hands out annotations,
  // just without a document.
  E::IViewer* viewer = hold.GetViewer();
  if (!viewer) return nullptr;
  ISmartPtr<E::IViewableDocument> viewable = viewer->GetDocument();
  if (!viewable) return nullptr;
  // Adopt takes the returned pointer with the count it already carries, so that count is released
  // when the caller's ISmartPtr goes.
  return ISmartPtr<TQ::IBaseDocument>::Adopt(viewable->GetDocument());
}

// Gives null for no annotation, else the public object for it, made together with the PDF document
// on show.
CRuntimePtr<PDF::IAnnot> WrapToolAnnot(const Impl::CToolHold& hold, ISmartPtr<TQ::PDF::IAnnot> annot) {
  if (!annot) return nullptr;
  ISmartPtr<TQ::IBaseDocument> shown = ShownDocument(hold);
  // The cast gives null both for no document and for one that is not a CDoc. The local shown keeps
  // the document counted until WrapAnnot has returned.
  return PDF::WrapAnnot(std::move(annot), dynamic_cast<TQ::PDF::CDoc*>(shown.Get()));
}

// The public annotation of kind class T, or the no-interface error for one of another kind.
template <class T>
CRuntimePtr<T> WrapToolAnnotAs(const Impl::CToolHold& hold, ISmartPtr<TQ::PDF::IAnnot> annot) {
  // The kind is decided on the public wrapper and not on the engine annotation, so the result
  // follows the class WrapAnnot chose.
  CRuntimePtr<PDF::IAnnot> wrapped = WrapToolAnnot(hold, std::move(annot));
  // Null means the tool has no annotation and is passed on as null; only an existing annotation of
  // the wrong kind raises below.
  if (!wrapped) return nullptr;
  auto* typed = dynamic_cast<T*>(wrapped.Get());
  if (!typed) Platform::ThrowRuntimeError(kNoInterface);
  // The typed pointer is taken into its own reference while wrapped still holds the object.
  return CRuntimePtr<T>(typed);
}

// Takes the base IRuntimeObject so that Ink and FreeText arguments share it. Null stays null and
// is left for the engine setter to interpret.
TQ::PDF::IAnnot* UnwrapToolAnnot(IRuntimeObject* annot) { return annot ? PDF::UnwrapAnnot(annot) : nullptr; }

// Casts without a range test, so the engine sees -1 as 4294967295 and the answer to an index out
// of range is the engine's.
uint32_t Index(int32_t index) { return static_cast<uint32_t>(index); }

}  // namespace

namespace Impl {

// The state of a mode without a tool, kept by the face: the mode, state 1, and the page last
// set (-1 at first).
class CToolStateOwn final : public E::IToolState {
 public:
  // Only the mode number is copied from the engine state, so this object stays usable after that
  // state has been destroyed.
  explicit CToolStateOwn(uint32_t mode) : m_mode(mode) {}
  uint32_t GetToolMode() override { return m_mode; }
  uint32_t GetState() override { return E::kToolStateCreated; }
  int32_t GetPage() override { return m_page; }
  // The page is remembered here alone and reaches no engine object. Copies of a hold share this
  // object, so a page set through one copy is read back through the others.
  void SetPage(int32_t page) override { m_page = page; }
  // There is no tool for the flags to act on: the setters drop their value, so setting true and
  // reading back still gives false. The same holds for the shift and auto-scroll flags below.
  bool GetCtrlFlag() override { return false; }
  void SetCtrlFlag(bool) override {}
  bool GetShiftFlag() override { return false; }
  void SetShiftFlag(bool) override {}
  bool GetAutoScroll() override { return false; }
  void SetAutoScroll(bool) override {}
  void Reset() override {}
  uint32_t GetCursor(int32_t, int32_t) override { return 0; }

 private:
  uint32_t m_mode;
  int32_t m_page = -1;
};

CToolHold::CToolHold() noexcept = default;
// Copying member by member is right because m_state points into what m_tool or m_own keeps alive,
// and the copy takes its own share of both along with the raw pointer.
CToolHold::CToolHold(const CToolHold&) noexcept = default;
CToolHold& CToolHold::operator=(const CToolHold&) noexcept = default;
CToolHold::~CToolHold() = default;

// Sorts the state into one of three outcomes: null leaves the hold empty, a real tool is counted
// and used directly, and any other state is replaced by a CToolStateOwn.
CToolHold::CToolHold(E::IToolState* state) {
  if (!state) return;
  if (auto* tool = dynamic_cast<E::ITool*>(state)) {
    // The generations are read at this moment, so the hold stands for the tool that is current
    // now. A tool set later in the same viewer makes this hold stale.
    m_part = CViewerPartRef(tool->GetViewer(), E::ViewerPart::Tool);
    // This count keeps the tool object alive, which is what makes the raw m_state pointer below
    // valid for the life of the hold.
    m_tool = ISmartPtr<E::ITool>(tool);
    m_state = state;
    return;
  }
  // The state of a mode without a tool lives only as long as the event that carries it.
  auto* none = dynamic_cast<E::CNoToolState*>(state);
  // Only a CNoToolState can name its viewer here. For any other state the part reference has no
  // viewer, and Check then has no generations to compare.
  m_part = CViewerPartRef(none ? none->GetViewer() : nullptr, E::ViewerPart::Tool);
  // Shared ownership lets each copy of the hold refer to the same replacement state. The incoming
  // state is not kept, because it may be gone once the event returns.
  m_own = std::make_shared<CToolStateOwn>(state->GetToolMode());
  m_state = m_own.get();
}

// Raises in two cases: there is no state at all, or there is a viewer whose generations have moved
// on. GetViewer() has to be tested first, since IsCurrent() is false for a reference without a
// viewer and would close every unattached tool.
void CToolHold::Check() const {
  // A tool that was never attached to a viewer is held by its count alone.
  if (!m_state || (GetViewer() && !m_part.IsCurrent())) Platform::ThrowRuntimeError(Platform::kObjectClosed);
}

void CToolHold::ThrowKindMismatch() { ThrowEngineError(ErrorInvalidUse); }

// For a mode without a tool these calls end in CToolStateOwn: the mode is the one copied from the
// event, the activity is kToolStateCreated, and the page is -1 until SetPage changes it.
int32_t CToolState::GetMode() { return static_cast<int32_t>(m_hold.State()->GetToolMode()); }
int32_t CToolState::GetActivity() { return static_cast<int32_t>(m_hold.State()->GetState()); }
int32_t CToolState::GetPage() { return m_hold.State()->GetPage(); }
void CToolState::SetPage(int32_t page) { m_hold.State()->SetPage(page); }
bool CToolState::GetStickyControl() { return m_hold.State()->GetCtrlFlag(); }
void CToolState::SetStickyControl(bool on) { m_hold.State()->SetCtrlFlag(on); }
bool CToolState::GetStickyShift() { return m_hold.State()->GetShiftFlag(); }
void CToolState::SetStickyShift(bool on) { m_hold.State()->SetShiftFlag(on); }
// StateFlag3 is the engine's auto-scroll switch. Without a tool it reads false whatever was set.
bool CToolState::GetStateFlag3() { return m_hold.State()->GetAutoScroll(); }
void CToolState::SetStateFlag3(bool on) { m_hold.State()->SetAutoScroll(on); }
void CToolState::Reset() { m_hold.State()->Reset(); }
int32_t CToolState::GetCursor(int32_t x, int32_t y) {
  return static_cast<int32_t>(m_hold.State()->GetCursor(x, y));
}

// Keeps one copy of the hold and gives another to an inner face of the more general kind. Both
// copies carry the same generations, so the outer and inner faces go stale at the same moment.
template <class Inner>
TToolKind<Inner>::TToolKind(const CToolHold& hold)
    : m_hold(hold), m_inner(Inner::FromImpl(std::make_unique<typename Inner::Implementation>(hold))) {}
template <class Inner>
TToolKind<Inner>::~TToolKind() = default;

// The template's bodies are in this source file, so other sources can link only against the
// instantiations named here. A tool kind built over a third inner face needs its own line.
template class TToolKind<ToolState>;
// Used by ToolSnapshot, whose inner face is a ToolCropper.
template class TToolKind<ToolCropper>;

// ToolAnnot.
CRuntimePtr<IRuntimeObject> CToolAnnot::GetTrackerStyle() {
  // The other kinds follow this pattern too: the engine's style is fetched through the kind's
  // interface, then wrapped against the same hold, with null when the tool has none.
  return WrapTrackerStyle(GetAnchor(), Tool<E::IToolAnnot>()->GetTracker());
}
bool CToolAnnot::GetMultiSelect() { return Tool<E::IToolAnnot>()->GetMultiSelect(); }
void CToolAnnot::SetMultiSelect(bool on) { Tool<E::IToolAnnot>()->SetMultiSelect(on); }
// The bit mask is passed through unchanged in both directions, with no test for unknown bits.
uint32_t CToolAnnot::GetAnnotTypes() { return Tool<E::IToolAnnot>()->GetKindMask(); }
void CToolAnnot::SetAnnotTypes(uint32_t mask) { Tool<E::IToolAnnot>()->SetKindMask(mask); }
int32_t CToolAnnot::GetSelectedCount() {
  return static_cast<int32_t>(Tool<E::IToolAnnot>()->GetSelectedCount());
}
CRuntimePtr<PDF::IAnnot> CToolAnnot::GetSelected(int32_t index) {
  // Returns null when the engine has no annotation for the index.
  return WrapToolAnnot(GetAnchor(), Tool<E::IToolAnnot>()->GetSelected(Index(index)));
}
int32_t CToolAnnot::GetSelectedState(int32_t index) {
  return Tool<E::IToolAnnot>()->GetChangeMark(Index(index));
}
int32_t CToolAnnot::GetFocusIndex() { return Tool<E::IToolAnnot>()->GetCurrentIndex(); }
void CToolAnnot::Select(PDF::IAnnot* annot) {
  // Null is allowed and reaches the engine as null; UnwrapAnnot is called only for a real object.
  Tool<E::IToolAnnot>()->SelectAnnotation(annot ? PDF::UnwrapAnnot(annot) : nullptr);
}
void CToolAnnot::Deselect(PDF::IAnnot* annot) {
  Tool<E::IToolAnnot>()->DeselectAnnotation(annot ? PDF::UnwrapAnnot(annot) : nullptr);
}
Graphics::tq_quad CToolAnnot::GetSelectionQuad() {
  return FromEngine(Tool<E::IToolAnnot>()->GetSelectionQuad());
}
Graphics::tq_matrix CToolAnnot::GetSelectionMatrix() {
  // The matrix is the transform still pending on the selection, as the engine reports it at the
  // time of the call.
  return FromEngine(Tool<E::IToolAnnot>()->GetPendingTransform());
}

// ToolCropper and ToolSnapshot.
CRuntimePtr<IRuntimeObject> CToolCropper::GetTrackerStyle() {
  return WrapTrackerStyle(GetAnchor(), Tool<E::IToolCropper>()->GetTracker());
}
Graphics::tq_rect CToolCropper::GetCropRect() { return FromEngine(Tool<E::IToolCropper>()->GetCropRect()); }
void CToolCropper::SetCropRect(const Graphics::tq_rect& rect) {
  const TQ::tq_rect value = ToEngine(rect);
  Tool<E::IToolCropper>()->SetCropRect(value);
}

// The cropping members go through the inner ToolCropper face, so a snapshot tool has to offer
// IToolCropper as well as IToolSnapshot. Only the image below is asked of the snapshot interface
// itself.
CRuntimePtr<IRuntimeObject> CToolSnapshot::GetTrackerStyle() { return GetInner()->GetTrackerStyle(); }
Graphics::tq_rect CToolSnapshot::GetCropRect() { return GetInner()->GetCropRect(); }
void CToolSnapshot::SetCropRect(const Graphics::tq_rect& rect) { GetInner()->SetCropRect(rect); }
CRuntimePtr<Graphics::BitmapData> CToolSnapshot::GetSnapshotImage() {
  // Nothing is cached here: each call asks the engine for a bitmap again, so callers should keep
  // the result instead of reading it repeatedly.
  return Graphics::WrapBitmap(Tool<E::IToolSnapshot>()->CreateBitmap());
}

// ToolEraser.
CRuntimePtr<IRuntimeObject> CToolEraser::GetTrackerStyle() {
  return WrapTrackerStyle(GetAnchor(), Tool<E::IToolEraser>()->GetEraserFrameStyle());
}
// EraserFlag is the engine's switch for showing the eraser's frame, the same frame whose style
// GetTrackerStyle returns.
bool CToolEraser::GetEraserFlag() { return Tool<E::IToolEraser>()->GetShowFrame(); }
void CToolEraser::SetEraserFlag(bool on) { Tool<E::IToolEraser>()->SetShowFrame(on); }
double CToolEraser::GetEraserWidth() { return Tool<E::IToolEraser>()->GetEraserSize(); }
void CToolEraser::SetEraserWidth(double width) { Tool<E::IToolEraser>()->SetEraserSize(width); }
int32_t CToolEraser::GetInkCount() {
  return static_cast<int32_t>(Tool<E::IToolEraser>()->GetEraseAnnotCount());
}
CRuntimePtr<PDF::Ink> CToolEraser::GetInk(int32_t index) {
  // A missing annotation gives null, while one whose public object is not an Ink raises the
  // no-interface error.
  return WrapToolAnnotAs<PDF::Ink>(GetAnchor(), Tool<E::IToolEraser>()->GetEraseAnnot(Index(index)));
}
void CToolEraser::AddInk(PDF::Ink* ink) { Tool<E::IToolEraser>()->AddInkAnnotation(UnwrapToolAnnot(ink)); }
Graphics::tq_point CToolEraser::GetPointerPoint() {
  return FromEngine(Tool<E::IToolEraser>()->GetLastPoint());
}

// ToolFreeText.
CRuntimePtr<PDF::FreeText> CToolFreeText::GetFreeText() {
  return WrapToolAnnotAs<PDF::FreeText>(GetAnchor(), Tool<E::IToolFreeText>()->GetAnnot());
}
void CToolFreeText::SetFreeText(PDF::FreeText* annot) {
  Tool<E::IToolFreeText>()->SetAnnot(UnwrapToolAnnot(annot));
}
CRuntimePtr<IRuntimeObject> CToolFreeText::GetTrackerStyle() {
  return WrapTrackerStyle(GetAnchor(), Tool<E::IToolFreeText>()->GetTrackerStyle());
}
Graphics::tq_point CToolFreeText::GetPointerPoint() {
  // This is the engine's press point. ToolEraser, ToolInk and ToolStylus return the last point
  // under the same name, and ToolShape the current one, so the value does not mean the same for
  // each kind.
  return FromEngine(Tool<E::IToolFreeText>()->GetPressPoint());
}
CRuntimePtr<IRuntimeObject> CToolFreeText::GetEditor() {
  return WrapRichTextEditor(GetAnchor(), Tool<E::IToolFreeText>()->GetEditor());
}
// CreateNew maps to the engine's permission to create, as MarkFlag does for ToolRectMark.
bool CToolFreeText::GetCreateNew() { return Tool<E::IToolFreeText>()->GetAllowCreate(); }
void CToolFreeText::SetCreateNew(bool on) { Tool<E::IToolFreeText>()->SetAllowCreate(on); }
bool CToolFreeText::GetCreateByDrag() { return Tool<E::IToolFreeText>()->GetCalloutMode(); }
void CToolFreeText::SetCreateByDrag(bool on) { Tool<E::IToolFreeText>()->SetCalloutMode(on); }

// ToolInk.
CRuntimePtr<IRuntimeObject> CToolInk::GetTrackerStyle() {
  return WrapTrackerStyle(GetAnchor(), Tool<E::IToolInk>()->GetFrameStyle());
}
// InkFlag shows or hides the tool's frame and does not touch the ink annotation.
bool CToolInk::GetInkFlag() { return Tool<E::IToolInk>()->GetShowFrame(); }
void CToolInk::SetInkFlag(bool on) { Tool<E::IToolInk>()->SetShowFrame(on); }
CRuntimePtr<PDF::Ink> CToolInk::GetInk() {
  // Null until the engine tool has an ink annotation; the kind check is the one in
  // WrapToolAnnotAs.
  return WrapToolAnnotAs<PDF::Ink>(GetAnchor(), Tool<E::IToolInk>()->GetInkAnnot());
}
void CToolInk::SetInk(PDF::Ink* ink) { Tool<E::IToolInk>()->SetInkAnnot(UnwrapToolAnnot(ink)); }
double CToolInk::GetAveragePressure() { return Tool<E::IToolInk>()->GetAveragePressure(); }
int32_t CToolInk::GetInkPercent() { return static_cast<int32_t>(Tool<E::IToolInk>()->GetPressureWidth()); }
void CToolInk::SetInkPercent(int32_t percent) {
  Tool<E::IToolInk>()->SetPressureWidth(static_cast<uint32_t>(percent));
}
Graphics::tq_point CToolInk::GetPointerPoint() { return FromEngine(Tool<E::IToolInk>()->GetLastPoint()); }

// ToolLens.
CRuntimePtr<IRuntimeObject> CToolLens::GetTrackerStyle() {
  return WrapTrackerStyle(GetAnchor(), Tool<E::IToolLens>()->GetTrackerStyle());
}
double CToolLens::GetMagnification() { return Tool<E::IToolLens>()->GetZoom(); }
void CToolLens::SetMagnification(double value) {
  const double zoom = value;
  Tool<E::IToolLens>()->SetZoom(zoom);
}
void CToolLens::SetLensSize(uint32_t width, uint32_t height) {
  Tool<E::IToolLens>()->SetLensSize(width, height);
}
void CToolLens::SetLensRect(const Graphics::tq_rect& rect) {
  // Only the centre of the rectangle is used: x 10, y 20, width 100 and height 60 put the lens at
  // (60, 50). The size is set separately through SetLensSize.
  TQ::tq_point centre{};
  centre.x = rect.x + rect.width / 2;
  centre.y = rect.y + rect.height / 2;
  Tool<E::IToolLens>()->SetCentre(centre);
}
// Read back from the engine, so after SetLensRect the width and height are those of the lens and
// not of the rectangle passed in.
Graphics::tq_rect CToolLens::GetLensRect() { return FromEngine(Tool<E::IToolLens>()->GetRect()); }
CRuntimePtr<Graphics::BitmapData> CToolLens::GetLensImage() {
  return Graphics::WrapBitmap(Tool<E::IToolLens>()->CreateLensBitmap());
}

// ToolPageContent.
CRuntimePtr<IRuntimeObject> CToolPageContent::GetTrackerStyle() {
  return WrapTrackerStyle(GetAnchor(), Tool<E::IToolPageContent>()->GetTracker());
}
CRuntimePtr<Content::RichContent> CToolPageContent::GetRichContent() {
  // The local pointer keeps the content counted while it is converted and handed to
  // MakeRichContent.
  ISmartPtr<::TQ::Content::IRichContent> content = Tool<E::IToolPageContent>()->GetPageContent();
  // The static cast is not checked at run time and rests on the engine's page content implementing
  // IRichContentEx. A null content stays null through the cast.
  return Content::MakeRichContent(
      ISmartPtr<::TQ::Content::IRichContentEx>(static_cast<::TQ::Content::IRichContentEx*>(content.Get())));
}
CRuntimePtr<IRuntimeObject> CToolPageContent::GetEditor() {
  return WrapRichTextEditor(GetAnchor(), Tool<E::IToolPageContent>()->GetTextEditor());
}
int32_t CToolPageContent::GetEditFlags() {
  // The casts between signed and unsigned keep the bit pattern, so a flag in the top bit survives
  // the round trip: 0x80000000 is seen by the application as -2147483648. GetContentOption works
  // the same way.
  return static_cast<int32_t>(Tool<E::IToolPageContent>()->GetOptions());
}
void CToolPageContent::SetEditFlags(int32_t flags) {
  Tool<E::IToolPageContent>()->SetOptions(static_cast<uint32_t>(flags));
}
// ContentFlag is the engine's multi-select switch.
bool CToolPageContent::GetContentFlag() { return Tool<E::IToolPageContent>()->IsMultiSelect(); }
void CToolPageContent::SetContentFlag(bool on) { Tool<E::IToolPageContent>()->SetMultiSelect(on); }
int32_t CToolPageContent::GetEditState() {
  // EditState carries the engine tool's mode number, which is separate from the tool mode WrapTool
  // switches on.
  return static_cast<int32_t>(Tool<E::IToolPageContent>()->GetMode());
}
void CToolPageContent::SetEditState(int32_t state) {
  Tool<E::IToolPageContent>()->SetMode(static_cast<uint32_t>(state));
}
int32_t CToolPageContent::GetContentOption() {
  return static_cast<int32_t>(Tool<E::IToolPageContent>()->GetContentFlags());
}
void CToolPageContent::SetContentOption(int32_t option) {
  Tool<E::IToolPageContent>()->SetContentFlags(static_cast<uint32_t>(option));
}
bool CToolPageContent::GetUndoEnabled() { return Tool<E::IToolPageContent>()->IsUndoEnabled(); }
void CToolPageContent::SetUndoEnabled(bool on) { Tool<E::IToolPageContent>()->SetUndoEnabled(on); }
Graphics::tq_point CToolPageContent::GetPointA() {
  // PointA is the engine's start point and PointB its current point.
  return FromEngine(Tool<E::IToolPageContent>()->GetStartPoint());
}
Graphics::tq_point CToolPageContent::GetPointB() {
  return FromEngine(Tool<E::IToolPageContent>()->GetCurrentPoint());
}
int32_t CToolPageContent::GetSelectedCount() {
  return static_cast<int32_t>(Tool<E::IToolPageContent>()->GetSelectedCount());
}
int32_t CToolPageContent::GetLastSelectedIndex() {
  return Tool<E::IToolPageContent>()->GetLastSelectedIndex();
}
CRuntimePtr<IRuntimeObject> CToolPageContent::GetSelected(int32_t index) {
  // Gives null when the engine has no entry for the index and raises not-implemented when it has
  // one, so the count can be read but the entries cannot.
  return NotYetWrapped(Tool<E::IToolPageContent>()->GetSelected(Index(index)).Get());
}
void CToolPageContent::SelectObject(IRuntimeObject* object, int32_t select, int32_t makeLast) {
  // Fetched before the argument is looked at, so an error from Tool takes precedence over the
  // not-implemented one.
  E::IToolPageContent* tool = Tool<E::IToolPageContent>();
  RequireNullArgument(object);
  // The object is known to be null by now, so null is what the engine gets. Any non-zero integer
  // counts as true for the two switches.
  tool->SelectObject(nullptr, select != 0, makeLast != 0);
}
// The second argument has no effect. The engine's yes or no becomes 1 or 0.
int32_t CToolPageContent::TrimSelection(int32_t keepLast, int32_t) {
  return Tool<E::IToolPageContent>()->ClearSelection(keepLast != 0) ? 1 : 0;
}
void CToolPageContent::Refresh(int32_t flags) {
  Tool<E::IToolPageContent>()->Refresh(static_cast<uint32_t>(flags));
}
Graphics::tq_rect CToolPageContent::GetBoundsRect() {
  return FromEngine(Tool<E::IToolPageContent>()->GetContentBox());
}

// ToolRectMark.
CRuntimePtr<IRuntimeObject> CToolRectMark::GetTrackerStyle() {
  return WrapTrackerStyle(GetAnchor(), Tool<E::IToolRectMark>()->GetTrackerStyle());
}
bool CToolRectMark::GetMarkFlag() { return Tool<E::IToolRectMark>()->GetAllowCreate(); }
void CToolRectMark::SetMarkFlag(bool on) { Tool<E::IToolRectMark>()->SetAllowCreate(on); }
int32_t CToolRectMark::GetRectCount() { return static_cast<int32_t>(Tool<E::IToolRectMark>()->GetCount()); }
int32_t CToolRectMark::GetActiveRect() { return Tool<E::IToolRectMark>()->GetSelected(); }
// The index stays signed here, unlike in GetRect and RemoveRect, so a negative value reaches the
// engine as a negative number.
void CToolRectMark::SetActiveRect(int32_t index) { Tool<E::IToolRectMark>()->SetSelected(index); }
void CToolRectMark::SetMarkImage(Graphics::BitmapData* image) {
  // Fetched first, so an error from Tool is raised before the image is unwrapped.
  E::IToolRectMark* tool = Tool<E::IToolRectMark>();
  // Held for the call: the engine takes its own count when it keeps the image.
  ISmartPtr<TQ::Graphics::IBitmapDataEx> bitmap(image ? Graphics::EngineBitmapOf(image) : nullptr);
  // A null image is passed on as null.
  tool->SetImage(bitmap.Get());
}
Graphics::tq_rect CToolRectMark::GetRect(int32_t index) {
  // The index is cast without a test, so the engine decides what one past the count gives.
  return FromEngine(Tool<E::IToolRectMark>()->GetRect(Index(index)));
}
void CToolRectMark::AddRect(const Graphics::tq_rect& rect) {
  const TQ::tq_rect value = ToEngine(rect);
  Tool<E::IToolRectMark>()->AddRect(value);
}
void CToolRectMark::RemoveRect(int32_t index) { Tool<E::IToolRectMark>()->RemoveRect(Index(index)); }
void CToolRectMark::ClearRects() { Tool<E::IToolRectMark>()->ClearMarks(); }

// ToolShape.
CRuntimePtr<IRuntimeObject> CToolShape::GetTrackerStyle() {
  return WrapTrackerStyle(GetAnchor(), Tool<E::IToolShape>()->GetTrackerStyle());
}
CRuntimePtr<PDF::IAnnot> CToolShape::GetAnnot() {
  // Typed only as IAnnot, because a shape tool's annotation is not narrowed to one class here; no
  // kind error can arise as it can for ToolInk.
  return WrapToolAnnot(GetAnchor(), Tool<E::IToolShape>()->GetAnnot());
}
void CToolShape::SetAnnot(PDF::IAnnot* annot) {
  // Null is handed to the engine as null and does not raise here.
  Tool<E::IToolShape>()->SetAnnot(annot ? PDF::UnwrapAnnot(annot) : nullptr);
}
bool CToolShape::StartShape(int32_t) { return Tool<E::IToolShape>()->FinishShape(); }
Graphics::tq_point CToolShape::GetPointerPoint() {
  return FromEngine(Tool<E::IToolShape>()->GetCurrentPoint());
}

// ToolStylus.
CRuntimePtr<Graphics::InkImage> CToolStylus::GetInkImage() {
  return Graphics::WrapInkImage(Tool<E::IToolStylus>()->GetInkImage());
}
Graphics::tq_rect CToolStylus::GetInkBounds() { return FromEngine(Tool<E::IToolStylus>()->GetInkBounds()); }
void CToolStylus::SetInkBounds(const Graphics::tq_rect& bounds) {
  const TQ::tq_rect value = ToEngine(bounds);
  Tool<E::IToolStylus>()->SetInkBounds(value);
}
CRuntimePtr<IRuntimeObject> CToolStylus::GetTrackerStyle() {
  return WrapTrackerStyle(GetAnchor(), Tool<E::IToolStylus>()->GetTracker());
}
Graphics::tq_point CToolStylus::GetPointerPoint() {
  return FromEngine(Tool<E::IToolStylus>()->GetLastPoint());
}
// StylusMode carries the engine's base width. StylusFlag below is the eraser switch and StylusSize
// the eraser's size, so neither of them changes the base width.
int32_t CToolStylus::GetStylusMode() { return static_cast<int32_t>(Tool<E::IToolStylus>()->GetBaseWidth()); }
void CToolStylus::SetStylusMode(int32_t mode) {
  Tool<E::IToolStylus>()->SetBaseWidth(static_cast<uint32_t>(mode));
}
bool CToolStylus::GetStylusFlag() { return Tool<E::IToolStylus>()->IsEraser(); }
void CToolStylus::SetStylusFlag(bool on) { Tool<E::IToolStylus>()->SetEraser(on); }
double CToolStylus::GetStylusSize() { return Tool<E::IToolStylus>()->GetEraserSize(); }
void CToolStylus::SetStylusSize(double size) { Tool<E::IToolStylus>()->SetEraserSize(size); }

// ToolTextBox.
CRuntimePtr<IRuntimeObject> CToolTextBox::GetTrackerStyle() {
  return WrapTrackerStyle(GetAnchor(), Tool<E::IToolTextBox>()->GetTracker());
}
// BoxFlag is creation by dragging, BoxOption1 whether the text can be edited, and BoxOption2 its
// word wrap.
bool CToolTextBox::GetBoxFlag() { return Tool<E::IToolTextBox>()->IsCreateByDrag(); }
void CToolTextBox::SetBoxFlag(bool on) { Tool<E::IToolTextBox>()->SetCreateByDrag(on); }
bool CToolTextBox::GetBoxOption1() { return Tool<E::IToolTextBox>()->IsTextEditable(); }
void CToolTextBox::SetBoxOption1(bool on) { Tool<E::IToolTextBox>()->SetTextEditable(on); }
bool CToolTextBox::GetBoxOption2() { return Tool<E::IToolTextBox>()->GetTextWordWrap(); }
void CToolTextBox::SetBoxOption2(bool on) { Tool<E::IToolTextBox>()->SetTextWordWrap(on); }
CRuntimePtr<XHTML::TextBox> CToolTextBox::GetTextBox() {
  return XHTML::WrapTextBox(Tool<E::IToolTextBox>()->GetTextObject());
}
void CToolTextBox::SetTextBox(XHTML::TextBox* box) {
  Tool<E::IToolTextBox>()->SetTextObject(XHTML::UnwrapTextBox(box));
}
CRuntimePtr<IRuntimeObject> CToolTextBox::GetEditor() {
  // The editor object may be null, and it closes on its own when editing ends, so it should be
  // fetched anew for each editing session.
  return WrapRichTextEditor(GetAnchor(), Tool<E::IToolTextBox>()->GetTextEditor());
}
Graphics::tq_rect CToolTextBox::GetBoxRect() { return FromEngine(Tool<E::IToolTextBox>()->GetBoxRect()); }
void CToolTextBox::SetBoxRect(const Graphics::tq_rect& rect) {
  const TQ::tq_rect value = ToEngine(rect);
  Tool<E::IToolTextBox>()->SetBoxRect(value);
}
void CToolTextBox::Redraw() { Tool<E::IToolTextBox>()->Redraw(); }

// ToolTextSelect.
void CToolTextSelect::SetPage(int32_t) {
  // Called only for the errors it raises: a hold that fails there reports its own error, and
  // otherwise the page is refused as an invalid use. The argument is never read, and the page can
  // still be read.
  Tool<E::IToolTextSelect>();
  ThrowEngineError(ErrorInvalidUse);
}
// SelectFlag1 treats a double tap as touch and SelectFlag2 is word mode; both are plain engine
// switches.
bool CToolTextSelect::GetSelectFlag1() { return Tool<E::IToolTextSelect>()->GetDoubleTapAsTouch(); }
void CToolTextSelect::SetSelectFlag1(bool on) { Tool<E::IToolTextSelect>()->SetDoubleTapAsTouch(on); }
bool CToolTextSelect::GetSelectFlag2() { return Tool<E::IToolTextSelect>()->GetWordMode(); }
void CToolTextSelect::SetSelectFlag2(bool on) { Tool<E::IToolTextSelect>()->SetWordMode(on); }
int32_t CToolTextSelect::GetSelectOption() {
  return static_cast<int32_t>(Tool<E::IToolTextSelect>()->GetTextOptions());
}
void CToolTextSelect::SetSelectOption(int32_t option) {
  Tool<E::IToolTextSelect>()->SetTextOptions(static_cast<uint32_t>(option));
}
Platform::HString CToolTextSelect::GetSelectedText() {
  return Helpers::PlatformStringFromStr(Tool<E::IToolTextSelect>()->GetSelectedText());
}
CRuntimePtr<Graphics::Region> CToolTextSelect::GetSelectionRegion() {
  // The extended region is held in this local while a second counted pointer to its base interface
  // is built for WrapRegion.
  ISmartPtr<TQ::Graphics::IRegionEx> region = Tool<E::IToolTextSelect>()->GetSelectionRegion();
  return Graphics::WrapRegion(ISmartPtr<TQ::Graphics::IRegion>(region.Get()));
}
// Returns the engine's test of whether the point lies right of a word's middle; it says nothing
// about a line's position.
bool CToolTextSelect::GetSelectionLine() { return Tool<E::IToolTextSelect>()->IsPointRightOfWordMiddle(); }
Graphics::tq_point CToolTextSelect::GetPointerPoint() {
  return FromEngine(Tool<E::IToolTextSelect>()->GetPressPoint());
}

// ToolTracker.
void CToolTracker::SetPage(int32_t) {
  // As in ToolTextSelect, this call is made for its errors alone, and setting a page is then
  // refused in every case.
  Tool<E::IToolTracker>();
  ThrowEngineError(ErrorInvalidUse);
}
int32_t CToolTracker::GetMarkerKind() { return Tool<E::IToolTracker>()->GetShapeKind(); }
void CToolTracker::SetMarkerKind(int32_t kind) { Tool<E::IToolTracker>()->SetShapeKind(kind); }
double CToolTracker::GetLineWidth() { return Tool<E::IToolTracker>()->GetLineWidth(); }
void CToolTracker::SetLineWidth(double width) { Tool<E::IToolTracker>()->SetLineWidth(width); }
double CToolTracker::GetMarkerSize() { return Tool<E::IToolTracker>()->GetMarkerSize(); }
void CToolTracker::SetMarkerSize(double size) { Tool<E::IToolTracker>()->SetMarkerSize(size); }
CRuntimePtr<tq_color_i_rgb> CToolTracker::GetColor() {
  // The engine fills this record through the pointer in whatever model it stores, and the
  // conversion writes to a second record so that source and target do not overlap.
  ColorRecord stored{};
  Tool<E::IToolTracker>()->GetColor(&stored);
  // Whatever model the engine holds, the application reads 8-bit RGB.
  ColorRecord rgb{};
  ColorToRGBBytes(rgb, &stored);
  return tq_color_i_rgb::Create(rgb.data[0], rgb.data[1], rgb.data[2]);
}
void CToolTracker::SetColor(tq_color_i_rgb* colour) {
  // The tool is fetched before the null test, so an error from Tool comes ahead of
  // ErrorInvalidParam. ViewerThumbs::SetMarkColor tests in the opposite order.
  E::IToolTracker* tool = Tool<E::IToolTracker>();
  if (!colour) ThrowEngineError(ErrorInvalidParam);
  ColorRecord record{};
  // The tag declares 8-bit RGB, the layout of the three components that follow: red 255, green 128
  // and blue 0 are stored as data 255, 128, 0. The rest of the record stays zero.
  record.tag = ColorTagRGB8;
  record.data[0] = colour->GetR();
  record.data[1] = colour->GetG();
  record.data[2] = colour->GetB();
  tool->SetColor(&record);
}
Graphics::tq_point CToolTracker::GetStartPoint() {
  return FromEngine(Tool<E::IToolTracker>()->GetStartPoint());
}
Graphics::tq_point CToolTracker::GetEndPoint() { return FromEngine(Tool<E::IToolTracker>()->GetEndPoint()); }

// Defines one function per kind that returns a face made over an empty hold, with no tool behind
// it. The Viewer:: qualifier picks the runtime class, as the functions themselves sit in Impl.
#define TQ_TOOL_SAMPLE(Name)                                                   \
  CRuntimePtr<IRuntimeObject> Sample##Name() {                                 \
    return CRuntimePtr<IRuntimeObject>(Make<Viewer::Name>(CToolHold()).Get()); \
  }
// One line per face class, the plain ToolState included. A new kind needs a line here as well as a
// case in WrapTool.
TQ_TOOL_SAMPLE(ToolState)
TQ_TOOL_SAMPLE(ToolAnnot)
TQ_TOOL_SAMPLE(ToolCropper)
TQ_TOOL_SAMPLE(ToolSnapshot)
TQ_TOOL_SAMPLE(ToolEraser)
TQ_TOOL_SAMPLE(ToolFreeText)
TQ_TOOL_SAMPLE(ToolInk)
TQ_TOOL_SAMPLE(ToolLens)
TQ_TOOL_SAMPLE(ToolPageContent)
TQ_TOOL_SAMPLE(ToolRectMark)
TQ_TOOL_SAMPLE(ToolShape)
TQ_TOOL_SAMPLE(ToolStylus)
TQ_TOOL_SAMPLE(ToolTextBox)
TQ_TOOL_SAMPLE(ToolTextSelect)
TQ_TOOL_SAMPLE(ToolTracker)
#undef TQ_TOOL_SAMPLE

}  // namespace Impl

// The face of kind T when the state has the engine interface I of that kind, else a plain one.
template <class T, class I>
CRuntimePtr<IToolState> WrapKind(E::IToolState* state, const Impl::CToolHold& hold) {
  // The cast is made on the hold's state and not on the incoming one. In a mode without a tool
  // that is a CToolStateOwn, which has no kind interface, so an event reporting tool_mode_ink with
  // no tool behind it gets a plain ToolState.
  if (!dynamic_cast<I*>(hold.State())) return AsTool(Make<ToolState>(hold));
  // The face copies the hold, so it keeps the tool counted after WrapTool has returned.
  return AsTool(Make<T>(hold));
}

CRuntimePtr<IToolState> WrapTool(E::IToolState* state) {
  if (!state) return nullptr;
  // Built before the switch so that the face and the interface test in WrapKind work from the same
  // state and generations.
  const Impl::CToolHold hold(state);
  // The mode number alone selects the kind. That matters for a snapshot tool, which offers the
  // cropper interface too and would pass a test for either.
  switch (state->GetToolMode()) {
    case E::tool_mode_tracker:
      return WrapKind<ToolTracker, E::IToolTracker>(state, hold);
    case E::tool_mode_cropper:
      return WrapKind<ToolCropper, E::IToolCropper>(state, hold);
    case E::tool_mode_rect_mark:
      return WrapKind<ToolRectMark, E::IToolRectMark>(state, hold);
    case E::tool_mode_select_text:
      return WrapKind<ToolTextSelect, E::IToolTextSelect>(state, hold);
    case E::tool_mode_snapshot:
      return WrapKind<ToolSnapshot, E::IToolSnapshot>(state, hold);
    case E::tool_mode_lens:
      return WrapKind<ToolLens, E::IToolLens>(state, hold);
    case E::tool_mode_text_box:
      return WrapKind<ToolTextBox, E::IToolTextBox>(state, hold);
    case E::tool_mode_stylus:
      return WrapKind<ToolStylus, E::IToolStylus>(state, hold);
    case E::tool_mode_page_content:
      return WrapKind<ToolPageContent, E::IToolPageContent>(state, hold);
    case E::tool_mode_annot:
      return WrapKind<ToolAnnot, E::IToolAnnot>(state, hold);
    case E::tool_mode_free_text:
      return WrapKind<ToolFreeText, E::IToolFreeText>(state, hold);
    case E::tool_mode_ink:
      return WrapKind<ToolInk, E::IToolInk>(state, hold);
    case E::tool_mode_eraser:
      return WrapKind<ToolEraser, E::IToolEraser>(state, hold);
    case E::tool_mode_shape:
      return WrapKind<ToolShape, E::IToolShape>(state, hold);
    default:
      // An unlisted mode is not an error: the application still gets the common state members
      // through a plain face.
      return AsTool(Make<ToolState>(hold));
  }
}

}  // namespace TQ::UWP::Viewer
