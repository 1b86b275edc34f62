// The list-box and combo-box controls over real choice fields: selection by release and keys,
// scrolling by wheel and drag with the top index committed, the drop-down of a combo box, and
// hostile fields (a million options, a top index of 2^31).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/viewer/controls/control_button.h"
#include "engine/viewer/controls/control_combo.h"
#include "engine/viewer/controls/control_list.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "platform/wic/wic_bitmap.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ::Controls {
namespace {

using PDF::Test::CAnnotDoc;
using PDF::Test::Syntax;

constexpr uint32_t kPress = Viewer::PointerPress, kRelease = Viewer::PointerRelease,
                   kMove = Viewer::PointerMove, kWheel = Viewer::PointerWheel;

// Objects 1 catalog, 2 pages, 3 the 400 × 400 page with the field 5, 4 the AcroForm. A DA among
// the field's own entries comes after the default one and is the one read.
std::string ChoiceFile(const std::string& field) {
  return Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [5 0 R] >>",
       "<< /Fields [5 0 R] /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
       "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>",
       "<< /FT /Ch /T (choice) /Type /Annot /Subtype /Widget /F 4 /DA (/Helv 10 Tf 0 g) " + field + " >>"});
}

std::string Options(int count) {
  std::string out = "/Opt [";
  for (int i = 0; i < count; ++i) out += "(o" + std::to_string(i) + ") ";
  return out + "]";
}

struct Doc {
  explicit Doc(const std::string& bytes) : doc(bytes) {}
  PDF::IWidget* Widget() {
    return dynamic_cast<PDF::IWidget*>(PDF::CreateFieldObject(static_cast<PDF::IDictionary*>(doc.Object(5))));
  }
  std::string Entry(const char* key) { return Syntax(static_cast<PDF::IDictionary*>(doc.Object(5)), key); }
  template <class C>
  ISmartPtr<C> Make() {
    auto control = ISmartPtr<C>::Adopt(new C(Widget()));
    // Page (x, y) is view (x, 400 - y).
    control->SetView(kView, tq_rect{0, 0, 400, 400}, 96, nullptr);
    return control;
  }
  const tq_matrix kView = tq_matrix(1, 0, 0, -1, 0, 400);
  CAnnotDoc doc;
};

// The view point at the middle of option `index` of a list laid out unrotated.
std::pair<int32_t, int32_t> ItemPoint(CControlList* list, int32_t index) {
  tq_rect rect{};
  WString text;
  bool selected = false;
  uint8_t state = 0;
  list->GetItem(index, rect, text, selected, state);
  return {static_cast<int32_t>(rect.x + rect.width / 2), static_cast<int32_t>(rect.y + rect.height / 2)};
}

// A click on option `index` with Shift held, in the tables below.
constexpr int32_t kShifted = 1000;
constexpr int32_t Shift(int32_t index) { return kShifted + index; }

int32_t Click(CControlList* list, int32_t index, uint32_t modifiers = 0) {
  const auto [x, y] = ItemPoint(list, index);
  list->OnPointer(x, y, kMove);
  list->OnPointer(x, y, kPress | modifiers);
  return list->OnPointer(x, y, kRelease | modifiers);
}

TEST(ListControl, OptionsThatFitShowNoScrollBarAndKeepTopZero) {
  Doc doc(ChoiceFile(Options(3) + " /Rect [10 10 110 310] /TI 2"));
  ISmartPtr<CControlList> list = doc.Make<CControlList>();
  EXPECT_EQ(list->GetKind(), ControlList);
  EXPECT_EQ(list->GetTopIndex(), 0);
  tq_rect thumb{}, track{};
  list->GetPartRect(CControlList::PartThumb, thumb);
  list->GetPartRect(CControlList::PartTrack, track);
  EXPECT_EQ(thumb.width * thumb.height + track.width * track.height, 0);
  EXPECT_GE(list->GetItemHeight(), 1);
}

// The commit of a multiple-selection list writes I, the sorted indexes of its selected options,
// beside V (in the order of the clicks); a single-selection list keeps V alone. A Ctrl click
// selects as a plain one does; a Shift click adds the options from the last plain click to it.
TEST(ListControl, SelectionByReleaseInSingleAndMultipleLists) {
  struct Case {
    bool multiple;
    std::vector<int32_t> clicks;
    const char* value;
    const char* indexes;
    uint32_t modifiers = 0;
  };
  const Case cases[] = {
      {false, {1}, "(o1)", "(none)"},
      {false, {1, 1}, "(o1)", "(none)"},
      {false, {1, 3}, "(o3)", "(none)"},
      {true, {1, 3}, "[(o1)(o3)]", "[1 3]"},
      {true, {4, 0, 2}, "[(o4)(o0)(o2)]", "[0 2 4]", Viewer::PointerControl},
      {true, {1, 3, 1}, "[(o3)]", "[3]"},
      {true, {2, 2}, "(none)", "(none)"},
      // Shift from a plain click on 1 to 3, then back to 0 from the same start.
      {true, {1, Shift(3), Shift(0)}, "[(o1)(o2)(o3)(o0)]", "[0 1 2 3]"},
      // Shift with nothing chosen yet is a plain click; the range keeps what it holds selected.
      {true, {Shift(2), 4, 2, Shift(0)}, "[(o4)(o2)(o1)(o0)]", "[0 1 2 4]"},
      {false, {1, Shift(3)}, "(o3)", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Doc doc(ChoiceFile(Options(5) + (c.multiple ? " /Ff 2097152" : "") + " /Rect [10 10 110 310]"));
    ISmartPtr<CControlList> list = doc.Make<CControlList>();
    // Every release redraws (the pressed row goes), whether the selection changed or not.
    for (int32_t click : c.clicks) {
      const bool shift = click >= kShifted;
      EXPECT_EQ(Click(list.Get(), shift ? click - kShifted : click,
                      c.modifiers | (shift ? uint32_t{Viewer::PointerShift} : 0u)),
                3);
    }
    list->Commit(false);
    EXPECT_EQ(doc.Entry("V"), c.value);
    EXPECT_EQ(doc.Entry("I"), c.indexes);
    EXPECT_FALSE(list->HasChanged());
  }
}

// 50 options of which about 8 fit.
std::string LongList(const std::string& extra = "") {
  return ChoiceFile(Options(50) + " /Ff 2097152 /Rect [10 10 110 110] " + extra);
}

TEST(ListControl, WheelAndDragScrollAndTheCommitWritesTI) {
  Doc doc(LongList());
  ISmartPtr<CControlList> list = doc.Make<CControlList>();
  const int32_t largest = list->GetLargestTopIndex();
  ASSERT_GT(largest, 5);
  const auto [x, y] = ItemPoint(list.Get(), 1);
  // The wheel moves by minus its signed delta, held to the ends.
  EXPECT_EQ(list->OnPointer(x, y, kWheel | 0xFFFE), 3);
  EXPECT_EQ(list->GetTopIndex(), 2);
  EXPECT_EQ(list->OnPointer(x, y, kWheel | 3), 3);
  EXPECT_EQ(list->GetTopIndex(), 0);
  list->OnPointer(x, y, kWheel | 1);
  EXPECT_EQ(list->GetTopIndex(), 0);
  // Dragging the items up by more than two rows scrolls two rows and selects nothing.
  const double h = list->GetItemHeight();
  list->OnPointer(x, y, kPress);
  EXPECT_EQ(list->OnPointer(x, static_cast<int32_t>(y - 2.5 * h), kMove), 3);
  EXPECT_EQ(list->GetTopIndex(), 2);
  list->OnPointer(x, static_cast<int32_t>(y - 2.5 * h), kRelease);
  EXPECT_EQ(doc.Entry("V"), "(none)");
  EXPECT_EQ(doc.Entry("TI"), "(none)");
  list->Commit(false);
  EXPECT_EQ(doc.Entry("TI"), "2");
  // The scroll bar drags the other way.
  tq_rect bar{};
  list->GetPartRect(CControlList::PartScrollDrag, bar);
  tq_matrix matrix;
  list->GetMatrix(matrix);
  matrix.TransformRect(bar);
  const int32_t bx = static_cast<int32_t>(bar.x + bar.width / 2), by = static_cast<int32_t>(bar.y + 5);
  list->OnPointer(bx, by, kPress);
  list->OnPointer(bx, static_cast<int32_t>(by + 3.5 * h), kMove);
  EXPECT_EQ(list->GetTopIndex(), 5);
  list->OnPointer(bx, static_cast<int32_t>(by + 1000 * h), kMove);
  EXPECT_EQ(list->GetTopIndex(), largest);
  list->OnPointer(bx, by, kRelease);
}

TEST(ListControl, KeysMoveTheHoverOnlyOnceThePointerHovered) {
  Doc doc(LongList());
  ISmartPtr<CControlList> list = doc.Make<CControlList>();
  EXPECT_EQ(list->OnKey(40, Viewer::KeyDown), 1);
  EXPECT_EQ(list->GetHoverItem(), -1);
  const auto [x, y] = ItemPoint(list.Get(), 0);
  EXPECT_EQ(list->OnPointer(x, y, kMove), 3);
  EXPECT_EQ(list->OnKey(40, Viewer::KeyDown), 3);
  EXPECT_EQ(list->GetHoverItem(), 1);
  EXPECT_EQ(list->OnKey(35, Viewer::KeyDown), 3);
  EXPECT_EQ(list->GetHoverItem(), 49);
  EXPECT_EQ(list->GetTopIndex(), list->GetLargestTopIndex());
  EXPECT_EQ(list->OnKey(13, Viewer::KeyDown), 3);
  EXPECT_EQ(list->OnKey(36, Viewer::KeyDown), 3);
  EXPECT_EQ(list->GetTopIndex(), 0);
  EXPECT_EQ(list->OnKey(27, Viewer::KeyDown), 1);
  list->Commit(false);
  EXPECT_EQ(doc.Entry("V"), "[(o49)]");
  // The commit scrolls the first selected option back into view.
  EXPECT_EQ(doc.Entry("TI"), std::to_string(list->GetTopIndex()));
  EXPECT_GT(list->GetTopIndex(), 40);
}

TEST(ListControl, HostileTopIndexAndAMillionOptions) {
  {
    Doc doc(LongList("/TI 2147483648"));
    ISmartPtr<CControlList> list = doc.Make<CControlList>();
    EXPECT_GE(list->GetTopIndex(), 0);
    EXPECT_LE(list->GetTopIndex(), list->GetLargestTopIndex());
  }
  {
    Doc doc(LongList("/TI 47"));
    ISmartPtr<CControlList> list = doc.Make<CControlList>();
    EXPECT_EQ(list->GetTopIndex(), list->GetLargestTopIndex());
  }
  Doc doc(ChoiceFile(Options(1000000) + " /Rect [10 10 110 110] /TI 999990"));
  ISmartPtr<CControlList> list = doc.Make<CControlList>();
  EXPECT_EQ(list->GetItemCount(), 1000000);
  EXPECT_EQ(list->GetTopIndex(), 999990);
  EXPECT_GT(list->GetLargestTopIndex(), 999990);
  EXPECT_EQ(Click(list.Get(), list->GetTopIndex() + 1), 3);
  list->Commit(false);
  EXPECT_EQ(doc.Entry("TI"), std::to_string(list->GetTopIndex()));
}

TEST(ListControl, HostileSizesStillGiveRowsAndKeepTheTopIndexInRange) {
  // A font size of 0 (automatic) and of 10^30, a widget of no size and one of NaN size.
  const char* cases[] = {"/DA (/Helv 0 Tf 0 g) /Rect [10 10 110 110]",
                         "/DA (/Helv 1000000000000000000000000000000 Tf 0 g) /Rect [10 10 110 110]",
                         "/Rect [10 10 10 10]", "/Rect [10 10 nan 110]"};
  for (const char* entries : cases) {
    SCOPED_TRACE(entries);
    Doc doc(ChoiceFile(Options(50) + " /Ff 2097152 /TI 20 " + entries));
    ISmartPtr<CControlList> list = doc.Make<CControlList>();
    EXPECT_GE(list->GetItemHeight(), 1e-6);
    if (std::string(entries).find("1000000000") != std::string::npos) EXPECT_GT(list->GetItemHeight(), 1e20);
    EXPECT_LE(list->GetTopIndex(), list->GetLargestTopIndex());
    for (uint32_t action : {kPress, kMove, kRelease}) list->OnPointer(10, 390, action | 0xFFFF);
    list->OnPointer(60, 340, kWheel | 0x7FFF);
    list->OnKey(35, Viewer::KeyDown);
    list->Commit(false);
    EXPECT_GE(list->GetTopIndex(), 0);
    EXPECT_LE(list->GetTopIndex(), 49);
  }
}

std::string ComboFile(bool editable) {
  return ChoiceFile(Options(30) + " /Ff " + std::to_string(editable ? 0x20000 + 0x40000 : 0x20000) +
                    " /Rect [10 300 160 320]");
}

TEST(ComboControl, TheButtonOpensTheDropDownAndAChoiceClosesIt) {
  Doc doc(ComboFile(false));
  ISmartPtr<CControlCombo> combo = doc.Make<CControlCombo>();
  EXPECT_EQ(combo->GetKind(), ControlCombo);
  EXPECT_FALSE(combo->GetDropDownList());
  tq_rect button{};
  combo->GetPartRect(CControlCombo::PartButton, button);
  EXPECT_GT(button.width, 0);
  // The combo is view (10, 80) to (160, 100); its drop button at the right.
  EXPECT_EQ(combo->OnPointer(155, 90, kPress), 3);
  ASSERT_TRUE(combo->GetDropDownList());
  CControlList* list = combo->GetList();
  tq_rect outer{};
  list->GetPartRect(CControlList::PartOuter, outer);
  // Below the combo, 30 rows high but no more than 400 units.
  EXPECT_GE(outer.y, 100 - 0.5);
  EXPECT_LE(outer.height, 400);
  EXPECT_NEAR(outer.height, std::min(400.0, 30 * list->GetItemHeight()), 0.01);
  const auto [x, y] = ItemPoint(list, 2);
  combo->OnPointer(x, y, kMove);
  combo->OnPointer(x, y, kPress);
  EXPECT_EQ(combo->OnPointer(x, y, kRelease), 3);
  EXPECT_FALSE(combo->GetDropDownList());
  EXPECT_EQ(doc.Entry("V"), "(o2)");
  // Down opens it again, Escape closes it without choosing.
  EXPECT_EQ(combo->OnKey(40, Viewer::KeyDown), 3);
  ASSERT_TRUE(combo->GetDropDownList());
  combo->OnPointer(x, y, kMove);
  EXPECT_EQ(combo->OnKey(27, Viewer::KeyDown), 3);
  EXPECT_FALSE(combo->GetDropDownList());
  EXPECT_EQ(doc.Entry("V"), "(o2)");
}

TEST(ComboControl, ADropDownThatDoesNotFitBelowOpensAbove) {
  Doc doc(ChoiceFile(Options(30) + " /Ff 131072 /Rect [10 20 160 40]"));
  ISmartPtr<CControlCombo> combo = doc.Make<CControlCombo>();
  // The combo sits at view y 360 to 380 of a 400-unit view: the list goes above it.
  EXPECT_EQ(combo->OnPointer(155, 370, kPress), 3);
  tq_rect outer{};
  combo->GetList()->GetPartRect(CControlList::PartOuter, outer);
  EXPECT_LE(outer.y + outer.height, 360 + 0.5);
}

TEST(ComboControl, AnEditableComboCommitsTheChosenTextAndSelectsItsOption) {
  Doc doc(ComboFile(true));
  ISmartPtr<CControlCombo> combo = doc.Make<CControlCombo>();
  ASSERT_TRUE(combo->IsEditable());
  combo->OnPointer(155, 90, kPress);
  CControlList* list = combo->GetList();
  const auto [x, y] = ItemPoint(list, 4);
  combo->OnPointer(x, y, kMove);
  combo->OnPointer(x, y, kPress);
  EXPECT_EQ(combo->OnPointer(x, y, kRelease), 3);
  EXPECT_FALSE(combo->GetDropDownList());
  EXPECT_EQ(combo->GetEditText(), WString(u"o4"));
  combo->Commit(false);
  EXPECT_EQ(doc.Entry("V"), "(o4)");
}

TEST(ComboControl, AnEditableComboTakesTypedText) {
  Doc doc(ComboFile(true));
  ISmartPtr<CControlCombo> combo = doc.Make<CControlCombo>();
  EXPECT_FALSE(combo->GetTextBox());
  combo->SetActive(true, nullptr);
  combo->SetView(doc.kView, tq_rect{0, 0, 400, 400}, 96, nullptr);
  IControlTextBox* edit = combo->GetTextBox();
  ASSERT_TRUE(edit);
  // The whole text is selected on activation: typing replaces it.
  edit->GetEditor()->InsertText(u"typed \u00e9");
  EXPECT_EQ(combo->GetEditText(), WString(u"typed \u00e9"));
  combo->Commit(false);
  EXPECT_EQ(doc.Entry("V"), "(typed \xE9)");
  // A typed option's text selects that option.
  combo->SetActive(false, nullptr);
  combo->SetActive(true, nullptr);
  combo->SetView(doc.kView, tq_rect{0, 0, 400, 400}, 96, nullptr);
  combo->GetTextBox()->GetEditor()->InsertText(u"o7");
  combo->Commit(false);
  EXPECT_EQ(doc.Entry("V"), "(o7)");
}

// Pixels of a control drawn active through the renderer of its kind over a white 400 × 400 view;
// blue, green, red, alpha.
std::vector<uint8_t> DrawnActive(IControl* control) {
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(400, 400, 96, 96, false);
  ColorRecord white{};
  white.tag = ColorTagRGB8;
  white.data[0] = white.data[1] = white.data[2] = 255;
  EXPECT_TRUE(context->BeginDraw());
  context->Clear(white, true, 1);
  Viewer::CViewerConfig config;
  ISmartPtr<Graphics::CD2DControlRenderer> renderer = Graphics::CreateControlRendererOfKind(
      context->GetD2DTarget(), control, &config, nullptr, nullptr, 0, nullptr);
  renderer->SetTargetSize(tq_size{400, 400});
  renderer->Draw(tq_matrix(1, 0, 0, -1, 0, 400), 1);
  context->EndDraw();
  TComPtr<IWICBitmapLock> lock;
  context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf());
  uint32_t size = 0;
  uint8_t* data = nullptr;
  lock->GetDataPointer(&size, &data);
  return std::vector<uint8_t>(data, data + size);
}

bool IsSelectionBlue(const std::vector<uint8_t>& pixels, int32_t x, int32_t y) {
  const uint8_t* p = pixels.data() + (size_t(y) * 400 + size_t(x)) * 4;
  return std::abs(p[2] - 153) < 8 && std::abs(p[1] - 191) < 8 && std::abs(p[0] - 217) < 8;
}

TEST(ChoiceControlDrawing, TheSelectedRowIsDrawnWhereTheListPlacesIt) {
  // Unturned, and turned by MK R 90: the rows are laid out unturned and drawn through the matrix.
  for (const char* turn : {"", "/MK << /R 90 >>"}) {
    SCOPED_TRACE(turn);
    Doc doc(LongList(std::string("/TI 4 /V [(o5) (o9)] ") + turn));
    ISmartPtr<CControlList> list = doc.Make<CControlList>();
    const std::vector<uint8_t> pixels = DrawnActive(list.Get());
    tq_matrix matrix;
    list->GetMatrix(matrix);
    for (int32_t index : {4, 5, 6, 9}) {
      SCOPED_TRACE(index);
      tq_rect rect{};
      WString text;
      bool selected = false;
      uint8_t state = 0;
      list->GetItem(index, rect, text, selected, state);
      // Right of the text, inside the row.
      tq_point point{rect.x + rect.width - 4, rect.y + rect.height / 2};
      matrix.TransformPoint(point);
      EXPECT_EQ(IsSelectionBlue(pixels, static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)),
                index == 5 || index == 9);
    }
  }
  // The open drop-down of a combo box is drawn below it, with its selected row.
  Doc comboDoc(ComboFile(false));
  ISmartPtr<CControlCombo> combo = comboDoc.Make<CControlCombo>();
  combo->OnPointer(155, 90, kPress);
  combo->GetList()->OnPointer(0, 0, kMove);
  const auto [x, y] = ItemPoint(combo->GetList(), 1);
  combo->OnPointer(x, y, kMove);
  combo->OnPointer(x, y, kPress);
  const std::vector<uint8_t> open = DrawnActive(combo.Get());
  EXPECT_TRUE(IsSelectionBlue(open, x + 40, y));
}

// The controls over the viewer's form fixture, saved and read back by qpdf and jq: the check box,
// a radio kid, a multiple-selection list scrolled by the wheel and the editable combo box.
TEST(ChoiceAndButtonControls, SavedValuesAsQpdfReadsThem) {
  CAnnotDoc doc(Testing::ReadFileBytes(std::string(TQ_VIEWER_FIXTURE_DIR) + "/choices.pdf"));
  const tq_matrix view(1, 0, 0, -1, 0, 792);
  auto widget = [&](uint32_t number) {
    return dynamic_cast<PDF::IWidget*>(
        PDF::CreateFieldObject(static_cast<PDF::IDictionary*>(doc.Object(number))));
  };
  auto place = [&](IControl* control) { control->SetView(view, tq_rect{0, 0, 612, 792}, 96, nullptr); };
  auto check = ISmartPtr<CControlButton>::Adopt(new CControlButton(widget(302), 3));
  place(check.Get());
  check->OnPointer(82, 342, kPress);
  EXPECT_EQ(check->OnPointer(82, 342, kRelease), 4);
  auto radio = ISmartPtr<CControlButton>::Adopt(new CControlButton(widget(305), 2));
  place(radio.Get());
  radio->OnPointer(122, 382, kPress);
  radio->OnPointer(122, 382, kRelease);

  auto list = ISmartPtr<CControlList>::Adopt(new CControlList(widget(301)));
  place(list.Get());
  EXPECT_EQ(list->GetTopIndex(), 3);
  Click(list.Get(), 5);
  Click(list.Get(), 7);
  const auto [x, y] = ItemPoint(list.Get(), 4);
  list->OnPointer(x, y, kWheel | 0xFFFF);
  list->Commit(false);

  auto combo = ISmartPtr<CControlCombo>::Adopt(new CControlCombo(widget(300)));
  place(combo.Get());
  EXPECT_EQ(combo->GetEditText(), WString(u"beta"));
  combo->OnPointer(265, 82, kPress);
  const auto [cx, cy] = ItemPoint(combo->GetList(), 2);
  combo->OnPointer(cx, cy, kMove);
  combo->OnPointer(cx, cy, kPress);
  combo->OnPointer(cx, cy, kRelease);
  combo->Commit(false);

  Testing::CTempFolder folder("orvane-controls");
  const std::string path = folder.Path() + "/choices.pdf";
  std::ofstream(path, std::ios::binary) << doc.Saved();
  const std::string json = folder.Path() + "/form.json";
  ASSERT_EQ(
      Testing::RunProgram({"sh", "-c", "qpdf --json=2 --json-key=acroform '" + path + "' > '" + json + "'"})
          .status,
      0);
  const Testing::ProgramResult fields = Testing::RunProgram(
      {"jq", "-c", ".acroform.fields[] | [.fullname, .value, .annotation.appearancestate]", json});
  ASSERT_EQ(fields.status, 0) << fields.output;
  EXPECT_NE(fields.output.find(R"(["combo","u:gamma",""])"), std::string::npos) << fields.output;
  EXPECT_NE(fields.output.find(R"(["list",["u:item 5","u:item 7"],""])"), std::string::npos) << fields.output;
  EXPECT_NE(fields.output.find(R"(["check","/Yes","/Yes"])"), std::string::npos) << fields.output;
  EXPECT_NE(fields.output.find(R"(["radio","/B","/B"])"), std::string::npos) << fields.output;
  EXPECT_NE(fields.output.find(R"(["radio","/B","/Off"])"), std::string::npos) << fields.output;
  const Testing::ProgramResult top =
      Testing::RunProgram({"sh", "-c",
                           "qpdf --json=2 --json-key=qpdf '" + path +
                               "' | jq -c '.qpdf[1] | to_entries[] | .value.value | objects | "
                               "select(.[\"/T\"]==\"u:list\") | .[\"/TI\"]'"});
  EXPECT_EQ(top.output, "4\n");
}

}  // namespace
}  // namespace TQ::Controls
