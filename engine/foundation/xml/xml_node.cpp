/*
 * Implements the nodes and attributes of an XML tree as singly linked lists, with a parent pointer
 * in the nodes for climbing. Nodes, attributes and strings come from the owning document, and
 * nothing here frees them: removal only drops links. m_lastChild is a cache in which null may mean
 * "not known", so list edits either keep it right or clear it, and GetLastChild finds it again by
 * walking. Namespace lookups climb the parents and read their xmlns attributes. MarkModified
 * passes a change on to the document.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"

namespace TQ::XML {

namespace {

bool Equal(const char16_t* a, const char16_t* b) {
  // Two nulls are equal here, while a null and an empty text differ.
  if (!a || !b) return a == b;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

bool StartsWith(const char16_t* text, const char16_t* prefix) {
  if (!text) return false;
  while (*prefix && *text == *prefix) ++text, ++prefix;
  // True only when the whole prefix was used up; a shorter text stops at its terminator with some
  // of the prefix left.
  return !*prefix;
}

const char16_t* FindColon(const char16_t* text) {
  if (!text) return nullptr;
  for (; *text; ++text)
    if (*text == u':') return text;
  return nullptr;
}

// Ordinal UTF-16 order; null sorts as the empty text.
int Compare(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  while (*a && *a == *b) ++a, ++b;
  // Both units are 16 bits wide, so the difference fits an int and its sign gives the order.
  return static_cast<int>(*a) - static_cast<int>(*b);
}

// The C conversions on the ASCII form of a value.
std::string Narrow(const char16_t* text) {
  std::string out;
  // A non-ASCII unit becomes '?', which ends a number for atoi and atof: "12" followed by such a
  // unit still reads as 12.
  for (; text && *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

bool IsNameStart(char16_t c) {
  // The ranges test single UTF-16 units. Surrogates (0xD800 to 0xDFFF) fall in none of them, so a
  // name with a character above 0xFFFF is refused.
  return c == u':' || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z') ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool IsNameChar(char16_t c) {
  return IsNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

void RequireName(const char16_t* name) {
  if (!Node::CheckName(name)) ThrowEngineError(ErrorInvalidFormat);
}

}  // namespace

// Attribute

int32_t Attribute::GetInt() const { return m_value ? std::atoi(Narrow(m_value).c_str()) : 0; }

double Attribute::GetDouble() const { return m_value ? std::atof(Narrow(m_value).c_str()) : 0; }

// The first colon splits the name: "a:b:c" has the prefix "a" and the local name "b:c". Without a
// colon the whole name is local.
const char16_t* Attribute::GetLocalName() const {
  const char16_t* colon = FindColon(m_name);
  return colon ? colon + 1 : m_name;
}

// On false `prefix` keeps its content, and callers rely on this by passing an empty string that
// then stands for the default namespace.
bool Attribute::GetPrefix(WString& prefix) const {
  const char16_t* colon = FindColon(m_name);
  if (!colon) return false;
  prefix.assign(m_name, colon);
  return true;
}

// Node

bool Node::CheckName(const char16_t* text) {
  if (!text || !*text || !IsNameStart(*text)) return false;
  for (++text; *text; ++text)
    if (!IsNameChar(*text)) return false;
  return true;
}

void Node::MarkModified() { m_document->MarkModified(); }

// m_text holds the name or the text depending on the kind, so one of GetName and GetText is null
// for a given node.
const char16_t* Node::GetName() const { return IsTextKind() ? nullptr : m_text; }

const char16_t* Node::GetText() const { return IsTextKind() ? m_text : nullptr; }

void Node::SetText(const char16_t* text) {
  if (!IsTextKind()) ThrowEngineError(ErrorInvalidUse);
  // The node keeps a pointer to the document's copy, so the caller's buffer may go away
  // afterwards.
  m_text = m_document->CopyText(text);
  MarkModified();
}

Node* Node::AppendText(const char16_t* text) {
  Node* node = m_document->NewNode(XmlText);
  node->m_text = m_document->CopyText(text);
  return InsertChild(node, nullptr);
}

uint32_t Node::GetChildCount() const {
  uint32_t count = 0;
  for (Node* c = m_firstChild; c; c = c->m_next) ++count;
  return count;
}

// Walks the list only when the cache is empty; an empty list gives null and is looked at again
// next time.
Node* Node::GetLastChild() {
  if (!m_lastChild) {
    for (Node* c = m_firstChild; c; c = c->m_next) m_lastChild = c;
  }
  return m_lastChild;
}

Node* Node::FindChild(const char16_t* name, uint32_t limit) const {
  // `limit` counts children of every kind, not just elements: with a limit of 1, an element behind
  // a leading text node is not found.
  for (Node* c = m_firstChild; c && limit; c = c->m_next, --limit)
    if (c->m_kind == XmlElement && Equal(c->m_text, name)) return c;
  return nullptr;
}

Node* Node::GetChild(uint32_t index) const {
  // An index past the end runs off the list and gives null; MoveChild checks its range beforehand
  // for this reason.
  Node* c = m_firstChild;
  while (c && index--) c = c->m_next;
  return c;
}

Node* Node::AppendChild(const char16_t* name, uint8_t kind) {
  // Checked before anything is allocated, so a bad name leaves the tree as it was.
  RequireName(name);
  Node* node = m_document->NewNode(kind);
  node->m_text = m_document->CopyText(name);
  return InsertChild(node, nullptr);
}

// Copies kind, text and attributes but no links to other nodes. Strings are copied into this
// node's document, as `other` may belong to another one.
void Node::CopyOwn(const Node* other) {
  m_kind = other->m_kind;
  m_text = m_document->CopyText(other->m_text);
  Attribute* tail = nullptr;
  m_firstAttribute = nullptr;
  for (Attribute* a = other->m_firstAttribute; a; a = a->m_next) {
    Attribute* copy = m_document->NewAttribute();
    copy->m_name = m_document->CopyText(a->m_name);
    copy->m_value = m_document->CopyText(a->m_value);
    (tail ? tail->m_next : m_firstAttribute) = copy;
    tail = copy;
  }
}

void Node::CopyFrom(const Node* other, bool deep) {
  if (!other || other == this) return;
  CopyOwn(other);
  // A shallow copy leaves the children this node already has in place.
  if (deep) {
    m_firstChild = m_lastChild = nullptr;
    // Level by level from a stack on the heap, so that the depth of the tree does not matter.
    std::vector<std::pair<const Node*, Node*>, tq_allocator<std::pair<const Node*, Node*>>> pending{
        {other, this}};
    while (!pending.empty()) {
      const auto [from, to] = pending.back();
      pending.pop_back();
      // All children of one source node are appended in a single pass, so sibling order is kept
      // although the stack takes the parents last in, first out.
      for (const Node* c = from->m_firstChild; c; c = c->m_next) {
        Node* copy = m_document->NewNode(c->m_kind);
        copy->CopyOwn(c);
        to->InsertChild(copy, nullptr);
        if (c->m_firstChild) pending.emplace_back(c, copy);
      }
    }
  }
  MarkModified();
}

void Node::RemoveChild(Node* child) {
  // DetachChild needs the child's m_next to close the gap, so the links are cleared only
  // afterwards. InsertChild accepts the node again once they are null.
  DetachChild(child);
  if (!child) return;
  child->m_parent = nullptr;
  child->m_next = nullptr;
}

Node* Node::InsertChild(Node* node, Node* before) {
  // The node must be detached: one still linked elsewhere would tie two sibling lists together.
  if (!node || node->m_parent || node->m_next || node == this) ThrowEngineError(ErrorInvalidUse);
  if (!m_firstChild) {
    m_firstChild = m_lastChild = node;
  } else if (!before) {
    GetLastChild()->m_next = node;
    m_lastChild = node;
  } else {
    Node* previous = nullptr;
    Node* c = m_firstChild;
    while (c && c != before) previous = c, c = c->m_next;
    // Thrown before any link changes, so a `before` that is no child of this node leaves the list
    // intact.
    if (!c) ThrowEngineError(ErrorInvalidUse);
    // The new node stands in front of an existing one, so the last child stays the same.
    node->m_next = before;
    (previous ? previous->m_next : m_firstChild) = node;
  }
  node->m_parent = this;
  MarkModified();
  return node;
}

void Node::DetachChild(Node* child) {
  if (!child) return;
  Node* previous = nullptr;
  Node* c = m_firstChild;
  while (c && c != child) previous = c, c = c->m_next;
  if (!c) return;
  (previous ? previous->m_next : m_firstChild) = child->m_next;
  // The predecessor is known here, but clearing is enough, since GetLastChild walks the list again
  // when asked.
  if (m_lastChild == child) m_lastChild = nullptr;
  MarkModified();
}

// Drops the links only; the former children keep their parent and sibling pointers.
void Node::ClearChildren() { m_firstChild = m_lastChild = nullptr; }

bool Node::HasPrefix() const { return FindColon(GetName()) != nullptr; }

bool Node::GetPrefix(WString& prefix) const {
  const char16_t* name = GetName();
  const char16_t* colon = FindColon(name);
  if (!colon) return false;
  prefix.assign(name, colon);
  return true;
}

// Nodes without a name give an empty text instead of null, unlike Attribute::GetLocalName.
const char16_t* Node::GetLocalName() const {
  const char16_t* name = GetName();
  if (!name) return u"";
  const char16_t* colon = FindColon(name);
  return colon ? colon + 1 : name;
}

const char16_t* Node::LookupNamespace(const char16_t* prefix, bool localOnly) const {
  // The prefix "m" is looked up as the attribute "xmlns:m", and an empty or null prefix as
  // "xmlns".
  WString name(u"xmlns");
  if (prefix && *prefix) {
    name.push_back(u':');
    name.append(prefix);
  }
  // The nearest declaration wins, so an inner one hides an outer one for the same prefix. With
  // `localOnly` the loop ends after this node.
  for (const Node* n = this; n; n = localOnly ? nullptr : n->m_parent)
    if (const char16_t* value = n->GetAttribute(name.c_str())) return value;
  return nullptr;
}

bool Node::LookupPrefix(WString& uri, bool localOnly) const {
  for (const Node* n = this; n; n = localOnly ? nullptr : n->m_parent) {
    // `uri` is both input and result: on success it is overwritten, with an empty text for the
    // default namespace, and on failure it is unchanged.
    if (Equal(n->GetAttribute(u"xmlns"), uri.c_str())) {
      uri.clear();
      return true;
    }
    for (Attribute* a = n->m_firstAttribute; a; a = a->m_next) {
      if (a->m_value && Equal(a->m_value, uri.c_str())) {
        const char16_t* local = a->GetLocalName();
        uri.assign(local ? local : u"");
        return true;
      }
    }
  }
  return false;
}

// A null `local` or `uri` leaves that part unchecked. The local name goes first, as it needs no
// climb through the ancestors.
bool Node::IsNamed(const char16_t* uri, const char16_t* local) const {
  if (local && !Equal(GetLocalName(), local)) return false;
  if (!uri) return true;
  WString prefix;
  GetPrefix(prefix);
  const char16_t* found = LookupNamespace(prefix.c_str(), false);
  return found && Equal(found, uri);
}

Attribute* Node::FindAttribute(const char16_t* name) const {
  if (!HasAttributes()) return nullptr;
  for (Attribute* a = m_firstAttribute; a; a = a->m_next)
    if (Equal(a->m_name, name)) return a;
  return nullptr;
}

const char16_t* Node::GetAttribute(const char16_t* name) const {
  // A processing instruction keeps its data as the value of a single attribute, so `name` plays no
  // part here.
  if (m_kind == XmlProcessingInstruction) return m_firstAttribute ? m_firstAttribute->m_value : nullptr;
  Attribute* a = FindAttribute(name);
  return a ? a->m_value : nullptr;
}

void Node::SetAttribute(const char16_t* name, const char16_t* value) {
  if (HasAttributes()) {
    Attribute* a = AddAttribute(name);
    a->m_value = m_document->CopyText(value);
    MarkModified();
  } else if (m_kind == XmlProcessingInstruction) {
    if (!m_firstAttribute) m_firstAttribute = m_document->NewAttribute();
    m_firstAttribute->m_value = m_document->CopyText(value);
  } else {
    ThrowEngineError(ErrorInvalidUse);
  }
}

int32_t Node::GetAttributeInt(const char16_t* name) const {
  Attribute* a = FindAttribute(name);
  return a ? a->GetInt() : 0;
}

double Node::GetAttributeDouble(const char16_t* name) const {
  Attribute* a = FindAttribute(name);
  return a ? a->GetDouble() : 0;
}

// Links the node directly behind `after`, which must be a child of this node. A null `after` puts
// it first, whereas a null `before` in InsertChild puts it last.
Node* Node::CreateChild(Node* after, const char16_t* name, uint8_t kind) {
  RequireName(name);
  Node* node = m_document->NewNode(kind);
  node->m_text = m_document->CopyText(name);
  node->m_parent = this;
  if (after) {
    node->m_next = after->m_next;
    after->m_next = node;
    // An unknown (null) cache does not match and stays unknown, which GetLastChild can handle.
    if (m_lastChild == after) m_lastChild = node;
  } else {
    node->m_next = m_firstChild;
    m_firstChild = node;
    if (!node->m_next) m_lastChild = node;
  }
  MarkModified();
  return node;
}

void Node::SetName(const char16_t* name) {
  if (IsTextKind()) ThrowEngineError(ErrorInvalidUse);
  RequireName(name);
  m_text = m_document->CopyText(name);
  MarkModified();
}

// Returns the existing attribute of that name or appends a new one, so a name occurs once. The
// caller sets the value and marks the change.
Attribute* Node::AddAttribute(const char16_t* name) {
  Attribute* tail = nullptr;
  for (Attribute* a = m_firstAttribute; a; a = a->m_next) {
    if (Equal(a->m_name, name)) return a;
    tail = a;
  }
  RequireName(name);
  Attribute* a = m_document->NewAttribute();
  a->m_name = m_document->CopyText(name);
  (tail ? tail->m_next : m_firstAttribute) = a;
  return a;
}

void Node::SetAttributeInt(const char16_t* name, int32_t value) {
  if (!HasAttributes()) ThrowEngineError(ErrorInvalidUse);
  Attribute* a = AddAttribute(name);
  // The longest result, "-2147483648", takes 11 characters and a terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%i", value);
  a->m_value = m_document->CopyUtf8(text);
  MarkModified();
}

void Node::SetAttributeDouble(const char16_t* name, double value) {
  if (!HasAttributes()) ThrowEngineError(ErrorInvalidUse);
  Attribute* a = AddAttribute(name);
  // With the format "%.5f" a value of 2.5 is stored as "2.50000".
  std::string format = Narrow(m_document->m_numberFormat.c_str());
  char text[65];
  // The format is the document's own ("%.5f"), never outside text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(text, sizeof text, format.c_str(), value);
#pragma GCC diagnostic pop
  a->m_value = m_document->CopyUtf8(text);
  MarkModified();
}

void Node::RemoveAttribute(const char16_t* name) {
  // `link` is the pointer that leads to the current attribute, so the first one is removed like
  // the others. After a removal it stays put, and the attribute that moved up is tested next.
  Attribute** link = &m_firstAttribute;
  bool removed = false;
  while (*link) {
    if (Equal((*link)->m_name, name)) {
      *link = (*link)->m_next;
      removed = true;
    } else {
      link = &(*link)->m_next;
    }
  }
  // A removal is an edit like any other: the part must be written back.
  if (removed) MarkModified();
}

// The caller supplies the preceding sibling, null for the first child, which saves a walk. The
// child's m_parent stays set, unlike after RemoveChild.
void Node::UnlinkChild(Node* previous, Node* child) {
  if (!child) return;
  (previous ? previous->m_next : m_firstChild) = child->m_next;
  if (m_lastChild == child) m_lastChild = previous;
  child->m_next = nullptr;
  MarkModified();
}

void Node::RelinkChild(Node* newPrevious, Node* oldPrevious, Node* child) {
  if (!child) return;
  (oldPrevious ? oldPrevious->m_next : m_firstChild) = child->m_next;
  if (m_lastChild == child) m_lastChild = oldPrevious;
  // Taken after the child is out of the list. Moving C to the front of A B C first leaves A B with
  // B as the last child, then links C before A.
  Node*& link = newPrevious ? newPrevious->m_next : m_firstChild;
  child->m_next = link;
  link = child;
  if (!child->m_next) m_lastChild = child;
  MarkModified();
}

void Node::MoveChild(uint32_t from, uint32_t to) {
  const uint32_t count = GetChildCount();
  if (from >= count || to >= count) ThrowEngineError(ErrorInvalidParam);
  if (from == to) return;
  // Moving from 0 to 2 in A B C D leaves B C D; the child at index 1 is C, and A goes behind it: B
  // C A D.
  Node* previous = from ? GetChild(from - 1) : nullptr;
  Node* child = previous ? previous->m_next : m_firstChild;
  (previous ? previous->m_next : m_firstChild) = child->m_next;
  child->m_next = nullptr;
  // With the child out, index `to` of the remaining list is where it goes.
  Node* newPrevious = to ? GetChild(to - 1) : nullptr;
  Node*& link = newPrevious ? newPrevious->m_next : m_firstChild;
  child->m_next = link;
  link = child;
  m_lastChild = nullptr;
  MarkModified();
}

// Follows element names separated by slashes, prefix included, since full names are compared.
// Repeated, leading and trailing slashes are skipped, so an empty path or "/" gives this node.
Node* Node::FindPath(const char16_t* path) {
  Node* node = this;
  if (!path) return node;
  const char16_t* p = path;
  while (*p) {
    while (*p == u'/') ++p;
    if (!*p) break;
    const char16_t* end = p;
    while (*end && *end != u'/') ++end;
    Node* match = nullptr;
    // The first child of that name is final: if the rest of the path fails below it, later
    // siblings of the same name are not tried.
    for (Node* c = node->m_firstChild; c && !match; c = c->m_next) {
      if (c->m_kind != XmlElement || !c->m_text) continue;
      const size_t length = static_cast<size_t>(end - p);
      if (std::char_traits<char16_t>::length(c->m_text) == length &&
          std::char_traits<char16_t>::compare(c->m_text, p, length) == 0)
        match = c;
    }
    if (!match) return nullptr;
    node = match;
    p = end;
  }
  return node;
}

void Node::SortAttributes(bool sort) {
  if (!HasAttributes() || !m_firstAttribute || !m_firstAttribute->m_next) return;
  // Declarations come before the other attributes even when `sort` is false; both groups then keep
  // their present order.
  std::vector<Attribute*> declarations, others;
  for (Attribute* a = m_firstAttribute; a; a = a->m_next)
    (StartsWith(a->m_name, u"xmlns") ? declarations : others).push_back(a);
  if (sort) {
    auto byName = [](Attribute* a, Attribute* b) { return Compare(a->m_name, b->m_name) < 0; };
    std::stable_sort(declarations.begin(), declarations.end(), byName);
    std::stable_sort(others.begin(), others.end(), byName);
  }
  declarations.insert(declarations.end(), others.begin(), others.end());
  // Each link is rewritten, and the last one gets null; a stale pointer there would close the list
  // into a ring.
  for (size_t i = 0; i < declarations.size(); ++i)
    declarations[i]->m_next = i + 1 < declarations.size() ? declarations[i + 1] : nullptr;
  m_firstAttribute = declarations.front();
}

void Node::SortChildren(const char16_t* key, bool sort) {
  if (!m_firstChild || !m_firstChild->m_next) return;
  std::vector<Node*> children;
  for (Node* c = m_firstChild; c; c = c->m_next) children.push_back(c);
  if (sort) {
    // Children without the key compare as empty text and come first; the stable sort keeps the
    // order of equal keys.
    std::stable_sort(children.begin(), children.end(), [key](Node* a, Node* b) {
      return Compare(a->GetAttribute(key), b->GetAttribute(key)) < 0;
    });
  }
  for (size_t i = 0; i < children.size(); ++i)
    children[i]->m_next = i + 1 < children.size() ? children[i + 1] : nullptr;
  m_firstChild = children.front();
  m_lastChild = children.back();
}

}  // namespace TQ::XML
