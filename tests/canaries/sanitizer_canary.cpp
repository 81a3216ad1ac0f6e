// Writes one element past the end of a heap array, which AddressSanitizer must catch: the test
// Canary.sanitizer-catches-an-overflow runs it in the sanitizer build, to show that the build
// really is sanitized.
#include <cstdio>
#include <memory>

int main(int argc, char** /*argv*/)
{
    const auto values = std::make_unique<int[]>(4);
    // argc keeps the index out of the compiler's sight, so the write is not optimised away.
    values[static_cast<std::size_t>(argc) + 3] = 1;
    std::printf("%d\n", values[0]);
    return 0;
}
