/*
 * Exercises the session lock between two lock objects on one file, between threads sharing one
 * object, and with no file at all. The blocking cases start a thread, check that it has not got
 * in, then unlock and join it before reading the flag again.
 */
#include "platform/device_session_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace keysmith::platform {
namespace {

using namespace std::chrono_literals;

std::string TempLockPath() {
  char pattern[] = "/tmp/keysmith-lock-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  return dir + "/device.lock";
}

// Two lock objects on one file stand for two processes: flock() belongs to the open file.
TEST(DeviceSessionLock, KeepsASecondHolderOutUntilTheOutermostUnlock) {
  const std::string path = TempLockPath();
  DeviceSessionLock first(path);
  DeviceSessionLock second(path);
  first.lock();
  first.lock();  // recursive within the holder
  EXPECT_FALSE(second.try_lock());
  first.unlock();
  // Two lock calls were made and one undone, so the file must still be held.
  EXPECT_FALSE(second.try_lock()) << "released before the outermost unlock";
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    std::lock_guard guard(second);
    got = true;
  });
  // Gives the waiter time to reach its blocking lock, so that the false below means something.
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(got.load());
  first.unlock();
  waiter.join();
  EXPECT_TRUE(got.load());
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST(DeviceSessionLock, SerialisesThreadsOfOneProcess) {
  const std::string path = TempLockPath();
  DeviceSessionLock lock(path);
  int inside = 0;
  int maxInside = 0;
  auto work = [&] {
    for (int i = 0; i < 200; ++i) {
      std::lock_guard guard(lock);
      // Both counters are plain ints guarded by the lock under test; an overlap of the two threads
      // could raise inside to 2.
      maxInside = std::max(maxInside, ++inside);
      --inside;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(maxInside, 1);
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST(DeviceSessionLock, WithoutAFileItStillSerialisesThisProcess) {
  DeviceSessionLock lock("");
  lock.lock();
  // With an empty path this reports false even right after lock(), although other threads are kept
  // out.
  EXPECT_FALSE(lock.HeldByThisProcess());
  std::atomic<bool> got{false};
  std::thread other([&] {
    std::lock_guard guard(lock);
    got = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(got.load());
  lock.unlock();
  other.join();
  EXPECT_TRUE(got.load());
}

}  // namespace
}  // namespace keysmith::platform
