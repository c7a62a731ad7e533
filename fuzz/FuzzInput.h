// Reads a fuzzer's bytes as a stream of small decisions, so one input drives a whole
// sequence of calls; past the end every read gives zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }
  size_t Left() const { return size_ - pos_; }

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool Bool() { return (Byte() & 1) != 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return v;
  }
  // A value in [0, n).
  size_t Below(size_t n) { return n == 0 ? 0 : Byte() % n; }

  // Up to `max` raw bytes (valid UTF-8 or not), length first.
  std::string Bytes(size_t max) {
    size_t n = Below(max + 1);
    if (n > Left()) n = Left();
    std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return out;
  }
  // The rest of the input.
  std::string_view Rest() {
    std::string_view out(reinterpret_cast<const char*>(data_ + pos_), Left());
    pos_ = size_;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};


}  // namespace fuzz
