/*
 * Turns CSS text into parser records owned by a CStylesheet, and turns such records back into
 * text. FromStream and FromText go through ParseText, which skips an opening style tag and parses
 * a whole stylesheet, while FromDeclarations parses a bare declaration list. Both results sit in
 * m_output, and the accessors answer 0 or null when the part they read is absent. The records they
 * return point into that output, so they must not be used after the sheet is released or parses
 * again.
 */
#include "engine/xhtml/css/stylesheet.h"

#include <cstring>
#include <vector>

#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/foundation/text/utf8.h"
#include "engine/os/system_tools.h"

namespace TQ::CSS {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool IsSupportedKind(int32_t kind) {
  return (kind >= 1 && kind <= 10) || (kind >= 19 && kind <= 21) || kind == 25 ||
         (kind >= 103 && kind <= 106) || kind == Platform::CssValueFunction;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// Case-blind prefix test at `at`.
bool HasAt(const char* text, size_t length, size_t at, const char* word) {
  const size_t n = std::strlen(word);
  // Testing at > length first keeps length - at from wrapping around. The word must be given in
  // lower case, since only the text is folded.
  if (at > length || length - at < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (LowerAscii(text[at + i]) != word[i]) return false;
  return true;
}

// The end of '<style' + the tag's rest + '>' when it starts at `at`, else npos.
size_t MatchStyleTag(const char* text, size_t length, size_t at) {
  // The caller has already matched the six characters of "<style" here. The text need not end in a
  // null, so every later read is checked against length.
  size_t p = at + 6;  // "<style"
  size_t blanks = p;
  while (blanks < length && IsBlank(text[blanks])) ++blanks;
  if (blanks > p && HasAt(text, length, blanks, "type=")) {
    size_t q = blanks + 5;
    if (q < length && (text[q] == '"' || text[q] == '\'')) ++q;
    if (HasAt(text, length, q, "text/css")) {
      q += 8;
      // For '<style type="text/css">' at 0, q is 21 here, on the closing quote, and the result is
      // 23, just past the ">".
      if (q < length && text[q] == '>') return q + 1;
      if (q < length && (text[q] == '"' || text[q] == '\'') && q + 1 < length && text[q + 1] == '>')
        return q + 2;
    }
  }
  // Only blanks between the name and ">".
  if (blanks < length && text[blanks] == '>') return blanks + 1;
  return std::string::npos;
}

}  // namespace

size_t FindStyleTagEnd(const char* text, size_t length) {
  for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '<', length - (p - text))));) {
    const size_t at = p - text;
    if (HasAt(text, length, at, "<style")) {
      size_t end = MatchStyleTag(text, length, at);
      if (end != std::string::npos) {
        while (end < length && IsBlank(text[end])) ++end;
        return end;
      }
    }
    // A tag that does not match, such as '<style media=screen>', does not end the search; it goes
    // on with the next "<".
    ++p;
    if (p >= text + length) break;
  }
  return std::string::npos;
}

CStylesheet::~CStylesheet() { Platform::CssRelease(m_output); }

void CStylesheet::Adopt(CssOutput* output) {
  Platform::CssRelease(m_output);
  m_output = output;
}

bool CStylesheet::ParseText(const char* text, size_t length) {
  const size_t start = FindStyleTagEnd(text, length);
  if (start != std::string::npos) {
    text += start;
    length -= start;
  }
  // The new output replaces the old one even when the test below fails, so a false result leaves
  // no earlier sheet to fall back on.
  Adopt(Platform::CssParse(text, length, Platform::CssModeStylesheet));
  return m_output->mode == Platform::CssModeStylesheet && m_output->stylesheet;
}

bool CStylesheet::ParseStream(IStream* stream) {
  const uint64_t size = stream->GetSize();
  if (size == 0) return false;
  // Declared out here because data may point into it until the parse is done.
  AString bytes;
  uint64_t available = 0;
  const uint8_t* data = stream->GetBuffer(available, 0);
  // The stream's own buffer is parsed in place only when it holds the whole content; otherwise
  // everything is read into bytes, and the length actually read is the one that counts.
  if (!data || available < size) {
    bytes = ReadStreamAsString(stream);
    data = reinterpret_cast<const uint8_t*>(bytes.data());
  }
  size_t count = data == reinterpret_cast<const uint8_t*>(bytes.data()) ? bytes.size() : size;
  const uint32_t codePage = DetectBOMCodePage(data, count);
  if (codePage == 0) return ParseText(reinterpret_cast<const char*>(data), count);
  // A marked sheet is read as UTF-8 like every other one; a UTF-8 mark is only skipped.
  const size_t skip = codePage == 65001 ? 3 : 2;
  if (codePage == 65001) return ParseText(reinterpret_cast<const char*>(data) + skip, count - skip);
  const size_t rest = count - skip;
  // The conversion takes its length as int32_t, so a larger rest would be cut by the cast.
  if (rest > INT32_MAX) ThrowEngineError(ErrorInvalidParam);
  const WString wide =
      OS::CSystemTools::Instance()->MultiByteToWide(data + skip, static_cast<int32_t>(rest), codePage);
  const AString utf8 = Utf16ToUtf8<AString>(std::u16string_view(wide.data(), wide.size()));
  return ParseText(utf8.data(), utf8.size());
}

CStylesheet* CStylesheet::FromText(const char* text) {
  // The smart pointer frees the new sheet on the failing return; on success Detach passes its
  // single reference to the caller.
  ISmartPtr<CStylesheet> sheet = ISmartPtr<CStylesheet>::Adopt(new CStylesheet());
  if (!sheet->ParseText(text ? text : "", text ? std::strlen(text) : 0)) return nullptr;
  return sheet.Detach();
}

CStylesheet* CStylesheet::FromDeclarations(const char* text) {
  ISmartPtr<CStylesheet> sheet = ISmartPtr<CStylesheet>::Adopt(new CStylesheet());
  // Bypasses ParseText: there is no style tag to look for, and the text is parsed in declaration
  // list mode.
  sheet->Adopt(
      Platform::CssParse(text ? text : "", text ? std::strlen(text) : 0, Platform::CssModeDeclarationList));
  if (!sheet->m_output->declarations || sheet->m_output->declarations->count == 0) return nullptr;
  return sheet.Detach();
}

CStylesheet* CStylesheet::FromStream(IStream* stream) {
  ISmartPtr<CStylesheet> sheet = ISmartPtr<CStylesheet>::Adopt(new CStylesheet());
  if (!sheet->ParseStream(stream)) return nullptr;
  return sheet.Detach();
}

uint32_t CStylesheet::GetRuleCount() {
  return m_output && m_output->stylesheet ? m_output->stylesheet->rules.count : 0;
}

CssRule* CStylesheet::GetRule(uint32_t index) {
  return m_output && m_output->stylesheet ? m_output->stylesheet->rules.At(index) : nullptr;
}

Platform::CssArray<CssDeclaration>* CStylesheet::GetDeclarations() {
  return m_output ? m_output->declarations : nullptr;
}

uint32_t CStylesheet::GetImportCount() {
  return m_output && m_output->stylesheet ? m_output->stylesheet->imports.count : 0;
}

const char* CStylesheet::GetImportHref(uint32_t index) {
  CssRule* rule = m_output && m_output->stylesheet ? m_output->stylesheet->imports.At(index) : nullptr;
  return rule ? rule->href : nullptr;
}

bool AreValuesSupported(const CssDeclaration* declaration) {
  if (!declaration || !declaration->values || declaration->values->count == 0) return false;
  for (uint32_t i = 0; i < declaration->values->count; ++i) {
    if (!IsSupportedKind(declaration->values->items[i]->unit)) return false;
  }
  return true;
}

AString ValueToText(const CssValue* value) {
  // Functions nest: walk them with a stack of (function, next argument).
  AString out;
  struct Frame {
    const CssValue* value;
    uint32_t next;
  };
  std::vector<Frame> stack;
  // Returns true only for a function: its name is written, but its arguments and closing
  // parenthesis are still to come.
  auto emit = [&](const CssValue* v) {
    switch (v->unit) {
      case Platform::CssValueString:
        out += '"', out += v->string, out += '"';
        return false;
      case Platform::CssValueUri:
        out += "url(", out += v->string, out += ')';
        return false;
      case Platform::CssValueIdent:
        out += v->string;
        return false;
      case Platform::CssValueOperator:
        out += v->character;
        return false;
      case Platform::CssValueHexColor:
        out += '#', out += v->string;
        return false;
      case Platform::CssValueFunction:
        out += v->function->name;
        return true;
      default:
        if (v->raw) out += v->raw;
        return false;
    }
  };
  if (emit(value)) stack.push_back({value, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    const Platform::CssArray<CssValue>* args = top.value->function->args;
    if (!args || top.next >= args->count) {
      out += ')';
      stack.pop_back();
      continue;
    }
    // The index is advanced through top before the push, because push_back may move the frames and
    // leave top dangling.
    const CssValue* arg = args->items[top.next++];
    if (emit(arg)) stack.push_back({arg, 0});
  }
  return out;
}

AString DeclarationText(const CssDeclaration* declaration) {
  AString text;
  if (!declaration || !declaration->values) return text;
  for (uint32_t i = 0; i < declaration->values->count; ++i) {
    const CssValue* value = declaration->values->items[i];
    const int32_t kind = value->unit;
    if (kind == Platform::CssValueOperator) {
      // An operator is added without a blank, and the next value puts one in front of itself:
      // Arial, a comma and serif give "Arial, serif", while 12px, a slash and 1.5 give "12px/
      // 1.5".
      text += value->character;
      continue;
    }
    if (!IsSupportedKind(kind)) continue;
    const AString part = ValueToText(value);
    if (part.empty()) continue;
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

AString SelectorToText(const CssSelector* selector) {
  char* text = Platform::CssSelectorToText(selector);
  AString out(text);
  Platform::CssFreeText(text);
  return out;
}

uint32_t GetSelectorCount(const CssRule* rule) {
  return rule && rule->selectors ? rule->selectors->count : 0;
}

CssSelector* GetSelector(const CssRule* rule, uint32_t index) {
  return rule && rule->selectors ? rule->selectors->At(index) : nullptr;
}

Platform::CssArray<CssDeclaration>* GetRuleDeclarations(const CssRule* rule) {
  return rule ? rule->declarations : nullptr;
}

}  // namespace TQ::CSS
