#include "engine/pdf/document/navigation/action_kinds.h"

#include <cmath>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/doc_collections.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/files/emb_relationship.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/navigation/articles.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/parts/doc_parts.h"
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

bool GetFlag(IDictionary* dictionary, const char* key, bool fallback) {
  IBoolean* value = dictionary->GetBoolean(key);
  return value ? value->GetValue() : fallback;
}

void SetFlag(IDictionary* dictionary, const char* key, bool value, bool fallback) {
  if (GetFlag(dictionary, key, fallback) == value) return;
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateBoolean(value, false, false));
}

IDictionary* DictionaryOfObject(IRefObject* object) {
  auto* documentObject = dynamic_cast<IDocObject*>(object);
  return documentObject ? documentObject->GetDictionary() : nullptr;
}

ISmartPtr<IFileRef> GetFileEntry(IDictionary* action) {
  IDictionary* spec = action->GetDictionary("F");
  if (!spec) return nullptr;
  ISmartPtr<CFileRef> file = GetOrCreateFileRef(spec);
  return ISmartPtr<IFileRef>(static_cast<IPortfolioFile*>(file.Get()));
}

void SetFileEntry(IDictionary* action, IFileRef* file) {
  IDictionary* spec = DictionaryOfObject(file);
  if (!spec) ThrowEngineError(ErrorInvalidParam);
  if (spec->GetObjectFactory() != action->GetObjectFactory()) ThrowEngineError(ErrorInvalidUse);
  if (action->GetDictionary("F") == spec) return;
  action->Set("F", action->GetObjectFactory()->CreateReference(spec));
}

// Percent-encodes the bytes of UTF-8 text outside 7-bit ASCII; the rest stays as it is.
AString EscapeNonAscii(const WString& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const AString utf8 = WideToUtf8(text);
  AString out;
  for (unsigned char c : utf8) {
    if (c >= 0x80) {
      out += '%';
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
  static constexpr int32_t kKind = DocObjectAction;

  explicit CActionT(IDictionary* action) : CDocObjectT<I>(action) {}
  int32_t GetKindTag() const override { return kKind; }
  uint32_t GetActionType() override { return Type; }

 protected:
  IDictionary* Dict() const { return this->GetDictionary(); }
  IObjectFactory* Factory() const { return this->GetDictionary()->GetObjectFactory(); }
};

// GoTo and the kinds that extend it. Remote kinds name places in another document: their
// names are not looked up, and their destinations target pages by number.
template <class I, uint32_t Type, bool Remote>
class CActionGotoT : public CActionT<I, Type> {
 public:
  explicit CActionGotoT(IDictionary* action) : CActionT<I, Type>(action) {}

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
    if (Remote) {
      action->Set("D", this->Factory()->CreateTextString(name, false));
      return;
    }
    IDOMService* dom = action->GetDOM();
    IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
    CNamedDests* dests = collections ? collections->GetNamedDests() : nullptr;
    bool fromDictionary = false;
    if (!dests || !dests->Find(name, fromDictionary)) ThrowEngineError(ErrorInvalidParam);
    // The name is written with the bytes its key has in the document, so that it is found again
    // whatever encoding the key uses.
    const AString* key = dests->KeyOfName(name, fromDictionary);
    if (!key) ThrowEngineError(ErrorInvalidParam);
    const std::string_view bytes(key->data(), key->size());
    action->Set("D", fromDictionary ? static_cast<IObject*>(this->Factory()->CreateName(bytes, false, false))
                                    : this->Factory()->CreateString(bytes, false, false));
  }

  ISmartPtr<CDest> GetDest() override {
    IArray* array = this->Dict()->GetArray("D");
    return array ? MakeRef<CDest>(array, this->Factory(), Remote) : nullptr;
  }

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
    Dict()->Set("D", Factory()->CreateReference(thread->GetDictionary()));
  }

 private:
  // A dictionary that names another type is no bead or thread, and gets no object of one.
  static bool IsOfType(IDictionary* dictionary, const char* type) {
    IName* name = dictionary->GetName("Type");
    return !name || name->GetValue() == type;
  }

  // -1 for a number that is no index.
  static int64_t WholeIndex(INumeric* number) {
    const double value = number->GetReal();
    if (!std::isfinite(value) || value < 0 || value > 4294967295.0 || value != std::floor(value)) return -1;
    return static_cast<int64_t>(value);
  }

  // The thread "D" names: an index into the document's threads, a title (the last thread
  // with it), or the thread dictionary itself.
  ISmartPtr<CArticle> FindThread() {
    IObject* entry = Dict()->GetResolved("D");
    if (!entry) return nullptr;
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
    for (uint32_t i = threads->GetCount(); i-- > 0;) {
      ISmartPtr<CArticle> thread = threads->GetAt(i);
      ISmartPtr<IStr> name = thread->GetPropertyValue(u"Title");
      if (name && GetRefStringText(name.Get()) == title) return thread;
    }
    return nullptr;
  }
};

class CActionGotoURI final : public CActionT<IActionGoToURI, ActionURI> {
 public:
  using CActionT::CActionT;

  ISmartPtr<IStr> GetURI() override { return StringText(Dict()->GetString("URI")); }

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
      if (e.GetCode() != ErrorNotImplemented) throw;
    }
    if (!parsed) bytes = EscapeNonAscii(text);
    IString* stored = Dict()->GetString("URI");
    if (stored && stored->GetValue() == bytes) return;
    Dict()->Set("URI", Factory()->CreateString(std::string_view(bytes.data(), bytes.size()), false, false));
  }

  bool GetIsMap() override { return GetFlag(Dict(), "IsMap", false); }
  void SetIsMap(bool isMap) override { SetFlag(Dict(), "IsMap", isMap, false); }
};

class CActionGoto3DView final : public CActionT<IActionGoTo3DView, ActionGoTo3DView> {
 public:
  using CActionT::CActionT;
  // 3D annotations and views are not built here.
  ISmartPtr<IRefObject> GetTargetAnnot() override { ThrowEngineError(ErrorNotImplemented); }
  void SetTargetAnnot(IRefObject*) override { ThrowEngineError(ErrorNotImplemented); }
  ISmartPtr<IRefObject> GetView() override { ThrowEngineError(ErrorNotImplemented); }
  void SetView(IRefObject*) override { ThrowEngineError(ErrorNotImplemented); }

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
    return operation && operation->GetValue() == "print";
  }

  void SetWinPrint(bool print) override {
    IDictionary* win = GetOrCreateWin();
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

  IDictionary* GetOrCreateWin() {
    if (IDictionary* win = Dict()->GetDictionary("Win")) return win;
    IDictionary* win = Factory()->CreateDictionary(nullptr, false);
    Dict()->Set("Win", win);
    return win;
  }

  void SetWin(const char* key, const char16_t* text) {
    if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
    IDictionary* win = GetOrCreateWin();
    IString* stored = win->GetString(key);
    if (stored && PdfTextToWide(stored->GetValue()) == text) return;
    win->Set(key, Factory()->CreateTextString(text, false));
  }
};

// The kinds of media, forms, scripts and states: counted, listed, added and removed like the
// others; their own entries are read and written by classes that are not built yet.
class CActionPending final : public CActionT<IPDFAction, 0> {
 public:
  CActionPending(IDictionary* action, uint32_t type) : CActionT(action), m_type(type) {}
  uint32_t GetActionType() override { return m_type; }

 private:
  uint32_t m_type;
};

}  // namespace

const char* ActionTypeName(uint32_t type) {
  for (const TypeName& entry : kTypeNames)
    if (entry.type == type) return entry.name;
  return nullptr;
}

uint32_t GetActionType(IDictionary* action) {
  IName* kind = action ? action->GetName("S") : nullptr;
  if (!kind) return 0;
  const AString& name = kind->GetValue();
  if (name.size() < 3) return 0;
  switch (name[0]) {
    case 'G':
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
      if (name[1] == 'i') return ActionRichMedia;
      return name[2] == 's' ? ActionResetForm : ActionRendition;
    case 'S':
      if (name[1] == 'o') return ActionSound;
      if (name[1] == 'u') return ActionSubmitForm;
      if (name[1] == 'e') return ActionSetOCGState;
      return 0;
    case 'T':
      return name[1] == 'r' ? ActionTrans : ActionThread;
    default:
      return 0;
  }
}

IPDFAction* CreateActionObject(IDictionary* action, uint32_t type) {
  if (!action) return nullptr;
  if (IRefObject* attached = action->GetDocObject()) {
    auto* tagged = dynamic_cast<IDocObjectKind*>(attached);
    auto* object = dynamic_cast<IPDFAction*>(attached);
    // A dictionary that serves as something else as well is no action.
    if (!tagged || tagged->GetKindTag() != DocObjectAction || !object) ThrowEngineError(ErrorInvalidFormat);
    return object;
  }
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
    default:
      return ActionTypeName(type) ? new CActionPending(action, type) : nullptr;
  }
}

IDictionary* ActionDictionary(IPDFAction* action) { return DictionaryOfObject(action); }

}  // namespace PDF
}  // namespace TQ
