// What every fuzz target shares: a check that stops the run with its
// reason (libFuzzer then keeps the input), and buffers of exactly the size
// the code is handed, on the heap, so that AddressSanitizer sees the first
// byte outside.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz {

// size bytes and not one more (new char[0] is a valid pointer to none).
struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t size;

    explicit Buffer(std::size_t n) : bytes(new char[n]), size(n)
    {
        if (n > 0)
            std::memset(bytes.get(), '\x7f', n);
    }
    char *get() { return bytes.get(); }
};

// text as a NUL-terminated string in a block of exactly its length + 1.
inline Buffer exactString(const std::string &text)
{
    Buffer copy(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// A formatter's result: returned length equals the stored text's, which
// ends inside the buffer; a zero-sized buffer gets nothing.
inline void checkTerminated(Buffer &buffer, int length)
{
    if (buffer.size == 0) {
        FUZZ_CHECK(length == 0);
        return;
    }
    const void *end = std::memchr(buffer.get(), '\0', buffer.size);
    FUZZ_CHECK(end != nullptr);
    FUZZ_CHECK(length >= 0);
    FUZZ_CHECK(static_cast<std::size_t>(length) == std::strlen(buffer.get()));
}

} // namespace fuzz
