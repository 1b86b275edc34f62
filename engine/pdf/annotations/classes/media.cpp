/*
 * Presents sound, movie and screen annotations as thin views of an annotation dictionary: getters
 * read the entries afresh and setters write them back. Sounds map "Name" to a stock icon and pass
 * samples to the WAV helpers. Movies keep their details in a nested "Movie" dictionary that is
 * created on demand, with the play mode apart under "A". Screens find or make a rendition action
 * under "A" and draw their own picture from border, colour and icon.
 */
#include "engine/pdf/annotations/classes/media.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/media/pdf/media_rendition.h"
#include "engine/media/pdf/sound_stream.h"
#include "engine/pdf/annotations/annot_appearance.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/annotations/classes/stock_icon.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

constexpr int32_t kSpeaker = 1, kMic = 2;
constexpr int32_t kSpeakerIcon = 30, kMicIcon = 29;
// Screens wider or higher than this show the video picture, smaller ones the audio picture.
constexpr double kLargeScreen = 120;

// Kind 0 gives null, which lets the callers answer in their own way: SetIconAppearance throws,
// GetAppearanceDict returns null.
IStreamObject* SoundIcon(IDictionary* annot, int32_t kind) {
  if (kind != kSpeaker && kind != kMic) return nullptr;
  return StockIconOps::IconForm(annot, kind == kMic ? kMicIcon : kSpeakerIcon, false);
}

void WriteNumberIfChanged(IDictionary* dictionary, const char* key, int32_t value) {
  INumeric* stored = dictionary->GetNumeric(key);
  // An equal number leaves the dictionary alone. The comparison uses the real value, so a stored
  // 90.5 does not pass for 90 and is overwritten.
  if (stored && stored->GetReal() == value) return;
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateNumeric(value, true, false));
}

}  // namespace

ISmartPtr<ISoundStream> CSound::GetSound() { return ISmartPtr<ISoundStream>(GetOrCreateSound(Dict()).Get()); }

void CSound::ExportWave(IStream* stream) {
  // Tested before the sound is fetched, so a rejected call does not create a "Sound" entry as a
  // side effect.
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  ExportSoundAsWave(GetOrCreateSound(Dict()).Get(), stream);
}

void CSound::ImportWave(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  ImportWaveIntoSound(GetOrCreateSound(Dict()).Get(), stream);
}

int32_t CSound::GetIconKind() {
  IName* name = Dict()->GetName("Name");
  if (!name) return kSpeaker;
  if (name->GetValue() == "Speaker") return kSpeaker;
  if (name->GetValue() == "Mic") return kMic;
  // A custom name is not mistaken for the default speaker, and SoundIcon has no picture for it.
  return 0;
}

void CSound::SetIconKind(int32_t kind) {
  if (kind == 0) ThrowEngineError(ErrorInvalidParam);
  StockIconOps::SetName(Dict(), "Name", kind == kMic ? "Mic" : "Speaker");
}

ISmartPtr<IStr> CSound::GetIconName() { return StockIconOps::GetNameText(Dict(), "Name"); }
void CSound::SetIconName(const char16_t* name) { StockIconOps::SetNameText(Dict(), "Name", name); }

void CSound::SetIconAppearance() {
  IStreamObject* icon = SoundIcon(Dict(), GetIconKind());
  if (!icon) ThrowEngineError(ErrorInvalidUse);
  IObjectFactory* factory = Dict()->GetObjectFactory();
  IDictionary* ap = factory->CreateDictionary(nullptr, false);
  ap->Set("N", factory->CreateReference(icon));
  // Replaces the whole appearance dictionary, so any other states it held go with it.
  Dict()->Set("AP", ap);
  // The rectangle takes the size of the icon's box, so the picture is not scaled; without a box it
  // keeps its size.
  if (IArray* box = icon->GetArray("BBox")) {
    tq_rect rect;
    ArrayToRect(box, rect);
    SetAnnotRectSize(this, rect.width, rect.height);
  }
}

// Regenerating takes the icon for the current "Name" and, unlike SetIconAppearance, does not
// resize the rectangle. For a name without a stock icon it returns null before anything is stored.
IDictionary* CSound::GetAppearanceDict(bool regenerate) {
  if (!regenerate) return CAnnot::GetAppearanceDict(false);
  IStreamObject* icon = SoundIcon(Dict(), GetIconKind());
  if (!icon) return nullptr;
  return AnnotOps::StoreNormalAppearance(Dict(), AppearanceCache(), icon);
}

CMovie::CMovie(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindMovie) { Movie(); }

// A missing dictionary is created and attached, so callers need no null test; a getter can
// therefore also change the document if "Movie" was removed after construction.
IDictionary* CMovie::Movie() {
  IDictionary* movie = Dict()->GetDictionary("Movie");
  if (!movie) {
    movie = Dict()->GetObjectFactory()->CreateDictionary(nullptr, false);
    Dict()->Set("Movie", movie);
  }
  return movie;
}

void CMovie::SetTitle(const char16_t* text) {
  if (!text || !*text) {
    Dict()->Remove("T");
    return;
  }
  CAnnot::SetTitle(text);
}

int32_t CMovie::GetAspectWidth() {
  IArray* aspect = Movie()->GetArray("Aspect");
  // A short array or an entry that is not a number reads as 0, the same as no "Aspect" at all.
  INumeric* width = aspect && aspect->GetCount() > 0 ? aspect->GetNumericAt(0) : nullptr;
  return width ? width->GetInt() : 0;
}

int32_t CMovie::GetAspectHeight() {
  IArray* aspect = Movie()->GetArray("Aspect");
  INumeric* height = aspect && aspect->GetCount() > 1 ? aspect->GetNumericAt(1) : nullptr;
  return height ? height->GetInt() : 0;
}

void CMovie::SetAspectWidth(int32_t width) {
  IObjectFactory* factory = Dict()->GetObjectFactory();
  IArray* aspect = Movie()->GetArray("Aspect");
  if (!aspect) {
    aspect = factory->CreateArray(false);
    Movie()->Set("Aspect", aspect);
  }
  // Setting the width alone leaves a one-element array: 640 gives [640], and GetAspectHeight reads
  // 0 until SetAspectHeight adds the second number.
  if (aspect->GetCount() == 0) {
    aspect->Add(factory->CreateNumeric(width, true, false));
  } else {
    aspect->SetAt(0, factory->CreateNumeric(width, true, false));
  }
}

void CMovie::SetAspectHeight(int32_t height) {
  IObjectFactory* factory = Dict()->GetObjectFactory();
  IArray* aspect = Movie()->GetArray("Aspect");
  if (!aspect) {
    aspect = factory->CreateArray(false);
    Movie()->Set("Aspect", aspect);
  }
  // The height belongs in slot 1, so an empty array first gets 0 as its width: 480 gives [0 480].
  // Without this step the height would land in the width's slot.
  if (aspect->GetCount() == 0) aspect->Add(factory->CreateNumeric(0, true, false));
  if (aspect->GetCount() == 1) {
    aspect->Add(factory->CreateNumeric(height, true, false));
  } else {
    aspect->SetAt(1, factory->CreateNumeric(height, true, false));
  }
}

int32_t CMovie::GetRotate() {
  INumeric* rotate = Movie()->GetNumeric("Rotate");
  return rotate ? rotate->GetInt() : 0;
}

void CMovie::SetRotate(int32_t rotate) { WriteNumberIfChanged(Movie(), "Rotate", rotate); }

ISmartPtr<IFileRef> CMovie::GetFile() {
  ISmartPtr<CFileRef> file = ReadFileSpec(Movie(), "F");
  return file ? ISmartPtr<IFileRef>(file.Get()) : nullptr;
}

void CMovie::SetFile(IFileRef* file) {
  auto* object = dynamic_cast<CFileRef*>(file);
  IDictionary* spec = object ? object->GetDictionary() : nullptr;
  // A null file, another implementation of the interface and a file of another document all end
  // here. The document must match because a reference can only name an object of its own document.
  if (!spec || spec->GetDOM() != Dict()->GetDOM()) ThrowEngineError(ErrorInvalidParam);
  Movie()->Set("F", Dict()->GetObjectFactory()->CreateReference(spec));
}

ISmartPtr<IXOForm> CMovie::GetPoster(bool& flag) {
  // Cleared first, so that a form, a missing poster or one of another type does not leave the
  // caller's old value standing.
  flag = false;
  IObject* poster = Movie()->GetResolved(std::string_view("Poster"));
  if (!poster) return nullptr;
  if (poster->GetType() == ObjectBoolean) {
    flag = static_cast<IBoolean*>(poster)->GetValue();
    return nullptr;
  }
  if (poster->GetType() != ObjectStream) return nullptr;
  return ISmartPtr<IXOForm>(dynamic_cast<IXOForm*>(GetXObject(static_cast<IStreamObject*>(poster))));
}

void CMovie::SetPoster(IXOForm* poster, bool flag) {
  IObjectFactory* factory = Dict()->GetObjectFactory();
  IDictionary* stream = poster ? poster->GetDictionary() : nullptr;
  if (poster && (!stream || stream->GetDOM() != Dict()->GetDOM())) ThrowEngineError(ErrorInvalidParam);
  Movie()->Set("Poster", stream ? static_cast<IObject*>(factory->CreateReference(stream))
                                : factory->CreateBoolean(flag, true, false));
}

int32_t CMovie::GetPlayMode() {
  IDictionary* activation = Dict()->GetDictionary("A");
  IName* mode = activation ? activation->GetName("Mode") : nullptr;
  if (!mode) return 1;
  const std::string_view name = mode->GetValue();
  if (name == "Open") return 2;
  if (name == "Repeat") return 3;
  if (name == "Palindrome") return 4;
  return 1;
}

// A missing "A" is created, while an existing one keeps its other entries. Modes outside 2 to 4
// are written as "Once", which matches GetPlayMode reading unknown names as 1.
void CMovie::SetPlayMode(int32_t mode) {
  IObjectFactory* factory = Dict()->GetObjectFactory();
  IDictionary* activation = Dict()->GetDictionary("A");
  if (!activation) {
    activation = factory->CreateDictionary(nullptr, false);
    Dict()->Set("A", activation);
  }
  const char* name = mode == 2 ? "Open" : mode == 3 ? "Repeat" : mode == 4 ? "Palindrome" : "Once";
  StockIconOps::SetName(activation, "Mode", name);
}

void CScreen::SetTitle(const char16_t* text) {
  if (!text || !*text) {
    Dict()->Remove("T");
    return;
  }
  CAnnot::SetTitle(text);
}

ISmartPtr<CAnnotDesign> CScreen::CreateDesign() { return MakeRef<CAnnotDesign>(Dict()); }

ISmartPtr<IMediaRendition> CScreen::GetRendition() {
  IDictionary* action = Dict()->GetDictionary("A");
  if (!action || GetActionType(action) != ActionRendition) return nullptr;
  auto* rendition = dynamic_cast<IActionRendition*>(CreateActionObject(action, ActionRendition));
  return rendition ? rendition->GetRendition(false, false) : nullptr;
}

ISmartPtr<IRefObject> CScreen::GetRenditionAction(bool create) {
  IDictionary* action = Dict()->GetDictionary("A");
  if (!action || GetActionType(action) != ActionRendition) {
    // With `create`, an action of another type already under "A" is replaced by the new one.
    if (!create) return nullptr;
    IObjectFactory* factory = Dict()->GetObjectFactory();
    action = factory->CreateDictionary(nullptr, false);
    action->Set("S", factory->CreateName("Rendition", true, false));
    action->Set("AN", factory->CreateReference(Dict()));
    Dict()->Set("A", action);
  }
  return ISmartPtr<IRefObject>(CreateActionObject(action, ActionRendition));
}

void CScreen::UpdateAppearance() {
  if (IDictionary* ap = GetAppearanceDict(true)) Dict()->Set("AP", ap);
}

IStreamObject* CScreen::BuildAppearance() {
  // Trap networks share this class but have no picture of their own: they are drawn from what
  // they store, or not at all.
  if (AnnotSubtypeCode(Dict()) == AnnotKindTrapNet) return nullptr;
  tq_rect rect;
  if (!GetRect(rect)) return nullptr;
  rect.Normalize();
  ISmartPtr<CAnnotDesign> design = CreateDesign();
  // A negative width would push the insets below outward past the rectangle, so it counts as 0.
  const double w = std::max(0.0, design->GetBorderWidth());
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, Dict()->GetDOM());
  const ColorRecord* colour = GetColor();
  if (colour && colour->tag != ColorTagNone) {
    ColorRecord components{};
    ColorToComponentsFloat(components, colour);
    AppearanceSetLineWidth(builder, w);
    AppearanceSetStrokeColor(builder, components);
    if (design->GetBorderStyle() == BorderDashed) AppearanceSetDash(builder, design->GetDashPattern(), 0);
    // A stroke lies half on each side of its path, so the path moves in by half the width. For a
    // 100 by 50 rectangle at 0, 0 and width 4 it starts at 2, 2 with size 96 by 46, and the
    // border's outer edge meets the rectangle.
    AppearanceRect(builder, tq_rect(rect.x + w / 2, rect.y + w / 2, rect.width - w, rect.height - w));
    AppearancePaint(builder, PaintCloseStroke);
  }
  ISmartPtr<IRefObject> icon = design->GetIcon(IconNormal);
  // Without an icon of its own a screen shows the stock picture of its size.
  if (!icon) {
    // Exceeding the limit in one direction is enough: 121 by 10 gets the video picture, 120 by 120
    // the audio one.
    const bool large = rect.width > kLargeScreen || rect.height > kLargeScreen;
    icon = StockIconOps::StockImage(Dict(), large ? u"images/video-icon.png" : u"images/audio-icon.png");
  }
  if (icon) {
    // The picture starts inside the border, hence the full width on each side: 92 by 42 in the
    // example above.
    AppearanceDrawImage(builder, *design,
                        tq_rect(rect.x + w, rect.y + w, rect.width - 2 * w, rect.height - 2 * w), icon.Get(),
                        false);
  }
  tq_matrix matrix;
  const double cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
  // Moves the centre to the origin, rotates, and moves it back, so the picture turns in place
  // instead of swinging about the origin.
  matrix.Translate(-cx, -cy, true);
  matrix.Rotate(design->GetRotation(), true);
  matrix.Translate(cx, cy, true);
  return AppearanceBuilderFinish(builder, rect, &matrix);
}

}  // namespace PDF
}  // namespace TQ
