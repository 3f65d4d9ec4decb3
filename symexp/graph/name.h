// Element names: text shared by every copy of an element. Tables are copied
// for every pivot branch and every part of a split, so a copy of a name only
// counts one more holder of the same text; the text is released with its
// last holder. Appending (as the merge of parallel elements does) changes
// the text in place when the name is its only holder, and otherwise gives
// the name a text of its own first.
//
// Threads: the count of holders is a plain integer, not an atomic one, so a
// text and every Name that holds it belong to one thread at a time. The
// names of one analysis live in that analysis's tables and are made, copied
// and released only by the thread that runs it; analyses on other threads
// have names of their own and share none (the matrix reader makes every
// name afresh). Handing a table from one thread to another is safe only
// when the first is done with it and the hand-over itself synchronises (a
// thread's start or join).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace sym {

class Name {
 public:
  Name() = default;
  Name(std::string_view s) { assign(s); }
  Name(const char* s) : Name(std::string_view(s)) {}
  Name(const std::string& s) : Name(std::string_view(s)) {}
  Name(const Name& o) noexcept : rep_(o.rep_) {
    if (rep_) ++rep_->holders;
  }
  Name(Name&& o) noexcept : rep_(std::exchange(o.rep_, nullptr)) {}
  Name& operator=(Name o) noexcept {
    std::swap(rep_, o.rep_);
    return *this;
  }
  ~Name() { release(); }

  std::string_view view() const {
    return rep_ ? std::string_view(text(rep_), rep_->size) : std::string_view();
  }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  // NUL-terminated.
  const char* c_str() const { return rep_ ? text(rep_) : ""; }
  std::size_t size() const { return rep_ ? rep_->size : 0; }
  bool empty() const { return size() == 0; }
  char operator[](std::size_t i) const { return text(rep_)[i]; }

  Name& operator+=(std::string_view s) {
    if (s.empty()) return *this;
    const std::size_t size = this->size();
    if (!rep_ || rep_->holders > 1 || rep_->capacity < size + s.size()) {
      // s may lie in the old text, which stays alive until the copy is made.
      Rep* grown = allocate(std::max(size + s.size(), 2 * size));
      if (size) std::memcpy(text(grown), text(rep_), size);
      std::memcpy(text(grown) + size, s.data(), s.size());
      release();
      rep_ = grown;
    } else {
      std::memmove(text(rep_) + size, s.data(), s.size());
    }
    rep_->size = static_cast<std::uint32_t>(size + s.size());
    text(rep_)[rep_->size] = '\0';
    return *this;
  }
  Name& operator+=(char c) { return *this += std::string_view(&c, 1); }

  friend bool operator==(const Name& a, const Name& b) { return a.view() == b.view(); }
  friend bool operator==(const Name& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Name& a, const char* b) { return a.view() == b; }
  friend std::string operator+(std::string a, const Name& b) { return a += b.view(); }
  friend std::string operator+(const Name& a, std::string_view b) {
    return std::string(a.view()) += b;
  }
  friend std::ostream& operator<<(std::ostream& os, const Name& n) { return os << n.view(); }

 private:
  struct Rep {
    std::uint32_t holders;
    std::uint32_t size;
    std::uint32_t capacity;
  };
  static char* text(Rep* r) { return reinterpret_cast<char*>(r + 1); }
  static Rep* allocate(std::size_t capacity) {
    Rep* r = static_cast<Rep*>(::operator new(sizeof(Rep) + capacity + 1));
    r->holders = 1;
    r->size = 0;
    r->capacity = static_cast<std::uint32_t>(capacity);
    return r;
  }
  void assign(std::string_view s) {
    if (s.empty()) return;
    rep_ = allocate(s.size());
    std::memcpy(text(rep_), s.data(), s.size());
    rep_->size = static_cast<std::uint32_t>(s.size());
    text(rep_)[s.size()] = '\0';
  }
  void release() {
    if (rep_ && --rep_->holders == 0) ::operator delete(rep_);
    rep_ = nullptr;
  }

  Rep* rep_ = nullptr;
};

}  // namespace sym
