// Compiled on purpose with a warning (an unused variable) by the test Canary.warnings-are-errors:
// a strict build must refuse it. Never part of a normal build.
int main()
{
    int unused = 0;
    return 0;
}
