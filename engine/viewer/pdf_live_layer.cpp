/*
 * Keeps a list of the annotations on the visible pages, with their controls, and draws them over
 * the page in four ordered passes. The list is rebuilt when the visible pages change: entries of
 * pages gone from view are dropped, entries of pages still in view are kept with their controls,
 * and new ones are read from the document. Drawing runs through the list once per pass, and the
 * current entry comes after the others in each pass. The render flags are stored before a page
 * renderer is started, because the renderer reads them from the layer. Entry pointers handed out
 * point into the list's own storage, so they last only until the list next changes.
 */
#include "engine/viewer/pdf_live_layer.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/pdf/annot_renderer.h"
#include "engine/graphics/text_style.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "engine/security/signatures/signature.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/controls/control.h"
#include "engine/viewer/controls/control_kinds.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/livenotes/controller_dyn_notes.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {
namespace {

// Bits 2, 6 and 7, counted from 1, of the flags entry that PDF defines for annotations.
constexpr uint32_t kAnnotHidden = 0x2;
constexpr uint32_t kAnnotNoView = 0x20;
constexpr uint32_t kAnnotReadOnly = 0x40;
// The edit mode in which popups are edited and write their rectangle.
constexpr int32_t kEditModeFull = 3;
// Annotation kinds are bits, so one kind is compared with == and a set of kinds is tested with &.
// The text markup mask covers four neighbouring kinds, 0x100 to 0x800.
constexpr uint32_t kRedactKind = 0x2000000;
constexpr uint32_t kWidgetKind = 0x100000;
constexpr uint32_t kTextMarkupKinds = 0xF00;
// Signature status icons of the resource package's icon table.
constexpr int32_t kIconUnsigned = 21, kIconTimestamp = 22, kIconCertified = 23, kIconValidTimestamp = 24,
                  kIconValidChanged = 25, kIconValid = 26, kIconInvalid = 27, kIconCertifiedChanged = 28;
// The largest side of a status icon on the page, in points.
constexpr double kIconSide = 30;

constexpr ColorRecord Rgb(uint8_t r, uint8_t g, uint8_t b) { return ColorRecord{ColorTagRGB8, {r, g, b}, 0}; }

// The level is asked before the line is built, so a fault costs nothing when logging is off. The
// fault itself is swallowed here: callers go on without the item.
void LogFault(const char* what, uint32_t code) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5)) {
    LogLine line(log);
    line << "TQ: live layer skips " << what << " (error " << code << ")\n";
  }
}

// Null gives null, so callers can pass an annotation unchecked. The kind is compared first, and
// the cast is tried only for widgets.
PDF::IWidget* AsWidget(PDF::IAnnot* annotation) {
  return annotation && annotation->GetSubtype() == kWidgetKind ? dynamic_cast<PDF::IWidget*>(annotation)
                                                               : nullptr;
}

bool IsSignatureField(PDF::IFormField* field) {
  return field && field->GetFieldType() == PDF::FieldKindSignature;
}

// Without a signature the state is returned as constructed. The other members are filled only
// together with present, so test that one first.
SignatureIconState SignatureStateOf(PDF::IFormField* field) {
  SignatureIconState state;
  auto* signatureField = dynamic_cast<PDF::IFieldSignature*>(field);
  ISmartPtr<PDF::CSignature> signature = signatureField ? signatureField->GetSignature(false) : nullptr;
  if (!signature) return state;
  state.present = true;
  state.status = signature->GetStatus();
  state.subFilter = signature->GetSubFilterCode();
  state.timestamp = signature->GetTimestampState();
  return state;
}

// The widget's field may be filled in: not read-only, no push button, and a signature field only
// while it holds no signature.
bool IsFillable(PDF::IFormField* field) {
  // A missing field counts as not fillable, which lets callers use the field without a null check
  // once this has returned true.
  if (!field || field->IsReadOnly()) return false;
  if (field->GetFieldType() == PDF::FieldKindButton) {
    // Only push buttons are refused. The other button kinds hold a value that can be changed and
    // so fall through to true.
    auto* button = dynamic_cast<PDF::IFieldButton*>(field);
    if (button && button->GetButtonKind() == PDF::ButtonPush) return false;
  }
  if (IsSignatureField(field)) return !SignatureStateOf(field).present;
  return true;
}

// The annotation's rectangle mapped to the view.
bool ViewRect(PDF::IAnnot* annotation, const tq_matrix& matrix, tq_rect& rect) {
  if (!annotation->GetRect(rect)) return false;
  matrix.TransformRect(rect);
  // Infinite or NaN values from a damaged rectangle or matrix must not reach the drawing calls.
  // The rectangle may already be overwritten when this returns false, so it is usable only on
  // true.
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
         std::isfinite(rect.height);
}

}  // namespace

// The cast also turns a null annotation into a null result, which FindEntry relies on when it is
// given a control instead of an annotation.
PDF::IDictionary* AnnotDictionary(PDF::IAnnot* annotation) {
  auto* object = dynamic_cast<PDF::IDocObject*>(annotation);
  return object ? object->GetDictionary() : nullptr;
}

Controls::IControl* AsControl(IRefObject* object) {
  return object && object->GetType() == Controls::kControlObjectType
             ? dynamic_cast<Controls::IControl*>(object)
             : nullptr;
}

// Two objects can wrap the same annotation, so identity falls back to the dictionary they share.
// An annotation without a dictionary equals only itself; two nulls are equal.
bool IsSameAnnot(PDF::IAnnot* a, PDF::IAnnot* b) {
  if (a == b) return true;
  PDF::IDictionary* dict = AnnotDictionary(a);
  return dict && dict == AnnotDictionary(b);
}

// Returns 0 for no icon. The unsigned icon and the status icons have separate switches: with only
// the unsigned switch set, an empty field gives 21 and a valid signature gives 0.
int32_t SignatureIconId(uint32_t drawFlags, const SignatureIconState& state) {
  int32_t icon = 0;
  if ((drawFlags & LiveDrawUnsignedIcon) && (!state.present || state.status == PDF::SignatureUnsigned))
    icon = kIconUnsigned;
  // The status switch below is reached only with status icons on and a signature present.
  // Otherwise the unsigned icon, if chosen above, stands.
  if (!(drawFlags & LiveDrawSignatureIcons) || !state.present) return icon;
  switch (state.status) {
    case PDF::SignatureInvalid:
      return kIconInvalid;
    case PDF::SignatureValidChanged:
      return kIconValidChanged;
    case PDF::SignatureValid:
      // A document time stamp, or a signature judged by its own time stamp.
      if (state.subFilter == PDF::SubFilterRfc3161) return kIconTimestamp;
      // The time stamp's own result decides between the icons of a valid signature: verified gives
      // 24, unverified gives 27, the same icon as an invalid signature, and any other state gives
      // 26.
      if (state.timestamp == PDF::TimestampVerified) return kIconValidTimestamp;
      if (state.timestamp == PDF::TimestampUnverified) return kIconInvalid;
      return kIconValid;
    case PDF::SignatureCertified:
      return kIconCertified;
    case PDF::SignatureCertifiedChanged:
      return kIconCertifiedChanged;
    default:
      // A signature that is present but has the unsigned status ends here and keeps the 21 chosen
      // above, or 0 when that switch is off.
      return icon;
  }
}

CPDFLiveLayer::CPDFLiveLayer(IViewerCanvasEx* canvas, IViewerConfig* settings, PDF::IDocumentEx* document,
                             IViewableDocument* viewable)
    : m_canvas(canvas), m_settings(settings), m_document(document), m_viewable(viewable) {}

// Either bit hides the annotation: flags 0x4 show it, 0x6 and 0x24 do not.
bool CPDFLiveLayer::IsShown(PDF::IAnnot* annotation) {
  return !(annotation->GetFlags() & (kAnnotHidden | kAnnotNoView));
}

// False means the page is out of range or the canvas has no rectangle for it, and the matrix is
// then not set.
bool CPDFLiveLayer::GetPageDeviceMatrix(int32_t page, tq_matrix& matrix) {
  if (page < 0 || static_cast<uint32_t>(page) >= m_viewable->GetPageCount()) return false;
  tq_rect rect;
  if (!m_canvas->GetPageRect(page, rect)) return false;
  // The page rectangle is shifted by the view origin before it goes into the matrix.
  const tq_point origin = m_canvas->GetViewOrigin();
  m_viewable->GetPageMatrix(static_cast<uint32_t>(page), matrix,
                            static_cast<int32_t>(m_canvas->GetRotation()), m_settings->GetResolution(),
                            m_canvas->GetZoom(), rect.x + origin.x, rect.y + origin.y);
  return true;
}

// Null is a normal result: the entry then has no control and its appearance is drawn from the
// annotation alone. Signature fields are among these, as are widgets whose dictionary has a PMD
// key.
ISmartPtr<IRefObject> CPDFLiveLayer::MakeControl(PDF::IAnnot* annotation, bool widgetSwitch) {
  PDF::IWidget* widget = AsWidget(annotation);
  if (!widget || !widgetSwitch) return nullptr;
  PDF::IDictionary* dict = AnnotDictionary(annotation);
  if (dict && dict->Get("PMD")) return nullptr;
  ISmartPtr<PDF::IFormField> field = widget->GetWidgetField();
  if (!field || IsSignatureField(field.Get())) return nullptr;
  auto* maker = dynamic_cast<PDF::IAnnotEx*>(annotation);
  if (!maker) return nullptr;
  // A control that cannot be made is logged and left out, so the annotation still gets its entry.
  try {
    return maker->CreateControl();
  } catch (const CException& e) {
    LogFault("a control", e.GetCode());
    return nullptr;
  }
}

// The control is switched visible before it is returned. An object of another type is dropped, and
// UpdateLive then adds no second entry.
ISmartPtr<IRefObject> CPDFLiveLayer::MakeRedactionControl(PDF::IAnnot* annotation) {
  auto* maker = dynamic_cast<PDF::IAnnotEx*>(annotation);
  if (!maker) return nullptr;
  try {
    ISmartPtr<IRefObject> control = maker->CreateControl();
    auto* shown = control && control->GetType() == Controls::kControlObjectType
                      ? dynamic_cast<Controls::IControl*>(control.Get())
                      : nullptr;
    if (!shown) return nullptr;
    shown->SetVisible(true);
    return control;
  } catch (const CException& e) {
    LogFault("a redaction control", e.GetCode());
    return nullptr;
  }
}

// Edit mode 0 and annotations that are not markup get no control. In the other modes a note can be
// shown, but only the full mode lets it be edited.
ISmartPtr<IRefObject> CPDFLiveLayer::MakePopupControl(PDF::IAnnot* annotation) {
  const int32_t mode = m_settings->GetPDFConfig()->GetEditMode();
  if (mode == 0 || !annotation->IsMarkup()) return nullptr;
  try {
    PDF::IMarkupOperations* markup = PDF::GetMarkupOperations(annotation);
    ISmartPtr<PDF::IPopup> popup = markup ? markup->GetPopup() : nullptr;
    // The popup makes the control when the markup has one; otherwise the markup annotation makes
    // its own.
    PDF::IAnnot* owner = popup ? static_cast<PDF::IAnnot*>(popup.Get()) : annotation;
    PDF::IAnnotEx* maker = PDF::GetAnnotEx(owner);
    ISmartPtr<IRefObject> control = maker ? maker->CreateControl() : nullptr;
    auto* note = control && control->GetType() == Controls::kControlObjectType
                     ? dynamic_cast<Controls::IControlPopup*>(control.Get())
                     : nullptr;
    // A control that is no popup note, or no control at all, goes back as it is, without the note
    // set-up below.
    if (!note) return control;
    // Read-only on either the markup or its popup is enough to block editing.
    const bool readOnly =
        (annotation->GetFlags() & kAnnotReadOnly) || (popup && (popup->GetFlags() & kAnnotReadOnly));
    note->Attach(m_settings, !readOnly && mode == kEditModeFull);
    // Without a tool the popups that the file keeps open show at once.
    if (!m_toolActive && mode == kEditModeFull && popup && popup->GetOpen()) note->SetVisible(true);
    return control;
  } catch (const CException& e) {
    LogFault("a popup control", e.GetCode());
    return nullptr;
  }
}

// The returned pointer is into m_entries, and the next added or removed entry may invalidate it.
// Use it at once and do not store it.
LiveEntry* CPDFLiveLayer::AddPopupEntry(PDF::IAnnot* annotation, int32_t page) {
  if (LiveEntry* found = FindEntry(annotation, page)) {
    // An entry made before the settings asked for popups gets its control now.
    if (!found->control) found->control = MakePopupControl(annotation);
    return found;
  }
  m_entries.push_back(LiveEntry{ISmartPtr<PDF::IAnnot>(annotation), page, MakePopupControl(annotation)});
  return &m_entries.back();
}

// Returns whether there are entries. extraPage names a page whose existing entries must survive
// although it is out of view; the scan below still covers visible pages only. A negative value
// means no extra page, and the next such call sees that m_pages differs from the visible pages and
// drops those entries.
bool CPDFLiveLayer::UpdateLive(int32_t extraPage) {
  const std::vector<int32_t>& visible = m_canvas->GetVisiblePages();
  // Drawing calls this each time, so an unchanged set of pages has to return here without reading
  // the document.
  if (visible == m_pages && extraPage < 0) return !m_entries.empty();
  m_pages = visible;
  if (extraPage >= 0 && std::find(m_pages.begin(), m_pages.end(), extraPage) == m_pages.end())
    m_pages.push_back(extraPage);
  auto gone = [&](const LiveEntry& e) {
    return std::find(m_pages.begin(), m_pages.end(), e.page) == m_pages.end();
  };
  // The current control goes before its entry does (the canvas's events may reach handlers, so
  // the list is not being changed meanwhile).
  IRefObject* current = m_canvas->GetCurrentObject();
  for (const LiveEntry& e : m_entries)
    if (gone(e) && e.control && e.control.Get() == current) {
      m_canvas->ReplaceCurrentObject(nullptr, -1);
      break;
    }
  std::erase_if(m_entries, gone);
  IViewerConfigPDF* pdf = m_settings->GetPDFConfig();
  // A selectable kind gets an entry and a try at a control. A kind that is only shown gets an
  // entry without a control, and only if it is one of the live kinds; the rest are left out.
  const uint32_t shown = pdf->GetShownAnnots(), selectable = pdf->GetSelectableAnnots();
  const bool widgetSwitch = pdf->GetWidgetSwitch();
  std::vector<LiveEntry> widgets, others;
  PDF::IPagesEx* pages = m_document->GetPages();
  for (int32_t index : visible) {
    // The canvas's page list may not match the document's page count, so each index is checked
    // before use.
    if (index < 0 || static_cast<uint32_t>(index) >= pages->GetCount()) continue;
    ISmartPtr<PDF::IPageEx> page = pages->GetPage(static_cast<uint32_t>(index));
    ISmartPtr<PDF::IAnnotsEx> annots = page ? ISmartPtr<PDF::IAnnotsEx>::Adopt(page->GetAnnots()) : nullptr;
    const uint32_t count = annots ? annots->GetCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
      ISmartPtr<PDF::IAnnot> annot;
      // The try is inside the loop, so an annotation that cannot be read is skipped and the rest
      // of the page is still listed.
      try {
        annot = annots->GetAnnot(i);
      } catch (const CException& e) {
        LogFault("an annotation", e.GetCode());
        continue;
      }
      // Annotations of pages that stayed in view are found here by their dictionary. Their old
      // entry is kept, and with it the state of its control.
      if (!annot || FindEntry(annot.Get(), index)) continue;
      const uint32_t kind = annot->GetSubtype();
      LiveEntry entry{annot, index, nullptr};
      if (!(kind & selectable)) {
        if (!(kind & shown & kLiveAnnotKinds)) continue;
      } else {
        entry.control =
            kind == kWidgetKind ? MakeControl(annot.Get(), widgetSwitch) : MakePopupControl(annot.Get());
      }
      (kind == kWidgetKind ? widgets : others).push_back(std::move(entry));
      // A selectable redaction has a second entry, with its redaction control shown.
      if (kind == kRedactKind && (kind & selectable))
        if (ISmartPtr<IRefObject> redaction = MakeRedactionControl(annot.Get()))
          others.push_back(LiveEntry{annot, index, std::move(redaction)});
    }
  }
  // Entries are drawn in list order, so putting the widgets last lays them over the other new
  // annotations within a pass.
  for (LiveEntry& e : others) m_entries.push_back(std::move(e));
  for (LiveEntry& e : widgets) m_entries.push_back(std::move(e));
  return !m_entries.empty();
}

// Takes an annotation or a control. A negative page searches all pages. Where one annotation has
// two entries, as a selectable redaction can, the annotation finds the first, while a control
// finds the entry that holds it.
LiveEntry* CPDFLiveLayer::FindEntry(IRefObject* object, int32_t page) {
  if (!object) return nullptr;
  // Annotation objects are made afresh by each request: the dictionary is what is the same.
  PDF::IDictionary* dict = AnnotDictionary(dynamic_cast<PDF::IAnnot*>(object));
  for (LiveEntry& e : m_entries) {
    if (page >= 0 && e.page != page) continue;
    if (e.annotation.Get() == object || e.control.Get() == object) return &e;
    // The null check matters: without it, an object that has no dictionary would match the first
    // entry whose annotation has none either.
    if (dict && AnnotDictionary(e.annotation.Get()) == dict) return &e;
  }
  return nullptr;
}

// An existing entry is returned unchanged. As with popup entries, the pointer lasts only until the
// list changes.
LiveEntry* CPDFLiveLayer::AddWidgetEntry(PDF::IAnnot* widget, int32_t page) {
  if (LiveEntry* found = FindEntry(widget, page)) return found;
  LiveEntry entry{ISmartPtr<PDF::IAnnot>(widget), page,
                  MakeControl(widget, m_settings->GetPDFConfig()->GetWidgetSwitch())};
  m_entries.push_back(std::move(entry));
  return &m_entries.back();
}

void CPDFLiveLayer::Clear() {
  m_pages.clear();
  std::vector<LiveEntry> entries;
  // The entries are released from the local list when it goes out of scope. By then m_entries is
  // already empty, so code run by a control's release finds no half-destroyed list.
  entries.swap(m_entries);
}

// Drops entries whose page index is past the end or whose annotation is no longer in its page's
// list. Needed after pages or annotations are removed, since UpdateLive looks only at page
// numbers.
void CPDFLiveLayer::Prune() {
  PDF::IPagesEx* pages = m_document->GetPages();
  auto gone = [&](const LiveEntry& e) {
    if (e.page < 0 || static_cast<uint32_t>(e.page) >= pages->GetCount()) return true;
    ISmartPtr<PDF::IPageEx> page = pages->GetPage(static_cast<uint32_t>(e.page));
    ISmartPtr<PDF::IAnnotsEx> annots = page ? ISmartPtr<PDF::IAnnotsEx>::Adopt(page->GetAnnots()) : nullptr;
    return !annots || annots->IndexOf(e.annotation.Get()) < 0;
  };
  // The current control goes before its entry does.
  IRefObject* current = m_canvas->GetCurrentObject();
  for (const LiveEntry& e : m_entries)
    if (current && e.control.Get() == current && gone(e)) {
      m_canvas->ReplaceCurrentObject(nullptr, -1);
      break;
    }
  std::erase_if(m_entries, gone);
  // Forgetting the pages makes the next UpdateLive scan the visible pages again, which also picks
  // up added annotations.
  m_pages.clear();
}

// Fills the matrix as well, which the caller passes on to DrawEntry. Null means that the page
// cannot be placed or the context has no extended drawing interface.
ISmartPtr<Graphics::IPDFAnnotRenderer> CPDFLiveLayer::PreparePage(Graphics::IDrawingContext* context,
                                                                  int32_t page, tq_matrix& matrix) {
  if (!GetPageDeviceMatrix(page, matrix)) return nullptr;
  return StartRenderer(context, matrix);
}

ISmartPtr<Graphics::IPDFAnnotRenderer> CPDFLiveLayer::StartRenderer(Graphics::IDrawingContext* context,
                                                                    const tq_matrix& matrix) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing) return nullptr;
  ISmartPtr<Graphics::IPDFAnnotRenderer> renderer =
      ISmartPtr<Graphics::IPDFAnnotRenderer>::Adopt(drawing->CreatePDFAnnotRenderer());
  // m_renderFlags is read here, so it must be set before the first renderer of a drawing run is
  // started.
  if (renderer) renderer->Begin(matrix, nullptr, m_renderFlags);
  return renderer;
}

// True only for a visible popup note that is current while a tool is active.
bool CPDFLiveLayer::IsDimmedBehind(const LiveEntry* currentEntry) {
  if (!m_toolActive || !currentEntry) return false;
  auto* control = AsControl(currentEntry->control.Get());
  return control && control->GetKind() == Controls::ControlPopup && control->IsVisible();
}

// Pass 1 draws appearances, pass 2 controls and field names, pass 3 popups that are not current,
// and pass 4 the current popup or outline. The overlay gets its turn at the end of each pass.
// False means there was nothing to draw.
bool CPDFLiveLayer::Draw(Graphics::IDrawingContext* context, IRefObject* current, uint32_t renderFlags,
                         CControllerDynNotes* overlay) {
  UpdateLive(-1);
  m_renderFlags = renderFlags;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing) overlay = nullptr;
  if (m_entries.empty() && !overlay) return false;
  // The context may already be drawing for the caller. EndDraw is then left to the caller and is
  // called here only to match this BeginDraw.
  const bool began = !context->IsDrawing() && context->BeginDraw();
  // Runs on every way out, exceptions included: starting a renderer is not covered by DrawEntry's
  // try. A dimmed flag left set would make a later run draw an appearance twice.
  struct EndGuard {
    Graphics::IDrawingContext* context;
    bool began;
    bool& dimmed;
    ~EndGuard() {
      dimmed = false;
      if (began) context->EndDraw();
    }
  } guard{context, began, m_dimmed};
  // With no entries there are no passes to interleave with, so the overlay draws everything in one
  // call. It is not null here, because the earlier return covers that case.
  if (m_entries.empty()) {
    overlay->DrawOverlay(drawing, OverlayPassAll);
    return true;
  }
  const LiveEntry* currentEntry = FindEntry(current, -1);
  for (int32_t pass = 1; pass <= 4; ++pass) {
    int32_t preparedPage = -1;
    ISmartPtr<Graphics::IPDFAnnotRenderer> renderer;
    tq_matrix matrix;
    for (const LiveEntry& e : m_entries) {
      // The current entry is left for after this loop, so that it lies over its neighbours in the
      // same pass.
      if (&e == currentEntry) continue;
      // Neighbouring entries of one page share a renderer and matrix. A page that gave no renderer
      // is tried again for its next entry.
      if (e.page != preparedPage || !renderer) {
        renderer = PreparePage(context, e.page, matrix);
        preparedPage = e.page;
      }
      if (renderer) DrawEntry(context, e, renderer.Get(), matrix, false, pass);
    }
    if (currentEntry) {
      // A popup note edited while a tool is active stands over a dimmed view: once, under the
      // last pass, which draws the note and its popup again on top.
      if (pass == 4 && drawing && IsDimmedBehind(currentEntry)) {
        drawing->Clear(m_settings->GetBackgroundColor(), false, 0.25);
        // DrawEntry reads this in the same pass to redraw the annotation that the dimming has just
        // covered.
        m_dimmed = true;
      }
      if (renderer = PreparePage(context, currentEntry->page, matrix); renderer)
        DrawEntry(context, *currentEntry, renderer.Get(), matrix, true, pass);
    }
    if (overlay) overlay->DrawOverlay(drawing, static_cast<uint32_t>(pass));
  }
  return true;
}

// Draws one page's widgets with the caller's matrix, none of them as current. False means the page
// is out of view; true does not promise that something was drawn.
bool CPDFLiveLayer::DrawPageWidgets(Graphics::IDrawingContext* context, int32_t page, const tq_matrix& matrix,
                                    uint32_t renderFlags) {
  // Entries are only made for the pages in view.
  const std::vector<int32_t>& visible = m_canvas->GetVisiblePages();
  if (std::find(visible.begin(), visible.end(), page) == visible.end()) return false;
  UpdateLive(-1);
  m_renderFlags = renderFlags;
  // The entries are held: the controls' drawing may reach handlers that change the list.
  std::vector<LiveEntry> widgets;
  for (const LiveEntry& e : m_entries)
    if (e.page == page && e.annotation->GetSubtype() == kWidgetKind) widgets.push_back(e);
  ISmartPtr<Graphics::IPDFAnnotRenderer> renderer;
  // Passes 1 and 2 are enough, since 3 and 4 hold only popups and things of the current entry.
  for (int32_t pass = 1; pass <= 2; ++pass)
    for (const LiveEntry& e : widgets) {
      if (!renderer) renderer = StartRenderer(context, matrix);
      if (!renderer) return true;
      DrawEntry(context, e, renderer.Get(), matrix, false, pass);
    }
  return true;
}

void CPDFLiveLayer::DrawAppearance(PDF::IAnnot* annotation, Graphics::IPDFAnnotRenderer* renderer,
                                   bool filled) {
  PDF::IDictionary* dict = AnnotDictionary(annotation);
  if (dict) renderer->DrawAnnotation(dict, filled);
}

// Called once per pass for each entry, and decides itself what belongs to that pass. An exception
// ends only this entry's part of this pass.
void CPDFLiveLayer::DrawEntry(Graphics::IDrawingContext* context, const LiveEntry& entry,
                              Graphics::IPDFAnnotRenderer* renderer, const tq_matrix& matrix, bool current,
                              int32_t pass) {
  PDF::IAnnot* annot = entry.annotation.Get();
  // One damaged annotation or control costs that one, not the layer.
  try {
    // A hidden annotation also loses its control, outline and field name.
    if (!IsShown(annot)) return;
    Controls::IControl* control = AsControl(entry.control.Get());
    // False means that the control draws in place of the annotation's appearance. Pass 1 then
    // skips the appearance, and its decoration moves to pass 2.
    const bool keeps = !control || control->KeepsAppearance();
    const bool live = (annot->GetSubtype() & kLiveAnnotKinds) != 0;
    const bool popup = control && control->GetKind() == Controls::ControlPopup;
    // Over the dimmed view the annotation of the edited popup shows again; drawn a second time
    // anywhere else, a translucent appearance would darken.
    const bool appearancePass = pass == 1 || (pass == 4 && current && popup && m_dimmed);
    if (appearancePass && live && keeps) {
      // The order counts: the field highlight goes under the appearance, the appearance is told
      // whether it was filled, and the signature icon and outline go on top.
      const bool filled = Decorate(context, annot, renderer, matrix, current, false, entry.page);
      DrawAppearance(annot, renderer, filled);
      Decorate(context, annot, renderer, matrix, current, true, entry.page);
      // Over the appearance, which would hide it.
      if (current) DrawCurrentOutline(context, annot, matrix);
    } else if (pass == 4 && current && !(live && keeps) && !control) {
      // A current annotation of the cached kinds gets its outline over the page.
      DrawCurrentOutline(context, annot, matrix);
    }
    if (popup) {
      // Popups lie over everything else: the current one over the other popups.
      if (control->IsVisible() && ((pass == 3 && !current) || (pass == 4 && current)))
        if (auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context))
          drawing->DrawControl(control, m_settings, matrix, current ? 1 : 0, nullptr, 0);
      // A popup goes on in pass 2 only to reach the end of the function, where DrawFieldName
      // ignores annotations that are not widgets.
      if (pass != 2) return;
    } else if (pass != 2) {
      return;
    }
    if (control && control->GetKind() != Controls::ControlPopup) {
      // Pass 1 drew no highlight for this control, so it is drawn now, just beneath it.
      if (!keeps) Decorate(context, annot, renderer, matrix, current, false, entry.page);
      // A redaction mark under the pointer draws its rollover appearance through the page's
      // annotation renderer; otherwise its normal appearance is the cached page's own.
      const bool rollover = control->GetKind() == Controls::ControlRedact && control->IsHovered();
      if (auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context))
        drawing->DrawControl(control, m_settings, matrix, current ? 1 : 0, rollover ? renderer : nullptr, 0);
    }
    if (!current) DrawFieldName(context, annot, matrix);
  } catch (const CException& e) {
    LogFault("an annotation", e.GetCode());
  }
}

// Called before the appearance for the highlight and required frame, and after it with
// signaturePass set for the signature icon. Returns true only if the highlight was drawn and the
// appearance should be told so; the signature pass returns false.
bool CPDFLiveLayer::Decorate(Graphics::IDrawingContext* context, PDF::IAnnot* annotation,
                             Graphics::IPDFAnnotRenderer* renderer, const tq_matrix& matrix, bool current,
                             bool signaturePass, int32_t page) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  const uint32_t flags = m_settings->GetDrawFlags();
  PDF::IWidget* widget = AsWidget(annotation);
  ISmartPtr<PDF::IFormField> field = widget ? widget->GetWidgetField() : nullptr;
  if (signaturePass) {
    if (!(flags & (LiveDrawUnsignedIcon | LiveDrawSignatureIcons)) || !IsSignatureField(field.Get()))
      return false;
    const int32_t icon = SignatureIconId(flags, SignatureStateOf(field.Get()));
    PDF::IDictionary* dict = AnnotDictionary(annotation);
    PDF::IDOMService* dom = dict ? dict->GetDOM() : nullptr;
    // Icon 0 leaves the stream null, and the check on the form below then ends the pass.
    PDF::IStreamObject* stream = icon && dom ? dom->GetStockAppearance(icon) : nullptr;
    auto* form = stream ? dynamic_cast<PDF::IXOForm*>(PDF::GetXObject(stream)) : nullptr;
    tq_rect rect;
    if (!form || !annotation->GetRect(rect)) return false;
    const tq_rect box = PDF::RectFromArray(form->GetDictionary()->GetArray("BBox"));
    double w = std::abs(box.width), h = std::abs(box.height);
    // Written as a negation so that a NaN side also falls back to the 30 by 30 square, as an empty
    // box does.
    if (!(w > 0 && h > 0)) w = h = kIconSide;
    // One factor for both sides keeps the icon's proportions: a 100 by 50 box gives 0.3 and
    // becomes 30 by 15. Small icons grow too: 10 by 10 gives 3 and becomes 30 by 30.
    const double scale = std::min(kIconSide / w, kIconSide / h);
    w *= scale;
    h *= scale;
    // The corner that shows as the top left in the page's own turn.
    ISmartPtr<PDF::IPageEx> pdfPage = m_document->GetPages()->GetPage(static_cast<uint32_t>(page));
    // Brings any turn into 0 to 359: -90 becomes 270 and 450 becomes 90.
    const int32_t turn = ((pdfPage ? pdfPage->GetRotate() : 0) % 360 + 360) % 360;
    const double left = rect.x, bottom = rect.y, right = rect.x + rect.width, top = rect.y + rect.height;
    // With y going up, the upper left corner is right for an unturned page. Turned by 90
    // clockwise, the page shows its lower left corner at the top left, and so on round.
    tq_rect target(left, top - h, w, h);
    if (turn == 90) target = tq_rect(left, bottom, w, h);
    if (turn == 180) target = tq_rect(right - w, bottom, w, h);
    if (turn == 270) target = tq_rect(right - w, top - h, w, h);
    // The target is in page coordinates; the matrix was given to the renderer when it began.
    renderer->DrawAppearance(form, target, false, turn);
    return false;
  }
  bool filled = false;
  if (widget && drawing && IsShown(annotation) &&
      (flags & (LiveDrawFillable | LiveDrawRequired | LiveDrawFillableOnly)) && IsFillable(field.Get())) {
    tq_rect rect;
    if (ViewRect(annotation, matrix, rect)) {
      // The current field gets no highlight. LiveDrawFillableOnly draws the same highlight but
      // leaves the result false.
      if (!current && (flags & (LiveDrawFillable | LiveDrawFillableOnly))) {
        drawing->DrawRectangle(rect, Rgb(140, 180, 255), false, 0, 0.5, 0, nullptr, false);
        filled = (flags & LiveDrawFillable) != 0;
      }
      if ((flags & LiveDrawRequired) && field->IsRequired()) {
        // The frame stands one view unit outside the field on each side: x 10 and width 100 become
        // 9 and 102.
        const tq_rect grown(rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2);
        drawing->DrawRectangle(grown, Rgb(250, 0, 0), true, 2.0, 1.0, 0, nullptr, false);
      }
    }
  }
  return filled;
}

void CPDFLiveLayer::DrawCurrentOutline(Graphics::IDrawingContext* context, PDF::IAnnot* annotation,
                                       const tq_matrix& matrix) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing) return;
  // Redactions and text markup show their marked region, other kinds their rectangle.
  const uint32_t kind = annotation->GetSubtype();
  PDF::IDictionary* dict = AnnotDictionary(annotation);
  // Without quad points, or for other kinds, the loop below does nothing and the rectangle is
  // used.
  PDF::IArray* quads =
      (kind == kRedactKind || (kind & kTextMarkupKinds)) && dict ? dict->GetArray("QuadPoints") : nullptr;
  bool outlined = false;
  // Eight numbers make one quad and an incomplete rest is ignored: 20 numbers give two quads.
  for (uint32_t q = 0; quads && q < quads->GetCount() / 8; ++q) {
    tq_point corners[4];
    bool numbers = true;
    for (uint32_t i = 0; i < 4 && numbers; ++i) {
      PDF::INumeric* x = quads->GetNumericAt(q * 8 + i * 2);
      PDF::INumeric* y = quads->GetNumericAt(q * 8 + i * 2 + 1);
      numbers = x && y && std::isfinite(x->GetReal()) && std::isfinite(y->GetReal());
      if (numbers) corners[i] = tq_point(x->GetReal(), y->GetReal());
    }
    // A quad with a missing or non-finite number is passed over, while the others are still drawn.
    // If none can be used, the rectangle stands in.
    if (!numbers) continue;
    // Quad points run across the top, then across the bottom: the outline goes round.
    std::swap(corners[2], corners[3]);
    // The corners are still in page coordinates and are mapped by the matrix passed along, unlike
    // the rectangle below, which ViewRect has already mapped.
    drawing->DrawPolygon(corners, 4, 3.0, matrix, m_settings->GetFrameColor(), true, true, 0, 1.0);
    outlined = true;
  }
  tq_rect rect;
  if (!outlined && ViewRect(annotation, matrix, rect))
    drawing->DrawRectangle(rect, m_settings->GetFrameColor(), true, 1.0, 1.0, 0, nullptr, false);
}

// Writes the field's full name over its widget. DrawEntry skips this for the current entry, so the
// label does not cover the field in use.
void CPDFLiveLayer::DrawFieldName(Graphics::IDrawingContext* context, PDF::IAnnot* annotation,
                                  const tq_matrix& matrix) {
  if (!(m_settings->GetDrawFlags() & LiveDrawFieldNames)) return;
  PDF::IWidget* widget = AsWidget(annotation);
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!widget || !drawing) return;
  tq_rect rect;
  // Fields 8 view units high or less have no room for a label. The negated test also refuses a
  // height that is not a number.
  if (!ViewRect(annotation, matrix, rect) || !(rect.height > 8)) return;
  ISmartPtr<PDF::IFormField> field = widget->GetWidgetField();
  ISmartPtr<IStr> name = field ? field->GetFullName() : nullptr;
  if (!name || !name->GetText()) return;
  Graphics::TextStyle style;
  // The size is 11 points at the view's resolution: 11 at 72, 22 at 144. Zoom does not enter into
  // it, so labels stay the same size while fields grow and shrink.
  style.size = static_cast<double>(m_settings->GetResolution() * 11 / 72);
  const double margin = 2.0;
  drawing->DrawText(style, rect, name->GetText(), Rgb(255, 255, 255), Rgb(0, 60, 120), margin, 1);
}

}  // namespace TQ::Viewer
