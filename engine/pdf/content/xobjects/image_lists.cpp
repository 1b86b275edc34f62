/*
 * Builds two kinds of picture list. CImages gathers the XObject streams that a CResourceWalker
 * reports through OnXObject, so an entry means that a page's resources reach the image, not that
 * it is drawn. CContentPictures is filled by CollectPictures, whose collector runs through the
 * operators, follows the current matrix through cm, q and Q, and records a quadrilateral at each
 * Do that places an image. Forms are entered recursively, within limits on nesting, form entries
 * and operators. InstallImageObjects runs before either list looks up objects for its caller.
 */
#include "engine/pdf/content/xobjects/image_lists.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/geometry/hit_tests.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

using Content::IOperator;

// An affine matrix [a b c d e f] of doubles: points map as (a x + c y + e, b x + d y + f).
struct Affine {
  // The defaults are the identity, so a walk starts in the coordinates of the content itself.
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This matrix applied first, then `then`.
  Affine Then(const Affine& then) const {
    // Order matters: a translation by (10, 0) followed by a scale of 2 gives e = 10 * 2 = 20,
    // while the scale followed by the translation gives e = 10.
    return {a * then.a + b * then.c, a * then.b + b * then.d,          c * then.a + d * then.c,
            c * then.b + d * then.d, e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
  }
  tq_point Map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
};

// The quadrilateral of the rectangle's corners (x, y), (x + w, y), (x, y + h), (x + w, y + h).
tq_quad MapRect(const Affine& m, double x, double y, double w, double h) {
  tq_quad quad;
  // p[1] and p[2] are opposite corners, so taking the points in index order does not trace the
  // outline.
  quad.p[0] = m.Map(x, y);
  quad.p[1] = m.Map(x + w, y);
  quad.p[2] = m.Map(x, y + h);
  quad.p[3] = m.Map(x + w, y + h);
  return quad;
}

// Walk and Place call each other: Walk keeps the matrix and hands each Do to Place, which records
// an image or enters a form by calling Walk on its operators. One collector serves one content
// stream, because the budget counters are not reset.
class CPictureCollector {
 public:
  CPictureCollector(CContentPictures* pictures, bool includeForms)
      : m_pictures(pictures), m_includeForms(includeForms) {}

  void Walk(tq_array<IOperator*>* operators, IResources* resources) {
    if (!operators) return;
    for (uint32_t i = 0; i < operators->Count(); ++i) {
      IOperator* op = (*operators)[i];
      switch (op->GetType()) {
        case Content::OpId_cm: {
          auto* cm = static_cast<Content::Operator_cm*>(op);
          // The new matrix goes in front of the current one: under a scale of 2, a cm that
          // translates by 10 moves the picture by 20.
          m_current = Affine{cm->a, cm->b, cm->c, cm->d, cm->e, cm->f}.Then(m_current);
          break;
        }
        case Content::OpId_q:
          m_stack.push_back(m_current);
          break;
        case Content::OpId_Q:
          // A Q without its q changes nothing.
          if (m_stack.size() > m_floor) {
            m_current = m_stack.back();
            m_stack.pop_back();
          }
          break;
        case Content::OpId_Do:
          if (resources) Place(static_cast<Content::Operator_Do*>(op)->name, resources);
          break;
        default:
          break;
      }
    }
  }

 private:
  // A walk costs at most this many form entries and form operators: forms that draw each other
  // several times over multiply, whatever the nesting.
  static constexpr uint32_t kMaxFormEntries = 1u << 14;
  static constexpr uint64_t kMaxFormOperators = uint64_t{1} << 22;

  void Place(const COperandText& name, IResources* resources) {
    if (!name.bytes) return;
    IRefObject* object = nullptr;
    try {
      object = resources->FindXObject(std::string_view(name.bytes, name.length));
    } catch (const CException&) {
      // A damaged XObject places nothing; the rest of the content still counts.
      return;
    }
    if (!object) return;
    if (auto* image = dynamic_cast<IImageObject*>(object); image && image->IsImage()) {
      // An image fills the unit square of its space: under [200 0 0 100 50 50] its corners are
      // (50, 50), (250, 50), (50, 150) and (250, 150).
      m_pictures->Add(object, MapRect(m_current, 0, 0, 1, 1));
      return;
    }
    auto* form = dynamic_cast<CXOForm*>(object);
    IDictionary* dictionary = form ? form->GetDictionary() : nullptr;
    // A form already being walked carries FlagInUse and is skipped here, which also catches a
    // cycle through several forms. A form drawn twice in a row is entered twice, as the flag is
    // cleared in between.
    if (!dictionary || (dictionary->GetFlags() & FlagInUse) || m_depth >= Content::kMaxContentNesting) return;
    Content::IContentStream* content = form->GetContentStream();
    tq_array<IOperator*>* operators = content ? content->GetOperators() : nullptr;
    // An empty form still costs one, and a form is charged again at each entry. Once a budget
    // would be passed the form is left out silently, while images drawn directly are still listed.
    const uint64_t cost = std::max<uint64_t>(1, operators ? operators->Count() : 0);
    if (m_entries >= kMaxFormEntries || m_operators + cost > kMaxFormOperators) return;
    ++m_entries;
    m_operators += cost;
    tq_matrix matrix;
    form->GetMatrix(matrix);
    const Affine saved = m_current;
    m_current = Affine{matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f}.Then(m_current);
    // The form is added before its contents, so it precedes the pictures it draws. A form without
    // a BBox gets no entry but is walked all the same.
    if (m_includeForms) {
      tq_rect box;
      if (form->GetBBox(box))
        m_pictures->Add(object, MapRect(m_current, box.x, box.y, box.width, box.height));
    }
    // The mark stops a form that draws itself; the stack floor keeps the form's Q from popping
    // what the caller pushed.
    dictionary->SetFlags(dictionary->GetFlags() | FlagInUse);
    const size_t floor = m_floor;
    const size_t height = m_stack.size();
    m_floor = height;
    ++m_depth;
    // The destructor undoes the entry even when the walk throws. Since Q cannot pop below the
    // floor, the resize only drops what the form pushed and did not pop.
    struct Restore {
      CPictureCollector& self;
      IDictionary* dictionary;
      Affine saved;
      size_t floor, height;
      ~Restore() {
        --self.m_depth;
        self.m_floor = floor;
        self.m_stack.resize(height);
        self.m_current = saved;
        dictionary->SetFlags(dictionary->GetFlags() & ~FlagInUse);
      }
    } restore{*this, dictionary, saved, floor, height};
    // A form without resources of its own looks its names up in those of the content that draws
    // it.
    IResources* own = form->GetResources(false);
    Walk(operators, own ? own : resources);
  }

  CContentPictures* m_pictures;
  bool m_includeForms;
  Affine m_current;
  tq_vector<Affine> m_stack;
  // The stack size at which the current form began; Q pops only above it.
  size_t m_floor = 0;
  uint32_t m_depth = 0;
  // Totals for the whole walk: unlike m_depth, they do not go down when a form ends.
  uint32_t m_entries = 0;
  uint64_t m_operators = 0;
};

}  // namespace

CImages::CImages(bool allXObjects) : m_allXObjects(allXObjects) { m_streams.reserve(32); }

// The pointer is borrowed: unlike GetAt, this adds no reference for the caller.
IStreamObject* CImages::GetStreamAt(uint32_t index) {
  if (index >= m_streams.size()) ThrowEngineError(ErrorOutOfRange);
  return m_streams[index];
}

IRefObject* CImages::GetAt(uint32_t index) {
  InstallImageObjects();
  IRefObject* object = GetXObject(GetStreamAt(index));
  if (object) object->AddRef();
  return object;
}

bool CImages::OnXObject(IStreamObject* xobject) {
  if (!xobject) return true;
  if (m_allXObjects) {
    m_streams.push_back(xobject);
    return true;
  }
  // A Subtype that is present decides alone; a stream without one counts as an image if it has a
  // Width or a Height.
  if (IName* subtype = xobject->GetName("Subtype")) {
    if (subtype->GetValue() == "Image") m_streams.push_back(xobject);
  } else if (xobject->Get("Width") || xobject->Get("Height")) {
    m_streams.push_back(xobject);
  }
  return true;
}

ISmartPtr<CImages> CImages::ForPage(IDictionary* page, bool withAnnotations, bool allXObjects) {
  if (!page) ThrowEngineError(ErrorInvalidParam);
  auto images = MakeRef<CImages>(allXObjects);
  CResourceWalker walker(images.Get(), 63);
  walker.WalkPage(page, withAnnotations);
  return images;
}

ISmartPtr<CImages> CImages::ForPages(std::span<IDictionary* const> pages, bool withAnnotations,
                                     bool allXObjects) {
  auto images = MakeRef<CImages>(allXObjects);
  CResourceWalker walker(images.Get(), 63);
  walker.WalkPages(pages, withAnnotations);
  return images;
}

IRefObject* CContentPictures::GetAt(uint32_t index) {
  if (index >= m_entries.size()) ThrowEngineError(ErrorOutOfRange);
  IRefObject* object = m_entries[index].object.Get();
  if (object) object->AddRef();
  return object;
}

void CContentPictures::GetPlacement(uint32_t index, tq_quad& quad) {
  if (index >= m_entries.size()) ThrowEngineError(ErrorOutOfRange);
  quad = m_entries[index].quad;
}

int32_t CContentPictures::FindAtPoint(const tq_point& point, uint32_t start) {
  // A start equal to the count raises too, so an empty list raises even for 0. A caller that
  // continues from the last hit plus one must first compare it with GetCount.
  if (start >= m_entries.size()) ThrowEngineError(ErrorOutOfRange);
  for (size_t i = start; i < m_entries.size(); ++i) {
    if (Graphics::PointInQuad(m_entries[i].quad, point)) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t CContentPictures::FindInRect(const tq_rect& rect, uint32_t start, uint32_t mode) {
  if (start >= m_entries.size()) ThrowEngineError(ErrorOutOfRange);
  for (size_t i = start; i < m_entries.size(); ++i) {
    // Only bit 0 is read, so mode 2 behaves as mode 0.
    const bool hit = (mode & 1) ? Graphics::QuadInRect(m_entries[i].quad, rect)
                                : Graphics::QuadIntersectsRect(m_entries[i].quad, rect);
    if (hit) return static_cast<int32_t>(i);
  }
  return -1;
}

void CContentPictures::Add(IRefObject* object, const tq_quad& quad) {
  m_entries.push_back(Entry{ISmartPtr<IRefObject>(object), quad});
}

ISmartPtr<CContentPictures> CollectPictures(Content::IContentStream* content, IResources* resources,
                                            bool includeForms) {
  auto pictures = MakeRef<CContentPictures>();
  if (!content) return pictures;
  // Images are listed by their image objects.
  InstallImageObjects();
  CPictureCollector collector(pictures.Get(), includeForms);
  collector.Walk(content->GetOperators(), resources);
  return pictures;
}

}  // namespace PDF
}  // namespace TQ
