// Reads arbitrary bytes as a sequence of edits of one rich text: insertions of text drawn from
// Latin, spaces, line breaks, Hebrew, Arabic, CJK and surrogate pairs; deletions, restyles,
// replacements, Format with any flags, width and alignment, cells, undo and redo. Every refusal
// must be a clean engine error, and undoing everything must give back the text as it started.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/viewer/undo/undo_stack.h"

using namespace TQ;
using namespace TQ::Content;

namespace {

// The text's runs by value.
std::string Dump(CRichText* text) {
  std::string out;
  tq_matrix anchor;
  text->GetTextMatrix(anchor);
  out += std::to_string(anchor.e) + "," + std::to_string(anchor.f) + ";";
  for (auto* run = static_cast<CSubString*>(text->GetFirstRun()); run; run = run->GetNextRun()) {
    WString units;
    run->GetText(units);
    tq_matrix placement;
    const bool placed = run->GetPlacement(placement);
    for (char16_t u : units) out += std::to_string(u) + " ";
    out += "|" + std::to_string(reinterpret_cast<uintptr_t>(run->GetTextStyle())) + "|" +
           std::to_string(run->GetAdjustment()) +
           (placed ? "|" + std::to_string(placement.e) + "," + std::to_string(placement.f) : "") + "\n";
  }
  return out;
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool More() const { return m_at < m_size; }
  uint32_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  uint32_t Below(uint32_t n) { return n ? Byte() % n : 0; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

std::u16string Piece(Reader& in) {
  static const char16_t kUnits[] = {u'a',   u'b',   u'W',   u' ',   u' ',   u'\n',  u'\r',
                                    0x00A0, u'-',   0x05D0, 0x05E9, 0x0627, 0x0644, 0x0645,
                                    0x65E5, 0x672C, 0xD83D, 0xDE00, 0x0301, 0x200F};
  std::u16string piece;
  const uint32_t count = 1 + in.Below(8);
  for (uint32_t i = 0; i < count; ++i) piece.push_back(kUnits[in.Below(sizeof kUnits / sizeof kUnits[0])]);
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  CRCHolder holder;
  Viewer::CUndoStack stack(nullptr);
  stack.SetLimit(1000);
  stack.SetRecording(Viewer::UndoRecordRichContent, true);
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 792, (in.Byte() & 1) ? RichFormatShapeText : 0);
  page->SetUndoStack(&stack);
  IRichCollectionEx* root = page->GetRootCollection();
  CTextStyle* styles[3];
  for (int i = 0; i < 3; ++i) styles[i] = AsTextStyle(page->CreateTextStyle(nullptr));
  styles[1]->SetFontSize(0);
  styles[2]->SetFontSize(30);
  styles[2]->SetCharSpacing(2);
  styles[2]->SetRightToLeft(true);
  CRichText* text = AsRichText(root->CreateObject(0, RichObjectText));
  text->InsertText(0, u"Start text\nof two lines", styles[0]);
  const std::string start = Dump(text);
  const uint32_t mark = stack.GetUndoCount();
  for (int step = 0; in.More() && step < 64; ++step) {
    const uint32_t length = text->GetLength();
    try {
      switch (in.Below(9)) {
        case 0: {
          const std::u16string piece = Piece(in);
          text->InsertText(in.Below(length + 2), piece.c_str(), in.Below(2) ? styles[in.Below(3)] : nullptr);
          break;
        }
        case 1:
          text->DeleteText(in.Below(length + 1), in.Below(12));
          break;
        case 2:
          text->SetStyle(in.Below(length + 1), in.Below(12), styles[in.Below(3)]);
          break;
        case 3: {
          // Replacing a range: its deletion and the insertion are two edits.
          const uint32_t first = in.Below(length + 1);
          const std::u16string piece = Piece(in);
          if (first < length) text->DeleteText(first, 1 + in.Below(4));
          text->InsertText(first, piece.c_str(), nullptr);
          break;
        }
        case 4: {
          static const uint32_t kFlags[] = {0x01, 0x02, 0x04, 0x40, 0x06, 0x46, 0x07, 0x10};
          text->Format(kFlags[in.Below(8)], static_cast<double>(in.Byte()) * 1.5,
                       1 + static_cast<int32_t>(in.Below(3)));
          break;
        }
        case 5:
          text->SpreadInCells(in.Below(30), in.Below(5));
          break;
        case 6:
          // Only the edits of this input are undone, not the text's making.
          if (stack.GetUndoCount() > mark) stack.Undo();
          break;
        case 7:
          stack.Redo();
          break;
        case 8: {
          tq_rect bounds{};
          text->GetBounds(tq_matrix(), bounds);
          text->GetTextBounds(bounds);
          text->CreateTextRegionLocal();
          break;
        }
      }
    } catch (const IException&) {
      // A refused edit; the text stays valid.
    }
  }
  while (stack.GetUndoCount() > mark) {
    if (!stack.Undo()) break;
  }
  if (Dump(text) != start) std::abort();
  page->SetUndoStack(nullptr);
  return 0;
}
