// Reads arbitrary bytes as the rich text of an annotation: the first byte chooses XHTML, plain
// text in a code page or a CSS default style; the rest is the value. The text is loaded, laid out
// line by line, edited, written back and read again. Every refusal must be a clean engine error.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "engine/xhtml/richtext/xhtml_text_style.h"

using namespace TQ;
using namespace TQ::XHTML;

namespace {

class CAccessor final : public IRichTextAccessor {
 public:
  ISmartPtr<IStr> GetRichContents() override { return rc.empty() ? nullptr : CRefString::CreateFromWide(rc); }
  void SetRichContents(const char16_t* text) override { rc = text ? text : u""; }
  ISmartPtr<IStr> GetDefaultStyle() override { return ds.empty() ? nullptr : CRefString::CreateFromWide(ds); }
  void SetDefaultStyle(const char16_t* text) override { ds = text ? text : u""; }

  WString rc, ds;
};

WString FromUtf8(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  return GetRefStringText(CRefString::CreateFromNarrow(bytes.c_str(), 65001).Get());
}

void Exercise(CXHTMLText* text) {
  tq_vector<RichTextRun> runs;
  for (int32_t position = 0, lines = 0; position < text->GetLength() && lines < 1000; ++lines)
    text->GetLineRuns(position, runs);
  if (!text->IsRich() || text->GetLength() == 0) return;
  ISmartPtr<IRichTextStyleEx> style = text->GetCurrentStyle()->Clone();
  style->SetWeight(700);
  text->SetStyle(0, (text->GetLength() + 1) / 2, style.Get());
  text->InsertText(text->GetLength() / 2, u"x\r\ny", nullptr);
  text->Delete(0, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const uint8_t mode = data[0] % 3;
  ++data;
  --size;
  try {
    ISmartPtr<CXHTMLText> text = CXHTMLText::Create();
    CAccessor accessor;
    if (mode == 0) {
      accessor.rc = FromUtf8(data, size);
      text->LoadRichText(&accessor);
    } else if (mode == 1) {
      ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
      if (size > 1) stream->Write(data + 1, static_cast<uint32_t>(size - 1));
      stream->Rewind();
      static const uint32_t kCodePages[] = {0, 1252, 65001, 1200, 1201, 932, 1251};
      text->LoadFromStream(stream.Get(), false, size ? kCodePages[data[0] % 7] : 0);
    } else {
      accessor.ds = FromUtf8(data, size);
      accessor.rc = u"<body><p>a<b>b</b><i>c</i></p><p>d</p></body>";
      text->LoadRichText(&accessor);
    }
    Exercise(text.Get());
    if (!text->IsRich()) return 0;
    text->SaveRichText(&accessor);
    ISmartPtr<CXHTMLText> again = CXHTMLText::Create();
    again->LoadRichText(&accessor);
  } catch (const IException&) {
  }
  return 0;
}
