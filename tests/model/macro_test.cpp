/*
 * Pins down the byte layout of a macro record and the rules for macro lists: free ids, lookups,
 * limits, delays and generated names. The codec tests encode a record into a fixed buffer, decode
 * it again, or do both, and look at the raw bytes where the layout matters. The other tests mostly
 * call free functions on small lists; name generation goes through a MacroNameGenerator, whose
 * counter carries over from one call to the next.
 */
#include "model/macro.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace keysmith::model {
namespace {

MacroRecord Named(std::u16string name, std::uint16_t id = 1) {
  MacroRecord m;
  m.name = std::move(name);
  m.id = id;
  return m;
}

TEST(MacroRecordCodec, LaysOutTheFixedRecordLittleEndian) {
  MacroRecord m = Named(u"ab", 7);
  m.repeatCount = 3;
  m.newFlag = 1;
  m.reserved504 = 0xBEEF;
  m.actions = {{40000, 0x11D, 0}, {12, 0x171, 1}};
  std::array<std::uint8_t, kMacroRecordSize> bytes{};
  bytes.fill(0xEE);  // every byte is written, used or not
  EncodeMacroRecord(m, bytes);

  const std::array<std::uint8_t, 6> name{0x61, 0, 0x62, 0, 0, 0};
  EXPECT_TRUE(std::equal(name.begin(), name.end(), bytes.begin()));
  // Starting at byte 500: repeat count 3, newFlag 1 at 502, the reserved 0xBEEF at 504, id 7 at
  // 506 and the action count 2 at 508.
  const std::array<std::uint8_t, 12> fields{3, 0, 1, 0, 0xEF, 0xBE, 7, 0, 2, 0, 0, 0};
  EXPECT_TRUE(std::equal(fields.begin(), fields.end(), bytes.begin() + 500));
  // Each action takes 8 bytes from 512 on: a four-byte delay and two 16-bit values. 40000 is
  // 0x9C40 and so is stored as 40 9C 00 00. Two actions end at byte 528, and the rest of the
  // record must be zero.
  const std::array<std::uint8_t, 16> actions{0x40, 0x9C, 0, 0, 0x1D, 0x01, 0, 0,
                                             12,   0,    0, 0, 0x71, 0x01, 1, 0};
  EXPECT_TRUE(std::equal(actions.begin(), actions.end(), bytes.begin() + 512));
  EXPECT_TRUE(std::all_of(bytes.begin() + 528, bytes.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(bytes.begin() + 6, bytes.begin() + 500, [](std::uint8_t b) { return b == 0; }));

  EXPECT_EQ(DecodeMacroRecord(bytes), m);
}

TEST(MacroRecordCodec, RandomRecordsSurviveARoundTrip) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 50; ++round) {
    MacroRecord m;
    const std::size_t nameLength = rng() % (kMaxMacroNameLength + 1);
    // The units run from 1 to 0xFFFE. A zero would end the name early when it is decoded and break
    // the round trip.
    for (std::size_t i = 0; i < nameLength; ++i) m.name.push_back(static_cast<char16_t>(1 + rng() % 0xFFFE));
    m.repeatCount = static_cast<std::uint8_t>(rng());
    m.newFlag = static_cast<std::uint16_t>(rng() % 2);
    m.reserved504 = static_cast<std::uint16_t>(rng());
    m.id = static_cast<std::uint16_t>(1 + rng() % kMaxMacros);
    // The first round fills the action list to its limit, which a random count below 300 cannot be
    // relied on to reach.
    m.actions.resize(round == 0 ? kMaxMacroActions : rng() % 300);
    for (MacroAction& a : m.actions) {
      a = {static_cast<std::uint32_t>(rng() % (kMaxMacroDelayMs + 1)), static_cast<std::uint16_t>(rng()),
           static_cast<std::uint16_t>(rng() % 2)};
    }
    std::array<std::uint8_t, kMacroRecordSize> bytes{};
    EncodeMacroRecord(m, bytes);
    EXPECT_EQ(DecodeMacroRecord(bytes), m) << "round " << round;
  }
}

TEST(MacroRecordCodec, DecodingKeepsWithinTheRecord) {
  std::array<std::uint8_t, kMacroRecordSize> bytes{};
  bytes.fill(0x41);  // no terminator anywhere, action count 0x4141
  const MacroRecord m = DecodeMacroRecord(bytes);
  EXPECT_EQ(m.name, std::u16string(kMaxMacroNameLength, u'\x4141'));
  EXPECT_EQ(m.actions.size(), kMaxMacroActions);
  // The count 0x4141, or 16705, is cut to the limit, but the values inside an action are not: the
  // delay comes back as stored, far above the 40000 that typed delays are held to.
  EXPECT_EQ(m.actions.back(), (MacroAction{0x41414141, 0x4141, 0x4141}));
}

TEST(MacroRecordCodec, EncodingCutsWhatTheRecordCannotHold) {
  // The name field is bytes 0 to 499, room for 250 units, and the last of them is kept for the
  // terminator. The rest of the 300 units and the five surplus actions are dropped without an
  // error.
  MacroRecord m = Named(std::u16string(300, u'x'));
  m.actions.resize(kMaxMacroActions + 5, MacroAction{10, 0x1E, 0});
  std::array<std::uint8_t, kMacroRecordSize> bytes{};
  EncodeMacroRecord(m, bytes);
  EXPECT_EQ(bytes[498], 0);  // the terminator stays
  EXPECT_EQ(bytes[499], 0);
  const MacroRecord back = DecodeMacroRecord(bytes);
  EXPECT_EQ(back.name.size(), kMaxMacroNameLength);
  EXPECT_EQ(back.actions.size(), kMaxMacroActions);
}

TEST(MacroIdentity, NewIdIsTheSmallestFreeOne) {
  struct Case {
    std::vector<std::uint16_t> ids;
    std::optional<std::uint16_t> expected;
  };
  std::vector<std::uint16_t> all(kMaxMacros);
  // Holds every id from the limit down to 1, so none is left to give out.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint16_t>(kMaxMacros - i);
  // Gaps are filled before the range grows: 1, 3, 4 gives 2, not 5. The order of the list does not
  // matter, nor does an entry with id 0.
  const Case cases[] = {
      {{}, 1}, {{1, 2, 3}, 4}, {{2, 3}, 1}, {{1, 3, 4}, 2}, {{5, 1, 2, 0, 101}, 3}, {all, std::nullopt},
  };
  for (const Case& c : cases) {
    MacroList list;
    for (std::uint16_t id : c.ids) list.push_back(Named(u"m", id));
    EXPECT_EQ(NextFreeMacroId(list), c.expected) << "list of " << c.ids.size();
  }
}

TEST(MacroIdentity, PositionsAndIds) {
  const MacroList list{Named(u"a", 4), Named(u"b", 2), Named(u"c", 9)};
  EXPECT_EQ(FindMacroPosition(list, 9), 2u);
  EXPECT_EQ(FindMacroPosition(list, 4), 0u);
  // Here an unknown id can be told from position 0, unlike with MacroPositionOfId, which returns 0
  // for both.
  EXPECT_EQ(FindMacroPosition(list, 3), std::nullopt);
  // 1LL << 40 has only zeros in its low 32 bits. If the position were narrowed before the range
  // check, it would become 0 and wrongly give id 4.
  const std::pair<long long, std::uint16_t> ids[] = {{0, 4}, {1, 2}, {2, 9}, {3, 0}, {-1, 0}, {1LL << 40, 0}};
  for (auto [position, id] : ids) EXPECT_EQ(MacroIdAtPosition(list, position), id) << position;
}

TEST(MacroLimits, ListAndActionsStopAtTheirLimits) {
  MacroList list(kMaxMacros - 1);
  EXPECT_TRUE(AddMacro(list, Named(u"last")));
  EXPECT_FALSE(AddMacro(list, Named(u"one too many")));
  EXPECT_EQ(list.size(), kMaxMacros);
  EXPECT_EQ(list.back().name, u"last");

  MacroRecord m;
  m.actions.resize(kMaxMacroActions - 1);
  EXPECT_TRUE(AppendMacroAction(m, {5, 0x1E, 0}));
  EXPECT_FALSE(AppendMacroAction(m, {6, 0x1E, 1}));
  EXPECT_EQ(m.actions.size(), kMaxMacroActions);
  // The delay 5 shows that the refused action, with delay 6, did not replace the last one.
  EXPECT_EQ(m.actions.back().delay, 5u);
}

TEST(MacroLimits, DelaysTypedAndRecorded) {
  struct Case {
    std::uint64_t typed;
    std::uint32_t delay;
    bool clamped;
  };
  // A typed delay is first rounded down to a multiple of 10 and only then compared with 40000. So
  // 40009 becomes 40000 without counting as clamped, while 40010 is clamped.
  const Case typed[] = {{0, 0, false},         {9, 0, false},          {12345, 12340, false},
                        {40000, 40000, false}, {40009, 40000, false},  {40010, 40000, true},
                        {1u << 31, 40000, true}, {~0ull, 40000, true}};
  for (const Case& c : typed) {
    const TypedDelay d = TypedMacroDelay(c.typed);
    EXPECT_EQ(d.delay, c.delay) << c.typed;
    EXPECT_EQ(d.clamped, c.clamped) << c.typed;
  }
  // Recorded delays are capped at 40000 as well but not rounded: 12345 stays 12345.
  const std::pair<std::uint64_t, std::uint32_t> recorded[] = {
      {0, 0}, {12345, 12345}, {40000, 40000}, {40001, 40000}, {~0ull, 40000}};
  for (auto [measured, delay] : recorded) EXPECT_EQ(RecordedMacroDelay(measured), delay) << measured;
}

TEST(MacroNames, DirectionLabels) {
  EXPECT_EQ(MacroDirectionLabel(0), u"\u2193");
  EXPECT_EQ(MacroDirectionLabel(1), u"  \u2191");
}

TEST(MacroNames, GeneratedNamesSkipThoseThatBeginAnExistingName) {
  EXPECT_EQ(GeneratedMacroName(u"Macro", 12), u"Macro12");
  EXPECT_EQ(GeneratedMacroName(u"", 1), u"1");

  MacroNameGenerator gen;
  EXPECT_EQ(gen.Next({}, u"Macro"), u"Macro1");
  // "macro2" and "MACRO30 slow" begin with the candidates "Macro2" and "Macro3" ignoring case.
  const MacroList list{Named(u"macro2"), Named(u"MACRO30 slow"), Named(u"Mácro4")};
  // The counter stands at 1 after the first call, so the search goes on with 2. Candidates 2 and 3
  // are blocked, and "Macro4" is free because the accented letter in "Mácro4" does not match a
  // plain one.
  EXPECT_EQ(gen.Next(list, u"Macro"), u"Macro4");
  EXPECT_EQ(gen.counter(), 4);
  gen.Reset();
  EXPECT_EQ(gen.Next(list, u"Macro"), u"Macro1");
}

TEST(MacroNames, GenerationEndsEvenWhenManyNamesBlockCandidates) {
  // A name made of the prefix and many digits blocks every candidate that it begins with.
  MacroList list;
  // With i = 1 the name is "M10000000", which blocks M1, M10, M100 and so on up to itself.
  for (int i = 1; i <= static_cast<int>(kMaxMacros); ++i) {
    list.push_back(Named(GeneratedMacroName(u"M", i) + u"0000000"));
  }
  MacroNameGenerator gen;
  const std::u16string name = gen.Next(list, u"M");
  // The number chosen is left open; what counts is that no name in the list begins with it. A name
  // shorter than the candidate yields a shorter substring and so cannot be equal.
  for (const MacroRecord& m : list) EXPECT_NE(m.name.substr(0, name.size()), name);
}

}  // namespace
}  // namespace keysmith::model
