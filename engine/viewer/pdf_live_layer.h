#pragma once
// The live layer of the PDF controller: the annotations that can change while the user works
// (shapes, notes, ink, widgets, redactions) stay out of the cached page bitmaps and are drawn
// over the cached pages on every redraw, with the in-page control of each one that has one and
// the decorations of the settings (fillable and required fields, signature status icons, field
// names, the current object's outline).

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Controls {
class IControl;
}
namespace Graphics {
class IDrawingContext;
class IPDFAnnotRenderer;
}  // namespace Graphics
namespace PDF {
class IAnnot;
class IDictionary;
class IDocumentEx;
}  // namespace PDF
namespace Viewer {

class CControllerDynNotes;
class IViewableDocument;
class IViewerCanvasEx;
class IViewerConfig;

// Text, FreeText, Line, Square, Circle, Polygon, PolyLine, Ink, Widget and Redact.
constexpr uint32_t kLiveAnnotKinds = 0x021040FD;

// Drawing flags of the settings that the live layer reads.
enum LiveDrawFlag : uint32_t {
  LiveDrawFillable = 0x10,
  LiveDrawRequired = 0x20,
  LiveDrawUnsignedIcon = 0x40,
  LiveDrawSignatureIcons = 0x80,
  LiveDrawFieldNames = 0x100,
  LiveDrawFillableOnly = 0x200,
};

// Signature states as the verifier reports them, and the icon of the status table they show.
struct SignatureIconState {
  bool present = false;
  int32_t status = 0;
  int32_t subFilter = 0;
  int32_t timestamp = 0;
};
// The resource icon id (21 to 28) for the drawing flags, or 0 for none.
int32_t SignatureIconId(uint32_t drawFlags, const SignatureIconState& state);

// An annotation's dictionary; null for null or an object without one.
PDF::IDictionary* AnnotDictionary(PDF::IAnnot* annotation);
// Annotation objects are made afresh by each request: two stand for one annotation when they
// share its dictionary.
bool IsSameAnnot(PDF::IAnnot* a, PDF::IAnnot* b);
// The in-page control that the object is; null for other objects.
Controls::IControl* AsControl(IRefObject* object);

struct LiveEntry {
  ISmartPtr<PDF::IAnnot> annotation;
  int32_t page = -1;
  ISmartPtr<IRefObject> control;
};

class CPDFLiveLayer {
 public:
  CPDFLiveLayer(IViewerCanvasEx* canvas, IViewerConfig* settings, PDF::IDocumentEx* document,
                IViewableDocument* viewable);

  // Follows the visible pages (and `extraPage` when not -1); true when the list has entries.
  bool UpdateLive(int32_t extraPage);
  // Returns whether anything was drawn. `current` is the canvas's current object (an
  // annotation or a control): its entry is drawn last, with the current decorations.
  // The renderer flags are those of the page drawing. The live-note overlay, when given, draws
  // its pass after each of the four, so that the notes and popups of both interleave.
  bool Draw(Graphics::IDrawingContext* context, IRefObject* current, uint32_t renderFlags,
            CControllerDynNotes* overlay = nullptr);
  // The widgets of one page with their controls (and those without one through their
  // appearances), as the view shows them, into a drawing of that page alone with `matrix` from
  // PDF user space. False when the list does not cover the page.
  bool DrawPageWidgets(Graphics::IDrawingContext* context, int32_t page, const tq_matrix& matrix,
                       uint32_t renderFlags);

  // Empties the pages and the list; the next update rebuilds them.
  void Clear();
  // Drops the entries whose annotations left their pages; the next update adds the rest.
  void Prune();

  std::vector<LiveEntry>& GetEntries() { return m_entries; }
  // The entry of the annotation (or of its control) on the page; null when it has none.
  LiveEntry* FindEntry(IRefObject* annotationOrControl, int32_t page);
  // Adds the entry of a widget reached from outside the visible pages (Tab): with a control
  // unless it is a signature field's or carries paper metadata.
  LiveEntry* AddWidgetEntry(PDF::IAnnot* widget, int32_t page);
  // Adds the entry of a markup annotation with its popup-note control (also to an entry that has
  // no control yet).
  LiveEntry* AddPopupEntry(PDF::IAnnot* annotation, int32_t page);

  // PDF user space of the page to view pixels, as the page pass draws the page; false when the
  // page is not laid out.
  bool GetPageDeviceMatrix(int32_t page, tq_matrix& matrix);
  // True for annotations without the Hidden or NoView flag.
  static bool IsShown(PDF::IAnnot* annotation);

  // The tool state the entries are drawn for.
  void SetToolMode(bool toolActive) { m_toolActive = toolActive; }

 private:
  // Whether the current entry's popup note is open while a tool is active: the view behind it
  // is dimmed.
  bool IsDimmedBehind(const LiveEntry* currentEntry);
  void DrawEntry(Graphics::IDrawingContext* context, const LiveEntry& entry,
                 Graphics::IPDFAnnotRenderer* renderer, const tq_matrix& matrix, bool current, int32_t pass);
  // True when an empty field was filled.
  bool Decorate(Graphics::IDrawingContext* context, PDF::IAnnot* annotation,
                Graphics::IPDFAnnotRenderer* renderer, const tq_matrix& matrix, bool current,
                bool signaturePass, int32_t page);
  void DrawFieldName(Graphics::IDrawingContext* context, PDF::IAnnot* annotation, const tq_matrix& matrix);
  // The current object's region (redactions, text markup) or rectangle in the frame colour.
  void DrawCurrentOutline(Graphics::IDrawingContext* context, PDF::IAnnot* annotation,
                          const tq_matrix& matrix);
  void DrawAppearance(PDF::IAnnot* annotation, Graphics::IPDFAnnotRenderer* renderer, bool filled);
  ISmartPtr<Graphics::IPDFAnnotRenderer> PreparePage(Graphics::IDrawingContext* context, int32_t page,
                                                     tq_matrix& matrix);
  // A renderer started with a matrix the caller computed.
  ISmartPtr<Graphics::IPDFAnnotRenderer> StartRenderer(Graphics::IDrawingContext* context,
                                                       const tq_matrix& matrix);
  // The control of a new entry, or null; a control that cannot be made costs only the control.
  ISmartPtr<IRefObject> MakeControl(PDF::IAnnot* annotation, bool widgetSwitch);
  ISmartPtr<IRefObject> MakeRedactionControl(PDF::IAnnot* annotation);
  // The popup-note control of a markup annotation in an edit mode, attached to the settings.
  ISmartPtr<IRefObject> MakePopupControl(PDF::IAnnot* annotation);

  IViewerCanvasEx* m_canvas;
  IViewerConfig* m_settings;
  PDF::IDocumentEx* m_document;
  IViewableDocument* m_viewable;
  std::vector<int32_t> m_pages;
  std::vector<LiveEntry> m_entries;
  bool m_toolActive = false;
  uint32_t m_renderFlags = 0;
  // Set for the rest of a drawing once the view behind the current popup is dimmed.
  bool m_dimmed = false;
};

}  // namespace Viewer
}  // namespace TQ
