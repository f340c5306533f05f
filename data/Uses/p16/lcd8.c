/* HD44780 character LCD on an 8-bit bus: RS, E and RW on any pins of a control port, D7..D0 on
   any pins of a data port (it may be the same port). Lcd8_Config stores the pin numbers into
   the constants below when the program is linked and hands the two ports to Lcd8_Init; called
   directly, Lcd8_Init uses the pins given here. RW is held low and each command given its time,
   as in the 4-bit library, whose _LCD_ command constants serve here too. */

#ifndef TRIS_OFFSET
#define TRIS_OFFSET 0x80
#endif
#ifndef LAT_OFFSET
#define LAT_OFFSET 0
#endif

const unsigned char __LCD8_RS = 0;
const unsigned char __LCD8_ENABLE = 1;
const unsigned char __LCD8_RW = 2;
const unsigned char __LCD8_DB7 = 7;
const unsigned char __LCD8_DB6 = 6;
const unsigned char __LCD8_DB5 = 5;
const unsigned char __LCD8_DB4 = 4;
const unsigned char __LCD8_DB3 = 3;
const unsigned char __LCD8_DB2 = 2;
const unsigned char __LCD8_DB1 = 1;
const unsigned char __LCD8_DB0 = 0;

unsigned char *__lcd8m_ctrl;
unsigned char *__lcd8m_data;
unsigned char __lcd8m_rs;
unsigned char __lcd8m_en;
unsigned char __lcd8m_rw;
unsigned char __lcd8m_all;
unsigned char __lcd8m_d[8];  /* the pin mask of D0..D7 */

static void lcd8_write(unsigned char b)
{
  unsigned char v, i;
  v = *__lcd8m_data & ~__lcd8m_all;
  for (i = 0; i < 8; i++) {
    if (b & 1)
      v |= __lcd8m_d[i];
    b >>= 1;
  }
  *__lcd8m_data = v;
  *__lcd8m_ctrl |= __lcd8m_en;
  Delay_us(1);
  *__lcd8m_ctrl &= ~__lcd8m_en;
}

static void lcd8_byte(unsigned char b)
{
  lcd8_write(b);
  if (*__lcd8m_ctrl & __lcd8m_rs)
    Delay_us(40);
  else if (b < 4)
    Delay_us(1640);
  else
    Delay_us(40);
}

void Lcd8_Cmd(unsigned char cmd)
{
  *__lcd8m_ctrl &= ~__lcd8m_rs;
  lcd8_byte(cmd);
}

void Lcd8_Chr_Cp(unsigned char c)
{
  *__lcd8m_ctrl |= __lcd8m_rs;
  lcd8_byte(c);
}

void Lcd8_Out_Cp(char *text)
{
  while (*text) {
    Lcd8_Chr_Cp(*text);
    text++;
  }
}

/* The display address of a row and column, both counted from 1; 0 off the display. */
static unsigned char lcd8_place(unsigned char row, unsigned char column)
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
void Lcd8_Chr(unsigned char row, unsigned char column, unsigned char c)
{
  unsigned char place;
  place = lcd8_place(row, column);
  if (place == 0)
    return;
  Lcd8_Cmd(place);
  Lcd8_Chr_Cp(c);
}

void Lcd8_Out(unsigned char row, unsigned char column, char *text)
{
  unsigned char place;
  place = lcd8_place(row, column);
  if (place == 0)
    return;
  Lcd8_Cmd(place);
  Lcd8_Out_Cp(text);
}

/* The controller's reset by instruction: three times 8-bit mode, then two lines of 5x8 dots,
   display on without cursor, cleared, cursor moving right. */
void Lcd8_Init(unsigned char *ctrlport, unsigned char *dataport)
{
  unsigned char i, control;
  __lcd8m_ctrl = ctrlport + LAT_OFFSET;
  __lcd8m_data = dataport + LAT_OFFSET;
  asm {
    MOVLW	__LCD8_RS
    MOVWF	___lcd8m_rs
    MOVLW	__LCD8_ENABLE
    MOVWF	___lcd8m_en
    MOVLW	__LCD8_RW
    MOVWF	___lcd8m_rw
    MOVLW	__LCD8_DB0
    MOVWF	___lcd8m_d
    MOVLW	__LCD8_DB1
    MOVWF	___lcd8m_d+1
    MOVLW	__LCD8_DB2
    MOVWF	___lcd8m_d+2
    MOVLW	__LCD8_DB3
    MOVWF	___lcd8m_d+3
    MOVLW	__LCD8_DB4
    MOVWF	___lcd8m_d+4
    MOVLW	__LCD8_DB5
    MOVWF	___lcd8m_d+5
    MOVLW	__LCD8_DB6
    MOVWF	___lcd8m_d+6
    MOVLW	__LCD8_DB7
    MOVWF	___lcd8m_d+7
  }
  __lcd8m_rs = 1 << __lcd8m_rs;
  __lcd8m_en = 1 << __lcd8m_en;
  __lcd8m_rw = 1 << __lcd8m_rw;
  __lcd8m_all = 0;
  for (i = 0; i < 8; i++) {
    __lcd8m_d[i] = 1 << __lcd8m_d[i];
    __lcd8m_all |= __lcd8m_d[i];
  }
  control = __lcd8m_rs | __lcd8m_en | __lcd8m_rw;
  *__lcd8m_ctrl &= ~control;
  *(ctrlport + TRIS_OFFSET) &= ~control;
  *__lcd8m_data &= ~__lcd8m_all;
  *(dataport + TRIS_OFFSET) &= ~__lcd8m_all;
  Delay_ms(15);
  lcd8_write(0x30);
  Delay_us(4100);
  lcd8_write(0x30);
  Delay_us(100);
  lcd8_write(0x30);
  Delay_us(40);
  Lcd8_Cmd(0x38);
  Lcd8_Cmd(0x0C);
  Lcd8_Cmd(0x01);
  Lcd8_Cmd(0x06);
}
