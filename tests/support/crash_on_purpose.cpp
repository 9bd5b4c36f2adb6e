// Writes through a null pointer: the Windows build's test run checks with it
// that a test program that crashes under Wine is reported as failed.
#include <cstdio>

int main() {
    std::puts("écriture à l'adresse 0");
    std::fflush(stdout);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
