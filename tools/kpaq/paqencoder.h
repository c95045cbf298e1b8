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
// The parse adds its costs up in one of two ways that give the same sums, and so the same
// bytes: four at a time with AVX2 where the processor has it, or plainly.
enum class kpaqkernel_t { FASTEST, PLAIN };
bool EncodeMember(const uint8_t* data, int32_t size, std::vector<uint8_t>& out,
                  kpaqkernel_t kernel = kpaqkernel_t::FASTEST);
// What FASTEST takes on this processor: "avx2" or "plain".
const char* KpaqFastestKernel();
