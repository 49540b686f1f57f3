#pragma once

// What the workbook reader program ybXlsReader writes to its standard output, and the
// limits the plug-in and the program share. Integers are little-endian.
//   answer := magic status [body]
//   status 0 (cells):  rows columns cell{rows * columns}, row by row, the header row first
//   status kExtentOutOfProportion: the claimed rows and columns (0 0 when unknown)
//   status kNoCells, or a negative freexl error code: no body
//   cell   := kind (u8) [int32 | double (8 bytes) | u32 length + UTF-8 text]

#include <cstdint>

namespace yb::xlsreader {

inline constexpr char kMagic[4] = {'Y', 'B', 'X', 'L'};

enum : std::int32_t { kCells = 0, kNoCells = 1, kExtentOutOfProportion = 2 };
enum : std::uint8_t { kEmptyCell = 0, kIntCell = 1, kDoubleCell = 2, kTextCell = 3 };

// A sheet's cell grid costs memory for every cell it claims, written or not; a claim far
// beyond what the file's bytes could describe is refused. One full column of a sheet is
// always allowed.
constexpr std::uint64_t MaxClaimedCells(std::uint64_t fileSize) {
    return 65536 + 64 * fileSize;
}

}  // namespace yb::xlsreader
