// Reads arbitrary bytes as the glyph indices of an XPS run (the first byte splits them from the
// run's text) and edits the run: length, shown text, inserts, splits and removals at positions
// taken from the input. Every cluster walk must end, no cluster may count more glyphs than the
// entries present, and the shown text never exceeds the run's length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/xps/xps_font.h"

using namespace TQ;

namespace {

class Font final : public CRefCounter<XPS::CXPSFont> {
 public:
  int32_t GetType() const override { return kKind; }
  const char16_t* GetFontUri() override { return u"font.odttf"; }
  void GetData(ISmartPtr<IStream>& stream) override { stream.Reset(); }
};

void Check(bool holds, const char* what) {
  if (!holds) {
    __builtin_trap();
  }
  (void)what;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const size_t split = 1 + data[0] % (size - 1);
  const uint8_t* codes = data + 1;
  const uint32_t codeCount = static_cast<uint32_t>(split - 1);
  const uint8_t* rest = data + split;
  const uint32_t restCount = static_cast<uint32_t>(size - split);

  Content::CRCHolder holder;
  ISmartPtr<Content::IRichContentEx> page = holder.AddPage(100, 100, 0);
  page->GetRootCollection();
  Content::CTextStyle* style = Content::AsTextStyle(page->CreateTextStyle(nullptr));
  ISmartPtr<Font> font = MakeRef<Font>();
  style->AttachFontData(font.Get());
  std::u16string text;
  for (uint32_t i = 0; i < restCount; ++i) text.push_back(static_cast<char16_t>(u'a' + rest[i] % 26));

  // Each cluster consumes bytes, and no cluster claims more glyph entries than there are.
  uint32_t clusters = 0;
  Content::XPSCluster cluster{};
  for (uint32_t at = 0; Content::NextXPSCluster(codes, codeCount, at, cluster); at = cluster.end) {
    Check(cluster.end > at && cluster.end <= codeCount, "cluster progress");
    Check(cluster.glyphs >= 1 && cluster.glyphs <= cluster.end - at + 1, "glyphs capped by entries");
    ++clusters;
  }
  Check(clusters <= codeCount, "cluster count");

  Content::CSubString* run = Content::CSubString::FromCodesAndText(
      page->GetArena(), style, codes, codeCount, text.data(), static_cast<uint32_t>(text.size()), nullptr);
  try {
    const uint32_t length = run->GetLength();
    WString shown;
    run->GetText(shown);
    Check(shown.size() <= length, "shown text within the length");
    const uint32_t position = length ? rest[0] % (length + 1) : 0;
    run->Insert(u"xy", 2, position);
    Check(run->GetLength() >= length, "insert grows");
    Content::CSubString* second = run->Split(position / 2, page->GetArena());
    second->RemoveUnits(restCount > 1 ? rest[1] % (second->GetLength() + 1) : 0, 3, false);
    run->GetText(shown);
    second->GetText(shown);
  } catch (const IException&) {
  }
  return 0;
}
