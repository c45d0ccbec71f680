// Preloaded into a run of mvgen (LD_PRELOAD) to find the most heap it held
// at any moment: every allocation and release passes through here on its
// way to the C library, and the bytes live are counted by the sizes the
// allocator really handed out (malloc_usable_size), so that a buffer that
// grows shows up even when its growth is hidden behind rounding.
//
// MVGEN_HEAP_REPORT names the file that receives, at exit, one line:
//   peak=<bytes> live=<bytes> allocations=<count>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

// mvgen runs on one thread; the counters need no locking.
size_t liveBytes = 0;
size_t peakBytes = 0;
size_t allocationCount = 0;

void counted(void* pointer) {
    if (pointer == nullptr) return;
    liveBytes += malloc_usable_size(pointer);
    if (liveBytes > peakBytes) peakBytes = liveBytes;
    ++allocationCount;
}

void uncounted(void* pointer) {
    if (pointer != nullptr) liveBytes -= malloc_usable_size(pointer);
}

__attribute__((destructor)) void report() {
    const char* path = getenv("MVGEN_HEAP_REPORT");
    if (path == nullptr) return;
    char line[160];
    const int length = snprintf(line, sizeof line, "peak=%zu live=%zu allocations=%zu\n", peakBytes,
                                liveBytes, allocationCount);
    const int descriptor = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0 || length <= 0) return;
    (void)!write(descriptor, line, static_cast<size_t>(length));
    (void)close(descriptor);
}

}  // namespace

extern "C" {

void* malloc(size_t size) noexcept {
    void* pointer = __libc_malloc(size);
    counted(pointer);
    return pointer;
}

void* calloc(size_t count, size_t size) noexcept {
    void* pointer = __libc_calloc(count, size);
    counted(pointer);
    return pointer;
}

void* realloc(void* pointer, size_t size) noexcept {
    const size_t before = pointer != nullptr ? malloc_usable_size(pointer) : 0;
    void* moved = __libc_realloc(pointer, size);
    if (moved == nullptr && size != 0) return nullptr;  // the old block stays
    liveBytes -= before;
    counted(moved);
    return moved;
}

void free(void* pointer) noexcept {
    uncounted(pointer);
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) noexcept {
    void* pointer = __libc_memalign(alignment, size);
    counted(pointer);
    return pointer;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
    void* pointer = memalign(alignment, size);
    if (pointer == nullptr) return ENOMEM;
    *result = pointer;
    return 0;
}

}  // extern "C"
