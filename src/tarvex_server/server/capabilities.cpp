#include "tarvex_server/server/capabilities.hpp"

#include <span>
#include <string_view>

#include "base/version.hpp"
#include "tarvex_server/features/tokens.hpp"
#include "tarvex_server/handlers/command.hpp"

namespace tarvex_server::server {
namespace {

Json words(std::span<const std::string_view> list) {
  Json array = Json::array();
  for (const std::string_view word : list) array.push_back(std::string(word));
  return array;
}

Json file_filter(const char* glob, bool folder) {
  return Json{{"scheme", "file"}, {"pattern", {{"glob", glob}, {"matches", folder ? "folder" : "file"}}}};
}

constexpr const char* SourceGlob = "**/*.{v,vh,sv,svh}";

Json capabilities(bool ranges_support) {
  // A folder stands for the files below it: one created, renamed or deleted may hold sources.
  const Json sources_and_folders = Json::array({file_filter(SourceGlob, false), file_filter("**", true)});
  return Json{
      {"positionEncoding", "utf-16"},
      {"textDocumentSync",
       {{"openClose", true}, {"change", 2}, {"willSaveWaitUntil", true}, {"save", {{"includeText", false}}}}},
      {"selectionRangeProvider", true},
      {"hoverProvider", true},
      {"completionProvider", {{"triggerCharacters", Json::array({".", ":"})}}},
      {"signatureHelpProvider", {{"triggerCharacters", Json::array({"(", ","})}}},
      {"definitionProvider", true},
      {"typeDefinitionProvider", true},
      {"referencesProvider", true},
      {"documentHighlightProvider", true},
      {"documentSymbolProvider", true},
      {"workspaceSymbolProvider", true},
      {"codeActionProvider",
       {{"codeActionKinds", Json::array({"quickfix", "source.fixAll.tarvex", "refactor.rewrite.tarvex.ports",
                                         "source.organizeImports", "refactor.extract", "refactor.inline"})},
        {"resolveProvider", true}}},
      {"codeLensProvider", {{"resolveProvider", false}}},
      {"documentFormattingProvider", true},
      {"documentRangeFormattingProvider", ranges_support ? Json{{"rangesSupport", true}} : Json(true)},
      {"documentOnTypeFormattingProvider",
       {{"firstTriggerCharacter", "\n"}, {"moreTriggerCharacter", Json::array({";"})}}},
      {"renameProvider", {{"prepareProvider", true}}},
      {"documentLinkProvider", {{"resolveProvider", false}}},
      {"foldingRangeProvider", true},
      {"executeCommandProvider", {{"commands", words(handlers::command_names())}}},
      {"workspace",
       {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}},
        {"fileOperations",
         {{"didCreate", {{"filters", sources_and_folders}}},
          {"didRename", {{"filters", sources_and_folders}}},
          {"willRename", {{"filters", sources_and_folders}}},
          {"didDelete", {{"filters", sources_and_folders}}}}}}},
      {"callHierarchyProvider", true},
      {"semanticTokensProvider",
       {{"legend",
         {{"tokenTypes", words(features::tokens::HighlightWords)},
          {"tokenModifiers", words(features::tokens::ModifierWords)}}},
        {"range", true},
        {"full", {{"delta", true}}}}},
      {"linkedEditingRangeProvider", true},
      {"inlayHintProvider", Json::object()},
      {"diagnosticProvider",
       {{"identifier", "tarvex"}, {"interFileDependencies", true}, {"workspaceDiagnostics", true}}},
      {"inlineCompletionProvider", true},
      {"typeHierarchyProvider", true},
  };
}

}  // namespace

Json initialize_result(bool ranges_support) {
  return Json{{"capabilities", capabilities(ranges_support)},
              {"serverInfo", {{"name", "tarvex-server"}, {"version", std::string(base::version())}}}};
}

}  // namespace tarvex_server::server
