#pragma once
// Where the model gets the user-facing texts it composes (key names, tips, generated names). The
// language files implement it; the model itself never opens a file.

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace keysmith::model {

inline constexpr std::string_view kTextSection = "TEXT";
inline constexpr std::string_view kLightSection = "LIGHT";
inline constexpr std::string_view kModeSection = "MODE";

// What a lookup gives for a key (or a whole file) that is missing.
inline constexpr std::string_view kMissingText = "#Error";

class TextLookup {
 public:
  virtual ~TextLookup() = default;
  // The text of key in section, UTF-8. A missing key gives kMissingText; a key that is present
  // with an empty value gives an empty text.
  virtual std::string Text(std::string_view section, std::string_view key) const = 0;
};

// A fixed set of texts held in memory: for tests, and for callers that have no language file.
class MapTextLookup final : public TextLookup {
 public:
  MapTextLookup() = default;
  // Every entry goes into section "TEXT".
  MapTextLookup(std::initializer_list<std::pair<const std::string, std::string>> texts) {
    for (const auto& [key, text] : texts) Set(kTextSection, key, text);
  }

  void Set(std::string_view section, std::string_view key, std::string_view text) {
    texts_[{std::string(section), std::string(key)}] = std::string(text);
  }

  std::string Text(std::string_view section, std::string_view key) const override {
    const auto it = texts_.find({std::string(section), std::string(key)});
    return it == texts_.end() ? std::string(kMissingText) : it->second;
  }

 private:
  std::map<std::pair<std::string, std::string>, std::string> texts_;
};

}  // namespace keysmith::model
