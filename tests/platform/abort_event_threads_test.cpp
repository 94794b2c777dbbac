/*
 * Checks that a signal stays set until Consume takes it, and that it makes the event's descriptor
 * readable for a poll in another thread.
 */
#include "platform/abort_event.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>

using keysmith::platform::AbortEvent;

TEST(AbortEvent, AutoResetsOnConsume) {
  AbortEvent e;
  EXPECT_FALSE(e.IsSignalled());
  EXPECT_FALSE(e.Consume());
  e.Signal();
  e.Signal();  // twice is still one signal
  EXPECT_TRUE(e.IsSignalled());
  EXPECT_TRUE(e.Consume());
  EXPECT_FALSE(e.IsSignalled());
}

TEST(AbortEvent, WakesAPollInAnotherThread) {
  AbortEvent e;
  auto start = std::chrono::steady_clock::now();
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    e.Signal();
  });
  pollfd p{e.fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  t.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Waking from poll leaves the signal set, so it is still there to be taken.
  EXPECT_TRUE(e.Consume());
}
