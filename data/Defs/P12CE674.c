// P12CE674 device definition: special-function registers, scratch registers, bit
// names and configuration words. Written by "dedavic devices import" from gputils'
// device facts; edit the importer rather than this file.

// Special-function registers
register volatile unsigned char INDF absolute 0x000;
register volatile unsigned char TMR0 absolute 0x001;
register volatile unsigned char PCL absolute 0x002;
register volatile unsigned char STATUS absolute 0x003;
register volatile unsigned char FSR absolute 0x004;
register volatile unsigned char GPIO absolute 0x005;
register volatile unsigned char PCLATH absolute 0x00A;
register volatile unsigned char INTCON absolute 0x00B;
register volatile unsigned char PIR1 absolute 0x00C;
register volatile unsigned char ADRES absolute 0x01E;
register volatile unsigned char ADCON0 absolute 0x01F;
// Addresses from 0x080 up are in bank 1. An instruction holds only the low seven bits, so 0x081
// gives 0x01, the same as TMR0. STATUS bit RP0 must therefore be set before OPTION_REG, TRISIO,
// PIE1, PCON, OSCCAL or ADCON1 is touched, and cleared again to reach bank 0.
register volatile unsigned char OPTION_REG absolute 0x081;
register volatile unsigned char TRISIO absolute 0x085;
register volatile unsigned char PIE1 absolute 0x08C;
register volatile unsigned char PCON absolute 0x08E;
register volatile unsigned char OSCCAL absolute 0x08F;
register volatile unsigned char ADCON1 absolute 0x09F;

// Scratch registers of the generated code
register volatile unsigned char STACK_0 absolute 0x070;
// The sixteen scratch bytes are consecutive, so STACK_k sits at 0x070 + k; for example, STACK_10
// is at 0x07A.
register volatile unsigned char STACK_1 absolute 0x071;
register volatile unsigned char STACK_2 absolute 0x072;
register volatile unsigned char STACK_3 absolute 0x073;
register volatile unsigned char STACK_4 absolute 0x074;
register volatile unsigned char STACK_5 absolute 0x075;
register volatile unsigned char STACK_6 absolute 0x076;
register volatile unsigned char STACK_7 absolute 0x077;
register volatile unsigned char STACK_8 absolute 0x078;
register volatile unsigned char STACK_9 absolute 0x079;
register volatile unsigned char STACK_10 absolute 0x07A;
register volatile unsigned char STACK_11 absolute 0x07B;
register volatile unsigned char STACK_12 absolute 0x07C;
register volatile unsigned char STACK_13 absolute 0x07D;
register volatile unsigned char STACK_14 absolute 0x07E;
register volatile unsigned char STACK_15 absolute 0x07F;

// Destinations and bit numbers
const unsigned char W = 0;
// W and F are the destination operand of byte instructions: 0 leaves the result in W, and 1 writes
// it back to the register.
const unsigned char F = 1;
// From here on each constant is a bit position 0..7 within one register. The same number recurs
// for different registers (C, GP0, GPIF, ADON and PS0 are all bit 0), so the register comes from
// context.
const unsigned char C = 0;
const unsigned char DC = 1;
const unsigned char Z = 2;
const unsigned char RP0 = 5;
const unsigned char RP1 = 6;
const unsigned char IRP = 7;
const unsigned char NOT_PD = 3;
const unsigned char NOT_TO = 4;
const unsigned char GP0 = 0;
const unsigned char GP1 = 1;
const unsigned char GP2 = 2;
const unsigned char GP3 = 3;
const unsigned char GP4 = 4;
const unsigned char GP5 = 5;
const unsigned char SDA = 6;
const unsigned char SCL = 7;
const unsigned char GPIF = 0;
const unsigned char INTF = 1;
const unsigned char T0IF = 2;
const unsigned char GPIE = 3;
const unsigned char INTE = 4;
const unsigned char T0IE = 5;
const unsigned char PEIE = 6;
const unsigned char GIE = 7;
const unsigned char ADIF = 6;
const unsigned char ADON = 0;
// GO_NOT_DONE, GO_DONE, NOT_DONE and GO all name bit 2, so any of them may be used. CHS1:CHS0 form
// a two-bit field at bits 4..3, so channel k is written as k << 3, and ADCS1:ADCS0 form the field
// at bits 7..6.
const unsigned char GO_NOT_DONE = 2;
const unsigned char GO_DONE = 2;
const unsigned char CHS0 = 3;
const unsigned char CHS1 = 4;
const unsigned char ADCS0 = 6;
const unsigned char ADCS1 = 7;
const unsigned char NOT_DONE = 2;
const unsigned char GO = 2;
const unsigned char PSA = 3;
const unsigned char T0SE = 4;
const unsigned char T0CS = 5;
const unsigned char INTEDG = 6;
const unsigned char NOT_GPPU = 7;
// PS2:PS0 form a three-bit field at bits 2..0, so a prescaler value p goes in as the register's
// low three bits.
const unsigned char PS0 = 0;
const unsigned char PS1 = 1;
const unsigned char PS2 = 2;
const unsigned char TRIS0 = 0;
const unsigned char TRIS1 = 1;
const unsigned char TRIS2 = 2;
const unsigned char TRIS3 = 3;
const unsigned char TRIS4 = 4;
const unsigned char TRIS5 = 5;
const unsigned char ADIE = 6;
const unsigned char NOT_POR = 1;
const unsigned char CALSLW = 2;
const unsigned char CALFST = 3;
const unsigned char CAL0 = 4;
const unsigned char CAL1 = 5;
const unsigned char CAL2 = 6;
const unsigned char CAL3 = 7;
const unsigned char PCFG0 = 0;
const unsigned char PCFG1 = 1;
const unsigned char PCFG2 = 2;

// Highest data address
const unsigned int MaxRam = 0x0FF;

// Configuration words, each followed by its options
const unsigned int _CONFIG = 0x2007;
// Each option has every bit set except those of its own field, so options of different fields are
// combined with & into the word at _CONFIG. For example, _XT_OSC & _WDT_OFF = 0x3FF9 & 0x3FF7 =
// 0x3FF1. A value of 0x3FFF leaves its field as the other options set it.
const unsigned int _LP_OSC = 0x3FF8;
const unsigned int _XT_OSC = 0x3FF9;
const unsigned int _HS_OSC = 0x3FFA;
const unsigned int _INTRC_OSC_NOCLKOUT = 0x3FFC;
const unsigned int _INTRC_OSC_CLKOUT = 0x3FFD;
const unsigned int _EXTRC_OSC_NOCLKOUT = 0x3FFE;
const unsigned int _EXTRC_OSC_CLKOUT = 0x3FFF;
const unsigned int _WDT_OFF = 0x3FF7;
const unsigned int _WDT_ON = 0x3FFF;
const unsigned int _PWRTE_ON = 0x3FEF;
const unsigned int _PWRTE_OFF = 0x3FFF;
const unsigned int _MCLRE_OFF = 0x3F7F;
const unsigned int _MCLRE_ON = 0x3FFF;
// The code-protection options clear several separate groups of bits rather than one contiguous
// field, yet they still combine with & like the rest.
const unsigned int _CP_ALL = 0x009F;
const unsigned int _CP_75 = 0x15BF;
const unsigned int _CP_50 = 0x2ADF;
const unsigned int _CP_OFF = 0x3FFF;
