#pragma once
// The text layout of a rich-content text object edited in place: the object's own line layout
// (cells in the object's coordinates, not DirectWrite), its caret cells, hit tests, navigation and
// the quadrilaterals of a selected range. Edits go straight into the text object.

#include <cstdint>

#include "engine/content/text/text_layout.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/controls/control.h"

namespace TQ {
namespace Content {
class CRichText;
class IObjectTrunk;
}  // namespace Content
namespace OS {
class CSysLocale;
}

namespace Graphics {

class CD2DRCTextLayout final : public CRefCounter<Controls::ITextLayout> {
 public:
  // One cell of a laid-out line: the characters it shows, its box in the text object's
  // coordinates, the text index of its first character and whether it was placed from a glyph
  // index rather than a character.
  struct Cell {
    WString text;
    tq_rect rect{0, 0, 0, 0};
    int32_t first = 0;
    bool marked = false;
  };
  struct Line {
    int32_t first = 0;
    int32_t count = 0;
    tq_vector<Cell> cells;
  };

  // `entry` holds the edited text object (counted); an entry whose object is no text lays out
  // nothing.
  explicit CD2DRCTextLayout(Content::IObjectTrunk* entry);

  int32_t GetType() const override { return 1; }
  int32_t Update() override;
  bool SetRichText(XHTML::IRichText*, bool) override { return false; }
  bool SetText(const WString&, double*) override { return false; }
  void Setup(const tq_rect& box, double, const char16_t*, double*, double*) override { m_box = box; }
  void GetCaretRect(int32_t index, tq_rect& cell, bool& rightEdge) override;
  bool UsesContentLayout() override { return true; }
  tq_rect* GetBox() override { return &m_box; }
  void SetBox(const tq_rect& box) override { m_box = box; }
  WString* GetText() override;
  IDWriteTextLayout* GetDWriteLayout() override { return nullptr; }
  int32_t HitTest(double x, double y, bool advance) override;
  int32_t Navigate(int32_t index, int32_t direction) override;
  bool IsInside(double x, double y) override { return HitTest(x, y, false) != -1; }
  tq_size GetSize() override;
  bool IsMultiline() override { return true; }
  void SetMultiline(bool) override {}
  bool IsRich() override { return false; }
  void SetAlignment(int32_t) override {}
  double GetLineHeight() override { return 1.0; }
  void SetMatrix(const tq_matrix& matrix) override { m_matrix = matrix; }
  void GetMatrix(tq_matrix& matrix) override { matrix = m_matrix; }
  void InsertText(int32_t index, const char16_t* text, int32_t length) override;
  void DeleteText(int32_t index, int32_t count) override;
  Graphics::IRegion* GetRangeShape(int32_t start, int32_t end) override;

  const tq_vector<Line>& GetLines() const { return m_lines; }
  const tq_rect& GetBounds() const { return m_bounds; }
  Content::IObjectTrunk* GetEntry() const { return m_entry.Get(); }
  // Null when the entry's object is gone or is no text.
  Content::CRichText* GetRichText() const;

 private:
  ~CD2DRCTextLayout() override;
  // The line and cell holding the text index; false when none does.
  bool Find(int32_t index, size_t& line, size_t& cell) const;
  bool IsRightToLeft(char16_t c);
  int32_t TextEnd() const;

  ISmartPtr<Content::IObjectTrunk> m_entry;
  tq_vector<Line> m_lines;
  tq_rect m_box{0, 0, 0, 0};
  tq_rect m_bounds{0, 0, 0, 0};
  WString m_text;
  tq_matrix m_matrix;
  ISmartPtr<OS::CSysLocale> m_locale;
};

}  // namespace Graphics
}  // namespace TQ
