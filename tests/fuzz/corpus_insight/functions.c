/* Seed text: a global and a function with parameters and nested locals. */
int total;
int add(int a, char b) {
  int sum;
  if (a) { int t; }
  return a;
}
