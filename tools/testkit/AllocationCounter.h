#pragma once

// Linking the allocation_counter object library into a program replaces its operator new and delete
// (every form, aligned ones too) with ones that count, so a test or benchmark can tell how many heap
// allocations a piece of work made.

namespace alloccount {

/// How many heap allocations the program has made so far.
long long heapAllocations();

/// How many bytes those allocations asked for, all told (what was freed since included).
long long heapBytes();

} // namespace alloccount
