// Any bytes are read as frames from an editor and served by the server core, batch by batch, over a small project
// of open documents; then every method is asked once over a document made of the same bytes. Nothing may crash,
// and every request is answered exactly once.
#include "tarvex_server/server/router.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "json/json.hpp"
#include "tarvex_server/protocol/framing.hpp"
#include "tarvex_server/server/server.hpp"

using namespace tarvex_server;

namespace {

class Pieces : public protocol::ByteSource {
 public:
  explicit Pieces(std::string_view bytes) : bytes_(bytes) {}

  base::Result<std::size_t> read(std::span<char> buffer) override {
    const std::size_t size = std::min(buffer.size(), bytes_.size());
    std::copy_n(bytes_.data(), size, buffer.data());
    bytes_.remove_prefix(size);
    return size;
  }

 private:
  std::string_view bytes_;
};

constexpr const char* Project[][2] = {
    {"file:///p/child.sv", "module child(input a);\nendmodule\n"},
    {"file:///p/top.sv", "module top;\n  child u(.b(1'b0));\nendmodule\n"},
};

// Methods that change files on disk, which the document here has none of.
constexpr std::string_view Writers[] = {"workspace/executeCommand", "workspace/willRenameFiles"};

// The input's own bytes as a small document: at most 512, every byte that is not ASCII read as a question mark.
std::string document_of(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes.first(std::min<std::size_t>(bytes.size(), 512)))
    text.push_back(byte < 0x80 ? static_cast<char>(byte) : '?');
  return text;
}

// Every method of the table once, each at a place that the input picks, over a document opened from the input:
// the parameters hold what any method reads, so that each gets past its decoding.
std::vector<server::Message> every_method(std::span<const std::uint8_t> bytes, std::multiset<std::string>& requests) {
  const std::string uri = "file:///p/every.sv";
  std::vector<server::Message> batch;
  batch.push_back(server::Notification{
      "textDocument/didOpen",
      json::Json{{"textDocument",
                  {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", document_of(bytes)}}}}});
  const auto byte = [&](std::size_t at) -> std::uint32_t { return bytes.empty() ? 0 : bytes[at % bytes.size()]; };
  std::size_t at = 0;
  for (const server::Route& route : server::routes()) {
    if (std::ranges::find(Writers, route.method) != std::end(Writers)) continue;
    const json::Json position = {{"line", byte(at++) % 8}, {"character", byte(at++) % 48}};
    const json::Json range = {{"start", position}, {"end", {{"line", byte(at++) % 8}, {"character", byte(at++) % 48}}}};
    const json::Json item = {{"name", "every"},
                             {"kind", 2},
                             {"uri", uri},
                             {"range", range},
                             {"selectionRange", {{"start", position}, {"end", position}}}};
    json::Json params = {
        {"textDocument", {{"uri", uri}}},
        {"position", position},
        {"range", range},
        {"ranges", json::Json::array({range})},
        {"item", item},
        {"context", {{"includeDeclaration", true}, {"diagnostics", json::Json::array()}, {"triggerKind", 1}}},
        {"ch", std::string(1, "\n;d"[byte(at++) % 3])},
        {"options", {{"tabSize", 2}, {"insertSpaces", true}}},
        {"newName", "renamed"},
        {"query", "e"},
        {"previousResultId", "1"},
        {"previousResultIds", json::Json::array()},
        {"reason", 1}};
    const server::RequestId id(std::string("every ") + std::string(route.method));
    requests.insert(server::id_key(id));
    batch.push_back(server::Request{id, std::string(route.method), std::move(params)});
  }
  return batch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Pieces source(std::string_view(reinterpret_cast<const char*>(data), size));
  protocol::FrameReader frames(source);
  std::vector<server::Message> messages;
  std::multiset<std::string> requests;
  while (messages.size() < 64) {
    const auto body = frames.next();
    if (!body || !*body) break;
    const auto value = json::parse(**body);
    if (!value) break;
    std::optional<server::Message> message = protocol::decode_message(*value);
    if (!message) continue;
    // Settings and folders could send the scope walking this machine's directories.
    if (protocol::is_notification(*message, "workspace/didChangeConfiguration") ||
        protocol::is_notification(*message, "workspace/didChangeWorkspaceFolders")) {
      continue;
    }
    if (const auto* request = std::get_if<server::Request>(&*message)) requests.insert(server::id_key(request->id));
    messages.push_back(std::move(*message));
  }

  auto [to_client, from_server] = server::Channel<server::Message>::make();
  auto [to_server, from_client] = server::Channel<server::Message>::make();
  auto [to_queue, queue] = server::Channel<server::Message>::make();
  {
    // Nothing more arrives: a `shutdown` finds the input closed instead of waiting for `exit`.
    [[maybe_unused]] auto closed = std::move(to_server);
    [[maybe_unused]] auto quiet = std::move(to_queue);
  }
  // The scope of the whole workspace, whose one folder is empty: opening a document walks nothing else.
  static const std::filesystem::path root = [] {
    std::filesystem::path made = std::filesystem::temp_directory_path() / "tarvex-fuzz-router-root";
    std::filesystem::create_directories(made);
    return made;
  }();
  server::Server server(server::Connection{to_client, from_client}, queue,
                        server::Handover{.roots = {base::Path(root.string())}});
  server.apply_settings(server::from_payload(json::Json{{"tarvex", {{"index", {{"scope", "workspace"}}}}}}));
  for (const auto& [uri, text] : Project) {
    server.workspace.install_document(
        uri, tarvex_server::state::Document::analysed(std::nullopt, text, server.workspace.index()));
  }
  // Messages arrive in batches of the sizes that the first byte of each frame suggests.
  std::size_t at = 0;
  bool stopped = false;
  while (at < messages.size() && !stopped) {
    const std::size_t take = std::min<std::size_t>(messages.size() - at, 1 + at % 4);
    std::vector<server::Message> batch(
        std::make_move_iterator(messages.begin() + static_cast<std::ptrdiff_t>(at)),
        std::make_move_iterator(messages.begin() + static_cast<std::ptrdiff_t>(at + take)));
    at += take;
    const server::BatchOutcome outcome = server.process_batch(std::move(batch));
    stopped = !outcome || *outcome;
  }
  if (!stopped) {
    const server::BatchOutcome outcome = server.process_batch(every_method(std::span(data, size), requests));
    stopped = !outcome || *outcome;
  }
  while (!stopped && (!server.aside.empty() || !server.held.empty())) {
    const server::BatchOutcome outcome =
        server.process_batch(std::exchange(server.aside.empty() ? server.held : server.aside, {}));
    stopped = !outcome || *outcome;
  }
  if (stopped) return 0;
  server.answer_what_was_deferred();
  std::multiset<std::string> answered;
  for (auto message = from_server.try_recv(); message; message = from_server.try_recv()) {
    if (const auto* response = std::get_if<server::Response>(&*message)) answered.insert(server::id_key(response->id));
  }
  base::ensure(answered == requests, "a request was not answered exactly once");
  return 0;
}
