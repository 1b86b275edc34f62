// The runtime faces of the viewer's in-page editor and media player on the headless host: the
// editor of a real form field (editor.pdf) with its caret and selection checks, the player slot
// forwarding to a recording player of our own and to the media player over an ffmpeg clip, and
// every face closed once the viewer let its part go or the control went.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/media/av/clip_stream.h"
#include "engine/media/av/media.h"
#include "engine/media/av/player.h"
#include "engine/os/media/media_session.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/media/player_impl.h"
#include "engine/winrt/viewer/media_player.h"
#include "engine/winrt/viewer/rich_text_editor.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/viewport.h"
#include "platform/rt/rt_object.h"
#include "tests/common/temp_folder.h"
#include "tests/os/media/media_test_support.h"
#include "tests/winrt/support/ui_host.h"
#include "tq/uwp/media/player.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/viewer/pdf_orvane_control_events.h"
#include "tq/uwp/viewer/viewer_event_text_editor.h"

namespace TQ::UWP::Testing {
namespace {

using Platform::HResult;

// These are the two refusals the tests expect from the faces: the first for a caret or selection
// position outside the text, the second for a number the engine player cannot take.
constexpr HResult kOutOfRange = static_cast<HResult>(0x80074003u);
constexpr HResult kInvalidParam = static_cast<HResult>(0x80074007u);

const std::string kEditorFile = std::string(TQ_CONTROL_FIXTURE_DIR) + "/editor.pdf";

// Turns a raised runtime error into its code so that a refusal can be compared like a value. A
// call that returns normally gives 0, and its own result is dropped. Any other exception type
// passes through and fails the test.
HResult ResultOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Platform::CRuntimeException& e) {
    return e.GetResult();
  }
  return 0;
}

// Records every call that reaches it; the session (which the viewer's slot asks for before it
// takes a player) comes from a real player, so the slot accepts this one.
class CRecordingPlayer final : public CRefCounter<TQ::Media::IPlayer> {
 public:
  explicit CRecordingPlayer(ISmartPtr<TQ::Media::IPlayer> inner) : m_inner(std::move(inner)) {}
  // The comma operator logs the call first and then yields the value on its right. The fixed
  // answers here and below (3, 1250.5, 0.25) are distinctive, so a matching value on the public
  // side shows that it came from this object.
  TQ::Media::IClipStream* GetClip() override { return Log("GetClip"), nullptr; }
  int32_t GetState() override { return Log("GetState"), 3; }
  double GetPosition() override { return Log("GetPosition"), 1250.5; }
  double GetVolume() override { return Log("GetVolume"), 0.25; }
  // std::to_string writes a double with six decimals and a bool as a digit, so the log reads
  // "SetVolume 0.750000" for 0.75 and "SetMuted 1" for true. The expected strings in the
  // forwarding test depend on this format.
  void SetVolume(double volume) override { Log("SetVolume " + std::to_string(volume)); }
  bool IsMuted() override { return Log("IsMuted"), true; }
  void SetMuted(bool muted) override { Log("SetMuted " + std::to_string(muted)); }
  bool IsFullWindow() override { return Log("IsFullWindow"), true; }
  void SetFullWindow(bool on) override { Log("SetFullWindow " + std::to_string(on)); }
  bool Open(TQ::Media::IClipStream*) override { return Log("Open"), true; }
  bool Play(uint32_t tickMs) override { return Log("Play " + std::to_string(tickMs)), true; }
  bool Pause() override { return Log("Pause"), false; }
  bool Stop() override { return Log("Stop"), true; }
  void Seek(double ms) override { Log("Seek " + std::to_string(ms)); }
  // The two callback setters and GetSession stay out of the log, so calls to them add nothing to
  // the exact call lists the test compares.
  void SetStatusCallback(TQ::Media::IPlayerStatus*) override {}
  OS::IMediaSession* GetSession() override { return m_inner->GetSession(); }
  void SetExtraStatusCallback(TQ::Media::IPlayerStatus*) override {}

  std::vector<std::string> calls;

 private:
  void Log(std::string call) { calls.push_back(std::move(call)); }
  ISmartPtr<TQ::Media::IPlayer> m_inner;
};

// A test calls Open() itself, since the clip tests check s_made before they build a control. Faces
// held by a test are locals of its body, so they are released before TearDown counts the live
// runtime objects.
class EditorAndPlayer : public ::testing::Test {
 protected:
  // The clip is encoded once for the whole suite: ten seconds at ten frames a second. A failure is
  // only remembered in s_made, so the editor tests still run where the clip could not be made.
  static void SetUpTestSuite() {
    s_folder = new TQ::Testing::CTempFolder("tq-editor-player");
    s_clip = s_folder->File("clip.mp4");
    s_made = TQ::Testing::MakeClip({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=10", "-c:v",
                                    "libx264", "-preset", "ultrafast", s_clip});
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }

  void Open() {
    ui = std::make_unique<CUiHost>();
    control = ui->Activate();
    Engine()->GetConfig()->GetPDFConfig()->SetWidgetSwitch(true);
    document = OpenViewable(kEditorFile);
    control->SetDocument(document.Get());
    ui->Layout(700, 900);
    // A failed assertion here leaves only this helper, not the test that called it. Fit mode and
    // zoom are set once there is a picture, and the last pump lets the viewer act on them before a
    // test clicks.
    ASSERT_TRUE(ui->PumpUntilPicture());
    Engine()->GetCanvas()->SetFitMode(0);
    Engine()->GetCanvas()->SetZoom(1);
    ui->Pump();
  }
  // Also serves tests that have already destroyed the control: they set the pointer to null, so
  // the detach is skipped and resetting the empty host does nothing. The document and the host
  // must both go before the count, because each holds live runtime objects.
  void TearDown() override {
    if (control) control->SetDocument(nullptr);
    document.Reset();
    control = nullptr;
    ui.reset();
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
  }
  // Reads through the control, so it may be called only between Open() and the point where a test
  // clears the pointer.
  TQ::Viewer::IViewer* Engine() { return control->GetEngineViewer(); }
  // Clicks a point of page 0 given in points from its top-left corner.
  void Click(double x, double y) {
    tq_point out;
    Engine()->GetCanvas()->PageToView(0, tq_point{x, y}, out);
    const tq_point origin = Engine()->GetCanvas()->GetViewOrigin();
    // PageToView leaves out the view's origin, which pointer input includes, so it is added here.
    // The sum is rounded to the nearest whole unit rather than cut off, which keeps the click
    // within half a unit of the requested point.
    const auto vx = int32_t(std::lround(out.x + origin.x)), vy = int32_t(std::lround(out.y + origin.y));
    Engine()->OnPointer(vx, vy, TQ::Viewer::PointerPress);
    Engine()->OnPointer(vx, vy, TQ::Viewer::PointerRelease);
    ui->Pump();
  }
  // The editor of the multiline field "name", which holds "ab".
  Platform::CRuntimePtr<Viewer::RichTextEditor> OpenName() {
    // The field's height is given from the bottom of the page, as PDF counts it, while Click
    // counts from the top: on a page 792 points high, 620 from the bottom is 172 from the top.
    Click(150, 792 - 620);
    // Makes a new face on each call, over whichever editor the viewport holds after the click. If
    // the click opened none the result is expected to be empty, which is why callers assert it
    // first.
    return Viewer::RichTextEditor::Create(Engine(), control->GetViewport()->GetActiveEditor());
  }
  ISmartPtr<TQ::Media::IPlayer> ClipPlayer() {
    ISmartPtr<TQ::Media::IClipStream> clip = media.CreateClipStream();
    clip->Open(TQ::Testing::StreamOf(TQ::Testing::ReadFile(s_clip)).Get());
    ISmartPtr<TQ::Media::IPlayer> player = media.CreatePlayer();
    player->Open(clip.Get());
    return player;
  }

  static inline TQ::Testing::CTempFolder* s_folder = nullptr;
  static inline std::string s_clip;
  static inline bool s_made = false;
  TQ::Media::CMedia media;
  std::unique_ptr<CUiHost> ui;
  // Borrowed from the host, which ends the control's life. A test that resets ui early must clear
  // this first, or TearDown would use a pointer to a destroyed control.
  PDFOrvaneControl* control = nullptr;
  Platform::CRuntimePtr<Viewer::ViewableDocument> document;
};

TEST_F(EditorAndPlayer, TheEditorFaceReadsAndMovesTheFieldsCaretAndSelection) {
  Open();
  Platform::CRuntimePtr<Viewer::RichTextEditor> editor = OpenName();
  ASSERT_TRUE(editor) << "the click opened the field's editor";
  EXPECT_EQ(editor->GetText(), Platform::HString(u"ab"));
  EXPECT_EQ(editor->GetTextLength(), 2);
  EXPECT_FALSE(editor->IsReadOnly());
  EXPECT_FALSE(editor->GetRichText()) << "a plain field holds no rich text";
  EXPECT_FALSE(editor->GetDynNote()) << "a field is no live note";
  Platform::CRuntimePtr<PDF::IAnnot> annot = editor->GetAnnot();
  EXPECT_TRUE(annot) << "the field's widget";
  annot = nullptr;
  editor->SetEditorFlag(true);
  EXPECT_TRUE(editor->GetEditorFlag());
  editor->SetEditorFlag(false);
  EXPECT_FALSE(editor->GetEditorFlag());

  // One call and the state expected after it; a result of 0 means that the call was accepted. The
  // two selection fields are checked after refusals too, to show that a refused call changes
  // nothing.
  struct Case {
    int32_t start, end;
    HResult result;
    int32_t selStart, selEnd;
  };
  // Select(start, end); SetCaret(start) when end is INT32_MIN.
  constexpr int32_t kCaret = std::numeric_limits<int32_t>::min();
  // The rows share one editor and run in order, so each refused row expects the selection of the
  // row before it: (2, 1) is refused and leaves 1, 1 from the (-1, -1) row. The text has two
  // characters, so position 2, just after the last, is accepted and 3 is not. Moving a row changes
  // what its neighbours must expect.
  const Case cases[] = {
      {0, 2, 0, 0, 2},
      {1, 1, 0, 1, 1},
      {-1, -1, 0, 1, 1},  // nothing selected, at the caret
      {2, 1, kOutOfRange, 1, 1},
      {0, 3, kOutOfRange, 1, 1},
      {-1, 1, kOutOfRange, 1, 1},
      {2, kCaret, 0, 2, 2},
      {0, kCaret, 0, 0, 0},
      {3, kCaret, kOutOfRange, 0, 0},
      {-1, kCaret, kOutOfRange, 0, 0},
      {std::numeric_limits<int32_t>::max(), kCaret, kOutOfRange, 0, 0},
      {0, std::numeric_limits<int32_t>::max(), kOutOfRange, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end));
    EXPECT_EQ(ResultOf([&] {
                if (c.end == kCaret) {
                  editor->SetCaret(c.start);
                } else {
                  editor->Select(c.start, c.end);
                }
              }),
              c.result);
    EXPECT_EQ(editor->GetSelectionStart(), c.selStart);
    EXPECT_EQ(editor->GetSelectionEnd(), c.selEnd);
    // The caret is compared only after an accepted SetCaret, because a refused one leaves it where
    // an earlier row put it.
    if (c.end == kCaret && c.result == 0) EXPECT_EQ(editor->GetCaret(), c.start);
  }
}

TEST_F(EditorAndPlayer, AnEditorFaceIsClosedOnceTheViewerClosedItsEditorOrTheControlWent) {
  Open();
  Platform::CRuntimePtr<Viewer::RichTextEditor> editor = OpenName();
  ASSERT_TRUE(editor);
  // A click outside the field closes its editor.
  Click(500, 60);
  // Confirms that the viewer really closed the editor, so that the refusals below come from the
  // closing. The old face is still held here, and the later click that opens the field again gets
  // a face of its own.
  ASSERT_FALSE(control->GetViewport()->GetActiveEditor());
  EXPECT_EQ(ResultOf([&] { editor->GetText(); }), Platform::kObjectClosed);
  EXPECT_EQ(ResultOf([&] { editor->SetCaret(0); }), Platform::kObjectClosed);

  Platform::CRuntimePtr<Viewer::RichTextEditor> reopened = OpenName();
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->GetTextLength(), 2) << "a face made for the new editor works";
  control->SetDocument(nullptr);
  ui->Pump();
  EXPECT_EQ(ResultOf([&] { reopened->GetCaret(); }), Platform::kObjectClosed);

  control->SetDocument(document.Get());
  ui->Pump();
  Platform::CRuntimePtr<Viewer::RichTextEditor> last = OpenName();
  ASSERT_TRUE(last);
  // The last case destroys the control while a face is still held. The face must then answer with
  // the closed error instead of reaching an engine editor that has gone.
  control = nullptr;
  ui.reset();
  EXPECT_EQ(ResultOf([&] { last->Select(0, 1); }), Platform::kObjectClosed);
  EXPECT_EQ(ResultOf([&] { last->GetAnnot(); }), Platform::kObjectClosed);
  EXPECT_FALSE(Viewer::RichTextEditor::Create(nullptr, nullptr));
}

// The application's route to the editor: the text-editor event of the field it opened hands out
// an editor object that reads the field and closes with the editor.
TEST_F(EditorAndPlayer, TheTextEditorEventHandsTheApplicationTheOpenedEditor) {
  Open();
  auto events = Platform::RtCast<Viewer::PDFOrvaneControlEvents>(control->GetEvents().Get());
  ASSERT_TRUE(events);
  std::vector<Platform::CRuntimePtr<Viewer::RichTextEditor>> handed;
  events->AddETextEditorEvent([&](Viewer::ViewerEvent_TextEditor* args) {
    Platform::CRuntimePtr<Platform::IRuntimeObject> editor = args->GetEditor();
    // The editor arrives as a plain runtime object, which may be empty, so only those that cast to
    // the editor class are kept. The list allows for several events, and the test reads the last
    // entry.
    if (auto* face = Platform::RtCast<Viewer::RichTextEditor>(editor.Get())) handed.emplace_back(face);
  });
  // The face returned here is dropped at once. The one handed out by the event must go on working
  // without it.
  ASSERT_TRUE(OpenName());
  ASSERT_FALSE(handed.empty()) << "opening the field raised a text-editor event naming its editor";
  EXPECT_EQ(handed.back()->GetText(), Platform::HString(u"ab"));
  Click(500, 60);
  EXPECT_EQ(ResultOf([&] { handed.back()->GetText(); }), Platform::kObjectClosed);
  handed.clear();
}

TEST_F(EditorAndPlayer, EveryPlayerMemberForwardsToTheViewersActivePlayer) {
  ASSERT_TRUE(s_made) << "ffmpeg made the clip";
  Open();
  Platform::CRuntimePtr<Viewer::MediaPlayer> slot = Viewer::MediaPlayer::Create(Engine());
  EXPECT_FALSE(slot->GetPlayer()) << "no player is active";
  auto recorder = MakeRef<CRecordingPlayer>(ClipPlayer());
  const tq_rect rect{100, 100, 200, 150};
  ASSERT_TRUE(Engine()->ActivateMedia(recorder.Get(), 0, &rect));
  // The slot made before the activation stands for the player the viewer let go of.
  EXPECT_EQ(ResultOf([&] { slot->GetPlayer(); }), Platform::kObjectClosed);
  slot = Viewer::MediaPlayer::Create(Engine());
  Platform::CRuntimePtr<Media::Player> player = slot->GetPlayer();
  ASSERT_TRUE(player);
  ASSERT_EQ(player->GetImplementation()->GetEngine(), recorder.Get());
  // The first player is still held during the comparison, so the second cannot be given the same
  // address by reuse of freed memory.
  EXPECT_NE(slot->GetPlayer().Get(), player.Get()) << "a new object on every hand-out";

  // The text is the exact log entry the call must leave in the recorder. The function makes the
  // call and checks the value that comes back.
  struct Case {
    const char* call;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"GetState", [&] { EXPECT_EQ(player->GetState(), 3); }},
      {"GetPosition", [&] { EXPECT_EQ(player->GetPosition(), 1250.5); }},
      {"GetVolume", [&] { EXPECT_EQ(player->GetVolume(), 0.25); }},
      {"SetVolume 0.750000", [&] { player->PutVolume(0.75); }},
      {"IsMuted", [&] { EXPECT_TRUE(player->GetMuted()); }},
      {"SetMuted 1", [&] { player->PutMuted(true); }},
      {"IsFullWindow", [&] { EXPECT_TRUE(player->GetFullWindow()); }},
      {"SetFullWindow 0", [&] { player->PutFullWindow(false); }},
      {"Play 250", [&] { EXPECT_TRUE(player->Play(250)); }},
      {"Pause", [&] { EXPECT_FALSE(player->Pause()); }},
      {"Stop", [&] { EXPECT_TRUE(player->Stop()); }},
      {"Seek 4500.000000", [&] { EXPECT_TRUE(player->Seek(4500)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    recorder->calls.clear();
    c.run();
    // Comparing the whole list, cleared before each row, rejects extra engine calls as well as
    // absent or wrongly converted ones.
    EXPECT_EQ(recorder->calls, std::vector<std::string>{c.call});
  }
  // Numbers the engine player cannot take stop at the boundary.
  recorder->calls.clear();
  // Finite, although enormous. It is accepted further down, which shows that the limit for Seek
  // lies at finiteness and not at size.
  const double kHuge = 1e308;
  for (double bad :
       {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(ResultOf([&] { player->Seek(bad); }), kInvalidParam);
    EXPECT_EQ(ResultOf([&] { player->PutVolume(bad); }), kInvalidParam);
  }
  // The engine's Play takes an unsigned tick, so a -1 let through would turn into 4294967295.
  EXPECT_EQ(ResultOf([&] { player->Play(-1); }), kInvalidParam);
  EXPECT_EQ(recorder->calls, std::vector<std::string>{});
  EXPECT_TRUE(player->Seek(kHuge));

  // The viewer lets go of the player: the slot face closes, the public player (which counts its
  // engine player) keeps working.
  ASSERT_TRUE(Engine()->ActivateMedia(nullptr, -1, nullptr));
  EXPECT_EQ(ResultOf([&] { slot->GetPlayer(); }), Platform::kObjectClosed);
  EXPECT_EQ(player->GetState(), 3);
  Platform::CRuntimePtr<Viewer::MediaPlayer> after = Viewer::MediaPlayer::Create(Engine());
  EXPECT_FALSE(after->GetPlayer());
  control = nullptr;
  ui.reset();
  // This face was made while no player was active and so answered with an empty player until now.
  // Once the control is gone it raises the closed error instead, so "no player" and "closed" stay
  // distinct.
  EXPECT_EQ(ResultOf([&] { after->GetPlayer(); }), Platform::kObjectClosed);
  EXPECT_FALSE(Viewer::MediaPlayer::Create(nullptr));
}

TEST_F(EditorAndPlayer, TheMediaPlayerOfAClipReportsFfprobesDuration) {
  ASSERT_TRUE(s_made) << "ffmpeg made the clip";
  // The probe reports seconds and the player milliseconds, so a probed 10.0 becomes 10000.
  const double probed = std::atof(TQ::Testing::Probe(s_clip, "format=duration").at(0).c_str()) * 1000.0;
  Open();
  ISmartPtr<TQ::Media::IPlayer> engine = ClipPlayer();
  ASSERT_TRUE(ISmartPtr<TQ::Media::IClipStream>::Adopt(engine->GetClip()));
  const tq_rect rect{72, 72, 64, 48};
  ASSERT_TRUE(Engine()->ActivateMedia(engine.Get(), 0, &rect));
  // The slot face is a temporary that ends with this statement, and the player obtained from it
  // must work without it.
  Platform::CRuntimePtr<Media::Player> player = Viewer::MediaPlayer::Create(Engine())->GetPlayer();
  ASSERT_TRUE(player);
  // GetClip hands out a plain pointer together with a reference to it. Adopt takes that reference
  // over without adding another, so the clip is released when this variable goes.
  auto clip = ISmartPtr<TQ::Media::IClipStream>::Adopt(player->GetImplementation()->GetEngine()->GetClip());
  // The 40 ms allowed is less than one frame of this clip, which lasts 100 ms: for a probed 10000
  // the accepted range is 9960 to 10040.
  EXPECT_NEAR(clip->GetDuration(), probed, 40.0);
  // Past the end the engine player stops at the clip's end; the viewer gave its session no media
  // element yet, so nothing can seek.
  EXPECT_FALSE(player->Seek(1e9));
  player = nullptr;
  Engine()->ActivateMedia(nullptr, -1, nullptr);
}

}  // namespace
}  // namespace TQ::UWP::Testing
