#include "tarvex_server/protocol/channel.hpp"

#include <thread>
#include <vector>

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

// Posts return at once, and a send after them returns only once they and it are taken, in order; one posted soon
// does not hold the send up for its time.
TEST(Channel, RendezvousPostsKeepTheirPlaceBeforeASend) {
  for (const bool soon : {false, true}) {
    SCOPED_TRACE(soon ? "posted soon" : "posted");
    auto [sender, receiver] = rendezvous_channel<int>();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(soon ? sender.post_soon(i, 1h) : sender.post(i));
    std::atomic<bool> sent = false;
    std::thread producer([&, sender = std::move(sender)]() mutable {
      ASSERT_TRUE(sender.send(3));
      sent = true;
    });
    bool taken = true;
    for (int i = 0; i < 4; ++i) {
      const auto value = receiver.recv_until(Clock::now() + 10s);
      taken = taken && value.has_value();
      EXPECT_EQ(value, i);
      if (i < 3) {
        EXPECT_FALSE(sent.load());
      }
    }
    if (!taken) {
      Receiver<int> gone = std::move(receiver);  // lets the send fail rather than wait forever
      producer.join();
      continue;
    }
    producer.join();
    EXPECT_EQ(receiver.recv(), std::nullopt);
  }

  auto [orphan, gone] = rendezvous_channel<int>();
  {
    Receiver<int> left = std::move(gone);
  }
  EXPECT_EQ(orphan.post(9).error(), 9);
}

// A value posted soon is not there until its time has passed or a value that does not wait comes after it; then it
// and everything queued with it are, in order, and the last sender's leaving lets them go too.
TEST(Channel, ValuesPostedSoonWaitForTheirTimeOrTheNextValueThatDoesNot) {
  auto [sender, receiver] = unbounded_channel<int>();
  ASSERT_TRUE(sender.post_soon(0, 1h));
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Empty);
  EXPECT_EQ(receiver.recv_until(Clock::now() + 10ms).error(), RecvTimeoutError::Timeout);
  ASSERT_TRUE(sender.post(1));
  ASSERT_TRUE(sender.post_soon(2, 1h));
  EXPECT_EQ(receiver.try_recv(), 0);
  EXPECT_EQ(receiver.try_recv(), 1);
  EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Empty);
  ASSERT_TRUE(sender.send(3));
  EXPECT_EQ(receiver.try_recv(), 2);
  EXPECT_EQ(receiver.try_recv(), 3);

  // The first held value's time lets every value queued behind it go, even one that could wait longer.
  const Clock::time_point posted = Clock::now();
  ASSERT_TRUE(sender.post_soon(4, 50ms));
  ASSERT_TRUE(sender.post_soon(5, 1h));
  EXPECT_EQ(receiver.recv_until(Clock::now() + 1min), 4);
  EXPECT_GE(Clock::now() - posted, 50ms);
  EXPECT_EQ(receiver.try_recv(), 5);

  ASSERT_TRUE(sender.post_soon(6, 1h));
  {
    Sender<int> gone = std::move(sender);
  }
  EXPECT_EQ(receiver.recv(), 6);
  EXPECT_EQ(receiver.recv(), std::nullopt);
}

// A receiver that waits with nothing queued is woken by the first value of a burst posted soon, takes the whole
// burst together once its first value's time has passed, and waits again for the next burst.
TEST(Channel, AReceiverTakesABurstPostedSoonTogetherAtItsFirstValuesTime) {
  auto [sender, receiver] = unbounded_channel<int>();
  struct Taken {
    int value;
    Clock::time_point at;
  };
  std::vector<Taken> taken;
  std::thread consumer([&, receiver = std::move(receiver)]() mutable {
    while (std::optional<int> value = receiver.recv()) taken.push_back({*value, Clock::now()});
  });
  std::vector<Clock::time_point> bursts;
  for (int burst = 0; burst < 2; ++burst) {
    std::this_thread::sleep_for(20ms);  // the consumer waits with nothing queued
    bursts.push_back(Clock::now());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(sender.post_soon(burst * 10 + i, 100ms));
    std::this_thread::sleep_for(500ms);  // long past the burst's time: each value taken by then
  }
  {
    Sender<int> gone = std::move(sender);
  }
  consumer.join();
  ASSERT_EQ(taken.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(taken[i].value, i);
    EXPECT_GE(taken[i].at - bursts[i / 10], 100ms);
    EXPECT_LT(taken[i].at, bursts[i / 10] + 500ms);  // taken without a value behind it to let it go
  }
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
