// A script host module for the tests that runs scripts for real, in duktape: each context is one
// interpreter heap; the library's objects appear in it as objects whose properties and methods
// call the object's members, and a member's failure is thrown as an error that carries the
// result code (an uncaught one ends Evaluate with that code).

#include <duktape.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/winrt/js/js_host_interface.h"

// The C linkage keeps the entry points' names unmangled, and the visibility attribute exports them
// even when the rest of the module is built with hidden symbols.
#define TQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Both codes have the top bit set, so the cast makes them negative, which is what the status < 0
// tests in the member calls rely on.
constexpr TQJSStatus kFail = static_cast<TQJSStatus>(0x80004005u);
constexpr TQJSStatus kInvalidArgument = static_cast<TQJSStatus>(0x80070057u);
// Where a wrapper keeps its object (a hidden symbol: scripts cannot reach it).
const char kTarget[] =
    "\xFF"
    "target";

// Texts: the interpreter holds CESU-8, the library UTF-16.
std::string Narrow(const uint16_t* text, uint32_t length) {
  // Each UTF-16 unit is encoded on its own, so the halves of a surrogate pair become three bytes
  // each, as CESU-8 wants. For example 0x00E9 gives C3 A9, 0x20AC gives E2 82 AC, and the half
  // 0xD83D gives ED A0 BD.
  std::string out;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string Wide(const char* text, size_t length) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < length;) {
    uint32_t c = s[i];
    // The lead byte tells how many bytes follow. For E2 82 AC extra is 2, the mask leaves 0x2, and
    // the two steps below shift in 0x02 and 0x2C to give 0x20AC.
    size_t extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
    // The bound on i + k stops a sequence cut off at the end of the text from reading past it.
    for (size_t k = 1; k <= extra && i + k < length; ++k) c = (c << 6) | (s[i + k] & 0x3F);
    i += extra + 1;
    // Surrogate halves stored as three bytes fall below this limit and pass through as single
    // units. Only a four-byte sequence is split here: 0x1F600 becomes 0xF600 after the
    // subtraction, then D83D and DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// What values handed to the library point into.
struct Storage {
  // Deques, because adding at the end leaves earlier elements where they are. Values keep raw
  // pointers into these strings and arrays, and a growing vector would move short strings along
  // with their characters.
  std::deque<std::u16string> texts;
  std::deque<std::vector<TQJSValue>> arrays;
  // Each entry holds one reference, taken in ValueAt and given back by the destructor.
  std::vector<TQJSObject*> objects;
  ~Storage() {
    for (TQJSObject* object : objects) object->table->Release(object);
  }
};

void ReleaseStorage(void* storage) { delete static_cast<Storage*>(storage); }

// Returns a borrowed pointer without adding a reference; the wrapper's own reference keeps the
// object alive. Anything that is not a wrapper gives null, since reading a missing pointer
// property yields null.
TQJSObject* TargetOf(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return nullptr;
  duk_get_prop_string(ctx, index, kTarget);
  auto* object = static_cast<TQJSObject*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  return object;
}

// The value at `index` as the library takes it.
TQJSValue ValueAt(duk_context* ctx, duk_idx_t index, Storage& storage, int depth) {
  // A relative index such as -1 would point at another slot once the array branch pushes an
  // element, so it is made absolute first.
  index = duk_normalize_index(ctx, index);
  TQJSValue value{};
  // Ends the descent into nested arrays, including an array that contains itself, by giving the
  // zeroed value. The same value stands for whatever no branch below matches, such as undefined,
  // null or a plain object.
  if (depth > 64) return value;
  if (duk_is_boolean(ctx, index)) {
    value.kind = TQJS_BOOL;
    value.boolean = duk_get_boolean(ctx, index) ? 1 : 0;
  } else if (duk_is_number(ctx, index)) {
    value.kind = TQJS_NUMBER;
    value.number = duk_get_number(ctx, index);
  } else if (duk_is_string(ctx, index)) {
    duk_size_t length = 0;
    const char* text = duk_get_lstring(ctx, index, &length);
    storage.texts.push_back(Wide(text, length));
    value.kind = TQJS_STRING;
    value.text = reinterpret_cast<const uint16_t*>(storage.texts.back().c_str());
    value.length = static_cast<uint32_t>(storage.texts.back().size());
  } else if (TQJSObject* object = TargetOf(ctx, index)) {
    // The reference keeps the object alive for as long as the storage, even if the wrapper is
    // collected in the meantime.
    object->table->AddRef(object);
    storage.objects.push_back(object);
    value.kind = TQJS_OBJECT;
    value.object = object;
  } else if (duk_is_array(ctx, index)) {
    const duk_size_t length = duk_get_length(ctx, index);
    // The array gets its full size before the elements are converted. Nested arrays add further
    // entries to the deque, but neither this reference nor items.data() is invalidated by that.
    storage.arrays.emplace_back(length);
    std::vector<TQJSValue>& items = storage.arrays.back();
    for (duk_size_t i = 0; i < length; ++i) {
      duk_get_prop_index(ctx, index, static_cast<duk_uarridx_t>(i));
      items[i] = ValueAt(ctx, -1, storage, depth + 1);
      duk_pop(ctx);
    }
    value.kind = TQJS_ARRAY;
    value.items = items.data();
    value.length = static_cast<uint32_t>(length);
  }
  return value;
}

void PushWrapper(duk_context* ctx, TQJSObject* object);

void PushValue(duk_context* ctx, const TQJSValue& value) {
  switch (value.kind) {
    case TQJS_BOOL:
      duk_push_boolean(ctx, value.boolean != 0);
      break;
    case TQJS_NUMBER:
      duk_push_number(ctx, value.number);
      break;
    case TQJS_STRING: {
      // A null text counts as empty, whatever its length says.
      const std::string text = Narrow(value.text, value.text ? value.length : 0);
      duk_push_lstring(ctx, text.data(), text.size());
      break;
    }
    case TQJS_OBJECT:
      PushWrapper(ctx, value.object);
      break;
    case TQJS_ARRAY: {
      const duk_idx_t array = duk_push_array(ctx);
      for (uint32_t i = 0; i < value.length; ++i) {
        PushValue(ctx, value.items[i]);
        duk_put_prop_index(ctx, array, i);
      }
      break;
    }
    default:
      // A kind not listed above reaches the script as null.
      duk_push_null(ctx);
  }
}

// Pushes what the library gave and lets go of its storage.
void PushResult(duk_context* ctx, TQJSResult& result) {
  // The push must come before the release: it copies texts into the interpreter and takes a
  // reference for each object, so nothing in the heap points into the library's storage
  // afterwards.
  PushValue(ctx, result.value);
  if (result.release) result.release(result.storage);
}

[[noreturn]] void ThrowStatus(duk_context* ctx, TQJSStatus status) {
  duk_push_error_object(ctx, DUK_ERR_ERROR, "call failed with 0x%08x", static_cast<unsigned>(status));
  // The code is stored as an unsigned number, so 0x80070057 appears to scripts as 2147942487.
  // ContextEvaluate reads the same property and casts it back to the status.
  duk_push_number(ctx, static_cast<double>(static_cast<uint32_t>(status)));
  duk_put_prop_string(ctx, -2, "hresult");
  duk_throw_raw(ctx);
}

TQJSObject* ThisTarget(duk_context* ctx) {
  duk_push_this(ctx);
  TQJSObject* object = TargetOf(ctx, -1);
  duk_pop(ctx);
  // Reached when a member is called with a foreign receiver, for instance a getter read directly
  // on the prototype, which has no target.
  if (!object) ThrowStatus(ctx, kInvalidArgument);
  return object;
}

duk_ret_t Getter(duk_context* ctx) {
  TQJSObject* object = ThisTarget(ctx);
  TQJSResult result{};
  const TQJSStatus status =
      object->table->Get(object, static_cast<uint32_t>(duk_get_current_magic(ctx)), &result);
  if (status < 0) ThrowStatus(ctx, status);
  PushResult(ctx, result);
  return 1;
}

// The interpreter throws by a long jump: the C++ values of a call are gone before it throws.
duk_ret_t Setter(duk_context* ctx) {
  TQJSObject* object = ThisTarget(ctx);
  // Declared outside the block so that the code outlives the storage and can be thrown after it is
  // destroyed.
  TQJSStatus status = 0;
  {
    Storage storage;
    const TQJSValue value = ValueAt(ctx, 0, storage, 0);
    status = object->table->Set(object, static_cast<uint32_t>(duk_get_current_magic(ctx)), &value);
  }
  if (status < 0) ThrowStatus(ctx, status);
  return 0;
}

duk_ret_t Method(duk_context* ctx) {
  const duk_idx_t count = duk_get_top(ctx);
  TQJSObject* object = ThisTarget(ctx);
  TQJSStatus status = 0;
  {
    Storage storage;
    // The argument values point into the storage, so both stay alive until Invoke has returned.
    std::vector<TQJSValue> arguments;
    for (duk_idx_t i = 0; i < count; ++i) arguments.push_back(ValueAt(ctx, i, storage, 0));
    TQJSResult result{};
    status = object->table->Invoke(object, static_cast<uint32_t>(duk_get_current_magic(ctx)),
                                   arguments.data(), static_cast<uint32_t>(arguments.size()), &result);
    if (status >= 0) {
      PushResult(ctx, result);
      return 1;
    }
  }
  ThrowStatus(ctx, status);
}

duk_ret_t Finalize(duk_context* ctx) {
  duk_get_prop_string(ctx, 0, kTarget);
  auto* object = static_cast<TQJSObject*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  if (object) {
    // The pointer is cleared before the release, so a second run of the finalizer on this wrapper
    // finds null and does not release twice. The prototype carries the finalizer too but has no
    // target, which the null check covers.
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, 0, kTarget);
    object->table->Release(object);
  }
  return 0;
}

// The members of a class, once per class and heap: the prototype of its wrappers, which also
// carries the finalizer that lets go of a wrapper's object.
void PushPrototype(duk_context* ctx, TQJSObject* object) {
  // The class name alone selects the cached prototype, so objects that report the same name must
  // have the same members at the same indexes.
  const std::string key = std::string("prototype:") + object->table->ClassName(object);
  duk_push_global_stash(ctx);
  // On a hit the stack holds the stash and the prototype; removing the stash leaves the prototype
  // on top, just as the building path does at its end.
  if (duk_get_prop_lstring(ctx, -1, key.data(), key.size())) {
    duk_remove(ctx, -2);
    return;
  }
  duk_pop(ctx);
  const duk_idx_t prototype = duk_push_object(ctx);
  duk_push_c_function(ctx, Finalize, 1);
  duk_set_finalizer(ctx, prototype);
  const uint32_t members = object->table->MemberCount(object);
  // Duktape keeps a function's magic as a signed 16-bit number, so larger indexes would not come
  // back intact.
  for (uint32_t i = 0; i < members && i < 0x7FFF; ++i) {
    const char* name = nullptr;
    int32_t kind = 0;
    uint32_t count = 0;
    object->table->Member(object, i, &name, &kind, &count);
    if (!name) continue;
    if (kind == TQJS_MEMBER_METHOD) {
      duk_push_c_function(ctx, Method, DUK_VARARGS);
      duk_set_magic(ctx, -1, static_cast<duk_int_t>(i));
      duk_put_prop_string(ctx, prototype, name);
      continue;
    }
    duk_push_string(ctx, name);
    duk_push_c_function(ctx, Getter, 0);
    duk_set_magic(ctx, -1, static_cast<duk_int_t>(i));
    duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE;
    if (kind == TQJS_MEMBER_READ_WRITE) {
      duk_push_c_function(ctx, Setter, 1);
      duk_set_magic(ctx, -1, static_cast<duk_int_t>(i));
      flags |= DUK_DEFPROP_HAVE_SETTER;
    }
    // Takes the name, the getter and, if present, the setter off the stack; the flags must match
    // what was pushed.
    duk_def_prop(ctx, prototype, flags);
  }
  duk_dup(ctx, prototype);
  // The stack is now stash, prototype, copy, so -3 is the stash. The copy is consumed and the
  // original stays as the result.
  duk_put_prop_lstring(ctx, -3, key.data(), key.size());
  duk_remove(ctx, -2);
}

// Leaves a new wrapper on top of the stack, holding its own reference until Finalize. Pushing the
// same object twice gives two wrappers, which scripts see as different objects.
void PushWrapper(duk_context* ctx, TQJSObject* object) {
  PushPrototype(ctx, object);
  const duk_idx_t wrapper = duk_push_object(ctx);
  object->table->AddRef(object);
  duk_push_pointer(ctx, object);
  duk_put_prop_string(ctx, wrapper, kTarget);
  duk_dup(ctx, -2);
  duk_set_prototype(ctx, wrapper);
  duk_remove(ctx, -2);
}

struct Context {
  // Must stay the first member: the library holds a pointer to it, and the table's functions cast
  // that pointer back to Context.
  TQJSContext base;
  duk_context* ctx;
  std::vector<TQJSErrorSink*> sinks;
};

void ContextRelease(TQJSContext* self) {
  auto* context = reinterpret_cast<Context*>(self);
  // Destroying the heap runs the remaining finalizers, which release the wrapped objects.
  duk_destroy_heap(context->ctx);
  for (TQJSErrorSink* sink : context->sinks) sink->table->Release(sink);
  delete context;
}

// Reads an error's message, line and file and reports them to every handler.
void ReportError(Context* context, duk_idx_t index) {
  duk_context* ctx = context->ctx;
  std::u16string message, source;
  uint32_t line = 0;
  if (duk_is_error(ctx, index)) {
    duk_get_prop_string(ctx, index, "message");
    if (duk_is_string(ctx, -1)) {
      duk_size_t n = 0;
      const char* text = duk_get_lstring(ctx, -1, &n);
      message = Wide(text, n);
    }
    duk_pop(ctx);
    duk_get_prop_string(ctx, index, "lineNumber");
    line = static_cast<uint32_t>(duk_get_uint(ctx, -1));
    duk_pop(ctx);
    duk_get_prop_string(ctx, index, "fileName");
    if (duk_is_string(ctx, -1)) {
      duk_size_t n = 0;
      const char* text = duk_get_lstring(ctx, -1, &n);
      source = Wide(text, n);
    }
    duk_pop(ctx);
  } else {
    duk_dup(ctx, index);
    duk_size_t n = 0;
    const char* text = duk_safe_to_lstring(ctx, -1, &n);
    message = Wide(text, n);
    duk_pop(ctx);
  }
  for (TQJSErrorSink* sink : context->sinks)
    sink->table->Report(
        sink, reinterpret_cast<const uint16_t*>(message.c_str()), static_cast<uint32_t>(message.size()), line,
        0, reinterpret_cast<const uint16_t*>(source.c_str()), static_cast<uint32_t>(source.size()));
}

TQJSStatus ContextEvaluate(TQJSContext* self, const uint16_t* script, uint32_t length, TQJSResult* result) {
  auto* context = reinterpret_cast<Context*>(self);
  duk_context* ctx = context->ctx;
  *result = TQJSResult{};
  const std::string text = Narrow(script, script ? length : 0);
  duk_push_string(ctx, "script");
  // If compiling fails the call is skipped; either failure leaves exactly one value, the error, on
  // the stack.
  if (duk_pcompile_lstring_filename(ctx, 0, text.data(), text.size()) != 0 || duk_pcall(ctx, 0) != 0) {
    TQJSStatus status = kFail;
    if (duk_is_error(ctx, -1)) {
      duk_get_prop_string(ctx, -1, "hresult");
      if (duk_is_number(ctx, -1))
        status = static_cast<TQJSStatus>(static_cast<uint32_t>(duk_get_number(ctx, -1)));
      duk_pop(ctx);
    }
    ReportError(context, -1);
    duk_pop(ctx);
    return status;
  }
  auto storage = std::make_unique<Storage>();
  result->value = ValueAt(ctx, -1, *storage, 0);
  // Ownership passes to the caller, who must call release with this storage once done with the
  // value. Texts were copied and objects referenced, so popping the script's result does not
  // affect them.
  result->storage = storage.release();
  result->release = ReleaseStorage;
  duk_pop(ctx);
  return 0;
}

TQJSStatus ContextAddObject(TQJSContext* self, TQJSObject* object, const uint16_t* name, uint32_t length,
                            int32_t* answer) {
  auto* context = reinterpret_cast<Context*>(self);
  if (!object || !name || length == 0) return kInvalidArgument;
  const std::string key = Narrow(name, length);
  PushWrapper(context->ctx, object);
  // Takes the wrapper off the stack and makes it a global variable of that name.
  duk_put_global_lstring(context->ctx, key.data(), key.size());
  if (answer) *answer = 0;
  return 0;
}

TQJSStatus ContextAddErrorHandler(TQJSContext* self, TQJSErrorSink* sink) {
  if (!sink) return kInvalidArgument;
  sink->table->AddRef(sink);
  reinterpret_cast<Context*>(self)->sinks.push_back(sink);
  return 0;
}

// Filled by position, so the order must follow the table's declaration in the interface header.
constexpr TQJSContextTable kContextTable = {ContextRelease, ContextEvaluate, ContextAddObject,
                                            ContextAddErrorHandler};

struct Host {
  TQJSHost base;
};

void HostRelease(TQJSHost* self) { delete reinterpret_cast<Host*>(self); }

// Answers 1 for the single namespace it knows and 0 for others; the status is success either way,
// and nothing is remembered.
TQJSStatus HostRegisterNamespace(TQJSHost*, const uint16_t* name, uint32_t length, int32_t* answer) {
  *answer = Narrow(name, length) == "TQ.UWP.JS.PDF" ? 1 : 0;
  return 0;
}

TQJSStatus HostCreateContext(TQJSHost*, TQJSContext** out) {
  *out = nullptr;
  // Every context gets its own heap, so globals and cached prototypes are not shared between
  // contexts.
  duk_context* ctx = duk_create_heap_default();
  if (!ctx) return kFail;
  *out = &(new Context{{&kContextTable}, ctx, {}})->base;
  return 0;
}

constexpr TQJSHostTable kHostTable = {HostRelease, HostRegisterNamespace, HostCreateContext};

}  // namespace

TQ_EXPORT uint32_t TQCompanionAbiVersion() { return 1; }
TQ_EXPORT uint32_t TQJSHostInterfaceVersion() { return TQ_JS_HOST_INTERFACE_VERSION; }
// The caller owns the host and ends it through the table's release function, which deletes it at
// once without counting references.
TQ_EXPORT TQJSHost* CreateJSHost() { return &(new Host{{&kHostTable}})->base; }
