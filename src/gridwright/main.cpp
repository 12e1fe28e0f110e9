// Gridwright -cfgin CONFIG -progout PROGRAM
int main() { return 1; }
