#include "tarvex_server/server/progress.hpp"

#include <gmock/gmock.h>

#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {
namespace {

// The notification of a progress value as a tree, the way the editor must go on receiving it.
Notification progress_notification(std::string_view token, Progress value) {
  return Notification{std::string(protocol::method::Progress),
                      protocol::encode(protocol::ProgressParams{.token = token, .value = std::move(value)})};
}

// A scan's progress reaches the editor byte for byte as the notifications of its params' trees: each report names
// the file as a path's display shows it (U+FFFD for what is no UTF-8), escaped as JSON escapes it, whatever its
// length; and a reader of the messages sent reads the same params.
TEST(IndexWatch, SendsEachProgressValueAsTheNotificationOfItsTree) {
  const std::string long_name = std::string(600, 'n') + ".sv";
  const std::string paths[] = {
      "/p/rtl/alu.sv",
      "/p/rtl/quo\"te.sv",
      "/p/rtl/back\\slash.sv",
      "/p/rtl/tab\tand\x01\x1f.sv",
      "/p/rtl/caf\xc3\xa9_\xe6\xbc\xa2.sv",
      "/p/rtl/bad\xff.sv",
      "/p/rtl/cut\xe2\x82.sv",
      "/p/rtl/lone\x80\x80.sv",
      "/p/rtl/over\xc0\xaf.sv",
      "/p/rtl/sur\xed\xa0\x80.sv",
      "/p/rtl/big\xf4\x90\x80\x80.sv",
      "/p/rtl/four\xf0\x9f\x98.sv",
      "/p/rtl/end\xe2\x82",
      "/p/rtl/end\xf0",
      "/p/bad\xfe/..",  // no file name: the whole path
      "/p/" + long_name,
  };
  const std::string token = "tarvex-index-3";
  for (const std::string& bytes : paths) {
    SCOPED_TRACE(bytes);
    const base::Path path(bytes);
    const std::optional<std::string_view> file_name = path.file_name();
    const std::string name = file_name ? base::Path(*file_name).display() : path.display();
    const std::string shown = "2000/2000  " + name;
    const std::string ended = "1 file indexed \"" + name + "\"";

    std::pair<Sender, Receiver> out = Channel<Message>::make();
    {
      Sink sink(std::move(out.first));
      const IndexWatch watch(sink, token, false);
      sink.progress(token, protocol::WorkDoneProgressBegin{.title = "Indexing Verilog workspace"});
      watch.tick(4, 2000, path);     // every second file is reported, and this is the fifth
      watch.tick(1999, 2000, path);  // the last, always reported
      sink.progress(token, protocol::WorkDoneProgressEnd{.message = ended});
    }
    const Notification expected[] = {
        progress_notification(token, protocol::WorkDoneProgressBegin{.title = "Indexing Verilog workspace"}),
        progress_notification(token, protocol::WorkDoneProgressReport{.message = shown, .percentage = 100}),
        progress_notification(token, protocol::WorkDoneProgressEnd{.message = ended}),
    };
    for (const Notification& wanted : expected) {
      const base::Result<Message, protocol::TryRecvError> sent = out.second.try_recv();
      ASSERT_TRUE(sent);
      EXPECT_EQ(protocol::write_message(*sent), protocol::write_message(wanted));
      const Notification* notification = as_notification(*sent);
      ASSERT_TRUE(notification);
      EXPECT_EQ(notification->method, wanted.method);
      EXPECT_EQ(protocol::readable(notification->params), wanted.params);
    }
    EXPECT_FALSE(out.second.try_recv());
  }
}

}  // namespace
}  // namespace tarvex_server::server
