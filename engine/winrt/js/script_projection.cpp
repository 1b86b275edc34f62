// Runtime objects and values of the script classes as the host module sees them.

#include "engine/winrt/js/script_projection.h"

#include <array>
#include <atomic>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rt/boundary_guard.h"
#include "platform/rt/box.h"
#include "tq/uwp/js/pdf/doc.h"
#include "tq/uwp/js/pdf/field.h"
#include "tq/uwp/js/pdf/ocg.h"

namespace TQ::UWP::JS::Impl {

using Platform::Box;
using Platform::CRuntimePtr;
using Platform::HString;
using Platform::IRuntimeObject;

// Works only inside a catch handler, since it reads the exception being handled. ScriptCall calls
// it from its catch (...) block, which is how a throw in a member becomes a status for the host.
TQJSStatus CurrentScriptStatus() noexcept { return Platform::CurrentExceptionResult(); }

namespace {

// Exact match on the full runtime class name. An unknown class gets an empty span, so its objects
// still travel through scripts but offer no members.
std::span<const CScriptMember> MembersOf(std::u16string_view className) {
  if (className == u"TQ.UWP.JS.PDF.Doc") return DocScriptMembers();
  if (className == u"TQ.UWP.JS.PDF.Field") return FieldScriptMembers();
  if (className == u"TQ.UWP.JS.PDF.OCG") return OCGScriptMembers();
  return {};
}

// A script object: the table first, so that the object's address is that of its TQJSObject.
struct CScriptObject {
  TQJSObject base;
  // Starts at one, the caller's reference from ProjectObject. The object deletes itself when the
  // count falls to zero.
  std::atomic<uint32_t> references;
  // Keeps the runtime object alive for as long as a script holds the projection, whatever happens
  // to the other references to it.
  CRuntimePtr<IRuntimeObject> target;
  // A narrow copy held here because ObjectClassName hands out its c_str(); that pointer is good
  // until the last release.
  std::string className;
  // Views one of the static member tables, so there is nothing to free. A member's position in it
  // is the index the host passes to get, set and invoke.
  std::span<const CScriptMember> members;
};

// The cast relies on base being the first field. It checks nothing, so it is meant for objects
// reached through kObjectTable; ScriptObjectTarget is the way in for objects of unknown make.
CScriptObject* Self(TQJSObject* object) { return reinterpret_cast<CScriptObject*>(object); }

// Relaxed order is enough: a new reference is made from one already held, so the object can't be
// going away meanwhile.
void ObjectAddRef(TQJSObject* self) { Self(self)->references.fetch_add(1, std::memory_order_relaxed); }

void ObjectRelease(TQJSObject* self) {
  CScriptObject* object = Self(self);
  // fetch_sub returns the old count, so 1 means this was the last reference. The acquire-release
  // order makes what other threads wrote before their own release visible here before the delete.
  if (object->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
}

const char* ObjectClassName(TQJSObject* self) { return Self(self)->className.c_str(); }

uint32_t ObjectMemberCount(TQJSObject* self) { return static_cast<uint32_t>(Self(self)->members.size()); }

// Each out pointer may be null if the host doesn't want that part. An index past the end is no
// error here: it gives a null name and zeros, while RequiredMember raises for the same index.
void ObjectMember(TQJSObject* self, uint32_t index, const char** name, int32_t* kind, uint32_t* count) {
  const std::span<const CScriptMember> members = Self(self)->members;
  const bool known = index < members.size();
  if (name) *name = known ? members[index].name : nullptr;
  if (kind) *kind = known ? members[index].kind : 0;
  if (count) *count = known ? members[index].argumentCount : 0;
}

// Finds the member and checks that it can be used in the wanted direction. A bad index raises
// kInvalidArgument, a member without the needed function kIllegalMethodCall, for example a write
// to numPages, which has no setter. With write false, methods and readable properties both pass,
// so ObjectGet and ObjectInvoke still have to tell the two apart.
const CScriptMember& RequiredMember(TQJSObject* self, uint32_t index, bool write) {
  const std::span<const CScriptMember> members = Self(self)->members;
  if (index >= members.size()) Platform::ThrowRuntimeError(Platform::kInvalidArgument);
  const CScriptMember& member = members[index];
  const bool fits = member.kind == TQJS_MEMBER_METHOD
                        ? !write && member.invoke
                        : (write ? member.set != nullptr : member.get != nullptr);
  if (!fits) Platform::ThrowRuntimeError(Platform::kIllegalMethodCall);
  return member;
}

TQJSStatus ObjectGet(TQJSObject* self, uint32_t index, TQJSResult* result) {
  // Tested outside ScriptCall because the result is cleared before the body runs; a failure later
  // on therefore leaves the host an empty result with nothing to release.
  if (!result) return Platform::kInvalidPointer;
  *result = TQJSResult{};
  return ScriptCall([&] {
    const CScriptMember& member = RequiredMember(self, index, false);
    // RequiredMember accepts a method for reading, but its get pointer is null, so a method must
    // be stopped before the call below.
    if (member.kind == TQJS_MEMBER_METHOD) Platform::ThrowRuntimeError(Platform::kIllegalMethodCall);
    // The getter's returned pointer is a temporary that lives to the end of this statement, long
    // enough for FillResult to take its own copies and references.
    FillResult(member.get(Self(self)->target.Get()).Get(), result);
  });
}

TQJSStatus ObjectSet(TQJSObject* self, uint32_t index, const TQJSValue* value) {
  return ScriptCall([&] {
    const CScriptMember& member = RequiredMember(self, index, true);
    // A null value pointer counts as a script null. The setter's converter then decides what that
    // means: BoolOf gives false, Int32Of 0, TextOf the empty text.
    member.set(Self(self)->target.Get(), value ? *value : TQJSValue{});
  });
}

TQJSStatus ObjectInvoke(TQJSObject* self, uint32_t index, const TQJSValue* arguments, uint32_t count,
                        TQJSResult* result) {
  if (!result) return Platform::kInvalidPointer;
  *result = TQJSResult{};
  return ScriptCall([&] {
    const CScriptMember& member = RequiredMember(self, index, false);
    // The mirror of the test in ObjectGet: a readable property gets through RequiredMember but has
    // no invoke function.
    if (member.kind != TQJS_MEMBER_METHOD) Platform::ThrowRuntimeError(Platform::kIllegalMethodCall);
    // Arguments the script left out are nulls; those beyond the count are not looked at.
    std::vector<TQJSValue> padded(member.argumentCount);
    // The method body may index up to its declared count without looking at what the script sent.
    // For print, which declares 9, a call with 2 arguments fills padded[0] and padded[1] and
    // leaves [2] to [8] null; a call with 12 copies the first 9. A null arguments pointer leaves
    // them all null.
    for (uint32_t i = 0; i < member.argumentCount && i < count && arguments; ++i) padded[i] = arguments[i];
    FillResult(member.invoke(Self(self)->target.Get(), padded.data()).Get(), result);
  });
}

// The entries are positional and must follow the field order of TQJSObjectTable. The table's
// address also serves as the mark of our own objects, which ScriptObjectTarget compares, so there
// must be just one.
constexpr TQJSObjectTable kObjectTable = {ObjectAddRef, ObjectRelease, ObjectClassName, ObjectMemberCount,
                                          ObjectMember, ObjectGet,     ObjectSet,       ObjectInvoke};

// What a result points into: its texts, nested arrays and objects (one reference each).
struct CResultStorage {
  // A deque, because push_back leaves the elements already there in place; the values point into
  // these texts while more are being added.
  std::deque<HString> texts;
  std::deque<std::unique_ptr<TQJSValue[]>> arrays;
  std::vector<TQJSObject*> objects;
  ~CResultStorage() {
    // Gives back the reference that ProjectObject created for the result. A host that wants to
    // keep an object longer than the result must take its own reference first.
    for (TQJSObject* object : objects) object->table->Release(object);
  }
};

// The release callback put into TQJSResult. It frees the texts, arrays and object references of
// one result together, so values inside it must not be used afterwards.
void ReleaseStorage(void* storage) { delete static_cast<CResultStorage*>(storage); }

// The name carries no element type, so it tells a box from an object but not what is inside; the
// Unbox chain in ValueOf finds that out.
constexpr std::u16string_view kBoxClassName = u"Windows.Foundation.IReference`1";

// Arrays nest at most this deep: a value that holds itself must not recurse without end.
constexpr int kMaxDepth = 64;

// Turns a runtime value into a plain one, recursively for arrays. Whatever the returned value
// points at is put into storage, which the whole tree shares; the returned struct itself owns
// nothing.
TQJSValue ValueOf(IRuntimeObject* value, CResultStorage& storage, int depth) {
  TQJSValue out{};
  if (!value) return out;
  // The outermost value has depth 0 and items of an array one more than the array, so depth 64
  // still passes and 65 raises. An array that contains itself ends here instead of exhausting the
  // stack.
  if (depth > kMaxDepth) Platform::ThrowRuntimeError(Platform::kInvalidArgument);
  // Boxes go by one class name; anything else is an object of ours, told apart without trying
  // every kind of box on it.
  const char16_t* name = nullptr;
  value->GetRuntimeClassName(&name);
  if (!name || std::u16string_view(name) != kBoxClassName) {
    // The new projection's single reference goes to storage, not to the value; out.object only
    // borrows it.
    TQJSObject* object = ProjectObject(value);
    storage.objects.push_back(object);
    out.kind = TQJS_OBJECT;
    out.object = object;
    return out;
  }
  bool b = false;
  int32_t i = 0;
  uint32_t u = 0;
  double d = 0;
  HString text;
  ScriptArray array;
  // One attempt per kind, and the first that succeeds decides. A new kind of box needs its own
  // branch here, or it falls through to the last one and reaches scripts as an object.
  if (Platform::Unbox(value, b)) {
    out.kind = TQJS_BOOL;
    out.boolean = b ? 1 : 0;
  } else if (Platform::Unbox(value, i)) {
    out.kind = TQJS_NUMBER;
    out.number = i;
  } else if (Platform::Unbox(value, u)) {
    out.kind = TQJS_NUMBER;
    // A double holds every 32-bit integer exactly, signed or unsigned, so 4294967295 arrives
    // unchanged.
    out.number = u;
  } else if (Platform::Unbox(value, d)) {
    out.kind = TQJS_NUMBER;
    out.number = d;
  } else if (Platform::Unbox(value, text)) {
    if (text.IsEmpty()) {
      // The empty text is the null text of the platform; scripts get an empty string.
      static const uint16_t kEmpty = 0;
      out.kind = TQJS_STRING;
      out.text = &kEmpty;
      return out;
    }
    // The text pointer must come from the stored copy, as the local one is gone when this function
    // returns.
    storage.texts.push_back(text);
    out.kind = TQJS_STRING;
    out.text = reinterpret_cast<const uint16_t*>(storage.texts.back().Data());
    out.length = storage.texts.back().Length();
  } else if (Platform::Unbox(value, array)) {
    // One element is allocated even for an empty array, so items points at a real element while
    // length is 0. make_unique value-initializes the elements.
    auto items = std::make_unique<TQJSValue[]>(array.size() ? array.size() : 1);
    // Nested texts, arrays and objects join the same storage. If an item raises, this array is
    // freed by its own pointer and the earlier pieces by the storage.
    for (size_t k = 0; k < array.size(); ++k) items[k] = ValueOf(array[k].Get(), storage, depth + 1);
    out.kind = TQJS_ARRAY;
    out.items = items.get();
    out.length = static_cast<uint32_t>(array.size());
    // Moving the unique_ptr passes on ownership without moving the elements, so the address
    // already put in out.items stays good.
    storage.arrays.push_back(std::move(items));
  } else {
    // A box of a kind not listed above. It has no script members, but a script can hold it and
    // hand it back, and BoxedOf then finds the same runtime object.
    TQJSObject* object = ProjectObject(value);
    storage.objects.push_back(object);
    out.kind = TQJS_OBJECT;
    out.object = object;
  }
  return out;
}

// True for whole numbers that fit an int32: 5.0 passes, while 5.5, 2147483648.0, NaN and the
// infinities don't. Callers test this before the cast to int32_t, because casting a double out of
// range is undefined.
bool IsIntegral(double number) {
  return std::isfinite(number) && number == std::trunc(number) && number >= -2147483648.0 &&
         number <= 2147483647.0;
}

}  // namespace

// Makes a new projection on each call, so the same runtime object projected twice gives two
// TQJSObject pointers. Compare the targets, not the pointers, to tell whether they are the same
// object.
TQJSObject* ProjectObject(IRuntimeObject* target) {
  if (!target) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  const char16_t* name = nullptr;
  target->GetRuntimeClassName(&name);
  const std::u16string_view wide = name ? std::u16string_view(name) : std::u16string_view();
  std::string className;
  className.reserve(wide.size());
  // The host gets a plain ASCII name; a UTF-16 unit from 0x80 up becomes '?'. The member lookup
  // below uses the wide name, so this replacement can't affect it.
  for (char16_t c : wide) className.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  auto* object = new CScriptObject{
      {&kObjectTable}, {1}, CRuntimePtr<IRuntimeObject>(target), std::move(className), MembersOf(wide)};
  return &object->base;
}

IRuntimeObject* ScriptObjectTarget(const TQJSObject* object) noexcept {
  // An object with another table isn't a CScriptObject, and casting it would read foreign memory.
  // The pointer returned is borrowed: it is good while the script object lives.
  if (!object || object->table != &kObjectTable) return nullptr;
  return reinterpret_cast<const CScriptObject*>(object)->target.Get();
}

// The inverse of ValueOf. Kinds without a case here, null among them, become a null pointer.
CRuntimePtr<IRuntimeObject> BoxedOf(const TQJSValue& value) {
  return [&]() -> CRuntimePtr<IRuntimeObject> {
    switch (value.kind) {
      case TQJS_BOOL:
        return Box(value.boolean != 0);
      case TQJS_NUMBER:
        // Scripts know one kind of number: integral ones in range count as integers.
        if (IsIntegral(value.number)) return Box(static_cast<int32_t>(value.number));
        // So 3.0 goes in as int32 3, while 2.5 and 3000000000 stay doubles. Code that receives
        // such a value has to expect both kinds of box for a number.
        return Box(value.number);
      case TQJS_STRING:
        return Box(TextOf(value));
      case TQJS_OBJECT:
        // Takes a new reference on the target itself, so the boxed value stays good after the
        // script drops its projection. A foreign object turns into null.
        return CRuntimePtr<IRuntimeObject>(ScriptObjectTarget(value.object));
      case TQJS_ARRAY: {
        ScriptArray items;
        items.reserve(value.length);
        // A null items pointer gives an empty array whatever the length says. Null items keep
        // their place as null pointers, so positions don't shift.
        for (uint32_t i = 0; i < value.length && value.items; ++i) items.push_back(BoxedOf(value.items[i]));
        return Box(std::move(items));
      }
      default:
        return nullptr;
    }
  }();
}

HString TextOf(const TQJSValue& value) {
  if (value.kind == TQJS_NULL) return HString();
  if (value.kind != TQJS_STRING) Platform::ThrowRuntimeError(kInvalidCast);
  // A missing text pointer and a length of 0 both end as the same empty HString that null gives;
  // the callee can't tell the three apart.
  if (!value.text || value.length == 0) return HString();
  return HString(reinterpret_cast<const char16_t*>(value.text), value.length);
}

int32_t Int32Of(const TQJSValue& value) {
  if (value.kind == TQJS_NULL) return 0;
  // No rounding: 2.0 is taken as 2, but 2.5 raises, as does a number outside int32.
  if (value.kind != TQJS_NUMBER || !IsIntegral(value.number)) Platform::ThrowRuntimeError(kInvalidCast);
  return static_cast<int32_t>(value.number);
}

bool BoolOf(const TQJSValue& value) {
  if (value.kind == TQJS_NULL) return false;
  if (value.kind != TQJS_BOOL) Platform::ThrowRuntimeError(kInvalidCast);
  return value.boolean != 0;
}

std::vector<float> FloatsOf(const TQJSValue& value) {
  std::vector<float> numbers;
  if (value.kind == TQJS_NULL) return numbers;
  if (value.kind != TQJS_ARRAY) Platform::ThrowRuntimeError(kInvalidCast);
  for (uint32_t i = 0; i < value.length && value.items; ++i) {
    // Null is accepted for the whole array but not for an item in it: [1, null] raises. Numbers
    // are narrowed from double to float.
    if (value.items[i].kind != TQJS_NUMBER) Platform::ThrowRuntimeError(kInvalidCast);
    numbers.push_back(static_cast<float>(value.items[i].number));
  }
  return numbers;
}

void FillResult(IRuntimeObject* value, TQJSResult* result) {
  *result = TQJSResult{};
  if (!value) return;
  auto storage = std::make_unique<CResultStorage>();
  // Storage stays in the unique_ptr until the conversion is done. If ValueOf raises, the pieces
  // gathered so far are freed and the result remains empty, with no release function set.
  result->value = ValueOf(value, *storage, 0);
  result->storage = storage.release();
  result->release = ReleaseStorage;
}

// ---------------------------------------------------------------------------------------------
// The members scripts see, forwarding to the public classes (so that every call goes through the
// classes' boundary checks).

namespace {

// Casts to the public class T, or raises if the object is of another class. The pointer is
// borrowed from the script object that is being called.
template <class T>
T* As(IRuntimeObject* self) {
  T* object = Platform::RtCast<T>(self);
  if (!object) Platform::ThrowRuntimeError(kInvalidCast);
  return object;
}
PDF::Doc* DocOf(IRuntimeObject* self) { return As<PDF::Doc>(self); }
PDF::Field* FieldOf(IRuntimeObject* self) { return As<PDF::Field>(self); }

// Casts a typed class pointer to the base that the table's functions return. Null stays null, so a
// getField that returns null reaches the script as null.
template <class T>
CRuntimePtr<IRuntimeObject> Object(const CRuntimePtr<T>& object) {
  return CRuntimePtr<IRuntimeObject>(static_cast<IRuntimeObject*>(object.Get()));
}
// An empty text becomes null for the script here, not "". The empty string branch in ValueOf
// serves boxes of empty text that come another way, such as inside an array.
CRuntimePtr<IRuntimeObject> Text(const HString& text) { return text.IsEmpty() ? nullptr : Box(text); }

// A method that takes every argument as a runtime value.
template <size_t N, class F>
CRuntimePtr<IRuntimeObject> WithBoxed(const TQJSValue* a, F&& call) {
  // Holds a reference to each argument for the length of the call, since the bodies pass bare
  // pointers. N must not exceed the member's declared count: a has just that many elements.
  std::array<CRuntimePtr<IRuntimeObject>, N> boxed;
  for (size_t i = 0; i < N; ++i) boxed[i] = BoxedOf(a[i]);
  return call(boxed);
}

// The name is used twice, as the script's name and as the end of the getter's.
// TQ_DOC_READ(numPages, BoxInt) makes an entry "numPages" whose getter returns
// BoxInt(DocOf(s)->GetnumPages()).
#define TQ_DOC_READ(name, box)                                                                          \
  {                                                                                                     \
#name, TQJS_MEMBER_READ, 0, [](IRuntimeObject * s) { return box(DocOf(s)->Get##name()); }, nullptr, \
                                                                                            nullptr     \
  }
// As above, plus a setter: for pageNum it calls DocOf(s)->PutpageNum(Int32Of(v)), so a script
// value of the wrong kind raises before the document is touched.
#define TQ_DOC_READ_WRITE(name, box, unbox)                                                                 \
  {                                                                                                         \
#name, TQJS_MEMBER_READ_WRITE, 0,                                                                       \
        [](IRuntimeObject *                                                                                 \
           s) { return box(DocOf(s)->Get##name()); }, [](IRuntimeObject * s,                                \
                                                         const TQJSValue&                                   \
                                                             v) { DocOf(s)->Put##name(unbox(v)); }, nullptr \
  }
// The body can use s and a but capture nothing, as the lambda must convert to a plain function
// pointer. A comma in the body has to stand inside parentheses, or the preprocessor takes it for
// the end of the argument.
#define TQ_DOC_METHOD(name, count, body) \
  { #name, TQJS_MEMBER_METHOD, count, nullptr, nullptr, [](IRuntimeObject * s, const TQJSValue* a) body }

// Like BoxInt, has a fixed parameter and return type, so the box is of the intended kind and the
// lambdas in the table return the type CScriptMember asks for.
CRuntimePtr<IRuntimeObject> BoxBool(bool value) { return Box(value); }
CRuntimePtr<IRuntimeObject> BoxInt(int32_t value) { return Box(value); }

const CScriptMember kDocMembers[] = {
    TQ_DOC_READ_WRITE(calculate, BoxBool, BoolOf),
    TQ_DOC_READ(documentFileName, Text),
    TQ_DOC_READ(numFields, BoxInt),
    TQ_DOC_READ(numPages, BoxInt),
    TQ_DOC_READ_WRITE(pageNum, BoxInt, Int32Of),
    TQ_DOC_READ_WRITE(delay, BoxBool, BoolOf),
    TQ_DOC_METHOD(calculateNow, 0,
                  {
                    (void)a;
                    DocOf(s)->calculateNow();
                    return CRuntimePtr<IRuntimeObject>();
                  }),
    TQ_DOC_METHOD(getField, 1, { return Object(DocOf(s)->getField(TextOf(a[0]))); }),
    TQ_DOC_METHOD(getOCGs, 1, { return DocOf(s)->getOCGs(Int32Of(a[0])); }),
    TQ_DOC_METHOD(resetForm, 1,
                  {
                    DocOf(s)->resetForm(BoxedOf(a[0]).Get());
                    return CRuntimePtr<IRuntimeObject>();
                  }),
    TQ_DOC_METHOD(submitForm, 23,
                  {
                    return WithBoxed<23>(a, [&](auto& b) {
                      // Three numbers go together: the declared count, the template argument and
                      // the last index plus one. A script that passes three arguments gives b[0]
                      // to b[2]; b[3] to b[22] are null.
                      DocOf(s)->submitForm(b[0].Get(), b[1].Get(), b[2].Get(), b[3].Get(), b[4].Get(),
                                           b[5].Get(), b[6].Get(), b[7].Get(), b[8].Get(), b[9].Get(),
                                           b[10].Get(), b[11].Get(), b[12].Get(), b[13].Get(), b[14].Get(),
                                           b[15].Get(), b[16].Get(), b[17].Get(), b[18].Get(), b[19].Get(),
                                           b[20].Get(), b[21].Get(), b[22].Get());
                      // A method without a result returns null, which FillResult leaves as the
                      // empty result.
                      return CRuntimePtr<IRuntimeObject>();
                    });
                  }),
    TQ_DOC_METHOD(print, 9,
                  {
                    return WithBoxed<9>(a, [&](auto& b) {
                      DocOf(s)->print(b[0].Get(), b[1].Get(), b[2].Get(), b[3].Get(), b[4].Get(), b[5].Get(),
                                      b[6].Get(), b[7].Get(), b[8].Get());
                      return CRuntimePtr<IRuntimeObject>();
                    });
                  }),
    TQ_DOC_METHOD(saveAs, 5,
                  {
                    return WithBoxed<5>(a, [&](auto& b) {
                      DocOf(s)->saveAs(b[0].Get(), b[1].Get(), b[2].Get(), b[3].Get(), b[4].Get());
                      return CRuntimePtr<IRuntimeObject>();
                    });
                  }),
    TQ_DOC_METHOD(mailDoc, 6,
                  {
                    return WithBoxed<6>(a, [&](auto& b) {
                      DocOf(s)->mailDoc(b[0].Get(), b[1].Get(), b[2].Get(), b[3].Get(), b[4].Get(),
                                        b[5].Get());
                      return CRuntimePtr<IRuntimeObject>();
                    });
                  }),
    TQ_DOC_METHOD(syncAnnotScan, 0,
                  {
                    (void)a;
                    DocOf(s)->syncAnnotScan();
                    return CRuntimePtr<IRuntimeObject>();
                  }),
    TQ_DOC_METHOD(getAnnot, 2, { return Object(DocOf(s)->getAnnot(Int32Of(a[0]), TextOf(a[1]))); }),
    TQ_DOC_METHOD(getAnnots, 4,
                  {
                    return WithBoxed<4>(a, [&](auto& b) {
                      // The result is passed on as it comes; if it is a box of an array, ValueOf
                      // unpacks it and projects the objects in it one by one.
                      return DocOf(s)->getAnnots(b[0].Get(), b[1].Get(), b[2].Get(), b[3].Get());
                    });
                  }),
    TQ_DOC_METHOD(addAnnot, 1, { return DocOf(s)->addAnnot(BoxedOf(a[0]).Get()); }),
    TQ_DOC_METHOD(addField, 4,
                  {
                    const std::vector<float> rect = FloatsOf(a[3]);
                    return Object(DocOf(s)->addField(TextOf(a[0]), TextOf(a[1]), Int32Of(a[2]),
                                                     Platform::PassArray<float>(rect.data(), rect.size())));
                  }),
    TQ_DOC_METHOD(getNthFieldName, 1, { return Text(DocOf(s)->getNthFieldName(BoxedOf(a[0]).Get())); }),
};

#undef TQ_DOC_READ
#undef TQ_DOC_READ_WRITE
#undef TQ_DOC_METHOD

const CScriptMember kFieldMembers[] = {
    {"Rect", TQJS_MEMBER_READ_WRITE, 0,
     [](IRuntimeObject* s) -> CRuntimePtr<IRuntimeObject> {
       Platform::ReceiveArray<float> rect = FieldOf(s)->GetRect();
       // An empty rectangle array is shown to scripts as null, not as an empty array.
       if (rect.Size() == 0) return nullptr;
       ScriptArray items;
       // Widened because ValueOf unboxes doubles but not floats; a box of float would reach the
       // script as an object. The value keeps float precision: 0.1f reads as about 0.100000001.
       for (uint32_t i = 0; i < rect.Size(); ++i) items.push_back(Box(static_cast<double>(rect.Data()[i])));
       return Box(std::move(items));
     },
     [](IRuntimeObject* s, const TQJSValue& v) {
       const std::vector<float> rect = FloatsOf(v);
       // PassArray is given a bare pointer into rect, so the vector has to outlive the call. A
       // script null arrives here as an array of size 0.
       FieldOf(s)->PutRect(Platform::PassArray<float>(rect.data(), rect.size()));
     },
     nullptr},
    {"value", TQJS_MEMBER_READ_WRITE, 0, [](IRuntimeObject* s) { return Text(FieldOf(s)->Getvalue()); },
     [](IRuntimeObject* s, const TQJSValue& v) { FieldOf(s)->Putvalue(TextOf(v)); }, nullptr},
};

const CScriptMember kOCGMembers[] = {
    {"state", TQJS_MEMBER_READ_WRITE, 0,
     [](IRuntimeObject* s) { return BoxBool(As<PDF::OCG>(s)->Getstate()); },
     [](IRuntimeObject* s, const TQJSValue& v) { As<PDF::OCG>(s)->Putstate(BoolOf(v)); }, nullptr},
};

}  // namespace

// This and the next two hand out views of static arrays, good for the life of the program. They
// are how MembersOf, placed above the tables, reaches them.
std::span<const CScriptMember> DocScriptMembers() { return kDocMembers; }
std::span<const CScriptMember> FieldScriptMembers() { return kFieldMembers; }
std::span<const CScriptMember> OCGScriptMembers() { return kOCGMembers; }

}  // namespace TQ::UWP::JS::Impl
