#pragma once
// Replaces a span of a page's extracted text by new text written into the content operators
// that show it: the geometry walk finds the operator, string and byte where the span begins and
// ends, the operators between are checked to be safe to rewrite, and the replacement is encoded
// with the font in use or, when allowed, with a new font of the same family.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/pdf/content/text/text_extractor.h"

namespace TQ {
namespace PDF {

class IDOMService;
class CFont;
class CXOForm;

namespace Content {

class CContentStream;

// Bit of the replacer's options: the replacement may be written with a new font of the
// family of the font in use when that font cannot show it.
constexpr uint32_t kReplaceAllowSubstitute = 0x01;

class CTextReplacer : public CTextGeometryExtractor {
 public:
  // `fontSource` (may be null: no substitute font) makes substitute fonts.
  CTextReplacer(uint32_t flags, uint32_t options, std::u16string_view replacement, IDOMService* fontSource);
  ~CTextReplacer() override;

  // Replaces the characters spanStart .. spanEnd - 1 of the walk's text; true when the content
  // was changed. A refusal leaves every operator, stream and resource as it was. A span inside a
  // form XObject is written into a copy of the form (and of the forms that draw it) that only
  // this placement names, so that other placements and pages keep the old text.
  bool Run(uint32_t spanStart, uint32_t spanEnd, IContentStream* content, IResources* resources,
           const tq_matrix& pageMatrix);

  bool OnOperator(IOperator* op, IResources* resources) override;
  bool OnGlyph(const COperandText& text, uint32_t position, bool after) override;

 protected:
  bool ProcessNested(IContentStream* content, IResources* resources) override;

 private:
  // One content stream being walked: the page's own, or a form's drawn by the Do at
  // `doIndex` of the stream below it.
  struct Context {
    IContentStream* stream = nullptr;
    IResources* resources = nullptr;
    IDictionary* form = nullptr;
    uint32_t doIndex = 0;
  };
  struct Location {
    bool set = false;
    bool vertical = false;
    uint32_t operatorIndex = 0;
    // The string's place in a TJ array, -1 for the other show operators.
    int32_t element = -1;
    uint32_t position = 0;
    float fontSize = 0;
    IFontEncoding* encoding = nullptr;
    IFontEx* font = nullptr;
    // The streams from the page down to the one that holds the glyph.
    std::vector<Context> contexts;
  };

  void FillLocation(Location& location, const COperandText& text, uint32_t position);
  bool OperatorsBetweenAreSafe();
  bool ReplaceMatch();
  // The bytes of a new font that shows the replacement, made through the font source.
  CFont* CreateSubstitute(AString& bytes);
  // Gives every form on the way to the match a copy of its own; returns the stream that holds
  // the match then (the page's own when there is no form).
  CContentStream* PrivateStream(IResources*& resources, std::vector<CXOForm*>& copies);
  void ReplaceInOperator(CContentStream& stream, std::string_view bytes);
  void ReplaceAcrossOperators(CContentStream& stream, IResources* resources, std::string_view bytes,
                              CFont* font);

  std::u16string m_replacement;
  Location m_start;
  Location m_end;
  uint32_t m_spanStart = 0;
  uint32_t m_spanEnd = 0;
  IDOMService* m_fontSource;
  std::vector<Context> m_contexts;
  uint32_t m_options;
};

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
