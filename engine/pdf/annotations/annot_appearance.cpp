/*
 * Places forms as the normal appearance of annotations and derives altered copies of appearance
 * streams. Setting an appearance stores a fresh "AP" first, then, when the rectangle is to be
 * fitted, turns "N" for the page rotation, measures the resulting form and resizes "Rect" around a
 * fixed corner. That order matters, since the turn reads "AP" back from the annotation dictionary
 * and may replace "N". Recolouring and turning work on copies because icons and forms can be
 * shared between annotations. The vectorizing part walks "AP" recursively and hands its forms to
 * the vectorizer.
 */
#include "engine/pdf/annotations/annot_appearance.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/annotations/annot_info.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/font_vectorizer.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

// Nested state dictionaries of "AP" deeper than this are not followed.
constexpr uint32_t kMaxAppearanceNesting = 4;

// A null annotation also ends in ErrorInvalidParam, because dynamic_cast of a null pointer gives
// null.
IDictionary* DictionaryOf(IAnnot* annot) {
  auto* object = dynamic_cast<IDocObject*>(annot);
  if (!object) ThrowEngineError(ErrorInvalidParam);
  return object->GetDictionary();
}

double PageRotation(IAnnot* annot) {
  AnnotInfo info;
  AnnotInfoInit(info, DictionaryOf(annot));
  return AnnotInfoGetPageRotation(info);
}

// The rectangle of size (w, h) that keeps the corner of `cur` which is upper-left on a page
// turned by `rotation`.
tq_rect KeepCorner(const tq_rect& cur, int32_t rotation, double w, double h) {
  // The y axis points up, so on an unrotated page the fixed corner is (x, y + height). A rectangle
  // at (10, 10) of 100 by 50 resized to 20 by 20 becomes (10, 40, 20, 20), and its top stays at
  // 60. Angles are matched exactly: anything but the four quarter turns drops the old position and
  // hangs the rectangle below the origin.
  switch (rotation) {
    case 0:
      return {cur.x, cur.y + cur.height - h, w, h};
    case 90:
      return {cur.x, cur.y, w, h};
    case 180:
      return {cur.x + cur.width - w, cur.y, w, h};
    case 270:
      return {cur.x + cur.width - w, cur.y + cur.height - h, w, h};
    default:
      return {0, -h, w, h};
  }
}

// The box as seen outside the form: "BBox" taken through the form's own "Matrix", so a turned form
// reports its turned width and height.
void FormBox(IDictionary* form, tq_rect& box) {
  ArrayToRect(form->GetArray("BBox"), box);
  tq_matrix matrix;
  ArrayToMatrix(form->GetArray("Matrix"), matrix);
  matrix.TransformRect(box);
}

bool AllFinite(const tq_rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

// Each call turns the current "N" once more, so it must run only once for a newly set appearance.
void RotateAppearanceForPage(IAnnot* annot) {
  IDictionary* dictionary = DictionaryOf(annot);
  const int32_t rotation = static_cast<int32_t>(PageRotation(annot));
  if (rotation == 0) return;
  IDictionary* ap = dictionary->GetDictionary("AP");
  IStreamObject* normal = ap ? ap->GetStream("N") : nullptr;
  if (!normal) return;
  IObjectFactory* factory = dictionary->GetObjectFactory();
  auto* copy = static_cast<IStreamObject*>(normal->Clone(factory, nullptr));
  // The copy is installed before its box is checked. With a non-finite box "N" therefore refers to
  // a copy that has not been turned.
  ap->Set("N", factory->CreateReference(copy));
  tq_matrix matrix;
  ArrayToMatrix(copy->GetArray("Matrix"), matrix);
  tq_rect box;
  ArrayToRect(copy->GetArray("BBox"), box);
  matrix.TransformRect(box);
  if (!AllFinite(box)) return;
  const double cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  const double w = box.width, h = box.height;
  // The box is turned around its centre, and the centre is then moved so that the turned box stays
  // against the old edges: left and bottom for 90, left and top for 270. A box (0, 0, 100, 20) at
  // 90 has its centre moved from (50, 10) to (10, 50) and then covers (0, 0, 20, 100). At 180 the
  // size is unchanged and the centre stays.
  double tx = cx, ty = cy;
  if (rotation == 90) tx = cx - w / 2 + h / 2, ty = cy + w / 2 - h / 2;
  if (rotation == 270) tx = cx - w / 2 + h / 2, ty = cy - w / 2 + h / 2;
  matrix.Translate(-cx, -cy, true);
  matrix.Rotate(rotation, true);
  matrix.Translate(tx, ty, true);
  copy->Set("Matrix", MatrixToArray(factory, matrix));
}

void SetAnnotAppearance(IAnnot* annot, IDictionary*& cache, IXOForm* form, bool fitRect) {
  IDictionary* stream = form ? form->GetDictionary() : nullptr;
  // Both checks come before the first change, so a refused form leaves the annotation as it was.
  // The stream has to belong to the same DOM because "AP" only stores a reference to it.
  if (!stream || stream->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidParam);
  IDictionary* dictionary = DictionaryOf(annot);
  if (stream->GetDOM() != dictionary->GetDOM()) ThrowEngineError(ErrorInvalidUse);
  IObjectFactory* factory = dictionary->GetObjectFactory();
  // A new dictionary replaces the whole "AP", so earlier rollover or down appearances go with it.
  // The cache is moved to the new one at the same time, or later callers would be handed the old
  // dictionary.
  IDictionary* ap = factory->CreateDictionary(nullptr, false);
  ap->Set("N", factory->CreateReference(stream));
  cache = ap;
  dictionary->Set("AP", ap);
  IArray* rect = dictionary->GetArray("Rect");
  // Without a four-element "Rect" the fit happens even if it was not asked for. Leaving here also
  // skips the turn for the page rotation.
  if (!fitRect && rect && rect->GetCount() == 4) return;
  RotateAppearanceForPage(annot);
  // Read again, since the turn may have put a copy in place of the caller's form.
  IStreamObject* placed = ap->GetStream("N");
  tq_rect box;
  FormBox(placed ? placed : stream, box);
  tq_rect cur(0, 0, 0, 0);
  annot->GetRect(cur);
  const tq_rect fitted = KeepCorner(cur, static_cast<int32_t>(PageRotation(annot)), box.width, box.height);
  if (AllFinite(fitted)) annot->SetRect(fitted);
}

ISmartPtr<IXOForm> GetAnnotAppearance(IDictionary* annot) {
  AnnotInfo info;
  AnnotInfoInit(info, annot);
  return AnnotInfoGetAppearance(info, true, AppearanceNormal, false);
}

void SetAnnotRectSize(IAnnot* annot, double width, double height) {
  tq_rect cur(0, 0, 0, 0);
  annot->GetRect(cur);
  annot->SetRect(KeepCorner(cur, static_cast<int32_t>(PageRotation(annot)), width, height));
}

void AdjustAnnotRectForFixedSize(IAnnot* annot, const tq_matrix& matrix, tq_rect& rect, double dpi) {
  rect = tq_rect(0, 0, 0, 0);
  annot->GetRect(rect);
  const uint32_t flags = annot->GetFlags();
  if (!(flags & (AnnotFlagNoZoom | AnnotFlagNoRotate))) return;
  tq_point v{0, 1};
  matrix.TransformVector(v);
  if (flags & AnnotFlagNoZoom) {
    // The length of the transformed unit vector is the scale in device units per page unit; 72 /
    // dpi relates it to actual size. A scale of 4 at 144 dpi gives s = 2, so a rectangle at y 100
    // with height 20 becomes y 110 with height 10, its top still at 120. At or below actual size
    // nothing shrinks.
    const double s = std::hypot(v.x, v.y) * 72 / dpi;
    if (s > 1) {
      rect.width /= s;
      const double height = rect.height / s;
      rect.y += rect.height - height;
      rect.height = height;
    }
  }
  if (flags & AnnotFlagNoRotate) {
    // Page up has no sideways part on the device: the page is upright (v.y negative, nothing to
    // do) or upside down. In the second case the rectangle moves to the other side of its
    // upper-left corner, which becomes its lower-right one: (100, 100, 20, 10) turns into (80,
    // 110, 20, 10).
    if (std::fabs(v.x) < 0.0001) {
      if (v.y >= 0) {
        rect.x -= rect.width;
        rect.y += rect.height;
      }
    } else {
      std::swap(rect.width, rect.height);
      if (v.x > 0)
        rect.y += rect.height;
      else
        rect.x -= rect.width;
    }
  }
}

// The result can be the shared icon itself, so a caller must not modify it as if it were always a
// copy.
IStreamObject* RecolorIconAppearance(IStreamObject* icon, const ColorRecord* colour, double opacity,
                                     bool stroke) {
  if (!icon) return nullptr;
  ISmartPtr<IStream> data;
  try {
    icon->GetDecodedData(data, false);
  } catch (const CException&) {
    return nullptr;
  }
  if (!data) return nullptr;
  data->Rewind();
  IDictionary* resources = icon->GetDictionary("Resources");
  ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(2u);
  content->ParseData(data.Get(), resources);
  bool changed = false;
  if (colour && colour->tag == ColorTagRGBFloat) {
    const int32_t wanted = stroke ? Content::OpId_RG : Content::OpId_rg;
    for (Content::IOperator* op : *content->GetOperators()) {
      if (op->GetType() != wanted) continue;
      // The stroke and fill operators are distinct types of the same layout.
      const auto tint = [&](auto* rgb) {
        // Black is left alone and the search goes on to the next operator of the wanted type.
        if (rgb->r == 0 && rgb->g == 0 && rgb->b == 0) return false;
        rgb->r = colour->GetFloat(0);
        rgb->g = colour->GetFloat(1);
        rgb->b = colour->GetFloat(2);
        return true;
      };
      changed = stroke ? tint(static_cast<Content::Operator_RG*>(op))
                       : tint(static_cast<Content::Operator_rg*>(op));
      if (changed) break;
    }
  }
  IObjectFactory* factory = icon->GetObjectFactory();
  IDictionary* ownResources = nullptr;
  if (opacity < 0.99) {
    const double alpha = opacity > 0 ? opacity : 0;
    // The icon is shared (the stock icons by every annotation that shows them): the graphics
    // state goes into resources of the copy's own.
    ownResources = resources ? static_cast<IDictionary*>(resources->Clone(factory, nullptr))
                             : factory->CreateDictionary(nullptr, false);
    IDictionary* states = ownResources->GetDictionary("ExtGState");
    // The state dictionary is cloned as well, so that the new entry does not reach the icon
    // through a reference kept in the copied resources.
    states = states ? static_cast<IDictionary*>(states->Clone(factory, nullptr))
                    : factory->CreateDictionary(nullptr, false);
    ownResources->Set("ExtGState", states);
    std::string name;
    // Takes the first free name: with GS0 and GS1 present the new state is GS2, and the icon's own
    // states keep working.
    for (uint32_t n = 0;; ++n) {
      name = "GS" + std::to_string(n);
      if (!states->Get(name)) break;
    }
    IDictionary* state = factory->CreateDictionary(nullptr, false);
    state->Set("Type", factory->CreateName("ExtGState", true, false));
    state->Set("CA", factory->CreateNumeric(alpha, true, false));
    state->Set("ca", factory->CreateNumeric(alpha, true, false));
    states->Set(name, state);
    // The graphics state comes first: appended, then rotated to the front.
    content->AddOp_gs(name);
    tq_array<Content::IOperator*>* operators = content->GetOperators();
    // A graphics state affects only the operators after it, so at the end it would fade nothing.
    // The rotation turns [a, b, gs] into [gs, a, b].
    std::rotate(operators->begin(), operators->end() - 1, operators->end());
    changed = true;
  }
  if (!changed) return icon;
  ISmartPtr<IStream> written;
  content->Write(written);
  written->Rewind();
  // The new stream starts with its own dictionary; only the matrix, the box and the resources are
  // carried over from the icon.
  IStreamObject* copy = CreateFlateStream(icon->GetDOM(), written.Get());
  copy->Set("Type", factory->CreateName("XObject", true, false));
  copy->Set("Subtype", factory->CreateName("Form", true, false));
  for (const char* key : {"Matrix", "BBox"}) {
    if (IObject* value = icon->Get(key)) copy->Set(key, value->Clone(factory, nullptr));
  }
  if (ownResources)
    copy->Set("Resources", ownResources);
  else if (IObject* value = icon->Get("Resources"))
    copy->Set("Resources", value->Clone(factory, nullptr));
  return copy;
}

// Returns true for every entry, so a missing or unsuitable value never ends the enumeration. A
// dictionary value holds one stream per appearance state and is walked by a nested enumerator one
// level deeper; the depth limit and Visit keep dictionaries that refer to each other from
// recursing without end.
bool CAppearanceVectorizer::OnEntry(std::string_view, IObject* value) {
  if (value && value->GetType() == ObjectIndirect) value = static_cast<IIndirect*>(value)->Resolve();
  if (!value) return true;
  if (value->GetType() == ObjectStream) {
    // An image is no form; the vectorizer converts each form once however often it is met.
    if (dynamic_cast<IXOForm*>(GetXObject(static_cast<IStreamObject*>(value))))
      m_vectorizer->RunForm(static_cast<IDictionary*>(value));
  } else if (value->GetType() == ObjectDictionary && m_depth < kMaxAppearanceNesting &&
             m_vectorizer->Visit(value)) {
    CAppearanceVectorizer states(m_vectorizer, m_depth + 1);
    ForEachDictEntry(&states, static_cast<IDictionary*>(value));
  }
  return true;
}

int32_t VectorizeAnnotAppearances(IDictionary* annot, Content::CCompositeVectorizer* vectorizer) {
  IDictionary* ap = annot->GetDictionary("AP");
  if (!ap || !vectorizer) return 0;
  CAppearanceVectorizer entries(vectorizer);
  // The result is a flag for the completed walk, not a count of converted forms.
  return ForEachDictEntry(&entries, ap) ? 1 : 0;
}

}  // namespace PDF
}  // namespace TQ
