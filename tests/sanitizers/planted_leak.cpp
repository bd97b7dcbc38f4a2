// A leak of the project's own kind, on purpose: the sanitizer tree's leak check must report it,
// suppressions and all. Its test passes only on that report.
#include <cstdio>

int main() {
    int* volatile lost = new int[32];
    lost[0] = 1;
    std::printf("%d\n", lost[0]);
    lost = nullptr;  // the only pointer to the block goes
    return 0;
}
