// Which lock each configuration operation takes, and in which order.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/assignment_description.h"
#include "model/configuration.h"
#include "model/key_function_table.h"

namespace keysmith::model {
namespace {

using namespace std::chrono_literals;

// The name identifies the operation in failure messages, and one test also uses it to skip an
// entry.
struct Operation {
  std::string name;
  std::function<void(Configuration&)> run;
};

// The static object outlives the call, so the returned reference stays valid for operations that
// run on another thread.
const MapTextLookup& Texts() {
  static const MapTextLookup texts{{"UNKNOWN_KEY", "?%d"}};
  return texts;
}

std::vector<Operation> EditingOperations() {
  return {
      {"StoreAssignment",
       [](Configuration& c) { StoreAssignment(c, 0, 0x1E, AssignmentType::StopMacro, 0, 0); }},
      {"ClearProfileAssignments", [](Configuration& c) { ClearProfileAssignments(c, 0); }},
      {"DescribeAssignment",
       [](Configuration& c) { DescribeAssignment(Texts(), c, 0, ButtonKey::Key(0x1E)); }},
      {"CopyEditingToActive", [](Configuration& c) { c.CopyEditingToActive(); }},
  };
}

// CopyEditingToActive stands in both lists because it needs both locks: it reads the editing copy
// and writes the active one.
std::vector<Operation> ActiveOperations() {
  return {
      {"BuildKeyFunctionTable",
       [](Configuration& c) {
         // 512 bytes is the full table size of kGeometry128Keys; a shorter output makes the build
         // refuse.
         std::vector<std::uint8_t> out(512);
         BuildKeyFunctionTable(c, 0, kBuiltInDefaultKeyTable, kGeometry128Keys, out);
       }},
      {"CopyEditingToActive", [](Configuration& c) { c.CopyEditingToActive(); }},
  };
}

// Runs op on another thread while this thread holds `held`: the operation must wait for it.
void ExpectWaitsFor(std::recursive_mutex& held, Configuration& config, const Operation& op) {
  std::unique_lock lock(held);
  // The operation needs a thread of its own because the mutex is recursive: the thread that holds
  // it would simply enter again and never wait. With std::launch::async the task cannot be
  // deferred until someone asks for the result.
  auto done = std::async(std::launch::async, op.run, std::ref(config));
  EXPECT_EQ(done.wait_for(50ms), std::future_status::timeout) << op.name << " did not wait";
  // The unlock must come before the end of the scope. A future from std::async blocks in its
  // destructor until the task ends, and done is destroyed before lock, so the task would otherwise
  // wait for a mutex that is still held.
  lock.unlock();
  EXPECT_EQ(done.wait_for(10s), std::future_status::ready) << op.name;
}

TEST(ConfigurationLocks, EditingCopyOperationsTakeEditLock) {
  for (const Operation& op : EditingOperations()) {
    Configuration config;
    ExpectWaitsFor(config.EditLock(), config, op);
  }
}

TEST(ConfigurationLocks, ActiveCopyOperationsTakeActiveLock) {
  for (const Operation& op : ActiveOperations()) {
    Configuration config;
    ExpectWaitsFor(config.ActiveLock(), config, op);
  }
}

TEST(ConfigurationLocks, EditingOperationsDoNotNeedActiveLock) {
  for (const Operation& op : EditingOperations()) {
    // The copy writes the active copy and has to wait for ActiveLock, so it cannot finish here.
    if (op.name == "CopyEditingToActive") continue;
    Configuration config;
    std::unique_lock active(config.ActiveLock());
    auto done = std::async(std::launch::async, op.run, std::ref(config));
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready) << op.name;
  }
}

// One fixed order, EditLock and then ActiveLock, keeps two threads that need both from each
// holding one and waiting for the other.
TEST(ConfigurationLocks, CopyTakesEditLockBeforeActiveLock) {
  Configuration config;
  std::unique_lock edit(config.EditLock());
  auto done = std::async(std::launch::async, [&config] { config.CopyEditingToActive(); });
  ASSERT_EQ(done.wait_for(50ms), std::future_status::timeout);
  // While the copy waits for EditLock it must not be sitting on ActiveLock.
  auto activeFree = std::async(std::launch::async, [&config] {
    // try_to_lock answers at once instead of blocking, and the lock is released when the lambda
    // returns, so the copy can take it later.
    std::unique_lock active(config.ActiveLock(), std::try_to_lock);
    return active.owns_lock();
  });
  EXPECT_TRUE(activeFree.get());
  edit.unlock();
  EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

TEST(ConfigurationLocks, AnApplyHoldingBothLocksCanCallEveryOperation) {
  Configuration config;
  std::scoped_lock edit(config.EditLock());
  std::scoped_lock active(config.ActiveLock());
  auto ops = EditingOperations();
  // The active operations go last, so the list ends with CopyEditingToActive and the two copies
  // can be compared afterwards.
  for (Operation& op : ActiveOperations()) ops.push_back(std::move(op));
  for (const Operation& op : ops) op.run(config);  // recursive locks: no self-deadlock
  EXPECT_EQ(config.Active(), config.Editing());   // the last one was the copy
}

}  // namespace
}  // namespace keysmith::model
