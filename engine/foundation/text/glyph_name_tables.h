#pragma once
// Glyph names of the standard single-byte encodings, indexed by character code.
//
// Every table has 256 entries and none is empty: a code the encoding leaves undefined holds
// NotdefGlyphName (the same pointer everywhere), so any code 0 to 255 can be read unchecked.
// Names compare by exact bytes. A name may stand at several codes ("space" at 32 and 202 in
// MacRomanEncodingNames; "space", "hyphen" and "bullet" in WinAnsiEncodingNames), so a reverse
// lookup must be ready for more than one match.

namespace TQ::GlyphNameEncodingTables {

extern const char NotdefGlyphName[8];  // ".notdef"

extern const char* const StandardEncodingNames[256];
extern const char* const MacRomanEncodingNames[256];
extern const char* const WinAnsiEncodingNames[256];
extern const char* const MacOSRomanNames[256];
extern const char* const MacExpertEncodingNames[256];
extern const char* const SymbolEncodingNames[256];
extern const char* const ZapfDingbatsEncodingNames[256];

}  // namespace TQ::GlyphNameEncodingTables
