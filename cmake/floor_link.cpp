// A program that takes in one whole library and what it links, and nothing else (see
// cmake/floors.cmake): it links only when the library needs nothing beyond what it links.
int main() { return 0; }
