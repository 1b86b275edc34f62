/*
 * Fills one static XmlApi table with the addresses of globally declared XML functions.
 */
#include "platform/xml_library.h"

namespace TQ::Platform {

const XmlApi* LinkedXmlApi() {
#define TQ_XML_ADDRESS(name) &::name,
  static const XmlApi linked{TQ_XML_FUNCTIONS(TQ_XML_ADDRESS)};
#undef TQ_XML_ADDRESS
  return &linked;
}

}  // namespace TQ::Platform
