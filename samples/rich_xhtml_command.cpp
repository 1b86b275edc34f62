/*
 * Converts rich text between XHTML and runs of one style, in either direction. RunRichXhtml checks
 * the arguments, loads the whole file and passes its bytes on. Read walks the engine's text object
 * character by character and prints a line per run, while Write appends each parsed run to an
 * empty text object and prints the XHTML it saves. Neither catches engine exceptions: RunRichXhtml
 * turns them into exit status 1.
 */
#include "samples/rich_xhtml_command.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "engine/xhtml/richtext/xhtml_text_style.h"
#include "samples/json_text.h"

namespace TQ::Sample {
namespace {

constexpr int kUsage = 2;
constexpr int kFailed = 1;
constexpr uint32_t kEveryProperty = 0x3FF;

bool ReadFile(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The limit lets Read cast the size to the stream's 32-bit length without cutting it.
  return bytes.size() <= UINT32_MAX;
}

WString Wide(const std::string& utf8) {
  return GetRefStringText(CRefString::CreateFromNarrow(utf8.c_str(), 65001).Get());
}

void PrintRun(const WString& text, XHTML::IRichTextStyle* style) {
  WString css;
  static_cast<XHTML::IRichTextStyleEx*>(style)->ToCss(css, kEveryProperty);
  std::printf("{\"text\": %s, \"style\": %s}\n", JsonText(text).c_str(), JsonText(css).c_str());
}

int Read(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position behind the last byte, so the load needs the stream set back to its
  // start.
  stream->Rewind();
  ISmartPtr<XHTML::CXHTMLText> text = XHTML::CXHTMLText::Create();
  text->LoadFromStream(stream.Get(), true, 0);
  WString run;
  XHTML::IRichTextStyle* runStyle = nullptr;
  for (int32_t i = 0; i < text->GetLength(); ++i) {
    XHTML::IRichTextStyle* style = text->GetStyleAt(i);
    // The test for an empty run comes first, so runStyle is not used while it is still null. With
    // characters a, b, c where c has another style, "ab" is printed on reaching c and a new run
    // begins with c.
    if (!run.empty() && runStyle->Compare(style) != 0) {
      PrintRun(run, runStyle);
      run.clear();
    }
    if (run.empty()) runStyle = style;
    const char16_t c = text->GetCharAt(i);
    run += c == u'\r' ? u'\n' : c;
  }
  // No style change follows the last run, so it is printed here. A text of length 0 prints
  // nothing.
  if (!run.empty()) PrintRun(run, runStyle);
  return 0;
}

int Write(const std::string& json) {
  std::vector<JsonToken> tokens;
  if (!ReadJsonStrings(json, tokens)) {
    std::fprintf(stderr, "orvane: the runs are no JSON\n");
    return kFailed;
  }
  ISmartPtr<XHTML::CXHTMLText> text = XHTML::CXHTMLText::Create();
  std::string runText, runStyle;
  bool open = false;
  // Appends the open run at the end of the text. Clearing `open` first keeps a run from being
  // inserted twice, and a run with an empty text is dropped.
  auto flush = [&] {
    if (!open) return;
    open = false;
    if (runText.empty()) return;
    ISmartPtr<XHTML::CXHTMLTextStyle> style = XHTML::CXHTMLTextStyle::Create();
    style->ParseCss(Wide(runStyle));
    text->InsertText(text->GetLength(), Wide(runText), style.Get());
  };
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    // A pair counts when a key is directly followed by a value. Value tokens, and keys followed by
    // another key, are passed over.
    if (!tokens[i].key || tokens[i + 1].key) continue;
    // A run ends where its next one starts: at a second "text".
    if (tokens[i].text == "text") {
      flush();
      open = true;
      runText = tokens[i + 1].text;
      // Without this a run that has no "style" would take the style of the run before it.
      runStyle.clear();
    } else if (tokens[i].text == "style") {
      runStyle = tokens[i + 1].text;
    }
  }
  // The last run has no later "text" to close it.
  flush();
  XML::Document document;
  WString defaultStyle;
  text->SaveXhtml(document, defaultStyle);
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  document.Save(saved.Get(), false, false);
  uint64_t size = 0;
  const uint8_t* bytes = saved->GetBuffer(size, 0);
  const std::string xhtml(reinterpret_cast<const char*>(bytes), bytes ? size : 0);
  std::printf("{\"xhtml\": %s, \"default_style\": %s}\n", JsonString(xhtml).c_str(),
              JsonText(defaultStyle).c_str());
  return 0;
}

}  // namespace

int RunRichXhtml(int argc, char** argv) {
  if (argc != 4) return kUsage;
  const bool read = std::strcmp(argv[2], "--read") == 0;
  if (!read && std::strcmp(argv[2], "--write") != 0) return kUsage;
  std::string bytes;
  if (!ReadFile(argv[3], bytes)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", argv[3]);
    return kFailed;
  }
  try {
    return read ? Read(bytes) : Write(bytes);
  } catch (const IException& e) {
    std::fprintf(stderr, "orvane: the rich text was refused (engine error 0x%x)\n",
                 static_cast<unsigned>(e.GetCode()));
    return kFailed;
  }
}

}  // namespace TQ::Sample
