/* Integer multiply and divide for the PIC16 family.
   Operands arrive in STACK_0 upward (first) and STACK_4 upward (second), least significant byte
   first; the result goes to STACK_0 upward, a remainder to STACK_8 upward. STACK_12 counts,
   STACK_13 holds the bit shifted out of a partial remainder, STACK_14 the signs. Only scratch
   registers and STATUS are touched, so no bank or page selection is needed inside. */

/* unsigned char * unsigned char, 16-bit product */
void Mul_8X8_U(void)
{
  /* Shift-and-add on a 9-bit window: the carry rotated out of STACK_0 picks whether W (the
     multiplier) is added into STACK_1, and each addition's carry is rotated back into STACK_1's
     top. Each round also moves one product bit into the top of STACK_0 as the multiplicand's bits
     leave it. After 8 rounds STACK_1:STACK_0 is the product, for example 200 * 200 = 40000 =
     9C40h. */
  asm {
    CLRF	STACK_1
    MOVLW	8
    MOVWF	STACK_12
    MOVF	STACK_4, 0
    RRF	STACK_0, 1
  m8u_loop:
    BTFSC	STATUS, 0
    ADDWF	STACK_1, 1
    RRF	STACK_1, 1
    RRF	STACK_0, 1
    DECFSZ	STACK_12, 1
    GOTO	m8u_loop
  }
}

/* 16-bit product, low half */
void Mul_16X16_U(void)
{
  /* Each round shifts the multiplier in STACK_5:STACK_4 right and adds STACK_1:STACK_0 into
     STACK_8:STACK_9 when the bit shifted out is 1. The multiplicand then doubles, losing its bits
     above 16. When a carry comes in, INCFSZ folds it into the high byte, and the add is skipped
     only where it would add 0. For example 300 * 300 = 15F90h leaves 5F90h. */
  asm {
    CLRF	STACK_8
    CLRF	STACK_9
    MOVLW	16
    MOVWF	STACK_12
  m16u_loop:
    BCF	STATUS, 0
    RRF	STACK_5, 1
    RRF	STACK_4, 1
    BTFSS	STATUS, 0
    GOTO	m16u_shift
    MOVF	STACK_0, 0
    ADDWF	STACK_8, 1
    MOVF	STACK_1, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_1, 0
    ADDWF	STACK_9, 1
  m16u_shift:
    BCF	STATUS, 0
    RLF	STACK_0, 1
    RLF	STACK_1, 1
    DECFSZ	STACK_12, 1
    GOTO	m16u_loop
    MOVF	STACK_8, 0
    MOVWF	STACK_0
    MOVF	STACK_9, 0
    MOVWF	STACK_1
  }
}

/* 32-bit product, low half */
void mul_32x32_u(void)
{
  /* This is the 16-bit loop widened to four bytes. When a byte of the multiplicand is FFh and a
     carry comes in, its add is skipped and the carry stays set, so it passes on to the next byte
     of the accumulator. The multiplier in STACK_4..STACK_7 is shifted down to zero. */
  asm {
    CLRF	STACK_8
    CLRF	STACK_9
    CLRF	STACK_10
    CLRF	STACK_11
    MOVLW	32
    MOVWF	STACK_12
  m32u_loop:
    BCF	STATUS, 0
    RRF	STACK_7, 1
    RRF	STACK_6, 1
    RRF	STACK_5, 1
    RRF	STACK_4, 1
    BTFSS	STATUS, 0
    GOTO	m32u_shift
    MOVF	STACK_0, 0
    ADDWF	STACK_8, 1
    MOVF	STACK_1, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_1, 0
    ADDWF	STACK_9, 1
    MOVF	STACK_2, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_2, 0
    ADDWF	STACK_10, 1
    MOVF	STACK_3, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_3, 0
    ADDWF	STACK_11, 1
  m32u_shift:
    BCF	STATUS, 0
    RLF	STACK_0, 1
    RLF	STACK_1, 1
    RLF	STACK_2, 1
    RLF	STACK_3, 1
    DECFSZ	STACK_12, 1
    GOTO	m32u_loop
    MOVF	STACK_8, 0
    MOVWF	STACK_0
    MOVF	STACK_9, 0
    MOVWF	STACK_1
    MOVF	STACK_10, 0
    MOVWF	STACK_2
    MOVF	STACK_11, 0
    MOVWF	STACK_3
  }
}

/* signed char * signed char, 16-bit product */
void Mul_8X8_S(void)
{
  /* Bit 0 of STACK_14 flips for each negative operand, and both operands are replaced by their
     magnitudes. -128 becomes 80h, which reads as 128 unsigned. After the unsigned loop, an odd
     sign count negates the 16-bit product: both bytes are complemented and the low byte is
     incremented, with a carry into the high byte when it wraps to zero. For example, -3 * 5 gives
     15, then FFF1h. */
  asm {
    CLRF	STACK_14
    BTFSS	STACK_0, 7
    GOTO	m8s_apos
    COMF	STACK_0, 1
    INCF	STACK_0, 1
    MOVLW	1
    XORWF	STACK_14, 1
  m8s_apos:
    BTFSS	STACK_4, 7
    GOTO	m8s_bpos
    COMF	STACK_4, 1
    INCF	STACK_4, 1
    MOVLW	1
    XORWF	STACK_14, 1
  m8s_bpos:
    CLRF	STACK_1
    MOVLW	8
    MOVWF	STACK_12
    MOVF	STACK_4, 0
    RRF	STACK_0, 1
  m8s_loop:
    BTFSC	STATUS, 0
    ADDWF	STACK_1, 1
    RRF	STACK_1, 1
    RRF	STACK_0, 1
    DECFSZ	STACK_12, 1
    GOTO	m8s_loop
    BTFSS	STACK_14, 0
    GOTO	m8s_done
    COMF	STACK_0, 1
    COMF	STACK_1, 1
    INCF	STACK_0, 1
    BTFSC	STATUS, 2
    INCF	STACK_1, 1
  m8s_done:
  }
}

/* the low half of a product does not depend on the signs */
void Mul_16X16_S(void)
{
  /* The operands are used as their two's-complement bytes, unchanged, in the same loop as
     Mul_16X16_U. For example -2 * 3 is FFFEh * 3 = 2FFFAh, and its low half FFFAh is -6. */
  asm {
    CLRF	STACK_8
    CLRF	STACK_9
    MOVLW	16
    MOVWF	STACK_12
  m16s_loop:
    BCF	STATUS, 0
    RRF	STACK_5, 1
    RRF	STACK_4, 1
    BTFSS	STATUS, 0
    GOTO	m16s_shift
    MOVF	STACK_0, 0
    ADDWF	STACK_8, 1
    MOVF	STACK_1, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_1, 0
    ADDWF	STACK_9, 1
  m16s_shift:
    BCF	STATUS, 0
    RLF	STACK_0, 1
    RLF	STACK_1, 1
    DECFSZ	STACK_12, 1
    GOTO	m16s_loop
    MOVF	STACK_8, 0
    MOVWF	STACK_0
    MOVF	STACK_9, 0
    MOVWF	STACK_1
  }
}

/* the low half of a product does not depend on the signs */
void mul_32x32_s(void)
{
  /* This is the same loop as mul_32x32_u on the raw bytes. For example -1 * -1 is FFFFFFFFh
     squared, and the low 32 bits of that are 1. */
  asm {
    CLRF	STACK_8
    CLRF	STACK_9
    CLRF	STACK_10
    CLRF	STACK_11
    MOVLW	32
    MOVWF	STACK_12
  m32s_loop:
    BCF	STATUS, 0
    RRF	STACK_7, 1
    RRF	STACK_6, 1
    RRF	STACK_5, 1
    RRF	STACK_4, 1
    BTFSS	STATUS, 0
    GOTO	m32s_shift
    MOVF	STACK_0, 0
    ADDWF	STACK_8, 1
    MOVF	STACK_1, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_1, 0
    ADDWF	STACK_9, 1
    MOVF	STACK_2, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_2, 0
    ADDWF	STACK_10, 1
    MOVF	STACK_3, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_3, 0
    ADDWF	STACK_11, 1
  m32s_shift:
    BCF	STATUS, 0
    RLF	STACK_0, 1
    RLF	STACK_1, 1
    RLF	STACK_2, 1
    RLF	STACK_3, 1
    DECFSZ	STACK_12, 1
    GOTO	m32s_loop
    MOVF	STACK_8, 0
    MOVWF	STACK_0
    MOVF	STACK_9, 0
    MOVWF	STACK_1
    MOVF	STACK_10, 0
    MOVWF	STACK_2
    MOVF	STACK_11, 0
    MOVWF	STACK_3
  }
}

/* quotient in STACK_0, remainder in STACK_8 */
void Div_8X8_U(void)
{
  /* Restoring division: each round shifts the dividend's top bit into the remainder and a cleared
     bit into the quotient's bottom. STACK_13 keeps the bit pushed out of the remainder; if it is
     set, the true value is at least 256 and always exceeds the divisor. The divisor fits when
     there is no borrow or that bit is set; otherwise it is added back. For example, 200 / 7 gives
     28 remainder 4. A divisor of 0 gives FFh with the dividend as remainder. */
  asm {
    CLRF	STACK_8
    MOVLW	8
    MOVWF	STACK_12
  d8u_loop:
    BCF	STATUS, 0
    RLF	STACK_0, 1
    RLF	STACK_8, 1
    CLRF	STACK_13
    RLF	STACK_13, 1
    MOVF	STACK_4, 0
    SUBWF	STACK_8, 1
    BTFSC	STATUS, 0
    GOTO	d8u_fits
    BTFSC	STACK_13, 0
    GOTO	d8u_fits
    MOVF	STACK_4, 0
    ADDWF	STACK_8, 1
    GOTO	d8u_next
  d8u_fits:
    BSF	STACK_0, 0
  d8u_next:
    DECFSZ	STACK_12, 1
    GOTO	d8u_loop
  }
}

/* quotient in STACK_0, remainder in STACK_8 */
void Div_16X16_U(void)
{
  /* In the two-byte subtraction, a borrow from the low byte (carry clear) raises the divisor's
     high byte by one. If that wraps to zero, the subtraction is skipped and the carry stays clear,
     so the borrow holds. The add-back carries the same way. For example, 1000 / 7 gives 142
     remainder 6. A divisor of 0 gives FFFFh. */
  asm {
    CLRF	STACK_8
    CLRF	STACK_9
    MOVLW	16
    MOVWF	STACK_12
  d16u_loop:
    BCF	STATUS, 0
    RLF	STACK_0, 1
    RLF	STACK_1, 1
    RLF	STACK_8, 1
    RLF	STACK_9, 1
    CLRF	STACK_13
    RLF	STACK_13, 1
    MOVF	STACK_4, 0
    SUBWF	STACK_8, 1
    MOVF	STACK_5, 0
    BTFSS	STATUS, 0
    INCFSZ	STACK_5, 0
    SUBWF	STACK_9, 1
    BTFSC	STATUS, 0
    GOTO	d16u_fits
    BTFSC	STACK_13, 0
    GOTO	d16u_fits
    MOVF	STACK_4, 0
    ADDWF	STACK_8, 1
    MOVF	STACK_5, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_5, 0
    ADDWF	STACK_9, 1
    GOTO	d16u_next
  d16u_fits:
    BSF	STACK_0, 0
  d16u_next:
    DECFSZ	STACK_12, 1
    GOTO	d16u_loop
  }
}

/* quotient in STACK_0, remainder in STACK_8 */
void div_32x32_u(void)
{
  /* The borrow and carry chains here run across four bytes, as in the 16-bit divide. The divisor
     in STACK_4..STACK_7 is left as it came. A divisor of 0 gives FFFFFFFFh with the dividend as
     remainder. */
  asm {
    CLRF	STACK_8
    CLRF	STACK_9
    CLRF	STACK_10
    CLRF	STACK_11
    MOVLW	32
    MOVWF	STACK_12
  d32u_loop:
    BCF	STATUS, 0
    RLF	STACK_0, 1
    RLF	STACK_1, 1
    RLF	STACK_2, 1
    RLF	STACK_3, 1
    RLF	STACK_8, 1
    RLF	STACK_9, 1
    RLF	STACK_10, 1
    RLF	STACK_11, 1
    CLRF	STACK_13
    RLF	STACK_13, 1
    MOVF	STACK_4, 0
    SUBWF	STACK_8, 1
    MOVF	STACK_5, 0
    BTFSS	STATUS, 0
    INCFSZ	STACK_5, 0
    SUBWF	STACK_9, 1
    MOVF	STACK_6, 0
    BTFSS	STATUS, 0
    INCFSZ	STACK_6, 0
    SUBWF	STACK_10, 1
    MOVF	STACK_7, 0
    BTFSS	STATUS, 0
    INCFSZ	STACK_7, 0
    SUBWF	STACK_11, 1
    BTFSC	STATUS, 0
    GOTO	d32u_fits
    BTFSC	STACK_13, 0
    GOTO	d32u_fits
    MOVF	STACK_4, 0
    ADDWF	STACK_8, 1
    MOVF	STACK_5, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_5, 0
    ADDWF	STACK_9, 1
    MOVF	STACK_6, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_6, 0
    ADDWF	STACK_10, 1
    MOVF	STACK_7, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_7, 0
    ADDWF	STACK_11, 1
    GOTO	d32u_next
  d32u_fits:
    BSF	STACK_0, 0
  d32u_next:
    DECFSZ	STACK_12, 1
    GOTO	d32u_loop
  }
}

/* truncates toward zero; the remainder takes the dividend's sign */
void Div_8X8_S(void)
{
  /* A negative dividend XORs 3 into STACK_14, flipping both the quotient sign (bit 0) and the
     remainder sign (bit 1). A negative divisor flips only bit 0. The magnitudes then go through
     the unsigned loop. For example, -7 / 2 gives 3 remainder 1, which becomes -3 remainder -1; 7 /
     -2 gives -3 remainder 1. */
  asm {
    CLRF	STACK_14
    BTFSS	STACK_0, 7
    GOTO	d8s_apos
    COMF	STACK_0, 1
    INCF	STACK_0, 1
    MOVLW	3
    XORWF	STACK_14, 1
  d8s_apos:
    BTFSS	STACK_4, 7
    GOTO	d8s_bpos
    COMF	STACK_4, 1
    INCF	STACK_4, 1
    MOVLW	1
    XORWF	STACK_14, 1
  d8s_bpos:
    CLRF	STACK_8
    MOVLW	8
    MOVWF	STACK_12
  d8s_loop:
    BCF	STATUS, 0
    RLF	STACK_0, 1
    RLF	STACK_8, 1
    CLRF	STACK_13
    RLF	STACK_13, 1
    MOVF	STACK_4, 0
    SUBWF	STACK_8, 1
    BTFSC	STATUS, 0
    GOTO	d8s_fits
    BTFSC	STACK_13, 0
    GOTO	d8s_fits
    MOVF	STACK_4, 0
    ADDWF	STACK_8, 1
    GOTO	d8s_next
  d8s_fits:
    BSF	STACK_0, 0
  d8s_next:
    DECFSZ	STACK_12, 1
    GOTO	d8s_loop
    BTFSS	STACK_14, 0
    GOTO	d8s_qpos
    COMF	STACK_0, 1
    INCF	STACK_0, 1
  d8s_qpos:
    BTFSS	STACK_14, 1
    GOTO	d8s_rpos
    COMF	STACK_8, 1
    INCF	STACK_8, 1
  d8s_rpos:
  }
}

/* truncates toward zero; the remainder takes the dividend's sign */
void div_16x16_s(void)
{
  /* Each 16-bit negation complements both bytes, increments the low byte, and increments the high
     byte only when the low byte wrapped to zero. For example, -1000 / 7 gives FF72h (-142) with
     remainder FFFAh (-6). */
  asm {
    CLRF	STACK_14
    BTFSS	STACK_1, 7
    GOTO	d16s_apos
    COMF	STACK_0, 1
    COMF	STACK_1, 1
    INCF	STACK_0, 1
    BTFSC	STATUS, 2
    INCF	STACK_1, 1
    MOVLW	3
    XORWF	STACK_14, 1
  d16s_apos:
    BTFSS	STACK_5, 7
    GOTO	d16s_bpos
    COMF	STACK_4, 1
    COMF	STACK_5, 1
    INCF	STACK_4, 1
    BTFSC	STATUS, 2
    INCF	STACK_5, 1
    MOVLW	1
    XORWF	STACK_14, 1
  d16s_bpos:
    CLRF	STACK_8
    CLRF	STACK_9
    MOVLW	16
    MOVWF	STACK_12
  d16s_loop:
    BCF	STATUS, 0
    RLF	STACK_0, 1
    RLF	STACK_1, 1
    RLF	STACK_8, 1
    RLF	STACK_9, 1
    CLRF	STACK_13
    RLF	STACK_13, 1
    MOVF	STACK_4, 0
    SUBWF	STACK_8, 1
    MOVF	STACK_5, 0
    BTFSS	STATUS, 0
    INCFSZ	STACK_5, 0
    SUBWF	STACK_9, 1
    BTFSC	STATUS, 0
    GOTO	d16s_fits
    BTFSC	STACK_13, 0
    GOTO	d16s_fits
    MOVF	STACK_4, 0
    ADDWF	STACK_8, 1
    MOVF	STACK_5, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_5, 0
    ADDWF	STACK_9, 1
    GOTO	d16s_next
  d16s_fits:
    BSF	STACK_0, 0
  d16s_next:
    DECFSZ	STACK_12, 1
    GOTO	d16s_loop
    BTFSS	STACK_14, 0
    GOTO	d16s_qpos
    COMF	STACK_0, 1
    COMF	STACK_1, 1
    INCF	STACK_0, 1
    BTFSC	STATUS, 2
    INCF	STACK_1, 1
  d16s_qpos:
    BTFSS	STACK_14, 1
    GOTO	d16s_rpos
    COMF	STACK_8, 1
    COMF	STACK_9, 1
    INCF	STACK_8, 1
    BTFSC	STATUS, 2
    INCF	STACK_9, 1
  d16s_rpos:
  }
}

/* truncates toward zero; the remainder takes the dividend's sign */
void div_32x32_s(void)
{
  /* In the four-byte negation, each INCF runs only when the byte below it wrapped to zero. If an
     INCF is skipped, Z still holds the clear result from the lower byte's INCF, so every INCF
     above it is skipped too. For example, 100000 / -3 gives -33333 remainder 1. */
  asm {
    CLRF	STACK_14
    BTFSS	STACK_3, 7
    GOTO	d32s_apos
    COMF	STACK_0, 1
    COMF	STACK_1, 1
    COMF	STACK_2, 1
    COMF	STACK_3, 1
    INCF	STACK_0, 1
    BTFSC	STATUS, 2
    INCF	STACK_1, 1
    BTFSC	STATUS, 2
    INCF	STACK_2, 1
    BTFSC	STATUS, 2
    INCF	STACK_3, 1
    MOVLW	3
    XORWF	STACK_14, 1
  d32s_apos:
    BTFSS	STACK_7, 7
    GOTO	d32s_bpos
    COMF	STACK_4, 1
    COMF	STACK_5, 1
    COMF	STACK_6, 1
    COMF	STACK_7, 1
    INCF	STACK_4, 1
    BTFSC	STATUS, 2
    INCF	STACK_5, 1
    BTFSC	STATUS, 2
    INCF	STACK_6, 1
    BTFSC	STATUS, 2
    INCF	STACK_7, 1
    MOVLW	1
    XORWF	STACK_14, 1
  d32s_bpos:
    CLRF	STACK_8
    CLRF	STACK_9
    CLRF	STACK_10
    CLRF	STACK_11
    MOVLW	32
    MOVWF	STACK_12
  d32s_loop:
    BCF	STATUS, 0
    RLF	STACK_0, 1
    RLF	STACK_1, 1
    RLF	STACK_2, 1
    RLF	STACK_3, 1
    RLF	STACK_8, 1
    RLF	STACK_9, 1
    RLF	STACK_10, 1
    RLF	STACK_11, 1
    CLRF	STACK_13
    RLF	STACK_13, 1
    MOVF	STACK_4, 0
    SUBWF	STACK_8, 1
    MOVF	STACK_5, 0
    BTFSS	STATUS, 0
    INCFSZ	STACK_5, 0
    SUBWF	STACK_9, 1
    MOVF	STACK_6, 0
    BTFSS	STATUS, 0
    INCFSZ	STACK_6, 0
    SUBWF	STACK_10, 1
    MOVF	STACK_7, 0
    BTFSS	STATUS, 0
    INCFSZ	STACK_7, 0
    SUBWF	STACK_11, 1
    BTFSC	STATUS, 0
    GOTO	d32s_fits
    BTFSC	STACK_13, 0
    GOTO	d32s_fits
    MOVF	STACK_4, 0
    ADDWF	STACK_8, 1
    MOVF	STACK_5, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_5, 0
    ADDWF	STACK_9, 1
    MOVF	STACK_6, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_6, 0
    ADDWF	STACK_10, 1
    MOVF	STACK_7, 0
    BTFSC	STATUS, 0
    INCFSZ	STACK_7, 0
    ADDWF	STACK_11, 1
    GOTO	d32s_next
  d32s_fits:
    BSF	STACK_0, 0
  d32s_next:
    DECFSZ	STACK_12, 1
    GOTO	d32s_loop
    BTFSS	STACK_14, 0
    GOTO	d32s_qpos
    COMF	STACK_0, 1
    COMF	STACK_1, 1
    COMF	STACK_2, 1
    COMF	STACK_3, 1
    INCF	STACK_0, 1
    BTFSC	STATUS, 2
    INCF	STACK_1, 1
    BTFSC	STATUS, 2
    INCF	STACK_2, 1
    BTFSC	STATUS, 2
    INCF	STACK_3, 1
  d32s_qpos:
    BTFSS	STACK_14, 1
    GOTO	d32s_rpos
    COMF	STACK_8, 1
    COMF	STACK_9, 1
    COMF	STACK_10, 1
    COMF	STACK_11, 1
    INCF	STACK_8, 1
    BTFSC	STATUS, 2
    INCF	STACK_9, 1
    BTFSC	STATUS, 2
    INCF	STACK_10, 1
    BTFSC	STATUS, 2
    INCF	STACK_11, 1
  d32s_rpos:
  }
}
