#include "platform/ini_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/file_io.h"
#include "platform/text_encoding.h"

namespace keysmith::platform {
namespace {

// Files read by ReadIniString, kept while they stay as they were: a window reads its skin and
// language files hundreds of times while it is laid out and its texts are applied, and each of
// those reads must still see an edit made to the file in between. An entry counts while the file
// keeps its device, inode, size and modification and change times; a file changed in the last
// two seconds is read afresh every time, since an edit in place within the file system's
// timestamp granularity would leave all of those the same.
class RecentFiles {
 public:
  std::shared_ptr<const std::string> Read(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Uncached(file);
    const Stamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    {
      std::lock_guard lock(mutex_);
      for (const Entry& entry : entries_) {
        if (entry.file == file) {
          if (entry.stamp == stamp) return entry.bytes;
          break;
        }
      }
    }
    auto bytes = Uncached(file);
    if (!bytes || Recent(st)) return bytes;
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.file == file; });
    if (entries_.size() >= kEntries) entries_.pop_front();
    entries_.push_back({file, stamp, bytes});
    return bytes;
  }

 private:
  static constexpr std::size_t kEntries = 16;
  static constexpr time_t kSettleSeconds = 2;

  struct Stamp {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec modified;
    timespec changed;
    bool operator==(const Stamp& o) const {
      return dev == o.dev && ino == o.ino && size == o.size && Same(modified, o.modified) &&
             Same(changed, o.changed);
    }
    static bool Same(const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
  };
  struct Entry {
    std::filesystem::path file;
    Stamp stamp;
    std::shared_ptr<const std::string> bytes;
  };

  static std::shared_ptr<const std::string> Uncached(const std::filesystem::path& file) {
    auto bytes = ReadWholeFile(file, kMaxTextFileBytes);
    if (!bytes) return nullptr;
    return std::make_shared<const std::string>(std::move(*bytes));
  }
  static bool Recent(const struct stat& st) {
    const time_t now = std::time(nullptr);
    const time_t latest = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
    return now - latest < kSettleSeconds;
  }

  std::mutex mutex_;
  std::deque<Entry> entries_;
};

RecentFiles& TheRecentFiles() {
  static RecentFiles files;
  return files;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

// Windows counts a vertical tab as a blank too.
bool IsBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\v'; }
bool IsBreak(char16_t c) { return c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char16_t LowerAscii(char16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c - 'A' + 'a') : c; }

bool NamesMatch(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(static_cast<unsigned char>(a[i])) != LowerAscii(static_cast<unsigned char>(b[i]))) {
      return false;
    }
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

// A file's text: its bytes after the byte-order mark, and how they encode characters.
struct Body {
  std::string_view bytes;
  IniEncoding encoding;

  std::size_t unit() const { return encoding == IniEncoding::kUtf16LeBom ? 2 : 1; }
  char16_t At(std::size_t pos) const {
    if (unit() == 1) return static_cast<unsigned char>(bytes[pos]);
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[pos]) |
                                 (static_cast<unsigned char>(bytes[pos + 1]) << 8));
  }
};

Body BodyOf(std::string_view file) {
  Body body{file, IsValidUtf8(file) ? IniEncoding::kUtf8 : IniEncoding::kWindows1252};
  if (file.substr(0, 2) == kUtf16LeBom) {
    body = {file.substr(2, (file.size() - 2) & ~std::size_t{1}), IniEncoding::kUtf16LeBom};
  } else if (file.substr(0, 3) == kUtf8Bom) {
    body = {file.substr(3), IniEncoding::kUtf8Bom};
  }
  // A crash can leave the tail of a file zero-filled. Those zeros hold nothing, so they are no
  // part of the text: what comes before them reads as it did and the file can be written again
  // (without them), while zeros inside a file still mark it as binary.
  const std::size_t unit = body.unit();
  while (!body.bytes.empty() && body.At(body.bytes.size() - unit) == 0) {
    body.bytes.remove_suffix(unit);
  }
  return body;
}

// One line of a body, in byte offsets: its text is [begin, end), its line break [end, next).
struct LineSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

// The lines of a body, front to back. In a one-byte text the next LF and the next CR are each
// searched for (memchr, much faster than one search for either) and remembered until the walk
// passes them, so a whole walk reads every byte about twice whatever the line breaks: searching
// afresh from every line would cross a whole file of CR-only lines once per line.
class LineWalker {
 public:
  explicit LineWalker(const Body& body) : body_(body) {}

  bool AtEnd() const { return pos_ >= body_.bytes.size(); }

  LineSpan Next() {
    const std::size_t unit = body_.unit();
    const std::size_t size = body_.bytes.size();
    std::size_t end = pos_;
    if (unit == 1) {
      end = std::min(Upcoming(nextLf_, '\n'), Upcoming(nextCr_, '\r'));
    } else {
      while (end < size && !IsBreak(body_.At(end))) end += unit;
    }
    std::size_t next = end;
    if (next < size) {
      const char16_t first = body_.At(next);
      next += unit;
      // CR LF and LF CR are one line break each; CR CR and LF LF are two.
      if (next < size && IsBreak(body_.At(next)) && body_.At(next) != first) next += unit;
    }
    const LineSpan line{pos_, end, next};
    pos_ = next;
    return line;
  }

 private:
  static constexpr std::size_t kNotSearched = std::string_view::npos;

  // The position of the first `c` at or after the walk's position (the size when none is left).
  std::size_t Upcoming(std::size_t& found, char c) {
    if (found == kNotSearched || found < pos_) {
      found = std::min(body_.bytes.size(), body_.bytes.find(c, pos_));
    }
    return found;
  }

  const Body& body_;
  std::size_t pos_ = 0;
  std::size_t nextLf_ = kNotSearched;
  std::size_t nextCr_ = kNotSearched;
};

bool IsUtf8(IniEncoding encoding) {
  return encoding == IniEncoding::kUtf8 || encoding == IniEncoding::kUtf8Bom;
}

// A line's text in UTF-8: a view into the body of a UTF-8 file, else decoded into `storage`.
std::string_view LineText(const Body& body, const LineSpan& line, std::string& storage) {
  const std::string_view raw = body.bytes.substr(line.begin, line.end - line.begin);
  switch (body.encoding) {
    case IniEncoding::kUtf8:
    case IniEncoding::kUtf8Bom:
      return raw;
    case IniEncoding::kWindows1252:
      storage = Windows1252ToUtf8(raw);
      return storage;
    case IniEncoding::kUtf16LeBom: {
      std::u16string units;
      units.reserve(raw.size() / 2);
      for (std::size_t i = line.begin; i < line.end; i += 2) units.push_back(body.At(i));
      storage = Utf16ToUtf8(units);
      return storage;
    }
  }
  return raw;
}

// Where a section and a key stand in a body. This one parse is behind every read and change.
struct Location {
  std::optional<LineSpan> header;   // the section's header line
  LineSpan lastFilled;              // its last line that is not blank (the header at least)
  std::size_t sectionEnd = 0;       // where its lines end: the next header, or the end
  std::optional<LineSpan> keyLine;  // the key's line in it
  std::string_view value;           // the key's value, quotes removed, not cut
};

// `storage` keeps a decoded value. With `toSectionEnd` the scan goes on past the key to the end of
// the section; otherwise it stops at the key.
Location Scan(const Body& body, std::string_view section, std::string_view key, bool toSectionEnd,
              std::string& storage) {
  Location loc;
  // Language files are looked up on every text, so lines that cannot matter are passed over by
  // their first character before they are decoded and classified.
  // A key that starts with a non-ASCII character is matched on its decoded text only.
  const char16_t keyStart = key.empty() ? u'=' : LowerAscii(static_cast<unsigned char>(key.front()));
  const bool filterByLead = keyStart < 0x80;
  const std::size_t unit = body.unit();
  bool inSection = false;
  std::string lineStorage;
  for (LineWalker lines(body); !lines.AtEnd();) {
    const LineSpan span = lines.Next();
    std::size_t first = span.begin;
    while (first < span.end && IsBlank(body.At(first))) first += unit;
    if (first == span.end) continue;
    const char16_t lead = body.At(first);
    if (lead != '[') {
      if (!inSection) continue;
      loc.lastFilled = span;
      if (loc.keyLine || (filterByLead && LowerAscii(lead) != keyStart)) continue;
    }
    const std::string_view text = LineText(body, span, lineStorage);
    const Line line = Classify(text);
    if (line.kind == Line::kSection) {
      if (inSection) {  // only the first section of that name counts
        loc.sectionEnd = span.begin;
        return loc;
      }
      if (NamesMatch(line.name, section)) {
        inSection = true;
        loc.header = span;
        loc.lastFilled = span;
      }
    } else if (line.kind == Line::kKey && NamesMatch(line.name, key)) {
      loc.keyLine = span;
      if (IsUtf8(body.encoding)) {
        loc.value = line.value;
      } else {
        storage.assign(line.value);
        loc.value = storage;
      }
      if (!toSectionEnd) return loc;
    }
  }
  loc.sectionEnd = body.bytes.size();
  return loc;
}

std::string CutValue(std::string_view value) {
  return SanitizeUtf8(TruncateToUtf16Units(SanitizeUtf8(value), kIniValueMaxUnits));
}

// Windows strips trailing spaces from the default it is given.
std::string_view TrimDefault(std::string_view fallback) {
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return fallback;
}

// A file that a write may turn into an INI file: empty, or holding nothing but text lines of which
// at least one is a section header when any is neither blank, comment nor key. A binary file, or a
// text file of another kind (a password file, a script), is left alone.
bool LooksLikeIni(const Body& body) {
  std::string storage;
  bool anyHeader = false;
  bool anyForeign = false;
  for (LineWalker lines(body); !lines.AtEnd();) {
    const LineSpan span = lines.Next();
    const std::string_view text = LineText(body, span, storage);
    if (text.find('\0') != std::string_view::npos) return false;
    const Line line = Classify(text);
    const std::string_view trimmed = Trim(text);
    if (line.kind == Line::kSection) anyHeader = true;
    if (line.kind == Line::kOther && !trimmed.empty() && trimmed.front() != ';') anyForeign = true;
  }
  return anyHeader || !anyForeign;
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
  FileError error = FileError::kNone;
  if (auto bytes = ReadWholeFile(file, kMaxTextFileBytes, &error)) {
    if (!LooksLikeIni(BodyOf(*bytes))) return false;
    doc = IniDocument::Parse(*bytes);
  } else if (error != FileError::kMissing) {
    return false;  // there but unreadable, too large or no file: keep it
  }
  if (!change(doc)) return false;
  // A write cut off by a kill leaves its temporary file behind; the next write clears them.
  RemoveStaleTempFiles(file);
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
  std::string storage;
  const Location loc = Scan(Body{text, IniEncoding::kUtf8}, section, key, false, storage);
  if (!loc.keyLine) return std::nullopt;
  return loc.value;
}

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc;
  const Body body = BodyOf(bytes);
  doc.encoding_ = body.encoding;
  doc.body_.assign(body.bytes);
  const LineSpan first = LineWalker(body).Next();
  if (first.next > first.end) {
    doc.newline_.clear();
    for (std::size_t i = first.end; i < first.next; i += body.unit()) {
      doc.newline_.push_back(static_cast<char>(body.At(i)));
    }
  }
  return doc;
}

std::optional<std::string> IniDocument::Find(std::string_view section,
                                             std::string_view key) const {
  std::string storage;
  const Location loc = Scan(Body{body_, encoding_}, section, key, false, storage);
  if (!loc.keyLine) return std::nullopt;
  return CutValue(loc.value);
}

std::string IniDocument::Encode(std::string_view utf8) const {
  switch (encoding_) {
    case IniEncoding::kUtf8:
    case IniEncoding::kUtf8Bom:
      return std::string(utf8);
    case IniEncoding::kWindows1252:
      return Utf8ToWindows1252(utf8);
    case IniEncoding::kUtf16LeBom: {
      std::string out;
      for (char16_t u : Utf8ToUtf16(utf8)) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
      }
      return out;
    }
  }
  return std::string(utf8);
}

void IniDocument::Splice(std::size_t from, std::size_t to, std::string_view utf8) {
  body_.replace(from, to - from, Encode(utf8));
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (!IsUsableSectionName(section) || !IsUsableKeyName(key)) return false;
  std::string clean(value);
  for (char& c : clean) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  const Body body{body_, encoding_};
  std::string storage;
  const Location loc = Scan(body, section, key, false, storage);
  const std::string keyLine = std::string(key) + "=" + clean + newline_;
  if (!loc.header) {
    const bool needsBreak = !body_.empty() && !IsBreak(body.At(body_.size() - body.unit()));
    Splice(body_.size(), body_.size(),
           (needsBreak ? newline_ : "") + "[" + std::string(section) + "]" + newline_ + keyLine);
    return true;
  }
  if (loc.keyLine) {
    // The key's spelling and the blanks around '=' stay; the value after them is replaced.
    std::size_t at = loc.keyLine->begin;
    while (body.At(at) != '=') at += body.unit();
    at += body.unit();
    while (at < loc.keyLine->end && IsBlank(body.At(at))) at += body.unit();
    Splice(at, loc.keyLine->end, clean);
    return true;
  }
  const LineSpan& last = loc.lastFilled;
  Splice(last.next, last.next, (last.next == last.end ? newline_ : "") + keyLine);
  return true;
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view key) {
  std::string storage;
  const Location loc = Scan(Body{body_, encoding_}, section, key, false, storage);
  if (!loc.keyLine) return false;
  Splice(loc.keyLine->begin, loc.keyLine->next, "");
  return true;
}

bool IniDocument::RemoveSection(std::string_view section) {
  std::string storage;
  const Location loc = Scan(Body{body_, encoding_}, section, {}, true, storage);
  if (!loc.header) return false;
  Splice(loc.header->begin, loc.sectionEnd, "");
  return true;
}

std::string IniDocument::Serialize() const {
  switch (encoding_) {
    case IniEncoding::kUtf8Bom:
      return std::string(kUtf8Bom) + body_;
    case IniEncoding::kUtf16LeBom:
      return std::string(kUtf16LeBom) + body_;
    case IniEncoding::kUtf8:
    case IniEncoding::kWindows1252:
      return body_;
  }
  return body_;
}

std::string ReadIniString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view fallback) {
  const auto bytes = TheRecentFiles().Read(file);
  if (!bytes) return CutValue(TrimDefault(fallback));
  std::string storage;
  const Location loc = Scan(BodyOf(*bytes), section, key, false, storage);
  return CutValue(loc.keyLine ? loc.value : TrimDefault(fallback));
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
