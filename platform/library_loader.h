#pragma once
// Shared pieces of the tables of libraries loaded on first use (the cryptography, Unicode and XML
// libraries): each table names its entry points once, types them by the library's own
// declarations and binds them by name.

#include <dlfcn.h>

// The text of a name after macro expansion: libraries that version their symbols through macros
// (u_charType is u_charType_72) are looked up under the expanded name.
#define TQ_STRINGIZE_TEXT(x) #x
#define TQ_STRINGIZE(x) TQ_STRINGIZE_TEXT(x)

namespace TQ::Platform {

// A library loaded for good with its symbols kept to itself; null when it cannot be loaded.
inline void* OpenLibrary(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

// A module of the application's own, by absolute path only (a bare name would walk the library
// search path): loaded with its symbols resolved now and kept to itself; null when the path is
// not absolute or the module cannot be loaded.
inline void* OpenLibraryAt(const char* absolutePath) {
  if (!absolutePath || absolutePath[0] != '/') return nullptr;
  return dlopen(absolutePath, RTLD_NOW | RTLD_LOCAL);
}
inline void CloseLibrary(void* module) {
  if (module) dlclose(module);
}

// `entry` gets the symbol's address: a function's, or for a data symbol the variable's.
template <class F>
bool BindSymbol(void* module, const char* name, F& entry) {
  entry = reinterpret_cast<F>(dlsym(module, name));
  return entry != nullptr;
}

// A library opened by `name`, or else by `fallback` when one is given (our own modules: the path
// the build gave it, then the installed copy by name), with its entry points bound into one table
// of type `Table` by `bind(library, table)`. Meant to be called once, for a process-wide table:
// null when the library cannot be loaded or one of its entry points is missing.
template <class Table, class Bind>
const Table* OpenLibraryTable(const char* name, const char* fallback, Bind&& bind) {
  void* library = OpenLibrary(name);
  if (!library && fallback) library = OpenLibrary(fallback);
  if (!library) return nullptr;
  static Table table{};
  return bind(library, table) ? &table : nullptr;
}

}  // namespace TQ::Platform
