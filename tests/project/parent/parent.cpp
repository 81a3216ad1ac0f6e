// The parent project's own program, which does nothing.
int main() { return 0; }
