/* Floating point for the PIC18 family, in the device format: byte 3 the biased exponent
   (0 means zero), byte 2 the sign (bit 7) and the top mantissa bits, bytes 1 and 0 the rest.
   Operands arrive in STACK_0 upward and STACK_4 upward, the result goes to STACK_0 upward.
   Results are rounded to nearest even; results too small for the format become zero, results
   too large the largest magnitude. Add, subtract and the comparisons are not call barriers for
   the optimizer, so they keep to STACK_0..STACK_7 and the three bytes below. */

unsigned char __fpg;  /* guard bits of the aligned operand */
/* Set from a's sign before the operands are ordered. When the magnitudes are subtracted and b's is
   the larger, the swap flips bit 7, so the result takes the sign of the larger operand. Example: 1
   + (-3): the signs differ, so bit 0 is set; |b| > |a| swaps them and sets bit 7, and 3 - 1 = 2 is
   packed as -2. The assembly refers to it as ___fps. */
unsigned char __fps;  /* bit 7: sign of the result; bit 0: the magnitudes are subtracted */
/* Holds a's exponent minus b's once a has the larger magnitude, so it is never negative; the shift
   loop counts it down to zero. At 26 or more, b's bits could reach only the low bits of the guard
   byte, so b's mantissa is cleared and a single sticky 1 stands for it. Example: exponents 130 and
   127 give 3, which is three right shifts of b. */
unsigned char __fpc;  /* alignment count */

/* a + b, rounded to nearest even; touches only STACK_0 to STACK_7 */
void add_32x32_fp(void)
{
  /* A zero exponent marks zero: a zero b leaves a as it is, and a zero a copies b. Otherwise both
     hidden bits are set over the signs, and a three-XOR swap moves the larger magnitude to
     STACK_0..3. Then b is shifted right by the exponent gap into the guard byte, whose bit 0 keeps
     any bit shifted out. A carry out of the sum shifts right once and raises the exponent.
     Example: 1.5 + 0.25: the gap is 2, 0xC00000 + 0x200000 = 0xE00000, exponent 127, which is
     1.75. */
  asm {
    MOVF	STACK_7, 0
    BTFSC	STATUS, 2
    GOTO	fadd_done
    MOVF	STACK_3, 0
    BTFSS	STATUS, 2
    GOTO	fadd_both
    MOVF	STACK_4, 0
    MOVWF	STACK_0
    MOVF	STACK_5, 0
    MOVWF	STACK_1
    MOVF	STACK_6, 0
    MOVWF	STACK_2
    MOVF	STACK_7, 0
    MOVWF	STACK_3
    GOTO	fadd_done
  fadd_both:
    CLRF	___fps
    BTFSC	STACK_2, 7
    BSF	___fps, 7
    MOVF	STACK_2, 0
    XORWF	STACK_6, 0
    ANDLW	128
    BTFSS	STATUS, 2
    BSF	___fps, 0
    BSF	STACK_2, 7
    BSF	STACK_6, 7
    MOVF	STACK_7, 0
    SUBWF	STACK_3, 0
    BTFSS	STATUS, 2
    GOTO	fadd_cmp
    MOVF	STACK_6, 0
    SUBWF	STACK_2, 0
    BTFSS	STATUS, 2
    GOTO	fadd_cmp
    MOVF	STACK_5, 0
    SUBWF	STACK_1, 0
    BTFSS	STATUS, 2
    GOTO	fadd_cmp
    MOVF	STACK_4, 0
    SUBWF	STACK_0, 0
  fadd_cmp:
    BTFSC	STATUS, 0
    GOTO	fadd_ordered
    MOVF	STACK_0, 0
    XORWF	STACK_4, 0
    XORWF	STACK_0, 1
    XORWF	STACK_4, 1
    MOVF	STACK_1, 0
    XORWF	STACK_5, 0
    XORWF	STACK_1, 1
    XORWF	STACK_5, 1
    MOVF	STACK_2, 0
    XORWF	STACK_6, 0
    XORWF	STACK_2, 1
    XORWF	STACK_6, 1
    MOVF	STACK_3, 0
    XORWF	STACK_7, 0
    XORWF	STACK_3, 1
    XORWF	STACK_7, 1
    BTFSS	___fps, 0
    GOTO	fadd_ordered
    MOVLW	128
    XORWF	___fps, 1
  fadd_ordered:
    CLRF	___fpg
    MOVF	STACK_7, 0
    SUBWF	STACK_3, 0
    MOVWF	___fpc
    MOVLW	26
    SUBWF	___fpc, 0
    BTFSS	STATUS, 0
    GOTO	fadd_shift
    CLRF	STACK_4
    CLRF	STACK_5
    CLRF	STACK_6
    INCF	___fpg, 1
    GOTO	fadd_aligned
  fadd_shift:
    MOVF	___fpc, 1
    BTFSC	STATUS, 2
    GOTO	fadd_aligned
  fadd_shloop:
    BCF	STATUS, 0
    RRCF	STACK_6, 1
    RRCF	STACK_5, 1
    RRCF	STACK_4, 1
    RRCF	___fpg, 1
    BTFSC	STATUS, 0
    BSF	___fpg, 0
    DECFSZ	___fpc, 1
    GOTO	fadd_shloop
  fadd_aligned:
    BTFSC	___fps, 0
    GOTO	fadd_minus
    MOVF	STACK_4, 0
    ADDWF	STACK_0, 1
    MOVF	STACK_5, 0
    ADDWFC	STACK_1, 1
    MOVF	STACK_6, 0
    ADDWFC	STACK_2, 1
    BTFSS	STATUS, 0
    GOTO	fadd_round
    RRCF	STACK_2, 1
    RRCF	STACK_1, 1
    RRCF	STACK_0, 1
    RRCF	___fpg, 1
    BTFSC	STATUS, 0
    BSF	___fpg, 0
    INCF	STACK_3, 1
    BTFSC	STATUS, 2
    GOTO	fadd_over
    GOTO	fadd_round
  fadd_minus:
    MOVF	___fpg, 0
    SUBLW	0
    MOVWF	___fpg
    MOVF	STACK_4, 0
    SUBWFB	STACK_0, 1
    MOVF	STACK_5, 0
    SUBWFB	STACK_1, 1
    MOVF	STACK_6, 0
    SUBWFB	STACK_2, 1
    MOVF	STACK_0, 0
    IORWF	STACK_1, 0
    IORWF	STACK_2, 0
    IORWF	___fpg, 0
    BTFSC	STATUS, 2
    GOTO	fadd_zero
  fadd_norm:
    BTFSC	STACK_2, 7
    GOTO	fadd_round
    BCF	STATUS, 0
    RLCF	___fpg, 1
    RLCF	STACK_0, 1
    RLCF	STACK_1, 1
    RLCF	STACK_2, 1
    DECFSZ	STACK_3, 1
    GOTO	fadd_norm
    GOTO	fadd_zero
  fadd_round:
    BTFSS	___fpg, 7
    GOTO	fadd_pack
    MOVF	___fpg, 0
    ANDLW	127
    BTFSS	STATUS, 2
    GOTO	fadd_up
    BTFSS	STACK_0, 0
    GOTO	fadd_pack
  fadd_up:
    INCF	STACK_0, 1
    BTFSC	STATUS, 2
    INCF	STACK_1, 1
    BTFSC	STATUS, 2
    INCF	STACK_2, 1
    BTFSS	STATUS, 2
    GOTO	fadd_pack
    BSF	STACK_2, 7
    INCF	STACK_3, 1
    BTFSC	STATUS, 2
    GOTO	fadd_over
  fadd_pack:
    BCF	STACK_2, 7
    BTFSC	___fps, 7
    BSF	STACK_2, 7
    GOTO	fadd_done
  fadd_over:
    MOVLW	255
    MOVWF	STACK_3
    MOVWF	STACK_2
    MOVWF	STACK_1
    MOVWF	STACK_0
    GOTO	fadd_pack
  fadd_zero:
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    CLRF	STACK_3
  fadd_done:
  }
}

/* a - b: a + (-b); touches only STACK_0 to STACK_7 */
void sub_32x32_fp(void)
{
  /* Flipping bit 7 of STACK_6 first turns b into -b, and the later steps match the addition, so a
     zero a yields -b. When the magnitudes are subtracted, SUBLW 0 negates the guard byte and its
     borrow takes one from the low mantissa byte, so the difference stays exact. The result is
     shifted left until bit 23 is set, and reaching exponent 0 gives zero. Rounding adds one when
     guard bit 7 is set and either its other bits or the low mantissa bit are one. Example: 1.0 -
     0.75: gap 1, 0x800000 - 0x600000 = 0x200000, two left shifts, exponent 125, which is 0.25. */
  asm {
    MOVLW	128
    XORWF	STACK_6, 1
    MOVF	STACK_7, 0
    BTFSC	STATUS, 2
    GOTO	fsub_done
    MOVF	STACK_3, 0
    BTFSS	STATUS, 2
    GOTO	fsub_both
    MOVF	STACK_4, 0
    MOVWF	STACK_0
    MOVF	STACK_5, 0
    MOVWF	STACK_1
    MOVF	STACK_6, 0
    MOVWF	STACK_2
    MOVF	STACK_7, 0
    MOVWF	STACK_3
    GOTO	fsub_done
  fsub_both:
    CLRF	___fps
    BTFSC	STACK_2, 7
    BSF	___fps, 7
    MOVF	STACK_2, 0
    XORWF	STACK_6, 0
    ANDLW	128
    BTFSS	STATUS, 2
    BSF	___fps, 0
    BSF	STACK_2, 7
    BSF	STACK_6, 7
    MOVF	STACK_7, 0
    SUBWF	STACK_3, 0
    BTFSS	STATUS, 2
    GOTO	fsub_cmp
    MOVF	STACK_6, 0
    SUBWF	STACK_2, 0
    BTFSS	STATUS, 2
    GOTO	fsub_cmp
    MOVF	STACK_5, 0
    SUBWF	STACK_1, 0
    BTFSS	STATUS, 2
    GOTO	fsub_cmp
    MOVF	STACK_4, 0
    SUBWF	STACK_0, 0
  fsub_cmp:
    BTFSC	STATUS, 0
    GOTO	fsub_ordered
    MOVF	STACK_0, 0
    XORWF	STACK_4, 0
    XORWF	STACK_0, 1
    XORWF	STACK_4, 1
    MOVF	STACK_1, 0
    XORWF	STACK_5, 0
    XORWF	STACK_1, 1
    XORWF	STACK_5, 1
    MOVF	STACK_2, 0
    XORWF	STACK_6, 0
    XORWF	STACK_2, 1
    XORWF	STACK_6, 1
    MOVF	STACK_3, 0
    XORWF	STACK_7, 0
    XORWF	STACK_3, 1
    XORWF	STACK_7, 1
    BTFSS	___fps, 0
    GOTO	fsub_ordered
    MOVLW	128
    XORWF	___fps, 1
  fsub_ordered:
    CLRF	___fpg
    MOVF	STACK_7, 0
    SUBWF	STACK_3, 0
    MOVWF	___fpc
    MOVLW	26
    SUBWF	___fpc, 0
    BTFSS	STATUS, 0
    GOTO	fsub_shift
    CLRF	STACK_4
    CLRF	STACK_5
    CLRF	STACK_6
    INCF	___fpg, 1
    GOTO	fsub_aligned
  fsub_shift:
    MOVF	___fpc, 1
    BTFSC	STATUS, 2
    GOTO	fsub_aligned
  fsub_shloop:
    BCF	STATUS, 0
    RRCF	STACK_6, 1
    RRCF	STACK_5, 1
    RRCF	STACK_4, 1
    RRCF	___fpg, 1
    BTFSC	STATUS, 0
    BSF	___fpg, 0
    DECFSZ	___fpc, 1
    GOTO	fsub_shloop
  fsub_aligned:
    BTFSC	___fps, 0
    GOTO	fsub_minus
    MOVF	STACK_4, 0
    ADDWF	STACK_0, 1
    MOVF	STACK_5, 0
    ADDWFC	STACK_1, 1
    MOVF	STACK_6, 0
    ADDWFC	STACK_2, 1
    BTFSS	STATUS, 0
    GOTO	fsub_round
    RRCF	STACK_2, 1
    RRCF	STACK_1, 1
    RRCF	STACK_0, 1
    RRCF	___fpg, 1
    BTFSC	STATUS, 0
    BSF	___fpg, 0
    INCF	STACK_3, 1
    BTFSC	STATUS, 2
    GOTO	fsub_over
    GOTO	fsub_round
  fsub_minus:
    MOVF	___fpg, 0
    SUBLW	0
    MOVWF	___fpg
    MOVF	STACK_4, 0
    SUBWFB	STACK_0, 1
    MOVF	STACK_5, 0
    SUBWFB	STACK_1, 1
    MOVF	STACK_6, 0
    SUBWFB	STACK_2, 1
    MOVF	STACK_0, 0
    IORWF	STACK_1, 0
    IORWF	STACK_2, 0
    IORWF	___fpg, 0
    BTFSC	STATUS, 2
    GOTO	fsub_zero
  fsub_norm:
    BTFSC	STACK_2, 7
    GOTO	fsub_round
    BCF	STATUS, 0
    RLCF	___fpg, 1
    RLCF	STACK_0, 1
    RLCF	STACK_1, 1
    RLCF	STACK_2, 1
    DECFSZ	STACK_3, 1
    GOTO	fsub_norm
    GOTO	fsub_zero
  fsub_round:
    BTFSS	___fpg, 7
    GOTO	fsub_pack
    MOVF	___fpg, 0
    ANDLW	127
    BTFSS	STATUS, 2
    GOTO	fsub_up
    BTFSS	STACK_0, 0
    GOTO	fsub_pack
  fsub_up:
    INCF	STACK_0, 1
    BTFSC	STATUS, 2
    INCF	STACK_1, 1
    BTFSC	STATUS, 2
    INCF	STACK_2, 1
    BTFSS	STATUS, 2
    GOTO	fsub_pack
    BSF	STACK_2, 7
    INCF	STACK_3, 1
    BTFSC	STATUS, 2
    GOTO	fsub_over
  fsub_pack:
    BCF	STACK_2, 7
    BTFSC	___fps, 7
    BSF	STACK_2, 7
    GOTO	fsub_done
  fsub_over:
    MOVLW	255
    MOVWF	STACK_3
    MOVWF	STACK_2
    MOVWF	STACK_1
    MOVWF	STACK_0
    GOTO	fsub_pack
  fsub_zero:
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    CLRF	STACK_3
  fsub_done:
  }
}

/* a * b, rounded to nearest even. The 48-bit product of the mantissas comes from the nine byte
   products of the hardware multiplier, the columns of b's top byte first, so that each byte of
   b is free for a column of the product once it is used: STACK_10:9:8:6:5:4 at the end. */
void mul_32x32_fp(void)
{
  /* Either exponent 0 gives zero. STACK_14 takes the XOR of the two byte 2 values for the sign,
     and STACK_13:12 holds the exponent sum less 127 as a signed 16-bit value. The three MOVFF put
     the low three product bytes in order, so one rotate chain covers all six. Mantissas in [2^23,
     2^24) give a product in [2^46, 2^48). If bit 47 is set the exponent rises; otherwise the
     product is shifted left once. STACK_6 is then the round byte. A negative exponent or a zero
     low exponent byte gives zero, and a nonzero high byte gives the largest magnitude. Example: 2
     * 3: 256 - 127 = 129, and 0x600000000000 doubled is 0xC00000000000, which is 6.0. */
  asm {
    MOVF	STACK_3, 0
    BTFSC	STATUS, 2
    GOTO	fmul_zero
    MOVF	STACK_7, 0
    BTFSC	STATUS, 2
    GOTO	fmul_zero
    MOVF	STACK_2, 0
    XORWF	STACK_6, 0
    MOVWF	STACK_14
    CLRF	STACK_13
    MOVF	STACK_3, 0
    ADDWF	STACK_7, 0
    MOVWF	STACK_12
    BTFSC	STATUS, 0
    INCF	STACK_13, 1
    MOVLW	127
    SUBWF	STACK_12, 1
    BTFSS	STATUS, 0
    DECF	STACK_13, 1
    BSF	STACK_2, 7
    BSF	STACK_6, 7
    CLRF	STACK_7
    CLRF	STACK_8
    CLRF	STACK_9
    CLRF	STACK_10
    CLRF	STACK_11
    MOVF	STACK_0, 0
    MULWF	STACK_6
    MOVF	PRODL, 0
    ADDWF	STACK_7, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_8, 1
    MOVLW	0
    ADDWFC	STACK_9, 1
    ADDWFC	STACK_10, 1
    MOVF	STACK_1, 0
    MULWF	STACK_6
    MOVF	PRODL, 0
    ADDWF	STACK_8, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_9, 1
    MOVLW	0
    ADDWFC	STACK_10, 1
    MOVF	STACK_2, 0
    MULWF	STACK_6
    MOVF	PRODL, 0
    ADDWF	STACK_9, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_10, 1
    CLRF	STACK_6
    MOVF	STACK_0, 0
    MULWF	STACK_5
    MOVF	PRODL, 0
    ADDWF	STACK_11, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_7, 1
    MOVLW	0
    ADDWFC	STACK_8, 1
    ADDWFC	STACK_9, 1
    ADDWFC	STACK_10, 1
    MOVF	STACK_1, 0
    MULWF	STACK_5
    MOVF	PRODL, 0
    ADDWF	STACK_7, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_8, 1
    MOVLW	0
    ADDWFC	STACK_9, 1
    ADDWFC	STACK_10, 1
    MOVF	STACK_2, 0
    MULWF	STACK_5
    MOVF	PRODL, 0
    ADDWF	STACK_8, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_9, 1
    MOVLW	0
    ADDWFC	STACK_10, 1
    MOVF	STACK_0, 0
    MULWF	STACK_4
    MOVF	PRODL, 0
    ADDWF	STACK_6, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_11, 1
    MOVLW	0
    ADDWFC	STACK_7, 1
    ADDWFC	STACK_8, 1
    ADDWFC	STACK_9, 1
    ADDWFC	STACK_10, 1
    MOVF	STACK_1, 0
    MULWF	STACK_4
    MOVF	PRODL, 0
    ADDWF	STACK_11, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_7, 1
    MOVLW	0
    ADDWFC	STACK_8, 1
    ADDWFC	STACK_9, 1
    ADDWFC	STACK_10, 1
    MOVF	STACK_2, 0
    MULWF	STACK_4
    MOVF	PRODL, 0
    ADDWF	STACK_7, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_8, 1
    MOVLW	0
    ADDWFC	STACK_9, 1
    ADDWFC	STACK_10, 1
    MOVFF	STACK_6, STACK_4
    MOVFF	STACK_11, STACK_5
    MOVFF	STACK_7, STACK_6
    BTFSC	STACK_10, 7
    GOTO	fmul_high
    BCF	STATUS, 0
    RLCF	STACK_4, 1
    RLCF	STACK_5, 1
    RLCF	STACK_6, 1
    RLCF	STACK_8, 1
    RLCF	STACK_9, 1
    RLCF	STACK_10, 1
    GOTO	fmul_normed
  fmul_high:
    INCF	STACK_12, 1
    BTFSC	STATUS, 2
    INCF	STACK_13, 1
  fmul_normed:
    BTFSS	STACK_6, 7
    GOTO	fmul_rounded
    MOVF	STACK_6, 0
    ANDLW	127
    IORWF	STACK_5, 0
    IORWF	STACK_4, 0
    BTFSS	STATUS, 2
    GOTO	fmul_up
    BTFSS	STACK_8, 0
    GOTO	fmul_rounded
  fmul_up:
    INCF	STACK_8, 1
    BTFSC	STATUS, 2
    INCF	STACK_9, 1
    BTFSC	STATUS, 2
    INCF	STACK_10, 1
    BTFSS	STATUS, 2
    GOTO	fmul_rounded
    BSF	STACK_10, 7
    INCF	STACK_12, 1
    BTFSC	STATUS, 2
    INCF	STACK_13, 1
  fmul_rounded:
    BTFSC	STACK_13, 7
    GOTO	fmul_zero
    MOVF	STACK_13, 0
    BTFSS	STATUS, 2
    GOTO	fmul_over
    MOVF	STACK_12, 0
    BTFSC	STATUS, 2
    GOTO	fmul_zero
    MOVF	STACK_8, 0
    MOVWF	STACK_0
    MOVF	STACK_9, 0
    MOVWF	STACK_1
    MOVF	STACK_10, 0
    ANDLW	127
    BTFSC	STACK_14, 7
    IORLW	128
    MOVWF	STACK_2
    MOVF	STACK_12, 0
    MOVWF	STACK_3
    GOTO	fmul_done
  fmul_over:
    MOVLW	255
    MOVWF	STACK_3
    MOVWF	STACK_1
    MOVWF	STACK_0
    MOVLW	127
    BTFSC	STACK_14, 7
    IORLW	128
    MOVWF	STACK_2
    GOTO	fmul_done
  fmul_zero:
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    CLRF	STACK_3
  fmul_done:
  }
}

/* a / b, rounded to nearest even; division by zero gives the largest magnitude */
void div_32x32_fp(void)
{
  /* A zero a gives zero, and a zero b gives the largest magnitude with the XOR sign. The exponent
     a - b + 127 is a signed 16-bit value in STACK_7:13. Each of the 26 steps subtracts b's
     mantissa from the remainder. It keeps the difference when there is no borrow or when STACK_3
     bit 0 held a bit shifted out, and rotates the quotient bit into STACK_11..8. If the top
     quotient bit is 0, the quotient is shifted left once and the exponent lowered. STACK_12 keeps
     the two bits shifted off, with bit 0 also set by a nonzero remainder. Example: 1 / 2: exponent
     126, quotient 2^25, mantissa 0x800000, which is 0.5. */
  asm {
    MOVF	STACK_2, 0
    XORWF	STACK_6, 0
    MOVWF	STACK_14
    MOVF	STACK_3, 0
    BTFSC	STATUS, 2
    GOTO	fdiv_zero
    MOVF	STACK_7, 0
    BTFSC	STATUS, 2
    GOTO	fdiv_over
    MOVF	STACK_7, 0
    SUBWF	STACK_3, 0
    MOVWF	STACK_13
    CLRF	STACK_7
    BTFSS	STATUS, 0
    DECF	STACK_7, 1
    MOVLW	127
    ADDWF	STACK_13, 1
    BTFSC	STATUS, 0
    INCF	STACK_7, 1
    CLRF	STACK_3
    BSF	STACK_2, 7
    BSF	STACK_6, 7
    CLRF	STACK_8
    CLRF	STACK_9
    CLRF	STACK_10
    CLRF	STACK_11
    MOVLW	26
    MOVWF	STACK_12
  fdiv_loop:
    MOVF	STACK_4, 0
    SUBWF	STACK_0, 1
    MOVF	STACK_5, 0
    SUBWFB	STACK_1, 1
    MOVF	STACK_6, 0
    SUBWFB	STACK_2, 1
    BTFSC	STATUS, 0
    GOTO	fdiv_fits
    BTFSC	STACK_3, 0
    GOTO	fdiv_fits
    MOVF	STACK_4, 0
    ADDWF	STACK_0, 1
    MOVF	STACK_5, 0
    ADDWFC	STACK_1, 1
    MOVF	STACK_6, 0
    ADDWFC	STACK_2, 1
    BCF	STATUS, 0
    GOTO	fdiv_bit
  fdiv_fits:
    CLRF	STACK_3
    BSF	STATUS, 0
  fdiv_bit:
    RLCF	STACK_8, 1
    RLCF	STACK_9, 1
    RLCF	STACK_10, 1
    RLCF	STACK_11, 1
    BCF	STATUS, 0
    RLCF	STACK_0, 1
    RLCF	STACK_1, 1
    RLCF	STACK_2, 1
    RLCF	STACK_3, 1
    DECFSZ	STACK_12, 1
    GOTO	fdiv_loop
    BTFSC	STACK_11, 1
    GOTO	fdiv_normed
    BCF	STATUS, 0
    RLCF	STACK_8, 1
    RLCF	STACK_9, 1
    RLCF	STACK_10, 1
    RLCF	STACK_11, 1
    MOVF	STACK_13, 1
    BTFSC	STATUS, 2
    DECF	STACK_7, 1
    DECF	STACK_13, 1
  fdiv_normed:
    MOVF	STACK_8, 0
    MOVWF	STACK_12
    MOVF	STACK_0, 0
    IORWF	STACK_1, 0
    IORWF	STACK_2, 0
    IORWF	STACK_3, 0
    BTFSS	STATUS, 2
    BSF	STACK_12, 0
    BCF	STATUS, 0
    RRCF	STACK_11, 1
    RRCF	STACK_10, 1
    RRCF	STACK_9, 1
    RRCF	STACK_8, 1
    BCF	STATUS, 0
    RRCF	STACK_11, 1
    RRCF	STACK_10, 1
    RRCF	STACK_9, 1
    RRCF	STACK_8, 1
    BTFSS	STACK_12, 1
    GOTO	fdiv_rounded
    MOVF	STACK_12, 0
    ANDLW	1
    BTFSS	STATUS, 2
    GOTO	fdiv_up
    BTFSS	STACK_8, 0
    GOTO	fdiv_rounded
  fdiv_up:
    INCF	STACK_8, 1
    BTFSC	STATUS, 2
    INCF	STACK_9, 1
    BTFSC	STATUS, 2
    INCF	STACK_10, 1
    BTFSS	STATUS, 2
    GOTO	fdiv_rounded
    BSF	STACK_10, 7
    INCF	STACK_13, 1
    BTFSC	STATUS, 2
    INCF	STACK_7, 1
  fdiv_rounded:
    BTFSC	STACK_7, 7
    GOTO	fdiv_zero
    MOVF	STACK_7, 0
    BTFSS	STATUS, 2
    GOTO	fdiv_over
    MOVF	STACK_13, 0
    BTFSC	STATUS, 2
    GOTO	fdiv_zero
    MOVF	STACK_8, 0
    MOVWF	STACK_0
    MOVF	STACK_9, 0
    MOVWF	STACK_1
    MOVF	STACK_10, 0
    ANDLW	127
    BTFSC	STACK_14, 7
    IORLW	128
    MOVWF	STACK_2
    MOVF	STACK_13, 0
    MOVWF	STACK_3
    GOTO	fdiv_done
  fdiv_over:
    MOVLW	255
    MOVWF	STACK_3
    MOVWF	STACK_1
    MOVWF	STACK_0
    MOVLW	127
    BTFSC	STACK_14, 7
    IORLW	128
    MOVWF	STACK_2
    GOTO	fdiv_done
  fdiv_zero:
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    CLRF	STACK_3
  fdiv_done:
  }
}

/* carry set when a >= b, zero set when a == b; touches only STACK_0 to STACK_7 */
void compare_double(void)
{
  /* A zero exponent clears the other three bytes, so leftover bits and a negative zero compare as
     plain zero. Signs that differ decide at once: carry is set when a is the positive one, and
     zero is cleared. With equal signs, the exponent and then bytes 2, 1 and 0 are compared as
     unsigned from the top, stopping at the first that differs. For two negatives each subtraction
     is reversed, because a larger magnitude is then the smaller value. Example: a = -2, b = -1:
     127 - 128 borrows, carry is clear, so a < b. */
  asm {
    MOVF	STACK_3, 1
    BTFSS	STATUS, 2
    GOTO	fcmp_nz3
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
  fcmp_nz3:
    MOVF	STACK_7, 1
    BTFSS	STATUS, 2
    GOTO	fcmp_nz7
    CLRF	STACK_4
    CLRF	STACK_5
    CLRF	STACK_6
  fcmp_nz7:
    MOVF	STACK_2, 0
    XORWF	STACK_6, 0
    ANDLW	128
    BTFSC	STATUS, 2
    GOTO	fcmp_same
    BCF	STATUS, 0
    BTFSS	STACK_2, 7
    BSF	STATUS, 0
    BCF	STATUS, 2
    GOTO	fcmp_done
  fcmp_same:
    BTFSC	STACK_2, 7
    GOTO	fcmp_neg
    MOVF	STACK_7, 0
    SUBWF	STACK_3, 0
    BTFSS	STATUS, 2
    GOTO	fcmp_done
    MOVF	STACK_6, 0
    SUBWF	STACK_2, 0
    BTFSS	STATUS, 2
    GOTO	fcmp_done
    MOVF	STACK_5, 0
    SUBWF	STACK_1, 0
    BTFSS	STATUS, 2
    GOTO	fcmp_done
    MOVF	STACK_4, 0
    SUBWF	STACK_0, 0
    GOTO	fcmp_done
  fcmp_neg:
    MOVF	STACK_3, 0
    SUBWF	STACK_7, 0
    BTFSS	STATUS, 2
    GOTO	fcmp_done
    MOVF	STACK_2, 0
    SUBWF	STACK_6, 0
    BTFSS	STATUS, 2
    GOTO	fcmp_done
    MOVF	STACK_1, 0
    SUBWF	STACK_5, 0
    BTFSS	STATUS, 2
    GOTO	fcmp_done
    MOVF	STACK_0, 0
    SUBWF	STACK_4, 0
  fcmp_done:
  }
}

/* zero set when a == b; touches only STACK_0 to STACK_7 */
void equals_double(void)
{
  /* Zero exponents first clear their other bytes, so +0 and -0, and zeros with leftover bits, come
     out equal. The XOR of each byte pair is ORed into STACK_0, which is overwritten. MOVWF leaves
     the flags alone, so the zero flag comes from the last IORWF, over all four bytes at once.
     Example: 1.0 against 1.0 gives four zero XORs, so zero is set. */
  asm {
    MOVF	STACK_3, 1
    BTFSS	STATUS, 2
    GOTO	feq_nz3
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
  feq_nz3:
    MOVF	STACK_7, 1
    BTFSS	STATUS, 2
    GOTO	feq_nz7
    CLRF	STACK_4
    CLRF	STACK_5
    CLRF	STACK_6
  feq_nz7:
    MOVF	STACK_0, 0
    XORWF	STACK_4, 0
    MOVWF	STACK_0
    MOVF	STACK_1, 0
    XORWF	STACK_5, 0
    IORWF	STACK_0, 1
    MOVF	STACK_2, 0
    XORWF	STACK_6, 0
    IORWF	STACK_0, 1
    MOVF	STACK_3, 0
    XORWF	STACK_7, 0
    IORWF	STACK_0, 1
  }
}

/* integer to floating point, rounded to nearest even */
void byte2double(void)
{
  /* Clearing STACK_1..3 widens the byte to 32 bits, and STACK_8, the sign used in packing, stays
     clear. Zero input leaves all four bytes zero, which is the zero value. The exponent starts at
     158, which is 127 plus 31, since a value at bit 31 has that exponent. It drops by one per left
     shift until bit 31 is set, and bits 31..8 become the mantissa. Example: 5 takes 29 shifts to
     0xA0000000, exponent 129, bytes 129, 0x20, 0, 0, which is 1.25 * 4. A byte has at most 8
     significant bits, so the round byte STACK_0 ends zero. */
  asm {
    CLRF	STACK_1
    CLRF	STACK_2
    CLRF	STACK_3
    CLRF	STACK_8
    MOVF	STACK_0, 0
    IORWF	STACK_1, 0
    IORWF	STACK_2, 0
    IORWF	STACK_3, 0
    BTFSC	STATUS, 2
    GOTO	b2d_done
    MOVLW	158
    MOVWF	STACK_9
    CLRF	STACK_10
  b2d_norm:
    BTFSC	STACK_3, 7
    GOTO	b2d_normed
    BCF	STATUS, 0
    RLCF	STACK_0, 1
    RLCF	STACK_1, 1
    RLCF	STACK_2, 1
    RLCF	STACK_3, 1
    DECF	STACK_9, 1
    GOTO	b2d_norm
  b2d_normed:
    BTFSS	STACK_0, 7
    GOTO	b2d_rounded
    MOVF	STACK_0, 0
    ANDLW	127
    BTFSS	STATUS, 2
    GOTO	b2d_up
    BTFSS	STACK_1, 0
    GOTO	b2d_rounded
  b2d_up:
    INCF	STACK_1, 1
    BTFSC	STATUS, 2
    INCF	STACK_2, 1
    BTFSC	STATUS, 2
    INCF	STACK_3, 1
    BTFSS	STATUS, 2
    GOTO	b2d_rounded
    BSF	STACK_3, 7
    INCF	STACK_9, 1
    BTFSC	STATUS, 2
    INCF	STACK_10, 1
  b2d_rounded:
    MOVF	STACK_1, 0
    MOVWF	STACK_0
    MOVF	STACK_2, 0
    MOVWF	STACK_1
    MOVF	STACK_3, 0
    ANDLW	127
    BTFSC	STACK_8, 7
    IORLW	128
    MOVWF	STACK_2
    MOVF	STACK_9, 0
    MOVWF	STACK_3
  b2d_done:
  }
}

/* integer to floating point, rounded to nearest even */
void word2double(void)
{
  /* Only STACK_2 and STACK_3 are cleared, so the unsigned 16-bit value in STACK_1:0 goes through
     the same normalize, round and pack steps as the byte conversion. With at most 16 significant
     bits, the low byte after normalizing is always zero and no rounding happens. Example: 1000
     (0x3E8, top bit 9) takes 22 shifts to 0xFA000000, exponent 136. Its byte 2 is 0x7A once the
     top bit gives way to the sign. */
  asm {
    CLRF	STACK_2
    CLRF	STACK_3
    CLRF	STACK_8
    MOVF	STACK_0, 0
    IORWF	STACK_1, 0
    IORWF	STACK_2, 0
    IORWF	STACK_3, 0
    BTFSC	STATUS, 2
    GOTO	w2d_done
    MOVLW	158
    MOVWF	STACK_9
    CLRF	STACK_10
  w2d_norm:
    BTFSC	STACK_3, 7
    GOTO	w2d_normed
    BCF	STATUS, 0
    RLCF	STACK_0, 1
    RLCF	STACK_1, 1
    RLCF	STACK_2, 1
    RLCF	STACK_3, 1
    DECF	STACK_9, 1
    GOTO	w2d_norm
  w2d_normed:
    BTFSS	STACK_0, 7
    GOTO	w2d_rounded
    MOVF	STACK_0, 0
    ANDLW	127
    BTFSS	STATUS, 2
    GOTO	w2d_up
    BTFSS	STACK_1, 0
    GOTO	w2d_rounded
  w2d_up:
    INCF	STACK_1, 1
    BTFSC	STATUS, 2
    INCF	STACK_2, 1
    BTFSC	STATUS, 2
    INCF	STACK_3, 1
    BTFSS	STATUS, 2
    GOTO	w2d_rounded
    BSF	STACK_3, 7
    INCF	STACK_9, 1
    BTFSC	STATUS, 2
    INCF	STACK_10, 1
  w2d_rounded:
    MOVF	STACK_1, 0
    MOVWF	STACK_0
    MOVF	STACK_2, 0
    MOVWF	STACK_1
    MOVF	STACK_3, 0
    ANDLW	127
    BTFSC	STACK_8, 7
    IORLW	128
    MOVWF	STACK_2
    MOVF	STACK_9, 0
    MOVWF	STACK_3
  w2d_done:
  }
}

/* integer to floating point, rounded to nearest even */
void longword2double(void)
{
  /* All 32 bits are used as they stand, so up to 8 significant bits fall into the round byte
     STACK_0. Its bit 7 is the round bit and bits 6..0 are sticky; an exact half goes to the even
     neighbour, decided by STACK_1 bit 0. When the increment carries out of all 24 mantissa bits,
     bit 31 is set again and the exponent rises. Example: 0x01000001 shifts 7 to 0x80000080, an
     exact half with an even low bit, giving 2^24. 0x01000003 gives 0x80000180, which is odd and
     rounds up to 2^24 + 4. */
  asm {
    CLRF	STACK_8
    MOVF	STACK_0, 0
    IORWF	STACK_1, 0
    IORWF	STACK_2, 0
    IORWF	STACK_3, 0
    BTFSC	STATUS, 2
    GOTO	lw2d_done
    MOVLW	158
    MOVWF	STACK_9
    CLRF	STACK_10
  lw2d_norm:
    BTFSC	STACK_3, 7
    GOTO	lw2d_normed
    BCF	STATUS, 0
    RLCF	STACK_0, 1
    RLCF	STACK_1, 1
    RLCF	STACK_2, 1
    RLCF	STACK_3, 1
    DECF	STACK_9, 1
    GOTO	lw2d_norm
  lw2d_normed:
    BTFSS	STACK_0, 7
    GOTO	lw2d_rounded
    MOVF	STACK_0, 0
    ANDLW	127
    BTFSS	STATUS, 2
    GOTO	lw2d_up
    BTFSS	STACK_1, 0
    GOTO	lw2d_rounded
  lw2d_up:
    INCF	STACK_1, 1
    BTFSC	STATUS, 2
    INCF	STACK_2, 1
    BTFSC	STATUS, 2
    INCF	STACK_3, 1
    BTFSS	STATUS, 2
    GOTO	lw2d_rounded
    BSF	STACK_3, 7
    INCF	STACK_9, 1
    BTFSC	STATUS, 2
    INCF	STACK_10, 1
  lw2d_rounded:
    MOVF	STACK_1, 0
    MOVWF	STACK_0
    MOVF	STACK_2, 0
    MOVWF	STACK_1
    MOVF	STACK_3, 0
    ANDLW	127
    BTFSC	STACK_8, 7
    IORLW	128
    MOVWF	STACK_2
    MOVF	STACK_9, 0
    MOVWF	STACK_3
  lw2d_done:
  }
}

/* integer to floating point, rounded to nearest even */
void int2double(void)
{
  /* STACK_2 becomes 0xFF when bit 15 is set and STACK_3 copies it, which sign-extends the 16-bit
     value to 32 bits. A negative value sets STACK_8 bit 7, the sign that packing puts into byte 2.
     It is then negated as a 32-bit two's complement, each INCF carried upward while the zero flag
     shows a wrap. Example: -1 becomes 0xFFFFFFFF, then 1; 31 shifts give exponent 127 and bytes
     127, 0x80, 0, 0, which is -1.0. */
  asm {
    CLRF	STACK_2
    BTFSC	STACK_1, 7
    COMF	STACK_2, 1
    MOVF	STACK_2, 0
    MOVWF	STACK_3
    CLRF	STACK_8
    BTFSS	STACK_3, 7
    GOTO	i2d_pos
    BSF	STACK_8, 7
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
  i2d_pos:
    MOVF	STACK_0, 0
    IORWF	STACK_1, 0
    IORWF	STACK_2, 0
    IORWF	STACK_3, 0
    BTFSC	STATUS, 2
    GOTO	i2d_done
    MOVLW	158
    MOVWF	STACK_9
    CLRF	STACK_10
  i2d_norm:
    BTFSC	STACK_3, 7
    GOTO	i2d_normed
    BCF	STATUS, 0
    RLCF	STACK_0, 1
    RLCF	STACK_1, 1
    RLCF	STACK_2, 1
    RLCF	STACK_3, 1
    DECF	STACK_9, 1
    GOTO	i2d_norm
  i2d_normed:
    BTFSS	STACK_0, 7
    GOTO	i2d_rounded
    MOVF	STACK_0, 0
    ANDLW	127
    BTFSS	STATUS, 2
    GOTO	i2d_up
    BTFSS	STACK_1, 0
    GOTO	i2d_rounded
  i2d_up:
    INCF	STACK_1, 1
    BTFSC	STATUS, 2
    INCF	STACK_2, 1
    BTFSC	STATUS, 2
    INCF	STACK_3, 1
    BTFSS	STATUS, 2
    GOTO	i2d_rounded
    BSF	STACK_3, 7
    INCF	STACK_9, 1
    BTFSC	STATUS, 2
    INCF	STACK_10, 1
  i2d_rounded:
    MOVF	STACK_1, 0
    MOVWF	STACK_0
    MOVF	STACK_2, 0
    MOVWF	STACK_1
    MOVF	STACK_3, 0
    ANDLW	127
    BTFSC	STACK_8, 7
    IORLW	128
    MOVWF	STACK_2
    MOVF	STACK_9, 0
    MOVWF	STACK_3
  i2d_done:
  }
}

/* integer to floating point, rounded to nearest even */
void longint2double(void)
{
  /* Bit 31 gives the sign, and the value is negated in place. -2^31 negates to 0x80000000 itself,
     already normalized, so it packs with exponent 158 and the sign as -2^31. Rounding can raise
     the exponent. Example: 0x7FFFFFFF needs one shift to 0xFFFFFFFE, and the round byte 0xFE is
     above a half. The increment wraps all 24 bits, so bit 31 is set again and the exponent goes
     from 157 to 158, giving 2^31. */
  asm {
    CLRF	STACK_8
    BTFSS	STACK_3, 7
    GOTO	li2d_pos
    BSF	STACK_8, 7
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
  li2d_pos:
    MOVF	STACK_0, 0
    IORWF	STACK_1, 0
    IORWF	STACK_2, 0
    IORWF	STACK_3, 0
    BTFSC	STATUS, 2
    GOTO	li2d_done
    MOVLW	158
    MOVWF	STACK_9
    CLRF	STACK_10
  li2d_norm:
    BTFSC	STACK_3, 7
    GOTO	li2d_normed
    BCF	STATUS, 0
    RLCF	STACK_0, 1
    RLCF	STACK_1, 1
    RLCF	STACK_2, 1
    RLCF	STACK_3, 1
    DECF	STACK_9, 1
    GOTO	li2d_norm
  li2d_normed:
    BTFSS	STACK_0, 7
    GOTO	li2d_rounded
    MOVF	STACK_0, 0
    ANDLW	127
    BTFSS	STATUS, 2
    GOTO	li2d_up
    BTFSS	STACK_1, 0
    GOTO	li2d_rounded
  li2d_up:
    INCF	STACK_1, 1
    BTFSC	STATUS, 2
    INCF	STACK_2, 1
    BTFSC	STATUS, 2
    INCF	STACK_3, 1
    BTFSS	STATUS, 2
    GOTO	li2d_rounded
    BSF	STACK_3, 7
    INCF	STACK_9, 1
    BTFSC	STATUS, 2
    INCF	STACK_10, 1
  li2d_rounded:
    MOVF	STACK_1, 0
    MOVWF	STACK_0
    MOVF	STACK_2, 0
    MOVWF	STACK_1
    MOVF	STACK_3, 0
    ANDLW	127
    BTFSC	STACK_8, 7
    IORLW	128
    MOVWF	STACK_2
    MOVF	STACK_9, 0
    MOVWF	STACK_3
  li2d_done:
  }
}

/* truncates toward zero; the low bytes of the 32-bit value are the result */
void double2byte(void)
{
  /* STACK_8 keeps byte 2 for its sign bit, and STACK_9 gets the unbiased exponent e = exp - 127. A
     borrow means a magnitude below 1, including zero, and gives 0. From e = 32 up, the 32-bit
     result is 0x7FFFFFFF, or 0x80000000 when negative. Otherwise the 24-bit mantissa, with its
     hidden bit set, goes to STACK_7..4. It is shifted right 23 - e times or left e - 23 times, and
     bits shifted off are dropped. Example: 6.0 has exponent 129, so e = 2, and 0xC00000 shifted
     right 21 is 6. */
  asm {
    MOVF	STACK_2, 0
    MOVWF	STACK_8
    MOVLW	127
    SUBWF	STACK_3, 0
    BTFSS	STATUS, 0
    GOTO	d2b_zero
    MOVWF	STACK_9
    MOVLW	32
    SUBWF	STACK_9, 0
    BTFSC	STATUS, 0
    GOTO	d2b_big
    MOVF	STACK_0, 0
    MOVWF	STACK_4
    MOVF	STACK_1, 0
    MOVWF	STACK_5
    MOVF	STACK_2, 0
    IORLW	128
    MOVWF	STACK_6
    CLRF	STACK_7
    MOVLW	23
    SUBWF	STACK_9, 0
    BTFSC	STATUS, 0
    GOTO	d2b_left
    MOVF	STACK_9, 0
    SUBLW	23
    MOVWF	STACK_10
  d2b_rloop:
    BCF	STATUS, 0
    RRCF	STACK_7, 1
    RRCF	STACK_6, 1
    RRCF	STACK_5, 1
    RRCF	STACK_4, 1
    DECFSZ	STACK_10, 1
    GOTO	d2b_rloop
    GOTO	d2b_sign
  d2b_left:
    MOVWF	STACK_10
    MOVF	STACK_10, 1
    BTFSC	STATUS, 2
    GOTO	d2b_sign
  d2b_lloop:
    BCF	STATUS, 0
    RLCF	STACK_4, 1
    RLCF	STACK_5, 1
    RLCF	STACK_6, 1
    RLCF	STACK_7, 1
    DECFSZ	STACK_10, 1
    GOTO	d2b_lloop
  d2b_sign:
    BTFSS	STACK_8, 7
    GOTO	d2b_store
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
  d2b_store:
    MOVF	STACK_4, 0
    MOVWF	STACK_0
    MOVF	STACK_5, 0
    MOVWF	STACK_1
    MOVF	STACK_6, 0
    MOVWF	STACK_2
    MOVF	STACK_7, 0
    MOVWF	STACK_3
    GOTO	d2b_done
  d2b_big:
    MOVLW	255
    MOVWF	STACK_0
    MOVWF	STACK_1
    MOVWF	STACK_2
    MOVLW	127
    MOVWF	STACK_3
    BTFSS	STACK_8, 7
    GOTO	d2b_done
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    MOVLW	128
    MOVWF	STACK_3
    GOTO	d2b_done
  d2b_zero:
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    CLRF	STACK_3
  d2b_done:
  }
}

/* truncates toward zero; the low bytes of the 32-bit value are the result */
void double2word(void)
{
  /* Truncation comes from dropping the bits shifted out on the right and negating the magnitude
     afterwards, so a negative value also moves toward zero. Example: -2.5 has exponent 128 and
     mantissa 0xA00000; e = 1, and 22 right shifts leave 2. The negation gives 0xFFFFFFFE, whose
     low word 0xFFFE is -2. An exponent of exactly 127 gives e = 0 and 23 shifts, so any value in
     [1, 2) comes out as 1. */
  asm {
    MOVF	STACK_2, 0
    MOVWF	STACK_8
    MOVLW	127
    SUBWF	STACK_3, 0
    BTFSS	STATUS, 0
    GOTO	d2w_zero
    MOVWF	STACK_9
    MOVLW	32
    SUBWF	STACK_9, 0
    BTFSC	STATUS, 0
    GOTO	d2w_big
    MOVF	STACK_0, 0
    MOVWF	STACK_4
    MOVF	STACK_1, 0
    MOVWF	STACK_5
    MOVF	STACK_2, 0
    IORLW	128
    MOVWF	STACK_6
    CLRF	STACK_7
    MOVLW	23
    SUBWF	STACK_9, 0
    BTFSC	STATUS, 0
    GOTO	d2w_left
    MOVF	STACK_9, 0
    SUBLW	23
    MOVWF	STACK_10
  d2w_rloop:
    BCF	STATUS, 0
    RRCF	STACK_7, 1
    RRCF	STACK_6, 1
    RRCF	STACK_5, 1
    RRCF	STACK_4, 1
    DECFSZ	STACK_10, 1
    GOTO	d2w_rloop
    GOTO	d2w_sign
  d2w_left:
    MOVWF	STACK_10
    MOVF	STACK_10, 1
    BTFSC	STATUS, 2
    GOTO	d2w_sign
  d2w_lloop:
    BCF	STATUS, 0
    RLCF	STACK_4, 1
    RLCF	STACK_5, 1
    RLCF	STACK_6, 1
    RLCF	STACK_7, 1
    DECFSZ	STACK_10, 1
    GOTO	d2w_lloop
  d2w_sign:
    BTFSS	STACK_8, 7
    GOTO	d2w_store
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
  d2w_store:
    MOVF	STACK_4, 0
    MOVWF	STACK_0
    MOVF	STACK_5, 0
    MOVWF	STACK_1
    MOVF	STACK_6, 0
    MOVWF	STACK_2
    MOVF	STACK_7, 0
    MOVWF	STACK_3
    GOTO	d2w_done
  d2w_big:
    MOVLW	255
    MOVWF	STACK_0
    MOVWF	STACK_1
    MOVWF	STACK_2
    MOVLW	127
    MOVWF	STACK_3
    BTFSS	STACK_8, 7
    GOTO	d2w_done
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    MOVLW	128
    MOVWF	STACK_3
    GOTO	d2w_done
  d2w_zero:
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    CLRF	STACK_3
  d2w_done:
  }
}

/* truncates toward zero; the low bytes of the 32-bit value are the result */
void double2longword(void)
{
  /* At e = 23 the left branch finds a zero count and skips its loop, so the mantissa is the value
     itself. For e from 24 to 31 the mantissa shifts left, with zeros coming in below. Example:
     2^24 + 4 has exponent 151, so e = 24, and one left shift of 0x800002 gives 0x01000004. An
     exponent byte of 159 or more makes e at least 32 and takes the saturating branch. */
  asm {
    MOVF	STACK_2, 0
    MOVWF	STACK_8
    MOVLW	127
    SUBWF	STACK_3, 0
    BTFSS	STATUS, 0
    GOTO	d2lw_zero
    MOVWF	STACK_9
    MOVLW	32
    SUBWF	STACK_9, 0
    BTFSC	STATUS, 0
    GOTO	d2lw_big
    MOVF	STACK_0, 0
    MOVWF	STACK_4
    MOVF	STACK_1, 0
    MOVWF	STACK_5
    MOVF	STACK_2, 0
    IORLW	128
    MOVWF	STACK_6
    CLRF	STACK_7
    MOVLW	23
    SUBWF	STACK_9, 0
    BTFSC	STATUS, 0
    GOTO	d2lw_left
    MOVF	STACK_9, 0
    SUBLW	23
    MOVWF	STACK_10
  d2lw_rloop:
    BCF	STATUS, 0
    RRCF	STACK_7, 1
    RRCF	STACK_6, 1
    RRCF	STACK_5, 1
    RRCF	STACK_4, 1
    DECFSZ	STACK_10, 1
    GOTO	d2lw_rloop
    GOTO	d2lw_sign
  d2lw_left:
    MOVWF	STACK_10
    MOVF	STACK_10, 1
    BTFSC	STATUS, 2
    GOTO	d2lw_sign
  d2lw_lloop:
    BCF	STATUS, 0
    RLCF	STACK_4, 1
    RLCF	STACK_5, 1
    RLCF	STACK_6, 1
    RLCF	STACK_7, 1
    DECFSZ	STACK_10, 1
    GOTO	d2lw_lloop
  d2lw_sign:
    BTFSS	STACK_8, 7
    GOTO	d2lw_store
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
  d2lw_store:
    MOVF	STACK_4, 0
    MOVWF	STACK_0
    MOVF	STACK_5, 0
    MOVWF	STACK_1
    MOVF	STACK_6, 0
    MOVWF	STACK_2
    MOVF	STACK_7, 0
    MOVWF	STACK_3
    GOTO	d2lw_done
  d2lw_big:
    MOVLW	255
    MOVWF	STACK_0
    MOVWF	STACK_1
    MOVWF	STACK_2
    MOVLW	127
    MOVWF	STACK_3
    BTFSS	STACK_8, 7
    GOTO	d2lw_done
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    MOVLW	128
    MOVWF	STACK_3
    GOTO	d2lw_done
  d2lw_zero:
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    CLRF	STACK_3
  d2lw_done:
  }
}

/* truncates toward zero; the low bytes of the 32-bit value are the result */
void double2int(void)
{
  /* A negative magnitude is negated as a full 32-bit two's complement before the store, so the low
     bytes hold the signed value. Example: -100.0 has exponent 133, so e = 6. The mantissa 0xC80000
     shifted right 17 gives 100, which negates to 0xFFFFFF9C, whose low word 0xFF9C is -100. */
  asm {
    MOVF	STACK_2, 0
    MOVWF	STACK_8
    MOVLW	127
    SUBWF	STACK_3, 0
    BTFSS	STATUS, 0
    GOTO	d2i_zero
    MOVWF	STACK_9
    MOVLW	32
    SUBWF	STACK_9, 0
    BTFSC	STATUS, 0
    GOTO	d2i_big
    MOVF	STACK_0, 0
    MOVWF	STACK_4
    MOVF	STACK_1, 0
    MOVWF	STACK_5
    MOVF	STACK_2, 0
    IORLW	128
    MOVWF	STACK_6
    CLRF	STACK_7
    MOVLW	23
    SUBWF	STACK_9, 0
    BTFSC	STATUS, 0
    GOTO	d2i_left
    MOVF	STACK_9, 0
    SUBLW	23
    MOVWF	STACK_10
  d2i_rloop:
    BCF	STATUS, 0
    RRCF	STACK_7, 1
    RRCF	STACK_6, 1
    RRCF	STACK_5, 1
    RRCF	STACK_4, 1
    DECFSZ	STACK_10, 1
    GOTO	d2i_rloop
    GOTO	d2i_sign
  d2i_left:
    MOVWF	STACK_10
    MOVF	STACK_10, 1
    BTFSC	STATUS, 2
    GOTO	d2i_sign
  d2i_lloop:
    BCF	STATUS, 0
    RLCF	STACK_4, 1
    RLCF	STACK_5, 1
    RLCF	STACK_6, 1
    RLCF	STACK_7, 1
    DECFSZ	STACK_10, 1
    GOTO	d2i_lloop
  d2i_sign:
    BTFSS	STACK_8, 7
    GOTO	d2i_store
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
  d2i_store:
    MOVF	STACK_4, 0
    MOVWF	STACK_0
    MOVF	STACK_5, 0
    MOVWF	STACK_1
    MOVF	STACK_6, 0
    MOVWF	STACK_2
    MOVF	STACK_7, 0
    MOVWF	STACK_3
    GOTO	d2i_done
  d2i_big:
    MOVLW	255
    MOVWF	STACK_0
    MOVWF	STACK_1
    MOVWF	STACK_2
    MOVLW	127
    MOVWF	STACK_3
    BTFSS	STACK_8, 7
    GOTO	d2i_done
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    MOVLW	128
    MOVWF	STACK_3
    GOTO	d2i_done
  d2i_zero:
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    CLRF	STACK_3
  d2i_done:
  }
}

/* truncates toward zero; the low bytes of the 32-bit value are the result */
void double2longint(void)
{
  /* Exponent bytes of 159 or more, magnitudes from 2^32 up, take the saturating branch: 0x7FFFFFFF
     for positive values and 0x80000000 for negative ones. -2^31 itself, with exponent 158, takes
     the normal path. There e = 31, and eight left shifts give 0x80000000, whose negation is again
     0x80000000. A value such as -0.5, with exponent 126, borrows in exp - 127 and gives 0. */
  asm {
    MOVF	STACK_2, 0
    MOVWF	STACK_8
    MOVLW	127
    SUBWF	STACK_3, 0
    BTFSS	STATUS, 0
    GOTO	d2li_zero
    MOVWF	STACK_9
    MOVLW	32
    SUBWF	STACK_9, 0
    BTFSC	STATUS, 0
    GOTO	d2li_big
    MOVF	STACK_0, 0
    MOVWF	STACK_4
    MOVF	STACK_1, 0
    MOVWF	STACK_5
    MOVF	STACK_2, 0
    IORLW	128
    MOVWF	STACK_6
    CLRF	STACK_7
    MOVLW	23
    SUBWF	STACK_9, 0
    BTFSC	STATUS, 0
    GOTO	d2li_left
    MOVF	STACK_9, 0
    SUBLW	23
    MOVWF	STACK_10
  d2li_rloop:
    BCF	STATUS, 0
    RRCF	STACK_7, 1
    RRCF	STACK_6, 1
    RRCF	STACK_5, 1
    RRCF	STACK_4, 1
    DECFSZ	STACK_10, 1
    GOTO	d2li_rloop
    GOTO	d2li_sign
  d2li_left:
    MOVWF	STACK_10
    MOVF	STACK_10, 1
    BTFSC	STATUS, 2
    GOTO	d2li_sign
  d2li_lloop:
    BCF	STATUS, 0
    RLCF	STACK_4, 1
    RLCF	STACK_5, 1
    RLCF	STACK_6, 1
    RLCF	STACK_7, 1
    DECFSZ	STACK_10, 1
    GOTO	d2li_lloop
  d2li_sign:
    BTFSS	STACK_8, 7
    GOTO	d2li_store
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
  d2li_store:
    MOVF	STACK_4, 0
    MOVWF	STACK_0
    MOVF	STACK_5, 0
    MOVWF	STACK_1
    MOVF	STACK_6, 0
    MOVWF	STACK_2
    MOVF	STACK_7, 0
    MOVWF	STACK_3
    GOTO	d2li_done
  d2li_big:
    MOVLW	255
    MOVWF	STACK_0
    MOVWF	STACK_1
    MOVWF	STACK_2
    MOVLW	127
    MOVWF	STACK_3
    BTFSS	STACK_8, 7
    GOTO	d2li_done
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    MOVLW	128
    MOVWF	STACK_3
    GOTO	d2li_done
  d2li_zero:
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    CLRF	STACK_3
  d2li_done:
  }
}
