#include "tarvex_server/protocol/message.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "tarvex_server/protocol/forward.hpp"

namespace tarvex_server::protocol {
namespace {

Json parsed(std::string_view text) { return *json::parse(text); }

// What was read, written back: a rejected request as the answer that rejects it.
std::string round_trip(std::string_view text) {
  const std::optional<Message> message = read_message(text);
  if (!message) return "dropped";
  if (const auto* unreadable = std::get_if<UnreadableAnswer>(&*message)) return "unreadable: " + unreadable->reason;
  if (const auto* rejected = std::get_if<Rejected>(&*message); rejected && rejected->notification)
    return "unanswered: " + rejected->error.message;
  const std::string encoded = json::write(encode_message(*message));
  EXPECT_EQ(write_message(*message), encoded);
  return encoded;
}

std::string invalid(std::string_view id, std::string_view message) {
  return fmt::format(R"({{"error":{{"code":-32600,"message":"{}"}},"id":{},"jsonrpc":"2.0"}})", message, id);
}

TEST(Message, DecodesAndEncodesEachKind) {
  const std::pair<std::string_view, std::string> cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"a":1}})",
       R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"a":1}})"},
      {R"({"jsonrpc":"2.0","id":"x","method":"shutdown"})", R"({"id":"x","jsonrpc":"2.0","method":"shutdown"})"},
      {R"({"jsonrpc":"2.0","id":-3,"method":"m","params":null})", R"({"id":-3,"jsonrpc":"2.0","method":"m"})"},
      {R"({"jsonrpc":"2.0","method":"exit"})", R"({"jsonrpc":"2.0","method":"exit"})"},
      {R"({"jsonrpc":"2.0","method":"n","params":[1]})", R"({"jsonrpc":"2.0","method":"n","params":[1]})"},
      {R"({"jsonrpc":"2.0","id":"tarvex-0","result":null})", R"({"id":"tarvex-0","jsonrpc":"2.0","result":null})"},
      {R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"no","data":1}})",
       R"({"error":{"code":-32601,"message":"no"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":4,"result":[],"error":null})", R"({"id":4,"jsonrpc":"2.0","result":[]})"},
      {R"({"jsonrpc":"2.0","id":null,"result":1})", "dropped"},
      // What is no message is answered as the editor's mistake, under its id where one can be read.
      {R"({"jsonrpc":"2.0","id":1,"method":)",
       R"({"error":{"code":-32700,"message":"parse error: EOF while parsing a value at line 1 column 34"},)"
       R"("id":null,"jsonrpc":"2.0"})"},
      {R"([1])", invalid("null", "a message must be a JSON object")},
      {R"([{"jsonrpc":"2.0","id":1,"method":"m"}])", invalid("null", "a message must be a JSON object")},
      {R"("m")", invalid("null", "a message must be a JSON object")},
      {R"({"jsonrpc":"2.0","id":1})", invalid("1", "a message needs a string `method`")},
      {R"({"jsonrpc":"2.0","id":"a","method":7})", invalid(R"("a")", "a message needs a string `method`")},
      {R"({"jsonrpc":"2.0","id":[1],"method":null})", invalid("null", "a message needs a string `method`")},
      {R"({"jsonrpc":"2.0"})", invalid("null", "a message needs a string `method`")},
      {R"({"jsonrpc":"2.0","method":7})", "unanswered: a message needs a string `method`"},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"m"})", invalid("null", "`id` must be a string or an integer")},
      {R"({"jsonrpc":"2.0","id":true,"method":"m"})", invalid("null", "`id` must be a string or an integer")},
      {R"({"jsonrpc":"2.0","id":null,"method":"m"})", invalid("null", "`id` must be a string or an integer")},
      {R"({"jsonrpc":"2.0","id":{},"method":"m"})", invalid("null", "`id` must be a string or an integer")},
      {R"({"jsonrpc":"2.0","id":1180591620717411303424,"method":"m"})",
       invalid("null", "`id` must be a string or an integer")},
      {R"({"jsonrpc":"2.0","id":9223372036854775808,"method":"m"})",
       invalid("null", "`id` must be a string or an integer")},
      // Any code in 32 bits, whether the number is held as signed or unsigned.
      {R"({"id":"tarvex-1","error":{"code":0,"message":"m"}})",
       R"({"error":{"code":0,"message":"m"},"id":"tarvex-1","jsonrpc":"2.0"})"},
      {R"({"id":"tarvex-1","error":{"code":1,"message":"m"}})",
       R"({"error":{"code":1,"message":"m"},"id":"tarvex-1","jsonrpc":"2.0"})"},
      {R"({"id":2,"error":{"code":2147483647,"message":"m"}})",
       R"({"error":{"code":2147483647,"message":"m"},"id":2,"jsonrpc":"2.0"})"},
      {R"({"id":2,"error":{"code":-2147483648,"message":"m"}})",
       R"({"error":{"code":-2147483648,"message":"m"},"id":2,"jsonrpc":"2.0"})"},
      // An answer that cannot be read is handed on as such, so that the server can drop it and go on.
      {R"({"jsonrpc":"2.0","id":1,"error":{"code":"x","message":"m"}})", "unreadable"},
      {R"({"id":2,"error":{"code":2147483648,"message":"m"}})", "unreadable"},
      {R"({"id":2,"error":{"code":-2147483649,"message":"m"}})", "unreadable"},
      {R"({"id":2,"error":{"code":1}})", "unreadable"},
      {R"({"id":2,"error":[]})", "unreadable"},
      {R"({"id":true,"result":1})", "unreadable"},
      {R"({"result":1})", "unreadable"},
  };
  for (const auto& [text, written] : cases) {
    const std::string got = round_trip(text);
    if (written == "unreadable") {
      EXPECT_TRUE(got.starts_with(std::string(written) + ": ")) << text << " gave " << got;
    } else {
      EXPECT_EQ(got, written) << text;
    }
  }
}

// A big answer written straight into the value that is sent goes out as it stands, taken from the message and
// not copied, inside a message whose text is the one the whole value gives.
TEST(Message, BorrowsABigAnswerFromTheMessage) {
  const Json big = json::canonical("[" + std::string(100'000, '7') + "]");
  const std::pair<Message, std::size_t> cases[] = {
      {Response::success(RequestId(std::int64_t{7}), big), 1},
      {Notification{"textDocument/publishDiagnostics", Json{{"diagnostics", big}, {"uri", "file:///big.sv"}}}, 1},
      {Request{RequestId(std::string("r")), "m", Json::array({big, 1, big})}, 2},
      {Response::success(RequestId(std::int64_t{8}), json::canonical("[1]")), 0},
  };
  for (const auto& [message, borrows] : cases) {
    const std::string encoded = json::write(encode_message(message));
    const json::PiecedText text = message_text(message);
    EXPECT_EQ(text.joined(), encoded);
    EXPECT_EQ(write_message(message), encoded);
    // A borrowed piece lies outside the bytes written.
    const std::string_view written = text.written;
    std::size_t borrowed = 0;
    for (const std::string_view piece : text.pieces()) {
      if (piece.data() >= written.data() && piece.data() < written.data() + written.size()) continue;
      EXPECT_EQ(piece, *json::canonical_text(big));
      ++borrowed;
    }
    EXPECT_EQ(borrowed, borrows) << encoded.substr(0, 80);
  }
}

TEST(Message, KeepsTheKindOfAnId) {
  const auto integer = decode_message(parsed(R"({"id":7,"method":"m"})"));
  const auto text = decode_message(parsed(R"({"id":"7","method":"m"})"));
  EXPECT_EQ(std::get<Request>(*integer).id, RequestId(std::int64_t{7}));
  EXPECT_EQ(std::get<Request>(*text).id, RequestId(std::string("7")));
  EXPECT_EQ(id_text(std::get<Request>(*text).id), "\"7\"");
}

Message cancel(std::string_view params) { return Notification{"$/cancelRequest", parsed(params)}; }
Message request(RequestId id) { return Request{std::move(id), "textDocument/hover", Json()}; }

TEST(Cancel, NamesRequestsOfTheSameBatchByKind) {
  const std::vector<Message> batch = {
      cancel(R"({"id":7})"),  request(std::int64_t{7}), request(std::string("7")), request(std::int64_t{5}),
      cancel("[5]"),          request(std::int64_t{8}), cancel(R"({"id":"8"})"),   request(std::int64_t{9}),
      cancel("{}"),           cancel("[9,9]"),          cancel(R"({"id":true})"),  cancel(R"({"id":4294967305})"),
      cancel(R"({"id":12})"),
  };
  const CancelledSet cancelled = cancelled_in(batch);
  EXPECT_EQ(cancelled, (CancelledSet{std::int64_t{7}, std::int64_t{5}}));
}

TEST(Cancel, AnswersWithTheCancellationError) {
  EXPECT_EQ(
      json::write(encode_message(cancelled_response(std::string("a")))),
      R"({"error":{"code":-32800,"message":"tarvex: request cancelled by the client"},"id":"a","jsonrpc":"2.0"})");
}

}  // namespace
}  // namespace tarvex_server::protocol
