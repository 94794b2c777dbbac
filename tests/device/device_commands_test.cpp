// The command functions against the emulated keyboard: the frames they send, byte for byte, and
// how they map what comes back.
#include "device/device_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <numeric>
#include <thread>

#include "device/keyboard_link.h"
#include "support/emulated_link.h"

namespace keysmith::device {
namespace {

using testing::EmulatedLink;
using Clock = std::chrono::steady_clock;

// Builds the expected 64-byte frame: `head` goes to the front, `payload` starts at byte 8, and
// whatever neither covers stays zero. Nothing checks lengths, so `payload` may hold at most 56
// bytes.
FrameBytes Frame(std::initializer_list<uint8_t> head, std::vector<uint8_t> payload = {}) {
  FrameBytes f{};
  std::copy(head.begin(), head.end(), f.begin());
  std::copy(payload.begin(), payload.end(), f.begin() + 8);
  return f;
}

// Bytes climb by 7 and wrap at 256, so 56 bytes further on the value has moved by 392 mod 256 =
// 136. A chunk stored at its neighbour's place therefore cannot compare equal.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

// The head reads: 4, checksum low byte, checksum high byte, command code, length, offset low byte,
// offset high byte, 0. The checksum adds up what follows it, so ReadDeviceState gives 3 + 44 =
// 0x2F. With 56 payload bytes of 0xFF the sum is 6 + 56 + 56 * 255 = 14342 = 0x3806, sent as 0x06,
// 0x38. The colour case has offset 0x02C0 = 704, of which key 64 makes up 64 * 3 = 192 and profile
// 1 the other 512.
TEST(DeviceCommands, FramesByteForByte) {
  DeviceStateBlock block;
  const std::vector<uint8_t> ff(56, 0xFF);
  const std::vector<uint8_t> green = {0x00, 0xFF, 0x00};
  const struct {
    const char* name;
    std::function<DeviceResult()> call;
    FrameBytes expected;
  } cases[] = {
      {"BeginTransfer", [] { return BeginTransfer(); }, Frame({4, 0x01, 0x00, 1, 0, 0, 0, 0})},
      {"EndTransfer", [] { return EndTransfer(); }, Frame({4, 0x02, 0x00, 2, 0, 0, 0, 0})},
      {"ReadDeviceState", [&] { return ReadDeviceState(block); },
       Frame({4, 0x2F, 0x00, 3, 44, 0, 0, 0})},
      {"WriteParameters, checksum above 255", [&] { return WriteParameters(0, ff); },
       Frame({4, 0x06, 0x38, 6, 56, 0, 0, 0}, ff)},
      {"ReadParameters of the third block", [] {
         std::array<uint8_t, 56> out{};
         return ReadParameters(56, 84, out);
       },
       Frame({4, 5 + 56 + 84, 0x00, 5, 56, 84, 0, 0})},
      {"WriteKeyColours at profile 1, key 64", [&] { return WriteKeyColours(KeyColourOffset(1, 64), green); },
       Frame({4, (17 + 3 + 0xC0 + 0x02 + 0xFF) & 0xFF, (17 + 3 + 0xC0 + 0x02 + 0xFF) >> 8, 17, 3, 0xC0, 0x02, 0},
             green)},
  };
  // A fresh link for each case keeps Sent() down to the one frame of that call.
  for (const auto& c : cases) {
    EmulatedLink link;
    ASSERT_TRUE(link.connected());
    EXPECT_EQ(c.call(), DeviceResult::ok) << c.name;
    const auto sent = link.Sent();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0], c.expected) << c.name;
  }
}

// The payload must equal the whole block, so a field that was read but not changed goes back to
// the keyboard as it came.
TEST(DeviceCommands, WriteDeviceStateSendsTheBlockAsRead) {
  EmulatedLink link;
  DeviceStateBlock block;
  ASSERT_EQ(ReadDeviceState(block), DeviceResult::ok);
  EXPECT_EQ(block.activeProfile(), 0);
  EXPECT_EQ(block.macroCapacityBytes(), 4096u);
  block.setActiveProfile(2);
  ASSERT_EQ(WriteDeviceState(block), DeviceResult::ok);
  const auto sent = link.Sent();
  ASSERT_EQ(sent.size(), 2u);
  // Code 4 writes the state; the read before it used code 3.
  EXPECT_EQ(sent[1][3], 4);
  EXPECT_TRUE(std::equal(block.bytes.begin(), block.bytes.end(), sent[1].begin() + 8));
  link.keyboard().WithFirmware([](emu::Firmware& fw) { EXPECT_EQ(fw.activeProfile(), 2); });
}

// The buffers are filled with 0xAA first, so a single byte copied from a refused reply would show.
TEST(DeviceCommands, RefusalsMapAndCopyNothing) {
  for (const auto& [status, result] : {std::pair{uint8_t{0xFE}, DeviceResult::deviceStatusFE},
                                       std::pair{uint8_t{0xFF}, DeviceResult::deviceStatusFF}}) {
    EmulatedLink link;
    DeviceStateBlock block;
    block.bytes.fill(0xAA);
    link.keyboard().RefuseNext(1, status);
    EXPECT_EQ(ReadDeviceState(block), result);
    EXPECT_TRUE(std::all_of(block.bytes.begin(), block.bytes.end(), [](uint8_t b) { return b == 0xAA; }));

    // 200 bytes would take four chunks (56, 56, 56, 32), but just the first is refused. If the
    // read went on after the refusal, the later chunks would succeed and overwrite the 0xAA bytes.
    std::vector<uint8_t> image(200, 0xAA);
    link.keyboard().RefuseNext(1, status);
    EXPECT_EQ(ReadMacroImage(image), result);
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](uint8_t b) { return b == 0xAA; }));
  }
}

// With the gate closed, a valid profile gives noReply and an invalid one badProfile, which tells
// the order of the two checks.
TEST(DeviceCommands, ProfileIsCheckedBeforeTheGate) {
  std::vector<uint8_t> table(378);
  {
    // No keyboard: the gate is closed.
    emu::EmulatedKeyboard kb;
    kb.Register();
    kb.SetRecording(true);
    EXPECT_FALSE(KeyboardLink::Instance().IsGateOpen());
    EXPECT_EQ(WriteKeyTable(1, table), DeviceResult::noReply);
    EXPECT_EQ(WriteKeyTable(5, table), DeviceResult::badProfile);
    EXPECT_EQ(ReadDeviceState(*std::make_unique<DeviceStateBlock>()), DeviceResult::noReply);
    EXPECT_EQ(EnterBootMode(), DeviceResult::noReply);
    // The noReply results above came from the closed gate and not from a time-out: no frame
    // reached the keyboard.
    EXPECT_TRUE(kb.recorded().empty());
    kb.Unregister();
  }
  EmulatedLink link;
  // Profiles 0 to 2 exist, so 3 is the first one past the end and -1 the one before the start.
  for (int profile : {3, 5, -1}) {
    EXPECT_EQ(WriteKeyTable(profile, table), DeviceResult::badProfile) << profile;
    EXPECT_EQ(ReadKeyTable(profile, table), DeviceResult::badProfile) << profile;
  }
  // With the gate open a bad profile still sends nothing. Without the check it would turn into an
  // offset outside the three tables.
  EXPECT_TRUE(link.Sent().empty());
}

// Reads are cut into chunks of 56 bytes, the payload room of a frame (64 - 8). 57 bytes become 56
// at offset 0 and 1 at offset 56, while 112 must not be followed by an empty third frame. A read
// of 0 bytes is ok and sends nothing.
TEST(DeviceCommands, ChunkSizesOfAChunkedRead) {
  const struct {
    size_t total;
    std::vector<std::pair<uint8_t, uint16_t>> frames;  // length, offset
  } cases[] = {
      {0, {}},
      {1, {{1, 0}}},
      {56, {{56, 0}}},
      {57, {{56, 0}, {1, 56}}},
      {112, {{56, 0}, {56, 56}}},
  };
  for (const auto& c : cases) {
    EmulatedLink link;
    std::vector<uint8_t> image(c.total);
    EXPECT_EQ(ReadMacroImage(image), DeviceResult::ok) << c.total;
    const auto sent = link.Sent();
    ASSERT_EQ(sent.size(), c.frames.size()) << c.total;
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i][3], 9);
      EXPECT_EQ(sent[i][4], c.frames[i].first) << c.total << " frame " << i;
      // The offset is split over two bytes, low one first, because it can pass 255.
      EXPECT_EQ(sent[i][5] | (sent[i][6] << 8), c.frames[i].second) << c.total << " frame " << i;
    }
    link.keyboard().WithFirmware([&](emu::Firmware& fw) {
      EXPECT_TRUE(std::equal(image.begin(), image.end(), fw.macroSpace().begin()));
    });
  }
}

// A profile's table starts at profile * table size: 2 * 378 = 756 for the first variant, 2 * 512 =
// 1024 for the second. The last length is what full chunks leave over: 378 = 6 * 56 + 42 and 512 =
// 9 * 56 + 8.
TEST(DeviceCommands, KeyTableChunksPerVariant) {
  const struct {
    KeyboardVariant variant;
    int profile;
    uint16_t base;
    size_t chunks;
    uint8_t lastLength;
  } cases[] = {
      {KeyboardVariant::first, 0, 0, 7, 42},
      {KeyboardVariant::first, 2, 756, 7, 42},
      {KeyboardVariant::second, 1, 512, 10, 8},
      {KeyboardVariant::second, 2, 1024, 10, 8},
  };
  for (const auto& c : cases) {
    EmulatedLink link(c.variant);
    const uint32_t size = GeometryOf(c.variant).tableSize;
    // The commands take the table size from the connected variant, so this has to hold before the
    // chunk counts below mean anything.
    ASSERT_EQ(CurrentKeyTableGeometry().tableSize, size);
    const auto table = Pattern(size, static_cast<uint8_t>(c.profile));
    ASSERT_EQ(WriteKeyTable(c.profile, table), DeviceResult::ok);
    // The buffer is larger than the first variant's 378 bytes, which leaves room to see a read
    // running past the table. For the second variant it fits exactly and there is no byte left to
    // look at.
    std::vector<uint8_t> back(512, 0xEE);
    ASSERT_EQ(ReadKeyTable(c.profile, back), DeviceResult::ok);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), back.begin()));
    if (size < back.size()) {
      EXPECT_EQ(back[size], 0xEE);  // nothing past the table size
    }

    const auto sent = link.Sent();
    // The write's frames come first and the read's after them, so frame i and frame chunks + i
    // must carry the same offset and length.
    ASSERT_EQ(sent.size(), 2 * c.chunks);
    for (size_t i = 0; i < c.chunks; ++i) {
      for (size_t half : {size_t{0}, c.chunks}) {
        const auto& f = sent[half + i];
        EXPECT_EQ(f[5] | (f[6] << 8), c.base + 56 * i);
        EXPECT_EQ(f[4], i + 1 == c.chunks ? c.lastLength : 56);
      }
    }
  }
}

// One frame buffer serves the whole transfer and is not cleared between chunks. The short last
// chunk overwrites 42 payload bytes and leaves 14 from the chunk before. Clearing them would
// change the bytes on the wire and fail this test.
TEST(DeviceCommands, ShortLastChunkKeepsThePreviousPayloadUnderTheChecksum) {
  EmulatedLink link;
  const auto table = Pattern(378);
  ASSERT_EQ(WriteKeyTable(0, table), DeviceResult::ok);
  const auto sent = link.Sent();
  ASSERT_EQ(sent.size(), 7u);
  const FrameBytes& last = sent[6];
  EXPECT_EQ(last[4], 42);
  // Bytes 8..49 carry table[336..377]; bytes 50..63 still hold chunk 5's bytes table[322..335].
  EXPECT_TRUE(std::equal(table.begin() + 336, table.end(), last.begin() + 8));
  // Chunk 5 began at table[280], and frame byte 50 is payload byte 42, hence table[322].
  EXPECT_TRUE(std::equal(table.begin() + 280 + 42, table.begin() + 336, last.begin() + 50));
  EXPECT_EQ(last[1] | (last[2] << 8), FrameChecksum(last));
  // The keyboard took only the 42 bytes.
  link.keyboard().WithFirmware([&](emu::Firmware& fw) {
    EXPECT_TRUE(std::equal(table.begin(), table.end(), fw.keyTable(0).begin()));
    // Profile 1 starts right behind profile 0. Had the keyboard stored all 56 payload bytes at
    // offset 336, the last 14 would have landed here.
    EXPECT_EQ(fw.keyTable(1)[0], fw.defaultKeyTable()[0]);
  });
}

// Chunks are copied out as they arrive, so a failed read leaves the buffer partly filled: two good
// chunks give 112 new bytes, and the rest is untouched. Callers must not use the buffer unless the
// result is ok.
TEST(DeviceCommands, FirstFailingChunkEndsTheTransfer) {
  EmulatedLink link;
  std::vector<uint8_t> image(200, 0xAA);
  // Byte i of the macro space holds i mod 256, which lets the loop below check position as well as
  // content.
  link.keyboard().WithFirmware([](emu::Firmware& fw) { std::iota(fw.macroSpace().begin(), fw.macroSpace().end(), 0); });
  // Counted from the frames already received, so that whatever was sent before does not shift the
  // unplug away from the third chunk.
  link.keyboard().UnplugAtFrame(link.keyboard().framesReceived() + 3);
  EXPECT_EQ(ReadMacroImage(image), DeviceResult::writeFailed);
  for (size_t i = 0; i < 112; ++i) ASSERT_EQ(image[i], static_cast<uint8_t>(i));
  EXPECT_TRUE(std::all_of(image.begin() + 112, image.end(), [](uint8_t b) { return b == 0xAA; }));
  // The frame that failed is not recorded, and no frame for the fourth chunk follows it.
  EXPECT_EQ(link.Sent().size(), 2u);
}

TEST(DeviceCommands, EnterBootModeIsWrittenWithoutChecksumOrReply) {
  EmulatedLink link;
  EXPECT_EQ(EnterBootMode(), DeviceResult::ok);
  const auto sent = link.Sent();
  ASSERT_EQ(sent.size(), 1u);
  // Bytes 1 and 2 stay 0, although the two 0xEE bytes would add up to 476 in a sealed frame.
  EXPECT_EQ(sent[0], Frame({4, 0, 0, 0xEE, 0xEE, 0, 0, 0}));
  EXPECT_FALSE(link.keyboard().present());  // it restarted as its loader
}

TEST(DeviceCommands, EndTransferWaitsTenMilliseconds) {
  EmulatedLink link;
  const auto start = Clock::now();
  EXPECT_EQ(EndTransfer(), DeviceResult::ok);
  // There is just a lower bound, since a busy machine may take longer.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(10));
}

TEST(DeviceCommands, NeverAnsweringKeyboardGivesNoReplyAfterFourWrites) {
  EmulatedLink link;
  // Far more than the attempts made, so no retry can get an answer.
  link.keyboard().DropNextReplies(1000);
  DeviceStateBlock block;
  const auto start = Clock::now();
  EXPECT_EQ(ReadDeviceState(block), DeviceResult::noReply);
  // Four full read time-outs: the waits round what is left up, so none ends early.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(4 * 300));
  const auto sent = link.Sent();
  ASSERT_EQ(sent.size(), 4u);
  // A retry repeats the frame unchanged; it is not built anew.
  for (const auto& f : sent) EXPECT_EQ(f, sent[0]);
}

// Two lost replies cost two attempts and the third is answered, which makes three frames. The
// caller sees a plain ok.
TEST(DeviceCommands, LostRepliesAreRetriedWithTheSameFrame) {
  EmulatedLink link;
  link.keyboard().DropNextReplies(2);
  DeviceStateBlock block;
  EXPECT_EQ(ReadDeviceState(block), DeviceResult::ok);
  EXPECT_EQ(block.macroCapacityBytes(), 4096u);
  EXPECT_EQ(link.Sent().size(), 3u);
}

// A time-out on the read is retried, a failed write is not. The second half delays writes beyond
// their time-out, after failing writes are switched off, so that slowness alone causes the result.
TEST(DeviceCommands, FailedOrSlowWriteIsNotRetried) {
  EmulatedLink link;
  link.keyboard().SetFailWrites(true);
  DeviceStateBlock block;
  EXPECT_EQ(ReadDeviceState(block), DeviceResult::writeFailed);
  link.keyboard().SetFailWrites(false);
  link.keyboard().SetWriteDelay(std::chrono::milliseconds(1100));
  EXPECT_EQ(BeginTransfer(), DeviceResult::writeFailed);
  EXPECT_TRUE(link.Sent().empty());
}

// A reply that comes after its read gave up must not become the answer to a later request.
TEST(DeviceCommands, LateReplyIsNotTakenForTheNextRequest) {
  EmulatedLink link;
  // The read gives up at 300 ms, so attempt 1's reply arrives about 50 ms into attempt 2.
  link.keyboard().SetLatency(std::chrono::milliseconds(350));
  DeviceStateBlock block;
  ASSERT_EQ(ReadDeviceState(block), DeviceResult::ok);  // attempt 1's reply answers attempt 2
  link.keyboard().SetLatency(std::chrono::milliseconds(0));
  // Attempt 2 went out at about 300 ms and its reply is due at about 650 ms. The command returned
  // at about 350 ms, so after this sleep the surplus reply is queued ahead of the next request.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // attempt 2's reply is waiting now
  std::vector<uint8_t> table(378);
  ASSERT_EQ(ReadKeyTable(1, std::span<uint8_t>(table).first(56)), DeviceResult::ok);
  link.keyboard().WithFirmware([&](emu::Firmware& fw) {
    // If the surplus reply had been taken, the buffer would hold device state and not the table.
    EXPECT_TRUE(std::equal(table.begin(), table.begin() + 56, fw.keyTable(1).begin()));
  });
}

// A keyboard whose every reply comes after the read gave up: the retry's reply is still owed when
// the next request goes out, and must not become its answer.
TEST(DeviceCommands, AReplyStillOwedIsNotTakenForTheNextRequest) {
  EmulatedLink link;
  const auto table = Pattern(378, 9);
  link.keyboard().WithFirmware([&](emu::Firmware& fw) {
    std::copy(table.begin(), table.end(), fw.keyTable(1).begin());
  });
  link.keyboard().SetLatency(std::chrono::milliseconds(320));
  DeviceStateBlock block;
  // Created before the exchanges, because it reports on what happens from here on.
  const ExchangeWatch watch;
  ASSERT_EQ(ReadDeviceState(block), DeviceResult::ok);  // attempt 1's reply answers attempt 2
  EXPECT_EQ(block.macroCapacityBytes(), 4096u);
  std::vector<uint8_t> chunk(56);
  ASSERT_EQ(ReadKeyTable(1, chunk), DeviceResult::ok);
  EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), table.begin()));
  EXPECT_EQ(watch.Trouble(), LinkTrouble::late);
  link.keyboard().SetLatency(std::chrono::milliseconds(0));
  // A reply lost for good is waited for only a while; the requests after it are answered right.
  link.keyboard().DropNextReplies(1);
  ASSERT_EQ(ReadDeviceState(block), DeviceResult::ok);
  // Two reads, because a reply count that is off by one could still shift the second answer after
  // the first came out right.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(ReadKeyTable(1, chunk), DeviceResult::ok);
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), table.begin())) << i;
  }
}

// What went wrong is told apart: a refusal, an unplug, a keyboard that does not answer.
TEST(DeviceCommands, TheWatchSaysWhatWentWrong) {
  const struct {
    const char* name;
    std::function<void(emu::EmulatedKeyboard&)> fault;
    LinkTrouble trouble;
  } cases[] = {
      {"nothing", [](emu::EmulatedKeyboard&) {}, LinkTrouble::none},
      {"refused FF", [](emu::EmulatedKeyboard& kb) { kb.RefuseNext(1, 0xFF); }, LinkTrouble::refused},
      {"refused FE", [](emu::EmulatedKeyboard& kb) { kb.RefuseNext(1, 0xFE); }, LinkTrouble::refused},
      {"unplugged", [](emu::EmulatedKeyboard& kb) { kb.UnplugAtFrame(kb.framesReceived() + 1); },
       LinkTrouble::gone},
      {"one reply lost", [](emu::EmulatedKeyboard& kb) { kb.DropNextReplies(1); }, LinkTrouble::late},
      {"no reply at all", [](emu::EmulatedKeyboard& kb) { kb.DropNextReplies(4); }, LinkTrouble::late},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedLink link;
    // This only arms the fault; it strikes at the exchange below, when the watch already exists.
    c.fault(link.keyboard());
    const ExchangeWatch watch;
    DeviceStateBlock block;
    // The result is ignored because it differs from case to case; only the watch is under test.
    ReadDeviceState(block);
    EXPECT_EQ(watch.Trouble(), c.trouble);
    EXPECT_EQ(watch.Clean(), c.trouble == LinkTrouble::none);
  }
}

}  // namespace
}  // namespace keysmith::device

namespace keysmith::device {
namespace {

// Callers may pass a request of another length: a short one is filled up with zeros, a long one
// loses what lies beyond byte 63. Both requests here begin alike, so they must give the same
// frame.
TEST(Transport, RequestsAreFilledUpOrCutTo64Bytes) {
  testing::EmulatedLink link;
  std::vector<uint8_t> shortRequest = {4, 0x01, 0x00, 1};  // BeginTransfer without its zeros
  std::vector<uint8_t> longRequest(100, 0);
  std::copy(shortRequest.begin(), shortRequest.end(), longRequest.begin());
  longRequest[64] = 0x99;  // beyond the frame: must not reach the keyboard
  FrameBytes reply{};
  size_t got = 0;
  ASSERT_EQ(Exchange(shortRequest, reply, &got), DeviceResult::ok);
  EXPECT_EQ(got, 64u);
  EXPECT_EQ(reply[7], 0);  // the keyboard found the checksum right, so the zeros were there
  ASSERT_EQ(Exchange(longRequest, reply, &got), DeviceResult::ok);
  const auto sent = link.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], sent[1]);
  // The path without a reply brings requests to 64 bytes in the same way.
  EXPECT_EQ(SendOnly(shortRequest), DeviceResult::ok);
  EXPECT_EQ(link.Sent().back(), sent[0]);
}

}  // namespace
}  // namespace keysmith::device
