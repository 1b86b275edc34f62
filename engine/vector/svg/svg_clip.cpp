// Clip paths and masks of the SVG import. A clip path becomes one outline: the outlines of the
// clipPath's children are united by the polygon clipper, intersected with the clip paths they
// and the clipPath name, and set as the clipping path. A mask is drawn into a transparency group
// whose luminosity masks the element, which is drawn into a group of its own and painted once.

#include <cmath>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "engine/vector/common/clipper.h"
#include "engine/vector/svg/svg_importer.h"
#include "engine/vector/svg/svg_style.h"
#include "engine/vector/svg/svg_values.h"

namespace TQ::PDF {

namespace {

using SVG::Equal;
using SVG::Writable;

// Figures of stored path data into the clipper as subject or clip polygons.
class CClipperFeed final : public IPolygonReceiver {
 public:
  // The feeder keeps a reference, so the clipper must outlive it. Two feeders may fill one
  // clipper, as in IntersectClipPaths: kind 0 is the subject, kind 1 the clip.
  CClipperFeed(Clipper::IClipper& clipper, int32_t kind) : m_clipper(clipper), m_kind(kind) {}
  // The kind is given once per figure, at its start; the lines and curves after it continue that
  // figure.
  void MoveTo(const tq_point& point) override { m_clipper.MoveTo(point, m_kind); }
  void LineTo(const tq_point& point) override { m_clipper.LineTo(point); }
  void CurveTo(const tq_point (&points)[3]) override { m_clipper.CurveTo(points); }

 private:
  Clipper::IClipper& m_clipper;
  int32_t m_kind;
};

// An empty outline: a single point, which clips everything away.
void SetEmpty(CPathDataT& data) {
  data.Clear();
  // The lone point makes the count 1, which callers tell apart from 0 points (nothing was
  // outlined) and from more than 1 (there is an area).
  data.Append(tq_point(0, 0), kPathPointStart);
}

// 65536 points. When the clipper gives up, IntersectClipPaths returns false, and BuildClipPath has
// a fallback for its final union.
constexpr uint32_t kMaxClipOutlinePoints = 1u << 16;

// Elements that ElementBounds measures through a path. A line is among them because it has bounds,
// though OutlineClipChild turns it away; text and use have branches of their own in both callers.
bool IsShapeName(const char16_t* name) {
  return Equal(name, u"rect") || Equal(name, u"circle") || Equal(name, u"ellipse") || Equal(name, u"line") ||
         Equal(name, u"polyline") || Equal(name, u"polygon") || Equal(name, u"path");
}

}  // namespace

// Combines the two outlines and leaves the result in target; other is only read. Operation 0
// intersects and 1 unites; each rule says how that outline's own figures fill, 1 being non-zero.
// On false the target holds the empty outline, not its former data, so a caller that wants to go
// on with the input must copy it first.
bool CSVGImporter::IntersectClipPaths(CPath& target, CPath& other, int32_t operation, int32_t targetRule,
                                      int32_t otherRule) {
  // The outline is written as path data, never combined by the drawing stand-in: it may take more
  // points than a metafile's clip region, within what the clipper unites in a fraction of a second.
  Clipper::CClipper clipper(1000000, 0.01, kMaxClipOutlinePoints);
  CClipperFeed subject(clipper, 0), clip(clipper, 1);
  CPathDataT::Replay(target.Data(), subject);
  CPathDataT::Replay(other.Data(), clip);
  CPathDataT& data = target.Data();
  // Both outlines are already in the clipper, so the target can be overwritten. Emptying it here
  // covers a failed run as well as a result without figures.
  SetEmpty(data);
  if (!clipper.Execute(operation, targetRule, otherRule)) return false;
  bool any = false;
  std::vector<tq_point> points;
  for (uint32_t i = 0; i < clipper.GetPathCount(); ++i) {
    const uint32_t count = clipper.GetPointCount(i);
    if (count == 0) continue;
    points.resize(count);
    clipper.GetPath(i, points.data());
    // The first figure that has points removes the placeholder point; later figures are appended
    // to it.
    if (!any) data.Clear();
    any = true;
    data.Append(points[0], kPathPointStart);
    // The result consists of straight lines alone: curves fed to the clipper come back as points
    // along them.
    for (uint32_t k = 1; k < count; ++k) data.Append(points[k], kPathPointLine);
  }
  return true;
}

// Adds the area of one child to the accumulator, in the coordinates of the clipped element. False
// means the child gives no outline; true may still mean that nothing was added, when no area was
// left of it.
bool CSVGImporter::OutlineClipChild(CPath& accumulator, XML::Node* child, SVG::IStyle* clipStyle,
                                    const tq_matrix& clipMatrix, const tq_rect& viewport) {
  // Outlines count against the import's element budgets, as drawn elements do.
  if (!Enter(child)) return false;
  XML::Node* outlined = child;
  StyleRef style;
  tq_matrix t = clipMatrix;
  if (Equal(child->GetLocalName(), u"use")) {
    const Entry* target = FindHrefTarget(child);
    if (!target || !IsSvgElement(target->element)) return false;
    StyleRef useStyle = ResolveStyle(clipStyle, child);
    if (!useStyle->GetDisplay()) return false;
    outlined = target->element;
    style = target->style;
    const double em = useStyle->GetFontSizeValue();
    const double x = SVG::ParseLengthText(Attr(child, u"x"), m_resolutionX, viewport.width, em, em / 2);
    const double y = SVG::ParseLengthText(Attr(child, u"y"), m_resolutionY, viewport.height, em, em / 2);
    tq_matrix transform;
    GetTransform(child, transform);
    // Applied from left to right: the x and y offset first, then the use element's transform, then
    // the clip path's matrix.
    t = SVG::Then(SVG::Then(tq_matrix(1, 0, 0, 1, x, y), transform), clipMatrix);
  } else {
    style = ResolveStyle(clipStyle, child);
  }
  const char16_t* name = outlined->GetLocalName();
  const bool text = Equal(name, u"text");
  // A line encloses no area. The test is made on the use element's target too, so a use that
  // points to a group or to another use adds nothing, and no chain of references has to be
  // followed.
  if ((!IsShapeName(name) || Equal(name, u"line")) && !text) return false;
  if (!style->GetDisplay() || !style->GetVisibility()) return false;
  tq_matrix own;
  if (GetTransform(outlined, own)) t = SVG::Then(own, t);
  if (!SVG::IsUsable(t)) return false;
  auto path = MakeRef<CPath>(0);
  // Set before any figure is added: children with different matrices are later appended to one
  // accumulator that has none, so their points must already share one space.
  path->SetMatrix(t);
  bool drawn = false;
  if (text) {
    drawn = AddTextToClipPath(*path, outlined, viewport, style.Get(), t) > 0;
  } else if (Equal(name, u"rect")) {
    drawn = AddRect(*path, outlined, viewport, style.Get());
  } else if (Equal(name, u"circle")) {
    drawn = AddCircle(*path, outlined, viewport, style.Get());
  } else if (Equal(name, u"ellipse")) {
    drawn = AddEllipse(*path, outlined, viewport, style.Get());
  } else if (Equal(name, u"polyline") || Equal(name, u"polygon")) {
    drawn = AddPolyline(*path, outlined, true);
  } else {
    drawn = AddPathData(*path, outlined);
  }
  if (!drawn || path->Data().Count() == 0) return false;
  if (!Equal(style->GetClipPath(), u"none")) {
    auto nested = MakeRef<CPath>(0);
    // The child's own clip path is given in the child's coordinates; the same matrix brings it
    // into the space of the outline it is intersected with. If BuildClipPath returns false, no
    // clip applies and the outline stays whole.
    nested->SetMatrix(t);
    if (BuildClipPath(*nested, style.Get(), viewport, tq_rect(0, 0, 1, 1)))
      IntersectClipPaths(*path, *nested, 0, 1, 1);
  }
  // Resolved under its own rule, each outline has a winding of 0 or 1 everywhere, so that all of
  // them unite in one non-zero pass at the end instead of one pass per child.
  auto none = MakeRef<CPath>(0);
  IntersectClipPaths(*path, *none, 1, style->GetClipRule() == 1 ? 0 : 1, 1);
  // A count of 1 is the placeholder of an empty outline. Leaving it out lets the accumulator stay
  // at 0 points, by which BuildClipPath knows that no child has an area.
  if (path->Data().Count() > 1) accumulator.Data().Append(path->Data());
  return true;
}

// Draws into the sink the outline named by the style's clip path. False means that no clip applies
// (none named, reference not found, a cycle or too much nesting) and the sink is untouched. True
// with an empty outline is the opposite case: everything is clipped away.
bool CSVGImporter::BuildClipPath(Graphics::IPathSaver& sink, SVG::IStyle* style, const tq_rect& viewport,
                                 const tq_rect& box) {
  const char16_t* reference = style->GetClipPath();
  if (!reference || Equal(reference, u"none")) return false;
  const Entry* entry = ResolveUrlReference(reference);
  if (!entry) return false;
  XML::Node* clip = entry->element;
  // The set holds the elements now being worked on, so a clip path that reaches itself through a
  // child or through its own clip path stops here.
  if (m_active.count(clip) != 0) {
    Skip("reference cycle");
    return false;
  }
  if (m_depth >= kMaxDepth) {
    Skip("depth");
    return false;
  }
  // The box enters the key below for box units alone. Two elements with boxes 10 and 50 wide share
  // one outline in user space units but need two in box units.
  const bool boxUnits = Equal(Attr(clip, u"clipPathUnits"), u"objectBoundingBox");
  // The outline lies in the clipped element's user space: elements that share a clip path and
  // its measures share it.
  const ClipKey key(clip, viewport.x, viewport.y, viewport.width, viewport.height, boxUnits ? box.x : 0,
                    boxUnits ? box.y : 0, boxUnits ? box.width : 0, boxUnits ? box.height : 0);
  if (auto it = m_clipOutlines.find(key); it != m_clipOutlines.end()) {
    DrawPathData(sink, it->second);
    return true;
  }
  tq_matrix m;
  GetTransform(clip, m);
  // Box units are scaled to the box first and the clip path's transform follows. With a box at
  // (10, 20) of 100 by 50, the child point (0.5, 0.5) becomes (60, 45) before that transform.
  if (boxUnits) m = SVG::Then(tq_matrix(box.width, 0, 0, box.height, box.x, box.y), m);

  auto accumulator = MakeRef<CPath>(0);
  // The mark and the depth must be taken back on every way out, the exception included; a mark
  // left behind would make later uses of this clip path look like a cycle.
  m_active.insert(clip);
  ++m_depth;
  try {
    for (XML::Node* child = clip->GetFirstChild(); child; child = child->GetNextSibling())
      if (IsSvgElement(child)) OutlineClipChild(*accumulator, child, entry->style.Get(), m, viewport);
    auto none = MakeRef<CPath>(0);
    if (accumulator->Data().Count() > 0) {
      // Each child's outline is already its own area with outer figures turned one way and holes
      // the other, so together under the non-zero rule they are their union: when the clipper
      // cannot unite that many points, the outlines stand as they are.
      CPathDataT outlines;
      outlines.CopyFrom(accumulator->Data());
      if (!IntersectClipPaths(*accumulator, *none, 1, 1, 1)) accumulator->Data().CopyFrom(outlines);
    } else {
      // A clip path whose children give no area hides the element; it does not leave it unclipped.
      SetEmpty(accumulator->Data());
    }
    // Done while the clip path is still marked active, so a chain of clip paths that leads back to
    // this one is caught in the nested call.
    if (!Equal(entry->style->GetClipPath(), u"none")) {
      auto own = MakeRef<CPath>(0);
      own->SetMatrix(m);
      if (BuildClipPath(*own, entry->style.Get(), viewport, tq_rect(0, 0, 1, 1)))
        IntersectClipPaths(*accumulator, *own, 0, 1, 1);
    }
  } catch (...) {
    m_active.erase(clip);
    --m_depth;
    throw;
  }
  m_active.erase(clip);
  --m_depth;
  // An outline that cannot be written is replaced by the empty one, so the element disappears
  // instead of being drawn without its clip.
  if (!accumulator->IsWritable()) SetEmpty(accumulator->Data());
  DrawPathData(sink, accumulator->Data());
  // Stored after the outline is complete; the early returns and an exception leave no entry under
  // this key.
  m_clipOutlines[key].CopyFrom(accumulator->Data());
  return true;
}

// Returns 0 when no mask applies, 1 with the soft mask dictionary set, and -1 when the element
// must not be drawn at all. Unlike a clip path, a mask in a cycle or nested too deep hides its
// element. softMask stays null unless the result is 1.
int32_t CSVGImporter::BuildMask(SVG::IStyle* style, const tq_rect& viewport, const BoxSource& boxSource,
                                IObject*& softMask) {
  softMask = nullptr;
  const char16_t* reference = style->GetMask();
  if (!reference || Equal(reference, u"none")) return 0;
  const Entry* entry = ResolveUrlReference(reference);
  if (!entry) return 0;
  XML::Node* mask = entry->element;
  // An element inside the content of a mask it uses is left out: drawing it would never end.
  if (m_active.count(mask) != 0) {
    Skip("reference cycle");
    return -1;
  }
  if (m_depth >= kMaxDepth) {
    Skip("depth");
    return -1;
  }
  // The two units have opposite defaults, so each test names the value that is not the default:
  // without attributes the region is measured in the box and the content in user space.
  const bool boxUnits = !Equal(Attr(mask, u"maskUnits"), u"userSpaceOnUse");
  const bool contentBox = Equal(Attr(mask, u"maskContentUnits"), u"objectBoundingBox");
  tq_rect box(0, 0, 0, 0);
  // The box is asked for when one of the units needs it, since finding it may mean walking the
  // element's whole subtree.
  if (boxUnits || contentBox) box = boxSource();
  auto length = [&](const char16_t* name, const char16_t* fallback, bool horizontal) {
    const char16_t* text = Attr(mask, name);
    if (!text) text = fallback;
    const double em = entry->style->GetFontSizeValue();
    // In box units a percentage is taken of 1, giving a fraction: "-10%" is -0.1 and "120%" is
    // 1.2. For a box at x = 50 and 200 wide the region then starts at 30 and is 240 wide. In user
    // space a viewport 500 wide gives -50 and 600.
    const double reference = boxUnits ? 1 : horizontal ? viewport.width : viewport.height;
    return SVG::ParseLengthText(text, horizontal ? m_resolutionX : m_resolutionY, reference, em, em / 2);
  };
  tq_rect rect(length(u"x", u"-10%", true), length(u"y", u"-10%", false), length(u"width", u"120%", true),
               length(u"height", u"120%", false));
  if (boxUnits)
    rect = tq_rect(box.x + box.width * rect.x, box.y + box.height * rect.y, box.width * rect.width,
                   box.height * rect.height);
  // Written as negated comparisons so that a size that is not a number is refused along with zero
  // and negative ones. An empty mask region hides the element.
  if (!(rect.width > 0) || !(rect.height > 0) || !Writable(rect)) return -1;
  tq_matrix content;
  if (contentBox) {
    content = tq_matrix(box.width, 0, 0, box.height, box.x, box.y);
    // A box without width or height cannot carry content measured in it.
    if (!SVG::IsUsable(content)) return -1;
  }

  IStreamObject* form = m_factory->CreateStream(m_factory->CreateDictEntries(), ISmartPtr<IStream>(), false);
  form->Set("Type", m_factory->CreateName("XObject", true, false));
  form->Set("Subtype", m_factory->CreateName("Form", true, false));
  // The mask lies in the space written so far, as the group it masks (DrawGroupForm) does, with
  // what the content keeps unwritten carried in; its rectangle is clipped there when that turns it.
  const tq_matrix kept = m_current->GetDeferred();
  // The form's box has to be upright in the written space, so a turned region grows: 100 by 100
  // turned by 45 degrees needs about 141 by 141. The clip to the untransformed rectangle further
  // down cuts the extra corners off again.
  tq_rect bounds = rect;
  kept.TransformRect(bounds);
  if (!Writable(bounds)) return -1;
  form->Set("BBox", RectToArray(m_factory, bounds));
  IDictionary* group = m_factory->CreateDictionary(nullptr, false);
  group->Set("S", m_factory->CreateName("Transparency", true, false));
  // A luminosity mask needs a group colour space, in which its brightness is computed.
  group->Set("CS", m_factory->CreateName("DeviceRGB", true, false));
  form->Set("Group", group);
  IDictionary* resources = GetOrCreateSubDictionary(form, "Resources", false, {});
  auto graphics = MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, form), nullptr);

  Content::CPDFGraphics* outer = m_current;
  const tq_matrix outerBase = m_groupBase;
  // Taken before m_current is switched: it joins the matrix already written in the outer content
  // with the base of the group around it, and becomes the base for the mask's content.
  const tq_matrix space = SVG::Then(m_current->GetWrittenCTM(), m_groupBase);
  auto restore = [&] {
    m_current = outer;
    m_groupBase = outerBase;
    m_active.erase(mask);
    --m_depth;
  };
  graphics->DeferTransforms(space, kept);
  if (kept.b != 0 || kept.c != 0) graphics->Clip(rect);
  // From here to restore() everything the importer draws goes into the mask's form instead of the
  // page content.
  m_current = graphics.Get();
  m_groupBase = space;
  m_active.insert(mask);
  ++m_depth;
  try {
    if (contentBox) m_current->Concat(content);
    // The content inherits from the mask's own ancestors, not from the element it masks.
    DrawChildren(mask, rect, 1, entry->style.Get());
  } catch (...) {
    restore();
    throw;
  }
  restore();
  // The content is complete only now; its bytes become the data of the form created above.
  ISmartPtr<IStream> bytes = graphics->WriteTo();
  CreateFlateStream(m_dom, bytes.Get(), form);

  // No backdrop colour is set, so it is black: where the mask paints nothing the luminosity is 0
  // and the element is hidden.
  IDictionary* dictionary = m_factory->CreateDictionary(nullptr, false);
  dictionary->Set("Type", m_factory->CreateName("Mask", true, false));
  dictionary->Set("S", m_factory->CreateName("Luminosity", true, false));
  dictionary->Set("G", m_factory->CreateReference(form));
  softMask = dictionary;
  return 1;
}

// Sets the clip, then builds the mask, then draws, so the clip also cuts a masked group. The clip
// and the soft mask are put into the current graphics state and not taken back here, so limiting
// their reach is up to the caller.
void CSVGImporter::WithClipAndMask(SVG::IStyle* style, const tq_rect& viewport, const BoxSource& box,
                                   const std::function<void()>& draw) {
  bool boxMade = false;
  tq_rect bounds(0, 0, 0, 0);
  // Clip path and mask may both ask for the box; it is computed on the first request and
  // remembered. The function refers to locals, so it must not be kept beyond this call.
  const BoxSource once = [&] {
    if (!boxMade) bounds = box();
    boxMade = true;
    return bounds;
  };
  if (!Equal(style->GetClipPath(), u"none")) {
    const char16_t* reference = style->GetClipPath();
    const Entry* entry = ResolveUrlReference(reference);
    // Looked up ahead of BuildClipPath so that the box is computed only for a clip path measured
    // in it.
    const bool boxUnits = entry && Equal(Attr(entry->element, u"clipPathUnits"), u"objectBoundingBox");
    auto outline = MakeRef<CPath>(0);
    // Built in a path of its own, so the page content receives nothing when no clip applies.
    if (BuildClipPath(*outline, style, viewport, boxUnits ? once() : tq_rect(0, 0, 0, 0))) {
      DrawPathData(*m_current, outline->Data());
      // The finished outline is meant for the non-zero rule whatever the children's clip rules
      // were, as those were resolved earlier. The rule has to be set before the path ends as a
      // clip.
      m_current->SetEvenOdd(false);
      m_current->EndPath(2);
    }
  }
  IObject* softMask = nullptr;
  const int32_t masked = BuildMask(style, viewport, once, softMask);
  if (masked < 0) return;
  if (masked == 0) {
    draw();
    return;
  }
  IStreamObject* form = DrawGroupForm(draw);
  if (!form) return;
  // The mask must be in force before the group is painted. Painting the group as one object masks
  // overlapping parts together, not one by one.
  m_current->SetWrittenSoftMask(softMask);
  m_current->DrawWrittenXObject(GetXObject(form));
}

// Unites the bounds of the children that have any. The box is written only when the result is
// true, so a caller must not read it after false.
bool CSVGImporter::ChildrenBounds(XML::Node* element, const tq_rect& viewport, SVG::IStyle* style,
                                  const tq_matrix& matrix, tq_rect& box, uint32_t depth) {
  bool any = false;
  for (XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!IsSvgElement(child)) continue;
    tq_rect part(0, 0, 0, 0);
    if (!ElementBounds(child, viewport, style, matrix, part, depth + 1)) continue;
    if (!any) {
      // The first part replaces the box. Extending an all-zero box would pull in the origin: a
      // part at (50, 50) of size 10 would give 60 by 60.
      box = part;
    } else {
      // Each part is already upright in the target space, so two opposite corners describe it and
      // no matrix is passed.
      const tq_point corners[2] = {{part.x, part.y}, {part.x + part.width, part.y + part.height}};
      ExtendBounds(box, corners, nullptr, 2, false);
    }
    any = true;
  }
  return any;
}

// Bounds of the content of an svg or symbol element. widthText and heightText come from a use
// element and take precedence over the element's own attributes; null leaves those in force.
bool CSVGImporter::ViewportBounds(XML::Node* element, const tq_rect& viewport, SVG::IStyle* parent,
                                  const char16_t* widthText, const char16_t* heightText, const tq_matrix& matrix,
                                  tq_rect& box, uint32_t depth) {
  // Limits this walk by itself and together with the nesting already reached by the importer,
  // since both use the same stack.
  if (depth >= 64 || m_depth + depth >= kMaxDepth) return false;
  StyleRef style = ResolveStyle(parent, element);
  if (!style->GetDisplay()) return false;
  tq_rect port = viewport;
  const double em = style->GetFontSizeValue();
  if (const char16_t* v = Attr(element, u"x")) port.x = SVG::ParseLengthText(v, m_resolutionX, viewport.width, em, em / 2);
  if (const char16_t* v = Attr(element, u"y")) port.y = SVG::ParseLengthText(v, m_resolutionY, viewport.height, em, em / 2);
  const char16_t* width = widthText ? widthText : Attr(element, u"width");
  const char16_t* height = heightText ? heightText : Attr(element, u"height");
  // Tells a length from a keyword: "50%" is read, while "auto" or a missing attribute keeps the
  // size of the outer viewport. The letter e is refused explicitly, so a word beginning with it is
  // not taken for a number.
  auto numeric = [](const char16_t* t) {
    while (t && SVG::IsSpace(*t)) ++t;
    return t && (SVG::IsNumberStart(*t) && *t != u'e' && *t != u'E');
  };
  if (numeric(width)) port.width = SVG::ParseLengthText(width, m_resolutionX, viewport.width, em, em / 2);
  if (numeric(height)) port.height = SVG::ParseLengthText(height, m_resolutionY, viewport.height, em, em / 2);
  if (!(port.width > 0) || !(port.height > 0)) return false;
  tq_matrix m;
  tq_rect inner = port;
  if (const char16_t* v = Attr(element, u"viewBox")) {
    const tq_rect viewBox = SVG::ParseViewBox(v);
    if (!(viewBox.width > 0) || !(viewBox.height > 0)) return false;
    bool aligned = true, defer = false, meet = true;
    int32_t alignX = 0, alignY = 0;
    if (const char16_t* a = Attr(element, u"preserveAspectRatio"))
      aligned = SVG::ParsePreserveAspectRatio(a, defer, alignX, alignY, meet);
    SVG::AspectRatioMatrix(m, port, viewBox, aligned, alignX, alignY, meet);
    // Inside a view box the children's percentages refer to its size, not to that of the viewport
    // on the page.
    inner = viewBox;
  }
  // Points go from the children's coordinates into the viewport first and then through the matrix
  // of the surroundings.
  const tq_matrix contents = SVG::Then(m, matrix);
  if (!SVG::IsUsable(contents)) return false;
  return ChildrenBounds(element, inner, style.Get(), contents, box, depth);
}

// Computes an element's box in the space that matrix leads to. False means it adds nothing: an
// element of another kind, one that is not displayed, an unusable matrix or an empty path. Hidden
// visibility is not tested, so a hidden shape still counts, whereas OutlineClipChild leaves it
// out.
bool CSVGImporter::ElementBounds(XML::Node* element, const tq_rect& viewport, SVG::IStyle* parent,
                                 const tq_matrix& matrix, tq_rect& box, uint32_t depth) {
  if (depth >= 64 || m_depth + depth >= kMaxDepth) return false;
  if (Equal(element->GetLocalName(), u"text")) return TextBounds(element, viewport, parent, matrix, box);
  const char16_t* name = element->GetLocalName();
  if (Equal(name, u"svg")) return ViewportBounds(element, viewport, parent, nullptr, nullptr, matrix, box, depth);
  const bool shape = IsShapeName(name);
  const bool group = Equal(name, u"g") || Equal(name, u"a") || Equal(name, u"switch");
  const bool use = Equal(name, u"use");
  if (!shape && !group && !use) return false;
  StyleRef style = ResolveStyle(parent, element);
  if (!style->GetDisplay()) return false;
  tq_matrix m = matrix;
  tq_matrix own;
  if (GetTransform(element, own)) m = SVG::Then(own, matrix);
  if (!SVG::IsUsable(m)) return false;
  if (group) return ChildrenBounds(element, viewport, style.Get(), m, box, depth);
  if (use) {
    const Entry* target = FindHrefTarget(element);
    // A target already active, in this walk or in the drawing around it, is refused before it is
    // marked, so the erase below removes just the mark made here.
    if (!target || m_active.count(target->element) != 0) return false;
    const double em = style->GetFontSizeValue();
    const double x = SVG::ParseLengthText(Attr(element, u"x"), m_resolutionX, viewport.width, em, em / 2);
    const double y = SVG::ParseLengthText(Attr(element, u"y"), m_resolutionY, viewport.height, em, em / 2);
    const tq_matrix placed = SVG::Then(tq_matrix(1, 0, 0, 1, x, y), m);
    const char16_t* targetName = target->element->GetLocalName();
    m_active.insert(target->element);
    // A target with a viewport of its own takes width and height from the use element; for other
    // targets these attributes have no effect.
    const bool found = Equal(targetName, u"svg") || Equal(targetName, u"symbol")
                           ? ViewportBounds(target->element, viewport, style.Get(), Attr(element, u"width"),
                                            Attr(element, u"height"), placed, box, depth + 1)
                           : ElementBounds(target->element, viewport, style.Get(), placed, box, depth + 1);
    m_active.erase(target->element);
    return found;
  }
  auto path = MakeRef<CPath>(0);
  bool drawn = false;
  if (Equal(name, u"rect")) {
    drawn = AddRect(*path, element, viewport, style.Get());
  } else if (Equal(name, u"circle")) {
    drawn = AddCircle(*path, element, viewport, style.Get());
  } else if (Equal(name, u"ellipse")) {
    drawn = AddEllipse(*path, element, viewport, style.Get());
  } else if (Equal(name, u"line")) {
    drawn = AddLine(*path, element, viewport, style.Get());
  } else if (Equal(name, u"polyline") || Equal(name, u"polygon")) {
    drawn = AddPolyline(*path, element, false);
  } else {
    bool error = false;
    drawn = ParsePathData(path.Get(), Attr(element, u"d"), nullptr, &error);
  }
  if (!drawn || path->Data().Count() == 0) return false;
  // The matrix is applied to each point rather than to a finished box, which keeps the result
  // tight. A diamond with its corners 10 from the centre, turned by 45 degrees, measures about 14
  // across; turning its upright box would give about 28.
  ExtendBounds(box, path->Data().Points(), &m, path->Data().Count(), true);
  return true;
}

}  // namespace TQ::PDF
