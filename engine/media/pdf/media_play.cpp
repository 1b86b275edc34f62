/*
 * Reads and writes playback and display settings directly in PDF dictionaries, with defaults
 * standing in for missing or unusable entries. A caller starts from the play or screen parameters,
 * picks the must-honour or best-effort half and gets a wrapper over that sub-dictionary; screen
 * settings lead on to the floating window. Only the background colour and the title object are
 * kept in the wrappers, so other reads go back to the dictionary. The window type decides whether
 * a background or a floating window is available, so it has to be set first.
 */
#include "engine/media/pdf/media_play.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/media/pdf/media_entries.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

using namespace MediaEntries;

namespace {

bool HasName(IDictionary* dictionary, const char* key, const char* value) {
  const char* name = Name(dictionary, key);
  return name && std::strcmp(name, value) == 0;
}

const char* SettingsKey(bool bestEffort) { return bestEffort ? "BE" : "MH"; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Floating windows

void CMediaWindow::GetSize(double& width, double& height) {
  width = ArrayNumber(GetDictionary(), "D", 0);
  height = ArrayNumber(GetDictionary(), "D", 1);
}

void CMediaWindow::SetSize(double width, double height) {
  // The negated comparisons also reject NaN, for which > is false; isfinite then stops infinity.
  // Nothing has been written when this throws.
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
    ThrowEngineError(ErrorInvalidParam);
  SetPair(GetDictionary(), "D", width, height);
}

uint32_t CMediaWindow::GetRelativeTo() { return UInt(GetDictionary(), "RT", 0); }
void CMediaWindow::SetRelativeTo(uint32_t relativeTo) { SetInt(GetDictionary(), "RT", relativeTo); }
uint32_t CMediaWindow::GetPosition() { return UInt(GetDictionary(), "P", 4); }
void CMediaWindow::SetPosition(uint32_t position) { SetInt(GetDictionary(), "P", position); }
uint32_t CMediaWindow::GetOffscreen() { return UInt(GetDictionary(), "O", 1); }
void CMediaWindow::SetOffscreen(uint32_t offscreen) { SetInt(GetDictionary(), "O", offscreen); }

// A window with no entries reads as 0x3, since missing T and UC both count as true. UC is looked
// at only under a title bar, so T false hides a stored UC true.
uint32_t CMediaWindow::GetWindowFlags() {
  uint32_t flags = 0;
  if (Bool(GetDictionary(), "T", true)) {
    flags |= MediaWindowTitleBar;
    if (Bool(GetDictionary(), "UC", true)) flags |= MediaWindowUserClose;
  }
  const uint32_t resize = UInt(GetDictionary(), "R", 0);
  if (resize == 1) flags |= MediaWindowResizeAspect;
  if (resize == 2) flags |= MediaWindowResizeFree;
  return flags;
}

void CMediaWindow::SetWindowFlags(uint32_t flags) {
  const bool title = (flags & MediaWindowTitleBar) != 0;
  // A close button needs the title bar: flags of 0x2 alone leave both T and UC reading false.
  const bool close = title && (flags & MediaWindowUserClose) != 0;
  // Written only when the effective value changes, so 0x3 on an empty dictionary adds neither T
  // nor UC, just R 0.
  if (Bool(GetDictionary(), "T", true) != title) SetBool(GetDictionary(), "T", title);
  if (Bool(GetDictionary(), "UC", true) != close) SetBool(GetDictionary(), "UC", close);
  // The aspect flag wins when both resize flags are given: 0x30 stores 1, which GetWindowFlags
  // reads back as 0x10.
  const uint32_t resize = (flags & MediaWindowResizeAspect) ? 1 : (flags & MediaWindowResizeFree) ? 2 : 0;
  SetInt(GetDictionary(), "R", resize);
}

ISmartPtr<IMultiLangText> CMediaWindow::GetTitle() {
  // The title bar texts are kept where readers of floating window parameters look for them.
  if (!m_title) m_title = ISmartPtr<IMultiLangText>::Adopt(new CMultiLangText(GetDictionary(), "TT"));
  return m_title;
}

// ---------------------------------------------------------------------------------------------
// Screen settings

int32_t CMediaScreenSettings::GetWindowType() {
  const uint32_t type = UInt(GetDictionary(), "W", MediaWindowAnnotation);
  return type <= MediaWindowHidden ? static_cast<int32_t>(type) : MediaWindowAnnotation;
}

void CMediaScreenSettings::SetWindowType(int32_t type) {
  // The alpha of the cached colour depends on the type, so the cache can't outlive a type change.
  m_background.reset();
  SetInt(GetDictionary(), "W", static_cast<uint32_t>(type));
  // Entries the new type has no use for are dropped for good: going to hidden and back to floating
  // gives the default colour with alpha 1, not the old one.
  if (type == MediaWindowFullScreen || type == MediaWindowHidden) GetDictionary()->Remove("O");
  if (type == MediaWindowHidden) GetDictionary()->Remove("B");
}

// Built on first use and kept until SetWindowType or SetBackground drops it, so B or O changed
// directly in the dictionary goes unnoticed. The returned pointer refers into m_background.
const ColorRecord* CMediaScreenSettings::GetBackground() {
  const int32_t type = GetWindowType();
  if (type == MediaWindowHidden) return nullptr;
  if (!m_background) {
    ColorRecord color{};
    color.tag = ColorTagRGBAFloat;
    color.SetFloat(3, 1.0f);
    IArray* rgb = GetDictionary()->GetArray("B");
    // At most three components are taken, because a fourth would land on index 3, the alpha. A
    // shorter array leaves the rest at their initial value.
    const uint32_t count = rgb ? std::min<uint32_t>(rgb->GetCount(), 3) : 0;
    for (uint32_t i = 0; i < count; ++i)
      color.SetFloat(static_cast<int>(i), static_cast<float>(ArrayNumber(GetDictionary(), "B", i)));
    if (type != MediaWindowFullScreen) color.SetFloat(3, static_cast<float>(Real(GetDictionary(), "O", 1.0)));
    m_background = color;
  }
  return &*m_background;
}

void CMediaScreenSettings::SetBackground(const ColorRecord& color) {
  const int32_t type = GetWindowType();
  if (type == MediaWindowHidden) ThrowEngineError(ErrorInvalidParam);
  // Dropped rather than updated, so the next GetBackground shows what was stored: for a
  // full-screen window an alpha of 0.5 isn't written and reads back as 1.
  m_background.reset();
  ColorRecord rgba{};
  ColorToRGBAFloatClamped(color, rgba);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IArray* rgb = factory->CreateArray(false);
  for (int i = 0; i < 3; ++i) rgb->Add(factory->CreateNumeric(rgba.GetFloat(i), true, false));
  GetDictionary()->Set("B", rgb);
  if (type != MediaWindowFullScreen) SetReal(GetDictionary(), "O", rgba.GetFloat(3));
}

uint32_t CMediaScreenSettings::GetMonitor() {
  const uint32_t monitor = UInt(GetDictionary(), "M", 0);
  return monitor > 6 ? 7 : monitor;
}

void CMediaScreenSettings::SetMonitor(uint32_t monitor) {
  if (monitor > 6) ThrowEngineError(ErrorInvalidParam);
  SetInt(GetDictionary(), "M", monitor);
}

ISmartPtr<IMediaWindow> CMediaScreenSettings::GetFloatingWindow(bool create) {
  // A missing W reads as annotation, so a new settings dictionary needs
  // SetWindowType(MediaWindowFloating) before a window can be created in it.
  if (GetWindowType() != MediaWindowFloating) {
    if (create) return nullptr;
    ThrowEngineError(ErrorInvalidUse);
  }
  IDictionary* window = SubDictionary(GetDictionary(), "F", create, true);
  return ISmartPtr<IMediaWindow>(GetOrCreateDocObject<CMediaWindow>(window).Get());
}

// ---------------------------------------------------------------------------------------------
// Play settings

uint32_t CMediaPlaySettings::GetVolume() { return UInt(GetDictionary(), "V", 100); }
void CMediaPlaySettings::SetVolume(uint32_t volume) { SetInt(GetDictionary(), "V", volume); }
bool CMediaPlaySettings::GetShowControls() { return Bool(GetDictionary(), "C", false); }
void CMediaPlaySettings::SetShowControls(bool show) {
  if (show != GetShowControls()) SetBool(GetDictionary(), "C", show);
}

uint32_t CMediaPlaySettings::GetFitMode() {
  const uint32_t mode = UInt(GetDictionary(), "F", 5);
  return mode >= 1 && mode <= 4 ? mode : 5;
}
// Stored unchecked, though GetFitMode folds anything outside 1 to 4 into 5.
void CMediaPlaySettings::SetFitMode(uint32_t mode) { SetInt(GetDictionary(), "F", mode); }

bool CMediaPlaySettings::GetDurationForever() {
  return HasName(GetDictionary()->GetDictionary("D"), "S", "F");
}

void CMediaPlaySettings::SetDurationForever(bool forever) {
  // False only undoes forever: with a timed duration (S T) the values already agree, so the time
  // is kept. Leaving forever goes to I, even if an earlier T span is still there.
  if (forever == GetDurationForever()) return;
  SetName(SubDictionary(GetDictionary(), "D", true, false), "S", forever ? "F" : "I");
}

// Only S T carries a time. Forever also reads as 0 here, so GetDurationForever has to be asked to
// tell it from the intrinsic duration.
double CMediaPlaySettings::GetDuration() {
  IDictionary* duration = GetDictionary()->GetDictionary("D");
  if (!HasName(duration, "S", "T")) return 0;
  return Real(duration->GetDictionary("T"), "V", 0);
}

// 12.5 ends up as D with S T and an inner T holding S S and V 12.5. A duration of 0 is stored the
// same way but reads back like the intrinsic one.
void CMediaPlaySettings::SetDuration(double seconds) {
  if (!(seconds >= 0) || !std::isfinite(seconds)) ThrowEngineError(ErrorInvalidParam);
  IDictionary* duration = SubDictionary(GetDictionary(), "D", true, false);
  IDictionary* span = SubDictionary(duration, "T", true, false);
  SetReal(span, "V", seconds);
  if (!HasName(span, "S", "S")) SetName(span, "S", "S");
  if (!HasName(duration, "S", "T")) SetName(duration, "S", "T");
}

bool CMediaPlaySettings::GetAutoPlay() { return Bool(GetDictionary(), "A", true); }
void CMediaPlaySettings::SetAutoPlay(bool autoPlay) {
  // A missing A reads as true, so only turning auto play off adds the entry to a new dictionary.
  if (autoPlay != GetAutoPlay()) SetBool(GetDictionary(), "A", autoPlay);
}
uint32_t CMediaPlaySettings::GetRepeatCount() { return UInt(GetDictionary(), "RC", 1); }
void CMediaPlaySettings::SetRepeatCount(uint32_t count) { SetInt(GetDictionary(), "RC", count); }

// ---------------------------------------------------------------------------------------------
// Play and screen parameters

ISmartPtr<IMediaPlaySettings> CMediaPlay::GetSettings(bool bestEffort, bool create) {
  // A new MH or BE dictionary is stored by reference, while the duration's D and T are created in
  // place.
  IDictionary* settings = SubDictionary(GetDictionary(), SettingsKey(bestEffort), create, true);
  return ISmartPtr<IMediaPlaySettings>(GetOrCreateDocObject<CMediaPlaySettings>(settings).Get());
}

ISmartPtr<IMediaScreenSettings> CMediaScreen::GetSettings(bool bestEffort, bool create) {
  IDictionary* settings = SubDictionary(GetDictionary(), SettingsKey(bestEffort), create, true);
  return ISmartPtr<IMediaScreenSettings>(GetOrCreateDocObject<CMediaScreenSettings>(settings).Get());
}

}  // namespace PDF
}  // namespace TQ
