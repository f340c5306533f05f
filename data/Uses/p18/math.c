/* Integer multiply and divide for the PIC18 family.
   Operands arrive in STACK_0 upward (first) and STACK_4 upward (second), least significant byte
   first; the result goes to STACK_0 upward, a remainder to STACK_8 upward. Products come from
   the hardware multiplier, one byte by one byte into PRODH:PRODL, summed with ADDWFC; the
   divisions shift and subtract with SUBWFB. STACK_12 counts, STACK_13 holds the bit shifted out
   of a partial remainder, STACK_14 the signs. Only scratch registers, PRODL, PRODH and STATUS
   are touched, so no bank selection is needed inside. */

/* unsigned char * unsigned char, 16-bit product */
void Mul_8X8_U(void)
{
  asm {
    MOVF	STACK_0, 0
    MULWF	STACK_4
    MOVFF	PRODL, STACK_0
    MOVFF	PRODH, STACK_1
  }
}

/* signed char * signed char, 16-bit product: the unsigned product, less b * 256 when a is
   negative and less a * 256 when b is */
void Mul_8X8_S(void)
{
  asm {
    MOVF	STACK_0, 0
    MULWF	STACK_4
    MOVF	STACK_4, 0
    BTFSC	STACK_0, 7
    SUBWF	PRODH, 1
    MOVF	STACK_0, 0
    BTFSC	STACK_4, 7
    SUBWF	PRODH, 1
    MOVFF	PRODL, STACK_0
    MOVFF	PRODH, STACK_1
  }
}

/* 16-bit product, low half: a0*b0 + (a0*b1 + a1*b0) * 256 */
void Mul_16X16_U(void)
{
  asm {
    MOVF	STACK_0, 0
    MULWF	STACK_4
    MOVFF	PRODL, STACK_8
    MOVFF	PRODH, STACK_9
    MULWF	STACK_5
    MOVF	PRODL, 0
    ADDWF	STACK_9, 1
    MOVF	STACK_1, 0
    MULWF	STACK_4
    MOVF	PRODL, 0
    ADDWF	STACK_9, 1
    MOVFF	STACK_8, STACK_0
    MOVFF	STACK_9, STACK_1
  }
}

/* the low half of a product does not depend on the signs */
void Mul_16X16_S(void)
{
  Mul_16X16_U();
}

/* 32-bit product, low half: the byte products a(i)*b(j) with i + j < 4, each added at byte
   i + j */
void mul_32x32_u(void)
{
  asm {
    CLRF	STACK_10
    CLRF	STACK_11
    MOVF	STACK_0, 0
    MULWF	STACK_4
    MOVFF	PRODL, STACK_8
    MOVFF	PRODH, STACK_9
    MOVF	STACK_0, 0
    MULWF	STACK_5
    MOVF	PRODL, 0
    ADDWF	STACK_9, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_10, 1
    MOVLW	0
    ADDWFC	STACK_11, 1
    MOVF	STACK_1, 0
    MULWF	STACK_4
    MOVF	PRODL, 0
    ADDWF	STACK_9, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_10, 1
    MOVLW	0
    ADDWFC	STACK_11, 1
    MOVF	STACK_0, 0
    MULWF	STACK_6
    MOVF	PRODL, 0
    ADDWF	STACK_10, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_11, 1
    MOVF	STACK_1, 0
    MULWF	STACK_5
    MOVF	PRODL, 0
    ADDWF	STACK_10, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_11, 1
    MOVF	STACK_2, 0
    MULWF	STACK_4
    MOVF	PRODL, 0
    ADDWF	STACK_10, 1
    MOVF	PRODH, 0
    ADDWFC	STACK_11, 1
    MOVF	STACK_0, 0
    MULWF	STACK_7
    MOVF	PRODL, 0
    ADDWF	STACK_11, 1
    MOVF	STACK_1, 0
    MULWF	STACK_6
    MOVF	PRODL, 0
    ADDWF	STACK_11, 1
    MOVF	STACK_2, 0
    MULWF	STACK_5
    MOVF	PRODL, 0
    ADDWF	STACK_11, 1
    MOVF	STACK_3, 0
    MULWF	STACK_4
    MOVF	PRODL, 0
    ADDWF	STACK_11, 1
    MOVFF	STACK_8, STACK_0
    MOVFF	STACK_9, STACK_1
    MOVFF	STACK_10, STACK_2
    MOVFF	STACK_11, STACK_3
  }
}

/* the low half of a product does not depend on the signs */
void mul_32x32_s(void)
{
  mul_32x32_u();
}

/* quotient in STACK_0, remainder in STACK_8 */
void Div_8X8_U(void)
{
  asm {
    CLRF	STACK_8
    MOVLW	8
    MOVWF	STACK_12
  d8u_loop:
    BCF	STATUS, 0
    RLCF	STACK_0, 1
    RLCF	STACK_8, 1
    CLRF	STACK_13
    RLCF	STACK_13, 1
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
  asm {
    CLRF	STACK_8
    CLRF	STACK_9
    MOVLW	16
    MOVWF	STACK_12
  d16u_loop:
    BCF	STATUS, 0
    RLCF	STACK_0, 1
    RLCF	STACK_1, 1
    RLCF	STACK_8, 1
    RLCF	STACK_9, 1
    CLRF	STACK_13
    RLCF	STACK_13, 1
    MOVF	STACK_4, 0
    SUBWF	STACK_8, 1
    MOVF	STACK_5, 0
    SUBWFB	STACK_9, 1
    BTFSC	STATUS, 0
    GOTO	d16u_fits
    BTFSC	STACK_13, 0
    GOTO	d16u_fits
    MOVF	STACK_4, 0
    ADDWF	STACK_8, 1
    MOVF	STACK_5, 0
    ADDWFC	STACK_9, 1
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
  asm {
    CLRF	STACK_8
    CLRF	STACK_9
    CLRF	STACK_10
    CLRF	STACK_11
    MOVLW	32
    MOVWF	STACK_12
  d32u_loop:
    BCF	STATUS, 0
    RLCF	STACK_0, 1
    RLCF	STACK_1, 1
    RLCF	STACK_2, 1
    RLCF	STACK_3, 1
    RLCF	STACK_8, 1
    RLCF	STACK_9, 1
    RLCF	STACK_10, 1
    RLCF	STACK_11, 1
    CLRF	STACK_13
    RLCF	STACK_13, 1
    MOVF	STACK_4, 0
    SUBWF	STACK_8, 1
    MOVF	STACK_5, 0
    SUBWFB	STACK_9, 1
    MOVF	STACK_6, 0
    SUBWFB	STACK_10, 1
    MOVF	STACK_7, 0
    SUBWFB	STACK_11, 1
    BTFSC	STATUS, 0
    GOTO	d32u_fits
    BTFSC	STACK_13, 0
    GOTO	d32u_fits
    MOVF	STACK_4, 0
    ADDWF	STACK_8, 1
    MOVF	STACK_5, 0
    ADDWFC	STACK_9, 1
    MOVF	STACK_6, 0
    ADDWFC	STACK_10, 1
    MOVF	STACK_7, 0
    ADDWFC	STACK_11, 1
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
    RLCF	STACK_0, 1
    RLCF	STACK_8, 1
    CLRF	STACK_13
    RLCF	STACK_13, 1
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
    RLCF	STACK_0, 1
    RLCF	STACK_1, 1
    RLCF	STACK_8, 1
    RLCF	STACK_9, 1
    CLRF	STACK_13
    RLCF	STACK_13, 1
    MOVF	STACK_4, 0
    SUBWF	STACK_8, 1
    MOVF	STACK_5, 0
    SUBWFB	STACK_9, 1
    BTFSC	STATUS, 0
    GOTO	d16s_fits
    BTFSC	STACK_13, 0
    GOTO	d16s_fits
    MOVF	STACK_4, 0
    ADDWF	STACK_8, 1
    MOVF	STACK_5, 0
    ADDWFC	STACK_9, 1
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
    RLCF	STACK_0, 1
    RLCF	STACK_1, 1
    RLCF	STACK_2, 1
    RLCF	STACK_3, 1
    RLCF	STACK_8, 1
    RLCF	STACK_9, 1
    RLCF	STACK_10, 1
    RLCF	STACK_11, 1
    CLRF	STACK_13
    RLCF	STACK_13, 1
    MOVF	STACK_4, 0
    SUBWF	STACK_8, 1
    MOVF	STACK_5, 0
    SUBWFB	STACK_9, 1
    MOVF	STACK_6, 0
    SUBWFB	STACK_10, 1
    MOVF	STACK_7, 0
    SUBWFB	STACK_11, 1
    BTFSC	STATUS, 0
    GOTO	d32s_fits
    BTFSC	STACK_13, 0
    GOTO	d32s_fits
    MOVF	STACK_4, 0
    ADDWF	STACK_8, 1
    MOVF	STACK_5, 0
    ADDWFC	STACK_9, 1
    MOVF	STACK_6, 0
    ADDWFC	STACK_10, 1
    MOVF	STACK_7, 0
    ADDWFC	STACK_11, 1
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
