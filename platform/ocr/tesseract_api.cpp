#include "platform/ocr/tesseract_api.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/library_loader.h"

namespace TQ::Platform {

const TesseractApi* Tesseract(const char* soname) {
  static std::mutex lock;
  // A null table stands for a library that cannot be loaded.
  static std::map<std::string, std::unique_ptr<TesseractApi>> loaded;
  const std::string name = soname ? soname : "";
  std::lock_guard<std::mutex> hold(lock);
  if (auto found = loaded.find(name); found != loaded.end()) return found->second.get();
  std::unique_ptr<TesseractApi> table;
  // The library stays loaded for the process, as the table that points into it does.
  if (void* module = name.empty() ? nullptr : OpenLibrary(name.c_str())) {
    table = std::make_unique<TesseractApi>();
#define TQ_TESSERACT_BIND(symbol) &&BindSymbol(module, #symbol, table->symbol)
    const bool ok = true TQ_TESSERACT_FUNCTIONS(TQ_TESSERACT_BIND);
#undef TQ_TESSERACT_BIND
    if (!ok) table.reset();
  }
  const TesseractApi* api = table.get();
  loaded[name] = std::move(table);
  return api;
}

}  // namespace TQ::Platform
