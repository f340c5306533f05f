/* Defines an empty main, so the fixture project has a C source with an entry point. */
void main(void) {}
