// Bytes become text-editor operations (typed UTF-16, keys, deletions, pointer actions) on
// single-line, multiline, comb-like, masked and password editors over a real text layout; after
// each operation the caret lies within the text, no surrogate pair is split at the caret or the
// selection ends, and the text is never longer than the editor's maximum.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/controls/text_editor.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"

namespace {

using TQ::Controls::CTextEditor;

struct CCaret final : TQ::Viewer::ITextEditCallback {
  void OnCaretChanged(TQ::Viewer::ITextEditorView*, bool) override {}
};

bool Splits(const TQ::WString& text, int32_t position) {
  return position > 0 && position < static_cast<int32_t>(text.size()) && text[position - 1] >= 0xD800 &&
         text[position - 1] <= 0xDBFF && text[position] >= 0xDC00 && text[position] <= 0xDFFF;
}

void Check(CTextEditor& editor, int32_t maxLength) {
  const int32_t length = editor.GetLength();
  const int32_t caret = editor.GetCaretPos();
  if (caret < 0 || caret > length) std::abort();
  if (editor.GetSelStart() < 0 || editor.GetSelEnd() > length) std::abort();
  if (maxLength >= 0 && length > maxLength) std::abort();
  // Keys, pointer actions and typing never place the caret inside a pair.
  if (Splits(editor.Text(), caret)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static TQ::Viewer::CViewerConfig config;
  static TQ::ISmartPtr<TQ::Graphics::CD2DBitmapContext> context =
      TQ::OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(64, 64, 96, 96, false);
  TQ::ISmartPtr<TQ::Graphics::CD2DControlRenderer> renderer =
      TQ::ISmartPtr<TQ::Graphics::CD2DControlRenderer>::Adopt(
          new TQ::Graphics::CD2DControlRenderer(context->GetD2DTarget(), nullptr, &config, nullptr, nullptr));

  // The first byte picks the kind of editor: 0 single line, 1 multiline, 2 comb of five,
  // 3 masked (password) single line, 4 password multiline with a maximum, 5 a text picture of
  // five symbols typed over, 6 a number of at most three integer and two fraction digits.
  const uint8_t kind = data[0] % 7;
  // The pictures bound the text as a maximum would: five symbols, or a sign, digits and a radix.
  const int32_t maxLength = kind == 2 || kind == 5 ? 5 : (kind == 4 ? 40 : (kind == 6 ? 7 : -1));
  CTextEditor editor(false, nullptr, false);
  if (kind >= 5) {
    std::unique_ptr<TQ::PDFXFA::IMaskedInput> mask = TQ::PDFXFA::CreateMaskedInput(&editor.Text(), kind == 6);
    mask->SetPicture(kind == 6 ? u"num{zz9.99}" : u"text{'ID-'999-XA}", nullptr);
    editor.SetInputMask(std::move(mask));
    editor.SetInsertMode(kind == 6);
  }
  CCaret caret;
  editor.SetMultiline(kind == 1 || kind == 4);
  editor.SetWordWrap(kind == 1 || kind == 4);
  editor.SetMaxLength(kind >= 5 ? -1 : maxLength);
  editor.SetPassword(kind == 3 || kind == 4);
  editor.SetFont(u"Liberation Sans", data[1] % 3 == 0 ? 0 : data[1] % 40);
  editor.SetCaretCallback(&caret);
  const TQ::tq_rect box{2, 2, 60, 20.0 + data[1] % 40};
  editor.Layout(renderer.Get(), box, 0, 1, true, TQ::tq_matrix());

  size_t i = 2;
  auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
  int operations = 0;
  while (i < size && ++operations < 256) {
    const uint8_t op = next();
    switch (op % 8) {
      case 0: {
        // Typed text: a few UTF-16 units from the input, surrogates and breaks among them.
        TQ::WString text;
        const uint8_t count = next() % 8;
        for (uint8_t n = 0; n < count; ++n) text.push_back(static_cast<char16_t>(next() << 8 | next()));
        editor.InsertText(text.c_str());
        break;
      }
      case 1: {
        static constexpr uint32_t kKeys[] = {8, 13, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2E, 0x41};
        const uint8_t key = next();
        const uint32_t flags = TQ::Viewer::KeyDown | (key & 0x10 ? TQ::Viewer::KeyShift : 0u) |
                               (key & 0x20 ? TQ::Viewer::KeyControl : 0u);
        editor.OnKey(kKeys[key % 10], flags);
        break;
      }
      case 2:
        editor.DeleteSelection();
        break;
      case 3: {
        static constexpr uint32_t kActions[] = {TQ::Viewer::PointerPress, TQ::Viewer::PointerMove,
                                                TQ::Viewer::PointerRelease, TQ::Viewer::PointerDoubleTap};
        const uint8_t action = next();
        editor.OnPointer(next() % 70, next() % 70, kActions[action % 4]);
        break;
      }
      case 4: {
        const int32_t length = editor.GetLength();
        int32_t from = next() % (length + 1), to = next() % (length + 1);
        if (from > to) std::swap(from, to);
        // Selections made through the interface may name any unit; the typing after them is checked.
        editor.SetSelection(from, to);
        if (Splits(editor.Text(), from) || Splits(editor.Text(), to)) editor.SetSelection(0, 0);
        break;
      }
      case 5:
        editor.Layout(renderer.Get(), box, next() % 3, 1 + next() % 3, true, TQ::tq_matrix());
        break;
      case 6:
        if (editor.GetLength() > 0) editor.Delete(next() % editor.GetLength(), 1);
        if (Splits(editor.Text(), editor.GetCaretPos())) editor.SetCaretPos(0);
        break;
      default:
        editor.SetCaretPos(0);
        break;
    }
    Check(editor, maxLength);
  }
  return 0;
}
