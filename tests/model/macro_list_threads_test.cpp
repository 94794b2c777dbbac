/*
 * Checks that CommitMacroList waits while another thread holds the configuration's edit lock, and
 * finishes once the lock is free.
 */
#include "model/macro_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace keysmith::model {
namespace {

TEST(MacroListThreads, CommitWaitsForEditLock) {
  Configuration config;
  MacroRecord m;
  m.id = 1;
  const MacroList list{m};
  std::atomic<bool> done{false};
  std::unique_lock held(config.EditLock());
  std::thread editor([&] {
    CommitMacroList(config, list);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  EXPECT_TRUE(config.Editing().macros.empty());
  // The lock must be released before the join, or each thread would wait for the other.
  held.unlock();
  editor.join();
  EXPECT_TRUE(done.load());
  std::lock_guard lock(config.EditLock());
  EXPECT_EQ(config.Editing().macros, list);
}

}  // namespace
}  // namespace keysmith::model
