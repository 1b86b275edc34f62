/*
 * Gives each kind of PDF action an object that reads and writes the entries of its action
 * dictionary. CreateActionObject is the way in: it returns the object already attached to a
 * dictionary, or picks a class by the type code, which GetActionType derives from the "S" name
 * when the caller has none. Most getters go back to the dictionary on each call, and many setters
 * skip the write when the effective value is unchanged. Two classes hold state of their own: the
 * reset action keeps its flags until Flush, and the layer state action caches its layer count.
 */
#include "engine/pdf/document/navigation/action_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/capped_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/media/pdf/media_rendition.h"
#include "engine/media/pdf/scene_3d.h"
#include "engine/media/pdf/sound_stream.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/files/emb_relationship.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/navigation/articles.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/page_transition.h"
#include "engine/pdf/document/parts/doc_parts.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/xhtml/url_parts.h"

namespace TQ {
namespace PDF {

namespace {

struct TypeName {
  uint32_t type;
  const char* name;
};
// Used in one direction: ActionTypeName turns a code into its name here, while GetActionType
// recognises names by a few of their letters. A new kind needs an entry here, a branch there and a
// case in CreateActionObject.
constexpr TypeName kTypeNames[] = {
    {ActionGoTo, "GoTo"},
    {ActionGoToR, "GoToR"},
    {ActionGoToE, "GoToE"},
    {ActionThread, "Thread"},
    {ActionURI, "URI"},
    {ActionLaunch, "Launch"},
    {ActionSound, "Sound"},
    {ActionMovie, "Movie"},
    {ActionHide, "Hide"},
    {ActionNamed, "Named"},
    {ActionSubmitForm, "SubmitForm"},
    {ActionResetForm, "ResetForm"},
    {ActionImportData, "ImportData"},
    {ActionJavaScript, "JavaScript"},
    {ActionSetOCGState, "SetOCGState"},
    {ActionRendition, "Rendition"},
    {ActionTrans, "Trans"},
    {ActionGoTo3DView, "GoTo3DView"},
    {ActionRichMedia, "RichMedia"},
    {ActionGoToDp, "GoToDp"},
};

ISmartPtr<IStr> Text(const WString& text) { return CRefString::CreateFromWide(text); }

ISmartPtr<IStr> StringText(IString* string) {
  return string ? Text(PdfTextToWide(string->GetValue())) : nullptr;
}

// Where no boolean is found the caller's `fallback` stands in, so it has to be the default of that
// key: false for "NewWindow", true for "H".
bool GetFlag(IDictionary* dictionary, const char* key, bool fallback) {
  IBoolean* value = dictionary->GetBoolean(key);
  return value ? value->GetValue() : fallback;
}

// Compares with the effective value, so setting the default on a missing key writes nothing. With
// "H" absent and a fallback of true, setting true leaves it absent and setting false writes it;
// setting true again then writes true and does not remove the key.
void SetFlag(IDictionary* dictionary, const char* key, bool value, bool fallback) {
  if (GetFlag(dictionary, key, fallback) == value) return;
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateBoolean(value, false, false));
}

// A dynamic_cast of null gives null, so a null object and an object without a dictionary both come
// back as null, and callers need one test for the two.
IDictionary* DictionaryOfObject(IRefObject* object) {
  auto* documentObject = dynamic_cast<IDocObject*>(object);
  return documentObject ? documentObject->GetDictionary() : nullptr;
}

ISmartPtr<IFileRef> GetFileEntry(IDictionary* action) {
  ISmartPtr<CFileRef> file = ReadFileSpec(action, "F");
  return file ? ISmartPtr<IFileRef>(static_cast<IPortfolioFile*>(file.Get())) : nullptr;
}

// Stores a reference to the file's own dictionary. A null file, or one without a dictionary, is
// ErrorInvalidParam; one of another document is ErrorInvalidUse. Both are tested before "F" is
// touched.
void SetFileEntry(IDictionary* action, IFileRef* file) {
  IDictionary* spec = DictionaryOfObject(file);
  if (!spec) ThrowEngineError(ErrorInvalidParam);
  // Two dictionaries belong to the same document when they share a factory. A reference means
  // something just inside its own document.
  if (spec->GetObjectFactory() != action->GetObjectFactory()) ThrowEngineError(ErrorInvalidUse);
  // "F" already leads to this dictionary, directly or by reference, so the action is not
  // rewritten.
  if (action->GetDictionary("F") == spec) return;
  // The object read from this action's string: the string stays as it is.
  IString* name = action->GetString("F");
  auto* object = dynamic_cast<CFileRef*>(file);
  if (name && object && object->StandsFor(action, "F", name->GetValue())) return;
  action->Set("F", action->GetObjectFactory()->CreateReference(spec));
}

// The dictionary of an annotation object, or null.
IDictionary* AnnotDictionary(IRefObject* annotation) {
  // The cast keeps out other document objects: they have a dictionary too, but it is not that of
  // an annotation.
  return dynamic_cast<IAnnot*>(annotation) ? DictionaryOfObject(annotation) : nullptr;
}

ISmartPtr<IRefObject> AnnotObject(IDictionary* dictionary, uint32_t kind) {
  IAnnot* annotation = CreateAnnotObject(dictionary, kind);
  return annotation ? ISmartPtr<IRefObject>(annotation) : nullptr;
}

// Percent-encodes the bytes of UTF-8 text outside 7-bit ASCII; the rest stays as it is.
AString EscapeNonAscii(const WString& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const AString utf8 = WideToUtf8(text);
  AString out;
  // The unsigned type matters: where plain char is signed, a byte such as 0xC3 would be negative
  // and would fail the test against 0x80.
  for (unsigned char c : utf8) {
    if (c >= 0x80) {
      out += '%';
      // High half first, then the low half. U+00E9 is C3 A9 in UTF-8 and becomes "%C3%A9". A '%'
      // in the text is ASCII and is copied, so text that is already escaped is not escaped twice.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The attachment tag and the kind code shared by every action class.
template <class I, uint32_t Type>
class CActionT : public CDocObjectT<I> {
 public:
  // One tag for all action kinds. CreateActionObject uses it to tell an attached action from
  // another object on the same dictionary; GetActionType then tells the kinds apart.
  static constexpr int32_t kKind = DocObjectAction;

  explicit CActionT(IDictionary* action) : CDocObjectT<I>(action) {}
  int32_t GetKindTag() const override { return kKind; }
  // Fixed by the class and not read from "S", so it does not follow a later change of that entry.
  uint32_t GetActionType() override { return Type; }

 protected:
  // `this->` is needed because the base class depends on a template parameter, and an unqualified
  // name would not be looked up there.
  IDictionary* Dict() const { return this->GetDictionary(); }
  IObjectFactory* Factory() const { return this->GetDictionary()->GetObjectFactory(); }
};

// GoTo and the kinds that extend it. Remote kinds name places in another document: their
// names are not looked up, and their destinations target pages by number.
template <class I, uint32_t Type, bool Remote>
class CActionGotoT : public CActionT<I, Type> {
 public:
  explicit CActionGotoT(IDictionary* action) : CActionT<I, Type>(action) {}

  // Answers for the two named forms of "D", a string or a name object. An explicit destination is
  // an array; it gives null here and is read through GetDest.
  ISmartPtr<IStr> GetNamedDest() override {
    IObject* dest = this->Dict()->GetResolved("D");
    if (!dest) return nullptr;
    if (dest->GetType() == ObjectString) return StringText(static_cast<IString*>(dest));
    if (dest->GetType() == ObjectName)
      return Text(CNamedDests::KeyText(static_cast<IName*>(dest)->GetValue(), true));
    return nullptr;
  }

  void SetNamedDest(const char16_t* name) override {
    if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
    IDictionary* action = this->Dict();
    // Returns before the lookup, so a remote action takes any name that is not empty and needs no
    // document collections.
    if (Remote) {
      action->Set("D", this->Factory()->CreateTextString(name, false));
      return;
    }
    IDOMService* dom = action->GetDOM();
    IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
    CNamedDests* dests = collections ? collections->GetNamedDests() : nullptr;
    bool fromDictionary = false;
    // A document without named destinations fails in the same way as an unknown name. "D" has not
    // been touched yet, so the old destination survives the error.
    if (!dests || !dests->Find(name, fromDictionary)) ThrowEngineError(ErrorInvalidParam);
    // The name is written with the bytes its key has in the document, so that it is found again
    // whatever encoding the key uses.
    const AString* key = dests->KeyOfName(name, fromDictionary);
    if (!key) ThrowEngineError(ErrorInvalidParam);
    const std::string_view bytes(key->data(), key->size());
    // The type of the object records where the name lives: a name object for one from the
    // dictionary, a string for the others. The cast gives both branches of the conditional the
    // common type IObject*.
    action->Set("D", fromDictionary ? static_cast<IObject*>(this->Factory()->CreateName(bytes, false, false))
                                    : this->Factory()->CreateString(bytes, false, false));
  }

  // Each call makes a new CDest over the array in "D". A named destination is no array and gives
  // null.
  ISmartPtr<CDest> GetDest() override {
    IArray* array = this->Dict()->GetArray("D");
    return array ? MakeRef<CDest>(array, this->Factory(), Remote) : nullptr;
  }

  // Puts an empty array into "D" in place of whatever was there, a name included. The caller fills
  // it through the returned object, which works on that same array.
  ISmartPtr<CDest> CreateDest() override {
    IArray* array = this->Factory()->CreateArray(false);
    ISmartPtr<CDest> dest = MakeRef<CDest>(array, this->Factory(), Remote);
    this->Dict()->Set("D", array);
    return dest;
  }
};

class CActionGoto final : public CActionGotoT<IActionGoTo, ActionGoTo, false> {
 public:
  using CActionGotoT::CActionGotoT;
};

// Adds the file and the window flag shared by the two kinds that lead into another document, and
// fixes the Remote parameter to true for them.
template <class I, uint32_t Type>
class CActionGotoRemoteT : public CActionGotoT<I, Type, true> {
 public:
  using CActionGotoT<I, Type, true>::CActionGotoT;

  ISmartPtr<IFileRef> GetFile() override { return GetFileEntry(this->Dict()); }
  void SetFile(IFileRef* file) override { SetFileEntry(this->Dict(), file); }
  bool GetNewWindow() override { return GetFlag(this->Dict(), "NewWindow", false); }
  void SetNewWindow(bool newWindow) override { SetFlag(this->Dict(), "NewWindow", newWindow, false); }
};

class CActionGotoRemote final : public CActionGotoRemoteT<IActionGoToRemote, ActionGoToR> {
 public:
  using CActionGotoRemoteT::CActionGotoRemoteT;
};

class CActionGotoEmbedded final : public CActionGotoRemoteT<IActionGoToEmbedded, ActionGoToE> {
 public:
  using CActionGotoRemoteT::CActionGotoRemoteT;

  // Only the first level: each target hands out the next, so a chain that loops is followed
  // one step at a time and never walked here.
  ISmartPtr<IRefObject> GetTarget(bool create) override {
    IDictionary* target = Dict()->GetDictionary("T");
    if (!target) {
      if (!create) return nullptr;
      target = Factory()->CreateDictionary(nullptr, false);
      // The new dictionary is stored while still empty, so asking with `create` changes the action
      // even if the caller then sets nothing on the target.
      Dict()->Set("T", target);
    }
    ISmartPtr<CEmbRelationship> relationship = GetOrCreateDocObject<CEmbRelationship>(target);
    return ISmartPtr<IRefObject>(relationship->AsRefObject());
  }
};

class CActionGotoThread final : public CActionT<IActionGoToThread, ActionThread> {
 public:
  using CActionT::CActionT;
  ISmartPtr<IFileRef> GetFile() override { return GetFileEntry(Dict()); }
  void SetFile(IFileRef* file) override { SetFileEntry(Dict(), file); }

  // "B" is either the bead dictionary or a position inside the thread that "D" names, so a number
  // cannot be resolved without "D". An entry of another type, a position out of range or a thread
  // that is not found gives null and no error.
  ISmartPtr<IRefObject> GetBead() override {
    IObject* entry = Dict()->GetResolved("B");
    if (!entry) return nullptr;
    ISmartPtr<CArticlePage> bead;
    if (entry->GetType() == ObjectDictionary) {
      auto* dictionary = static_cast<IDictionary*>(entry);
      if (!IsOfType(dictionary, "Bead")) return nullptr;
      bead = GetOrCreateDocObject<CArticlePage>(dictionary);
    } else if (entry->GetType() == ObjectNumeric) {
      const int64_t index = WholeIndex(static_cast<INumeric*>(entry));
      ISmartPtr<CArticle> thread = FindThread();
      // The negative test comes first, so the cast to unsigned sees no -1. With three beads, 0 to
      // 2 pass and 3 gives null.
      if (index < 0 || !thread || static_cast<uint64_t>(index) >= thread->GetBeadCount()) return nullptr;
      bead = thread->GetBead(static_cast<uint32_t>(index));
    }
    return bead ? ISmartPtr<IRefObject>(bead->AsRefObject()) : nullptr;
  }

  void SetBead(IRefObject* object) override {
    auto* bead = dynamic_cast<CArticlePage*>(object);
    if (!bead) ThrowEngineError(ErrorInvalidParam);
    IDictionary* beadDictionary = bead->GetDictionary();
    // A reference into another document would name an object this file does not hold.
    if (beadDictionary->GetObjectFactory() != Factory()) ThrowEngineError(ErrorInvalidUse);
    Dict()->Set("B", Factory()->CreateReference(beadDictionary));
    ISmartPtr<CArticle> thread = bead->GetArticle();
    if (!thread) ThrowEngineError(ErrorInvalidParam);
    // "D" is rewritten together with "B", so that both entries name the same thread whatever "D"
    // held before.
    Dict()->Set("D", Factory()->CreateReference(thread->GetDictionary()));
  }

 private:
  // A dictionary that names another type is no bead or thread, and gets no object of one.
  static bool IsOfType(IDictionary* dictionary, const char* type) {
    // A missing "Type" is accepted; just a name that differs from the expected one rules the
    // dictionary out.
    IName* name = dictionary->GetName("Type");
    return !name || name->GetValue() == type;
  }

  // -1 for a number that is no index.
  static int64_t WholeIndex(INumeric* number) {
    const double value = number->GetReal();
    // 2.0 gives 2, while 2.5, -1, NaN and infinity give -1. The upper bound is the largest 32-bit
    // value, so callers can cast the result to uint32_t without loss.
    if (!std::isfinite(value) || value < 0 || value > 4294967295.0 || value != std::floor(value)) return -1;
    return static_cast<int64_t>(value);
  }

  // The thread "D" names: an index into the document's threads, a title (the last thread
  // with it), or the thread dictionary itself.
  ISmartPtr<CArticle> FindThread() {
    IObject* entry = Dict()->GetResolved("D");
    if (!entry) return nullptr;
    // This form needs nothing but the dictionary itself. The index and title forms below go
    // through the document's thread list and give null when there is none.
    if (entry->GetType() == ObjectDictionary) {
      auto* dictionary = static_cast<IDictionary*>(entry);
      return IsOfType(dictionary, "Thread") ? GetOrCreateDocObject<CArticle>(dictionary) : nullptr;
    }
    IDOMService* dom = Dict()->GetDOM();
    IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
    CArticles* threads = collections ? collections->GetArticles() : nullptr;
    if (!threads) return nullptr;
    if (entry->GetType() == ObjectNumeric) {
      const int64_t index = WholeIndex(static_cast<INumeric*>(entry));
      if (index < 0 || static_cast<uint64_t>(index) >= threads->GetCount()) return nullptr;
      return threads->GetAt(static_cast<uint32_t>(index));
    }
    if (entry->GetType() != ObjectString) return nullptr;
    const WString title = PdfTextToWide(static_cast<IString*>(entry)->GetValue());
    // Counts down so that the first match is the last thread with the title. With three threads i
    // is 2, 1, 0 in the body; with none the test fails at once, and the unsigned counter is not
    // used after it wraps.
    for (uint32_t i = threads->GetCount(); i-- > 0;) {
      ISmartPtr<CArticle> thread = threads->GetAt(i);
      ISmartPtr<IStr> name = thread->GetPropertyValue(u"Title");
      // A thread without a title is passed over. The comparison is on decoded text, so the two
      // strings may use different encodings.
      if (name && GetRefStringText(name.Get()) == title) return thread;
    }
    return nullptr;
  }
};

class CActionGotoURI final : public CActionT<IActionGoToURI, ActionURI> {
 public:
  using CActionT::CActionT;

  ISmartPtr<IStr> GetURI() override { return StringText(Dict()->GetString("URI")); }

  // Text with a scheme is stored in normalised form. Text without one, or of a form the parser
  // does not implement, is stored as given except that bytes outside ASCII are percent-encoded.
  void SetURI(const char16_t* uri) override {
    if (!uri || !*uri) ThrowEngineError(ErrorInvalidParam);
    const WString text(uri);
    AString bytes;
    bool parsed = false;
    try {
      const CUrlParts parts(text, nullptr);
      if (parts.HasScheme()) {
        bytes = WideToUtf8(parts.Normalized());
        parsed = true;
      }
    } catch (const CException& e) {
      // Just this code means that the parser does not handle the form, and the plain escape below
      // takes over. Other errors go on to the caller, with the stored "URI" unchanged.
      if (e.GetCode() != ErrorNotImplemented) throw;
    }
    if (!parsed) bytes = EscapeNonAscii(text);
    IString* stored = Dict()->GetString("URI");
    // Compares the final bytes, after normalising or escaping, so two spellings with the same
    // result do not cause a write.
    if (stored && stored->GetValue() == bytes) return;
    Dict()->Set("URI", Factory()->CreateString(std::string_view(bytes.data(), bytes.size()), false, false));
  }

  bool GetIsMap() override { return GetFlag(Dict(), "IsMap", false); }
  void SetIsMap(bool isMap) override { SetFlag(Dict(), "IsMap", isMap, false); }
};

class CActionGoto3DView final : public CActionT<IActionGoTo3DView, ActionGoTo3DView> {
 public:
  using CActionT::CActionT;
  ISmartPtr<IRefObject> GetTargetAnnot() override {
    IDictionary* annotation = Dict()->GetDictionary("TA");
    return annotation ? AnnotObject(annotation, AnnotKind3D) : nullptr;
  }
  // A null object, one that is no annotation and one from another document are all
  // ErrorInvalidParam here.
  void SetTargetAnnot(IRefObject* annotation) override {
    IDictionary* dictionary = AnnotDictionary(annotation);
    if (!dictionary || dictionary->GetObjectFactory() != Factory()) ThrowEngineError(ErrorInvalidParam);
    Dict()->Set("TA", Factory()->CreateReference(dictionary));
  }
  // V: a view, or an index or internal name of the target annotation's views; a name selects
  // relative to the current view and gives no view here.
  ISmartPtr<IRefObject> GetView() override {
    IObject* entry = Dict()->GetResolved("V");
    if (!entry) return nullptr;
    // The scene is taken from "TA" on each call, so after SetTargetAnnot the same index in "V" can
    // give a different view.
    ISmartPtr<C3DScene> scene = SceneOfArtwork(Dict()->GetDictionary("TA"));
    C3DView* view = ViewOfEntry(scene.Get(), entry);
    return view ? ISmartPtr<IRefObject>(view->AsRefObject()) : nullptr;
  }
  // Writes a reference to the view's dictionary and replaces a selector name, after which
  // GetViewSelector returns 0.
  void SetView(IRefObject* view) override {
    IDictionary* target = ViewDictionary(view);
    if (!target || target->GetObjectFactory() != Factory()) ThrowEngineError(ErrorInvalidParam);
    Dict()->Set("V", Factory()->CreateReference(target));
  }

  // Decides by the first letter alone: F is 1, N is 2, P is 3, L is 4. Any other letter gives 0,
  // and so does a "V" that is missing, empty or not a name. The test for an empty name has to come
  // before the letter is read.
  int32_t GetViewSelector() override {
    IName* view = Dict()->GetName("V");
    if (!view || view->GetValue().empty()) return 0;
    switch (view->GetValue()[0]) {
      case 'F':
        return 1;
      case 'N':
        return 2;
      case 'P':
        return 3;
      case 'L':
        return 4;
      default:
        return 0;
    }
  }

  void SetViewSelector(int32_t selector) override {
    if (selector == 0) ThrowEngineError(ErrorInvalidParam);
    static constexpr const char* kNames[] = {"D", "F", "N", "P", "L"};
    // 1 to 4 pick the names the getter maps back to the same numbers. Any other value that gets
    // this far writes "D", which reads back as 0.
    const char* name = selector >= 1 && selector <= 4 ? kNames[selector] : "D";
    Dict()->Set("V", Factory()->CreateName(name, false, false));
  }
};

class CActionGoToDocPart final : public CActionT<IActionGoToDocPart, ActionGoToDp> {
 public:
  using CActionT::CActionT;
  // The part object of "Dp" when it is a dictionary.
  ISmartPtr<IRefObject> GetDocPart() override {
    IDictionary* part = Dict()->GetDictionary("Dp");
    if (!part) return nullptr;
    ISmartPtr<CDocPart> object = GetDocPartObject(part);
    return ISmartPtr<IRefObject>(static_cast<IDocPart*>(object.Get()));
  }
  void SetDocPart(IRefObject* part) override {
    auto* object = dynamic_cast<CDocPart*>(part);
    if (!object) ThrowEngineError(ErrorInvalidParam);
    // Setting the part that is already there neither writes nor marks the object as modified.
    if (Dict()->GetDictionary("Dp") == object->GetDictionary()) return;
    Dict()->Set("Dp", Factory()->CreateReference(object->GetDictionary()));
    this->SetModified(true);
  }
};

class CActionNamed final : public CActionT<IActionNamed, ActionNamed> {
 public:
  using CActionT::CActionT;

  ISmartPtr<IStr> GetName() override {
    IName* name = Dict()->GetName("N");
    return name ? Text(Utf8ToWide(name->GetValue())) : nullptr;
  }

  // The name is stored as UTF-8 and compared as bytes, so setting the name already there leaves
  // the action unchanged. Null and empty names are refused.
  void SetName(const char16_t* name) override {
    if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
    const AString bytes = WideToUtf8(WString(name));
    IName* stored = Dict()->GetName("N");
    if (stored && stored->GetValue() == bytes) return;
    Dict()->Set("N", Factory()->CreateName(std::string_view(bytes.data(), bytes.size()), false, false));
  }
};

class CActionLaunch final : public CActionT<IActionLaunch, ActionLaunch> {
 public:
  using CActionT::CActionT;

  ISmartPtr<IFileRef> GetFile() override { return GetFileEntry(Dict()); }
  void SetFile(IFileRef* file) override { SetFileEntry(Dict(), file); }
  bool GetNewWindow() override { return GetFlag(Dict(), "NewWindow", false); }
  void SetNewWindow(bool newWindow) override { SetFlag(Dict(), "NewWindow", newWindow, false); }

  // No "Win" dictionary gives null, but a "Win" without a string in "F" is ErrorInvalidFormat. The
  // directory and the parameters give null in both cases.
  ISmartPtr<IStr> GetWinFile() override {
    IDictionary* win = Dict()->GetDictionary("Win");
    if (!win) return nullptr;
    IString* file = win->GetString("F");
    if (!file) ThrowEngineError(ErrorInvalidFormat);
    return StringText(file);
  }
  void SetWinFile(const char16_t* file) override { SetWin("F", file); }
  ISmartPtr<IStr> GetWinDir() override { return GetWin("D"); }
  void SetWinDir(const char16_t* dir) override { SetWin("D", dir); }
  ISmartPtr<IStr> GetWinParams() override { return GetWin("P"); }
  void SetWinParams(const char16_t* params) override { SetWin("P", params); }

  bool GetWinPrint() override {
    IDictionary* win = Dict()->GetDictionary("Win");
    IString* operation = win ? win->GetString("O") : nullptr;
    // An exact match: another operation, or none, reads as false.
    return operation && operation->GetValue() == "print";
  }

  void SetWinPrint(bool print) override {
    IDictionary* win = GetOrCreateWin();
    // Compares the effective value, so turning printing off leaves a different operation in "O" as
    // it is; just "print" is removed.
    if (GetWinPrint() == print) return;
    if (print)
      win->Set("O", Factory()->CreateString("print", false, false));
    else
      win->Remove("O");
  }

 private:
  ISmartPtr<IStr> GetWin(const char* key) {
    IDictionary* win = Dict()->GetDictionary("Win");
    return win ? StringText(win->GetString(key)) : nullptr;
  }

  // "Win" is made when a setter first needs it. Getters look it up themselves, so that reading
  // does not change the action.
  IDictionary* GetOrCreateWin() {
    if (IDictionary* win = Dict()->GetDictionary("Win")) return win;
    IDictionary* win = Factory()->CreateDictionary(nullptr, false);
    Dict()->Set("Win", win);
    return win;
  }

  // Null and empty text are refused before "Win" is looked for, so a failed call does not leave a
  // new empty dictionary behind.
  void SetWin(const char* key, const char16_t* text) {
    if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
    IDictionary* win = GetOrCreateWin();
    IString* stored = win->GetString(key);
    // Compares decoded text and not bytes: a string with the same text in another encoding stays
    // as it is.
    if (stored && PdfTextToWide(stored->GetValue()) == text) return;
    win->Set(key, Factory()->CreateTextString(text, false));
  }
};

// ---- media, form, script and state actions ----

// Scripts beyond this size are no script a document is worth reading for; a stream that
// decodes further (a compression bomb) is refused at the limit instead of held whole.
constexpr uint64_t kMaxScriptBytes = uint64_t{64} << 20;

// The decoded bytes of a script stream, within the process's decode limit and the script limit.
std::string ScriptBytes(IStreamObject* stream) {
  // The lower of the two limits counts. With a decode limit of 100 MiB the script limit of 64 MiB
  // (67,108,864 bytes) decides; with one of 10 MiB the decode limit does.
  ISmartPtr<CCappedStream> capped =
      MakeRef<CCappedStream>(std::min(Filters::GetDecodeLimit(), kMaxScriptBytes));
  // A second reference to the same stream. The decoder may put another stream into `data`, and
  // `capped` still holds the limited one for the comparison below.
  ISmartPtr<IStream> data(capped.Get());
  stream->GetDecodedData(data, false);
  // A stream without filters hands out its own data instead.
  if (data.Get() != capped.Get()) {
    if (!data) return std::string();
    data->Rewind();
    // Drops whatever the limited stream may already hold, so that the result is the copied data
    // alone. Copying through it puts data without filters under the same limit.
    capped->SetSize(0);
    data->CopyTo(capped.Get(), data->GetSize());
  }
  return capped->TakeText();
}

class CActionPlaySound final : public CActionT<IActionPlaySound, ActionSound> {
 public:
  using CActionT::CActionT;

  ISmartPtr<ISoundStream> GetSound() override {
    return ISmartPtr<ISoundStream>(GetOrCreateSound(Dict()).Get());
  }

  // A missing volume and NaN both read as 1.0, and other values are brought into range: 3.5 gives
  // 1.0 and -2 gives -1.0. NaN needs its own test because std::clamp would hand it back unchanged.
  double GetVolume() override {
    INumeric* volume = Dict()->GetNumeric("Volume");
    const double value = volume ? volume->GetReal() : 1.0;
    return std::isnan(value) ? 1.0 : std::clamp(value, -1.0, 1.0);
  }
  void SetVolume(double volume) override {
    if (std::isnan(volume)) ThrowEngineError(ErrorInvalidParam);
    // Clamped before the comparison, so a request for 2.0 on an action without "Volume" counts as
    // 1.0 and writes nothing. Infinity is accepted and becomes the nearest bound; NaN is refused
    // above.
    volume = std::clamp(volume, -1.0, 1.0);
    if (GetVolume() == volume) return;
    Dict()->Set("Volume", Factory()->CreateNumeric(volume, false, false));
  }
  bool GetSynchronous() override { return GetFlag(Dict(), "Synchronous", false); }
  void SetSynchronous(bool value) override { SetFlag(Dict(), "Synchronous", value, false); }
  bool GetRepeat() override { return GetFlag(Dict(), "Repeat", false); }
  void SetRepeat(bool value) override { SetFlag(Dict(), "Repeat", value, false); }
  bool GetMix() override { return GetFlag(Dict(), "Mix", false); }
  void SetMix(bool value) override { SetFlag(Dict(), "Mix", value, false); }
};

class CActionPlayMovie final : public CActionT<IActionPlayMovie, ActionMovie> {
 public:
  using CActionT::CActionT;

  ISmartPtr<IRefObject> GetAnnotation() override {
    IDictionary* annotation = Dict()->GetDictionary("Annotation");
    // An annotation of another subtype gives null, so the caller gets either a movie annotation or
    // nothing.
    if (!annotation || AnnotSubtypeCode(annotation) != AnnotKindMovie) return nullptr;
    return AnnotObject(annotation, AnnotKindMovie);
  }

  void SetAnnotation(IRefObject* object) override {
    auto* annotation = dynamic_cast<IAnnot*>(object);
    IDictionary* dictionary = AnnotDictionary(object);
    if (!annotation || !dictionary || annotation->GetSubtype() != AnnotKindMovie)
      ThrowEngineError(ErrorInvalidParam);
    // A reference into another document would name an object this file does not hold.
    if (dictionary->GetObjectFactory() != Factory()) ThrowEngineError(ErrorInvalidUse);
    // "Annotation" already leads to this dictionary; writing a new reference would change the file
    // for nothing.
    if (Dict()->GetDictionary("Annotation") == dictionary) return;
    Dict()->Set("Annotation", Factory()->CreateReference(dictionary));
  }

  ISmartPtr<IStr> GetTitle() override { return StringText(Dict()->GetString("T")); }

  void SetTitle(const char16_t* title) override {
    // An empty or null title is a request to have none, so the entry is removed and no error is
    // raised.
    if (!title || !*title) {
      Dict()->Remove("T");
      return;
    }
    IString* stored = Dict()->GetString("T");
    if (stored && PdfTextToWide(stored->GetValue()) == title) return;
    Dict()->Set("T", Factory()->CreateTextString(title, false));
  }

  // Reads just the first letters. S and R settle the operation, but P starts both "Play" and
  // "Pause", so the second letter is needed too. Names shorter than two letters, unknown names and
  // a missing entry all read as play.
  int32_t GetOperation() override {
    IName* operation = Dict()->GetName("Operation");
    if (!operation || operation->GetValue().size() < 2) return MoviePlay;
    const AString& name = operation->GetValue();
    if (name[0] == 'S') return MovieStop;
    if (name[0] == 'R') return MovieResume;
    if (name[0] == 'P' && name[1] == 'a') return MoviePause;
    return MoviePlay;
  }

  void SetOperation(int32_t operation) override {
    // Any code outside stop to resume counts as play, which also keeps the index into kNames
    // within its four entries. The order of that table has to follow the operation codes.
    if (operation < MovieStop || operation > MovieResume) operation = MoviePlay;
    // A missing "Operation" reads as play, so setting play on a new action writes nothing.
    if (GetOperation() == operation) return;
    static constexpr const char* kNames[] = {"Play", "Stop", "Pause", "Resume"};
    Dict()->Set("Operation", Factory()->CreateName(kNames[operation], false, false));
  }
};

class CActionHideAnnot final : public CActionT<IActionHide, ActionHide> {
 public:
  using CActionT::CActionT;

  // Hiding is the default: an action without "H" hides its targets, and SetHide uses the same
  // default.
  bool GetHide() override { return GetFlag(Dict(), "H", true); }
  void SetHide(bool hide) override { SetFlag(Dict(), "H", hide, true); }

  // "T" holds either one target directly or an array of them. Elements are counted whatever their
  // type, so an index can be valid and still give null from both GetTargetName and GetTargetAnnot.
  uint32_t GetTargetCount() override {
    IObject* targets = Dict()->GetResolved("T");
    if (!targets) return 0;
    return targets->GetType() == ObjectArray ? static_cast<IArray*>(targets)->GetCount() : 1;
  }

  ISmartPtr<IStr> GetTargetName(uint32_t index) override {
    IObject* target = TargetAt(index);
    return target && target->GetType() == ObjectString ? StringText(static_cast<IString*>(target)) : nullptr;
  }

  ISmartPtr<IRefObject> GetTargetAnnot(uint32_t index) override {
    IObject* target = TargetAt(index);
    if (!target || target->GetType() != ObjectDictionary) return nullptr;
    return AnnotObject(static_cast<IDictionary*>(target), 0);
  }

  // Names are appended without a search for duplicates, unlike annotations. An empty name is
  // accepted and null is not.
  void AddTargetName(const char16_t* name) override {
    if (!name) ThrowEngineError(ErrorInvalidParam);
    Append(Factory()->CreateTextString(name, false));
  }

  void AddTargetAnnot(IRefObject* annotation) override {
    IDictionary* dictionary = AnnotDictionary(annotation);
    if (!dictionary || dictionary->GetObjectFactory() != Factory()) ThrowEngineError(ErrorInvalidUse);
    IObject* targets = Dict()->GetResolved("T");
    // Compares resolved objects, so an annotation that is already the single target is recognised
    // even when "T" holds a reference to it. The loop below does the same for an array.
    if (targets == dictionary) return;
    if (targets && targets->GetType() == ObjectArray) {
      auto* array = static_cast<IArray*>(targets);
      for (uint32_t i = 0, n = array->GetCount(); i < n; ++i)
        if (array->GetResolvedAt(i) == dictionary) return;
    }
    Append(Factory()->CreateReference(dictionary));
  }

  // Later targets move down by one, so remove from the highest index when removing several.
  void RemoveTarget(uint32_t index) override {
    const uint32_t count = GetTargetCount();
    if (index >= count) ThrowEngineError(ErrorInvalidParam);
    // Covers a single direct target and an array with one element alike: "T" goes away and no
    // empty array is left. With two or more targets "T" must be an array, so the GetArray in the
    // other branch finds it.
    if (count < 2)
      Dict()->Remove("T");
    else
      Dict()->GetArray("T")->RemoveAt(index);
  }

 private:
  // After the range check "T" exists, since a count of 0 refuses any index. A direct target passes
  // the check with index 0 alone.
  IObject* TargetAt(uint32_t index) {
    if (index >= GetTargetCount()) ThrowEngineError(ErrorInvalidParam);
    IObject* targets = Dict()->GetResolved("T");
    if (targets->GetType() != ObjectArray) return targets;
    return static_cast<IArray*>(targets)->GetResolvedAt(index);
  }

  // One more target: "T" grows into an array when it held one target.
  void Append(IObject* element) {
    IObject* targets = Dict()->GetResolved("T");
    if (!targets) {
      // The first target is stored without an array around it. The array form starts with the
      // second one: "a" plus "b" becomes ["a" "b"].
      Dict()->Set("T", element);
      return;
    }
    if (targets->GetType() == ObjectArray) {
      static_cast<IArray*>(targets)->Add(element);
      return;
    }
    // "T" still holds the old target while the new array is filled, so a string is cloned rather
    // than put in two places. The array replaces it in the last step.
    IArray* array = Factory()->CreateArray(false);
    // A dictionary is kept by reference, so that it stays the one object it was.
    array->Add(targets->GetType() == ObjectDictionary
                   ? static_cast<IObject*>(Factory()->CreateReference(targets))
                   : targets->Clone(Factory(), nullptr));
    array->Add(element);
    Dict()->Set("T", array);
  }
};

// Submit flags: the format bits, and the flag bit of each option bit.
constexpr uint32_t kSubmitFormatBits = 0x124;
// Shares no bit with the format mask 0x124, so format and options can be changed independently.
// Together the masks cover 0x1FFF; flags above that are dropped by both setters.
constexpr uint32_t kSubmitOptionBits = 0x1EDB;
// Pairs of option bit and flag bit. They differ from the third pair on because the format bits sit
// between the flags: options 0x5 (0x1 and 0x4) become flags 0x1 and 0x8, that is 0x9.
constexpr uint32_t kSubmitOptionFlags[][2] = {
    {0x1, 0x1},   {0x2, 0x2},    {0x4, 0x8},    {0x8, 0x10},     {0x10, 0x40},
    {0x20, 0x80}, {0x40, 0x400}, {0x80, 0x800}, {0x100, 0x1000},
};

// No number in "Flags" counts as 0, that is, no flag set.
uint32_t FlagsOf(IDictionary* action) {
  INumeric* flags = action->GetNumeric("Flags");
  return flags ? flags->GetUInt() : 0;
}

ISmartPtr<IFieldsListEx> FieldsOf(IDictionary* action) {
  return ISmartPtr<IFieldsListEx>(MakeRef<CFieldsList>(action).Get());
}

class CActionSubmitForm final : public CActionT<IActionSubmitForm, ActionSubmitForm> {
 public:
  using CActionT::CActionT;

  ISmartPtr<IFileRef> GetFile() override { return GetFileEntry(Dict()); }
  void SetFile(IFileRef* file) override { SetFileEntry(Dict(), file); }

  // The order of the tests decides when several format bits are set: 0x100 wins over 0x20, and
  // 0x20 over 0x4. Flags of 0x104 therefore read as PDF, and FDF is the absence of all three.
  int32_t GetFormat() override {
    const uint32_t flags = FlagsOf(Dict());
    if (flags & 0x100) return SubmitPDF;
    if (flags & 0x20) return SubmitXFDF;
    if (flags & 0x4) return SubmitHTML;
    return SubmitFDF;
  }

  void SetFormat(int32_t format) override {
    // Indexed by the format code, so the entries have to stay in the order of the codes. FDF has
    // no bit of its own, and the range check keeps out index 0.
    static constexpr uint32_t kBits[] = {0, 0, 0x100, 0x20, 0x4};
    if (format < SubmitFDF || format > SubmitHTML) ThrowEngineError(ErrorInvalidParam);
    // Clears the old format bits before setting the new one. From XFDF to HTML, 0x29 keeps 0x9 and
    // becomes 0xD.
    WriteFlags((FlagsOf(Dict()) & kSubmitOptionBits) | kBits[format]);
  }

  uint32_t GetOptions() override {
    const uint32_t flags = FlagsOf(Dict());
    uint32_t options = 0;
    for (const auto& bits : kSubmitOptionFlags)
      if (flags & bits[1]) options |= bits[0];
    return options;
  }

  void SetOptions(uint32_t options) override {
    // Starts from the format bits alone, so options not passed in are switched off: flags 0x105
    // with options 0x2 become 0x106. Option bits without a pair in the table are ignored.
    uint32_t flags = FlagsOf(Dict()) & kSubmitFormatBits;
    for (const auto& bits : kSubmitOptionFlags)
      if (options & bits[0]) flags |= bits[1];
    WriteFlags(flags);
  }

  ISmartPtr<IFieldsListEx> GetFields() override { return FieldsOf(Dict()); }

 private:
  void WriteFlags(uint32_t flags) { Dict()->Set("Flags", Factory()->CreateInteger(flags)); }
};

// The exclude flag is kept here and written into "Flags" when the document is written back.
class CActionResetForm final : public CActionT<IActionResetForm, ActionResetForm> {
 public:
  // The flags are read once, here. A later direct change to "Flags" is not seen, and a Flush after
  // SetExclude overwrites it.
  explicit CActionResetForm(IDictionary* action) : CActionT(action), m_flags(FlagsOf(action)) {}

  ISmartPtr<IFieldsListEx> GetFields() override { return FieldsOf(Dict()); }
  bool GetExclude() override { return m_flags & 0x1; }
  void SetExclude(bool exclude) override {
    if (GetExclude() == exclude) return;
    // Changes the lowest bit alone, so the other flags read from the file are written back as they
    // were.
    m_flags = exclude ? m_flags | 0x1 : m_flags & ~0x1u;
    SetModified(true);
  }

  // GetExclude reports a change at once, but the dictionary has it just after this call. Clearing
  // the mark makes a second Flush without a new change do nothing.
  void Flush() override {
    if (!IsModified()) return;
    Dict()->Set("Flags", Factory()->CreateInteger(m_flags));
    SetModified(false);
  }

 private:
  uint32_t m_flags;
};

class CActionImportForm final : public CActionT<IActionImportForm, ActionImportData> {
 public:
  using CActionT::CActionT;
  ISmartPtr<IFileRef> GetFile() override { return GetFileEntry(Dict()); }
  void SetFile(IFileRef* file) override { SetFileEntry(Dict(), file); }
};

class CActionJScript final : public CActionT<IActionJScript, ActionJavaScript> {
 public:
  using CActionT::CActionT;

  // A script action without a readable "JS" is an error: missing, or neither string nor stream,
  // gives ErrorInvalidFormat. The rendition action returns null in those cases, since its script
  // is optional there.
  ISmartPtr<IStr> GetScript() override {
    IObject* js = Dict()->GetResolved("JS");
    if (js && js->GetType() == ObjectString) return StringText(static_cast<IString*>(js));
    if (!js || js->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidFormat);
    const std::string bytes = ScriptBytes(static_cast<IStreamObject*>(js));
    // The stream's bytes are decoded as PDF text, the same way as a string, whereas the rendition
    // action reads its stream as UTF-8.
    return Text(PdfTextToWide(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }

  // Replaces a stream with a text string. An empty script is accepted; null is ErrorInvalidUse.
  void SetScript(const char16_t* script) override {
    if (!script) ThrowEngineError(ErrorInvalidUse);
    Dict()->Set("JS", Factory()->CreateTextString(script, true));
  }
};

// "State" is one flat list in which a state name applies to the layer groups after it, up to the
// next name. In [ON A B OFF C], A and B are switched on and C off. Indexes of GetLayer count the
// groups alone, positions of RemoveAt count the names as well.
class CActionLayerState final : public CActionT<IActionLayerState, ActionSetOCGState> {
 public:
  using CActionT::CActionT;

  bool GetPreserveRB() override { return GetFlag(Dict(), "PreserveRB", true); }
  void SetPreserveRB(bool preserve) override { SetFlag(Dict(), "PreserveRB", preserve, true); }

  // Counts once and then answers from the cache, which AddLayer and RemoveAt keep in step. Code
  // that edits "State" in another way after the first count leaves it out of date.
  uint32_t GetLayerCount() override {
    if (m_countPending) {
      m_count = 0;
      if (IArray* state = Dict()->GetArray("State")) {
        for (uint32_t i = 0, n = state->GetCount(); i < n; ++i)
          if (state->GetDictionaryAt(i)) ++m_count;
      }
      m_countPending = false;
    }
    return m_count;
  }

  ISmartPtr<ILayer> GetLayer(uint32_t index) override {
    if (index >= GetLayerCount()) ThrowEngineError(ErrorInvalidParam);
    IArray* state = Dict()->GetArray("State");
    IDictionary* group = nullptr;
    // `seen` moves on just for dictionaries, because the && skips it for names. In [ON A B OFF C]
    // index 2 passes A and B and stops at C.
    for (uint32_t i = 0, n = state ? state->GetCount() : 0, seen = 0; i < n && !group; ++i) {
      IDictionary* element = state->GetDictionaryAt(i);
      if (element && seen++ == index) group = element;
    }
    if (!group) return nullptr;
    IDOMService* dom = Dict()->GetDOM();
    IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
    CLayers* layers = collections ? collections->GetLayers() : nullptr;
    // The layer object comes from the document's layer list and is not made here. Without such a
    // list, or when it has no layer for the group, the result is null.
    ILayer* layer = layers ? layers->GetLayer(group) : nullptr;
    return layer ? ISmartPtr<ILayer>(layer) : nullptr;
  }

  int32_t GetLayerState(IRefObject* layer) override {
    IDictionary* group = DictionaryOfObject(layer);
    IArray* state = Dict()->GetArray("State");
    if (!group || !state) ThrowEngineError(ErrorInvalidParam);
    // Holds the state in force while the list is walked. A group ahead of the first name gives
    // LayerStateNone, and an unknown name sets the state back to that. A group listed twice is
    // answered from its first place.
    int32_t current = LayerStateNone;
    for (uint32_t i = 0, n = state->GetCount(); i < n; ++i) {
      IObject* element = state->GetResolvedAt(i);
      if (!element) continue;
      if (element->GetType() == ObjectName)
        current = StateOfName(static_cast<IName*>(element));
      else if (element == group)
        return current;
    }
    // Reached when the group is not in the list, which is an error and not a state.
    ThrowEngineError(ErrorInvalidParam);
  }

  void AddLayer(IRefObject* layer, int32_t state) override {
    IDictionary* group = DictionaryOfObject(layer);
    if (state < LayerStateOff || state > LayerStateToggle || !group) ThrowEngineError(ErrorInvalidParam);
    if (group->GetObjectFactory() != Factory()) ThrowEngineError(ErrorInvalidUse);
    // Brings the cached count up to date before the list grows. Counting after the insertion would
    // include the new group, and the increment at the end would count it twice.
    GetLayerCount();
    IArray* array = Dict()->GetArray("State");
    if (!array) {
      array = Factory()->CreateArray(false);
      Dict()->Set("State", array);
    }
    int64_t after = -1;
    for (uint32_t i = 0, n = array->GetCount(); i < n; ++i) {
      IObject* element = array->GetResolvedAt(i);
      // A group that is already listed keeps its place and its state; `state` has no effect then.
      if (element == group) return;
      if (element && element->GetType() == ObjectName && StateOfName(static_cast<IName*>(element)) == state)
        after = i;
    }
    if (after >= 0) {
      // Goes directly behind the last name with the wanted state, ahead of the groups already
      // there: adding C as ON to [ON A OFF B] gives [ON C A OFF B].
      array->Insert(Factory()->CreateReference(group), static_cast<uint32_t>(after + 1));
    } else {
      static constexpr const char* kNames[] = {"OFF", "ON", "Toggle"};
      // No name with this state exists yet, so a new run is opened at the end, where it does not
      // affect earlier groups. The order of kNames has to follow the state codes.
      array->Add(Factory()->CreateName(kNames[state], false, false));
      array->Add(Factory()->CreateReference(group));
    }
    ++m_count;
  }

  // Removing a name leaves its groups in the list, and they fall under the name before it: without
  // position 2, [ON A OFF B] becomes [ON A B] and B is switched on.
  void RemoveAt(uint32_t position) override {
    IArray* state = Dict()->GetArray("State");
    if (!state || position >= state->GetCount()) ThrowEngineError(ErrorOutOfRange);
    GetLayerCount();
    // Has to be asked before the removal, after which another element may stand at this position.
    // Just a group lowers the count.
    const bool group = state->GetDictionaryAt(position) != nullptr;
    state->RemoveAt(position);
    if (group && m_count) --m_count;
  }

 private:
  static int32_t StateOfName(IName* name) {
    const AString& value = name->GetValue();
    if (value == "ON") return LayerStateOn;
    if (value == "OFF") return LayerStateOff;
    if (value == "Toggle") return LayerStateToggle;
    return LayerStateNone;
  }

  // Valid just while m_countPending is false; before that the value is a placeholder.
  uint32_t m_count = 0;
  bool m_countPending = true;
};

class CActionRendition final : public CActionT<IActionRendition, ActionRendition> {
 public:
  using CActionT::CActionT;

  // The codes differ from the stored numbers: a stored 4 is operation 0, 1 to 3 stand for
  // themselves, and a stored 0 or no number means no operation. Anything else, 2.5 for example, is
  // reported as another operation.
  int32_t GetOperation() override {
    INumeric* op = Dict()->GetNumeric("OP");
    if (!op) return RenditionNoOperation;
    const double value = op->GetReal();
    if (value == 0) return RenditionNoOperation;
    if (value == 4) return 0;
    if (value == 1 || value == 2 || value == 3) return static_cast<int32_t>(value);
    return RenditionOtherOperation;
  }

  void SetOperation(int32_t operation) override {
    if (operation == RenditionOtherOperation) ThrowEngineError(ErrorInvalidParam);
    if (operation == GetOperation()) return;
    if (operation == RenditionNoOperation) {
      Dict()->Remove("OP");
      return;
    }
    // The reverse of GetOperation: operation 0 is stored as 4, and 1 to 3 as they are. Other codes
    // are stored as 0, which reads back as no operation.
    const uint32_t value = operation == 0 ? 4 : operation >= 1 && operation <= 3 ? operation : 0;
    Dict()->Set("OP", Factory()->CreateInteger(value));
  }

  ISmartPtr<IStr> GetScript() override {
    IObject* js = Dict()->GetResolved("JS");
    if (!js) return nullptr;
    if (js->GetType() == ObjectString) return StringText(static_cast<IString*>(js));
    if (js->GetType() != ObjectStream) return nullptr;
    const std::string bytes = ScriptBytes(static_cast<IStreamObject*>(js));
    return Text(Utf8ToWide(AString(bytes.data(), bytes.size())));
  }

  void SetScript(const char16_t* script) override {
    if (!script) ThrowEngineError(ErrorInvalidParam);
    Dict()->Set("JS", Factory()->CreateTextString(script, false));
  }

  // `selector` counts just when a rendition is created; an existing one is returned whatever its
  // kind.
  ISmartPtr<IMediaRendition> GetRendition(bool create, bool selector) override {
    if (IDictionary* rendition = Dict()->GetDictionary("R")) return CreateRendition(rendition);
    if (!create) return nullptr;
    IDictionary* rendition = Factory()->CreateDictionary(nullptr, false);
    rendition->Set("Type", Factory()->CreateName("Rendition", true, false));
    Dict()->Set("R", Factory()->CreateReference(rendition));
    // The dictionary is already linked from "R", and the reference leads to this same object. Its
    // kind has to be set before CreateRendition is given the dictionary.
    rendition->Set("S", Factory()->CreateName(selector ? "SR" : "MR", true, false));
    return CreateRendition(rendition);
  }
};

class CActionTransition final : public CActionT<IActionTransition, ActionTrans> {
 public:
  using CActionT::CActionT;
  ISmartPtr<IPageTransition> GetTransition() override {
    // The transition object works on the action's own dictionary, not on one nested in it, and
    // each call makes a new object.
    return ISmartPtr<IPageTransition>(MakeRef<CPageTransition>(Dict()).Get());
  }
};

// Adds no entries of its own; it lets the kind have an object that reports its type.
class CActionRichMedia final : public CActionT<IActionRichMedia, ActionRichMedia> {
 public:
  using CActionT::CActionT;
};

}  // namespace

const char* ActionTypeName(uint32_t type) {
  for (const TypeName& entry : kTypeNames)
    if (entry.type == type) return entry.name;
  return nullptr;
}

// Looks at a few letters and not at the whole name, so a misspelt name can still be recognised:
// any name of three or more letters that starts with H is a hide action. 0 stands for no action,
// no name or an unknown one.
uint32_t GetActionType(IDictionary* action) {
  IName* kind = action ? action->GetName("S") : nullptr;
  if (!kind) return 0;
  const AString& name = kind->GetValue();
  // Guarantees the second and third letters that the branches below read without a further test.
  if (name.size() < 3) return 0;
  switch (name[0]) {
    case 'G':
      // The fifth letter separates the kinds that start with "GoTo": R, E, 3 for "GoTo3DView" and
      // D for "GoToDp". Plain "GoTo" has four letters and, like an unknown fifth letter, ends as
      // ActionGoTo.
      if (name.size() > 4) {
        switch (name[4]) {
          case 'R':
            return ActionGoToR;
          case 'E':
            return ActionGoToE;
          case '3':
            return ActionGoTo3DView;
          case 'D':
            return ActionGoToDp;
          default:
            break;
        }
      }
      return ActionGoTo;
    case 'H':
      return ActionHide;
    case 'I':
      return ActionImportData;
    case 'J':
      return ActionJavaScript;
    case 'L':
      return ActionLaunch;
    case 'M':
      return ActionMovie;
    case 'N':
      return ActionNamed;
    case 'U':
      return ActionURI;
    case 'R':
      // "RichMedia" differs in its second letter. "ResetForm" and "Rendition" share "Re" and part
      // at the third, s against n.
      if (name[1] == 'i') return ActionRichMedia;
      return name[2] == 's' ? ActionResetForm : ActionRendition;
    case 'S':
      if (name[1] == 'o') return ActionSound;
      if (name[1] == 'u') return ActionSubmitForm;
      if (name[1] == 'e') return ActionSetOCGState;
      return 0;
    case 'T':
      // "Trans" has r as its second letter; other names with T count as "Thread".
      return name[1] == 'r' ? ActionTrans : ActionThread;
    default:
      return 0;
  }
}

// Returns the one object of a dictionary. `type` is used when a new object has to be made and is
// ignored when one is attached. Null comes back for a null dictionary and for a code without a
// class.
IPDFAction* CreateActionObject(IDictionary* action, uint32_t type) {
  if (!action) return nullptr;
  if (IRefObject* attached = action->GetDocObject()) {
    auto* tagged = dynamic_cast<IDocObjectKind*>(attached);
    auto* object = dynamic_cast<IPDFAction*>(attached);
    // A dictionary that serves as something else as well is no action.
    if (!tagged || tagged->GetKindTag() != DocObjectAction || !object) ThrowEngineError(ErrorInvalidFormat);
    return object;
  }
  // 0 asks for the kind to be read from "S". A code given by the caller is used as it is, without
  // a comparison with "S".
  if (type == 0) {
    type = GetActionType(action);
    if (type == 0) ThrowEngineError(ErrorInvalidFormat);
  }
  switch (type) {
    case ActionGoTo:
      return new CActionGoto(action);
    case ActionGoToR:
      return new CActionGotoRemote(action);
    case ActionGoToE:
      return new CActionGotoEmbedded(action);
    case ActionThread:
      return new CActionGotoThread(action);
    case ActionURI:
      return new CActionGotoURI(action);
    case ActionLaunch:
      return new CActionLaunch(action);
    case ActionNamed:
      return new CActionNamed(action);
    case ActionGoTo3DView:
      return new CActionGoto3DView(action);
    case ActionGoToDp:
      return new CActionGoToDocPart(action);
    case ActionSound:
      return new CActionPlaySound(action);
    case ActionMovie:
      return new CActionPlayMovie(action);
    case ActionHide:
      return new CActionHideAnnot(action);
    case ActionSubmitForm:
      return new CActionSubmitForm(action);
    case ActionResetForm:
      return new CActionResetForm(action);
    case ActionImportData:
      return new CActionImportForm(action);
    case ActionJavaScript:
      return new CActionJScript(action);
    case ActionSetOCGState:
      return new CActionLayerState(action);
    case ActionRendition:
      return new CActionRendition(action);
    case ActionTrans:
      return new CActionTransition(action);
    case ActionRichMedia:
      return new CActionRichMedia(action);
    default:
      return nullptr;
  }
}

// Null for a null action.
IDictionary* ActionDictionary(IPDFAction* action) { return DictionaryOfObject(action); }

}  // namespace PDF
}  // namespace TQ
