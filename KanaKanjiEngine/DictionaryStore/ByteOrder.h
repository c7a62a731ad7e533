// Little-endian reads and writes of the dictionary files, independent of the host's byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace kanakanji::detail {

// The low byte comes first: bytes 0x34 0x12 read as 0x1234. Reading byte by byte needs no
// alignment, but the caller must provide enough readable bytes.
inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readU32(const uint8_t* p) {
  // Each byte is widened to unsigned before shifting; as a signed int, a top byte of 0x80 or more
  // would not fit after the shift by 24.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t readU64(const uint8_t* p) {
  return static_cast<uint64_t>(readU32(p)) | (static_cast<uint64_t>(readU32(p + 4)) << 32);
}
inline int32_t readI32(const uint8_t* p) { return static_cast<int32_t>(readU32(p)); }
// Copies the bit pattern rather than converting the number, mirroring appendF32.
inline float readF32(const uint8_t* p) { return std::bit_cast<float>(readU32(p)); }

inline void appendU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
inline void appendU32(std::string& out, uint32_t v) {
  // Emits the lowest byte first: 0x01020304 is appended as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void appendU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void appendF32(std::string& out, float v) { appendU32(out, std::bit_cast<uint32_t>(v)); }
inline void appendI32(std::string& out, int32_t v) { appendU32(out, static_cast<uint32_t>(v)); }

}  // namespace kanakanji::detail
