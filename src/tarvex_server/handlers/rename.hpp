// textDocument/prepareRename, textDocument/rename and workspace/willRenameFiles.
#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"
#include "tarvex_server/handlers/navigation.hpp"
#include "tarvex_server/protocol/records.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/view.hpp"

namespace tarvex_server::handlers {

struct RenameParams {
  protocol::TextDocumentIdentifier text_document;
  protocol::Position position;
  std::string new_name;

  static constexpr std::string_view Name = "RenameParams";
  static constexpr auto Fields = std::tuple{protocol::codec::field("textDocument", &RenameParams::text_document),
                                            protocol::codec::field("position", &RenameParams::position),
                                            protocol::codec::field("newName", &RenameParams::new_name)};
};

struct FileRenameParam {
  std::string old_uri;
  std::string new_uri;

  static constexpr std::string_view Name = "FileRename";
  static constexpr auto Fields = std::tuple{protocol::codec::field("oldUri", &FileRenameParam::old_uri),
                                            protocol::codec::field("newUri", &FileRenameParam::new_uri)};
};

struct RenameFilesParams {
  std::vector<FileRenameParam> files;

  static constexpr std::string_view Name = "RenameFilesParams";
  static constexpr auto Fields = std::tuple{protocol::codec::field("files", &RenameFilesParams::files)};
};

server::Outcome prepare_rename(const state::Workspace& workspace, const PositionParams& params);
// Files outside the index that spell the name are widened into it first, so that the rename reaches them too.
server::Outcome rename(const server::View& view, server::Widen widen, const RenameParams& params);
server::Outcome will_rename_files(const server::View& view, const RenameFilesParams& params);

}  // namespace tarvex_server::handlers
