// The viewer options of the catalog object.

#include "engine/pdf/document/properties/viewer_options.h"

#include <string_view>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

constexpr uint32_t kKnownBits = 0x7FF;

// Ordered by layout code, with code n at index n - 1: TwoPageLeft is 3 and TwoColumnLeft is 4.
// GetPageLayout spells out the same codes by hand, so the two must change together.
constexpr std::string_view kLayouts[] = {"SinglePage",    "OneColumn",    "TwoPageLeft",
                                         "TwoColumnLeft", "TwoPageRight", "TwoColumnRight"};

// Names are compared whole: "UseOutlines" and "UseOC" share their first letters.
uint32_t PanelBitsOf(IName* mode) {
  if (!mode) return 0;
  const std::string_view name = mode->GetValue();
  if (name == "UseOutlines") return ViewerOutlines;
  if (name == "UseThumbs") return ViewerThumbs;
  if (name == "UseOC") return ViewerLayers;
  if (name == "UseAttachments") return ViewerAttachments;
  if (name == "FullScreen") return ViewerFullScreen;
  return 0;
}

// Only one name can be stored, so when several panel bits are set the first test wins: outlines
// together with thumbs gives "UseOutlines". The full-screen bit is not looked at here;
// SetViewerFlags deals with it.
const char* PanelName(uint32_t flags) {
  if (flags & ViewerOutlines) return "UseOutlines";
  if (flags & ViewerThumbs) return "UseThumbs";
  if (flags & ViewerLayers) return "UseOC";
  if (flags & ViewerAttachments) return "UseAttachments";
  return "UseNone";
}

bool IsTrue(IDictionary* dictionary, std::string_view key) {
  IBoolean* value = dictionary->GetBoolean(key);
  return value && value->GetValue();
}

// Writes the name only when it differs, so that an unchanged document stays unmodified.
void SetName(IDictionary* dictionary, std::string_view key, std::string_view name) {
  IName* current = dictionary->GetName(key);
  if (current && current->GetValue() == name) return;
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateName(name, true, false));
}

// False is stored as a missing key, which IsTrue also reads as false. The key is removed whatever
// kind of value it holds.
void SetTrue(IDictionary* dictionary, std::string_view key, bool value) {
  if (!value) {
    if (dictionary->Get(key)) dictionary->Remove(key);
    return;
  }
  if (IsTrue(dictionary, key)) return;
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateBoolean(true, true, false));
}

}  // namespace

IViewerOptions* CDocProps::GetViewerOptions() { return this; }

int32_t CDocProps::GetPageLayout() {
  IName* layout = GetCatalog()->GetName("PageLayout");
  // Code 2 answers for a missing or unrecognised entry as well as for OneColumn, so it does not
  // show that the catalog holds a layout.
  if (!layout) return 2;
  const std::string_view name = layout->GetValue();
  // Classified by its letters, as viewers read misspelt layouts.
  if (name.size() <= 4) return 2;
  if (name[0] == 'S') return 1;
  if (name[0] == 'O') return 2;
  // The length test keeps the reads at index 7 and 9 in bounds; TwoPageLeft, the shortest of the
  // four names, has 11 characters. In TwoColumnRight index 3 is C and index 9 is R, which gives 6.
  if (name[0] == 'T' && name.size() > 10) {
    if (name[3] == 'C') return name[9] == 'R' ? 6 : 4;
    if (name[3] == 'P') return name[7] == 'R' ? 5 : 3;
  }
  return 2;
}

void CDocProps::SetPageLayout(int32_t layout) {
  IDictionary* catalog = GetCatalog();
  if (layout < 1 || layout > 6) {
    if (catalog->Get("PageLayout")) catalog->Remove("PageLayout");
    return;
  }
  SetName(catalog, "PageLayout", kLayouts[layout - 1]);
}

uint32_t CDocProps::GetViewerFlags() {
  IDictionary* catalog = GetCatalog();
  uint32_t flags = PanelBitsOf(catalog->GetName("PageMode"));
  IDictionary* preferences = catalog->GetDictionary("ViewerPreferences");
  if (!preferences) return flags | ViewerDefault;
  // Full screen takes the place of the panel name in "PageMode", so the panel has to come from the
  // preferences.
  if (flags == ViewerFullScreen)
    flags = PanelBitsOf(preferences->GetName("NonFullScreenPageMode")) | ViewerFullScreen;
  if (!IsTrue(preferences, "HideToolbar")) flags |= ViewerToolbar;
  if (!IsTrue(preferences, "HideMenubar")) flags |= ViewerMenubar;
  if (!IsTrue(preferences, "HideWindowUI")) flags |= ViewerWindowUI;
  if (IsTrue(preferences, "FitWindow")) flags |= ViewerFitWindow;
  if (IsTrue(preferences, "CenterWindow")) flags |= ViewerCenterWindow;
  if (IsTrue(preferences, "DisplayDocTitle")) flags |= ViewerDocTitle;
  return flags;
}

void CDocProps::SetViewerFlags(uint32_t flags) {
  // Bits outside the mask are dropped first, so a stray 0x800 alone cannot make the comparison
  // below fail and cause a write.
  flags &= kKnownBits;
  const uint32_t old = GetViewerFlags();
  if (old == flags) return;
  IDictionary* catalog = GetCatalog();
  // GetViewerFlags reports exactly this value when both entries are absent, so it is stored by
  // removing them, along with any other keys the preferences held.
  if (flags == ViewerDefault) {
    if (catalog->Get("PageMode")) catalog->Remove("PageMode");
    if (catalog->Get("ViewerPreferences")) catalog->Remove("ViewerPreferences");
    return;
  }
  IDictionary* preferences = catalog->GetDictionary("ViewerPreferences");
  if (!preferences) {
    preferences = catalog->GetObjectFactory()->CreateDictionary(nullptr, false);
    catalog->Set("ViewerPreferences", preferences);
  }
  const uint32_t changed = (old ^ flags) & 0xFFFF;
  if (flags & ViewerFullScreen) {
    if ((changed & ViewerFullScreen) || PanelBitsOf(catalog->GetName("PageMode")) != ViewerFullScreen)
      SetName(catalog, "PageMode", "FullScreen");
  } else {
    SetName(catalog, "PageMode", PanelName(flags));
  }
  // Full screen with thumbs stores "FullScreen" in "PageMode" and "UseThumbs" here, and
  // GetViewerFlags joins the two again. Outside full screen both entries get the same name.
  SetName(preferences, "NonFullScreenPageMode", PanelName(flags));

  struct Shown {
    uint32_t bit;
    const char* hideKey;
  };
  for (const Shown& shown : {Shown{ViewerToolbar, "HideToolbar"}, Shown{ViewerMenubar, "HideMenubar"},
                             Shown{ViewerWindowUI, "HideWindowUI"}}) {
    // The keys say "hide" while the bits say "shown", hence the inversion: clearing the toolbar
    // bit stores "HideToolbar" as true, and setting it removes the key.
    if (changed & shown.bit) SetTrue(preferences, shown.hideKey, !(flags & shown.bit));
  }
  // These keys have the same sense as their bits, so nothing is inverted, and hideKey merely
  // carries the key name. Unchanged bits leave their keys alone.
  for (const Shown& set : {Shown{ViewerFitWindow, "FitWindow"}, Shown{ViewerCenterWindow, "CenterWindow"},
                           Shown{ViewerDocTitle, "DisplayDocTitle"}}) {
    if (changed & set.bit) SetTrue(preferences, set.hideKey, (flags & set.bit) != 0);
  }
}

}  // namespace PDF
}  // namespace TQ
