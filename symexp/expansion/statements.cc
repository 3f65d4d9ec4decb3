#include "symexp/expansion/statements.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/fatal.h"
#include "symexp/expansion/term_emission.h"

namespace sym {
namespace {

// A pending statement's lines: long enough that nearly every statement
// stays in its stream's tail, with a window of a few of them.
constexpr int kWidth = 1 << 14;
constexpr std::size_t kLineBytes = kWidth + 2;
constexpr StreamWindow kWindow{4 * kLineBytes, 2 * kLineBytes};

// The top bit of a reference's target: the use is negated.
constexpr std::uint32_t kNegativeUse = std::uint32_t{1} << 31;
// The most statements the names s1 to s999999999 can number, within the
// ten characters of a name; texts and references are counted in 32 bits.
constexpr std::size_t kMostStatements = 999999999;
constexpr std::uint64_t kMost32 = 0xFFFFFFFFu;

std::string placeholder(std::uint32_t s) {
  std::string name(1, 's');
  return name += std::to_string(s);
}

// The characters of a placeholder, without writing it.
std::uint64_t placeholder_length(std::uint32_t s) {
  std::uint64_t n = 2;
  for (; s >= 10; s /= 10) ++n;
  return n;
}

[[noreturn]] void temporary_failed(const char* doing) {
  throw platform::Fatal("\n            Cannot " + std::string(doing) + " a temporary file!", 1);
}

}  // namespace

Statements::Statements(std::size_t memory_bytes) : memory_budget_(memory_bytes) {}

Statements::~Statements() {
  for (std::FILE* f : files_) std::fclose(f);
}

std::FILE* Statements::temporary() {
  std::FILE* f = std::tmpfile();
  if (!f) temporary_failed("create");
  files_.push_back(f);
  return f;
}

OutputStream& Statements::open(Context c) {
  if (depth_ == levels_.size()) {
    Level level;
    level.stream =
        std::make_unique<OutputStream>([this] { return temporary(); }, quiet_, kWindow, kWidth);
    levels_.push_back(std::move(level));
  }
  Level& level = levels_[depth_++];
  level.before = c == Context::kBracket ? '(' : c == Context::kOther ? '+' : '\0';
  OutputStream& s = *level.stream;
  s.restart();
  if (level.before != '\0') s.append(level.before);
  return s;
}

void Statements::append_text(std::string_view text) {
  if (!spill_ && memory_.size() + text.size() <= memory_budget_) {
    memory_ += text;
  } else {
    if (!spill_) spill_ = temporary();
    if (std::fwrite(text.data(), 1, text.size(), spill_) != text.size()) temporary_failed("write");
  }
  stored_ += text.size();
}

void Statements::read_text(std::uint64_t offset, std::size_t n, std::string& into) {
  into.clear();
  if (offset < memory_.size()) {
    const std::size_t here = std::min<std::size_t>(n, memory_.size() - offset);
    into.append(memory_, offset, here);
    offset += here;
    n -= here;
  }
  if (n == 0) return;
  into.resize(into.size() + n);
  if (std::fseek(spill_, static_cast<long>(offset - memory_.size()), SEEK_SET) != 0 ||
      std::fread(into.data() + into.size() - n, 1, n, spill_) != n)
    temporary_failed("read");
}

// The stream's text without the character it began with (unless a merged
// sign changed it into the text's own '-').
std::uint32_t Statements::store(OutputStream& s, char before) {
  if (records_.size() >= kMostStatements || refs_.size() + s.anchors().size() > kMost32)
    throw platform::Fatal("\n            More than 999999999 statements!\n", 1);
  Record r{stored_, 0, static_cast<std::uint32_t>(refs_.size())};
  std::uint64_t skip = 0;
  bool first = true;
  const bool read = s.copy_text([&](std::string_view piece) {
    if (piece.empty()) return;
    if (first && before != '\0' && piece[0] == before) {
      skip = 1;
      piece.remove_prefix(1);
    }
    first = false;
    append_text(piece);
  });
  // The stream's own file: what it wrote there, and read back.
  if (!read || (s.file() && std::ferror(s.file()))) temporary_failed("write");
  if (stored_ - r.offset > kMost32)
    throw platform::Fatal("\n            A statement of more than 4 GB!\n", 1);
  r.length = static_cast<std::uint32_t>(stored_ - r.offset);
  for (const OutputStream::Anchor& a : s.anchors())
    refs_.push_back({static_cast<std::uint32_t>(static_cast<std::uint64_t>(a.at) - skip), a.value});
  records_.push_back(r);
  return static_cast<std::uint32_t>(records_.size() - 1);
}

std::optional<std::uint32_t> Statements::close() {
  Level& level = levels_[--depth_];
  OutputStream& s = *level.stream;
  if (s.mark() == (level.before != '\0' ? 1 : 0)) return std::nullopt;
  return store(s, level.before);
}

std::size_t Statements::close_root() {
  Level& level = levels_[--depth_];
  roots_.push_back(store(*level.stream, level.before));
  return roots_.size() - 1;
}

void Statements::reference(OutputStream& out, std::uint32_t s, bool negative) {
  if (negative) print_minus(out);
  out.anchor(s | (negative ? kNegativeUse : 0));
  out.append(placeholder(s));
  out.kontrol();
}

// The assembly of the result from the store.
class Statements::Writer {
 public:
  Writer(Statements& s, OutputStream& out, RootFrame& frame) : s_(s), out_(out), frame_(frame) {}

  void run() {
    count_uses();
    std::size_t next_root = 0;
    for (std::uint32_t i = 0; i < s_.records_.size(); ++i) {
      if (next_root < s_.roots_.size() && s_.roots_[next_root] == i) {
        frame_.before(next_root);
        emit(i, 0);
        frame_.after(next_root++);
      } else if (uses_[i] >= 2) {
        number_[i] = static_cast<std::uint32_t>(++s_.written_);
        out_.start_expression();
        out_.write("\r\n");
        out_.append(placeholder(number_[i]));
        out_.append('=');
        emit(i, 0);
        out_.finish_text();
        out_.write(";");
      }
    }
    out_.flush();
  }

 private:
  // Uses from the final texts of the users that are themselves written:
  // users complete after what they use, so one pass from the last
  // statement back finds every use of a statement before it is looked at.
  // Counted up to 2.
  void count_uses() {
    const std::size_t n = s_.records_.size();
    uses_.assign(n, 0);
    number_.assign(n, 0);
    std::vector<bool> root(n, false);
    for (std::uint32_t r : s_.roots_) root[r] = true;
    for (std::size_t i = n; i-- > 0;) {
      if (!root[i] && uses_[i] == 0) continue;
      for (std::size_t k = s_.records_[i].first_ref; k < end_ref(i); ++k) {
        std::uint8_t& u = uses_[s_.refs_[k].target & ~kNegativeUse];
        if (u < 2) ++u;
      }
    }
  }

  std::size_t end_ref(std::size_t i) const {
    return i + 1 < s_.records_.size() ? s_.records_[i + 1].first_ref : s_.refs_.size();
  }

  // Statement i's text from character `from` on, with its references
  // written out.
  void emit(std::uint32_t i, std::uint64_t from) {
    const Record r = s_.records_[i];
    std::uint64_t at = from;
    for (std::size_t k = r.first_ref; k < end_ref(i); ++k) {
      const Ref ref = s_.refs_[k];
      const std::uint32_t target = ref.target & ~kNegativeUse;
      copy(r.offset + at, r.offset + ref.at);
      at = std::uint64_t{ref.at} + placeholder_length(target);
      if (uses_[target] >= 2) {
        out_.append(placeholder(number_[target]));
      } else if ((ref.target & kNegativeUse) != 0) {
        out_.append('(');
        emit(target, 0);
        out_.append(')');
      } else {
        inline_text(target);
      }
      out_.kontrol();
    }
    copy(r.offset + at, r.offset + r.length);
  }

  // A statement used once, in its place: a text that begins with '-' after
  // a '+' takes the '+''s place, as `printa` merges a product's sign.
  void inline_text(std::uint32_t target) {
    s_.read_text(s_.records_[target].offset, 1, buffer_);
    if (buffer_ == "-" && out_.last() == '+') {
      out_.replace_last('-');
      emit(target, 1);
    } else {
      emit(target, 0);
    }
  }

  void copy(std::uint64_t from, std::uint64_t to) {
    constexpr std::uint64_t kChunk = 1 << 16;
    while (from < to) {
      const std::uint64_t n = std::min(to - from, kChunk);
      s_.read_text(from, static_cast<std::size_t>(n), buffer_);
      out_.append(buffer_);
      out_.kontrol();
      from += n;
    }
  }

  Statements& s_;
  OutputStream& out_;
  RootFrame& frame_;
  std::vector<std::uint8_t> uses_;
  std::vector<std::uint32_t> number_;
  std::string buffer_;
};

void Statements::write(OutputStream& out, RootFrame& frame) {
  if (spill_ && std::fflush(spill_) != 0) temporary_failed("write");
  Writer(*this, out, frame).run();
}

}  // namespace sym
