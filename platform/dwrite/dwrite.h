/*
 * Declares the interfaces through which fonts are found, text is shaped and laid out, and glyphs
 * are drawn, with the plain structures they exchange. Two paths start at the factory: collection
 * to family to font to face, which ends in metrics and outlines, and text format to text layout,
 * which draws itself through a renderer. The analyzer serves callers that lay text out themselves:
 * it reads from a source, reports to a sink, then shapes run by run. Objects are reference counted
 * as COM objects are, the structures own nothing they point to, and text positions count UTF-16
 * units.
 */
#pragma once
// The text stand-in: fonts, font faces, glyph outlines, text analysis, text formats and layouts
// under the names the engine calls. The installed fonts come from the font configuration library
// (platform/fonts/font_service); faces are read with FreeType, shaped with HarfBuzz, bidi levels
// come from FriBidi and script runs from ICU. Only the sources in this folder include those
// libraries.
//
// Units: design units where a name says "design", else device-independent units at the em size
// given. Outlines go to a geometry sink with y pointing down, the glyph origin on the baseline.

#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/d2d/d2d_geometry.h"
#include "platform/d2d/d2d_types.h"

// Result codes of the text stand-in.
constexpr HRESULT E_NOT_SUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);  // a buffer too small
// The literal is too large for a signed 32-bit integer, hence the cast from unsigned. The top bit,
// set in each of these codes, is what marks a HRESULT as a failure. A successful result still says
// nothing about an `exists` flag returned beside it: both have to be looked at.
constexpr HRESULT HRESULT_ERROR_NOT_FOUND = static_cast<HRESULT>(0x80070490u);  // key names nothing
constexpr HRESULT DWRITE_E_FILEFORMAT = static_cast<HRESULT>(0x88985000u);
constexpr HRESULT DWRITE_E_NOFONT = static_cast<HRESULT>(0x88985002u);
constexpr HRESULT DWRITE_E_FILENOTFOUND = static_cast<HRESULT>(0x88985003u);
constexpr HRESULT DWRITE_E_FILEACCESS = static_cast<HRESULT>(0x88985004u);
constexpr HRESULT DWRITE_E_ALREADYREGISTERED = static_cast<HRESULT>(0x88985006u);

enum DWRITE_FACTORY_TYPE : uint32_t { DWRITE_FACTORY_TYPE_SHARED = 0, DWRITE_FACTORY_TYPE_ISOLATED = 1 };

// What a file holds, numbered differently from the face types below: a TrueType file is 2 here
// while a TrueType face is 1, and the two Type 1 file kinds (4 and 5) share the single face type
// 3. Map between the two enums by name, never by a cast or a fixed shift.
enum DWRITE_FONT_FILE_TYPE : uint32_t {
  DWRITE_FONT_FILE_TYPE_UNKNOWN = 0,
  DWRITE_FONT_FILE_TYPE_CFF = 1,
  DWRITE_FONT_FILE_TYPE_TRUETYPE = 2,
  DWRITE_FONT_FILE_TYPE_TRUETYPE_COLLECTION = 3,
  DWRITE_FONT_FILE_TYPE_TYPE1_PFM = 4,
  DWRITE_FONT_FILE_TYPE_TYPE1_PFB = 5,
  DWRITE_FONT_FILE_TYPE_VECTOR = 6,
  DWRITE_FONT_FILE_TYPE_BITMAP = 7,
};

// UNKNOWN is 6 here and not 0, so a zero-filled value reads as a CFF face. Give a variable of this
// type its value before it is compared.
enum DWRITE_FONT_FACE_TYPE : uint32_t {
  DWRITE_FONT_FACE_TYPE_CFF = 0,
  DWRITE_FONT_FACE_TYPE_TRUETYPE = 1,
  DWRITE_FONT_FACE_TYPE_TRUETYPE_COLLECTION = 2,
  DWRITE_FONT_FACE_TYPE_TYPE1 = 3,
  DWRITE_FONT_FACE_TYPE_VECTOR = 4,
  DWRITE_FONT_FACE_TYPE_BITMAP = 5,
  DWRITE_FONT_FACE_TYPE_UNKNOWN = 6,
  DWRITE_FONT_FACE_TYPE_RAW_CFF = 7,
};

// Bits to combine, not a sequence: bold and oblique together are 1 | 2 = 3, a value that has no
// name of its own. Test with a mask, since a comparison with BOLD alone misses 3.
enum DWRITE_FONT_SIMULATIONS : uint32_t {
  DWRITE_FONT_SIMULATIONS_NONE = 0,
  DWRITE_FONT_SIMULATIONS_BOLD = 1,
  DWRITE_FONT_SIMULATIONS_OBLIQUE = 2,
};

// A scale more than a closed list: the fixed underlying type lets a value between the names, such
// as 450, be held by a cast. SEMI_LIGHT (350) and EXTRA_BLACK (950) are off the steps of a
// hundred, so dividing by 100 does not give a usable table index: 300 and 350 would both land on
// 3.
enum DWRITE_FONT_WEIGHT : uint32_t {
  DWRITE_FONT_WEIGHT_THIN = 100,
  DWRITE_FONT_WEIGHT_EXTRA_LIGHT = 200,
  DWRITE_FONT_WEIGHT_LIGHT = 300,
  DWRITE_FONT_WEIGHT_SEMI_LIGHT = 350,
  DWRITE_FONT_WEIGHT_NORMAL = 400,
  DWRITE_FONT_WEIGHT_MEDIUM = 500,
  DWRITE_FONT_WEIGHT_SEMI_BOLD = 600,
  DWRITE_FONT_WEIGHT_BOLD = 700,
  DWRITE_FONT_WEIGHT_EXTRA_BOLD = 800,
  DWRITE_FONT_WEIGHT_BLACK = 900,
  DWRITE_FONT_WEIGHT_EXTRA_BLACK = 950,
};

// From 1 to 9 these are the width classes of the OS/2 table, with 5 as normal, so a width class
// converts by a plain cast once its range is checked. 0 is no width at all.
enum DWRITE_FONT_STRETCH : uint32_t {
  DWRITE_FONT_STRETCH_UNDEFINED = 0,
  DWRITE_FONT_STRETCH_ULTRA_CONDENSED = 1,
  DWRITE_FONT_STRETCH_EXTRA_CONDENSED = 2,
  DWRITE_FONT_STRETCH_CONDENSED = 3,
  DWRITE_FONT_STRETCH_SEMI_CONDENSED = 4,
  DWRITE_FONT_STRETCH_NORMAL = 5,
  DWRITE_FONT_STRETCH_SEMI_EXPANDED = 6,
  DWRITE_FONT_STRETCH_EXPANDED = 7,
  DWRITE_FONT_STRETCH_EXTRA_EXPANDED = 8,
  DWRITE_FONT_STRETCH_ULTRA_EXPANDED = 9,
};

// Not to be mixed with the simulation flags: oblique is 1 here but 2 there, and 2 here is italic,
// a drawn design of its own and not a slanted upright.
enum DWRITE_FONT_STYLE : uint32_t {
  DWRITE_FONT_STYLE_NORMAL = 0,
  DWRITE_FONT_STYLE_OBLIQUE = 1,
  DWRITE_FONT_STYLE_ITALIC = 2,
};

// These are not the name ids of a font's name table, though both are small integers. The full name
// is 16 here and 4 in the table, where 16 is the typographic family name. Code that reads the
// table needs a mapping.
enum DWRITE_INFORMATIONAL_STRING_ID : uint32_t {
  DWRITE_INFORMATIONAL_STRING_NONE = 0,
  DWRITE_INFORMATIONAL_STRING_COPYRIGHT_NOTICE = 1,
  DWRITE_INFORMATIONAL_STRING_VERSION_STRINGS = 2,
  DWRITE_INFORMATIONAL_STRING_TRADEMARK = 3,
  DWRITE_INFORMATIONAL_STRING_MANUFACTURER = 4,
  DWRITE_INFORMATIONAL_STRING_DESIGNER = 5,
  DWRITE_INFORMATIONAL_STRING_DESIGNER_URL = 6,
  DWRITE_INFORMATIONAL_STRING_DESCRIPTION = 7,
  DWRITE_INFORMATIONAL_STRING_FONT_VENDOR_URL = 8,
  DWRITE_INFORMATIONAL_STRING_LICENSE_DESCRIPTION = 9,
  DWRITE_INFORMATIONAL_STRING_LICENSE_INFO_URL = 10,
  DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES = 11,
  DWRITE_INFORMATIONAL_STRING_WIN32_SUBFAMILY_NAMES = 12,
  DWRITE_INFORMATIONAL_STRING_PREFERRED_FAMILY_NAMES = 13,
  DWRITE_INFORMATIONAL_STRING_PREFERRED_SUBFAMILY_NAMES = 14,
  DWRITE_INFORMATIONAL_STRING_SAMPLE_TEXT = 15,
  DWRITE_INFORMATIONAL_STRING_FULL_NAME = 16,
  DWRITE_INFORMATIONAL_STRING_POSTSCRIPT_NAME = 17,
  DWRITE_INFORMATIONAL_STRING_POSTSCRIPT_CID_NAME = 18,
};

enum DWRITE_READING_DIRECTION : uint32_t {
  DWRITE_READING_DIRECTION_LEFT_TO_RIGHT = 0,
  DWRITE_READING_DIRECTION_RIGHT_TO_LEFT = 1,
  DWRITE_READING_DIRECTION_TOP_TO_BOTTOM = 2,
  DWRITE_READING_DIRECTION_BOTTOM_TO_TOP = 3,
};

// The direction in which lines follow each other, across the reading direction. The numbers do not
// match those of the reading directions: LEFT_TO_RIGHT is 2 here and 0 there, so a cast from one
// to the other turns the text. Both defaults are 0: characters left to right, lines top to bottom.
enum DWRITE_FLOW_DIRECTION : uint32_t {
  DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM = 0,
  DWRITE_FLOW_DIRECTION_BOTTOM_TO_TOP = 1,
  DWRITE_FLOW_DIRECTION_LEFT_TO_RIGHT = 2,
  DWRITE_FLOW_DIRECTION_RIGHT_TO_LEFT = 3,
};

// Leading and trailing are relative to the reading direction, not to the page: in a right-to-left
// paragraph LEADING is the right edge.
enum DWRITE_TEXT_ALIGNMENT : uint32_t {
  DWRITE_TEXT_ALIGNMENT_LEADING = 0,
  DWRITE_TEXT_ALIGNMENT_TRAILING = 1,
  DWRITE_TEXT_ALIGNMENT_CENTER = 2,
  DWRITE_TEXT_ALIGNMENT_JUSTIFIED = 3,
};

// Near and far follow the flow direction. CENTER comes last, as 2, so the values are not in the
// order of the positions they name.
enum DWRITE_PARAGRAPH_ALIGNMENT : uint32_t {
  DWRITE_PARAGRAPH_ALIGNMENT_NEAR = 0,
  DWRITE_PARAGRAPH_ALIGNMENT_FAR = 1,
  DWRITE_PARAGRAPH_ALIGNMENT_CENTER = 2,
};

// Wrapping is the zero value and NO_WRAP is 1, so this must not be treated as a flag for "wraps":
// the truth value would be the reverse.
enum DWRITE_WORD_WRAPPING : uint32_t {
  DWRITE_WORD_WRAPPING_WRAP = 0,
  DWRITE_WORD_WRAPPING_NO_WRAP = 1,
  DWRITE_WORD_WRAPPING_EMERGENCY_BREAK = 2,
  DWRITE_WORD_WRAPPING_WHOLE_WORD = 3,
  DWRITE_WORD_WRAPPING_CHARACTER = 4,
};

enum DWRITE_TRIMMING_GRANULARITY : uint32_t {
  DWRITE_TRIMMING_GRANULARITY_NONE = 0,
  DWRITE_TRIMMING_GRANULARITY_CHARACTER = 1,
  DWRITE_TRIMMING_GRANULARITY_WORD = 2,
};

// The method decides what the two numbers given with it mean: under UNIFORM the spacing and the
// baseline are distances, under PROPORTIONAL they are factors applied to the line's own measures.
// A change of method therefore needs new numbers too.
enum DWRITE_LINE_SPACING_METHOD : uint32_t {
  DWRITE_LINE_SPACING_METHOD_DEFAULT = 0,
  DWRITE_LINE_SPACING_METHOD_UNIFORM = 1,
  DWRITE_LINE_SPACING_METHOD_PROPORTIONAL = 2,
};

// Whether a line may break at one side of a character. Each gap between two characters is
// described twice, by the condition after the first and the condition before the second. The four
// values fill the two bits DWRITE_LINE_BREAKPOINT gives them, so a fifth would not fit there.
enum DWRITE_BREAK_CONDITION : uint32_t {
  DWRITE_BREAK_CONDITION_NEUTRAL = 0,
  DWRITE_BREAK_CONDITION_CAN_BREAK = 1,
  DWRITE_BREAK_CONDITION_MAY_NOT_BREAK = 2,
  DWRITE_BREAK_CONDITION_MUST_BREAK = 3,
};

enum DWRITE_SCRIPT_SHAPES : uint32_t {
  DWRITE_SCRIPT_SHAPES_DEFAULT = 0,
  DWRITE_SCRIPT_SHAPES_NO_VISUAL = 1,
};

enum DWRITE_NUMBER_SUBSTITUTION_METHOD : uint32_t {
  DWRITE_NUMBER_SUBSTITUTION_METHOD_FROM_CULTURE = 0,
  DWRITE_NUMBER_SUBSTITUTION_METHOD_CONTEXTUAL = 1,
  DWRITE_NUMBER_SUBSTITUTION_METHOD_NONE = 2,
  DWRITE_NUMBER_SUBSTITUTION_METHOD_NATIONAL = 3,
  DWRITE_NUMBER_SUBSTITUTION_METHOD_TRADITIONAL = 4,
};

// The values jump from 1 to 5, so a table indexed by mode needs eight entries or, better, a
// switch.
enum DWRITE_RENDERING_MODE : uint32_t {
  DWRITE_RENDERING_MODE_DEFAULT = 0,
  DWRITE_RENDERING_MODE_ALIASED = 1,
  DWRITE_RENDERING_MODE_NATURAL = 5,
  DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC = 6,
  DWRITE_RENDERING_MODE_OUTLINE = 7,
};

// OpenType feature tags as little-endian four-character codes ('liga' = 0x6167696c).
using DWRITE_FONT_FEATURE_TAG = uint32_t;
// The first character lands in the lowest byte: 'l' 0x6C, 'i' 0x69, 'g' 0x67, 'a' 0x61 give
// 0x6167696C. HarfBuzz builds its tags the other way round (0x6C696761), so a tag has to be
// byte-swapped on its way there. The step through uint8_t keeps a char with its top bit set from
// being sign-extended over the other bytes.
constexpr DWRITE_FONT_FEATURE_TAG DWriteFeatureTag(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Divide by designUnitsPerEm and multiply by the em size to get device-independent units: with
// 1000 units to the em, an ascent of 800 is 800 * 20 / 1000 = 16 at size 20. Ascent and descent
// are both unsigned, so the line's natural height is their sum plus lineGap, which may be
// negative. The struct has no default values: an instance that is not initialised holds garbage.
struct DWRITE_FONT_METRICS {
  uint16_t designUnitsPerEm;
  uint16_t ascent;
  uint16_t descent;
  int16_t lineGap;
  uint16_t capHeight;
  uint16_t xHeight;
  int16_t underlinePosition;
  uint16_t underlineThickness;
  int16_t strikethroughPosition;
  uint16_t strikethroughThickness;
};

// Extends the plain metrics, so a pointer to it also converts to a pointer to the base. The static
// type of the pointer therefore picks the GetMetrics overload: through a base pointer only the
// inherited fields are asked for, and the ones below stay as they were.
struct DWRITE_FONT_METRICS1 : DWRITE_FONT_METRICS {
  int16_t glyphBoxLeft;
  int16_t glyphBoxTop;
  int16_t glyphBoxRight;
  int16_t glyphBoxBottom;
  int16_t subscriptPositionX;
  int16_t subscriptPositionY;
  int16_t subscriptSizeX;
  int16_t subscriptSizeY;
  int16_t superscriptPositionX;
  int16_t superscriptPositionY;
  int16_t superscriptSizeX;
  int16_t superscriptSizeY;
  // Set from the font, and worth checking before ascent and descent are compared with a table: it
  // tells which of the OS/2 table's two sets the font wants used.
  bool hasTypographicMetrics;
};

// The bearings are the gaps between the advance box and the ink, so the ink's width is derived: an
// advance of 600 with bearings of 50 and 40 leaves 510. They are signed because ink may leave its
// box: with a right bearing of -30 the width is 600 - 50 + 30 = 580, which ends 30 past the
// advance.
struct DWRITE_GLYPH_METRICS {
  int32_t leftSideBearing;
  uint32_t advanceWidth;
  int32_t rightSideBearing;
  int32_t topSideBearing;
  uint32_t advanceHeight;
  int32_t bottomSideBearing;
  int32_t verticalOriginY;
};

// Shifts one glyph without moving the pen, so the glyphs after it stay where they are. The first
// number runs along the advance, the second towards the ascenders, which is against the y axis of
// the outlines.
struct DWRITE_GLYPH_OFFSET {
  float advanceOffset;
  float ascenderOffset;
};

// The ten PANOSE classification bytes.
union DWRITE_PANOSE {
  // The ten bytes as a whole; familyKind lies over the first of them, and it decides how the other
  // nine are to be read.
  uint8_t values[10];
  uint8_t familyKind;
};

struct IDWriteFontFace;

// A view of arrays that belong to someone else: the pointers must outlive each use, and neither
// the face nor the arrays are released with the struct. A receiver that keeps the run for later
// has to copy the arrays and take its own reference to the face.
struct DWRITE_GLYPH_RUN {
  IDWriteFontFace* fontFace;
  float fontEmSize;
  uint32_t glyphCount;
  const uint16_t* glyphIndices;
  const float* glyphAdvances;
  const DWRITE_GLYPH_OFFSET* glyphOffsets;
  bool isSideways;
  // Only the parity gives the direction: odd levels run right to left, so level 2 is left-to-right
  // text nested in a right-to-left run. Calls that take isRightToLeft want `bidiLevel & 1`, not a
  // test for non-zero.
  uint32_t bidiLevel;
};

// Ties a glyph run back to its text. The string comes with a length and is not to be read as
// null-terminated. clusterMap has one entry for each of its code units, the index of the first
// glyph of that unit's cluster: three units whose first two form a ligature give 0, 0, 1.
struct DWRITE_GLYPH_RUN_DESCRIPTION {
  const char16_t* localeName;
  const char16_t* string;
  uint32_t stringLength;
  const uint16_t* clusterMap;
  uint32_t textPosition;
};

// Looks like DWRITE_STRIKETHROUGH but has runHeight between the offset and the directions, so the
// two cannot be cast into each other; copy field by field where one routine draws both.
struct DWRITE_UNDERLINE {
  float width;
  float thickness;
  float offset;
  float runHeight;
  DWRITE_READING_DIRECTION readingDirection;
  DWRITE_FLOW_DIRECTION flowDirection;
  const char16_t* localeName;
  DWRITE_MEASURING_MODE measuringMode;
};

struct DWRITE_STRIKETHROUGH {
  float width;
  float thickness;
  float offset;
  DWRITE_READING_DIRECTION readingDirection;
  DWRITE_FLOW_DIRECTION flowDirection;
  const char16_t* localeName;
  DWRITE_MEASURING_MODE measuringMode;
};

// Half open: start 3 and length 4 cover positions 3 to 6, and 7 is the first one outside. Callers
// may use a huge length for "to the end", so the end has to be clamped or summed in 64 bits: 3 +
// 0xFFFFFFFF wraps to 2 in 32.
struct DWRITE_TEXT_RANGE {
  uint32_t startPosition;
  uint32_t length;
};

struct DWRITE_TRIMMING {
  DWRITE_TRIMMING_GRANULARITY granularity;
  uint32_t delimiter;
  uint32_t delimiterCount;
};

// The two widths differ by the white space at line ends: a line of 100 followed by a space of 4
// has the widths 100 and 104. Use the first to align or to fit a box and the second to place a
// caret after the space. layoutWidth and layoutHeight are the box given, not the text's extent.
struct DWRITE_TEXT_METRICS {
  float left;
  float top;
  float width;
  float widthIncludingTrailingWhitespace;
  float height;
  float layoutWidth;
  float layoutHeight;
  uint32_t maxBidiReorderingDepth;
  uint32_t lineCount;
};

// Lines carry no start position: it is the sum of the lengths of the lines before. Lengths of 12
// and 9 put the third line at position 21.
struct DWRITE_LINE_METRICS {
  uint32_t length;
  uint32_t trailingWhitespaceLength;
  uint32_t newlineLength;
  float height;
  float baseline;
  bool isTrimmed;
};

// One entry for each cluster, the smallest piece a caret or a line break can stand beside. The
// length is in code units, so a surrogate pair is one cluster of at least 2, and positions are
// found by adding lengths, not by counting entries.
struct DWRITE_CLUSTER_METRICS {
  float width;
  uint16_t length;
  // One-bit fields keep the lowest bit of what is assigned: storing 2 gives 0. Turn a masked flag
  // into a bool before it is stored. With the padding the fields fill exactly 16 bits.
  uint16_t canWrapLineAfter : 1;
  uint16_t isWhitespace : 1;
  uint16_t isNewline : 1;
  uint16_t isSoftHyphen : 1;
  uint16_t isRightToLeft : 1;
  uint16_t padding : 11;
};

// How far the ink passes each edge of the layout box. A negative value means that the ink ends
// inside that edge, so clamp at 0 before a box is grown by these.
struct DWRITE_OVERHANG_METRICS {
  float left;
  float top;
  float right;
  float bottom;
};

// The box of a stretch of text, with the text it stands for. Which end of the box is the text's
// start depends on bidiLevel: at an odd level it is the right edge, left + width.
struct DWRITE_HIT_TEST_METRICS {
  uint32_t textPosition;
  uint32_t length;
  float left;
  float top;
  float width;
  float height;
  uint32_t bidiLevel;
  bool isText;
  bool isTrimmed;
};

struct DWRITE_INLINE_OBJECT_METRICS {
  float width;
  float height;
  float baseline;
  bool supportsSideways;
};

// The script of a run: its ISO 15924 code as the Unicode library numbers scripts (0 common,
// 1 inherited), and whether it draws anything.
struct DWRITE_SCRIPT_ANALYSIS {
  // Unsigned, so the Unicode library's -1 for an invalid script would read back as 65535; an error
  // has to be caught before the code is stored here.
  uint16_t script;
  DWRITE_SCRIPT_SHAPES shapes;
};

struct DWRITE_LINE_BREAKPOINT {
  uint8_t breakConditionBefore : 2;
  uint8_t breakConditionAfter : 2;
  uint8_t isWhitespace : 1;
  uint8_t isSoftHyphen : 1;
  uint8_t padding : 2;
};

// A parameter of 0 turns the feature off and 1 turns it on; for a feature with several alternates
// a larger number picks one. A list can thus also switch off what shaping applies by default.
struct DWRITE_FONT_FEATURE {
  DWRITE_FONT_FEATURE_TAG nameTag;
  uint32_t parameter;
};

// Borrows its array. GetGlyphs takes one such list for each range of text, with the ranges'
// lengths in a second array: ten code units with one setting for the first four need two lists and
// the lengths 4 and 6, which together cover the text.
struct DWRITE_TYPOGRAPHIC_FEATURES {
  DWRITE_FONT_FEATURE* features;
  uint32_t featureCount;
};

// One entry for each code unit of the text, unlike the glyph properties below, which have one for
// each glyph. GetGlyphs fills both, and GetGlyphPlacements takes them back together with the same
// text.
struct DWRITE_SHAPING_TEXT_PROPERTIES {
  uint16_t isShapedAlone : 1;
  uint16_t reserved1 : 1;
  uint16_t canBreakShapingAfter : 1;
  uint16_t reserved : 13;
};

// One entry for each glyph. Where isClusterStart is 0 the glyph belongs to the cluster begun
// before it, so a run must not be cut in front of it. The bits are 4 + 1 + 1 + 1 + 9 = 16.
struct DWRITE_SHAPING_GLYPH_PROPERTIES {
  uint16_t justification : 4;
  uint16_t isClusterStart : 1;
  uint16_t isDiacritic : 1;
  uint16_t isZeroWidthSpace : 1;
  uint16_t reserved : 9;
};

// Geometry sinks of outlines are the drawing stand-in's.
using IDWriteGeometrySink = ID2D1SimplifiedGeometrySink;

// The interfaces name each other in circles (a collection loader is handed the factory, and the
// factory takes collection loaders), so the names have to be known before the definitions.
struct IDWriteFactory;
struct IDWriteFontCollection;
struct IDWriteFontFamily;
struct IDWriteFont;
struct IDWriteFontFile;
struct IDWriteFontFileLoader;
struct IDWriteFontFileStream;
struct IDWriteFontCollectionLoader;
struct IDWriteFontFileEnumerator;
struct IDWriteLocalizedStrings;
struct IDWriteTextFormat;
struct IDWriteTextLayout;
struct IDWriteTextAnalyzer;
struct IDWriteInlineObject;
struct IDWriteTextRenderer;
struct IDWriteNumberSubstitution;
struct IDWriteRenderingParams;
struct IDWriteTypography;

// Locale-keyed strings (family names, informational strings). Lengths exclude the terminating
// null; the buffers given must hold length + 1 units.
struct IDWriteLocalizedStrings : IUnknown {
  using Base = IUnknown;
  // The interface ids of this header run from 0x401 to 0x416 without a repeat. A new interface
  // needs a number of its own: QueryInterface tells interfaces apart by it, and a shared one would
  // hand out a pointer of the wrong type.
  static constexpr IID kIID = StandInGuid(0x401);
  virtual uint32_t GetCount() = 0;
  // A name that is not there is no error of the call, so `exists` has to be tested before the
  // index is used. The usual order is the wanted locale, then a general one such as "en-us", then
  // index 0 when GetCount is not 0.
  virtual HRESULT FindLocaleName(const char16_t* localeName, uint32_t* index, bool* exists) = 0;
  virtual HRESULT GetLocaleNameLength(uint32_t index, uint32_t* length) = 0;
  virtual HRESULT GetLocaleName(uint32_t index, char16_t* localeName, uint32_t size) = 0;
  // Ask for this first, then give GetString a buffer of one unit more: a name of 5 units needs
  // room for 6, and 6 is the size to pass.
  virtual HRESULT GetStringLength(uint32_t index, uint32_t* length) = 0;
  virtual HRESULT GetString(uint32_t index, char16_t* stringBuffer, uint32_t size) = 0;

 protected:
  // Protected, here and in the interfaces below, so that `delete` through an interface pointer
  // does not compile: an object goes when its last reference is released.
  ~IDWriteLocalizedStrings() = default;
};

// Reads one font file. Fragments stay valid until released; a fragment past the end of the file
// is refused.
struct IDWriteFontFileStream : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x402);
  // Each successful read is paired with a ReleaseFileFragment of the context it returned. Offset
  // and size are 64-bit numbers that may come from a damaged font, so their sum can wrap; an
  // implementation tests `fragmentSize > fileSize - fileOffset`, after it has made sure that the
  // offset is not past the end.
  virtual HRESULT ReadFileFragment(const void** fragmentStart, uint64_t fileOffset, uint64_t fragmentSize,
                                   void** fragmentContext) = 0;
  virtual void ReleaseFileFragment(void* fragmentContext) = 0;
  virtual HRESULT GetFileSize(uint64_t* fileSize) = 0;
  virtual HRESULT GetLastWriteTime(uint64_t* lastWriteTime) = 0;

 protected:
  ~IDWriteFontFileStream() = default;
};

struct IDWriteFontFileLoader : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x403);
  // The key is a run of bytes whose meaning only the loader knows. It is read by size, so it may
  // hold zero bytes and needs no terminator.
  virtual HRESULT CreateStreamFromKey(const void* fontFileReferenceKey, uint32_t fontFileReferenceKeySize,
                                      IDWriteFontFileStream** fontFileStream) = 0;

 protected:
  ~IDWriteFontFileLoader() = default;
};

struct IDWriteFontFile : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x404);
  // Hands out a pointer into the file object and not a copy, so the key must not be used after the
  // file is released. Key and loader belong together: the same bytes under another loader can name
  // another file.
  virtual HRESULT GetReferenceKey(const void** fontFileReferenceKey, uint32_t* fontFileReferenceKeySize) = 0;
  virtual HRESULT GetLoader(IDWriteFontFileLoader** fontFileLoader) = 0;
  // Only sfnt files (TrueType and CFF outlines, collections) are supported; anything else
  // answers S_OK with isSupportedFontType false.
  virtual HRESULT Analyze(bool* isSupportedFontType, DWRITE_FONT_FILE_TYPE* fontFileType,
                          DWRITE_FONT_FACE_TYPE* fontFaceType, uint32_t* numberOfFaces) = 0;

 protected:
  ~IDWriteFontFile() = default;
};

struct IDWriteFontFileEnumerator : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x405);
  // The enumerator starts before the first file, so MoveNext comes first and GetCurrentFontFile
  // only while hasCurrentFile is true. An empty set is a successful first call with false.
  virtual HRESULT MoveNext(bool* hasCurrentFile) = 0;
  virtual HRESULT GetCurrentFontFile(IDWriteFontFile** fontFile) = 0;

 protected:
  ~IDWriteFontFileEnumerator() = default;
};

struct IDWriteFontCollectionLoader : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x406);
  // Receives the factory so that the enumerator can create its file references through it. An
  // enumerator that keeps the factory beyond this call has to hold its own reference.
  virtual HRESULT CreateEnumeratorFromKey(IDWriteFactory* factory, const void* collectionKey,
                                          uint32_t collectionKeySize,
                                          IDWriteFontFileEnumerator** fontFileEnumerator) = 0;

 protected:
  ~IDWriteFontCollectionLoader() = default;
};

// One face of one file at no particular size: design metrics, glyph ids and outlines. Glyph ids
// mean something only within the face that gave them, so ids and the face must travel together, as
// they do in DWRITE_GLYPH_RUN.
struct IDWriteFontFace : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x407);
  virtual DWRITE_FONT_FACE_TYPE GetType() = 0;
  virtual HRESULT GetFiles(uint32_t* numberOfFiles, IDWriteFontFile** fontFiles) = 0;
  // The face's place within its file, which matters for collections. With the file, the type and
  // the simulations it makes up the arguments of CreateFontFace, so the same face can be opened
  // again from them.
  virtual uint32_t GetIndex() = 0;
  virtual DWRITE_FONT_SIMULATIONS GetSimulations() = 0;
  virtual bool IsSymbolFont() = 0;
  // Design units. Ascent and descent are the OS/2 table's win values (its typographic ones
  // where the font asks for them), the horizontal header's without an OS/2 table.
  virtual void GetMetrics(DWRITE_FONT_METRICS* fontFaceMetrics) = 0;
  virtual uint16_t GetGlyphCount() = 0;
  // Design units, from the horizontal and vertical metrics tables; without vertical metrics the
  // advance height is ascent + descent and the vertical origin the ascent.
  virtual HRESULT GetDesignGlyphMetrics(const uint16_t* glyphIndices, uint32_t glyphCount,
                                        DWRITE_GLYPH_METRICS* glyphMetrics, bool isSideways = false) = 0;
  // Characters the face lacks get glyph 0.
  virtual HRESULT GetGlyphIndices(const uint32_t* codePoints, uint32_t codePointCount,
                                  uint16_t* glyphIndices) = 0;
  // A table the font lacks is reported by `exists`, not by the result. The data is borrowed: it
  // stays readable until its context is given to ReleaseFontTable, and each table found needs that
  // call.
  virtual HRESULT TryGetFontTable(uint32_t openTypeTableTag, const void** tableData, uint32_t* tableSize,
                                  void** tableContext, bool* exists) = 0;
  virtual void ReleaseFontTable(void* tableContext) = 0;
  // Unhinted outlines at the em size, y down. Advances null: the design advances. Right to left:
  // the pen moves left and each glyph ends where the pen stood. Sideways: each glyph turns a
  // quarter counter-clockwise about its vertical origin, which sits on the baseline at the pen, and
  // the pen moves by its advance height. Bold simulation widens the outline, oblique slants it.
  virtual HRESULT GetGlyphRunOutline(float emSize, const uint16_t* glyphIndices, const float* glyphAdvances,
                                     const DWRITE_GLYPH_OFFSET* glyphOffsets, uint32_t glyphCount,
                                     bool isSideways, bool isRightToLeft,
                                     IDWriteGeometrySink* geometrySink) = 0;
  // The size on screen is the product of the first two arguments: an em of 12 at 1.5 pixels a unit
  // is 18 pixels. Pass the scale separately instead of a size already multiplied, or it counts
  // twice.
  virtual HRESULT GetRecommendedRenderingMode(float emSize, float pixelsPerDip,
                                              DWRITE_MEASURING_MODE measuringMode,
                                              IDWriteRenderingParams* renderingParams,
                                              DWRITE_RENDERING_MODE* renderingMode) = 0;

 protected:
  ~IDWriteFontFace() = default;
};

struct IDWriteFontFace1 : IDWriteFontFace {
  using Base = IDWriteFontFace;
  static constexpr IID kIID = StandInGuid(0x408);
  using IDWriteFontFace::GetMetrics;
  // A second overload beside the inherited one. The using declaration above is needed because a
  // function declared here hides all base functions of its name; without it a call with the plain
  // struct would not compile on this interface.
  virtual void GetMetrics(DWRITE_FONT_METRICS1* fontMetrics) = 0;
  // Whether the font substitutes glyphs for vertical text (its 'vert' or 'vrt2' features).
  virtual bool HasVerticalGlyphVariants() = 0;
  // Each glyph's vertical variant, or the glyph itself where it has none.
  virtual HRESULT GetVerticalGlyphVariants(uint32_t glyphCount, const uint16_t* nominalGlyphIndices,
                                           uint16_t* verticalGlyphIndices) = 0;
  // Advances are signed here but unsigned in DWRITE_GLYPH_METRICS, so mixed arithmetic needs a
  // cast to the signed type first. In sideways text these are the vertical advances.
  virtual HRESULT GetDesignGlyphAdvances(uint32_t glyphCount, const uint16_t* glyphIndices,
                                         int32_t* glyphAdvances, bool isSideways = false) = 0;

 protected:
  ~IDWriteFontFace1() = default;
};

// Describes a face within its family; anything that takes glyph ids goes through CreateFontFace.
// The simulations are part of the description, so a font found by matching can be a regular face
// to be drawn bold.
struct IDWriteFont : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x409);
  virtual HRESULT GetFontFamily(IDWriteFontFamily** fontFamily) = 0;
  virtual DWRITE_FONT_WEIGHT GetWeight() = 0;
  virtual DWRITE_FONT_STRETCH GetStretch() = 0;
  virtual DWRITE_FONT_STYLE GetStyle() = 0;
  virtual bool IsSymbolFont() = 0;
  virtual HRESULT GetFaceNames(IDWriteLocalizedStrings** names) = 0;
  // exists false (and null strings) where the font has no such string.
  virtual HRESULT GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_ID informationalStringID,
                                          IDWriteLocalizedStrings** informationalStrings, bool* exists) = 0;
  virtual DWRITE_FONT_SIMULATIONS GetSimulations() = 0;
  virtual void GetMetrics(DWRITE_FONT_METRICS* fontMetrics) = 0;
  // Takes a whole code point, so a surrogate pair has to be joined first: D83D DE00 is 0x10000 +
  // (0x3D << 10) + 0x200 = 0x1F600. Asking for the halves one by one tests the wrong values.
  virtual HRESULT HasCharacter(uint32_t unicodeValue, bool* exists) = 0;
  virtual HRESULT CreateFontFace(IDWriteFontFace** fontFace) = 0;

 protected:
  ~IDWriteFont() = default;
};

struct IDWriteFont1 : IDWriteFont {
  using Base = IDWriteFont;
  static constexpr IID kIID = StandInGuid(0x40A);
  using IDWriteFont::GetMetrics;
  virtual void GetMetrics(DWRITE_FONT_METRICS1* fontMetrics) = 0;
  // The OS/2 table's PANOSE bytes; all 0 without one.
  virtual void GetPanose(DWRITE_PANOSE* panose) = 0;

 protected:
  ~IDWriteFont1() = default;
};

struct IDWriteFontList : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x40B);
  // Gives the collection the fonts came from, with a reference the caller releases. Indexes into
  // the list run from 0 to GetFontCount() - 1.
  virtual HRESULT GetFontCollection(IDWriteFontCollection** fontCollection) = 0;
  virtual uint32_t GetFontCount() = 0;
  virtual HRESULT GetFont(uint32_t index, IDWriteFont** font) = 0;

 protected:
  ~IDWriteFontList() = default;
};

// A family's real faces. A matching request the family has no face for gets the nearest face with
// bold or oblique simulation.
struct IDWriteFontFamily : IDWriteFontList {
  using Base = IDWriteFontList;
  static constexpr IID kIID = StandInGuid(0x40C);
  virtual HRESULT GetFamilyNames(IDWriteLocalizedStrings** names) = 0;
  // May return a font whose weight or style is not the one asked for. Look at GetSimulations on
  // the result to learn whether bold or oblique is drawn artificially, and pass those flags on if
  // a face is created from the file by hand.
  virtual HRESULT GetFirstMatchingFont(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch,
                                       DWRITE_FONT_STYLE style, IDWriteFont** matchingFont) = 0;
  virtual HRESULT GetMatchingFonts(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch,
                                   DWRITE_FONT_STYLE style, IDWriteFontList** matchingFonts) = 0;

 protected:
  ~IDWriteFontFamily() = default;
};

// Families by name: a family's own names (typographic, else the first family name, in every
// language) and, in the system collection, the names the font service stands installed families
// in for. Never a nearest match.
struct IDWriteFontCollection : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x40D);
  virtual uint32_t GetFontFamilyCount() = 0;
  virtual HRESULT GetFontFamily(uint32_t index, IDWriteFontFamily** fontFamily) = 0;
  // The index belongs to this collection object and is good only when `exists` is true. Do not
  // keep it across a new listing of the system fonts: an installed family can shift the ones after
  // it, so look the name up again.
  virtual HRESULT FindFamilyName(const char16_t* familyName, uint32_t* index, bool* exists) = 0;
  virtual HRESULT GetFontFromFontFace(IDWriteFontFace* fontFace, IDWriteFont** font) = 0;

 protected:
  ~IDWriteFontCollection() = default;
};

// The text the analyzer reads. Text pointers stay valid during the analysis call.
struct IDWriteTextAnalysisSource : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x40E);
  // The caller implements this and may keep its text in pieces: the length returned runs from the
  // position to the end of that piece, and the analyzer asks again from there. Past the end of the
  // text, a null pointer and a length of 0 say that there is no more.
  virtual HRESULT GetTextAtPosition(uint32_t textPosition, const char16_t** textString,
                                    uint32_t* textLength) = 0;
  // The piece that ends just before the position, with the pointer at the piece's start and not at
  // the position. For "abcdef" held in one piece and position 4 this is "abcd" with length 4,
  // while GetTextAtPosition gives "ef" with length 2.
  virtual HRESULT GetTextBeforePosition(uint32_t textPosition, const char16_t** textString,
                                        uint32_t* textLength) = 0;
  virtual DWRITE_READING_DIRECTION GetParagraphReadingDirection() = 0;
  // The length says how far the same locale holds from the position on, which spares a question
  // for each character.
  virtual HRESULT GetLocaleName(uint32_t textPosition, uint32_t* textLength, const char16_t** localeName) = 0;
  virtual HRESULT GetNumberSubstitution(uint32_t textPosition, uint32_t* textLength,
                                        IDWriteNumberSubstitution** numberSubstitution) = 0;

 protected:
  ~IDWriteTextAnalysisSource() = default;
};

// Receives the results, a run at a time and in positions of the source's text. The pointers are
// for the duration of the call, so an implementation copies what it wants to keep.
struct IDWriteTextAnalysisSink : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x40F);
  virtual HRESULT SetScriptAnalysis(uint32_t textPosition, uint32_t textLength,
                                    const DWRITE_SCRIPT_ANALYSIS* scriptAnalysis) = 0;
  // The array has one entry for each of the textLength positions, unlike the other setters here,
  // which give a single value for the whole run.
  virtual HRESULT SetLineBreakpoints(uint32_t textPosition, uint32_t textLength,
                                     const DWRITE_LINE_BREAKPOINT* lineBreakpoints) = 0;
  // The resolved level is the one to lay out by; the explicit one reflects embeddings alone,
  // before the characters' own directions are applied.
  virtual HRESULT SetBidiLevel(uint32_t textPosition, uint32_t textLength, uint8_t explicitLevel,
                               uint8_t resolvedLevel) = 0;
  virtual HRESULT SetNumberSubstitution(uint32_t textPosition, uint32_t textLength,
                                        IDWriteNumberSubstitution* numberSubstitution) = 0;

 protected:
  ~IDWriteTextAnalysisSink() = default;
};

// Script runs (UAX #24: common and inherited characters join their neighbours), bidi levels in
// UTF-16 positions, line break points, and shaping. GetGlyphs gives glyphs in logical order (a
// right-to-left run's first glyph is its rightmost) with UTF-16 clusters; too small a glyph buffer
// answers E_NOT_SUFFICIENT_BUFFER.
struct IDWriteTextAnalyzer : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x410);
  // The first of the steps before shaping. GetGlyphs takes one script, one direction and one face
  // at a time, so the text has to be cut wherever the script, the bidi level or the font changes:
  // scripts changing at 5 and levels at 8 in 12 units give runs of 5, 3 and 4.
  virtual HRESULT AnalyzeScript(IDWriteTextAnalysisSource* analysisSource, uint32_t textPosition,
                                uint32_t textLength, IDWriteTextAnalysisSink* analysisSink) = 0;
  virtual HRESULT AnalyzeBidi(IDWriteTextAnalysisSource* analysisSource, uint32_t textPosition,
                              uint32_t textLength, IDWriteTextAnalysisSink* analysisSink) = 0;
  virtual HRESULT AnalyzeNumberSubstitution(IDWriteTextAnalysisSource* analysisSource, uint32_t textPosition,
                                            uint32_t textLength, IDWriteTextAnalysisSink* analysisSink) = 0;
  virtual HRESULT AnalyzeLineBreakpoints(IDWriteTextAnalysisSource* analysisSource, uint32_t textPosition,
                                         uint32_t textLength, IDWriteTextAnalysisSink* analysisSink) = 0;
  // clusterMap and textProps need textLength entries, glyphIndices and glyphProps maxGlyphCount.
  // Glyphs and characters do not match one to one: "ffi" drawn as one ligature gives a count of 1
  // and the map 0, 0, 0, while other text yields more glyphs than units. When the buffer is too
  // small, enlarge the two glyph arrays and repeat the call with the same text.
  virtual HRESULT GetGlyphs(const char16_t* textString, uint32_t textLength, IDWriteFontFace* fontFace,
                            bool isSideways, bool isRightToLeft, const DWRITE_SCRIPT_ANALYSIS* scriptAnalysis,
                            const char16_t* localeName, IDWriteNumberSubstitution* numberSubstitution,
                            const DWRITE_TYPOGRAPHIC_FEATURES** features, const uint32_t* featureRangeLengths,
                            uint32_t featureRanges, uint32_t maxGlyphCount, uint16_t* clusterMap,
                            DWRITE_SHAPING_TEXT_PROPERTIES* textProps, uint16_t* glyphIndices,
                            DWRITE_SHAPING_GLYPH_PROPERTIES* glyphProps, uint32_t* actualGlyphCount) = 0;
  // Advances and offsets at the em size for the glyphs GetGlyphs gave for the same text.
  virtual HRESULT GetGlyphPlacements(const char16_t* textString, const uint16_t* clusterMap,
                                     DWRITE_SHAPING_TEXT_PROPERTIES* textProps, uint32_t textLength,
                                     const uint16_t* glyphIndices,
                                     const DWRITE_SHAPING_GLYPH_PROPERTIES* glyphProps, uint32_t glyphCount,
                                     IDWriteFontFace* fontFace, float fontEmSize, bool isSideways,
                                     bool isRightToLeft, const DWRITE_SCRIPT_ANALYSIS* scriptAnalysis,
                                     const char16_t* localeName, const DWRITE_TYPOGRAPHIC_FEATURES** features,
                                     const uint32_t* featureRangeLengths, uint32_t featureRanges,
                                     float* glyphAdvances, DWRITE_GLYPH_OFFSET* glyphOffsets) = 0;

 protected:
  ~IDWriteTextAnalyzer() = default;
};

// Something that is not text but takes a place in a line, such as a picture or a trimming sign.
// The layout measures it with GetMetrics and later has it drawn through the renderer, so the size
// reported must be the size drawn.
struct IDWriteInlineObject : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x411);
  virtual HRESULT Draw(void* clientDrawingContext, IDWriteTextRenderer* renderer, float originX,
                       float originY, bool isSideways, bool isRightToLeft, IUnknown* clientDrawingEffect) = 0;
  virtual HRESULT GetMetrics(DWRITE_INLINE_OBJECT_METRICS* metrics) = 0;
  virtual HRESULT GetOverhangMetrics(DWRITE_OVERHANG_METRICS* overhangs) = 0;
  virtual HRESULT GetBreakConditions(DWRITE_BREAK_CONDITION* breakConditionBefore,
                                     DWRITE_BREAK_CONDITION* breakConditionAfter) = 0;

 protected:
  ~IDWriteInlineObject() = default;
};

// What a layout asks in order to put baselines on whole pixels. With no transform and 1.5 pixels a
// unit, a baseline at 10.3 is at 15.45 pixels, rounds to 15 and goes back to 10.0. With a wrong
// scale the baselines land between pixels.
struct IDWritePixelSnapping : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x412);
  virtual HRESULT IsPixelSnappingDisabled(void* clientDrawingContext, bool* isDisabled) = 0;
  virtual HRESULT GetCurrentTransform(void* clientDrawingContext, D2D1_MATRIX_3X2_F* transform) = 0;
  virtual HRESULT GetPixelsPerDip(void* clientDrawingContext, float* pixelsPerDip) = 0;

 protected:
  ~IDWritePixelSnapping() = default;
};

// What a layout draws through: glyph runs at their baseline origins, underlines and
// strikethroughs, inline objects.
struct IDWriteTextRenderer : IDWritePixelSnapping {
  using Base = IDWritePixelSnapping;
  static constexpr IID kIID = StandInGuid(0x413);
  // The context is the pointer given to the layout's Draw, handed through unread, and the effect
  // is the object set on that range of text, or null. The origin is the pen's start on the
  // baseline, not a corner of the text.
  virtual HRESULT DrawGlyphRun(void* clientDrawingContext, float baselineOriginX, float baselineOriginY,
                               DWRITE_MEASURING_MODE measuringMode, const DWRITE_GLYPH_RUN* glyphRun,
                               const DWRITE_GLYPH_RUN_DESCRIPTION* glyphRunDescription,
                               IUnknown* clientDrawingEffect) = 0;
  virtual HRESULT DrawUnderline(void* clientDrawingContext, float baselineOriginX, float baselineOriginY,
                                const DWRITE_UNDERLINE* underline, IUnknown* clientDrawingEffect) = 0;
  virtual HRESULT DrawStrikethrough(void* clientDrawingContext, float baselineOriginX, float baselineOriginY,
                                    const DWRITE_STRIKETHROUGH* strikethrough,
                                    IUnknown* clientDrawingEffect) = 0;
  // The origin here is the object's top-left corner, unlike the baseline origins of the calls
  // above.
  virtual HRESULT DrawInlineObject(void* clientDrawingContext, float originX, float originY,
                                   IDWriteInlineObject* inlineObject, bool isSideways, bool isRightToLeft,
                                   IUnknown* clientDrawingEffect) = 0;

 protected:
  ~IDWriteTextRenderer() = default;
};

// The settings a whole paragraph starts from. A layout is made from a format and is itself one, so
// the calls here also work on a layout, where they concern the paragraph and not a range.
struct IDWriteTextFormat : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x414);
  virtual HRESULT SetTextAlignment(DWRITE_TEXT_ALIGNMENT textAlignment) = 0;
  virtual HRESULT SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT paragraphAlignment) = 0;
  virtual HRESULT SetWordWrapping(DWRITE_WORD_WRAPPING wordWrapping) = 0;
  virtual HRESULT SetReadingDirection(DWRITE_READING_DIRECTION readingDirection) = 0;
  virtual HRESULT SetFlowDirection(DWRITE_FLOW_DIRECTION flowDirection) = 0;
  virtual HRESULT SetIncrementalTabStop(float incrementalTabStop) = 0;
  // The sign is the object drawn where text was cut off, for instance the one from
  // CreateEllipsisTrimmingSign. With the granularity NONE nothing is cut.
  virtual HRESULT SetTrimming(const DWRITE_TRIMMING* trimmingOptions, IDWriteInlineObject* trimmingSign) = 0;
  virtual HRESULT SetLineSpacing(DWRITE_LINE_SPACING_METHOD lineSpacingMethod, float lineSpacing,
                                 float baseline) = 0;
  virtual DWRITE_TEXT_ALIGNMENT GetTextAlignment() = 0;
  virtual DWRITE_PARAGRAPH_ALIGNMENT GetParagraphAlignment() = 0;
  virtual DWRITE_WORD_WRAPPING GetWordWrapping() = 0;
  virtual DWRITE_READING_DIRECTION GetReadingDirection() = 0;
  virtual DWRITE_FLOW_DIRECTION GetFlowDirection() = 0;
  virtual float GetIncrementalTabStop() = 0;
  // The sign comes back with a reference to release, and may be null when none was set.
  virtual HRESULT GetTrimming(DWRITE_TRIMMING* trimmingOptions, IDWriteInlineObject** trimmingSign) = 0;
  virtual HRESULT GetLineSpacing(DWRITE_LINE_SPACING_METHOD* lineSpacingMethod, float* lineSpacing,
                                 float* baseline) = 0;
  virtual HRESULT GetFontCollection(IDWriteFontCollection** fontCollection) = 0;
  // As with the localized strings, the length leaves out the terminating null, so
  // GetFontFamilyName needs a buffer of one unit more.
  virtual uint32_t GetFontFamilyNameLength() = 0;
  virtual HRESULT GetFontFamilyName(char16_t* fontFamilyName, uint32_t nameSize) = 0;
  virtual DWRITE_FONT_WEIGHT GetFontWeight() = 0;
  virtual DWRITE_FONT_STYLE GetFontStyle() = 0;
  virtual DWRITE_FONT_STRETCH GetFontStretch() = 0;
  virtual float GetFontSize() = 0;
  virtual uint32_t GetLocaleNameLength() = 0;
  virtual HRESULT GetLocaleName(char16_t* localeName, uint32_t nameSize) = 0;

 protected:
  ~IDWriteTextFormat() = default;
};

// A laid-out text (the layout engine of text_layout.h). Range setters apply to the code units of
// the range; getters answer the value at a position and, when asked, the range that shares it.
struct IDWriteTextLayout : IDWriteTextFormat {
  using Base = IDWriteTextFormat;
  static constexpr IID kIID = StandInGuid(0x415);
  // Changes the box the lines are broken in, so line, cluster and hit-test results fetched before
  // no longer describe the layout and have to be asked for again.
  virtual HRESULT SetMaxWidth(float maxWidth) = 0;
  virtual HRESULT SetMaxHeight(float maxHeight) = 0;
  virtual HRESULT SetFontCollection(IDWriteFontCollection* fontCollection, DWRITE_TEXT_RANGE textRange) = 0;
  virtual HRESULT SetFontFamilyName(const char16_t* fontFamilyName, DWRITE_TEXT_RANGE textRange) = 0;
  virtual HRESULT SetFontWeight(DWRITE_FONT_WEIGHT fontWeight, DWRITE_TEXT_RANGE textRange) = 0;
  virtual HRESULT SetFontStyle(DWRITE_FONT_STYLE fontStyle, DWRITE_TEXT_RANGE textRange) = 0;
  virtual HRESULT SetFontStretch(DWRITE_FONT_STRETCH fontStretch, DWRITE_TEXT_RANGE textRange) = 0;
  virtual HRESULT SetFontSize(float fontSize, DWRITE_TEXT_RANGE textRange) = 0;
  virtual HRESULT SetUnderline(bool hasUnderline, DWRITE_TEXT_RANGE textRange) = 0;
  virtual HRESULT SetStrikethrough(bool hasStrikethrough, DWRITE_TEXT_RANGE textRange) = 0;
  // Any counted object; the layout does not interpret it but hands it to the renderer with each
  // run of the range. Renderer and caller have to agree on what it is, typically a brush.
  virtual HRESULT SetDrawingEffect(IUnknown* drawingEffect, DWRITE_TEXT_RANGE textRange) = 0;
  // The object stands in for the range's text, yet the text keeps its positions, so positions
  // after it do not move.
  virtual HRESULT SetInlineObject(IDWriteInlineObject* inlineObject, DWRITE_TEXT_RANGE textRange) = 0;
  virtual HRESULT SetTypography(IDWriteTypography* typography, DWRITE_TEXT_RANGE textRange) = 0;
  virtual HRESULT SetLocaleName(const char16_t* localeName, DWRITE_TEXT_RANGE textRange) = 0;
  virtual float GetMaxWidth() = 0;
  virtual float GetMaxHeight() = 0;
  // The range asked for lets a caller step through the text without testing each position: go on
  // at startPosition + length. The default null is bound to this interface's declaration, so an
  // override that states another default does not change calls made through here. The versions
  // without a position are the format's, brought back by the using declarations below.
  virtual HRESULT GetFontCollection(uint32_t currentPosition, IDWriteFontCollection** fontCollection,
                                    DWRITE_TEXT_RANGE* textRange = nullptr) = 0;
  virtual HRESULT GetFontFamilyNameLength(uint32_t currentPosition, uint32_t* nameLength,
                                          DWRITE_TEXT_RANGE* textRange = nullptr) = 0;
  virtual HRESULT GetFontFamilyName(uint32_t currentPosition, char16_t* fontFamilyName, uint32_t nameSize,
                                    DWRITE_TEXT_RANGE* textRange = nullptr) = 0;
  virtual HRESULT GetFontWeight(uint32_t currentPosition, DWRITE_FONT_WEIGHT* fontWeight,
                                DWRITE_TEXT_RANGE* textRange = nullptr) = 0;
  virtual HRESULT GetFontStyle(uint32_t currentPosition, DWRITE_FONT_STYLE* fontStyle,
                               DWRITE_TEXT_RANGE* textRange = nullptr) = 0;
  virtual HRESULT GetFontStretch(uint32_t currentPosition, DWRITE_FONT_STRETCH* fontStretch,
                                 DWRITE_TEXT_RANGE* textRange = nullptr) = 0;
  virtual HRESULT GetFontSize(uint32_t currentPosition, float* fontSize,
                              DWRITE_TEXT_RANGE* textRange = nullptr) = 0;
  virtual HRESULT GetUnderline(uint32_t currentPosition, bool* hasUnderline,
                               DWRITE_TEXT_RANGE* textRange = nullptr) = 0;
  virtual HRESULT GetStrikethrough(uint32_t currentPosition, bool* hasStrikethrough,
                                   DWRITE_TEXT_RANGE* textRange = nullptr) = 0;
  virtual HRESULT GetDrawingEffect(uint32_t currentPosition, IUnknown** drawingEffect,
                                   DWRITE_TEXT_RANGE* textRange = nullptr) = 0;
  using IDWriteTextFormat::GetFontCollection;
  using IDWriteTextFormat::GetFontFamilyName;
  using IDWriteTextFormat::GetFontFamilyNameLength;
  using IDWriteTextFormat::GetFontSize;
  using IDWriteTextFormat::GetFontStretch;
  using IDWriteTextFormat::GetFontStyle;
  using IDWriteTextFormat::GetFontWeight;
  virtual HRESULT Draw(void* clientDrawingContext, IDWriteTextRenderer* renderer, float originX,
                       float originY) = 0;
  // maxLineCount too small: E_NOT_SUFFICIENT_BUFFER with the count needed.
  virtual HRESULT GetLineMetrics(DWRITE_LINE_METRICS* lineMetrics, uint32_t maxLineCount,
                                 uint32_t* actualLineCount) = 0;
  virtual HRESULT GetMetrics(DWRITE_TEXT_METRICS* textMetrics) = 0;
  virtual HRESULT GetOverhangMetrics(DWRITE_OVERHANG_METRICS* overhangs) = 0;
  // Call again with a larger array when the count returned is above maxClusterCount. The number of
  // code units is a sufficient bound, since each cluster has at least one.
  virtual HRESULT GetClusterMetrics(DWRITE_CLUSTER_METRICS* clusterMetrics, uint32_t maxClusterCount,
                                    uint32_t* actualClusterCount) = 0;
  // The narrowest width at which no word has to be split. A box below it makes the wrapping mode
  // decide between overflow and a break within a word.
  virtual HRESULT DetermineMinWidth(float* minWidth) = 0;
  // A hit names a cluster and the half that was hit. The caret goes to textPosition, or past the
  // cluster on a trailing hit: position 5 with length 2 gives 5 or 7. For a point outside the text
  // isInside is false and the nearest place is answered.
  virtual HRESULT HitTestPoint(float pointX, float pointY, bool* isTrailingHit, bool* isInside,
                               DWRITE_HIT_TEST_METRICS* hitTestMetrics) = 0;
  // The way back from a position to a point. The trailing flag matters where one position has two
  // places, as at a line's end or between runs of opposite direction.
  virtual HRESULT HitTestTextPosition(uint32_t textPosition, bool isTrailingHit, float* pointX, float* pointY,
                                      DWRITE_HIT_TEST_METRICS* hitTestMetrics) = 0;
  // One range can need several boxes, one for each line and each change of direction, so the array
  // may be too small; the count returned says how many are needed. The origin is added to the
  // boxes, which spares moving them afterwards.
  virtual HRESULT HitTestTextRange(uint32_t textPosition, uint32_t textLength, float originX, float originY,
                                   DWRITE_HIT_TEST_METRICS* hitTestMetrics, uint32_t maxHitTestMetricsCount,
                                   uint32_t* actualHitTestMetricsCount) = 0;

 protected:
  ~IDWriteTextLayout() = default;
};

struct IDWriteFactory : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x416);
  // The installed fonts, listed once; checkForUpdates lists them again.
  virtual HRESULT GetSystemFontCollection(IDWriteFontCollection** fontCollection,
                                          bool checkForUpdates = false) = 0;
  // The loader must have been registered with this factory before. The key goes to its
  // CreateEnumeratorFromKey, and the files enumerated there make up the collection.
  virtual HRESULT CreateCustomFontCollection(IDWriteFontCollectionLoader* collectionLoader,
                                             const void* collectionKey, uint32_t collectionKeySize,
                                             IDWriteFontCollection** fontCollection) = 0;
  virtual HRESULT RegisterFontCollectionLoader(IDWriteFontCollectionLoader* fontCollectionLoader) = 0;
  virtual HRESULT UnregisterFontCollectionLoader(IDWriteFontCollectionLoader* fontCollectionLoader) = 0;
  // A font file by path (UTF-16).
  virtual HRESULT CreateFontFileReference(const char16_t* filePath, const uint64_t* lastWriteTime,
                                          IDWriteFontFile** fontFile) = 0;
  // The key is copied; the loader must have been registered.
  virtual HRESULT CreateCustomFontFileReference(const void* fontFileReferenceKey,
                                                uint32_t fontFileReferenceKeySize,
                                                IDWriteFontFileLoader* fontFileLoader,
                                                IDWriteFontFile** fontFile) = 0;
  // One file; the face index must be below the file's face count.
  virtual HRESULT CreateFontFace(DWRITE_FONT_FACE_TYPE fontFaceType, uint32_t numberOfFiles,
                                 IDWriteFontFile* const* fontFiles, uint32_t faceIndex,
                                 DWRITE_FONT_SIMULATIONS fontFaceSimulationFlags,
                                 IDWriteFontFace** fontFace) = 0;
  // Loaders are known by their object, so a second instance of the same class is another loader.
  // Register before the first custom file reference is made, and unregister with the same pointer
  // once no file needs it: a registered loader is kept alive by the factory.
  virtual HRESULT RegisterFontFileLoader(IDWriteFontFileLoader* fontFileLoader) = 0;
  virtual HRESULT UnregisterFontFileLoader(IDWriteFontFileLoader* fontFileLoader) = 0;
  // Collection null: the system collection.
  virtual HRESULT CreateTextFormat(const char16_t* fontFamilyName, IDWriteFontCollection* fontCollection,
                                   DWRITE_FONT_WEIGHT fontWeight, DWRITE_FONT_STYLE fontStyle,
                                   DWRITE_FONT_STRETCH fontStretch, float fontSize,
                                   const char16_t* localeName, IDWriteTextFormat** textFormat) = 0;
  // The text is given by length and may hold null characters. The layout takes its initial
  // settings from the format; ranges are changed on the layout afterwards, without touching the
  // format.
  virtual HRESULT CreateTextLayout(const char16_t* string, uint32_t stringLength,
                                   IDWriteTextFormat* textFormat, float maxWidth, float maxHeight,
                                   IDWriteTextLayout** textLayout) = 0;
  // The sign takes its font from the format given, so make it from the same format as the text, or
  // its dots will not match the letters before them.
  virtual HRESULT CreateEllipsisTrimmingSign(IDWriteTextFormat* textFormat,
                                             IDWriteInlineObject** trimmingSign) = 0;
  virtual HRESULT CreateTextAnalyzer(IDWriteTextAnalyzer** textAnalyzer) = 0;

 protected:
  ~IDWriteFactory() = default;
};

// The shared factory (one per process, counted); the type is ignored.
HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE factoryType, REFIID iid, IUnknown** factory);
