/* A debounced push button: the pin must stay in its active state for the whole debounce time
   (in milliseconds, 1 to 255) to count as pressed. */

unsigned char Button(unsigned char *port, unsigned char pin, unsigned char time, unsigned char active_state)
{
  unsigned char mask;
  unsigned char want;
  mask = 1 << (pin & 7);
  want = active_state ? mask : 0;
  if (time == 0)
    time = 1;
  while (time) {
    if ((*port & mask) != want)
      return 0;
    Delay_ms(1);
    time--;
  }
  return 255;
}
