#include "storage/text_config.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "model/assignment.h"
#include "model/key_button_table.h"
#include "model/key_names.h"
#include "model/macro_image.h"
#include "model/utf16.h"
#include "platform/text_encoding.h"

namespace keysmith::storage {
namespace {

using model::AssignmentType;
using model::Colour;

constexpr std::string_view kSections =
    "keyboard, profile N, lighting N, colours N, colours N slot S, macro ID";
constexpr std::string_view kFunctions =
    "key:NAME, mouse:left|right|middle|wheel-up|wheel-down, media:0-17, fn:0-10, macro:ID, "
    "stop-macro, none, default";
constexpr std::string_view kFnName = "FN";
const SlotFile kDefaultSlot{};

// ---- Writing ------------------------------------------------------------------------------------

std::string Hex(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A text in double quotes: quotes and backslashes escaped, control characters (C0, DEL, C1) as
// \n, \r, \t or \u00XX, so every value stays on its line and never reaches a terminal raw.
std::string Quote(std::string_view utf8) {
  const std::string clean = platform::SanitizeUtf8(utf8);
  std::string out = "\"";
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const auto b = static_cast<unsigned char>(clean[i]);
    const bool c1 = b == 0xC2 && i + 1 < clean.size() &&
                    static_cast<unsigned char>(clean[i + 1]) < 0xA0;
    if (c1) {
      out += Hex("\\u%04x", static_cast<unsigned char>(clean[++i]));
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      out += Hex("\\u%04x", b);
    } else {
      if (b == '"' || b == '\\') out += '\\';
      out += static_cast<char>(b);
    }
  }
  return out + "\"";
}
std::string Quote(const std::u16string& text) { return Quote(model::Utf16ToUtf8(text)); }

std::string ColourText(Colour c) {
  return Hex("#%06X", (static_cast<unsigned>(model::RedOf(c)) << 16) |
                          (static_cast<unsigned>(model::GreenOf(c)) << 8) | model::BlueOf(c));
}

std::string ColourKeyName(int i) {
  return i < static_cast<int>(model::kKeyButtonCount)
             ? model::KeyNameOf(model::kKeyButtonTable[static_cast<std::size_t>(i)].key)
             : std::string(kFnName);
}

std::string KeyColourText(const KeyColour& c) {
  return ColourText(c.colour) + (c.marked ? " marked" : "");
}

std::string FunctionText(const model::ConfigurationCopy& keys, std::size_t index) {
  const model::KeyAssignment& r = keys.assignments[index];
  if (r.type == AssignmentType::LaunchProgram) return "launch:" + Quote(keys.strings.Text(index));
  if (r.type == AssignmentType::TextBlock) return "text:" + Quote(keys.strings.Text(index));
  return model::FunctionSpecName(r);
}

std::string DirectionText(int effect, bool leftUpOrSpread) {
  switch (model::DirectionStyleOf(effect)) {
    case model::DirectionStyle::upDown: return leftUpOrSpread ? "up" : "down";
    case model::DirectionStyle::spreadConverge: return leftUpOrSpread ? "out" : "in";
    case model::DirectionStyle::leftRight: break;
  }
  return leftUpOrSpread ? "left" : "right";
}

std::string KeySection(const model::ConfigurationCopy& keys, std::size_t p) {
  std::string out = "[profile " + std::to_string(p) + "]\n";
  const auto block = model::BlockOf(keys.assignments, p);
  for (std::size_t slot = 0; slot < model::kProfileBlockSlots; ++slot) {
    if (block[slot].type == AssignmentType::DefaultFunction) continue;
    out += "  " + model::KeyTargetName(static_cast<model::KeySlot>(slot)) + " = " +
           FunctionText(keys, p * model::kProfileBlockSlots + slot) + "\n";
  }
  return out;
}

std::string MacroSections(const model::MacroList& macros) {
  std::string out;
  for (const auto& m : macros) {
    out += "[macro " + std::to_string(m.id) + "] name=" + Quote(m.name) +
           " repeat=" + std::to_string(m.repeatCount) + "\n";
    for (const auto& a : m.actions)
      out += "  " + model::KeyNameOf(a.key) + (a.direction ? "-up " : "-down ") +
             std::to_string(a.delay) + "\n";
  }
  return out;
}

std::string LightingSection(const TextLighting& l, int p) {
  return "[lighting " + std::to_string(p) + "]\n" +
         "effect = " + std::to_string(l.effect) + "\n" +
         "brightness = " + std::to_string(l.brightness) + "\n" +
         "speed = " + std::to_string(l.speed) + "\n" +
         "direction = " + DirectionText(l.effect, l.leftUpOrSpread) + "\n" +
         "colour = " + ColourText(l.colour) + "\n" +
         "colourful = " + (l.colourful ? "on" : "off") + "\n" +
         "colour-choice = " + std::to_string(l.colourChoice) + "\n" +
         "report-rate = " + std::to_string(l.reportRate) + "\n";
}

std::string ColourSections(const ColourFileValues& c, int p) {
  std::string out = "[colours " + std::to_string(p) + "]\nslot = " + std::to_string(c.slot) + "\n";
  for (int s = 0; s < kColourSlots; ++s) {
    const SlotFile& f = c.slotFiles[static_cast<std::size_t>(s)];
    out += "\n[colours " + std::to_string(p) + " slot " + std::to_string(s) + "]\n";
    out += "name = " + Quote(f.name) + "\n";
    out += "tool = " + std::to_string(f.colours.tool) + "\n";
    out += "colour = " + ColourText(f.colours.colour) + "\n";
    out += "base = " + ColourText(f.colours.baseColour) + "\n";
    for (int k = 0; k < kColourKeyCount; ++k) {
      const auto i = static_cast<std::size_t>(k);
      if (f.keys[i] != kDefaultSlot.keys[i])
        out += "  " + ColourKeyName(k) + " = " + KeyColourText(f.keys[i]) + "\n";
    }
  }
  return out;
}

// ---- Reading ------------------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The line without its comment: a '#' that starts the line's text, or one followed by a blank
// or the end of the line, outside double quotes ('#' followed by a digit is a colour).
std::string_view WithoutComment(std::string_view line) {
  bool quoted = false;
  bool seenText = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '#' && (!seenText || i + 1 == line.size() || IsBlank(line[i + 1])))
      return line.substr(0, i);
    if (!IsBlank(c)) seenText = true;
  }
  return line;
}

std::optional<long> Number(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<Colour> ParseHexColour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  unsigned rgb = 0;
  for (char c : text.substr(1)) {
    const int d = c >= '0' && c <= '9' ? c - '0'
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : -1;
    if (d < 0) return std::nullopt;
    rgb = rgb * 16 + static_cast<unsigned>(d);
  }
  return model::MakeColour(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                           static_cast<std::uint8_t>(rgb));
}

std::optional<unsigned> Hex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  unsigned v = 0;
  const auto [end, error] = std::from_chars(s.data() + at, s.data() + at + 4, v, 16);
  if (error != std::errc() || end != s.data() + at + 4) return std::nullopt;
  return v;
}

// A quoted text at the start of `s`: the text (UTF-8) and how many bytes it took, or an error
// message.
struct Unquoted {
  std::string text;
  std::size_t length = 0;
  std::string error;
};
Unquoted Unquote(std::string_view s) {
  Unquoted r;
  if (s.empty() || s[0] != '"') {
    r.error = "expected a text in double quotes";
    return r;
  }
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      r.length = i + 1;
      r.text = platform::SanitizeUtf8(r.text);
      return r;
    }
    if (c != '\\') {
      r.text += c;
      continue;
    }
    if (++i == s.size()) break;
    switch (s[i]) {
      case '"': r.text += '"'; break;
      case '\\': r.text += '\\'; break;
      case '/': r.text += '/'; break;
      case 'n': r.text += '\n'; break;
      case 'r': r.text += '\r'; break;
      case 't': r.text += '\t'; break;
      case 'b': r.text += '\b'; break;
      case 'f': r.text += '\f'; break;
      case 'u': {
        auto v = Hex4(s, i + 1);
        if (!v) {
          r.error = "bad escape \\u (four hexadecimal digits expected)";
          return r;
        }
        i += 4;
        char32_t code = *v;
        if (code >= 0xD800 && code < 0xDC00 && i + 2 < s.size() && s[i + 1] == '\\' &&
            s[i + 2] == 'u') {
          if (auto low = Hex4(s, i + 3); low && *low >= 0xDC00 && *low < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
            i += 6;
          }
        }
        if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;  // a lone surrogate
        model::AppendUtf8(r.text, code);
        break;
      }
      default:
        r.error = std::string("bad escape \\") + s[i];
        return r;
    }
  }
  if (r.error.empty()) r.error = "the text has no closing double quote";
  return r;
}

std::optional<int> ColourKeyOfName(std::string_view name) {
  if (name.size() == 2 && (name[0] == 'F' || name[0] == 'f') && (name[1] == 'N' || name[1] == 'n'))
    return kColourKeyCount - 1;
  const auto key = model::ParseKeyName(name);
  if (!key) return std::nullopt;
  for (std::size_t i = 0; i < model::kKeyButtonCount; ++i)
    if (model::kKeyButtonTable[i].key == *key) return static_cast<int>(i);
  return std::nullopt;
}

enum class Section { none, skip, keyboard, profile, lighting, colours, slot, macro };

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  ParsedText Run() {
    int number = 0;
    std::size_t start = 0;
    while (start <= text_.size()) {
      std::size_t end = text_.find('\n', start);
      if (end == std::string_view::npos) end = text_.size();
      ++number;
      Line(number, text_.substr(start, end - start));
      if (end == text_.size()) break;
      start = end + 1;
    }
    Finish();
    std::stable_sort(out_.errors.begin(), out_.errors.end(), [](const TextError& a, const TextError& b) {
      return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
    });
    return std::move(out_);
  }

 private:
  void Error(int column, std::string message) {
    out_.errors.push_back({{line_, column}, std::move(message)});
  }
  int Column(std::string_view part) const {
    return static_cast<int>(part.data() - lineText_.data()) + 1;
  }

  void Line(int number, std::string_view raw) {
    line_ = number;
    lineText_ = raw;
    const std::string_view text = Trim(WithoutComment(raw));
    if (text.empty()) return;
    if (text.front() == '[') return Header(text);
    switch (section_) {
      case Section::skip: return;
      case Section::none:
        return Error(Column(text), "a setting outside any section (sections: " +
                                       std::string(kSections) + ")");
      case Section::macro: return Action(text);
      default: break;
    }
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return Error(Column(text), "expected NAME = VALUE");
    const std::string_view name = Trim(text.substr(0, eq));
    const std::string_view value = Trim(text.substr(eq + 1));
    if (name.empty()) return Error(Column(text), "expected NAME = VALUE");
    if (value.empty())
      return Error(Column(text.substr(eq)) + 1, "'" + std::string(name) + "' has no value");
    switch (section_) {
      case Section::keyboard: return Keyboard(name, value);
      case Section::profile: return KeyLine(name, value);
      case Section::lighting: return Lighting(name, value);
      case Section::colours: return Colours(name, value);
      case Section::slot: return Slot(name, value);
      default: return;
    }
  }

  // ---- Section headers

  void Header(std::string_view text) {
    section_ = Section::skip;
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return Error(Column(text), "the section header has no ']'");
    std::vector<std::string_view> words;
    std::string_view inside = text.substr(1, close - 1);
    while (true) {
      inside = Trim(inside);
      if (inside.empty()) break;
      std::size_t n = 0;
      while (n < inside.size() && !IsBlank(inside[n])) ++n;
      words.push_back(inside.substr(0, n));
      inside.remove_prefix(n);
    }
    const std::string_view after = Trim(text.substr(close + 1));
    const std::string name(Trim(text.substr(1, close - 1)));
    const auto unknown = [&] {
      Error(Column(text), "unknown section [" + name + "] (sections: " + std::string(kSections) + ")");
    };
    if (words.empty()) return unknown();
    const std::string_view kind = words[0];
    if (kind != "macro" && !after.empty())
      return Error(Column(after), "unexpected text after the section header");
    if (kind == "keyboard" && words.size() == 1) {
      Enter(Section::keyboard, name, text);
      return;
    }
    if (kind == "macro" && words.size() == 2) return MacroHeader(words[1], after, name, text);
    if (!(kind == "profile" || kind == "lighting" || kind == "colours") ||
        !(words.size() == 2 || (kind == "colours" && words.size() == 4 && words[2] == "slot")))
      return unknown();
    const auto p = Number(words[1]);
    if (!p) return Error(Column(words[1]), "'" + std::string(words[1]) + "' is not a profile number");
    if (*p >= kTextProfiles)
      return Error(Column(words[1]), "profile " + std::to_string(*p) +
                                         " is not one of the keyboard's profiles (0 to 2)");
    profile_ = static_cast<int>(*p);
    if (words.size() == 4) {
      const auto s = Number(words[3]);
      if (!s || *s >= kColourSlots)
        return Error(Column(words[3]), "slot '" + std::string(words[3]) + "' is out of range (0 to 9)");
      slot_ = static_cast<int>(*s);
      if (!Enter(Section::slot, name, text)) return;
      Profile().slotFiles[static_cast<std::size_t>(slot_)] = TextSlotGiven{};
      return;
    }
    if (kind == "profile") {
      if (!Enter(Section::profile, name, text)) return;
      Profile().keysGiven = true;
      out_.file.macrosGiven = true;
      keyLines_.clear();
      return;
    }
    Enter(kind == "lighting" ? Section::lighting : Section::colours, name, text);
  }

  // Starts a section; false (with an error, its lines skipped) when it appeared before.
  bool Enter(Section section, const std::string& name, std::string_view text) {
    const auto [it, fresh] = sectionLines_.emplace(name, line_);
    if (!fresh) {
      Error(Column(text), "section [" + name + "] appears twice (first on line " +
                              std::to_string(it->second) + ")");
      return false;
    }
    section_ = section;
    sectionName_ = name;
    settingLines_.clear();
    return true;
  }

  TextProfileGiven& Profile() { return out_.file.profiles[static_cast<std::size_t>(profile_)]; }

  // A setting may be given once per section.
  // `name` is the setting as written on the line; `canonical`, when given, the name it stands for.
  bool Once(std::string_view name, const std::string& canonical = {}) {
    const std::string key = canonical.empty() ? std::string(name) : canonical;
    const auto [it, fresh] = settingLines_.emplace(key, line_);
    if (!fresh)
      Error(Column(name), key + " is set twice in [" + sectionName_ +
                              "] (first on line " + std::to_string(it->second) + ")");
    return fresh;
  }

  std::optional<int> Ranged(std::string_view name, std::string_view value, int low, int high) {
    const auto v = Number(value);
    if (!v) {
      Error(Column(value), "'" + std::string(value) + "' is not a number (" + std::string(name) +
                               " is " + std::to_string(low) + " to " + std::to_string(high) + ")");
      return std::nullopt;
    }
    if (*v < low || *v > high) {
      Error(Column(value), std::string(name) + " " + std::to_string(*v) + " is out of range (" +
                               std::to_string(low) + " to " + std::to_string(high) + ")");
      return std::nullopt;
    }
    return static_cast<int>(*v);
  }

  std::optional<Colour> ColourValue(std::string_view value) {
    auto c = ParseHexColour(value);
    if (!c) Error(Column(value), "bad colour '" + std::string(value) + "' (#RRGGBB)");
    return c;
  }

  std::optional<bool> OnOff(std::string_view name, std::string_view value) {
    if (value == "on") return true;
    if (value == "off") return false;
    Error(Column(value), "bad value '" + std::string(value) + "' of " + std::string(name) + " (on or off)");
    return std::nullopt;
  }

  void UnknownSetting(std::string_view name, std::string_view settings) {
    Error(Column(name), "unknown setting '" + std::string(name) + "' in [" + sectionName_ +
                            "] (settings: " + std::string(settings) + ")");
  }

  // ---- Settings

  void Keyboard(std::string_view name, std::string_view value) {
    if (name != "active-profile") return UnknownSetting(name, "active-profile");
    if (!Once(name)) return;
    if (auto v = Ranged(name, value, 0, kTextProfiles - 1)) {
      out_.file.activeProfile = *v;
    }
  }

  void Lighting(std::string_view name, std::string_view value) {
    TextLightingGiven& l = Profile().lighting;
    constexpr std::string_view kSettings =
        "effect, brightness, speed, direction, colour, colourful, colour-choice, report-rate";
    if (name != "effect" && name != "brightness" && name != "speed" && name != "direction" &&
        name != "colour" && name != "colourful" && name != "colour-choice" && name != "report-rate")
      return UnknownSetting(name, kSettings);
    if (!Once(name)) return;
    if (name == "effect") {
      l.effect = Ranged(name, value, 0, 255);
      l.effectAt = {line_, Column(value)};
    } else if (name == "brightness") {
      l.brightness = Ranged(name, value, 0, model::kMaxBrightness);
    } else if (name == "speed") {
      l.speed = Ranged(name, value, 0, model::kMaxSpeed);
    } else if (name == "colour-choice") {
      l.colourChoice = Ranged(name, value, 0, 3);
    } else if (name == "report-rate") {
      l.reportRate = Ranged(name, value, 0, model::kMaxReportRate);
    } else if (name == "colour") {
      l.colour = ColourValue(value);
    } else if (name == "colourful") {
      l.colourful = OnOff(name, value);
    } else if (value == "left" || value == "up" || value == "out") {
      l.leftUpOrSpread = true;
    } else if (value == "right" || value == "down" || value == "in") {
      l.leftUpOrSpread = false;
    } else {
      Error(Column(value), "bad value '" + std::string(value) +
                               "' of direction (left, right, up, down, out or in)");
    }
  }

  void Colours(std::string_view name, std::string_view value) {
    if (name != "slot") return UnknownSetting(name, "slot");
    if (!Once(name)) return;
    Profile().colourSlot = Ranged(name, value, 0, kColourSlots - 1);
  }

  void Slot(std::string_view name, std::string_view value) {
    TextSlotGiven& s = *Profile().slotFiles[static_cast<std::size_t>(slot_)];
    if (name == "name") {
      if (!Once(name)) return;
      const Unquoted q = Unquote(value);
      if (!q.error.empty()) return Error(Column(value), q.error);
      if (q.length != value.size())
        return Error(Column(value.substr(q.length)), "unexpected text after the name");
      if (platform::HasControlCharacter(q.text))
        return Error(Column(value), "a slot name cannot hold control characters");
      s.name = q.text;
      return;
    }
    if (name == "tool") {
      if (Once(name)) s.tool = Ranged(name, value, 0, 1);
      return;
    }
    if (name == "colour" || name == "base") {
      if (!Once(name)) return;
      (name == "colour" ? s.colour : s.baseColour) = ColourValue(value);
      return;
    }
    const auto key = ColourKeyOfName(name);
    if (!key) {
      if (model::ParseKeyTarget(name))
        return Error(Column(name), std::string(name) + " has no colour of its own");
      return Error(Column(name), model::UnknownKeyMessage(name, false));
    }
    if (!Once(name, ColourKeyName(*key))) return;
    const std::size_t space = value.find_first_of(" \t");
    const auto colour = ColourValue(value.substr(0, space));
    if (!colour) return;
    bool marked = false;
    if (space != std::string_view::npos) {
      const std::string_view word = Trim(value.substr(space));
      if (word != "marked")
        return Error(Column(word), "unexpected '" + std::string(word) +
                                       "' (a key colour is #RRGGBB, optionally followed by 'marked')");
      marked = true;
    }
    s.keys.keys[static_cast<std::size_t>(*key)] = KeyColour{*colour, marked};
  }

  void KeyLine(std::string_view name, std::string_view value) {
    const auto slot = model::ParseKeyTarget(name);
    if (!slot) return Error(Column(name), model::UnknownKeyMessage(name, true));
    const std::string canonical = model::KeyTargetName(*slot);
    if (const auto [it, fresh] = keyLines_.emplace(*slot, line_); !fresh)
      return Error(Column(name), canonical + " is set twice in [" + sectionName_ +
                                     "] (first on line " + std::to_string(it->second) + ")");
    TextKeyLine k;
    k.slot = *slot;
    k.at = {line_, Column(name)};
    for (std::string_view prefix : {"launch:", "text:"}) {
      if (value.substr(0, prefix.size()) != prefix) continue;
      const std::string_view rest = value.substr(prefix.size());
      const Unquoted q = Unquote(rest);
      if (!q.error.empty()) return Error(Column(rest), q.error);
      if (q.length != rest.size()) return Error(Column(rest.substr(q.length)), "unexpected text after the text");
      k.record.type = prefix == "launch:" ? AssignmentType::LaunchProgram : AssignmentType::TextBlock;
      k.text = model::Utf8ToUtf16(q.text);
      return AddKey(std::move(k), value);
    }
    if (value == "none") {
      k.record.type = AssignmentType::NoFunction;
      return AddKey(std::move(k), value);
    }
    if (value.substr(0, 5) == "type:") {
      // Only for types without a name of their own, which files made elsewhere may carry.
      const auto t = Number(value.substr(5));
      if (!t || *t <= static_cast<long>(AssignmentType::FunctionKey) || *t > 0xFFFF)
        return Error(Column(value.substr(5)), "'" + std::string(value.substr(5)) +
                                                  "' is not a record type without a name (9 to 65535)");
      k.record.type = static_cast<AssignmentType>(*t);
      return AddKey(std::move(k), value);
    }
    const auto spec = model::ParseFunctionSpec(value);
    if (!spec) {
      if (value.substr(0, 4) == "key:")
        return Error(Column(value.substr(4)), model::UnknownKeyMessage(value.substr(4), false));
      const std::size_t colon = value.find(':');
      const std::string_view kind = value.substr(0, colon);
      if (colon != std::string_view::npos && (kind == "media" || kind == "fn" || kind == "macro" || kind == "mouse"))
        return Error(Column(value.substr(colon + 1)),
                     "bad value '" + std::string(value.substr(colon + 1)) + "' of " + std::string(kind) +
                         (kind == "media" ? " (0 to 17)" : kind == "fn" ? " (0 to 10)"
                          : kind == "macro" ? " (a macro id, 1 to 100)"
                                            : " (left, right, middle, wheel-up or wheel-down)"));
      return Error(Column(value), "unknown function '" + std::string(value) + "' (" +
                                      std::string(kFunctions) + ")");
    }
    k.record.type = spec->type;
    k.record.value = spec->value;
    AddKey(std::move(k), value);
  }

  void AddKey(TextKeyLine k, std::string_view value) {
    // G9 can only hold a macro, as in the key editor.
    if (k.slot == model::kGKeyFirstSlot + model::kGKeyCount - 1 &&
        k.record.type != AssignmentType::PlayMacro && k.record.type != AssignmentType::DefaultFunction)
      return Error(Column(value), "G9 can only play a macro");
    if (k.record.type == AssignmentType::PlayMacro) macroUses_.push_back({{line_, Column(value)}, k.record.value});
    if (k.record.type != AssignmentType::DefaultFunction) Profile().keys.push_back(std::move(k));
  }

  // ---- Macros

  void MacroHeader(std::string_view idText, std::string_view after, const std::string& name,
                   std::string_view text) {
    const auto id = Number(idText);
    if (!id || *id < 1 || *id > static_cast<long>(model::kMaxMacros))
      return Error(Column(idText), "macro id '" + std::string(idText) + "' is out of range (1 to 100)");
    if (!Enter(Section::macro, name, text)) return;
    out_.file.macrosGiven = true;
    TextMacro m;
    m.record.id = static_cast<std::uint16_t>(*id);
    m.at = {line_, Column(text)};
    bool named = false;
    bool repeated = false;
    std::string_view rest = after;
    bool ok = true;
    while (ok && !(rest = Trim(rest)).empty()) {
      const std::size_t eq = rest.find('=');
      const std::string_view attr = eq == std::string_view::npos ? rest : Trim(rest.substr(0, eq));
      if (eq == std::string_view::npos || (attr != "name" && attr != "repeat")) {
        Error(Column(rest), "unexpected '" + std::string(rest.substr(0, rest.find_first_of(" \t="))) +
                                "' (a macro header is [macro ID] name=\"NAME\" repeat=N)");
        ok = false;
        break;
      }
      std::string_view value = Trim(rest.substr(eq + 1));
      if ((attr == "name" ? named : repeated)) {
        Error(Column(attr), std::string(attr) + " is given twice");
        ok = false;
        break;
      }
      if (attr == "name") {
        named = true;
        const Unquoted q = Unquote(value);
        if (!q.error.empty()) {
          Error(Column(value), q.error);
          ok = false;
          break;
        }
        const std::u16string n = model::Utf8ToUtf16(q.text);
        if (n.size() > model::kMaxMacroNameLength || n.find(u'\0') != std::u16string::npos) {
          Error(Column(value), "a macro name is at most 249 characters, without NUL");
          ok = false;
          break;
        }
        m.record.name = n;
        rest = value.substr(q.length);
      } else {
        repeated = true;
        std::size_t n = 0;
        while (n < value.size() && !IsBlank(value[n])) ++n;
        const auto r = Ranged("repeat", value.substr(0, n), 1, 255);
        if (!r) {
          ok = false;
          break;
        }
        m.record.repeatCount = static_cast<std::uint8_t>(*r);
        rest = value.substr(n);
      }
    }
    if (ok && !named) Error(Column(text), "[macro " + std::to_string(*id) + "] needs name=\"NAME\"");
    out_.file.macros.push_back(std::move(m));
  }

  void Action(std::string_view text) {
    TextMacro& m = out_.file.macros.back();
    std::size_t n = 0;
    while (n < text.size() && !IsBlank(text[n])) ++n;
    const std::string_view word = text.substr(0, n);
    const std::string_view delayText = Trim(text.substr(n));
    const std::size_t dash = word.rfind('-');
    const std::string_view dir = dash == std::string_view::npos ? std::string_view{} : word.substr(dash + 1);
    if (dash == std::string_view::npos || (dir != "down" && dir != "up") || delayText.empty() ||
        delayText.find_first_of(" \t") != std::string_view::npos)
      return Error(Column(text), "expected KEY-down DELAY or KEY-up DELAY");
    const std::string_view keyName = word.substr(0, dash);
    const auto key = model::ParseKeyName(keyName);
    if (!key) return Error(Column(text), model::UnknownKeyMessage(keyName, false));
    const auto delay = Number(delayText);
    if (!delay || *delay > static_cast<long>(model::kMaxMacroDelayMs))
      return Error(Column(delayText), "delay '" + std::string(delayText) + "' is out of range (0 to 40000 ms)");
    if (*delay % 10 != 0)
      return Error(Column(delayText), "delay " + std::to_string(*delay) +
                                          " is not a multiple of 10 ms (the keyboard keeps delays in steps of 10 ms)");
    if (m.record.actions.size() == model::kMaxMacroActions) {
      if (m.record.actions.size() == model::kMaxMacroActions && !tooMany_)
        Error(Column(text), "[macro " + std::to_string(m.record.id) + "] has more than 4000 actions");
      tooMany_ = true;
      return;
    }
    m.record.actions.push_back({static_cast<std::uint32_t>(*delay), *key,
                                static_cast<std::uint16_t>(dir == "up" ? 1 : 0)});
  }

  void Finish() {
    if (out_.file.macros.size() > model::kMaxMacros) {
      const TextMacro& m = out_.file.macros[model::kMaxMacros];
      out_.errors.push_back({m.at, "more than 100 macros (the keyboard holds at most 100)"});
    }
    for (const auto& use : macroUses_) {
      const auto& [at, id] = use;
      const auto wanted = id;  // a plain copy: lambdas may not capture structured bindings in C++20
      const bool found = std::any_of(out_.file.macros.begin(), out_.file.macros.end(),
                                     [&](const TextMacro& m) { return m.record.id == wanted; });
      if (!found)
        out_.errors.push_back({at, "macro:" + std::to_string(id) + " names no macro of this file"});
    }
  }

  std::string_view text_;
  std::string_view lineText_;
  int line_ = 0;
  Section section_ = Section::none;
  std::string sectionName_;
  int profile_ = 0;
  int slot_ = 0;
  bool tooMany_ = false;
  std::map<std::string, int> sectionLines_;
  std::map<std::string, int> settingLines_;
  std::map<model::KeySlot, int> keyLines_;
  std::vector<std::pair<TextPosition, std::uint32_t>> macroUses_;
  ParsedText out_;
};

// ---- Differences --------------------------------------------------------------------------------

std::string MacroSummary(const model::MacroRecord& m) {
  return "name=" + Quote(m.name) + " repeat=" + std::to_string(m.repeatCount) + ", " +
         std::to_string(m.actions.size()) + " actions";
}

}  // namespace

TextLighting LightingOf(const model::LightingState& s) {
  return TextLighting{s.effect,      s.brightness, s.speed,        s.direction == model::kDirectionLeft,
                      s.colourful,   s.colour,     s.colourChoice, s.reportRate};
}

std::string FormatTextError(std::string_view file, const TextError& error) {
  return std::string(file) + ":" + std::to_string(error.at.line) + ":" +
         std::to_string(error.at.column) + ": " + error.message;
}

std::string WriteKeyConfigurationText(const model::ConfigurationCopy& keys) {
  std::string out;
  for (std::size_t p = 0; p < model::kProfileBlockCount; ++p) {
    const auto block = model::BlockOf(keys.assignments, p);
    const bool empty = std::all_of(block.begin(), block.end(), [](const model::KeyAssignment& r) {
      return r.type == AssignmentType::DefaultFunction;
    });
    // Block 3 never reaches the keyboard; it is shown only when a file carries something there.
    if (p < static_cast<std::size_t>(kTextProfiles) || !empty) out += KeySection(keys, p);
  }
  return out + MacroSections(keys.macros);
}

std::string WriteKeyboardText(const KeyboardText& k, const TextScope& scope) {
  std::string out = "# keysmith keyboard configuration (keysmithctl import reads it back)\n";
  if (scope.profile < 0) out += "[keyboard]\nactive-profile = " + std::to_string(k.activeProfile) + "\n";
  for (int p = 0; p < kTextProfiles; ++p) {
    if (scope.profile >= 0 && p != scope.profile) continue;
    const auto i = static_cast<std::size_t>(p);
    out += "\n" + KeySection(k.keys, i);
    if (scope.lighting) out += "\n" + LightingSection(k.lighting[i], p);
    if (scope.colours) out += "\n" + ColourSections(k.colours[i], p);
  }
  const std::string macros = MacroSections(k.keys.macros);
  if (!macros.empty()) out += "\n" + macros;
  return out;
}

ParsedText ParseKeyboardText(std::string_view text) { return Parser(text).Run(); }

std::vector<TextError> CheckAgainstKeyboard(const TextFile& file, const KeyboardLimits& limits) {
  std::vector<TextError> errors;
  for (const auto& profile : file.profiles) {
    for (const auto& k : profile.keys) {
      if (limits.hasKey && !limits.hasKey(k.slot))
        errors.push_back({k.at, "this keyboard has no " + model::KeyTargetName(k.slot) +
                                    " (its key table has no position for it)"});
    }
    const auto& effect = profile.lighting.effect;
    if (effect && std::find(limits.offeredEffects.begin(), limits.offeredEffects.end(), *effect) ==
                      limits.offeredEffects.end())
      errors.push_back({profile.lighting.effectAt,
                        "effect " + std::to_string(*effect) + " is not offered by this keyboard"});
  }
  if (file.macrosGiven) {
    model::MacroList list;
    for (const auto& m : file.macros) list.push_back(m.record);
    const std::size_t need = model::MacroImageSizes(list).minimal;
    if (need > limits.macroCapacity) {
      // The first macro that runs past the memory is the one to shorten or drop.
      std::size_t used = 16 + 2 * list.size();
      for (const auto& m : file.macros) {
        used += 4 * m.record.actions.size() + 4;
        if (used <= limits.macroCapacity) continue;
        errors.push_back({m.at, "macro " + std::to_string(m.record.id) +
                                    " does not fit the keyboard's macro memory: the macros need " +
                                    std::to_string(need) + " bytes of " +
                                    std::to_string(limits.macroCapacity) + ", " +
                                    std::to_string(need - limits.macroCapacity) + " too many"});
        break;
      }
    }
  }
  std::stable_sort(errors.begin(), errors.end(), [](const TextError& a, const TextError& b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
  return errors;
}

KeyboardText Overlay(const TextFile& file, const KeyboardText& current) {
  KeyboardText k = current;
  if (file.activeProfile) k.activeProfile = *file.activeProfile;
  if (file.macrosGiven) {
    // The keyboard numbers its macros 1..N in list order; the file's are numbered the same way,
    // and the keys that play them follow.
    std::map<std::uint32_t, std::uint32_t> ids;
    k.keys.macros.clear();
    for (const auto& m : file.macros) {
      model::MacroRecord r = m.record;
      r.id = static_cast<std::uint16_t>(k.keys.macros.size() + 1);
      r.newFlag = 0;
      r.reserved504 = 0;
      ids.emplace(m.record.id, r.id);
      k.keys.macros.push_back(std::move(r));
    }
    for (std::size_t p = 0; p < static_cast<std::size_t>(kTextProfiles); ++p) {
      const TextProfileGiven& given = file.profiles[p];
      if (!given.keysGiven) continue;
      model::InitProfileBlock(model::BlockOf(k.keys.assignments, p));
      for (std::size_t slot = 0; slot < model::kProfileBlockSlots; ++slot)
        k.keys.strings.Release(p * model::kProfileBlockSlots + slot);
      for (const auto& line : given.keys) {
        model::KeyAssignment& r = k.keys.assignments[p * model::kProfileBlockSlots + line.slot];
        r.type = line.record.type;
        r.value = line.record.value;
        if (r.type == AssignmentType::PlayMacro) {
          const auto it = ids.find(r.value);
          if (it != ids.end()) r.value = it->second;
        }
        if (r.type == AssignmentType::LaunchProgram || r.type == AssignmentType::TextBlock)
          k.keys.strings.Set(p * model::kProfileBlockSlots + line.slot, line.text);
      }
    }
  }
  for (std::size_t p = 0; p < static_cast<std::size_t>(kTextProfiles); ++p) {
    const TextLightingGiven& g = file.profiles[p].lighting;
    TextLighting& l = k.lighting[p];
    if (g.effect) l.effect = *g.effect;
    if (g.brightness) l.brightness = *g.brightness;
    if (g.speed) l.speed = *g.speed;
    if (g.leftUpOrSpread) l.leftUpOrSpread = *g.leftUpOrSpread;
    if (g.colour) {
      // Picking a colour switches colourful off, as the window's picker does.
      l.colour = *g.colour;
      if (!g.colourful) l.colourful = false;
    }
    if (g.colourful) l.colourful = *g.colourful;
    if (g.colourChoice) l.colourChoice = *g.colourChoice;
    if (g.reportRate) l.reportRate = *g.reportRate;
    ColourFileValues& c = k.colours[p];
    if (file.profiles[p].colourSlot) c.slot = *file.profiles[p].colourSlot;
    for (std::size_t s = 0; s < static_cast<std::size_t>(kColourSlots); ++s) {
      const auto& given = file.profiles[p].slotFiles[s];
      if (!given) continue;
      SlotFile& f = c.slotFiles[s];
      if (given->name) f.name = *given->name;
      if (given->tool) f.colours.tool = *given->tool;
      if (given->colour) f.colours.colour = *given->colour;
      if (given->baseColour) f.colours.baseColour = *given->baseColour;
      f.keys = given->keys.keys;
    }
  }
  return k;
}

std::vector<std::string> DiffKeyboardText(const KeyboardText& from, const KeyboardText& to) {
  std::vector<std::string> lines;
  const auto change = [&](const std::string& where, const std::string& what, const std::string& a,
                          const std::string& b) {
    if (a != b) lines.push_back(where + ": " + what + (what.empty() ? "" : " ") + a + " -> " + b);
  };
  change("keyboard", "active-profile", std::to_string(from.activeProfile), std::to_string(to.activeProfile));
  for (int p = 0; p < kTextProfiles; ++p) {
    const auto i = static_cast<std::size_t>(p);
    const std::string ps = std::to_string(p);
    for (std::size_t slot = 0; slot < model::kProfileBlockSlots; ++slot) {
      const std::size_t index = i * model::kProfileBlockSlots + slot;
      // Formatting only what differs keeps a diff of two whole keyboards cheap.
      if (from.keys.assignments[index].type == to.keys.assignments[index].type &&
          from.keys.assignments[index].value == to.keys.assignments[index].value &&
          from.keys.strings.Text(index) == to.keys.strings.Text(index))
        continue;
      const std::string a = FunctionText(from.keys, index);
      const std::string b = FunctionText(to.keys, index);
      if (a != b)
        lines.push_back("profile " + ps + ": " + model::KeyTargetName(static_cast<model::KeySlot>(slot)) +
                        " = " + a + " -> " + b);
    }
    const TextLighting& a = from.lighting[i];
    const TextLighting& b = to.lighting[i];
    const std::string ls = "lighting " + ps;
    change(ls, "effect", std::to_string(a.effect), std::to_string(b.effect));
    change(ls, "brightness", std::to_string(a.brightness), std::to_string(b.brightness));
    change(ls, "speed", std::to_string(a.speed), std::to_string(b.speed));
    change(ls, "direction", DirectionText(b.effect, a.leftUpOrSpread), DirectionText(b.effect, b.leftUpOrSpread));
    change(ls, "colour", ColourText(a.colour), ColourText(b.colour));
    change(ls, "colourful", a.colourful ? "on" : "off", b.colourful ? "on" : "off");
    change(ls, "colour-choice", std::to_string(a.colourChoice), std::to_string(b.colourChoice));
    change(ls, "report-rate", std::to_string(a.reportRate), std::to_string(b.reportRate));
    const ColourFileValues& ca = from.colours[i];
    const ColourFileValues& cb = to.colours[i];
    change("colours " + ps, "slot", std::to_string(ca.slot), std::to_string(cb.slot));
    for (int s = 0; s < kColourSlots; ++s) {
      const SlotFile& fa = ca.slotFiles[static_cast<std::size_t>(s)];
      const SlotFile& fb = cb.slotFiles[static_cast<std::size_t>(s)];
      const std::string ss = "colours " + ps + " slot " + std::to_string(s);
      change(ss, "name", Quote(fa.name), Quote(fb.name));
      change(ss, "tool", std::to_string(fa.colours.tool), std::to_string(fb.colours.tool));
      change(ss, "colour", ColourText(fa.colours.colour), ColourText(fb.colours.colour));
      change(ss, "base", ColourText(fa.colours.baseColour), ColourText(fb.colours.baseColour));
      for (int key = 0; key < kColourKeyCount; ++key) {
        const auto k = static_cast<std::size_t>(key);
        if (fa.keys[k] == fb.keys[k]) continue;
        change(ss, ColourKeyName(key) + " =", KeyColourText(fa.keys[k]), KeyColourText(fb.keys[k]));
      }
    }
  }
  const auto& ma = from.keys.macros;
  const auto& mb = to.keys.macros;
  for (std::size_t i = 0; i < std::max(ma.size(), mb.size()); ++i) {
    const std::string ms = "macro " + std::to_string(i + 1);
    if (i >= ma.size()) {
      lines.push_back(ms + ": added (" + MacroSummary(mb[i]) + ")");
    } else if (i >= mb.size()) {
      lines.push_back(ms + ": removed (" + MacroSummary(ma[i]) + ")");
    } else {
      change(ms, "name", Quote(ma[i].name), Quote(mb[i].name));
      change(ms, "repeat", std::to_string(ma[i].repeatCount), std::to_string(mb[i].repeatCount));
      if (ma[i].actions != mb[i].actions)
        lines.push_back(ms + ": actions changed (" + std::to_string(ma[i].actions.size()) + " -> " +
                        std::to_string(mb[i].actions.size()) + " actions)");
    }
  }
  return lines;
}

}  // namespace keysmith::storage
