/*
 * Checks how one word of viewer flags and one layout number map to entries of the catalog. In the
 * word, the low four bits choose a panel, the six bits from 0x10 to 0x200 hold preferences, and
 * 0x400 means full screen. Defaults are expressed by missing entries, so the tests look at the raw
 * dictionaries as well as at the values read back.
 */
#include "engine/pdf/document/properties/viewer_options.h"

#include <gtest/gtest.h>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/save/save_options.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;

struct ViewerDoc {
  CDocTestDom dom;
  CCommonDocProps options;
  IDictionary* catalog;
  CDocProps* props;

  ViewerDoc() {
    catalog = dom.Dict({{"Type", dom.Name("Catalog")}});
    // The properties are reached through a trailer-like dictionary whose "Root" refers to the
    // catalog, so a test can edit the catalog and read the effect.
    props = new CDocProps(dom.Dict({{"Root", dom.Ref(catalog)}}), &options, nullptr, false);
  }
  IViewerOptions* Options() { return props->GetViewerOptions(); }
};

// An empty catalog reads as 0xE0, three preference bits that are set by default. In full screen
// "PageMode" is occupied, so the panel comes from "NonFullScreenPageMode": 0x400 + 0xE0 + 2 gives
// 0x4E2.
TEST(ViewerOptions, PageModesAreReadByTheirWholeNames) {
  struct Case {
    const char* mode;
    const char* nonFullScreen;
    uint32_t flags;
  } cases[] = {
      {nullptr, nullptr, 0xE0},
      {"UseOutlines", nullptr, 0xE1},
      {"UseThumbs", nullptr, 0xE2},
      {"UseOC", nullptr, 0xE4},
      {"UseAttachments", nullptr, 0xE8},
      {"UseNone", nullptr, 0xE0},
      // Names that share the first letters of known ones are no panel.
      {"UseOther", nullptr, 0xE0},
      {"UseOCX", nullptr, 0xE0},
      {"FullScreen", nullptr, 0x4E0},
      {"FullScreen", "UseThumbs", 0x4E2},
      {"FullScreen", "UseOutlines", 0x4E1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode ? c.mode : "none");
    ViewerDoc doc;
    if (c.mode) doc.catalog->GetEntries()->Set("PageMode", doc.dom.Name(c.mode));
    if (c.nonFullScreen) {
      doc.catalog->GetEntries()->Set(
          "ViewerPreferences", doc.dom.Dict({{"NonFullScreenPageMode", doc.dom.Name(c.nonFullScreen)}}));
    }
    EXPECT_EQ(doc.Options()->GetViewerFlags(), c.flags);
  }
}

// Writes 2 * 5 * 64 = 640 words to one document, so each write must also clear what the one before
// it left.
TEST(ViewerOptions, EveryFlagWordReadsBackEqual) {
  ViewerDoc doc;
  IViewerOptions* options = doc.Options();
  const uint32_t panels[] = {0, 1, 2, 4, 8};
  // From every state to every other state in turn, through the full-screen switch as well.
  for (uint32_t fullScreen : {0u, 0x400u}) {
    for (uint32_t panel : panels) {
      for (uint32_t preferences = 0; preferences < 64; ++preferences) {
        // The parts cannot overlap: 63 << 4 is 0x3F0, between the panel bits and 0x400.
        const uint32_t flags = fullScreen | panel | (preferences << 4);
        options->SetViewerFlags(flags);
        ASSERT_EQ(options->GetViewerFlags(), flags) << std::hex << flags;
      }
    }
  }
  options->SetViewerFlags(0x4E1);
  // Leaving full screen must carry the panel over into "PageMode".
  options->SetViewerFlags(0x0E1);
  EXPECT_EQ(doc.catalog->GetName("PageMode")->GetValue(), "UseOutlines");
  EXPECT_EQ(options->GetViewerFlags(), 0x0E1u);
}

TEST(ViewerOptions, FlagWritesTouchOnlyWhatChanged) {
  ViewerDoc doc;
  IViewerOptions* options = doc.Options();
  // This equals the default word, so no dictionary is created.
  options->SetViewerFlags(0xE0);
  EXPECT_EQ(doc.catalog->Get("ViewerPreferences"), nullptr);

  options->SetViewerFlags(0xE0 | 0x200);
  IDictionary* preferences = doc.catalog->GetDictionary("ViewerPreferences");
  ASSERT_NE(preferences, nullptr);
  EXPECT_TRUE(preferences->GetBoolean("CenterWindow")->GetValue());
  EXPECT_EQ(preferences->Get("FitWindow"), nullptr);
  EXPECT_EQ(preferences->Get("HideToolbar"), nullptr);

  // The tool bar bit 0x40 means shown, so clearing it writes a true "HideToolbar". Clearing 0x200
  // removes "CenterWindow" instead of storing false.
  options->SetViewerFlags(0x1A0);  // tool bar hidden, window fitted, not centred
  EXPECT_TRUE(preferences->GetBoolean("HideToolbar")->GetValue());
  EXPECT_TRUE(preferences->GetBoolean("FitWindow")->GetValue());
  EXPECT_EQ(preferences->Get("CenterWindow"), nullptr);

  // Back at the defaults, the emptied preferences dictionary is removed too.
  options->SetViewerFlags(0xE0);
  EXPECT_EQ(doc.catalog->Get("PageMode"), nullptr);
  EXPECT_EQ(doc.catalog->Get("ViewerPreferences"), nullptr);
}

TEST(ViewerOptions, PageLayoutsRoundTripAndUnknownNamesReadAsOneColumn) {
  ViewerDoc doc;
  IViewerOptions* options = doc.Options();
  EXPECT_EQ(options->GetPageLayout(), 2);
  for (int32_t layout = 1; layout <= 6; ++layout) {
    options->SetPageLayout(layout);
    EXPECT_EQ(options->GetPageLayout(), layout);
  }
  // The loop ended with layout 6.
  EXPECT_EQ(doc.catalog->GetName("PageLayout")->GetValue(), "TwoColumnRight");
  doc.catalog->GetEntries()->Set("PageLayout", doc.dom.Name("Triple"));
  EXPECT_EQ(options->GetPageLayout(), 2);
  // Zero removes the entry, after which the layout counts as unset.
  options->SetPageLayout(0);
  EXPECT_EQ(doc.catalog->Get("PageLayout"), nullptr);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
