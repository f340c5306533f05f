/* A header for the fixture project that defines the macro LED as 1. */
#define LED 1
