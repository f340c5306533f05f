/* HD44780 character LCD on a 4-bit bus: RS, E, RW and D7..D4 on any pins of one port.
   Lcd_Config stores the pin numbers into the constants below when the program is linked and
   hands the port to Lcd_Init; called directly, Lcd_Init uses the pins given here. RW is held
   low: the display is never read, each command is given the time the controller's data sheet
   allows it instead (1.64 ms for clear and home, 40 us for the rest). The _LCD_ command
   constants serve the 8-bit library as well. */

#ifndef TRIS_OFFSET
#define TRIS_OFFSET 0x80
#endif
#ifndef LAT_OFFSET
#define LAT_OFFSET 0
#endif

const unsigned char ___RS = 2;
const unsigned char ___ENABLE = 3;
const unsigned char ___RW = 1;
const unsigned char ___DB7 = 7;
const unsigned char ___DB6 = 6;
const unsigned char ___DB5 = 5;
const unsigned char ___DB4 = 4;

/* Commands for Lcd_Cmd and Lcd8_Cmd */
const unsigned char _LCD_CLEAR = 0x01;
const unsigned char _LCD_RETURN_HOME = 0x02;
const unsigned char _LCD_TURN_OFF = 0x08;
const unsigned char _LCD_TURN_ON = 0x0C;
const unsigned char _LCD_CURSOR_OFF = 0x0C;
const unsigned char _LCD_UNDERLINE_ON = 0x0E;
const unsigned char _LCD_BLINK_CURSOR_ON = 0x0F;
const unsigned char _LCD_MOVE_CURSOR_LEFT = 0x10;
const unsigned char _LCD_MOVE_CURSOR_RIGHT = 0x14;
const unsigned char _LCD_SHIFT_LEFT = 0x18;
const unsigned char _LCD_SHIFT_RIGHT = 0x1C;
const unsigned char _LCD_FIRST_ROW = 0x80;
const unsigned char _LCD_SECOND_ROW = 0xC0;
const unsigned char _LCD_THIRD_ROW = 0x94;
const unsigned char _LCD_FOURTH_ROW = 0xD4;

unsigned char *__lcd_lat;
unsigned char __lcd_rs;
unsigned char __lcd_en;
unsigned char __lcd_rw;
unsigned char __lcd_d7;
unsigned char __lcd_d6;
unsigned char __lcd_d5;
unsigned char __lcd_d4;

/* One nibble on D7..D4, latched by a pulse on E; RS is already set. */
static void lcd_nibble(unsigned char n)
{
  unsigned char v;
  v = *__lcd_lat & ~(__lcd_d7 | __lcd_d6 | __lcd_d5 | __lcd_d4);
  if (n & 8)
    v |= __lcd_d7;
  if (n & 4)
    v |= __lcd_d6;
  if (n & 2)
    v |= __lcd_d5;
  if (n & 1)
    v |= __lcd_d4;
  *__lcd_lat = v;
  *__lcd_lat |= __lcd_en;
  Delay_us(1);
  *__lcd_lat &= ~__lcd_en;
}

static void lcd_byte(unsigned char b)
{
  lcd_nibble(b >> 4);
  lcd_nibble(b);
  if (*__lcd_lat & __lcd_rs)
    Delay_us(40);
  else if (b < 4)
    Delay_us(1640);
  else
    Delay_us(40);
}

void Lcd_Cmd(unsigned char cmd)
{
  *__lcd_lat &= ~__lcd_rs;
  lcd_byte(cmd);
}

void Lcd_Chr_Cp(unsigned char c)
{
  *__lcd_lat |= __lcd_rs;
  lcd_byte(c);
}

void Lcd_Out_Cp(char *text)
{
  while (*text) {
    Lcd_Chr_Cp(*text);
    text++;
  }
}

/* The display address of a row and column, both counted from 1; 0 for a place that is not on
   a display of up to 4 rows of 40 characters. */
static unsigned char lcd_place(unsigned char row, unsigned char column)
{
  unsigned char start;
  if (column == 0 || column > 40)
    return 0;
  if (row == 1)
    start = 0x80;
  else if (row == 2)
    start = 0xC0;
  else if (row == 3)
    start = 0x94;
  else if (row == 4)
    start = 0xD4;
  else
    return 0;
  return start + column - 1;
}

/* A row or column off the display writes nothing. */
void Lcd_Chr(unsigned char row, unsigned char column, unsigned char c)
{
  unsigned char place;
  place = lcd_place(row, column);
  if (place == 0)
    return;
  Lcd_Cmd(place);
  Lcd_Chr_Cp(c);
}

void Lcd_Out(unsigned char row, unsigned char column, char *text)
{
  unsigned char place;
  place = lcd_place(row, column);
  if (place == 0)
    return;
  Lcd_Cmd(place);
  Lcd_Out_Cp(text);
}

/* The controller's reset by instruction: three times 8-bit mode, then 4-bit mode, then two
   lines of 5x8 dots, display on without cursor, cleared, cursor moving right. */
void Lcd_Init(unsigned char *port)
{
  unsigned char *tris;
  __lcd_lat = port + LAT_OFFSET;
  tris = port + TRIS_OFFSET;
  asm {
    MOVLW	___RS
    MOVWF	___lcd_rs
    MOVLW	___ENABLE
    MOVWF	___lcd_en
    MOVLW	___RW
    MOVWF	___lcd_rw
    MOVLW	___DB7
    MOVWF	___lcd_d7
    MOVLW	___DB6
    MOVWF	___lcd_d6
    MOVLW	___DB5
    MOVWF	___lcd_d5
    MOVLW	___DB4
    MOVWF	___lcd_d4
  }
  __lcd_rs = 1 << __lcd_rs;
  __lcd_en = 1 << __lcd_en;
  __lcd_rw = 1 << __lcd_rw;
  __lcd_d7 = 1 << __lcd_d7;
  __lcd_d6 = 1 << __lcd_d6;
  __lcd_d5 = 1 << __lcd_d5;
  __lcd_d4 = 1 << __lcd_d4;
  *__lcd_lat &= ~(__lcd_rs | __lcd_en | __lcd_rw | __lcd_d7 | __lcd_d6 | __lcd_d5 | __lcd_d4);
  *tris &= ~(__lcd_rs | __lcd_en | __lcd_rw | __lcd_d7 | __lcd_d6 | __lcd_d5 | __lcd_d4);
  Delay_ms(15);
  lcd_nibble(3);
  Delay_us(4100);
  lcd_nibble(3);
  Delay_us(100);
  lcd_nibble(3);
  Delay_us(40);
  lcd_nibble(2);
  Delay_us(40);
  Lcd_Cmd(0x28);
  Lcd_Cmd(_LCD_TURN_ON);
  Lcd_Cmd(_LCD_CLEAR);
  Lcd_Cmd(0x06);
}
