#pragma once
// One parsed SVG document becomes one new form XObject of a PDF document. The importer indexes
// the tree once (ids and style sheets), then draws it recursively: svg, g, a, use, symbol and
// switch elements and the basic shapes and paths, filled and stroked with solid paint. Elements
// and paints it does not draw are skipped and counted by reason.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/geometry/path_saver.h"
#include "engine/vector/common/import_fonts.h"
#include "engine/vector/common/path_data.h"
#include "engine/xhtml/css/css_manager.h"

namespace TQ {
class IDocLoader;
class IStream;
namespace XML {
class Node;
}
namespace SVG {
class IStyle;
}

namespace PDF {

class IObject;
class IObjectFactory;
class IDictionary;
class IDOMService;
class IStreamObject;
class CFont;

namespace Content {
class CPDFGraphics;
}

// What one import drew and what it left out, by reason.
struct SVGImportCounts {
  uint32_t drawn = 0;
  std::map<std::string, uint32_t> skipped;
};

class CSVGImporter {
 public:
  // A path sink: points through a matrix into stored path data; a positive tolerance turns
  // curves into lines.
  class CPath final : public CRefCounter<Graphics::IPathSaver> {
   public:
    explicit CPath(double tolerance = 0) : m_tolerance(tolerance) {}
    void SetMatrix(const tq_matrix& matrix) { m_matrix = matrix; }
    CPathDataT& Data() { return m_data; }
    // Every stored point is a finite number the content can hold.
    bool IsWritable() const;

    void SetTransform(const tq_matrix& matrix) override { SetMatrix(matrix); }
    void SetEvenOdd(bool) override {}
    void EndPath(int32_t) override {}
    void MoveTo(const tq_point& point) override;
    void ClosePath(bool close) override;
    void AddRect(const tq_rect& rect) override;
    void LineTo(const tq_point* points, uint32_t count) override;
    void CurveTo(const tq_point* points, uint32_t count) override;
    void QuadTo(const tq_point* points, uint32_t count) override;
    void SmoothCurveTo(const tq_point* points, uint32_t count) override;
    void ArcTo(const tq_point& radii, double rotation, const tq_point& end, bool largeArc,
               bool sweep) override;

   private:
    void FlattenCurve(const tq_point& c1, const tq_point& c2, const tq_point& end, int32_t depth);

    CPathDataT m_data;
    tq_matrix m_matrix;
    tq_point m_start{0, 0};
    tq_point m_current{0, 0};
    tq_point m_lastControl{0, 0};
    double m_tolerance;
  };

  CSVGImporter(IObjectFactory* factory, IDOMService* dom, XML::Node* root, uint32_t flags, double resolution,
               double width, double height, IDocLoader* loader);
  ~CSVGImporter();
  CSVGImporter(const CSVGImporter&) = delete;
  CSVGImporter& operator=(const CSVGImporter&) = delete;

  // Draws the document into a new form; 0 (failures raise).
  int32_t Import();
  IStreamObject* GetForm() const { return m_form; }
  const SVGImportCounts& Counts() const { return m_counts; }

  // Element limits of one import: nesting depth, elements drawn, and of those the ones drawn
  // through use references (which multiply them).
  static constexpr uint32_t kMaxDepth = 512;
  static constexpr uint32_t kMaxDrawn = 1000000;
  static constexpr uint32_t kMaxInstanced = 100000;

 private:
  struct Entry {
    XML::Node* element;
    ISmartPtr<SVG::IStyle> style;
  };
  using StyleRef = ISmartPtr<SVG::IStyle>;

  bool IsSvgElement(const XML::Node* node) const;
  bool IsSvgAttribute(const char16_t* name) const;
  // The value of an SVG attribute by local name, or null.
  const char16_t* Attr(const XML::Node* element, const char16_t* local) const;
  bool HasSvgChild(const XML::Node* element) const;

  void IndexDocument(XML::Node* root, SVG::IStyle* rootStyle);
  StyleRef ResolveStyle(SVG::IStyle* parent, XML::Node* element);
  bool GetTransform(const XML::Node* element, tq_matrix& matrix) const;
  const Entry* FindById(const char16_t* id) const;
  const Entry* FindHrefTarget(const XML::Node* element) const;
  const Entry* ResolveUrlReference(const char16_t* text) const;

  // Walk operations; false from Enter means the element is not drawn (budget or depth).
  bool Enter(const XML::Node* element);
  void DispatchElement(XML::Node* element, const tq_rect& viewport, double opacity, SVG::IStyle* parent);
  void DrawChildren(XML::Node* element, const tq_rect& viewport, double opacity, SVG::IStyle* parent);
  void DrawGroup(XML::Node* element, const tq_rect& viewport, double opacity, SVG::IStyle* parent);
  void DrawUse(XML::Node* element, const tq_rect& viewport, double opacity, SVG::IStyle* parent);
  void DrawSwitch(XML::Node* element, const tq_rect& viewport, double opacity, SVG::IStyle* parent);
  tq_rect DrawSvgElement(XML::Node* element, double opacity, tq_rect viewport, SVG::IStyle* parent,
                         const char16_t* widthText, const char16_t* heightText, bool root);
  void DrawShape(XML::Node* element, const tq_rect& viewport, double opacity, SVG::IStyle* parent);
  // Draws `draw` with the element's opacity: directly when opaque, else into a transparency
  // group painted once with that opacity.
  template <class Draw>
  void WithOpacity(double opacity, const Draw& draw);
  // Draws `draw` into a new transparency group form whose box is the form's box in the current
  // space; null when that space is singular.
  IStreamObject* DrawGroupForm(const std::function<void()>& draw);

  // Clip paths and masks (svg_clip.cpp). `box` gives the element's bounding box in its user
  // space; it is asked for only by bounding-box units.
  using BoxSource = std::function<tq_rect()>;
  // Clips the current graphics to the style's clip path and draws `draw`, masked by the style's
  // mask: then into a group painted under a luminosity soft mask. Nothing is drawn when the
  // mask's rectangle is empty.
  void WithClipAndMask(SVG::IStyle* style, const tq_rect& viewport, const BoxSource& box,
                       const std::function<void()>& draw);
  // The outline of the style's clip path into `sink`; false (nothing written) when the style
  // names none, or one that is being built.
  bool BuildClipPath(Graphics::IPathSaver& sink, SVG::IStyle* style, const tq_rect& viewport,
                     const tq_rect& box);
  // The outline of one clip path child (a use outlines what it references).
  bool OutlineClipChild(CPath& accumulator, XML::Node* child, SVG::IStyle* clipStyle,
                        const tq_matrix& clipMatrix, const tq_rect& viewport);
  // Replaces target by target (op) other: 0 intersection, 1 union; rules 1 non-zero, 0 even-odd.
  // False, with target empty, when the clipper could not run (too many points, out of range).
  static bool IntersectClipPaths(CPath& target, CPath& other, int32_t operation, int32_t targetRule,
                                 int32_t otherRule);
  // The soft mask of the style's mask reference: 1 drawn into `softMask`, 0 no mask, -1 nothing
  // is to be drawn.
  int32_t BuildMask(SVG::IStyle* style, const tq_rect& viewport, const BoxSource& box, IObject*& softMask);
  // The bounding box of an element's geometry in its parent's user space (control points count).
  bool ElementBounds(XML::Node* element, const tq_rect& viewport, SVG::IStyle* parent,
                     const tq_matrix& matrix, tq_rect& box, uint32_t depth);
  // The bounds of what a nested svg or symbol that a use places draws, under `matrix`: its
  // viewport from the use's width and height (or its own), its viewBox mapped into it.
  bool ViewportBounds(XML::Node* element, const tq_rect& viewport, SVG::IStyle* parent, const char16_t* widthText,
                      const char16_t* heightText, const tq_matrix& matrix, tq_rect& box, uint32_t depth);
  bool ChildrenBounds(XML::Node* element, const tq_rect& viewport, SVG::IStyle* style,
                      const tq_matrix& matrix, tq_rect& box, uint32_t depth);
  bool ConcatChecked(const tq_matrix& matrix);

  // Markers (svg_marker.cpp): those a path, line, polyline or polygon names, at the ends of its
  // segments in its user space.
  void DrawMarkers(XML::Node* element, const tq_rect& viewport, double opacity, SVG::IStyle* style);
  // The marker element a url(#id) reference names, or null.
  const Entry* ResolveMarker(const char16_t* reference) const;
  void DrawMarker(const Entry& marker, const tq_point& at, double pathAngle, double strokeWidth,
                  const tq_rect& viewport, double opacity);
  // As WithOpacity, for callers in other files.
  void DrawWithOpacity(double opacity, const std::function<void()>& draw);

  // Images (svg_image.cpp).
  struct ImageXObject {
    ISmartPtr<IRefObject> xobject;  // none: the image could not be made
    tq_rect box;                    // the content box, y downwards
    tq_matrix space;                // from the XObject's space into the box's
  };
  void DrawImage(XML::Node* element, const tq_rect& viewport, double opacity, SVG::IStyle* parent);
  // The xlink:href (or plain href) of an element as written, or null.
  const char16_t* ImageHref(const XML::Node* element) const;
  ISmartPtr<IStream> OpenImageData(const char16_t* href);
  bool MakeRasterImage(IStream* data, ImageXObject& image);
  // An SVG drawing imported into a form for a viewport of `width` by `height`.
  bool MakeDrawingImage(IStream* data, const char16_t* href, double width, double height,
                        ImageXObject& image);
  // The XObject of a reference, made once per import (drawings once per size shown).
  const ImageXObject* FindImage(const char16_t* href, double width, double height);
  // Text (svg_text.cpp). Characters are placed one by one from the x, y, dx, dy and rotate lists
  // of the text element and its children; each run of character data is one text object.
 public:
  // The flattened path that a textPath's characters follow: its segments with their lengths.
  struct STextPath {
    struct Segment {
      tq_point start;
      tq_point direction;  // of unit length
      double length;
    };
    std::vector<Segment> segments;
  };
  // Where the next character goes: pending list entries, the current position and rotation,
  // and the walk along a text path.
  class CTextPositions {
   public:
    // Applies the pending entries that belong to the next character (absolute x and y, dx, dy,
    // rotate) and consumes them; true when an absolute x or y starts a new text chunk there.
    bool Place();
    // Moves past a character of this advance.
    void Next(double advance);
    // Consumes `count` entries of every list, for characters that a child placed.
    void Skip(size_t count);
    // Takes over the position a child's characters ended at.
    void TakeOver(const CTextPositions& child);

    double x = 0, y = 0, rotation = 0;
    const STextPath* path = nullptr;
    size_t segment = 0;
    double travelled = 0;  // the length of the segments before `segment`

   private:
    friend class CSVGImporter;
    // A list's own values, followed by what a parent's list still held when this one was read
    // (shared, not copied: long lists under many children cost nothing per child).
    struct List {
      std::vector<double> own;
      const List* base = nullptr;
      size_t baseStart = 0;
      size_t size = 0;
      size_t next = 0;
      double At(size_t i) const { return i < own.size() ? own[i] : base->At(baseStart + i); }
      bool Available() const { return next < size; }
      double Take() { return At(next++); }
    };
    List m_x, m_y, m_dx, m_dy, m_rotate;
  };
  class CGlyphBuilder;
  // White space already seen in one text element: whether a character was written, and a blank
  // after the last one that waits for the next character (also in a later run).
  struct SWhiteSpace {
    bool written = false;
    bool pending = false;
  };
  // Character data after xml:space (the node's or its nearest ancestor's): "preserve" keeps every
  // character, tabs and line breaks as blanks; otherwise line breaks go, blank runs become one
  // blank, and a blank is written only between two characters of the text element, so that words
  // on either side of a child element stay apart. `carried` tells that the text begins with a
  // blank that ended the previous run.
  static WString CollectText(const XML::Node* node, SWhiteSpace& space, bool& carried);
  static WString NormalizeSpace(const char16_t* text, bool preserve, SWhiteSpace& space, bool& carried);
  static constexpr uint32_t kMaxCharacters = 200000;

 private:
  struct STextWalk;
  void ReadTextPositions(CTextPositions& record, const XML::Node* element, const tq_rect& viewport,
                         const STextPath* path, SVG::IStyle* style, const CTextPositions* parent) const;
  void DrawTextElement(XML::Node* element, const tq_rect& viewport, double opacity, SVG::IStyle* parent);
  uint32_t DrawText(STextWalk& walk, XML::Node* element, const tq_rect& viewport, SVG::IStyle* style,
                    CTextPositions& record);
  uint32_t WalkTextChildren(STextWalk& walk, XML::Node* element, const tq_rect& viewport, SVG::IStyle* style,
                            CTextPositions& record);
  // The glyph outlines of a text element (style computed, its own transform already in `matrix`)
  // into `sink`; the number of characters outlined.
  uint32_t AddTextToClipPath(CPath& sink, XML::Node* element, const tq_rect& viewport, SVG::IStyle* style,
                             const tq_matrix& matrix);
  // The box of a text element's glyph outlines in its parent's space through `matrix`.
  bool TextBounds(XML::Node* element, const tq_rect& viewport, SVG::IStyle* parent, const tq_matrix& matrix,
                  tq_rect& box);
  // The box of the glyph outlines of the walk's text element in its own space, made once.
  tq_rect TextBox(STextWalk& walk);
  // One run of character data: text operators into the current graphics, or with `outline` the
  // glyph outlines into `sink`; decoration rectangles go into `sink` either way. The number of
  // characters it stands for.
  uint32_t DrawTextRun(STextWalk& walk, CTextPositions& record, const WString& text, bool carriedBlank,
                       SVG::IStyle* style, CPath& sink, bool outline);
  // Lays the text out once without drawing, so that each text chunk (from an absolute position
  // to the next) is anchored as a whole.
  void MeasureChunks(STextWalk& walk, XML::Node* element, const tq_rect& viewport, SVG::IStyle* style);
  struct STextFont {
    CFont* font = nullptr;
    IFontBuilder* builder = nullptr;
    ISmartPtr<IFontFile> program;
  };
  bool RequestTextFont(SVG::IStyle* style, bool unicode, STextFont& result);
  std::map<WString, CFont*> m_textFonts;
  ImportFontBuilders m_fontBuilders;
  uint32_t m_characters = 0;
  bool m_characterBudgetNoted = false;

  // Shape geometry into a receiver; true when there is something to draw.
  bool AddRect(Graphics::IPathSaver& receiver, const XML::Node* element, const tq_rect& viewport,
               SVG::IStyle* style);
  bool AddCircle(Graphics::IPathSaver& receiver, const XML::Node* element, const tq_rect& viewport,
                 SVG::IStyle* style);
  bool AddEllipse(Graphics::IPathSaver& receiver, const XML::Node* element, const tq_rect& viewport,
                  SVG::IStyle* style);
  bool AddLine(Graphics::IPathSaver& receiver, const XML::Node* element, const tq_rect& viewport,
               SVG::IStyle* style);
  bool AddPolyline(Graphics::IPathSaver& receiver, const XML::Node* element, bool close);
  bool AddPathData(Graphics::IPathSaver& receiver, const XML::Node* element);
  static void AddEllipseFigure(Graphics::IPathSaver& receiver, const tq_point& centre, const tq_point& radii);

  // The paint of a style into the current graphics for an element with the bounding box `box`;
  // the painting mode (0 none, 3 stroke, 4 fill, 5 both).
  int32_t SetPaint(SVG::IStyle* style, const tq_rect& viewport, const tq_rect& box, double opacity,
                   bool& evenOdd);
  // Fill or stroke text to a colour, or to a paint server that is then selected (`server` set,
  // `alpha` its opacity); false when nothing is painted.
  bool ResolvePaint(const char16_t* paint, SVG::IStyle* style, bool stroke, ColorRecord& color,
                    const tq_rect& viewport, const tq_rect& box, bool& server, double& alpha);

  // Paint servers (svg_paint.cpp): each selects its paint and returns the opacity it paints
  // with, or 0 when nothing was set.
  struct GradientStop {
    double offset = 0;
    double rgb[3] = {0, 0, 0};
    double opacity = 1;
  };
  bool IsGradient(const XML::Node* element) const;
  // An attribute of the element or, failing that, of the gradients (or patterns) its href chain
  // reaches; the first value met wins.
  const char16_t* ChainAttr(const XML::Node* element, const char16_t* local, bool pattern) const;
  // True when all stops share one opacity (then stored in `opacity`).
  bool ReadGradientStops(const Entry& gradient, std::vector<GradientStop>& stops, double* opacity);
  static IDictionary* CreateGradientFunction(IObjectFactory& factory, const std::vector<GradientStop>& stops,
                                             int32_t repeat, bool opacityChannel);
  static IDictionary* CreateShading(IObjectFactory& factory, int32_t type, const double* coords,
                                    const std::vector<GradientStop>& stops, const tq_matrix& matrix,
                                    int32_t repeat, bool opacityChannel);
  double SetPaintServer(const Entry& server, const tq_rect& viewport, const tq_rect& box, bool stroke);
  double SetGradient(const Entry& gradient, const tq_rect& viewport, const tq_rect& box, bool stroke);
  double SetTilingPattern(const Entry& pattern, const tq_rect& viewport, const tq_rect& box, bool stroke);

  double LengthX(const XML::Node* element, const char16_t* name, const tq_rect& viewport,
                 SVG::IStyle* style) const;
  double LengthY(const XML::Node* element, const char16_t* name, const tq_rect& viewport,
                 SVG::IStyle* style) const;
  double LengthDiagonal(const char16_t* text, const tq_rect& viewport, SVG::IStyle* style) const;

  void Skip(const char* reason);

  IObjectFactory* m_factory;
  IDOMService* m_dom;
  IStreamObject* m_form = nullptr;
  ISmartPtr<Content::CPDFGraphics> m_graphics;
  // Where drawing goes now: the form's content or a transparency group's.
  Content::CPDFGraphics* m_current = nullptr;
  // The matrix from the current graphics' space to the form's.
  tq_matrix m_groupBase;
  XML::Node* m_root;
  CSS::CManager m_css;
  std::map<WString, Entry> m_ids;
  IDocLoader* m_loader;
  bool m_hasPrefix = false;
  WString m_prefix;
  double m_resolutionX;
  double m_resolutionY;
  tq_rect m_viewport;
  uint32_t m_flags;
  int32_t m_status = 0;

  // Elements being instantiated through a reference, so that no reference re-enters itself.
  std::unordered_set<const XML::Node*> m_active;
  uint32_t m_depth = 0;
  uint32_t m_drawn = 0;
  // While a stroke's paint is set: how far the stroke reaches beyond its outline, so that a
  // gradient's masked tile covers all of it.
  double m_strokeReach = 0;
  // The stroke's opacity, and whether the paint took it: readers disagree on how a stroke's
  // constant alpha meets a tiling pattern, so a masked gradient's cell carries it itself.
  double m_strokeAlpha = 1;
  bool m_strokeAlphaInPaint = false;
  // The same for a fill: a pattern's cell carries it, as one group, since readers apply a fill's
  // alpha over a pattern either to the whole cell or to each of its objects.
  double m_fillAlpha = 1;
  bool m_fillAlphaInPaint = false;
  // Set for the next SetPaint: the caller composes the stroke's opacity as a group.
  bool m_strokeAlphaApart = false;
  uint32_t m_instanced = 0;
  bool m_budgetNoted = false;
  SVGImportCounts m_counts;
  // Built clip outlines by clipPath, viewport and (under bounding-box units) element box.
  using ClipKey =
      std::tuple<const XML::Node*, double, double, double, double, double, double, double, double>;
  std::map<ClipKey, CPathDataT> m_clipOutlines;
  std::map<WString, ImageXObject> m_rasterImages;
  std::map<std::tuple<WString, double, double>, ImageXObject> m_drawingImages;
};

// Parses SVG path data into a receiver (or only the box when the receiver is null). A malformed
// character or a command before the first moveto ends the data there: what was complete is kept
// and `error` is set. True when a moveto was read.
bool ParsePathData(Graphics::IPathSaver* receiver, const char16_t* text, tq_rect* box, bool* error);
// A points list of number pairs; true when a point was read.
bool ParsePoints(Graphics::IPathSaver* receiver, const char16_t* text, bool close, tq_rect* box);
// Grows (x, y, width, height) by points, through the matrix when one is given; `start` sets the
// box to the first point.
void ExtendBounds(tq_rect& box, const tq_point* points, const tq_matrix* matrix, uint32_t count, bool start);

// Runs an import of a parsed document and returns its form, or raises (ErrorInvalidFormat when
// the root is not an SVG root). `loader` may be null: nothing outside the document is loaded.
IStreamObject* RunSVGImport(IObjectFactory* factory, IDOMService* dom, XML::Node* root, uint32_t resolution,
                            uint32_t flags, double width, double height, IDocLoader* loader);

// What the last import on this thread drew and skipped, also when it failed.
const SVGImportCounts& LastSVGImportCounts();

}  // namespace PDF
}  // namespace TQ
