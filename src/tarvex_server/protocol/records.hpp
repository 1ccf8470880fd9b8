// The editor protocol's small records that many requests share, and the parameters of this server's own requests.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tarvex_server/protocol/codec.hpp"
#include "tarvex_server/protocol/uri.hpp"

namespace tarvex_server::protocol {

template <>
struct codec::Custom<Uri> {
  static base::Result<Uri, std::string> read(const Json& value);
  static Json write(const Uri& uri) { return Json(uri.text()); }
};

// A 0-based line and a column in UTF-16 code units.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;

  bool operator==(const Position&) const = default;

  static constexpr std::string_view Name = "Position";
  static constexpr auto Fields =
      std::tuple{codec::field("line", &Position::line), codec::field("character", &Position::character)};
};

struct Range {
  Position start;
  Position end;

  bool operator==(const Range&) const = default;

  static constexpr std::string_view Name = "Range";
  static constexpr auto Fields = std::tuple{codec::field("start", &Range::start), codec::field("end", &Range::end)};
};

struct TextDocumentIdentifier {
  Uri uri;

  bool operator==(const TextDocumentIdentifier&) const = default;

  static constexpr std::string_view Name = "TextDocumentIdentifier";
  static constexpr auto Fields = std::tuple{codec::field("uri", &TextDocumentIdentifier::uri)};
};

struct FormattingOptions {
  std::uint32_t tab_size = 0;
  bool insert_spaces = false;
  std::optional<bool> trim_trailing_whitespace;
  std::optional<bool> insert_final_newline;
  std::optional<bool> trim_final_newlines;
  // Any further members, as the editor sent them.
  std::map<std::string, Json, std::less<>> properties;

  bool operator==(const FormattingOptions&) const = default;
};

template <>
struct codec::Custom<FormattingOptions> {
  static base::Result<FormattingOptions, std::string> read(const Json& value);
  static Json write(const FormattingOptions& options);
};

// textDocument/rangesFormatting
struct RangesFormattingParams {
  TextDocumentIdentifier text_document;
  std::vector<Range> ranges;
  FormattingOptions options;

  static constexpr std::string_view Name = "RangesFormattingParams";
  static constexpr auto Fields = std::tuple{codec::field("textDocument", &RangesFormattingParams::text_document),
                                            codec::field("ranges", &RangesFormattingParams::ranges),
                                            codec::field("options", &RangesFormattingParams::options)};
};

// tarvex/scopePairs
struct ScopePairsParams {
  TextDocumentIdentifier text_document;

  static constexpr std::string_view Name = "ScopePairsParams";
  static constexpr auto Fields = std::tuple{codec::field("textDocument", &ScopePairsParams::text_document)};
};

// tarvex/moduleHierarchy: the design's module hierarchy, with every location pointing into `files`.
struct HierarchyLocation {
  std::uint32_t file = 0;                // an index into the snapshot's files
  std::array<std::uint32_t, 4> range{};  // start line, start character, end line, end character
  std::array<std::uint32_t, 4> selection_range{};

  static constexpr std::string_view Name = "Location";
  static constexpr auto Fields =
      std::tuple{codec::field("file", &HierarchyLocation::file), codec::field("range", &HierarchyLocation::range),
                 codec::field("selectionRange", &HierarchyLocation::selection_range)};
};

struct HierarchyInstance {
  std::string instance_name;
  std::string module_name;  // of the module it instantiates
  HierarchyLocation site;

  static constexpr std::string_view Name = "Instance";
  static constexpr auto Fields = std::tuple{codec::field("instanceName", &HierarchyInstance::instance_name),
                                            codec::field("moduleName", &HierarchyInstance::module_name),
                                            codec::field("site", &HierarchyInstance::site)};
};

struct HierarchyModule {
  std::string module_name;
  HierarchyLocation definition;
  std::vector<HierarchyInstance> instances;

  static constexpr std::string_view Name = "Module";
  static constexpr auto Fields = std::tuple{codec::field("moduleName", &HierarchyModule::module_name),
                                            codec::field("definition", &HierarchyModule::definition),
                                            codec::field("instances", &HierarchyModule::instances)};
};

struct HierarchySnapshot {
  std::uint32_t schema_version = 0;
  std::uint64_t revision = 0;
  bool complete = false;
  std::vector<Uri> files;
  std::vector<HierarchyModule> modules;

  static constexpr std::string_view Name = "Snapshot";
  static constexpr auto Fields = std::tuple{
      codec::field("schemaVersion", &HierarchySnapshot::schema_version),
      codec::field("revision", &HierarchySnapshot::revision), codec::field("complete", &HierarchySnapshot::complete),
      codec::field("files", &HierarchySnapshot::files), codec::field("modules", &HierarchySnapshot::modules)};
};

}  // namespace tarvex_server::protocol
