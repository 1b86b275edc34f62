#pragma once
// The fixed tables of CFF programs: the standard strings that SIDs below 391 name, the
// predefined charsets (SIDs by glyph index, glyph 0 being .notdef) and the predefined encodings
// (SIDs by character code, 0 for none).

#include <cstdint>

namespace TQ {

extern const char* const CFFStandardStrings[391];
extern const uint16_t CFFISOAdobeCharset[229];
extern const uint16_t CFFExpertCharset[166];
extern const uint16_t CFFExpertSubsetCharset[87];
extern const uint16_t CFFStandardEncoding[256];
extern const uint16_t CFFExpertEncoding[256];

}  // namespace TQ
