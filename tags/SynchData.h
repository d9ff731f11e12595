#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Integers and byte runs as ID3v2 stores them.

/// A "synchsafe" number: 7 bits in each byte, most significant first, the top bit of every byte
/// zero so that no 0xFF byte can appear. Decodes the bytes whole (a top bit that is set counts as
/// bit 7 of its group, as the tag size of a damaged header declares it); at most 5 bytes.
std::uint32_t DecodeSynchsafe(std::span<const std::uint8_t> bytes);

/// The synchsafe form of a number below 2^28.
std::array<std::uint8_t, 4> EncodeSynchsafe(std::uint32_t value);

/// Bytes, most significant first, as an unsigned number; at most 4 bytes.
std::uint32_t DecodeBigEndian(std::span<const std::uint8_t> bytes);

/// A 32-bit number as four bytes, most significant first.
std::array<std::uint8_t, 4> EncodeBigEndian(std::uint32_t value);

/// Undoes unsynchronisation: the writer put a zero byte after every 0xFF that was followed by a
/// byte of 0xE0 or more or by a zero byte, so every pair 0xFF 0x00 goes back to 0xFF.
std::vector<std::uint8_t> RemoveUnsynchronisation(std::span<const std::uint8_t> bytes);
