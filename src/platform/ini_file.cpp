#include "platform/ini_file.h"

#include <climits>
#include <mutex>
#include <system_error>

#include "platform/file_io.h"
#include "platform/text_encoding.h"

namespace keysmith::platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool NamesMatch(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

struct Line {
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::string_view name;
  std::string_view value;
};

Line Classify(std::string_view raw) {
  const std::string_view s = Trim(raw);
  if (s.empty() || s.front() == ';') return {};
  if (s.front() == '[') {
    std::string_view name = s.substr(1);
    name = name.substr(0, name.find(']'));
    return {Line::kSection, Trim(name), {}};
  }
  const std::size_t eq = s.find('=');
  if (eq == std::string_view::npos) return {};
  return {Line::kKey, Trim(s.substr(0, eq)), Unquote(Trim(s.substr(eq + 1)))};
}

// Decodes a file's bytes to UTF-8 text; UTF-8 files are passed through as they are.
std::string_view BodyOf(std::string_view bytes, IniEncoding& encoding, std::string& storage) {
  if (bytes.substr(0, 2) == kUtf16LeBom) {
    encoding = IniEncoding::kUtf16LeBom;
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    storage = Utf16ToUtf8(units);
    return storage;
  }
  if (bytes.substr(0, 3) == kUtf8Bom) {
    encoding = IniEncoding::kUtf8Bom;
    return bytes.substr(3);
  }
  encoding = IniEncoding::kUtf8;
  return bytes;
}

std::string CutValue(std::string_view value) {
  return SanitizeUtf8(TruncateToUtf16Units(SanitizeUtf8(value), kIniValueMaxUnits));
}

// Read-modify-write of one file must not interleave with another in this process, or one of two
// concurrent changes would be lost.
std::mutex& WriteMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

bool EditIniFile(const std::filesystem::path& file,
                 const std::function<bool(IniDocument&)>& change) {
  std::lock_guard lock(WriteMutex());
  IniDocument doc;
  if (auto bytes = ReadWholeFile(file)) {
    doc = IniDocument::Parse(*bytes);
  } else {
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return false;  // there but unreadable: keep it
  }
  if (!change(doc)) return false;
  return ReplaceFileContents(file, doc.Serialize());
}

bool IsUsableSectionName(std::string_view name) {
  if (name.empty() || Trim(name) != name) return false;
  return name.find_first_of(std::string_view("]\r\n\0", 4)) == std::string_view::npos;
}

bool IsUsableKeyName(std::string_view name) {
  if (name.empty() || Trim(name) != name || name.front() == '[' || name.front() == ';') {
    return false;
  }
  return name.find_first_of(std::string_view("=\r\n\0", 4)) == std::string_view::npos;
}

std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key) {
  // Language files are scanned on every lookup, so lines that cannot matter are passed over by
  // their first character before they are classified.
  const char keyStart = key.empty() ? '\0' : LowerAscii(key.front());
  bool inSection = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    std::size_t first = 0;
    while (first < raw.size() && IsBlank(raw[first])) ++first;
    if (first == raw.size()) continue;
    const char lead = raw[first];
    if (lead != '[' && (!inSection || LowerAscii(lead) != keyStart)) continue;
    const Line line = Classify(raw);
    if (line.kind == Line::kSection) {
      if (inSection) return std::nullopt;  // only the first section of that name counts
      inSection = NamesMatch(line.name, section);
    } else if (inSection && line.kind == Line::kKey && NamesMatch(line.name, key)) {
      return line.value;
    }
  }
  return std::nullopt;
}

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc;
  std::string storage;
  const std::string_view body = BodyOf(bytes, doc.encoding_, storage);
  const std::size_t firstLf = body.find('\n');
  if (firstLf != std::string_view::npos && firstLf > 0 && body[firstLf - 1] == '\r') {
    doc.newline_ = "\r\n";
  }
  // Lines keep a CR of their own, so a file with mixed line breaks is written back as it was.
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t end = body.find('\n', pos);
    if (end == std::string_view::npos) {
      doc.lines_.emplace_back(body.substr(pos));
      doc.finalNewline_ = false;
      break;
    }
    doc.lines_.emplace_back(body.substr(pos, end - pos));
    pos = end + 1;
  }
  return doc;
}

std::optional<IniDocument::SectionSpan> IniDocument::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line line = Classify(lines_[i]);
    if (line.kind != Line::kSection || !NamesMatch(line.name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && Classify(lines_[end]).kind != Line::kSection) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> IniDocument::FindKeyLine(const SectionSpan& span,
                                                    std::string_view key) const {
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    const Line line = Classify(lines_[i]);
    if (line.kind == Line::kKey && NamesMatch(line.name, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniDocument::Find(std::string_view section,
                                             std::string_view key) const {
  const auto span = FindSection(section);
  if (!span) return std::nullopt;
  const auto index = FindKeyLine(*span, key);
  if (!index) return std::nullopt;
  return SanitizeUtf8(Classify(lines_[*index]).value);
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (!IsUsableSectionName(section) || !IsUsableKeyName(key)) return false;
  std::string clean(value);
  for (char& c : clean) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  const std::string cr = newline_ == "\r\n" ? "\r" : "";
  const auto span = FindSection(section);
  if (!span) {
    lines_.push_back("[" + std::string(section) + "]" + cr);
    lines_.push_back(std::string(key) + "=" + clean + cr);
    finalNewline_ = true;
    return true;
  }
  if (const auto index = FindKeyLine(*span, key)) {
    std::string& line = lines_[*index];
    const bool hadCr = !line.empty() && line.back() == '\r';
    std::size_t keep = line.find('=') + 1;
    while (keep < line.size() && IsBlank(line[keep])) ++keep;
    line = line.substr(0, keep) + clean + (hadCr ? "\r" : "");
    return true;
  }
  std::size_t after = span->header;
  for (std::size_t i = span->end; i > span->header + 1; --i) {
    if (!Trim(lines_[i - 1]).empty()) {
      after = i - 1;
      break;
    }
  }
  if (after + 1 == lines_.size()) finalNewline_ = true;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1),
                std::string(key) + "=" + clean + cr);
  return true;
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view key) {
  const auto span = FindSection(section);
  if (!span) return false;
  const auto index = FindKeyLine(*span, key);
  if (!index) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*index));
  return true;
}

bool IniDocument::RemoveSection(std::string_view section) {
  const auto span = FindSection(section);
  if (!span) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(span->header),
               lines_.begin() + static_cast<std::ptrdiff_t>(span->end));
  return true;
}

std::string IniDocument::Serialize() const {
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    text += lines_[i];
    if (i + 1 < lines_.size() || finalNewline_) text += '\n';
  }
  switch (encoding_) {
    case IniEncoding::kUtf8:
      return text;
    case IniEncoding::kUtf8Bom:
      return std::string(kUtf8Bom) + text;
    case IniEncoding::kUtf16LeBom: {
      std::string out(kUtf16LeBom);
      for (char16_t u : Utf8ToUtf16(text)) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
      }
      return out;
    }
  }
  return text;
}

std::string ReadIniString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view fallback) {
  const auto bytes = ReadWholeFile(file);
  if (!bytes) return CutValue(fallback);
  IniEncoding encoding;
  std::string storage;
  const auto value = FindIniValue(BodyOf(*bytes, encoding, storage), section, key);
  return CutValue(value ? *value : fallback);
}

bool WriteIniString(const std::filesystem::path& file, std::string_view section,
                    std::string_view key, std::string_view value) {
  return EditIniFile(file, [&](IniDocument& doc) { return doc.Set(section, key, value); });
}

bool DeleteIniKey(const std::filesystem::path& file, std::string_view section,
                  std::string_view key) {
  return EditIniFile(file, [&](IniDocument& doc) { return doc.RemoveKey(section, key); });
}

bool DeleteIniSection(const std::filesystem::path& file, std::string_view section) {
  return EditIniFile(file, [&](IniDocument& doc) { return doc.RemoveSection(section); });
}

int ParseLeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace keysmith::platform
