#pragma once
// The CSS parser: a CSS 2.1 tokenizer and grammar with the error recovery of CSS 2.1 (a bad
// declaration costs itself, a bad selector its rule, an unclosed block ends at the end of the
// text). Its output is a tree of plain records carved from one arena, freed all at once by
// CssRelease. Selectors are stored subject first; unknown at-rules are kept by name and skipped.
// The parser never recurses: blocks and functions deeper than kCssMaxNesting are skipped whole.
// Nothing here throws except std::bad_alloc.

#include <cstddef>
#include <cstdint>

namespace TQ::Platform {

inline constexpr uint32_t kCssMaxNesting = 64;

template <class T>
struct CssArray {
  T** items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;

  T* At(size_t index) const { return index < count ? items[index] : nullptr; }
};

enum CssParseMode : int32_t {
  CssModeStylesheet = 0,
  CssModeDeclarationList = 7,
};

enum CssRuleType : int32_t {
  CssRuleUnknown = 0,
  CssRuleStyle = 1,
  CssRuleImport = 2,
  CssRuleMedia = 3,
  CssRuleFontFace = 4,
  CssRulePage = 5,
  CssRuleKeyframes = 6,
  CssRuleSupports = 8,
  CssRuleCharset = 9,
  CssRuleNamespace = 10,
};

enum CssMatch : int32_t {
  CssMatchTag = 1,
  CssMatchId = 2,
  CssMatchClass = 3,
  CssMatchPseudoClass = 4,
  CssMatchPseudoElement = 5,
  CssMatchPagePseudoClass = 6,
  CssMatchAttributeExact = 7,
  CssMatchAttributeSet = 8,
  CssMatchAttributeList = 9,
  CssMatchAttributeHyphen = 10,
  CssMatchAttributeContain = 11,
  CssMatchAttributeBegin = 12,
  CssMatchAttributeEnd = 13,
};

enum CssRelation : int32_t {
  CssRelationSubSelector = 0,
  CssRelationDescendant = 1,
  CssRelationChild = 2,
  CssRelationDirectAdjacent = 3,
  CssRelationIndirectAdjacent = 4,
  CssRelationShadowPseudo = 5,
  CssRelationShadowDeep = 6,
};

// Numbers of the pseudo-classes and pseudo-elements the parser knows; any other name is
// CssPseudoUnknown.
enum CssPseudo : int32_t {
  CssPseudoNotParsed = 0,
  CssPseudoUnknown = 1,
  CssPseudoEmpty = 2,
  CssPseudoFirstChild = 3,
  CssPseudoFirstOfType = 4,
  CssPseudoLastChild = 5,
  CssPseudoLastOfType = 6,
  CssPseudoOnlyChild = 7,
  CssPseudoOnlyOfType = 8,
  CssPseudoFirstLine = 9,
  CssPseudoFirstLetter = 10,
  CssPseudoNthChild = 11,
  CssPseudoNthOfType = 12,
  CssPseudoNthLastChild = 13,
  CssPseudoNthLastOfType = 14,
  CssPseudoLink = 15,
  CssPseudoVisited = 16,
  CssPseudoAny = 17,
  CssPseudoAnyLink = 18,
  CssPseudoAutofill = 19,
  CssPseudoHover = 20,
  CssPseudoDrag = 21,
  CssPseudoFocus = 22,
  CssPseudoActive = 23,
  CssPseudoChecked = 24,
  CssPseudoEnabled = 25,
  CssPseudoFullPageMedia = 26,
  CssPseudoDefault = 27,
  CssPseudoDisabled = 28,
  CssPseudoOptional = 29,
  CssPseudoRequired = 30,
  CssPseudoReadOnly = 31,
  CssPseudoReadWrite = 32,
  CssPseudoValid = 33,
  CssPseudoInvalid = 34,
  CssPseudoIndeterminate = 35,
  CssPseudoTarget = 36,
  CssPseudoBefore = 37,
  CssPseudoAfter = 38,
  CssPseudoLang = 39,
  CssPseudoNot = 40,
  CssPseudoRoot = 41,
  CssPseudoScope = 42,
  CssPseudoSelection = 43,
  CssPseudoFocusWithin = 44,
  CssPseudoPlaceholder = 45,
  CssPseudoMarker = 46,
  CssPseudoInRange = 47,
  CssPseudoOutOfRange = 48,
  CssPseudoFirstPage = 49,
  CssPseudoLeftPage = 50,
  CssPseudoRightPage = 51,
};

// Kinds of parsed values; numbers, percentages and dimensions keep their text as written.
enum CssValueKind : int32_t {
  CssValueUnknown = 0,
  CssValueNumber = 1,
  CssValuePercentage = 2,
  CssValueEms = 3,
  CssValueExs = 4,
  CssValuePx = 5,
  CssValueCm = 6,
  CssValueMm = 7,
  CssValueIn = 8,
  CssValuePt = 9,
  CssValuePc = 10,
  CssValueDeg = 11,
  CssValueRad = 12,
  CssValueGrad = 13,
  CssValueMs = 14,
  CssValueS = 15,
  CssValueHz = 16,
  CssValueKHz = 17,
  CssValueDimension = 18,
  CssValueString = 19,
  CssValueUri = 20,
  CssValueIdent = 21,
  CssValueVw = 26,
  CssValueVh = 27,
  CssValueVmin = 28,
  CssValueVmax = 29,
  CssValueDppx = 30,
  CssValueDpi = 31,
  CssValueDpcm = 32,
  CssValueFr = 33,
  CssValueUnicodeRange = 102,
  CssValueOperator = 103,
  CssValueHexColor = 105,
  CssValueTurn = 107,
  CssValueRems = 108,
  CssValueChs = 109,
  CssValueFunction = 0x100001,
  CssValueList = 0x100002,
};

struct CssSelectorList;
struct CssSelector;

struct CssSelectorData {
  const char* value = nullptr;  // id, class name, attribute value
  uint32_t flags = 0;           // 1: attribute value compared without regard to case
  const char* attribute = nullptr;
  const char* argument = nullptr;              // functional pseudo-class argument, as written
  CssArray<CssSelector>* selectors = nullptr;  // :not() operands
};

struct CssSelector {
  uint32_t unusable = 0;  // left 0 here; the CSS manager marks the selectors it cannot use
  int32_t match = 0;
  int32_t pseudo = CssPseudoNotParsed;
  int32_t relation = CssRelationSubSelector;
  const char* tag = nullptr;  // local name; "*" for the universal selector
  CssSelectorData* data = nullptr;
  CssSelector* next = nullptr;  // the next simple selector leftwards
};

struct CssValue;

struct CssFunction {
  const char* name = nullptr;  // with its "(", e.g. "rgb("
  CssArray<CssValue>* args = nullptr;
};

struct CssValue {
  int32_t unit = CssValueUnknown;
  double number = 0;
  const char* string = nullptr;  // identifier, string, URI, hex colour (without "#")
  char character = 0;            // operator
  CssFunction* function = nullptr;
  const char* raw = nullptr;  // numbers as written: "12px", "-50%"
};

struct CssDeclaration {
  const char* property = nullptr;  // lower-cased
  CssArray<CssValue>* values = nullptr;
  bool important = false;
};

struct CssRule {
  const char* name = nullptr;  // "style", or the at-keyword without "@"
  int32_t type = CssRuleUnknown;
  CssArray<CssSelector>* selectors = nullptr;        // style rules
  CssArray<CssDeclaration>* declarations = nullptr;  // style and @font-face rules
  const char* href = nullptr;                        // @import
  const char* media = nullptr;                       // @import and @media: the media text
};

struct CssStylesheetRecord {
  const char* encoding = nullptr;
  CssArray<CssRule> rules;
  CssArray<CssRule> imports;
};

class CssArena;

struct CssOutput {
  CssStylesheetRecord* stylesheet = nullptr;         // stylesheet mode
  CssArray<CssDeclaration>* declarations = nullptr;  // declaration-list mode
  int32_t mode = CssModeStylesheet;
  CssArena* arena = nullptr;
};

// Parses UTF-8 text (not zero-terminated; invalid bytes pass through). The output belongs to
// the caller and goes back through CssRelease.
CssOutput* CssParse(const char* text, size_t length, CssParseMode mode);
void CssRelease(CssOutput* output) noexcept;

// The selector chain in CSS syntax, compounds left to right ("div > p.a"); the caller frees it
// with CssFreeText.
char* CssSelectorToText(const CssSelector* selector);
void CssFreeText(char* text) noexcept;

// Specificity of the chain as a*65536 + b*256 + c (ids, classes/attributes/pseudo-classes,
// types/pseudo-elements), each count capped at 255; :not() counts its operand.
uint32_t CssSelectorSpecificity(const CssSelector* selector);

}  // namespace TQ::Platform
