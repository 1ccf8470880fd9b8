#include "tarvex_server/protocol/channel.hpp"

#include <thread>

#include <gtest/gtest.h>

namespace tarvex_server::protocol {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderAndClosesOnlyOnceDrained) {
  auto [sender, receiver] = unbounded_channel<int>();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sender.send(i));
  {
    Sender<int> gone = std::move(sender);
  }
  EXPECT_EQ(receiver.recv(), 0);
  EXPECT_EQ(receiver.try_recv(), 1);
  EXPECT_EQ(receiver.recv_until(Clock::now() - 1s), 2);  // a waiting value beats a passed deadline
  EXPECT_EQ(receiver.recv(), std::nullopt);
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Closed);
  EXPECT_EQ(receiver.recv_until(Clock::now() + 1h).error(), RecvTimeoutError::Closed);
}

TEST(Channel, TellsTimeOutAndEmptyFromClosed) {
  auto [sender, receiver] = unbounded_channel<int>();
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Empty);
  EXPECT_EQ(receiver.recv_until(Clock::now() - 1s).error(), RecvTimeoutError::Timeout);
  EXPECT_EQ(receiver.recv_until(Clock::now() + 1ms).error(), RecvTimeoutError::Timeout);
}

TEST(Channel, SendFailsWithoutReceiverAndGivesTheValueBack) {
  auto [sender, receiver] = unbounded_channel<std::string>();
  Receiver<std::string> second = receiver;
  {
    Receiver<std::string> gone = std::move(receiver);
  }
  EXPECT_TRUE(sender.send("kept"));
  {
    Receiver<std::string> gone = std::move(second);
  }
  const auto refused = sender.send("back");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "back");
}

TEST(Channel, TwoReceiversShareTheMessages) {
  auto [sender, first] = unbounded_channel<int>();
  Receiver<int> second = first;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(sender.send(i));
  EXPECT_EQ(first.recv(), 0);
  EXPECT_EQ(second.recv(), 1);
  EXPECT_EQ(first.recv(), 2);
  EXPECT_EQ(second.try_recv(), 3);
  EXPECT_EQ(first.try_recv().error(), TryRecvError::Empty);
}

TEST(Channel, WakesAReceiverWaitingWithADeadline) {
  auto [sender, receiver] = unbounded_channel<int>();
  std::thread producer([sender = std::move(sender)]() mutable { ASSERT_TRUE(sender.send(7)); });
  EXPECT_EQ(receiver.recv_until(Clock::now() + 1h), 7);
  producer.join();
  EXPECT_EQ(receiver.recv_until(Clock::now() + 1h).error(), RecvTimeoutError::Closed);
}

TEST(Channel, RendezvousSendReturnsOnceTaken) {
  auto [sender, receiver] = rendezvous_channel<int>();
  std::atomic<int> delivered = 0;
  std::thread producer([&, sender = std::move(sender)]() mutable {
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(sender.send(i));
      delivered = i + 1;
    }
  });
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(receiver.recv(), i);
    // The sender has not finished with a value before it was taken.
    EXPECT_LE(delivered.load(), i + 1);
  }
  producer.join();
  EXPECT_EQ(receiver.recv(), std::nullopt);
}

// Posts return at once, and a send after them returns only once they and it are taken, in order.
TEST(Channel, RendezvousPostsKeepTheirPlaceBeforeASend) {
  auto [sender, receiver] = rendezvous_channel<int>();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sender.post(i));
  std::atomic<bool> sent = false;
  std::thread producer([&, sender = std::move(sender)]() mutable {
    ASSERT_TRUE(sender.send(3));
    sent = true;
  });
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(receiver.recv(), i);
    EXPECT_FALSE(sent.load());
  }
  EXPECT_EQ(receiver.recv(), 3);
  producer.join();
  EXPECT_EQ(receiver.recv(), std::nullopt);

  auto [orphan, gone] = rendezvous_channel<int>();
  {
    Receiver<int> left = std::move(gone);
  }
  EXPECT_EQ(orphan.post(9).error(), 9);
}

// The receiver leaves before or while the value waits: either way the send fails and hands the value back.
TEST(Channel, RendezvousSendFailsWhenTheReceiverLeaves) {
  for (int round = 0; round < 100; ++round) {
    auto [sender, receiver] = rendezvous_channel<int>();
    std::optional<base::Result<void, int>> outcome;
    std::thread producer([&, sender = std::move(sender)]() mutable { outcome = sender.send(5); });
    {
      Receiver<int> gone = std::move(receiver);
    }
    producer.join();
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(outcome->error(), 5);
  }
}

}  // namespace
}  // namespace tarvex_server::protocol
