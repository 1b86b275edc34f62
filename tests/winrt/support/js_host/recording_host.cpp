// A script host module for the bridge tests with no interpreter behind it: it logs every call,
// answers as the test tells it, reports errors on command (also from a thread of its own) and can
// keep its contexts alive after the library released them.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/winrt/js/js_host_interface.h"

#define TQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Guards the log, the last script, the context list and what the listed contexts hold. The mutex
// is not recursive, so a function that holds it must not call Log: the context and host calls log
// first and lock afterwards.
std::mutex g_lock;
std::string g_log;
std::u16string g_lastScript;
int32_t g_registerAnswer = 1;
bool g_giveContext = true;
bool g_keepContexts = false;
// Counts hosts and contexts that have not been deleted. It is atomic because hosts, and contexts
// dropped late, are subtracted without g_lock held.
std::atomic<int32_t> g_live{0};

void Log(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_log += line + "\n";
}

// The library holds a pointer to base and the calls cast it back to Context, so base must stay the
// first member. The context owns one reference to each object in the map and one for each entry in
// sinks.
struct Context {
  TQJSContext base;
  std::map<std::u16string, TQJSObject*> objects;
  std::vector<TQJSErrorSink*> sinks;
  bool released = false;
};
std::vector<Context*> g_contexts;

// Gives back the references the context took and deletes it. The caller must take the context out
// of g_contexts first, or Latest could return a deleted one.
void FreeContext(Context* context) {
  for (auto& entry : context->objects) entry.second->table->Release(entry.second);
  for (TQJSErrorSink* sink : context->sinks) sink->table->Release(sink);
  delete context;
  --g_live;
}

void ContextRelease(TQJSContext* self) {
  auto* context = reinterpret_cast<Context*>(self);
  Log("Context.Release");
  std::lock_guard<std::mutex> lock(g_lock);
  context->released = true;
  // A kept context stays in the list with its objects and sinks still referenced. Latest can still
  // return it, so a test can report an error through handlers whose context was already released.
  // It counts in g_live until TQRecordingDropContexts frees it.
  if (g_keepContexts) return;
  for (auto it = g_contexts.begin(); it != g_contexts.end(); ++it)
    if (*it == context) {
      g_contexts.erase(it);
      break;
    }
  FreeContext(context);
}

TQJSStatus ContextEvaluate(TQJSContext*, const uint16_t* script, uint32_t length, TQJSResult* result) {
  Log("Context.Evaluate " + std::to_string(length));
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (script)
      g_lastScript.assign(reinterpret_cast<const char16_t*>(script), length);
    else
      g_lastScript.clear();
  }
  *result = TQJSResult{};
  return 0;
}

TQJSStatus ContextAddObject(TQJSContext* self, TQJSObject* object, const uint16_t* name, uint32_t length,
                            int32_t* answer) {
  auto* context = reinterpret_cast<Context*>(self);
  const std::u16string key(reinterpret_cast<const char16_t*>(name), length);
  Log(std::string("Context.AddObject ") + object->table->ClassName(object));
  // The new reference is taken before the one in the slot is given back. If the same object is
  // added again under its name, its count goes up and then down and never touches zero in between.
  object->table->AddRef(object);
  std::lock_guard<std::mutex> lock(g_lock);
  // Indexing creates a null slot for a new name, so the test below tells a first add from a
  // replacement. A name holds one object at a time.
  TQJSObject*& slot = context->objects[key];
  if (slot) slot->table->Release(slot);
  slot = object;
  if (answer) *answer = 0;
  return 0;
}

TQJSStatus ContextAddErrorHandler(TQJSContext* self, TQJSErrorSink* sink) {
  auto* context = reinterpret_cast<Context*>(self);
  Log("Context.AddErrorHandler");
  sink->table->AddRef(sink);
  std::lock_guard<std::mutex> lock(g_lock);
  context->sinks.push_back(sink);
  return 0;
}

constexpr TQJSContextTable kContextTable = {ContextRelease, ContextEvaluate, ContextAddObject,
                                            ContextAddErrorHandler};

struct Host {
  TQJSHost base;
};

void HostRelease(TQJSHost* self) {
  Log("Host.Release");
  delete reinterpret_cast<Host*>(self);
  --g_live;
}

TQJSStatus HostRegisterNamespace(TQJSHost*, const uint16_t* name, uint32_t length, int32_t* answer) {
  std::string narrow;
  // Keeps the low byte of each UTF-16 unit, so ASCII names are logged unchanged, while a unit such
  // as 0x0142 would show as 0x42, the letter B.
  for (uint32_t i = 0; i < length; ++i) narrow.push_back(static_cast<char>(name[i]));
  Log("Host.RegisterNamespace " + narrow);
  *answer = g_registerAnswer;
  return 0;
}

TQJSStatus HostCreateContext(TQJSHost*, TQJSContext** out) {
  Log("Host.CreateContext");
  *out = nullptr;
  // Refusing a context still returns status 0. The caller learns of it only from the null pointer
  // set above.
  if (!g_giveContext) return 0;
  auto* context = new Context{{&kContextTable}, {}, {}, false};
  ++g_live;
  std::lock_guard<std::mutex> lock(g_lock);
  g_contexts.push_back(context);
  *out = &context->base;
  return 0;
}

constexpr TQJSHostTable kHostTable = {HostRelease, HostRegisterNamespace, HostCreateContext};

// The context created last among those still listed, including kept ones that were released. The
// lock ends on return, so the pointer is good only while nobody frees that context.
Context* Latest() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_contexts.empty() ? nullptr : g_contexts.back();
}

}  // namespace

TQ_EXPORT uint32_t TQCompanionAbiVersion() { return 1; }
TQ_EXPORT uint32_t TQJSHostInterfaceVersion() { return TQ_DOUBLE_JS_VERSION; }

TQ_EXPORT TQJSHost* CreateJSHost() {
  Log("CreateJSHost");
  ++g_live;
  // Returns the address of base, which HostRelease casts back to Host and deletes. The caller owns
  // the host and ends it through the table's Release.
  return &(new Host{{&kHostTable}})->base;
}

// The test's controls.
TQ_EXPORT void TQRecordingConfigure(int32_t registerAnswer, int32_t giveContext, int32_t keepContexts) {
  // The settings hold until the next call. Keeping is looked up when a context is released, not
  // when it is made, so it also applies to contexts that already exist.
  std::lock_guard<std::mutex> lock(g_lock);
  g_registerAnswer = registerAnswer;
  g_giveContext = giveContext != 0;
  g_keepContexts = keepContexts != 0;
}

// The calls logged since the last call, one a line.
TQ_EXPORT const char* TQRecordingTakeLog() {
  static thread_local std::string taken;
  std::lock_guard<std::mutex> lock(g_lock);
  // The swap hands over the lines without copying them, but leaves the previous result in g_log,
  // which is why it is cleared next. The returned pointer lasts until the same thread calls again.
  taken.swap(g_log);
  g_log.clear();
  return taken.c_str();
}

TQ_EXPORT const char16_t* TQRecordingLastScript() {
  static thread_local std::u16string copy;
  std::lock_guard<std::mutex> lock(g_lock);
  copy = g_lastScript;
  return copy.c_str();
}

// The object the latest context holds under `name`, borrowed; null when none.
TQ_EXPORT TQJSObject* TQRecordingObject(const char16_t* name) {
  Context* context = Latest();
  if (!context) return nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  auto found = context->objects.find(name);
  return found == context->objects.end() ? nullptr : found->second;
}

// Reports an error through the latest context's handlers, on a thread of its own when asked;
// the status of the last report.
TQ_EXPORT int32_t TQRecordingReport(const char16_t* message, uint32_t line, uint32_t column,
                                    const char16_t* source, int32_t foreignThread) {
  Context* context = Latest();
  if (!context) return -1;
  std::vector<TQJSErrorSink*> sinks;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // The handlers run from a copy with the lock free, because a handler may call back into this
    // host, where logging takes the same lock.
    sinks = context->sinks;
  }
  auto length = [](const char16_t* text) {
    uint32_t n = 0;
    while (text && text[n]) ++n;
    return n;
  };
  // Stays 0 when the context has no handlers, while -1 above means there was no context at all.
  TQJSStatus status = 0;
  auto report = [&] {
    for (TQJSErrorSink* sink : sinks)
      status = sink->table->Report(sink, reinterpret_cast<const uint16_t*>(message), length(message), line,
                                   column, reinterpret_cast<const uint16_t*>(source), length(source));
  };
  if (foreignThread) {
    std::thread thread(report);
    // Waiting here keeps the message, the source and the captured locals alive while the thread
    // uses them, and makes the status readable afterwards.
    thread.join();
  } else {
    report();
  }
  return status;
}

// Frees the contexts kept after their release.
TQ_EXPORT void TQRecordingDropContexts() {
  std::vector<Context*> gone;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto it = g_contexts.begin(); it != g_contexts.end();) {
      if ((*it)->released) {
        gone.push_back(*it);
        it = g_contexts.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Freed after the lock is dropped, since giving back objects and sinks runs the library's code.
  // The contexts have already left the list, so Latest cannot find them.
  for (Context* context : gone) FreeContext(context);
}

// Hosts and contexts alive.
TQ_EXPORT int32_t TQRecordingLive() { return g_live.load(); }
