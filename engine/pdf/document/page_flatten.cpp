// Burning annotation appearances into the page content: each chosen annotation's appearance is
// placed as a form XObject (q, clip, cm, Do, Q) after the old content, which is wrapped in q and
// enough Q to close whatever it left open, and the annotation leaves "Annots".

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_info.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/document/doc_collections.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/page.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

// Neither Popup nor reply: those are never flattened.
constexpr uint32_t kFlattenableKinds = 0xEFFF7FFFu;

// Writes nothing when there is no log or the level is switched off.
void LogFlatten(int32_t level, const char* text, int32_t code) {
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(level)) LogLine(log) << "TQ: " << text << " " << code << "\n";
}

// A number as content syntax: no exponent, at most six decimals, no trailing zeros.
void AppendNumber(std::string& out, double value) {
  // NaN and infinity have no form in content syntax.
  if (!std::isfinite(value)) value = 0;
  // Anything smaller than half of the last decimal would print as zero, perhaps with a minus sign.
  if (std::fabs(value) < 5e-7) value = 0;
  // The largest double prints as 309 digits, a point and six decimals, so 400 bytes hold any
  // value.
  char text[400];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string s = text;
  // 12.500000 becomes 12.5 and 3.000000 becomes 3: the point goes only when no decimal is left
  // before it.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  out += s;
  out += ' ';
}

// The sides are tested as !(side > 0), so that NaN counts as empty just as zero and negative sizes
// do.
bool IsEmptyBox(const tq_rect& r) {
  return !(r.width > 0) || !(r.height > 0) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
         !std::isfinite(r.x) || !std::isfinite(r.y);
}

tq_rect BoundsUnder(const tq_rect& r, const tq_matrix& m) {
  // All four corners are mapped, since a turned or skewed rectangle can have its extremes at any
  // of them. The quarter turn 0 1 -1 0 0 0 takes the box 0, 0, 10, 20 to -20, 0, 20, 10.
  double xs[4] = {r.x, r.x + r.width, r.x, r.x + r.width};
  double ys[4] = {r.y, r.y, r.y + r.height, r.y + r.height};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const double x = m.a * xs[i] + m.c * ys[i] + m.e;
    const double y = m.b * xs[i] + m.d * ys[i] + m.f;
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y > maxY) maxY = y;
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

// m := m × n (n applies after m).
tq_matrix Then(const tq_matrix& m, const tq_matrix& n) {
  tq_matrix r;
  r.a = m.a * n.a + m.b * n.c;
  r.b = m.a * n.b + m.b * n.d;
  r.c = m.c * n.a + m.d * n.c;
  r.d = m.c * n.b + m.d * n.d;
  // The offset of m passes through n before n's own is added: a move by (1, 0) followed by
  // doubling is a move by (2, 0).
  r.e = m.e * n.a + m.f * n.c + n.e;
  r.f = m.e * n.b + m.f * n.d + n.f;
  return r;
}

tq_matrix RotationBy(double degrees) {
  const double radians = degrees * 3.14159265358979323846 / 180.0;
  double c = std::cos(radians), s = std::sin(radians);
  // The cosine of 90 degrees comes out near 6e-17; set to 0, it keeps quarter turns exact.
  if (std::fabs(c) < 1e-12) c = 0;
  if (std::fabs(s) < 1e-12) s = 0;
  tq_matrix r;
  r.a = c;
  r.b = s;
  r.c = -s;
  r.d = c;
  r.e = r.f = 0;
  return r;
}

bool IsFiniteMatrix(const tq_matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

IStreamObject* FlateStream(IDOMService* dom, const std::string& text) {
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  bytes->Write(text.data(), static_cast<uint32_t>(text.size()));
  bytes->Rewind();
  return CreateFlateStream(dom, bytes.Get());
}

}  // namespace

bool CPage::FlattenAnnotations(uint32_t kinds, uint32_t flags, IAnnot* annot) {
  // With a single annotation given, its own kind replaces the caller's mask, so the exclusions
  // below hold for it as well.
  if (annot) kinds = annot->GetSubtype();
  IArray* annots = GetDictionary()->GetArray("Annots");
  // Redactions are flattened with their overlay when they are applied, not here: burning the
  // mark in would lose the request and leave the content under it.
  const uint32_t mask = kinds & kFlattenableKinds & ~static_cast<uint32_t>(AnnotKindRedact);
  if (!annots || annots->GetCount() == 0 || mask == 0) return false;
  CommitRichContent();
  return FlattenAnnotationsCore(mask, flags, annot, 0);
}

// Works in three passes: collect what is to be drawn, append it to the content, then take the
// annotations out of "Annots". The result tells whether anything was drawn, not whether an
// annotation was removed.
bool CPage::FlattenAnnotationsCore(uint32_t kinds, uint32_t flags, IAnnot* annot, int32_t appearance) {
  IDictionary* page = GetDictionary();
  IArray* annots = page->GetArray("Annots");
  if (!annots || annots->GetCount() == 0) return false;
  IDictionary* only = nullptr;
  if (annot) {
    auto* object = dynamic_cast<IDocObject*>(annot);
    only = object ? object->GetDictionary() : nullptr;
    if (!only) ThrowEngineError(ErrorInvalidParam);
  }
  IDOMService* dom = page->GetDOM();
  if (!dom) ThrowEngineError(ErrorInvalidUse);

  tq_rect pageBox;
  GetPageBox(pageBox);
  tq_matrix view;
  GetPageMatrix(view, 0, 72, 1, 0, 0);
  // Where the page's "up" points when it is shown.
  const double vx = view.c, vy = view.d;
  // An unturned page has its up direction at (0, -1) in the view, which gives 0. A page with
  // Rotate 90 has it at (1, 0), which gives 90, and one with Rotate 270 at (-1, 0), which gives
  // -90.
  double viewAngle = 0;
  if (std::fabs(vx) < 0.0001)
    viewAngle = vy < 0 ? 0 : 180;
  else
    viewAngle = vx > 0 ? 90 : -90;

  struct Placed {
    IStreamObject* appearance;
    tq_rect clip;
    tq_matrix matrix;
  };
  std::vector<Placed> placed;
  std::vector<IDictionary*> removed;
  for (uint32_t i = 0; i < annots->GetCount(); ++i) {
    try {
      IDictionary* dictionary = annots->GetDictionaryAt(i);
      if (!dictionary) continue;
      AnnotInfo info;
      AnnotInfoInit(info, dictionary);
      if (only ? dictionary != only : (info.kind & kinds) == 0) continue;
      // Bits 2 and 1 of flags limit the work to printable and to visible annotations, bit 4 to
      // those whose "OC" entry is shown or absent. An annotation turned away here stays in
      // "Annots".
      if ((flags & 2) && !AnnotInfoIsPrintable(info)) continue;
      if ((flags & 1) && !AnnotInfoIsVisible(info, false)) continue;
      if (flags & 4) {
        if (IObject* oc = dictionary->GetResolved("OC"); oc && !IsOptionalContentVisible(dom, oc)) continue;
      }
      tq_rect rect;
      AnnotInfoGetRect(info, rect, pageBox);
      IStreamObject* stream = nullptr;
      if (!IsEmptyBox(rect)) {
        stream =
            AnnotInfoSelectAppearance(info, nullptr, appearance ? AppearanceDown : AppearanceNormal, false);
        // The annotation's object is fetched only when the dictionary alone gives no appearance.
        if (!stream) {
          IAnnot* object = AnnotInfoGetObject(info);
          if (object)
            stream = AnnotInfoSelectAppearance(info, object, appearance ? AppearanceDown : AppearanceNormal,
                                               false);
        }
      }
      tq_rect box = {0, 0, 0, 0};
      if (stream) ArrayToRect(stream->GetArray("BBox"), box);
      if (stream && !IsEmptyBox(box)) {
        tq_matrix a;
        if (IArray* m = stream->GetArray("Matrix"); m && m->GetCount() == 6) {
          double v[6];
          for (uint32_t k = 0; k < 6; ++k) {
            INumeric* n = m->GetNumericAt(k);
            v[k] = n ? n->GetReal() : 0;
          }
          a.a = v[0], a.b = v[1], a.c = v[2], a.d = v[3], a.e = v[4], a.f = v[5];
        }
        const tq_rect b = BoundsUnder(box, a);
        if (!IsEmptyBox(b)) {
          tq_matrix fit;
          // Scales and moves b onto the annotation's rectangle. With b at 0, 0 sized 100 by 50 and
          // rect at 10, 20 sized 200 by 100, a and d are 2, e is 10 and f is 20. The test above
          // keeps both divisors greater than zero.
          fit.a = rect.width / b.width, fit.b = 0, fit.c = 0, fit.d = rect.height / b.height;
          fit.e = rect.x - b.x * fit.a;
          fit.f = rect.y - b.y * fit.d;
          a = Then(a, fit);
          tq_rect clip = rect;
          if (info.flags & AnnotFlagNoRotate) {
            // The turn is made about the upper left corner of the rectangle: the corner is moved
            // to the origin, the view angle applied and the corner moved back. The clip is then
            // taken anew, since the turned appearance no longer covers rect.
            tq_matrix to, back;
            to.a = to.d = back.a = back.d = 1;
            to.b = to.c = back.b = back.c = 0;
            to.e = -rect.x, to.f = -(rect.y + rect.height);
            back.e = rect.x, back.f = rect.y + rect.height;
            a = Then(Then(Then(a, to), RotationBy(viewAngle)), back);
            clip = BoundsUnder(box, a);
          }
          // Extreme boxes can push the scale out of range; such an appearance is not drawn.
          if (IsFiniteMatrix(a) && !IsEmptyBox(clip)) {
            // The Do operator needs the Subtype to know that the stream is a form.
            if (!stream->GetName("Subtype"))
              stream->Set("Subtype", page->GetObjectFactory()->CreateName("Form", true, false));
            placed.push_back({stream, clip, a});
          }
        }
      }
      // Reached with or without a usable appearance: an annotation that passed the filters but has
      // nothing to draw is removed too. One that threw never gets here and stays.
      removed.push_back(dictionary);
    } catch (const CException& error) {
      // An annotation whose appearance cannot be had stays on the page; the others are flattened.
      LogFlatten(2, "Annotation not flattened", static_cast<int32_t>(error.GetCode()));
    }
  }

  bool drawn = false;
  if (!placed.empty()) {
    // Open q left by the old content are closed before the wrapper's own Q.
    int32_t open = 0;
    const bool hasContents = page->GetResolved("Contents") != nullptr;
    if (hasContents) {
      // Counted before Compact, which drops the parsed operators.
      Content::IContentStream* content = GetContentStream();
      if (tq_array<Content::IOperator*>* ops = content ? content->GetOperators() : nullptr) {
        for (uint32_t k = 0; k < ops->Count(); ++k) {
          const int32_t type = (*ops)[k]->GetType();
          if (type == Content::OpId_q) ++open;
          // A Q without an open q is passed over, so the count never falls below zero.
          if (type == Content::OpId_Q && open > 0) --open;
        }
      }
    }
    // The parsed content is written back first and read again from the new streams next time.
    Compact(1);
    IResources* resources = GetResources(true, false);
    // Resources that the page inherits or does not yet name are made private first, since the
    // names added below would otherwise go into a dictionary that other pages may use. The second
    // call then stores the private one in the page.
    if (page->GetResolved("Resources") != resources->GetDictionary()) {
      resources->MakePrivate();
      resources = GetResources(true, true);
    }
    std::string text;
    if (hasContents) {
      // One Q for each q left open and one for the wrapper: with two open, three are written.
      for (int32_t k = 0; k <= open; ++k) text += "Q\n";
    }
    int32_t counter = 0;
    for (const Placed& p : placed) {
      const AString name = resources->AddResource(ResourceXObject, p.appearance, counter);
      text += "q ";
      AppendNumber(text, p.clip.x);
      AppendNumber(text, p.clip.y);
      AppendNumber(text, p.clip.width);
      AppendNumber(text, p.clip.height);
      // W n makes the rectangle the clip without painting it.
      text += "re W n ";
      for (double v : {p.matrix.a, p.matrix.b, p.matrix.c, p.matrix.d, p.matrix.e, p.matrix.f})
        AppendNumber(text, v);
      text += "cm /";
      text.append(name.data(), name.size());
      text += " Do Q\n";
    }
    IObjectFactory* factory = page->GetObjectFactory();
    IStreamObject* appended = FlateStream(dom, text);
    // Looked up again, because Compact may have put a new stream in place of the old one.
    IObject* contents = page->GetResolved("Contents");
    if (auto* array = dynamic_cast<IArray*>(contents)) {
      array->Insert(factory->CreateReference(FlateStream(dom, "q\n")), 0);
      array->Add(factory->CreateReference(appended));
    } else if (dynamic_cast<IStreamObject*>(contents)) {
      IArray* array = factory->CreateArray(false);
      array->Add(factory->CreateReference(FlateStream(dom, "q\n")));
      array->Add(factory->CreateReference(contents));
      array->Add(factory->CreateReference(appended));
      page->Set("Contents", array);
    } else {
      page->Set("Contents", factory->CreateReference(appended));
    }
    drawn = true;
  }

  // Removed after drawing, so that a failure above leaves the page as it was.
  for (IDictionary* dictionary : removed) {
    // Runs backwards so that a removal does not shift entries still to be compared, and goes on
    // after a match because the dictionary may be listed twice.
    for (uint32_t i = annots->GetCount(); i-- > 0;) {
      if (annots->GetResolvedAt(i) == dictionary) annots->RemoveAt(i);
    }
    // A flattened widget leaves its field too.
    if (AnnotSubtypeCode(dictionary) == AnnotKindWidget) {
      IDocCollections* collections = dom->GetDocCollections();
      IDictionary* catalog = collections ? collections->GetCatalog() : nullptr;
      if (catalog && catalog->GetDictionary("AcroForm")) {
        if (CFormFields* form = collections->GetFormFields()) form->RemoveWidgetDictionary(dictionary);
      }
    }
  }
  if (drawn) m_content = nullptr;
  return drawn;
}

}  // namespace PDF
}  // namespace TQ
