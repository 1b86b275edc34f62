/*
 * Keeps a text in one of two modes: styled characters in m_chars, or, while m_plainText is not
 * empty, plain text without styles. Loading walks an XHTML tree and appends characters through
 * Store; saving groups them into spans again; line readers cut either mode into runs for drawing.
 * m_defaultStyle carries the style across times when there are no characters, so emptying and
 * refilling the text keeps its look. With an auto text source set, the characters are an expansion
 * of m_autoTextPattern and are replaced on each update.
 */
#include "engine/xhtml/richtext/xhtml_text.h"

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/os/system_tools.h"
#include "engine/xhtml/richtext/xhtml_text_style.h"

namespace TQ::XHTML {
namespace {

constexpr char16_t kXhtmlNamespace[] = u"http://www.w3.org/1999/xhtml";
constexpr char16_t kXfaDataNamespace[] = u"http://www.xfa.org/schema/xfa-data/1.0/";

// A plain-text stream larger than this is refused rather than read into memory whole.
constexpr uint64_t kMaxPlainBytes = 256u << 20;

// A conversion result of 0 counts as having no code.
bool IsWinAnsi(char16_t c) { return c != 0 && CApp::Instance()->UnicodeToWinAnsi(c) != 0; }

// Only ASCII letters of `text` are folded, so `word` must be given in lower case.
bool EqualsNoCase(const char16_t* text, std::u16string_view word) {
  size_t i = 0;
  for (; text[i] && i < word.size(); ++i) {
    const char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? static_cast<char16_t>(text[i] + 32) : text[i];
    if (c != word[i]) return false;
  }
  return !text[i] && i == word.size();
}

bool IsText(XML::Node* node) { return node->GetType() == XML::XmlText || node->GetType() == XML::XmlCData; }

// The style an element gives its content, from the style it inherits.
ISmartPtr<IRichTextStyleEx> ElementStyle(XML::Node* element, IRichTextStyleEx* inherited) {
  const std::u16string_view name = element->GetName();
  // The inherited object itself is passed on unless something changes. A clone is made before any
  // change, because other characters may share the object, and GetLineRuns splits runs by object,
  // not by value.
  ISmartPtr<IRichTextStyleEx> style(inherited);
  if (name == u"b") {
    if (inherited->GetWeight() != 700) {
      style = inherited->Clone();
      style->SetWeight(700);
    }
  } else if (name == u"i") {
    if (!inherited->IsItalic()) {
      style = inherited->Clone();
      style->SetItalic(true);
    }
  } else {
    // The first style attribute decides; if it is empty, the inherited style stays.
    for (XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
      if (!a->GetName() || !EqualsNoCase(a->GetName(), u"style")) continue;
      if (a->GetValue() && *a->GetValue()) {
        style = inherited->Clone();
        style->ParseCss(a->GetValue());
      }
      break;
    }
  }
  return style;
}

}  // namespace

ISmartPtr<CXHTMLText> CXHTMLText::Create() { return MakeRef<CXHTMLText>(); }

// Plain mode is nothing more than a non-empty m_plainText, so loading an empty plain stream leaves
// the text editable.
void CXHTMLText::RequireRich() const {
  if (!m_plainText.empty()) ThrowEngineError(ErrorInvalidUse);
}

// Created on first use and owned by the member; the pointer is good only until m_defaultStyle is
// reset or replaced.
IRichTextStyleEx* CXHTMLText::DefaultStyle() {
  if (!m_defaultStyle) m_defaultStyle = ISmartPtr<IRichTextStyleEx>(CXHTMLTextStyle::Create());
  return m_defaultStyle.Get();
}

int32_t CXHTMLText::GetLength() {
  return static_cast<int32_t>(m_plainText.empty() ? m_chars.size() : m_plainText.size());
}

ISmartPtr<IStr> CXHTMLText::GetText() {
  if (!m_plainText.empty()) return CRefString::CreateFromWide(m_plainText);
  if (m_chars.empty()) return nullptr;
  WString text;
  text.reserve(m_chars.size());
  for (const Char& c : m_chars) text += c.code;
  return CRefString::CreateFromWide(text);
}

IRichTextStyle* CXHTMLText::GetDefaultStyle() {
  return m_chars.empty() || !m_plainText.empty() ? DefaultStyle() : m_chars.front().style.Get();
}

IRichTextStyle* CXHTMLText::GetStyleAt(int32_t index) {
  RequireRich();
  if (index < 0 || static_cast<size_t>(index) >= m_chars.size()) ThrowEngineError(ErrorOutOfRange);
  return m_chars[index].style.Get();
}

// Answers the shared object, not a copy: a change made through it reaches every character that
// holds it. In plain mode m_chars is empty, so the default style is given.
ISmartPtr<IRichTextStyleEx> CXHTMLText::GetCurrentStyle() {
  return m_chars.empty() ? ISmartPtr<IRichTextStyleEx>(DefaultStyle()) : m_chars.back().style;
}

void CXHTMLText::SetStyle(int32_t start, int32_t count, IRichTextStyleEx* style) {
  RequireRich();
  if (count <= 0 || !style) ThrowEngineError(ErrorInvalidParam);
  // The sum is taken in 64 bits, since start + count could overflow int32_t and slip past the
  // check.
  if (start < 0 || int64_t{start} + count > static_cast<int64_t>(m_chars.size()))
    ThrowEngineError(ErrorOutOfRange);
  for (int32_t i = start; i < start + count; ++i) m_chars[i].style = ISmartPtr<IRichTextStyleEx>(style);
}

// Returns the number of characters stored, which can be less than the length of `text`: "a\r\nb"
// gives 3.
size_t CXHTMLText::Store(size_t position, std::u16string_view text, IRichTextStyleEx* style) {
  tq_vector<Char> stored;
  stored.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\n') c = u'\r';
    // Tests text[i] and not c, which may be an LF already turned into CR; otherwise "\n\n" would
    // lose its second break.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    stored.push_back({c, ISmartPtr<IRichTextStyleEx>(style)});
  }
  m_chars.insert(m_chars.begin() + static_cast<ptrdiff_t>(position), std::make_move_iterator(stored.begin()),
                 std::make_move_iterator(stored.end()));
  return stored.size();
}

void CXHTMLText::InsertText(int32_t position, std::u16string_view text, IRichTextStyleEx* style) {
  RequireRich();
  if (text.empty()) ThrowEngineError(ErrorInvalidParam);
  if (position < 0 || static_cast<size_t>(position) > m_chars.size()) ThrowEngineError(ErrorOutOfRange);
  // Holds its own reference, so the style outlives the reset of m_defaultStyle below. Without a
  // given style, the character before the position lends its own, or the first one at position 0.
  ISmartPtr<IRichTextStyleEx> used(style);
  if (!used) {
    used = m_chars.empty() ? ISmartPtr<IRichTextStyleEx>(DefaultStyle())
           : position == 0 ? m_chars.front().style
                           : m_chars[position - 1].style;
  }
  Store(static_cast<size_t>(position), text, used.Get());
  // Once the text has characters their styles serve.
  m_defaultStyle.Reset();
}

void CXHTMLText::Delete(int32_t start, int32_t count) {
  RequireRich();
  if (count <= 0) ThrowEngineError(ErrorInvalidParam);
  if (start < 0 || int64_t{start} + count > static_cast<int64_t>(m_chars.size()))
    ThrowEngineError(ErrorOutOfRange);
  // An emptied text keeps the style of its last character for the next insertion.
  if (count == static_cast<int32_t>(m_chars.size())) m_defaultStyle = m_chars.back().style;
  m_chars.erase(m_chars.begin() + start, m_chars.begin() + start + count);
}

// Unlike Delete, this accepts an empty text and plain mode, as LoadFromStream needs.
void CXHTMLText::DeleteAll() {
  if (m_chars.empty()) return;
  m_defaultStyle = m_chars.back().style;
  m_chars.clear();
}

void CXHTMLText::LoadRichText(IRichTextAccessor* accessor) {
  RequireRich();
  if (!accessor) ThrowEngineError(ErrorInvalidParam);
  m_chars.clear();
  // With the characters gone, GetCurrentStyle answers m_defaultStyle, so the parsed declarations
  // land in the style that LoadXhtml takes as its base.
  if (ISmartPtr<IStr> style = accessor->GetDefaultStyle()) GetCurrentStyle()->ParseCss(style->GetView());
  ISmartPtr<IStr> contents = accessor->GetRichContents();
  if (!contents || contents->GetView().empty()) return;
  const std::string bytes = Utf16ToUtf8<std::string>(contents->GetView());
  XML::Document document;
  document.SetOptions(XML::XmlKeepWhitespace);
  document.LoadFromText(bytes.data(), static_cast<uint32_t>(bytes.size()));
  LoadXhtml(document.GetRoot());
}

// Appends to the existing characters, depth first, starting from the style of the last one. Each
// frame remembers the next child to visit and the style its text gets.
void CXHTMLText::LoadXhtml(XML::Node* root) {
  RequireRich();
  if (!root || !root->GetName()) return;
  struct Frame {
    XML::Node* element;
    XML::Node* next;
    ISmartPtr<IRichTextStyleEx> style;
  };
  auto lineBreak = [this](IRichTextStyleEx* style) { Store(m_chars.size(), u"\r", style); };
  auto open = [&](tq_vector<Frame>& stack, XML::Node* element, IRichTextStyleEx* inherited) {
    if (!element->GetName()) return;
    // A br becomes a CR in the surrounding style and gets no frame, so its children are not
    // visited.
    if (std::u16string_view(element->GetName()) == u"br") {
      lineBreak(inherited);
      return;
    }
    stack.push_back({element, element->GetFirstChild(), ElementStyle(element, inherited)});
  };
  ISmartPtr<IRichTextStyleEx> base(m_chars.empty() ? DefaultStyle() : GetCurrentStyle().Get());
  tq_vector<Frame> stack;
  // Deep trees are walked with a stack of our own, not the machine's.
  open(stack, root, base.Get());
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (XML::Node* child = frame.next) {
      // Advanced before open, which may grow the stack and leave `frame` dangling; the style is
      // held in a local reference for the same reason.
      frame.next = child->GetNextSibling();
      if (IsText(child)) {
        if (const char16_t* text = child->GetText(); text && *text)
          Store(m_chars.size(), text, frame.style.Get());
      } else if (child->GetType() == XML::XmlElement) {
        ISmartPtr<IRichTextStyleEx> style = frame.style;
        open(stack, child, style.Get());
      }
      continue;
    }
    // The end of a p breaks the line unless a break is already there: <p>a<br/></p> gives one CR,
    // not two.
    if (std::u16string_view(frame.element->GetName()) == u"p" &&
        (m_chars.empty() || m_chars.back().code != u'\r'))
      lineBreak(frame.style.Get());
    stack.pop_back();
  }
  if (!m_chars.empty()) {
    m_defaultStyle.Reset();
    // Drops the break that closing the last paragraph added: <p>a</p><p>b</p> ends as "a\rb". Just
    // one goes, so earlier blank lines stay.
    if (m_chars.back().code == u'\r') m_chars.pop_back();
  }
}

// The first character's style becomes the body style and is also returned in `defaultStyle`; spans
// then state only how they differ from it.
void CXHTMLText::SaveXhtml(XML::Document& document, WString& defaultStyle) {
  RequireRich();
  ISmartPtr<IRichTextStyleEx> base = m_chars.empty() ? GetCurrentStyle() : m_chars.front().style;
  // The body always names the font family and size.
  ISmartPtr<CXHTMLTextStyle> reference = CXHTMLTextStyle::Create();
  // These two values are there to make Compare report family and size. If nothing else differs
  // from a new style, the mask is 0x20 | 0x04 = 0x24.
  reference->SetFontName(u"!");
  reference->SetFontSize(0);
  uint32_t mask = base->Compare(reference.Get());
  if (m_autoTextSource) mask &= ~uint32_t{RichStyleAlign};
  defaultStyle.clear();
  base->ToCss(defaultStyle, mask);

  document.SetOptions(static_cast<uint8_t>(document.GetOptions() | XML::XmlRawQuotes));
  XML::Node* declaration = document.GetDeclaration()->AppendChild(u"xml", XML::XmlDeclaration);
  declaration->SetAttribute(u"version", u"1.0");
  XML::Node* body = document.CreateRoot(u"body");
  body->SetAttribute(u"xmlns", kXhtmlNamespace);
  body->SetAttribute(u"xmlns:xfa", kXfaDataNamespace);
  body->SetAttribute(u"xfa:APIVersion", u"Acrobat:17.12.0");
  body->SetAttribute(u"xfa:spec", u"2.0.2");
  body->SetAttribute(u"style", defaultStyle.c_str());
  // The current expansion is not written for an auto text, just a single span with a fixed
  // character.
  if (m_autoTextSource) {
    body->AppendChild(u"span", XML::XmlElement)->AppendText(u"!");
    return;
  }
  WString run;
  // Not counted: it points into m_chars, which does not change during the loop, and is read only
  // while `run` is not empty.
  IRichTextStyleEx* runStyle = nullptr;
  auto flush = [&] {
    if (run.empty()) return;
    XML::Node* span = body->AppendChild(u"span", XML::XmlElement);
    if (const uint32_t differences = runStyle->Compare(base.Get())) {
      WString css;
      runStyle->ToCss(css, differences);
      span->SetAttribute(u"style", css.c_str());
    }
    span->AppendText(run.c_str());
    run.clear();
  };
  // "ab\rc" in the base style gives a span "ab", a br and a span "c", both spans without a style
  // attribute.
  for (const Char& c : m_chars) {
    if (c.code == u'\r') {
      flush();
      body->AppendChild(u"br", XML::XmlElement);
      continue;
    }
    // Compares by value, so neighbours with different style objects but equal properties share one
    // span.
    if (!run.empty() && runStyle->Compare(c.style.Get()) != 0) flush();
    if (run.empty()) runStyle = c.style.Get();
    run += c.code;
  }
  flush();
}

void CXHTMLText::SaveRichText(IRichTextAccessor* accessor) {
  RequireRich();
  if (!accessor) ThrowEngineError(ErrorInvalidParam);
  XML::Document document;
  WString defaultStyle;
  SaveXhtml(document, defaultStyle);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  document.Save(stream.Get(), false, false);
  uint64_t size = 0;
  const uint8_t* bytes = stream->GetBuffer(size, 0);
  // The conversion below takes its length as int32_t, so a larger size has to stop here.
  if (size > INT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  const WString text =
      size ? OS::CSystemTools::Instance()->MultiByteToWide(bytes, static_cast<int32_t>(size), 65001)
           : WString();
  accessor->SetRichContents(text.c_str());
  accessor->SetDefaultStyle(defaultStyle.c_str());
}

void CXHTMLText::LoadFromStream(IStream* stream, bool asXhtml, uint32_t codePage) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // Keeps the last character's style as the default for the new content. m_plainText must be
  // cleared too before LoadXhtml, which refuses to run in plain mode.
  DeleteAll();
  m_plainText.clear();
  if (asXhtml) {
    XML::Document document;
    document.SetOptions(XML::XmlKeepWhitespace);
    document.Load(stream, false);
    LoadXhtml(document.GetRoot());
    return;
  }
  if (stream->GetSize() == 0) return;
  if (stream->GetSize() > kMaxPlainBytes) ThrowEngineError(ErrorOutOfMemory);
  // A non-empty result is what switches the text to plain mode.
  m_plainText = ReadStreamAsWString(stream, codePage == 0 ? kDetectCodePage : codePage);
}

char16_t CXHTMLText::GetCharAt(int32_t position) {
  if (position < 0 || position >= GetLength()) ThrowEngineError(ErrorOutOfRange);
  return m_plainText.empty() ? m_chars[position].code : m_plainText[position];
}

void CXHTMLText::GetLineRuns(int32_t& position, tq_vector<RichTextRun>& runs) {
  runs.clear();
  // A plain line is always a single run in the default style.
  if (!m_plainText.empty()) {
    runs.resize(1);
    runs[0].text.reserve(60);
    runs[0].style = GetCurrentStyle();
    runs[0].winAnsi = ReadPlainLine(position, runs[0].text);
    return;
  }
  if (position < 0 || static_cast<size_t>(position) >= m_chars.size()) ThrowEngineError(ErrorOutOfRange);
  // Starts with the first character's style, so the first pass never pushes an empty run.
  RichTextRun run{WString(), m_chars[position].style, true};
  for (size_t i = static_cast<size_t>(position); i < m_chars.size();) {
    const Char& c = m_chars[i++];
    // Moved past each character as it is read, the closing CR included, so the next call starts on
    // the following line.
    position = static_cast<int32_t>(i);
    if (c.style.Get() != run.style.Get()) {
      runs.push_back(std::move(run));
      run = RichTextRun{WString(), c.style, true};
    }
    if (c.code == u'\r') break;
    // Tabs widen to four spaces, so a run can be longer than the characters it came from; position
    // counts the stored ones.
    if (c.code == u'\t') {
      run.text += u"    ";
    } else if (c.code == 0xA0) {
      run.text += u' ';
    } else {
      run.text += c.code;
      run.winAnsi = run.winAnsi && IsWinAnsi(c.code);
    }
  }
  // An empty line, such as a lone CR, still gives a run: one space in the style of its break.
  if (run.text.empty()) run.text = u" ";
  runs.push_back(std::move(run));
}

// CR, LF and CR LF each end a line: "a\r\nb" read from 0 appends "a" and moves position to 3. A
// negative position starts at 0; at the end nothing is appended and the answer is true.
bool CXHTMLText::ReadPlainLine(int32_t& position, WString& text) {
  bool winAnsi = true;
  size_t i = position < 0 ? 0 : static_cast<size_t>(position);
  while (i < m_plainText.size()) {
    const char16_t c = m_plainText[i++];
    if (c == u'\n') break;
    if (c == u'\r') {
      if (i < m_plainText.size() && m_plainText[i] == u'\n') ++i;
      break;
    }
    if (c == 0) {
      text += u' ';
    } else if (c == u'\t') {
      text += u"    ";
    } else {
      text += c;
      winAnsi = winAnsi && IsWinAnsi(c);
    }
  }
  position = static_cast<int32_t>(i);
  return winAnsi;
}

// The old characters go, but their last style stays as the default for the expansion. Nothing is
// expanded until SetPattern or UpdateAutoText runs.
void CXHTMLText::SetAutoTextSource(Content::IAutoText* source) {
  m_autoTextSource = source;
  if (!m_chars.empty()) Delete(0, static_cast<int32_t>(m_chars.size()));
  if (!source) m_autoTextPattern.clear();
}

void CXHTMLText::UpdateAutoText(int32_t pageIndex, int32_t) {
  if (!IsAutoText()) return;
  // Delete saves the style in m_defaultStyle, and InsertText with a null style picks it up again,
  // so the look survives each update.
  if (!m_chars.empty()) Delete(0, static_cast<int32_t>(m_chars.size()));
  Content::CAutoMacro macro(m_autoTextPattern.c_str(), pageIndex);
  // InsertText throws on an empty text, so an empty expansion just leaves the text empty.
  if (m_autoTextSource->ExpandAutoText(&macro) && !macro.GetResult().empty())
    InsertText(0, macro.GetResult(), nullptr);
}

void CXHTMLText::RequireAutoText() const {
  if (!m_autoTextSource) ThrowEngineError(ErrorInvalidUse);
}

ISmartPtr<IStr> CXHTMLText::GetPattern() {
  RequireAutoText();
  return CRefString::CreateFromWide(m_autoTextPattern);
}

// Expands at once, for page index 0; later pages need their own UpdateAutoText.
void CXHTMLText::SetPattern(const char16_t* pattern) {
  RequireAutoText();
  if (!pattern) ThrowEngineError(ErrorInvalidParam);
  m_autoTextPattern = pattern;
  UpdateAutoText(0, 0);
}

int32_t CXHTMLText::GetAlign() {
  RequireAutoText();
  return GetCurrentStyle()->GetTextAlign();
}

void CXHTMLText::SetAlign(int32_t align) {
  RequireAutoText();
  // Writes into the shared style object, so no new expansion is needed for the characters that
  // hold it.
  GetCurrentStyle()->SetTextAlign(align);
}

}  // namespace TQ::XHTML
