#include "tarvex_server/protocol/uri.hpp"

#include <gtest/gtest.h>

namespace tarvex_server::protocol {
namespace {

using base::Flavor;
using base::Path;

constexpr std::string_view Nothing = "<nothing>";

std::string path_of(std::string_view text, Flavor flavor) {
  const std::optional<Uri> uri = Uri::parse(std::string(text));
  if (!uri) return "<no uri>";
  const std::optional<Path> path = uri::uri_to_path(*uri, flavor);
  return path ? path->bytes() : std::string(Nothing);
}

std::string uri_of(std::string_view path, Flavor flavor) {
  const std::optional<Uri> uri = uri::path_to_uri(Path(path, flavor));
  return uri ? uri->text() : std::string(Nothing);
}

TEST(Uri, WindowsUriToPath) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"file:///C:/src/top.sv", "C:\\src\\top.sv"},
      {"file:///c%3A/a%20b/x.v", "c:\\a b\\x.v"},
      {"file:///C:/x.v?v=1#L3", "C:\\x.v"},
      {"file://localhost/C:/x.v", "C:\\x.v"},
      {"file://LocalHost/C:/x.v", "C:\\x.v"},
      {"file://localhost/share/x.v", "\\\\localhost\\share\\x.v"},
      {"file://server/share/x.v", "\\\\server\\share\\x.v"},
      {"file://server/C:/x.v", "\\\\server\\C:\\x.v"},
      {"file:////server/share/x.v", "\\\\server\\share\\x.v"},
      {"file:///home/u/x.v", "\\home\\u\\x.v"},
      {"file:///C:/a%2Fb.v", "C:\\a\\b.v"},
      {"file://serv%65r/x.v", "\\\\server\\x.v"},
      {"file://server:8080/x", Nothing},
      {"file://user@server/x", Nothing},
      {"file://[::1]/x", Nothing},
      {"file://server", Nothing},
      {"file://", Nothing},
      {"file:", Nothing},
      {"FILE:///C:/x.v", Nothing},
      {"untitled:Untitled-1", Nothing},
      {"file:///C:/%FF.v", Nothing},
      {"file:////./pipe/x", Nothing},
      {"file://%2E/x", Nothing},
      {"file://a%2Fb/x", Nothing},
      {"file:////localhost/C:/x", Nothing},
  };
  for (const auto& [text, path] : cases) EXPECT_EQ(path_of(text, Flavor::Windows), path) << text;
}

TEST(Uri, WindowsPathToUri) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"C:\\src\\top.sv", "file:///C%3A/src/top.sv"},
      {"C:\\a b\\ü.v", "file:///C%3A/a%20b/%C3%BC.v"},
      {"C:\\x#1.v", "file:///C%3A/x%231.v"},
      {"\\\\server\\share\\x.v", "file://server/share/x.v"},
      {"//server/share/x.v", "file://server/share/x.v"},
      {"\\\\?\\C:\\x.v", "file:///C%3A/x.v"},
      {"\\\\?\\UNC\\server\\share\\x.v", "file://server/share/x.v"},
      {"\\\\localhost\\share\\x.v", "file://localhost/share/x.v"},
      {"src\\top.sv", "file:///src/top.sv"},
      {"", "file:///"},
      {"\\\\.\\pipe\\x", Nothing},
      {"\\\\server", Nothing},
      {"\\\\localhost\\C:\\x", Nothing},
      {"\\\\?\\unc\\s\\x", Nothing},
      {"\\\\?\\C", Nothing},
      {"\\\\?\\Volume{1}\\x", Nothing},
      {"C:\\caf\xE9.v", Nothing},
  };
  for (const auto& [path, text] : cases) EXPECT_EQ(uri_of(path, Flavor::Windows), text) << path;
}

TEST(Uri, WindowsPathsComeBackFromTheirUris) {
  for (const std::string_view path : {"C:\\a b\\ü#1.v", "\\\\server\\share\\x%y.v", "d:\\x"}) {
    EXPECT_EQ(path_of(uri_of(path, Flavor::Windows), Flavor::Windows), path);
  }
  EXPECT_EQ(path_of(uri_of("C:/a/b.v", Flavor::Windows), Flavor::Windows), "C:\\a\\b.v");
}

TEST(Uri, PosixUriToPath) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"file:///home/u/top.sv", "/home/u/top.sv"},
      {"file:///w/a%20b/%C3%BC%23.v", "/w/a b/ü#.v"},
      {"file:///w/a b/ü.v", "/w/a b/ü.v"},  // raw blanks and non-ASCII, as editors send them
      {"file:///w/x.v?v=1#L3", "/w/x.v"},
      {"file://localhost/w/x.v", "/w/x.v"},
      {"file://LOCALHOST/w/x.v", "/w/x.v"},
      {"file:///w/a%5Cb.v", "/w/a\\b.v"},  // a backslash is a name byte
      {"file:///w/a%2Fb.v", "/w/a/b.v"},
      {"file:///C:/x.v", "/C:/x.v"},  // no drives
      {"file://server/share/x.v", Nothing},
      {"file:////server/share/x.v", "//server/share/x.v"},
      {"file:///w/%00.v", Nothing},
      {"file:///w/bad%FFname.sv", "/w/bad\xFFname.sv"},  // a name that is no UTF-8 is still a name
      {"file://server", Nothing},
      {"untitled:Untitled-1", Nothing},
  };
  for (const auto& [text, path] : cases) EXPECT_EQ(path_of(text, Flavor::Posix), path) << text;
}

TEST(Uri, PosixPathToUri) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/home/u/top.sv", "file:///home/u/top.sv"},
      {"/w/a b/ü#1.v", "file:///w/a%20b/%C3%BC%231.v"},
      {"/w/a\\b.v", "file:///w/a%5Cb.v"},
      {"/w/100%.v", "file:///w/100%25.v"},
      {"src/top.sv", Nothing},  // made absolute by the caller first
      {"/w/caf\xE9.v", "file:///w/caf%E9.v"},
      {"/w/bad\xFFname.sv", "file:///w/bad%FFname.sv"},
  };
  for (const auto& [path, text] : cases) {
    EXPECT_EQ(uri_of(path, Flavor::Posix), text) << path;
    if (text != Nothing) {
      EXPECT_EQ(path_of(text, Flavor::Posix), path);
    }
  }
}

TEST(Uri, PercentCodec) {
  const std::pair<std::string_view, std::string_view> decoded[] = {
      {"%41%62%2f%2F", "Ab//"}, {"%%41", "%A"}, {"%4", "%4"},    {"%", "%"},
      {"%G1", "%G1"},           {"a+b", "a+b"}, {"%aF", "\xAF"},
  };
  for (const auto& [text, bytes] : decoded) EXPECT_EQ(uri::percent_decode(text), bytes) << text;
  std::string encoded;
  uri::push_encoded(encoded, std::string_view("aZ09-._~/%: #?@\\\n\xC3\xBC\0", 20));
  EXPECT_EQ(encoded, "aZ09-._~/%25%3A%20%23%3F%40%5C%0A%C3%BC%00");
}

TEST(Uri, ParsingKeepsTheTextAndRefusesControlCharacters) {
  const std::optional<Uri> raw = Uri::parse("file:///w/a b/ü.v");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->text(), "file:///w/a b/ü.v");
  EXPECT_NE(*Uri::parse("file:///w/A.v"), *Uri::parse("file:///w/a.v"));
  for (const std::string_view text :
       {"", "no-colon", ":x", "1a:x", "a b:x", "file:///a\tb", "file:///a\x7F", "file:///caf\xE9"}) {
    EXPECT_FALSE(Uri::parse(std::string(text))) << text;
  }
  EXPECT_TRUE(Uri::parse("vscode-notebook-cell:/x.v#W1"));
}

}  // namespace
}  // namespace tarvex_server::protocol
