#pragma once
// The editable rich text of annotations, form fields and text boxes: characters, each with its
// own character style, read from and written as the small XHTML dialect of PDF rich text. A text
// loaded from a stream as plain text is in plain mode: one string without styles.

#include <cstdint>

#include "engine/content/model/auto_text.h"
#include "engine/xhtml/rich_text.h"

namespace TQ {
namespace XML {
class Document;
}

namespace XHTML {

class CXHTMLText : public CRefCounter<IRichTextEx>, public Content::IAutoTextPattern {
 public:
  // An empty text in rich mode.
  static ISmartPtr<CXHTMLText> Create();

  int32_t GetLength() override;
  ISmartPtr<IStr> GetText() override;
  // The style of an empty text, or of the first character.
  IRichTextStyle* GetDefaultStyle() override;
  IRichTextStyle* GetStyleAt(int32_t index) override;
  ISmartPtr<IRichTextStyleEx> GetCurrentStyle() override;
  void SetStyle(int32_t start, int32_t count, IRichTextStyleEx* style) override;
  void InsertText(int32_t position, std::u16string_view text, IRichTextStyleEx* style) override;
  void InsertLineBreak(int32_t position) override { InsertText(position, u"\r", nullptr); }
  void Delete(int32_t start, int32_t count) override;

  void LoadRichText(IRichTextAccessor* accessor) override;
  void SaveRichText(IRichTextAccessor* accessor) override;
  // Builds `document` as the XHTML of the text; `defaultStyle` receives the CSS of its body.
  void SaveXhtml(XML::Document& document, WString& defaultStyle);
  void LoadFromStream(IStream* stream, bool asXhtml, uint32_t codePage) override;
  void LoadXhtml(XML::Node* root) override;
  bool IsRich() override { return m_plainText.empty(); }
  char16_t GetCharAt(int32_t position) override;
  void GetLineRuns(int32_t& position, tq_vector<RichTextRun>& runs) override;
  bool ReadPlainLine(int32_t& position, WString& text) override;
  void SetAutoTextSource(Content::IAutoText* source) override;
  Content::IAutoText* GetAutoTextSource() override { return m_autoTextSource; }
  bool IsAutoText() override { return m_autoTextSource && !m_autoTextPattern.empty(); }
  void UpdateAutoText(int32_t pageIndex, int32_t unused) override;

  // The auto-text pattern; each raises ErrorInvalidUse without an auto-text source.
  ISmartPtr<IStr> GetPattern() override;
  void SetPattern(const char16_t* pattern) override;
  int32_t GetAlign() override;
  void SetAlign(int32_t align) override;

 private:
  struct Char {
    char16_t code;
    ISmartPtr<IRichTextStyleEx> style;
  };

  CXHTMLText() = default;
  ~CXHTMLText() override = default;
  template <class T, class... Args>
  friend ISmartPtr<T> TQ::MakeRef(Args&&... args);

  void RequireRich() const;
  IRichTextStyleEx* DefaultStyle();
  // Inserts with line ends made single CRs; answers the characters stored.
  size_t Store(size_t position, std::u16string_view text, IRichTextStyleEx* style);
  void DeleteAll();
  void RequireAutoText() const;

  tq_vector<Char> m_chars;
  ISmartPtr<IRichTextStyleEx> m_defaultStyle;
  WString m_plainText;
  Content::IAutoText* m_autoTextSource = nullptr;
  WString m_autoTextPattern;
};

}  // namespace XHTML
}  // namespace TQ
