// KeepFreedMemory as glibc's heap shows it: afterwards a block of a few
// megabytes comes from the heap, not from a mapping of its own, and stays
// there once freed.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/keep_freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(KeepFreedMemory, LargeBlocksComeFromTheHeap) {
  platform::KeepFreedMemory();
  const std::size_t mappedBefore = mallinfo2().hblks;
  // Well above glibc's default mapping threshold (128 KiB), well below 32 MiB.
  void* block = std::malloc(std::size_t{4} << 20);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(mallinfo2().hblks, mappedBefore) << "the block was mapped on its own";
  std::free(block);
}
#else
TEST(KeepFreedMemory, DoesNothingWithoutGlibcsHeap) {
  platform::KeepFreedMemory();  // the sanitizers' or another C library's allocator
  GTEST_SKIP() << "glibc's own heap is not in use here";
}
#endif

}  // namespace
