#include "platform/media/media_api.h"

#include "platform/library_loader.h"

namespace TQ::Platform {
namespace {

#define TQ_MEDIA_SONAME(library, major) "lib" library ".so." AV_STRINGIFY(major)

// In dependency order, so that each library finds the ones it needs already loaded.
enum Library { Util, Resample, Scale, Codec, Format, Device, LibraryCount };
constexpr const char* kSonames[LibraryCount] = {
    TQ_MEDIA_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    TQ_MEDIA_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    TQ_MEDIA_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    TQ_MEDIA_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    TQ_MEDIA_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
    TQ_MEDIA_SONAME("avdevice", LIBAVDEVICE_VERSION_MAJOR),
};

}  // namespace

const MediaApi* Media() {
  static const MediaApi* api = []() -> const MediaApi* {
    void* modules[LibraryCount];
    for (int i = 0; i < LibraryCount; ++i) {
      // The libraries stay loaded for the life of the process.
      modules[i] = Platform::OpenLibrary(kSonames[i]);
      if (!modules[i]) return nullptr;
    }
    static MediaApi loaded{};
    bool ok = true;
#define TQ_MEDIA_BIND(library, name) ok = ok && BindSymbol(modules[library], #name, loaded.name);
    TQ_MEDIA_FUNCTIONS(TQ_MEDIA_BIND)
#undef TQ_MEDIA_BIND
    return ok ? &loaded : nullptr;
  }();
  return api;
}

}  // namespace TQ::Platform
