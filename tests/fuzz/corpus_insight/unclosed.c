void f(void) {
  int x;
  if (x) {
