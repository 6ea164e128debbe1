#include <cstdio>

int main() { std::puts("Quillet"); }
