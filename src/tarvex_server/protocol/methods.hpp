// The methods of the editor protocol that the server core names outside its route table: those of the session's
// start and end, the cancellation, and those the server itself sends to the editor.
#pragma once

#include <string_view>

namespace tarvex_server::protocol::method {

inline constexpr std::string_view Initialize = "initialize";
inline constexpr std::string_view Initialized = "initialized";
inline constexpr std::string_view Shutdown = "shutdown";
inline constexpr std::string_view Exit = "exit";
inline constexpr std::string_view CancelRequest = "$/cancelRequest";
inline constexpr std::string_view DidChangeConfiguration = "workspace/didChangeConfiguration";
inline constexpr std::string_view DidChangeWatchedFiles = "workspace/didChangeWatchedFiles";

// Sent by the server.
inline constexpr std::string_view LogMessage = "window/logMessage";
inline constexpr std::string_view ShowMessage = "window/showMessage";
inline constexpr std::string_view ShowDocument = "window/showDocument";
inline constexpr std::string_view WorkDoneProgressCreate = "window/workDoneProgress/create";
inline constexpr std::string_view Progress = "$/progress";
inline constexpr std::string_view PublishDiagnostics = "textDocument/publishDiagnostics";
inline constexpr std::string_view Configuration = "workspace/configuration";
inline constexpr std::string_view ApplyEdit = "workspace/applyEdit";
inline constexpr std::string_view RegisterCapability = "client/registerCapability";
inline constexpr std::string_view UnregisterCapability = "client/unregisterCapability";
inline constexpr std::string_view SemanticTokensRefresh = "workspace/semanticTokens/refresh";
inline constexpr std::string_view CodeLensRefresh = "workspace/codeLens/refresh";
inline constexpr std::string_view DiagnosticRefresh = "workspace/diagnostic/refresh";
inline constexpr std::string_view ModuleHierarchyChanged = "tarvex/moduleHierarchyChanged";

}  // namespace tarvex_server::protocol::method
