// Package URIs map into the installed folder and nowhere else.

#include "platform/xaml/package_uri.h"

#include <gtest/gtest.h>

#include "platform/runtime_object.h"

namespace TQ::Platform::Xaml {
namespace {

// Resolves a table of URIs against one installed folder and checks the path or the refusal for
// each. The scheme matches in either case and %20 becomes a space, while dot segments, encoded
// separators, empty segments, queries, hosts and other schemes are refused.
TEST(PackageUri, MapsIntoTheInstalledFolderOnly) {
  SetInstalledLocation("/opt/orvane");
  struct Case {
    const char* uri;
    const char* path;  // null: refused
  };
  const Case cases[] = {
      {"ms-appx:///TQ/viewer/OrvaneViewer.xaml", "/opt/orvane/TQ/viewer/OrvaneViewer.xaml"},
      {"MS-APPX:///a%20b/c.xaml", "/opt/orvane/a b/c.xaml"},
      {"ms-appx:///a/../../etc/passwd", nullptr},
      {"ms-appx:///a/%2e%2e/b", nullptr},
      {"ms-appx:///a%2Fb", nullptr},
      {"ms-appx:///a%5cb", nullptr},
      {"ms-appx:///a//b", nullptr},
      {"ms-appx:///a/", nullptr},
      {"ms-appx:///a%00b", nullptr},
      {"ms-appx:///a%4", nullptr},
      {"ms-appx:///a?x=1", nullptr},
      {"ms-appx://host/a", nullptr},
      {"ms-appdata:///a", nullptr},
      {"file:///etc/passwd", nullptr},
      {"ms-appx:///", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    // Fresh for each case, so a refused URI must leave it empty.
    std::string path;
    const HResult result = ResolvePackageUri(c.uri, path);
    if (c.path) {
      EXPECT_EQ(result, kOk);
      EXPECT_EQ(path, c.path);
    } else {
      EXPECT_EQ(result, kInvalidArgument);
      EXPECT_TRUE(path.empty());
    }
  }
  SetInstalledLocation("");
  std::string path;
  // The environment can change the outcome of the next check, so it runs only while this variable
  // is unset.
  if (!std::getenv("TQ_PACKAGE_FOLDER")) {
    EXPECT_EQ(ResolvePackageUri("ms-appx:///a", path), kPathNotFound);
  }
}

}  // namespace
}  // namespace TQ::Platform::Xaml
