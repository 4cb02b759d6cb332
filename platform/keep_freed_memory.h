// Keeping freed memory in the process's heap.
#pragma once

namespace platform {

// A software GL driver (Mesa's llvmpipe) allocates and frees its scene
// memory every frame; by default glibc hands it back to the kernel each time
// and the next frame pays for the page faults again, a third of its time.
// This makes glibc keep up to 256 MiB of freed memory and serve blocks below
// 32 MiB from the heap. It costs nothing on a hardware driver, and does
// nothing where the C library is not glibc.
void KeepFreedMemory();

}  // namespace platform
