// P16C554 device definition: special-function registers, scratch registers, bit
// names and configuration words. Written by "dedavic devices import" from gputils'
// device facts; edit the importer rather than this file.

// Special-function registers
register volatile unsigned char INDF absolute 0x000;
register volatile unsigned char TMR0 absolute 0x001;
register volatile unsigned char PCL absolute 0x002;
register volatile unsigned char STATUS absolute 0x003;
register volatile unsigned char FSR absolute 0x004;
register volatile unsigned char PORTA absolute 0x005;
register volatile unsigned char PORTB absolute 0x006;
register volatile unsigned char PCLATH absolute 0x00A;
register volatile unsigned char INTCON absolute 0x00B;
// OPTION_REG, TRISA, TRISB and PCON are bank 1 addresses whose low seven bits (0x01, 0x05, 0x06,
// 0x0E) repeat bank 0 addresses, so STATUS bit RP0 decides which register an instruction reaches.
register volatile unsigned char OPTION_REG absolute 0x081;
register volatile unsigned char TRISA absolute 0x085;
register volatile unsigned char TRISB absolute 0x086;
register volatile unsigned char PCON absolute 0x08E;

// Scratch registers of the generated code
register volatile unsigned char STACK_0 absolute 0x060;
// STACK_k sits at 0x060 + k, so STACK_15 is at 0x06F, below the top of data memory.
register volatile unsigned char STACK_1 absolute 0x061;
register volatile unsigned char STACK_2 absolute 0x062;
register volatile unsigned char STACK_3 absolute 0x063;
register volatile unsigned char STACK_4 absolute 0x064;
register volatile unsigned char STACK_5 absolute 0x065;
register volatile unsigned char STACK_6 absolute 0x066;
register volatile unsigned char STACK_7 absolute 0x067;
register volatile unsigned char STACK_8 absolute 0x068;
register volatile unsigned char STACK_9 absolute 0x069;
register volatile unsigned char STACK_10 absolute 0x06A;
register volatile unsigned char STACK_11 absolute 0x06B;
register volatile unsigned char STACK_12 absolute 0x06C;
register volatile unsigned char STACK_13 absolute 0x06D;
register volatile unsigned char STACK_14 absolute 0x06E;
register volatile unsigned char STACK_15 absolute 0x06F;

// Destinations and bit numbers
const unsigned char W = 0;
const unsigned char F = 1;
// From here on each constant is a bit position within one register. The same number serves several
// registers, for example C, RA0, RB0, RBIF and PS0 are all bit 0.
const unsigned char C = 0;
const unsigned char DC = 1;
const unsigned char Z = 2;
const unsigned char RP0 = 5;
const unsigned char RP1 = 6;
const unsigned char IRP = 7;
const unsigned char NOT_PD = 3;
const unsigned char NOT_TO = 4;
const unsigned char RA0 = 0;
const unsigned char RA1 = 1;
const unsigned char RA2 = 2;
const unsigned char RA3 = 3;
const unsigned char RA4 = 4;
const unsigned char RB0 = 0;
const unsigned char RB1 = 1;
const unsigned char RB2 = 2;
const unsigned char RB3 = 3;
const unsigned char RB4 = 4;
const unsigned char RB5 = 5;
const unsigned char RB6 = 6;
const unsigned char RB7 = 7;
const unsigned char RBIF = 0;
const unsigned char INTF = 1;
const unsigned char T0IF = 2;
const unsigned char RBIE = 3;
const unsigned char INTE = 4;
const unsigned char T0IE = 5;
const unsigned char GIE = 7;
// TMR0IF and TMR0IE repeat T0IF and T0IE (bits 2 and 5), so code written with either spelling
// names the same bits.
const unsigned char TMR0IF = 2;
const unsigned char TMR0IE = 5;
const unsigned char PSA = 3;
const unsigned char T0SE = 4;
const unsigned char T0CS = 5;
const unsigned char INTEDG = 6;
const unsigned char NOT_RBPU = 7;
// PS2:PS0 form a three-bit field at bits 2..0.
const unsigned char PS0 = 0;
const unsigned char PS1 = 1;
const unsigned char PS2 = 2;
const unsigned char TRISA0 = 0;
const unsigned char TRISA1 = 1;
const unsigned char TRISA2 = 2;
const unsigned char TRISA3 = 3;
const unsigned char TRISA4 = 4;
const unsigned char TRISB0 = 0;
const unsigned char TRISB1 = 1;
const unsigned char TRISB2 = 2;
const unsigned char TRISB3 = 3;
const unsigned char TRISB4 = 4;
const unsigned char TRISB5 = 5;
const unsigned char TRISB6 = 6;
const unsigned char TRISB7 = 7;
const unsigned char NOT_POR = 1;

// Highest data address
const unsigned int MaxRam = 0x09F;

// Configuration words, each followed by its options
const unsigned int _CONFIG1 = 0x2007;
// Oscillator options are the four values of bits 1..0. Options of different fields combine with &,
// for example _HS_OSC & _WDT_OFF & _PWRTE_ON = 0x3FFE & 0x3FFB & 0x3FF7 = 0x3FF2.
const unsigned int _LP_OSC = 0x3FFC;
const unsigned int _XT_OSC = 0x3FFD;
const unsigned int _HS_OSC = 0x3FFE;
const unsigned int _RC_OSC = 0x3FFF;
const unsigned int _WDT_OFF = 0x3FFB;
const unsigned int _WDT_ON = 0x3FFF;
const unsigned int _PWRTE_ON = 0x3FF7;
const unsigned int _PWRTE_OFF = 0x3FFF;
// _CP_ON clears bits 13..8 and 5..4 at once (0x3FFF - 0x00CF = 0x3F30), not a single field.
const unsigned int _CP_ON = 0x00CF;
const unsigned int _CP_OFF = 0x3FFF;
