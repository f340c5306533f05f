/*
 * I2cEeprom: a 24xx-series I2C EEPROM (device address 0xA0) on the MSSP of a PIC16F877A
 * clocked at 20 MHz: SDA on RC4, SCL on RC3, each with a pull-up resistor.
 *
 * Writes four bytes from word address 0x20 in one page write, waits out the EEPROM's write
 * cycle, reads them back with a random read (the address, a repeated start, then sequential
 * reads) and shows on PORTB the number of bytes that came back right: 4 when all is well.
 */

#ifndef P16F877A
#error "I2cEeprom is written for the P16F877A"
#endif

#define EEPROM_WRITE 0xA0
#define EEPROM_READ  0xA1
#define START        0x20
#define COUNT        4

const unsigned char message[COUNT] = {0x12, 0x34, 0xAB, 0xCD};
unsigned char readBack[COUNT];
unsigned char matches;

void main(void)
{
    unsigned char i;

    TRISB = 0x00;
    PORTB = 0x00;
    I2C_Init(100000);

    I2C_Send_Start();
    I2C_Wr(EEPROM_WRITE);
    I2C_Wr(START);
    for (i = 0; i < COUNT; i++)
        I2C_Wr(message[i]);
    I2C_Send_Stop();
    Delay_ms(5);                       /* the EEPROM's write cycle */

    I2C_Send_Start();
    I2C_Wr(EEPROM_WRITE);
    I2C_Wr(START);
    I2C_Send_Restart();
    I2C_Wr(EEPROM_READ);
    for (i = 0; i < COUNT; i++)
        readBack[i] = I2C_Rd(i < COUNT - 1);   /* acknowledge all but the last */
    I2C_Send_Stop();

    matches = 0;
    for (i = 0; i < COUNT; i++)
        if (readBack[i] == message[i])
            matches++;
    PORTB = matches;
    while (1)
        ;
}
