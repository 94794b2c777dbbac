// The sources that tell the connection monitor that HID interfaces came or went.
#include "platform/hid_events.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

#include "support/scratch_dir.h"

namespace keysmith::platform {
namespace {

namespace fs = std::filesystem;

// Whether the source's descriptor is readable, waiting at most `ms` (a guard against a hang:
// events of the kernel come in microseconds).
bool Readable(const HidEventSource& source, int ms) {
  pollfd p{source.fd(), POLLIN, 0};
  return ::poll(&p, 1, ms) == 1 && (p.revents & POLLIN) != 0;
}

TEST(ChangeSignal, EveryListenerHearsEachChangeOnce) {
  ChangeSignal signal;
  const auto first = signal.Listen("emulated keyboard");
  const auto second = signal.Listen("emulated keyboard");
  EXPECT_FALSE(Readable(*first, 0));
  signal.Raise();
  signal.Raise();
  for (const auto* listener : {first.get(), second.get()}) {
    ASSERT_TRUE(Readable(*listener, 0));
    EXPECT_TRUE(listener->kind() == "emulated keyboard");
  }
  EXPECT_TRUE(first->Take());
  EXPECT_FALSE(Readable(*first, 0));  // taken: quiet until the next change
  EXPECT_TRUE(Readable(*second, 0));  // the other one's is still there
}

TEST(ChangeSignal, AListenerOutlivesItsSignal) {
  auto signal = std::make_unique<ChangeSignal>();
  const auto listener = signal->Listen("backends");
  signal.reset();
  EXPECT_FALSE(Readable(*listener, 0));
}

// A scratch folder stands in for /dev: hidraw nodes made, given other permissions or removed
// are heard, other nodes are not.
TEST(InotifyHidrawEvents, HearsHidrawNodesOnly) {
  testing::ScratchDir dev;
  const auto source = OpenInotifyHidrawEvents(dev.path().string());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->kind(), "inotify");
  const fs::path node = dev.path() / "hidraw7";
  struct Case {
    const char* what;
    std::function<void()> act;
    bool heard;
  };
  const Case cases[] = {
      {"another node made", [&] { std::ofstream(dev.path() / "ttyS9"); }, false},
      {"hidraw node made", [&] { std::ofstream{node}; }, true},
      {"its permissions changed",
       [&] { fs::permissions(node, fs::perms::owner_read | fs::perms::owner_write); }, true},
      {"another node removed", [&] { fs::remove(dev.path() / "ttyS9"); }, false},
      {"hidraw node removed", [&] { fs::remove(node); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    ASSERT_TRUE(Readable(*source, 10000));
    EXPECT_EQ(source->Take(), c.heard);
    EXPECT_FALSE(Readable(*source, 0));
  }
}

TEST(InotifyHidrawEvents, AFolderThatIsNotThereGivesNoSource) {
  testing::ScratchDir dir;
  EXPECT_EQ(OpenInotifyHidrawEvents((dir.path() / "missing").string()), nullptr);
}

}  // namespace
}  // namespace keysmith::platform
