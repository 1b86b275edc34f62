/*
 * Checks how the viewer's configuration corrects what it is given: numbers are brought into range,
 * annotation masks are adjusted to each other, and a null font name is refused. Each test, and
 * each case of a table, starts from a fresh CViewerConfig, so the expected values also depend on
 * its defaults. The PDF and XPS settings are reached through interfaces that the configuration
 * hands out.
 */
#include "engine/viewer/viewer_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/viewer/viewer_event.h"
#include "tests/common/engine_error.h"

namespace TQ::Viewer {
namespace {

using TQ::Testing::ErrorOf;

// Resolution 33 and scroll step 5 pass unchanged, which shows that 32 and 4 are lower bounds and
// not steps to round to.
TEST(ViewerConfig, SettersBringValuesIntoRange) {
  struct Case {
    const char* name;
    std::function<void(CViewerConfig&)> set;
    std::function<uint32_t(CViewerConfig&)> get;
    uint32_t expected;
  };
  const std::vector<Case> cases = {
      {"resolution 20", [](CViewerConfig& c) { c.SetResolution(20); },
       [](CViewerConfig& c) { return c.GetResolution(); }, 32},
      {"resolution 33", [](CViewerConfig& c) { c.SetResolution(33); },
       [](CViewerConfig& c) { return c.GetResolution(); }, 33},
      {"cache 5000", [](CViewerConfig& c) { c.SetCacheSize(5000); },
       [](CViewerConfig& c) { return c.GetCacheSize(); }, 1024},
      {"gap above the margins", [](CViewerConfig& c) { c.SetPageGap(10); },
       [](CViewerConfig& c) { return c.GetPageGap(); }, 7},
      {"gap 0", [](CViewerConfig& c) { c.SetPageGap(0); }, [](CViewerConfig& c) { return c.GetPageGap(); },
       1},
      {"margin below the gap",
       [](CViewerConfig& c) {
         // The gap comes first because it sets the floor for the margin: with a gap of 5, a margin
         // of 0 is raised to 5.
         c.SetPageGap(5);
         c.SetMarginV(0);
       },
       [](CViewerConfig& c) { return c.GetMarginV(); }, 5},
      {"scroll step 3", [](CViewerConfig& c) { c.SetScrollStep(3); },
       [](CViewerConfig& c) { return c.GetScrollStep(); }, 4},
      {"scroll step 5", [](CViewerConfig& c) { c.SetScrollStep(5); },
       [](CViewerConfig& c) { return c.GetScrollStep(); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CViewerConfig config;
    c.set(config);
    EXPECT_EQ(c.get(config), c.expected);
  }
}

TEST(ViewerConfig, ThumbnailViewTurnsEditingOffForGood) {
  CViewerConfig config;
  IViewerConfigPDF* pdf = config.GetPDFConfig();
  // Both are turned on first, so that the zeros below come from the change of view mode and not
  // from the defaults.
  pdf->SetEditMode(3);
  pdf->SetWidgetSwitch(true);
  config.SetViewMode(2);
  EXPECT_FALSE(config.GetFollowLinks());
  EXPECT_EQ(pdf->GetEditMode(), 0);
  EXPECT_FALSE(pdf->GetWidgetSwitch());
  // Nothing reacts to the pointer any more; what is drawn stays.
  EXPECT_EQ(pdf->GetSelectableAnnots(), 0u);
  EXPECT_EQ(pdf->GetInteractiveAnnots(), 0u);
  EXPECT_EQ(pdf->GetShownAnnots(), 0x0FFFFFFFu);
  // Leaving mode 2 does not bring back what it turned off.
  config.SetViewMode(1);
  EXPECT_FALSE(config.GetFollowLinks());
}

TEST(ViewerConfig, NotifyChangedReachesTheSink) {
  struct CSink final : IViewerEvents {
    bool OnEvent(IViewerEvent* e) override {
      codes.push_back(e->GetType());
      return true;
    }
    std::vector<uint32_t> codes;
  } sink;
  // Declared after the sink it points to, so it is destroyed first.
  CViewerConfig config;
  config.NotifyChanged();  // no sink: nothing to reach
  config.SetEventSink(&sink);
  config.NotifyChanged();
  // Two calls but one code: the call made before the sink was set is not delivered later.
  EXPECT_EQ(sink.codes, std::vector<uint32_t>{viewer_event_config_changed});
}

// Selectable kinds are a subset of the interactive ones, and those of the shown ones. A fresh
// configuration has 0x0FFFFFFF shown, 3 interactive and 1 selectable. Making 0x10 selectable
// therefore widens interactive to 0x13, and a shown mask of 0 is raised to 3.
TEST(ViewerConfigPDF, KindSetsStayNested) {
  struct Case {
    const char* name;
    std::function<void(IViewerConfigPDF*)> change;
    uint32_t shown, interactive, selectable;
  };
  const std::vector<Case> cases = {
      {"selectable Square", [](IViewerConfigPDF* p) { p->SetSelectableAnnots(0x10); }, 0x0FFFFFFF, 0x13,
       0x10},
      {"shown none keeps the interactive kinds", [](IViewerConfigPDF* p) { p->SetShownAnnots(0); }, 3, 3, 1},
      {"Popup is never interactive", [](IViewerConfigPDF* p) { p->SetInteractiveAnnots(0x8000); }, 0x0FFFFFFF,
       1, 1},
      {"widget switch adds Widget", [](IViewerConfigPDF* p) { p->SetWidgetSwitch(true); }, 0x0FFFFFFF,
       0x100003, 0x100001},
      {"switching off keeps the bit",
       [](IViewerConfigPDF* p) {
         // Switching on adds 0x100000 to both masks, and switching off does not take it out of the
         // interactive one. It only lets SetSelectableAnnots(1) remove it from the selectable
         // kinds.
         p->SetWidgetSwitch(true);
         p->SetWidgetSwitch(false);
         p->SetSelectableAnnots(1);
       },
       0x0FFFFFFF, 0x100003, 1},
      {"with the switch on Widget stays selectable",
       [](IViewerConfigPDF* p) {
         p->SetWidgetSwitch(true);
         // Asks for no kinds at all, but 0x100000 is kept while the switch is on.
         p->SetSelectableAnnots(0);
       },
       0x0FFFFFFF, 0x100003, 0x100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CViewerConfig config;
    IViewerConfigPDF* pdf = config.GetPDFConfig();
    c.change(pdf);
    EXPECT_EQ(pdf->GetShownAnnots(), c.shown);
    EXPECT_EQ(pdf->GetInteractiveAnnots(), c.interactive);
    EXPECT_EQ(pdf->GetSelectableAnnots(), c.selectable);
  }
}

TEST(ViewerConfigPDF, FontNameIsCopiedAndNullRefused) {
  CViewerConfig config;
  IViewerConfigPDF* pdf = config.GetPDFConfig();
  EXPECT_EQ(std::u16string(pdf->GetFontName()), u"Arial");
  char16_t name[] = u"Dejavu";
  pdf->SetFontName(name);
  // Changes the caller's buffer after the call; the stored name must not follow.
  name[0] = u'X';
  EXPECT_EQ(std::u16string(pdf->GetFontName()), u"Dejavu");
  EXPECT_EQ(ErrorOf([&] { pdf->SetFontName(nullptr); }), ErrorInvalidUse);
  // The refused call leaves the earlier name in place.
  EXPECT_EQ(std::u16string(pdf->GetFontName()), u"Dejavu");
  // The XPS mask comes back with all 32 bits as given.
  config.GetXPSConfig()->SetShownAnnots(0xFFFFFFFF);
  EXPECT_EQ(config.GetXPSConfig()->GetShownAnnots(), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace TQ::Viewer
