// The records of the server's answers and of what it tells the editor unasked, each written through the codec:
// `encode(Location{.uri = uri, .range = range(start, end)})`.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "tarvex_server/protocol/records.hpp"
#include "vlog_parser/line_index.hpp"

namespace tarvex_server::protocol {

template <class Record>
Json encode(const Record& record) {
  return codec::write(record);
}

inline Position position(vlog_parser::Utf16Position at) { return {.line = at.line, .character = at.character}; }
inline Range range(vlog_parser::Utf16Position start, vlog_parser::Utf16Position end) {
  return {.start = position(start), .end = position(end)};
}

struct Location {
  std::string uri;
  Range range;

  static constexpr std::string_view Name = "Location";
  static constexpr auto Fields =
      std::tuple{codec::field("uri", &Location::uri), codec::field("range", &Location::range)};
};

struct TextEdit {
  Range range;
  std::string new_text;

  static constexpr std::string_view Name = "TextEdit";
  static constexpr auto Fields =
      std::tuple{codec::field("range", &TextEdit::range), codec::field("newText", &TextEdit::new_text)};
};

struct Diagnostic {
  Range range;
  int severity = 1;  // 1 error, 2 warning, 3 information
  std::optional<std::string> code;
  std::string source;
  std::string message;

  static constexpr std::string_view Name = "Diagnostic";
  static constexpr auto Fields =
      std::tuple{codec::field("range", &Diagnostic::range), codec::field("severity", &Diagnostic::severity),
                 codec::field("code", &Diagnostic::code), codec::field("source", &Diagnostic::source),
                 codec::field("message", &Diagnostic::message)};
};

// A document of a versioned edit; its version is null when the editor does not hold the file open.
struct VersionedTextDocumentIdentifier {
  std::string uri;
  codec::Nullable<std::int32_t> version;

  static constexpr std::string_view Name = "VersionedTextDocumentIdentifier";
  static constexpr auto Fields = std::tuple{codec::field("uri", &VersionedTextDocumentIdentifier::uri),
                                            codec::field("version", &VersionedTextDocumentIdentifier::version)};
};

struct TextDocumentEdit {
  VersionedTextDocumentIdentifier text_document;
  std::vector<TextEdit> edits;

  static constexpr std::string_view Name = "TextDocumentEdit";
  static constexpr auto Fields = std::tuple{codec::field("textDocument", &TextDocumentEdit::text_document),
                                            codec::field("edits", &TextDocumentEdit::edits)};
};

struct CreateFile {
  std::string kind = "create";
  std::string uri;

  static constexpr std::string_view Name = "CreateFile";
  static constexpr auto Fields =
      std::tuple{codec::field("kind", &CreateFile::kind), codec::field("uri", &CreateFile::uri)};
};

// Either `changes` by URI or `documentChanges` in order, as the editor said it can apply.
struct WorkspaceEdit {
  std::optional<std::map<std::string, std::vector<TextEdit>, std::less<>>> changes;
  std::optional<std::vector<std::variant<CreateFile, TextDocumentEdit>>> document_changes;

  static constexpr std::string_view Name = "WorkspaceEdit";
  static constexpr auto Fields = std::tuple{codec::field("changes", &WorkspaceEdit::changes),
                                            codec::field("documentChanges", &WorkspaceEdit::document_changes)};
};

// window/logMessage and window/showMessage: 1 error, 2 warning, 3 information, 4 log.
struct MessageParams {
  int type = 0;
  std::string message;

  static constexpr std::string_view Name = "MessageParams";
  static constexpr auto Fields =
      std::tuple{codec::field("type", &MessageParams::type), codec::field("message", &MessageParams::message)};
};

struct PublishDiagnosticsParams {
  std::string uri;
  std::vector<Json> diagnostics;

  static constexpr std::string_view Name = "PublishDiagnosticsParams";
  static constexpr auto Fields = std::tuple{codec::field("uri", &PublishDiagnosticsParams::uri),
                                            codec::field("diagnostics", &PublishDiagnosticsParams::diagnostics)};
};

}  // namespace tarvex_server::protocol
