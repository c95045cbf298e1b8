// Writing side of the KPAQ member format, for the archive tool, tests and benchmarks.
// The program itself only reads.
#pragma once

#include <cstdint>
#include <vector>

// Codes data as a compressed member (symbol count, node table, bit stream) that
// DecodeMember turns back into data. Returns false, leaving out empty, when the coded
// form would not be smaller than data itself: such a member is stored as it is.
// The same data always makes the same bytes. The time grows with the size times the length
// of the runs and matches found, at most the longest step, and the memory by about three
// bytes per byte of data beside about a megabyte of fixed tables.
bool EncodeMember(const uint8_t* data, int32_t size, std::vector<uint8_t>& out);
