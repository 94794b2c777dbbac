#include "model/macro_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace keysmith::model {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kKeyA = 0x01E;
constexpr std::uint16_t kPress = 0;
constexpr std::uint16_t kRelease = 1;

MacroRecord Macro(std::u16string name, std::uint16_t id, std::vector<MacroAction> actions,
                  std::uint8_t repeat = 1) {
  MacroRecord m;
  m.name = std::move(name);
  m.id = id;
  m.actions = std::move(actions);
  m.repeatCount = repeat;
  return m;
}

MacroRecord Abc() { return Macro(u"abc", 1, {{50, kKeyA, kPress}, {0, kKeyA, kRelease}}); }

Bytes Build(const MacroList& list, bool names) {
  const MacroImageSize sizes = MacroImageSizes(list);
  auto image = BuildMacroImage(list, names ? sizes.full : sizes.minimal, names);
  EXPECT_TRUE(image.has_value());
  return image.value_or(Bytes{});
}

TEST(MacroImage, OneMacroWithAndWithoutNames) {
  const MacroList list{Abc()};
  EXPECT_EQ(MacroImageSizes(list), (MacroImageSize{30, 36}));
  const Bytes withNames{0xAA, 0x55, 0x24, 0x00, 0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
                        0x12, 0x00, 0x02, 0x00, 0x01, 0x03, 0x05, 0xA0, 0x02, 0x04, 0x00, 0x20,
                        0x02, 0x04, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00};
  EXPECT_EQ(Build(list, true), withNames);
  const Bytes withoutNames{0xAA, 0x55, 0x1E, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
                           0x12, 0x00, 0x02, 0x00, 0x01, 0x00, 0x05, 0xA0, 0x02, 0x04, 0x00, 0x20,
                           0x02, 0x04};
  EXPECT_EQ(Build(list, false), withoutNames);
}

TEST(MacroImage, EmptyListIsTheHeaderAlone) {
  EXPECT_EQ(MacroImageSizes({}), (MacroImageSize{16, 16}));
  const Bytes expected{0xAA, 0x55, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Build({}, true), expected);
  EXPECT_TRUE(ParseMacroImage(expected, u"Macro").empty());
}

TEST(MacroImage, BlocksFollowEachOtherInListOrder) {
  const MacroList list{Macro(u"xy", 5, {{10, kKeyA, kPress}}, 3), Macro(u"", 2, {}, 255), Abc()};
  const Bytes image = Build(list, true);
  // header 16 + offsets 6; blocks of 4+4+4, 4, 4+8+6 bytes
  ASSERT_EQ(image.size(), 16u + 6 + 12 + 4 + 18);
  const Bytes offsets{22, 0, 34, 0, 38, 0};
  EXPECT_EQ(Bytes(image.begin() + 16, image.begin() + 22), offsets);
  const Bytes secondBlock{0, 0, 255, 0};
  EXPECT_EQ(Bytes(image.begin() + 34, image.begin() + 38), secondBlock);
}

TEST(MacroImage, RefusesSizesThatDoNotMatch) {
  const MacroList list{Abc()};
  for (auto [size, names] : {std::pair{size_t{30}, true}, {36, false}, {35, true}, {37, true}, {0, false}}) {
    EXPECT_EQ(BuildMacroImage(list, size, names), std::nullopt) << size << " " << names;
  }
  // A list whose image the 16-bit header cannot describe is refused rather than wrapped.
  MacroList big(kMaxMacros, Macro(u"", 1, std::vector<MacroAction>(200, MacroAction{0, kKeyA, kPress})));
  const MacroImageSize sizes = MacroImageSizes(big);
  EXPECT_EQ(sizes.minimal, 16u + 200 + 100 * (4 + 800));
  EXPECT_EQ(BuildMacroImage(big, sizes.minimal, false), std::nullopt);
}

TEST(MacroImage, ActionsByKind) {
  struct Case {
    MacroAction action;
    std::array<std::uint8_t, 4> bytes;
  };
  const Case cases[] = {
      {{0, 0x01D, kPress}, {0x00, 0xA0, 0x01, 0x01}},     // left Ctrl: modifier bit 01
      {{0, 0x15C, kRelease}, {0x00, 0x20, 0x01, 0x80}},   // right Windows
      {{0, 0x036, kPress}, {0x00, 0xA0, 0x01, 0x20}},     // right Shift
      {{0, 0x162, kPress}, {0x00, 0x90, 0x05, 0xFF}},     // wheel down
      {{0, 0x161, kPress}, {0x00, 0x90, 0x05, 0x01}},     // wheel up
      {{0, 0x171, kPress}, {0x00, 0x90, 0x01, 0x01}},     // left button
      {{0, 0x172, kRelease}, {0x00, 0x10, 0x01, 0x02}},   // right button
      {{0, 0x173, kPress}, {0x00, 0x90, 0x01, 0x04}},     // middle button
      {{0, 0x120, kPress}, {0x00, 0xA0, 0x02, 0xCD}},     // Mute, a media key
      {{0, 0x15E, kPress}, {0x00, 0xC0, 0x81, 0x00}},     // Power: system control
      {{0, 0x163, kRelease}, {0x00, 0x40, 0x83, 0x00}},   // Wake
      {{0, 0x000, kPress}, {0x00, 0x80, 0x00, 0x00}},     // no key
      {{0, 0x176, kPress}, {0x00, 0x80, 0x00, 0x00}},     // Copy has no function code
      {{40000, kKeyA, kPress}, {0xA0, 0xAF, 0x02, 0x04}}, // 4000 units = 0xFA0
      {{12345, kKeyA, kRelease}, {0xD2, 0x24, 0x02, 0x04}},  // 1234 units = 0x4D2
      {{9, kKeyA, kRelease}, {0x00, 0x20, 0x02, 0x04}},
      // Delays above the limit (only from files) are carried as the limit, never into the kind.
      {{40950, kKeyA, kPress}, {0xA0, 0xAF, 0x02, 0x04}},
      {{0xFFFFFFFF, kKeyA, kPress}, {0xA0, 0xAF, 0x02, 0x04}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeImageAction(c.action), c.bytes) << std::hex << c.action.key << " " << std::dec << c.action.delay;
  }
}

TEST(MacroImage, ReadingActions) {
  struct Case {
    std::array<std::uint8_t, 4> bytes;
    MacroAction action;
  };
  const Case cases[] = {
      {{0xA0, 0xAF, 0x02, 0x04}, {40000, kKeyA, kPress}},
      {{0xD2, 0x24, 0x02, 0x04}, {12340, kKeyA, kRelease}},
      {{0xFF, 0xAF, 0x02, 0x04}, {40950, kKeyA, kPress}},   // the keyboard's own, carried as read
      {{0x00, 0xB0, 0xE2, 0x00}, {0, 0x120, kPress}},       // consumer usage Mute
      {{0x00, 0xB0, 0x99, 0x01}, {0, 0x000, kPress}},       // a usage no key has
      {{0x00, 0x20, 0x01, 0x22}, {0, 0x02A, kRelease}},     // modifier bits: the lowest wins
      {{0x00, 0xC0, 0x82, 0x00}, {0, 0x15F, kPress}},       // Sleep
      {{0x00, 0x90, 0x05, 0xFF}, {0, 0x162, kPress}},
      {{0x00, 0x90, 0x01, 0x03}, {0, 0x000, kPress}},       // two buttons at once: no key
      {{0x00, 0x80, 0x00, 0x00}, {0, 0x000, kPress}},
      {{0x00, 0xD0, 0x02, 0x04}, {0, 0x000, kPress}},       // kind 5 names nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeImageAction(c.bytes), c.action)
        << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]) << " " << int(c.bytes[2]) << " " << int(c.bytes[3]);
  }
}

TEST(MacroImage, BreakSharesPausesCodeAndComesBackAsPause) {
  // Pause (0x045) and Break (0x146) have the same function code 0x48; the image cannot tell them apart.
  const auto bytes = EncodeImageAction({0, 0x146, kPress});
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0x00, 0xA0, 0x02, 0x48}));
  EXPECT_EQ(DecodeImageAction(bytes).key, 0x045);
}

TEST(MacroImage, ParsingGivesIdsInImageOrderAndGeneratedNames) {
  MacroRecord second = Macro(u"", 40, {{70, 0x171, kPress}}, 9);
  MacroList list{Macro(u"first", 17, {{0, kKeyA, kPress}}), second, Macro(u"third", 3, {})};
  list[0].newFlag = 1;
  list[0].reserved504 = 0x1234;
  const MacroList parsed = ParseMacroImage(Build(list, true), u"Macro");
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed[0], Macro(u"first", 1, {{0, kKeyA, kPress}}));  // new flag and bytes 504-505 are 0
  EXPECT_EQ(parsed[1], Macro(u"Macro2", 2, {{70, 0x171, kPress}}, 9));
  EXPECT_EQ(parsed[2], Macro(u"third", 3, {}));

  // Without names every macro gets its generated name.
  const MacroList unnamed = ParseMacroImage(Build(list, false), u"M");
  ASSERT_EQ(unnamed.size(), 3u);
  EXPECT_EQ(unnamed[0].name, u"M1");
  EXPECT_EQ(unnamed[2].name, u"M3");

  // The prefix is the current language's text.
  const MapTextLookup texts{{"MACRO_NEW_PREFIX", "Macro \xC3\xB1"}};
  EXPECT_EQ(ParseMacroImage(Build(list, true), texts)[1].name, u"Macro \u00F12");
}

TEST(MacroImage, ImageWithoutSignatureHoldsNoMacros) {
  Bytes image = Build({Abc()}, true);
  for (auto [at, value] : {std::pair{0, 0x55}, {1, 0xAA}, {0, 0x00}}) {
    Bytes broken = image;
    broken[static_cast<size_t>(at)] = static_cast<std::uint8_t>(value);
    EXPECT_TRUE(ParseMacroImage(broken, u"M").empty());
  }
  EXPECT_TRUE(ParseMacroImage(Bytes(image.begin(), image.begin() + 15), u"M").empty());
}

// Images whose offsets, counts or lengths point outside what was read: the macro concerned is
// taken as missing (empty, with its generated name, at its position) and the others are kept.
TEST(MacroImage, BrokenBlocksAreTakenAsMissing) {
  const MacroList list{Abc(), Macro(u"xy", 2, {{10, 0x02A, kPress}}, 4), Macro(u"z", 3, {{20, kKeyA, kRelease}})};
  const Bytes good = Build(list, true);
  ASSERT_EQ(good.size(), 16u + 6 + 18 + 12 + 10);  // blocks at 22, 40 and 52
  const MacroRecord missing2 = Macro(u"M2", 2, {});
  const MacroRecord unnamed2 = Macro(u"M2", 2, {{10, 0x02A, kPress}}, 4);
  auto put16 = [](Bytes& b, size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    MacroRecord second;
  };
  const Case cases[] = {
      {"offset beyond the image", [&](Bytes& b) { put16(b, 18, 0xFFF0); }, missing2},
      {"block header crosses the end", [&](Bytes& b) { put16(b, 18, static_cast<unsigned>(b.size() - 2)); }, missing2},
      {"action count beyond the image", [&](Bytes& b) { put16(b, 40, 0x7FFF); }, missing2},
      {"name length beyond the image", [&](Bytes& b) { b[43] = 250; }, unnamed2},
      {"size field cuts into the block",
       [&](Bytes& b) {
         // Move the second block to the end, then claim a size that ends inside it.
         put16(b, 18, static_cast<unsigned>(b.size()));
         b.insert(b.end(), {1, 0, 4, 2, 0x01, 0x90, 0x01, 0x01, 'q', 0, 'r', 0});
         put16(b, 2, static_cast<unsigned>(b.size() - 3));
       },
       Macro(u"M2", 2, {{10, 0x171, kPress}}, 4)},
  };
  for (const Case& c : cases) {
    Bytes image = good;
    c.damage(image);
    const MacroList parsed = ParseMacroImage(image, u"M");
    ASSERT_EQ(parsed.size(), 3u) << c.what;
    EXPECT_EQ(parsed[0], list[0]) << c.what;
    EXPECT_EQ(parsed[1], c.second) << c.what;
    EXPECT_EQ(parsed[2], list[2]) << c.what;
  }
}

TEST(MacroImage, CountsBeyondTheLimitsAreCut) {
  // N beyond the offset table that was read: the macros without an entry are missing ones.
  Bytes image = Build({Abc()}, true);
  image[4] = 0xFF;
  image[5] = 0xFF;
  const MacroList parsed = ParseMacroImage(image, u"M");
  ASSERT_EQ(parsed.size(), kMaxMacros);
  EXPECT_EQ(parsed[0].actions, Abc().actions);
  EXPECT_EQ(parsed[99], Macro(u"M100", 100, {}));

  // A macro with more actions than a record holds keeps the first 4000 and still finds its name.
  const std::size_t count = kMaxMacroActions + 3;
  Bytes big{0xAA, 0x55, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 0,
            static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8), 1, 1};
  for (std::size_t i = 0; i < count; ++i) big.insert(big.end(), {static_cast<std::uint8_t>(i % 100), 0x20, 0x02, 0x04});
  big.insert(big.end(), {'n', 0});
  big[2] = static_cast<std::uint8_t>(big.size());
  big[3] = static_cast<std::uint8_t>(big.size() >> 8);
  const MacroList one = ParseMacroImage(big, u"M");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].actions.size(), kMaxMacroActions);
  EXPECT_EQ(one[0].actions[3999], (MacroAction{990, kKeyA, kRelease}));
  EXPECT_EQ(one[0].name, u"n");
}

TEST(MacroImage, LongAndOddNamesAreCut) {
  Bytes image = Build({Macro(std::u16string(255, u'w'), 1, {})}, true);  // the writer keeps 249
  EXPECT_EQ(image[16 + 2 + 3], 249);
  // An image naming 255 characters is read as its first 249; a zero ends a name early.
  image = Build({Macro(std::u16string(249, u'w'), 1, {})}, true);
  image[21] = 255;
  image.insert(image.end(), 12, std::uint8_t{0x77});
  image[2] = static_cast<std::uint8_t>(image.size());
  image[3] = static_cast<std::uint8_t>(image.size() >> 8);
  EXPECT_EQ(ParseMacroImage(image, u"M")[0].name, std::u16string(249, u'w'));
  image[22 + 2 * 5] = 0;
  image[22 + 2 * 5 + 1] = 0;
  EXPECT_EQ(ParseMacroImage(image, u"M")[0].name, u"wwwww");
}

// Keys that the image carries as themselves: every listed key but Break (which shares Pause's
// code), the media keys and the system keys.
std::vector<std::uint16_t> CarriedKeys() {
  std::vector<std::uint16_t> keys{0x01E, 0x030, 0x02E, 0x020, 0x012, 0x021, 0x022, 0x023, 0x017, 0x024,
                                  0x025, 0x026, 0x032, 0x031, 0x018, 0x019, 0x010, 0x013, 0x01F, 0x014,
                                  0x016, 0x02F, 0x011, 0x02D, 0x015, 0x02C, 0x002, 0x003, 0x004, 0x005,
                                  0x006, 0x007, 0x008, 0x009, 0x00A, 0x00B, 0x01C, 0x001, 0x00E, 0x00F,
                                  0x039, 0x00C, 0x00D, 0x01A, 0x01B, 0x02B, 0x027, 0x028, 0x029, 0x033,
                                  0x034, 0x035, 0x03B, 0x03C, 0x03D, 0x03E, 0x03F, 0x040, 0x041, 0x042,
                                  0x043, 0x044, 0x057, 0x058, 0x137, 0x045, 0x152, 0x153, 0x147, 0x14F,
                                  0x149, 0x151, 0x148, 0x150, 0x14B, 0x14D, 0x046, 0x03A, 0x145, 0x135,
                                  0x037, 0x04A, 0x04E, 0x11C, 0x04F, 0x050, 0x051, 0x04B, 0x04C, 0x04D,
                                  0x047, 0x048, 0x049, 0x052, 0x053, 0x056, 0x15D, 0x01D, 0x02A, 0x038,
                                  0x15B, 0x11D, 0x036, 0x138, 0x15C, 0x171, 0x172, 0x173, 0x161, 0x162,
                                  0x110, 0x119, 0x120, 0x121, 0x122, 0x124, 0x12E, 0x130, 0x132, 0x165,
                                  0x15E, 0x15F, 0x163, 0x174, 0x175, 0x17B, 0x17C, 0x070, 0x07E};
  return keys;
}

MacroList RandomList(std::mt19937& rng, std::size_t count, std::size_t maxActions) {
  const std::vector<std::uint16_t> keys = CarriedKeys();
  MacroList list(count);
  for (std::size_t i = 0; i < count; ++i) {
    MacroRecord& m = list[i];
    m.id = static_cast<std::uint16_t>(i + 1);
    m.repeatCount = static_cast<std::uint8_t>(1 + rng() % 255);
    const std::size_t nameLength = 1 + rng() % kMaxMacroNameLength;
    for (std::size_t c = 0; c < nameLength; ++c) m.name.push_back(static_cast<char16_t>(1 + rng() % 0xFFFE));
    m.actions.resize(rng() % (maxActions + 1));
    for (MacroAction& a : m.actions) {
      a.delay = 10 * static_cast<std::uint32_t>(rng() % (kMaxMacroDelayMs / 10 + 1));
      a.key = keys[rng() % keys.size()];
      a.direction = static_cast<std::uint16_t>(rng() % 2);
    }
  }
  return list;
}

TEST(MacroImage, RandomListsSurviveBuildAndParse) {
  std::mt19937 rng(20261214);
  for (int round = 0; round < 40; ++round) {
    const MacroList list = RandomList(rng, rng() % 12, 60);
    EXPECT_EQ(ParseMacroImage(Build(list, true), u"M"), list) << "round " << round;

    MacroList unnamed = list;
    for (std::size_t i = 0; i < unnamed.size(); ++i) unnamed[i].name = GeneratedMacroName(u"M", static_cast<long long>(i + 1));
    EXPECT_EQ(ParseMacroImage(Build(list, false), u"M"), unnamed) << "round " << round;
  }
  // The full list: 100 macros, each at most a few actions, fits the header.
  const MacroList full = RandomList(rng, kMaxMacros, 20);
  EXPECT_EQ(ParseMacroImage(Build(full, false), u"M").size(), kMaxMacros);
}

}  // namespace
}  // namespace keysmith::model
