#pragma once
// The reader interface a document loads through; the system services create the reader.

#include <cstdint>

namespace TQ::XML {

class Document;
class Node;

enum : int32_t {
  XmlReadMore = 0,
  XmlReadEnd = 1,
  // Malformed text, a limit of the parser reached, or no parser.
  XmlReadMalformed = static_cast<int32_t>(0x80004005),
};

class IXmlReader {
 public:
  // Starts a load into `root`; with neither prolog nor epilog only the root's name and
  // attributes are read.
  virtual void Init(Node* root, Node* prolog, Node* epilog, Document* document) = 0;
  virtual void SetOptions(uint8_t options) = 0;
  // XmlReadEnd at the end of the text, XmlReadMore when the reading stopped early (header
  // only), a negative code for malformed text. The nodes read before a fault stay in the tree.
  virtual int32_t Parse(const uint8_t* bytes, uint32_t count) = 0;
  virtual void Destroy() = 0;

 protected:
  ~IXmlReader() = default;
};

}  // namespace TQ::XML
