#pragma once
// The engine's XML object model: a document owns one tree of nodes and attributes whose memory
// comes from one arena (the node heap). Nodes are never freed one by one: a removed node stays
// in the arena until the document is reloaded or destroyed.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
class IStream;
class CBufferedWriter;
namespace OS {
class IClusterHeap;
}

namespace XML {

class Document;
class IXmlReader;

enum XmlNodeKind : uint8_t {
  XmlElement = 0,
  XmlText = 1,
  XmlDeclaration = 2,
  XmlProcessingInstruction = 3,
  XmlComment = 4,
  XmlDocumentType = 5,
  XmlCData = 6,
};

enum XmlOptions : uint8_t {
  XmlKeepComments = 0x01,
  XmlKeepDocType = 0x02,
  XmlKeepCData = 0x04,
  XmlKeepWhitespace = 0x08,
  XmlMathML1Dtd = 0x10,
  XmlMathML2Dtd = 0x20,
  XmlMathML3Dtd = 0x40,
  XmlMathMLMask = 0x70,
  XmlRawQuotes = 0x80,
};

class INotifyMod {
 public:
  virtual void OnModified(bool modified) = 0;

 protected:
  ~INotifyMod() = default;
};

class Attribute {
 public:
  virtual Attribute* GetNext() const { return m_next; }
  virtual const char16_t* GetName() const { return m_name; }
  virtual const char16_t* GetValue() const { return m_value; }
  virtual int32_t GetInt() const;
  virtual double GetDouble() const;
  // Text after the first ':', the whole name without one, null without a name.
  virtual const char16_t* GetLocalName() const;
  virtual bool GetPrefix(WString& prefix) const;

 private:
  friend class Document;
  friend class Node;
  friend class CXMLLiteReader;
  friend class CXmlWriter;
  ~Attribute() = default;
  const char16_t* m_name = nullptr;
  const char16_t* m_value = nullptr;
  Attribute* m_next = nullptr;
};

class Node {
 public:
  virtual ~Node() = default;
  virtual uint8_t GetType() const { return m_kind; }
  virtual const char16_t* GetName() const;
  virtual const char16_t* GetText() const;
  virtual void SetText(const char16_t* text);
  virtual Node* AppendText(const char16_t* text);
  virtual uint32_t GetChildCount() const;
  virtual Node* GetFirstChild() const { return m_firstChild; }
  virtual Node* GetLastChild();
  virtual Node* GetNextSibling() const { return m_next; }
  virtual Node* GetParent() const { return m_parent; }
  virtual Node* FindChild(const char16_t* name, uint32_t limit) const;
  virtual Node* GetChild(uint32_t index) const;
  virtual Node* AppendChild(const char16_t* name, uint8_t kind);
  virtual void CopyFrom(const Node* other, bool deep);
  virtual void RemoveChild(Node* child);
  virtual Node* InsertChild(Node* node, Node* before);
  virtual void DetachChild(Node* child);
  virtual void ClearChildren();
  virtual bool HasPrefix() const;
  virtual bool GetPrefix(WString& prefix) const;
  virtual const char16_t* GetLocalName() const;
  virtual const char16_t* LookupNamespace(const char16_t* prefix, bool localOnly) const;
  virtual bool LookupPrefix(WString& uriInPrefixOut, bool localOnly) const;
  virtual bool IsNamed(const char16_t* uri, const char16_t* local) const;
  virtual Attribute* FindAttribute(const char16_t* name) const;
  virtual const char16_t* GetAttribute(const char16_t* name) const;
  virtual void SetAttribute(const char16_t* name, const char16_t* value);
  virtual int32_t GetAttributeInt(const char16_t* name) const;
  virtual double GetAttributeDouble(const char16_t* name) const;
  virtual Attribute* GetFirstAttribute() const { return m_firstAttribute; }

  Node* CreateChild(Node* after, const char16_t* name, uint8_t kind);
  void SetName(const char16_t* name);
  Attribute* AddAttribute(const char16_t* name);
  void SetAttributeInt(const char16_t* name, int32_t value);
  void SetAttributeDouble(const char16_t* name, double value);
  void RemoveAttribute(const char16_t* name);
  void UnlinkChild(Node* previous, Node* child);
  void RelinkChild(Node* newPrevious, Node* oldPrevious, Node* child);
  void MoveChild(uint32_t from, uint32_t to);
  Node* FindPath(const char16_t* path);
  void SortAttributes(bool sort);
  void SortChildren(const char16_t* key, bool sort);
  Document* GetDocument() const { return m_document; }

  static bool CheckName(const char16_t* text);

 private:
  friend class Document;
  friend class CXMLLiteReader;
  friend class CXmlWriter;
  Node(Document* document, uint8_t kind) : m_document(document), m_kind(kind) {}
  // Appends a node that belongs to no list, as InsertChild(node, nullptr) does, for the reader.
  inline void AppendParsed(Node* node);
  bool IsTextKind() const { return m_kind == XmlText || m_kind == XmlComment || m_kind == XmlCData; }
  bool HasAttributes() const { return m_kind == XmlElement || m_kind == XmlDeclaration; }
  void MarkModified();
  // Kind, name or text and attributes of `other`; the children stay.
  void CopyOwn(const Node* other);

  const char16_t* m_text = nullptr;
  Node* m_next = nullptr;
  Node* m_firstChild = nullptr;
  Node* m_lastChild = nullptr;
  Node* m_parent = nullptr;
  Attribute* m_firstAttribute = nullptr;
  Document* m_document;
  uint8_t m_kind;
};

class Document {
 public:
  explicit Document(INotifyMod* listener = nullptr, int32_t emptyElementForm = 0);
  virtual ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  virtual Node* CreateRoot(const char16_t* name);
  virtual void Load(IStream* stream, bool headerOnly);
  virtual void LoadFragment(IStream* stream, bool lastPiece);
  virtual void Save(IStream* stream, bool indent, bool bom);
  virtual void SaveNode(IStream* stream, Node* node, bool indent);
  virtual void SaveFragment(IStream* stream, bool opening);

  Node* GetDeclaration();
  void SetOptions(uint8_t options) { m_options = options; }
  uint8_t GetOptions() const { return m_options; }
  void LoadFromText(const void* bytes, uint32_t count);
  // The same, with the reader handed to `prepare` before it reads (validating code sets it up).
  void LoadFromText(const void* bytes, uint32_t count, void (*prepare)(IXmlReader* reader, void* context),
                    void* context);
  void CopyFrom(const Document* other, bool copyRoot);
  Node* GetRoot() const { return m_root; }
  Node* GetProlog() const { return m_prolog; }
  Node* GetEpilog() const { return m_epilog; }
  bool IsModified() const { return m_modified; }
  // False when the parser stopped the last Load or LoadFromText before the end of the text:
  // malformed text, or a limit of the parser reached. What it read up to there is kept.
  bool IsWellFormed() const { return m_wellFormed; }
  // Characters the last write left out because XML cannot hold them (C0 controls other than
  // TAB, LF and CR, lone surrogates, U+FFFE and U+FFFF), even as character references.
  uint32_t GetDroppedCharCount() const { return m_droppedChars; }

  // Arena services for the reader and the nodes.
  Node* NewNode(uint8_t kind);
  Attribute* NewAttribute();
  // A private copy of a text; an empty or absent text gives null.
  const char16_t* CopyText(const char16_t* text);
  const char16_t* CopyText(const char16_t* text, size_t length);
  // A private UTF-16 copy of UTF-8 text; an empty or absent text gives null.
  const char16_t* CopyUtf8(const char* text);
  const char16_t* CopyUtf8(const char* text, size_t length);
  void MarkModified();

 private:
  friend class Node;
  friend class CXmlWriter;
  // Small blocks are cut from pieces of the node heap, aligned only as their type needs.
  void* ArenaAlloc(size_t bytes, size_t align) {
    const auto at = (reinterpret_cast<uintptr_t>(m_arenaNext) + (align - 1)) & ~uintptr_t{align - 1};
    const auto end = reinterpret_cast<uintptr_t>(m_arenaEnd);
    if (at <= end && bytes <= end - at) {
      m_arenaNext = reinterpret_cast<uint8_t*>(at + bytes);
      return reinterpret_cast<void*>(at);
    }
    return ArenaAllocSlow(bytes, align);
  }
  void* ArenaAllocSlow(size_t bytes, size_t align);
  char16_t* AllocText(size_t units);
  void BeginLoad(bool headerOnly);
  void ParseStream(IStream* stream);
  void EndLoad();
  void ClearModified();
  void ResetHeap();
  void FreeLargeTexts();
  void DestroyReader();
  // The name of the character set the output is written in ("UTF-8" when nothing is declared).
  AString GetOutputCharset() const;
  void RequireWritableCharset() const;
  void ConvertOutput(IStream* stream, uint64_t start, bool bom);

  Node* m_root = nullptr;
  Node* m_prolog = nullptr;
  Node* m_epilog = nullptr;
  WString m_indent;
  bool m_modified = true;
  INotifyMod* m_listener;
  WString m_numberFormat;
  int32_t m_emptyElementForm;
  OS::IClusterHeap* m_heap = nullptr;
  uint8_t* m_arenaNext = nullptr;
  uint8_t* m_arenaEnd = nullptr;
  IXmlReader* m_reader = nullptr;
  uint8_t m_options = 0;
  std::vector<void*, tq_allocator<void*>> m_largeTexts;
  uint32_t m_droppedChars = 0;
  bool m_wellFormed = true;
};

inline void Node::AppendParsed(Node* node) {
  if (!m_firstChild) {
    m_firstChild = node;
  } else {
    Node* last = m_lastChild;
    if (!last)
      for (last = m_firstChild; last->m_next;) last = last->m_next;
    last->m_next = node;
  }
  m_lastChild = node;
  node->m_parent = this;
  if (!m_document->m_modified) m_document->MarkModified();
}

}  // namespace XML
}  // namespace TQ
