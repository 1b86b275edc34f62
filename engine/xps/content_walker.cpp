/*
 * Walks fixed-page markup recursively: WalkChildren steps through the element nodes, and
 * HandleElement sorts them by name, descending into a canvas or handing the node to OnGlyphs or
 * OnPath. Matrix and parent are changed on the way down and put back on the way up, so a handler
 * reads them as the state of its own element. A handler's false climbs back as the stopped flag
 * and ends the loops above it.
 */
#include "engine/xps/content_walker.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/markup_values.h"

namespace TQ::XPS {

namespace {

// Saves the current matrix while an element's RenderTransform applies.
class TransformFrame {
 public:
  // Without a transform the listener hears nothing, on entry or on exit, so its calls come in
  // pairs and it can save state on one and restore it on the other.
  TransformFrame(ITransformChanger* changer, tq_matrix& current, const tq_matrix* transform)
      : m_changer(changer), m_current(current), m_saved(current), m_applied(transform != nullptr) {
    if (!m_applied) return;
    // The element's transform applies first.
    m_current = transform->Multiplied(m_saved);
    m_changer->OnTransformChanged(transform);
  }
  ~TransformFrame() {
    if (!m_applied) return;
    m_current = m_saved;
    m_changer->OnTransformChanged(nullptr);
  }
  TransformFrame(const TransformFrame&) = delete;
  TransformFrame& operator=(const TransformFrame&) = delete;

 private:
  ITransformChanger* m_changer;
  tq_matrix& m_current;
  tq_matrix m_saved;
  bool m_applied;
};

XML::Node* FindDictionary(XML::Node* element, const char16_t* property) {
  XML::Node* holder = FindPropertyElement(element, property, 10);
  return holder ? holder->FindChild(u"ResourceDictionary", static_cast<uint32_t>(-1)) : nullptr;
}

}  // namespace

CContentWalker::CContentWalker(XML::Node* root, CPackage* package, AString baseFolder)
    : m_root(root), m_baseFolder(std::move(baseFolder)), m_scope(package, m_baseFolder) {}

bool CContentWalker::HandleElement(XML::Node* child, bool& stopped) {
  const char16_t* name = child->GetName();
  if (!name || !*name) return true;
  // The length keeps property elements out: Canvas has 6 letters, while Canvas.Resources also
  // starts with C but has 16 characters.
  const size_t length = std::u16string_view(name).size();
  const bool canvas = name[0] == u'C' && length <= 9;
  if (!canvas && name[0] != u'G' && name[0] != u'P') return true;

  tq_matrix transform;
  const bool has = ReadTransformProperty(&m_scope, child, transform, u"RenderTransform");
  // A transform that flattens its element, such as a scale of 0 along x, has no inverse, so the
  // element is skipped; the negated comparison also catches a NaN.
  if (has && !(std::fabs(transform.a * transform.d - transform.c * transform.b) > 1e-20)) return true;

  if (canvas) {
    XML::Node* dictionary = FindDictionary(child, u"Resources");
    if (dictionary) m_scope.PushDictionary(dictionary);
    bool walked;
    {
      TransformFrame frame(this, m_matrix, has ? &transform : nullptr);
      walked = WalkChildren(child);
    }
    if (!walked) {
      stopped = true;
      return false;
    }
    // Not reached after a stop, which leaves the dictionaries in scope as they were at the element
    // that ended the walk.
    if (dictionary) m_scope.PopDictionary();
    return true;
  }
  TransformFrame frame(this, m_matrix, has ? &transform : nullptr);
  const bool go = name[0] == u'G' ? OnGlyphs(child) : OnPath(child);
  if (!go) stopped = true;
  return go;
}

bool CContentWalker::WalkChildren(XML::Node* element) {
  if (m_depth >= kMaxDepth) ThrowEngineError(ErrorInvalidFormat);
  // The depth falls again on an exception too, as the destructor counts it down.
  struct Level {
    uint32_t& depth;
    explicit Level(uint32_t& d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(m_depth);
  XML::Node* const parent = m_parent;
  m_parent = element;
  bool stopped = false;
  for (XML::Node* child = element->GetFirstChild(); child && !stopped; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    m_parent = element;
    HandleElement(child, stopped);
  }
  m_parent = parent;
  return !stopped;
}

bool CContentWalker::WalkElement(XML::Node* element) {
  if (!element) return true;
  bool stopped = false;
  HandleElement(element, stopped);
  return !stopped;
}

bool CContentWalker::Walk(bool reset) {
  if (!m_root) return true;
  if (reset) m_matrix.SetIdentity();
  XML::Node* dictionary = FindDictionary(m_root, u"Resources");
  if (dictionary) m_scope.PushDictionary(dictionary);
  tq_matrix transform;
  const bool has = ReadTransformProperty(&m_scope, m_root, transform, u"RenderTransform");
  bool walked;
  {
    TransformFrame frame(this, m_matrix, has ? &transform : nullptr);
    walked = WalkChildren(m_root);
  }
  if (walked && dictionary) m_scope.PopDictionary();
  return walked;
}

}  // namespace TQ::XPS
