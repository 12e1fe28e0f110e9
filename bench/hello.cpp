// The smallest C++ program that starts, prints and ends: the fixed cost of a process
// that links the C++ library, against which a short corvane run is held.
#include <iostream>

int main() {
    std::cout << "Hello, world!\n";
    return 0;
}
